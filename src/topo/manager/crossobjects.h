// The objects container the base intersection reads area objects through
// (TCrossObjects of parcels/intersection/crossbases.h), over the objects
// manager of a view: its open databases, each seen by its catalogue's name,
// its codes and base types, and its objects of a code with their outlines
// read from the layer files.
//
// GUI thread only. The container does not own the manager, which must
// outlive it; it owns one small wrapper per open database, made when the
// databases are listed and dropped when that database is no longer open.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "parcels/intersection/crossbases.h"

class TObjectDatabase;
class TObjects;

// One open objects database as the intersection sees it.
class TObjectsCrossDatabase final : public TCrossObjectsDatabase {
 public:
  explicit TObjectsCrossDatabase(TObjectDatabase& Database) : database_(Database) {}

  TObjectDatabase& Database() const { return database_; }

  // The name of the database's layer catalogue.
  std::string Name() const override;
  // The codes of its descriptions, in dictionary order.
  std::vector<std::string> Codes() const override;
  // The base types of its codes without the leading "~" (a code without a
  // base type gives none), each once, in dictionary order.
  std::vector<std::string> BaseTypes() const override;
  // The objects of Code (and of base type ObjType when given) whose
  // identifiers match Ident, under the read locks of the database's files.
  // Each object is handed with its identifier, its attribute layout and
  // values, and the outline of an area object as a closed ring; an object
  // whose record cannot be read is skipped.
  void SelectObjects(const std::string& Code, const std::string& ObjType, const std::string& Ident,
                     const std::function<bool(const TCrossObject& Object)>& Found) override;

 private:
  TObjectDatabase& database_;
};

// The manager's databases for the intersection.
class TObjectsCrossObjects final : public TCrossObjects {
 public:
  explicit TObjectsCrossObjects(TObjects& Objects) : objects_(Objects) {}
  ~TObjectsCrossObjects() override;

  bool DatabasesOpen() const override;
  // The manager opens its databases as a command does (the OpenObjects
  // button stays as it is); true when they are open afterwards.
  bool OpenDatabases() override;
  // Closes them as for another set: the OpenObjects button up and the object
  // buttons disabled, as they were before the command opened them.
  void CloseDatabases() override;
  // The open databases in the manager's order; none while closed.
  std::vector<TCrossObjectsDatabase*> Databases() const override;

 private:
  TObjects& objects_;
  mutable std::vector<std::unique_ptr<TObjectsCrossDatabase>> wrapped_;
};
