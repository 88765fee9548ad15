/*
 * Reads a file in chunks of 65536 bytes and gives up once the running total passes the cap.
 */
#include "platform/files/smallfile.h"

#include <fstream>

namespace platform {

namespace {

constexpr std::size_t kSmallFileChunk = 65536;

// Gives the bytes read so far back (their memory too) and says why.
TSmallFileRead RefuseSmallFile(std::string& bytes, TSmallFileRead Why) {
  // clear() could keep the memory; swapping with an empty string gives it up.
  std::string().swap(bytes);
  return Why;
}

}  // namespace

TSmallFileRead ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& bytes) {
  bytes.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return TSmallFileRead::CannotOpen;
  char chunk[kSmallFileChunk];
  // A short last chunk fails the read, yet gcount still counts its bytes: 70000 bytes come as
  // 65536 and 4464.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > maxBytes) return RefuseSmallFile(bytes, TSmallFileRead::TooLarge);
  }
  if (in.bad()) return RefuseSmallFile(bytes, TSmallFileRead::ReadFailed);
  return TSmallFileRead::Read;
}

}  // namespace platform
