#include "log/rotate_archive.h"

#include <algorithm>
#include <charconv>

#include "log/rotate_zip.h"
#include "platform/exe_path.h"
#include "platform/file.h"

namespace {

// The number in "<anything>.<number>.zip"; 0 when there is none.
int32_t NumberOf(const std::string& name) {
  const std::string stem = name.substr(0, name.size() - 4);  // without ".zip"
  const size_t dot = stem.rfind('.');
  const char* first = stem.data() + (dot == std::string::npos ? 0 : dot + 1);
  const char* last = stem.data() + stem.size();
  if (first != last && *first == '+') ++first;
  int32_t number = 0;
  const auto [end, error] = std::from_chars(first, last, number);
  if (first == last || error != std::errc() || end != last) return 0;
  return number;
}

}  // namespace

std::string ArchiveName(const std::string& base, int64_t number) {
  return base + "." + std::to_string(number) + ".zip";
}

std::vector<int32_t> FindArchiveNumbers(const std::string& base) {
  const std::string name = platform::FileNameOf(base);
  const std::string dir = base.substr(0, base.size() - name.size());
  std::vector<platform::DirEntry> entries;
  platform::ListDir(dir, name + ".", ".zip", entries);
  std::vector<int32_t> numbers;
  for (const platform::DirEntry& e : entries) {
    if (e.is_directory) continue;
    // The system never makes archive 0 or below; such files are not ours to move.
    if (const int32_t n = NumberOf(e.name); n > 0) numbers.push_back(n);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

bool RotateLogFile(const std::string& log_path, const std::string& base, int32_t max_archives) {
  if (max_archives <= 0) return false;
  std::vector<int32_t> numbers = FindArchiveNumbers(base);
  const std::string first = ArchiveName(base, 1);
  // Something other than an archive holds the name of archive 1: shifting the
  // others now would repeat at every attempt and push them out one by one.
  if (platform::FileExists(first) && !std::binary_search(numbers.begin(), numbers.end(), 1))
    return false;

  while (!numbers.empty() && numbers.back() >= max_archives) {
    platform::RemoveFile(ArchiveName(base, numbers.back()));
    numbers.pop_back();
  }
  if (platform::FileExists(first)) {
    for (auto n = numbers.rbegin(); n != numbers.rend(); ++n)
      platform::RenameNoReplace(ArchiveName(base, *n), ArchiveName(base, int64_t{*n} + 1));
  }
  // When archive 1 could not be moved it stays as it is, and so does the log.
  return PackFile(log_path, platform::FileNameOf(log_path), first);
}
