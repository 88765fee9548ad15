// Whole files held in memory: the bytes as the file holds them on the heap
// below the mapping size and in an aligned mapping from it on, a file
// shorter than asked refused with nothing kept, and a move that carries the
// bytes and leaves the source empty.
#include "platform/files/filebytes.h"

#include <cstdint>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "platform/files/files.h"

namespace {

using platform::FileBytes;

// The i / 4096 term makes neighbouring 4096-byte blocks differ: 4096 * 131 is a multiple of 256,
// so without it each block would repeat the one before. Byte 0 is 0 and byte 4096 is 1.
std::string Pattern(std::size_t Size) {
  std::string bytes(Size, '\0');
  for (std::size_t i = 0; i < Size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 4096) % 256);
  return bytes;
}

TEST(FileBytes, HoldsTheFileOnTheHeapOrInAnAlignedMappingAndRefusesAShortFile) {
  ScratchFolder folder;
  const std::size_t from = FileBytes::kMapFrom;
  // Both sides of the limit are tried: from - 1 stays on the heap, from is mapped. A refused read
  // must report no mapping even for from + 2 bytes, a size that is mapped when the read succeeds.
  const struct {
    const char* name;
    std::size_t fileSize;
    std::size_t asked;
    bool read;
    bool mapped;
  } cases[] = {
      {"empty", 0, 0, true, false},
      {"small", 5, 5, true, false},
      {"just below the mapping size", from - 1, from - 1, true, false},
      {"at the mapping size", from, from, true, true},
      {"large, not a whole number of huge pages", 2 * from + 12345, 2 * from + 12345, true, true},
      {"only a part asked", 2 * from + 12345, from + 7, true, true},
      {"small file, more asked", 5, 6, false, false},
      {"large file, more asked", from + 1, from + 2, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string content = Pattern(c.fileSize);
    const std::string path = folder.Put("plik.txt", content);
    platform::File file;
    ASSERT_TRUE(file.Open(path, platform::FileAccess::Read, platform::FileShare::DenyWrite));
    FileBytes bytes;
    EXPECT_EQ(bytes.Read(file, c.asked), c.read);
    EXPECT_EQ(bytes.Mapped(), c.mapped);
    if (!c.read) {
      EXPECT_EQ(bytes.Size(), 0u);
      EXPECT_TRUE(bytes.View().empty());
      continue;
    }
    ASSERT_EQ(bytes.Size(), c.asked);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both contents in full.
    EXPECT_TRUE(bytes.View() == std::string_view(content).substr(0, c.asked));
    // The start must be a multiple of 2 MiB, 2 << 20 = 2097152, so the low 21 bits of the address
    // are zero.
    if (c.mapped) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes.View().data()) % (std::uintptr_t{2} << 20), 0u);
    bytes.Clear();
    EXPECT_EQ(bytes.Size(), 0u);
    EXPECT_FALSE(bytes.Mapped());
  }
}

TEST(FileBytes, AMoveCarriesTheBytesAndLeavesTheSourceEmpty) {
  ScratchFolder folder;
  // One size is held on the heap and one in a mapping, as a move has to hand over either kind.
  for (const std::size_t size : {std::size_t{40}, FileBytes::kMapFrom + 3}) {
    SCOPED_TRACE(size);
    const std::string content = Pattern(size);
    platform::File file;
    ASSERT_TRUE(file.Open(folder.Put("plik.txt", content), platform::FileAccess::Read,
                          platform::FileShare::DenyWrite));
    FileBytes first;
    ASSERT_TRUE(first.Read(file, size));
    FileBytes second(std::move(first));
    EXPECT_EQ(first.Size(), 0u);
    EXPECT_FALSE(first.Mapped());
    EXPECT_TRUE(second.View() == content);
    FileBytes third;
    // The target already holds a byte, so the assignment must replace earlier content; in the
    // second round a heap buffer gives way to a mapping.
    ASSERT_TRUE(third.Read(file, 1));
    third = std::move(second);
    EXPECT_TRUE(third.View() == content);
    EXPECT_TRUE(second.View().empty());
  }
}

}  // namespace
