// The objects fill's sources over the objects databases.
#include <memory>
#include <optional>
#include <utility>

#include "fills/sources/fillbyobjects.h"
#include "foundation/geometry/polygon.h"
#include "foundation/storage/btree.h"
#include "layers/tree/layertree.h"
#include "topo/database/objectdb.h"
#include "topo/manager/objects.h"
#include "topo/store/objrecords.h"

// The database is held by reference and must outlive the source; the services are the source's
// own.
TObjectDBFillSource::TObjectDBFillSource(TObjectDatabase& Database, TRecordTextServices Services)
    : database_(Database), services_(std::move(Services)) {}

std::string TObjectDBFillSource::Name() const { return database_.Catalogue().Name; }

bool TObjectDBFillSource::SelectObjects(const std::string& Code, const std::string& Type, const std::string& Id,
                                        const std::function<void(std::int32_t Number)>& Visit) {
  return database_.SelectObjects(Code, Type, Id, true, false, Visit);
}

bool TObjectDBFillSource::ElementExists(std::int32_t Number) {
  std::string key = IndexKey(ObjectNumberKey(static_cast<std::uint32_t>(Number)));
  std::int32_t recNo = 0;
  // The key goes in as the one wanted and is compared again after the search, so an entry counts
  // only when the key read back is the object's own. IndexFound takes no argument, so it must be
  // asked before another search is made. The record number is needed only for the call.
  FindKey(database_.Store().ElementIndex1, recNo, key);
  return IndexFound() && KeyBytes(key) == ObjectNumberKey(static_cast<std::uint32_t>(Number));
}

bool TObjectDBFillSource::ObjectText(std::int32_t Number, std::uint32_t Mask, std::string& Text) {
  TObjectRecord record;
  if (!database_.ReadObjectRecord(Number, record)) return false;
  // The same mask goes to both the description and the text, so the items gathered are those the
  // text is to show. When the record cannot be read, Text is left as it was.
  Text = ObjectRecordText(database_.DescribeObject(Number, record, Mask), Mask, services_);
  return true;
}

void TObjectDBFillSource::ReadObjectTree(std::int32_t Number, const std::function<void(std::int32_t Number)>& Visit) {
  std::optional<TObjectRecord> top;
  // Only the node's number is passed on; the record that comes with it and the top record are
  // dropped. The fill therefore asks ObjectOutline for each node's points, code and identifier.
  database_.ReadObjectTree(Number, top, [&Visit](std::int32_t Node, const TObjectRecord&) { Visit(Node); });
}

bool TObjectDBFillSource::ObjectOutline(std::int32_t Number, std::vector<TRealPoint>& Points, std::string& Code,
                                        std::string& Ident) {
  Points.clear();
  TObjectRecord record;
  TRealPointsList outline;
  if (!database_.GetObjectElements(Number, record, true, outline)) return false;
  Points.reserve(static_cast<std::size_t>(outline.Count()));
  // Points keep the order northing, easting here; AddObjectPolygon swaps them for the set.
  for (std::int32_t i = 0; i < outline.Count(); ++i) Points.push_back(outline.GetPoint(i));
  Code = record.Code;
  Ident = record.Identifier;
  return true;
}

TObjects* OpenObjectsManager(TObjectsI& Objects) {
  auto* objects = dynamic_cast<TObjects*>(&Objects);
  // A manager of another kind and one whose databases are closed both give null, so the caller
  // needs one test.
  return objects != nullptr && objects->DatabasesOpen() ? objects : nullptr;
}

std::vector<std::unique_ptr<TObjectsFillSourceI>> ObjectFillSources(TObjects& Objects,
                                                                    const TRecordTextServices& Services) {
  std::vector<std::unique_ptr<TObjectsFillSourceI>> sources;
  // Each source refers to its database without owning it, so the list must not be used after the
  // manager has let a database go. Empty entries are skipped, so a position in the result may
  // differ from that in Databases.
  for (const auto& database : Objects.Databases)
    if (database != nullptr) sources.push_back(std::make_unique<TObjectDBFillSource>(*database, Services));
  return sources;
}
