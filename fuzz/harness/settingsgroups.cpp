// The value handling of the settings groups read from the profile's settings
// file at start-up: the display (TCanvasCfg), printing (TPrintConf), the
// symbol and line-style libraries (TSymbolLineManagerCfg) and the layer
// explorer (TWarContCfg). Oracles: every display value lies in the range its
// reader promises; each group's copy equals it; what each group read writes,
// reads back and writes again to the same bytes.
//
// Input: the ini file.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "drawing/canvascfg.h"
#include "foundation/settings/printcfg.h"
#include "fuzz_common.h"
#include "layers/tree/walkers.h"
#include "objects/libraries/libcfg.h"
#include "platform/files/inifile.h"
#include "settings_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::PutFile("tolvika.ini", data, size);
  TCanvasCfg canvas;
  TPrintConf print;
  TSymbolLineManagerCfg libraries;
  TWarContCfg explorer;
  {
    const platform::TIniFile ini(path);
    canvas.Read(ini);
    print.Read(ini);
    libraries.Read(ini);
    explorer.Read(ini);
  }

  fuzz::Check(canvas.Kroj <= 2, "a display kind beyond 2");
  fuzz::Check(canvas.Skala > 0, "a scale denominator not above 0");
  fuzz::Check(canvas.SkalaFlagi <= 7, "scale flags beyond 7");
  for (int n = 1; n <= 3; ++n)
    fuzz::Check(canvas.GetHighlightColor(n) <= 0xFFFFFFu, "a highlight colour beyond 24 bits");
  fuzz::Check(std::isfinite(canvas.ThickLineCondition) && canvas.ThickLineCondition >= 0.0f,
              "a thick-line condition not finite or below 0");
  fuzz::Check(canvas.DpmX > 0.0 && canvas.DpmX <= 1000.0 && canvas.DpmY > 0.0 && canvas.DpmY <= 1000.0,
              "a screen resolution out of (0, 1000]");
  fuzz::Check(std::isfinite(canvas.GetScale()) && canvas.GetScale() > 0.0, "a scale not above 0");
  for (const TFormatkaItem& item : print.Formatki)
    fuzz::Check(item.Entry != nullptr, "a sheet frame without its entry");

  // The copies the dialogs and views work on.
  const std::unique_ptr<TParametryConf> canvasCopy = canvas.Clone();
  TCanvasCfg assigned;
  assigned.AssignFrom(canvasCopy.get());
  fuzz::Check(!assigned.AssignFrom(&canvas), "a copy of the display settings differs");
  const std::unique_ptr<TParametryConf> printCopy = print.Clone();
  fuzz::Check(dynamic_cast<TPrintConf&>(*printCopy).Formatki.size() == print.Formatki.size(),
              "a copy of the print settings lost sheet frames");

  fuzz::CheckGroupRoundTrip(canvas, "display");
  fuzz::CheckGroupRoundTrip(print, "print");
  fuzz::CheckGroupRoundTrip(libraries, "libraries");
  fuzz::CheckGroupRoundTrip(explorer, "explorer");
  return 0;
}
