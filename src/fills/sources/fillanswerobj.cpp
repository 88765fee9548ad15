// What the answers of object interfaces need of the objects databases.
#include <memory>
#include <utility>
#include <vector>

#include "cadastre/filters/filterdescr.h"
#include "fills/sources/fillanswerview.h"
#include "fills/sources/fillbyobjects.h"
#include "layers/tree/layertree.h"
#include "topo/database/fillsink.h"
#include "topo/database/objectdb.h"
#include "topo/manager/objects.h"

// Named, not anonymous: kept apart from other files all the same.
namespace fillanswerobj {
// The kind of the interface lines that hatch.
constexpr std::int32_t kFillInterfaceKind = 5;
}  // namespace fillanswerobj

// Entries already in the list stay, and the new ones follow in the order of the interface lines.
// Each entry takes the line's text and program and the catalogue's directory and identifier as
// strings. It holds no pointer to the database, so it stays valid when the databases are closed.
void AddObjectFillInterfaces(TObjectsI& Objects, std::vector<std::unique_ptr<TFillInterfaceEntry>>& Entries) {
  TObjects* objects = OpenObjectsManager(Objects);
  if (objects == nullptr) return;
  TObjects::TInterfaceList lines;
  objects->ForEachInterface(nullptr, lines, fillanswerobj::kFillInterfaceKind);
  for (auto& [text, inter] : lines) {
    // A line without a database has no catalogue to take the directory from, so it must be passed
    // over before the reads below.
    if (inter.Database == nullptr) continue;
    auto entry = std::make_unique<TFillInterfaceEntry>();
    entry->Object = true;
    entry->Name = text;
    entry->Program = inter.Program;
    entry->Directory = inter.Database->Catalogue().GetDirectory();
    entry->DatabaseId = inter.Database->Catalogue().DatabaseId;
    Entries.push_back(std::move(entry));
  }
}

TObjectDatabase* FindObjectFillDatabase(TObjectsI& Objects, const std::string& Directory) {
  TObjects* objects = OpenObjectsManager(Objects);
  if (objects == nullptr) return nullptr;
  // The directories are compared as exact text, so the argument must be spelled as GetDirectory
  // gives it. The first match wins.
  for (const auto& database : objects->Databases)
    if (database != nullptr && database->Catalogue().GetDirectory() == Directory) return database.get();
  return nullptr;
}

void FillAnswerObject(TObjectDatabase& Database, const std::string& Code, const std::string& Identifier,
                      TAnswerRecordFilter* Filter, std::int32_t ColourSlot, std::int32_t StyleSlot,
                      TObjectFillSinkI& Sink) {
  TSelectContext context;
  // The context only points at the filter's descriptor and lives on the stack, so it serves this
  // one call. Without a filter a null pointer goes down instead of an empty context.
  if (Filter != nullptr) {
    context.Filter = &Filter->Descr();
    context.FieldMask = Filter->Mask();
    context.Services = Filter->Descr().Services;
  }
  Database.FillObjectAreas(Code, Identifier, Filter != nullptr ? &context : nullptr, ColourSlot, StyleSlot, Sink);
}
