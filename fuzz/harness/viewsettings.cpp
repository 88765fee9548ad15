// The view and cursor settings: a settings file of the input read by both
// groups as the global configuration reads them at start. Afterwards every
// value lies in its range, coordinates and angles format without failing,
// and writing both groups into a new file and reading that file again gives
// the same values.
//
// Input: the ini file.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/geometry/realgeom.h"
#include "fuzz_common.h"
#include "platform/files/inifile.h"
#include "view/tools/krzyzconf.h"
#include "view/core/viewcfg.h"

namespace {

// Runs on the settings as Read left them, so the ranges here are what Read must enforce on
// whatever number or text the file holds.
void CheckCursor(const TKrzyzConf& c) {
  fuzz::Check(c.CelownikW >= 0 && c.CelownikW <= 10000 && c.CelownikH >= 0 && c.CelownikH <= 10000,
              "a sight size out of its range");
  fuzz::Check(c.SnapType <= 8, "a snap type out of its range");
  fuzz::Check(c.FullAngle == 360.0 || c.FullAngle == 400.0, "an angle unit neither degrees nor grads");
  fuzz::Check(std::isfinite(c.CelownikWmm) && std::isfinite(c.CelownikHmm), "a millimetre size not finite");
  // Covers zero, a negative, an ordinary value with a fraction and one with 301 digits before the
  // point; a text padded or grouped with blanks fails.
  for (long double value : {0.0L, -1.5L, 5501234.567L, 1e300L}) {
    const std::string text = c.FormatCoord(value);
    fuzz::Check(!text.empty() && text.find(' ') == std::string::npos, "a coordinate text empty or with blanks");
    const std::size_t point = text.find('.');
    // Decimals has no range check of its own, so the expected count is limited to 0 to 20 here: -3
    // expects none, 25 expects 20.
    const std::int32_t decimals = c.Decimals < 0 ? 0 : c.Decimals > 20 ? 20 : c.Decimals;
    // With three decimals "5501234.567" has 11 characters and its point at index 7, so 11 - 7 - 1
    // = 3; a text without a point counts as 0.
    const std::size_t digits = point == std::string::npos ? 0 : text.size() - point - 1;
    fuzz::Check(digits == static_cast<std::size_t>(decimals), "a coordinate text with other decimals: " + text);
  }
  // The text is dropped; the calls only have to return.
  for (long double angle : {0.0L, 1.0L, -3.5L, 1e20L}) (void)c.FormatAngle(angle);
}

void CheckView(const TTvViewCfg& v) {
  fuzz::Check(v.RozmiarX > 0 && v.RozmiarY > 0, "an image size below 1");
  // The upper limit binds only while AutoSize is off; with it on, the sizes need only be positive.
  fuzz::Check(v.AutoSize || (v.RozmiarX <= 99999 && v.RozmiarY <= 99999), "an image size beyond 99999");
  fuzz::Check(v.RefreshInterval > 0, "a repaint interval below 1 ms");
  // Zero passes, unlike for the repaint interval; 120000 passes and 90000 fails.
  fuzz::Check(v.AutoSaveInterval >= 0 && v.AutoSaveInterval % 60000 == 0, "an auto-save interval not in minutes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::PutFile("tolvika.ini", data, size);
  TKrzyzConf cursor;
  TTvViewCfg view;
  {
    platform::TIniFile ini(path);
    cursor.Read(ini);
    view.Read(ini);
  }
  CheckCursor(cursor);
  CheckView(view);

  const std::string copy = fuzz::PathOf("copy.ini");
  // A copy left by an earlier input could supply a key that Write leaves out and so hide the loss.
  // A missing file is no error here.
  std::filesystem::remove(copy);
  {
    platform::TIniFile ini(copy);
    cursor.Write(ini);
    view.Write(ini);  // a value read from a file can always be written back
    // The path is opened anew below, so the values must have reached the file by then.
    ini.UpdateFile();
  }
  // Fresh objects, so that a setting missing from the copy cannot pass on a value kept from the
  // first read.
  TKrzyzConf cursor2;
  TTvViewCfg view2;
  {
    platform::TIniFile ini(copy);
    cursor2.Read(ini);
    view2.Read(ini);
  }
  fuzz::Check(cursor2.CelownikW == cursor.CelownikW && cursor2.CelownikH == cursor.CelownikH &&
                  cursor2.RysujKrzyz == cursor.RysujKrzyz && cursor2.Signal == cursor.Signal &&
                  cursor2.Speaker == cursor.Speaker && cursor2.ActivePriority == cursor.ActivePriority &&
                  cursor2.SnapType == cursor.SnapType,
              "the cursor settings do not read back as written");
  // Compared as text, so values that differ only beyond what FloatToText shows count as equal.
  fuzz::Check(FloatToText(cursor2.CelownikWmm) == FloatToText(cursor.CelownikWmm) &&
                  FloatToText(cursor2.CelownikHmm) == FloatToText(cursor.CelownikHmm),
              "a millimetre size does not read back as written");
  fuzz::Check(view2.KolorTla == view.KolorTla && view2.AutoSize == view.AutoSize &&
                  view2.RefreshInterval == view.RefreshInterval && view2.LastBase == view.LastBase &&
                  view2.AutoSaveInterval == view.AutoSaveInterval && view2.AreaOnActive == view.AreaOnActive,
              "the view settings do not read back as written");
  // With AutoSize on, the sizes may differ after the round trip.
  fuzz::Check(view.AutoSize || (view2.RozmiarX == view.RozmiarX && view2.RozmiarY == view.RozmiarY),
              "an image size does not read back as written");
  return 0;
}
