// The real program, closed from outside: SIGINT and SIGTERM close it like its
// close button, so the settings are saved and the log ends with its blank line.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <csignal>

#include "tests/support/child_process.h"
#include "window_support.h"

namespace {

// Runs the program at exe until its window is up, then sends it signal.
void RunUntilSignal(const QString& exe, const std::string& log, int signal) {
  // The offscreen platform lets the window come up without a display.
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(env);
  program.start(exe, {});
  ASSERT_TRUE(program.waitForStarted(30000));
  // Up once the window has raised the log level.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return FileText(log).find("Установлен уровень лога") != std::string::npos; }, 60000));
  ASSERT_TRUE(SendSignal(program.processId(), signal));
  ASSERT_TRUE(program.waitForFinished(60000)) << signal;
  // A normal exit with code 0 means the signal was handled as a close, not a kill.
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << signal;
  EXPECT_EQ(program.exitCode(), 0) << signal;
}

TEST(WindowProcess, ClosesOnSignalLikeTheCloseButton) {
  // Each signal runs in a fresh temporary directory, so the log and settings start absent.
  for (int signal : {SIGTERM, SIGINT}) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The executable is copied in; its log and settings files sit beside it under its own name.
    const QString exe = dir.filePath("krt-n56-setup");
    ASSERT_TRUE(QFile::copy(KRT_SETUP_EXE, exe));
    const std::string log = dir.filePath("krt-n56-setup.log").toStdString();
    const std::string ini = dir.filePath("krt-n56-setup.ini").toStdString();

    RunUntilSignal(exe, log, signal);

    const std::string text = FileText(log);
    ASSERT_GE(text.size(), 4u);
    // The log's last four bytes are two CR LF pairs, so its final line is blank.
    EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n") << signal;  // last line: CR LF alone
    // Starting with no settings file, the close writes the defaults: port 1, address 1, address
    // not in use.
    EXPECT_EQ(FileText(ini), "[Setup]\nComPort=1\nAddr=1\nUseAddr=0\n") << signal;
  }
}

// The copy named "sensor" reads and writes sensor.ini: ComPort=3 is kept and Addr and UseAddr are
// added. The other ini is left as written.
TEST(WindowProcess, ACopyUnderAnotherNameKeepsItsOwnSettings) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString exe = dir.filePath("sensor");
  ASSERT_TRUE(QFile::copy(KRT_SETUP_EXE, exe));
  const std::string own = dir.filePath("sensor.ini").toStdString();
  const std::string installed = dir.filePath("krt-n56-setup.ini").toStdString();
  WriteText(own, "[Setup]\nComPort=3\n");
  WriteText(installed, "[Setup]\nComPort=7\n");

  RunUntilSignal(exe, dir.filePath("sensor.log").toStdString(), SIGTERM);

  EXPECT_EQ(FileText(own), "[Setup]\nComPort=3\nAddr=1\nUseAddr=0\n");
  EXPECT_EQ(FileText(installed), "[Setup]\nComPort=7\n");
}

TEST(WindowProcess, HelpVersionAndUsageErrorsNeedNoDisplay) {
  struct Case {
    QStringList args;
    int exit_code;
    std::string out_starts, err_starts;
  } cases[] = {
      {{"--help"}, 0, "Использование: krt-n56-setup [--demo] [--lang ru|en]\n", ""},
      {{"--version"}, 0, "krt-n56-setup ", ""},
      {{"--bogus"}, 2, "", "Неизвестный ключ: --bogus\n"},
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const auto& c : cases) {
    QProcess program;
    program.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With every display variable removed, these options must finish without opening a window.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    program.setProcessEnvironment(env);
    program.start(KRT_SETUP_EXE, c.args);
    ASSERT_TRUE(program.waitForFinished(60000)) << c.out_starts;
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), c.exit_code);
    const std::string out = program.readAllStandardOutput().toStdString();
    const std::string err = program.readAllStandardError().toStdString();
    // Output must start with the expected prefix, and be empty exactly when no output is expected;
    // the error stream is checked the same way.
    EXPECT_TRUE(out.starts_with(c.out_starts) && (c.out_starts.empty() == out.empty())) << out;
    EXPECT_TRUE(err.starts_with(c.err_starts) && (c.err_starts.empty() == err.empty())) << err;
  }
}

}  // namespace
