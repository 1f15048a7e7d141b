// Under Wine no Python can be started on a Windows path: libzip's own reader,
// on the file as Windows wrote it, checks the structure and the CRC instead.

#include "../zip_check.h"

#include <zip.h>

#include <memory>

ZipCheck ReadZip(const std::string& zip, const std::string&) {
  ZipCheck out;
  int error = 0;
  zip_t* archive = zip_open(zip.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) {
    out.summary = "cannot open: " + std::to_string(error);
    return out;
  }
  zip_stat_t st;
  const zip_int64_t entries = zip_get_num_entries(archive, 0);
  if (entries > 0 && zip_stat_index(archive, 0, 0, &st) == 0) {
    bool ok = false;
    if (zip_file_t* file = zip_fopen_index(archive, 0, 0)) {
      out.content.resize(st.size);
      // Reading to the end checks the CRC.
      ok = zip_fread(file, out.content.data(), st.size) == static_cast<zip_int64_t>(st.size);
      char extra;
      ok = ok && zip_fread(file, &extra, 1) == 0;
      zip_fclose(file);
    }
    out.summary = std::to_string(entries) + " " + st.name + " " + std::to_string(st.comp_method) +
                  (ok ? " ok" : " bad");
  }
  zip_close(archive);
  return out;
}
