// The program's entry: the command line (read before any display is
// touched), the application, the main window, and in demo mode a simulated
// sensor behind every port name, in process.

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/text/tr.h"
#include "app/window/window_options.h"
#include "app/wiring/demo_sensor.h"
#include "log/failure.h"
#include "platform/close_request.h"
#include "ui/qt/application.h"
#include "ui/qt/form1.h"
#include "ui/qt/inventory.h"
#include "ui/qt/monitor.h"

namespace {

// A display a box can be shown on, rather than none or one that nobody sees.
bool DisplayThere() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform &&
      (std::strcmp(platform, "offscreen") == 0 || std::strcmp(platform, "minimal") == 0))
    return false;
  return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

void SaveShot(QWidget& widget, const std::string& path, int& result) {
  if (widget.grab().save(QString::fromStdString(path))) return;
  std::fprintf(stderr, "Не удалось сохранить %s\n", path.c_str());
  result = 1;
}

}  // namespace

int main(int argc, char** argv) {
  const TWindowCommand command = ParseWindowCommand({argv + (argc > 0 ? 1 : 0), argv + argc});
  using TAction = TWindowCommand::TAction;
  if (!command.warning.empty())
    std::fprintf(stderr, "krt-n56-setup: %s\n", command.warning.c_str());
  if (command.action == TAction::kHelp || command.action == TAction::kVersion) {
    std::fputs(command.text.c_str(), stdout);
    return 0;
  }
  if (command.action == TAction::kUsageError) {
    std::fputs(command.text.c_str(), stderr);
    if (DisplayThere()) {
      QApplication app(argc, argv);
      QMessageBox::critical(nullptr, QString::fromUtf8(Tr("Ошибка")),
                            QString::fromStdString(command.text));
    }
    return kWindowExitUsage;
  }

  QApplication app(argc, argv);
  SetUpApplication();
  // Qt's own dialogs and buttons speak the window's language (English is
  // their own).
  QTranslator qt_texts;
  if (platform::Language() != "en" &&
      qt_texts.load(QString::fromStdString("qtbase_" + platform::Language()),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qt_texts);

  // SIGINT and SIGTERM close the window like its close button: settings saved,
  // log ended. Caught from here on; acted upon once the event loop runs.
  platform::CloseRequest close_request;

  // Outlives the window, which may still talk to it while closing.
  std::unique_ptr<sim::SensorSim> sensor;
  if (command.form.demo) {
    try {
      sensor = StartDemoSensor();
    } catch (const Exception& e) {
      QMessageBox::critical(nullptr, QString::fromUtf8(Tr("Ошибка")),
                            QString::fromStdString(e.Message()));
      return 1;
    }
  }

  auto form = std::make_unique<TForm1>(command.form);
  Form1 = form.get();

  // The request arrives in signal context; the event loop looks for it often
  // enough for a person, and acts on it on its own thread.
  QTimer close_poll;
  if (close_request.Valid()) {
    QObject::connect(&close_poll, &QTimer::timeout, form.get(), [&] {
      if (!close_request.Pending()) return;
      close_request.Requested().Reset();
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
      form->close();
    });
    close_poll.start(100);
  }

  int result = 0;
  if (command.autostart) {
    QTimer::singleShot(0, form.get(), [&] {
      form->StartButton->click();
      if (command.screenshot.empty()) return;
      SaveShot(*form, command.screenshot, result);
      form->close();
    });
  }
  if (!command.monitor_shot.empty()) {
    QTimer::singleShot(0, form.get(), [&] {
      TMonitor* monitor = form->OpenMonitor();
      monitor->resize(640, 480);
      monitor->IntervalSpinEdit->setValue(50);
      monitor->SpanSpinEdit->setValue(10);
      QTimer::singleShot(12000, form.get(), [&, monitor] {
        SaveShot(*monitor, command.monitor_shot, result);
        monitor->close();
        form->close();
      });
    });
  }

  QTimer inventory_poll;
  if (!command.inventory_shot.empty()) {
    QTimer::singleShot(0, form.get(), [&] {
      form->Behaviour().OpenInventory();
      TInventoryDialog* inventory = form->findChild<TInventoryDialog*>();
      inventory->StartButton->click();
      // Saved once the scan has ended.
      QObject::connect(&inventory_poll, &QTimer::timeout, form.get(), [&, inventory] {
        if (inventory->Running()) return;
        inventory_poll.stop();
        SaveShot(*inventory, command.inventory_shot, result);
        inventory->close();
        form->close();
      });
      inventory_poll.start(200);
    });
  }

  form->show();
  // A scripted run has nobody to close a box: its warnings are in the log alone.
  if (command.screenshot.empty() && command.monitor_shot.empty() && command.inventory_shot.empty())
    QTimer::singleShot(0, form.get(), [&] { form->Behaviour().ShowStartWarnings(); });
  const int loop_result = app.exec();
  form.reset();
  Form1 = nullptr;
  return result != 0 ? result : loop_result;
}
