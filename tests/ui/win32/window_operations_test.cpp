// The six operations through the real controls: on the in-process simulated
// sensor of demo mode, and on the Linux simulator behind Wine COM ports
// (tests/device/com_sensors.sh: COM21 sound at address 1, COM22 silent, no COM40).

#include <clocale>

#include "device/modbus.h"
#include "log/log.h"
#include "platform/file.h"
#include "platform/os_error.h"
#include "platform/win32/utf.h"
#include "sim/sensor_sim.h"
#include "window_support.h"

namespace {

constexpr uint8_t kSensorAddress = 7;

// What one error box got from the window, and what the user saw in it.
struct TBoxCall {
  HWND owner;
  std::wstring text, caption;
  UINT type;
};

class OperationsTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    sim::SensorConfig config;
    config.address = kSensorAddress;
    config.version = 0x0A05;
    config.serial_number = -2;
    config.restart_ms = 300;
    sensor = std::make_unique<sim::SensorSim>(config);
    sensor->StartInProcess();
    TModbus::SetDefaultTransportOpener(sensor->Opener());
    form = ShowForm();
    form->message_box = [this](HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
      calls.push_back({owner, text, caption, type});
      return ShowMessageBox(owner, text, caption, type);
    };
  }
  void TearDown() override {
    form.reset();
    TModbus::SetDefaultTransportOpener(nullptr);
    sensor.reset();
    WindowTest::TearDown();
  }

  // The bus addresses of the frames the sensor saw, oldest first.
  std::vector<int> Addresses() const {
    std::vector<int> out;
    for (const auto& frame : sensor->Requests()) out.push_back(frame[0]);
    return out;
  }

  void ExpectOneErrorBox(const BoxCloser& boxes, const std::string& text, bool wait_cursor) {
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const TSeenBox& box = boxes.boxes[0];
    EXPECT_EQ(box.caption, L"Ошибка");
    // The failure's text, then where and what to do as a paragraph of its own.
    EXPECT_TRUE(box.text.starts_with(platform::win32::Wide(text + "\n\nПорт COM")));
    EXPECT_TRUE(box.text_fits);
    EXPECT_TRUE(box.error_icon);
    EXPECT_EQ(box.buttons, 1);
    EXPECT_TRUE(box.owned_by_form);
    EXPECT_EQ(box.wait_cursor, wait_cursor);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].type, static_cast<UINT>(MB_ICONERROR | MB_OK));
    calls.clear();
  }

  std::unique_ptr<sim::SensorSim> sensor;
  std::unique_ptr<TForm1> form;
  std::vector<TBoxCall> calls;
};

TEST_F(OperationsTest, ValueButtonsFillTheirRowAtTheAddressChosen) {
  struct Case {
    HWND button;
    int row;
    std::string text;
  } cases[] = {
      {form->DispButton, TForm1::kRowL, "12.500"},  {form->TempButton, TForm1::kRowT, "21.0"},
      {form->VerButton, TForm1::kRowVer, "10.5"},   {form->SNButton, TForm1::kRowSN, "-2"},
      {form->AddrButton, TForm1::kRowOldAddr, "7"},
  };
  // A comma locale changes nothing.
  std::setlocale(LC_ALL, "German_Germany.1252");
  BoxCloser boxes(form->Handle());
  form->AddrSpinEdit.SetValue(kSensorAddress);
  for (bool use_addr : {false, true}) {
    SendMessageW(form->UseAddrCheckBox, BM_SETCHECK, use_addr ? BST_CHECKED : BST_UNCHECKED, 0);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.text << (use_addr ? " at 7" : " at 0"));
      sensor->ClearRequests();
      Click(c.button);
      EXPECT_EQ(form->ValueCell(c.row), c.text);
      EXPECT_EQ(Addresses(), std::vector<int>{use_addr ? kSensorAddress : 0});
    }
  }
  std::setlocale(LC_ALL, "C");
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(form->ValueCell(TForm1::kRowNewAddr), "");  // only "Пуск" writes it
}

TEST_F(OperationsTest, ValueButtonEmptiesItsCellWhileReading) {
  form->DataStringGrid.SetCell(1, TForm1::kRowT, "old");
  Pump(form.get());
  std::vector<std::string> painted;
  form->DataStringGrid.on_paint = [&] { painted.push_back(form->ValueCell(TForm1::kRowT)); };
  Click(form->TempButton);
  ASSERT_FALSE(painted.empty());
  EXPECT_EQ(painted.front(), "");
  EXPECT_EQ(form->ValueCell(TForm1::kRowT), "21.0");
}

TEST_F(OperationsTest, SpaceAndEnterPressTheFocusedButton) {
  SetFocus(form->DispButton);
  PressKey(*form, VK_SPACE);
  EXPECT_EQ(form->ValueCell(TForm1::kRowL), "12.500");
  SetFocus(form->TempButton);
  PressKey(*form, VK_RETURN);
  EXPECT_EQ(form->ValueCell(TForm1::kRowT), "21.0");
  // Enter elsewhere presses nothing.
  SetFocus(form->UseAddrCheckBox);
  sensor->ClearRequests();
  PressKey(*form, VK_RETURN);
  EXPECT_TRUE(sensor->Requests().empty());
}

TEST_F(OperationsTest, StartReadsReaddressesRestartsAndReadsBack) {
  form->AddrSpinEdit.SetValue(5);
  SendMessageW(form->UseAddrCheckBox, BM_SETCHECK, BST_CHECKED, 0);  // "Пуск" starts at 0 anyway
  form->DataStringGrid.SetCell(1, TForm1::kRowNewAddr, "old");
  Pump(form.get());
  BoxCloser boxes(form->Handle());
  std::vector<TColumn> painted;
  bool wait_cursor_while_painting = true;
  form->DataStringGrid.on_paint = [&] {
    painted.push_back(ValueColumn(*form));
    wait_cursor_while_painting &= GetCursor() == LoadCursorW(nullptr, IDC_WAIT);
  };
  Click(form->StartButton);
  form->DataStringGrid.on_paint = nullptr;

  EXPECT_TRUE(boxes.boxes.empty());  // the restart command's time-out is dropped
  EXPECT_TRUE(wait_cursor_while_painting);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
  const TColumn done = {"12.500", "21.0", "10.5", "-2", "7", "5"};
  EXPECT_EQ(ValueColumn(*form), done);
  // The rows showed one by one while the exchange ran.
  const std::vector<TColumn> steps = {
      {"", "", "", "", "", ""},
      {"12.500", "", "", "", "", ""},
      {"12.500", "21.0", "", "", "", ""},
      {"12.500", "21.0", "10.5", "", "", ""},
      {"12.500", "21.0", "10.5", "-2", "", ""},
      {"12.500", "21.0", "10.5", "-2", "7", ""},
  };
  EXPECT_EQ(painted, steps);

  EXPECT_EQ(sensor->Address(), 5);
  EXPECT_EQ(sensor->GetCounters().restarts, 1u);
  const std::vector<int> addresses = Addresses();
  ASSERT_GE(addresses.size(), 9u);
  // Five reads, the new address, store and restart at 0; the read-back at 5.
  EXPECT_EQ(std::vector<int>(addresses.begin(), addresses.begin() + 8), std::vector<int>(8, 0));
  for (size_t i = 8; i < addresses.size(); ++i) EXPECT_EQ(addresses[i], 5);
}

TEST_F(OperationsTest, SilentSensorShowsTheErrorBox) {
  sensor->SetFault(sim::Fault::kSilent);
  form->DataStringGrid.SetCell(1, TForm1::kRowL, "old");
  {
    BoxCloser boxes(form->Handle());
    Click(form->DispButton);
    ExpectOneErrorBox(boxes, "Таймаут чтения", false);
    EXPECT_EQ(form->ValueCell(TForm1::kRowL), "");
    // Closing the box gave the focus back to "Пуск".
    EXPECT_EQ(GetFocus(), form->StartButton);
  }
  form->DataStringGrid.SetCell(1, TForm1::kRowSN, "old");
  {
    BoxCloser boxes(form->Handle());
    Click(form->StartButton);
    // Shown while the wait cursor is still set; the default one after.
    ExpectOneErrorBox(boxes, "Таймаут чтения", true);
    EXPECT_EQ(ValueColumn(*form), TColumn{});
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
  }
  // The box was closed and the port with it: the next press works.
  sensor->SetFault(sim::Fault::kNone);
  BoxCloser boxes(form->Handle());
  Click(form->DispButton);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(form->ValueCell(TForm1::kRowL), "12.500");
}

// The same window on Wine COM ports, the sensors being the Linux simulator.
class ComPortTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    form = ShowForm();
  }
  void TearDown() override {
    form.reset();
    WindowTest::TearDown();
  }
  std::unique_ptr<TForm1> form;
};

TEST_F(ComPortTest, ValueButtonsStartAndFailures) {
  form->PortSpinEdit.SetValue(21);
  form->AddrSpinEdit.SetValue(1);
  struct Case {
    HWND button;
    int row;
    std::string text;
  } cases[] = {
      {form->DispButton, TForm1::kRowL, "12.500"},  {form->TempButton, TForm1::kRowT, "21.0"},
      {form->VerButton, TForm1::kRowVer, "1.2"},    {form->SNButton, TForm1::kRowSN, "123456"},
      {form->AddrButton, TForm1::kRowOldAddr, "1"},
  };
  BoxCloser boxes(form->Handle());
  for (bool use_addr : {false, true}) {
    SendMessageW(form->UseAddrCheckBox, BM_SETCHECK, use_addr ? BST_CHECKED : BST_UNCHECKED, 0);
    for (const auto& c : cases) {
      form->DataStringGrid.SetCell(1, c.row, "");
      Click(c.button);
      EXPECT_EQ(form->ValueCell(c.row), c.text) << c.text << " use_addr " << use_addr;
    }
  }
  // "Пуск" to the address the sensor has, so it stays as every test expects it.
  Click(form->StartButton);
  EXPECT_EQ(ValueColumn(*form), (TColumn{"12.500", "21.0", "1.2", "123456", "1", "1"}));
  EXPECT_TRUE(boxes.boxes.empty());

  platform::OpenForReading("\\\\.\\COM40");
  const std::string no_port = platform::ErrorText(platform::LastError());
  struct Failure {
    int port;
    std::string message;
    std::string cell_after;
  } failures[] = {
      {22, "Таймаут чтения", ""},  // silent
      {40, no_port, "old"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.port);
    form->PortSpinEdit.SetValue(f.port);
    form->DataStringGrid.SetCell(1, TForm1::kRowL, "old");
    BoxCloser seen(form->Handle());
    Click(form->DispButton);
    ASSERT_EQ(seen.boxes.size(), 1u);
    EXPECT_EQ(seen.boxes[0].caption, L"Ошибка");
    // The failure's text, then where and what to do as a paragraph of its own.
    EXPECT_TRUE(seen.boxes[0].text.starts_with(
        platform::win32::Wide(f.message + "\n\nПорт COM" + std::to_string(f.port) + " (")));
    EXPECT_EQ(form->ValueCell(TForm1::kRowL), f.cell_after);
  }
}

}  // namespace
