/*
 * Streams the records of one sublayer from its layer file into a text file, one line a record.
 * Export runs the loop and hands each accepted record to ExportLinear or ExportText, which pick a
 * writer by kind; the writer builds line_ and EmitLine sends it out and empties it. The derived
 * exporter replaces the writers and the prefix but keeps the loop and the dispatch. Its writers
 * depend on threeD_, which Export sets from the sublayer header before the first record.
 */
#include "exchange/sublayer/exporter.h"

#include <algorithm>

#include "exchange/sublayer/exchangefile.h"
#include "exchange/sublayer/exchangeui.h"
#include "exchange/sublayer/sessions.h"
#include "exchange/text/sublayertext.h"
#include "foundation/errors.h"
#include "foundation/geometry/clip.h"
#include "layers/store/layerapi.h"
#include "layers/store/dberrors.h"
#include "objects/saverecord.h"
#include "shell/document/cadastral.h"

// Decimals outside 0 to 6 are pulled to the nearer bound, so 9 gives 6.
TSubLayerExporter::TSubLayerExporter(const TExchangeTarget& Sublayer, const TClip* Area, const std::string& FileName,
                                     int Decimals, TExchangeUi& Ui)
    : decimals_(std::clamp(Decimals, 0, 6)), sublayer_(Sublayer), area_(Area), ui_(Ui) {
  // With "*" out_ stays null, and Export raises unless SetOutput has been called before it.
  if (FileName != "*") {
    ownOut_ = std::make_unique<TExchangeOutFile>(FileName);
    out_ = ownOut_.get();
  }
}

TSubLayerExporter::~TSubLayerExporter() = default;

void TSubLayerExporter::EmitLine() {
  out_->WriteLine(line_);
  line_.clear();
}

void TSubLayerExporter::ExportLinear(const ObjectSaveRecord& Rec) {
  // Only the low three bits choose the writer: a kind byte of 10 gives 10 & 7 = 2, a circle.
  switch (Rec.GetKindByte() & 7) {
    case 0:
      WriteLine(Rec);
      break;
    case 1:
      WriteArc(Rec);
      break;
    case 2:
      WriteCircle(Rec);
      break;
    default:
      break;
  }
}

void TSubLayerExporter::ExportText(const ObjectSaveRecord& Rec) {
  switch (Rec.GetKindByte() & 7) {
    case 0:
    case 2:
      WriteText(Rec);
      break;
    case 1:
    case 3:
      WriteText2(Rec);
      break;
    case 4:
      WriteSymbol(Rec);
      break;
    default:
      break;
  }
}

void TSubLayerExporter::WriteLine(const ObjectSaveRecord& Rec) {
  WritePlainLine(line_, Rec, decimals_);
  EmitLine();
}

void TSubLayerExporter::WriteCircle(const ObjectSaveRecord& Rec) {
  WritePlainCircle(line_, Rec, decimals_);
  EmitLine();
}

void TSubLayerExporter::WriteArc(const ObjectSaveRecord& Rec) {
  WritePlainArc(line_, Rec, decimals_);
  EmitLine();
}

void TSubLayerExporter::WriteText(const ObjectSaveRecord& Rec) {
  WritePlainText(line_, Rec, decimals_);
  EmitLine();
}

// The call is virtual, so a class that overrides only WriteText receives these records too.
void TSubLayerExporter::WriteText2(const ObjectSaveRecord& Rec) { WriteText(Rec); }

void TSubLayerExporter::WriteSymbol(const ObjectSaveRecord& Rec) {
  WritePlainSymbol(line_, Rec, decimals_);
  EmitLine();
}

std::string TSubLayerExporter::KindPrefix(int) { return {}; }

void TSubLayerExporter::Export() {
  written_ = 0;
  if (!out_) throw EInternalError("TSubLayerExporter.Export: no output file");
  if (ownOut_ && !ownOut_->Create()) {
    ui_.Error(kCannotCreateFile + ownOut_->Path());
    return;
  }
  try {
    // Changes held in memory must reach the layer file first, because the records are read from
    // there.
    if (sublayer_.Save) sublayer_.Save();
    const bool Linear = sublayer_.Linear;
    TLayerStore& Store = *sublayer_.Store;
    TLayerSession Layer(Store, sublayer_.Layer);
    Layer.Open(true);
    TWarstwaHeader Header;
    Store.ReadPodwarstwaHeader(sublayer_.Layer, sublayer_.Number, Header);
    threeD_ = SublayerDimension(Header) != 0;
    // The live count is the bar's maximum; a negative one is taken as 0.
    TProgressSession Progress(ui_, kExportProgress, std::max<std::int64_t>(Header.Live, 0));

    ObjectSaveRecord Rec;
    int Rc = 0;
    if (area_) {
      const TRealRect B = area_->GetBounds();
      // The bounds may run either way, so each pair is sorted: Top 50 and Bottom 10 give the range
      // 10 to 50.
      TLayerRect R{std::min(B.Left, B.Right), std::min(B.Top, B.Bottom), std::max(B.Left, B.Right),
                   std::max(B.Top, B.Bottom)};
      Rc = DBInt::SeekFirst(Store, sublayer_.Layer, R, Rec);
    } else {
      Rc = DBInt::ReadCurrent(Store, sublayer_.Layer, Rec);
    }
    while (Rc == kDBOk) {
      // The reads are not limited to one sublayer, so the number is compared for each record; the
      // rectangle only preselects, and AcceptsRecord makes the final choice.
      if (Rec.GetSublayer() == static_cast<std::uint8_t>(sublayer_.Number) &&
          (!area_ || area_->AcceptsRecord(Rec, sublayer_.TypeMask))) {
        // Position moves at 0, 100, 200 and so on; skipped records do not count, so with an area
        // the bar may stop short of its maximum.
        if (written_ % 100 == 0) ui_.ProgressPosition(written_);
        if (Linear) {
          ExportLinear(Rec);
        } else {
          ExportText(Rec);
        }
        ++written_;
      }
      // The reader fills only the fields of a record's kind.
      Rec.Clear();
      // Reading goes on in the way it began: ReadNext after SeekFirst, ReadRecord after
      // ReadCurrent.
      Rc = area_ ? DBInt::ReadNext(Store, sublayer_.Layer, Rec) : DBInt::ReadRecord(Store, sublayer_.Layer, Rec);
    }
    Layer.Close();
    // Closing inside the try block matters: the last buffered lines are written here, and a
    // failure must still delete the file.
    if (ownOut_) ownOut_->Close();
  } catch (...) {
    // A partial file must not pass for a finished export.
    if (ownOut_) {
      // The file is closed before it is deleted. An output supplied through SetOutput is left to
      // its owner.
      ownOut_->Abandon();
      platform::DeleteFile(ownOut_->Path());
    }
    throw;
  }
}

TSubLayerExporter2::TSubLayerExporter2(const TExchangeTarget& Sublayer, const TClip* Area, bool DosCompatible,
                                       const std::string& FileName, int Decimals, TOperatServiceI* DocumentService,
                                       TExchangeUi& Ui)
    : TSubLayerExporter(Sublayer, Area, FileName, Decimals, Ui), dos_(DosCompatible), documents_(DocumentService) {}

// The answer for lines holds only once Export has read the header, as threeD_ is false until then.
std::string TSubLayerExporter2::KindPrefix(int Kind) {
  switch (Kind) {
    case 0:
      return threeD_ ? "3 " : "0 ";
    case 1:
      return "1 ";
    case 2:
      return "2 ";
    default:
      return {};
  }
}

std::string TSubLayerExporter2::DocRef(const ObjectSaveRecord& Rec) {
  // The DOS-compatible form is tested first, so it gets an empty reference even when a service is
  // present.
  if (dos_) return {};
  if (!documents_) return "_";
  return documents_->OperatRefText(static_cast<int>(Rec.GetIdentifier()));
}

void TSubLayerExporter2::WriteLine(const ObjectSaveRecord& Rec) {
  WriteCurrentLine(line_, Rec, KindPrefix(0), TCurrentFormat{decimals_, dos_, threeD_}, DocRef(Rec));
  EmitLine();
}

void TSubLayerExporter2::WriteCircle(const ObjectSaveRecord& Rec) {
  WriteCurrentCircle(line_, Rec, KindPrefix(2), TCurrentFormat{decimals_, dos_, threeD_}, DocRef(Rec));
  EmitLine();
}

void TSubLayerExporter2::WriteArc(const ObjectSaveRecord& Rec) {
  WriteCurrentArc(line_, Rec, KindPrefix(1), TCurrentFormat{decimals_, dos_, threeD_}, DocRef(Rec));
  EmitLine();
}

void TSubLayerExporter2::WriteText(const ObjectSaveRecord& Rec) {
  // Kind 255 has no case in KindPrefix, so texts and symbols begin without a prefix unless a
  // derived class supplies one.
  WriteCurrentText(line_, Rec, KindPrefix(255), TCurrentFormat{decimals_, dos_, threeD_}, DocRef(Rec));
  EmitLine();
}

void TSubLayerExporter2::WriteText2(const ObjectSaveRecord& Rec) {
  WriteCurrentText2(line_, Rec, KindPrefix(255), TCurrentFormat{decimals_, dos_, threeD_}, DocRef(Rec));
  EmitLine();
}

void TSubLayerExporter2::WriteSymbol(const ObjectSaveRecord& Rec) {
  WriteCurrentSymbol(line_, Rec, KindPrefix(255), TCurrentFormat{decimals_, dos_, threeD_}, DocRef(Rec));
  EmitLine();
}
