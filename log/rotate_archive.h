#pragma once
// Rotation of a full log into numbered ZIP archives "<base>.<n>.zip", 1 newest.

#include <cstdint>
#include <string>
#include <vector>

// "<base>.<number>.zip"; the number without leading zeros.
std::string ArchiveName(const std::string& base, int64_t number);

// Numbers of the archives beside base, ascending: files matching "<base>.*.zip"
// whose last dotted part reads as a positive 32-bit number. Directories, other
// names and numbers of 0 and below are left out.
std::vector<int32_t> FindArchiveNumbers(const std::string& base);

// Deletes the archives numbered max_archives and above, moves the rest up by one
// when archive 1 exists, and packs log_path as the new archive 1. True only when
// that archive is complete on disk: only then may the caller drop the log.
bool RotateLogFile(const std::string& log_path, const std::string& base, int32_t max_archives);
