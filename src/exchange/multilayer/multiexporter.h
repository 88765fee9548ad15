// The multi-layer exporter: the layers of a list of layer descriptors
// (eidescr.h) written into one multi-layer file: the export type line
// (types 1 and 2), "****", then per layer its name in the file and its
// layer code, its element lines (current-form lines behind the number the
// element's sublayer has in the file, and in type 2 behind "0 " for an
// archived and "1 " for a current version) and "**".
//
// What each type selects of a layer file: 0 ("podstawowy") and 1 ("do
// modyfikacji") the current elements; 2 ("modyfikujący") what changed since
// an import for modification (the layer file's user query for the pseudo-user
// 65534); 3 ("stan na dzień") the state on a date (the date query). An area
// limits every type to the elements it accepts.
//
// A failure (a write, the layer-file interface) ends the export with its
// error raised to the caller and the output file deleted; the layer file of
// the block and the progress window are closed on every path.
//
// Threads: GUI thread. The exporter serves one export; the descriptors, the
// area, the document service and the window interface are the caller's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exchange/sublayer/exporter.h"

class TEIDescr;

// The user whose records an import for modification stamps.
inline constexpr std::uint16_t kModificationUser = 65534;

// The export and import types.
inline constexpr int kExchangeBasic = 0;      // "podstawowy"
inline constexpr int kExchangeForModify = 1;  // "do modyfikacji"
inline constexpr int kExchangeModifying = 2;  // "modyfikujący"
inline constexpr int kExchangeOnDate = 3;     // "stan na dzień"

class TMultiLayerExporter : public TSubLayerExporter2 {
 public:
  // Date: the packed date of type 3.
  TMultiLayerExporter(std::vector<TEIDescr*> Descriptors, const TClip* Area, bool DosCompatible,
                      const std::string& FileName, int Decimals, int ExportType, std::uint32_t Date,
                      TOperatServiceI* DocumentService, TExchangeUi& Ui);

  void Export() override;
  // The archive mark and the sublayer's number in the file, whatever the kind.
  std::string KindPrefix(int Kind) override;

 private:
  void ExportLayer(TEIDescr& D);

  std::vector<TEIDescr*> descriptors_;
  std::string sublayerPrefix_;
  std::string archivePrefix_;
  int exportType_;
  std::uint32_t date_;
};
