/*
 * Turns the elements of one layer into numbered text lines and such lines back into records of the
 * layer file. The exporter fixes the layer's code when it is built, then puts the object and
 * sublayer numbers before the fields that the base writes. The importer opens the layer and fills
 * the hashes in its constructor, so each line can be parsed, matched and added with no further
 * set-up. Its parsing methods signal a bad line through the shared error count, not through their
 * result.
 */
#include "exchange/objectlayer/objectlayer.h"

#include <algorithm>

#include "exchange/multilayer/sublayerhashes.h"
#include "exchange/sublayer/exchangefile.h"
#include "exchange/sublayer/sessions.h"
#include "exchange/text/elemhash.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerapi.h"
#include "layers/tree/layertree.h"
#include "objects/saverecord.h"
#include "platform/files/codepage.h"

// --- Exporter ---

TObjectLayerExporter::TObjectLayerExporter(TWarstwa& Layer, bool DosCompatible, TExchangeOutFile& Output,
                                           int Decimals, TOperatServiceI* DocumentService, TExchangeUi& Ui)
    : TSubLayerExporter2(TExchangeTarget{}, nullptr, DosCompatible, "*", Decimals, DocumentService, Ui),
      lineLayer_(Layer.Kind == 1) {
  SetOutput(&Output);
  threeD_ = false;
  if (!lineLayer_) return;
  TLayerStore& Store = *Layer.Store;
  TLayerSession Session(Store, Layer.FileHandle);
  Session.Open(true);
  TMainWarstwaHeader Main;
  Store.ReadWarstwaHeader(Layer.FileHandle, Main);
  // The code describes the whole layer, so a single sublayer of dimension 0 makes every element go
  // out without Z. Highest is a sublayer number, not a count, hence the inclusive bound.
  bool All = true;
  for (int S = 0; S <= Main.Highest; ++S) {
    TWarstwaHeader H;
    Store.ReadPodwarstwaHeader(Layer.FileHandle, S, H);
    if (SublayerDimension(H) == 0) All = false;
  }
  Session.Close();
  threeD_ = All;
}

std::string TObjectLayerExporter::ImportModeText() const {
  return std::to_string(LayerCodeFor(lineLayer_, threeD_, false));
}

std::string TObjectLayerExporter::KindPrefix(int) { return prefix_; }

void TObjectLayerExporter::WriteElement(std::int32_t ObjectNumber, const ObjectSaveRecord& Rec) {
  // Must be set before the export call, since the base gets it through KindPrefix. Object 17 in
  // sublayer 3 gives "17 3 ".
  prefix_ = std::to_string(ObjectNumber) + " " + std::to_string(Rec.GetSublayer()) + " ";
  if (lineLayer_) {
    ExportLinear(Rec);
  } else {
    ExportText(Rec);
  }
}

// --- Importer ---

namespace {

// The report's line of a code, as the sublayer importers write it.
const char* ReportTextOf(int Code) {
  switch (Code) {
    case kParseMalformed:
      return kReportMalformed;
    case kParseBadText:
      return kReportBadText;
    case kParseWrongLinearKind:
      return kReportWrongKind;
    case kParseMissingZ:
      return kReportMissingZ;
    case 6:
      return kReportNoSublayer;
    case 7:
      return kReportBadImportKind;
    default:
      return nullptr;
  }
}

}  // namespace

TObjectLayerImporter::TObjectLayerImporter(TWarstwa& Layer, std::int32_t ImportCode, TExchangeOutFile& Report,
                                           bool SkipExisting, bool UpdateExisting, const TExtent& Extent,
                                           const std::vector<std::int64_t>& LineCounts, std::int32_t ActiveDocument,
                                           std::int32_t RoundingMultiplier, TOperatServiceI* DocumentService,
                                           bool TakeDocuments, bool PrePass, TExchangeUi& Ui)
    : TSubLayerImporter2(TExchangeTarget{}, "", "*", SkipExisting, UpdateExisting, ActiveDocument,
                         RoundingMultiplier, DocumentService, TakeDocuments, Ui),
      layer_(Layer),
      reportOut_(Report),
      code_(DecodeLayerCode(ImportCode)) {
  prePass_ = PrePass;
  TLayerStore& Store = *Layer.Store;
  session_ = std::make_unique<TLayerSession>(Store, Layer.FileHandle);
  session_->Open(false);
  TMainWarstwaHeader Main;
  Store.ReadWarstwaHeader(Layer.FileHandle, Main);
  sublayerCount_ = Main.Highest + 1;
  for (int S = 0; S < sublayerCount_; ++S) {
    TWarstwaHeader H;
    Store.ReadPodwarstwaHeader(Layer.FileHandle, S, H);
    // Z is expected only in sublayers of dimension 1 of a line layer; a text layer has 0
    // throughout.
    zOf_[static_cast<std::size_t>(S)] = Layer.Kind == 1 && SublayerDimension(H) == 1 ? 1 : 0;
  }
  if (!SkipExisting) return;
  // Counts past the layer's last sublayer are dropped, so no header is read for a sublayer the
  // layer lacks: of 5 counts for 3 sublayers, the first 3 are used.
  std::vector<std::int64_t> Lines(LineCounts.begin(),
                                  LineCounts.begin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(LineCounts.size()),
                                                                                sublayerCount_));
  BuildSublayerHashes(Store, Layer.FileHandle, Extent, Lines, rounding_, Layer.Kind == 1, hashes_);
}

TObjectLayerImporter::~TObjectLayerImporter() = default;

void TObjectLayerImporter::Report(int Code, std::string_view Line) {
  // Counted before the report is looked at, so a code without a text or a closed report still
  // marks the line as bad.
  ++errorCount_;
  const char* Text = ReportTextOf(Code);
  if (Text == nullptr || !reportOut_.IsOpen()) return;
  reportOut_.WriteLine(platform::Utf8ToCp1250(Text) + std::string(Line));
}

// Returns true even for a bad line; ParseElement finds out by comparing errorCount_ before and
// after.
bool TObjectLayerImporter::ParseFields(std::string_view Line, ObjectSaveRecord& Rec) {
  TExchangeCursor C(Line);
  lineSublayer_ = 0;
  if (!code_.Valid) {
    Report(7, Line);
    return true;
  }
  if (!C.NextInt(objectNumber_)) {
    Report(kParseMalformed, Line);
    return true;
  }
  TParseResult Result;
  if (ParseElementFields(C, code_, ctx_, zOf_, 0, Rec, lineSublayer_, Result) != kParseOk) {
    Report(Result.Code, Result.Detail);
    return true;
  }
  TakeDocument(Result, Rec);
  return true;
}

bool TObjectLayerImporter::ParseLinear(std::string_view Line, ObjectSaveRecord& Rec) { return ParseFields(Line, Rec); }

bool TObjectLayerImporter::ParseText(std::string_view Line, ObjectSaveRecord& Rec) { return ParseFields(Line, Rec); }

bool TObjectLayerImporter::ParseElement(std::string_view Line, ObjectSaveRecord& Rec, std::int32_t& ObjectNumber) {
  Rec.Clear();
  Rec.SetIdentifier(static_cast<std::uint32_t>(activeDocument_));
  objectNumber_ = 0;
  const int Before = errorCount_;
  if (code_.LineLayer) {
    ParseLinear(Line, Rec);
  } else {
    ParseText(Line, Rec);
  }
  if (errorCount_ == Before) {
    // The check must come before the cast to a byte, which would turn sublayer 256 into 0 and put
    // the element in the wrong sublayer.
    if (lineSublayer_ < 0 || lineSublayer_ >= sublayerCount_) {
      Report(6, Line);
    } else {
      Rec.SetSublayer(static_cast<std::uint8_t>(lineSublayer_));
    }
  }
  ObjectNumber = objectNumber_;
  // Covers the importer's whole life: after one bad line, every later good line gives false too.
  return errorCount_ == 0;
}

bool TObjectLayerImporter::AddElem(std::string_view Line, ObjectSaveRecord& Rec, std::int32_t& ObjectNumber,
                                   std::int32_t& ElementIndex) {
  ElementIndex = -1;
  const int Before = errorCount_;
  const bool Clean = ParseElement(Line, Rec, ObjectNumber);
  // A line that counted an error is neither added nor matched: its record
  // is not a valid element.
  if (errorCount_ != Before) return Clean;
  // From here the line itself is good, even if Clean is false because of an earlier one, and its
  // sublayer number is in range.
  TLayerStore& Store = *layer_.Store;
  // Null also for a sublayer whose line count was zero; its elements are added without a search.
  TElemHash* Hash = skipExisting_ ? hashes_[Rec.GetSublayer()].get() : nullptr;
  if (Hash != nullptr) {
    const std::int32_t Found = Hash->Lookup(Rec);
    if (Found >= 0) {
      if (updateExisting_) {
        Rec.SetIndex(static_cast<std::uint32_t>(Found));
        Store.WriteRecord(layer_.FileHandle, Found, Rec);
      }
      ElementIndex = Found;
      return Clean;
    }
  }
  ElementIndex = static_cast<std::int32_t>(Store.AddRecord(layer_.FileHandle, Rec));
  Rec.SetIndex(static_cast<std::uint32_t>(ElementIndex));
  ++added_;
  // Makes a later line with the same element find this one instead of adding it twice. The index
  // is set first because Lookup's answer is used as a record index.
  if (Hash != nullptr) Hash->Insert(Rec);
  return Clean;
}
