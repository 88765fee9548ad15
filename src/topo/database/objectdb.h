// One open topographic objects database (TObjectDatabase): the record files
// and indexes of one layer catalogue (topo/store/) with the dictionaries
// read beside them, and the operations that read an object with its
// elements and sub-objects, paint them on the map, pick objects by one of
// their elements, find them by code or base type and identifier, walk
// selections of them, and give an area object's outline and an object's
// length. What these operations leave behind (the active object, the shown
// parts, the history, the statistics) is the state of the owning manager
// (topo/manager/objects.h).
//
// A database reports failure through its error word: 0 usable; 12000 the
// user declined to create missing files; 12001 "OPISY.TXT" unreadable;
// 12099 a bad dictionary line; else the record engine's code. The manager
// frees a database whose error word is above 0.
//
// Damaged files are an error path: every number read from a record is
// checked before it indexes anything, a next-record link that leaves the
// file or comes back to a record already read in the walk ends the walk as
// a structure error (status 3), sub-objects stop at one already on the
// current path, at kMaxSubObjectDepth levels and after kMaxSubObjectReads
// reads of sub-objects.
//
// GUI thread only. The database does not own its owner, its catalogue or
// the graphic elements it paints; it owns its files and dictionary lists.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cadastre/filters/recordtext.h"
#include "foundation/geometry/extent.h"
#include "foundation/geometry/realgeom.h"
#include "topo/database/areaobjects.h"
#include "topo/database/objectparts.h"
#include "topo/store/dictlines.h"
#include "topo/store/objrecords.h"
#include "topo/store/objectstore.h"

class TKatalogWarstw;
class TLineSourceI;
class TObjInterfInDescr;
class TObjects;
class TRealPointsList;
class TRecordFilterI;
class TClip;
class TObjectFillSinkI;
struct TObjectListContext;
struct TSelectionParams;

// Results of ReadObject.
enum class TReadStatus : std::uint8_t { Done = 0, StructureError = 3 };

// The deepest nesting of sub-objects a read follows, and how many reads of
// sub-objects one read makes at most (sub-objects shared along many paths
// would otherwise be read again along each).
inline constexpr std::int32_t kMaxSubObjectDepth = 64;
inline constexpr std::int32_t kMaxSubObjectReads = 10000;

inline constexpr char kTooManySubObjectsText[] = "Zbyt duża ilość podobiektów";
inline constexpr char kNoDescriptionText[] = "Brak opisu dla: ";

// The operations of IdentifierLookup.
enum class TIdLookup : std::int32_t { Find = 1, Search = 2, Next = 3, Previous = 4 };

// What a selection hands to each object: the colour it is read with and
// the filter it must pass first (null: every object passes), whose tagged
// text holds the fields of FieldMask.
struct TSelectContext {
  std::uint32_t ColourMode = 0x08000000;
  TRecordFilterI* Filter = nullptr;
  std::uint32_t FieldMask = 0;
  TRecordTextServices Services;
};

// An interface entry's program and its database, as the interface lists
// hand them out.
struct TInter {
  std::string Program;
  TObjectDatabase* Database = nullptr;
};

// The object type of a record as the filters' texts and the information
// window name it ("USZKODZONY", "ZŁOŻONY", "LINIA ŁAMANA", "KUBATUROWY" for
// an area object with a volume kind, else "POWIERZCHNIOWY"); "" for any
// other type.
std::string ObjectTypeText(const TObjectRecord& R);

// The element record kinds whose entries are an object's parts.
inline bool IsPartsKind(std::uint8_t Kind) {
  return Kind == ElementList || Kind == ElementChainFirst || Kind == ElementChainNext ||
         Kind == ElementOutlineFirst || Kind == ElementOutlineNext;
}

// Entry Action for each entry of Record from the last to the first (at most
// the eight a record holds, whatever its count says).
template <class F>
void ForEachEntryBackwards(const TObjectElementRecord& Record, F&& Action) {
  for (int i = std::min<int>(Record.Count, ElementEntriesPerRecord) - 1; i >= 0; --i)
    Action(Record.Entries[static_cast<std::size_t>(i)]);
}

// The last index operation found a key (the engine's result words).
inline bool IndexFound() { return DBOk && DBErrorCode == DBErrNone; }

// A walk's visit of one object, by its object number.
using TObjectVisit = std::function<void(std::int32_t ObjectNumber)>;

class TObjectDatabase {
 public:
  // Opens the catalogue's database (asking to create missing files) and
  // its dictionaries, then its indexes (rebuilding a missing one). Check
  // ErrorWord afterwards. Every message of the database and its store goes
  // through Neighbours.MessageBox (empty: the platform's message box).
  TObjectDatabase(TObjects& Owner, TKatalogWarstw& Catalogue, bool MultiUser,
                  const TObjectStoreNeighbours& Neighbours = {});
  // Closes the files.
  ~TObjectDatabase();
  TObjectDatabase(const TObjectDatabase&) = delete;
  TObjectDatabase& operator=(const TObjectDatabase&) = delete;

  std::int32_t ErrorWord() const { return store_.Error; }
  bool ReadOnly() const { return store_.ReadOnly; }
  TObjects& Owner() const { return owner_; }
  TKatalogWarstw& Catalogue() const { return catalogue_; }
  TObjectStore& Store() { return store_; }
  // Nested locks held now through any of the six files.
  std::int32_t LockDepth() const { return store_.LockDepth(); }

  // Reads object Number and paints it in ColourMode, its sub-objects below
  // it; Top for the read that activates an object (it fills the manager's
  // shown parts and active record and reports a structure error).
  TReadStatus ReadObject(std::int32_t Number, std::uint32_t ColourMode, std::int32_t Parent, std::uint8_t Level,
                         bool Top);
  // Paints the element (Layer, Identifier) of the catalogue in ColourMode,
  // counting it in the statistics and widening the marked extent as set;
  // First puts a marker at its start point. False when it is not loaded.
  bool MarkElement(std::uint32_t ColourMode, std::int32_t Layer, std::uint32_t Identifier, bool First);
  // Activates an object that holds the element; picking the same element
  // again activates the next object that holds it, cyclically.
  void PickObjectByElement(std::int32_t Layer, std::uint32_t Identifier);
  // Activates the object of Code or BaseType (letters without "~") and
  // Identifier and zooms the view to it; false when no key was found.
  bool FindAndShowObject(const std::string& Code, const std::string& BaseType, const std::string& Identifier);
  // "Obiekt: " + code + "   nr: " + identifier of the active object as the
  // current tool's hint, or an empty hint.
  void ShowActiveObjectHint();
  // The object information window for object Number.
  void ShowObjectInfo(std::int32_t Number);
  bool ReadObjectRecord(std::int32_t Number, TObjectRecord& Record);
  bool GetActiveObjectRecord(TObjectRecord& Record) const;

  // The description of Code (exact comparison), or false.
  bool FindDescription(TRecDescrC& Description, const std::string& Code);
  // The index of the first interface entry of Type for the record's code,
  // else for its base type; -1 when none. Type 3 is FindObjectInterfaces.
  std::int32_t FindObjectInterface(std::int32_t Type, const TObjectRecord& Record) const;
  // The indexes of every type-3 entry for the record's code, else for its
  // base type.
  std::vector<std::int32_t> FindObjectInterfaces(const TObjectRecord& Record) const;

  // (code, database) for every description.
  void ListCodes(std::vector<std::pair<std::string, TObjectDatabase*>>& List);
  // (base type without "~", database) for every description with a base
  // type.
  void ListBaseTypes(std::vector<std::pair<std::string, TObjectDatabase*>>& List);
  // (code, program and database) for every interface entry of Type.
  void ListInterfacesOfType(std::vector<std::pair<std::string, TInter>>& List, std::int32_t Type);
  // (library name, library) once per library of the entries of Type that
  // match "~" + BaseTypeLetters when given, else Code upper-cased (an empty
  // code matches every entry).
  void ListInterfaceDlls(std::vector<std::pair<std::string, TObjInterfInDescr*>>& List, const std::string& Code,
                         const std::string& BaseTypeLetters, std::int32_t Type);

  // Moves in OBIEKTY.2 from the working record's prefix and Identifier;
  // Result receives the found key's identifier part. Next and Previous
  // answer false when the found key belongs to another prefix.
  bool IdentifierLookup(TIdLookup Operation, const std::string& Identifier, std::string& Result);
  bool ElementInAnyObject(std::int32_t Layer, std::uint32_t Identifier);
  // The owners of the element records that hold the element (Layer,
  // Identifier), in ELEMENTY.2 order; an owner appears once per record.
  std::vector<std::int32_t> ObjectsHoldingElement(std::int32_t Layer, std::uint32_t Identifier);
  bool LayerHasElements(std::int32_t Layer);

  // Walks the objects of Code or BaseType whose identifiers match Pattern
  // ("*" at the end: a prefix), under read locks of both record files;
  // Marker puts a marker at the first element of each object read. False
  // when the locks could not be taken or released (the engine's code in
  // DBErrorCode).
  bool SelectObjects(const std::string& Code, const std::string& BaseType, const std::string& Pattern,
                     bool AllCodes, bool Marker, const TObjectVisit& Visit);
  void ForEachObjectWithCode(const std::string& Code, const TObjectVisit& Visit);
  void ForEachObjectById(const std::string& Code, const std::string& BaseType, const std::string& Pattern,
                         const TObjectVisit& Visit);
  void ForEachObject(const TObjectVisit& Visit);
  // A selection's visit: the context's filter, then ReadObject (not top).
  void ReadObjectByKey(std::int32_t Number, const TSelectContext& Context);
  // Marks the objects of Name (a code, or a base type beginning with "~")
  // and Identifier.
  void MarkObjectsById(const std::string& Name, const std::string& Identifier, const TSelectContext& Context,
                       bool Marker);

  // The outline of area object Number into Result, the elements taken from
  // the loaded layers (ByIdentifier) or read from their files; false when
  // the object is not an area object or gives no point.
  bool GetObjectElements(std::int32_t Number, TObjectRecord& Record, bool ByIdentifier, TRealPointsList& Result);
  // The summed lengths of the object's layer elements.
  double ObjectElementsLength(std::int32_t Number, TObjectRecord& Record);

  // Measures and point queries (measures.cpp).
  // The perimeter and area of area object ObjectNumber over Outline, or
  // over its outline built from the loaded layers when Outline is null.
  // False, both 0, when there is no outline with a point (not an area
  // object, no outline record, no point); an outline of one point gives 0
  // and 0 and true.
  bool ComputeAreaAndPerimeter(std::int32_t ObjectNumber, const TRealPointsList* Outline, double& Perimeter,
                               double& Area);
  // Volume := Area times value 1, 2 or 3 of the record's value area for
  // volume kind 1, 2 or 3 (whatever the object type); other kinds leave it.
  // True only for an area object with volume kind 1 to 3.
  bool ObjectVolume(const TObjectRecord& Record, double& Volume, double Area);
  // True, and the object in ObjectNumber, when an area object whose
  // outline holds element (Layer, Identifier) contains Point: the first
  // such object in ELEMENTY.2 order. Under the element files' read lock;
  // false also when the lock could not be taken.
  bool FindAreaObjectAt(std::int32_t& ObjectNumber, std::int32_t Layer, std::uint32_t Identifier,
                        const TRealPoint& Point);
  // The start point of the object's first element, following first entries
  // that name sub-objects; false when a record is missing or unreadable,
  // the element is not in the catalogue, or a sub-object comes back to one
  // already followed (a cycle in damaged files).
  bool FirstObjectPoint(std::int32_t ObjectNumber, TRealPoint& Point);

  // Tree walks and feeds (walks.cpp).
  // Visit(object number, Top) for every area object (type 3) of the tree
  // rooted at Number, in the order of the parts (element records in
  // ELEMENTY.1 order, each record's entries from the last to the first).
  // Top, when empty, takes the root's record; the same record reaches every
  // visit. An object whose record cannot be read is passed over. Every
  // sub-object is followed; one already on the current path, or one
  // kMaxSubObjectDepth levels down, or a read beyond kMaxSubObjectReads
  // ends the sub-objects of the object that names it, with the message
  // kTooManySubObjectsText once per walk. The caller holds the read locks.
  using TTreeVisit = std::function<void(std::int32_t ObjectNumber, const TObjectRecord& Top)>;
  void ReadObjectTree(std::int32_t Number, std::optional<TObjectRecord>& Top, const TTreeVisit& Visit);
  // The fill of the hatched-area set Sink with the area objects of the
  // object Code (upper-cased; "~" and letters: a base type) and Identifier:
  // the object found exactly by its name key, passed through Filter's
  // filter (null, or a null filter: every object passes), walked by
  // ReadObjectTree; each area object whose outline (from the loaded layers)
  // has a point becomes one polygon with ColourIndex (below 16 its palette
  // entry gets that standard colour) and StyleIndex (its style entry gets
  // that style). Under the read locks of both file groups; false only when
  // they could not be taken or released (nothing filled in the first case).
  bool FillObjectAreas(const std::string& Code, const std::string& Identifier, const TSelectContext* Filter,
                       std::int32_t ColourIndex, std::int32_t StyleIndex, TObjectFillSinkI& Sink);
  // Hands the objects of Selection (code, type and identifier patterns,
  // SelectObjects) to its interface library: only objects whose base type
  // (their code when it is "~") has an entry of kind 6 for that library
  // (restricted to "~" + the selection's type, else its code, when given),
  // with a first point inside Clip when given; each as its record text
  // under the library's field mask (its second info number). FeedObjects
  // does the same with Hand in place of the library (the tests' recorder).
  // False when the locks of the selection failed (DBErrorCode tells).
  bool FeedInterfaceDll(const TSelectionParams& Selection, const TClip* Clip, const TRecordTextServices& Services);
  bool FeedObjects(const TSelectionParams& Selection, const TClip* Clip, const TRecordTextServices& Services,
                   std::uint32_t FieldMask, const std::function<void(const std::string& Text)>& Hand);
  // The description of object Number with Record that the tagged record
  // texts are built from: the record's fields, and for the items of Mask
  // that need them the outline's area and perimeter (Are, Vol, Len of an
  // area object) or the summed lengths of the elements (Len).
  TObjectDescription DescribeObject(std::int32_t Number, const TObjectRecord& Record, std::uint32_t Mask);
  // One line of the object list for object Number into Context's file
  // (listline.h); an object whose record cannot be read writes nothing.
  // A write failure raises EInOutError.
  void WriteObjectListLine(std::int32_t Number, const TObjectListContext& Context);
  // The object list of the command: the objects of Code, BaseType (letters)
  // and identifier Pattern (SelectObjects over every code when Code is
  // empty), one line each into Context's open file. False when the file
  // could not be written (Error: the failure's text; the lines before it
  // stay) or the locks failed (Error empty, DBErrorCode tells).
  bool WriteObjectList(const std::string& Code, const std::string& BaseType, const std::string& Pattern,
                       const TObjectListContext& Context, std::string& Error);

  // Area objects from the area file (areaobjects.cpp). Reads the areas of
  // Lines (topo/store/areafile.h) and writes one area object (type 3) of
  // OutlineCode per new identifier, its outline of the listed lines of
  // layer LayerNumber as kind-3 records; with a BuildingCode the identifiers
  // are first put into the form "prefix,rest/n" and every group of area
  // objects then gets a parent of BuildingCode (type 1) listing them as
  // kind-1 entries. Identifiers that exist are passed over, with their
  // elements; so are parents that exist, their groups staying without one.
  // A group member that already has a parent keeps it and is not listed;
  // a parent left without members is not written. A missing description or
  // right stops before anything is written (message). Runs under the
  // exclusive locks of both file groups with a progress window, both
  // released on every path.
  TAreaTransferResult CreateObjectsFromFile(TLineSourceI& Lines, std::int32_t LayerNumber,
                                            std::uint8_t DataSource, const std::string& BuildingCode,
                                            const std::string& OutlineCode);

  // Edits and deletion (topo/edit/objectedit.cpp).
  // The element entries of object Number in the order a read lists them
  // as the shown parts (sub-object labels as 0); false when the walk met a
  // damaged record or link.
  bool ReadObjectEntries(std::int32_t Number, std::vector<TElementEntry>& Entries);
  // Removes the stored data of the owner's active object, under the
  // exclusive locks of the object and the element files the caller holds:
  // with FreeObjectRecord its record, then its name and code keys (of the
  // owner's copy of its record), and every element record of the object
  // with its keys, the sub-objects it names getting parent 0. False at the
  // first engine failure (its error word kept); every loop is bounded by
  // the file's record count.
  bool RemoveObjectData(bool FreeObjectRecord);
  // Saves the owner's edit (topo/edit/objectsave.cpp): the shape check of
  // the edit flags, the save window over Working, the identifier unique
  // under the object files' exclusive lock, the code's modifying program
  // asked while a provisional record holds a new identifier, then the
  // object record, its keys and its element records written under the
  // exclusive locks of both file groups, the edit ended and the object
  // left active. True when the object was written; every early end
  // releases what it holds and writes nothing.
  bool SaveObject();
  // A save that ends early closes an edit of the descriptive part only.
  void DescriptiveOnlyEnding();

  // Dictionaries.
  std::vector<TRecDescrC> Descriptions;
  std::vector<TRecCodeC> ElementLabels;
  std::vector<TRecCodeAttrC> Labels;
  std::vector<TInterfaceODescr> Interfaces;

  // Marking.
  TExtent MarkedExtent{};
  bool CollectExtent = false;
  bool FirstMarker = false;
  // Used by the edit commands.
  bool CommandGuard = false;
  bool SavingGuard = false;
  // The object being composed or saved, and the edit flags.
  TObjectRecord Working;
  std::uint32_t EditFlags = 0;

 private:
  struct TReadWalk;
  TReadStatus ReadObjectIn(TReadWalk& Walk, std::int32_t Number, std::uint32_t ColourMode, std::int32_t Parent,
                           std::uint8_t Level, bool Top);
  // The element records of object Number as ReadObject walks them: from
  // its first key in ELEMENTY.1 (leading records of kind 31 skipped) in
  // index order, a record of kind 3 or 31 on along its next-record link,
  // while the owner is the object. Visit gets each record and whether a
  // link led to it, and answers false to stop. Status 3 when a record
  // cannot be read, a link leaves the file or comes back to a record of
  // this walk, or (CheckFirst) the first record is damaged.
  TReadStatus WalkElementRecords(std::int32_t Number, bool CheckFirst,
                                 const std::function<bool(const TObjectElementRecord&, bool FromLink)>& Visit);
  // Reads the found object Number with highlight 1 as the active object;
  // on success it becomes the manager's active object and joins the
  // history.
  void ActivateFound(std::int32_t Number);
  // Walks OBIEKTY.2 or OBIEKTY.3 from the first key not below Key (code-page
  // bytes) while Continue says so of the found key.
  void WalkIndex(TIndexFile& Index, const std::string& Key,
                 const std::function<bool(const std::string& Found)>& Continue, const TObjectVisit& Visit);
  // The dictionaries of the catalogue; the error word of the reading.
  std::int32_t ReadDictionaries();

  // A message with an empty caption and the stop icon.
  void ShowStop(const std::string& Text);

  TObjects& owner_;
  TKatalogWarstw& catalogue_;
  TBaseMessageBox messageBox_;
  TObjectStore store_;
};
