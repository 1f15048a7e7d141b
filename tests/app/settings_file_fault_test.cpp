// The settings file on a POSIX file system: what a save keeps of the file, and
// files that are not read at all.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/store/ini_file.h"
#include "app/store/settings.h"
#include "ini_test_fixture.h"
#include "platform/catalogue.h"

namespace {

TEST_F(IniFileTest, SavingKeepsPermissionsOwnerAndLink) {
  namespace fs = std::filesystem;
  const fs::path real = dir_ / "real" / "settings.ini";
  fs::create_directories(real.parent_path());
  WriteText(real, "[Setup]\nComPort=2\n");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  // The name the program uses is a relative link into another folder.
  fs::create_symlink("real/settings.ini", path_);
  struct stat before {};
  ASSERT_EQ(stat(real.c_str(), &before), 0);
  // As root, a file of another user keeps that user.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(real.c_str(), 65534, 65534), 0);
  }

  TIniFile ini(path_);
  ini.WriteInteger("Setup", "ComPort", 7);
  ASSERT_TRUE(ini.Save());

  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(FileText(real), "[Setup]\nComPort=7\n");
  struct stat after {};
  ASSERT_EQ(stat(real.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0600u);
  if (root) {
    EXPECT_EQ(after.st_uid, 65534u);
    EXPECT_EQ(after.st_gid, 65534u);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(real.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(IniFileTest, AFileBeyondASaneSizeOrNoFileAtAllIsNotRead) {
  // 2 MB of blank lines: refused from its size, not read line by line.
  std::filesystem::resize_file((Put(""), path_), 2 * 1024 * 1024);
  TIniFile big(path_);
  EXPECT_FALSE(big.Loaded());
  EXPECT_EQ(SettingsReadProblem(big),
            "Файл настроек больше 1 МБ и не прочитан, взяты значения по умолчанию: " + path_);
  EXPECT_EQ(ReadWindowSettings(big).port, 1);
  // Shown to an English user in English; the log's copy keeps its words.
  ASSERT_TRUE(platform::SetLanguage("en"));
  EXPECT_EQ(SettingsReadProblem(big, true),
            "The settings file is larger than 1 MB and was not read; defaults are used: " + path_);
  EXPECT_EQ(SettingsReadProblem(big),
            "Файл настроек больше 1 МБ и не прочитан, взяты значения по умолчанию: " + path_);
  platform::SetLanguage(platform::kSourceLanguage);

  std::filesystem::remove(path_);
  EXPECT_EQ(SettingsReadProblem(TIniFile(path_)), "");
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);  // opening it for reading would wait for a writer
  EXPECT_EQ(SettingsReadProblem(TIniFile(path_)),
            "Файл настроек не является обычным файлом, взяты значения по умолчанию: " + path_);

  // Exactly the largest size taken.
  std::filesystem::remove(path_);
  Put(std::string(TIniFile::kMaxSize - 18, '\n') + "[Setup]\nComPort=3\n");
  TIniFile full(path_);
  EXPECT_EQ(SettingsReadProblem(full), "");
  EXPECT_EQ(full.ReadInteger("Setup", "ComPort", 1), 3);
}

}  // namespace
