/*
 * Identifies, splits and replaces whole text files. New content goes to a temporary file in the
 * target's own folder, since a rename cannot cross file systems, and takes the target's name only
 * once it is written, flushed and closed. ReplaceSharedFile first settles which file is meant and
 * whether it may be written, then hands its attributes to ReplaceFileContent, which does the work.
 */
#include "platform/files/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files/files.h"
#include "platform/files/paths.h"

namespace platform {

FileStamp StampOf(const std::string& path) {
  FileStamp stamp;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    stamp.exists = true;
    stamp.size = st.st_size;
    stamp.modifiedNs = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    stamp.inode = st.st_ino;
  }
  return stamp;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Only one '\r' goes, so "a\r\r\n" gives "a\r". Empty lines are kept: "a\r\n\nb" gives "a", ""
    // and "b", while an empty text gives no lines at all.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool ReplaceFileContent(const std::string& path, std::string_view bytes,
                        std::string_view tempPrefix, std::optional<KeptAttributes> kept,
                        std::uint32_t& code, bool* created) {
  if (created != nullptr) *created = false;
  std::string folder = ExtractFileDir(path);
  std::string temp;
  if (MakeTempFile(folder.empty() ? "." : folder, tempPrefix, temp, kept ? 0600 : 0666) == 0) {
    code = LastError();
    return false;
  }
  if (created != nullptr) *created = true;
  // Owner and group before the mode, since a change of owner clears the
  // set-id bits. Who may not give the file away keeps at least the group
  // when he belongs to it; what is not allowed is left as made.
  if (kept && ::chown(temp.c_str(), kept->Owner, kept->Group) != 0 &&
      ::chown(temp.c_str(), static_cast<uid_t>(-1), kept->Group) != 0) {
    // Neither allowed: the file stays the caller's, readable by him only
    // until the mode is set.
  }
  File file;
  // Each step runs only if the one before succeeded, and a short write counts as a failure.
  bool written = file.Open(temp, FileAccess::ReadWrite, FileShare::Exclusive) &&
                 file.WriteAt(0, bytes.data(), bytes.size()) ==
                     static_cast<std::int64_t>(bytes.size()) &&
                 file.Flush() && file.Close();
  if (written && kept && ::chmod(temp.c_str(), static_cast<mode_t>(kept->Mode)) != 0) {
    // chmod reports through errno, so the platform error is set here for the LastError call below.
    SetLastError(kErrorAccessDenied);
    written = false;
  }
  if (!written || !RenameFile(temp, path)) {
    // Read before the clean-up, whose own calls could replace the last error.
    code = LastError();
    file.Close();
    DeleteFile(temp);
    return false;
  }
  return true;
}

bool ReplaceSharedFile(const std::string& path, std::string_view bytes, std::string_view tempPrefix,
                       std::uint32_t& code, bool* created) {
  if (created != nullptr) *created = false;
  std::string real = ResolvePath(path);
  struct stat st;
  if (::lstat(real.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // A rename over the link would replace the link itself, so its target's path is used. realpath
    // allocates the result, which must be freed here.
    if (char* target = ::realpath(real.c_str(), nullptr)) {
      real = target;
      std::free(target);
    }
  }
  std::optional<KeptAttributes> kept;
  if (::stat(real.c_str(), &st) == 0) {
    // The mode bits are tested as well because root passes the access check even on a file of mode
    // 0444. AT_EACCESS asks for the effective user, the one the later calls act as.
    if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        ::faccessat(AT_FDCWD, real.c_str(), W_OK, AT_EACCESS) != 0) {
      code = kErrorAccessDenied;
      SetLastError(code);
      return false;
    }
    // When stat finds nothing, kept stays empty and the new file gets the default permissions.
    kept = KeptAttributes{st.st_mode & 07777, st.st_uid, st.st_gid};
  }
  return ReplaceFileContent(real, bytes, tempPrefix, kept, code, created);
}

}  // namespace platform
