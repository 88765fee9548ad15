// Whole small files read with a cap: the bytes as they are, a file at the
// cap read and one byte over refused (also past the first chunk), and a
// missing file told from a folder; a refused read leaves no bytes behind.
#include "platform/files/smallfile.h"

#include <string>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"

namespace {

using platform::ReadSmallFile;
using platform::TSmallFileRead;

TEST(SmallFile, ReadsUpToTheCapAndRefusesMoreOrWhatItCannotRead) {
  ScratchFolder folder;
  std::string bytes;
  for (std::size_t i = 0; i < 200 * 1024; ++i) bytes += static_cast<char>(i * 7 % 256);
  const std::string big = folder.Put("big.svg", bytes);
  const std::string small = folder.Put("small.svg", std::string("a\0b\r\n", 5));
  const std::string empty = folder.Put("empty.svg", "");
  const struct {
    const char* name;
    std::string path;
    std::size_t cap;
    TSmallFileRead result;
    std::string bytes;
  } cases[] = {
      {"at the cap, several chunks", big, bytes.size(), TSmallFileRead::Read, bytes},
      {"one byte over, several chunks", big, bytes.size() - 1, TSmallFileRead::TooLarge, ""},
      {"over in the first chunk", big, 10, TSmallFileRead::TooLarge, ""},
      {"binary bytes kept", small, 5, TSmallFileRead::Read, std::string("a\0b\r\n", 5)},
      {"one byte over a small cap", small, 4, TSmallFileRead::TooLarge, ""},
      {"empty", empty, 0, TSmallFileRead::Read, ""},
      {"missing", folder / "brak.svg", 1024, TSmallFileRead::CannotOpen, ""},
      {"a folder", folder.Path(), 1024, TSmallFileRead::ReadFailed, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string read = "left over";
    EXPECT_EQ(ReadSmallFile(c.path, c.cap, read), c.result);
    EXPECT_EQ(read, c.bytes);
  }
}

}  // namespace
