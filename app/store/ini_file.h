#pragma once
// A settings file in the common INI form that keeps everything it does not
// change: other sections, keys, comments, blank lines, line ends and order.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/small_file.h"

class TIniFile {
 public:
  // A person's settings never come near this; anything larger is not read.
  static constexpr size_t kMaxSize = 1024 * 1024;

  // Reads path; a missing, unreadable or oversized file, or one that is no
  // regular file, reads as empty (Loaded() and ReadResult() tell).
  explicit TIniFile(std::string path);

  bool Loaded() const { return loaded_; }
  platform::ReadResult ReadResult() const { return read_result_; }
  int ReadError() const { return read_error_; }  // the OS error of kFailed
  const std::string& Path() const { return path_; }

  // The raw value, trimmed of blanks; nullopt when the section or key is missing.
  // Section and key names compare case-insensitively (ASCII).
  std::optional<std::string> ReadString(const std::string& section, const std::string& key) const;
  // The default unless the whole value is a decimal whole number; one beyond
  // the type's range gives the nearer bound.
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) const;
  uint64_t ReadUInt64(const std::string& section, const std::string& key, uint64_t def) const;
  // The default for a missing or empty value; otherwise true exactly when it starts with "1".
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  // Every key=value of the section, in file order.
  std::vector<std::pair<std::string, std::string>> ReadSection(const std::string& section) const;

  // Replaces the value in place, or adds the key at the end of its section
  // (the section at the end of the file) as "key=value".
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int32_t value);
  void WriteBool(const std::string& section, const std::string& key, bool value);

  // Writes the file through a temporary file and a rename, keeping a link, the
  // permissions and the owner; false with the OS error set.
  bool Save() const;

 private:
  struct Place {
    std::optional<size_t> section;   // its "[name]" line
    std::optional<size_t> key;       // the first line of the key
    std::optional<size_t> last_key;  // the section's last key line
  };
  Place Find(const std::string& section, const std::string& key) const;

  // A new line at pos, ended like the file's lines.
  void Insert(size_t pos, std::string text);

  struct Line {
    std::string text;
    std::string eol;  // its own: CR LF, LF, CR, or none for an unended last line
  };

  std::string path_;
  bool loaded_ = false;
  platform::ReadResult read_result_ = platform::ReadResult::kFailed;
  int read_error_ = 0;
  bool bom_ = false;
  std::vector<Line> lines_;
  std::string eol_ = "\n";  // for new lines: the file's first line end
};
