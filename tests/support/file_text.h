#pragma once
// A whole file as bytes: read for comparing what a program wrote (empty when
// it cannot be read), written to hand a program its input.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the file's content with text, byte for byte.
inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}
