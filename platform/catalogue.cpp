#include "platform/catalogue.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/catalogue_data.h"

namespace platform {
namespace {

// A compiled catalogue as msgfmt lays it out: a header, then two tables of
// (length, offset) for the sources and their translations. The bytes are the
// build's own; they are still checked, so a damaged one is only ignored.
class MoCatalogue {
 public:
  MoCatalogue() = default;
  explicit MoCatalogue(const CatalogueData& data) : bytes_(data.bytes), size_(data.size) {
    if (size_ < 28) return;
    const uint32_t magic = Word(0, false);
    if (magic == 0x950412deu)
      swapped_ = false;
    else if (magic == 0xde120495u)
      swapped_ = true;
    else
      return;
    const uint32_t count = Word(8), sources = Word(12), translations = Word(16);
    if (sources > size_ || translations > size_ || count > (size_ - sources) / 8 ||
        count > (size_ - translations) / 8)
      return;
    for (uint32_t i = 0; i < count; ++i) {
      const std::string_view source = Text(sources + 8 * i);
      const std::string_view translation = Text(translations + 8 * i);
      // The header (empty source) and what the checks above found broken are left out.
      if (source.empty() || translation.empty()) continue;
      // A plural's source and translation carry their other forms after a NUL: the first is the
      // text.
      entries_.emplace_back(source.substr(0, source.find('\0')),
                            translation.substr(0, translation.find('\0')));
    }
    std::sort(entries_.begin(), entries_.end());
  }

  const char* Find(std::string_view source) const {
    const auto it =
        std::lower_bound(entries_.begin(), entries_.end(), source,
                         [](const auto& entry, std::string_view key) { return entry.first < key; });
    if (it == entries_.end() || it->first != source) return nullptr;
    return it->second.data();  // NUL-terminated in the catalogue's bytes
  }

  const std::vector<std::pair<std::string_view, std::string_view>>& Entries() const {
    return entries_;
  }

 private:
  uint32_t Word(size_t at, bool swap) const {
    uint32_t value;
    std::memcpy(&value, bytes_ + at, 4);
    if (swap)
      value = (value >> 24) | ((value >> 8) & 0xff00u) | ((value << 8) & 0xff0000u) | (value << 24);
    return value;
  }
  uint32_t Word(size_t at) const { return Word(at, swapped_); }
  // A string of a table entry at; empty when it does not lie whole, NUL-ended, in the bytes.
  std::string_view Text(size_t entry) const {
    const uint32_t length = Word(entry), offset = Word(entry + 4);
    if (offset > size_ || length >= size_ - offset || bytes_[offset + length] != '\0') return {};
    return {reinterpret_cast<const char*>(bytes_ + offset), length};
  }

  const unsigned char* bytes_ = nullptr;
  size_t size_ = 0;
  bool swapped_ = false;
  std::vector<std::pair<std::string_view, std::string_view>> entries_;
};

const CatalogueData* DataOf(std::string_view code) {
  for (size_t i = 0; i < kCatalogueCount; ++i)
    if (kCatalogues[i].language && code == kCatalogues[i].language) return &kCatalogues[i];
  return nullptr;
}

struct Chosen {
  std::string language{kSourceLanguage};
  MoCatalogue catalogue;
};

Chosen& TheChosen() {
  static Chosen chosen;
  return chosen;
}

}  // namespace

std::vector<std::string> KnownLanguages() {
  std::vector<std::string> known{std::string(kSourceLanguage)};
  for (size_t i = 0; i < kCatalogueCount; ++i)
    if (kCatalogues[i].language) known.emplace_back(kCatalogues[i].language);
  return known;
}

bool LanguageKnown(std::string_view code) {
  return code == kSourceLanguage || DataOf(code);
}

bool SetLanguage(std::string_view code) {
  if (code == kSourceLanguage) {
    TheChosen() = Chosen{};
    return true;
  }
  const CatalogueData* data = DataOf(code);
  if (!data) return false;
  TheChosen() = Chosen{std::string(code), MoCatalogue(*data)};
  return true;
}

const std::string& Language() {
  return TheChosen().language;
}

const char* Tr(const char* source) {
  const char* found = TheChosen().catalogue.Find(source);
  return found ? found : source;
}

std::string Tr(const std::string& source) {
  const char* found = TheChosen().catalogue.Find(source);
  return found ? std::string(found) : source;
}

std::vector<std::pair<std::string_view, std::string_view>> CatalogueEntries(std::string_view code) {
  const CatalogueData* data = DataOf(code);
  return data ? MoCatalogue(*data).Entries()
              : std::vector<std::pair<std::string_view, std::string_view>>{};
}

}  // namespace platform
