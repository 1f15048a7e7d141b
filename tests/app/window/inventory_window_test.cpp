// The inventory's behaviour over a recording view: simulated lines in
// process, a line that fails, one left unchecked, stop, closing while it runs,
// the workbook, and a found sensor handed to the main window.

#include "app/window/inventory_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/store/settings.h"
#include "app/window/main_window.h"
#include "app/window/save_folder.h"
#include "device/modbus.h"
#include "device/serial_transport.h"
#include "recording_inventory_view.h"
#include "recording_view.h"
#include "sim/sensor_sim.h"
#include "tests/support/file_text.h"

namespace {

namespace fs = std::filesystem;

sim::SensorConfig At(uint8_t address, int32_t serial) {
  sim::SensorConfig c;
  c.address = address;
  c.serial_number = serial;
  return c;
}

// COM3 and COM4 lead to simulated lines (sensors at 3 and 7, and at 5), COM5
// to a plain file (no serial port: the line fails), COM6 to a line of its own.
// Each is a real file, so that the list of lines shows it.
class InventoryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLastSaveFolder("");
    for (const char* name : {"line-a", "line-b", "line-bad", "line-off"}) WriteText(Path(name), "");
    line_a.StartInProcess();
    line_b.StartInProcess();
    line_off.StartInProcess();
    TModbus::SetDefaultTransportOpener([this](const std::string& path) {
      if (path == Path("line-a")) return line_a.Opener()(path);
      if (path == Path("line-b")) return line_b.Opener()(path);
      if (path == Path("line-off")) return line_off.Opener()(path);
      return OpenSerialTransport(path);
    });
    WriteText(SettingsPath(), "[Ports]\nCOM3=" + Path("line-a") + "\nCOM4=" + Path("line-b") +
                                  "\nCOM5=" + Path("line-bad") + "\nCOM6=" + Path("line-off") +
                                  "\n[Setup]\nComPort=1\n");
  }
  void TearDown() override {
    window.reset();
    TModbus::SetDefaultTransportOpener(nullptr);
    std::remove(SettingsPath().c_str());
    for (const char* name : {"line-a", "line-b", "line-bad", "line-off"}) fs::remove(Path(name));
  }

  static std::string Path(const char* name) { return (fs::current_path() / name).string(); }

  void Create(TFormOptions options = {}) {
    window = std::make_unique<TMainWindow>(view, std::move(options));
    window->FormCreate();
  }

  sim::SensorSim line_a{std::vector{At(3, 1003), At(7, 1007)}};
  sim::SensorSim line_b{At(5, 1005)};
  sim::SensorSim line_off{At(2, 1002)};
  RecordingView view;
  std::unique_ptr<TMainWindow> window;
  RecordingInventoryView inventory_view;
};

TEST_F(InventoryWindowTest, ScansTheCheckedLinesAtOnceSavesThemAndPicksASensor) {
  Create();
  // "Сервис" → "Инвентаризация…" opens it, as F6 does.
  const auto menus = window->Menus();
  ASSERT_EQ(menus.back().title, "Сервис");
  ASSERT_EQ(menus.back().items.size(), 1u);
  EXPECT_EQ(menus.back().items[0].text, "Инвентаризация…");
  window->MenuClick(menus.back().items[0].command);
  EXPECT_EQ(view.calls.back(), "inventory");

  TInventoryWindow inventory(inventory_view, *window);
  inventory.FormShow();
  for (const char* line : {"COM3", "COM4", "COM5", "COM6"})
    ASSERT_LT(inventory_view.Index(line), static_cast<int>(inventory_view.lines.size())) << line;
  inventory_view.checked = {"COM3", "COM4", "COM5"};
  inventory.StartButtonClick();
  EXPECT_EQ(inventory_view.start_caption, "Остановить");
  EXPECT_EQ(inventory_view.progress_seen[inventory_view.Index("COM4")][1], "в очереди");
  ASSERT_TRUE(inventory_view.Until(inventory, [&] { return !inventory.Running(); }));

  // The command line's rows in its order: lines as listed, addresses ascending,
  // the failed line one row.
  using Row = std::array<std::string, kInventoryFieldCount>;
  ASSERT_EQ(inventory_view.rows.size(), 4u);
  EXPECT_EQ(inventory_view.rows[0], (Row{"COM3", "3", "1003", "1.2", "12.500", "21.0", "найден"}));
  EXPECT_EQ(inventory_view.rows[1], (Row{"COM3", "7", "1007", "1.2", "12.500", "21.0", "найден"}));
  EXPECT_EQ(inventory_view.rows[2], (Row{"COM4", "5", "1005", "1.2", "12.500", "21.0", "найден"}));
  EXPECT_EQ(inventory_view.rows[3][0], "COM5");
  EXPECT_EQ(inventory_view.rows[3][1], "-");
  EXPECT_NE(inventory_view.rows[3][6], "найден");
  EXPECT_TRUE(line_off.Requests().empty());  // unchecked: never asked

  const auto progress = [&](const char* line) {
    return inventory_view.progress[static_cast<size_t>(inventory_view.Index(line))];
  };
  EXPECT_TRUE(progress("COM3").starts_with("готово: датчиков 2, ")) << progress("COM3");
  EXPECT_TRUE(progress("COM4").starts_with("готово: датчиков 1, ")) << progress("COM4");
  EXPECT_EQ(progress("COM5"), "отказ: " + inventory_view.rows[3][6]);
  EXPECT_EQ(progress("COM6"), "");
  EXPECT_TRUE(inventory_view.status.starts_with(
      "Инвентаризация закончена: линий 3, датчиков 3, отказали линий 1, "))
      << inventory_view.status;
  EXPECT_EQ(inventory_view.start_caption, "Начать");

  // The save dialog proposes a dated name; cancelled, nothing is written.
  inventory.SaveButtonClick();
  const std::string name = fs::path(inventory_view.save_proposed).filename().string();
  EXPECT_TRUE(name.starts_with("krt-n56-inventory-20")) << name;
  EXPECT_TRUE(name.ends_with(".xlsx")) << name;
  inventory_view.save_answer = Path("inventory-saved.xlsx");
  inventory.SaveButtonClick();
  EXPECT_EQ(inventory_view.status, "Инвентаризация сохранена: " + inventory_view.save_answer);
  EXPECT_TRUE(FileText(inventory_view.save_answer).starts_with("PK"));
  EXPECT_EQ(LastSaveFolder(), (fs::current_path() / "").string());
  fs::remove(inventory_view.save_answer);

  // A found sensor goes to the main form; a failed line's row does nothing.
  inventory.RowDblClick(1);
  EXPECT_EQ(view.port, 3);
  EXPECT_EQ(view.address, 7);
  EXPECT_TRUE(view.use_address);
  EXPECT_EQ(inventory_view.status, "В главном окне: порт COM3, адрес 7");
  inventory.RowDblClick(3);
  inventory.RowDblClick(99);
  EXPECT_EQ(view.address, 7);
}

TEST_F(InventoryWindowTest, AStopEndsEveryLineAsInterruptedAndClosingStopsTheScan) {
  Create();
  TInventoryWindow inventory(inventory_view, *window);
  inventory.FormShow();
  inventory_view.checked = {"COM3", "COM4"};
  inventory_view.to = 247;
  inventory.StartButtonClick();
  inventory.StartButtonClick();  // "Остановить"
  ASSERT_TRUE(inventory_view.Until(inventory, [&] { return !inventory.Running(); }));
  for (const char* line : {"COM3", "COM4"}) {
    const std::string& text =
        inventory_view.progress[static_cast<size_t>(inventory_view.Index(line))];
    EXPECT_TRUE(text.starts_with("прервано: опрошено ")) << text;
  }
  ASSERT_FALSE(inventory_view.rows.empty());
  EXPECT_EQ(inventory_view.rows.back()[6], "прервано: линия опрошена не до конца, список неполный");
  EXPECT_TRUE(inventory_view.status.starts_with("Инвентаризация прервана: список неполный; "))
      << inventory_view.status;
  EXPECT_EQ(inventory_view.start_caption, "Начать");

  // Closed while it runs: the scan stops and its threads end with the window.
  auto running = std::make_unique<TInventoryWindow>(inventory_view, *window);
  running->FormShow();
  running->StartButtonClick();
  EXPECT_TRUE(running->Running());
  running.reset();
}

TEST_F(InventoryWindowTest, NothingCheckedOrAnEmptyRangeStartsNothing) {
  Create();
  TInventoryWindow inventory(inventory_view, *window);
  inventory.FormShow();
  inventory.StartButtonClick();
  EXPECT_FALSE(inventory.Running());
  EXPECT_EQ(inventory_view.status, "Не отмечено ни одной линии");
  inventory_view.checked = {"COM3"};
  inventory_view.from = 10;
  inventory_view.to = 5;
  inventory.StartButtonClick();
  EXPECT_FALSE(inventory.Running());
  EXPECT_EQ(inventory_view.status, "Пустой диапазон адресов: от 10 до 5");
  EXPECT_EQ(inventory_view.start_caption, "Начать");
  // Nothing scanned yet: nothing to save, and no dialog.
  inventory.SaveButtonClick();
  EXPECT_EQ(inventory_view.save_proposed, "");
}

TEST_F(InventoryWindowTest, DemoModeOffersTheChosenPortAlone) {
  Create({true, "in-process"});
  TInventoryWindow inventory(inventory_view, *window);
  inventory.FormShow();
  EXPECT_EQ(inventory_view.lines, std::vector<std::string>{"COM1"});
}

}  // namespace
