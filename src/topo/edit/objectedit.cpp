// The record locks of an object edit, the approval of a modifying program,
// the deletion of the active object and the removal of an object's stored
// data. GUI thread only.
#include "topo/edit/objectedit.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cadastre/view/ntvview.h"
#include "controls/toolbars/toolbarbutton.h"
#include "shell/document/nmdichild.h"
#include "foundation/users/users.h"
#include "layers/tree/layertree.h"
#include "objects/grobj.h"
#include "platform/gui/forms/dialogs.h"
#include "topo/database/objectdb.h"
#include "topo/exchanges.h"
#include "topo/manager/objects.h"
#include "topo/store/objectstore.h"
#include "topo/database/colourmode.h"
#include "topo/edit/compose.h"
#include "topo/edit/composeview.h"
#include "topo/windows/addobjectwnd.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/controls/controls_std.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace topoedit {
namespace {

void Stop(const std::string& Text, const std::string& Caption = {}) {
  platform::MessageBox(Text, Caption, platform::MB_OK | platform::MB_ICONERROR);
}

// The composition command of an edit menu item that starts one.
TComposeCommand EditMenuCommand(std::intptr_t Tag) {
  switch (Tag) {
    case kEditCommandAddSubObjects:
      return TComposeCommand::AddSubObjects;
    case kEditCommandAddClosed:
      return TComposeCommand::AddClosedElements;
    case kEditCommandRemove:
      return TComposeCommand::RemoveParts;
    default:
      return TComposeCommand::AddElements;
  }
}

// The engine's word for a step that just ran: true when it reported no
// failure.
bool EngineOk() { return DBErrorCode == DBErrNone; }

// Runs Visit(object) on the loaded graphic object (Layer, Identifier) of
// Catalogue; false when it is not loaded.
template <class F>
bool WithElement(TKatalogWarstw& Catalogue, std::int32_t Layer, std::uint32_t Identifier, F&& Visit) {
  TSearchHit hit;
  TSearchHitGuard guard(hit);
  Catalogue.FindByRecordNumber(Layer, Identifier, hit);
  if (hit.Object == nullptr) return false;
  Visit(*hit.Object);
  return true;
}

bool SamePoint(const TRealPoint& A, const TRealPoint& B) { return A.X == B.X && A.Y == B.Y; }

}  // namespace
}  // namespace topoedit

// --- Locks -------------------------------------------------------------------------------

bool TObjects::LockActiveObject(const TObjectRecord& Record, const std::string& Prefix) {
  if (ActiveObject == -1 || CurrentDatabase == nullptr) return false;
  TObjectStore& store = CurrentDatabase->Store();
  if (!LockRecord(store.ObjectFile, ActiveObject)) {
    topoedit::Stop(Prefix + kLockedByOtherText);
    return false;
  }
  const auto unlockObject = [&] { UnlockRecord(store.ObjectFile, ActiveObject); };
  TObjectRecord stored;
  if (!store.ReadObject(ActiveObject, stored) || stored.Status != DBRecInUse) {
    unlockObject();
    topoedit::Stop(Prefix + kDeletedByOtherText);
    return false;
  }
  // The date holds only the day: a change another workstation made on the
  // day of the activation shows in the record itself or in its parts.
  bool stale = stored.Modified != Record.Modified || stored != Record;
  if (!stale) {
    std::vector<TElementEntry> entries;
    stale = !CurrentDatabase->ReadObjectEntries(ActiveObject, entries) || entries.size() != ShownParts.size();
    for (std::size_t i = 0; !stale && i < entries.size(); ++i) {
      const TRecShowC& part = *ShownParts[i];
      stale = entries[i] != TElementEntry{part.Layer, part.Identifier, part.Label};
    }
  }
  if (stale) {
    unlockObject();
    topoedit::Stop(Prefix + kStaleText);
    return false;
  }
  std::vector<std::int32_t> locked;
  for (const auto& part : ShownParts) {
    if (!part->IsSubObject()) continue;
    const auto sub = static_cast<std::int32_t>(part->Identifier);
    if (LockRecord(store.ObjectFile, sub)) {
      locked.push_back(sub);
      continue;
    }
    for (const std::int32_t n : locked) UnlockRecord(store.ObjectFile, n);
    unlockObject();
    topoedit::Stop(Prefix + kSubObjectLockedText);
    return false;
  }
  return true;
}

bool TObjects::ReleaseEditLocks() {
  if (CurrentDatabase == nullptr) {
    DetachedSubObjects.clear();
    return true;
  }
  TStoreRecordLocks locks(*CurrentDatabase);
  return ReleaseEditLocks(locks);
}

bool TObjects::ReleaseEditLocks(TObjectRecordLocksI& Locks) {
  bool ok = true;
  if (ActiveObject != -1) ok = Locks.Unlock(ActiveObject);
  for (const auto& part : ShownParts)
    if (part->IsSubObject()) ok = Locks.Unlock(static_cast<std::int32_t>(part->Identifier)) && ok;
  for (const std::int32_t n : DetachedSubObjects) ok = Locks.Unlock(n) && ok;
  DetachedSubObjects.clear();
  return ok;
}

bool TObjects::FinishEdit(TObjectRecordLocksI* Locks) {
  Editing = false;
  if (EditButton != nullptr && EditButton->Down()) EditButton->SetDown(false);
  EditButton = nullptr;
  const bool released = Locks != nullptr ? ReleaseEditLocks(*Locks) : ReleaseEditLocks();
  if (CurrentDatabase == nullptr || !CurrentDatabase->SavingGuard) {
    UnmarkShownElements();
    ActiveObject = -1;
  }
  return released;
}

// --- Starting and ending an edit ---------------------------------------------------------

bool TObjects::BeginObjectEdit() {
  if (!Opened) return false;
  if (!UserManager().UserHasRight(UserNumber, kRightModifyObjects)) {
    topoedit::Stop(kNoModifyRightText);
    return false;
  }
  const bool modification = ActiveObject != -1 && CurrentDatabase != nullptr;
  // Releases the locks of a modification on every early end, exceptions
  // included.
  struct TLockGuard {
    TObjects* Owner = nullptr;
    ~TLockGuard() {
      if (Owner != nullptr) Owner->ReleaseEditLocks();
    }
  } guard;
  if (modification) {
    TObjectDatabase& database = *CurrentDatabase;
    if (database.ReadOnly()) {
      topoedit::Stop(kReadOnlyDatabaseText);
      return false;
    }
    database.Working = ActiveRecord;
    TRecDescrC description;
    if (database.FindDescription(description, database.Working.Code) &&
        !UserManager().UserHasObjectRight(UserNumber, description.Rights)) {
      topoedit::Stop(kNoCodeRightText);
      return false;
    }
    if (!LockActiveObject(database.Working, kCannotEditCaption)) return false;
    guard.Owner = this;
  }
  auto window = platform::MakeForm<TAddObjectWnd>(*this);
  if (modification) {
    window->SetCaption(kModifyObjectCaption);
    window->Names->SetText(CurrentDatabase->Catalogue().Name);
    window->NamesChange();
    window->Names->SetEnabled(false);
    window->Codes->SetText(CurrentDatabase->Working.Code);
    window->ModifyDescr->SetVisible(true);
  }
  if (window->ShowModal() != platform::mrOk) return false;
  DescriptivePart = modification && window->ModifyDescr->Checked();
  const std::string code = platform::UpperCase(window->Codes->Text());
  TObjectDatabase* database = TActiveObjectWnd::ItemDatabase(*window->Codes, code);
  // A modification stays in the object's database, whose codes alone are
  // listed.
  if (database == nullptr || (modification && database != CurrentDatabase)) {
    topoedit::Stop(kCodeNotFoundText);
    return false;
  }
  TRecDescrC description;
  if (database->FindDescription(description, code) &&
      !UserManager().UserHasObjectRight(UserNumber, description.Rights)) {
    topoedit::Stop(kNoCodeRightText);
    return false;
  }
  if (!modification) {
    if (database->ReadOnly()) {
      topoedit::Stop(kReadOnlyDatabaseText);
      return false;
    }
    const std::uint8_t zeros[ObjectRecSize] = {};
    DecodeObjectRecord(zeros, database->Working);
  }
  CurrentDatabase = database;
  database->Working.Code = code.substr(0, CodeLength);
  if (Notifier().CanRunInterface()) Notifier().NotifyAllChanged();
  guard.Owner = nullptr;
  Editing = true;
  return true;
}

void TObjects::EndObjectEdit() {
  if (Editing) {
    // The composer's finish is the one end of an edit; it runs here when
    // the view had no tool of the edit to finish (or no command started).
    bool released = false;
    if (composer_ != nullptr) {
      released = composer_->EndEditTool();
    } else {
      if (mapView_ != nullptr) mapView_->PopupMenu = nullptr;
      released = FinishEdit(nullptr);
    }
    if (!released) topoedit::Stop(ObjMsgStructure);
  }
  // The composition goes with the edit (its tool, if still installed,
  // does nothing once the composer is gone).
  composer_.reset();
  composeLocks_.reset();
  composeView_.reset();
}

void TObjects::ResetEditTool() {
  if (mapView_ != nullptr) mapView_->ResetKrzyz();
  // Until an element-choosing tool ends the edit through its finish, the
  // reset ends it here.
  EndObjectEdit();
}

bool TObjects::EditButtonDown(TToolbarButton& Button, int OtherIndex) {
  if (!Opened) return false;
  // The other edit ends first.
  if (const TToolbarButton* other = ObjectButton(OtherIndex); other != nullptr && other->Down()) ResetEditTool();
  if (!Button.Down()) {
    ResetEditTool();
    return false;
  }
  return true;
}

bool TObjects::StartEdit(TToolbarButton& Button) {
  if (!BeginObjectEdit()) {
    Button.SetDown(false);
    return false;
  }
  EditButton = &Button;
  TObjectDatabase& database = *CurrentDatabase;
  TRecDescrC description;
  // A new object's edit record is zeroed, so only a modified area object
  // adds the outline flag.
  database.EditFlags = StartEditFlags(
      database.FindDescription(description, database.Working.Code) ? description.KindFlags : 0, database.Working);
  // One composition per edit: its commands install the pick tools and make
  // the document window's edit menu the view's right-click menu.
  composer_.reset();
  composeView_ = std::make_unique<TMapComposeView>(*this);
  composeLocks_ = std::make_unique<TStoreRecordLocks>(database);
  composer_ = std::make_unique<TObjectComposer>(database, *composeView_, *composeLocks_);
  composer_->Start((database.EditFlags & kEditFlagClosed) != 0 ? TComposeCommand::AddClosedElements
                                                              : TComposeCommand::AddElements);
  return true;
}

void TObjects::EditObjectButton(TToolbarButton& Button) {
  if (!EditButtonDown(Button, kAddObjectButton)) return;
  if (ActiveObject == -1 || CurrentDatabase == nullptr) {
    topoedit::Stop(kNoActiveObjectText, kCannotEditCaption);
    Button.SetDown(false);
    return;
  }
  if (!StartEdit(Button)) return;
  if (DescriptivePart) CurrentDatabase->SaveObject();
}

void TObjects::AddObjectButton(TToolbarButton& Button) {
  if (!EditButtonDown(Button, kEditObjectButton)) return;
  if (ActiveObject != -1) {
    UnmarkShownElements();
    ActiveObject = -1;
    View().SetToolHint("");
  }
  StartEdit(Button);
}

bool TObjects::ClearChosenElements() {
  if (CurrentDatabase == nullptr) return true;
  bool released = true;
  TDataFile& file = CurrentDatabase->Store().ObjectFile;
  for (const auto& part : ShownParts) {
    if (!part->IsSubObject()) {
      CurrentDatabase->MarkElement(kColourModeNormal, part->Layer, part->Identifier, false);
      continue;
    }
    const auto sub = static_cast<std::int32_t>(part->Identifier);
    std::erase_if(SubElements, [&](const std::unique_ptr<TSubElement>& e) {
      if (e->SubObject != sub) return false;
      CurrentDatabase->MarkElement(kColourModeNormal, e->Layer, e->Identifier, false);
      return true;
    });
    // A sub-object the object held when the edit began stays locked until
    // the edit ends, when the save sets it free; one added in this edit is
    // let go at once.
    if (part->SubObject == 1)
      DetachedSubObjects.push_back(sub);
    else
      released = UnlockRecord(file, sub) && released;
  }
  ShownParts.clear();
  return released;
}

void TObjects::EditObjectCommand(platform::TMenuItem& Item) {
  if (!Opened || !Editing || CurrentDatabase == nullptr) return;
  switch (Item.Tag()) {
    case kEditCommandClear:
      if (!ClearChosenElements()) topoedit::Stop(ObjMsgStructure);
      break;
    case kEditCommandCancel:
      ResetEditTool();
      break;
    case kEditCommandSave:
      CurrentDatabase->SaveObject();
      break;
    case kEditCommandAddElements:
    case kEditCommandAddSubObjects:
    case kEditCommandAddClosed:
    case kEditCommandRemove:
      if (composer_ != nullptr) composer_->Start(topoedit::EditMenuCommand(Item.Tag()));
      break;
    default:
      break;
  }
}

// --- Approval ----------------------------------------------------------------------------

bool TObjects::AskModifyingInterface(TObjectDatabase& Database, std::int32_t InterfaceIndex,
                                     const TObjectRecord* Previous, TApprovalOperation Operation,
                                     std::int32_t ObjectNumber, const TObjectRecord& Record) {
  Approved = false;
  if (InterfaceIndex < 0 || InterfaceIndex >= static_cast<std::int32_t>(Database.Interfaces.size())) return false;
  TObjectRecordBlock block;
  block.Number = ObjectNumber;
  block.Previous = Previous;
  ActiveObjectMeasures(Record, block.Length, block.Area, block.Volume);
  Approved = RunApprovalQuery(Database, Database.Interfaces[static_cast<std::size_t>(InterfaceIndex)], Record, block,
                              Operation);
  return Approved;
}

void TObjects::ActiveObjectMeasures(const TObjectRecord& Record, double& Length, double& Area, double& Volume) {
  Length = 0;
  Area = 0;
  Volume = -1;
  if (ShownParts.empty()) return;
  const auto unknown = [&] {
    Length = -1;
    Area = -1;
  };
  if (CurrentDatabase == nullptr) {
    unknown();
    return;
  }
  TKatalogWarstw& catalogue = CurrentDatabase->Catalogue();
  const auto nothing = [](TEGraphObj&) {};
  const TRecShowC& last = *ShownParts.back();
  if (!last.IsSubObject() && !topoedit::WithElement(catalogue, last.Layer, last.Identifier, nothing)) {
    unknown();
    return;
  }
  struct TEnds {
    TRealPoint Start, End;
  };
  std::vector<TEnds> ends;
  std::vector<const TRecShowC*> elements;
  for (const auto& part : ShownParts) {
    if (part->IsSubObject()) continue;
    const bool found = topoedit::WithElement(catalogue, part->Layer, part->Identifier, [&](TEGraphObj& Obj) {
      Length += Obj.GetLength();
      ends.push_back({Obj.GetStartPoint(), Obj.GetEndPoint()});
    });
    if (!found) {
      unknown();
      return;
    }
    elements.push_back(part.get());
  }
  if (Record.ObjectType != ObjectArea) {
    Area = -1;
    return;
  }
  if (elements.empty()) return;
  const TRealPoint origin = ends.front().Start;
  TRealPoint current =
      topoedit::SamePoint(ends.back().Start, origin) || topoedit::SamePoint(ends.back().End, origin)
          ? ends.front().Start
          : ends.front().End;
  double sum = 0;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const bool forwards = topoedit::SamePoint(ends[i].Start, current);
    topoedit::WithElement(catalogue, elements[i]->Layer, elements[i]->Identifier,
                          [&](TEGraphObj& Obj) { sum += Obj.GetAreaTerm(forwards, origin); });
    current = forwards ? ends[i].End : ends[i].Start;
  }
  Area = std::abs(sum);
  double volume = 0;
  if (CurrentDatabase->ObjectVolume(Record, volume, Area)) Volume = volume;
}

// --- History -----------------------------------------------------------------------------

void TObjects::ForgetHistoryObject(const TObjectDatabase* Database, std::int32_t Number) {
  std::int32_t position = HistoryPosition;
  std::vector<std::unique_ptr<THistory>> kept;
  kept.reserve(History.size());
  for (std::size_t i = 0; i < History.size(); ++i) {
    auto& entry = History[i];
    if (entry->Database == Database && entry->ObjectNumber == Number) {
      // An entry at or before the position takes the position back one.
      if (static_cast<std::int32_t>(i) <= HistoryPosition) --position;
      continue;
    }
    kept.push_back(std::move(entry));
  }
  History = std::move(kept);
  if (History.empty())
    position = -1;
  else
    position = std::clamp<std::int32_t>(position, 0, static_cast<std::int32_t>(History.size()) - 1);
  HistoryPosition = position;
}

// --- Deletion ----------------------------------------------------------------------------

void TObjects::DeleteActiveObject(TToolbarButton&) {
  if (!Opened) return;
  if (!UserManager().UserHasRight(UserNumber, kRightModifyObjects)) {
    topoedit::Stop(kNoModifyRightText, kCannotDeleteCaption);
    return;
  }
  if (ActiveObject == -1 || CurrentDatabase == nullptr) {
    topoedit::Stop(kNoActiveObjectText, kCannotDeleteCaption);
    return;
  }
  TObjectDatabase& database = *CurrentDatabase;
  if (database.ReadOnly()) {
    topoedit::Stop(kReadOnlyDatabaseText, kCannotDeleteCaption);
    return;
  }
  const TObjectRecord record = ActiveRecord;
  TRecDescrC description;
  if (database.FindDescription(description, record.Code) &&
      !UserManager().UserHasObjectRight(UserNumber, description.Rights)) {
    topoedit::Stop(kNoCodeRightText);
    return;
  }
  if (record.Parent != 0) {
    topoedit::Stop(kHasParentText, kCannotDeleteCaption);
    return;
  }
  if (platform::MessageBox(kDeleteQuestionText, "", platform::MB_YESNO | platform::MB_ICONQUESTION) !=
      platform::IDYES)
    return;
  if (!LockActiveObject(record, kCannotDeleteCaption)) return;
  const std::int32_t number = ActiveObject;
  const std::int32_t interface = database.FindObjectInterface(kInterfaceModifying, record);
  if (interface >= 0 &&
      !AskModifyingInterface(database, interface, nullptr, TApprovalOperation::Delete, number, record)) {
    ReleaseEditLocks();
    platform::MessageBox(kDeleteRefusedText, "", platform::MB_OK | platform::MB_ICONINFORMATION);
    return;
  }
  bool removed = false;
  {
    TObjectLockScope lock(database.Store(), TObjectFiles::Both, true);
    removed = lock.Usable() && database.RemoveObjectData(true);
    // The record locks go with the object, removed or not.
    const bool released = ReleaseEditLocks();
    removed = lock.Release() && removed && released;
  }
  if (!removed) {
    topoedit::Stop(ObjMsgStructure);
    return;
  }
  Deactivate();
  ForgetHistoryObject(&database, number);
  if (Notifier().CanRunInterface()) Notifier().NotifyAllChanged();
  View().SetToolHint("");
}

// --- Stored data -------------------------------------------------------------------------

bool TObjectDatabase::ReadObjectEntries(std::int32_t Number, std::vector<TElementEntry>& Entries) {
  Entries.clear();
  const TReadStatus status = WalkElementRecords(Number, true, [&](const TObjectElementRecord& Rec, bool) {
    if (!IsPartsKind(Rec.Kind)) return false;
    ForEachEntryBackwards(Rec, [&](const TElementEntry& e) {
      Entries.push_back(e.Layer == SubObjectLayer ? TElementEntry{e.Layer, e.Id, 0} : e);
    });
    return true;
  });
  return status == TReadStatus::Done;
}

bool TObjectDatabase::RemoveObjectData(bool FreeObjectRecord) {
  TObjects& owner = owner_;
  if (owner.ActiveObject == -1) return false;
  const std::int32_t number = owner.ActiveObject;
  DBErrorCode = DBErrNone;
  // The element records go first, with their keys: a removal stopped half
  // way (a failure, a workstation killed) leaves the object with fewer
  // parts, never parts in use under a freed object number, which the next
  // object given that number would take over. A key left by a workstation
  // killed in a deletion, leading to a record since given to another
  // object, loses only the key. Each sub-object entry's object, when it is
  // still this object's child, is freed of its parent.
  const bool partsRemoved = store_.RemoveElementRecords(number, [&](const TElementEntry& e) {
    if (e.Layer != SubObjectLayer) return true;
    const auto sub = static_cast<std::int32_t>(e.Id);
    TObjectRecord subRecord;
    if (!store_.ReadObject(sub, subRecord)) return false;
    if (subRecord.Status != DBRecInUse || subRecord.Parent != number) return true;
    subRecord.Parent = 0;
    std::uint8_t bytes[ObjectRecSize];
    if (!EncodeObjectRecord(subRecord, bytes)) return false;
    PutRec(store_.ObjectFile, sub, bytes);
    return topoedit::EngineOk();
  });
  if (!partsRemoved) return false;
  DBErrorCode = DBErrNone;
  if (FreeObjectRecord) {
    DeleteRec(store_.ObjectFile, number);
    if (!topoedit::EngineOk()) return false;
  }
  std::int32_t keyRec = number;
  std::string key = IndexKey(ObjectRecordIdKey(owner.ActiveRecord));
  DeleteKey(store_.ObjectIndex2, keyRec, key);
  if (!topoedit::EngineOk()) return false;
  keyRec = number;
  key = IndexKey(ObjectCodeKey(owner.ActiveRecord));
  DeleteKey(store_.ObjectIndex3, keyRec, key);
  return topoedit::EngineOk();
}
