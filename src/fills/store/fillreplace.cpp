#include "fills/store/fillreplace.h"

#include "foundation/errors.h"
#include "foundation/storage/fileopener.h"
#include "platform/files/files.h"

namespace {

// The folder part of Name ("." when it has none), keeping an account mark.
std::string FolderOf(const std::string& name) {
  const std::size_t slash = name.find_last_of("\\/");
  if (slash == std::string::npos) return HasAccountMark(name) ? std::string("*.") : std::string(".");
  return name.substr(0, slash);
}

// Writes Bytes whole and flushed into a new temporary file beside Name;
// its name goes to Temp (empty when none was made).
bool WriteTemporary(const std::string& name, std::string_view bytes, std::string_view prefix, std::string& temp) {
  TFileOpener& opener = FileOpener();
  temp.clear();
  try {
    if (opener.GetTempFileName(FolderOf(name), prefix, 0, temp) == 0) {
      temp.clear();
      return false;
    }
    platform::File f = opener.FileOpen(temp, fmOpenReadWrite | fmShareExclusive);
    if (!f.IsOpen()) return false;
    if (!bytes.empty() && f.WriteAt(0, bytes.data(), bytes.size()) != static_cast<std::int64_t>(bytes.size()))
      return false;
    if (!f.Flush()) return false;
    return f.Close();
  } catch (const Exception&) {
    return false;
  }
}

// Deletes the temporary files made, keeping the last error of the failure.
void Discard(const std::string& a, const std::string& b) {
  const std::uint32_t code = platform::LastError();
  if (!a.empty()) FileOpener().DeleteFile(a);
  if (!b.empty()) FileOpener().DeleteFile(b);
  platform::SetLastError(code);
}

bool Rename(const std::string& from, const std::string& to) {
  try {
    return FileOpener().RenameFile(from, to);
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

bool ReplaceFillFiles(const std::string& FillName, std::string_view FillBytes,
                      const std::optional<TDfaReplacement>& Companion) {
  TFileOpener& opener = FileOpener();
  std::string fillTemp;
  std::string dfaTemp;
  if (!WriteTemporary(FillName, FillBytes, "tvs", fillTemp) ||
      (Companion && !WriteTemporary(Companion->Name, Companion->Bytes, "dfa", dfaTemp))) {
    Discard(fillTemp, dfaTemp);
    return false;
  }
  // The old fill file's content, for the case that the companion cannot
  // follow it.
  std::optional<std::string> oldFill;
  if (Companion) {
    bool exists = false;
    try {
      exists = opener.FileExists(FillName);
    } catch (const Exception&) {
    }
    if (exists) {
      std::string bytes;
      platform::File f;
      try {
        f = opener.FileOpen(FillName, fmOpenRead | fmShareDenyNone);
      } catch (const Exception&) {
      }
      if (!f.IsOpen() || !ReadWholeFile(f, bytes)) {
        Discard(fillTemp, dfaTemp);
        return false;
      }
      oldFill = std::move(bytes);
    }
  }
  if (!Rename(fillTemp, FillName)) {
    Discard(fillTemp, dfaTemp);
    return false;
  }
  if (Companion && !Rename(dfaTemp, Companion->Name)) {
    const std::uint32_t code = platform::LastError();
    std::string restore;
    if (!oldFill) {
      opener.DeleteFile(FillName);
    } else if (WriteTemporary(FillName, *oldFill, "tvs", restore)) {
      if (!Rename(restore, FillName)) opener.DeleteFile(restore);
    } else if (!restore.empty()) {
      opener.DeleteFile(restore);
    }
    opener.DeleteFile(dfaTemp);
    platform::SetLastError(code);
    return false;
  }
  return true;
}
