/*
 * Reads objects from the element and object record files, colours their elements on the map and
 * makes one of them the manager's active object. Picking and finding both end in ActivateFound,
 * which starts a top-level ReadObject; ReadObjectIn then takes the records from
 * WalkElementRecords, paints each element through MarkElement and calls itself for sub-objects.
 * Results such as the active record, the shown parts and the statistics are left in the owner.
 * Index calls answer through DBOk and DBErrorCode, so both are looked at right after a key call,
 * before another one replaces them. The dictionaries are loaded while the store opens and are
 * searched from memory afterwards.
 */
#include "topo/database/objectdb.h"

#include <algorithm>
#include <unordered_set>

#include "cadbase/maintenance/basemessages.h"
#include "foundation/storage/btree.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "objects/kinds/linear.h"
#include "objects/kinds/symbol.h"
#include "objects/kinds/texts.h"
#include "platform/files/codepage.h"
#include "platform/gui/forms/dialogs.h"
#include "topo/database/colourmode.h"
#include "topo/manager/objects.h"
#include "topo/objinterfaces.h"

namespace {

// The last description found, shared by every database.
struct TDescriptionCache {
  // Compared by address alone; null marks an empty cache.
  const TObjectDatabase* Database = nullptr;
  std::string Code;
  TRecDescrC Description;
};

TDescriptionCache& DescriptionCache() {
  static TDescriptionCache cache;
  return cache;
}

}  // namespace

// The state of one outermost ReadObject: the objects on the current path of
// sub-objects, the sub-objects read so far, and whether the nesting message
// was shown.
struct TObjectDatabase::TReadWalk {
  // Ends with the object whose sub-objects are being followed; its length is the current depth.
  std::vector<std::int32_t> Path;
  // Grows over the whole walk, so a sub-object reached along two paths counts twice.
  std::int32_t Reads = 0;
  bool TooDeepShown = false;
};

TObjectDatabase::TObjectDatabase(TObjects& Owner, TKatalogWarstw& Catalogue, bool MultiUser,
                                 const TObjectStoreNeighbours& Neighbours)
    : owner_(Owner),
      catalogue_(Catalogue),
      messageBox_(Neighbours.MessageBox),
      store_(Catalogue.GetDirectory(), Catalogue.Name, MultiUser, Neighbours) {
  Descriptions.reserve(50);
  ElementLabels.reserve(50);
  Labels.reserve(50);
  Interfaces.reserve(50);
  ClearExtent(MarkedExtent);
  // The store calls back for the dictionaries while it opens. This is done in the body, when every
  // member the callback fills has been constructed.
  store_.Open([this] { return ReadDictionaries(); });
}

TObjectDatabase::~TObjectDatabase() {
  // The cache outlives the database. Left in place, its entry would match a later database created
  // at the same address and hand out this one's description.
  TDescriptionCache& cache = DescriptionCache();
  if (cache.Database == this) cache = {};
}

void TObjectDatabase::ShowStop(const std::string& Text) {
  ShowBaseMessage(messageBox_, Text, "", platform::MB_OK | platform::MB_ICONERROR);
}

// A positive error from the descriptions ends the reading at once. One from the layer labels skips
// the label codes, but the interfaces are still read.
std::int32_t TObjectDatabase::ReadDictionaries() {
  const std::string& dir = store_.Directory();
  if (const std::uint32_t e = ReadDescriptionFile(dir, Descriptions, messageBox_); e > 0)
    return static_cast<std::int32_t>(e);
  std::int32_t error = static_cast<std::int32_t>(ReadLayerLabelFile(dir, ElementLabels, messageBox_));
  if (error <= 0) error = static_cast<std::int32_t>(ReadLabelCodeFile(dir, Labels, messageBox_));
  // The outcome of this reading does not enter the error word.
  ReadInterfaceFile(InterfaceDirectory(dir, catalogue_.ObjectsConfig) + kInterfacesFile, owner_.InterfaceDlls,
                    Interfaces);
  return error;
}

// --- Reading and marking ---

TReadStatus TObjectDatabase::ReadObject(std::int32_t Number, std::uint32_t ColourMode, std::int32_t Parent,
                                        std::uint8_t Level, bool Top) {
  // A new walk for each outermost call, so the limits and the one-time message start afresh.
  TReadWalk walk;
  return ReadObjectIn(walk, Number, ColourMode, Parent, Level, Top);
}

// Moves in two ways: by the index for plain records and by the Next link inside an outline chain.
// With index order 31, 31, 3, the two leading records are passed over, the kind 3 record is
// visited, and its links then bring the kind 31 records in chain order.
TReadStatus TObjectDatabase::WalkElementRecords(
    std::int32_t Number, bool CheckFirst, const std::function<bool(const TObjectElementRecord&, bool FromLink)>& Visit) {
  std::string key = IndexKey(ObjectNumberKey(static_cast<std::uint32_t>(Number)));
  std::int32_t recNo = 0;
  FindKey(store_.ElementIndex1, recNo, key);
  // An engine failure is told apart from a missing key: an object without element records is Done
  // with no visit.
  if (DBErrorCode != DBErrNone) return TReadStatus::StructureError;
  if (!DBOk) return TReadStatus::Done;
  TObjectElementRecord rec;
  if (!store_.ReadElements(recNo, rec) || (CheckFirst && IsBadElementRecord(rec))) return TReadStatus::StructureError;
  // Records of kind 31 are reached through the link of their chain; found
  // through the index first, they are passed over.
  while (rec.Kind == ElementOutlineNext && rec.Owner == Number) {
    // Running out of keys here means that chained records were found but no record that starts a
    // chain, which counts as damage. A record of another owner ends the loop instead and gives
    // Done below.
    NextKey(store_.ElementIndex1, recNo, key);
    if (DBErrorCode != DBErrNone || !DBOk) return TReadStatus::StructureError;
    if (!store_.ReadElements(recNo, rec) || (CheckFirst && IsBadElementRecord(rec)))
      return TReadStatus::StructureError;
  }
  // Every record taken in this walk: coming back to one is damage (a link
  // that loops).
  std::unordered_set<std::int32_t> taken;
  bool fromLink = false;
  for (;;) {
    // Ends the index walk at the next object's records; a link into another object's record also
    // ends the walk quietly as Done.
    if (rec.Owner != Number) return TReadStatus::Done;
    if (fromLink || rec.Kind != ElementOutlineNext) {
      // Entered before the visit, so a looping link cannot deliver the same record twice.
      if (!taken.insert(recNo).second) return TReadStatus::StructureError;
      if (!Visit(rec, fromLink)) return TReadStatus::Done;
    }
    if (rec.Kind == ElementOutlineFirst || (fromLink && rec.Kind == ElementOutlineNext)) {
      // The end of a chain ends the whole walk; further index entries of the object are not looked
      // at.
      if (rec.Next == 0) return TReadStatus::Done;
      recNo = rec.Next;
      fromLink = true;
    } else {
      // Also reached after a link led to a record of another kind. Links leave key alone, so it
      // still holds the last key the index gave.
      NextKey(store_.ElementIndex1, recNo, key);
      if (DBErrorCode != DBErrNone) return TReadStatus::StructureError;
      if (!DBOk) return TReadStatus::Done;
      fromLink = false;
    }
    if (!store_.ReadElements(recNo, rec)) return TReadStatus::StructureError;
  }
}

// Runs in two stages: the object's own records are walked and painted, then the sub-objects
// gathered on the way are read one level deeper.
TReadStatus TObjectDatabase::ReadObjectIn(TReadWalk& Walk, std::int32_t Number, std::uint32_t ColourMode,
                                          std::int32_t Parent, std::uint8_t Level, bool Top) {
  TObjects& owner = owner_;
  if (Top) {
    // The previous object's state goes first, so a failed read leaves no parts and no current
    // database behind.
    owner.ShownParts.clear();
    owner.CurrentDatabase = nullptr;
    owner.SubElements.clear();
    owner.DetachedSubObjects.clear();
    if (!store_.ReadObject(Number, owner.ActiveRecord) || IsBadObjectRecord(owner.ActiveRecord)) {
      ShowStop(ObjMsgStructure);
      return TReadStatus::StructureError;
    }
    // The interfaces are told while the shown parts are still empty: the active record is ready,
    // the elements are not yet walked.
    if (owner.Notifier().CanRunInterface()) {
      owner.Notifier().NotifyAllChanged();
      owner.Notifier().NotifyObjectInterfaces(*this, owner.ActiveRecord);
    }
    // An object without parts, or whose parts are all another's, still
    // belongs to this database.
    owner.CurrentDatabase = this;
  }

  const bool paintsSubObject = ColourMode == kColourModeHighlight2 || ColourMode == kColourModeHighlight3;
  // Gathered now and followed after the walk, because a nested read repositions the same index and
  // would lose this walk's place.
  std::vector<std::int32_t> subObjects;
  std::int32_t marked = 0;
  const TReadStatus status =
      WalkElementRecords(Number, Top, [&](const TObjectElementRecord& Rec, bool) {
        // A record of a kind without parts ends the walk as Done.
        if (!IsPartsKind(Rec.Kind)) return false;
        ForEachEntryBackwards(Rec, [&](const TElementEntry& e) {
          const bool subObject = e.Layer == SubObjectLayer;
          if (subObject) subObjects.push_back(static_cast<std::int32_t>(e.Id));
          if (Top) owner.ShownParts.push_back(std::make_unique<TRecShowC>(e));
          if (subObject) return;
          if (paintsSubObject)
            owner.SubElements.push_back(std::make_unique<TSubElement>(Parent, e.Layer, e.Id, ColourMode));
          // An element that is not loaded leaves marked at 0, so the marker goes to the first
          // element actually found.
          if (MarkElement(ColourMode, e.Layer, e.Id, FirstMarker && marked == 0)) {
            ++marked;
            // Counts the object once, at its first loaded element; sub-objects are counted in the
            // same way.
            if (marked == 1 && owner.StatisticsOn) ++owner.Statistics.Objects;
          }
        });
        return true;
      });
  // Damage inside a sub-object brings no message and does not change the result, since the nested
  // calls' statuses are dropped. Sub-objects gathered before the damage are still followed.
  if (Top && status == TReadStatus::StructureError) ShowStop(ObjMsgStructure);

  // Level 0 sets no limit of its own. With SubObjectLevel 2, the top object (Level 0) passes as 2
  // > 1, its sub-objects fail as 2 > 2, so one layer of sub-objects is read; with 1, none is.
  if (owner.SubObjectLevel == 0 || owner.SubObjectLevel > Level + 1) {
    Walk.Path.push_back(Number);
    for (const std::int32_t sub : subObjects) {
      // Tests the current path and not everything read: a sub-object shared by two branches is
      // read in both, while one that contains itself is stopped.
      const bool onPath = std::find(Walk.Path.begin(), Walk.Path.end(), sub) != Walk.Path.end();
      if (onPath || static_cast<std::int32_t>(Walk.Path.size()) >= kMaxSubObjectDepth ||
          Walk.Reads >= kMaxSubObjectReads) {
        if (!Walk.TooDeepShown) ShowStop(kTooManySubObjectsText);
        Walk.TooDeepShown = true;
        continue;
      }
      ++Walk.Reads;
      // The first layer below a highlighted object switches to highlight 2 and becomes the Parent,
      // which deeper layers keep. If 5 holds 8 and 8 holds 9, the elements of both 8 and 9 are
      // recorded under parent 8.
      if (ColourMode == kColourModeHighlight1)
        ReadObjectIn(Walk, sub, kColourModeHighlight2, sub, static_cast<std::uint8_t>(Level + 1), false);
      else
        ReadObjectIn(Walk, sub, ColourMode, Parent, static_cast<std::uint8_t>(Level + 1), false);
    }
    // Undone before returning, so that a sibling may hold this object too without being taken for
    // a cycle.
    Walk.Path.pop_back();
  }
  return status;
}

// An element that is not loaded changes nothing, neither statistics nor extent, and the false
// answer keeps it out of the caller's count.
bool TObjectDatabase::MarkElement(std::uint32_t ColourMode, std::int32_t Layer, std::uint32_t Identifier,
                                  bool First) {
  TSearchHit hit;
  TSearchHitGuard guard(hit);
  catalogue_.FindByRecordNumber(Layer, Identifier, hit);
  if (hit.Object == nullptr || hit.Sublayer == nullptr) return false;
  TEGraphObj& obj = *hit.Object;
  TObjectViewI& view = owner_.View();
  if (owner_.StatisticsOn) {
    TMarkStatistics& s = owner_.Statistics;
    if (dynamic_cast<TGrSymbol*>(&obj) != nullptr)
      ++s.Symbols;
    else if (dynamic_cast<TNapis*>(&obj) != nullptr)
      ++s.Texts;
    else if (dynamic_cast<TLiniowyObj*>(&obj) != nullptr)
      ++s.Lines;
    // Lengths are summed for every kind of element, also for those none of the three counters
    // took.
    const double length = obj.GetLength();
    s.Length += length;
    s.CorrectedLength += obj.GetCorrectedLength(view.ScaleCorrection(), length);
  }
  if (CollectExtent) {
    const TRealRect bounds = obj.GetBounds();
    ExtentAddPoint(MarkedExtent, bounds.Left, bounds.Top);
    ExtentAddPoint(MarkedExtent, bounds.Right, bounds.Bottom);
  }
  if (First) {
    const TRealPoint start = obj.GetStartPoint();
    view.AddMarker(start.X, start.Y);
  }
  // The colour must be set before the redraw, which paints the element as it then stands.
  ApplyColourMode(obj, ColourMode);
  view.RedrawSublayer(obj, *hit.Sublayer);
  return true;
}

// --- Picking and finding ---

void TObjectDatabase::ActivateFound(std::int32_t Number) {
  // The active number and the history change only after a complete read. PickObjectByElement and
  // FindAndShowObject deactivate the previous object beforehand.
  if (ReadObject(Number, kColourModeHighlight1, 0, 0, true) != TReadStatus::Done) return;
  owner_.ActiveObject = Number;
  owner_.AddHistory(this);
}

void TObjectDatabase::PickObjectByElement(std::int32_t Layer, std::uint32_t Identifier) {
  TObjects& owner = owner_;
  owner.Deactivate();
  // A repeated pick steps through the list kept from the first one without searching the index
  // again. With three candidates the index runs 0, 1, 2, 0; with none it stays -1 and nothing is
  // activated.
  if (owner.PickDatabase == this && owner.PickLayer == Layer && owner.PickIdentifier == Identifier) {
    if (!owner.PickCandidates.empty())
      owner.PickIndex = (owner.PickIndex + 1) % static_cast<std::int32_t>(owner.PickCandidates.size());
  } else {
    owner.PickDatabase = this;
    owner.PickLayer = Layer;
    owner.PickIdentifier = Identifier;
    owner.PickCandidates = ObjectsHoldingElement(Layer, Identifier);
    owner.PickIndex = -1;
    if (!owner.PickCandidates.empty()) owner.PickIndex = 0;
  }
  if (owner.PickIndex < 0) return;
  ActivateFound(owner.PickCandidates[static_cast<std::size_t>(owner.PickIndex)]);
  ShowActiveObjectHint();
}

std::vector<std::int32_t> TObjectDatabase::ObjectsHoldingElement(std::int32_t Layer, std::uint32_t Identifier) {
  std::vector<std::int32_t> owners;
  const std::string wanted = ElementKey(static_cast<std::uint16_t>(Layer), Identifier);
  std::string key = IndexKey(wanted);
  std::int32_t recNo = 0;
  FindKey(store_.ElementIndex2, recNo, key);
  // Equal keys stand together in the index, so the first different key ends the search. An
  // unreadable record is passed over and the walk goes on.
  while (DBOk && DBErrorCode == DBErrNone && KeyBytes(key) == wanted) {
    TObjectElementRecord rec;
    if (store_.ReadElements(recNo, rec) && rec.Owner > 0) owners.push_back(rec.Owner);
    NextKey(store_.ElementIndex2, recNo, key);
  }
  return owners;
}

bool TObjectDatabase::FindAndShowObject(const std::string& Code, const std::string& BaseType,
                                        const std::string& Identifier) {
  TObjectRecord rec;
  rec.BaseType = platform::UpperCase(std::string(NoBaseType) + BaseType);
  rec.Code = platform::UpperCase(Code);
  TRecDescrC description;
  // Without base type letters the code's description supplies the base type, which is part of the
  // name key; an unknown code is searched with the bare prefix.
  if (rec.BaseType == NoBaseType && FindDescription(description, rec.Code)) rec.BaseType = description.BaseType;
  rec.Identifier = platform::TruncateCp1250(Identifier, IdentifierLength);
  std::string key = IndexKey(ObjectRecordIdKey(rec));
  std::int32_t found = 0;
  // The record number that the index returns serves as the object number from here on.
  FindKey(store_.ObjectIndex2, found, key);
  if (!DBOk || DBErrorCode != DBErrNone) return false;

  // Done after the key is found, so an unsuccessful search leaves the active object as it was.
  owner_.Deactivate();
  // MarkElement widens the extent while this is set. It must be on before the read and off
  // afterwards, or later reads would go on widening it.
  CollectExtent = true;
  ClearExtent(MarkedExtent);
  ActivateFound(found);
  // An object none of whose elements is loaded leaves the extent empty and
  // the window as it was.
  if (owner_.ActiveObject == found && MarkedExtent.MinX <= MarkedExtent.MaxX &&
      MarkedExtent.MinY <= MarkedExtent.MaxY)
    owner_.View().SetWindow(RealRect(MarkedExtent.MinX, MarkedExtent.MinY, MarkedExtent.MaxX, MarkedExtent.MaxY));
  ShowActiveObjectHint();
  CollectExtent = false;
  return true;
}

void TObjectDatabase::ShowActiveObjectHint() {
  // The active object may belong to another database, and its number has meaning only in that
  // database's file.
  TObjectDatabase* db = owner_.CurrentDatabase != nullptr ? owner_.CurrentDatabase : this;
  TObjectRecord rec;
  if (owner_.ActiveObject != -1 && db->ReadObjectRecord(owner_.ActiveObject, rec))
    owner_.View().SetToolHint("Obiekt: " + rec.Code + "   nr: " + rec.Identifier);
  else
    owner_.View().SetToolHint("");
}

void TObjectDatabase::ShowObjectInfo(std::int32_t Number) {
  TObjectRecord rec;
  if (!ReadObjectRecord(Number, rec)) return;
  TRecDescrC description;
  if (!FindDescription(description, rec.Code)) {
    ShowStop(kNoDescriptionText + rec.Code);
    return;
  }
  // The parts come from the last top-level read; Number selects just the record and, through its
  // code, the description.
  owner_.InfoWindow().Show(owner_.ShownParts, description, rec, *this);
}

bool TObjectDatabase::ReadObjectRecord(std::int32_t Number, TObjectRecord& Record) {
  return store_.ReadObject(Number, Record);
}

bool TObjectDatabase::GetActiveObjectRecord(TObjectRecord& Record) const {
  return owner_.GetActiveObjectRecord(Record);
}

// --- Dictionaries ---

bool TObjectDatabase::FindDescription(TRecDescrC& Description, const std::string& Code) {
  // A miss leaves both the cache and Description untouched. Among descriptions with the same code
  // the first one wins.
  TDescriptionCache& cache = DescriptionCache();
  if (cache.Database == this && cache.Code == Code) {
    Description = cache.Description;
    return true;
  }
  for (const TRecDescrC& d : Descriptions) {
    if (d.Code != Code) continue;
    // Holds a copy: a change to Descriptions does not reach a code that is already cached.
    cache = {this, Code, d};
    Description = d;
    return true;
  }
  return false;
}

std::int32_t TObjectDatabase::FindObjectInterface(std::int32_t Type, const TObjectRecord& Record) const {
  auto first = [&](const std::string& Name) -> std::int32_t {
    for (std::size_t i = 0; i < Interfaces.size(); ++i)
      if (Interfaces[i].Type == Type && Interfaces[i].Code == Name) return static_cast<std::int32_t>(i);
    return -1;
  };
  // An empty code is not looked up, so it cannot match an entry with an empty code. The base type
  // is tried only when the code gave nothing.
  std::int32_t index = Record.Code.empty() ? -1 : first(Record.Code);
  if (index < 0 && Record.BaseType != NoBaseType) index = first(Record.BaseType);
  return index;
}

std::vector<std::int32_t> TObjectDatabase::FindObjectInterfaces(const TObjectRecord& Record) const {
  auto all = [&](const std::string& Name) {
    std::vector<std::int32_t> list;
    for (std::size_t i = 0; i < Interfaces.size(); ++i)
      if (Interfaces[i].Type == kInterfaceQuery2 && Interfaces[i].Code == Name)
        list.push_back(static_cast<std::int32_t>(i));
    return list;
  };
  std::vector<std::int32_t> list = all(Record.Code);
  // The two lists are not merged: a single entry for the code hides all those of the base type.
  if (list.empty() && Record.BaseType != NoBaseType) list = all(Record.BaseType);
  return list;
}

void TObjectDatabase::ListCodes(std::vector<std::pair<std::string, TObjectDatabase*>>& List) {
  for (const TRecDescrC& d : Descriptions) List.emplace_back(d.Code, this);
}

void TObjectDatabase::ListBaseTypes(std::vector<std::pair<std::string, TObjectDatabase*>>& List) {
  // A base type of one character is the bare prefix and is left out; "~AB" is listed as "AB".
  for (const TRecDescrC& d : Descriptions)
    if (d.BaseType.size() > 1) List.emplace_back(d.BaseType.substr(1), this);
}

void TObjectDatabase::ListInterfacesOfType(std::vector<std::pair<std::string, TInter>>& List, std::int32_t Type) {
  for (const TInterfaceODescr& e : Interfaces)
    if (e.Type == Type) List.emplace_back(e.Code, TInter{e.Program, this});
}

void TObjectDatabase::ListInterfaceDlls(std::vector<std::pair<std::string, TObjInterfInDescr*>>& List,
                                        const std::string& Code, const std::string& BaseTypeLetters,
                                        std::int32_t Type) {
  const std::string name =
      platform::UpperCase(BaseTypeLetters.empty() ? Code : std::string(NoBaseType) + BaseTypeLetters);
  for (const TInterfaceODescr& e : Interfaces) {
    if (e.Type != Type || e.Dll == nullptr || (!name.empty() && e.Code != name)) continue;
    // Compares the library pointer, not its name, and over the whole list, so entries already
    // there when the call began also prevent a repeat.
    const bool listed = std::any_of(List.begin(), List.end(), [&](const auto& p) { return p.second == e.Dll; });
    if (!listed) List.emplace_back(e.Dll->Name, e.Dll);
  }
}
