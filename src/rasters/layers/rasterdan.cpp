// The old raster's control file: reading it for an import and writing it
// beside an exported graphic file.
#include <cstdint>

#include "platform/files/codepage.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/files/textfile.h"
#include "rasters/formats/dankeys.h"
#include "rasters/layers/raster.h"

// True means ControlRecord was filled by ParseDanText. Both failures end in one message box, and
// for text that was read but refused the message is the parser's own.
bool TModRaster::ReadDanFile(const std::string& GraphicFile) {
  const std::string name = dan::DanFileName(GraphicFile);
  std::string bytes;
  std::string message;
  if (!dan::ReadControlFile(name, bytes)) {
    // Drops the record of an earlier read, so ApplyControlFile cannot copy old values into the
    // header.
    ControlRecord = tvr::TDanRecord{};
    message = "Nie mozna otworzyć pliku: " + name;
  } else if (tvr::ParseDanText(bytes, ControlRecord, message)) {
    return true;
  }
  platform::MessageBox(message, "", platform::MB_ICONERROR);
  return false;
}

// Works on the record as ReadDanFile left it, so the read comes first.
void TModRaster::ApplyControlFile() { tvr::ApplyDanRecord(ControlRecord, Header()); }

bool TModRaster::WriteDanFile(const std::string& ExportedFile) const {
  std::uint32_t code = 0;
  if (platform::ReplaceSharedFile(dan::DanFileName(ExportedFile), tvr::DanText(Header()), "Dan", code)) return true;
  platform::MessageBox("Błąd podczas zapisu pliku sterującego", "", platform::MB_ICONERROR);
  return false;
}
