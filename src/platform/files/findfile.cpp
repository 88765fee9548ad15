/*
 * Resolves the path, asks stat about it and copies the answer into a plain struct, reporting
 * failure through the last error and never by an exception.
 */
#include "platform/files/findfile.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "platform/files/files.h"
#include "platform/files/paths.h"

namespace platform {

FoundFile FindFile(std::string_view path) {
  FoundFile file;
  const std::string resolved = ResolvePath(path);
  struct stat st;
  if (::stat(resolved.c_str(), &st) != 0) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? kErrorFileNotFound : kErrorAccessDenied);
    return file;
  }
  file.found = true;
  file.isDirectory = S_ISDIR(st.st_mode);
  file.size = st.st_size;
  tm parts{};
  if (::localtime_r(&st.st_mtime, &parts) != nullptr) {
    // The C calendar counts years from 1900 and months from 0: a tm_year of 124 becomes 2024, a
    // tm_mon of 0 becomes 1.
    file.modified.year = parts.tm_year + 1900;
    file.modified.month = parts.tm_mon + 1;
    file.modified.day = parts.tm_mday;
    file.modified.hour = parts.tm_hour;
    file.modified.minute = parts.tm_min;
    file.modified.second = parts.tm_sec;
  }
  return file;
}

}  // namespace platform
