// The cadastral side as the shell sees it: the small interfaces through
// which the main form's cadastral toolbars and the cadastral document window
// reach the cadastral view, its parcels bases and their command objects, the
// topographic objects manager, the survey-document service, the raster
// window's picking flag and the JPEG defaults, and the hatched-areas window.
//
// The parcels, point, objects and raster subsystems implement these
// interfaces; their view comes through the document windows' view factory
// (mdichild.h) and derives from TCadastralViewI besides the map view. Until
// then every document window meets the null stand-in (NullCadastralView):
// no parcels base, no extra or contour bases, and every operation does
// nothing, so every cadastral button and parcel menu item stays disabled by
// the shell's own rules.
//
// The other direction is declared here too: what the cadastral document
// window asks of the main form (TCadastralToolsI, implemented by TMainForm)
// and what the main form asks of the active cadastral document window
// (TCadastralWindowI, implemented by that window). Each is found by a class
// test on the frame or on the active MDI child.
//
// GUI thread only, all of it. Nothing here owns what it returns: a view owns
// its bases and command objects, the main form its toolbars and buttons.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/geometry/realgeom.h"

struct TBatchExtent;
struct TBatchLine;
class TInterfaceLotsBaseI;
class TKatalogWarstw;
class TPointsService;
class TToolbar;
class TToolbarButton;
class TTvView;
namespace platform {
class TComboBox;
class TComponent;
class TForm;
class TMenuItem;
class TPanel;
}  // namespace platform

// ---------------------------------------------------------------------------
// Command objects of one parcels base (the button is the one pressed; the
// commands read its Down state as the new toggle state).

// Point commands.
class TPTObjectI {
 public:
  virtual ~TPTObjectI() = default;
  virtual void TogglePoints(TToolbarButton& Button) = 0;               // 101
  virtual void ToggleStabilisedPoints(TToolbarButton& Button) = 0;     // 102
  virtual void TogglePointNumbers(TToolbarButton& Button) = 0;         // 103
  virtual void ToggleControlPointNumbers(TToolbarButton& Button) = 0;  // 104
  virtual void ShowWholePointNumbers(TToolbarButton& Button) = 0;      // 105
  virtual void ShowProperPointNumbers(TToolbarButton& Button) = 0;     // 106
  virtual void CutPointNumbers(TToolbarButton& Button) = 0;            // 107
  virtual void StartPointInfo(TToolbarButton& Button) = 0;             // 108
  virtual void StartEditPoint(TToolbarButton& Button) = 0;             // 109
  virtual void StartAddPoint(TToolbarButton& Button) = 0;              // 110
  virtual void StartMovePointNumber(TToolbarButton& Button) = 0;       // 111
  virtual void StartEditPointCoords(TToolbarButton& Button) = 0;       // 112
  // Button enabling: the point tools' buttons follow the display (the
  // objects of a main parcels base; others have nothing to enable).
  virtual void UpdateButtons() {}
};

// Parcel and contour-number commands.
class TLTObjectI {
 public:
  virtual ~TLTObjectI() = default;
  virtual void ToggleConnections(TToolbarButton& Button) = 0;        // 201
  virtual void ToggleLotNumbers(TToolbarButton& Button) = 0;         // 202
  virtual void ShowWholeLotNumbers(TToolbarButton& Button) = 0;      // 203
  virtual void ShowProperLotNumbers(TToolbarButton& Button) = 0;     // 204
  virtual void CutLotNumbers(TToolbarButton& Button) = 0;            // 205
  virtual void StartLotInfo(TToolbarButton& Button) = 0;             // 206
  virtual void StartMoveLotNumber(TToolbarButton& Button) = 0;       // 207
  virtual void ShowContourDesignations(TToolbarButton& Button) = 0;  // 208
  virtual void StartContourInfo(TToolbarButton& Button) = 0;         // 258
  // Button enabling: the parcel tools' buttons follow the display.
  virtual void UpdateButtons() {}
};

// The parcel editor.
class TETObjectI {
 public:
  virtual ~TETObjectI() = default;
  virtual void LockSelectedLots(TToolbarButton& Button) = 0;            // 301
  virtual void StartLockLotsByRect(TToolbarButton& Button) = 0;         // 302
  virtual void ReleaseLocks(TToolbarButton& Button) = 0;                // 303
  virtual void CloseLots(TToolbarButton& Button) = 0;                   // 304
  virtual void StartAddLot(TToolbarButton& Button) = 0;                 // 305
  virtual void StartDeleteLot(TToolbarButton& Button) = 0;              // 306
  virtual void StartMoveLotNumber(TToolbarButton& Button) = 0;          // 307
  virtual void AddConnectionsByNumbers(TToolbarButton& Button) = 0;     // 308
  virtual void DeleteConnectionsByNumbers(TToolbarButton& Button) = 0;  // 309
  virtual void StartAddConnection(TToolbarButton& Button) = 0;          // 310
  virtual void StartDeleteConnection(TToolbarButton& Button) = 0;       // 311
  virtual void StartAddConnectionChain(TToolbarButton& Button) = 0;     // 312
  virtual void StartCheckArea(TToolbarButton& Button) = 0;              // 314
  virtual void StartModifyConnection(TToolbarButton& Button) = 0;       // 315
  virtual void RemoveConnection(TToolbarButton& Button) = 0;            // 316
  virtual void LockLotsInSelectionWindow(TToolbarButton& Button) = 0;   // 317
  virtual void StartLockLot(TToolbarButton& Button) = 0;                // 318
  virtual void StartSplitConnection(TToolbarButton& Button) = 0;        // 319
  virtual void ShowDivideLotWnd(TToolbarButton& Button) = 0;            // 320
  virtual void StartReplaceLot(TToolbarButton& Button) = 0;             // 321
  // --- What the group, the display switches and the view ask of it (the
  // do-nothing editor of a base without one answers as nothing edited) ---
  // The edit toolbar's buttons following the display switches.
  virtual void UpdateEditButtons() {}
  // The whole edit toolbar but the switch (313) enabled or disabled.
  virtual void EnableEditButtons(bool /*Enable*/) {}
  // Editing switched off by the user: asks when something was changed;
  // false when the user keeps editing, else every change and lock given
  // back, true.
  virtual bool CancelEdit() { return true; }
  // The document's close query: Allowed false when the user keeps editing.
  virtual void ConfirmCancelLotEdit(bool& Allowed) { Allowed = true; }
  // The document (or the program) closes: the default tool back and every
  // name lock of this client released, without asking.
  virtual void EndEdit() {}
};

// Printing of placed parcel and contour numbers (one per view).
class TLNTObjectI {
 public:
  virtual ~TLNTObjectI() = default;
  virtual void StartAddNumber(TToolbarButton& Button) = 0;     // 341
  virtual void StartMoveNumber(TToolbarButton& Button) = 0;    // 342
  virtual void StartDeleteNumber(TToolbarButton& Button) = 0;  // 343
  virtual void ClearLists(TToolbarButton& Button) = 0;         // 344
  virtual void ButtonToggled(TToolbarButton& Button) = 0;      // 345
  virtual void SelectBase(TToolbarButton& Button) = 0;         // 346
  // The buttons 341 to 343 enabled by the parcel numbers shown (the view's
  // display switches call it whichever way the numbers were switched).
  virtual void UpdateButtons() {}
};

// One parcels base of a view (the main one, an extra one or a contour one).
class TLotsDBI {
 public:
  // Display options.
  static constexpr int kPoints = 0;
  static constexpr int kStabilisedPoints = 1;
  static constexpr int kPointNumbers = 2;
  static constexpr int kControlPointNumbers = 3;
  static constexpr int kConnections = 4;
  static constexpr int kLotNumbers = 5;
  // Number forms.
  static constexpr int kWhole = 0;
  static constexpr int kProperPart = 1;
  static constexpr int kCut = 2;
  static constexpr int kDesignation = 3;
  // Kinds.
  static constexpr int kMainBase = 0;
  static constexpr int kMainBaseWithCodes = 3;

  virtual ~TLotsDBI() = default;
  // 0 a main base, 3 a main base whose folder holds "Kody_U.ini".
  virtual int Kind() const = 0;
  // Option Index (0..5; others are ignored / answered false).
  virtual bool Option(int Index) const = 0;
  virtual void SetOption(int Index, bool Value) = 0;
  virtual int PointNumberForm() const = 0;
  virtual void SetPointNumberForm(int Form) = 0;
  virtual int LotNumberForm() const = 0;
  virtual void SetLotNumberForm(int Form) = 0;
  virtual void Redraw() = 0;
  // The edit-without-saving switch (313): may refuse and raise Button.
  virtual void ToggleEditWithoutSaving(TToolbarButton& Button) = 0;
  // Whether parcel editing is switched on (the switch's state for this
  // base's document).
  virtual bool EditingOn() const { return false; }
  // The base's command objects.
  virtual TPTObjectI& Points() = 0;
  virtual TLTObjectI& Lots() = 0;
  virtual TETObjectI& Editor() = 0;
  // The base as the query interfaces search it (null: not searchable).
  virtual TInterfaceLotsBaseI* InterfaceBase() { return nullptr; }
  // The points service through which the window-coordinates dialog looks
  // up typed point numbers (null: none).
  virtual TPointsService* CoordinatePoints() { return nullptr; }

  // --- The automation object's questions (none known without a base) ---
  // Whether the base has the parcel LotName.
  virtual bool FindLot(const std::string& /*LotName*/) { return false; }
  // The area of the parcel's boundary ring and that area reduced by the
  // projection's scale correction at the ring's mean point; false when the
  // record or its boundary cannot be read.
  virtual bool LotArea(const std::string& /*LotName*/, double& /*Area*/, double& /*AreaP*/) { return false; }

  // --- Batch control's loader ---
  // What loading one line of a batch-control record came to.
  enum class TBatchLoad {
    Loaded,    // loaded, or found as a number written on the map
    NotFound,  // neither in the base nor on the map; Message says so
    Failed,    // the base reported an error code; Message is its text
  };
  // Loads the parcel or point of Line into the group, a parcel with its
  // neighbours when Neighbours. With Mark, the parcel of that number loaded
  // last is added to the view's current marker set (a point never is).
  // A parcel the base does not have but that is written as a number on the
  // map: Mark switched on (the marker set emptied first when it was off),
  // the text added to the marker set and its two corners taken into
  // Extent. Base: nothing loaded, NotFound without a message.
  virtual TBatchLoad LoadBatchLine(const TBatchLine& /*Line*/, bool /*Neighbours*/, bool& /*Mark*/,
                                   TBatchExtent& /*Extent*/, std::string& /*Message*/) {
    return TBatchLoad::NotFound;
  }
  // Drops every parcel and point loaded into the group. Base: nothing.
  virtual void UnloadGroup() {}
  // The extent of everything loaded into the group (empty: none). Base:
  // empty.
  virtual TRealRect LoadedExtent() { return {}; }
  // Parcel numbers on when fewer than 30 parcels are loaded, point and
  // control-point numbers on when fewer than 30 points are, with their
  // buttons down. Base: nothing.
  virtual void ShowSelection() {}
  // The group that owns this one widened by this one's extent. Base:
  // nothing.
  virtual void ExtendOwnerExtent() {}
  // The view's current marker set: emptied; refreshed (its markers inside
  // the view's window flagged, the set redrawn). Base: nothing, until the
  // view keeps marker sets.
  virtual void ClearMarkers() {}
  virtual void RefreshMarkers() {}
};

// ---------------------------------------------------------------------------
// The topographic objects manager of a view.
class TObjectsI {
 public:
  virtual ~TObjectsI() = default;
  // Toolbar commands (the pressed button).
  virtual void OpenDatabases(TToolbarButton& Button) = 0;          // 261
  virtual void PickActiveObject(TToolbarButton& Button) = 0;       // 262
  virtual void ShowActiveObjectInfo(TToolbarButton& Button) = 0;   // 263
  virtual void NextHistoryObject(TToolbarButton& Button) = 0;      // 264
  virtual void PrevHistoryObject(TToolbarButton& Button) = 0;      // 265
  virtual void AskSubObjectLevel(TToolbarButton& Button) = 0;      // 266
  virtual void DeactivateObject(TToolbarButton& Button) = 0;       // 267
  virtual void FindObjectDialog(TToolbarButton& Button) = 0;       // 268
  virtual void ShowMarkObjectWnd(TToolbarButton& Button) = 0;      // 269
  virtual void ShowIntMarkObjectWnd(TToolbarButton& Button) = 0;   // 270
  virtual void PickAreaObjectInside(TToolbarButton& Button) = 0;   // 271
  virtual void ActivateParent(TToolbarButton& Button) = 0;         // 272
  virtual void EditObjectButton(TToolbarButton& Button) = 0;       // 273
  virtual void DeleteActiveObject(TToolbarButton& Button) = 0;     // 274
  virtual void AddObjectButton(TToolbarButton& Button) = 0;        // 275
  virtual void CanRunInterfaceClick(TToolbarButton& Button) = 0;   // 276
  virtual void RunInterfaceSelection(TToolbarButton& Button) = 0;  // 277
  // The main window's object information and toolbar for the active
  // document.
  virtual void RefreshObjectInfo(bool Value) = 0;
  // Pops up the menu of ways of choosing objects for an interface at the
  // screen point.
  virtual void UpdateMenu(int ScreenX, int ScreenY) = 0;
  // Menu operations.
  virtual void SetInterfaceSelectionMode(platform::TMenuItem& Item) = 0;
  virtual void EditObjectCommand(platform::TMenuItem& Item) = 0;
  virtual void ListObjectsToFile() = 0;
  virtual void ExportObjects() = 0;
  virtual void ImportObjects() = 0;
  virtual void MakeAreaObjects() = 0;
  virtual void ConfigureDatabase() = 0;

  // What the view asks. Whether the databases are open (also when none
  // opened: no catalogue has numbered layers).
  virtual bool DatabasesOpen() const = 0;
  // May element Identifier of layer LayerNumber in Catalogue be changed?
  // False when the open database of the catalogue lists it in an object;
  // true otherwise, also when no open database belongs to the catalogue.
  virtual bool IsElementFree(TKatalogWarstw* Catalogue, std::int32_t LayerNumber, std::uint32_t Identifier) = 0;
  // Whether the open database of Catalogue lists some element of the layer.
  virtual bool LayerHasObjectElements(TKatalogWarstw* Catalogue, std::int32_t LayerNumber) = 0;
  // The active object's elements as (layer number, element identifier)
  // pairs and the catalogue they lie in; false (after telling the user)
  // without an active object.
  virtual bool ListActiveObjectElements(std::vector<std::pair<std::int32_t, std::uint32_t>>& Keys,
                                        TKatalogWarstw*& Catalogue) = 0;
  // Closes the databases: Interactive (the OpenObjects button raised) ends
  // a running pick tool and unmarks the active object first; otherwise (the
  // view attaches another set or goes) the object buttons are disabled.
  virtual void CloseDatabases(bool Interactive) = 0;
  // The document window became active (Activated) or inactive.
  virtual void DocumentActivationChanged(bool Activated) = 0;
};

// The survey-document (operat) service of a view.
class TOperatServiceI {
 public:
  virtual ~TOperatServiceI() = default;
  virtual void ChooseOperat() = 0;
  // Writes the active document's caption into the main form's panel.
  virtual void RefreshActiveCaption() = 0;
  // The active document's number (0: the document base is closed).
  virtual int GetActiveOperat() = 0;
  // The reference text that names document Number in exchange files ("_":
  // no such document, or the document base is closed).
  virtual std::string OperatRefText(int Number) = 0;
  // The number of the document a reference text names, added to the base
  // when missing (0: a malformed text, a closed base or a failed add).
  virtual int FindOrAddOperatByRef(const std::string& Ref) = 0;
  // The designation of document Number, shown in information windows (the
  // number itself when it cannot be read).
  virtual std::string OperatDesignation(int Number) { return std::to_string(Number); }
  // Filter texts: the designation of document Number; false when it cannot
  // be read (no such document, or the document base is closed).
  virtual bool ReadOperatDesignation(int, std::string&) { return false; }
};

// ---------------------------------------------------------------------------
// The cadastral view of a document window.
class TCadastralViewI {
 public:
  virtual ~TCadastralViewI() = default;

  // --- Bases ---
  // The main parcels base (null: none).
  virtual TLotsDBI* LotsDB() = 0;
  virtual std::vector<TLotsDBI*> ExtraLots() = 0;
  virtual std::vector<TLotsDBI*> ContourLots() = 0;
  // The directory of a parcels base that failed to open (empty: none).
  virtual std::string FailedBaseDirectory() const = 0;
  // Creates or reuses a base in that directory; true when one is open now.
  virtual bool NewLotsDatabase() = 0;
  // Rasters, hatched areas and an open parcel edit may clear CanClose.
  virtual void CanClose(bool& CanClose) = 0;
  // Ends a parcel edit (releases this client's locks).
  virtual void EndLotEditOnClose() = 0;
  // The current configuration applied to every parcels base.
  virtual void ApplySettings() = 0;
  // After an attach and the layer order: the auto-start entries of the
  // visibility menus for the set. Base: nothing.
  virtual void RunAutoStartMenus() {}
  // The set's identifier and data directory for the interface programs as
  // the view read them at the attach; false: the view keeps none (the
  // document window reads "baza.ini" itself).
  virtual bool InterfaceKeys(std::string& Id, std::string& DataDir) { return false; }

  // --- Helpers of the toolbar commands ---
  // Option Index (0 or 2 take 1 or 3 along) of every contour base := Value;
  // the contour-information button follows option 4.
  virtual void UpdateLotTools(bool Value, int Index) = 0;
  // Parcel-number form of every contour base, full redraw.
  virtual void SetContoursVisible(int Form) = 0;
  // The get-coordinates tool on or off with Button.
  virtual void GetCoordinateTool(TToolbarButton& Button) = 0;
  // Pop-up of the ways of taking coordinates at the screen point.
  virtual void AddPointToGetCoordWnd(int ScreenX, int ScreenY) = 0;
  // The raster window is picking fit points or corners.
  virtual bool RasterPicking() const = 0;

  // --- Services of the view ---
  virtual TLNTObjectI& LotNumbers() = 0;
  virtual TObjectsI& Objects() = 0;
  virtual TOperatServiceI& Operats() = 0;

  // --- Menu operations (those of the first group do nothing without a
  // parcels base) ---
  virtual void Selection() = 0;
  virtual void SelectionByMouse() = 0;
  // Point and parcel locks: the chosen ones locked for this workstation,
  // every lock of this workstation released. Base: nothing.
  virtual void LockPoints() {}
  virtual void LockLots() {}
  virtual void UnlockPoints() {}
  virtual void UnlockLots() {}
  virtual void ShowPointViewer() = 0;
  virtual void ShowLotViewer() = 0;
  virtual void ExportPoints() = 0;
  virtual void ExportLots() = 0;
  virtual void ImportPoints() = 0;
  virtual void ImportLots() = 0;
  virtual void SmallAngles() = 0;
  virtual void ReadOsnowa() = 0;
  virtual void PrintPointCoords() = 0;
  // True: print the areas; false: transfer them to a file.
  virtual void PrintLotAreas(bool Print) = 0;
  virtual void PrintLotsPoints() = 0;
  virtual void CrossCompute() = 0;
  virtual void LotsToLayers() = 0;
  virtual void LayersToLots() = 0;
  // Whether LayersToLots can run (its menu item is enabled with it).
  virtual bool LayersToLotsOffered() const { return false; }
  virtual void ModifyLandCodes() = 0;
  virtual void DeleteIsolatedPoints() = 0;
  virtual void ChangeNumbers() = 0;
  virtual void DeleteArchive() = 0;
  virtual void NearPointsList() = 0;
  virtual void PointUnification() = 0;
  virtual void LotsControl() = 0;
  // Without the parcels-base test.
  virtual void ShowReservations() = 0;
  virtual void SelectExtraLots() = 0;
  virtual void SelectExtraLotsByMouse() = 0;
  virtual void ReadExtraOsnowaByMouse() = 0;
  virtual void SelectContoursByMouse() = 0;
  // The raster window (made once, modeless).
  virtual void ShowRasterWnd() = 0;
  // The hatched-areas window (made once, modeless).
  virtual void ShowFillWnd() = 0;
  // Item of the ways-of-taking-coordinates pop-up (Tag 0 pointing, 1 block).
  virtual void GetCoordSelect(platform::TMenuItem& Item) = 0;
};

// The stand-in of a view without any cadastral side: no bases, nothing done.
// One program-wide instance; its services are stand-ins too.
TCadastralViewI& NullCadastralView();

// The cadastral side of View: the view itself when it implements
// TCadastralViewI, else the null stand-in (also for a null View).
TCadastralViewI& CadastralOf(TTvView* View);
// Tests put a recording fake behind every view; an empty Source brings the
// class test back.
using TCadastralSource = std::function<TCadastralViewI*(TTvView* View)>;
void SetCadastralSource(TCadastralSource Source);

// ---------------------------------------------------------------------------
// JPEG defaults of the raster tile decoder: quality in the lowest byte, then
// the decompression priority, then smoothing (0 or 1).
std::uint32_t PackJpegDefaults(std::uint8_t Quality, std::uint8_t Priority, bool Smoothing);
// Hands the packed defaults to the decoder the rasters installed
// (SetJpegDefaultsSink); without one it does nothing.
void InitJpeg(std::uint8_t Quality, std::uint8_t Priority, bool Smoothing);
void SetJpegDefaultsSink(std::function<void(std::uint32_t Packed)> Sink);

// ---------------------------------------------------------------------------
// The main form's cadastral toolbars.
enum class TCadToolbar {
  Object,        // "Operacje na obiektach"
  Lot,           // "Operacje na działkach"
  Inter,         // "Interfejsy pytające"
  Point,         // "Operacje na punktach"
  Land,          // "Operacje na konturach"
  ActiveOperat,  // "Aktywny operat"
  DscrRaster,    // "Wartość opisowa rastra"
  EditLot,       // "Edycja połączeń"
  LotNames,      // "Wydruk numerów działek i konturów"
};
inline constexpr int kCadToolbarCount = 9;

// What the cadastral document window asks of the main form (TMainForm).
class TCadastralToolsI {
 public:
  virtual ~TCadastralToolsI() = default;
  // The button groups by 1-based index (null outside the group).
  virtual TToolbarButton* PointButton(int Index) const = 0;    // 12
  virtual TToolbarButton* LotButton(int Index) const = 0;      // 10
  virtual TToolbarButton* LotEditButton(int Index) const = 0;  // 21
  virtual TToolbarButton* LandButton(int Index) const = 0;     // 8
  virtual TToolbarButton* ObjectButton(int Index) const = 0;   // 17
  virtual TToolbarButton* CoordButton(int Index) const = 0;    // 4
  virtual TToolbarButton* LotNameButton(int Index) const = 0;  // 6
  // The descriptive-raster toggle and the edit it enables.
  virtual TToolbarButton* DscrRasterButton() const = 0;
  virtual void SetDscrRasterEditEnabled(bool Enabled) = 0;
  // The text of the reference-height edit, and the panels of the value
  // under the cursor and of its difference from the reference.
  virtual std::string DscrRasterReferenceText() const = 0;
  virtual void ShowDscrRasterValues(const std::string& Value, const std::string& Difference) = 0;
  virtual TToolbar* CadToolbar(TCadToolbar Which) const = 0;
  // The shared click of every cadastral button (Tag chooses the command).
  virtual void ButtonClick(TToolbarButton& Button) = 0;
  virtual void UpdateSpeedButtons(bool Closing) = 0;
  // Enables or disables the buttons of every user-menu toolbar.
  virtual void UpdateUserMenus(bool Enabled) = 0;
  // Shows and hides the toolbars recorded by the frame's SetMenuItemChecked
  // (override) and forgets them.
  virtual void ArrangeToolbars() = 0;
  // The query-interface list and its choice, the buttons Inter (401) and
  // InterFinish (402), and the picking mode's image on Inter (0 pointing,
  // 1 with neighbours, 2 area).
  virtual platform::TComboBox* InterfacesList() const = 0;
  virtual TToolbarButton* InterButton() const = 0;
  virtual TToolbarButton* InterFinishButton() const = 0;
  virtual void SetInterGlyph(int Index) = 0;
  // The image of the way objects are chosen for an object interface on
  // SelectObject (0 all, 1 active, 2 area, 3 rectangle marker, 4 any-area
  // marker).
  virtual void SetSelObjectGlyph(int Index) = 0;
  // The active-survey-document panel.
  virtual void SetActiveOperatCaption(const std::string& Caption) = 0;
};
// The main form when Frame implements it, else null.
TCadastralToolsI* CadastralToolsOf(platform::TForm* Frame);

// What the main form asks of the active cadastral document window.
class TCadastralWindowI {
 public:
  virtual ~TCadastralWindowI() = default;
  virtual TCadastralViewI& Cadastral() = 0;
  // The twin menu items follow the buttons (enabled, check marks).
  virtual void SyncMenuEnabled() = 0;
  // Query interfaces (401, 402, right button on Inter, a new choice).
  virtual void InterButtonClick() = 0;
  virtual void InterFinishClick() = 0;
  virtual void EnableInterfaceMenu(int ScreenX, int ScreenY) = 0;
  virtual void UpdateInterfaceTools(platform::TMenuItem* Item, bool KeepAsker) = 0;
  // Document commands of the main toolbar's buttons 501-503.
  virtual void SelectionClick() = 0;
  virtual void DrawRasterClick() = 0;
  virtual void FilledAreaClick() = 0;
};
// The window when Child implements it, else null.
TCadastralWindowI* CadastralWindowOf(platform::TForm* Child);

// ---------------------------------------------------------------------------
// An item of the main form's query-interface list (InterfacesList): an
// interface library of class 1, run in library mode, or a configured query
// interface, run through query files and its program. The list's item
// objects are of this type; the main form owns them.
class TInterfInDescr;
class TInterfaceQDescr;
struct TInterfaceChoice {
  const TInterfInDescr* Dll = nullptr;
  const TInterfaceQDescr* Query = nullptr;
  // Item kind: 1 parcels, 2 points, 3 texts of layers.
  int Kind() const;
  // Whether the interface returns information (a library always does).
  bool ReturnsInformation() const;
  // Whether a document window has a builder for its item kind (1 to 3): an
  // interface of another kind (a mistyped line, a library reporting
  // another kind) cannot be run.
  bool Runnable() const { return Kind() >= 1 && Kind() <= 3; }
  bool DllMode() const { return Dll != nullptr; }
};
// The chosen item of List (null: none chosen).
const TInterfaceChoice* ChosenInterface(const platform::TComboBox& List);
