// Whole files as byte vectors, for the tests that make stored files by hand
// and compare what the program wrote. Test thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The bytes of every file under Folder, its subfolders included, by path
// relative to it, leaving out the files named Skip (a base's lock file,
// which changes while the base is open).
inline std::map<std::string, Bytes> FolderBytes(const std::string& Folder, std::string_view Skip = {}) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder)) {
    if (!entry.is_regular_file() || (!Skip.empty() && entry.path().filename().string() == Skip)) continue;
    files[std::filesystem::relative(entry.path(), Folder).string()] = ReadBytes(entry.path().string());
  }
  return files;
}
