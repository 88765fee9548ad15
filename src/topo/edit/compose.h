// Composing the edited object on the map: the four commands of an object
// edit (adding elements, adding sub-objects, adding the closed outline
// around a pointed place, removing parts), their search filters, the
// finish handler that ends every one of them, and the colouring of the
// edited object's parts.
//
// The edit itself lives in the manager (the shown-part list, the painted
// elements of sub-objects, the detached sub-objects, the active object)
// and in the edited database (the working record, the edit flags and the
// two guards). The edit start locks the active object and its direct
// sub-objects, sets the edit flags (StartEditFlags) and then starts one of
// the commands here; from then on the records this edit holds locked are
// the active object's, every sub-object entry's of the shown-part list and
// every detached sub-object's, and EndEditTool releases all of them.
//
// The commands reach the map view through TComposeViewI: the real view's
// adapter installs the pick tools, runs the view's searches and sets the
// right-click menu; the tests a fake that clicks.
//
// GUI thread only. A composer owns nothing: it works on its database (and
// through it the manager), which must outlive it, as must its view and
// locks; a tool it installed does nothing once the composer is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/geometry/realgeom.h"
#include "topo/database/objectparts.h"
#include "view/markers/search.h"

class TKatalogWarstw;
class TObjectDatabase;

// Edit flags beyond the code's description flags: the object is an area
// object with its outline (set at the start of an edit of an area object
// and by adding a closed outline to an empty list; every other change of
// the list clears it).
inline constexpr std::uint32_t kEditAreaOutline = 0x80;
inline constexpr std::uint32_t kEditPerElementLabels = 0x20;

// The spare field of a hit asks the sub-object filter for removal.
inline constexpr std::uint32_t kRemoveModeHit = 0xFFFFFFFFu;

inline constexpr char kAddElementsPrompt[] = "Dodawanie elementów do obiektu";
inline constexpr char kAddSubObjectsPrompt[] = "Dodawanie podobiektów do obiektu";
inline constexpr char kAddClosedPrompt[] = "Dodawanie elementów zamkniętych do obiektu";
inline constexpr char kRemovePrompt[] = "Usuwanie elementów z obiektu";
inline constexpr char kClosedSearchText[] = "Poszukiwanie zamkniętych elementów";
inline constexpr char kAttachLockedText[] =
    "Nie można dołączyć tego podobiektu, ponieważ jest on edytowany przez innego użytkownika";
inline constexpr char kAttachHasParentText[] = "Nie można dołączyć tego podobiektu, ponieważ on ma już przodka";
inline constexpr char kOutlineChosenText[] =
    "Elementy są już zaznaczone, żeby wybrać inne trzeba najpierw skasować wcześniej wybrane";

enum class TComposeCommand { AddElements, AddSubObjects, AddClosedElements, RemoveParts };

// The right-click menu of the view during an edit.
enum class TEditMenu { None, EditObject, EditAreaObject };

// A search's acceptance of a candidate; it may fill the hit's spare field.
using THitFilter = std::function<bool(TObiektResult& Hit)>;

// The closed outline the view traced around a point: its catalogue (none
// when no outline closed), its layer, and its elements in order as
// (identifier, sublayer number).
struct TClosedOutline {
  TKatalogWarstw* Catalogue = nullptr;
  std::int32_t Layer = 0;
  std::vector<std::pair<std::uint32_t, std::int32_t>> Elements;
};

// The map view as the commands use it.
class TComposeViewI {
 public:
  virtual ~TComposeViewI() = default;
  // Ends the view's current tool (running its finish) and installs a pick
  // tool with Prompt: a point pick when PointTool, else a pick with a
  // circle. Click runs at each click with the point and the pick's half
  // sizes; Finish when the tool ends, replaced or cancelled.
  virtual void StartTool(bool PointTool, const std::string& Prompt,
                         std::function<void(const TRealPoint& Point, const TRealPoint& Tolerance)> Click,
                         std::function<void()> Finish) = 0;
  // The toolbar button of the edit (EditObject when down, else AddObject)
  // goes down or up; the document window's menu follows it.
  virtual void SetCommandButtonDown(bool Down) = 0;
  virtual void SetEditMenu(TEditMenu Menu) = 0;
  // The nearest element within Tolerance (half sizes) of Point that Filter
  // accepts, with the spare field the filter left for it (Hit's spare field
  // is what the filter starts with); false, Hit's catalogue none, when none.
  virtual bool FindElement(const TRealPoint& Point, const TRealPoint& Tolerance, const THitFilter& Filter,
                           TObiektResult& Hit) = 0;
  // The closed outline around Point through elements Filter accepts, of one
  // sublayer when SingleSublayer, under a progress window showing Progress.
  virtual void FindClosedOutline(const TRealPoint& Point, const std::string& Progress, const THitFilter& Filter,
                                 bool SingleSublayer, TClosedOutline& Outline) = 0;
  // One of several candidate sub-objects (the window "Dodawanie
  // podobiektów", ChooseSubObjectInWindow); -1 when refused.
  virtual std::int32_t ChooseSubObject(TObjectDatabase& Database, std::vector<TRecObjC> Candidates,
                                       bool AddMode) = 0;
  // A message with the stop icon and an empty caption.
  virtual void ShowStop(const std::string& Text) = 0;
};

// TAddSubObjectWnd shown modally; the chosen object number on OK, else -1.
std::int32_t ChooseSubObjectInWindow(TObjectDatabase& Database, std::vector<TRecObjC> Candidates, bool AddMode);

// The one-byte record locks an edit holds on object records (OBIEKTY.DAN).
class TObjectRecordLocksI {
 public:
  virtual ~TObjectRecordLocksI() = default;
  // False when another workstation holds the record.
  virtual bool Lock(std::int32_t ObjectNumber) = 0;
  // False when the release failed (the engine's error word tells).
  virtual bool Unlock(std::int32_t ObjectNumber) = 0;
};

// The locks of the database's object file.
class TStoreRecordLocks final : public TObjectRecordLocksI {
 public:
  explicit TStoreRecordLocks(TObjectDatabase& Database) : database_(Database) {}
  bool Lock(std::int32_t ObjectNumber) override;
  bool Unlock(std::int32_t ObjectNumber) override;

 private:
  TObjectDatabase& database_;
};

// The label number of a new element of Code on (Layer, Sublayer); Ask:
// the user may be asked. False when cancelled or the element is missing.
// A composer without one takes ChooseElementLabel (topo/edit/labels.h).
using TLabelChooser = std::function<bool(const std::string& Code, std::int32_t Layer, std::int32_t Sublayer,
                                         std::uint32_t Identifier, bool Ask, std::uint8_t& Label)>;

// The edit flags of an edit of Record under the code's description flags:
// the description's flags, and kEditAreaOutline for an area object.
std::uint32_t StartEditFlags(std::uint32_t DescriptionFlags, const TObjectRecord& Record);

class TObjectComposer {
 public:
  TObjectComposer(TObjectDatabase& Database, TComposeViewI& View, TObjectRecordLocksI& Locks,
                  TLabelChooser ChooseLabel = {});

  // Installs the command's tool on the view under the starting guard (so
  // that the replaced tool's finish keeps the edit), presses the edit's
  // button and sets the edit menu (the area menu for the closed outline of
  // an area code).
  void Start(TComposeCommand Command);
  // The finish of the four tools: the button up, the menu cleared; unless
  // a command is starting, every record of the edit unlocked and the
  // detached sub-objects forgotten; unless a save ends the tool also the
  // parts unmarked and the object deactivated. False when a release
  // failed (the others are still made). The edit ends once per start: a
  // later call only raises the button and clears the menu.
  //
  // An exception leaving a click of a command's tool, or a start, ends the
  // edit the same way before it goes on (the view then drops the tool
  // without its finish).
  bool EndEditTool();

  // The clicks of the four commands.
  void AddElementAt(const TRealPoint& Point, const TRealPoint& Tolerance);
  void AddSubObjectAt(const TRealPoint& Point, const TRealPoint& Tolerance);
  void AddClosedElementsAt(const TRealPoint& Point);
  void RemovePartAt(const TRealPoint& Point, const TRealPoint& Tolerance);

  // The filters of the searches. An element is allowed when the code has
  // no element-label records or one of them names its layer and sublayer.
  bool NewElementFilter(TObiektResult& Hit);
  bool ClosedElementFilter(TObiektResult& Hit);
  // Add mode unless the hit's spare field is kRemoveModeHit; leaves the
  // chosen object number in it.
  bool SubObjectFilter(TObiektResult& Hit);
  // Leaves the index of the shown part to remove in the hit's spare field.
  bool RemovablePartFilter(TObiektResult& Hit);

  // Every part of the shown-part list in its highlight.
  void HighlightEditedObject();
  // Paints every painted element of sub-object ObjectNumber tagged Tag in
  // Colour; Remove: those entries leave the list.
  void RecolourSubObject(std::int32_t ObjectNumber, std::uint32_t Colour, bool Remove, std::uint32_t Tag);
  // The index of the shown element (Layer, Identifier); -1 when absent.
  std::int32_t IndexOfEditedElement(std::int32_t Layer, std::uint32_t Identifier) const;

 private:
  // Runs Step; when it throws, ends the edit and throws on.
  void RunStep(const std::function<void()>& Step);
  bool InCatalogue(const TObiektResult& Hit) const;
  std::int32_t IndexOfSubObject(std::int32_t ObjectNumber) const;
  void Append(std::uint32_t Identifier, std::uint16_t Layer, std::uint8_t Label, std::uint8_t ExistingChild);

  TObjectDatabase& database_;
  TComposeViewI& view_;
  TObjectRecordLocksI& locks_;
  TLabelChooser chooseLabel_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool ended_ = false;
};
