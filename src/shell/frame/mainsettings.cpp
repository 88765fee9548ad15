// The start-up reading and the shut-down writing of the main settings
// (config.h): the rows, the interface sections, the batch-control entries,
// the batch identifiers and the layouts together. Kept apart from the rows'
// codec, which the fuzz harness and the seed writer use alone.
#include "shell/config/config.h"

#include "foundation/settings/settings.h"
#include "platform/files/inifile.h"
#include "view/tools/krzyzconf.h"

namespace {
// The cursor settings' full angle of degrees.
constexpr double kFullAngleDegrees = 360.0;
}  // namespace

void ReadMainSettings(const platform::TIniFile& Ini, const platform::TIniFile& BaseIni, TMainSettings& S) {
  ReadMainSettings(Ini, BaseIni, S, ProgramLibraries());
}

void ReadMainSettings(const platform::TIniFile& Ini, const platform::TIniFile& BaseIni, TMainSettings& S,
                      const TConfigLibraries& Libraries) {
  ReadConfigRows(Ini, S.Config, Libraries);
  ReadInterfaceSections(Ini, S.Config.QueryInterfaceList, S.Config.OtherInterfaceList);
  S.RemoteControls = ReadRemoteControls(Ini);
  S.DBIds = ReadDBIds(BaseIni);
  ReadPrintLayouts(Ini, S.Layouts);
}

bool WriteMainSettings(platform::TIniFile& Ini, const TMainSettings& S) {
  // Until the configuration window keeps the angle unit in the record, the
  // unit the settings window set in the cursor settings is the one to keep.
  return WriteMainSettings(Ini, S, KrzyzConf().FullAngle == kFullAngleDegrees);
}

bool WriteMainSettings(platform::TIniFile& Ini, const TMainSettings& S, bool Degrees) {
  TWriteSteps steps;
  steps.Run([&] { WriteRemoteControls(Ini, S.RemoteControls); });
  steps.Run([&] { WriteConfigRows(Ini, S.Config, Degrees); });
  steps.Run([&] {
    WriteInterfaceSections(Ini, S.Config.QueryInterfaceList, S.Config.OtherInterfaceList);
  });
  steps.Run([&] { WritePrintLayouts(Ini, S.Layouts); });
  try {
    steps.Finish();
  } catch (...) {
    return false;
  }
  return true;
}

