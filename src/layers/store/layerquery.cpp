/*
 * Decides, record by record, what a query scan returns. The scan calls Accept on the stored bytes
 * first, so a record refused there is never decoded, then AcceptElement on the decoded one. The
 * rectangle variants override only the second step and inherit the date or user test.
 */
#include "layers/store/layerquery.h"

#include "foundation/storage/bytes.h"
#include "foundation/text/datetime.h"

using namespace layerfmt;

bool TWarQuery::Accept(const std::uint8_t*, int) const { return true; }
bool TWarQuery::AcceptElement(const ObjectSaveRecord&, int) const { return true; }

bool TStanNaDzienQuery::Accept(const std::uint8_t* f, int) const {
  const std::uint32_t created = GetU32(f + kRecCreated);
  const std::uint32_t modified = GetU32(f + kRecModified);
  // Both comparisons are strict: an archived copy and a live record modified exactly at Date are
  // both left out.
  if (RecordArchived(f))
    return ComparePackedDateTime(Date, created) > 0 && ComparePackedDateTime(Date, modified) < 0;
  return ComparePackedDateTime(Date, modified) > 0;
}

bool TUserQuery::Accept(const std::uint8_t* f, int) const {
  if (RecordArchived(f)) return GetU16(f + kRecCreator) == User;
  return GetU16(f + kRecModifier) != User;
}

bool TSublayerQuery::Accept(const std::uint8_t* f, int) const { return !RecordArchived(f); }

bool TSublayerQuery::AcceptElement(const ObjectSaveRecord& e, int) const { return e.GetSublayer() == Number; }

bool ElementInRect(const ObjectSaveRecord& e, int kind, const TLayerRect& rect) {
  if (rect.Contains(e.GetDouble(kRecP1X), e.GetDouble(kRecP1Y))) return true;
  // Only end points are tested, so a line crossing the rectangle with both ends outside is not
  // found.
  if (kind == kKindLine && (e.GetKindByte() & 0x7) != kLineKindCircle)
    return rect.Contains(e.GetDouble(kRecP2X), e.GetDouble(kRecP2Y));
  return false;
}

bool TStanNaDzienRectQuery::AcceptElement(const ObjectSaveRecord& e, int kind) const {
  return ElementInRect(e, kind, Rect);
}

bool TUserRectQuery::AcceptElement(const ObjectSaveRecord& e, int kind) const {
  return ElementInRect(e, kind, Rect);
}
