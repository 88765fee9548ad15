// For the settings files (ini files, the registry) and the other text files
// the program rewrites whole (user menus): what tells one state of a file on
// disk from another, splitting its text into lines, and replacing its whole
// content without ever leaving it truncated. Any thread; nothing is kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Size, modification time and inode of a regular file; all zero (exists
// false) when there is none at the path.
struct FileStamp {
  bool exists = false;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path);

// The lines of a text, split at '\n' and each without a '\r' before it; a
// final '\n' ends the last line and starts none. The views point into text.
std::vector<std::string_view> SplitLines(std::string_view text);

// What a rewritten file takes over from the file it replaces.
struct KeptAttributes {
  std::uint32_t Mode = 0;  // permission bits, 07777 at most
  std::uint32_t Owner = 0;
  std::uint32_t Group = 0;
};

// Writes bytes to a new temporary file (named from tempPrefix) in the folder
// of path and renames it over path. With kept, the temporary file is made
// for its owner only (0600), so that nobody can open it while it is
// written, then takes kept's owner and group (the group alone when the
// caller may not give files away, as a person who is not root; nothing when
// neither is allowed) and kept's mode, before it is renamed. Without it the
// new file has 0666 less the umask. False with the platform error in code on
// failure; the temporary file is then removed and the old file stays as it
// was; created (when given) then tells whether the temporary file had been
// made, i.e. whether the failure came from writing, flushing, setting the
// mode or renaming rather than from creating.
bool ReplaceFileContent(const std::string& path, std::string_view bytes,
                        std::string_view tempPrefix, std::optional<KeptAttributes> kept,
                        std::uint32_t& code, bool* created = nullptr);

// ReplaceFileContent for a file that users name and share (menus, settings,
// the users file), as Windows would treat it: the name is resolved, a
// symbolic link stays and the file it points to is replaced, the new file
// keeps the old one's mode, owner and group, and a read-only file (or a
// name that is no regular file) is refused with kErrorAccessDenied before
// anything is made (created false).
bool ReplaceSharedFile(const std::string& path, std::string_view bytes, std::string_view tempPrefix,
                       std::uint32_t& code, bool* created = nullptr);

}  // namespace platform
