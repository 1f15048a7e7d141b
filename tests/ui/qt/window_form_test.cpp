// The window without a sensor: layout, settings file, keys, focus, grid.

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QWindow>

#include "app/store/journal.h"
#include "app/store/settings.h"
#include "log/log.h"
#include "window_support.h"

namespace {

const char kCaption[] = "Настройка датчика перемещения KRT-N56";

using FormTest = WindowTest;

// The window has a fixed size: 419 wide, and as tall as the menu bar plus the panel's 371 + 48. A
// 21-pixel menu, say, gives 440. Equal minimum and maximum sizes keep the user from resizing it.
TEST_F(FormTest, LayoutTextsAndRanges) {
  auto form = ShowForm();
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8(kCaption));
  // No display name was set, which Qt would append to every title (the error
  // box's "Ошибка" too); unset, it reads as the application's name.
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
  // The menu bar above the panel; the panel holds the form and, under it, the status line.
  const int menu = form->MenuBar->height();
  EXPECT_GT(menu, 0);
  EXPECT_EQ(form->MenuBar->geometry(), QRect(0, 0, 419, menu));
  EXPECT_EQ(form->size(), QSize(419, menu + 371 + 48));
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
  EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(form->Panel2->geometry(), QRect(0, menu, 419, 371 + 48));
  EXPECT_EQ(form->Panel2->frameShape(), QFrame::NoFrame);

  struct Case {
    const char* name;
    QRect rect;
    const char* text;
    bool fits_text;  // sized to its text, at least as wide as drawn
  } cases[] = {
      {"Label1", {17, 24, 28, 15}, "Порт", true},
      {"PortSpinEdit", {53, 20, 60, 23}, "", false},
      {"Label2", {156, 24, 33, 15}, "Адрес", true},
      {"AddrSpinEdit", {197, 20, 60, 23}, "", false},
      {"UseAddrCheckBox", {17, 60, 190, 19}, "Использовать адрес (иначе - 0)", true},
      {"StartButton", {16, 108, 384, 25}, "Пуск", false},
      {"Label3", {149, 156, 103, 15}, "Данные с прибора", true},
      {"DispButton", {17, 184, 115, 25}, "Перемещение", false},
      {"TempButton", {17, 212, 115, 25}, "Температура", false},
      {"VerButton", {17, 240, 115, 25}, "Версия", false},
      {"SNButton", {17, 268, 115, 25}, "Серийный номер", false},
      {"AddrButton", {17, 324, 115, 25}, "Адрес", false},
      {"DataStringGrid", {149, 180, 252, 172}, "", false},
      {"StatusLine", {16, 363, 387, 48}, "", false},
  };
  for (const auto& c : cases) {
    auto* widget = form->findChild<QWidget*>(c.name);
    ASSERT_NE(widget, nullptr) << c.name;
    // Each named control must sit directly on Panel2, not inside some intermediate widget.
    EXPECT_EQ(widget->parentWidget(), form->Panel2) << c.name;
    const QRect got = widget->geometry();
    // Labels and the check box may grow to fit their text in the platform font. Only their
    // top-left corner and height are fixed; their width must be at least both the design width and
    // sizeHint.
    if (c.fits_text) {
      EXPECT_EQ(got.topLeft(), c.rect.topLeft()) << c.name;
      EXPECT_EQ(got.height(), c.rect.height()) << c.name;
      EXPECT_GE(got.width(), c.rect.width()) << c.name;
      EXPECT_GE(got.width(), widget->sizeHint().width()) << c.name;
    } else {
      EXPECT_EQ(got, c.rect) << c.name;
    }
    // Spin boxes, the grid and the status line have neither label nor button text, so text stays
    // empty and matches their empty expectation.
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
    EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.name;
  }

  EXPECT_TRUE(form->StartButton->font().bold());
  EXPECT_FALSE(form->DispButton->font().bold());
  for (QSpinBox* spin : {form->PortSpinEdit, form->AddrSpinEdit}) {
    EXPECT_EQ(spin->minimum(), 1);
    EXPECT_EQ(spin->maximum(), 255);
    // The spin box clamps out-of-range values: 1000 becomes 255 and -3 becomes 1.
    spin->setValue(1000);
    EXPECT_EQ(spin->value(), 255);
    spin->setValue(-3);
    EXPECT_EQ(spin->value(), 1);
  }
  // The tooltip keeps a CR LF between its two lines.
  EXPECT_EQ(form->AddrSpinEdit->toolTip(), QString::fromUtf8("M +\r\nN -"));
  EXPECT_FALSE(form->UseAddrCheckBox->isChecked());
}

TEST_F(FormTest, GridCaptionsAndColumns) {
  auto form = ShowForm();
  QTableWidget* grid = form->DataStringGrid;
  EXPECT_EQ(grid->columnCount(), 2);
  EXPECT_EQ(grid->rowCount(), 6);
  EXPECT_FALSE(grid->horizontalHeader()->isVisible());
  EXPECT_FALSE(grid->verticalHeader()->isVisible());
  EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
  const char* captions[] = {"L, мм", "T, °C", "Ver", "SN", "Адрес старый", "Адрес новый"};
  for (int row = 0; row < 6; ++row) {
    EXPECT_EQ(grid->item(row, 0)->text(), QString::fromUtf8(captions[row]));
    // Caption cells can be neither edited nor selected; value cells are read-only but are not
    // checked for selection.
    EXPECT_FALSE(grid->item(row, 0)->flags() & (Qt::ItemIsEditable | Qt::ItemIsSelectable));
    EXPECT_FALSE(grid->item(row, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(grid->item(row, 1)->text(), "");
    EXPECT_EQ(grid->rowHeight(row), 28);
  }
  EXPECT_EQ(grid->columnWidth(0), 100);
  // Its context menu: the journal as a workbook.
  EXPECT_EQ(grid->contextMenuPolicy(), Qt::ActionsContextMenu);
  ASSERT_EQ(grid->actions().size(), 1);
  EXPECT_EQ(grid->actions()[0]->text(), QString::fromUtf8("Сохранить журнал наладки…"));
  // At every width tried, the two columns together fill the viewport exactly, leaving no gap or
  // scroll bar at the right.
  for (int width : {252, 400, 180}) {
    grid->resize(width, 172);
    EXPECT_EQ(grid->columnWidth(0) + grid->columnWidth(1), grid->viewport()->width()) << width;
  }
}

// The window's tab order, from StartButton.
std::vector<QWidget*> TabOrderOf(const TForm1& form) {
  return {form.StartButton,  form.DispButton,     form.TempButton,     form.VerButton,
          form.SNButton,     form.AddrButton,     form.DataStringGrid, form.PortSpinEdit,
          form.AddrSpinEdit, form.UseAddrCheckBox};
}

TEST_F(FormTest, TabOrder) {
  auto form = ShowForm();
  const std::vector<QWidget*> want = TabOrderOf(*form);
  std::vector<QWidget*> got;
  // Walks the focus chain once round from StartButton, keeping only the listed controls, so inner
  // children such as a spin box's line edit are passed over; what remains must come in the listed
  // order.
  QWidget* w = form->StartButton;
  do {
    if (std::find(want.begin(), want.end(), w) != want.end()) got.push_back(w);
    w = w->nextInFocusChain();
  } while (w != form->StartButton);
  EXPECT_EQ(got, want);
}

// Tab never stays inside the grid: both ways it walks every control once, in order.
TEST_F(FormTest, TabAndShiftTabWalkTheTabOrder) {
  auto form = ShowForm();
  const std::vector<QWidget*> order = TabOrderOf(*form);
  struct Case {
    const char* what;
    int key;
    Qt::KeyboardModifiers modifiers;
  } cases[] = {
      {"Tab", Qt::Key_Tab, Qt::NoModifier},
      {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier},
  };
  for (const auto& c : cases) {
    form->StartButton->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form->StartButton) << c.what;
    std::vector<QWidget*> got;
    for (size_t i = 0; i < order.size(); ++i) {
      // Each key goes to whichever widget holds the focus, as a user's would, so a grid that kept
      // Tab for itself would show up as a repeated entry.
      QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(c.key), c.modifiers);
      got.push_back(QApplication::focusWidget());
    }
    // Round the order from the control after StartButton, back to StartButton.
    std::vector<QWidget*> want(order.begin() + 1, order.end());
    // Backwards, the same controls come in reverse, still ending at StartButton: UseAddrCheckBox,
    // AddrSpinEdit, PortSpinEdit, DataStringGrid and so on down to DispButton.
    if (c.key == Qt::Key_Backtab) std::reverse(want.begin(), want.end());
    want.push_back(form->StartButton);
    EXPECT_EQ(got, want) << c.what;
  }
}

// Typed digits count whole: out of range they give the nearer bound, also
// while the edit still has the focus (the value a close would save).
TEST_F(FormTest, ATypedValueOutOfRangeIsStoredAsTheNearerBound) {
  auto form = ShowForm();
  struct Case {
    const char* typed;
    int want;
  } cases[] = {
      {"300", 255}, {"256", 255}, {"99999999999", 255}, {"0", 1}, {"007", 7}, {"42", 42},
  };
  for (QSpinBox* spin : {form->PortSpinEdit, form->AddrSpinEdit}) {
    for (const auto& c : cases) {
      const std::string what = spin->objectName().toStdString() + " " + c.typed;
      spin->setFocus();
      // Selecting all makes the typed digits replace the old value instead of joining it.
      spin->selectAll();
      QTest::keyClicks(spin, c.typed);
      // The bound must hold while the edit still has the focus and again after it leaves: "300"
      // reads 255 at once, and "007" reads 7.
      EXPECT_EQ(spin->value(), c.want) << what;
      form->StartButton->setFocus();
      EXPECT_EQ(spin->value(), c.want) << what;
      EXPECT_EQ(spin->text(), QString::number(c.want)) << what;
    }
  }
}

TEST_F(FormTest, SettingsAreReadIntoTheControls) {
  // Section and key names match in any case, out-of-range numbers clamp to 1..255, and text or
  // empty values give 1. A leading 1, as in "1yes", sets UseAddr, while "true", "0" and an empty
  // value leave it clear.
  struct Case {
    const char* ini;  // nullptr: no file
    int port, addr;
    bool use_addr;
  } cases[] = {
      {nullptr, 1, 1, false},
      {"[Setup]\nComPort=3\nAddr=7\nUseAddr=1\n", 3, 7, true},
      {"[Setup]\nComPort=300\n", 255, 1, false},
      {"[Setup]\nComPort=0\n", 1, 1, false},
      {"[Setup]\nComPort=abc\nAddr=\n", 1, 1, false},
      {"[setup]\ncomport=12\naddr=256\n", 12, 255, false},
      {"[Setup]\nUseAddr=1yes\n", 1, 1, true},
      {"[Setup]\nUseAddr=true\n", 1, 1, false},
      {"[Setup]\nUseAddr=0\n", 1, 1, false},
      {"[Setup]\nUseAddr=\n", 1, 1, false},
      {"[Other]\nComPort=9\n", 1, 1, false},
  };
  for (const auto& c : cases) {
    // Calling SetUp again gives each case the fixture's fresh start, as if it were a test of its
    // own.
    SetUp();
    if (c.ini) WriteIni(c.ini);
    // The settings are already in the controls once the form is constructed; it is never shown
    // here.
    auto form = std::make_unique<TForm1>();
    const std::string what = c.ini ? c.ini : "(no file)";
    EXPECT_EQ(form->PortSpinEdit->value(), c.port) << what;
    EXPECT_EQ(form->AddrSpinEdit->value(), c.addr) << what;
    EXPECT_EQ(form->UseAddrCheckBox->isChecked(), c.use_addr) << what;
  }
}

TEST_F(FormTest, SettingsAreSavedAtExit) {
  // Saving keeps the rest of the file as it was: comments, other sections, unknown keys such as
  // Own, the keys' order and CR LF line ends. A key missing from [Setup] (Addr) is added after the
  // existing ones.
  struct Case {
    const char* before;  // nullptr: no file
    int port, addr;
    bool use_addr;
    const char* after;
  } cases[] = {
      {nullptr, 1, 1, false, "[Setup]\nComPort=1\nAddr=1\nUseAddr=0\n"},
      {"; "
       "kept\n[Ports]\nCOM3=/dev/"
       "ttyUSB0\n\n[Setup]\nComPort=2\nOwn=x\nUseAddr=1\n[Log]\nMaxArchives=2\n",
       3, 7, true,
       "; kept\n[Ports]\nCOM3=/dev/ttyUSB0\n\n[Setup]\nComPort=3\nOwn=x\nUseAddr=1\nAddr=7\n[Log]\n"
       "MaxArchives=2\n"},
      {"[Setup]\r\nComPort=300\r\nAddr=0\r\nUseAddr=yes\r\n", 255, 1, false,
       "[Setup]\r\nComPort=255\r\nAddr=1\r\nUseAddr=0\r\n"},
  };
  for (const auto& c : cases) {
    SetUp();
    if (c.before) WriteIni(c.before);
    {
      auto form = std::make_unique<TForm1>();
      form->PortSpinEdit->setValue(c.port);
      form->AddrSpinEdit->setValue(c.addr);
      form->UseAddrCheckBox->setChecked(c.use_addr);
    }
    EXPECT_EQ(ReadIni(), c.after) << (c.before ? c.before : "(no file)");
  }
}

// Off until TIniFile reads a directory as an unreadable file instead of throwing.
TEST_F(FormTest, SettingsThatCannotBeReadAreNotOverwritten) {
  // A directory in the file's place: it can be neither read nor replaced.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(SettingsPath())));
  {
    auto form = std::make_unique<TForm1>();
    // With the settings unreadable, the port starts at its lowest value, 1.
    EXPECT_EQ(form->PortSpinEdit->value(), 1);
    form->PortSpinEdit->setValue(4);
  }
  // The directory must still be there after the form has gone, so the save did not replace it.
  EXPECT_TRUE(QFileInfo(QString::fromStdString(SettingsPath())).isDir());
  QDir().rmdir(QString::fromStdString(SettingsPath()));
}

// Sends a key press the way the platform delivers it: to the window, which
// hands it to the focused control.
void PressKey(TForm1& form, int key, Qt::KeyboardModifiers modifiers, uint32_t native_virtual_key,
              const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, 0, native_virtual_key, 0, text);
  QCoreApplication::sendEvent(form.windowHandle(), &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, 0, native_virtual_key, 0, text);
  QCoreApplication::sendEvent(form.windowHandle(), &release);
}

TEST_F(FormTest, KeysMAndNChangeTheAddress) {
  struct Case {
    const char* what;
    int start;
    int key;
    Qt::KeyboardModifiers modifiers;
    uint32_t keysym;
    const char* text;
    bool focus_port;
    int want;
  } cases[] = {
      {"M", 5, Qt::Key_M, Qt::NoModifier, 0x6d, "m", false, 6},
      {"N", 5, Qt::Key_N, Qt::NoModifier, 0x6e, "n", false, 4},
      {"M at the top", 255, Qt::Key_M, Qt::NoModifier, 0x6d, "m", false, 255},
      {"N at the bottom", 1, Qt::Key_N, Qt::NoModifier, 0x6e, "n", false, 1},
      {"Shift+M", 5, Qt::Key_M, Qt::ShiftModifier, 0x4d, "M", false, 6},
      {"Ctrl+N", 5, Qt::Key_N, Qt::ControlModifier, 0x6e, "\x0e", false, 4},
      {"Alt+M", 5, Qt::Key_M, Qt::AltModifier, 0x6d, "m", false, 6},
      {"Russian layout, M key", 5, 0x42c, Qt::NoModifier, 0x6d8, "ь", false, 6},
      {"Russian layout, N key", 5, 0x422, Qt::NoModifier, 0x6d4, "т", false, 4},
      {"Russian layout, Shift+N key", 5, 0x422, Qt::ShiftModifier, 0x6f4, "Т", false, 4},
      {"another key", 5, Qt::Key_K, Qt::NoModifier, 0x6b, "k", false, 5},
      {"M with the focus in the port", 5, Qt::Key_M, Qt::NoModifier, 0x6d, "m", true, 6},
      {"N with the focus in the port", 5, Qt::Key_N, Qt::NoModifier, 0x6e, "n", true, 4},
  };
  auto form = ShowForm();
  for (const auto& c : cases) {
    // The port is reset to 9 each time, so any change M or N made to it would show.
    form->AddrSpinEdit->setValue(c.start);
    form->PortSpinEdit->setValue(9);
    QWidget* focus = c.focus_port ? static_cast<QWidget*>(form->PortSpinEdit) : form->StartButton;
    focus->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), focus) << c.what;

    // The focused control gets the key as well.
    struct Seen : QObject {
      int keys = 0;
      bool eventFilter(QObject*, QEvent* e) override {
        keys += e->type() == QEvent::KeyPress;
        return false;
      }
    } seen;
    focus->installEventFilter(&seen);
    PressKey(*form, c.key, c.modifiers, c.keysym, QString::fromUtf8(c.text));
    focus->removeEventFilter(&seen);

    // M adds one and N takes one away, stopping at 255 and at 1, whatever the modifiers or layout,
    // even with the focus in the port box, whose value stays 9.
    EXPECT_EQ(form->AddrSpinEdit->value(), c.want) << c.what;
    EXPECT_EQ(form->PortSpinEdit->value(), 9) << c.what;
    EXPECT_EQ(seen.keys, 1) << c.what;
  }
}

TEST_F(FormTest, EnterAndSpacePressTheFocusedButton) {
  auto form = ShowForm();
  BoxCloser boxes;  // no sensor here: each press ends in an error box
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    int clicks = 0;
    // The connection is dropped after each key, so clicks counts only that key's press.
    const auto connection =
        QObject::connect(form->VerButton, &QPushButton::clicked, [&] { ++clicks; });
    form->VerButton->setFocus();
    QTest::keyClick(form->VerButton, key);
    QObject::disconnect(connection);
    EXPECT_EQ(clicks, 1) << key;
  }
}

// The menus as the behaviour gives them: each file's path greyed, the actions live.
TEST_F(FormTest, TheMenuBarHoldsTheJournalTheLogAndTheService) {
  auto form = ShowForm();
  const QList<QAction*> menus = form->MenuBar->actions();
  // Three top menus, and three entries in the journal menu, of which only the first two are
  // checked by text.
  ASSERT_EQ(menus.size(), 3);
  EXPECT_EQ(menus[0]->text(), QString::fromUtf8("Журнал наладки"));
  EXPECT_EQ(menus[1]->text(), QString::fromUtf8("Лог"));
  EXPECT_EQ(menus[2]->text(), QString::fromUtf8("Сервис"));
  const QList<QAction*> journal = menus[0]->menu()->actions();
  ASSERT_EQ(journal.size(), 3);
  // Ampersands in the path are doubled, because a single & in a menu text would mark a shortcut
  // letter instead of being shown.
  EXPECT_EQ(journal[0]->text(), QString::fromStdString(JournalPath()).replace('&', "&&"));
  EXPECT_FALSE(journal[0]->isEnabled());
  EXPECT_EQ(journal[1]->text(), QString::fromUtf8("Сохранить как книгу Excel…"));
  EXPECT_TRUE(journal[1]->isEnabled());
  EXPECT_EQ(menus[1]->menu()->actions()[0]->text(),
            QString::fromStdString(Log->GetFileName()).replace('&', "&&"));
}

TEST_F(FormTest, ActivationPutsTheFocusOnStart) {
  auto form = ShowForm();
  // Showing the form already puts the focus on StartButton.
  EXPECT_EQ(QApplication::focusWidget(), form->StartButton);
  form->PortSpinEdit->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), form->PortSpinEdit);

  // Another window takes the activation and gives it back, so the focus moved to PortSpinEdit must
  // return to StartButton on reactivation.
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  EXPECT_EQ(QApplication::focusWidget(), form->StartButton);
}

}  // namespace
