/*
 * Turns Windows-style file names into paths on a case-sensitive disk, splits and joins paths, and
 * picks a private folder for temporary files. ResolvePath cuts the normalised name at its
 * separators and walks the components, calling FindCaseInsensitive only where the written name is
 * not there. TempFolder tries RuntimeTempFolder first and falls back to MadeTempFolder; both
 * accept a folder for reuse only when IsOwnPrivateFolder agrees. The made folders are kept in one
 * process-wide list under a mutex, which the exit handler walks to remove them.
 */
#include "platform/files/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/files/codepage.h"
#include "platform/files/files.h"

namespace platform {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// lstat does not follow links, so a link whose target is missing still counts as existing and its
// name is kept.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of folder whose name equals name case-insensitively; the first in
// ordinal order when several do, so that the choice does not depend on the
// order the folder lists them. Empty when none does.
std::string FindCaseInsensitive(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return {};
  std::string found;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view candidate(entry->d_name);
    if (candidate == "." || candidate == "..") continue;
    if (!SameText(candidate, name)) continue;
    if (found.empty() || CompareOrdinal(candidate, found) < 0) found = candidate;
  }
  ::closedir(dir);
  return found;
}

}  // namespace

std::string NormalizeSeparators(std::string_view path) {
  std::string result(path);
  for (char& c : result)
    if (c == '\\') c = '/';
  return result;
}

std::string ResolvePath(std::string_view path) {
  std::string normalized = NormalizeSeparators(path);
  bool absolute = !normalized.empty() && normalized.front() == '/';

  std::vector<std::string> components;
  std::size_t start = 0;
  // Neighbouring separators give end == start and add nothing, so "a//b/" yields a and b. The last
  // round takes end from size(), and start then becomes size() + 1, which stops the loop.
  while (start <= normalized.size()) {
    std::size_t end = normalized.find('/', start);
    if (end == std::string::npos) end = normalized.size();
    if (end > start) components.emplace_back(normalized.substr(start, end - start));
    start = end + 1;
  }

  std::string result = absolute ? "/" : "";
  auto append = [&result](const std::string& component) {
    if (!result.empty() && result.back() != '/') result += '/';
    result += component;
  };

  std::string joined = result;
  for (const std::string& component : components) {
    if (!joined.empty() && joined.back() != '/') joined += '/';
    joined += component;
  }
  // When the whole path exists as written, one lstat answers and no folder is listed.
  if (joined.empty() || Exists(joined)) return joined;

  bool lookingUp = true;
  for (const std::string& component : components) {
    if (!lookingUp || component == "." || component == "..") {
      append(component);
      continue;
    }
    // The parent is copied before append changes result, since the lookup lists the parent. For
    // Dane/CENY.DAT with only dane/ceny.dat on disk, the first round leaves dane in result, and
    // the second searches dane and gives dane/ceny.dat.
    std::string folder = result;
    append(component);
    if (Exists(result)) continue;
    std::string match = FindCaseInsensitive(folder, component);
    if (match.empty()) {
      lookingUp = false;
      continue;
    }
    // Cut by the length of the written component, because the match may have a different number of
    // bytes.
    result.resize(result.size() - component.size());
    result += match;
  }
  return result;
}

std::string JoinPath(std::string_view a, std::string_view b) {
  if (a.empty() || (!b.empty() && IsSeparator(b.front()))) return std::string(b);
  std::string result(a);
  if (!IsSeparator(result.back())) result += '/';
  result += b;
  return result;
}

std::string ExtractFileName(std::string_view path) {
  std::size_t pos = path.find_last_of("/\\");
  return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string ExtractFileDir(std::string_view path) {
  std::size_t pos = path.find_last_of("/\\");
  if (pos == std::string_view::npos) return {};
  if (pos == 0) return std::string(path.substr(0, 1));
  return std::string(path.substr(0, pos));
}

std::string FolderOfFile(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::string ExtractFileExt(std::string_view path) {
  std::string name = ExtractFileName(path);
  // Searched in the file name alone, so a dot in a folder name does not count: "a.b/c" has no
  // extension, while ".x" is all extension.
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  return name.substr(dot);
}

std::string SharedTempFolder() {
  const char* dir = std::getenv("TMPDIR");
  if (dir != nullptr && *dir != '\0') return dir;
  return "/tmp";
}

namespace {

// A folder (not a link) of the effective user that nobody else may enter.
bool IsOwnPrivateFolder(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

// The folders made with mkdtemp: one per shared folder and effective user
// of this process, each removed at program end when empty (by the process
// that made it, not by a forked child). Never freed, so that the removal
// at exit finds it whatever the order of static destruction.
struct TMadeFolders {
  struct Entry {
    std::string base;  // SharedTempFolder as it was
    uid_t user;
    pid_t maker;
    std::string path;
  };
  std::mutex lock;
  std::vector<Entry> entries;
};

TMadeFolders& MadeFolders();

void RemoveMadeFolders() {
  TMadeFolders& all = MadeFolders();
  const std::lock_guard<std::mutex> hold(all.lock);
  for (const TMadeFolders::Entry& entry : all.entries)
    if (entry.maker == ::getpid()) ::rmdir(entry.path.c_str());
}

TMadeFolders& MadeFolders() {
  static TMadeFolders* made = [] {
    auto* folders = new TMadeFolders;
    std::atexit(RemoveMadeFolders);
    std::at_quick_exit(RemoveMadeFolders);
    return folders;
  }();
  return *made;
}

std::string RuntimeTempFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/' || !IsOwnPrivateFolder(runtime)) return {};
  const std::string folder = JoinPath(runtime, "tolvika");
  ::mkdir(folder.c_str(), 0700);
  // The result of mkdir is not looked at: it also fails when the folder is already there, and this
  // check decides in both cases.
  return IsOwnPrivateFolder(folder) ? folder : std::string();
}

std::string MadeTempFolder() {
  std::string base = SharedTempFolder();
  TMadeFolders& made = MadeFolders();
  const std::lock_guard<std::mutex> hold(made.lock);
  const uid_t user = ::geteuid();
  // A remembered folder is checked again on each call; if it was removed or opened to others
  // meanwhile, a new one is made and added to the list.
  for (const TMadeFolders::Entry& entry : made.entries)
    if (entry.base == base && entry.user == user && IsOwnPrivateFolder(entry.path)) return entry.path;
  if (!DirectoryExists(base)) ForceDirectories(base);
  // The absolute name keeps the returned path and the removal at exit independent of later changes
  // of the current directory. realpath allocates the string, hence the free.
  char* absolute = ::realpath(base.c_str(), nullptr);
  if (absolute == nullptr) return {};
  std::string pattern = JoinPath(absolute, "tolvika-XXXXXX");
  std::free(absolute);
  // mkdtemp writes the chosen characters over the X's in place, so pattern holds the finished path
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  made.entries.push_back({std::move(base), user, ::getpid(), pattern});
  return pattern;
}

}  // namespace

std::string TempFolder() {
  std::string folder = RuntimeTempFolder();
  return folder.empty() ? MadeTempFolder() : folder;
}

}  // namespace platform
