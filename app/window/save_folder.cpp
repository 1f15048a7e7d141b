#include "app/window/save_folder.h"

#include "platform/user_dirs.h"

namespace {

std::string& Folder() {
  static std::string folder;
  return folder;
}

}  // namespace

std::string ProposedSavePath(const std::string& name) {
  // A folder gone since, or one the user may no longer write, is passed over.
  const bool usable = !Folder().empty() && platform::DirWritable(Folder());
  return (usable ? Folder() : platform::DocumentsDir()) + name;
}

void RememberSaveFolder(const std::string& path) {
  // Either separator: a dialog on Windows may give back either.
  const size_t end = path.find_last_of("/\\");
  if (end != std::string::npos) Folder() = path.substr(0, end + 1);
}

const std::string& LastSaveFolder() {
  return Folder();
}

void SetLastSaveFolder(const std::string& folder) {
  Folder() = folder;
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') Folder() += '/';
}
