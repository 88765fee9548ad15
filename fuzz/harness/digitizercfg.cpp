// The digitizer settings (TDigitizerCfg, section "Digitizer"): a settings
// file of the input read as start-up reads it. Oracles: a driver name that
// is no plain file name of the driver folder (empty, "." or "..", or with a
// path separator) is refused by the digitizer with its driver error, nothing
// loaded; every port has a device path; the buttons' keystroke texts parse
// as the frame types them (ParseKeys, nothing sent); what was read writes,
// reads back and writes again to the same bytes.
//
// Input: the ini file.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/threads/keysend.h"
#include "fuzz_common.h"
#include "platform/files/inifile.h"
#include "settings_common.h"
#include "view/fit/digitizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::PutFile("tolvika.ini", data, size);
  TDigitizerCfg cfg;
  {
    const platform::TIniFile ini(path);
    cfg.Read(ini);
  }
  if (cfg.Driver.empty() || cfg.Driver.find_first_of("/\\") != std::string::npos || cfg.Driver == "." ||
      cfg.Driver == "..") {
    // The message names the path as far as its first zero byte.
    const std::string path = DigitizerDriverFolder() + cfg.Driver;
    bool refused = false;
    try {
      TDigitizer digitizer(cfg.Driver, cfg.Port, cfg.PortDevice(cfg.Port), 0, {});
    } catch (const EDriverError& e) {
      refused = std::string(e.what()) == "Zła nazwa drivera: " + std::string(path.c_str());
    }
    fuzz::Check(refused, "a driver name outside the driver folder not refused: " + cfg.Driver);
  }
  for (std::int32_t port = 1; port <= TDigitizerCfg::kPorts + 1; ++port)
    fuzz::Check(!cfg.PortDevice(port).empty(), "a port without a device");
  (void)cfg.PortDevice(cfg.Port);
  for (std::int32_t n = TDigitizerCfg::kFirstButton; n <= TDigitizerCfg::kLastButton; ++n) {
    std::vector<TKeyStroke> strokes;
    (void)ParseKeys(cfg.GetButtonKeys(n), strokes);
  }
  fuzz::CheckGroupRoundTrip(cfg, "digitizer");
  return 0;
}
