/*
 * Lets the base intersection read the manager's databases through its own interfaces. The
 * container opens and closes the databases by way of the manager and hands out one wrapper for
 * each open one. A wrapper lists codes and base types and turns each selected record into a
 * TCrossObject with attributes and outline. The wrappers hold plain references, so a pointer from
 * Databases() may be used only while its database stays open.
 */
#include "topo/manager/crossobjects.h"

#include <algorithm>
#include <utility>

#include "foundation/geometry/polygon.h"
#include "layers/tree/layertree.h"
#include "topo/database/objectdb.h"
#include "topo/manager/objects.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace crossobjects {
namespace {

// The record's attributes as the intersection names objects by them: the
// numbers the field type has, and its text in the place it is stored at
// (type 6 at attribute 1, type 5 at 2, type 4 at 3).
void CopyAttributes(const TObjectRecord& Record, TCrossObject& Object) {
  Object.Ident = Record.Identifier;
  Object.Layout = Record.FieldType;
  const int numbers = FieldTypeNumbers(Record.FieldType);
  // The limit of 3 keeps the index inside the attributes of TCrossObject, whatever the field type
  // says. Attribute 1 is index 0, so the text of type 4, at attribute 3, goes to Text[2].
  for (int i = 0; i < numbers && i < 3; ++i) Object.Numeric[i] = Record.Values[static_cast<std::size_t>(i)];
  switch (Record.FieldType) {
    case 4: Object.Text[2] = Record.Text; break;
    case 5: Object.Text[1] = Record.Text; break;
    case 6: Object.Text[0] = Record.Text; break;
    default: break;
  }
}

}  // namespace
}  // namespace crossobjects

// --- TObjectsCrossDatabase ------------------------------------------------------------------

std::string TObjectsCrossDatabase::Name() const { return database_.Catalogue().Name; }

std::vector<std::string> TObjectsCrossDatabase::Codes() const {
  std::vector<std::pair<std::string, TObjectDatabase*>> listed;
  database_.ListCodes(listed);
  std::vector<std::string> codes;
  codes.reserve(listed.size());
  for (auto& [code, from] : listed) codes.push_back(std::move(code));
  return codes;
}

std::vector<std::string> TObjectsCrossDatabase::BaseTypes() const {
  std::vector<std::pair<std::string, TObjectDatabase*>> listed;
  database_.ListBaseTypes(listed);
  std::vector<std::string> types;
  // Only the first of equal types is kept, so the order of the listing survives without a sort.
  for (auto& [type, from] : listed)
    if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(std::move(type));
  return types;
}

void TObjectsCrossDatabase::SelectObjects(const std::string& Code, const std::string& ObjType,
                                          const std::string& Ident,
                                          const std::function<bool(const TCrossObject& Object)>& Found) {
  // The walk goes on to its end; once Found has said stop, nothing more is
  // read or handed over.
  bool stopped = false;
  database_.SelectObjects(Code, ObjType, Ident, false, false, [&](std::int32_t Number) {
    if (stopped) return;
    TObjectRecord record;
    if (!database_.ReadObjectRecord(Number, record)) return;
    TCrossObject object;
    crossobjects::CopyAttributes(record, object);
    TRealPointsList outline;
    // An area object whose outline cannot be read is still handed over, with an empty Boundary, as
    // are objects of other types.
    if (record.ObjectType == ObjectArea && database_.GetObjectElements(Number, record, false, outline)) {
      object.Boundary.reserve(static_cast<std::size_t>(outline.Count()) + 1);
      for (std::int32_t i = 0; i < outline.Count(); ++i) object.Boundary.push_back(outline.GetPoint(i));
      const TRealPoint first = object.Boundary.front();
      const TRealPoint last = object.Boundary.back();
      // Closes the ring: points A, B, C become A, B, C, A, while A, B, C, A stays as it is. A
      // single point is equal to itself, so it needs its own test to be doubled. The comparison is
      // exact, without a tolerance.
      if (object.Boundary.size() == 1 || first.X != last.X || first.Y != last.Y) object.Boundary.push_back(first);
    }
    if (!Found(object)) stopped = true;
  });
}

// --- TObjectsCrossObjects -------------------------------------------------------------------

TObjectsCrossObjects::~TObjectsCrossObjects() = default;

bool TObjectsCrossObjects::DatabasesOpen() const { return objects_.Opened; }

bool TObjectsCrossObjects::OpenDatabases() {
  objects_.OpenDatabase();
  // OpenDatabase gives no result, so the manager's state is the answer.
  return objects_.Opened;
}

void TObjectsCrossObjects::CloseDatabases() { objects_.CloseDatabases(false); }

std::vector<TCrossObjectsDatabase*> TObjectsCrossObjects::Databases() const {
  std::vector<std::unique_ptr<TObjectsCrossDatabase>> kept;
  std::vector<TCrossObjectsDatabase*> all;
  if (objects_.Opened) {
    for (const auto& database : objects_.Databases) {
      // A wrapper made earlier is found by its database's address and moved over, so pointers from
      // an earlier call stay good while that database is open. Slots already moved from are null
      // and are passed over.
      auto at = std::find_if(wrapped_.begin(), wrapped_.end(),
                             [&](const auto& w) { return w != nullptr && &w->Database() == database.get(); });
      kept.push_back(at != wrapped_.end() ? std::move(*at) : std::make_unique<TObjectsCrossDatabase>(*database));
      all.push_back(kept.back().get());
    }
  }
  // Wrappers not taken over are destroyed here; while the manager is closed that means all of
  // them.
  wrapped_ = std::move(kept);
  return all;
}
