#include "view/blocks/blockops.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/geometry/realgeom.h"
#include "foundation/geometry/topology.h"
#include "foundation/threads/cancel.h"
#include "layers/tree/objectlist.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/undo.h"
#include "objects/grobj.h"
#include "objects/kinds/linear.h"
#include "objects/libraries/symbollib.h"
#include "objects/interfaces/viewi.h"
#include "platform/gui/forms/dialogs.h"
#include "view/blocks/blocks.h"
#include "view/core/tvview.h"

namespace {

TBlockParamsDialogMaker& DialogMaker() {
  static TBlockParamsDialogMaker maker;
  return maker;
}

// Runs Work; when it fails, Group (when made) is undone and freed, and the
// error passes on.
template <class G, class F>
void UndoOnError(std::unique_ptr<G>& Group, F&& Work) {
  try {
    Work();
  } catch (...) {
    if (Group) {
      Group->Undo();
      Group.reset();
    }
    throw;
  }
}

// Obj's index in Sublayer's list. Members taken from a sublayer in its
// order lie a few entries apart: the entries after After (the index of the
// previous member of the same run, or -1) are looked at first, then the
// record number is looked up (the list is sorted by it), and an object
// without one (new) is looked for in the whole list.
int ListIndexOf(TPodwarstwa& Sublayer, const TEGraphObj& Obj, int After) {
  constexpr int kNear = 32;
  const TGrObjList* list = Sublayer.Objects();
  if (list == nullptr) return -1;
  if (After >= 0)
    for (int i = After + 1; i < list->Count() && i <= After + kNear; ++i)
      if (list->Get(i) == &Obj) return i;
  int index = -1;
  if (Obj.GetIndex() != 0 && list->Find(Obj.GetIndex(), index) && index < list->Count() && list->Get(index) == &Obj)
    return index;
  return Sublayer.IndexOfObject(&Obj);
}

// End N of a line (1 the start, else the end).
TPointRec LineEnd(const TNELinia& L, int N) { return N == 1 ? L.Point1() : L.Point2(); }

void SetLineEnd(TNELinia& L, int N, const TPointRec& P) {
  if (N == 1)
    L.SetPoint1(P);
  else
    L.SetPoint2(P);
}

double Distance(const TPointRec& A, const TPointRec& B) { return std::hypot(A.X - B.X, A.Y - B.Y); }

// The join state of one member's ends.
struct TJoinFlags {
  bool Start = false;
  bool End = false;
  bool StartPending = false;
  bool EndPending = false;
  bool Joined(int N) const { return N == 1 ? Start : End; }
  void Join(int N) { (N == 1 ? Start : End) = true; }
  bool Changed() const { return Start || End; }
};

}  // namespace

void SetBlockParamsDialogMaker(TBlockParamsDialogMaker Maker) { DialogMaker() = std::move(Maker); }

void TBlock::WaitForView() const {
  if (view_ != nullptr) view_->WaitForRedraw(false);
}

bool TBlock::ConfirmNoUndo() const {
  if (Count() <= kBlockUndoLimit) return false;
  return platform::MessageBox(kBlockNoUndoQuestion, kBlockConfirmCaption,
                              platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES;
}

void TBlock::TransformMember(TEGraphObj& Obj, const TAffineMatrix& M, std::int32_t) { Obj.Transform(M); }

// --- Transform ---

std::unique_ptr<TBlockUndo> TBlock::ModifyWithUndo(std::int32_t Stamp, const TAffineMatrix& M) {
  const TRealPoint before1 = ref1_;
  const TRealPoint before2 = ref2_;
  TransformRefPoints(M);
  auto undo = std::make_unique<TBlockUndo>(kBlockModifyUndoName, this, before1, before2, ref1_, ref2_);
  // On an error the loop has undone the members; the reference points go
  // back with them.
  try {
    TransformMembersWithUndo(Stamp, M, *undo, TransformMember);
  } catch (...) {
    SetRefPoint1(before1);
    SetRefPoint2(before2);
    throw;
  }
  return undo;
}

void TBlock::ModifyNoUndo(std::int32_t Stamp, const TAffineMatrix& M) {
  TransformRefPoints(M);
  TransformMembers(Stamp, M, TransformMember);
}

void TBlock::TransformMembersWithUndo(std::int32_t Stamp, const TAffineMatrix& M, TBlockUndoOperation& Undo,
                                      const TMemberOperation& Operation) {
  if (Count() == 0) return;
  WaitForView();
  boundsValid_ = false;
  TPodwarstwa* previous = nullptr;
  int previousIndex = -1;
  try {
    for (std::int32_t i = 0; i < Count(); ++i) {
      TEGraphObj* old = Member(i);
      TPodwarstwa* sublayer = MemberSublayer(i);
      // The clone is changed before it takes the member's place, so a
      // failing member operation leaves the sublayer as it was.
      std::unique_ptr<TEGraphObj> made = old->Clone();
      Operation(*made, M, i);
      if (Stamp >= 0) made->SetIdent(static_cast<std::uint32_t>(Stamp));
      TEGraphObj* clone = made.get();
      // The record holds both objects from here (the old one is in no list
      // once replaced).
      auto item = std::make_unique<TUndoOperationItem>(kUndoModify, old, clone, sublayer);
      made.release();
      old->SetDefaultColor(true);
      const int index = ListIndexOf(*sublayer, *old, sublayer == previous ? previousIndex : -1);
      previousIndex = index;
      item->SetPlace(index);
      // The sublayer's notice gives the pair the clone (and so it does to
      // every other block holding old); the pair is set here as well in
      // case no notice reached this block.
      try {
        sublayer->RestoreAtIndex(index, clone);
        if (Member(i) != clone) members_->SetObjectAt(i, clone);
      } catch (...) {
        if (Member(i) != old) members_->SetObjectAt(i, old);
        throw;
      }
      clone->MarkChanged();
      Undo.Add(std::move(item));
      if (sublayer != previous) {
        if (previous != nullptr) previous->ResetSearchCache();
        sublayer->ObjectChanged(nullptr);
        previous = sublayer;
      }
    }
  } catch (...) {
    Undo.Undo();
    throw;
  }
  if (previous != nullptr) previous->ResetSearchCache();
}

void TBlock::TransformMembers(std::int32_t Stamp, const TAffineMatrix& M, const TMemberOperation& Operation) {
  if (Count() == 0) return;
  WaitForView();
  boundsValid_ = false;
  TPodwarstwa* previous = nullptr;
  for (std::int32_t i = 0; i < Count(); ++i) {
    TEGraphObj* obj = Member(i);
    TPodwarstwa* sublayer = MemberSublayer(i);
    Operation(*obj, M, i);
    if (Stamp >= 0) obj->SetIdent(static_cast<std::uint32_t>(Stamp));
    if (sublayer != previous) {
      if (previous != nullptr) previous->ResetSearchCache();
      sublayer->ObjectChanged(nullptr);
      previous = sublayer;
    }
    // The sublayer files the object anew under its new extent.
    sublayer->ObjectChanged(obj);
    obj->MarkChanged();
  }
  if (previous != nullptr) previous->ResetSearchCache();
}

// --- Copy, move, delete ---

namespace {

// The active sublayer a copy of Obj goes to; a clear error when it is
// missing (checked for every member before anything changes).
TPodwarstwa* TargetFor(const TEGraphObj& Obj, TPodwarstwa* LineSublayer, TPodwarstwa* TextSublayer) {
  TPodwarstwa* target = Obj.IsLinearObj() ? LineSublayer : TextSublayer;
  if (target == nullptr)
    throw EBlockError(Obj.IsLinearObj() ? "Brak aktywnej podwarstwy linii" : "Brak aktywnej podwarstwy tekstów");
  return target;
}

}  // namespace

std::unique_ptr<TBlockUndoOperation> TBlock::CopyToActiveLayer(TPodwarstwa* LineSublayer, TPodwarstwa* TextSublayer,
                                                               const TAffineMatrix& M) {
  for (std::int32_t i = 0; i < Count(); ++i) TargetFor(*Member(i), LineSublayer, TextSublayer);
  if (Count() == 0) return nullptr;
  WaitForView();
  auto group = std::make_unique<TBlockUndoOperation>(kBlockCopyUndoName);
  UndoOnError(group, [&] {
    for (std::int32_t i = 0; i < Count(); ++i) {
      TEGraphObj* member = Member(i);
      TPodwarstwa* target = TargetFor(*member, LineSublayer, TextSublayer);
      std::unique_ptr<TEGraphObj> made = member->Clone();
      made->Transform(M);
      TEGraphObj* copy = made.get();
      auto item = std::make_unique<TUndoOperationItem>(kUndoAdd, nullptr, copy, target);
      made.release();  // the record holds it until the sublayer does
      target->AddObject(copy);
      group->Add(std::move(item));
    }
  });
  return group;
}

std::unique_ptr<TBlockUndoOperationMove> TBlock::MoveToActiveLayer(TPodwarstwa* LineSublayer,
                                                                   TPodwarstwa* TextSublayer) {
  if (HasObjectMember()) throw EBlockError(kBlockMoveRefused);
  for (std::int32_t i = 0; i < Count(); ++i) TargetFor(*Member(i), LineSublayer, TextSublayer);
  if (Count() == 0) return nullptr;
  WaitForView();
  auto group = std::make_unique<TBlockUndoOperationMove>(kBlockMoveUndoName);
  UndoOnError(group, [&] {
    // Deleting without notice keeps the members where they are until the
    // blocks follow the whole move at the end.
    for (std::int32_t i = 0; i < Count(); ++i) {
      TEGraphObj* member = Member(i);
      TPodwarstwa* source = MemberSublayer(i);
      TPodwarstwa* target = TargetFor(*member, LineSublayer, TextSublayer);
      std::unique_ptr<TEGraphObj> made = member->Clone();
      TEGraphObj* copy = made.get();
      // Made first: it holds the member, which the deletion would free
      // otherwise when it was never stored.
      auto op = std::make_unique<TUndoChangeWarstwaOperation>(member, copy, source, target, std::string{});
      made.release();
      source->DeleteObjectEx(member, false);
      // In the group before the copy is added, so that an addition that
      // fails is undone with the rest (the copy missing from the target is
      // nothing to take out).
      group->Add(std::move(op));
      target->AddObject(copy);
    }
    group->ApplyToBlocks();
  });
  return group;
}

std::unique_ptr<TBlockUndoOperationMove> TBlock::Delete() {
  if (HasObjectMember()) throw EBlockError(kBlockDeleteRefused);
  if (Count() == 0) return nullptr;
  WaitForView();
  auto group = std::make_unique<TBlockUndoOperationMove>(kBlockDeleteUndoName);
  UndoOnError(group, [&] {
    for (std::int32_t i = 0; i < Count(); ++i) {
      TEGraphObj* member = Member(i);
      TPodwarstwa* sublayer = MemberSublayer(i);
      auto item = std::make_unique<TUndoOperation>(kUndoDelete, member, nullptr, sublayer, std::string{});
      // Without notice: the member stays in the block until the block goes.
      sublayer->DeleteObjectEx(member, false);
      group->Add(std::move(item));
    }
  });
  return group;
}

// --- Parameters ---

std::unique_ptr<TBlockUndoOperation> TBlock::ChangeParameters(std::int32_t Stamp) {
  const bool large = Count() > kBlockUndoLimit;
  if (large && ConfirmNoUndo()) return nullptr;
  std::uint16_t capabilities = 0;
  for (std::int32_t i = 0; i < Count(); ++i) capabilities |= Member(i)->GetCapabilities();
  if (capabilities == 0) return nullptr;
  // The dialog lists the symbols of the members' catalogue when one
  // sublayer holds the first and the last member, else the base ones only.
  if (MemberSublayer(0) == MemberSublayer(Count() - 1))
    MemberSublayer(0)->SelectSymbols();
  else
    SymbolManager().SetCatalogueLibrary(nullptr);
  if (!DialogMaker()) throw EInternalError("TBlock.ChangeParameters: brak okna parametrów bloku");
  std::unique_ptr<TBlockParamsDialogI> dialog = DialogMaker()();
  if (!dialog) throw EInternalError("TBlock.ChangeParameters: brak okna parametrów bloku");
  dialog->EnableControls(capabilities);
  dialog->SetAssignOperat(Stamp > 0);
  const auto stamp = static_cast<std::uint32_t>(std::abs(static_cast<std::int64_t>(Stamp)));
  if (!dialog->Execute()) return nullptr;
  const std::uint16_t changeSet = dialog->GetChangeSet();
  if (changeSet == 0) return nullptr;

  WaitForView();
  TCancel cancel(kBlockParamsCancelDelay, kBlockParamsCancelText);
  dialog->ChangeStarts(cancel);
  std::unique_ptr<TBlockUndoOperation> group;
  TPodwarstwa* previous = nullptr;
  // The object takes the chosen parameters it has (plain objects have only
  // the survey document, which is no parameter of theirs).
  const auto apply = [&](TEGraphObj& Target) {
    if ((changeSet & Target.GetCapabilities() & ~kBlockOperat) != 0) Target.ApplyParams(changeSet, dialog->Values());
    if ((changeSet & kBlockOperat) != 0) Target.SetIdent(stamp);
    Target.MarkChanged();
  };
  UndoOnError(group, [&] {
    for (std::int32_t i = 0; i < Count(); ++i) {
      // A cancel stops at the next member; what was changed stays recorded.
      if (cancel.Canceled()) break;
      try {
        cancel.CheckCanceled();
      } catch (const ECanceled&) {
        break;
      }
      TEGraphObj* member = Member(i);
      if ((member->GetCapabilities() & changeSet) == 0) continue;
      TPodwarstwa* sublayer = MemberSublayer(i);
      if (sublayer != previous) {
        if (previous != nullptr) previous->ResetSearchCache();
        sublayer->ObjectChanged(nullptr);
        previous = sublayer;
      }
      if (large) {
        TEGraphObj* target = member;
        if (std::unique_ptr<TEGraphObj> copy = member->ExtendedCopyOrNil()) {
          sublayer->ReplaceObject(member, copy.get());
          target = copy.release();
        }
        apply(*target);
        sublayer->ObjectChanged(target);
      } else {
        if (!group) group = std::make_unique<TBlockUndoOperation>(kBlockModifyUndoName);
        std::unique_ptr<TEGraphObj> made = member->ToExtendedClass();
        // Changed before it takes the member's place: a failure leaves the
        // sublayer as it was.
        apply(*made);
        TEGraphObj* target = made.get();
        auto item = std::make_unique<TUndoOperationItem>(kUndoModify, member, target, sublayer);
        made.release();
        sublayer->ReplaceObject(member, target);
        group->Add(std::move(item));
      }
    }
  });
  if (previous != nullptr) previous->ResetSearchCache();
  if (view_ != nullptr) view_->StartRedraw();
  return group;
}

// --- Joins ---

namespace {

// The members' lines and their join state; replaces a line by its clone
// (recorded) before its first change, so the group can give it back.
class TJoiner {
 public:
  TJoiner(TBlock& Block, std::int32_t Stamp)
      : block_(Block), stamp_(Stamp), flags_(static_cast<std::size_t>(Block.Count())) {}

  TNELinia* Line(std::int32_t I) const { return dynamic_cast<TNELinia*>(block_.Member(I)); }
  TJoinFlags& Flags(std::int32_t I) { return flags_[static_cast<std::size_t>(I)]; }
  std::unique_ptr<TBlockUndoOperation>& Group() { return group_; }

  // Sets end N of member I's line to P: a line not changed in this
  // operation yet is replaced by a changed clone, one changed before is
  // changed where it is.
  void SetEnd(std::int32_t I, bool ChangedBefore, int N, const TPointRec& P) {
    TNELinia* line = Line(I);
    TPodwarstwa* sublayer = block_.MemberSublayer(I);
    if (!group_) group_ = std::make_unique<TBlockUndoOperation>(kBlockModifyUndoName);
    if (!ChangedBefore) {
      std::unique_ptr<TEGraphObj> made = line->Clone();
      auto* clone = static_cast<TNELinia*>(made.get());
      SetLineEnd(*clone, N, P);
      if (stamp_ != -1) clone->SetIdent(static_cast<std::uint32_t>(stamp_));
      auto item = std::make_unique<TUndoOperationItem>(kUndoModify, line, clone, sublayer);
      made.release();
      // The sublayer's notice makes the clone the member in the line's place.
      sublayer->ReplaceObject(line, clone);
      group_->Add(std::move(item));
    } else {
      SetLineEnd(*line, N, P);
      if (stamp_ != -1) line->SetIdent(static_cast<std::uint32_t>(stamp_));
      line->MarkChanged();
      sublayer->ObjectChanged(line);
    }
  }

 private:
  TBlock& block_;
  std::int32_t stamp_;
  std::vector<TJoinFlags> flags_;
  std::unique_ptr<TBlockUndoOperation> group_;
};

}  // namespace

std::unique_ptr<TBlockUndoOperation> TBlock::ConnectPolylines(bool ByAverage, std::int32_t Stamp, double Tolerance) {
  WaitForView();
  boundsValid_ = false;
  TJoiner joiner(*this, Stamp);
  // A failure undoes the joins made so far: none stays without its record.
  UndoOnError(joiner.Group(), [&] {
    for (std::int32_t i = 0; i + 1 < Count(); ++i) {
      for (std::int32_t j = i + 1; j < Count(); ++j) {
        // Read again each time: a joined line is a clone in its place.
        TNELinia* l1 = joiner.Line(i);
        TNELinia* l2 = joiner.Line(j);
        if (l1 == nullptr || l2 == nullptr) continue;
        const TPointRec s1 = l1->Point1();
        const TPointRec e1 = l1->Point2();
        const int k1 = l2->NearestEndIndex(TRealPoint{s1.X, s1.Y});
        const int k2 = l2->NearestEndIndex(TRealPoint{e1.X, e1.Y});
        const double d1 = Distance(LineEnd(*l2, k1), s1);
        const double d2 = Distance(LineEnd(*l2, k2), e1);
        if (d1 > Tolerance && d2 > Tolerance) continue;
        const int n1 = d1 < d2 ? 1 : 2;
        const int k = d1 < d2 ? k1 : k2;
        TJoinFlags& f1 = joiner.Flags(i);
        TJoinFlags& f2 = joiner.Flags(j);
        if (f1.Joined(n1) || f2.Joined(k)) continue;
        const TPointRec p = LineEnd(*l1, n1);
        const TPointRec q = LineEnd(*l2, k);
        const bool changed1 = f1.Changed();
        const bool changed2 = f2.Changed();
        f1.Join(n1);
        f2.Join(k);
        TPointRec point{(p.X + q.X) / 2, (p.Y + q.Y) / 2, (p.Z + q.Z) / 2};
        if (!ByAverage) {
          // The crossing of the two lines, computed near P for precision.
          const TRealPoint origin{p.X, p.Y};
          TRealPoint crossing{};
          if (IntersectLinesABC(l1->GetLineEquationAt(origin), l2->GetLineEquationAt(origin), crossing) !=
              lcCrossing)
            continue;
          point.X = crossing.X + origin.X;
          point.Y = crossing.Y + origin.Y;
        }
        joiner.SetEnd(i, changed1, n1, point);
        joiner.SetEnd(j, changed2, k, point);
      }
    }
  });
  return std::move(joiner.Group());
}

std::unique_ptr<TBlockUndoOperation> TBlock::ConnectPolylinesAll(std::int32_t Stamp, double Tolerance) {
  WaitForView();
  boundsValid_ = false;
  TJoiner joiner(*this, Stamp);
  UndoOnError(joiner.Group(), [&] {
    for (std::int32_t i = 0; i + 1 < Count(); ++i) {
      for (std::int32_t j = i + 1; j < Count(); ++j) {
        TNELinia* l1 = joiner.Line(i);
        TNELinia* l2 = joiner.Line(j);
        if (l1 == nullptr || l2 == nullptr) continue;
        const TPointRec s1 = l1->Point1();
        const TPointRec e1 = l1->Point2();
        const double d1 = Distance(LineEnd(*l2, l2->NearestEndIndex(TRealPoint{s1.X, s1.Y})), s1);
        const double d2 = Distance(LineEnd(*l2, l2->NearestEndIndex(TRealPoint{e1.X, e1.Y})), e1);
        if (d1 > Tolerance && d2 > Tolerance) continue;
        TJoinFlags& f1 = joiner.Flags(i);
        TPointRec p{};
        if (d1 < d2) {
          if (f1.Start) continue;
          p = s1;
          f1.StartPending = true;
        } else {
          if (f1.End) continue;
          p = e1;
          f1.EndPending = true;
        }
        // Every free line end near P joins the cluster.
        double sx = p.X;
        double sy = p.Y;
        double sz = p.Z;
        int n = 1;
        for (std::int32_t k = j; k < Count(); ++k) {
          TNELinia* lk = joiner.Line(k);
          if (lk == nullptr) continue;
          const int e = lk->NearestEndIndex(TRealPoint{p.X, p.Y});
          const TPointRec q = LineEnd(*lk, e);
          TJoinFlags& fk = joiner.Flags(k);
          if (Distance(q, p) > Tolerance || fk.Joined(e)) continue;
          sx += q.X;
          sy += q.Y;
          sz += q.Z;
          ++n;
          (e == 1 ? fk.StartPending : fk.EndPending) = true;
        }
        const TPointRec common{sx / n, sy / n, static_cast<float>(sz / n)};
        for (std::int32_t m = i; m < Count(); ++m) {
          TJoinFlags& fm = joiner.Flags(m);
          if (!fm.StartPending && !fm.EndPending) continue;
          joiner.SetEnd(m, fm.Changed(), fm.StartPending ? 1 : 2, common);
          fm.Start = fm.Start || fm.StartPending;
          fm.End = fm.End || fm.EndPending;
          fm.StartPending = false;
          fm.EndPending = false;
        }
        if (f1.Start && f1.End) break;
      }
    }
  });
  return std::move(joiner.Group());
}

// --- Topology ---

void TBlock::AddLinesToCrossing(TCrossingLines& Lines) const {
  for (std::int32_t i = 0; i < Count(); ++i)
    if (Member(i)->IsLinearObj()) Lines.AddLine(*Member(i));
}

namespace {

TRealPoint Flat(const TPointRec& P) { return TRealPoint{P.X, P.Y}; }

// The changes of one topology build: with undo each is recorded in the
// group (made on first need), without undo the objects change in place.
class TTopologyWriter {
 public:
  TTopologyWriter(TBlock& Block, bool WithUndo, std::int32_t Stamp)
      : block_(Block), withUndo_(WithUndo), stamp_(Stamp) {}

  std::unique_ptr<TBlockUndoOperation>& Group() { return group_; }

  // Nothing when the line already runs from S to E.
  void Change(TNELinia& Line, TPodwarstwa& Sublayer, const TPointRec& S, const TPointRec& E) {
    if (Same(Line.Point1(), S) && Same(Line.Point2(), E)) return;
    if (!withUndo_) {
      Line.SetPoint1(S);
      Line.SetPoint2(E);
      Stamp(Line);
      Sublayer.ObjectChanged(&Line);
      Line.MarkChanged();
      return;
    }
    std::unique_ptr<TEGraphObj> made = Line.Clone();
    auto* clone = static_cast<TNELinia*>(made.get());
    clone->SetPoint1(S);
    clone->SetPoint2(E);
    Stamp(*clone);
    auto item = std::make_unique<TUndoOperationItem>(kUndoModify, &Line, clone, &Sublayer);
    made.release();
    Sublayer.ReplaceObject(&Line, clone);
    Made().Add(std::move(item));
  }

  void AddPiece(const TNELinia& Line, TPodwarstwa& Sublayer, const TPointRec& A, const TPointRec& B) {
    std::unique_ptr<TEGraphObj> made = Line.Clone();
    auto* piece = static_cast<TNELinia*>(made.get());
    piece->SetPoint1(A);
    piece->SetPoint2(B);
    Stamp(*piece);
    std::unique_ptr<TUndoOperationItem> item;
    if (withUndo_) item = std::make_unique<TUndoOperationItem>(kUndoAdd, nullptr, piece, &Sublayer);
    Sublayer.AddObject(piece);
    made.release();  // the sublayer holds it
    if (item) Made().Add(std::move(item));
    block_.AddMemberUnchecked(piece, &Sublayer);
  }

  void Remove(TNELinia& Line, TPodwarstwa& Sublayer) {
    Stamp(Line);
    std::unique_ptr<TUndoOperationItem> item;
    if (withUndo_) item = std::make_unique<TUndoOperationItem>(kUndoDelete, &Line, nullptr, &Sublayer);
    // With notice: the line leaves the block.
    Sublayer.DeleteObject(&Line);
    if (item) Made().Add(std::move(item));
  }

 private:
  TBlockUndoOperation& Made() {
    if (!group_) group_ = std::make_unique<TBlockUndoOperation>(kBlockModifyUndoName);
    return *group_;
  }
  static bool Same(const TPointRec& A, const TPointRec& B) {
    return A.X == B.X && A.Y == B.Y && A.Z == B.Z;
  }
  void Stamp(TEGraphObj& Obj) const {
    if (stamp_ != -1) Obj.SetIdent(static_cast<std::uint32_t>(stamp_));
  }

  TBlock& block_;
  bool withUndo_;
  std::int32_t stamp_;
  std::unique_ptr<TBlockUndoOperation> group_;
};

}  // namespace

std::unique_ptr<TBlockUndoOperation> TBlock::BuildTopology(bool Split, bool Average, TCancel* Cancel,
                                                           std::int32_t Stamp, double Tolerance) {
  const bool large = Count() > kBlockUndoLimit;
  if (large) {
    if (Cancel != nullptr) Cancel->HideWindow();
    const bool abort = ConfirmNoUndo();
    if (Cancel != nullptr) Cancel->ShowWindow();
    if (abort) return nullptr;
  }
  TCrossingLines crossings;
  crossings.Tolerance = Tolerance;
  AddLinesToCrossing(crossings);
  if (Cancel != nullptr)
    crossings.Compute(*Cancel);
  else
    crossings.Compute();
  if (!crossings.CrossingPoints || crossings.CrossingPoints->Count() == 0) return nullptr;
  if (Average) {
    if (Cancel != nullptr)
      crossings.MergeCrossings(*Cancel);
    else
      crossings.MergeCrossings();
  }

  WaitForView();
  boundsValid_ = false;
  TTopologyWriter writer(*this, !large, Stamp);
  const auto near = [&](double D) { return D < 2 * Tolerance; };
  // A failure undoes what was recorded: no change stays without its record.
  UndoOnError(writer.Group(), [&] {
    for (std::int32_t s = 0; s < crossings.Segments.Count(); ++s) {
      TDCOdcinek* segment = crossings.Segment(s);
      if (!segment->Crossings || segment->Crossings->Count() == 0) continue;
      auto* line = dynamic_cast<TNELinia*>(segment->Source);
      const std::int32_t index = line != nullptr ? IndexOf(line) : -1;
      if (index < 0) continue;
      TPodwarstwa& sublayer = *MemberSublayer(index);
      const TDCPunktyPrzecieciaList& list = *segment->Crossings;
      const std::int32_t n = list.Count();
      const auto point = [&](std::int32_t K) { return list.Crossing(K)->Point; };
      const auto param = [&](std::int32_t K) { return static_cast<double>(list.Crossing(K)->ParamOn(segment)); };
      const double length = segment->Length;
      // The segment runs from the line's end nearer its start (lengthened
      // by the tolerance at both ends).
      const TPointRec& from = segment->StartPoint->Point;
      const bool firstIsStart = Distance(line->Point1(), from) <= Distance(line->Point2(), from);
      const TPointRec p0 = firstIsStart ? line->Point1() : line->Point2();
      const TPointRec p1 = firstIsStart ? line->Point2() : line->Point1();
      TPointRec start = p0;
      std::int32_t next = 0;
      if (near(param(0))) {
        start = point(0);
        next = 1;
      }
      const bool lastNear = near(length - param(n - 1));
      if (!Split) {
        if (Average && lastNear && SameRealPoint(Flat(start), Flat(point(n - 1)))) {
          writer.Remove(*line, sublayer);
          continue;
        }
        // The end moves onto the last crossing when that lies near it and
        // is not the crossing the start took.
        const TPointRec end = lastNear && n - 1 >= next ? point(n - 1) : p1;
        writer.Change(*line, sublayer, start, end);
        continue;
      }
      while (next < n && SameRealPoint(Flat(point(next)), Flat(start))) ++next;
      if (next >= n) {
        if (Average && near(length - param(0)))
          writer.Remove(*line, sublayer);
        else
          writer.Change(*line, sublayer, start, p1);
        continue;
      }
      // The line keeps its first piece; every further one is a new member,
      // made from the line as it was.
      TPointRec previous = point(next);
      std::unique_ptr<TEGraphObj> model = line->Clone();
      writer.Change(*line, sublayer, start, previous);
      const auto& piece = static_cast<const TNELinia&>(*model);
      for (std::int32_t k = next + 1; k < n; ++k) {
        if (SameRealPoint(Flat(point(k)), Flat(previous))) continue;
        writer.AddPiece(piece, sublayer, previous, point(k));
        previous = point(k);
      }
      if (!lastNear) writer.AddPiece(piece, sublayer, previous, p1);
    }
  });
  return std::move(writer.Group());
}
