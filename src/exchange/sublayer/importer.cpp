#include "exchange/sublayer/importer.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <system_error>

#include "exchange/sublayer/exchangefile.h"
#include "exchange/sublayer/exchangeui.h"
#include "exchange/sublayer/sessions.h"
#include "exchange/text/elemhash.h"
#include "foundation/errors.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerapi.h"
#include "layers/store/warstwafile.h"
#include "objects/saverecord.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "shell/document/cadastral.h"

namespace {

constexpr double kExtentEmpty = 1.7e308;

// The report's text of a code, in code page 1250; null for none.
const char* ReportText(int Code) {
  switch (Code) {
    case 1:
      return kReportTooMany;
    case 2:
      return kReportMalformed;
    case 3:
      return kReportBadText;
    case 4:
      return kReportWrongKind;
    case 5:
      return kReportMissingZ;
    case 6:
      return kReportNoSublayer;
    case 7:
      return kReportBadImportKind;
    case 8:
      return kReportWrongFile;
    default:
      return nullptr;
  }
}

// Codes whose line is the message alone.
bool MessageOnly(int Code) { return Code == 1 || Code == 8; }

}  // namespace

TSubLayerImporter::TSubLayerImporter(const TExchangeTarget& Sublayer, const std::string& ImportFileName,
                                     const std::string& ReportFileName, bool SkipExisting, bool UpdateExisting,
                                     std::int32_t ActiveDocument, std::int32_t RoundingMultiplier, TExchangeUi& Ui)
    : input_(std::make_unique<TExchangeInFile>(ImportFileName)),
      reportName_(ReportFileName),
      activeDocument_(ActiveDocument),
      rounding_(RoundingMultiplier < 1 ? 1 : RoundingMultiplier),
      sublayer_(Sublayer),
      skipExisting_(SkipExisting),
      updateExisting_(SkipExisting && UpdateExisting),
      ui_(Ui) {
  if (ReportFileName != "*") report_ = std::make_unique<TExchangeOutFile>(ReportFileName);
}

TSubLayerImporter::~TSubLayerImporter() = default;

void TSubLayerImporter::ReportError(int Code, std::string_view Line) {
  ++errorCount_;
  const char* Text = ReportText(Code);
  if (!Text || !report_ || !report_->IsOpen()) return;
  std::string Out = platform::Utf8ToCp1250(Text);
  if (!MessageOnly(Code)) Out += Line;
  report_->WriteLine(Out);
}

bool TSubLayerImporter::ReportParse(const TParseResult& Result) {
  if (Result.Code == kParseOk) return false;
  ReportError(Result.Code, Result.Detail);
  return true;
}

bool TSubLayerImporter::ParseLinear(std::string_view Line, ObjectSaveRecord& Rec) {
  TParseResult Result;
  ParsePlainLinear(Line, Rec, Result);
  ReportParse(Result);
  return true;
}

bool TSubLayerImporter::ParseText(std::string_view Line, ObjectSaveRecord& Rec) {
  TParseResult Result;
  ParsePlainText(Line, Rec, Result);
  ReportParse(Result);
  return true;
}

void TSubLayerImporter::EmptyExtent() {
  minX_ = minY_ = kExtentEmpty;
  maxX_ = maxY_ = -kExtentEmpty;
}

void TSubLayerImporter::Widen(double X, double Y) {
  minX_ = std::min(minX_, X);
  maxX_ = std::max(maxX_, X);
  minY_ = std::min(minY_, Y);
  maxY_ = std::max(maxY_, Y);
}

void TSubLayerImporter::PrePass(bool IsLinear, std::int64_t& LineCount) {
  LineCount = 0;
  EmptyExtent();
  std::string_view Line;
  bool Overlong = false;
  ObjectSaveRecord Rec;
  while (input_->NextLine(Line, Overlong)) {
    ++LineCount;
    Rec.Clear();
    bool Take = true;
    if (Overlong) {
      ReportError(kParseMalformed, Line);
    } else {
      Take = IsLinear ? ParseLinear(Line, Rec) : ParseText(Line, Rec);
    }
    if (!Take) continue;
    if (errorCount_ > kImportMaxErrors) {
      ReportError(1, {});
      break;
    }
    Widen(Rec.GetDouble(kRecP1X), Rec.GetDouble(kRecP1Y));
    const int Kind = Rec.GetKindByte() & 7;
    if (IsLinear && (Kind == 0 || Kind == 1)) Widen(Rec.GetDouble(kRecP2X), Rec.GetDouble(kRecP2Y));
  }
}

void TSubLayerImporter::BuildHash(std::int64_t Capacity) {
  hash_ = std::make_unique<TElemHash>(Capacity, rounding_, sublayer_.Linear);
  TLayerStore& Store = *sublayer_.Store;
  const bool All = minX_ == 0 && maxX_ == 0 && minY_ == 0 && maxY_ == 0;
  ObjectSaveRecord Rec;
  int Rc = 0;
  if (All) {
    Rc = DBInt::ReadCurrent(Store, sublayer_.Layer, Rec);
  } else {
    Rc = DBInt::SeekFirst(Store, sublayer_.Layer, TLayerRect{minX_ - 1.0, minY_ - 1.0, maxX_ + 1.0, maxY_ + 1.0}, Rec);
  }
  while (Rc == kDBOk) {
    if (Rec.GetSublayer() == static_cast<std::uint8_t>(sublayer_.Number)) {
      FindElem(Rec, kFindInsert);
      if (static_cast<std::int64_t>(hash_->Count()) > elementLimit_) throw EHashTableOverflow(kHashOverflowMessage);
    }
    Rec.Clear();
    Rc = All ? DBInt::ReadRecord(Store, sublayer_.Layer, Rec) : DBInt::ReadNext(Store, sublayer_.Layer, Rec);
  }
}

std::int32_t TSubLayerImporter::FindElem(const ObjectSaveRecord& Rec, int Mode) {
  if (!hash_) return -1;
  switch (Mode) {
    case kFindInsert:
      hash_->Insert(Rec);
      return static_cast<std::int32_t>(Rec.GetIndex());
    case kFindTake:
      return hash_->Take(Rec);
    default:
      return hash_->Lookup(Rec);
  }
}

void TSubLayerImporter::ImportLines(bool IsLinear) {
  if (!input_->Open()) {
    const std::uint32_t Code = platform::LastError();
    throw EInOutError(kCannotOpenFile + input_->Path(), static_cast<int>(Code));
  }
  TLayerStore& Store = *sublayer_.Store;
  lineNumber_ = 0;
  std::string_view Line;
  bool Overlong = false;
  ObjectSaveRecord Rec;
  // The adds of the pass are written in large writes; a write that fails
  // drops the records it held, which then do not count as added.
  TBulkAddScope Bulk(Store, sublayer_.Layer);
  // The lines of the elements added and not written yet, oldest first: a
  // failed write drops them, and the first of them is where the import
  // stopped.
  std::deque<std::int64_t> HeldLines;
  auto Added = [&] {
    ++added_;
    HeldLines.push_back(lineNumber_);
    while (static_cast<std::int64_t>(HeldLines.size()) > Bulk.Held()) HeldLines.pop_front();
  };
  try {
    while (input_->NextLine(Line, Overlong)) {
      ++lineNumber_;
      if (lineNumber_ % 200 == 0) ui_.ProgressPosition(lineNumber_);
      Rec.Clear();
      Rec.SetSublayer(static_cast<std::uint8_t>(sublayer_.Number));
      Rec.SetIdentifier(static_cast<std::uint32_t>(activeDocument_));
      const int Before = errorCount_;
      bool Take = true;
      if (Overlong) {
        ReportError(kParseMalformed, Line);
      } else {
        Take = IsLinear ? ParseLinear(Line, Rec) : ParseText(Line, Rec);
      }
      // A line that does not parse now (the file changed since the
      // pre-pass) is reported and not written.
      if (!Take || errorCount_ != Before) continue;
      if (!skipExisting_) {
        Store.AddRecord(sublayer_.Layer, Rec);
        Added();
        continue;
      }
      const std::int32_t Found = FindElem(Rec, kFindLookup);
      if (Found < 0) {
        Rec.SetIndex(static_cast<std::uint32_t>(Store.AddRecord(sublayer_.Layer, Rec)));
        Added();
        FindElem(Rec, kFindInsert);
      } else if (updateExisting_) {
        Rec.SetIndex(static_cast<std::uint32_t>(Found));
        Store.WriteRecord(sublayer_.Layer, Found, Rec);
      }
    }
    Bulk.End();
  } catch (Exception& E) {
    // What is held is written before the count is told.
    Bulk.Abandon();
    const std::int64_t Dropped = Bulk.Dropped();
    const std::int64_t Line = Dropped > 0 && !HeldLines.empty() ? HeldLines.front() : lineNumber_;
    added_ -= Dropped;
    char Where[160];
    std::snprintf(Where, sizeof Where, kImportStoppedAt, static_cast<long long>(Line),
                  static_cast<long long>(added_));
    E.SetMessage(E.Message() + "\n" + Where);
    throw;
  }
}

bool TSubLayerImporter::OpenInputAndReport() {
  if (!input_->Open()) {
    ui_.Error(kCannotOpenFile + input_->Path());
    return false;
  }
  if (report_ && !report_->Create()) {
    input_->Close();
    ui_.Error(kCannotCreateFile + report_->Path());
    return false;
  }
  return true;
}

bool TSubLayerImporter::Import() {
  errorCount_ = 0;
  added_ = 0;
  hash_.reset();
  if (!OpenInputAndReport()) return true;
  try {
    const bool IsLinear = sublayer_.Linear;
    TLayerStore& Store = *sublayer_.Store;
    TLayerSession Layer(Store, sublayer_.Layer);
    Layer.Open(false);
    TWarstwaHeader Header;
    Store.ReadPodwarstwaHeader(sublayer_.Layer, sublayer_.Number, Header);
    // The header's count sizes the hash: a damaged one cannot ask for more
    // slots than the file has records.
    // (The name as the catalogue gives it may differ in case and separators
    // from the name on disk.)
    const std::int64_t FileSize = platform::FileSizeByName(platform::ResolvePath(sublayer_.Layer->Path()));
    const std::int64_t InFile =
        FileSize < 0 ? 0 : FileSize / std::max<std::int64_t>(sublayer_.Layer->RecordSize(), 1);
    const std::int64_t Count = std::min<std::int64_t>(std::max<std::int64_t>(Header.Live, 0), InFile);
    ctx_.ZRequired = SublayerDimension(Header) == 1;
    {
      TProgressSession Progress(ui_, kImportProgress, 0);
      std::int64_t Lines = 0;
      prePass_ = true;
      PrePass(IsLinear, Lines);
      prePass_ = false;
      ui_.ProgressStart(kImportProgress, Lines);
      if (errorCount_ == 0 && skipExisting_) {
        elementLimit_ = Count + 100;
        BuildHash(Count + 100 + Lines);
      }
      if (errorCount_ == 0) ImportLines(IsLinear);
    }
    Layer.Close();
    input_->Close();
    if (report_) {
      report_->Close();
      if (errorCount_ == 0) platform::DeleteFile(report_->Path());
    }
  } catch (...) {
    prePass_ = false;
    input_->Close();
    if (report_) {
      report_->Abandon();
      if (errorCount_ == 0) platform::DeleteFile(report_->Path());
    }
    throw;
  }
  return errorCount_ == 0;
}

TSubLayerImporter2::TSubLayerImporter2(const TExchangeTarget& Sublayer, const std::string& ImportFileName,
                                       const std::string& ReportFileName, bool SkipExisting, bool UpdateExisting,
                                       std::int32_t ActiveDocument, std::int32_t RoundingMultiplier,
                                       TOperatServiceI* DocumentService, bool TakeDocuments, TExchangeUi& Ui)
    : TSubLayerImporter(Sublayer, ImportFileName, ReportFileName, SkipExisting, UpdateExisting, ActiveDocument,
                        RoundingMultiplier, Ui),
      takeDocuments_(TakeDocuments),
      documents_(DocumentService) {
  ctx_.TakeDocuments = TakeDocuments;
}

void TSubLayerImporter2::TakeDocument(const TParseResult& Result, ObjectSaveRecord& Rec) {
  if (!takeDocuments_ || prePass_ || Result.DocRef.empty() || !documents_) return;
  Rec.SetIdentifier(static_cast<std::uint32_t>(documents_->FindOrAddOperatByRef(std::string(Result.DocRef))));
}

bool TSubLayerImporter2::ParseLinear(std::string_view Line, ObjectSaveRecord& Rec) {
  TParseResult Result;
  ParseCurrentLinear(Line, ctx_, Rec, Result);
  if (!ReportParse(Result)) TakeDocument(Result, Rec);
  return true;
}

bool TSubLayerImporter2::ParseText(std::string_view Line, ObjectSaveRecord& Rec) {
  TParseResult Result;
  ParseCurrentText(Line, ctx_, Rec, Result);
  if (!ReportParse(Result)) TakeDocument(Result, Rec);
  return true;
}
