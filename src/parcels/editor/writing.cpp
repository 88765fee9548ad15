#include "parcels/editor/writing.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsview.h"
#include "cadbase/database.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/services/changescope.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "foundation/containers/objlist.h"
#include "parcels/editor/closing.h"
#include "parcels/editor/editview.h"
#include "parcels/editor/etobject.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "shell/document/cadastral.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace writing {

constexpr char kDeletingPhase[] = "Usuwanie działek...";
constexpr char kWritingPhase[] = "Dodawanie i modyfikacja działek...";
constexpr char kConnectionsPhase[] = "Aktualizacja połączeń...";
constexpr char kErrorCaption[] = "Błąd";
constexpr unsigned kStopBox = platform::MB_OK | platform::MB_ICONERROR;

// What the parcels service's results mean to the user.
constexpr char kNumberExists[] = "Działka o takim numerze już istnieje";
constexpr char kNumberLocked[] = "Działka o takim numerze została wcześniej zablokowana";
constexpr char kRingPointMissing[] = "Brak w bazie punktu granicy działki";
constexpr char kOldRingUnreadable[] = "Nie można odczytać granicy działki zapisanej w bazie";

using namespace editstate;

// The progress position is set at every tenth step.
constexpr std::int32_t kProgressStep = 10;
// The ring list's first capacity.
constexpr std::size_t kRingCapacity = 100;

// The first failure of a write: the parcel being written (empty: none in
// particular) and what went wrong.
struct TFailure {
  std::string Number;
  std::string Message;
};

std::string ResultText(int Result) {
  switch (Result) {
    case kLotNumberExists: return kNumberExists;
    case kLotNumberLocked: return kNumberLocked;
    case kLotRingPointMissing: return kRingPointMissing;
    case kLotOldRingUnreadable: return kOldRingUnreadable;
    default: return kChangeWriteFailedText;
  }
}

void ShowFailure(const TFailure& Failure) {
  const std::string text =
      Failure.Number.empty() ? Failure.Message : "Działka " + Failure.Number + ": " + Failure.Message;
  platform::MessageBox(text, kErrorCaption, kStopBox);
}

// The survey document the records are stamped with: the view's active one
// (0 when the view has no document service or the document base is closed).
std::uint32_t ActiveDocument(TLotsDB& Group) {
  TOperatServiceI* documents = Group.View().SurveyDocuments();
  const int active = documents != nullptr ? documents->GetActiveOperat() : 0;
  return active > 0 ? static_cast<std::uint32_t>(active) : 0;
}

bool InEditSet(const TETObject& Editor, std::int32_t Lot) {
  return Lot >= 0 && Lot < Editor.EditLots.BitCount() && Editor.EditLots.Get(Lot) != 0;
}

// The ring of closing parcel K as point indices (first repeated at the
// end); false when the closing data does not describe one within the lists.
bool RingOf(const TCloseData& Data, std::size_t K, std::int32_t PointCount, std::vector<std::int32_t>& Ring) {
  Ring.clear();
  if (K >= Data.RingStarts.size()) return false;
  const std::int32_t start = Data.RingStarts[K];
  const std::int32_t end = K + 1 < Data.RingStarts.size() ? Data.RingStarts[K + 1]
                                                          : static_cast<std::int32_t>(Data.RingPoints.size());
  if (start < 0 || end < start || static_cast<std::size_t>(end) > Data.RingPoints.size()) return false;
  for (std::int32_t i = start; i < end; ++i) {
    const std::int32_t point = Data.RingPoints[static_cast<std::size_t>(i)];
    if (point < 0 || point >= PointCount) return false;
    Ring.push_back(point);
  }
  return true;
}

// The base part of the write: archiving, then adding and rewriting,
// inside the caller's guard and transaction. True when every parcel went
// in; Failure tells the first that did not. Each parcel written is marked
// so at once: a later failure leaves it written.
class TBaseWriter {
 public:
  TBaseWriter(TETObject& Editor, const TCloseData& Data, std::uint32_t Document)
      : Group(Editor.Group()), Data(Data), Document(Document) {}

  bool Run(TProgressWnd& Progress, TFailure& Failure) {
    return Archive(Progress, Failure) && Write(Progress, Failure);
  }

  // The number of the parcel being written (empty between parcels).
  std::string Current;

 private:
  TObjList& Lots() const { return *Group.LoadedLots(); }
  TMLot& Lot(std::int32_t I) const { return *Lots().ItemAs<TMLot>(I); }

  bool Fail(TFailure& Failure, std::string Message) {
    Failure.Number = Current;
    Failure.Message = std::move(Message);
    return false;
  }

  bool Archive(TProgressWnd& Progress, TFailure& Failure) {
    TLotsService& service = Group.LotsService();
    Progress.Reset(kDeletingPhase, Lots().Count());
    for (std::int32_t p = 0; p < Lots().Count(); ++p) {
      if (p % kProgressStep == 0) Progress.Bar->SetPosition(p);
      TMLot& lot = Lot(p);
      if (lot.State != kLotDeleted) continue;
      Current = lot.Number;
      if (BeforeLotWrite) BeforeLotWrite(Current);
      const int result = service.DeleteLot(lot.Number, Document, false, nullptr);
      if (result != kLotWritten) return Fail(Failure, ResultText(result));
      std::unique_lock lock(Group.Lock());
      lot.State = kLotDiscarded;
    }
    Current.clear();
    return true;
  }

  bool Write(TProgressWnd& Progress, TFailure& Failure) {
    TLotsService& service = Group.LotsService();
    const TObjList& points = *Group.LoadedPoints();
    Progress.Reset(kWritingPhase, static_cast<std::int32_t>(Data.Lots.size()));
    std::vector<std::int32_t> ring;
    std::vector<std::string> names;
    names.reserve(kRingCapacity);
    for (std::size_t k = 0; k < Data.Lots.size(); ++k) {
      if (k % kProgressStep == 0) Progress.Bar->SetPosition(static_cast<std::int32_t>(k));
      const std::int32_t p = Data.Lots[k];
      if (p < 0 || p >= Lots().Count()) return Fail(Failure, kChangeWriteFailedText);
      TMLot& lot = Lot(p);
      Current = lot.Number;
      if (BeforeLotWrite) BeforeLotWrite(Current);
      if (lot.State != kLotLocked && lot.State != kLotNew) return Fail(Failure, kChangeWriteFailedText);
      if (!RingOf(Data, k, points.Count(), ring)) return Fail(Failure, kRingPointMissing);
      names.clear();
      for (const std::int32_t point : ring) names.push_back(points.ItemAs<TMPointG>(point)->Number);

      // Only the fields the editor owns; the service sets the rest, and
      // nothing comes from another parcel's record.
      TLotRecord record;
      record.Number = lot.Number;
      record.X = lot.X;
      record.Y = lot.Y;
      record.NumberX = lot.NumberX;
      record.NumberY = lot.NumberY;
      record.Justification = lot.Justification;
      int result = kLotWritten;
      if (lot.State == kLotLocked) {
        TLotRecord stored;
        // A parcel whose stored version cannot be read (or is the record of
        // another number) cannot be rewritten: it is not written, and is not
        // taken for written either.
        if (!service.ReadLot(lot.RecNo, stored) || stored.Number != lot.Number)
          return Fail(Failure, kLotsReadErrorText);
        record.Extent = stored.Extent;
        record.Modified = stored.Modified;
        result = service.ModifyLot(record, stored, false, nullptr, -1, names);
      } else {
        result = service.AddLot(record, names, false, nullptr, Document);
      }
      if (result != kLotWritten) return Fail(Failure, ResultText(result));
      const std::int32_t recNo = service.FindLot(lot.Number);
      {
        // Written: from now on a parcel of the base in the edit set, so that
        // a close after a later failure rewrites it unchanged, never adds it
        // twice.
        std::unique_lock lock(Group.Lock());
        lot.State = kLotLocked;
        if (recNo >= 0) lot.RecNo = recNo;
        lot.Extent = record.Extent;
        lot.Modified = record.Modified;
      }
      if (recNo < 0) return Fail(Failure, kLotsReadErrorText);
    }
    Current.clear();
    return true;
  }

  TLotsDB& Group;
  const TCloseData& Data;
  const std::uint32_t Document;
};

// After the base: every closing parcel's ring walked, each connection on
// it taking the parcel as one of its sides.
void AssignRings(TETObject& Editor, const TCloseData& Data, TProgressWnd& Progress) {
  TLotsDB& group = Editor.Group();
  TObjList& lots = *group.LoadedLots();
  Progress.Reset(kConnectionsPhase, lots.Count());
  const std::int32_t pointCount = group.LoadedPoints()->Count();
  TDataBaseService& service = group.Service();
  std::vector<std::int32_t> closing(static_cast<std::size_t>(lots.Count()), -1);
  for (std::size_t k = 0; k < Data.Lots.size(); ++k) {
    const std::int32_t p = Data.Lots[k];
    if (p >= 0 && p < lots.Count()) closing[static_cast<std::size_t>(p)] = static_cast<std::int32_t>(k);
  }
  std::vector<std::int32_t> ring;
  {
    // The written parcels are the base's as they stand now.
    std::unique_lock lock(group.Lock());
    for (const std::int32_t p : Data.Lots)
      if (p >= 0 && p < lots.Count()) lots.ItemAs<TMLot>(p)->State = kLotUntouched;
  }
  for (std::int32_t p = 0; p < lots.Count(); ++p) {
    // The bar is painted outside the model lock, which the redraw waits for.
    if (p % kProgressStep == 0) Progress.Bar->SetPosition(p);
    const std::int32_t k = closing[static_cast<std::size_t>(p)];
    if (k < 0 || !RingOf(Data, static_cast<std::size_t>(k), pointCount, ring)) continue;
    std::unique_lock lock(group.Lock());
    for (std::size_t i = 1; i < ring.size(); ++i) {
      std::int32_t slot = -1;
      TMConnection* c = service.FindConnection(ring[i - 1], ring[i], slot);
      if (c == nullptr) continue;
      switch (c->State()) {
        case kOrdinary:  // a border another ring converted already
          c->LotB = p;
          if (c->LotA == c->LotB) c->SetState(kSame);
          c->SetUsers(2);
          break;
        case kEdited:
        case kEditedSame:  // the first ring starts the sides afresh, the second completes them
          if (c->Users() > 1) {
            c->LotA = p;
            c->SetUsers(1);
          } else {
            c->LotB = p;
            c->SetUsers(2);
          }
          break;
        case kBorder:
        case kBorderSame:  // the parcel outside the edit set keeps its side
          if (c->Users() > 1) {
            if (!InEditSet(Editor, c->LotA)) c->LotB = p;
            else c->LotA = p;
          } else {
            c->LotA = p;
            c->LotB = TMConnection::kNoLot;
          }
          c->SetState(kOrdinary);
          break;
        case kNew:
          // A new connection has no parcel yet: the count follows the sides
          // given (one, then two), never passing the parcels it has.
          if (c->LotA == TMConnection::kNoLot) {
            c->LotA = p;
            c->SetUsers(1);
          } else {
            c->LotB = p;
            c->SetUsers(2);
          }
          break;
        default: break;
      }
    }
  }
}

// Then every connection left in an editing state settled.
void SettleConnections(TETObject& Editor, TProgressWnd& Progress) {
  TLotsDB& group = Editor.Group();
  TObjList& connections = *group.LoadedConnections();
  Progress.Reset(kConnectionsPhase, connections.Count());
  for (std::int32_t i = 0; i < connections.Count(); ++i) {
    if (i % kProgressStep == 0) Progress.Bar->SetPosition(i);
    std::unique_lock lock(group.Lock());
    TMConnection& c = *connections.ItemAs<TMConnection>(i);
    switch (c.State()) {
      case kDeleted:
      case kDeletedSame:
      case kNewDeleted: c.SetState(kRemoved); break;
      case kEdited:
      case kEditedSame:
      case kNew: c.SetState(c.Users() == 2 && c.LotA == c.LotB ? kSame : kOrdinary); break;
      case kBorder:
      case kBorderSame:
        // A border no ring used belongs to the parcel outside the edit set.
        if (!InEditSet(Editor, c.LotB)) c.LotA = c.LotB;
        c.SetUsers(1);
        c.SetState(kOrdinary);
        break;
      default: break;
    }
  }
}

}  // namespace writing

std::function<void(const std::string& Number)> BeforeLotWrite;

bool WriteClosedLots(TETObject& Editor, const TCloseData& Data) {
  TLotsDB& group = Editor.Group();
  if (!group.HasLists()) return false;
  const std::uint32_t document = writing::ActiveDocument(group);
  std::optional<writing::TFailure> failure;
  auto progress = platform::MakeForm<TProgressWnd>(writing::kDeletingPhase, 0);
  {
    TEditBusy busy(Editor.View());
    progress->Show();
    writing::TBaseWriter writer(Editor, Data, document);
    // The guard and the transaction are left in reverse order on every way
    // out; nothing else is released on a failure.
    TChangeScope scope(group.Base(), TChangeScope::TFiles::All);
    if (!scope.Held()) {
      failure = writing::TFailure{"", kChangeWriteFailedText};
    } else {
      try {
        writing::TFailure first;
        if (!writer.Run(*progress, first)) failure = first;
      } catch (const std::exception& e) {
        const std::string what = e.what();
        failure = writing::TFailure{writer.Current, what.empty() ? kChangeWriteFailedText : what};
      }
      // The writes the transaction kept back go out at its end: a failure
      // there is a failure of the write.
      if (!scope.End() && !failure) failure = writing::TFailure{"", kChangeWriteFailedText};
    }
    if (!failure) {
      writing::AssignRings(Editor, Data, *progress);
      writing::SettleConnections(Editor, *progress);
    }
  }
  progress.reset();
  if (failure) {
    // Parcels written before the failure changed their states.
    Editor.View().RedrawAll();
    writing::ShowFailure(*failure);
    return false;
  }

  // Nothing is left to ask about, and the moved numbers are the written
  // ones: the release keeps them.
  Editor.Modified = false;
  Editor.MovedLots.clear();
  // The new points are the parcels' now, or stay as written.
  Editor.AddedPoints.clear();
  Editor.ReleaseLocks(false);
  // Editing off: the switch raised and the edit buttons disabled.
  group.EndLotEdit();
  return true;
}
