// The program's entry: the application, the main window, and in demo mode a
// simulated sensor behind every port name, in process.

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "device/modbus.h"
#include "log/failure.h"
#include "log/log.h"
#include "platform/close_request.h"
#include "sim/sensor_sim.h"
#include "ui/qt/application.h"
#include "ui/qt/form1.h"
#include "ui/qt/monitor.h"

namespace {

struct TOptions {
  bool demo = false;
  bool autostart = false;  // presses "Пуск" once the window is up
  QString screenshot;      // then saves the window to this file and closes it
  QString monitor_shot;    // opens the monitor, saves it to this file and closes
};

// false with the message printed when the command line is not understood.
bool ParseOptions(const QApplication& app, TOptions& options) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromUtf8("Настройка датчика перемещения KRT-N56"));
  parser.addHelpOption();
  const QCommandLineOption demo("demo", QString::fromUtf8("Все порты ведут к имитатору датчика."));
  QCommandLineOption autostart("autostart");
  autostart.setFlags(QCommandLineOption::HiddenFromHelp);
  QCommandLineOption screenshot("screenshot", {}, "file");
  screenshot.setFlags(QCommandLineOption::HiddenFromHelp);
  QCommandLineOption monitor_shot("screenshot-monitor", {}, "file");
  monitor_shot.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOptions({demo, autostart, screenshot, monitor_shot});
  if (!parser.parse(app.arguments())) {
    std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
    return false;
  }
  if (parser.isSet("help")) parser.showHelp(0);
  if (!parser.positionalArguments().isEmpty()) {
    std::fprintf(stderr, "Лишний аргумент: %s\n", qPrintable(parser.positionalArguments().first()));
    return false;
  }
  options.demo = parser.isSet(demo);
  options.screenshot = parser.value(screenshot);
  options.monitor_shot = parser.value(monitor_shot);
  options.autostart = parser.isSet(autostart) || !options.screenshot.isEmpty();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  SetUpApplication();

  // SIGINT and SIGTERM close the window like its close button: settings saved,
  // log ended. Caught from here on; acted upon once the event loop runs.
  platform::CloseRequest close_request;

  TOptions options;
  if (!ParseOptions(app, options)) return 2;

  // Outlives the window, which may still talk to it while closing.
  std::unique_ptr<sim::SensorSim> sensor;
  if (options.demo) {
    sensor = std::make_unique<sim::SensorSim>();
    try {
      sensor->StartInProcess();
    } catch (const Exception& e) {
      QMessageBox::critical(nullptr, QString::fromUtf8("Ошибка"),
                            QString::fromStdString(e.Message()));
      return 1;
    }
  }

  // Every port name then leads to the simulated sensor, without a device.
  if (sensor) TModbus::SetDefaultTransportOpener(sensor->Opener());
  auto form = std::make_unique<TForm1>();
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
  if (options.autostart) {
    QTimer::singleShot(0, form.get(), [&] {
      form->StartButton->click();
      if (options.screenshot.isEmpty()) return;
      if (!form->grab().save(options.screenshot)) {
        std::fprintf(stderr, "Не удалось сохранить %s\n", qPrintable(options.screenshot));
        result = 1;
      }
      form->close();
    });
  }

  // The monitor with a target that moves, as a technician moves it by hand.
  QTimer move_target;
  if (!options.monitor_shot.isEmpty()) {
    const auto begun = std::chrono::steady_clock::now();
    QObject::connect(&move_target, &QTimer::timeout, form.get(), [&, begun] {
      if (!sensor) return;
      const double s =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
      sensor->SetDisplacement(static_cast<float>(12.5 + 0.8 * std::sin(s * 1.3)));
      sensor->SetTemperature(static_cast<float>(21.0 + 0.01 * s));
    });
    move_target.start(20);
    QTimer::singleShot(0, form.get(), [&] {
      TMonitor* monitor = form->OpenMonitor();
      monitor->resize(640, 480);
      monitor->IntervalSpinEdit->setValue(50);
      monitor->SpanSpinEdit->setValue(10);
      QTimer::singleShot(12000, form.get(), [&, monitor] {
        if (!monitor->grab().save(options.monitor_shot)) {
          std::fprintf(stderr, "Не удалось сохранить %s\n", qPrintable(options.monitor_shot));
          result = 1;
        }
        monitor->close();
        form->close();
      });
    });
  }

  form->show();
  if (LogFolderMissing()) {
    QTimer::singleShot(0, form.get(), [&] {
      QMessageBox box(
          QMessageBox::Warning, QString::fromUtf8("Предупреждение"),
          QString::fromStdString("Журнал не ведётся: нет папки, доступной для записи: " +
                                 Log->GetFileName()),
          QMessageBox::Ok, form.get());
      box.exec();
    });
  }
  const int loop_result = app.exec();
  form.reset();
  Form1 = nullptr;
  return result != 0 ? result : loop_result;
}
