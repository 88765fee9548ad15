// The walks of an objects database over object trees and selections: the
// area objects of a tree (for the hatched areas), the objects handed to an
// interface library, and the lines of the object list.
#include <algorithm>
#include <cstring>

#include "cadbase/loading/loadgroup.h"
#include "foundation/errors.h"
#include "foundation/geometry/clip.h"
#include "foundation/geometry/polygon.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/fileopener.h"
#include "foundation/storage/real48.h"
#include "foundation/text/numtext.h"
#include "interfaces/interfindescr.h"
#include "platform/files/codepage.h"
#include "topo/database/fillsink.h"
#include "topo/database/listline.h"
#include "topo/database/objectdb.h"
#include "topo/manager/objects.h"

namespace {

// One object of the tree walk's current path and the sub-objects still to
// follow.
struct TTreeFrame {
  std::int32_t Number = 0;
  std::vector<std::int32_t> SubObjects;
  // Index of the next entry of SubObjects to follow; once it reaches the size of the list the
  // frame is finished and is popped.
  std::size_t Next = 0;
};

// The sub-objects Store lists for object Number: every element record of
// the object in ELEMENTY.1 order, each record's entries from the last to
// the first. The walk is bounded by the element file's record count, so a
// damaged index cannot keep it going.
std::vector<std::int32_t> SubObjectsOf(TObjectStore& Store, std::int32_t Number) {
  std::vector<std::int32_t> subs;
  const std::string wanted = ObjectNumberKey(static_cast<std::uint32_t>(Number));
  std::string key = IndexKey(wanted);
  std::int32_t recNo = 0;
  FindKey(Store.ElementIndex1, recNo, key);
  // Several element records share the object's key, so the walk runs while the key stays equal.
  // Rounds count from 0 to RecCount inclusive: with 3 records, at most 4 rounds.
  for (std::int32_t round = 0; IndexFound() && KeyBytes(key) == wanted && round <= Store.ElementFile.RecCount;
       ++round) {
    TObjectElementRecord rec;
    // The record must also name this object as its owner. A record that is unreadable or belongs
    // to another object is passed over without ending the walk. A sub-object listed twice is
    // returned twice.
    if (Store.ReadElements(recNo, rec) && rec.Owner == Number && IsPartsKind(rec.Kind))
      ForEachEntryBackwards(rec, [&](const TElementEntry& e) {
        if (e.Layer == SubObjectLayer) subs.push_back(static_cast<std::int32_t>(e.Id));
      });
    NextKey(Store.ElementIndex1, recNo, key);
  }
  return subs;
}

// The key an interface entry of kind 6 names an object by: its base type,
// or its code when it has none.
const std::string& InterfaceKeyOf(const TObjectRecord& R) { return R.BaseType == NoBaseType ? R.Code : R.BaseType; }

}  // namespace

// --- The tree walk ---

void TObjectDatabase::ReadObjectTree(std::int32_t Number, std::optional<TObjectRecord>& Top,
                                     const TTreeVisit& Visit) {
  // The path is an explicit stack, walked depth first. If object 10 lists 11 (an area) and then
  // 12, and 12 lists area 13, the visits are 11 and 13, both with the record of 10 as Top.
  std::vector<TTreeFrame> path;
  // Counts sub-objects over the whole walk, not per branch, so that a tree which reaches the same
  // objects along many paths still ends.
  std::int32_t reads = 0;
  bool stopShown = false;
  // Reads object N: an area object is visited, any other becomes the end of
  // the path with its sub-objects to follow.
  const auto enter = [&](std::int32_t N) {
    TObjectRecord rec;
    // An unreadable or bad record ends its branch without a message. If it is the starting object,
    // Top stays empty and nothing is visited.
    if (!store_.ReadObject(N, rec) || IsBadObjectRecord(rec)) return;
    // The first record read successfully is the starting object, and it stays Top for every visit.
    // An area given as the starting object is visited with itself as Top.
    if (!Top) Top = rec;
    if (rec.ObjectType == ObjectArea) {
      Visit(N, *Top);
      return;
    }
    path.push_back(TTreeFrame{N, SubObjectsOf(store_, N), 0});
  };
  enter(Number);
  while (!path.empty()) {
    TTreeFrame& frame = path.back();
    if (frame.Next >= frame.SubObjects.size()) {
      path.pop_back();
      continue;
    }
    // Next is advanced before the sub-object is entered, so the walk resumes with the following
    // one when it comes back to this frame.
    const std::int32_t sub = frame.SubObjects[frame.Next++];
    // Only the current path is compared, not everything visited before. An object reached through
    // two different parents is therefore visited twice, while one that contains itself is stopped.
    const bool onPath =
        std::any_of(path.begin(), path.end(), [sub](const TTreeFrame& f) { return f.Number == sub; });
    if (onPath || static_cast<std::int32_t>(path.size()) >= kMaxSubObjectDepth || reads >= kMaxSubObjectReads) {
      // A cycle, a tree too deep or too many paths: the rest of this
      // object's sub-objects is left out, the walk goes on above it.
      if (!stopShown) ShowStop(kTooManySubObjectsText);
      stopShown = true;
      // Marking the frame as finished makes the next round pop it. Once the read limit is reached,
      // each frame above stops in the same way at its next sub-object, so the whole walk runs out.
      frame.Next = frame.SubObjects.size();
      continue;
    }
    ++reads;
    enter(sub);  // may grow path: frame is not used after it
  }
}

// --- Hatched areas ---

bool TObjectDatabase::FillObjectAreas(const std::string& Code, const std::string& Identifier,
                                      const TSelectContext* Filter, std::int32_t ColourIndex,
                                      std::int32_t StyleIndex, TObjectFillSinkI& Sink) {
  const std::string code = platform::UpperCase(Code);
  if (code.empty()) return true;
  std::string keyCode = code;
  std::string baseType = NoBaseType;
  // A leading '~' means that Code is itself a base type. Otherwise the code's description supplies
  // the base type, because the identifier key is built from both.
  if (code.front() == '~') {
    baseType = code;
  } else {
    TRecDescrC description;
    if (FindDescription(description, code) && description.BaseType != NoBaseType) baseType = description.BaseType;
  }
  TObjectLockScope locks(store_, TObjectFiles::Both, false);
  if (!locks.Usable()) {
    locks.Release();
    return false;
  }
  // The identifier is cut to IdentifierLength before the key is built, so a longer one finds the
  // object stored under its shortened form.
  std::string key = IndexKey(ObjectIdKey(keyCode, baseType, platform::TruncateCp1250(Identifier, IdentifierLength)));
  std::int32_t found = 0;
  FindKey(store_.ObjectIndex2, found, key);
  // An object that is missing, or that the filter rejects, is not a failure: nothing is drawn and
  // the result only tells whether the locks were released properly.
  if (!IndexFound()) return locks.Release();
  // Both the context and the filter inside it may be null. The filter judges only the object named
  // by the caller; areas found beneath it are not filtered again.
  if (Filter != nullptr && Filter->Filter != nullptr) {
    TObjectRecord rec;
    if (!store_.ReadObject(found, rec)) return locks.Release();
    const std::string text = ObjectRecordText(DescribeObject(found, rec, Filter->FieldMask), Filter->FieldMask,
                                              Filter->Services);
    if (!Filter->Filter->PassFilter(text)) return locks.Release();
  }
  std::optional<TObjectRecord> top;
  ReadObjectTree(found, top, [&](std::int32_t Number, const TObjectRecord& Top) {
    TObjectRecord rec;
    TRealPointsList outline;
    // An area without a usable outline is skipped and the tree walk goes on with the others.
    if (!GetObjectElements(Number, rec, true, outline)) return;
    std::vector<double> points;
    points.reserve(static_cast<std::size_t>(outline.Count()) * 2);
    TExtent extent;
    ClearExtent(extent);
    for (std::int32_t i = 0; i < outline.Count(); ++i) {
      const TRealPoint p = outline.GetPoint(i);
      // Coordinates go to the sink as Y, X pairs while the extent takes X before Y: a point with X
      // 3 and Y 7 is stored as 7, 3.
      points.push_back(p.Y);
      points.push_back(p.X);
      ExtentAddPoint(extent, p.X, p.Y);
    }
    // Only indexes 0 to 15 have a standard colour to set. Any other index is passed on to
    // AddPolygon without its entry being set here.
    if (ColourIndex >= 0 && ColourIndex < 16)
      Sink.SetEntryValue(ColourIndex, StdColor(static_cast<std::uint16_t>(ColourIndex)));
    Sink.SetColorStyle(StyleIndex, StyleIndex);
    // The sink gets the record of the tree's top object, not of the area itself. The count is in
    // points, so it is half the number of values in the moved vector.
    Sink.AddPolygon(ColourIndex, StyleIndex, Top, std::move(points), outline.Count(), extent);
  });
  return locks.Release();
}

// --- Record texts ---

TObjectDescription TObjectDatabase::DescribeObject(std::int32_t Number, const TObjectRecord& Record,
                                                   std::uint32_t Mask) {
  TObjectDescription d;
  d.Parent = Record.Parent;
  d.TypeText = ObjectTypeText(Record);
  d.Code = Record.Code;
  d.Ident = Record.Identifier;
  d.Created = ObjectDateToPacked(Record.Created);
  d.Modified = ObjectDateToPacked(Record.Modified);
  d.Form = Record.Source;
  d.User = Record.User;
  d.TypeNumber = Record.ObjectType;
  d.VolumeKind = Record.VolumeKind;
  d.AttributeLayout = Record.FieldType;
  // Each number takes six bytes of the value area and is copied unconverted: number 0 from bytes 0
  // to 5, number 1 from bytes 6 to 11. The limit of 3 keeps the copy within that many slots,
  // whatever the field type reports.
  for (int i = 0; i < FieldTypeNumbers(Record.FieldType) && i < 3; ++i)
    std::memcpy(d.Numbers[i].data(), Record.ValueArea.data() + 6 * i, 6);
  d.Text = Record.Text;
  // Reading the elements costs a walk over the object, so it is done only when the mask asks for
  // it. Either of the two bits 0x8000 and 0x4000 is enough.
  if ((Mask & 0xC000) != 0 && Record.ObjectType == ObjectArea)
    d.ElementsRead = ComputeAreaAndPerimeter(Number, nullptr, d.Perimeter, d.Area);
  if ((Mask & 0x8000) != 0) {
    // The volume is computed for an area of 1.0, which makes the result a factor.
    // WriteObjectListLine passes the measured area to the same function and gets the volume
    // itself.
    double factor = 0;
    if (ObjectVolume(Record, factor, 1.0)) d.VolumeFactor = factor;
  }
  if ((Mask & 0x2000) != 0) {
    // ObjectElementsLength reads the record again into its argument; the copy takes that, since
    // Record is const.
    TObjectRecord copy;
    d.LineLength = ObjectElementsLength(Number, copy);
  }
  return d;
}

// --- Interface libraries ---

namespace {

// The walk of a selection (SelectObjects without its markers) under the
// locks the caller holds.
void WalkSelection(TObjectDatabase& Database, const std::string& Code, const std::string& BaseType,
                   const std::string& Pattern, const TObjectVisit& Visit) {
  const std::string baseType = platform::UpperCase(std::string(NoBaseType) + BaseType);
  const std::string code = platform::UpperCase(Code);
  if (baseType == NoBaseType && (Pattern.empty() || Pattern == "*")) {
    // Unlike SelectObjects, which also needs AllCodes, an empty code or "*" is enough here to
    // visit all objects.
    if (code.empty() || code == "*")
      Database.ForEachObject(Visit);
    else
      Database.ForEachObjectWithCode(code, Visit);
  } else {
    Database.ForEachObjectById(code, baseType, Pattern, Visit);
  }
}

}  // namespace

bool TObjectDatabase::FeedInterfaceDll(const TSelectionParams& Selection, const TClip* Clip,
                                       const TRecordTextServices& Services) {
  TObjInterfInDescr* dll = Selection.InterfaceDll;
  // A selection without an interface library has nothing to hand over, which counts as success.
  if (dll == nullptr) return true;
  // The library's ItemKind serves as the field mask, so it decides which items the text holds and
  // whether elements are read for them.
  return FeedObjects(Selection, Clip, Services, static_cast<std::uint32_t>(dll->ItemKind),
                     [dll](const std::string& Text) { dll->CallObjInterfAction(Text, nullptr); });
}

bool TObjectDatabase::FeedObjects(const TSelectionParams& Selection, const TClip* Clip,
                                  const TRecordTextServices& Services, std::uint32_t FieldMask,
                                  const std::function<void(const std::string& Text)>& Hand) {
  // The base type pattern takes precedence; the code pattern is used only when no base type is
  // given. If both are empty, key is empty and every entry of this library is accepted.
  std::string key = platform::UpperCase(std::string(NoBaseType) + Selection.TypePattern);
  if (key == NoBaseType) key = platform::UpperCase(Selection.CodePattern);
  std::vector<std::string> allowed;
  for (const TInterfaceODescr& e : Interfaces)
    if (e.Type == kInterfaceLibrary && e.Dll != nullptr && e.Dll == Selection.InterfaceDll &&
        (key.empty() || e.Code == key))
      allowed.push_back(e.Code);
  // The binary search in the visitor needs a sorted list. Duplicates are dropped because several
  // entries may carry the same code.
  std::sort(allowed.begin(), allowed.end());
  allowed.erase(std::unique(allowed.begin(), allowed.end()), allowed.end());
  // With no matching entry the method returns before any lock is taken.
  if (allowed.empty()) return true;

  TObjectLockScope locks(store_, TObjectFiles::Both, false);
  const bool usable = locks.Usable();
  if (usable)
    WalkSelection(*this, Selection.CodePattern, Selection.TypePattern, Selection.IdPattern, [&](std::int32_t Number) {
      TObjectRecord rec;
      if (!store_.ReadObject(Number, rec)) return;
      // The object is looked up by its base type if it has one, otherwise by its code. An entry
      // for the code alone thus does not admit an object that has a base type.
      if (!std::binary_search(allowed.begin(), allowed.end(), InterfaceKeyOf(rec))) return;
      TRealPoint first;
      // An object without a first point is left out even when there is no clip area. With a clip,
      // that one point decides for the whole object.
      if (!FirstObjectPoint(Number, first)) return;
      if (Clip != nullptr && !Clip->ContainsPoint(first)) return;
      // Hand runs while the files are still locked, so a slow receiver prolongs the lock.
      Hand(ObjectRecordText(DescribeObject(Number, rec, FieldMask), FieldMask, Services));
    });
  return locks.Release() && usable;
}

// --- The object list ---

void TObjectDatabase::WriteObjectListLine(std::int32_t Number, const TObjectListContext& Context) {
  TObjectRecord rec;
  if (Context.File == nullptr || !store_.ReadObject(Number, rec)) return;
  TRecDescrC description;
  const bool described = FindDescription(description, rec.Code);
  TObjectListMeasures measures;
  // The area is measured also when only the volume column is wanted, because the volume is
  // computed from it. If the area stays unknown, the volume does too.
  if (rec.ObjectType == ObjectArea && (Context.Columns.Area || Context.Columns.Volume)) {
    double perimeter = 0;
    measures.AreaKnown = ComputeAreaAndPerimeter(Number, nullptr, perimeter, measures.Area);
    if (measures.AreaKnown) measures.VolumeKnown = ObjectVolume(rec, measures.Volume, measures.Area);
  }
  Context.File->WriteLn(
      ObjectListLine(rec, Context.Columns, described ? &description : nullptr, measures, Context.Decimals));
}

bool TObjectDatabase::WriteObjectList(const std::string& Code, const std::string& BaseType,
                                      const std::string& Pattern, const TObjectListContext& Context,
                                      std::string& Error) {
  Error.clear();
  TObjectLockScope locks(store_, TObjectFiles::Both, false);
  const bool usable = locks.Usable();
  // An EInOutError raised during the walk ends the list; lines written before it are not taken
  // back. The locks are released here and the message is passed on in Error. When false comes from
  // the locks instead, Error stays empty.
  try {
    if (usable)
      WalkSelection(*this, Code, BaseType, Pattern,
                    [&](std::int32_t Number) { WriteObjectListLine(Number, Context); });
  } catch (const EInOutError& e) {
    Error = e.Message();
    locks.Release();
    return false;
  }
  return locks.Release() && usable;
}
