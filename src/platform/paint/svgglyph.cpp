#include "platform/paint/svgglyph.h"

#include <sys/stat.h>

#include <cstdlib>
#include <mutex>
#include <optional>

#include <QImage>
#include <QPainter>

#include "platform/files/smallfile.h"
#include "platform/paint/gdiimpl.h"

namespace platform {

namespace {

constexpr std::size_t kMaxThemeIconBytes = 256 * 1024;
constexpr int kMaxGlyphSide = 256;

// The theme's folders that hold drawings, in the layouts of the theme's
// releases (by size "scalable", by kind "symbolic").
const char* const kThemeKinds[] = {"scalable", "symbolic"};
const char* const kThemeContexts[] = {"actions", "places", "devices", "status", "apps",
                                      "mimetypes", "categories", "emblems", "ui", "legacy"};

}  // namespace

std::vector<std::string> ThemeIconFolders() {
  std::vector<std::string> roots;
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string list = dirs != nullptr && *dirs != '\0' ? dirs : "/usr/local/share:/usr/share";
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string root = list.substr(start, end - start);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (!root.empty()) roots.push_back(root);
    start = end + 1;
  }
  std::vector<std::string> folders;
  for (const std::string& root : roots)
    for (const char* kind : kThemeKinds)
      for (const char* context : kThemeContexts)
        folders.push_back(root + "/icons/Adwaita/" + kind + "/" + context);
  return folders;
}

namespace {

// The folders of ThemeIconFolders() that exist, found once for each value
// of XDG_DATA_DIRS: a system has a few of the forty, and every picture
// looked up in a missing one would cost a failed open.
std::vector<std::string> ExistingThemeFolders() {
  static std::mutex lock;
  static std::optional<std::string> key;
  static std::vector<std::string> folders;
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  const std::string now = dirs != nullptr ? dirs : "";
  const std::lock_guard<std::mutex> hold(lock);
  if (key != now) {
    folders.clear();
    for (std::string& folder : ThemeIconFolders()) {
      struct stat st {};
      if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) folders.push_back(std::move(folder));
    }
    key = now;
  }
  return folders;
}

}  // namespace

std::string ThemeIconData(std::string_view Name) {
  // A name is one file name: no folder parts, nothing hidden.
  if (Name.empty() || Name.size() > 100 || Name.find('/') != std::string_view::npos || Name.front() == '.')
    return {};
  for (const std::string& folder : ExistingThemeFolders()) {
    std::string bytes;
    if (ReadSmallFile(folder + "/" + std::string(Name) + ".svg", kMaxThemeIconBytes, bytes) == TSmallFileRead::Read &&
        !bytes.empty())
      return bytes;
  }
  return {};
}

std::unique_ptr<TBitmap> SvgBitmap(std::string_view Svg, int Width, int Height, TColor Behind) {
  if (Width < 1 || Height < 1 || Width > kMaxGlyphSide || Height > kMaxGlyphSide) return nullptr;
  auto bitmap = std::make_unique<TBitmap>(Width, Height, Behind);
  {
    QPainter painter(const_cast<QImage*>(BitmapImage(*bitmap)));
    if (!RenderSvg(painter, Svg, 0, 0, Width, Height)) return nullptr;
  }
  bitmap->Canvas().SetPixel(0, Height - 1, Behind);
  return bitmap;
}

}  // namespace platform
