#pragma once
// The compiled catalogues the build embeds (po/*.po but the source language's),
// each as msgfmt wrote it.

#include <cstddef>

namespace platform {

struct CatalogueData {
  const char* language;  // the catalogue's file name: "en", "de", ...
  const unsigned char* bytes;
  size_t size;
};

extern const CatalogueData kCatalogues[];
extern const size_t kCatalogueCount;

}  // namespace platform
