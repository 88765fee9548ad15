// Files with Windows-like share modes and byte-range locks, and the file-system
// operations the system's file opener needs.
//
// Every call that fails returns false (or -1, or 0 where stated) and sets the
// calling thread's last-error code (LastError) to one of the kError constants
// below, which keep the meaning of the Windows codes of the same value, so the
// record engine can store them in its error word. A call that succeeds does not
// reset the code, except where stated. Every path argument goes through
// ResolvePath ('\' accepted, case-insensitive lookup).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::uint32_t kErrorSuccess = 0;
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorTooManyOpenFiles = 4;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorGeneralFailure = 31;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorLockViolation = 33;
inline constexpr std::uint32_t kErrorHandleEof = 38;
inline constexpr std::uint32_t kErrorFileExists = 80;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorDiskFull = 112;
inline constexpr std::uint32_t kErrorNotLocked = 158;
inline constexpr std::uint32_t kErrorAlreadyExists = 183;
inline constexpr std::uint32_t kErrorCancelled = 1223;

// The calling thread's last-error code.
std::uint32_t LastError();
void SetLastError(std::uint32_t code);

// A Polish one-line text for an error code ("Nie znaleziono pliku", ...);
// unknown codes give "Błąd systemu numer <code>".
std::string ErrorText(std::uint32_t code);
// The error code of an errno value (ENOENT as kErrorFileNotFound).
std::uint32_t ErrorOfErrno(int err);

enum class FileAccess { Read, Write, ReadWrite };

// What an open lets other opens of the file do, in this process or another,
// as on Windows: an open succeeds when its access is allowed by the share
// mode of every open already held and its own share mode allows the access of
// every one of them. Exclusive denies reading and writing, DenyWrite and
// DenyRead one of them, DenyNone neither. A conflicting open fails at once
// with kErrorSharingViolation; it waits only, and briefly, while another open
// of the same file is being decided.
enum class FileShare { Exclusive, DenyWrite, DenyRead, DenyNone };

enum class FileCreation {
  OpenExisting,  // fails with kErrorFileNotFound when the file is missing
  CreateAlways,  // creates, or empties an existing file once the share mode is granted
  CreateNew,     // fails with kErrorFileExists when the file exists
};

// The open(2) flags of an open with access and creation (no O_CLOEXEC):
// what Open asks, and what an open elsewhere must ask for Adopt.
int OpenFlags(FileAccess access, FileCreation creation);

// An open file. Movable, not copyable; closing (or destroying) it releases its
// share mode and every byte-range lock it holds. Locks belong to the handle:
// two handles of one file conflict even inside one process. One thread uses a
// handle at a time.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens path (closing what this handle held before). Creating opens are
  // read-write whatever access says, except that Read is refused with
  // kErrorInvalidParameter.
  bool Open(std::string_view path, FileAccess access, FileShare share,
            FileCreation creation = FileCreation::OpenExisting);
  // Takes over fd, opened elsewhere (by the account helper) as Open would
  // open path with access and creation, and finishes the open as Open does:
  // the share mode, then the emptying of a CreateAlways. fd belongs to the
  // handle from the call on (closed on failure).
  bool Adopt(int fd, std::string_view path, FileAccess access, FileShare share,
             FileCreation creation = FileCreation::OpenExisting);
  bool IsOpen() const { return fd_ >= 0; }
  // The resolved path the handle was opened with.
  const std::string& Path() const { return path_; }

  // Closes the handle; true when it was open and closed cleanly.
  bool Close();

  // Transfers size bytes at offset, repeating until all are moved. Return the
  // number of bytes moved, -1 when nothing could be moved because of an error.
  // A short read (end of file) sets kErrorHandleEof; a short write sets the
  // error that stopped it (kErrorDiskFull, ...).
  std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size);
  std::int64_t WriteAt(std::uint64_t offset, const void* buffer, std::size_t size);

  // Size in bytes, -1 on failure.
  std::int64_t Size() const;
  // Sets the end of the file (truncates or extends with zeros).
  bool SetSize(std::uint64_t size);
  // Writes the file's buffers to disk (fsync).
  bool Flush();

  // Byte-range locks, never waiting. Fails with kErrorLockViolation when
  // another handle (of this or another process) holds an overlapping byte, and
  // also when this handle itself holds a range overlapping the new one. A lock
  // of length 0 succeeds and locks nothing. Locks vanish with the handle and
  // with the process. A range must end at or below kLockLimit, else
  // kErrorInvalidParameter. A handle opened for reading only takes a shared
  // lock (all the system allows it): it keeps out the locks of handles that
  // may write, not those of other read-only handles.
  bool LockRange(std::uint64_t offset, std::uint64_t length);
  // Releases exactly a range this handle locked (same offset and length);
  // anything else fails with kErrorNotLocked.
  bool UnlockRange(std::uint64_t offset, std::uint64_t length);
  // True when another handle (of this or another process) holds a lock on any
  // byte of the range; the handle's own locks do not count, nor do the share
  // modes (only bytes below kLockLimit are asked about). False also when
  // the question cannot be asked (last error set, e.g. kErrorInvalidHandle).
  bool IsLockedByOther(std::uint64_t offset, std::uint64_t length = 1) const;

  // Makes the file as open to the owner's group and to others as model (a
  // file of the same folder whose sharing is the one wanted): the read and
  // write bits of group and others become model's, the owner keeps reading
  // and writing, and outside a set-group-ID folder the group becomes
  // model's where this process belongs to it (in such a folder the file
  // keeps the folder's group the system gave it). Only a file this process
  // owns is changed; another's is left as it is. Acts on the two open
  // descriptors alone (fstat, fchmod, fchown), so a name swapped meanwhile
  // changes nothing; only the folder's set-group-ID bit is looked up by
  // name. Nothing is called when nothing differs. False, last error set,
  // when a change (or a look at either file) failed.
  bool MatchSharing(const File& model);

  // Byte-range locks lie below this offset (2^62, far beyond any data); the
  // share modes keep their marks above it.
  static constexpr std::uint64_t kLockLimit = std::uint64_t{1} << 62;

 private:
  struct Range {
    std::uint64_t offset;
    std::uint64_t length;
  };
  void Reset();

  int fd_ = -1;
  // Opened for reading only: its byte-range locks are shared ones (the
  // kernel refuses a write lock on such a descriptor).
  bool readOnly_ = false;
  std::string path_;
  std::vector<Range> locked_;
};

// File-system operations by name.

// True when a regular file (not a folder) of that name exists.
bool FileExists(std::string_view path);
// The same for a path already resolved (as File::Path gives it): no search
// for names in another letter case, one stat call, so that a check repeated
// often costs little when the file is missing.
bool ResolvedFileExists(const std::string& path);
bool DirectoryExists(std::string_view path);
// True when the two paths name one file or folder (the same device and
// inode), however written: relative, with "..", through a symbolic link or
// a hard link. False when either cannot be looked at.
bool SameFile(std::string_view a, std::string_view b);
bool DeleteFile(std::string_view path);
// Renames or moves; an existing file at newPath is replaced in one step:
// whoever opens newPath finds either the old file or the new one, never
// none, also when the process dies at any point (rewrite a file by writing a
// temporary one in its folder, flushing it and renaming it over the file).
// Open handles of the replaced file keep reading the old file.
bool RenameFile(std::string_view oldPath, std::string_view newPath);
// Moves the file oldPath to newPath only while no file of that name exists
// (in any letter case): of several processes that move files to one free
// name at once exactly one succeeds, and the others fail with
// kErrorFileExists, their files left under their old names. The name is
// taken in one step (a hard link, then the old name removed); on a file
// system without hard links it is taken by renaming after one more look,
// which leaves a short race. Both names are unchanged on a failure. The
// fault switch's Rename faults apply, matched against oldPath.
bool MoveFileNoReplace(std::string_view oldPath, std::string_view newPath);
// Creates one folder; an existing one fails with kErrorAlreadyExists.
bool CreateDirectory(std::string_view path);
// Creates the folder and every missing folder above it; true when it exists
// afterwards.
bool ForceDirectories(std::string_view path);

// The block of CopyFileBlocks.
inline constexpr std::size_t kCopyBlock = 65536;

// Copies length bytes of from, starting at fromOffset, to to at toOffset, in
// blocks of kCopyBlock; every read and write is checked. False when a read
// or write fails or the source ends early (kErrorHandleEof), with the last
// error set and copied telling how many bytes reached the target.
bool CopyFileBlocks(File& from, std::uint64_t fromOffset, File& to, std::uint64_t toOffset,
                    std::uint64_t length, std::uint64_t* copied = nullptr);

// Copies the file from into the file to, whole. An existing to is replaced
// only when overwrite is set; otherwise the call fails with
// kErrorFileExists and leaves it as it is. The copy is written and flushed
// under a temporary name beside to and then renamed over it, so a failure
// at any point leaves to as it was (or absent) and no partial file behind.
bool CopyFileByName(std::string_view from, std::string_view to, bool overwrite);

// Copies every plain file of the folder from (no folders, nothing but
// regular files) into the existing folder to under the same name; a file
// that already exists in to (in any letter case) is left as it is and
// counts as done. The names of the files that could not be copied go into
// failed, in name order, with the last error of the last failure set.
// False when from cannot be listed (failed stays empty) or any file failed.
bool CopyFolderFiles(std::string_view from, std::string_view to, std::vector<std::string>& failed);

// Size of a file in bytes, -1 on failure.
std::int64_t FileSizeByName(std::string_view path);
// Modification time of a file in seconds since 1970-01-01 UTC, -1 on failure.
std::int64_t FileModificationTime(std::string_view path);

struct FolderEntry {
  std::string name;  // without its folder
  bool isDirectory = false;
  std::int64_t size = 0;
  std::int64_t modified = 0;  // seconds since 1970-01-01 UTC
};

// True when name matches a mask of '*' (any run) and '?' (one character),
// case-insensitively; "*.*" matches every name, with or without a dot.
bool MatchesMask(std::string_view name, std::string_view mask);

// The entries of folder whose names match mask, in ordinal name order; "." and
// ".." are included when the mask matches them. False (entries empty) when the
// folder cannot be read; an empty result is not a failure.
bool ListFolder(std::string_view folder, std::string_view mask,
                std::vector<FolderEntry>& entries);

// Creates a new empty file named <prefix><4 hex digits>.tmp in folder without
// ever taking an existing name (nor following a link of that name), with
// the permissions mode less the umask, and returns its unique number (1 to
// 65535) with the full name in name; 0 when no name could be made (last
// error set).
std::uint32_t MakeTempFile(std::string_view folder, std::string_view prefix,
                           std::string& name, std::uint32_t mode = 0666);

// Creates a new empty file at path that only its owner may read and write
// (0600), never taking an existing name nor following a link of that name.
// False with the last error set (kErrorFileExists when the name is taken).
bool CreatePrivateFile(std::string_view path);

// The two variants below do their file-system work through the functions
// given (the file opener passes the operations of an account session).

// How ListFolder reaches a folder: openFolder opens it for reading (a
// descriptor, or -errno), stat fills an entry's kind, size and time (false
// leaves them zero).
struct FolderAccess {
  std::function<int(const std::string& path)> openFolder;
  std::function<bool(const std::string& path, FolderEntry& entry)> stat;
};
bool ListFolder(std::string_view folder, std::string_view mask, std::vector<FolderEntry>& entries,
                const FolderAccess& access);
// createNew makes a new empty file of that name, never taking an existing
// one: 0, or the errno value (EEXIST makes the next name be tried).
std::uint32_t MakeTempFile(std::string_view folder, std::string_view prefix, std::string& name,
                           const std::function<int(const std::string&)>& createNew);

}  // namespace platform
