// Named extents: the named areas of the main window layout and of a parcel
// base ("okno.inf"), and the sheet sections of a map view, looked up by name
// or by a point inside them.
//
// Plain data, one thread at a time (the GUI thread). TIdentList owns its
// TIdent items.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/containers/objlist.h"
#include "foundation/geometry/extent.h"

// A named extent. Copyable: the main form keeps the program's named areas
// in a plain vector, a list owns those it holds.
class TIdent : public TObject {
public:
  TIdent() = default;
  TIdent(std::string Name, const TExtent& Extent) : Name(std::move(Name)), Extent(Extent) {}

  std::string Name;  // UTF-8
  TExtent Extent;    // MinX, MaxX, MinY, MaxY
};

class TIdentList : public TObjList {
public:
  explicit TIdentList(std::int32_t growStep = 0) { GrowStep = growStep; }

  TIdent* Items(std::int32_t index) const { return ItemAs<TIdent>(index); }
  std::int32_t Add(std::unique_ptr<TIdent> item) { return TObjList::Add(std::move(item)); }

  // The name of the first item whose extent holds the point, its border
  // included; empty when none does.
  std::string NameAtPoint(double X, double Y) const;
  // The extent of the first item whose name equals Name in upper case
  // (Polish letters included); false, Extent unchanged, when none does.
  bool FindExtent(std::string_view Name, TExtent& Extent) const;
};
