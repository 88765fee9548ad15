// One path looked up as the file search does: whether something is there
// (a file or a folder), its size and its modification time in the local
// calendar. The path goes through ResolvePath ('\' accepted,
// case-insensitive lookup). Any thread; nothing is kept.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/files/system.h"

namespace platform {

struct FoundFile {
  bool found = false;
  bool isDirectory = false;
  std::int64_t size = 0;
  LocalTime modified;  // all zero when the time cannot be converted
};

// found false (last error set) when there is nothing at path.
FoundFile FindFile(std::string_view path);

}  // namespace platform
