/*
 * Finds the two settings files and turns their sections into plain values. SettingsFileNamed picks
 * a folder for either name, SettingsReadProblem explains a TIniFile's read result, and each Read
 * function passes its field's default as the fallback. SaveWindowSettings reopens the file,
 * refuses one that exists but did not load, creates the user folder only for a path inside it, and
 * writes back the window's values alone.
 */
#include "app/store/settings.h"

#include "log/log.h"
#include "platform/exe_path.h"
#include "platform/file.h"
#include "platform/os_error.h"
#include "platform/tr_format.h"
#include "platform/user_dirs.h"

namespace {

const char kSetup[] = "Setup";

// name beside the executable when it is there or could be made there, else in
// the user's settings folder.
std::string SettingsFileNamed(const std::string& name) {
  const std::string dir = platform::ExecutableDir();
  // An existing file is used even in a folder that cannot be written, so settings already there
  // keep being read.
  if (platform::FileExists(dir + name) || platform::DirWritable(dir)) return dir + name;
  const std::string user = platform::UserConfigDir(false);
  // With no user folder the executable's folder is returned anyway.
  return user.empty() ? dir + name : user + name;
}

}  // namespace

std::string SettingsPath() {
  // For an executable named sensor.exe the name looked up is sensor.ini.
  return SettingsFileNamed(
      platform::FileNameOf(platform::ChangeExtension(platform::ExecutablePath(), ".ini")));
}

std::string WindowSettingsPath() {
  return SettingsFileNamed("krt-n56-setup.ini");
}

std::string SettingsReadProblem(const TIniFile& ini, bool shown) {
  switch (ini.ReadResult()) {
    case platform::ReadResult::kRead:
      return {};
    case platform::ReadResult::kTooBig:
      return platform::FormatShown(
          shown, N_("Файл настроек больше 1 МБ и не прочитан, взяты значения по умолчанию: {}"),
          ini.Path());
    case platform::ReadResult::kNotRegular:
      return platform::FormatShown(
          shown, N_("Файл настроек не является обычным файлом, взяты значения по умолчанию: {}"),
          ini.Path());
    case platform::ReadResult::kFailed:
      break;
  }
  // A failed read of a file that is not there is a first run, not a problem: the defaults are what
  // it should get.
  if (!platform::FileExists(ini.Path())) return {};
  return platform::FormatShown(
      shown, N_("Файл настроек не читается ({}), взяты значения по умолчанию: {}"),
      platform::ErrorText(ini.ReadError()), ini.Path());
}

TWindowSettings ReadWindowSettings(const TIniFile& ini) {
  TWindowSettings settings;
  settings.port = ini.ReadInteger(kSetup, "ComPort", settings.port);
  settings.address = ini.ReadInteger(kSetup, "Addr", settings.address);
  settings.use_address = ini.ReadBool(kSetup, "UseAddr", settings.use_address);
  settings.auto_increment = ini.ReadBool(kSetup, "AutoIncrement", settings.auto_increment);
  settings.save_dir = ini.ReadString(kSetup, "SaveDir").value_or("");
  return settings;
}

void SaveWindowSettings(const std::string& path, const TWindowSettings& settings) {
  TIniFile ini(path);
  // Writing over a file that exists but could not be read would lose what it holds.
  if (!ini.Loaded() && platform::FileExists(path)) {
    Log->Write("Настройки не сохранены, файл не читается: " + path, llError);
    return;
  }
  // The user's settings folder is made only now that something goes into it.
  const std::string user = platform::UserConfigDir(false);
  // Passing true creates the folder; this is done only when the path lies inside it, so a file
  // beside the executable never causes the user's folder to be made.
  if (!user.empty() && path.starts_with(user)) platform::UserConfigDir(true);
  // auto_increment is not written, so whatever was set by hand in the file stays.
  ini.WriteInteger(kSetup, "ComPort", settings.port);
  ini.WriteInteger(kSetup, "Addr", settings.address);
  ini.WriteBool(kSetup, "UseAddr", settings.use_address);
  // An empty save_dir leaves any SaveDir already in the file as it is.
  if (!settings.save_dir.empty()) ini.WriteString(kSetup, "SaveDir", settings.save_dir);
  if (!ini.Save())
    Log->Write(
        "Настройки не сохранены: " + path + ": " + platform::ErrorText(platform::LastError()),
        llError);
}

TLogLimits ReadLogLimits(const TIniFile& ini) {
  TLogLimits limits;
  limits.max_file_size = ini.ReadUInt64("Log", "MaxFileSize", 0);
  limits.max_archives = ini.ReadInteger("Log", "MaxArchives", 0);
  // A negative count from the file is taken as 0.
  if (limits.max_archives < 0) limits.max_archives = 0;
  return limits;
}

std::string ReadLanguage(const TIniFile& ini) {
  return ini.ReadString("Setup", "Language").value_or(std::string());
}

std::string ReadJournalDatabase(const TIniFile& ini) {
  return ini.ReadString("Journal", "Database").value_or(std::string());
}
