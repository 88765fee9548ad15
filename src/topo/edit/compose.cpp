/*
 * Carries an object edit from a click on the map to a changed part list. Start puts a tool on the
 * view, and a click runs a search whose filter leaves its answer in the hit's spare field; the
 * click's handler then takes or drops locks, changes the manager's shown-part list and repaints.
 * Tool clicks and starts go through RunStep, so an exception still reaches EndEditTool, which
 * hands the locks to the manager for release.
 */
#include "topo/edit/compose.h"

#include <algorithm>

#include "foundation/storage/recordfile.h"
#include "platform/gui/forms/forms.h"
#include "topo/database/colourmode.h"
#include "topo/database/objectdb.h"
#include "topo/edit/labels.h"
#include "topo/edit/objectedit.h"
#include "topo/manager/objects.h"
#include "topo/windows/addobjectwnd.h"

std::int32_t ChooseSubObjectInWindow(TObjectDatabase& Database, std::vector<TRecObjC> Candidates, bool AddMode) {
  auto window = platform::MakeForm<TAddSubObjectWnd>(Database, std::move(Candidates), AddMode);
  if (window->ShowModal() != platform::mrOk) return -1;
  return window->ChosenObject();
}

bool TStoreRecordLocks::Lock(std::int32_t ObjectNumber) {
  return LockRecord(database_.Store().ObjectFile, ObjectNumber);
}

bool TStoreRecordLocks::Unlock(std::int32_t ObjectNumber) {
  return UnlockRecord(database_.Store().ObjectFile, ObjectNumber);
}

std::uint32_t StartEditFlags(std::uint32_t DescriptionFlags, const TObjectRecord& Record) {
  // Adds the outline bit and keeps the rest: flags 0x20 give 0xA0 for an area object and stay 0x20
  // for another type.
  return DescriptionFlags | (Record.ObjectType == ObjectArea ? kEditAreaOutline : 0);
}

TObjectComposer::TObjectComposer(TObjectDatabase& Database, TComposeViewI& View, TObjectRecordLocksI& Locks,
                                 TLabelChooser ChooseLabel)
    : database_(Database), view_(View), locks_(Locks), chooseLabel_(std::move(ChooseLabel)) {
  // A chooser passed in is kept. The default one below captures this, so the composer must stay
  // where it was built.
  if (chooseLabel_) return;
  chooseLabel_ = [this](const std::string& Code, std::int32_t Layer, std::int32_t Sublayer, std::uint32_t Identifier,
                        bool Ask, std::uint8_t& Label) {
    TLabelNeighbours neighbours;
    // The label window's highlight of the element asked about is undone.
    neighbours.HighlightEditedObject = [this] { HighlightEditedObject(); };
    return ChooseElementLabel(database_, Code, Layer, Label, Ask, Identifier, static_cast<std::uint8_t>(Sublayer),
                              neighbours);
  };
}

void TObjectComposer::Start(TComposeCommand Command) {
  // Cleared before the tool is installed, because the new tool's finish must be able to end the
  // edit. The old tool's finish returns at the guard without setting it.
  ended_ = false;
  // The finish of the tool being replaced keeps the edit.
  database_.CommandGuard = true;
  struct TGuardReset {
    bool& Guard;
    ~TGuardReset() { Guard = false; }
  } reset{database_.CommandGuard};

  // The callbacks may outlast the composer. The weak pointer expires with alive_, and the bool it
  // points to is not read.
  std::weak_ptr<bool> alive = alive_;
  using TClick = void (TObjectComposer::*)(const TRealPoint&, const TRealPoint&);
  auto bind = [this, alive](TClick Click) {
    return [this, alive, Click](const TRealPoint& P, const TRealPoint& Tolerance) {
      if (!alive.expired()) RunStep([&] { (this->*Click)(P, Tolerance); });
    };
  };
  auto finish = [this, alive] {
    if (!alive.expired()) EndEditTool();
  };
  // A start that fails half way may leave the edit without a tool to end
  // it: it ends here.
  RunStep([&] {
    switch (Command) {
      case TComposeCommand::AddElements:
        view_.StartTool(false, kAddElementsPrompt, bind(&TObjectComposer::AddElementAt), finish);
        break;
      case TComposeCommand::AddSubObjects:
        view_.StartTool(false, kAddSubObjectsPrompt, bind(&TObjectComposer::AddSubObjectAt), finish);
        break;
      case TComposeCommand::AddClosedElements:
        view_.StartTool(true, kAddClosedPrompt,
                        [this, alive](const TRealPoint& P, const TRealPoint&) {
                          if (!alive.expired()) RunStep([&] { AddClosedElementsAt(P); });
                        },
                        finish);
        break;
      case TComposeCommand::RemoveParts:
        view_.StartTool(false, kRemovePrompt, bind(&TObjectComposer::RemovePartAt), finish);
        break;
    }
    // Must follow StartTool: the replaced tool's finish runs inside it and, even under the guard,
    // raises the button and clears the menu.
    view_.SetCommandButtonDown(true);
    const bool areaMenu =
        Command == TComposeCommand::AddClosedElements && (database_.EditFlags & kEditFlagClosed) != 0;
    view_.SetEditMenu(areaMenu ? TEditMenu::EditAreaObject : TEditMenu::EditObject);
  });
}

// The guard is lowered before EndEditTool because a throwing start still has it up, and the
// records would then stay locked.
void TObjectComposer::RunStep(const std::function<void()>& Step) {
  try {
    Step();
  } catch (...) {
    // The view drops a tool whose click threw without running its finish:
    // the edit ends here, its records unlocked, before the exception goes
    // on to be shown. A failure of this end gives way to that exception.
    database_.CommandGuard = false;
    try {
      EndEditTool();
    } catch (...) {
    }
    // The inner handler is already left here, so this rethrows the step's own exception.
    throw;
  }
}

bool TObjectComposer::EndEditTool() {
  view_.SetCommandButtonDown(false);
  view_.SetEditMenu(TEditMenu::None);
  // Once ended (a step that threw ends the edit before the view lets its
  // tool go), a later finish has nothing left to release.
  if (database_.CommandGuard || ended_) return true;
  // Set before FinishEdit, so that neither a finish arriving during it nor one after it threw
  // starts the release again.
  ended_ = true;
  // The lifecycle's end: the locks released, the object let go.
  return database_.Owner().FinishEdit(&locks_);
}

// Also serves as the found-nothing test: the click handlers ignore FindElement's result and rely
// on a null catalogue being refused here.
bool TObjectComposer::InCatalogue(const TObiektResult& Hit) const {
  return Hit.Catalogue != nullptr && Hit.Catalogue == &database_.Catalogue();
}

// Identifier holds an element number or an object number depending on the part, so the IsSubObject
// test must go with the comparison.
std::int32_t TObjectComposer::IndexOfEditedElement(std::int32_t Layer, std::uint32_t Identifier) const {
  const auto& parts = database_.Owner().ShownParts;
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (!parts[i]->IsSubObject() && parts[i]->Layer == Layer && parts[i]->Identifier == Identifier)
      return static_cast<std::int32_t>(i);
  return -1;
}

std::int32_t TObjectComposer::IndexOfSubObject(std::int32_t ObjectNumber) const {
  const auto& parts = database_.Owner().ShownParts;
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (parts[i]->IsSubObject() && parts[i]->Identifier == static_cast<std::uint32_t>(ObjectNumber))
      return static_cast<std::int32_t>(i);
  return -1;
}

// Adds at the end, so indices already taken stay valid. ExistingChild is 1 for a child reattached
// in this edit; RemovePartAt reads it to decide whether the lock is kept.
void TObjectComposer::Append(std::uint32_t Identifier, std::uint16_t Layer, std::uint8_t Label,
                             std::uint8_t ExistingChild) {
  auto part = std::make_unique<TRecShowC>(TElementEntry{Layer, Identifier, Label});
  part->SubObject = ExistingChild;
  database_.Owner().ShownParts.push_back(std::move(part));
}

// Refusing a listed element inside the search lets another one within reach be found; a test after
// the search would lose that one.
bool TObjectComposer::NewElementFilter(TObiektResult& Hit) {
  return ClosedElementFilter(Hit) && IndexOfEditedElement(Hit.LayerNumber, Hit.Index) < 0;
}

// The record pointer starts null, so a true result with no matching record rejects the element,
// while a false result accepts it.
bool TObjectComposer::ClosedElementFilter(TObiektResult& Hit) {
  if (!InCatalogue(Hit)) return false;
  const TRecCodeC* record = nullptr;
  return !FindLayerLabels(database_, database_.Working.Code, static_cast<std::uint16_t>(Hit.LayerNumber),
                          static_cast<std::uint8_t>(Hit.SublayerNumber), record) ||
         record != nullptr;
}

// Collects the objects that hold the pointed element, drops the unsuitable ones and settles on
// one. With several left the choice window opens in the middle of the search, and refusing it
// rejects this element.
bool TObjectComposer::SubObjectFilter(TObiektResult& Hit) {
  if (!InCatalogue(Hit)) return false;
  const bool addMode = Hit.Extra != kRemoveModeHit;
  const std::int32_t active = database_.Owner().ActiveObject;
  // The edited object and its ancestors would close a cycle in the tree.
  std::vector<std::int32_t> lineage;
  // Walks up from the active object. If object 5 has parent 3 and 3 has parent 1, the lineage is
  // 5, 3, 1, and none of these can be added under 5.
  if (addMode && active > 0) {
    lineage.push_back(active);
    TObjectRecord up;
    std::int32_t parent = database_.Owner().ActiveRecord.Parent;
    // Stops at the top of the tree, at the depth limit or at a number already seen, so looped
    // parent links cannot hang it; an unreadable record counts as the top.
    while (parent > 0 && static_cast<std::int32_t>(lineage.size()) < kMaxSubObjectDepth &&
           std::find(lineage.begin(), lineage.end(), parent) == lineage.end()) {
      lineage.push_back(parent);
      parent = database_.ReadObjectRecord(parent, up) ? up.Parent : 0;
    }
  }
  std::vector<TRecObjC> candidates;
  for (const std::int32_t number : database_.ObjectsHoldingElement(Hit.LayerNumber, Hit.Index)) {
    const bool listed = IndexOfSubObject(number) >= 0;
    const bool seen = std::any_of(candidates.begin(), candidates.end(),
                                  [&](const TRecObjC& c) { return c.ObjectNumber == number; });
    // Adding skips an object that is already listed, and removing skips one that is not.
    if (seen || listed != !addMode) continue;
    TObjectRecord record;
    // A stored parent equal to the active object is let through below, so a child detached earlier
    // in this edit can be picked again.
    if (!database_.ReadObjectRecord(number, record)) continue;
    // Never one that belongs to another object, nor the edited object or
    // one of its ancestors.
    if (addMode && ((record.Parent != 0 && record.Parent != active) ||
                    std::find(lineage.begin(), lineage.end(), number) != lineage.end()))
      continue;
    candidates.emplace_back(number, record);
  }
  if (candidates.empty()) return false;
  std::int32_t chosen = candidates.front().ObjectNumber;
  if (candidates.size() > 1) chosen = view_.ChooseSubObject(database_, std::move(candidates), addMode);
  // A refusal must stop here, since -1 cast to unsigned would be 0xFFFFFFFF, the value of
  // kRemoveModeHit.
  if (chosen < 0) return false;
  Hit.Extra = static_cast<std::uint32_t>(chosen);
  return true;
}

bool TObjectComposer::RemovablePartFilter(TObiektResult& Hit) {
  if (!InCatalogue(Hit)) return false;
  const std::int32_t element = IndexOfEditedElement(Hit.LayerNumber, Hit.Index);
  if (element >= 0) {
    Hit.Extra = static_cast<std::uint32_t>(element);
    return true;
  }
  // Puts SubObjectFilter in removal mode; the object number it leaves is then replaced by a list
  // index. With sub-object 7 at index 1, the spare field goes from 7 to 1.
  Hit.Extra = kRemoveModeHit;
  if (SubObjectFilter(Hit)) {
    const std::int32_t index = IndexOfSubObject(static_cast<std::int32_t>(Hit.Extra));
    if (index >= 0) {
      Hit.Extra = static_cast<std::uint32_t>(index);
      return true;
    }
  }
  Hit.Extra = 0;
  return false;
}

void TObjectComposer::AddElementAt(const TRealPoint& Point, const TRealPoint& Tolerance) {
  TObiektResult hit;
  view_.FindElement(Point, Tolerance, [this](TObiektResult& H) { return NewElementFilter(H); }, hit);
  if (!InCatalogue(hit)) return;
  std::uint8_t label = 0;
  if (!chooseLabel_(database_.Working.Code, hit.LayerNumber, hit.SublayerNumber, hit.Index, true, label)) return;
  database_.MarkElement(kColourModeHighlight1, hit.LayerNumber, hit.Index, false);
  database_.EditFlags &= ~kEditAreaOutline;
  Append(hit.Index, static_cast<std::uint16_t>(hit.LayerNumber), label, 0);
}

void TObjectComposer::AddSubObjectAt(const TRealPoint& Point, const TRealPoint& Tolerance) {
  TObiektResult hit;
  view_.FindElement(Point, Tolerance, [this](TObiektResult& H) { return SubObjectFilter(H); }, hit);
  if (!InCatalogue(hit) || hit.Extra == kRemoveModeHit) return;
  const auto number = static_cast<std::int32_t>(hit.Extra);
  TObjects& owner = database_.Owner();
  std::uint8_t existing = 0;
  // A child detached in this edit must skip the parent check below: its stored record may still
  // name the active object, and that check refuses every parent.
  auto detached = std::find(owner.DetachedSubObjects.begin(), owner.DetachedSubObjects.end(), number);
  if (detached != owner.DetachedSubObjects.end()) {
    // Still locked by this edit since it was detached.
    owner.DetachedSubObjects.erase(detached);
    existing = 1;
  } else {
    if (!locks_.Lock(number)) {
      view_.ShowStop(kAttachLockedText);
      return;
    }
    TObjectRecord record;
    // Read under the lock: another workstation may have attached it since
    // the filter looked.
    const bool read = database_.ReadObjectRecord(number, record);
    // The lock just taken is given back on both failures, since the object never enters the list
    // whose locks the edit's end releases.
    if (!read || record.Parent != 0) {
      locks_.Unlock(number);
      if (read) view_.ShowStop(kAttachHasParentText);
      return;
    }
  }
  // Listed before its parts are read, so that the edit's end releases its
  // lock whatever the read does.
  Append(static_cast<std::uint32_t>(number), SubObjectLayer, 0, existing);
  database_.EditFlags &= ~kEditAreaOutline;
  database_.ReadObject(number, kColourModeHighlight2, number, 0, false);
}

void TObjectComposer::AddClosedElementsAt(const TRealPoint& Point) {
  TObjects& owner = database_.Owner();
  if ((database_.EditFlags & kEditFlagClosed) != 0 && !owner.ShownParts.empty()) {
    // An area object of such a code has exactly one outline.
    view_.ShowStop(kOutlineChosenText);
    return;
  }
  // With the flag, the outline may cross sublayers and each element gets its own label without a
  // question. Without it, the search keeps to one sublayer and one label serves the whole outline.
  const bool perElement = (database_.EditFlags & kEditPerElementLabels) != 0;
  TClosedOutline outline;
  view_.FindClosedOutline(Point, kClosedSearchText, [this](TObiektResult& H) { return ClosedElementFilter(H); },
                          !perElement, outline);
  if (outline.Catalogue == nullptr || outline.Catalogue != &database_.Catalogue() || outline.Elements.empty())
    return;
  const std::string& code = database_.Working.Code;
  std::uint8_t label = 0;
  if (!perElement && !chooseLabel_(code, outline.Layer, outline.Elements.front().second,
                                   outline.Elements.front().first, true, label))
    return;
  const bool wasEmpty = owner.ShownParts.empty();
  if (wasEmpty)
    database_.EditFlags |= kEditAreaOutline;
  else
    database_.EditFlags &= ~kEditAreaOutline;
  for (const auto& [identifier, sublayer] : outline.Elements) {
    // Listed elements are skipped, but an outline put in an empty list is taken entire and in its
    // given order.
    if (!wasEmpty && IndexOfEditedElement(outline.Layer, identifier) >= 0) continue;
    // An element without a label is still added, with label 0, because skipping it would leave a
    // gap in the outline.
    if (perElement && !chooseLabel_(code, outline.Layer, sublayer, identifier, false, label)) label = 0;
    Append(identifier, static_cast<std::uint16_t>(outline.Layer), label, 0);
    database_.MarkElement(kColourModeHighlight1, outline.Layer, identifier, false);
  }
}

void TObjectComposer::RemovePartAt(const TRealPoint& Point, const TRealPoint& Tolerance) {
  TObiektResult hit;
  view_.FindElement(Point, Tolerance, [this](TObiektResult& H) { return RemovablePartFilter(H); }, hit);
  if (!InCatalogue(hit)) return;
  TObjects& owner = database_.Owner();
  if (hit.Extra >= owner.ShownParts.size()) return;
  const auto index = static_cast<std::ptrdiff_t>(hit.Extra);
  // This reference dies with the erase below, so every use of it must come first.
  const TRecShowC& part = *owner.ShownParts[static_cast<std::size_t>(index)];
  if (part.IsSubObject()) {
    const auto number = static_cast<std::int32_t>(part.Identifier);
    RecolourSubObject(number, kColourModeNormal, true, kColourModeHighlight2);
    // A child from before the edit stays locked until the edit ends.
    if (part.SubObject != 0)
      owner.DetachedSubObjects.push_back(number);
    else
      locks_.Unlock(number);
  } else {
    database_.MarkElement(kColourModeNormal, part.Layer, part.Identifier, false);
  }
  database_.EditFlags &= ~kEditAreaOutline;
  owner.ShownParts.erase(owner.ShownParts.begin() + index);
  // The removed part may share elements with parts still listed, and painting it normal took their
  // highlight too, so they are painted again.
  HighlightEditedObject();
}

void TObjectComposer::HighlightEditedObject() {
  TObjects& owner = database_.Owner();
  for (const auto& part : owner.ShownParts) {
    if (part->IsSubObject())
      RecolourSubObject(static_cast<std::int32_t>(part->Identifier), kColourModeHighlight2, false,
                        kColourModeHighlight2);
    else
      database_.MarkElement(kColourModeHighlight1, part->Layer, part->Identifier, false);
  }
}

void TObjectComposer::RecolourSubObject(std::int32_t ObjectNumber, std::uint32_t Colour, bool Remove,
                                        std::uint32_t Tag) {
  // The predicate paints as a side effect, and returning Remove keeps or drops the matching entry.
  // An entry's own ColourMode is not changed, so after a repaint in another colour the same tag
  // still finds it.
  std::erase_if(database_.Owner().SubElements, [&](const std::unique_ptr<TSubElement>& e) {
    if (e->SubObject != ObjectNumber || e->ColourMode != Tag) return false;
    database_.MarkElement(Colour, e->Layer, e->Identifier, false);
    return Remove;
  });
}
