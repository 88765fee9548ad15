#include "controls/toolbars/toolpictures.h"

#include <memory>

#include "controls/toolbars/embedded.h"
#include "controls/toolbars/toolbarbutton.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/desktop/syscolors.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/svgglyph.h"

extern const TEmbeddedFile tolvika_own_pictures[];
extern const std::size_t tolvika_own_pictures_count;

namespace {

constexpr std::string_view kThemePrefix = "theme:";

// The glyph of a reference over the button face (which the glyph's bottom-left
// pixel makes its transparent colour).
std::unique_ptr<platform::TBitmap> PictureGlyph(std::string_view Ref) {
  const std::string svg = PictureSvg(Ref);
  if (svg.empty()) return nullptr;
  return platform::SvgBitmap(svg, kButtonPictureSize, kButtonPictureSize,
                             platform::SystemColor(platform::kSysColorButtonFace));
}

}  // namespace

std::string PictureSvg(std::string_view Ref) {
  if (Ref.substr(0, kThemePrefix.size()) == kThemePrefix)
    return platform::ThemeIconData(Ref.substr(kThemePrefix.size()));
  for (std::size_t i = 0; i < tolvika_own_pictures_count; ++i)
    if (Ref == tolvika_own_pictures[i].Name)
      return std::string(reinterpret_cast<const char*>(tolvika_own_pictures[i].Data), tolvika_own_pictures[i].Size);
  return {};
}

std::vector<std::string> OwnPictureNames() {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < tolvika_own_pictures_count; ++i) names.emplace_back(tolvika_own_pictures[i].Name);
  return names;
}

bool SetButtonPicture(TToolbarButton& Button, std::string_view Ref) {
  // The drawing's bytes now (a reference without them leaves the button as
  // it was); its rendering when the button is first shown, over the face
  // colour of now.
  std::string svg = PictureSvg(Ref);
  if (svg.empty()) return false;
  Button.SetGlyphSource([svg = std::move(svg), face = platform::SystemColor(platform::kSysColorButtonFace)] {
    return platform::SvgBitmap(svg, kButtonPictureSize, kButtonPictureSize, face);
  });
  Button.SetNumGlyphs(1);
  Button.SetDisplayMode(TButtonDisplayMode::dmGlyphOnly);
  Button.Repaint();
  return true;
}

bool SetButtonPicture(platform::TSpeedButton& Button, std::string_view Ref) {
  std::unique_ptr<platform::TBitmap> glyph = PictureGlyph(Ref);
  if (!glyph) return false;
  Button.SetGlyph(glyph.get());
  return true;
}
