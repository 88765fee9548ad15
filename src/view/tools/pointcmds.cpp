// The view's point entry, the polygon marker's outline written to a layer,
// the elements the plug-in layer containers hand over, and the posting of
// the pending operation.
#include <cstdint>
#include <memory>
#include <utility>

#include "foundation/errors.h"
#include "foundation/geometry/polygon.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/undo.h"
#include "objects/kinds/layerline.h"
#include "objects/kinds/point.h"
#include "objects/saverecord.h"
#include "platform/gui/forms/dialogs.h"
#include "view/snap/latch.h"
#include "view/core/tvview.h"
#include "view/core/viewhost.h"

namespace {

constexpr const char* kEnterPointHint = "Wprowadź punkt";
constexpr const char* kUndoAddName = "Dodanie";
constexpr const char* kSaveMarkerUndoName = "Zapis markera na warstwę";
constexpr const char* kPointNoActiveLayer = "Brak warstwy aktywnej";
// The point tool's own box for a sublayer released meanwhile.
constexpr const char* kNoActiveLayerBox = "Brak aktywnej warstwy";
constexpr const char* kPointErrorCaption = "Blad";
constexpr const char* kTooFewMarkerPoints = "Obrys markera musi mieć co najmniej 3 punkty";
constexpr const char* kAddNoSublayer = "TTvView.AddToWarstwa: Brak warstwy aktywnej";
constexpr const char* kAddWrongKind = "TTvView.AddToWarstwa: Zły typ";
// Byte 2 of a save record: the kind of sublayer the element belongs to.
constexpr std::uint8_t kRecordLineSublayer = 2;

}  // namespace

void TTvView::CmdEnterPoint() {
  if (ActiveLine == nullptr) throw ETvError(TolvikaErrorCode::NoActiveLayer);
  auto tool = std::make_unique<TLWskPunktKrzyz>(0, [this](TKrzyz* Sender) {
    if (ActiveLine == nullptr) {
      platform::MessageBox(kNoActiveLayerBox, kPointErrorCaption, platform::MB_OK);
      return true;
    }
    auto& latch = dynamic_cast<TLatchKrzyz&>(*Sender);
    TLatchEntry entry;
    latch.GetPrevEntry(entry);
    TPodwarstwaLiniowa& sublayer = *ActiveLine;
    auto point = std::make_unique<TPunkt>(XY(entry));
    point->Position.Z = entry.Z;
    point->SetIdent(ViewServices().ActiveSurveyDocument());
    sublayer.AddObject(point.get());
    TPunkt* stored = point.release();
    RedrawPodwarstwa(TGrObjItem{stored, &sublayer});
    GetUndoManager()->Add(std::make_unique<TUndoOperation>(kUndoAdd, nullptr, stored, &sublayer, kUndoAddName));
    return false;
  });
  tool->SetHint(kEnterPointHint);
  tool->SetOption(ActiveLine->Is3D());
  SetKrzyz(std::move(tool));
}

void TTvView::CmdSaveMarkerToLayer(const TRealPointsList& Points) {
  if (ActiveLine == nullptr) throw ETvError(kPointNoActiveLayer);
  // Fewer than three points outline nothing: a closing line of two points
  // would only double the first one.
  if (Points.Count() < 3) throw ETvError(kTooFewMarkerPoints);
  TPodwarstwaLiniowa& sublayer = *ActiveLine;
  const std::uint32_t stamp = ViewServices().ActiveSurveyDocument();
  auto group = std::make_unique<TBlockUndoOperation>(kSaveMarkerUndoName);
  const std::int32_t n = Points.Count();
  try {
    for (std::int32_t i = 0; i < n; ++i) {
      // The last line closes the outline back to the first point.
      auto line = std::make_unique<TDefSpecLinia>(Points.GetPoint(i), Points.GetPoint((i + 1) % n));
      line->SetIdent(stamp);
      // The item holds the line from here, so a failing addition frees it.
      auto item = std::make_unique<TUndoOperationItem>(kUndoAdd, nullptr, line.get(), &sublayer);
      line.release();
      sublayer.AddObject(item->NewObject());
      group->Add(std::move(item));
    }
  } catch (...) {
    // The lines added so far leave the sublayer before the group that
    // holds them goes.
    group->Undo();
    group.reset();
    throw;
  }
  GetUndoManager()->Add(std::move(group));
  QueueRedraw(&sublayer);
}

void TTvView::AddToWarstwa(TPodwarstwa* Sublayer, const ObjectSaveRecord& Record) {
  const std::uint8_t kind = Record.GetByte(kRecSublayer);
  if (Sublayer == nullptr) {
    Sublayer = kind == kRecordLineSublayer ? static_cast<TPodwarstwa*>(ActiveLine)
                                           : static_cast<TPodwarstwa*>(ActiveText);
    if (Sublayer == nullptr) throw EInternalError(kAddNoSublayer);
  }
  if ((Sublayer->GetTypeMask() & kind & 3) == 0) throw EInternalError(kAddWrongKind);
  Sublayer->CreateNewFromRecord(Record);
}

void TTvView::PostPendingOperation() {
  if (PendingOperation) Document().PostDeferred(std::move(PendingOperation));
}
