// Python's zipfile reads the archive: a reader that is not ours.

#include "../zip_check.h"

#include <cstdio>
#include <filesystem>

#include "tests/support/file_text.h"

// Runs Python's zipfile on zip and returns one summary line: entry count, first entry name, its
// compression type, and "ok" if testzip finds no bad entry. The first entry's bytes are written to
// scratch, read back, and scratch is removed; 2>&1 puts any Python error into the summary.
ZipCheck ReadZip(const std::string& zip, const std::string& scratch) {
  const std::string command =
      "/usr/bin/python3 -c 'import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1]); e = z.infolist()\n"
      "print(len(e), e[0].filename, e[0].compress_type, \"bad\" if z.testzip() else \"ok\")\n"
      "open(sys.argv[2], \"wb\").write(z.read(e[0]))' '" +
      zip + "' '" + scratch + "' 2>&1";
  ZipCheck out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out.summary += buf;
    pclose(p);
  }
  if (!out.summary.empty() && out.summary.back() == '\n') out.summary.pop_back();
  out.content = FileText(scratch);
  std::filesystem::remove(scratch);
  return out;
}
