// The program's entry: the application, the main window, and in demo mode a
// simulated sensor behind every port name, in process.

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "device/modbus.h"
#include "log/failure.h"
#include "log/log.h"
#include "platform/close_request.h"
#include "sim/sensor_sim.h"
#include "ui/qt/application.h"
#include "ui/qt/form1.h"

namespace {

struct TOptions {
  bool demo = false;
  bool autostart = false;  // presses "Пуск" once the window is up
  QString screenshot;      // then saves the window to this file and closes it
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
  parser.addOptions({demo, autostart, screenshot});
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
