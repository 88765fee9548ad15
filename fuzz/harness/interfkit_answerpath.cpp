// The answer path of a query file as an interface program reads it with its
// library (tools/interfkit/interfkit.h): a path read is line 2 of the file
// in UTF-8, never empty, without control characters, converted back to the
// same bytes; a buffer too small is refused, never overrun.
//
// Input: the query file.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_common.h"
#include "interfkit.h"
#include "platform/files/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::PutFile("tv_q1.n", data, size);
  const std::size_t room = IFK_MAX_LINE * 3 + 1;
  const auto out = std::make_unique<char[]>(room);
  const int result = ifk_answer_path(path.c_str(), out.get(), room);
  fuzz::Check(result == IFK_OK || result == IFK_EFORMAT, "neither a path nor a format error");

  // Line 2 of the input as the reader should take it.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t first = bytes.find('\n');
  const std::size_t second = first == std::string::npos ? std::string::npos : bytes.find('\n', first + 1);
  if (result != IFK_OK) return 0;
  fuzz::Check(second != std::string::npos, "a path without its line end");
  std::string line = bytes.substr(first + 1, second - first - 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::string path8(out.get());
  fuzz::Check(!path8.empty(), "an empty path");
  for (char c : path8)
    fuzz::Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a control character in the path");
  fuzz::Check(path8 == platform::Cp1250ToUtf8(line), "the path differs from line 2");
  const auto back = std::make_unique<char[]>(line.size() + 1);
  fuzz::Check(ifk_utf8_to_cp1250(path8.data(), path8.size(), back.get(), line.size() + 1) == IFK_OK &&
                  std::memcmp(back.get(), line.data(), line.size()) == 0,
              "the path does not convert back to line 2");

  // Exactly the room the path needs, and one byte less.
  const auto exact = std::make_unique<char[]>(path8.size() + 1);
  fuzz::Check(ifk_answer_path(path.c_str(), exact.get(), path8.size() + 1) == IFK_OK && path8 == exact.get(),
              "the path does not fit its own room");
  const auto small = std::make_unique<char[]>(path8.size());
  fuzz::Check(ifk_answer_path(path.c_str(), small.get(), path8.size()) == IFK_EINVAL,
              "a path longer than its room");
  return 0;
}
