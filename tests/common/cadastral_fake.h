// A recording cadastral side for the shell's tests: a main parcels base with
// two extra bases and one contour base, each with its own display options
// and number forms, and every operation written to one log as
// "<who>.<Operation>" with "(1)"/"(0)" for the pressed button's Down state
// (or the Boolean argument). The bases are "main", "extra1", "extra2" and
// "contour1"; the view's own operations are logged as "view.", the parcel
// number printing as "lnt.", the objects manager as "obj." and the survey
// documents as "operat.".
//
// Install it behind every view with InstallCadastralFake (the returned guard
// takes it away again). GUI thread only; the fake owns its bases.
#pragma once

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "controls/toolbars/toolbarbutton.h"
#include "foundation/errors.h"
#include "platform/gui/controls/controls_menus.h"
#include "shell/remote/batchfile.h"
#include "shell/document/cadastral.h"

// Turns calls on the cadastral interfaces into text lines kept in call order. TFakeCadastralView
// owns the one log and hands a reference to it, with a fixed name, to its bases and helper
// objects; each base passes both on to its point, lot and editor parts. The shell reaches them
// through the source that TCadastralFakeGuard registers, starting from accessors such as LotsDB,
// ExtraLots and Objects. Tests steer the answers through public fields and then search the log,
// where Has and Count match a whole line exactly. Plain queries such as Kind or EditingOn leave no
// line.
struct TCadastralLog {
  std::vector<std::string> Calls;
  void Add(std::string Call) { Calls.push_back(std::move(Call)); }
  bool Has(const std::string& Call) const { return std::find(Calls.begin(), Calls.end(), Call) != Calls.end(); }
  int Count(const std::string& Call) const {
    return static_cast<int>(std::count(Calls.begin(), Calls.end(), Call));
  }
  void Clear() { Calls.clear(); }
};

namespace cadastral_fake {
inline std::string Flag(bool Value) { return Value ? "(1)" : "(0)"; }
}  // namespace cadastral_fake

// Expands to an override that logs and does nothing else: with who_ "main" and a pressed button,
// TogglePoints adds "main.TogglePoints(1)". The class using it must have members named log_ and
// who_. The button's state is read and left as it was.
#define TOLVIKA_FAKE_BUTTON_OP(Name) \
  void Name(TToolbarButton& Button) override { log_.Add(who_ + "." #Name + cadastral_fake::Flag(Button.Down())); }
#define TOLVIKA_FAKE_OP(Name) \
  void Name() override { log_.Add(who_ + "." #Name); }
// The same as TOLVIKA_FAKE_OP, but for the view, whose log is its own public member Log and not a
// reference log_.
#define TOLVIKA_FAKE_OP_VIEW(Name) \
  void Name() override { Log.Add(who_ + "." #Name); }

class TFakePTObject final : public TPTObjectI {
 public:
  TFakePTObject(TCadastralLog& Log, std::string Who) : log_(Log), who_(std::move(Who)) {}
  TOLVIKA_FAKE_BUTTON_OP(TogglePoints)
  TOLVIKA_FAKE_BUTTON_OP(ToggleStabilisedPoints)
  TOLVIKA_FAKE_BUTTON_OP(TogglePointNumbers)
  TOLVIKA_FAKE_BUTTON_OP(ToggleControlPointNumbers)
  TOLVIKA_FAKE_BUTTON_OP(ShowWholePointNumbers)
  TOLVIKA_FAKE_BUTTON_OP(ShowProperPointNumbers)
  TOLVIKA_FAKE_BUTTON_OP(CutPointNumbers)
  TOLVIKA_FAKE_BUTTON_OP(StartPointInfo)
  TOLVIKA_FAKE_BUTTON_OP(StartEditPoint)
  TOLVIKA_FAKE_BUTTON_OP(StartAddPoint)
  TOLVIKA_FAKE_BUTTON_OP(StartMovePointNumber)
  TOLVIKA_FAKE_BUTTON_OP(StartEditPointCoords)

 private:
  // Refers to the view's log, which must outlive this object.
  TCadastralLog& log_;
  std::string who_;
};

class TFakeLTObject final : public TLTObjectI {
 public:
  TFakeLTObject(TCadastralLog& Log, std::string Who) : log_(Log), who_(std::move(Who)) {}
  TOLVIKA_FAKE_BUTTON_OP(ToggleConnections)
  TOLVIKA_FAKE_BUTTON_OP(ToggleLotNumbers)
  TOLVIKA_FAKE_BUTTON_OP(ShowWholeLotNumbers)
  TOLVIKA_FAKE_BUTTON_OP(ShowProperLotNumbers)
  TOLVIKA_FAKE_BUTTON_OP(CutLotNumbers)
  TOLVIKA_FAKE_BUTTON_OP(StartLotInfo)
  TOLVIKA_FAKE_BUTTON_OP(StartMoveLotNumber)
  TOLVIKA_FAKE_BUTTON_OP(ShowContourDesignations)
  TOLVIKA_FAKE_BUTTON_OP(StartContourInfo)

 private:
  TCadastralLog& log_;
  std::string who_;
};

class TFakeETObject final : public TETObjectI {
 public:
  TFakeETObject(TCadastralLog& Log, std::string Who) : log_(Log), who_(std::move(Who)) {}
  TOLVIKA_FAKE_BUTTON_OP(LockSelectedLots)
  TOLVIKA_FAKE_BUTTON_OP(StartLockLotsByRect)
  TOLVIKA_FAKE_BUTTON_OP(ReleaseLocks)
  TOLVIKA_FAKE_BUTTON_OP(CloseLots)
  TOLVIKA_FAKE_BUTTON_OP(StartAddLot)
  TOLVIKA_FAKE_BUTTON_OP(StartDeleteLot)
  TOLVIKA_FAKE_BUTTON_OP(StartMoveLotNumber)
  TOLVIKA_FAKE_BUTTON_OP(AddConnectionsByNumbers)
  TOLVIKA_FAKE_BUTTON_OP(DeleteConnectionsByNumbers)
  TOLVIKA_FAKE_BUTTON_OP(StartAddConnection)
  TOLVIKA_FAKE_BUTTON_OP(StartDeleteConnection)
  TOLVIKA_FAKE_BUTTON_OP(StartAddConnectionChain)
  TOLVIKA_FAKE_BUTTON_OP(StartCheckArea)
  TOLVIKA_FAKE_BUTTON_OP(StartModifyConnection)
  TOLVIKA_FAKE_BUTTON_OP(RemoveConnection)
  TOLVIKA_FAKE_BUTTON_OP(LockLotsInSelectionWindow)
  TOLVIKA_FAKE_BUTTON_OP(StartLockLot)
  TOLVIKA_FAKE_BUTTON_OP(StartSplitConnection)
  TOLVIKA_FAKE_BUTTON_OP(ShowDivideLotWnd)
  TOLVIKA_FAKE_BUTTON_OP(StartReplaceLot)
  void EnableEditButtons(bool Enable) override { log_.Add(who_ + ".EnableEditButtons" + cadastral_fake::Flag(Enable)); }

 private:
  TCadastralLog& log_;
  std::string who_;
};

// One parcels or contour base: it keeps options and number forms so that they read back as set,
// and answers lookups and batch loading from the maps a test fills. The toggling operations of its
// parts only log; they do not change the options.
class TFakeLotsDB final : public TLotsDBI {
 public:
  // Who is moved into who_, so the parts are given who_ and not the emptied parameter. That relies
  // on who_ being declared before points_, lots_ and editor_, since members are initialised in the
  // order of declaration.
  TFakeLotsDB(TCadastralLog& Log, std::string Who, int Kind)
      : log_(Log), who_(std::move(Who)), kind_(Kind), points_(Log, who_), lots_(Log, who_), editor_(Log, who_) {
    // A new base's options: points, stabilised points and connections on.
    options_ = {true, true, false, false, true, false};
  }
  int Kind() const override { return kind_; }
  // Not part of the interface and not logged. The view makes all four bases with kMainBase, so a
  // test that needs another kind sets it here.
  void SetKind(int Kind) { kind_ = Kind; }
  // Valid indexes are 0 to 5; another index reads as false.
  bool Option(int Index) const override {
    return Index >= 0 && Index < 6 ? options_[static_cast<std::size_t>(Index)] : false;
  }
  // The call is logged before the range check, so SetOption(7, true) on the main base adds
  // "main.SetOption7(1)" yet stores nothing, and Option(7) still gives false.
  void SetOption(int Index, bool Value) override {
    log_.Add(who_ + ".SetOption" + std::to_string(Index) + cadastral_fake::Flag(Value));
    if (Index >= 0 && Index < 6) options_[static_cast<std::size_t>(Index)] = Value;
  }
  int PointNumberForm() const override { return pointForm_; }
  // The form is stored as given, without a range check, and its number follows the name directly:
  // form 2 is logged as "main.SetPointNumberForm2".
  void SetPointNumberForm(int Form) override {
    log_.Add(who_ + ".SetPointNumberForm" + std::to_string(Form));
    pointForm_ = Form;
  }
  int LotNumberForm() const override { return lotForm_; }
  void SetLotNumberForm(int Form) override {
    log_.Add(who_ + ".SetLotNumberForm" + std::to_string(Form));
    lotForm_ = Form;
  }
  void Redraw() override { log_.Add(who_ + ".Redraw"); }
  // Only logs; EditingOn keeps answering from Editing until a test changes that field.
  TOLVIKA_FAKE_BUTTON_OP(ToggleEditWithoutSaving)
  // Whether parcel editing is on in this base's document.
  bool Editing = false;
  bool EditingOn() const override { return Editing; }
  // The three parts log under the base's own name, without a mark of the part. StartMoveLotNumber
  // exists in both Lots and Editor, so its log line is the same from either.
  TPTObjectI& Points() override { return points_; }
  TLTObjectI& Lots() override { return lots_; }
  TETObjectI& Editor() override { return editor_; }

  // The parcels the base knows, with their area and reduced area; a lot
  // named in UnreadableLots is found but its record cannot be read.
  std::map<std::string, std::pair<double, double>> KnownLots;
  // Looked at by LotArea only: FindLot still answers true for such a lot, provided it is in
  // KnownLots too.
  std::set<std::string> UnreadableLots;
  // When not empty, FindLot and LotArea raise an Exception with this text.
  std::string LookupError;
  bool FindLot(const std::string& LotName) override {
    if (!LookupError.empty()) throw Exception(LookupError);
    return KnownLots.count(LotName) > 0;
  }
  // On false, Area and AreaP keep what the caller had in them. LookupError comes first, so it
  // raises even for a lot that is not known.
  bool LotArea(const std::string& LotName, double& Area, double& AreaP) override {
    if (!LookupError.empty()) throw Exception(LookupError);
    auto it = KnownLots.find(LotName);
    if (it == KnownLots.end() || UnreadableLots.count(LotName) > 0) return false;
    Area = it->second.first;
    AreaP = it->second.second;
    return true;
  }

  // --- Batch control's loader ---
  // Parcels known with their extents; points known at their places;
  // parcel numbers written on the map with the corners of their texts;
  // numbers for which the base reports an error code with that text. A
  // known parcel not in LotPlaces has an empty extent.
  std::map<std::string, TRealRect> LotPlaces;
  // A point missing here gives NotFound with a message; the value is the X and Y that widen the
  // loaded extent.
  std::map<std::string, std::pair<double, double>> KnownPoints;
  std::map<std::string, TRealRect> MapTexts;
  // Keyed by parcel number; the value is the message handed back with Failed. Point lines do not
  // look here.
  std::map<std::string, std::string> ErrorLots;
  // What is loaded ("D<number>", "P<number>") and the current marker set
  // ("D<number>" a parcel, "T<number>" a text).
  std::vector<std::string> Loaded;
  // Kept apart from Loaded: UnloadGroup leaves the markers, and ClearMarkers leaves the loaded
  // items.
  std::vector<std::string> Marked;
  // Tries a point first, then for parcels an error, a known parcel, a map text and at last
  // NotFound; the first match decides. Points and parcels widen loadedExtent_, which the caller
  // reads with LoadedExtent, while a text widens the caller's Extent and is not added to Loaded.
  // Message is set only when the answer is Failed or NotFound.
  TBatchLoad LoadBatchLine(const TBatchLine& Line, bool Neighbours, bool& Mark, TBatchExtent& Extent,
                           std::string& Message) override {
    const bool point = Line.Kind == TBatchItemKind::Point;
    // Logged before anything is looked up, so failed lines show too and Mark appears as the caller
    // passed it. Parcel 12 with both flags set gives "main.LoadBatchLine(D12,sąsiednie,znaczone)".
    log_.Add(who_ + ".LoadBatchLine(" + (point ? "P" : "D") + Line.Number + (Neighbours ? ",sąsiednie" : "") +
             (Mark ? ",znaczone" : "") + ")");
    if (point) {
      auto it = KnownPoints.find(Line.Number);
      if (it == KnownPoints.end()) {
        Message = "Brak punktu " + Line.Number;
        return TBatchLoad::NotFound;
      }
      Loaded.push_back("P" + Line.Number);
      Include(it->second.first, it->second.second);
      return TBatchLoad::Loaded;
    }
    // Checked before the known parcels, so a number listed in both fails and loads nothing.
    if (auto error = ErrorLots.find(Line.Number); error != ErrorLots.end()) {
      Message = error->second;
      return TBatchLoad::Failed;
    }
    // An entry in LotPlaces alone is enough to make the parcel known to the loader, though FindLot
    // looks only in KnownLots.
    if (KnownLots.count(Line.Number) > 0 || LotPlaces.count(Line.Number) > 0) {
      Loaded.push_back("D" + Line.Number);
      // Without a place the parcel still counts as loaded, but the extent stays as it was.
      if (auto place = LotPlaces.find(Line.Number); place != LotPlaces.end()) {
        // Two opposite corners are enough, because Include keeps the smallest and largest X and Y.
        Include(place->second.Left, place->second.Top);
        Include(place->second.Right, place->second.Bottom);
      }
      // Added to the markers already there; a parcel loaded twice is listed twice.
      if (Mark) Marked.push_back("D" + Line.Number);
      return TBatchLoad::Loaded;
    }
    if (auto text = MapTexts.find(Line.Number); text != MapTexts.end()) {
      // With Mark off, the markers of an earlier run are dropped first, which also logs
      // ClearMarkers after the LoadBatchLine entry. Mark is then switched on for the caller, so if
      // it passes the same variable with the next line, the next text joins this one and does not
      // replace it.
      if (!Mark) ClearMarkers();
      Mark = true;
      Marked.push_back("T" + Line.Number);
      Extent.Include(text->second.Left, text->second.Top);
      Extent.Include(text->second.Right, text->second.Bottom);
      return TBatchLoad::Loaded;
    }
    Message = "Brak działki " + Line.Number;
    return TBatchLoad::NotFound;
  }
  // Resets the extent together with its flag, so that the next item loaded starts a new rectangle.
  // Marked is left alone.
  void UnloadGroup() override {
    log_.Add(who_ + ".UnloadGroup");
    Loaded.clear();
    loadedExtent_ = TRealRect{};
    anyLoaded_ = false;
  }
  TRealRect LoadedExtent() override { return loadedExtent_; }
  void ShowSelection() override { log_.Add(who_ + ".ShowSelection"); }
  void ExtendOwnerExtent() override { log_.Add(who_ + ".ExtendOwnerExtent"); }
  void ClearMarkers() override {
    log_.Add(who_ + ".ClearMarkers");
    Marked.clear();
  }
  void RefreshMarkers() override { log_.Add(who_ + ".RefreshMarkers"); }

 private:
  // The first point becomes a rectangle without size, and later ones stretch it: (10, 20) and then
  // (4, 25) give Left 4, Right 10, Top 20 and Bottom 25. Top is therefore the smaller Y.
  void Include(double X, double Y) {
    if (!anyLoaded_) {
      loadedExtent_ = TRealRect{X, Y, X, Y};
      anyLoaded_ = true;
      return;
    }
    loadedExtent_.Left = std::min(loadedExtent_.Left, X);
    loadedExtent_.Right = std::max(loadedExtent_.Right, X);
    loadedExtent_.Top = std::min(loadedExtent_.Top, Y);
    loadedExtent_.Bottom = std::max(loadedExtent_.Bottom, Y);
  }
  TRealRect loadedExtent_;
  // Tells an extent with nothing in it from one holding a point; without it the first point would
  // stretch the default rectangle and not replace it.
  bool anyLoaded_ = false;

  TCadastralLog& log_;
  std::string who_;
  int kind_;
  std::array<bool, 6> options_{};
  int pointForm_ = 0;
  int lotForm_ = 0;
  // The parts must stay declared after log_ and who_, which the constructor uses to make them.
  TFakePTObject points_;
  TFakeLTObject lots_;
  TFakeETObject editor_;
};

class TFakeLNTObject final : public TLNTObjectI {
 public:
  explicit TFakeLNTObject(TCadastralLog& Log) : log_(Log) {}
  TOLVIKA_FAKE_BUTTON_OP(StartAddNumber)
  TOLVIKA_FAKE_BUTTON_OP(StartMoveNumber)
  TOLVIKA_FAKE_BUTTON_OP(StartDeleteNumber)
  TOLVIKA_FAKE_BUTTON_OP(ClearLists)
  TOLVIKA_FAKE_BUTTON_OP(ButtonToggled)
  TOLVIKA_FAKE_BUTTON_OP(SelectBase)

 private:
  TCadastralLog& log_;
  std::string who_ = "lnt";
};

// The objects manager: commands are logged, while its queries give fixed answers and leave no
// line. DatabasesOpen stays false whatever was called before, OpenDatabases included.
class TFakeObjects final : public TObjectsI {
 public:
  explicit TFakeObjects(TCadastralLog& Log) : log_(Log) {}
  TOLVIKA_FAKE_BUTTON_OP(OpenDatabases)
  TOLVIKA_FAKE_BUTTON_OP(PickActiveObject)
  TOLVIKA_FAKE_BUTTON_OP(ShowActiveObjectInfo)
  TOLVIKA_FAKE_BUTTON_OP(NextHistoryObject)
  TOLVIKA_FAKE_BUTTON_OP(PrevHistoryObject)
  TOLVIKA_FAKE_BUTTON_OP(AskSubObjectLevel)
  TOLVIKA_FAKE_BUTTON_OP(DeactivateObject)
  TOLVIKA_FAKE_BUTTON_OP(FindObjectDialog)
  TOLVIKA_FAKE_BUTTON_OP(ShowMarkObjectWnd)
  TOLVIKA_FAKE_BUTTON_OP(ShowIntMarkObjectWnd)
  TOLVIKA_FAKE_BUTTON_OP(PickAreaObjectInside)
  TOLVIKA_FAKE_BUTTON_OP(ActivateParent)
  TOLVIKA_FAKE_BUTTON_OP(EditObjectButton)
  TOLVIKA_FAKE_BUTTON_OP(DeleteActiveObject)
  TOLVIKA_FAKE_BUTTON_OP(AddObjectButton)
  TOLVIKA_FAKE_BUTTON_OP(CanRunInterfaceClick)
  TOLVIKA_FAKE_BUTTON_OP(RunInterfaceSelection)
  void RefreshObjectInfo(bool Value) override { log_.Add(who_ + ".RefreshObjectInfo" + cadastral_fake::Flag(Value)); }
  // The two numbers are not logged, so a test can check only that the call came.
  void UpdateMenu(int, int) override { log_.Add(who_ + ".UpdateMenu"); }
  // The item's tag follows the name without brackets: tag 3 gives
  // "obj.SetInterfaceSelectionMode3".
  void SetInterfaceSelectionMode(platform::TMenuItem& Item) override {
    log_.Add(who_ + ".SetInterfaceSelectionMode" + std::to_string(Item.Tag()));
  }
  void EditObjectCommand(platform::TMenuItem& Item) override {
    log_.Add(who_ + ".EditObjectCommand" + std::to_string(Item.Tag()));
  }
  TOLVIKA_FAKE_OP(ListObjectsToFile)
  TOLVIKA_FAKE_OP(ExportObjects)
  TOLVIKA_FAKE_OP(ImportObjects)
  TOLVIKA_FAKE_OP(MakeAreaObjects)
  TOLVIKA_FAKE_OP(ConfigureDatabase)
  bool DatabasesOpen() const override { return false; }
  bool IsElementFree(TKatalogWarstw*, std::int32_t, std::uint32_t) override { return true; }
  bool LayerHasObjectElements(TKatalogWarstw*, std::int32_t) override { return false; }
  // Returns false and leaves both output arguments untouched.
  bool ListActiveObjectElements(std::vector<std::pair<std::int32_t, std::uint32_t>>&, TKatalogWarstw*&) override {
    return false;
  }
  void CloseDatabases(bool Interactive) override {
    log_.Add(who_ + ".CloseDatabases" + cadastral_fake::Flag(Interactive));
  }
  void DocumentActivationChanged(bool Activated) override {
    log_.Add(who_ + ".DocumentActivationChanged" + cadastral_fake::Flag(Activated));
  }

 private:
  TCadastralLog& log_;
  std::string who_ = "obj";
};

// Survey documents with fixed answers: the active one is 1, each reference text is "_" and each
// search by reference gives 0. These calls are logged although they return values, and an argument
// follows the name after a space, as in "operat.OperatRefText 5".
class TFakeOperats final : public TOperatServiceI {
 public:
  explicit TFakeOperats(TCadastralLog& Log) : log_(Log) {}
  TOLVIKA_FAKE_OP(ChooseOperat)
  TOLVIKA_FAKE_OP(RefreshActiveCaption)
  int GetActiveOperat() override {
    log_.Add(who_ + ".GetActiveOperat");
    return 1;
  }
  std::string OperatRefText(int Number) override {
    log_.Add(who_ + ".OperatRefText " + std::to_string(Number));
    return "_";
  }
  int FindOrAddOperatByRef(const std::string& Ref) override {
    log_.Add(who_ + ".FindOrAddOperatByRef " + Ref);
    return 0;
  }

 private:
  TCadastralLog& log_;
  std::string who_ = "operat";
};

class TFakeCadastralView final : public TCadastralViewI {
 public:
  // Log is declared before the bases and helpers, so it exists when they take their reference and
  // is destroyed after them.
  TFakeCadastralView()
      : main_(Log, "main", TLotsDBI::kMainBase),
        extra1_(Log, "extra1", TLotsDBI::kMainBase),
        extra2_(Log, "extra2", TLotsDBI::kMainBase),
        contour1_(Log, "contour1", TLotsDBI::kMainBase),
        lnt_(Log),
        objects_(Log),
        operats_(Log) {}

  TCadastralLog Log;
  // What the fake answers; tests change them.
  bool HasMainBase = true;
  bool HasExtraBases = true;
  bool HasContourBases = true;
  // Given back by FailedBaseDirectory as it is; a successful NewLotsDatabase empties it.
  std::string FailedDirectory;
  bool NewBaseOpens = true;
  bool Closable = true;
  bool Picking = false;

  TFakeLotsDB& Main() { return main_; }
  // Counted from 1, unlike the list from ExtraLots: 1 gives extra1, and any other number gives
  // extra2.
  TFakeLotsDB& Extra(int i) { return i == 1 ? extra1_ : extra2_; }
  TFakeLotsDB& Contour() { return contour1_; }

  // Null stands for a view without a main base. Main() still reaches the object then, so a test
  // can fill it before the base is "opened".
  TLotsDBI* LotsDB() override { return HasMainBase ? &main_ : nullptr; }
  std::vector<TLotsDBI*> ExtraLots() override {
    if (!HasExtraBases) return {};
    return {&extra1_, &extra2_};
  }
  std::vector<TLotsDBI*> ContourLots() override {
    if (!HasContourBases) return {};
    return {&contour1_};
  }
  std::string FailedBaseDirectory() const override { return FailedDirectory; }
  // Success makes the main base visible and clears the failed directory; failure changes neither.
  // The base object is the same one as before, with its options and lots kept.
  bool NewLotsDatabase() override {
    Log.Add(who_ + ".NewLotsDatabase");
    if (NewBaseOpens) {
      HasMainBase = true;
      FailedDirectory.clear();
    }
    return NewBaseOpens;
  }
  // Can only refuse: a false already set by the caller stays false even when Closable is true.
  void CanClose(bool& CanClose) override {
    Log.Add(who_ + ".CanClose");
    if (!Closable) CanClose = false;
  }
  TOLVIKA_FAKE_OP_VIEW(EndLotEditOnClose)
  TOLVIKA_FAKE_OP_VIEW(ApplySettings)
  void UpdateLotTools(bool Value, int Index) override {
    Log.Add(who_ + ".UpdateLotTools" + std::to_string(Index) + cadastral_fake::Flag(Value));
  }
  void SetContoursVisible(int Form) override { Log.Add(who_ + ".SetContoursVisible" + std::to_string(Form)); }
  void GetCoordinateTool(TToolbarButton& Button) override {
    Log.Add(who_ + ".GetCoordinateTool" + cadastral_fake::Flag(Button.Down()));
  }
  void AddPointToGetCoordWnd(int, int) override { Log.Add(who_ + ".AddPointToGetCoordWnd"); }
  bool RasterPicking() const override { return Picking; }
  TLNTObjectI& LotNumbers() override { return lnt_; }
  TObjectsI& Objects() override { return objects_; }
  TOperatServiceI& Operats() override { return operats_; }
  TOLVIKA_FAKE_OP_VIEW(Selection)
  TOLVIKA_FAKE_OP_VIEW(SelectionByMouse)
  TOLVIKA_FAKE_OP_VIEW(LockPoints)
  TOLVIKA_FAKE_OP_VIEW(LockLots)
  TOLVIKA_FAKE_OP_VIEW(UnlockPoints)
  TOLVIKA_FAKE_OP_VIEW(UnlockLots)
  TOLVIKA_FAKE_OP_VIEW(ShowPointViewer)
  TOLVIKA_FAKE_OP_VIEW(ShowLotViewer)
  TOLVIKA_FAKE_OP_VIEW(ExportPoints)
  TOLVIKA_FAKE_OP_VIEW(ExportLots)
  TOLVIKA_FAKE_OP_VIEW(ImportPoints)
  TOLVIKA_FAKE_OP_VIEW(ImportLots)
  TOLVIKA_FAKE_OP_VIEW(SmallAngles)
  TOLVIKA_FAKE_OP_VIEW(ReadOsnowa)
  TOLVIKA_FAKE_OP_VIEW(PrintPointCoords)
  void PrintLotAreas(bool Print) override { Log.Add(who_ + ".PrintLotAreas" + cadastral_fake::Flag(Print)); }
  TOLVIKA_FAKE_OP_VIEW(PrintLotsPoints)
  TOLVIKA_FAKE_OP_VIEW(CrossCompute)
  TOLVIKA_FAKE_OP_VIEW(LotsToLayers)
  TOLVIKA_FAKE_OP_VIEW(LayersToLots)
  bool LayersToLotsOffer = false;
  // Answers from LayersToLotsOffer without logging; running LayersToLots does not change it.
  bool LayersToLotsOffered() const override { return LayersToLotsOffer; }
  TOLVIKA_FAKE_OP_VIEW(ModifyLandCodes)
  TOLVIKA_FAKE_OP_VIEW(DeleteIsolatedPoints)
  TOLVIKA_FAKE_OP_VIEW(ChangeNumbers)
  TOLVIKA_FAKE_OP_VIEW(DeleteArchive)
  TOLVIKA_FAKE_OP_VIEW(NearPointsList)
  TOLVIKA_FAKE_OP_VIEW(PointUnification)
  TOLVIKA_FAKE_OP_VIEW(LotsControl)
  TOLVIKA_FAKE_OP_VIEW(ShowReservations)
  TOLVIKA_FAKE_OP_VIEW(SelectExtraLots)
  TOLVIKA_FAKE_OP_VIEW(SelectExtraLotsByMouse)
  TOLVIKA_FAKE_OP_VIEW(ReadExtraOsnowaByMouse)
  TOLVIKA_FAKE_OP_VIEW(SelectContoursByMouse)
  TOLVIKA_FAKE_OP_VIEW(ShowRasterWnd)
  TOLVIKA_FAKE_OP_VIEW(ShowFillWnd)
  void GetCoordSelect(platform::TMenuItem& Item) override {
    Log.Add(who_ + ".GetCoordSelect" + std::to_string(Item.Tag()));
  }

 private:
  std::string who_ = "view";
  TFakeLotsDB main_, extra1_, extra2_, contour1_;
  TFakeLNTObject lnt_;
  TFakeObjects objects_;
  TFakeOperats operats_;
};

#undef TOLVIKA_FAKE_BUTTON_OP
#undef TOLVIKA_FAKE_OP
#undef TOLVIKA_FAKE_OP_VIEW

// Puts Fake behind every view while it lives; one fake for all windows unless
// a test gives its own source.
class TCadastralFakeGuard {
 public:
  explicit TCadastralFakeGuard(TCadastralSource Source) { SetCadastralSource(std::move(Source)); }
  // Sets an empty source and does not bring back an earlier one, so after an inner guard ends, an
  // outer guard that still lives has no source in place.
  ~TCadastralFakeGuard() { SetCadastralSource({}); }
  // Not copyable, since the end of a copy would remove the source while the other guard still
  // lives.
  TCadastralFakeGuard(const TCadastralFakeGuard&) = delete;
  TCadastralFakeGuard& operator=(const TCadastralFakeGuard&) = delete;
};
// The lambda holds a reference to Fake, so Fake must outlive the guard: declare it first. Keep the
// returned pointer, because dropping it destroys the guard and removes the source at once. The
// view passed in is ignored, which is how all windows come to share one fake and one log.
inline std::unique_ptr<TCadastralFakeGuard> InstallCadastralFake(TFakeCadastralView& Fake) {
  return std::make_unique<TCadastralFakeGuard>([&Fake](TTvView*) -> TCadastralViewI* { return &Fake; });
}
