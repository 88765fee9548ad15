// The point-list importers of the sublayer importer family
// (exchange/sublayer/importer.h): TTextSubLayerImporter reads a list of
// "text X Y" lines into one text sublayer, as texts or, when asked, as
// symbols named by the texts; TPikietySubLayerImporter reads a spot-height
// list of "X Y text" lines and puts at every point a text on a text
// sublayer (shifted by DX, DY), a symbol on a symbol sublayer, or both
// (exchange/points/pointlist.h gives the lines).
//
// Import checks the whole file first; one bad line stops the import before
// anything is added and is named in the stop box "Błędny format linii: "
// (the first one only). No report file is written. The existing-element
// hash, the adding and updating, the bulk writes and the layer-file errors
// are the base's; the spot heights read the file once more for each of the
// two sublayers.
//
// Threads: GUI thread. An importer serves one import and is freed by its
// creator; it owns its files and the symbol-name list of a running import.
// The targets' registry and layers and the window interface are the
// caller's and must outlive it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/sublayer/exchangetarget.h"
#include "exchange/sublayer/importer.h"

inline constexpr char kImportTextsProgress[] = "Import tekstów...";
inline constexpr char kImportSymbolsProgress[] = "Import symboli...";

class TTextSubLayerImporter : public TSubLayerImporter {
 public:
  // Sublayer: a text sublayer; DefaultHeight: its default text height
  // (TPodwarstwaTextowa::Height), taken when TextHeight is exactly 0.
  // Justification: the keypad code (low four bits). AsSymbols: every text
  // names a symbol; AllSymbols: also names the symbol library lacks.
  // RoundingMultiplier: 10 to the power of the decimals.
  TTextSubLayerImporter(const TExchangeTarget& Sublayer, double DefaultHeight, const std::string& FileName,
                        std::uint8_t Justification, double TextHeight, bool Underline, bool AsSymbols,
                        bool AllSymbols, bool SkipExisting, bool UpdateExisting, std::int32_t ActiveDocument,
                        std::int32_t RoundingMultiplier, TExchangeUi& Ui);

  // "text X Y" into Rec; false for a bad line (the first one kept) and for
  // a symbol the library lacks without the all-symbols flag.
  bool ParseText(std::string_view Line, ObjectSaveRecord& Rec) override;
  // False when a line was bad (told in a stop box), true otherwise.
  bool Import() override;

  // The first line that did not parse (code page 1250), empty when none.
  const std::string& BadLine() const { return badLine_; }
  double TextHeight() const { return textHeight_; }

 private:
  std::uint8_t justification_;
  double textHeight_;
  bool underline_;
  bool asSymbols_;
  bool allSymbols_;
  // The upper-cased names of the library's symbols, sorted; filled for
  // the length of an import.
  std::vector<std::string> symbolNames_;
  std::string badLine_;
};

class TPikietySubLayerImporter : public TSubLayerImporter {
 public:
  // TextSublayer, SymbolSublayer: where the texts and the symbols go; either
  // may be none, not both. DefaultHeight: the text sublayer's default text
  // height, taken when TextHeight is exactly 0. DX, DY shift the texts;
  // SymbolName (stored upper-cased) and SymbolSize make the symbols.
  TPikietySubLayerImporter(const std::optional<TExchangeTarget>& TextSublayer, double DefaultHeight,
                           const std::optional<TExchangeTarget>& SymbolSublayer, const std::string& FileName,
                           double DX, double DY, std::uint8_t Justification, double TextHeight, bool Underline,
                           const std::string& SymbolName, double SymbolSize, bool SkipExisting,
                           bool UpdateExisting, std::int32_t ActiveDocument, std::int32_t RoundingMultiplier,
                           TExchangeUi& Ui);

  // "X Y text" into Rec: a text in the text pass, a symbol in the symbol
  // pass; false for a bad line (the first one kept).
  bool ParseLine(std::string_view Line, ObjectSaveRecord& Rec);
  bool ParseText(std::string_view Line, ObjectSaveRecord& Rec) override;
  // False when a line was bad (told in a stop box), true otherwise.
  bool Import() override;

  const std::string& BadLine() const { return badLine_; }
  double TextHeight() const { return textHeight_; }
  const std::string& SymbolName() const { return symbolName_; }

 private:
  // Builds the hash of the current target (skip existing) and runs the
  // main pass over it.
  void ImportInto(const TExchangeTarget& Target, const char* Caption, std::int64_t Lines);

  std::optional<TExchangeTarget> textSublayer_;
  std::optional<TExchangeTarget> symbolSublayer_;
  bool textPass_ = true;
  std::uint8_t justification_;
  double textHeight_;
  bool underline_;
  std::string badLine_;
  double dx_;
  double dy_;
  // Upper-cased, UTF-8; and as the records keep it (code page 1250, at
  // most 47 bytes).
  std::string symbolName_;
  std::string symbolBytes_;
  double symbolSize_;
};
