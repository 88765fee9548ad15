/*
 * Looks items up by point or by name in linear scans from index 0, so the lowest index wins among
 * overlapping extents or equal names.
 */
#include "cadbase/files/identlist.h"

#include "platform/files/codepage.h"

std::string TIdentList::NameAtPoint(double X, double Y) const {
  for (std::int32_t i = 0; i < Count(); ++i) {
    const TIdent* item = Items(i);
    if (item != nullptr && ExtentContainsPoint(item->Extent, X, Y)) return item->Name;
  }
  // A matching item whose own name is empty gives this same result.
  return {};
}

bool TIdentList::FindExtent(std::string_view Name, TExtent& Extent) const {
  const std::string wanted = platform::UpperCase(Name);
  for (std::int32_t i = 0; i < Count(); ++i) {
    const TIdent* item = Items(i);
    if (item != nullptr && platform::UpperCase(item->Name) == wanted) {
      Extent = item->Extent;
      return true;
    }
  }
  return false;
}
