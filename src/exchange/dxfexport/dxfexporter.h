// The DXF export (TDXFLayerExporter): chosen layers of a map written into
// an ASCII DXF file built on a template drawing (the primary file). The
// program's line styles and symbols are first merged, when asked, into a
// temporary copy of the template as LTYPE entries and BLOCK definitions;
// the template's HEADER and TABLES are then copied with the drawing
// extents set and a LAYER entry added for every DXF layer not yet in it,
// in the nearest of the seven DXF colours; the layers' elements follow in
// the ENTITIES section, read record by record from the layer files (no
// layer objects are loaded), and the file ends with ENDSEC and EOF.
//
// The output file exists afterwards only when the export finished: a
// template without ENTITIES, a transcription file that does not load, a
// count of the LTYPE table that is no integer, a failing write or a
// layer-file error delete it. The temporary merged copy is deleted on
// every path. Messages go to stop boxes through the window interface;
// errors of the layer files and of the writes reach the caller as
// exceptions once everything is closed and deleted.
//
// Threads: GUI thread. One exporter serves one export; the descriptors, the
// area, the layer tree and the window interface are the caller's and
// outlive it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TClip;
class TDXFEIDescr;
class TExchangeUi;

inline constexpr char kDxfMergeError[] = "Błąd podczas eksportu definicji symboli i linii";
inline constexpr char kDxfNoEntities[] = "Nie znaleziono sekcji ENTITIES w pliku pierwotnym: ";

struct TDxfExportSettings {
  std::string OutputFile;
  std::string PrimaryFile;           // the template
  std::string SymbolTransFile;       // read when symbol definitions are not exported
  std::string LineTransFile;         // read when line definitions are not exported
  bool ExportSymbols = false;        // "Eksportować symbole"
  bool EliminateSymbols = false;     // "Eliminacja symboli"
  bool ExportLineTypes = false;      // "Eksportować typy linii"
  bool EliminateLineTypes = false;   // "Eliminacja typów linii"
  std::int32_t Scale = 1000;         // "Skala  1:"
  int Decimals = 2;                  // "Ilość cyfr po przecinku", 0 to 6
  int Letters = 4;                   // the letters standard: 4, 3 or 1
  bool SymbolDefinitions = false;    // "Eksportować definicje symboli"
  bool LineDefinitions = false;      // "definicje linii"
};

class TDXFLayerExporter {
 public:
  // Area: none for the whole map.
  TDXFLayerExporter(std::vector<TDXFEIDescr*> Descriptors, const TClip* Area, const TDxfExportSettings& Settings,
                    TExchangeUi& Ui);

  void Export();

  // Entities written by the last Export.
  std::int64_t Written() const { return written_; }

 private:
  std::vector<TDXFEIDescr*> descriptors_;
  const TClip* area_;
  TDxfExportSettings settings_;
  TExchangeUi& ui_;
  std::int64_t written_ = 0;
};
