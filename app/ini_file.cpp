/*
 * Loads an INI-style file into a vector of its lines at construction, noting a UTF-8 BOM, the
 * first line's ending and whether the file ended with a newline, so that Save writes them back the
 * same way. Every read and write goes through Find, which looks only in the first section of the
 * given name and, within it, for the first matching key. A write replaces that key's line, or
 * inserts after the section's last key, or appends a new section at the end. Comment lines, blank
 * lines and other unrecognised lines are kept untouched. Save writes the whole text to path +
 * ".tmp", syncs it and renames it over the path.
 */
#include "app/ini_file.h"

#include <charconv>
#include <cstdio>

#include "platform/file.h"
#include "platform/os_error.h"

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // Only the end loses '\r', so a stray carriage return left by a "\r\n" file never sticks to a
  // value.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  // Only ASCII A–Z are folded, so names in any other script must match byte for byte: "Port"
  // equals "PORT", but Cyrillic names differ by case.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The name of a "[name]" line, or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  // "[ name ]" gives "name"; "[]" gives an empty name, which matches only an empty section
  // argument.
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
  return Trim(line.substr(1, line.size() - 2));
}

bool IsComment(std::string_view line) {
  line = Trim(line);
  // Blank lines count here too, so SplitKey skips them along with ';' and '#' lines.
  return line.empty() || line.front() == ';' || line.front() == '#';
}

// Splits "key=value"; false for lines that are not key lines.
bool SplitKey(std::string_view line, std::string_view& key, std::string_view& value) {
  if (IsComment(line) || SectionName(line)) return false;
  // The split is at the first '=', so "a=b=c" gives key "a" and value "b=c"; "=x" is rejected by
  // the empty-key check below.
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return !key.empty();
}

template <typename T>
std::optional<T> ParseWhole(std::string_view text) {
  // std::from_chars takes no leading '+', so one is dropped here; a lone "+" then fails the empty
  // check.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  T value{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
  // The whole text must be a number: "12abc", an out-of-range value, or "-1" for uint64_t all give
  // nullopt.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {
  std::string content;
  // An unreadable file leaves loaded_ false and no lines, yet writes still work and Save creates
  // the file.
  if (!platform::ReadWholeFile(path_, content)) return;
  loaded_ = true;
  if (content.compare(0, kBom.size(), kBom) == 0) {
    bom_ = true;
    content.erase(0, kBom.size());
  }
  if (content.empty()) return;
  const size_t first_nl = content.find('\n');
  // Only the first line decides: "a\r\nb\n" gives "\r\n" for every line written back.
  eol_ = (first_nl != std::string::npos && first_nl > 0 && content[first_nl - 1] == '\r') ? "\r\n"
                                                                                          : "\n";
  final_eol_ = content.back() == '\n';
  size_t start = 0;
  // A trailing '\n' adds no empty last line, since start then reaches the end; "a\n\nb" gives "a",
  // "", "b".
  while (start < content.size()) {
    size_t nl = content.find('\n', start);
    if (nl == std::string::npos) nl = content.size();
    std::string line = content.substr(start, nl - start);
    // One '\r' is taken per line, so mixed endings come back as eol_ on save.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines_.push_back(std::move(line));
    start = nl + 1;
  }
}

TIniFile::Place TIniFile::Find(const std::string& section, const std::string& key) const {
  Place place;
  bool inside = false;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (auto name = SectionName(lines_[i])) {
      if (inside) break;  // only the first section of the name counts
      inside = SameName(*name, section);
      if (inside) place.section = i;
      continue;
    }
    if (!inside) continue;
    std::string_view k, v;
    if (SplitKey(lines_[i], k, v)) {
      // last_key is the section's last key line of any name, which is where WriteString adds a new
      // key.
      place.last_key = i;
      if (!place.key && SameName(k, key)) place.key = i;
    }
  }
  return place;
}

std::optional<std::string> TIniFile::ReadString(const std::string& section,
                                                const std::string& key) const {
  const Place place = Find(section, key);
  if (!place.key) return std::nullopt;
  std::string_view k, v;
  // Find already matched this line as a key line, so the split succeeds; the value is trimmed, and
  // "key=" gives "" rather than nullopt.
  SplitKey(lines_[*place.key], k, v);
  return std::string(v);
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                              int32_t def) const {
  const auto text = ReadString(section, key);
  if (!text) return def;
  // A key that is present but unparsable also gives def.
  return ParseWhole<int32_t>(*text).value_or(def);
}

uint64_t TIniFile::ReadUInt64(const std::string& section, const std::string& key,
                              uint64_t def) const {
  const auto text = ReadString(section, key);
  if (!text) return def;
  return ParseWhole<uint64_t>(*text).value_or(def);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  const auto text = ReadString(section, key);
  if (!text || text->empty()) return def;
  // Only the first character counts: "1" and "10" are true, while "0", "true" and "yes" are false.
  return text->front() == '1';
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSection(
    const std::string& section) const {
  std::vector<std::pair<std::string, std::string>> out;
  bool inside = false;
  for (const std::string& line : lines_) {
    if (auto name = SectionName(line)) {
      if (inside) break;
      inside = SameName(*name, section);
      continue;
    }
    std::string_view k, v;
    // Every key line of the section is returned, duplicates included, in file order.
    if (inside && SplitKey(line, k, v)) out.emplace_back(std::string(k), std::string(v));
  }
  return out;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  const Place place = Find(section, key);
  // Key and value go in as given, untrimmed; an existing key's spelling is replaced by the
  // caller's.
  std::string line = key + "=" + value;
  if (place.key) {
    lines_[*place.key] = std::move(line);
  } else if (place.section) {
    // With the header at 3, keys at 4 and 6 and a blank at 7, the new line goes in at 7, before
    // the blank; with no keys, it goes right after the header.
    const size_t after = (place.last_key ? *place.last_key : *place.section) + 1;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after), std::move(line));
  } else {
    // A new section is appended with no blank line before it.
    lines_.push_back("[" + section + "]");
    lines_.push_back(std::move(line));
  }
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::Save() const {
  std::string content(bom_ ? kBom : std::string_view{});
  for (size_t i = 0; i < lines_.size(); ++i) {
    content += lines_[i];
    // The last line gets an ending only if the file had one when read.
    if (i + 1 < lines_.size() || final_eol_) content += eol_;
  }
  // A new name in the same folder, then a rename: a failed write never leaves half a file.
  const std::string temp = path_ + ".tmp";
  // A leftover temp file is removed first, since OpenForAppend would otherwise add to it.
  platform::RemoveFile(temp);
  {
    platform::FileHandle out = platform::OpenForAppend(temp);
    if (!out.Valid()) return false;
    const std::string_view piece[] = {content};
    if (!platform::WriteAll(out.Get(), piece) || !platform::SyncData(out.Get())) {
      // The error is saved before the cleanup so the caller sees the write's failure, not
      // RemoveFile's.
      const int saved = platform::LastError();
      platform::RemoveFile(temp);
      platform::SetLastError(saved);
      return false;
    }
  }
  // The handle has closed with its scope above, so the rename finds the file complete and synced.
  if (!platform::RenameReplace(temp, path_)) {
    const int saved = platform::LastError();
    platform::RemoveFile(temp);
    platform::SetLastError(saved);
    return false;
  }
  return true;
}
