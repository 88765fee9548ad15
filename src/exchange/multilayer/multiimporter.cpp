/*
 * Import reads the file twice. PrePassBlocks parses every block meant for a described layer
 * without writing to any layer, and collects in blocks_ the target, the line counts and the
 * extent; MainPass runs only if that gave no error, and ImportBlock then writes the records. Both
 * passes parse through ParseElement, which depends on code_ from ReadLayerLine and on zOf_ from
 * SetBlock, and leaves the line's sublayer number in lineSublayer_. The entries of blocks_ must
 * stay in the order of the file's blocks, since MainPass pairs them by position.
 */
#include "exchange/multilayer/multiimporter.h"

#include <algorithm>
#include <cstdio>

#include "exchange/multilayer/eidescr.h"
#include "exchange/multilayer/elementguard.h"
#include "exchange/multilayer/sublayerhashes.h"
#include "exchange/sublayer/exchangefile.h"
#include "exchange/sublayer/exchangeui.h"
#include "exchange/sublayer/sessions.h"
#include "exchange/text/elemhash.h"
#include "foundation/errors.h"
#include "layers/store/bazai.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerapi.h"
#include "layers/tree/layertree.h"
#include "objects/saverecord.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/gui/forms/dialogs.h"

namespace {

// The line without the blanks that end it.
std::string_view Trimmed(std::string_view Line) {
  while (!Line.empty() && (Line.back() == ' ' || Line.back() == '\t')) Line.remove_suffix(1);
  return Line;
}

// Blanks at the end do not count, so "**" followed by spaces or tabs still ends a block.
bool IsBlockEnd(std::string_view Line) { return Trimmed(Line) == kBlockEnd; }

// The line as the report quotes it, in UTF-8.
std::string Quoted(std::string_view Line) { return platform::Cp1250ToUtf8(Line); }

}  // namespace

TMultiLayerImporter::TMultiLayerImporter(std::vector<TEIDescr*> Descriptors, const std::string& ImportFileName,
                                         const std::string& ReportFileName, bool SkipExisting, bool UpdateExisting,
                                         std::int32_t ActiveDocument, std::int32_t RoundingMultiplier,
                                         int ImportType, bool ViewModifications, TObjectsI* Objects,
                                         TOperatServiceI* DocumentService, bool TakeDocuments, TExchangeUi& Ui)
    : TSubLayerImporter2(TExchangeTarget{}, ImportFileName, ReportFileName, SkipExisting, UpdateExisting,
                         ActiveDocument, RoundingMultiplier, DocumentService, TakeDocuments, Ui),
      descriptors_(std::move(Descriptors)),
      importType_(ImportType),
      viewModifications_(ViewModifications),
      objects_(Objects) {
  // The questions of this class go through Ask, so a caller can put another function in its place.
  Ask = [](const std::string& Text, const std::string& Caption, unsigned Flags) {
    return platform::MessageBox(Text, Caption, Flags);
  };
}

TMultiLayerImporter::~TMultiLayerImporter() = default;

// Counted even when no report is open: Import uses the count to decide whether the report is kept
// and the user asked about it.
void TMultiLayerImporter::Warn(const std::string& Text) {
  ++warnings_;
  if (report_ && report_->IsOpen()) report_->WriteLine(platform::Utf8ToCp1250(Text));
}

// Needs code_ of the current layer line, so ReadLayerLine comes first. A text layer and a line
// layer may share a name in the file; the kind tells them apart.
TEIDescr* TMultiLayerImporter::FindDescriptor(const std::string& Name) const {
  const std::string Upper = platform::UpperCase(Name);
  for (TEIDescr* D : descriptors_)
    if (D->NameInFile == Upper && D->IsLineLayer() == code_.LineLayer) return D;
  return nullptr;
}

// Builds the table by which lines are parsed, indexed by the sublayer number in the file: -1 for a
// number without a target, else the target's ZRequired. With Map {5, -1} and ZRequired {1, 0},
// zOf_[5] becomes 1 and all other entries -1. ZRequired must be filled before the call.
void TMultiLayerImporter::SetBlock(const TBlock& Block) {
  current_ = Block.Descr;
  for (std::size_t N = 0; N < zOf_.size(); ++N) {
    const int T = current_ != nullptr ? current_->TargetOf(static_cast<std::int32_t>(N)) : -1;
    zOf_[N] = T < 0 ? static_cast<signed char>(-1) : static_cast<signed char>(Block.ZRequired[static_cast<std::size_t>(T)]);
  }
}

// Returns true even for a malformed line; callers learn of a failure from errorCount_.
bool TMultiLayerImporter::ParseElement(std::string_view Line, ObjectSaveRecord& Rec) {
  TExchangeCursor C(Line);
  // Reset for each line, so that one failing before its number is read is not counted under the
  // previous line's sublayer.
  lineSublayer_ = -1;
  if (importType_ == kExchangeModifying) {
    bool Removed = false;
    if (!ReadArchiveMark(C, Removed)) {
      ReportError(kParseMalformed, Line);
      return true;
    }
    // The mark travels in the record's archived flag; ImportBlock reads it there and clears it
    // before anything is stored.
    if (Removed) Rec.SetFlags(static_cast<std::uint8_t>(Rec.GetFlags() | kRecArchived));
  }
  TParseResult Result;
  ParseElementFields(C, code_, ctx_, zOf_, -1, Rec, lineSublayer_, Result);
  if (!ReportParse(Result)) TakeDocument(Result, Rec);
  return true;
}

bool TMultiLayerImporter::ParseLinear(std::string_view Line, ObjectSaveRecord& Rec) { return ParseElement(Line, Rec); }

bool TMultiLayerImporter::ParseText(std::string_view Line, ObjectSaveRecord& Rec) { return ParseElement(Line, Rec); }

// False means either the end of the file or a bad layer line; only the latter reports an error, so
// callers end their loop on both.
bool TMultiLayerImporter::ReadLayerLine(std::string& Name) {
  std::string_view Line;
  bool Overlong = false;
  if (!input_->NextLine(Line, Overlong)) return false;
  std::string Raw;
  std::int32_t Code = 0;
  if (Overlong || !ParseLayerLine(Line, Raw, Code)) {
    ReportError(kParseMalformed, Line);
    return false;
  }
  // The modifying bit belongs to the export type and not to the layer's kind, so it is taken off
  // before decoding.
  if (importType_ == kExchangeModifying) Code &= ~kModifyingCodeBit;
  code_ = DecodeLayerCode(Code);
  if (!code_.Valid) {
    ReportError(7, Line);
    return false;
  }
  Name = platform::Cp1250ToUtf8(Raw);
  return true;
}

void TMultiLayerImporter::SkipBlock() {
  std::string_view Line;
  bool Overlong = false;
  while (input_->NextLine(Line, Overlong))
    if (IsBlockEnd(Line)) return;
}

// Returns false only when the user declines to go on. Errors return true and are left in
// errorCount_, which Import checks before the main pass.
bool TMultiLayerImporter::PrePassBlocks() {
  std::string_view Line;
  bool Overlong = false;
  // Stays 0 when no type line comes before "****", so such a file is accepted only by an import of
  // type 0.
  int FileType = 0;
  while (input_->NextLine(Line, Overlong)) {
    if (Trimmed(Line) == kBlocksStart) break;
    ReadExportTypeLine(Line, FileType);
  }
  if (FileType != importType_) {
    ReportError(8, {});
    return true;
  }
  std::string Name;
  while (ReadLayerLine(Name)) {
    TBlock Block;
    Block.Descr = FindDescriptor(Name);
    if (Block.Descr == nullptr) {
      Warn("Warstwa: " + Name +
           " znajduje się w importowanym pliku, ale nie została zaimportowana ponieważ nie została wymieniona w "
           "pliku z opisem warstw");
      SkipBlock();
      // A block without a descriptor is stored too: leaving it out would shift all later entries,
      // and the main pass would write lines into the wrong layer.
      blocks_.push_back(std::move(Block));
      continue;
    }
    TEIDescr& D = *Block.Descr;
    TWarstwa& L = *D.Layer;
    TLayerStore& Store = *L.Store;
    std::int64_t Stored = 0;
    {
      // The layer file is open for the headers only; the session ends before the user is asked and
      // the lines are parsed.
      TLayerSession Session(Store, L.FileHandle);
      Session.Open(true);
      Block.ZRequired.assign(static_cast<std::size_t>(D.SublayerCount), 0);
      for (int S = 0; S < D.SublayerCount; ++S) {
        TWarstwaHeader H;
        Store.ReadPodwarstwaHeader(L.FileHandle, S, H);
        Block.ZRequired[static_cast<std::size_t>(S)] = SublayerDimension(H) == 1 ? 1 : 0;
        // Archived elements count as well, so a layer holding nothing but archived ones still
        // brings up the question.
        Stored += std::max<std::int64_t>(H.Live, 0) + std::max<std::int64_t>(H.Archived, 0);
      }
      Session.Close();
    }
    if (importType_ == kExchangeForModify && Stored != 0) {
      const int Answer = Ask(
          "Warstwa: " + D.Name +
              " nie jest pusta. W przypadku importu w celach modyfikacji jest zalecane, żeby warstwa, na którą się "
              "importuje dane była pusta. W przeciwnym przypadku może dojść do nieoczekiwanych sytuacji w momencie "
              "eksportu i importu modyfikującego. Kontynuować import ?",
          "", platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2);
      // Anything but Yes ends the whole import, and No is the default button. No layer has been
      // written to at this point.
      if (Answer != platform::IDYES) return false;
    }
    SetBlock(Block);
    Block.Lines.assign(static_cast<std::size_t>(D.SublayerCount), 0);
    ClearExtent(Block.Extent);
    // Gathers the numbers without a target, so that 500 lines of one such sublayer give a single
    // warning after the block.
    std::array<bool, 256> Unmapped{};
    ObjectSaveRecord Rec;
    while (input_->NextLine(Line, Overlong)) {
      if (IsBlockEnd(Line)) break;
      Rec.Clear();
      if (Overlong) {
        ReportError(kParseMalformed, Line);
      } else {
        ParseElement(Line, Rec);
      }
      // Ends the pre-pass at the first error beyond the limit, so that a file of the wrong form
      // does not fill the report.
      if (errorCount_ > kImportMaxErrors) {
        ReportError(1, {});
        return true;
      }
      const int T = D.TargetOf(lineSublayer_);
      if (T < 0) {
        if (lineSublayer_ >= 0 && lineSublayer_ <= 255) Unmapped[static_cast<std::size_t>(lineSublayer_)] = true;
        continue;
      }
      // The counts and the extent are used by the main pass only, so what a faulty line adds to
      // them does no harm: with an error there is no main pass.
      ++Block.Lines[static_cast<std::size_t>(T)];
      // The extent takes the first point of every counted element and, in a line layer, the second
      // point of kinds 0 and 1. ImportBlock hands it to BuildSublayerHashes together with the line
      // counts.
      ExtentAddPoint(Block.Extent, Rec.GetDouble(kRecP1X), Rec.GetDouble(kRecP1Y));
      const int Kind = Rec.GetKindByte() & 7;
      if (code_.LineLayer && (Kind == 0 || Kind == 1))
        ExtentAddPoint(Block.Extent, Rec.GetDouble(kRecP2X), Rec.GetDouble(kRecP2Y));
    }
    for (std::size_t N = 0; N < Unmapped.size(); ++N)
      if (Unmapped[N])
        Warn("Podwarstwa: " + Name + "(" + std::to_string(N) + ")" +
             " znajduje się w importowanym pliku, ale nie została zaimportowana");
    blocks_.push_back(std::move(Block));
  }
  return true;
}

// Opens the input again and goes through the blocks in the order the pre-pass stored them. Layer
// lines are read again for code_, while the target comes from blocks_.
void TMultiLayerImporter::MainPass() {
  if (!input_->Open()) {
    // Fetched before the message is built, as further system calls could replace the code.
    const std::uint32_t Code = platform::LastError();
    throw EInOutError(kCannotOpenFile + input_->Path(), static_cast<int>(Code));
  }
  std::string_view Line;
  bool Overlong = false;
  while (input_->NextLine(Line, Overlong))
    if (Trimmed(Line) == kBlocksStart) break;
  // Restarted after the start line; ImportBlock adds one per element line, and a failure message
  // quotes the number.
  lineNumber_ = 0;
  try {
    std::string Name;
    for (TBlock& Block : blocks_) {
      if (!ReadLayerLine(Name)) break;
      if (Block.Descr == nullptr) {
        SkipBlock();
        continue;
      }
      ImportBlock(Block);
    }
  } catch (Exception& E) {
    char Where[160];
    std::snprintf(Where, sizeof Where, kImportStoppedAt, static_cast<long long>(lineNumber_),
                  static_cast<long long>(added_));
    // The exception is caught by reference and thrown on with a bare throw, so it keeps its type
    // and carries the place and the number of records added so far. Records already written are
    // not taken back here.
    E.SetMessage(E.Message() + "\n" + Where);
    throw;
  }
}

// Writes one block into its layer. Each line ends in one of four ways: skipped with a report or
// for lack of a target, archived, matched with an existing element, or added.
void TMultiLayerImporter::ImportBlock(TBlock& Block) {
  TEIDescr& D = *Block.Descr;
  TWarstwa& L = *D.Layer;
  TLayerStore& Store = *L.Store;
  const bool Linear = D.IsLineLayer();
  TLayerSession Session(Store, L.FileHandle);
  Session.Open(false);
  std::int64_t Total = 0;
  for (std::int64_t N : Block.Lines) Total += N;
  ui_.ProgressPosition(0);
  ui_.ProgressStart("Import: " + D.Name, Total);

  // Removals are carried out only in a modifying import that does not just show the changes; when
  // showing them, removed elements are marked and stored like the others.
  const bool Archiving = importType_ == kExchangeModifying && !viewModifications_;
  // The hashes are kept by sublayer index, so one left from the previous block would match
  // elements of another layer.
  for (auto& H : hashes_) H.reset();
  if (skipExisting_ || Archiving)
    BuildSublayerHashes(Store, L.FileHandle, Block.Extent, Block.Lines, rounding_, Linear, hashes_);

  // Needed again, because the pre-pass left the table set for the last block it parsed.
  SetBlock(Block);
  std::int64_t InBlock = 0;
  std::string_view Line;
  bool Overlong = false;
  ObjectSaveRecord Rec;
  while (input_->NextLine(Line, Overlong)) {
    if (IsBlockEnd(Line)) break;
    ++lineNumber_;
    if (++InBlock % 100 == 0) ui_.ProgressPosition(InBlock);
    Rec.Clear();
    Rec.SetIdentifier(static_cast<std::uint32_t>(activeDocument_));
    // Compared after the parse to tell whether this very line failed.
    const int Before = errorCount_;
    if (Overlong) {
      ReportError(kParseMalformed, Line);
    } else {
      ParseElement(Line, Rec);
    }
    // A line that does not parse now (the file changed since the pre-pass)
    // is reported and not written.
    if (errorCount_ != Before) continue;
    const int T = D.TargetOf(lineSublayer_);
    if (T < 0) continue;
    Rec.SetSublayer(static_cast<std::uint8_t>(T));
    const bool Removed = Rec.IsArchived();
    // Cleared so that the element is stored as a current one; from here on Removed alone remembers
    // the mark.
    Rec.SetFlags(static_cast<std::uint8_t>(Rec.GetFlags() & ~kRecArchived));
    TElemHash* Hash = hashes_[static_cast<std::size_t>(T)].get();
    // In viewing mode a removed element is made visible, a line by style 10 and a text by
    // underlining, and then goes on to the normal storing below.
    if (Removed && importType_ == kExchangeModifying && viewModifications_) {
      if (Linear) {
        Rec.SetStyleNumber(10);
      } else {
        Rec.SetTextFlags(static_cast<std::uint8_t>(Rec.GetTextFlags() | kTextFlagUnderline));
      }
    }
    if (Removed && Archiving) {
      // A sublayer without a hash counts as not found, so the line gives a warning and nothing is
      // archived.
      const std::int32_t Found = Hash != nullptr ? Hash->Take(Rec) : -1;
      if (Found < 0) {
        Warn("Usuwany element nie został znaleziony w warstwie " + D.Name + " i pozostaje w niej, linia: " +
             Quoted(Line));
      } else if (!guard_->MayRemove(L, static_cast<std::uint32_t>(Found))) {
        Warn("Usuwany element należy do obiektu bazy obiektów i pozostaje w warstwie " + D.Name + ", linia: " +
             Quoted(Line));
      } else {
        // The index found in the hash is the record's index in the layer file. The line itself is
        // not stored, as it only names what goes.
        Store.MoveToArch(L.FileHandle, Found, static_cast<std::uint32_t>(activeDocument_));
        ++archived_;
      }
      continue;
    }
    if (skipExisting_ && Hash != nullptr) {
      const std::int32_t Found = Hash->Lookup(Rec);
      if (Found < 0) {
        // The record gets its new index before it enters the hash, because Lookup must later
        // return it. Of two equal lines in the file the first is added and the second found, so
        // added_ grows by one.
        Rec.SetIndex(static_cast<std::uint32_t>(Store.AddRecord(L.FileHandle, Rec)));
        ++added_;
        Hash->Insert(Rec);
      } else if (updateExisting_) {
        // Overwrites the stored record in its own place; without updateExisting_ the line is
        // dropped. Neither case changes added_.
        Rec.SetIndex(static_cast<std::uint32_t>(Found));
        Store.WriteRecord(L.FileHandle, Found, Rec);
      }
      continue;
    }
    // Reached when existing elements are not to be skipped or the sublayer has no hash: the line
    // is added without a check for repeats.
    Store.AddRecord(L.FileHandle, Rec);
    ++added_;
  }
  for (auto& H : hashes_) H.reset();
  Session.Close();
}

// Returns false only when the user answers Yes to the question about the report; a declined
// import, a failed opening and a run without messages all return true.
bool TMultiLayerImporter::Import() {
  errorCount_ = 0;
  warnings_ = 0;
  added_ = 0;
  archived_ = 0;
  blocks_.clear();
  if (!OpenInputAndReport()) return true;
  bool Declined = false;
  try {
    TProgressSession Progress(ui_, kImportProgress, 0);
    // One guard serves all blocks, so databases it opens stay open between questions. It is
    // released on both paths before the input is closed.
    guard_ = std::make_unique<TElementGuard>(objects_);
    // Type 1 stamps what it writes with the pseudo-user; the databases get
    // their users back when the scope ends, whatever ends it.
    TLayerUserScope Users(kModificationUser);
    if (importType_ == kExchangeForModify) {
      for (TEIDescr* D : descriptors_)
        if (ILayerBase* Base = D->Layer->Store->LayerBase(D->Layer->FileHandle)) Users.Add(*Base);
    }
    prePass_ = true;
    Declined = !PrePassBlocks();
    prePass_ = false;
    // The whole file must parse before anything is written; warnings do not hold the main pass
    // back.
    if (!Declined && errorCount_ == 0) MainPass();
    Users.Restore();
    guard_.reset();
    input_->Close();
    if (report_) {
      report_->Close();
      // A report without errors and warnings has nothing to tell and is deleted, here and after an
      // exception.
      if (errorCount_ == 0 && warnings_ == 0) platform::DeleteFile(report_->Path());
    }
  } catch (...) {
    prePass_ = false;
    guard_.reset();
    for (auto& H : hashes_) H.reset();
    input_->Close();
    if (report_) {
      report_->Abandon();
      if (errorCount_ == 0 && warnings_ == 0) platform::DeleteFile(report_->Path());
    }
    throw;
  }
  // Without an open report there is nothing to show, so no question is asked. When there are both
  // errors and warnings, the wording for errors is used.
  if (Declined || (errorCount_ == 0 && warnings_ == 0) || !report_) return true;
  const bool Errors = errorCount_ != 0;
  const int Answer =
      Ask(Errors ? kAskReportAfterErrors : kAskReportAfterWarnings,
                           Errors ? kAskReportAfterErrorsCaption : kAskReportAfterWarningsCaption,
                           platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
  return Answer != platform::IDYES;
}
