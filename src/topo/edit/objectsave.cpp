// Saving the edited object: the shape checks, the save window, the
// uniqueness of its identifier under the object files' exclusive lock, the
// modifying program's approval while a provisional record reserves a new
// identifier, and the writing of the object and element records in one
// exclusive hold of both file groups. GUI thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cadastre/view/ntvview.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/text/datetime.h"
#include "platform/files/codepage.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/document/nmdichild.h"
#include "topo/database/objectdb.h"
#include "topo/edit/compose.h"
#include "topo/edit/objectedit.h"
#include "topo/edit/shapecheck.h"
#include "topo/manager/objects.h"
#include "topo/store/objectstore.h"
#include "topo/windows/saveobject.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace topoobjectsave {
namespace {

void Stop(const std::string& Text, const std::string& Caption = {}) {
  platform::MessageBox(Text, Caption, platform::MB_OK | platform::MB_ICONERROR);
}

// Judges by the shared DBErrorCode, so callers set it to DBErrNone before the first engine call of
// a sequence; a value left by earlier work would otherwise be taken for a failure of this one.
bool EngineOk() { return DBErrorCode == DBErrNone; }

std::uint16_t Today() {
  TPackedDateTime now{};
  NowPackedDateTime(now);
  return ObjectDateFromPacked(now);
}

// Writes R over object record Number.
bool PutObject(TDataFile& File, std::int32_t Number, const TObjectRecord& R) {
  std::uint8_t bytes[ObjectRecSize];
  // A record that cannot be encoded fails here, before the file is touched.
  if (!EncodeObjectRecord(R, bytes)) return false;
  DBErrorCode = DBErrNone;
  PutRec(File, Number, bytes);
  return EngineOk();
}

}  // namespace
}  // namespace topoobjectsave

bool TObjects::SavedObjectColour(std::uint32_t& Colour) const {
  TNMDIChild* window = mapView_ != nullptr ? mapView_->Window() : nullptr;
  if (window == nullptr || !window->WindowConfig.RecolourChangedObjects) return false;
  // Keeps the low 24 bits, so a setting of 0x01FF8000 gives 0xFF8000. Colour is left untouched
  // whenever the answer is false.
  Colour = window->WindowConfig.ChangedObjectColour & 0xFFFFFF;
  return true;
}

void TObjects::BackToActivation() {
  TToolbarButton* button = ObjectButton(AreaPick ? kActiveAreaObjectButton : kActiveObjectButton);
  if (button == nullptr) return;
  button->SetDown(true);
  button->Click();
}

// The way out of SaveObject when the window is cancelled, the identifier is taken or the modifying
// step fails. It acts only while DescriptivePart is set, and it notifies with ActiveRecord, which
// still holds the state before the edit because SaveObject replaces it only after the records are
// written.
void TObjectDatabase::DescriptiveOnlyEnding() {
  TObjects& owner = owner_;
  if (!owner.DescriptivePart) return;
  SavingGuard = true;
  owner.ResetEditTool();
  SavingGuard = false;
  owner.BackToActivation();
  ShowActiveObjectHint();
  if (owner.Notifier().CanRunInterface()) owner.Notifier().NotifyObjectInterfaces(*this, owner.ActiveRecord);
}

// A false answer mostly means that nothing was saved, but it is also given when the records were
// written and a lock release then failed, so callers cannot read it as proof that the files are
// unchanged.
bool TObjectDatabase::SaveObject() {
  using topoobjectsave::Stop;
  TObjects& owner = owner_;
  if (owner.ShownParts.empty() &&
      platform::MessageBox(kNoPartsQuestionText, "", platform::MB_YESNO | platform::MB_ICONQUESTION) !=
          platform::IDYES)
    return false;
  TRecDescrC description;
  FindDescription(description, Working.Code);

  // The area flags win: with both kEditFlagClosed and kEditFlagPolyline set the object is an area
  // and no shape check runs. A graph that passes its check stays ObjectComplex.
  std::uint8_t type = ObjectComplex;
  if (EditFlags & (kEditFlagClosed | kEditAreaOutline)) {
    type = ObjectArea;
  } else if (EditFlags & (kEditFlagPolyline | kEditFlagGraph)) {
    const bool polyline = (EditFlags & kEditFlagPolyline) != 0;
    // Built index for index from ShownParts, which is what lets check.Order address ShownParts
    // below.
    const std::vector<TShapePart> parts = ShapePartsOf(catalogue_, owner.ShownParts);
    const TShapeCheck check = polyline ? CheckPolyline(parts) : CheckGraph(parts);
    ShowShapeMarkers(owner.View(), check);
    if (!check.Passed) {
      Stop(polyline ? kNotPolylineText : kNotGraphText, kCannotSaveCaption);
      return false;
    }
    if (polyline) {
      // Order names each part index once, so the moves lose nothing: with Order {2, 0, 1} the
      // former third part becomes the first.
      std::vector<std::unique_ptr<TRecShowC>> ordered;
      ordered.reserve(check.Order.size());
      for (const std::size_t i : check.Order) ordered.push_back(std::move(owner.ShownParts[i]));
      owner.ShownParts = std::move(ordered);
      type = ObjectPolyline;
    }
  }
  Working.ObjectType = type;
  Working.VolumeKind = description.VolumeKind;
  Working.BaseType = description.BaseType;
  // An ActiveObject of -1 means that the object has no stored record yet; this decides between
  // adding and overwriting throughout.
  const bool newObject = owner.ActiveObject == -1;
  if (newObject) Working.Source = 255;

  {
    // An object without parts needs an identifier whatever its flags say.
    const bool idRequired = owner.ShownParts.empty() || (EditFlags & kEditFlagIdRequired) != 0;
    auto window = platform::MakeForm<TSaveObject>(*this, Working, description, idRequired);
    if (window->ShowModal() != platform::mrOk) {
      // The form is destroyed before the ending, which resets the edit tool and may click a
      // toolbar button.
      window.reset();
      DescriptiveOnlyEnding();
      return false;
    }
  }
  // Must come before nameKey is built, so that the uniqueness search and the stored key both see
  // the upper-case form: "ab1" is looked up as "AB1".
  if (EditFlags & kEditFlagUpperCase) Working.Identifier = platform::UpperCase(Working.Identifier);
  Working.Status = DBRecInUse;
  Working.User = owner.UserNumber;
  Working.Modified = topoobjectsave::Today();
  if (newObject) Working.Created = Working.Modified;
  // Taken from ActiveRecord, the record as last saved, because Working already carries the edited
  // identifier.
  const std::string previousKey = newObject ? std::string() : ObjectRecordIdKey(owner.ActiveRecord);

  // Held in an optional because the lock is given up while the modifying program runs and is then
  // taken anew.
  std::optional<TObjectLockScope> objects;
  objects.emplace(store_, TObjectFiles::Objects, true);
  if (!objects->Usable()) {
    objects.reset();
    Stop(ObjMsgStructure);
    return false;
  }
  const std::string nameKey = ObjectRecordIdKey(Working);
  const bool keyChanged = newObject || nameKey != previousKey;
  {
    std::int32_t found = 0;
    std::string key = IndexKey(nameKey);
    FindKey(store_.ObjectIndex2, found, key);
    // Objects without an identifier may share a key, and an unchanged key would only find this
    // object's own record, so neither counts as taken.
    if (IndexFound() && !Working.Identifier.empty() && keyChanged) {
      // Released before the message, so that other workstations do not wait for the user to close
      // it.
      objects->Release();
      Stop(kIdentifierTakenText);
      DescriptiveOnlyEnding();
      return false;
    }
  }

  const std::int32_t interface = FindObjectInterface(kInterfaceModifying, Working);
  if (interface >= 0) {
    // A provisional record with the name key keeps the identifier from
    // other workstations while the program runs.
    std::int32_t provisional = 0;
    std::string key = IndexKey(nameKey);
    // With an unchanged key the object's own record already holds the identifier; provisional then
    // stays 0 and the removal below is skipped.
    if (keyChanged) {
      std::uint8_t bytes[ObjectRecSize];
      bool written = EncodeObjectRecord(Working, bytes);
      if (written) {
        DBErrorCode = DBErrNone;
        AddRecInUse(store_.ObjectFile, provisional, bytes);
        written = topoobjectsave::EngineOk();
      }
      // The key needs the record number that AddRecInUse has just given, so the record comes
      // first, then its key, then the record lock.
      if (written) {
        AddKey(store_.ObjectIndex2, provisional, key);
        written = topoobjectsave::EngineOk() && LockRecord(store_.ObjectFile, provisional);
      }
      if (!written) {
        objects->Release();
        Stop(ObjMsgStructure);
        return false;
      }
    }
    // The program may take long, so the files are not held meanwhile. If the release fails, the
    // program is not asked at all and the change counts as not approved.
    const bool released = objects->Release();
    objects.reset();
    const bool approved =
        released && owner.AskModifyingInterface(*this, interface, newObject ? nullptr : &owner.ActiveRecord,
                                                newObject ? TApprovalOperation::Add : TApprovalOperation::Change,
                                                newObject ? provisional : owner.ActiveObject, Working);
    objects.emplace(store_, TObjectFiles::Objects, true);
    bool sound = objects->Usable();
    if (provisional > 0) {
      if (sound) {
        DBErrorCode = DBErrNone;
        // The provisional record goes even after approval, since the final write makes its own.
        // This hold lasts until that write is done, so no other workstation can take the
        // identifier in between.
        DeleteRec(store_.ObjectFile, provisional);
        std::int32_t keyRec = provisional;
        DeleteKey(store_.ObjectIndex2, keyRec, key);
        sound = topoobjectsave::EngineOk();
      }
      // UnlockRecord stands first in the condition so that it runs even when sound is already
      // false.
      sound = UnlockRecord(store_.ObjectFile, provisional) && sound;
    }
    if (!sound || !approved) {
      objects->Release();
      objects.reset();
      if (!sound)
        Stop(ObjMsgStructure);
      else
        platform::MessageBox(newObject ? kAddRefusedText : kChangeRefusedText, "",
                             platform::MB_OK | platform::MB_ICONINFORMATION);
      DescriptiveOnlyEnding();
      return false;
    }
  }

  std::optional<TObjectLockScope> elements;
  elements.emplace(store_, TObjectFiles::Elements, true);
  bool ok = elements->Usable();
  // Still -1 for a new object, until AddRecInUse supplies the number that the keys, element
  // records and sub-objects below use.
  std::int32_t number = owner.ActiveObject;
  if (ok && !newObject) {
    // The old data is removed before the record is rewritten under the same number, so an existing
    // object keeps its number.
    ok = RemoveObjectData(false) && topoobjectsave::PutObject(store_.ObjectFile, number, Working);
  } else if (ok) {
    std::uint8_t bytes[ObjectRecSize];
    ok = EncodeObjectRecord(Working, bytes);
    if (ok) {
      DBErrorCode = DBErrNone;
      AddRecInUse(store_.ObjectFile, number, bytes);
      ok = topoobjectsave::EngineOk();
    }
  }
  if (ok) {
    std::string key = IndexKey(nameKey);
    AddKey(store_.ObjectIndex2, number, key);
    ok = topoobjectsave::EngineOk();
    key = IndexKey(ObjectCodeKey(Working));
    if (ok) AddKey(store_.ObjectIndex3, number, key);
    ok = ok && topoobjectsave::EngineOk();
  }
  // Follows the order of ShownParts, so a polyline's elements are stored along its path.
  std::vector<TElementEntry> entries;
  for (const auto& part : owner.ShownParts) entries.push_back({part->Layer, part->Identifier, part->Label});
  if (ok && !entries.empty()) ok = store_.WriteElementRecords(number, type, entries);
  for (std::size_t i = 0; ok && i < entries.size(); ++i) {
    if (entries[i].Layer != SubObjectLayer) continue;
    // For a sub-object the part's identifier is its object record number; its record is read and
    // rewritten with this object as Parent.
    const auto sub = static_cast<std::int32_t>(entries[i].Id);
    TObjectRecord subRecord;
    ok = store_.ReadObject(sub, subRecord);
    subRecord.Parent = number;
    ok = ok && topoobjectsave::PutObject(store_.ObjectFile, sub, subRecord);
  }
  if (!ok) {
    elements->Release();
    objects->Release();
    Stop(ObjMsgStructure);
    return false;
  }

  SavingGuard = true;
  owner.ResetEditTool();
  SavingGuard = false;
  if (newObject) {
    owner.ActiveObject = number;
    owner.CurrentDatabase = this;
    owner.AddHistory(this);
  }
  // From here on the saved state is the baseline: the next save compares its key with this record.
  owner.ActiveRecord = Working;
  std::uint32_t colour = 0;
  if (owner.SavedObjectColour(colour)) {
    for (const auto& part : owner.ShownParts)
      if (!part->IsSubObject()) MarkElement(colour, part->Layer, part->Identifier, false);
    for (const auto& element : owner.SubElements)
      if (element->ColourMode == kColourModeHighlight2) MarkElement(colour, element->Layer, element->Identifier, false);
  }
  if (!newObject) owner.BackToActivation();
  ShowActiveObjectHint();
  // The holds end in the reverse order of their taking, and the interface programs are notified
  // only after that.
  const bool released = elements->Release() && objects->Release();
  if (!released) Stop(ObjMsgStructure);
  if (owner.Notifier().CanRunInterface()) owner.Notifier().NotifyObjectInterfaces(*this, Working);
  return released;
}
