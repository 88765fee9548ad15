// The walks of an objects database over its indexes: identifier lookups
// for the numbering interfaces, element queries, the selections by code,
// base type and identifier pattern, and an object's outline and length.
#include <cstring>

#include "cadbase/loading/loadgroup.h"
#include "foundation/geometry/polygon.h"
#include "foundation/storage/btree.h"
#include "layers/tree/layertree.h"
#include "foundation/text/textutil.h"
#include "platform/files/codepage.h"
#include "topo/database/objectdb.h"
#include "topo/manager/objects.h"

// Turns the indexes of the object store into lookups and visits. The lookups build a binary key,
// position an index on it and compare the key bytes found, since a search can land on a
// neighbouring key. The selections choose between the code index and the identifier index and hand
// the record numbers to a visitor through WalkIndex. The outline and length methods walk the
// element records of one object instead and ask the layer catalogue for the geometry or the
// values. SelectObjects takes the file locks itself, while the ForEach walks take none.
std::string ObjectTypeText(const TObjectRecord& R) {
  switch (R.ObjectType) {
    case ObjectDamaged:
      return "USZKODZONY";
    case ObjectComplex:
      return "ZŁOŻONY";
    case ObjectPolyline:
      return "LINIA ŁAMANA";
    case ObjectArea:
      return R.VolumeKind != 0 ? "KUBATUROWY" : "POWIERZCHNIOWY";
    default:
      return {};
  }
}

bool TObjectDatabase::IdentifierLookup(TIdLookup Operation, const std::string& Identifier, std::string& Result) {
  // The code and base type come from Working, so the numbering searched is that of the object
  // being worked on; only the identifier comes from the caller.
  const std::string wanted = ObjectIdKey(Working.Code, Working.BaseType, Identifier);
  std::string key = IndexKey(wanted);
  TIndexFile& index = store_.ObjectIndex2;
  std::int32_t recNo = index.CurrentRec;
  switch (Operation) {
    case TIdLookup::Find:
      FindKey(index, recNo, key);
      break;
    case TIdLookup::Search:
      SearchKey(index, recNo, key);
      break;
    case TIdLookup::Next:
      NextKey(index, recNo, key);
      break;
    case TIdLookup::Previous:
      PrevKey(index, recNo, key);
      break;
  }
  // Result is left unchanged on each false return, so a caller may keep its previous identifier
  // there.
  if (!IndexFound()) return false;
  const std::string found = KeyBytes(key);
  // A key of another base type or code is none of this numbering's.
  if (found.compare(0, ObjectIdPrefixLength, wanted, 0, ObjectIdPrefixLength) != 0) return false;
  // What follows the prefix is the identifier in its stored form. It is cut at the first zero
  // byte, so that no filler bytes reach the text, and only then converted from code page 1250 to
  // UTF-8.
  std::string ident = found.substr(ObjectIdPrefixLength);
  ident.resize(std::strlen(ident.c_str()));
  Result = platform::Cp1250ToUtf8(ident);
  return true;
}

bool TObjectDatabase::ElementInAnyObject(std::int32_t Layer, std::uint32_t Identifier) {
  std::string key = IndexKey(ElementKey(static_cast<std::uint16_t>(Layer), Identifier));
  std::int32_t recNo = 0;
  FindKey(store_.ElementIndex2, recNo, key);
  return IndexFound();
}

bool TObjectDatabase::LayerHasElements(std::int32_t Layer) {
  // Identifier 0 gives the lowest key the layer can have, so the search lands on the layer's first
  // element if there is one.
  const std::string first = ElementKey(static_cast<std::uint16_t>(Layer), 0);
  std::string key = IndexKey(first);
  std::int32_t recNo = 0;
  SearchKey(store_.ElementIndex2, recNo, key);
  // Only the two layer bytes are compared. If layer 5 is empty and layer 7 is not, the search for
  // layer 5 lands on a key of layer 7, the bytes differ and the result is false.
  return IndexFound() && KeyBytes(key).compare(0, 2, first, 0, 2) == 0;
}

// --- Selections ---

void TObjectDatabase::WalkIndex(TIndexFile& Index, const std::string& Key,
                                const std::function<bool(const std::string& Found)>& Continue,
                                const TObjectVisit& Visit) {
  // The walk starts at the first key not below Key and ends at the first key Continue refuses.
  // Continue must therefore accept one unbroken run of keys from the start; matches beyond a
  // refused key are not reached.
  std::string key = IndexKey(Key);
  std::int32_t recNo = 0;
  SearchKey(Index, recNo, key);
  while (IndexFound() && Continue(KeyBytes(key))) {
    Visit(recNo);
    NextKey(Index, recNo, key);
  }
}

bool TObjectDatabase::SelectObjects(const std::string& Code, const std::string& BaseType, const std::string& Pattern,
                                    bool AllCodes, bool Marker, const TObjectVisit& Visit) {
  // An empty BaseType leaves just NoBaseType, which the tests below take to mean that no base type
  // was given.
  const std::string baseType = platform::UpperCase(std::string(NoBaseType) + BaseType);
  const std::string code = platform::UpperCase(Code);
  // The marker flag ends with the walk, however it ends.
  struct TMarkerScope {
    bool& Flag;
    ~TMarkerScope() { Flag = false; }
  } markerScope{FirstMarker};
  FirstMarker = Marker;
  TObjectViewI& view = owner_.View();
  view.PrepareMarkers();
  bool done = false;
  {
    // The inner block ends the lock scope before the markers are redrawn. The redraw runs even
    // when the locks were not usable.
    TObjectLockScope locks(store_, TObjectFiles::Both, false);
    const bool usable = locks.Usable();
    if (usable) {
      // Without a base type or an identifier pattern the code index is enough; otherwise the
      // identifier index has to be walked.
      if (baseType == NoBaseType && (Pattern.empty() || Pattern == "*")) {
        // All objects are visited only when AllCodes is set. With AllCodes false and an empty
        // code, ForEachObjectWithCode returns at once and nothing is visited.
        if (AllCodes && (code.empty() || code == "*"))
          ForEachObject(Visit);
        else
          ForEachObjectWithCode(code, Visit);
      } else {
        ForEachObjectById(code, baseType, Pattern, Visit);
      }
    }
    // Release stands first so that it is called even when usable is false; swapping the operands
    // would skip it.
    done = locks.Release() && usable;
  }
  view.RedrawMarkers();
  return done;
}

void TObjectDatabase::ForEachObjectWithCode(const std::string& Code, const TObjectVisit& Visit) {
  if (Code.empty()) return;
  TObjectRecord rec;
  rec.Code = Code;
  const std::string wanted = ObjectCodeKey(rec);
  // Many objects may share a code, so the walk goes on over equal keys and stops at the first
  // different one.
  WalkIndex(store_.ObjectIndex3, wanted, [&](const std::string& Found) { return Found == wanted; }, Visit);
}

void TObjectDatabase::ForEachObject(const TObjectVisit& Visit) {
  WalkIndex(store_.ObjectIndex3, std::string(ObjectCodeKeyLength, '\0'), [](const std::string&) { return true; },
            Visit);
}

void TObjectDatabase::ForEachObjectById(const std::string& Code, const std::string& BaseType,
                                        const std::string& Pattern, const TObjectVisit& Visit) {
  std::string pattern = Pattern.empty() ? std::string("*") : Pattern;
  // Only a star at the end is a wildcard. "12*" becomes the prefix "12", "12" must match exactly,
  // and the star in "1*2" is sought as an ordinary character.
  const bool prefix = pattern.back() == '*';
  if (prefix) pattern.pop_back();
  std::string baseType = BaseType;
  TRecDescrC description;
  // Identifier keys contain the base type too. When the caller gives only a code, the base type is
  // taken from the code's description, or the key would not lead to objects filed under that base
  // type.
  if (baseType == NoBaseType && !Code.empty() && FindDescription(description, Code) &&
      description.BaseType.size() > 1)
    baseType = description.BaseType;
  const std::string wanted = ObjectIdKey(Code, baseType, pattern);
  WalkIndex(
      store_.ObjectIndex2, wanted,
      [&](const std::string& Found) { return prefix ? Found.starts_with(wanted) : Found == wanted; }, Visit);
}

void TObjectDatabase::ReadObjectByKey(std::int32_t Number, const TSelectContext& Context) {
  // Without a filter the object is read straight away. With one, an object whose record cannot be
  // read or whose text does not pass is silently left out.
  if (Context.Filter != nullptr) {
    TObjectRecord rec;
    if (!ReadObjectRecord(Number, rec)) return;
    // The record text with the items the filter asks for (the area,
    // volume and length items read the object's elements).
    const TObjectDescription d = DescribeObject(Number, rec, Context.FieldMask);
    if (!Context.Filter->PassFilter(ObjectRecordText(d, Context.FieldMask, Context.Services))) return;
  }
  ReadObject(Number, Context.ColourMode, 0, 0, false);
}

void TObjectDatabase::MarkObjectsById(const std::string& Name, const std::string& Identifier,
                                      const TSelectContext& Context, bool Marker) {
  struct TMarkerScope {
    bool& Flag;
    ~TMarkerScope() { Flag = false; }
  } markerScope{FirstMarker};
  FirstMarker = Marker;
  const std::string name = platform::UpperCase(std::string(TrimBlanks(Name)));
  const std::string ident(TrimBlanks(Identifier));
  if (name.empty()) return;
  const TObjectVisit visit = [&](std::int32_t Number) { ReadObjectByKey(Number, Context); };
  // A name that begins with '~' is a base type and is searched with an empty code; any other name
  // is a code. The name is upper-cased but the identifier is only trimmed, so its case matters.
  if (name.front() == '~')
    ForEachObjectById("", name, ident, visit);
  else
    ForEachObjectById(name, NoBaseType, ident, visit);
}

// --- Outline and length ---

bool TObjectDatabase::GetObjectElements(std::int32_t Number, TObjectRecord& Record, bool ByIdentifier,
                                        TRealPointsList& Result) {
  // Only area objects have an outline here. Record is passed to the read first, so it may be
  // filled even when the result is false.
  if (!ReadObjectRecord(Number, Record) || Record.ObjectType != ObjectArea) return false;
  TElementList elements;
  bool outline = false;
  bool broken = false;
  const TReadStatus status = WalkElementRecords(Number, false, [&](const TObjectElementRecord& Rec, bool FromLink) {
    // Records before the first outline record are skipped. After it, each record must be reached
    // by a link and be a continuation; a second first record, for example, marks the outline as
    // broken and ends the walk.
    if (!outline && Rec.Kind != ElementOutlineFirst) return true;
    if (outline && (!FromLink || Rec.Kind != ElementOutlineNext)) {
      broken = true;
      return false;
    }
    outline = true;
    ForEachEntryBackwards(Rec, [&](const TElementEntry& e) { elements.push_back(TElement{e.Layer, e.Id}); });
    return true;
  });
  if (!outline || broken || status != TReadStatus::Done) return false;
  // Result is cleared only once the whole outline has been gathered, so the failures above leave
  // its old points in place.
  Result.Clear();
  if (ByIdentifier)
    catalogue_.CollectOutline(elements, Result);
  else
    catalogue_.CollectOutlineFromFile(elements, Result);
  return Result.Count() > 0;
}

double TObjectDatabase::ObjectElementsLength(std::int32_t Number, TObjectRecord& Record) {
  if (!ReadObjectRecord(Number, Record)) return 0;
  double sum = 0;
  WalkElementRecords(Number, false, [&](const TObjectElementRecord& Rec, bool) {
    // The first record of another kind ends the sum, and the length gathered so far is still
    // returned.
    if (!IsPartsKind(Rec.Kind)) return false;
    ForEachEntryBackwards(Rec, [&](const TElementEntry& e) {
      if (e.Layer == SubObjectLayer) return;
      TObjectValueResult value;
      catalogue_.GetObjectValue(e.Layer, e.Id, value);
      // Elements without a numeric value add nothing: values 12.5 and 7.5 beside a text value give
      // 20. Sub-objects are not followed, so their lengths are not included. A result of 0 can
      // also mean that the record was not readable.
      if (value.Found && value.Value.Kind == TObjectValueKind::Number) sum += value.Value.Number;
    });
    return true;
  });
  return sum;
}
