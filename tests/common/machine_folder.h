// For tests of the machine's own configuration folder (root only): the
// empty folder to mount over, and a private mount namespace in a forked
// child in which a test's folder stands in its place. Nothing is left in
// the real folder. Test thread only.
#pragma once

#include <errno.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files/system.h"

// Makes the machine's configuration folder when it is missing, as the empty
// point to mount over; removes it at the end only when it was made here and
// is still empty. Other tests meanwhile see an empty folder, which fixes
// nothing.
class TMachineFolderMountPoint {
 public:
  TMachineFolderMountPoint() {
    made_ = ::mkdir(platform::kFixedSystemConfigFolder, 0755) == 0;
    usable_ = made_ || std::filesystem::is_directory(platform::kFixedSystemConfigFolder);
  }
  ~TMachineFolderMountPoint() {
    if (made_) ::rmdir(platform::kFixedSystemConfigFolder);
  }
  TMachineFolderMountPoint(const TMachineFolderMountPoint&) = delete;
  TMachineFolderMountPoint& operator=(const TMachineFolderMountPoint&) = delete;
  bool Usable() const { return usable_; }

 private:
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
