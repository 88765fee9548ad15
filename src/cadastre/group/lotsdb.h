// One open parcels base as a group node of a map view's layer tree. The group
// owns the base, its points, parcels and loading services, the parcels,
// points and connections loaded from it, the colour table of its sublayers
// and six (in a contours group four) sublayers, one per aspect shown and
// hidden on its own: connections, parcel or contour numbers, points,
// point numbers, stabilised points and control-point numbers. Walks,
// searches, loading and drawing of the tree reach the parcels through it;
// the shell's cadastral toolbars reach it as a TLotsDBI and the loading
// service as its TLoadGroupI.
//
// Kinds: 0 the main base, 1 a classification-contours base, 2 an extra
// parcel base, 3 a main base whose folder holds "Kody_U.ini" (set at
// creation). Kinds 0 and 3 are the main kinds.
//
// Threads: built, changed and freed on the GUI thread. The view's redraw
// thread runs Draw and the sublayers' drawing passes, and the GUI thread's
// searches run the same loops; they read the loaded lists, the inserted
// numbers, the display state and the colour table under ModelLock held
// shared for the whole loop. Every change of those (the loading service's
// adds, replacements and clearing, the setters below, ApplyConfig) holds it
// exclusively for as long as the change; nobody waits for the redraw thread
// while holding it. The walk draw marks and the done-in-this-walk flag are
// atomic: walks set them on the GUI thread, the passes clear them on the
// redraw thread. The settings record is the active document's copy, read at
// every drawing. The search indexes (SearchIndex) are built by the searches
// under the lock held shared and their own mutex, and made again after the
// lock was held exclusively for a change of the lists (lotsindex.h); the
// display setters hold it exclusively without moving its generation.
//
// Ownership: the group owns the base, the services, the lists and what they
// hold, the colour table, the land codes, the named windows and its
// children. The view, the settings record, the survey-document service and
// the number text layer are the view's and outlive the group.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cadastre/group/lotsindex.h"
#include "cadbase/files/identlist.h"
#include "cadbase/loading/loadgroup.h"
#include "cadbase/services/lotmodel.h"
#include "foundation/containers/objlist.h"
#include "layers/tree/layernode.h"
#include "shell/document/cadastral.h"

class TDataBase;
class TDataBaseService;
class TFilterDescr;
struct TRecordTextServices;
class TLine;
class TLotsService;
class TLotsViewI;
class TPointsService;
class TViewMarkerI;
class TWarstwa;
struct TConfig;
struct TLoadExtent;
// Parcel lookups on the map.
class TClip;
class TSortedList;

// Group kinds.
inline constexpr std::int32_t kLotsMain = 0;
inline constexpr std::int32_t kLotsContours = 1;
inline constexpr std::int32_t kLotsExtra = 2;
inline constexpr std::int32_t kLotsMainWithCodes = 3;

// Sublayer kinds, the index of each one's shown flag.
inline constexpr int kSubPoints = 0;
inline constexpr int kSubStabilised = 1;
inline constexpr int kSubPointNumbers = 2;
inline constexpr int kSubControlNumbers = 3;
inline constexpr int kSubConnections = 4;
inline constexpr int kSubLotNumbers = 5;

// Colour slots of the group.
inline constexpr int kSlotConnections = 0;
inline constexpr int kSlotPoints = 1;
inline constexpr int kSlotPointNumbers = 2;
inline constexpr int kSlotLotNumbers = 3;

// Italic flags of the group.
inline constexpr int kItalicLotNumbers = 0;
inline constexpr int kItalicPointNumbers = 1;
inline constexpr int kItalicControlNumbers = 2;

// The image of the layer panel's list for a parcels node: visible, loaded,
// main or extra base (11 to 16).
int LotsImageIndex(bool Visible, bool Loaded, bool MainOrExtra);

// The connection line style, colours and flags of one group kind in the
// settings: the defaults RestoreOriginal gives back.
struct TLotsKindDefaults {
  std::array<std::uint32_t, 4> Colours{};  // by colour slot
  const TLine* Line = nullptr;
  std::string LineName;
};
TLotsKindDefaults LotsKindDefaults(const TConfig& Settings, std::int32_t Kind);

class TLotsDB : public TGrupaWarstw, public TLoadGroupI, public TLotsDBI {
 public:
  // The group of one open base (see Create of the file comment). View and
  // Settings must outlive the group. NumberTextLayerPath: "catalogue\layer"
  // of a text layer holding parcel numbers as texts (empty: none).
  TLotsDB(std::unique_ptr<TDataBase> Base, std::int32_t Kind, std::string InterfaceDir,
          std::string InterfaceId, TLotsViewI& View, TConfig& Settings, std::string Name,
          const std::string& NumberTextLayerPath);
  ~TLotsDB() override;

  // --- Command objects -----------------------------------------------------------
  // The makers of a main group's point, parcel and editor command objects,
  // which belong to the parcel operations above this library: installed
  // once at start by the program (parcels/install.h) or by a test, and read
  // when a main group is made (points, parcels, then the editor, after the
  // services). An unset maker leaves that object the do-nothing one, as for
  // extra and contour groups. GUI thread only.
  struct TCommandMakers {
    std::function<std::unique_ptr<TPTObjectI>(TLotsDB&)> Points;
    std::function<std::unique_ptr<TLTObjectI>(TLotsDB&)> Lots;
    std::function<std::unique_ptr<TETObjectI>(TLotsDB&)> Editor;
  };
  static void SetCommandMakers(TCommandMakers Makers);
  static const TCommandMakers& CommandMakers();

  // --- Loading -------------------------------------------------------------------
  // The loading service's last error code (0 none).
  std::int32_t GetLoadError() const;
  // Shows the message of the last error code.
  void ReportLoadError();
  // Re-reads the italic flags, the colours of the four slots and the
  // connection line style from the settings.
  void ApplyConfig();
  // (Re)reads "okno.inf" (main kinds).
  void ReadWindowSettings();
  // (Re)reads "Kody_U.ini" (kind 3).
  void ReadLandCodes();
  // Tells the owner that the group's visibility may have changed.
  void PropagateVisibility();
  // The layer named "catalogue\layer" (or "catalogue/layer") among the
  // root's catalogues, type mask sharing a bit with Mask; null: none.
  static TWarstwa* FindTextLayer(TGrupaWarstw* Root, const std::string& Path, std::uint32_t Mask);

  // --- The layer node --------------------------------------------------------------
  TRealRect GetObszar() override;
  bool IsVisible() const override;
  bool IsLoaded() const override;
  bool IsShown() const override;
  std::uint32_t GetColor() const override;
  void Draw(TRealCanvas& Canvas) override;
  void UpdateShownFlag() override;
  void ShowInfo(TLayerInfo& Panel) override;
  int GetImageIndex() const override;
  void Unload() override;
  void Load(TWarQuery* Filter, TCancel* Cancel) override;
  void LoadInWindow(const TRealRect& Window, TCancel* Cancel) override;
  std::string GetSortName() const override;
  void PassCanvas(TRealCanvas* Canvas) override;
  void Transform(const TAffineMatrix& M, const std::string& Target, TCancel* Cancel) override;
  void BeginWalk() override;
  void EndWalk() override;
  // Only the ray and matching searches reach the sublayers through a group
  // search; Search itself is the group's (each child in turn).

  // --- TLotsDBI ----------------------------------------------------------------------
  int Kind() const override { return kind_; }
  bool Option(int Index) const override;
  void SetOption(int Index, bool Value) override;
  int PointNumberForm() const override;
  void SetPointNumberForm(int Form) override;
  int LotNumberForm() const override;
  void SetLotNumberForm(int Form) override;
  void Redraw() override;
  void ToggleEditWithoutSaving(TToolbarButton& Button) override;
  TPTObjectI& Points() override;
  TLTObjectI& Lots() override;
  TETObjectI& Editor() override;
  TPointsService* CoordinatePoints() override { return points_.get(); }
  bool FindLot(const std::string& LotName) override;
  bool LotArea(const std::string& LotName, double& Area, double& AreaP) override;
  // Parcel numbers shown when fewer than 30 parcels are loaded, point and
  // control-point numbers when fewer than 30 points are, their buttons
  // following.
  void ShowSelection() override;

  // The selection window over the base (what to load), then the owner's
  // extent widened by the group's.
  void Selection();
  // One batch-control line: the parcel (with its neighbours when asked) or
  // the point of that name loaded, the service's own message boxes off
  // meanwhile. Not found: NotFound with the service's text; a load error:
  // Failed with its message, everything loaded dropped after a positive
  // code. With Mark, the parcel loaded gets a point of the view's current
  // marker set; a parcel the base does not have but whose number is a text
  // of the number text layer is marked there (the set emptied first and
  // Mark switched on when it was off) and Extent takes the text's point
  // (lotcommands.cpp).
  TBatchLoad LoadBatchLine(const TBatchLine& Line, bool Neighbours, bool& Mark, TBatchExtent& Extent,
                           std::string& Message) override;
  void UnloadGroup() override;
  TRealRect LoadedExtent() override { return GetObszar(); }

  // --- Loaded parcels and points marked by number (markers.cpp) -------------------
  // GUI thread; they read the loaded lists without the lock (the GUI thread
  // is their only writer). The first loaded parcel of Number whose state is
  // neither 3 nor 4 gets a point of Marker at its parcel point, and Extent
  // becomes its extent; else, with a number text layer, the first text of
  // that layer equal to Number gets the point at its first point, and Extent
  // becomes that point. False (Extent as given): neither.
  bool MarkLot(TViewMarkerI& Marker, const std::string& Number, TExtent& Extent);
  // The first loaded point of Number (any state) gets a point of Marker.
  bool MarkPoint(TViewMarkerI& Marker, const std::string& Number);
  // Every loaded point whose control class (I, II, III, the survey class)
  // is switched on gets a point of Marker; a base without a control-network
  // table marks nothing. True when anything was marked.
  bool MarkControlPoints(TViewMarkerI& Marker, bool Class1, bool Class2, bool Class3, bool Survey);

  // --- Marking and locking commands (lotcommands.cpp) ---------------------------------
  // GUI thread only.
  // The parcels of Rect loaded under the cancel window "Ładowanie działek"
  // (after 2 s), a load error shown and, for a positive code, everything
  // loaded dropped; then the owner's extent widened and the group and its
  // number text layer redrawn. True: the rectangle tool ends.
  bool LoadAreaPicked(const TRealRect& Rect);
  // Loading of an extra or contour group in a rectangle (lottools.cpp):
  // the parcels of Extent with their points, or with ControlOnly its
  // control network (the group's extent then taken from its points), under
  // the caller's Cancel; a load error shown and, for a positive code,
  // everything loaded dropped; the owner's extent widened and the group and
  // its number text layer queued for drawing. GUI thread only.
  void LoadInArea(const TLoadExtent& Extent, bool ControlOnly, TCancel& Cancel);
  // The selection window in point (parcel) choice; the chosen records'
  // numbers locked for this workstation, the lock all of a call or none.
  // The numbers other holders had already are reported (ReportLocks) after
  // the others were locked in one more such call, so that the report is
  // true; a refused call shows its error ("Zbyt dużo punktów do
  // zablokowania" or an empty box, captioned "Błąd").
  void LockPoints();
  void LockLots();
  // Every point (parcel) lock of this workstation released; a failed lock
  // file is shown as an empty box captioned "Błąd".
  void UnlockPoints();
  void UnlockLots();
  void ExtendOwnerExtent() override;
  // The view's current marker set (the last of its view markers) emptied;
  // its points inside the window flagged and the set redrawn.
  void ClearMarkers() override;
  void RefreshMarkers() override;
  // How the lock commands and the browsers report names held by other
  // workstations: Message ("3 punktów było już wcześniej zablokowane"), the
  // numbers refused and the lock file's conflicts behind them (TErrorElem:
  // the position asked for and the holder's user id, in slot order; the
  // caller's, only read during the call). The parcel operations install
  // the lock window, which lists the holders. Without it: a box captioned
  // "Blokada" with the message and the numbers one a line. Tests install
  // their own; an empty report brings the box back.
  using TLockReport = std::function<void(const std::string& Message, const std::vector<std::string>& Numbers,
                                         const TObjList& Conflicts)>;
  static void SetLockReport(TLockReport Report);
  static void ReportLocks(const std::string& Message, const std::vector<std::string>& Numbers,
                          const TObjList& Conflicts);

  // --- Parcel editing switched on and off (editswitch.cpp) ---------------------------
  // GUI thread only. The edit toolbar's switch (313): on, after the user's
  // right to modify parcels, a writable base, no adjacency analysis and no
  // archive parcels chosen (each refusal said, the button put back); off,
  // when the editor agrees to give up the edit (else the button down
  // again). EditingOn follows the button and the editor's buttons follow it.
  bool EditingOn() const override { return editingOn_; }
  // The document window closes (or the program ends) with editing on: the
  // editor ends the edit (every name lock of this client released), the
  // switch goes up and the edit buttons are disabled. Nothing when editing
  // is off.
  void EndLotEdit();

  // --- Small-angle check and control-network reading (smallangles.cpp) -------------
  // GUI thread only.
  // The window that asks the limit angle of the small-angle check. Execute
  // shows it with the unit label ("stopni" or "gradów") and LimitText (the
  // caller's default first) and answers whether it was confirmed, LimitText
  // then as entered. The program installs none until that window exists:
  // the command is then not offered (SmallAnglesOffered false, SmallAngles
  // does nothing); tests install their own. The maker's window is the
  // command's for one run.
  class TSmallAngleWndI {
   public:
    virtual ~TSmallAngleWndI() = default;
    virtual bool Execute(const std::string& UnitLabel, std::string& LimitText) = 0;
  };
  using TSmallAngleWndMaker = std::function<std::unique_ptr<TSmallAngleWndI>()>;
  static void SetSmallAngleWindow(TSmallAngleWndMaker Maker);
  static bool SmallAnglesOffered();
  // The parcels chosen in the selection window (parcel choice) checked for
  // boundary angles below the limit of the window above (degrees or grads
  // by the settings): every such vertex is written to a report file (the
  // number right-aligned in 20 characters, X and Y in 18 with the settings'
  // decimals) and as "d <number>" to a list file, both chosen in save
  // dialogs ("Plik z raportem", "Plik wejściowy"), code page 1250 with CR LF
  // line ends. Nothing found: both files erased, nothing said; else the
  // report is offered in the text editor. A file that cannot be opened or
  // written is said so and neither file is left behind. Parcels that cannot
  // be read, or whose ring is shorter than 2, are passed over.
  void SmallAngles();
  // The first step of "read the control network of a pointed area": false
  // after the message "Niewłaściwy format lub brak pliku konfiguracyjnego
  // osnowy" when the base has no control-network class table; true: the
  // caller installs the view's rectangle tool with kReadOsnowaPrompt, whose
  // completion calls ReadOsnowaPicked.
  static constexpr const char* kReadOsnowaPrompt = "Wskaż obszar z którego będzie doczytana osnowa";
  bool ReadOsnowa();
  // The control-network points inside Rect loaded (no parcels) under the
  // cancel window "Ładowanie osnowy", a load error shown (a positive code
  // drops everything loaded); the group's extent is then taken from its
  // points, the owner's extent widened and the group redrawn. True: the
  // tool ends.
  bool ReadOsnowaPicked(const TRealRect& Rect);

  // --- Intersection launch and dump to layers (lotsdump.cpp) --------------------------
  // GUI thread only.
  // The windows of the intersection, which belong to the parcel operations:
  // they install them at start; unset, CrossCompute does nothing. The tests
  // put fakes in.
  // One second base of the intersection, as the window asking what to
  // intersect lists it (Text, its line there); the parcel operations derive
  // their descriptors from it. The list owns its items.
  struct TCrossBaseItem {
    virtual ~TCrossBaseItem() = default;
    std::string Text;
  };
  using TCrossBaseList = std::vector<std::unique_ptr<TCrossBaseItem>>;
  struct TCrossWindows {
    // "Obliczanie przecięcia" asking what to intersect, shown modally: true
    // when confirmed; List := the bases of its list, in its order.
    std::function<bool(TLotsDB& Group, TCrossBaseList& List)> ComputeBase;
    // The intersection window over Group and List, its proposed number of
    // divisions set to Count, shown modally.
    std::function<void(TLotsDB& Group, const TCrossBaseList& List, int Count)> Cross;
    // Whether the topographic-object databases of Group's view are open;
    // closing them. Unset: never open.
    std::function<bool(TLotsDB& Group)> ObjectDatabasesOpen;
    std::function<void(TLotsDB& Group)> CloseObjectDatabases;
  };
  static void SetCrossWindows(TCrossWindows Windows);
  static bool CrossWindowsSet();
  // The proposed number of divisions for Chosen chosen parcels: one per
  // started 200, at most 99.
  static int ProposedDivisions(std::int64_t Chosen);
  // "Obliczanie przecięcia": what to intersect, then the parcels chosen in
  // the selection window (parcel choice; they stay chosen), then the
  // intersection window. A cancel, an empty list, a failed or empty choice
  // end it silently; object databases opened meanwhile are closed again.
  void CrossCompute();
  // The options of "Zrzut zaznaczonych działek na warstwy", named as its
  // check boxes.
  struct TDumpFlags {
    bool CutLotNumbers = false;       // parcel numbers after the first "-"
    bool CutPointNumbers = false;     // point numbers after the first "-"
    bool CutLandLotNumbers = false;   // contours groups: contour numbers after the first "/"
    bool MoveAllConnections = false;  // also connections inside one parcel (state 0)
    bool ChangePointsCoord = false;   // point numbers without a leader at the point
    bool CutConnections = false;      // lines stop at the edge of round point symbols
    bool DefLineType = false;         // plain segments in the target's line style
  };
  // Copies what the group has loaded onto the target sublayers as ordinary
  // layer objects: parcel numbers and point numbers as texts, point symbols
  // as symbols, connections as lines. A null target skips its part. Every
  // object made is handed to its target's AddObject, which owns it. The
  // group and the base do not change. The caller refuses it while parcels
  // are being edited.
  void LotsToLayers(TPodwarstwa* LotNumbers, TPodwarstwa* PointNumbers, TPodwarstwa* PointSymbols,
                    TPodwarstwa* Connections, const TDumpFlags& Flags);

  // --- TLoadGroupI ---------------------------------------------------------------------
  std::string GroupName() const override { return Name; }
  std::int32_t HashTableLength() const override;
  bool EditingLots() const override { return editingOn_; }
  bool HasTextLayer() const override { return numberTextLayer_ != nullptr; }
  std::string TextLayerName() const override;
  void LoadTextLayer(TCancel* Cancel) override;
  void LoadTextLayerInWindow(const TRealRect& Extent, TCancel* Cancel) override;
  void UnloadTextLayer() override;
  void SetPointsLoadedSingly(bool On) override { pointsOnlyExtent_[0] = On; }
  void SetAreaLoaded(bool On) override { areaLoaded_ = On; }
  void SetArchiveState(bool On) override { archiveState_ = On; }
  std::string InterfaceDirectory() const override { return interfaceDir_; }
  std::string InterfaceId() const override { return interfaceId_; }
  std::string LotTaggedText(const TLotRecord& Lot, std::int32_t RecNo) override;
  std::string PointTaggedText(const TPointRecord& Point, std::int32_t RecNo) override;
  int RunSelectionWindow(TDataBaseService& Service, int How, bool& AnalysisOn, TCancel* Cancel) override;
  TModelLock* ModelLock() override { return &modelLock_; }

  // --- What the passes, the sublayers and the tests read ------------------------------
  // The lock over the loaded lists, the inserted numbers, the display state
  // and the colour table (see the file comment).
  TModelLock& Lock() const { return modelLock_; }
  // The search index of Kind over the loaded lists as they are now; the
  // caller holds Lock shared (and keeps it while it reads the index).
  const TLotsIndex& SearchIndex(TLotsIndexKind Kind) const { return indexes_.Fresh(*this, Kind); }
  // How many times a search index was built so far.
  std::uint64_t SearchIndexBuilds() const { return indexes_.Builds(); }
  // Off: the searches walk the whole lists (for comparisons); on at first.
  void SetSearchIndexesUsed(bool On) {
    std::unique_lock lock(modelLock_);
    indexes_.SetUsed(On);
  }

  TDataBase& Base() { return *base_; }
  const TDataBase& Base() const { return *base_; }
  TDataBaseService& Service() { return *service_; }
  TPointsService& PointsService() { return *points_; }
  TLotsService& LotsService() { return *lots_; }
  TLotsViewI& View() const { return view_; }
  const TConfig& Settings() const { return settings_; }
  // Whether the loaded lists exist (the loading service opened without an
  // error).
  bool HasLists() const { return loadedLots_ != nullptr; }
  // The loaded lists (of TMPointG, TMLot, TMConnection, TMLotP) and the
  // chosen record numbers; the first five exist only with HasLists.
  TObjList* LoadedPoints() const { return loadedPoints_.get(); }
  TObjList* LoadedLots() const { return loadedLots_.get(); }
  TObjList* LoadedConnections() const { return loadedConnections_.get(); }
  TObjList& InsertedNumbers() const { return *insertedNumbers_; }
  TIntList* ChosenPoints() const { return chosenPoints_.get(); }
  TIntList* ChosenLots() const { return chosenLots_.get(); }

  // Display state (read under the shared lock; the setters take it
  // exclusively and answer whether the value changed).
  bool Shown(int SubKind) const { return shown_[static_cast<std::size_t>(SubKind)]; }
  bool SetShown(int SubKind, bool On);
  int PointMode() const { return pointMode_; }
  int LotMode() const { return lotMode_; }
  const std::string& PointCutPrefix() const { return pointCutPrefix_; }
  const std::string& LotCutPrefix() const { return lotCutPrefix_; }
  void SetPointCutPrefix(std::string Prefix);
  void SetLotCutPrefix(std::string Prefix);
  bool Thick() const { return thick_; }
  bool SetThick(bool On);
  const TLine* LineStyle() const { return lineStyle_; }
  const std::string& LineStyleName() const { return lineStyleName_; }
  bool SetLineStyle(const TLine* Style, std::string Name);
  bool Italic(int Which) const { return italic_[static_cast<std::size_t>(Which)]; }
  // The italics of one of the group's texts; the layer node's own switch
  // stays reachable beside it.
  using TGrupaWarstw::SetItalic;
  bool SetItalic(int Which, bool On);
  bool Analysis() const { return analysis_; }
  void SetAnalysis(bool On);
  // The colour of slot Slot (through the colour table), the slot's entry,
  // and the entry given at creation.
  std::uint32_t SlotColour(int Slot) const;
  std::uint8_t SlotEntry(int Slot) const { return colourSlots_[static_cast<std::size_t>(Slot)]; }
  std::uint8_t InitialSlotEntry(int Slot) const { return initialSlots_[static_cast<std::size_t>(Slot)]; }
  bool SetSlotEntry(int Slot, std::uint8_t Entry);
  // Writes C into the colour table at slot Slot's entry.
  bool SetSlotColour(int Slot, std::uint32_t C);
  const TColorMng& Colours() const { return *colours_; }
  TColorMng& Colours() { return *colours_; }
  char32_t SlashReplacement() const { return slashReplacement_; }
  const std::vector<std::string>& LandCodes() const { return landCodes_; }
  // The named windows of "okno.inf"; none when the file could not be read.
  const std::optional<std::vector<TIdent>>& NamedWindows() const { return namedWindows_; }
  TWarstwa* NumberTextLayer() const { return numberTextLayer_; }
  std::int32_t ProjectionZone() const { return zone_; }
  bool PointsOnlyExtent() const { return pointsOnlyExtent_[0] || pointsOnlyExtent_[1]; }
  void SetControlNetworkRead(bool On) { pointsOnlyExtent_[1] = On; }
  bool AreaLoaded() const { return areaLoaded_; }
  bool ArchiveState() const { return archiveState_; }
  // Whether a loaded point is left off the map and out of the lookups: an
  // archived record while the current state of the base is shown (the
  // parcel editor took the point back from the base after it was loaded).
  bool PointGone(const TMPointG& P) const { return P.Archive != RecordActive && !archiveState_; }

  // The walk draw marks (0 points, 1 point numbers): a pass that finds its
  // mark set, or runs outside a walk, draws and clears it.
  bool TakeDrawMark(int Which);
  bool Walking() const { return HasFlag(kNodeWalking); }

  // --- Parcel lookups on the map (lookups.cpp) ---------------------------------------
  // GUI thread only. They read the loaded lists without taking the lock for
  // that (the GUI thread is their only writer) and hold it shared only while
  // they ask a search index, whose contract wants it; nothing under that
  // hold waits for a writer. Records come from the services; LotAtPosition
  // and LotsInArea read inside a read transaction of the base's data files,
  // released on every way out, exceptions included. Missing lists, hidden
  // aspects and unreadable records give false or an empty list; nothing is
  // shown. The lists returned hold the group's loaded objects: the caller
  // owns the list, never the objects.

  // The loaded point nearest to (X, Y) among those not of state 3 inside
  // Box (Left..Right the X range, Top..Bottom the Y range, borders in), the
  // first in list order among equally near ones, while points or stabilised
  // points are shown. Loaded: that point (null: none). True when, besides,
  // its record was read into Point (a current point by its number, else by
  // its record number; an archived one by its record number).
  bool PickPoint(const TRealRect& Box, TPointRecord& Point, double X, double Y, TMPointG*& Loaded);
  // The parcel at Position: the nearest number hit within Tolerance on the
  // view's canvas while parcel numbers are shown and Tolerance is not
  // (0, 0); else, while connections are shown outside an adjacency analysis,
  // the parcel of the first loaded connection met by the ray towards +Y
  // (0.00012345 to the right of Position) whose boundary ring holds it.
  // Loaded: the loaded parcel found (null: none); true when its record was
  // read into Lot.
  bool LotAtPosition(const TRealPoint& Position, const TRealPoint& Tolerance, TLotRecord& Lot, TMLot*& Loaded);
  // The loaded points not of state 3 that Area contains, while points or
  // stabilised points are shown, in list order.
  std::vector<TMPointG*> PointsInArea(const TClip& Area);
  // The loaded parcels of state other than 3 and 4 touching Area, while
  // connections are shown outside an adjacency analysis, in list order: an
  // archived one by its parcel point, a current one by any point of its
  // ring as the base holds it.
  std::vector<TMLot*> LotsInArea(const TClip& Area);
  // Gives every text of Items (TTextElem sorted by X) inside a parcel of
  // the base that parcel's number and Tag (the caller's name of this
  // group), under a progress window captioned with the group's name; the
  // window goes also when the service raises. Answers the service's count
  // of hits.
  std::int32_t AssignLotNumbers(TSortedList& Items, std::int32_t Tag);
  // Kind 3 only: the land code after the first "/" of Number must be one of
  // "Kody_U.ini" (letter case aside), and Number takes the code as the file
  // writes it (cut to 25 characters). True for other kinds, for a number
  // without "/" and for a known code; false leaves Number as it was.
  bool CheckLandCode(std::string& Number) const;
  // The group as the query builders search it (owned by the group).
  TInterfaceLotsBaseI* InterfaceBase() override;
  // The canvas the number hit tests take their draw parameters from; null
  // (the default): the view's own canvas when the view is a map view.
  void SetLabelCanvas(TRealCanvas* Canvas) { labelCanvas_ = Canvas; }
  // The parcel editor's pick: the canvas set above (null: none set).
  TRealCanvas* LabelCanvas() const { return labelCanvas_; }

 private:
  void MakeChildren();
  void TakeConfig(bool Initial);
  // Once per walk: whether a load operation should run now.
  bool TakeWalkTurn();
  // After an area was loaded: a load error shown (everything loaded
  // dropped after a positive code), the owner's extent widened, the group
  // and its number text layer queued for drawing.
  void FinishAreaLoad();
  // SelectAndLoad in layer mode; Extent for How 1 (a region), else null.
  void LoadHow(int How, const TLoadExtent* Extent, TCancel* Cancel);

  mutable TModelLock modelLock_;
  mutable TLotsIndexes indexes_;
  std::int32_t kind_ = kLotsMain;
  TLotsViewI& view_;
  TConfig& settings_;
  std::string interfaceDir_;
  std::string interfaceId_;
  std::int32_t zone_ = 0;

  std::array<std::atomic<bool>, 2> drawMarks_{};
  std::atomic<bool> doneInWalk_{false};
  std::array<bool, 6> shown_{true, true, false, false, true, false};
  int pointMode_ = 0;
  std::string pointCutPrefix_;
  int lotMode_ = 0;
  std::string lotCutPrefix_;
  bool thick_ = false;
  const TLine* lineStyle_ = nullptr;
  std::string lineStyleName_;
  std::array<bool, 3> italic_{};
  bool analysis_ = false;
  std::array<bool, 2> pointsOnlyExtent_{};
  bool areaLoaded_ = false;
  bool archiveState_ = false;
  char32_t slashReplacement_ = U' ';
  std::vector<std::string> landCodes_;
  std::optional<std::vector<TIdent>> namedWindows_;
  TWarstwa* numberTextLayer_ = nullptr;
  TOperatServiceI* surveyDocuments_ = nullptr;

  std::unique_ptr<TColorMng> colours_;
  std::array<std::uint8_t, 4> initialSlots_{};
  // The colour entries the loading service gives newly loaded items (the
  // selection window's colour choice changes them); they start as the
  // creation entries, which stay the defaults.
  std::array<std::uint8_t, 4> loadSlots_{};
  std::array<std::uint8_t, 4> colourSlots_{};

  std::unique_ptr<TDataBase> base_;
  std::unique_ptr<TPointsService> points_;
  std::unique_ptr<TLotsService> lots_;
  std::unique_ptr<TDataBaseService> service_;
  std::unique_ptr<TObjList> loadedPoints_;
  std::unique_ptr<TObjList> loadedLots_;
  std::unique_ptr<TObjList> loadedConnections_;
  std::unique_ptr<TIntList> chosenPoints_;
  std::unique_ptr<TIntList> chosenLots_;
  std::unique_ptr<TObjList> insertedNumbers_;

  // The command objects of the main kinds, do-nothing until the view's
  // commands come; other kinds answer the same do-nothing objects.
  std::unique_ptr<TPTObjectI> pointTools_;
  std::unique_ptr<TLTObjectI> lotTools_;
  std::unique_ptr<TETObjectI> editor_;
  // Parcel editing switched on (editswitch.cpp).
  bool editingOn_ = false;

  // Parcel lookups on the map: the canvas of the number hit tests (null:
  // the view's), the builders' adapter (made on first use), and the
  // highest loaded Y of a point at the lock's generation rayTopGeneration_
  // (the ray search's bound).
  TRealCanvas* labelCanvas_ = nullptr;
  std::shared_ptr<TInterfaceLotsBaseI> interfaceBase_;
  std::uint64_t rayTopGeneration_ = 0;
  bool rayTopKnown_ = false;
  double rayTop_ = 0;
  // The highest finite Y among the loaded points (the caller holds the lock
  // shared).
  double RayTop();

  // Filter plug-in texts: what the group gives the text builders (this
  // group's decimals, the base's control-network classes, the survey
  // documents, the parcels' ring areas; the user names of the filter's
  // descriptor). Made on the first text; the decimals and the descriptor
  // are taken anew for each text, which costs no allocation.
  const TRecordTextServices& FilterTextServices(const TFilterDescr& Filter);
  std::unique_ptr<TRecordTextServices> filterServices_;
  const TFilterDescr* filterNames_ = nullptr;
};

// The plain group of a view's extra parcel bases (kind 0) or contour bases
// (kind 1); each base in it is a TLotsDB.
class TLotsGroup : public TGrupaWarstw {
 public:
  TLotsGroup(std::string Name, std::uint32_t Kind, TLotsViewI& View);
  int GetImageIndex() const override;
  std::string GetSortName() const override;
  std::uint32_t GroupKind() const { return kind_; }

 private:
  std::uint32_t kind_;
  TLotsViewI& view_;
};
