// Opening a folder through xdg-open without a shell, and the documents folder
// of user-dirs.dirs, with a stand-in xdg-open and a home of the test's own.

#include "platform/desktop.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/os_error.h"
#include "platform/user_dirs.h"
#include "tests/support/file_text.h"
#include "tests/support/test_folder.h"
#include "tests/support/wait_for.h"

namespace {

namespace fs = std::filesystem;

// An environment variable set for a scope, restored after.
class ScopedEnv {
 public:
  // Keeps any earlier value, so the destructor can put it back; a variable that was not set before
  // is unset again.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; every caller here passes a
  // string literal.
  const char* name_;
  std::optional<std::string> old_;
};

class DesktopTest : public TestFolder {};

TEST_F(DesktopTest, AFolderReachesXdgOpenAsOneArgumentUntouched) {
  const fs::path bin = dir_ / "bin";
  fs::create_directories(bin);
  const fs::path got = dir_ / "got";
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > " << got
                                  << ".tmp && /bin/mv " << got << ".tmp " << got << "\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  // What a shell would split, expand or run.
  const std::string folder = (dir_ / "a b;$(touch pwned)'\"*").string() + "/";
  const ScopedEnv path("PATH", bin.string());
  ASSERT_TRUE(platform::OpenFolder(folder));
  // OpenFolder may return before xdg-open has run, so the test polls until the file appears.
  ASSERT_TRUE(WaitFor([&] { return fs::exists(got); }));
  // "1|" plus the folder means exactly one argument arrived, byte for byte, with its spaces,
  // quotes, trailing slash and the rest.
  EXPECT_EQ(FileText(got.string()), "1|" + folder);
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
  // A command substitution would have run in the working directory, so that is checked as well as
  // the test folder.
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(DesktopTest, NoXdgOpenIsAFailureWithTheSystemsReason) {
  // PATH names a folder that is never created, so no xdg-open can be found, and the failure
  // carries ENOENT through LastError.
  const ScopedEnv path("PATH", (dir_ / "empty").string());
  EXPECT_FALSE(platform::OpenFolder(dir_.string()));
  EXPECT_EQ(platform::LastError(), ENOENT);
}

TEST_F(DesktopTest, DocumentsFolderFromUserDirsElseHome) {
  // HOME and XDG_CONFIG_HOME point into the test folder, so the user's own user-dirs.dirs is never
  // read.
  const ScopedEnv home("HOME", dir_.string());
  const ScopedEnv config("XDG_CONFIG_HOME", (dir_ / "config").string());
  fs::create_directories(dir_ / "config");
  fs::create_directories(dir_ / "Документы");
  fs::create_directories(dir_ / "abs");
  const std::string home_dir = dir_.string() + "/";
  struct Case {
    const char* what;
    std::string file;  // user-dirs.dirs; empty: none
    std::string expected;
  } cases[] = {
      {"no file", "", home_dir},
      {"under the home", "XDG_DESKTOP_DIR=\"$HOME/\"\nXDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n",
       home_dir + "Документы/"},
      {"absolute", "XDG_DOCUMENTS_DIR=\"" + (dir_ / "abs").string() + "\"\n", home_dir + "abs/"},
      {"gone", "XDG_DOCUMENTS_DIR=\"$HOME/gone\"\n", home_dir},
      {"relative", "XDG_DOCUMENTS_DIR=\"Документы\"\n", home_dir},
  };
  // The result falls back to the home when there is no file, when the folder named does not exist,
  // or when the path is relative. Every result ends with a slash.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the previous case's file, so each case sees only its own file or none.
    fs::remove(dir_ / "config" / "user-dirs.dirs");
    if (!c.file.empty()) std::ofstream(dir_ / "config" / "user-dirs.dirs") << c.file;
    EXPECT_EQ(platform::DocumentsDir(), c.expected);
  }
}

}  // namespace
