// The cadastral map view: the view of every map-document window, a map view
// that adds the parcel bases of the attached database set. At each attach it
// reads the set's section of "baza.ini", opens the main parcels base (which
// registers this workstation in the base's lock file) and shows it as the
// main parcels group, opens the extra parcel bases and the classification-
// contour bases under a group node each, opens the survey-document base,
// makes the set's sheet sections and the sheet grid, and asks the parts that
// folders above it registered (rasters, hatched areas; viewparts.h). It
// answers the shell's cadastral questions (TCadastralViewI) and what the
// parcels groups ask of their view (TLotsViewI), takes part in closing the
// document window and makes a new parcels base on request.
//
// The attach, in order: the plain view frees the old tree (and with it the
// old groups and bases) only after its redraw has stopped, loads the set's
// layers and calls CreateLayerGroups, which adds every group before the
// attach's full redraw starts, so the redraw thread sees them complete. The
// document window then restores the layer order and runs RunAutoStartMenus.
//
// Threads: the GUI thread makes, attaches, changes and frees the view. The
// redraw thread reads InsertedNumbersShown, ScaleDenominator and
// ProjectionZone while it draws the groups. The sheet grid is changed on
// the GUI thread only after the redraw was stopped (the grid does that).
//
// Ownership: the view owns the extra and contour base entries (not their
// groups), the objects manager, the survey-document service, the parts of
// the current attach and the grid's settings record; the layer tree owns
// the main group, the two group nodes, the groups under them and the grid;
// each group owns its base. The document window and its settings copy
// outlive the view.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cadastre/dialogs/baselist.h"
#include "cadastre/group/lotsview.h"
#include "cadastre/view/searchanswer.h"
#include "cadastre/view/viewparts.h"
#include "cadbase/files/numbers.h"
#include "shell/config/config.h"
#include "shell/document/cadastral.h"
#include "view/core/tvview.h"
#include "view/sheets/grid.h"
#include "view/tools/texttools.h"

class TCancel;
class TDataBase;
class TDataBaseService;
class TGGrid;
class TKrzyz;
class TLWskPunktKrzyz;
class TRealCanvas;
class TLotsDB;
class TLotsGroup;
class TLotsService;
class TNMDIChild;
class TOperatService;
class TPointsService;
class TReservationStore;
class TWarstwa;
class TZoneScaleCorrection;
namespace platform {
class TIniFile;
}

// One opened extra or contour base: its caption and its group (the tree's).
struct TExtraLotsDB {
  std::string Name;
  TLotsDB* Group = nullptr;
};

class TNTvView : public TTvView, public TCadastralViewI, public TLotsViewI {
 public:
  // The six files of a parcels base, in the order they are looked for.
  static constexpr const char* kBaseFiles[6] = {"Dzialki.idx", "Dzialki.dat", "Polaczen.dat",
                                                "Punkty.idx",  "Punkty.dat",  "PunktDz.dat"};

  explicit TNTvView(TViewDocumentI& Document);
  ~TNTvView() override;

  // --- The plain view's hooks ---
  void ShowRasterValueAt(const TRealPoint& Point) override;
  // Builds the cadastral part after a set was attached (see the file
  // comment); the configuration file is freed whatever a step raises.
  void CreateLayerGroups() override;
  // Frees the parts of the last attach in reverse order (the tree still
  // holds their groups); the entries of the extra and contour bases go, and
  // the view forgets the groups, nodes and grid, which the tree frees next.
  // The objects databases close first, while their elements still exist.
  void FreeLayerGroups() override;
  // The objects manager answers. The first two open its databases first
  // (pressing the OpenObjects button, as F6 does) when they are closed, so
  // that a deletion or a block command never takes an element an object is
  // built of; the list of the active object's elements opens nothing (with
  // the databases closed no object is active).
  bool ElementIsFree(TKatalogWarstw* Catalogue, std::int32_t LayerNumber, std::int32_t Index) override;
  bool LayerHasObjects(TKatalogWarstw* Catalogue, std::int32_t LayerNumber) override;
  bool ListActiveObjectElements(std::vector<std::pair<std::int32_t, std::uint32_t>>& Keys,
                                TWarstwaOgolna*& Node) override;
  bool HasParcelsGroup() const override { return mainGroup_ != nullptr; }

  // --- The steps of an attach (also run alone by the tests) ---
  // The view-wide keys of the set: the raster directory, the interface
  // directory and identifier, the projection zone.
  void ReadDatabaseSettings(const platform::TIniFile& Ini);
  // The main base of "Dzialki" (Ini null: the profile's "baza.ini" read
  // here); OpenExisting false makes a new base with the two formats (null:
  // the defaults). True when the base is open and shown.
  bool OpenLotsDatabase(const platform::TIniFile* Ini, bool OpenExisting, const TNumberFormat* LotFormat,
                        const TNumberFormat* PointFormat);
  void OpenExtraLotsDatabases(const platform::TIniFile& Ini);
  void OpenContourDatabases(const platform::TIniFile& Ini);
  void OpenOperats(const platform::TIniFile& Ini);
  void CreateSectionsForDB(const platform::TIniFile& Ini);
  void ApplySettingsToGroups();
  // The auto-start entries of the main form's visibility menus for this set.
  void RunAutoStartMenus() override;

  // --- State ---
  const std::string& RasterDir() const { return rasterDir_; }
  const std::string& InterfaceDir() const { return interfaceDir_; }
  const std::string& InterfaceBaseId() const { return interfaceBaseId_; }
  std::int32_t Zone() const { return zone_; }
  TLotsDB* MainGroup() const { return mainGroup_; }
  TDataBase* MainBase() const { return mainBase_; }
  const std::vector<TExtraLotsDB>& ExtraBases() const { return extraBases_; }
  const std::vector<TExtraLotsDB>& ContourBases() const { return contourBases_; }
  TLotsGroup* ExtraNode() const { return extraNode_; }
  TLotsGroup* ContourNode() const { return contourNode_; }
  TGGrid* Grid() const { return grid_; }
  TOperatService& OperatService() { return *operatService_; }
  // The parts of the current attach (null: the slot was empty).
  TViewPart* RasterPart() const { return rasterPart_; }
  TViewPart* FillPart() const { return fillPart_; }
  // The settings record the groups read: the document window's copy.
  TConfig& Settings();
  // The inserted parcel numbers of the number tools are drawn.
  void SetShowInsertedNumbers(bool On) { showInsertedNumbers_ = On; }

  // --- TCadastralViewI ---
  TLotsDBI* LotsDB() override;
  std::vector<TLotsDBI*> ExtraLots() override;
  std::vector<TLotsDBI*> ContourLots() override;
  std::string FailedBaseDirectory() const override { return failedBaseDir_; }
  bool NewLotsDatabase() override;
  void CanClose(bool& CanClose) override;
  void EndLotEditOnClose() override;
  void ApplySettings() override { ApplySettingsToGroups(); }
  bool InterfaceKeys(std::string& Id, std::string& DataDir) override;
  // Display switches of the contour groups (viewcommands.cpp): flag Index
  // (0 takes 1 along, 2 takes 3) := Value in every contour group, each
  // queued for drawing when switched on, one full redraw when off; the
  // parcel-number form of every contour group, then a full redraw.
  void UpdateLotTools(bool Value, int Index) override;
  void SetContoursVisible(int Form) override;
  void GetCoordinateTool(TToolbarButton& Button) override;
  void AddPointToGetCoordWnd(int ScreenX, int ScreenY) override;
  bool RasterPicking() const override { return rasterPart_ != nullptr && rasterPart_->Picking(); }
  // The parcel-number tool made with the layer groups (the null one until
  // a maker is installed, or between the groups' end and the next ones).
  TLNTObjectI& LotNumbers() override;
  using TLotNumbersMaker = std::function<std::unique_ptr<TLNTObjectI>(TNTvView& View)>;
  static void SetLotNumbersMaker(TLotNumbersMaker Maker);
  TObjectsI& Objects() override;
  TOperatServiceI& Operats() override;
  // The selection window of the main group, then a redraw.
  void Selection() override;
  // The zoom-rectangle tool loading the parcels of the rectangle into the
  // main group; the four lock commands of the main group.
  void SelectionByMouse() override;
  void LockPoints() override;
  void LockLots() override;
  void UnlockPoints() override;
  void UnlockLots() override;
  // The point and parcel browsers of the main base (viewbrowsers.cpp).
  void ShowPointViewer() override;
  void ShowLotViewer() override;
  // The text exchange of the main group: "&Eksport punktów", "&Import
  // punktów", "&Eksport działek" and "&Import działek" run the commands the
  // parcel operations install at start; an unset command, or a view with no
  // main group, does nothing (viewbrowsers.cpp). The two exports end with
  // ClearVisualUsed.
  void ExportPoints() override;
  void ExportLots() override;
  void ImportPoints() override;
  void ImportLots() override;
  using TExchangeCommand = std::function<void(TNTvView& View, TLotsDB& Group)>;
  struct TExchangeCommands {
    TExchangeCommand ExportPoints;
    TExchangeCommand ImportPoints;
    TExchangeCommand ExportLots;
    TExchangeCommand ImportLots;
  };
  static void SetExchangeCommands(TExchangeCommands Commands);
  // The main group's small-angle check, then ClearVisualUsed
  // (viewcommands.cpp).
  void SmallAngles() override;
  // The main group's control-network reading: its class-table check, then
  // the rectangle tool (viewcommands.cpp).
  void ReadOsnowa() override;
  // The reports of the main group: the commands the parcel operations
  // install (SetParcelCommands); unset, or with no main group, nothing.
  void PrintPointCoords() override;
  void PrintLotAreas(bool Print) override;
  void PrintLotsPoints() override;
  // "&Obliczanie przecięcia": the intersection command of the main group;
  // nothing while an intersection runs (viewcommands.cpp).
  void CrossCompute() override;
  // Set by the intersection window for the time of its run, which lets the
  // application process its messages: no second run starts from any view
  // meanwhile.
  static void SetCrossRunning(bool Running);
  static bool CrossRunning();
  // The dump of the loaded parcels of every group onto ordinary layers:
  // refused while parcels are edited, else "Zrzut zaznaczonych działek na
  // warstwy" asked and, on OK, the main, extra and contour groups dumped to
  // its sublayers (viewcommands.cpp).
  void LotsToLayers() override;
  // The maintenance commands of the main group, as the reports above.
  void LayersToLots() override;
  bool LayersToLotsOffered() const override;
  void ModifyLandCodes() override;
  void DeleteIsolatedPoints() override;
  void ChangeNumbers() override;
  void DeleteArchive() override;
  void NearPointsList() override;
  void PointUnification() override;
  void LotsControl() override;
  // The reports and maintenance commands of the parcel operations,
  // installed once at start (tests install their own). LayersToLotsOffered
  // tells whether the layer extraction behind "Przeniesienie warstw do
  // postaci działek" is there; unset or false, the command is disabled.
  struct TParcelCommands {
    TExchangeCommand PrintPointCoords;
    std::function<void(TNTvView& View, TLotsDB& Group, bool Print)> PrintLotAreas;
    TExchangeCommand PrintLotsPoints;
    TExchangeCommand LayersToLots;
    std::function<bool()> LayersToLotsOffered;
    TExchangeCommand ModifyLandCodes;
    TExchangeCommand DeleteIsolatedPoints;
    TExchangeCommand ChangeNumbers;
    TExchangeCommand DeleteArchive;
    TExchangeCommand NearPointsList;
    TExchangeCommand PointUnification;
    TExchangeCommand LotsControl;
  };
  static void SetParcelCommands(TParcelCommands Commands);
  // "&Rezerwacja punktów": the main base's reservation files opened,
  // offering to make them when both are missing; when they are open, the
  // installed reservation window, told the interface-data directory, the
  // document's KERG check mode and the main form's reservation print
  // settings (null without a main form) (viewbrowsers.cpp).
  void ShowReservations() override;
  using TReservationsWindow = std::function<void(TReservationStore& Store, const std::string& DataDir,
                                                 int KergCheck, TResPrnConfig* PrintSettings)>;
  // Installed by the parcel operations at start; empty: nothing is shown.
  static void SetReservationsWindow(TReservationsWindow Show);
  // "Wybierz dodatkową bazę" lists the extra bases; OK with one chosen
  // runs that group's selection window, then a redraw (viewcommands.cpp).
  void SelectExtraLots() override;
  // The zoom-rectangle tool loading the extra groups (their parcels, or
  // their control network) or the contour groups in the rectangle
  // (viewcommands.cpp).
  void SelectExtraLotsByMouse() override;
  void ReadExtraOsnowaByMouse() override;
  void SelectContoursByMouse() override;
  // The loading of those tools in Rect, group after group under one cancel
  // window, until the user cancels. AfterGroup, when set, runs after each
  // group with the cancel window (the tests cancel through it).
  void LoadLotsInArea(const TRealRect& Rect, bool ControlOnly);
  void LoadContoursInArea(const TRealRect& Rect);
  std::function<void(std::size_t Index, TCancel& Cancel)> AfterAreaGroup;
  void ShowRasterWnd() override;
  void ShowFillWnd() override;
  void GetCoordSelect(platform::TMenuItem& Item) override;

  // --- Pick tools and moving numbers (GUI thread) ---
  // Each starter makes its tool with the view's tool status and the
  // callbacks, gives it Data (the tool's Extra, handed back with the tool
  // in its callbacks) and Prompt as its hint, and installs it, which
  // finishes and frees the previous tool; the installed tool is answered
  // and belongs to the view. With ReturnOnly (and for the text-placing
  // tool always) the tool goes to the caller instead and the current tool
  // stays in place; the starters that install then answer null.
  TWskPunktKrzyz* StartWskPunktKrzyz(std::uint32_t Data, TKrzyzPointEvent OnPoint, const std::string& Prompt);
  std::unique_ptr<TLWskPunktKrzyz> StartLWskPunktKrzyz(std::uint32_t Data, bool ReturnOnly,
                                                       TKrzyzPointEvent OnPoint, const std::string& Prompt);
  TTwoShot* StartTwoShot(std::uint32_t Data, TKrzyzPointEvent OnPoint, TShotSearchEvent Search,
                         const std::string& Prompt);
  TChainShot* StartChainShot(std::uint32_t Data, TKrzyzPointEvent OnPoint, TShotSearchEvent Search,
                             const std::string& Prompt);
  TWskKoloKrzyz* StartWskKoloKrzyz(std::uint32_t Data, TKrzyzPointEvent OnPoint, const std::string& Prompt);
  TWskKoloPunktKrzyz* StartWskKoloPunktKrzyz(std::uint32_t Data, TKrzyzPointEvent OnPoint,
                                             const std::string& Prompt);
  // Size, FontNumber and Style: how the moved text is drawn; OnPoint takes
  // the new position, Search finds the text under the sight.
  TMoveNapisKrzyz* StartMoveNapisKrzyz(std::uint32_t Data, float Size, std::uint16_t FontNumber,
                                       const TTextStyleParams& Style, TKrzyzPointEvent OnPoint,
                                       TNapisSearchEvent Search, TKrzyzFinishEvent OnFinish,
                                       const std::string& Prompt);
  // Text with its flags, size, font and style, and the end of its leader
  // line (TargetX, TargetY); OnPoint takes the insertion point.
  std::unique_ptr<TWskNapisKrzyz> StartWskNapisKrzyz(const std::string& Text, std::uint8_t TextFlag,
                                                     std::uint8_t Flag4, float Size, std::uint16_t FontNumber,
                                                     const TTextStyleParams& Style, double TargetX,
                                                     double TargetY, TKrzyzPointEvent OnPoint,
                                                     TKrzyzFinishEvent OnFinish, const std::string& Prompt);
  std::unique_ptr<TZoomRect> StartZoomRect(bool ReturnOnly, TKrzyzPointEvent OnPoint, const std::string& Prompt);
  TRectKrzyz* StartRectKrzyz(std::uint32_t Data, TKrzyzPointEvent OnPoint, const std::string& Prompt);
  // One point or parcel number of Group drawn while it is moved: Text,
  // shortened by the group's display state, at (NumberX, NumberY) in the
  // colour and height given, justified by the absolute value of
  // Justification; a negative one draws the stroke text with a leader line
  // to the point the number refers to, (X, Y). Underline and Italic are
  // the text's flags, Style its size factors. It draws on the view's tool
  // surface, where the tools' figures are (inverting, so a second call
  // erases it), never on the image the redraw thread paints, and
  // invalidates the window unless the tools' figures are being repainted.
  void DrawLotNumber(const TLotsDB& Group, bool IsPoint, double X, double Y, double NumberX, double NumberY,
                     const std::string& Text, std::uint32_t Colour, double Height, std::int8_t Justification,
                     std::uint8_t Underline, std::uint8_t Italic, const TTextStyleParams& Style);
  // The drawing of DrawLotNumber on Canvas, without flushing it.
  static void PaintLotNumber(TRealCanvas& Canvas, const TLotsDB& Group, bool IsPoint, double X, double Y,
                             double NumberX, double NumberY, const std::string& Text, std::uint32_t Colour,
                             double Height, std::int8_t Justification, std::uint8_t Underline, std::uint8_t Italic,
                             const TTextStyleParams& Style);

  // --- Get-coordinates command (GUI thread; getcoord.cpp) ---
  // The command lasts while the main form's GetCoordBtn is down: pointing
  // (the snapping point tool, whose Data is the button's tag) opens the
  // get-coordinates window at every point; "Z bloku" shows the active
  // block's points in it at once. The window's end button, Escape and the
  // end of the tool raise the button.
  bool GetCoordPicked(TKrzyz* Tool);
  void GetCoordFinished(TKrzyz* Tool);
  void GetCoordFromBlock();
  void ShowGetCoordMenu(int ScreenX, int ScreenY);
  // The parcels groups the window's "Szukaj" looks in: main, extra, contours.
  std::vector<const TLotsDB*> GetCoordGroups() const;

  // --- TLotsViewI ---
  std::int32_t ProjectionZone() const override { return zone_; }
  TOperatServiceI* SurveyDocuments() override { return &Operats(); }
  bool InsertedNumbersShown() const override { return showInsertedNumbers_; }
  double ScaleDenominator() const override;
  void SyncLotDisplayButtons(int Kind) override;
  void SyncContourButtons(int Kind) override;
  void ExtraLotsState(bool& Shown, bool& Loaded) override;
  void ContoursState(bool& Shown, bool& Loaded) override;
  TGrupaWarstw* LayerRoot() override;
  void QueueRedraw(TWarstwaOgolna* Node) override;
  // Tool button enabling: the main form's toolbars while this view's
  // window is the active document window (or no document window is).
  TCadastralToolsI* ActiveTools() override;
  // Display switches: the extra groups queued (viewcommands.cpp).
  void QueueExtraLotsRedraws() override;

  // --- Searches of the markers' menus, the typed area, the sheet pick and
  // the search interface (searches.cpp) ---
  // A parcel, a point or control points of the view's parcels groups, asked
  // for in "Szukaj działki", "Szukaj punktu" or "Szukaj osnowy", marked in
  // Marker, which then shows them.
  void SearchLot(TViewMarkerI& Marker) override;
  void SearchPoint(TViewMarkerI& Marker) override;
  void SearchControlPoints(TViewMarkerI& Marker) override;
  // Starts the chosen search interface's program; its answer is marked in
  // Marker when it comes (ReadSearchAnswer). Marker is one of the view's.
  void SearchByInterface(TViewMarkerI& Marker) override;
  // The area typed in "Współrzędne okna" (all zeros unless one was), the
  // rectangle marker named after it.
  void ZoomToTypedArea(TRealRect& R) override;
  // Starts pointing at a sheet (SectionPicked); R is all zeros.
  void PickSection(TRealRect& R) override;
  // The sheet at the point of Tool (a TWskPunktKrzyz), its designation
  // confirmed by the user, becomes the rectangle marker. False: the point
  // is not taken (the designation was not given or is unknown).
  bool SectionPicked(TKrzyz* Tool);
  // The run window's callback: the answer in AnswerFile of the search
  // started at attach Attach. An answer of an earlier attach, of a search
  // that a later one replaced, or of a search whose group has gone, is
  // dropped unread.
  void ReadSearchAnswer(std::uint64_t Attach, const std::string& AnswerFile);
  // The answer's items marked in the search marker: parcels with Lots,
  // points with Points; Loading (the searched group's service: only loaded
  // items, and numbers not loaded on NumberTexts) or none (another base:
  // every item found). True when anything was marked (the marker then
  // named "Interfejs szukający" and zoomed to).
  bool ShowSearchResults(const TSearchAnswer& Answer, TLotsService* Lots, TPointsService* Points,
                         TDataBaseService* Loading, TWarstwa* NumberTexts);
  bool SearchLotsInCurrentDB(const TSearchAnswer& Answer);
  bool SearchLotsInExternalDB(const TSearchAnswer& Answer);
  bool SearchPointsInCurrentDB(const TSearchAnswer& Answer);
  bool SearchPointsInExternalDB(const TSearchAnswer& Answer);
  // Name appended to List, after a comma when List is not empty.
  static void JoinCategory(std::string& List, const std::string& Name);
  // How many times a set was attached to the view (counted when the old
  // one is let go).
  std::uint64_t Attaches() const { return attaches_; }
  // The exchange of the running interface search (empty: none).
  const std::string& SearchAnswerFile() const { return search_.AnswerFile; }
  // The document window when it is the cadastral one (null in bare tests).
  TNMDIChild* Window() const;

 private:
  // The path of the profile's "baza.ini" (empty: no main form).
  std::string BazaIniPath() const;
  std::uint16_t UserNumber() const;
  // Presses the OpenObjects button and opens the objects databases when a
  // manager is there and they are closed (nothing without a main form).
  void OpenObjectsIfClosed();
  void OpenExtraBases(const platform::TIniFile& Ini, bool Contours);
  // Removes the cadastral nodes from the tree and frees them (the view's
  // end, after the redraw stopped).
  void FreeNodes();
  // Frees the parts in reverse order and the entries of the extra and
  // contour bases.
  void FreeParts();
  bool CreateLotsDatabase(const std::string& Dir);
  void FillGridSettings();
  // The groups of the view in the lists' order (main, extra, contours).
  TLotsBaseList SearchBases() const;
  // Whether Group is one of the view's groups now.
  bool HasGroup(const TLotsDB* Group) const;
  // After a command that may have run the main group's selection window:
  // when visual marking was switched on there, the flag is cleared and the
  // map redrawn, so that what the marking loaded shows (viewcommands.cpp).
  void ClearVisualUsed();

  class TOperatsAdapter;

  // What an interface search keeps until its answer: the answer file, the
  // marker, the group (null: the view's own interface keys), the attach it
  // was started at. The run window's callback holds alive_ weakly: it goes
  // with the view.
  struct TInterfaceSearch {
    std::string AnswerFile;
    TViewMarkerI* Marker = nullptr;
    TLotsDB* Group = nullptr;
    std::uint64_t Attach = 0;
  };
  TInterfaceSearch search_;
  std::uint64_t attaches_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  std::string rasterDir_;
  std::string interfaceDir_;
  std::string interfaceBaseId_;
  std::string failedBaseDir_;
  std::int32_t zone_ = 0;
  std::unique_ptr<TZoneScaleCorrection> zoneCorrection_;
  TDataBase* mainBase_ = nullptr;
  TLotsDB* mainGroup_ = nullptr;
  TLotsGroup* extraNode_ = nullptr;
  TLotsGroup* contourNode_ = nullptr;
  std::vector<TExtraLotsDB> extraBases_;
  std::vector<TExtraLotsDB> contourBases_;
  std::unique_ptr<TObjectsI> objects_;
  std::unique_ptr<TOperatService> operatService_;
  std::unique_ptr<TOperatsAdapter> operats_;
  TGridSettings gridSettings_;
  TGGrid* grid_ = nullptr;
  // The parts of the current attach in the order they were made.
  std::vector<std::unique_ptr<TViewPart>> parts_;
  TViewPart* rasterPart_ = nullptr;
  TViewPart* fillPart_ = nullptr;
  std::atomic<bool> showInsertedNumbers_{true};
  // The parcel-number tool of the current groups (freed before them).
  std::unique_ptr<TLNTObjectI> lotNumbers_;
  // The settings record of a view without a cadastral document window.
  std::unique_ptr<TConfig> ownSettings_;
};

// Installs the cadastral view as the view of every new document window.
void InstallCadastralView();
