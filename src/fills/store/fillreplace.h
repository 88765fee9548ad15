// Puts a newly written fill file, and with it its companion list, in place
// of the old ones without ever leaving a half-written file under either name.
//
// Both new files are first written whole and flushed under temporary names
// in the folders of their final names ("tvs" and "dfa" followed by a
// number), through the file opener (a name with the account mark is handled
// under the bound account). Only then is the fill file renamed over the old
// one, and after it the companion. Any failure before the first rename
// deletes the temporary files and leaves the old files as they were; when
// the companion's rename fails after the fill file's, the old fill file's
// content (read before) is written back the same way, or the new fill file
// deleted when there was none before.
//
// GUI thread (the file opener's).
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The companion of a save: its name and its bytes.
struct TDfaReplacement {
  std::string Name;
  std::string Bytes;
};

// True when both files are in place; false, the platform's last error set,
// when a file could not be written or renamed (the old files then as they
// were).
bool ReplaceFillFiles(const std::string& FillName, std::string_view FillBytes,
                      const std::optional<TDfaReplacement>& Companion);
