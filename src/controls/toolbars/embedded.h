// A file built into the program by cmake/embed.cmake (tolvika_embed_folder):
// its name without folder and ending, and its bytes.
// Read-only data; any thread.
#pragma once

#include <cstddef>

struct TEmbeddedFile {
  const char* Name;
  const unsigned char* Data;
  std::size_t Size;
};
