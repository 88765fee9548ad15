// For tests of the machine's own configuration folder (root only): the
// empty folder to mount over, and a private mount namespace in a forked
// child in which a test's folder stands in its place. Nothing is left in
// the real folder. Test thread only.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files/system.h"

// Makes the machine's configuration folder when it is missing, as the empty
// point to mount over; removes it at the end only when it was made here and
// is still empty. Other tests meanwhile see an empty folder, which fixes
// nothing. Test programs run side by side: each holds an exclusive lock of
// one file for its whole life, so that one program's removal never takes
// the folder from under another's mount.
class TMachineFolderMountPoint {
 public:
  TMachineFolderMountPoint() {
    lock_ = ::open("/tmp/tolvika-machine-folder.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_ < 0) return;
    int rc;
    do rc = ::flock(lock_, LOCK_EX);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) return;
    made_ = ::mkdir(platform::kFixedSystemConfigFolder, 0755) == 0;
    usable_ = made_ || std::filesystem::is_directory(platform::kFixedSystemConfigFolder);
  }
  ~TMachineFolderMountPoint() {
    if (made_) ::rmdir(platform::kFixedSystemConfigFolder);
    if (lock_ >= 0) ::close(lock_);  // ends the lock
  }
  TMachineFolderMountPoint(const TMachineFolderMountPoint&) = delete;
  TMachineFolderMountPoint& operator=(const TMachineFolderMountPoint&) = delete;
  bool Usable() const { return usable_; }

 private:
  int lock_ = -1;
  bool made_ = false;
  bool usable_ = false;
};

// In a forked child, still root: a private mount namespace (propagation
// made private first, so that nothing reaches the parent's) in which Folder
// stands over the machine's configuration folder.
inline bool MountOverMachineFolder(const std::string& Folder) {
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount(Folder.c_str(), platform::kFixedSystemConfigFolder, nullptr, MS_BIND, nullptr) == 0;
}
