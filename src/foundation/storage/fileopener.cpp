/*
 * Routes file operations by name: a name with the mark runs through an account session, another
 * straight through the platform calls. Logon sets the state that AccessFor reads, UnderAccess
 * turns that answer into a call with or without a session, and the public methods supply the
 * operations as lambdas. Errors travel as platform::LastError until a method returns a failure
 * value or raises. Text and untyped file variables get their open file from OpenText and
 * OpenUntyped, then do their own positioned reads and writes. Folder searches read the whole
 * listing at once and hand it out entry by entry.
 */
#include "foundation/storage/fileopener.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "foundation/users/users.h"
#include "platform/files/codepage.h"
#include "platform/files/paths.h"
#include "platform/files/textfile.h"

namespace {

constexpr char kAccountMark = '*';
constexpr std::size_t kTextChunk = 65536;

const char* const kOpenFailed = "Błąd podczas otwierania pliku";
const char* const kMkDirFailed = "Nie można utworzyć katalogu";

// The two lowest bits choose the access and ShareOfMode reads bits 4 to 7, so 0x0042 gives
// ReadWrite here and DenyNone there. The value 3 has no constant and falls to Read.
platform::FileAccess AccessOfMode(std::uint32_t mode) {
  switch (mode & 0x3) {
    case fmOpenWrite:
      return platform::FileAccess::Write;
    case fmOpenReadWrite:
      return platform::FileAccess::ReadWrite;
    default:
      return platform::FileAccess::Read;
  }
}

// The compatibility mode and sharing values beyond deny-none deny all.
platform::FileShare ShareOfMode(std::uint32_t mode) {
  switch (mode & 0xF0) {
    case fmShareDenyWrite:
      return platform::FileShare::DenyWrite;
    case fmShareDenyRead:
      return platform::FileShare::DenyRead;
    case fmShareDenyNone:
      return platform::FileShare::DenyNone;
    default:
      return platform::FileShare::Exclusive;
  }
}

// The error code of a session's errno answer, set as the last error.
bool FailWith(int err) {
  platform::SetLastError(platform::ErrorOfErrno(err));
  return false;
}

// Opens path as platform::File::Open would: directly without a session, else
// opened by the session under its account and finished here (share mode,
// emptying).
bool OpenPath(platform::AccountSession* session, platform::File& file, std::string_view path,
              platform::FileAccess access, platform::FileShare share,
              platform::FileCreation creation = platform::FileCreation::OpenExisting) {
  if (session == nullptr) return file.Open(path, access, share, creation);
  // Closed first, so that after a failure below file is not open instead of still holding its
  // former file.
  file.Close();
  // Creating with read access alone is refused before the session is asked, so nothing is made on
  // disk.
  if (creation != platform::FileCreation::OpenExisting && access == platform::FileAccess::Read) {
    platform::SetLastError(platform::kErrorInvalidParameter);
    return false;
  }
  const std::string resolved = platform::ResolvePath(path);
  int fd = -1;
  if (const int err = session->Open(resolved, platform::OpenFlags(access, creation), 0666, fd))
    return FailWith(err);
  return file.Adopt(fd, resolved, access, share, creation);
}

// A status under the session's account; false (last error set) when the
// path cannot be looked at.
bool StatPath(platform::AccountSession& session, std::string_view path, platform::PathStatus& status) {
  if (const int err = session.Stat(platform::ResolvePath(path), status)) return FailWith(err);
  return true;
}

// Lets ListFolder work through the session. Both callbacks hold session by reference, so the
// result must not outlive it. openFolder answers with one integer: a descriptor when it is 0 or
// more, else the negated errno, so an errno of 2 comes back as -2.
platform::FolderAccess FolderAccessOf(platform::AccountSession& session) {
  platform::FolderAccess access;
  access.openFolder = [&session](const std::string& path) {
    int fd = -1;
    const int err = session.Open(path, O_RDONLY | O_DIRECTORY, 0, fd);
    return err != 0 ? -err : fd;
  };
  access.stat = [&session](const std::string& path, platform::FolderEntry& entry) {
    platform::PathStatus status;
    if (session.Stat(path, status) != 0) return false;
    entry.isDirectory = status.isDirectory;
    entry.size = status.isDirectory ? 0 : status.size;
    entry.modified = status.modified;
    return true;
  };
  return access;
}

[[noreturn]] void RaiseOpenFailed(const std::string& name) {
  // Read before the message is built, so that nothing called while building it can replace the
  // code.
  const std::uint32_t code = platform::LastError();
  throw EInOutError(std::string(kOpenFailed) + " " + name + ": " + platform::ErrorText(code),
                    static_cast<int>(code));
}

}  // namespace

bool HasAccountMark(std::string_view name) {
  return !name.empty() && name.front() == kAccountMark;
}

std::string StripAccountMark(std::string_view name) {
  if (HasAccountMark(name)) name.remove_prefix(1);
  return std::string(name);
}

std::string AddAccountMark(std::string_view name) {
  if (HasAccountMark(name)) return std::string(name);
  std::string marked(1, kAccountMark);
  marked += name;
  return marked;
}

ELogonUserFailed::ELogonUserFailed(std::uint32_t errorCode, const std::string& account)
    : Exception(FormatMessage("Błąd numer %d podczas logowania użytkownika %s",
                              static_cast<int>(errorCode), account.c_str()) +
                "\n" + platform::LogonErrorText(errorCode)),
      ErrorCode(errorCode) {}

// TTextFile

TTextFile::~TTextFile() {
  // Pending bytes exist only for output; in a file being read the rest of the buffer is read-ahead
  // and must not be written back. The exception is stopped here because one leaving a destructor
  // ends the program.
  if (writing_ && file_.IsOpen() && bufferPos_ < buffer_.size()) {
    try {
      FlushOut();
    } catch (const EInOutError&) {
    }
  }
}

// Makes sure at least one unread byte is buffered; false means the end of the file. filePos_ is
// the offset just behind the buffered bytes, so the next read starts there: after a first chunk of
// 65536 bytes it is 65536, and a further read of 100 bytes moves it to 65636. The buffer is
// replaced only when bufferPos_ has reached its end, so no unread byte is lost.
bool TTextFile::Fill() {
  if (bufferPos_ < buffer_.size()) return true;
  buffer_.resize(kTextChunk);
  const std::int64_t n = file_.ReadAt(filePos_, buffer_.data(), buffer_.size());
  if (n < 0) {
    buffer_.clear();
    bufferPos_ = 0;
    throw EInOutError("Błąd odczytu pliku " + Name, static_cast<int>(platform::LastError()));
  }
  buffer_.resize(static_cast<std::size_t>(n));
  bufferPos_ = 0;
  filePos_ += static_cast<std::uint64_t>(n);
  return n > 0;
}

// Looks ahead through Fill, so it may read from the disk and raise EInOutError. A file that is
// closed or open for writing counts as being at its end.
bool TTextFile::Eof() {
  if (!file_.IsOpen() || writing_) return true;
  return !Fill();
}

bool TTextFile::ReadLn(std::string& line) {
  line.clear();
  if (!file_.IsOpen() || writing_) return false;
  // Tested before the loop to tell an empty line from the end of the file: a file holding one LF
  // gives one empty line, then false. A last line without a line end is still returned, because
  // Fill failing inside the loop only ends the collecting.
  if (!Fill()) return false;
  std::string raw;
  while (true) {
    const std::size_t lf = buffer_.find('\n', bufferPos_);
    if (lf != std::string::npos) {
      raw.append(buffer_, bufferPos_, lf - bufferPos_);
      bufferPos_ = lf + 1;
      break;
    }
    raw.append(buffer_, bufferPos_, std::string::npos);
    bufferPos_ = buffer_.size();
    if (!Fill()) break;
  }
  // The CR is taken off after the pieces are joined, so a CR LF pair split between two chunks is
  // still recognised. Just one CR goes; others in the line stay.
  if (!raw.empty() && raw.back() == '\r') raw.pop_back();
  line = platform::Cp1250ToUtf8(raw);
  return true;
}

// Writes the pending bytes at filePos_ and moves it past them. A short write raises before
// filePos_ or the buffer changes, so a later flush would write the same bytes again at the same
// offset.
void TTextFile::FlushOut() {
  const std::size_t size = buffer_.size() - bufferPos_;
  if (size == 0) return;
  const std::int64_t n = file_.WriteAt(filePos_, buffer_.data() + bufferPos_, size);
  if (n != static_cast<std::int64_t>(size)) {
    throw EInOutError("Błąd zapisu pliku " + Name, static_cast<int>(platform::LastError()));
  }
  filePos_ += size;
  buffer_.clear();
  bufferPos_ = 0;
}

void TTextFile::Write(std::string_view text) {
  if (!file_.IsOpen() || !writing_)
    throw EInOutError("Plik nie jest otwarty do zapisu: " + Name,
                      static_cast<int>(platform::kErrorInvalidHandle));
  // Converted before it is buffered, so the size test below counts bytes as they go to disk, not
  // UTF-8 bytes.
  buffer_ += platform::Utf8ToCp1250(text);
  if (buffer_.size() >= kTextChunk) FlushOut();
}

void TTextFile::WriteLn(std::string_view text) {
  Write(text);
  // Write has already checked that the file is open for output, so the line end can go straight
  // into the buffer.
  buffer_ += "\r\n";
  if (buffer_.size() >= kTextChunk) FlushOut();
}

void TTextFile::Close() {
  if (!file_.IsOpen()) return;
  if (writing_) {
    // A failed flush must not leave the file open, so it is closed before the exception goes on.
    try {
      FlushOut();
    } catch (...) {
      file_.Close();
      throw;
    }
  }
  const bool closed = file_.Close();
  buffer_.clear();
  bufferPos_ = 0;
  // A failing close is raised only for output, where it can mean that data did not reach the file;
  // after reading it is passed over.
  if (!closed && writing_)
    throw EInOutError("Błąd zapisu pliku " + Name, static_cast<int>(platform::LastError()));
}

// TUntypedFile

void TUntypedFile::CheckOpen() const {
  if (!file_.IsOpen())
    throw EInOutError("Plik nie jest otwarty: " + Name,
                      static_cast<int>(platform::kErrorInvalidHandle));
}

// The offset is pos_ * recSize_, worked out in 64 bits so that large products do not wrap at 32.
// Only whole records count: with records of 128 bytes and 300 bytes left, a request for 4 returns
// 2 and moves pos_ by 2, although the 44 bytes of the broken record have also been put into
// buffer. The buffer must hold count * recSize_ bytes.
std::uint32_t TUntypedFile::BlockRead(void* buffer, std::uint32_t count) {
  CheckOpen();
  const std::uint64_t size = static_cast<std::uint64_t>(count) * recSize_;
  const std::int64_t n =
      file_.ReadAt(static_cast<std::uint64_t>(pos_) * recSize_, buffer, static_cast<std::size_t>(size));
  if (n < 0) throw EInOutError("Błąd odczytu pliku " + Name, static_cast<int>(platform::LastError()));
  const std::uint32_t records = static_cast<std::uint32_t>(static_cast<std::uint64_t>(n) / recSize_);
  pos_ += records;
  return records;
}

// pos_ moves only when all the records went out. After a failure it still stands at the first of
// them, though part of the bytes may already be in the file.
void TUntypedFile::BlockWrite(const void* buffer, std::uint32_t count) {
  CheckOpen();
  const std::uint64_t size = static_cast<std::uint64_t>(count) * recSize_;
  const std::int64_t n =
      file_.WriteAt(static_cast<std::uint64_t>(pos_) * recSize_, buffer, static_cast<std::size_t>(size));
  if (n != static_cast<std::int64_t>(size))
    throw EInOutError("Błąd zapisu pliku " + Name, static_cast<int>(platform::LastError()));
  pos_ += count;
}

// Sets only the record number; the file is not touched until the next transfer computes its offset
// from it. A position behind the end is accepted here.
void TUntypedFile::Seek(std::int64_t record) {
  if (!file_.IsOpen() || record < 0)
    throw EInOutError("Błędna pozycja w pliku " + Name,
                      static_cast<int>(platform::kErrorInvalidParameter));
  pos_ = record;
}

std::int64_t TUntypedFile::FileSize() const {
  const std::int64_t size = file_.Size();
  if (size < 0) throw EInOutError("Błąd odczytu pliku " + Name, static_cast<int>(platform::LastError()));
  return size / recSize_;
}

void TUntypedFile::Close() {
  if (file_.IsOpen()) file_.Close();
  pos_ = 0;
}

// TFileOpener

TFileOpener::TFileOpener(TUserManager& users, std::unique_ptr<platform::AccountSession> session)
    : users_(users), session_(session ? std::move(session) : platform::MakeAccountSession()) {
  // Asked once for each session and kept; while it is false, AccessFor refuses every marked name.
  isNT_ = session_->Supported();
}

TFileOpener::~TFileOpener() { session_->Logoff(); }

// What the old logon left is reset together with the session: a hasToken_ still true would send
// marked names to a session that nobody has logged on. userId_ and hasUser_ stay, so User goes on
// answering.
void TFileOpener::ReplaceSession(std::unique_ptr<platform::AccountSession> session) {
  session_->Logoff();
  session_ = session ? std::move(session) : platform::MakeAccountSession();
  isNT_ = session_->Supported();
  hasToken_ = false;
  lastLogonError_ = 0;
  account_.clear();
}

// Looks the user up by id on each call, so the opener holds no pointer into the manager between
// calls.
const TUserC* TFileOpener::User() const {
  return hasUser_ ? users_.FindUser(userId_) : nullptr;
}

// The former logon is dropped before anything is tested, so an unknown user, or one without an
// account, does not go on working under the earlier account. Those early returns leave
// lastLogonError_ at 0, which AccessFor answers with Refused; a logon that was tried and failed
// gives Failed.
void TFileOpener::Logon(std::uint16_t userId, std::string_view accountPassword) {
  const TUserC* user = users_.FindUser(userId);
  hasUser_ = user != nullptr;
  userId_ = userId;
  session_->Logoff();
  hasToken_ = false;
  lastLogonError_ = 0;
  account_.clear();
  if (!isNT_ || user == nullptr) return;
  account_ = user->AccountName();
  if (account_.empty()) return;
  const std::uint32_t code = session_->Logon(account_, accountPassword);
  if (code == 0 && session_->LoggedOn()) {
    hasToken_ = true;
  } else {
    // The session may answer 0 and still not be logged on. The code stored must not be 0 then, or
    // AccessFor would take the failed logon for a user without an account.
    lastLogonError_ = code != 0 ? code : platform::kErrorLogonFailure;
  }
}

// Refused comes with the last error set, because callers then return a bare failure value, and
// MkDir and OpenVariable read the code for their exception. Failed sets none: its code travels in
// the ELogonUserFailed that RaiseLogonFailed throws.
TFileOpener::Access TFileOpener::AccessFor(std::string_view name) const {
  if (!HasAccountMark(name)) return Access::Own;
  if (!isNT_) {
    platform::SetLastError(platform::kErrorPrivilegeNotHeld);
    return Access::Refused;
  }
  if (hasToken_) return Access::Account;
  if (lastLogonError_ != 0) return Access::Failed;
  platform::SetLastError(platform::kErrorAccessDenied);
  return Access::Refused;
}

void TFileOpener::RaiseLogonFailed() const { throw ELogonUserFailed(lastLogonError_, account_); }

// The one place that decides how a name is reached: an own name as it is
// (no session), a marked one without its mark through the bound account's
// session; a failed logon is raised, a refused name gives nothing.
template <class Op>
auto TFileOpener::UnderAccess(std::string_view name, Op op)
    -> std::optional<std::invoke_result_t<Op&, std::string_view, platform::AccountSession*>> {
  switch (AccessFor(name)) {
    case Access::Own:
      return op(name, nullptr);
    case Access::Account:
      // The stripped copy lives only until op returns, so op must copy the path if its result
      // needs it.
      return op(StripAccountMark(name), session_.get());
    case Access::Failed:
      // Does not return, so control cannot run on into the next case.
      RaiseLogonFailed();
    case Access::Refused:
      break;
  }
  return std::nullopt;
}

platform::File TFileOpener::FileOpen(std::string_view name, std::uint32_t mode) {
  auto file = UnderAccess(name, [mode](std::string_view path, platform::AccountSession* session) {
    platform::File opened;
    // The result can be dropped because opened itself shows it: after a failure it is not open,
    // and the last error holds the reason.
    OpenPath(session, opened, path, AccessOfMode(mode), ShareOfMode(mode));
    return opened;
  });
  return file ? std::move(*file) : platform::File();
}

platform::File TFileOpener::FileCreate(std::string_view name) {
  auto file = UnderAccess(name, [](std::string_view path, platform::AccountSession* session) {
    platform::File created;
    OpenPath(session, created, path, platform::FileAccess::ReadWrite, platform::FileShare::Exclusive,
             platform::FileCreation::CreateAlways);
    return created;
  });
  return file ? std::move(*file) : platform::File();
}

platform::File TFileOpener::FileCreateNew(std::string_view name, std::uint32_t mode) {
  auto file = UnderAccess(name, [mode](std::string_view path, platform::AccountSession* session) {
    platform::File created;
    OpenPath(session, created, path, platform::FileAccess::ReadWrite, ShareOfMode(mode),
             platform::FileCreation::CreateNew);
    return created;
  });
  return file ? std::move(*file) : platform::File();
}

// Under the session a status that cannot be read counts as no file, and so does a folder, since
// isRegular is asked for.
bool TFileOpener::FileExists(std::string_view name) {
  return UnderAccess(name,
                     [](std::string_view path, platform::AccountSession* session) {
                       if (session == nullptr) return platform::FileExists(path);
                       platform::PathStatus status;
                       return StatPath(*session, path, status) && status.isRegular;
                     })
      .value_or(false);
}

bool TFileOpener::DeleteFile(std::string_view name) {
  return UnderAccess(name,
                     [](std::string_view path, platform::AccountSession* session) {
                       if (session == nullptr) return platform::DeleteFile(path);
                       const int err = session->Unlink(platform::ResolvePath(path));
                       return err == 0 || FailWith(err);
                     })
      .value_or(false);
}

bool TFileOpener::RenameFile(std::string_view oldName, std::string_view newName) {
  // Either name marked puts both under the account; unmarked names pass the
  // stripping unchanged.
  const bool marked = HasAccountMark(oldName) || HasAccountMark(newName);
  // UnderAccess takes one name, so a bare mark or an empty name stands in for the pair and only
  // selects the access; the lambda ignores the path it is given. Renaming "*a" to "b" thus renames
  // "a" to "b" through the session.
  return UnderAccess(marked ? std::string_view("*") : std::string_view(),
                     [&](std::string_view, platform::AccountSession* session) {
                       const std::string from = StripAccountMark(oldName);
                       const std::string to = StripAccountMark(newName);
                       if (session == nullptr) return platform::RenameFile(from, to);
                       const int err =
                           session->Rename(platform::ResolvePath(from), platform::ResolvePath(to));
                       return err == 0 || FailWith(err);
                     })
      .value_or(false);
}

bool TFileOpener::ReplaceFile(std::string_view name, std::string_view bytes,
                              std::string_view tempPrefix) {
  if (!HasAccountMark(name)) {
    std::uint32_t code = 0;
    if (platform::ReplaceSharedFile(std::string(name), bytes, tempPrefix, code)) return true;
    platform::SetLastError(code);
    return false;
  }
  // Under the account: a new file beside the old one, written whole and
  // flushed, then renamed over it; on failure it goes and the old file stays.
  std::string folder = platform::ExtractFileDir(StripAccountMark(name));
  if (folder.empty()) folder.assign(1, '.');
  std::string temp;
  // The folder gets its mark back, so "*data/x.dat" leads to a temporary name in "*data". That
  // name returns marked as well, and opening, renaming and deleting it below therefore go through
  // the account. Using the same folder keeps the rename within one directory.
  if (GetTempFileName(AddAccountMark(folder), tempPrefix, 0, temp) == 0) return false;
  bool ok = false;
  {
    platform::File file = FileOpen(temp, fmOpenReadWrite | fmShareExclusive);
    // Each step runs only if the one before succeeded. Close is part of the chain because it too
    // can report a failure, and it must be done before the rename puts the new content in place.
    ok = file.IsOpen() &&
         file.WriteAt(0, bytes.data(), bytes.size()) == static_cast<std::int64_t>(bytes.size()) &&
         file.Flush() && file.Close();
  }
  ok = ok && RenameFile(temp, name);
  if (!ok) {
    // Kept across DeleteFile, which may set an error of its own and hide the reason for the
    // failure.
    const std::uint32_t code = platform::LastError();
    DeleteFile(temp);
    platform::SetLastError(code);
  }
  return ok;
}

namespace {

// An entry is either a folder or an archive file, with hidden added by name: a folder ".cache"
// gets 0x12, while "." (one character) and ".." stay at 0x10.
int AttrOf(const platform::FolderEntry& entry) {
  int attr = entry.isDirectory ? faDirectory : faArchive;
  if (entry.name.size() > 1 && entry.name.front() == '.' && entry.name != "..") attr |= faHidden;
  return attr;
}

// Hands out the next entry the filter admits: 0, or kFindNoMoreFiles.
int TakeNext(TSearchRec& search) {
  // Next moves on before the filter is tested, so an entry passed over is not looked at again.
  // Only the folder and hidden bits can shut an entry out: a filter of 0 admits "a.dat" but
  // neither ".a" nor a folder, and faAnyFile admits them all.
  while (search.Next < search.Entries.size()) {
    const platform::FolderEntry& entry = search.Entries[search.Next++];
    const int attr = AttrOf(entry);
    if ((attr & faDirectory) && !(search.Filter & faDirectory)) continue;
    if ((attr & faHidden) && !(search.Filter & faHidden)) continue;
    search.Name = entry.name;
    search.Attr = attr;
    search.Size = entry.size;
    search.Time = entry.modified;
    return 0;
  }
  return kFindNoMoreFiles;
}

int ListInto(std::string_view path, int attributes, TSearchRec& search,
             platform::AccountSession* session) {
  TFileOpener::FindClose(search);
  search.Filter = attributes;
  std::string folder = platform::ExtractFileDir(path);
  if (folder.empty()) folder.assign(1, '.');
  const std::string mask = platform::ExtractFileName(path);
  const bool listed = session == nullptr
                          ? platform::ListFolder(folder, mask, search.Entries)
                          : platform::ListFolder(folder, mask, search.Entries, FolderAccessOf(*session));
  if (!listed) {
    // A failed listing must not return 0, which means that an entry was found, so a missing error
    // code becomes kErrorPathNotFound.
    const std::uint32_t code = platform::LastError();
    return code != 0 ? static_cast<int>(code) : static_cast<int>(platform::kErrorPathNotFound);
  }
  const int result = TakeNext(search);
  // Nothing admitted at the first try is reported as kErrorFileNotFound; kFindNoMoreFiles is left
  // for the end of a search that had a match.
  return result == 0 ? 0 : static_cast<int>(platform::kErrorFileNotFound);
}

}  // namespace

int TFileOpener::FindFirst(std::string_view path, int attributes, TSearchRec& search) {
  const auto found =
      UnderAccess(path, [&](std::string_view unmarked, platform::AccountSession* session) {
        return ListInto(unmarked, attributes, search, session);
      });
  // Tests whether there is an answer at all, not whether it is 0: an error code from ListInto is
  // returned here too. Only a refused path goes on, and search is then emptied so that it keeps
  // nothing of an earlier search.
  if (found) return *found;
  FindClose(search);
  return kFindNotHandled;
}

int TFileOpener::FindNext(std::string_view path, TSearchRec& search) {
  // The listing was read whole by FindFirst; a marked search still needs the
  // account it was made under.
  switch (AccessFor(path)) {
    case Access::Own:
    case Access::Account:
      return TakeNext(search);
    case Access::Failed:
      RaiseLogonFailed();
    case Access::Refused:
      break;
  }
  return kFindNotHandled;
}

void TFileOpener::FindClose(TSearchRec& search) {
  search.Entries.clear();
  search.Next = 0;
  search.Name.clear();
  search.Attr = 0;
  search.Size = 0;
  search.Time = 0;
}

namespace {

// With unique 0 a file is really made, and a session does it through the callback. Any other
// number only builds a name and touches no file, so the caller cannot take it as free.
std::uint32_t MakeTempName(std::string_view folder, std::string_view prefix, std::uint32_t unique,
                           std::string& name, platform::AccountSession* session) {
  const std::string pre = platform::TruncateCp1250(prefix, 3);
  if (unique == 0) {
    if (session == nullptr) return platform::MakeTempFile(folder, pre, name);
    return platform::MakeTempFile(folder, pre, name, [session](const std::string& candidate) {
      int fd = -1;
      // O_EXCL makes the test for the name and the making of the file one step, so two makers
      // cannot get the same name. The descriptor is closed at once, since only the empty file is
      // wanted; the errno tells MakeTempFile how the try went.
      const int err = session->Open(candidate, O_CREAT | O_EXCL | O_WRONLY, 0666, fd);
      if (err == 0) ::close(fd);
      return err;
    });
  }
  // Only the low 16 bits count: 0x12345 with the prefix "abc" gives "abc2345.tmp" and returns
  // 0x2345. A number such as 0x10000 leaves 0, which would read as failure to the caller, so it is
  // refused with an error.
  const std::uint32_t number = unique & 0xFFFF;
  if (number == 0) {
    platform::SetLastError(platform::kErrorInvalidParameter);
    return 0;
  }
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(number));
  name = platform::JoinPath(folder, pre + hex + ".tmp");
  return number;
}

}  // namespace

std::uint32_t TFileOpener::GetTempFileName(std::string_view folder, std::string_view prefix,
                                           std::uint32_t unique, std::string& buffer) {
  std::string name;
  const std::uint32_t number =
      UnderAccess(folder, [&](std::string_view unmarked, platform::AccountSession* session) {
        return MakeTempName(unmarked, prefix, unique, name, session);
      }).value_or(0);
  // The mark is put back so that later calls with this name reach the file under the same account
  // that made it.
  if (number != 0 && HasAccountMark(folder)) name = AddAccountMark(name);
  // Failure is 0 on every path, so callers that test for non-zero never take
  // a refused marked folder for success.
  if (number != 0) buffer = std::move(name);
  return number;
}

void TFileOpener::MkDir(std::string_view name) {
  const bool made =
      UnderAccess(name,
                  [](std::string_view path, platform::AccountSession* session) {
                    if (session == nullptr) return platform::CreateDirectory(path);
                    const int err = session->MakeDirectory(platform::ResolvePath(path), 0777);
                    // Given its own code instead of going through ErrorOfErrno, so a caller can
                    // tell from the exception that the name was already there.
                    if (err == EEXIST) {
                      platform::SetLastError(platform::kErrorAlreadyExists);
                      return false;
                    }
                    return err == 0 || FailWith(err);
                  })
          .value_or(false);
  if (!made) throw EInOutError(kMkDirFailed, static_cast<int>(platform::LastError()));
}

// Opens the file of a file variable; shared by the four variants. The
// variable keeps the name without its mark.
void TFileOpener::OpenVariable(platform::File& file, std::string& name, Variant variant,
                               std::uint32_t fileMode) {
  const auto opened =
      UnderAccess(name, [&](std::string_view path, platform::AccountSession* session) {
        // The new string is complete before name is assigned. That matters for an own name, where
        // path is a view into name itself.
        name = std::string(path);
        bool ok = false;
        switch (variant) {
          case Variant::ResetText:
            ok = OpenPath(session, file, name, platform::FileAccess::Read, platform::FileShare::DenyNone);
            break;
          case Variant::RewriteText:
            ok = OpenPath(session, file, name, platform::FileAccess::Write,
                          platform::FileShare::Exclusive, platform::FileCreation::CreateAlways);
            break;
          case Variant::ResetFile:
            ok = OpenPath(session, file, name, AccessOfMode(fileMode), ShareOfMode(fileMode));
            break;
          case Variant::RewriteFile:
            ok = OpenPath(session, file, name, platform::FileAccess::ReadWrite, ShareOfMode(fileMode),
                          platform::FileCreation::CreateAlways);
            break;
        }
        // Raised inside the lambda, where the name without its mark and the last error are at
        // hand. An empty opened below therefore means just one thing, a refused name, which still
        // carries its mark.
        if (!ok) RaiseOpenFailed(name);
        return true;
      });
  if (!opened) throw EInOutError(kOpenFailed, static_cast<int>(platform::LastError()));
}

void TFileOpener::OpenText(TTextFile& file, Variant variant) {
  // Pending output of the former file is written here, and a failure raises before the new file is
  // opened.
  file.Close();
  OpenVariable(file.file_, file.Name, variant, 0);
  // Set only after OpenVariable has succeeded. Buffer and offset start empty for the new file, so
  // no read-ahead of the former one can be returned as its text.
  file.writing_ = variant == Variant::RewriteText;
  file.filePos_ = 0;
  file.buffer_.clear();
  file.bufferPos_ = 0;
}

void TFileOpener::OpenUntyped(TUntypedFile& file, std::uint32_t recSize, Variant variant) {
  // A size of 0 would later divide by zero in BlockRead and FileSize. It is tested before Close,
  // so the variable keeps the file it had open.
  if (recSize == 0)
    throw EInOutError(kOpenFailed, static_cast<int>(platform::kErrorInvalidParameter));
  file.Close();
  OpenVariable(file.file_, file.Name, variant, file.FileMode);
  file.recSize_ = recSize;
  file.pos_ = 0;
}

void TFileOpener::ResetText(TTextFile& file) { OpenText(file, Variant::ResetText); }

void TFileOpener::RewriteText(TTextFile& file) { OpenText(file, Variant::RewriteText); }

void TFileOpener::ResetFile(TUntypedFile& file, std::uint32_t recSize) {
  OpenUntyped(file, recSize, Variant::ResetFile);
}

void TFileOpener::RewriteFile(TUntypedFile& file, std::uint32_t recSize) {
  OpenUntyped(file, recSize, Variant::RewriteFile);
}

bool ReadWholeFile(platform::File& file, std::string& bytes) {
  bytes.clear();
  const std::int64_t size = file.Size();
  if (size < 0) return false;
  bytes.resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  // One read may bring fewer bytes than asked for, so reading goes on at offset got until the size
  // taken at the start is reached. Bytes added to the file after that are not read; if it became
  // shorter, bytes is cut to what arrived and the result is still true.
  while (got < bytes.size()) {
    const std::int64_t n = file.ReadAt(got, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      bytes.clear();
      return false;
    }
    if (n == 0) break;  // the file became shorter while it was read
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return true;
}

TFileOpener& FileOpener() {
  static TFileOpener opener(UserManager());
  return opener;
}

// TFindFileIterator

TFindFileIterator::TFindFileIterator(std::string_view mask)
    : TFindFileIterator(FileOpener(), mask) {}

TFindFileIterator::TFindFileIterator(TFileOpener& opener, std::string_view mask)
    : opener_(opener), mask_(mask) {
  // The iterator stays one entry ahead: the first is fetched here and hasCurrent_ tells whether
  // search_ holds one not yet handed out. An error and an empty listing look alike, but a failed
  // logon raises out of the constructor.
  hasCurrent_ = opener_.FindFirst(mask_, faAnyFile, search_) == 0;
}

TFindFileIterator::~TFindFileIterator() { TFileOpener::FindClose(search_); }

bool TFindFileIterator::Next(std::string& name) {
  if (!hasCurrent_) return false;
  // Copied before FindNext, which overwrites search_.Name. mask_ is passed again because FindNext
  // checks the access by its mark.
  name = search_.Name;
  hasCurrent_ = opener_.FindNext(mask_, search_) == 0;
  return true;
}
