/*
 * Loads a small INI settings file into a list of lines, each keeping its own text and line end, so
 * that reads and writes touch only the lines they concern and Save writes everything else back
 * unchanged. The constructor strips a UTF-8 byte order mark and splits the content into lines.
 * Find scans the lines for a section and key and reports where they sit. The Read methods use that
 * place to fetch a value, and WriteString uses it to replace a line, insert after the section's
 * last key, or append a new section through Insert. Nothing goes to disk until Save.
 */
#include "app/store/ini_file.h"

#include <charconv>
#include <cstdio>
#include <limits>

#include "platform/os_error.h"

namespace {

// The UTF-8 byte order mark; the constructor removes it and Save puts it back when the file had
// one.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Only spaces and tabs are stripped from the front; a trailing CR is dropped as well.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Only A to Z are folded, so "Main" matches "MAIN", but bytes outside ASCII must match exactly.
bool SameName(std::string_view a, std::string_view b) {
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
  // Anything after the closing bracket makes the line no section: "[a] ;c" ends in 'c', so it is
  // not a header, while "[ a ]" gives "a" and "[]" gives an empty name.
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
  return Trim(line.substr(1, line.size() - 2));
}

bool IsComment(std::string_view line) {
  line = Trim(line);
  // Blank lines count here too, so SplitKey never takes them for keys.
  return line.empty() || line.front() == ';' || line.front() == '#';
}

// Splits "key=value"; false for lines that are not key lines.
bool SplitKey(std::string_view line, std::string_view& key, std::string_view& value) {
  if (IsComment(line) || SectionName(line)) return false;
  // Splits at the first '=', so "path=a=b" gives key "path" and value "a=b".
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  // A line like "=x" has an empty key and is not a key line.
  return !key.empty();
}

// A decimal whole number, brought to the nearer bound of T when beyond it.
template <typename T>
std::optional<T> ParseWhole(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const bool negative = !text.empty() && text.front() == '-';
  const std::string_view digits = negative ? text.substr(1) : text;
  // A leading '+' is dropped before the sign check, and only digits may follow the optional minus,
  // so "12a", "-" and "" give nullopt and the caller's default.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  T value{};
  const char* end = text.data() + text.size();
  // The whole text, minus sign included, must be consumed. For int32_t, "3000000000" fails only by
  // range and gives 2147483647, and "-3000000000" gives -2147483648; for uint64_t any negative
  // gives 0.
  auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
  if (ec == std::errc() && ptr == end) return value;
  // Only the range is left to fail (a minus sign included, for an unsigned T).
  return negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

}  // namespace

// Any result but kRead leaves lines_ empty and loaded_ false, so reads give defaults and Save
// writes only what was written since; the OS error is kept only for kFailed.
TIniFile::TIniFile(std::string path) : path_(std::move(path)) {
  std::string content;
  read_result_ = platform::ReadSmallFile(path_, kMaxSize, content);
  if (read_result_ != platform::ReadResult::kRead) {
    if (read_result_ == platform::ReadResult::kFailed) read_error_ = platform::LastError();
    return;
  }
  loaded_ = true;
  if (content.compare(0, kBom.size(), kBom) == 0) {
    bom_ = true;
    content.erase(0, kBom.size());
  }
  // A line ends at CR LF, LF or a CR alone, each line keeping its own.
  size_t start = 0;
  // Example: "a\r\nb\rc" gives "a" ended by CR LF, "b" ended by CR, and "c" with no end; a final
  // line end adds no empty line after it.
  while (start < content.size()) {
    const size_t brk = content.find_first_of("\r\n", start);
    if (brk == std::string::npos) {
      lines_.push_back({content.substr(start), ""});
      break;
    }
    const size_t len = content.compare(brk, 2, "\r\n") == 0 ? 2 : 1;
    lines_.push_back({content.substr(start, brk - start), content.substr(brk, len)});
    start = brk + len;
  }
  // New lines take the first line end found; a file with none keeps the LF default.
  for (const Line& line : lines_) {
    if (!line.eol.empty()) {
      eol_ = line.eol;
      break;
    }
  }
}

// Only lines after the first matching header are examined, and the scan stops at the next header,
// so a repeat of the same section is never seen. last_key follows every key line there; key marks
// only the first line whose name matches.
TIniFile::Place TIniFile::Find(const std::string& section, const std::string& key) const {
  Place place;
  bool inside = false;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (auto name = SectionName(lines_[i].text)) {
      if (inside) break;  // only the first section of the name counts
      inside = SameName(*name, section);
      if (inside) place.section = i;
      continue;
    }
    if (!inside) continue;
    std::string_view k, v;
    if (SplitKey(lines_[i].text, k, v)) {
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
  // A key with nothing after '=' gives an empty string, not nullopt.
  SplitKey(lines_[*place.key].text, k, v);
  return std::string(v);
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                              int32_t def) const {
  const auto text = ReadString(section, key);
  if (!text) return def;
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

// The same first-section rule as Find applies, but a repeated key appears once for each
// occurrence.
std::vector<std::pair<std::string, std::string>> TIniFile::ReadSection(
    const std::string& section) const {
  std::vector<std::pair<std::string, std::string>> out;
  bool inside = false;
  for (const Line& line : lines_) {
    if (auto name = SectionName(line.text)) {
      if (inside) break;
      inside = SameName(*name, section);
      continue;
    }
    std::string_view k, v;
    if (inside && SplitKey(line.text, k, v)) out.emplace_back(std::string(k), std::string(v));
  }
  return out;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  const Place place = Find(section, key);
  // The line takes the caller's spelling of the key; a replaced line keeps its own line end.
  std::string line = key + "=" + value;
  if (place.key) {
    lines_[*place.key].text = std::move(line);
  } else if (place.section) {
    Insert((place.last_key ? *place.last_key : *place.section) + 1, std::move(line));
  } else {
    // A missing section goes at the end, header first, each through Insert so the line-end rule
    // applies.
    Insert(lines_.size(), "[" + section + "]");
    Insert(lines_.size(), std::move(line));
  }
}

// Example: a file ending in an unended "x=1", with eol_ CR LF, gets "x=1\r\n" followed by the new
// line left unended.
void TIniFile::Insert(size_t pos, std::string text) {
  Line line{std::move(text), eol_};
  // After an unended last line: that one gets the line end, the new one goes without.
  if (pos == lines_.size() && pos > 0 && lines_.back().eol.empty()) {
    lines_.back().eol = eol_;
    line.eol.clear();
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(pos), std::move(line));
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::Save() const {
  // The mark, if present, comes first, then each line's text and its own end, which rebuilds the
  // original bytes apart from the edits.
  std::string content(bom_ ? kBom : std::string_view{});
  for (const Line& line : lines_) content += line.text + line.eol;
  return platform::ReplaceSmallFile(path_, content);
}
