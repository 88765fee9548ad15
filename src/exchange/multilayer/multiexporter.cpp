/*
 * Export frames the file and calls ExportLayer for each descriptor, which writes one block from
 * one layer file. ExportLayer first reads the sublayer headers for the progress total and the
 * layer code, then picks a way to read the records and passes those wanted to the base class's
 * ExportLinear or ExportText. The two prefix fields carry the current record's marks to
 * KindPrefix, so they must be set before each of those calls.
 */
#include "exchange/multilayer/multiexporter.h"

#include <algorithm>
#include <memory>

#include "exchange/multilayer/eidescr.h"
#include "exchange/sublayer/exchangefile.h"
#include "exchange/sublayer/exchangeui.h"
#include "exchange/sublayer/sessions.h"
#include "exchange/text/multilayerlines.h"
#include "foundation/errors.h"
#include "foundation/geometry/clip.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerapi.h"
#include "layers/store/layerquery.h"
#include "layers/tree/layernode.h"
#include "layers/tree/layertree.h"
#include "objects/saverecord.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"

TMultiLayerExporter::TMultiLayerExporter(std::vector<TEIDescr*> Descriptors, const TClip* Area, bool DosCompatible,
                                         const std::string& FileName, int Decimals, int ExportType,
                                         std::uint32_t Date, TOperatServiceI* DocumentService, TExchangeUi& Ui)
    : TSubLayerExporter2(TExchangeTarget{}, Area, DosCompatible, FileName, Decimals, DocumentService, Ui),
      descriptors_(std::move(Descriptors)),
      exportType_(ExportType),
      date_(Date) {}

std::string TMultiLayerExporter::KindPrefix(int) { return archivePrefix_ + sublayerPrefix_; }

void TMultiLayerExporter::Export() {
  if (Output() == nullptr) throw EInternalError("TMultiLayerExporter.Export: no output file");
  TExchangeOutFile& Out = *Output();
  // A file that cannot be created is told to the user and ends the export without an exception;
  // there is nothing to delete yet.
  if (!Out.Create()) {
    ui_.Error(kCannotCreateFile + Out.Path());
    return;
  }
  try {
    TProgressSession Progress(ui_, "", 0);
    // Types 0 and 3 write no type line, and the importer takes a file without one as type 0.
    if (exportType_ == kExchangeForModify || exportType_ == kExchangeModifying)
      Out.WriteLine(ExportTypeLine(exportType_));
    Out.WriteLine(kBlocksStart);
    for (TEIDescr* D : descriptors_) ExportLayer(*D);
    Out.Close();
  } catch (...) {
    // A partial file must not pass for a finished export.
    Out.Abandon();
    platform::DeleteFile(Out.Path());
    throw;
  }
}

void TMultiLayerExporter::ExportLayer(TEIDescr& D) {
  TExchangeOutFile& Out = *Output();
  TWarstwa& L = *D.Layer;
  TLayerStore& Store = *L.Store;
  const bool Linear = D.IsLineLayer();
  TLayerSession Session(Store, L.FileHandle);
  Session.Open(true);

  std::int64_t Total = 0;
  bool AllThreeD = true;
  for (int S = 0; S < D.SublayerCount; ++S) {
    if (D.Map[static_cast<std::size_t>(S)] < 0) continue;
    TWarstwaHeader H;
    Store.ReadPodwarstwaHeader(L.FileHandle, S, H);
    // The live counts ignore the area and the query, so the total is only an estimate for the
    // progress window.
    Total += std::max<std::int64_t>(H.Live, 0);
    if (SublayerDimension(H) == 0) AllThreeD = false;
  }
  // The layer code holds for the whole block, so one exchanged sublayer of dimension 0 makes every
  // line of it two-dimensional. Sublayers not exchanged have no say.
  threeD_ = Linear && AllThreeD;
  ui_.ProgressPosition(0);
  ui_.ProgressStart("Eksport: " + D.Name, Total);
  Out.WriteLine(platform::Utf8ToCp1250(D.NameInFile) + " " +
                std::to_string(LayerCodeFor(Linear, threeD_, exportType_ == kExchangeModifying)));

  TLayerRect Rect;
  if (area_ != nullptr) {
    const TRealRect B = area_->GetBounds();
    // The bounds may come with their sides in either order; the search rectangle gets the smaller
    // value first.
    Rect = TLayerRect{std::min(B.Left, B.Right), std::min(B.Top, B.Bottom), std::max(B.Left, B.Right),
                      std::max(B.Top, B.Bottom)};
  }
  std::unique_ptr<TWarQuery> Query;
  // Types 0 and 1 leave Query null and read the current records directly. The read that starts the
  // loop and the one that continues it must choose their branch by the same test, Query first and
  // then the area.
  if (exportType_ == kExchangeModifying) {
    Query = area_ ? std::make_unique<TUserRectQuery>(kModificationUser, Rect)
                  : std::make_unique<TUserQuery>(kModificationUser);
  } else if (exportType_ == kExchangeOnDate) {
    Query = area_ ? std::make_unique<TStanNaDzienRectQuery>(date_, Rect) : std::make_unique<TStanNaDzienQuery>(date_);
  }
  ObjectSaveRecord Rec;
  int Rc = Query    ? DBInt::SeekRecord(Store, L.FileHandle, Query.get(), Rec)
           : area_ ? DBInt::SeekFirst(Store, L.FileHandle, Rect, Rec)
                   : DBInt::ReadCurrent(Store, L.FileHandle, Rec);
  const std::uint32_t Mask = Linear ? kMaskLine : kMaskText;
  std::int64_t Written = 0;
  while (Rc == kDBOk) {
    const std::size_t S = Rec.GetSublayer();
    // The rectangle only narrows the search; AcceptsRecord decides by the area's own shape. Map's
    // size is tested before it is indexed with the record's sublayer.
    if (S < D.Map.size() && D.Map[S] >= 0 && (area_ == nullptr || area_->AcceptsRecord(Rec, Mask))) {
      if (Written % 100 == 0) ui_.ProgressPosition(Written);
      // For a sublayer numbered 3 in the file, a type 2 export puts "0 3 " before an archived
      // element and "1 3 " before a current one; other types put "3 ".
      sublayerPrefix_ = std::to_string(D.Map[S]) + " ";
      archivePrefix_ = exportType_ != kExchangeModifying ? "" : Rec.IsArchived() ? "0 " : "1 ";
      if (Linear) {
        ExportLinear(Rec);
      } else {
        ExportText(Rec);
      }
      ++Written;
    }
    Rc = Query    ? DBInt::ReadRecordAtSeek(Store, L.FileHandle, Rec)
         : area_ ? DBInt::ReadNext(Store, L.FileHandle, Rec)
                 : DBInt::ReadRecord(Store, L.FileHandle, Rec);
  }
  Out.WriteLine(kBlockEnd);
  Session.Close();
}
