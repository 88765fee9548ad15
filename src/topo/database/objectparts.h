// The small records an objects database hands to its manager and to the
// lists of objects: an object record with its number (TRecObjC), one part of
// the shown object (TRecShowC), one painted element of a shown sub-object
// (TSubElement), one activation of the history (THistory), and the
// (layer, identifier) pairs of an area object's outline (TElement).
//
// Plain values; GUI thread only, like the manager whose lists own them. A
// THistory does not own its database (the manager does).
#pragma once

#include <cstdint>
#include <vector>

#include "layers/tree/layernode.h"
#include "topo/store/objrecords.h"

class TObjectDatabase;

// An object record and its object number, for lists of objects.
class TRecObjC {
 public:
  TRecObjC(std::int32_t ObjectNumber, const TObjectRecord& Record) : ObjectNumber(ObjectNumber), Record(Record) {}
  std::int32_t ObjectNumber;
  TObjectRecord Record;
};

// One part of the shown or edited object: an element (layer, identifier,
// label number) or a sub-object (layer SubObjectLayer, the identifier its
// object number).
class TRecShowC {
 public:
  explicit TRecShowC(const TElementEntry& Entry)
      : Identifier(Entry.Id),
        Layer(Entry.Layer),
        Label(Entry.Layer == SubObjectLayer ? 0 : Entry.Label),
        SubObject(Entry.Layer == SubObjectLayer ? 1 : 0) {}
  bool IsSubObject() const { return Layer == SubObjectLayer; }

  std::uint32_t Identifier;
  std::uint16_t Layer;
  std::uint8_t Label;
  // 1: a sub-object entry that is already a child of the object.
  std::uint8_t SubObject;
};

// A painted element of a shown sub-object; SubObject is the sub-object
// directly under the active object it was painted for.
class TSubElement {
 public:
  TSubElement(std::int32_t SubObject, std::int32_t Layer, std::uint32_t Identifier, std::uint32_t ColourMode)
      : SubObject(SubObject), Layer(Layer), Identifier(Identifier), ColourMode(ColourMode) {}
  std::int32_t SubObject;
  std::int32_t Layer;
  std::uint32_t Identifier;
  std::uint32_t ColourMode;
};

// One activation: the database and the object number.
class THistory {
 public:
  THistory(TObjectDatabase* Database, std::int32_t ObjectNumber) : Database(Database), ObjectNumber(ObjectNumber) {}
  TObjectDatabase* Database;
  std::int32_t ObjectNumber;
};

// One element of an outline: the layer catalogue's (layer number,
// identifier) pair that its outline builders take.
using TElement = TOutlineRef;
using TElementList = std::vector<TElement>;
