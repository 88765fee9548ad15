// Shared libraries: what does not load says why, a bare name is never looked
// for along the library path, and the text a plug-in leaves in a buffer.
#include "platform/files/sharedlib.h"

#include <gtest/gtest.h>

#include "common/scratch_folder.h"

namespace {

TEST(SharedLibrary, WhatDoesNotLoadGivesNothingAndTheReason) {
  ScratchFolder folder;
  const std::string text = folder.Put("tekst.so", "to nie biblioteka\n");
  const std::string empty = folder.Put("pusty.so", "");
  for (const std::string& path : {text, empty, folder / "brak.so", folder.Path()}) {
    SCOPED_TRACE(path);
    std::string error;
    EXPECT_EQ(platform::TSharedLibrary::Load(path, &error), nullptr);
    EXPECT_FALSE(error.empty());
  }
}

// The C library is on the library path of every process; by its bare name it
// is looked for in the current folder only.
TEST(SharedLibrary, ABareNameIsNotSearchedAlongTheLibraryPath) {
  std::string error;
  EXPECT_EQ(platform::TSharedLibrary::Load("libc.so.6", &error), nullptr);
  EXPECT_NE(error.find("./libc.so.6"), std::string::npos) << error;
}

TEST(SharedLibrary, TheTextOfABufferEndsAtItsZeroOrItsSize) {
  const char full[4] = {'\xB9', 'b', 'c', 'd'};
  EXPECT_EQ(platform::TextOfBuffer(full, 4), "ąbcd");  // no zero: every byte
  const char part[4] = {'x', '\0', 'y', '\0'};
  EXPECT_EQ(platform::TextOfBuffer(part, 4), "x");
  EXPECT_EQ(platform::TextOfBuffer(part, 0), "");
}

}  // namespace
