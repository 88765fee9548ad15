// The markers' looks in the settings file (section "Markers"): the four
// numbered point markers (TMarkerSet::LoadAll, TMarker::LoadSettings) and the
// rectangle and polygon markers (TRectMarker::LoadSettings), each with a
// toolbar button as the frame makes them. Oracles: every colour is a
// 24-bit colour, every shape one of the five pictures, each with its glyph;
// a marker draws; what was read saves, loads into fresh markers and saves
// again to the same bytes.
//
// Input: the ini file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/toolbars/toolbarbutton.h"
#include "fuzz_common.h"
#include "platform/files/inifile.h"
#include "platform/paint/gdiimage.h"
#include "settings_common.h"
#include "view/markers/markers.h"
#include "view/markers/pointmarkers.h"

namespace {

// The frame's markers, each on a button of its own.
struct TFrameMarkers {
  TFrameMarkers() : set(nullptr) {
    for (int i = 0; i < kPointMarkerCount; ++i) {
      buttons.push_back(std::make_unique<TToolbarButton>());
      set.AddMarker(buttons.back().get(), kPointMarkerColors[i], kPointMarkerPictures[i]);
    }
    buttons.push_back(std::make_unique<TToolbarButton>());
    rect = std::make_unique<TRectMarker>(buttons.back().get(), kRectMarkerColor);
    buttons.push_back(std::make_unique<TToolbarButton>());
    polygon = std::make_unique<TPolygonMarker>(buttons.back().get(), kPolygonMarkerColor);
  }
  void Load(const platform::TIniFile& Ini) {
    set.LoadAll(Ini);
    rect->LoadSettings(Ini);
    polygon->LoadSettings(Ini);
  }
  void Save(platform::TIniFile& Ini) const {
    set.SaveAll(Ini);
    rect->SaveSettings(Ini);
    polygon->SaveSettings(Ini);
  }

  std::vector<std::unique_ptr<TToolbarButton>> buttons;  // before the markers: they outlive them
  TMarkerSet set;
  std::unique_ptr<TRectMarker> rect;
  std::unique_ptr<TPolygonMarker> polygon;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::PutFile("tolvika.ini", data, size);
  TFrameMarkers first;
  {
    const platform::TIniFile ini(path);
    first.Load(ini);
  }
  platform::TBitmap canvas(40, 40);
  for (const auto& marker : first.set.Markers) {
    fuzz::Check(marker->Color <= 0xFFFFFFu, "a point marker colour beyond 24 bits");
    fuzz::Check(marker->PictureId >= kFirstMarkerPicture && marker->PictureId <= kLastMarkerPicture,
                "a point marker shape out of range: " + std::to_string(marker->PictureId));
    fuzz::Check(marker->Picture != nullptr, "a point marker without its picture");
    fuzz::Check(marker->Button->Glyph() != nullptr, "a point marker button without a glyph");
    marker->DrawAt(canvas.Canvas(), 20, 20);
  }
  for (const TRectMarker* marker : {static_cast<const TRectMarker*>(first.rect.get()),
                                    static_cast<const TRectMarker*>(first.polygon.get())}) {
    fuzz::Check(marker->Color <= 0xFFFFFFu, "a rectangle marker colour beyond 24 bits");
    fuzz::Check(marker->Button->Glyph() != nullptr, "a rectangle marker button without a glyph");
  }

  const std::vector<std::uint8_t> written =
      fuzz::WrittenIni("markers-1.ini", [&](platform::TIniFile& Ini) { first.Save(Ini); });
  TFrameMarkers second;
  {
    const platform::TIniFile ini(fuzz::PathOf("markers-1.ini"));
    second.Load(ini);
  }
  const std::vector<std::uint8_t> again =
      fuzz::WrittenIni("markers-2.ini", [&](platform::TIniFile& Ini) { second.Save(Ini); });
  fuzz::Check(again == written, "the markers do not read back as saved");
  return 0;
}
