// The objects manager of one map view (TObjects): the state that belongs to
// the view rather than to one objects database. The active object and its
// record, the parts of it that are shown and the painted elements of its
// sub-objects, the history of activations, the pick cycle over the objects
// that hold one element, the marking statistics and the sub-object display
// level. The databases' reading, picking and finding (topo/database/
// objectdb.h) read and change it through their owner; the manager's commands
// and the object edits work on it.
//
// It is also the view's objects manager as the shell sees it (TObjectsI):
// the handlers of the objects toolbar and menu open and close the
// databases, activate objects by pointing at an element or inside an area,
// by the picker window "Uaktywnij obiekt", by the history and by the
// parent, and answer the view's questions about object elements. The
// commands that need the map view (tools, searches, the layer tree, the
// main form's buttons) work only for a manager made for a cadastral view;
// without one the databases open for no catalogue.
//
// Invariants: with ActiveObject -1 the shown-part and sub-element lists are
// empty and nothing is highlighted; CurrentDatabase is null or one of
// Databases. While the databases are closed every command returns at once.
//
// GUI thread only. The manager owns its databases, the shown parts, the
// sub-elements, the history entries and the composition of the running
// edit (its commands, their map view and record locks, made by the edit
// start and dropped when the edit ends); it does not own its neighbours
// (view, notifier, information window) or its map view, which must outlive
// it. A pick tool it installs belongs to the view; its callbacks do nothing
// once the manager is gone.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/document/cadastral.h"
#include "topo/database/objectparts.h"
#include "topo/manager/neighbours.h"
#include "topo/objinterfaces.h"
#include "topo/store/objexchange.h"
#include "topo/store/objrecords.h"

class TClip;
namespace platform {
class TPopupMenu;
}
class TKatalogWarstw;
class TKrzyz;
class TComposeViewI;
class TObjectComposer;
class TObjectRecordLocksI;
class TNTvView;
class TObjectDatabase;
struct TInter;
class TObjInterfInDescr;
class TToolbarButton;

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

// The messages of the manager's commands (stop icon, empty caption, unless
// noted).
inline constexpr char kOpenFailedText[] = "Nie udało się otworzyć przynajmniej jednej z baz obiektów";
inline constexpr char kEditingText[] = "Nie można dokonać tej operacji w czasie tworzenia lub modyfikacji obiektu";
inline constexpr char kNoActiveObjectText[] = "Żaden obiekt nie jest aktywny";
inline constexpr char kNoInfoCaption[] = "Nie można wyświetlić informacji";
inline constexpr char kNoParentText[] = "Obiekt nie posiada przodka";  // information icon
inline constexpr char kUnknownDatabaseText[] = "Nieznana nazwa bazy obiektów";
inline constexpr char kNotFoundText[] = "Obiektu nie znaleziono";
inline constexpr char kBadNumberText[] = "Niepoprawny format liczby";
inline constexpr char kLevelCaption[] = "Poziom wyświetlania podobiektów";
inline constexpr char kLevelPrompt[] = "Podaj poziom";
inline constexpr char kPickPrompt[] = "Wskaż obiekt, który chcesz uaktywnić";
inline constexpr char kAreaPickPrompt[] =
    "Wskaż punkt wewnątrz obiektu powierzchniowego, który chcesz uaktywnić";

// The main form's object buttons by index (Tag - 260).
enum TObjectButtonIndex : int {
  kOpenObjectsButton = 1,
  kActiveObjectButton = 2,
  kInfoObjectButton = 3,
  kNextObjectButton = 4,
  kPrevObjectButton = 5,
  kDeepSubObjectButton = 6,
  kDeactiveObjectButton = 7,
  kActiveObjectByNumberButton = 8,
  kMarkObjectButton = 9,
  kIntMarkObjectButton = 10,
  kActiveAreaObjectButton = 11,
  kAncestorObjectButton = 12,
  kEditObjectButton = 13,
  kDeleteObjectButton = 14,
  kAddObjectButton = 15,
  kCanRunInterfaceButton = 16,
  kSelectObjectButton = 17,
};

// The neighbours a manager works with; a null pointer takes the null
// implementation.
struct TObjectNeighbours {
  TObjectViewI* View = nullptr;
  TObjectNotifierI* Notifier = nullptr;
  TObjectInfoWindowI* InfoWindow = nullptr;
};

class TObjects : public TObjectsI {
 public:
  // MapView: the cadastral view the manager belongs to (null: none, the
  // commands that need one do nothing of that part).
  explicit TObjects(std::uint16_t UserNumber, const TObjectNeighbours& Neighbours = {},
                    TNTvView* MapView = nullptr);
  ~TObjects() override;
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
  // Makes object Number of Database the active object: the previous one is
  // unmarked first; the object is read with highlight 1 (painted, its
  // record copied, the notification sent); on success it becomes the
  // active object and, WithHistory, joins the history; the hint shows the
  // active object in any case. True when the object is active.
  bool ActivateObject(TObjectDatabase& Database, std::int32_t Number, bool WithHistory);

  // --- The databases ---
  // Opens the databases of the view's catalogues with numbered layers,
  // once; a database that fails is freed and, after the last, the failure
  // is shown. "Opened" is set also when none opened.
  void OpenDatabase();
  // The open database of Catalogue, or null.
  TObjectDatabase* DatabaseOfCatalogue(const TKatalogWarstw* Catalogue) const;
  // The lock nesting of the first open database; -99 when closed or none
  // is open.
  std::int32_t LockDepth() const;
  // Enables or disables the sixteen object buttons (all but OpenObjects)
  // and the document window's menu with them. Refresh asks for the view's
  // hatched-areas window to be refreshed, which has nothing of the objects
  // to show yet.
  void SetObjectButtonsEnabled(bool Enabled, bool Refresh);
  // True (after telling the user) while an object is being edited or added.
  bool CheckNotEditing();
  // The main form's object button of Index (null without a main form).
  TToolbarButton* ObjectButton(int Index) const;
  TNTvView* MapView() const { return mapView_; }

  // --- Edits and deletion (topo/edit/objectedit.cpp) ---
  // Locks the active object's record of the current database and then the
  // record of every sub-object entry of the shown parts. Refuses (message
  // Prefix + the reason, stop icon, nothing left locked) when another
  // workstation holds one of them, when the stored record is deleted, or
  // when it is stale: it differs from Record (the copy taken at the
  // activation) or the stored element entries differ from the shown parts
  // listed at the activation. False also when a lock failed otherwise.
  bool LockActiveObject(const TObjectRecord& Record, const std::string& Prefix);
  // Checks and asks what an edit needs: the rights, for a modification the
  // database, the code's rights and the locks (LockActiveObject), then the
  // code in "Dodaj obiekt" ("Modyfikacja obiektu" for a modification). The
  // edit record of the chosen code's database holds the object's record or
  // a new one with the code. True when the edit may start (Editing set);
  // on every refusal and on a cancelled window no lock is left.
  bool BeginObjectEdit();
  // The end of an edit that its tool did not end: the composer's finish
  // (the edit button raised, the view without its right-click menu, then
  // FinishEdit). The edit's composition is dropped in every case.
  void EndObjectEdit();
  // The colour a saved object is marked with, when the document window
  // asks for it (false: no marking, or no window).
  bool SavedObjectColour(std::uint32_t& Colour) const;
  // Presses and clicks the activation button the object was last
  // activated with (ActiveAreaObject after an area pick, else
  // ActiveObject).
  void BackToActivation();
  // The common steps of the two edit buttons: false when the handler is
  // done (closed databases, or Button up, which ends the edit); the edit of
  // the button OtherIndex ends first.
  bool EditButtonDown(TToolbarButton& Button, int OtherIndex);
  // BeginObjectEdit for Button (raised on a refusal), the edit flags of
  // the chosen code, and the document window's edit menu (of an area code
  // or of any other) as the view's right-click menu until the edit ends.
  bool StartEdit(TToolbarButton& Button);
  // Resets the view's tool and ends the edit.
  void ResetEditTool();
  // The edit menus' "Kasuj wybrane elementy": every shown element painted
  // normal, every shown sub-object taken out (its elements painted normal,
  // its record detached when the object held it at the start of the edit,
  // else unlocked); the shown parts are emptied. False when an unlock
  // failed (the others were made all the same).
  bool ClearChosenElements();
  // Unlocks the active object's record (when one is active), the records
  // of the sub-object entries of the shown parts and of the detached
  // sub-objects (which are forgotten), through Locks (without: the current
  // database's record locks). False when an unlock failed; the others are
  // still released.
  bool ReleaseEditLocks();
  bool ReleaseEditLocks(TObjectRecordLocksI& Locks);
  // The last step of every end of an edit (the composer's EndEditTool):
  // the edit no longer runs, its locks are released through Locks (null:
  // the current database's record locks) and,
  // unless the object is being saved, the shown parts are unmarked and no
  // object is active. False when a release failed.
  bool FinishEdit(TObjectRecordLocksI* Locks);
  // The composer of the running edit (null when none was started).
  TObjectComposer* Composer() const { return composer_.get(); }
  // Asks interface InterfaceIndex of Database (a modifying program) to
  // approve Operation on object ObjectNumber with Record, sending the
  // measures of the shown parts and Previous (the record before a change,
  // or null). True only when the program answered 100.
  bool AskModifyingInterface(TObjectDatabase& Database, std::int32_t InterfaceIndex, const TObjectRecord* Previous,
                             TApprovalOperation Operation, std::int32_t ObjectNumber, const TObjectRecord& Record);
  // The length, area and volume of the shown parts as an object with
  // Record; -1 each when unknown (an empty list: 0, 0 and -1).
  void ActiveObjectMeasures(const TObjectRecord& Record, double& Length, double& Area, double& Volume);
  // Removes every history entry of object Number of Database; the position
  // keeps naming the entry it named, or the one before it.
  void ForgetHistoryObject(const TObjectDatabase* Database, std::int32_t Number);

  // --- The list fillers of the picker windows: for Database, or for
  // every open database in list order when null; each pair carries its
  // database.
  using TNamedList = std::vector<std::pair<std::string, TObjectDatabase*>>;
  void ForEachCodeDescr(TObjectDatabase* Database, TNamedList& List);
  void ForEachTypeDescr(TObjectDatabase* Database, TNamedList& List);
  // The interface programs of Kind as (code, program and database). The
  // list is emptied first only for the kinds below 5, so that the later
  // kinds can gather into one list; nothing at all while the databases are
  // closed.
  using TInterfaceList = std::vector<std::pair<std::string, TInter>>;
  void ForEachInterface(TObjectDatabase* Database, TInterfaceList& List, std::int32_t Kind);
  // Adds the interface libraries of Kind bound to "~" + Type when a type is
  // given, else to Code (every entry when neither is), each library once
  // by its name, also against what List already holds; the list is not
  // emptied.
  using TDllList = std::vector<std::pair<std::string, TObjInterfInDescr*>>;
  void ForEachDllInterface(TObjectDatabase* Database, TDllList& List, const std::string& Code,
                           const std::string& Type, std::int32_t Kind);

  // --- TObjectsI ---
  void OpenDatabases(TToolbarButton& Button) override;
  void PickActiveObject(TToolbarButton& Button) override;
  void ShowActiveObjectInfo(TToolbarButton& Button) override;
  void NextHistoryObject(TToolbarButton& Button) override;
  void PrevHistoryObject(TToolbarButton& Button) override;
  void AskSubObjectLevel(TToolbarButton& Button) override;
  void DeactivateObject(TToolbarButton& Button) override;
  void FindObjectDialog(TToolbarButton& Button) override;
  void PickAreaObjectInside(TToolbarButton& Button) override;
  void ActivateParent(TToolbarButton& Button) override;
  // The marking windows "Zaznaczanie obiektów" and the marking by an
  // interface program (topo/windows/markobjwnd.cpp).
  void ShowMarkObjectWnd(TToolbarButton& Button) override;
  void ShowIntMarkObjectWnd(TToolbarButton& Button) override;
  // Expires with the manager: a marking program's window, which outlives
  // its modal use, looks at it before it touches the manager.
  std::weak_ptr<bool> Liveness() const { return alive_; }
  // Start or end the modification of the active object and the creation of
  // a new one (topo/edit/objectedit.cpp).
  void EditObjectButton(TToolbarButton& Button) override;
  // Deletes the active object after the checks, the question, the locks
  // and the modifying program's approval (topo/edit/objectedit.cpp).
  void DeleteActiveObject(TToolbarButton& Button) override;
  void AddObjectButton(TToolbarButton& Button) override;
  // The interface selection (topo/manager/selectioncmds.cpp): with the
  // button down, the active object's notification programs are told, with
  // it up every running interface program hears that something changed.
  void CanRunInterfaceClick(TToolbarButton& Button) override;
  // Hands the objects of the mode checked in the document window's menu
  // SelectObjects to the chosen object-interface library.
  void RunInterfaceSelection(TToolbarButton& Button) override;
  void RefreshObjectInfo(bool) override {}
  // The menu SelectObjects with its items enabled as the active object and
  // the view's markers allow, popped up at the screen point.
  void UpdateMenu(int ScreenX, int ScreenY) override;
  // An item of SelectObjects: the mode checked and shown on SelectObject;
  // "Wszystkie obiekty" runs at once, "Obszar" starts the rectangle tool,
  // "Pokaż okno z parametrami" only asks for the parameters.
  void SetInterfaceSelectionMode(platform::TMenuItem& Item) override;
  // The parameter window "Wybór obiektów dla interfejsu" over the
  // active-object parameters (Active: the fields locked) or the general
  // ones; true on OK.
  bool SelectionParamsDialog(bool Active);
  // One run of the parameters' library over Region (null: everywhere):
  // its ObjOpenInterf with the view's base name and the database's (or the
  // set's) interface identifier and folder, then, unless it refused, every
  // matching object of the parameters' database (or of all) and its
  // ObjActionFinished.
  void RunObjectInterface(const TClip* Region, TSelectionParams& Params);
  // The parts of the selection: the document window's menu SelectObjects
  // (null without one); its items "Obiekt aktywny" and the two markers
  // enabled as the active object and the view's markers allow; the
  // rectangle tool of "Obszar" after the general parameters (asked only
  // the first time); the run over a rectangle the tool picked; the run
  // over the active object, with the parameters asked unless they were
  // given and the object's code or type has their library.
  platform::TPopupMenu* SelectionMenu() const;
  void EnableSelectionItems();
  void StartAreaSelection();
  bool InterfaceWindowPicked(TKrzyz* Tool);
  void RunForActiveObject();
  bool HasRememberedInterface(const TObjectRecord& Record) const;
  // One step of the running edit by the Tag of an item of the edit menus.
  void EditObjectCommand(platform::TMenuItem& Item) override;
  // "&Lista obiektów": the objects chosen in "Lista obiektów" written to
  // its file, one line each with its columns.
  void ListObjectsToFile() override;
  void ExportObjects() override {}
  void ImportObjects() override {}
  // "&Przeniesienie do obiektów": the areas of the building extraction's
  // file become area objects of its catalogue's database.
  void MakeAreaObjects() override;
  // The objects configuration of a catalogue chosen in "Konfiguracja
  // obiektów" (topo/manager/objconfigcmd.cpp); after OK the catalogue
  // renumbers its layers and open databases are reopened.
  void ConfigureDatabase() override;
  bool DatabasesOpen() const override { return Opened; }
  bool IsElementFree(TKatalogWarstw* Catalogue, std::int32_t LayerNumber, std::uint32_t Identifier) override;
  bool LayerHasObjectElements(TKatalogWarstw* Catalogue, std::int32_t LayerNumber) override;
  bool ListActiveObjectElements(std::vector<std::pair<std::int32_t, std::uint32_t>>& Keys,
                                TKatalogWarstw*& Catalogue) override;
  void CloseDatabases(bool Interactive) override;
  void DocumentActivationChanged(bool Activated) override;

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
  // An edit holds its locks (BeginObjectEdit to EndObjectEdit).
  bool Editing = false;
  // The button of the running edit (EditObject or AddObject), raised when
  // the edit ends; not owned.
  TToolbarButton* EditButton = nullptr;

 private:
  // No database, no active object, an empty history and pick cycle.
  void ForgetDatabases();
  // Starts the pick tool of Button (Area: a point inside an area object,
  // else an element) when it is down, resets the view's tool when it is up.
  void StartPick(TToolbarButton& Button, bool Area);
  // The pick tools: the point callback of the manager's Callback, doing
  // nothing once the manager is gone; Tool of Button ends with
  // PickToolFinished.
  std::function<bool(TKrzyz*)> PickEvent(bool (TObjects::*Callback)(TKrzyz*));
  void InstallPickTool(TKrzyz* Tool, TToolbarButton& Button);
  bool PickElementPoint(TKrzyz* Sender);
  bool PickInsidePoint(TKrzyz* Sender);
  void PickToolFinished(TToolbarButton* Button);
  // Steps the history by Step (1 or -1) and activates the entry's object.
  void StepHistory(std::int32_t Step);
  // The document window's menu follows the buttons.
  void SyncMenu() const;

  TNTvView* mapView_;
  // The composition of the last edit, in the order it is made; the
  // composer uses the other two.
  std::unique_ptr<TComposeViewI> composeView_;
  std::unique_ptr<TObjectRecordLocksI> composeLocks_;
  std::unique_ptr<TObjectComposer> composer_;
  // Expires with the manager: the callbacks of a tool it installed check it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  TObjectViewI* view_;
  TObjectNotifierI* notifier_;
  TObjectInfoWindowI* infoWindow_;
};
