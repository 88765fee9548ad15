// The objects manager of one map view (TObjects): the state that belongs to
// the view rather than to one objects database. The active object and its
// record, the parts of it that are shown and the painted elements of its
// sub-objects, the history of activations, the pick cycle over the objects
// that hold one element, the marking statistics and the sub-object display
// level. The databases' reading, picking and finding (topo/database/
// objectdb.h) read and change it through their owner; the manager's commands
// and the object edits work on it.
//
// Invariants: with ActiveObject -1 the shown-part and sub-element lists are
// empty and nothing is highlighted; CurrentDatabase is null or one of
// Databases.
//
// GUI thread only. The manager owns its databases, the shown parts, the
// sub-elements and the history entries; it does not own its neighbours
// (view, notifier, information window), which must outlive it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "topo/database/objectparts.h"
#include "topo/manager/neighbours.h"
#include "topo/objinterfaces.h"
#include "topo/store/objrecords.h"

class TObjectDatabase;
class TObjInterfInDescr;

// The history keeps at most this many activations.
inline constexpr std::size_t kHistoryLimit = 1000;
// A full history drops its newest entry while the position is below this,
// else its oldest.
inline constexpr std::int32_t kHistoryHalf = 500;

// The marking statistics (ClearMarkStatistics zeroes them all).
struct TMarkStatistics {
  std::int32_t Texts = 0;
  std::int32_t Symbols = 0;
  std::int32_t Lines = 0;
  double Length = 0;
  double CorrectedLength = 0;
  std::int32_t Objects = 0;
};

// The general parameters of an interface selection; the same layout for
// the selection of the active object.
struct TSelectionParams {
  TObjectDatabase* Database = nullptr;  // null: all databases
  std::string CodePattern;
  std::string TypePattern;
  std::string IdPattern;
  TObjInterfInDescr* InterfaceDll = nullptr;  // not owned
  bool Chosen = false;                        // the parameters were given once
};

// The neighbours a manager works with; a null pointer takes the null
// implementation.
struct TObjectNeighbours {
  TObjectViewI* View = nullptr;
  TObjectNotifierI* Notifier = nullptr;
  TObjectInfoWindowI* InfoWindow = nullptr;
};

class TObjects {
 public:
  explicit TObjects(std::uint16_t UserNumber, const TObjectNeighbours& Neighbours = {});
  ~TObjects();
  TObjects(const TObjects&) = delete;
  TObjects& operator=(const TObjects&) = delete;

  TObjectViewI& View() const { return *view_; }
  TObjectNotifierI& Notifier() const { return *notifier_; }
  TObjectInfoWindowI& InfoWindow() const { return *infoWindow_; }

  // Records the active object of Database in the history: a full history
  // first drops its newest entry when the position is below 500, else its
  // oldest; the new entry goes right after the position, which moves onto
  // it. Entries after the old position stay after the new one.
  void AddHistory(TObjectDatabase* Database);
  // Ends the highlighting of the active object: each shown element is
  // painted in the normal colour (no marker) by the current database, each
  // shown sub-object's painted elements too, and taken out of the
  // sub-element list; the shown-part list is emptied. Nothing without a
  // current database.
  void UnmarkShownElements();
  // Zeroes the marking statistics.
  void ClearMarkStatistics() { Statistics = {}; }
  // Copies the active object's record into Record; false when no object is
  // active.
  bool GetActiveObjectRecord(TObjectRecord& Record) const;
  // Deactivates the active object (UnmarkShownElements) when there is one;
  // ActiveObject := -1.
  void Deactivate();

  TRealPoint PickedPoint{};
  // Sub-objects the running edit has detached, their records kept locked.
  std::vector<std::int32_t> DetachedSubObjects;
  // The answer file of the approval query sent to a modifying interface.
  std::string AnswerFile;
  bool Approved = false;
  // Set by picking an area object by an inside point, cleared by picking by
  // an element.
  bool AreaPick = false;
  TSelectionParams SelectionParams;
  TSelectionParams ActiveSelectionParams;
  bool Opened = false;
  std::uint16_t UserNumber;
  // The object-interface libraries the databases' "PLIKI.TXT" entries of
  // type 6 name; they outlive the databases, whose entries point into them.
  TObjInterfDllList InterfaceDlls;
  std::vector<std::unique_ptr<TObjectDatabase>> Databases;
  // Levels of sub-objects an activation shows; 0: all.
  std::int32_t SubObjectLevel = 0;
  std::vector<std::unique_ptr<TRecShowC>> ShownParts;
  TObjectDatabase* CurrentDatabase = nullptr;
  // Record number of the active object in the current database; -1: none.
  std::int32_t ActiveObject = -1;
  TObjectRecord ActiveRecord{};
  std::vector<std::unique_ptr<TSubElement>> SubElements;

  // The pick cycle over the objects that hold one element.
  std::int32_t PickIndex = -1;
  std::vector<std::int32_t> PickCandidates;
  TObjectDatabase* PickDatabase = nullptr;
  std::int32_t PickLayer = 0;
  std::uint32_t PickIdentifier = 0;

  std::vector<std::unique_ptr<THistory>> History;
  std::int32_t HistoryPosition = -1;

  bool StatisticsOn = false;
  TMarkStatistics Statistics;

  // The edit changes only the descriptive part of the object.
  bool DescriptivePart = false;

 private:
  TObjectViewI* view_;
  TObjectNotifierI* notifier_;
  TObjectInfoWindowI* infoWindow_;
};
