// Whole small files read into memory with a cap on their size: pictures,
// templates and icons whose bytes are parsed at once. The cap bounds what a
// file that is not what it claims (or grows while read) can make the program
// hold. Any thread; nothing is kept.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// How reading a small file ended.
enum class TSmallFileRead {
  Read,        // the whole file is in the bytes
  CannotOpen,  // no such file, or not allowed to open it
  TooLarge,    // more than the cap: reading stopped there
  ReadFailed,  // opened, but a read failed (a folder, an I/O error)
};

// Reads the file at path (as given: the caller resolves a name written the
// Windows way) whole into bytes. A file of up to maxBytes is read; reading
// stops as soon as more has arrived, having held at most one chunk beyond
// the cap. bytes is empty unless the result is Read.
TSmallFileRead ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& bytes);

}  // namespace platform
