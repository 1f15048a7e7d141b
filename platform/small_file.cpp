/*
 * Reads a whole regular file into a string under a size cap, checking the reported size first and
 * then every chunk, since the file may grow while it is read.
 */
#include "platform/small_file.h"

namespace platform {

ReadResult ReadSmallFile(const std::string& path, size_t max_size, std::string& out) {
  out.clear();
  ReadResult result = ReadResult::kFailed;
  const FileHandle f = OpenRegularForReading(path, result);
  if (!f.Valid()) return result;
  const int64_t size = FileSize(f.Get());
  if (size < 0) return ReadResult::kFailed;
  if (static_cast<uint64_t>(size) > max_size) return ReadResult::kTooBig;
  // The size may change while it is read: the cap holds all the same.
  char buf[65536];
  for (;;) {
    const int64_t n = ReadSome(f.Get(), buf, sizeof buf);
    if (n < 0) {
      out.clear();
      return ReadResult::kFailed;
    }
    if (n == 0) return ReadResult::kRead;
    // Checked before appending, so out never exceeds max_size: with 100 allowed, 90 held and 20
    // more read, it stops.
    if (out.size() + static_cast<size_t>(n) > max_size) {
      out.clear();
      return ReadResult::kTooBig;
    }
    out.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace platform
