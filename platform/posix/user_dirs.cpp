#include "platform/user_dirs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace platform {

namespace {

constexpr char kProgramDir[] = "krt-n56";

bool IsDir(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes every missing folder of path; true when it is a folder at the end.
bool MakeDirs(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1))
    mkdir(path.substr(0, slash).c_str(), 0700);
  return IsDir(path);
}

// $variable/krt-n56/ when it is an absolute path, else $HOME/fallback/krt-n56/;
// made when create is set.
std::string UserDir(const char* variable, const char* fallback, bool create) {
  std::string base;
  if (const char* value = std::getenv(variable); value && value[0] == '/') {
    base = value;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::string(home) + "/" + fallback;
  } else {
    return {};
  }
  const std::string dir = base + "/" + kProgramDir + "/";
  if (!create) return dir;
  return MakeDirs(dir) ? dir : std::string();
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: "$HOME/…" or an absolute path in
// double quotes, as xdg-user-dirs-update writes it; empty when not there.
std::string XdgDocumentsDir(const std::string& home) {
  std::string config;
  if (const char* value = std::getenv("XDG_CONFIG_HOME"); value && value[0] == '/')
    config = value;
  else
    config = home + "/.config";
  std::ifstream file(config + "/user-dirs.dirs");
  const std::string key = "XDG_DOCUMENTS_DIR=\"";
  for (std::string line; std::getline(file, line);) {
    if (!line.starts_with(key) || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string dir = line.substr(key.size(), line.size() - key.size() - 1);
    if (dir.starts_with("$HOME"))
      dir = home + dir.substr(5);
    else if (!dir.starts_with("/"))
      return {};
    return dir;
  }
  return {};
}

}  // namespace

std::string DocumentsDir() {
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return {};
  const std::string documents = XdgDocumentsDir(home);
  if (!documents.empty() && IsDir(documents)) return documents + "/";
  return std::string(home) + "/";
}

bool DirWritable(const std::string& dir) {
  std::string probe = dir + ".krt-n56-probe-XXXXXX";
  const int fd = mkstemp(probe.data());
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

std::string UserStateDir() {
  return UserDir("XDG_STATE_HOME", ".local/state", true);
}

std::string UserConfigDir(bool create) {
  return UserDir("XDG_CONFIG_HOME", ".config", create);
}

}  // namespace platform
