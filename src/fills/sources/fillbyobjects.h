// The fill of a hatched-area set with topographic objects chosen by code,
// base type and identifier (empty entries match any object), in every open
// objects database or in the one named: each area object selected becomes,
// with the area objects of its sub-objects, polygons of the set described
// by the object's code and identifier. Without a filter and with empty code
// and type every object selected is taken as it is; otherwise each is first
// checked: with a filter its element record must exist and the filter must
// let its tagged text through (asked once per selected object, whose slots
// then go to every polygon of its tree).
//
// TObjectsFillSourceI is what the fill reads of one database;
// TObjectDBFillSource reads it from an open objects database. The database's
// selection holds its record files locked for reading while it walks.
//
// GUI thread only. The fill does not own the sources, the filter or the set.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cadastre/filters/recordtext.h"
#include "foundation/geometry/realgeom.h"

// The fill's failure when a database's selection could not lock or unlock
// its record files.
inline constexpr char kObjectsLockFailedText[] = "Błąd blokady plików bazy obiektów";

class TFilledArea;
class TFillFilterI;
class TObjectDatabase;
class TObjects;
class TObjectsI;

class TObjectsFillSourceI {
 public:
  virtual ~TObjectsFillSourceI() = default;
  // The database's name (its layer catalogue's).
  virtual std::string Name() const = 0;
  // Visit for every object of Code, Type and identifier Id (empty: any),
  // under the read locks of the record files; false when they could not be
  // taken or released.
  virtual bool SelectObjects(const std::string& Code, const std::string& Type, const std::string& Id,
                             const std::function<void(std::int32_t Number)>& Visit) = 0;
  virtual bool ElementExists(std::int32_t Number) = 0;
  // The object's tagged text with the items of Mask; false when its record
  // cannot be read.
  virtual bool ObjectText(std::int32_t Number, std::uint32_t Mask, std::string& Text) = 0;
  // Visit for the object and, recursively, its area sub-objects.
  virtual void ReadObjectTree(std::int32_t Number, const std::function<void(std::int32_t Number)>& Visit) = 0;
  // The object's outline points (X northing, Y easting) with its code and
  // identifier; false when it has none.
  virtual bool ObjectOutline(std::int32_t Number, std::vector<TRealPoint>& Points, std::string& Code,
                             std::string& Ident) = 0;
};

class TObjectDBFillSource : public TObjectsFillSourceI {
 public:
  // Services: what the tagged texts take of the program (user names).
  TObjectDBFillSource(TObjectDatabase& Database, TRecordTextServices Services);

  std::string Name() const override;
  bool SelectObjects(const std::string& Code, const std::string& Type, const std::string& Id,
                     const std::function<void(std::int32_t Number)>& Visit) override;
  bool ElementExists(std::int32_t Number) override;
  bool ObjectText(std::int32_t Number, std::uint32_t Mask, std::string& Text) override;
  void ReadObjectTree(std::int32_t Number, const std::function<void(std::int32_t Number)>& Visit) override;
  bool ObjectOutline(std::int32_t Number, std::vector<TRealPoint>& Points, std::string& Code,
                     std::string& Ident) override;

 private:
  TObjectDatabase& database_;
  TRecordTextServices services_;
};

// The view's objects manager while its databases are open (null: closed,
// or no manager of databases).
TObjects* OpenObjectsManager(TObjectsI& Objects);
// One source per open database of Objects, in order.
std::vector<std::unique_ptr<TObjectsFillSourceI>> ObjectFillSources(TObjects& Objects,
                                                                    const TRecordTextServices& Services);

// What the objects dialog chose.
struct TObjectsFillChoice {
  std::string Name;  // the database; empty: every open one
  std::string Code;
  std::string Type;
  std::string Id;
};

// The fill of Set from the databases Sources (in order): StartFill (the
// filter's palette, Colour and Style in slots 1000 and 31), then the
// selection of Choice in the database named, or in each. False when the
// start failed, the name is none of the databases' (no message), or a
// selection's locks failed (kObjectsLockFailedText, after the other
// databases were walked).
bool FillObjects(const std::vector<TObjectsFillSourceI*>& Sources, const TObjectsFillChoice& Choice,
                 TFillFilterI* Filter, std::int32_t Style, std::uint32_t Colour, TFilledArea& Set);
