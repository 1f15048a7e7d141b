#pragma once
// Packing one file into a ZIP archive.

#include <string>

// Writes archive_path holding the one deflated entry entry_name, streamed from
// source_path. The archive appears only when it is complete and on disk; when
// it exists already, or anything fails, nothing is left behind and the result is
// false.
bool PackFile(const std::string& source_path, const std::string& entry_name,
              const std::string& archive_path);
