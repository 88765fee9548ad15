/*
 * Reads lists of points with a text into text sublayers, as texts, as symbols or as both. Each
 * import first scans the whole file, which finds a bad line before anything is written and gives
 * the line count and the extent of the points. These size and bound the hash of existing elements,
 * so the scan has to come before BuildHash, and BuildHash before ImportLines. The scan and the
 * import share the same parsing methods, which pass the first bad line to the final message
 * through badLine_ and errorCount_.
 */
#include "exchange/points/pointimporters.h"

#include <algorithm>

#include "exchange/points/pointlist.h"
#include "exchange/sublayer/exchangefile.h"
#include "exchange/sublayer/exchangeui.h"
#include "exchange/sublayer/sessions.h"
#include "exchange/text/elemhash.h"
#include "exchange/text/sublayertext.h"
#include "layers/store/layerapi.h"
#include "layers/store/warstwafile.h"
#include "objects/libraries/symbollib.h"
#include "objects/saverecord.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/gui/controls/controls_strings.h"

namespace {

// The most of a bad line the stop box shows (the reader keeps up to 4096
// bytes of a line).
constexpr std::size_t kShownLineMax = 200;

// The extent of the lines taken by a pre-pass: MinX, MaxX, MinY, MaxY.
struct TScanExtent {
  // Starts inside out, so the first point sets all four bounds. If no point is taken, the extent
  // stays inverted.
  double MinX = 1.7e308;
  double MaxX = -1.7e308;
  double MinY = 1.7e308;
  double MaxY = -1.7e308;
  void Widen(double X, double Y) {
    MinX = std::min(MinX, X);
    MaxX = std::max(MaxX, X);
    MinY = std::min(MinY, Y);
    MaxY = std::max(MaxY, Y);
  }
};

// The pre-pass over the whole file: every line is parsed by Parse into a
// cleared record, and the points of the records taken widen Extent. A line
// longer than the reader keeps goes to Bad. Stops after the first bad line
// (nothing is imported then, and only that line is named); the lines read.
template <class ParseFn, class BadFn>
std::int64_t ScanLines(TExchangeInFile& In, ParseFn Parse, BadFn Bad, const int& Errors, TScanExtent& Extent) {
  // Errors refers to the importer's own counter, which Parse and Bad change, so it is tested after
  // each line. A line that Parse declines without counting an error is still in the result but
  // does not widen Extent.
  std::int64_t Lines = 0;
  std::string_view Line;
  bool Overlong = false;
  ObjectSaveRecord Rec;
  while (In.NextLine(Line, Overlong)) {
    ++Lines;
    Rec.Clear();
    if (Overlong) {
      Bad(Line);
    } else if (Parse(Line, Rec)) {
      Extent.Widen(Rec.GetDouble(kRecAnchorX), Rec.GetDouble(kRecAnchorY));
    }
    if (Errors != 0) break;
  }
  return Lines;
}

// The element count of a sublayer header bounded by the records the layer
// file can hold (a damaged count sizes no hash beyond the file).
std::int64_t BoundedCount(const TExchangeTarget& T, const TWarstwaHeader& Header) {
  // An unknown file size counts as no records, and the record size is taken as at least 1 to keep
  // the division valid. A file of 12800 bytes with records of 128 holds at most 100, so a header
  // claiming 1000000 gives 100.
  const std::int64_t FileSize = platform::FileSizeByName(platform::ResolvePath(T.Layer->Path()));
  const std::int64_t InFile = FileSize < 0 ? 0 : FileSize / std::max<std::int64_t>(T.Layer->RecordSize(), 1);
  return std::min<std::int64_t>(std::max<std::int64_t>(Header.Live, 0), InFile);
}

// The record's text: the first 47 bytes of Text.
void SetText47(ObjectSaveRecord& Rec, std::string_view Text) {
  // The text is in code page 1250, one byte a character, so the cut cannot split a character.
  SetRecordTextBytes(Rec, Text.substr(0, std::min(Text.size(), kExchangeTextMax)));
}

std::uint8_t JustificationByte(std::uint8_t Justification, bool Underline) {
  return static_cast<std::uint8_t>((Justification & kTextFlagJustMask) | (Underline ? kTextFlagUnderline : 0));
}

std::string ShownLine(std::string_view Line) {
  // Cut before the conversion, while a byte is still a character; cutting the UTF-8 text could
  // leave half a character at the end.
  return platform::Cp1250ToUtf8(Line.substr(0, std::min(Line.size(), kShownLineMax)));
}

}  // namespace

// --- TTextSubLayerImporter ---------------------------------------------------

TTextSubLayerImporter::TTextSubLayerImporter(const TExchangeTarget& Sublayer, double DefaultHeight,
                                             const std::string& FileName, std::uint8_t Justification,
                                             double TextHeight, bool Underline, bool AsSymbols, bool AllSymbols,
                                             bool SkipExisting, bool UpdateExisting, std::int32_t ActiveDocument,
                                             std::int32_t RoundingMultiplier, TExchangeUi& Ui)
    : TSubLayerImporter(Sublayer, FileName, "*", SkipExisting, UpdateExisting, ActiveDocument, RoundingMultiplier,
                        Ui),
      justification_(static_cast<std::uint8_t>(Justification & kTextFlagJustMask)),
      textHeight_(TextHeight == 0 ? DefaultHeight : TextHeight),
      underline_(Underline),
      asSymbols_(AsSymbols),
      allSymbols_(AllSymbols) {}

// False has two meanings: a malformed line, which is remembered and counted, and a line whose text
// names no known symbol, which is passed over without an error. Only the first malformed line is
// kept for the message.
bool TTextSubLayerImporter::ParseText(std::string_view Line, ObjectSaveRecord& Rec) {
  TPointLine P;
  if (!ParseTextPointLine(Line, P)) {
    if (errorCount_ == 0) {
      badLine_ = Line;
      errorCount_ = 1;
    }
    return false;
  }
  // The search needs symbolNames_ sorted and made with the same TextMatchKey as the text looked
  // up, which is why Import prepares the list before the scan.
  if (asSymbols_ && !allSymbols_ &&
      !std::binary_search(symbolNames_.begin(), symbolNames_.end(),
                          platform::TextMatchKey(platform::Cp1250ToUtf8(P.Text)))) {
    return false;
  }
  Rec.SetKindByte(asSymbols_ ? kTextKindSymbol : kTextKindText);
  Rec.SetDouble(kRecAnchorX, P.X);
  Rec.SetDouble(kRecAnchorY, P.Y);
  SetText47(Rec, P.Text);
  Rec.SetHeight(static_cast<float>(textHeight_));
  Rec.SetTextFlags(JustificationByte(justification_, underline_));
  return true;
}

// False means only that a bad line was found and shown. A file that cannot be opened is reported
// too, but gives true.
bool TTextSubLayerImporter::Import() {
  errorCount_ = 0;
  added_ = 0;
  hash_.reset();
  badLine_.clear();
  if (!input_->Open()) {
    ui_.Error(kCannotOpenFile + input_->Path());
    return true;
  }
  try {
    TLayerStore& Store = *sublayer_.Store;
    TLayerSession Layer(Store, sublayer_.Layer);
    Layer.Open(false);
    TWarstwaHeader Header;
    Store.ReadPodwarstwaHeader(sublayer_.Layer, sublayer_.Number, Header);
    const std::int64_t Count = BoundedCount(sublayer_, Header);
    {
      TProgressSession Progress(ui_, kImportProgress, 0);
      // The names as the list's case-insensitive search compares them.
      platform::TStrings Names;
      SymbolManager().FillStrings(Names);
      symbolNames_.clear();
      symbolNames_.reserve(static_cast<std::size_t>(Names.Count()));
      for (int I = 0; I < Names.Count(); ++I) symbolNames_.push_back(platform::TextMatchKey(Names[I]));
      std::sort(symbolNames_.begin(), symbolNames_.end());

      TScanExtent Extent;
      const std::int64_t Lines = ScanLines(
          *input_, [this](std::string_view L, ObjectSaveRecord& R) { return ParseText(L, R); },
          [this](std::string_view L) {
            badLine_ = L;
            errorCount_ = 1;
          },
          errorCount_, Extent);
      minX_ = Extent.MinX;
      maxX_ = Extent.MaxX;
      minY_ = Extent.MinY;
      maxY_ = Extent.MaxY;
      // The progress started with 0 because the number of lines is known only after the scan.
      ui_.ProgressStart(kImportProgress, Lines);
      if (errorCount_ == 0 && skipExisting_) {
        // With 250 elements in the sublayer and 40 lines in the file, the limit is 350 and the
        // hash is made for 390, so that the lines added during the import have room as well.
        elementLimit_ = Count + 100;
        BuildHash(Count + 100 + Lines);
      }
      // A single bad line keeps the whole file out of the layer.
      if (errorCount_ == 0) ImportLines(false);
    }
    symbolNames_.clear();
    Layer.Close();
    input_->Close();
  } catch (...) {
    // The layer and progress sessions are locals of the try block, so they have already been
    // destroyed here; the names and the input file are members and need clearing by hand.
    symbolNames_.clear();
    input_->Close();
    throw;
  }
  if (errorCount_ != 0) {
    ui_.Error(kReportMalformed + ShownLine(badLine_));
    return false;
  }
  return true;
}

// --- TPikietySubLayerImporter ------------------------------------------------

namespace {

// The target the base starts on: the text sublayer, else the symbol
// sublayer, else none.
TExchangeTarget FirstTarget(const std::optional<TExchangeTarget>& Text, const std::optional<TExchangeTarget>& Symbol) {
  // The base takes one target at construction; ImportInto replaces it at the start of each pass.
  if (Text) return *Text;
  if (Symbol) return *Symbol;
  return {};
}

}  // namespace

TPikietySubLayerImporter::TPikietySubLayerImporter(
    const std::optional<TExchangeTarget>& TextSublayer, double DefaultHeight,
    const std::optional<TExchangeTarget>& SymbolSublayer, const std::string& FileName, double DX, double DY,
    std::uint8_t Justification, double TextHeight, bool Underline, const std::string& SymbolName, double SymbolSize,
    bool SkipExisting, bool UpdateExisting, std::int32_t ActiveDocument, std::int32_t RoundingMultiplier,
    TExchangeUi& Ui)
    : TSubLayerImporter(FirstTarget(TextSublayer, SymbolSublayer), FileName, "*", SkipExisting, UpdateExisting,
                        ActiveDocument, RoundingMultiplier, Ui),
      textSublayer_(TextSublayer),
      symbolSublayer_(SymbolSublayer),
      justification_(static_cast<std::uint8_t>(Justification & kTextFlagJustMask)),
      textHeight_(TextHeight == 0 ? DefaultHeight : TextHeight),
      underline_(Underline),
      dx_(DX),
      dy_(DY),
      symbolName_(platform::UpperCase(SymbolName)),
      symbolSize_(SymbolSize) {
  // Converted once here, since every symbol gets the same name. The limit applies to the stored
  // bytes, so the cut comes after the conversion: a Polish letter takes two bytes in UTF-8 but one
  // in the code page.
  symbolBytes_ = platform::Utf8ToCp1250(symbolName_);
  if (symbolBytes_.size() > kExchangeTextMax) symbolBytes_.resize(kExchangeTextMax);
}

// Serves the scan and both passes; textPass_ decides which record a line becomes, so it must be
// set before any line is read.
bool TPikietySubLayerImporter::ParseLine(std::string_view Line, ObjectSaveRecord& Rec) {
  TPointLine P;
  if (!ParseSpotHeightLine(Line, P)) {
    if (errorCount_ == 0) {
      badLine_ = Line;
      errorCount_ = 1;
    }
    return false;
  }
  if (textPass_) {
    Rec.SetKindByte(kTextKindText);
    Rec.SetDouble(kRecAnchorX, P.X + dx_);
    Rec.SetDouble(kRecAnchorY, P.Y + dy_);
    SetText47(Rec, P.Text);
    Rec.SetHeight(static_cast<float>(textHeight_));
    Rec.SetTextFlags(JustificationByte(justification_, underline_));
  } else {
    // The line's own text is not used for a symbol, but a line without a valid one is still
    // refused above.
    Rec.SetKindByte(kTextKindSymbol);
    Rec.SetDouble(kRecAnchorX, P.X);
    Rec.SetDouble(kRecAnchorY, P.Y);
    SetRecordTextBytes(Rec, symbolBytes_);
    Rec.SetHeight(static_cast<float>(symbolSize_));
  }
  return true;
}

bool TPikietySubLayerImporter::ParseText(std::string_view Line, ObjectSaveRecord& Rec) { return ParseLine(Line, Rec); }

// Runs one complete pass of the file into one sublayer. The target is set first, because the
// session, the header and the hash all work on sublayer_.
void TPikietySubLayerImporter::ImportInto(const TExchangeTarget& Target, const char* Caption, std::int64_t Lines) {
  ui_.ProgressStart(Caption, Lines);
  ui_.ProgressPosition(0);
  sublayer_ = Target;
  TLayerStore& Store = *sublayer_.Store;
  TLayerSession Layer(Store, sublayer_.Layer);
  Layer.Open(false);
  TWarstwaHeader Header;
  // Read anew in each pass, since the count belongs to the target just set.
  Store.ReadPodwarstwaHeader(sublayer_.Layer, sublayer_.Number, Header);
  const std::int64_t Count = BoundedCount(sublayer_, Header);
  // The hash of one sublayer serves only that sublayer's pass.
  hash_.reset();
  if (skipExisting_) {
    elementLimit_ = Count + 100;
    BuildHash(Count + 100 + Lines);
  }
  ImportLines(false);
  Layer.Close();
}

bool TPikietySubLayerImporter::Import() {
  errorCount_ = 0;
  added_ = 0;
  hash_.reset();
  badLine_.clear();
  // With no target there is nothing to do, and the file is not even opened.
  if (!textSublayer_ && !symbolSublayer_) return true;
  if (!input_->Open()) {
    ui_.Error(kCannotOpenFile + input_->Path());
    return true;
  }
  try {
    TProgressSession Progress(ui_, kImportProgress, 0);
    // The scan works in text mode even when only symbols are wanted, because the bounds below are
    // corrected on the assumption that Extent holds shifted points.
    textPass_ = true;
    TScanExtent Extent;
    const std::int64_t Lines = ScanLines(
        *input_, [this](std::string_view L, ObjectSaveRecord& R) { return ParseLine(L, R); },
        [this](std::string_view L) {
          badLine_ = L;
          errorCount_ = 1;
        },
        errorCount_, Extent);
    // The pre-pass saw the texts' shifted points; the symbols stand at the
    // points themselves, and the hash of either pass must reach both.
    minX_ = Extent.MinX + std::min(0.0, -dx_);
    // For points from 100 to 200 and a shift of 2, the scan gives 102 to 202 and the bounds become
    // 100 to 202. With a shift of -3 it gives 97 to 197, and the bounds become 97 to 200.
    maxX_ = Extent.MaxX + std::max(0.0, -dx_);
    minY_ = Extent.MinY + std::min(0.0, -dy_);
    maxY_ = Extent.MaxY + std::max(0.0, -dy_);
    if (errorCount_ == 0 && textSublayer_) {
      textPass_ = true;
      ImportInto(*textSublayer_, kImportTextsProgress, Lines);
    }
    // The count is tested again, so an error counted during the text pass keeps the symbol pass
    // from starting; texts already added stay.
    if (errorCount_ == 0 && symbolSublayer_) {
      textPass_ = false;
      ImportInto(*symbolSublayer_, kImportSymbolsProgress, Lines);
    }
    input_->Close();
  } catch (...) {
    input_->Close();
    throw;
  }
  // Shown after the try block, when the progress session has ended and the input file is closed.
  if (errorCount_ != 0) {
    ui_.Error(kReportMalformed + ShownLine(badLine_));
    return false;
  }
  return true;
}
