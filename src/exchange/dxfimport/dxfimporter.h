// The DXF import (TDXFLayerImporter): the ENTITIES section of an ASCII DXF
// file read into the line and text layers that a list of DXF layer
// descriptors (TDXFEIDescr, exchange/dxflayers/dxfeidescr.h) assigns to its
// DXF layers, in two passes.
//
// The first pass reads the file once, entity by entity, through the element
// builders (exchange/dxf/dxfentities.h) and keeps every accepted record in a
// temporary store on disk (two files "tv_i….tmp" in the temporary folder:
// the records in reading order and, per descriptor and kind, the chain of
// their numbers), counting the records and widening the extent of each
// descriptor and kind. The second pass opens each descriptor's line layer
// and text layer once, when it got records, and adds them in reading order,
// skipping or overwriting the elements the sublayer already holds when asked
// (the element hash of TSubLayerImporter). Both temporary files are closed
// and deleted on every path, and every layer file opened is closed.
//
// Messages go to stop boxes through the window interface; write errors of
// the temporary store end the import with "Błąd podczas zapisu do plików
// tymczasowych" (EImportError, shown); errors of the layer files and the
// hash's overflow reach the caller as exceptions once everything is closed.
//
// Threads: GUI thread. One importer serves one import and is freed by its
// creator; the descriptors (whose counts and extents it fills), the two
// tables, the layer tree and the window interface are the caller's and
// outlive it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exchange/sublayer/importer.h"
#include "foundation/errors.h"

class TDXFEIDescr;
class TStrSOList;

// A failure of the temporary store that ends the import (shown).
class EImportError : public Exception {
 public:
  using Exception::Exception;
};

inline constexpr char kDxfTemporarySettings[] = "<ustawienia tymczasowe>";
inline constexpr char kDxfTempCreateError[] = "Błąd podczas tworzenia pliku tymczasowych";
inline constexpr char kDxfTempWriteError[] = "Błąd podczas zapisu do plików tymczasowych";
inline constexpr char kDxfStaleCount[] = "Błąd importu - proszę zaindeksować warstwy";

struct TDxfImportSettings {
  std::string DxfFile;           // "Nazwa importowanego pliku:"
  // The transcription files; kDxfTemporarySettings: the table given is used
  // as it stands (the window filled it), otherwise it is loaded from the
  // file (an empty name: an empty table).
  std::string SymbolTransFile;
  std::string LineTransFile;
  std::int32_t Scale = 1000;        // "Skala  1:"
  bool EliminateSymbols = false;    // "Eliminacja symboli"
  bool ImportJustification = true;  // "Import justyfikacji"
  bool SkipExisting = false;        // "Nie dodawaj elementów już istniejących"
  bool UpdateExisting = false;      // "Uaktualnij istniejące elementy"
  std::int32_t ActiveDocument = 0;  // the active survey document
  std::int32_t RoundingMultiplier = 100;  // 10 to the power of "Ilość cyfr po przecinku"
  int Letters = 4;                  // DxfLettersStandard of "Standard polskich liter w DXF"
  bool ImportAttributes = true;     // "Import tekstów z atrybutów"
};

class TDXFLayerImporter : public TSubLayerImporter {
 public:
  // Symbols, LineTypes: the transcription tables for import (TSymbolTrans,
  // TLineTrans keyed by the DXF names), loaded here from the files unless
  // these are kDxfTemporarySettings.
  TDXFLayerImporter(std::vector<TDXFEIDescr*> Descriptors, const TDxfImportSettings& Settings, TStrSOList& Symbols,
                    TStrSOList& LineTypes, TExchangeUi& Ui);
  ~TDXFLayerImporter() override;

  // True when both passes ran; false after an error it has shown (nothing
  // written into the layers then, unless the error came in the second
  // pass). Layer-file errors and the hash's overflow are raised.
  bool Import() override;

  // Records read by the first pass and added (or overwritten) by the second.
  std::int64_t Read() const { return read_; }
  std::int64_t Written() const { return written_; }

 private:
  class TStore;
  void FirstPass();
  void SecondPass();
  void ImportKind(std::int32_t Position, bool Linear);

  std::vector<TDXFEIDescr*> descriptors_;
  TDxfImportSettings settings_;
  TStrSOList& symbols_;
  TStrSOList& lineTypes_;
  std::unique_ptr<TStore> store_;
  std::int64_t read_ = 0;
  std::int64_t written_ = 0;
};
