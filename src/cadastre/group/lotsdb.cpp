/*
 * Keeps one group of parcels, points and connections over a database and serves it to the layer
 * tree as a node that loads, draws and answers for its extent. The constructor builds the
 * services, lists, toolbars and sublayers in order of dependency, and the destructor takes them
 * down with the load service ahead of the lists. Loading and unloading go through LoadHow, which
 * hands the lists to the service's SelectAndLoad; the callers then let the parent extend or
 * recompute its extent. Display settings are changed under a TStyleHold on modelLock_, which
 * drawing and the tree's queries take shared. While a tree walk runs, flags taken by exchange let
 * a load or unload act once.
 */
#include "cadastre/group/lotsdb.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <utility>

#include "cadastre/filters/filterdescr.h"
#include "cadastre/group/basetransform.h"
#include "cadastre/group/landcodes.h"
#include "cadastre/group/lotsdraw.h"
#include "cadastre/group/lotsview.h"
#include "cadastre/group/sublayer.h"
#include "cadastre/load/loaderror.h"
#include "cadastre/load/selwindow.h"
#include "cadbase/database.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "drawing/realcanvas.h"
#include "foundation/errors.h"
#include "foundation/threads/cancel.h"
#include "foundation/users/users.h"
#include "layers/tree/layertree.h"
#include "layers/tree/treehost.h"
#include "objects/libraries/linestylelib.h"
#include "platform/files/codepage.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/config/config.h"
#include "shell/remote/batchfile.h"
#include "shell/document/windowareas.h"

namespace {

// Growth steps of the loaded lists and of the named windows.
constexpr std::int32_t kLoadedGrowStep = 5000;

// The command objects of a base until the view's commands come: every
// button does nothing.
class TIdlePoints final : public TPTObjectI {
 public:
  void TogglePoints(TToolbarButton&) override {}
  void ToggleStabilisedPoints(TToolbarButton&) override {}
  void TogglePointNumbers(TToolbarButton&) override {}
  void ToggleControlPointNumbers(TToolbarButton&) override {}
  void ShowWholePointNumbers(TToolbarButton&) override {}
  void ShowProperPointNumbers(TToolbarButton&) override {}
  void CutPointNumbers(TToolbarButton&) override {}
  void StartPointInfo(TToolbarButton&) override {}
  void StartEditPoint(TToolbarButton&) override {}
  void StartAddPoint(TToolbarButton&) override {}
  void StartMovePointNumber(TToolbarButton&) override {}
  void StartEditPointCoords(TToolbarButton&) override {}
};

class TIdleLots final : public TLTObjectI {
 public:
  void ToggleConnections(TToolbarButton&) override {}
  void ToggleLotNumbers(TToolbarButton&) override {}
  void ShowWholeLotNumbers(TToolbarButton&) override {}
  void ShowProperLotNumbers(TToolbarButton&) override {}
  void CutLotNumbers(TToolbarButton&) override {}
  void StartLotInfo(TToolbarButton&) override {}
  void StartMoveLotNumber(TToolbarButton&) override {}
  void ShowContourDesignations(TToolbarButton&) override {}
  void StartContourInfo(TToolbarButton&) override {}
};

class TIdleEditor final : public TETObjectI {
 public:
  void LockSelectedLots(TToolbarButton&) override {}
  void StartLockLotsByRect(TToolbarButton&) override {}
  void ReleaseLocks(TToolbarButton&) override {}
  void CloseLots(TToolbarButton&) override {}
  void StartAddLot(TToolbarButton&) override {}
  void StartDeleteLot(TToolbarButton&) override {}
  void StartMoveLotNumber(TToolbarButton&) override {}
  void AddConnectionsByNumbers(TToolbarButton&) override {}
  void DeleteConnectionsByNumbers(TToolbarButton&) override {}
  void StartAddConnection(TToolbarButton&) override {}
  void StartDeleteConnection(TToolbarButton&) override {}
  void StartAddConnectionChain(TToolbarButton&) override {}
  void StartCheckArea(TToolbarButton&) override {}
  void StartModifyConnection(TToolbarButton&) override {}
  void RemoveConnection(TToolbarButton&) override {}
  void LockLotsInSelectionWindow(TToolbarButton&) override {}
  void StartLockLot(TToolbarButton&) override {}
  void StartSplitConnection(TToolbarButton&) override {}
  void ShowDivideLotWnd(TToolbarButton&) override {}
  void StartReplaceLot(TToolbarButton&) override {}
};

// Two kinds count as the main base because the TLotsDB constructor turns kLotsMain into
// kLotsMainWithCodes when the land codes file exists. A test for kLotsMain alone fails after that
// switch.
bool MainKind(std::int32_t Kind) { return Kind == kLotsMain || Kind == kLotsMainWithCodes; }

// A static inside the function is built on first use, so makers can be set before any other code
// of this unit has run.
TLotsDB::TCommandMakers& LotsCommandMakers() {
  static TLotsDB::TCommandMakers makers;
  return makers;
}

}  // namespace

// The makers are read in the TLotsDB constructor alone, so they must be set before a base is made;
// bases that exist already keep the tools they have.
void TLotsDB::SetCommandMakers(TCommandMakers Makers) { LotsCommandMakers() = std::move(Makers); }

const TLotsDB::TCommandMakers& TLotsDB::CommandMakers() { return LotsCommandMakers(); }

// A hidden group gets 13 or 14 whatever its kind, so MainOrExtra counts for visible ones only. For
// example, visible and loaded gives 12 for a main or extra base and 16 for others; visible but not
// loaded gives 11 or 15.
int LotsImageIndex(bool Visible, bool Loaded, bool MainOrExtra) {
  if (!Visible) return Loaded ? 14 : 13;
  if (Loaded) return MainOrExtra ? 12 : 16;
  return MainOrExtra ? 11 : 15;
}

// The order in Colours is the slot order used by the constructor and ApplyConfig: connections,
// points, point numbers, then parcel or contour numbers. Reordering one case would swap colours on
// the map without any compile error.
TLotsKindDefaults LotsKindDefaults(const TConfig& C, std::int32_t Kind) {
  TLotsKindDefaults d;
  // The settings record keeps the colours of contour and extra-base points
  // under the meaning the user sees, so the points slot takes the points
  // colour here (the settings file holds it under the point numbers' key).
  switch (Kind) {
    case kLotsContours:
      d.Colours = {C.ContourConnectionColour, C.ContourPointColour, C.ContourPointNumberColour,
                   C.ContourNumberColour};
      d.Line = C.ContourLine.Line;
      d.LineName = C.ContourLine.Name;
      break;
    case kLotsExtra:
      d.Colours = {C.ExtraConnectionColour, C.ExtraPointColour, C.ExtraPointNumberColour,
                   C.ExtraParcelNumberColour};
      d.Line = C.ExtraParcelLine.Line;
      d.LineName = C.ExtraParcelLine.Name;
      break;
    // Both main kinds end here, so the constructor may fetch the defaults before it knows whether
    // the base has land codes.
    default:
      d.Colours = {C.ConnectionColour, C.PointColour, C.PointNumberColour, C.ParcelNumberColour};
      d.Line = C.ParcelLine.Line;
      d.LineName = C.ParcelLine.Name;
      break;
  }
  return d;
}

// --- TLotsDB --------------------------------------------------------------------------

TLotsDB::TLotsDB(std::unique_ptr<TDataBase> Base, std::int32_t Kind, std::string InterfaceDir,
                 std::string InterfaceId, TLotsViewI& View, TConfig& Settings, std::string Name,
                 const std::string& NumberTextLayerPath)
    : TGrupaWarstw(Name), kind_(Kind), view_(View), settings_(Settings), base_(std::move(Base)) {
  // Base has been moved from in the initialiser list, so the member is what must be tested, and
  // before the services below dereference it.
  if (!base_) throw EInternalError("TLotsDB: no base");
  zone_ = View.ProjectionZone();
  SetFlag(kNodeVisible);
  // Asked while kind_ is still the one passed in. Further down kind_ may become
  // kLotsMainWithCodes, and this test would then miss a main base with land codes.
  if (kind_ == kLotsMain) surveyDocuments_ = View.SurveyDocuments();

  colours_ = std::make_unique<TColorMng>();
  const TLotsKindDefaults d = LotsKindDefaults(settings_, kind_);
  // A slot holds the number of an entry in the colour table, not a colour. Later recolouring can
  // thus change the entry's colour or point the slot at another entry.
  for (int slot = 0; slot < 4; ++slot) {
    colourSlots_[static_cast<std::size_t>(slot)] = colours_->AddColour(d.Colours[static_cast<std::size_t>(slot)]);
  }
  // This copy keeps the entries the group started with; RunSelectionWindow offers them as the
  // default colours even after SetSlotEntry has changed colourSlots_.
  initialSlots_ = colourSlots_;
  lineStyle_ = d.Line;
  lineStyleName_ = d.LineName;
  italic_.fill(settings_.ItalicNumbers);

  // Looked up once and held as a plain pointer, since the layer belongs to the tree. Null means no
  // such layer, and each use of it tests for that.
  numberTextLayer_ = FindTextLayer(View.LayerRoot(), NumberTextLayerPath, kMaskText);

  points_ = std::make_unique<TPointsService>(*base_);
  lots_ = std::make_unique<TLotsService>(*base_);
  // Areas are reduced for the projection zone of the view's set.
  lots_->Zone = zone_;
  // The service is given the address of this array, so it is filled first. It is separate from
  // colourSlots_, and SetSlotEntry does not change it.
  loadSlots_ = initialSlots_;
  service_ = std::make_unique<TDataBaseService>(*base_, *colours_, loadSlots_.data(), *this);
  // Without a working service no loaded list is made. The group still exists as a node, which is
  // why GetObszar and IsLoaded test the pointers and LoadHow asks HasLists.
  if (service_->ErrorCode == 0) {
    loadedPoints_ = std::make_unique<TObjList>();
    loadedPoints_->GrowStep = kLoadedGrowStep;
    loadedLots_ = std::make_unique<TObjList>();
    loadedLots_->GrowStep = kLoadedGrowStep;
    loadedConnections_ = std::make_unique<TObjList>();
    loadedConnections_->GrowStep = kLoadedGrowStep;
    chosenPoints_ = std::make_unique<TIntList>(kLoadedGrowStep);
    chosenLots_ = std::make_unique<TIntList>(kLoadedGrowStep);
    service_->Attach(*loadedLots_, *loadedPoints_, *loadedConnections_, *chosenLots_, *chosenPoints_, kModeLayer);
  }
  insertedNumbers_ = std::make_unique<TObjList>();

  std::error_code ec;
  // With an error code passed in, a failed check throws nothing and counts as no file. The kind
  // has to be settled here, before MakeChildren picks the names of the sublayers by it.
  if (kind_ == kLotsMain && std::filesystem::exists(base_->Directory + kLandCodesFile, ec)) {
    kind_ = kLotsMainWithCodes;
    ReadLandCodes();
  }
  // Only the main base answers the point and parcel toolbars.
  const TCommandMakers& makers = CommandMakers();
  // The maker receives this object before its constructor has finished: services and lists are set
  // up, but the interface directory and the sublayers are not there yet.
  if (MainKind(kind_) && makers.Points) pointTools_ = makers.Points(*this);
  // Catches three cases alike: a base that is not main, no maker installed, and a maker that
  // returned null.
  if (!pointTools_) pointTools_ = std::make_unique<TIdlePoints>();
  if (MainKind(kind_) && makers.Lots) lotTools_ = makers.Lots(*this);
  if (!lotTools_) lotTools_ = std::make_unique<TIdleLots>();
  if (MainKind(kind_) && makers.Editor) editor_ = makers.Editor(*this);
  if (!editor_) editor_ = std::make_unique<TIdleEditor>();
  if (MainKind(kind_)) ReadWindowSettings();

  interfaceId_ = std::move(InterfaceId);
  // An empty directory falls back to the base's own, and the next line makes sure it ends in a
  // separator. For example, "dane/ui" becomes "dane/ui\", while "dane/ui/" stays as it is.
  interfaceDir_ = InterfaceDir.empty() ? base_->Directory : std::move(InterfaceDir);
  if (interfaceDir_.empty() || (interfaceDir_.back() != '\\' && interfaceDir_.back() != '/')) interfaceDir_ += '\\';

  MakeChildren();
}

TLotsDB::~TLotsDB() {
  // The tools were made with a reference to this object, so they go while the service, the lists
  // and the base they may reach still exist.
  editor_.reset();
  lotTools_.reset();
  pointTools_.reset();
  // The service goes first: it points at the lists and asks for the lock
  // when it changes them.
  service_.reset();
  {
    // What a drawing might still read goes under the lock; the view stops
    // drawing a tree before it frees it, so this does not wait long.
    std::unique_lock lock(modelLock_);
    loadedPoints_.reset();
    loadedLots_.reset();
    loadedConnections_.reset();
    chosenPoints_.reset();
    chosenLots_.reset();
    insertedNumbers_.reset();
  }
  // The services refer to the base.
  points_.reset();
  lots_.reset();
  base_.reset();
  // The load service was built on this table, so the table outlives it.
  colours_.reset();
}

// Connections must stay the first child, because GetColor answers with the colour of child 0. A
// contour group gets four sublayers, the other kinds six. The numbers are called contour numbers
// also for a main base with land codes.
void TLotsDB::MakeChildren() {
  const bool contours = kind_ == kLotsContours;
  const bool contourNumbers = kind_ == kLotsContours || kind_ == kLotsMainWithCodes;
  AddChild(std::make_unique<TLotSubLayer>("Połączenia", kSubConnections));
  AddChild(std::make_unique<TLotSubLayer>(contourNumbers ? "Numery konturów" : "Numery działek", kSubLotNumbers));
  AddChild(std::make_unique<TLotSubLayer>("Punkty", kSubPoints));
  AddChild(std::make_unique<TLotSubLayer>("Numery punktów", kSubPointNumbers));
  if (!contours) {
    AddChild(std::make_unique<TLotSubLayer>("Punkty stabilizowane", kSubStabilised));
    AddChild(std::make_unique<TLotSubLayer>("Numery punktów osnowy", kSubControlNumbers));
  }
}

// Usable without lists too: the constructor makes service_ whatever error code it comes up with.
std::int32_t TLotsDB::GetLoadError() const { return service_->ErrorCode; }

void TLotsDB::ReportLoadError() {
  const TLoadErrorMessage m = LoadErrorMessage(service_->ErrorCode, service_->LastMessage);
  platform::MessageBox(m.Text, m.Caption, m.Flags);
}

// The slots keep their entries and only the colours behind them change. Should two slots share an
// entry, the higher slot's colour stands, as it is written last. Italics and line style set by
// hand are replaced as well.
void TLotsDB::ApplyConfig() {
  const TLotsKindDefaults d = LotsKindDefaults(settings_, kind_);
  TModelLock::TStyleHold hold(modelLock_);
  italic_.fill(settings_.ItalicNumbers);
  for (int slot = 0; slot < 4; ++slot)
    colours_->SetColor(colourSlots_[static_cast<std::size_t>(slot)], d.Colours[static_cast<std::size_t>(slot)]);
  lineStyle_ = d.Line;
  lineStyleName_ = d.LineName;
}

// The old list is dropped first, so reading again after the file has gone does not leave the
// earlier areas in place.
void TLotsDB::ReadWindowSettings() {
  namedWindows_.reset();
  const std::string path = base_->Directory + kWindowAreasFile;
  std::error_code ec;
  // A file that cannot be opened leaves no list; one that opens gives its
  // areas (possibly none).
  if (!std::filesystem::is_regular_file(path, ec)) return;
  namedWindows_ = ReadWindowAreas(path);
}

// The file is read into a local record, and the hold covers only the handover, so drawings do not
// wait for the disk. The call needs its leading "::", since the plain name would find this member,
// which takes no arguments.
void TLotsDB::ReadLandCodes() {
  TLandCodes codes;
  ::ReadLandCodes(base_->Directory, codes);
  TModelLock::TStyleHold hold(modelLock_);
  landCodes_ = std::move(codes.Codes);
  slashReplacement_ = codes.SlashReplacement;
}

// IsVisible takes modelLock_ itself, so this is called with no hold in force; SetOption calls it
// after the hold inside SetShown has ended.
void TLotsDB::PropagateVisibility() {
  if (Owner != nullptr) Owner->ChildStateChanged(IsVisible(), true);
}

// Finds a layer by "catalogue\layer", with either slash accepted. A null root, a path without a
// separator and a name not found all give null. The layer's name must match exactly, while the
// catalogue's goes through SameText.
TWarstwa* TLotsDB::FindTextLayer(TGrupaWarstw* Root, const std::string& Path, std::uint32_t Mask) {
  if (Root == nullptr) return nullptr;
  std::string path = Path;
  std::replace(path.begin(), path.end(), '/', '\\');
  const std::size_t cut = path.find('\\');
  if (cut == std::string::npos) return nullptr;
  // The first separator splits the path and later ones stay in the layer's name: "Teksty/Numery/A"
  // is cut at position 6 into "Teksty" and "Numery\A".
  const std::string catalogue = path.substr(0, cut);
  const std::string layer = path.substr(cut + 1);
  for (int i = 0; i < Root->GetCount(); ++i) {
    auto* k = dynamic_cast<TKatalogWarstw*>(Root->GetItem(i));
    if (k == nullptr || (k->GetTypeMask() & Mask) == 0 || !platform::SameText(k->Name, catalogue)) continue;
    for (int j = 0; j < k->GetCount(); ++j) {
      auto* w = dynamic_cast<TWarstwa*>(k->GetItem(j));
      if (w != nullptr && (w->GetTypeMask() & Mask) != 0 && w->Name == layer) return w;
    }
    // The first catalogue that fits decides; a later one of the same name is not searched.
    return nullptr;
  }
  return nullptr;
}

// --- Layer node ---------------------------------------------------------------------

TRealRect TLotsDB::GetObszar() {
  // Held until the return, because both loops read the elements themselves and not only the
  // counts.
  std::shared_lock lock(modelLock_);
  const bool anyPoints = loadedPoints_ && loadedPoints_->Count() > 0;
  const bool anyLots = loadedLots_ && loadedLots_->Count() > 0;
  if (!anyPoints && !anyLots) return TRealRect{};
  TRealRect r{};
  bool first = true;
  auto take = [&](const TRealRect& R) {
    // The first rectangle replaces r instead of being united with it. United with the zero start
    // value, a lone point at (5000, 7000) would give an area reaching back to the origin.
    r = first ? R : UnionRealRect(r, R);
    first = false;
  };
  // With no parcels loaded, the early return above has already made sure that there are points to
  // walk.
  if (PointsOnlyExtent() || !anyLots) {
    for (std::int32_t i = 0; i < loadedPoints_->Count(); ++i) {
      const auto* p = loadedPoints_->ItemAs<TMPointG>(i);
      take(TRealRect{p->X, p->Y, p->X, p->Y});
    }
  } else {
    for (std::int32_t i = 0; i < loadedLots_->Count(); ++i) {
      const auto* l = loadedLots_->ItemAs<TMLot>(i);
      // New and discarded parcels do not widen the area. If no other parcels are loaded, the
      // result is the same zero rectangle as for an empty group.
      if (l->State == editstate::kLotNew || l->State == editstate::kLotDiscarded) continue;
      take(TRealRect{l->Extent.MinX, l->Extent.MinY, l->Extent.MaxX, l->Extent.MaxY});
    }
  }
  return r;
}

// The group has no visible state of its own here: one shown sublayer is enough, and hiding the
// last one hides the group.
bool TLotsDB::IsVisible() const {
  std::shared_lock lock(modelLock_);
  return std::any_of(shown_.begin(), shown_.end(), [](bool B) { return B; });
}

// Connections are not asked about: a group holding nothing else counts as not loaded.
bool TLotsDB::IsLoaded() const {
  std::shared_lock lock(modelLock_);
  return (loadedLots_ && loadedLots_->Count() > 0) || (loadedPoints_ && loadedPoints_->Count() > 0);
}

// Whether anything appears is decided in Draw from the sublayer switches, so the node itself never
// holds drawing back.
bool TLotsDB::IsShown() const { return true; }

std::uint32_t TLotsDB::GetColor() const { return GetCount() > 0 ? GetItem(0)->GetColor() : 0; }

void TLotsDB::Draw(TRealCanvas& Canvas) {
  // Asked before any other work, so an aborted drawing ends without waiting for the lock.
  Canvas.TestAbort();
  // While walking the sublayers draw their own passes.
  if (Walking()) return;
  bool connections, points, lotNumbers, pointNumbers;
  {
    // The switches are copied under one lock, so the choice of passes comes from a single state.
    // The lock is let go before the passes run and is not held here through a long drawing.
    std::shared_lock lock(modelLock_);
    connections = shown_[kSubConnections];
    // Ordinary and stabilised points share one pass, so either switch starts it; the two kinds of
    // point numbers are paired the same way below.
    points = shown_[kSubPoints] || shown_[kSubStabilised];
    lotNumbers = shown_[kSubLotNumbers];
    pointNumbers = shown_[kSubPointNumbers] || shown_[kSubControlNumbers];
  }
  // The order sets what lies on top: lines first, points over them, and the numbers last so that
  // they stay readable.
  if (connections) DrawConnections(*this, Canvas);
  if (points) DrawPoints(*this, Canvas);
  if (lotNumbers) DrawLotNumbers(*this, Canvas);
  if (pointNumbers) DrawPointNumbers(*this, Canvas);
}

// There is no flag to refresh, since IsShown answers with a constant.
void TLotsDB::UpdateShownFlag() {}

void TLotsDB::ShowInfo(TLayerInfo& Panel) {
  TGrupaWarstw::ShowInfo(Panel);
  // Set after the inherited call, so nothing that call writes into the panel can undo it.
  Panel.TransformEnabled = true;
}

int TLotsDB::GetImageIndex() const {
  // MainKind is deliberately absent from this test's result: a main base with land codes takes the
  // other pictures, 16 instead of 12 when visible and loaded.
  return LotsImageIndex(IsVisible(), IsLoaded(), kind_ == kLotsMain || kind_ == kLotsExtra);
}

// The exchange returns the old value, so during a walk the first caller gets true and later ones
// false until BeginWalk clears the flag. Load, LoadInWindow and Unload share it, so one of them
// acts per walk. Outside a walk every call may act.
bool TLotsDB::TakeWalkTurn() {
  if (!Walking()) return true;
  return !doneInWalk_.exchange(true);
}

void TLotsDB::LoadHow(int How, const TLoadExtent* Extent, TCancel* Cancel) {
  if (!HasLists()) return;
  // The service may change this copy, and the change is dropped here. RunSelectionWindow is the
  // place that stores the user's new choice.
  bool analysis = Analysis();
  // The caller's cancel window is lent to the service for this call only.
  std::unique_ptr<TCancel> lent(Cancel);
  // Declared after lent, so its destructor runs first, on return and on an exception alike, and
  // empties lent before that could delete the caller's object. LoadAreaPicked, for one, passes a
  // TCancel that lives on its stack.
  struct TGiveBack {
    std::unique_ptr<TCancel>& Lent;
    ~TGiveBack() { (void)Lent.release(); }
  } giveBack{lent};
  service_->SelectAndLoad(*loadedLots_, *loadedPoints_, *loadedConnections_, *chosenLots_, *chosenPoints_,
                          kModeLayer, analysis, Extent != nullptr ? TLoadArg(*Extent) : TLoadArg(), How, lent);
}

void TLotsDB::Unload() {
  if (!TakeWalkTurn()) return;
  LoadHow(kHowRemoveAll, nullptr, nullptr);
  // Removing elements can shrink the area, which extending cannot express, so the parent
  // recomputes it. The loading methods only need ExtendExtent.
  if (Owner != nullptr) Owner->RecalcExtent();
}

void TLotsDB::Load(TWarQuery*, TCancel* Cancel) {
  if (!TakeWalkTurn()) return;
  if (Cancel != nullptr) Cancel->SetMessage(Name);
  LoadHow(kHowLoadAll, nullptr, Cancel);
  if (Owner != nullptr) Owner->ExtendExtent(*this);
  // The text layer is not a child of this group, so its redraw has to be queued separately.
  if (numberTextLayer_ != nullptr) view_.QueueRedraw(numberTextLayer_);
}

void TLotsDB::LoadInWindow(const TRealRect& Window, TCancel* Cancel) {
  if (!TakeWalkTurn()) return;
  if (Cancel != nullptr) Cancel->SetMessage(Name);
  TLoadExtent e;
  // The window may come with its corners in either order: Top 700 and Bottom 500 give MinY 500 and
  // MaxY 700.
  e.MinX = std::min(Window.Left, Window.Right);
  e.MaxX = std::max(Window.Left, Window.Right);
  e.MinY = std::min(Window.Top, Window.Bottom);
  e.MaxY = std::max(Window.Top, Window.Bottom);
  LoadHow(kHowRegion, &e, Cancel);
  if (Owner != nullptr) Owner->ExtendExtent(*this);
  if (numberTextLayer_ != nullptr) view_.QueueRedraw(numberTextLayer_);
}

// In plain character order the digit comes before letters, which puts the main base ahead of
// groups whose names begin with a letter.
std::string TLotsDB::GetSortName() const { return MainKind(kind_) ? "1" : Name; }

void TLotsDB::PassCanvas(TRealCanvas*) {}

void TLotsDB::Transform(const TAffineMatrix& M, const std::string& Target, TCancel* Cancel) {
  // Declared outside the if, so a cancel window made here lives until TransformBase has returned.
  std::unique_ptr<TCancel> own;
  if (Cancel == nullptr) {
    own = std::make_unique<TCancel>(500, "Transformacja współrzędnych");
    Cancel = own.get();
  }
  TransformBase(*base_, M, Target, *Cancel, BaseUserMayExport(*base_));
}

// The two kinds of flag run opposite ways: doneInWalk_ false means the turn is still free, while a
// draw mark is free when true.
void TLotsDB::BeginWalk() {
  doneInWalk_ = false;
  drawMarks_[0] = true;
  drawMarks_[1] = true;
}

// Leaves the flags fresh, so nothing taken in this walk carries over into the next.
void TLotsDB::EndWalk() { BeginWalk(); }

// The first caller in a walk gets true and clears the mark. Outside a walk the answer is true and
// the mark stays untouched, but Which must still be 0 or 1, as the element is picked before that
// test.
bool TLotsDB::TakeDrawMark(int Which) {
  auto& mark = drawMarks_[static_cast<std::size_t>(Which)];
  if (!Walking()) return true;
  return mark.exchange(false);
}

// --- Display state -------------------------------------------------------------------

bool TLotsDB::SetShown(int SubKind, bool On) {
  // Comparing and writing happen under one hold, so the returned "changed" fits what was really
  // replaced. SubKind is not checked here; SetOption limits it to 0 to 5 for callers from outside.
  TModelLock::TStyleHold hold(modelLock_);
  bool& flag = shown_[static_cast<std::size_t>(SubKind)];
  const bool changed = flag != On;
  flag = On;
  return changed;
}

void TLotsDB::SetPointCutPrefix(std::string Prefix) {
  TModelLock::TStyleHold hold(modelLock_);
  pointCutPrefix_ = std::move(Prefix);
}

void TLotsDB::SetLotCutPrefix(std::string Prefix) {
  TModelLock::TStyleHold hold(modelLock_);
  lotCutPrefix_ = std::move(Prefix);
}

bool TLotsDB::SetThick(bool On) {
  TModelLock::TStyleHold hold(modelLock_);
  const bool changed = thick_ != On;
  thick_ = On;
  return changed;
}

bool TLotsDB::SetLineStyle(const TLine* Style, std::string StyleName) {
  TModelLock::TStyleHold hold(modelLock_);
  // Only the pointer is compared: the same style under a new name stores the name but answers
  // false. The style is not copied, so it must live as long as the group uses it.
  const bool changed = lineStyle_ != Style;
  lineStyle_ = Style;
  lineStyleName_ = std::move(StyleName);
  return changed;
}

bool TLotsDB::SetItalic(int Which, bool On) {
  TModelLock::TStyleHold hold(modelLock_);
  bool& flag = italic_[static_cast<std::size_t>(Which)];
  const bool changed = flag != On;
  flag = On;
  return changed;
}

void TLotsDB::SetAnalysis(bool On) {
  TModelLock::TStyleHold hold(modelLock_);
  analysis_ = On;
}

std::uint32_t TLotsDB::SlotColour(int Slot) const {
  return colours_->GetColor(colourSlots_[static_cast<std::size_t>(Slot)]);
}

// Points this one slot at another entry and leaves the table alone. If slots 0 and 2 both use
// entry 7, SetSlotEntry(0, 9) moves slot 0 only.
bool TLotsDB::SetSlotEntry(int Slot, std::uint8_t Entry) {
  TModelLock::TStyleHold hold(modelLock_);
  std::uint8_t& e = colourSlots_[static_cast<std::size_t>(Slot)];
  const bool changed = e != Entry;
  e = Entry;
  return changed;
}

// Recolours the entry itself, so every slot that points at it changes too. With slots 0 and 2 both
// on entry 7, a new colour for slot 0 also shows in slot 2.
bool TLotsDB::SetSlotColour(int Slot, std::uint32_t C) {
  TModelLock::TStyleHold hold(modelLock_);
  const std::uint8_t entry = colourSlots_[static_cast<std::size_t>(Slot)];
  const bool changed = colours_->GetColor(entry) != C;
  colours_->SetColor(entry, C);
  return changed;
}

// --- TLotsDBI -------------------------------------------------------------------------

bool TLotsDB::Option(int Index) const {
  if (Index < 0 || Index > 5) return false;
  std::shared_lock lock(modelLock_);
  return shown_[static_cast<std::size_t>(Index)];
}

void TLotsDB::SetOption(int Index, bool Value) {
  // An index out of range is ignored, just as Option answers false for it.
  if (Index < 0 || Index > 5) return;
  SetShown(Index, Value);
  // The parent is told even when the switch already had this value, as the result of SetShown is
  // not looked at.
  PropagateVisibility();
}

int TLotsDB::PointNumberForm() const {
  std::shared_lock lock(modelLock_);
  return pointMode_;
}

void TLotsDB::SetPointNumberForm(int Form) {
  TModelLock::TStyleHold hold(modelLock_);
  pointMode_ = Form;
}

int TLotsDB::LotNumberForm() const {
  std::shared_lock lock(modelLock_);
  return lotMode_;
}

void TLotsDB::SetLotNumberForm(int Form) {
  TModelLock::TStyleHold hold(modelLock_);
  lotMode_ = Form;
}

// The group's state changed: its parent in the layer tree learns it. The
// redraw is the caller's (a queued one shows new elements, a full one is
// needed for hidden ones).
void TLotsDB::Redraw() { PropagateVisibility(); }

// These three need no null test: the constructor puts an idle object wherever no real tool was
// made.
TPTObjectI& TLotsDB::Points() { return *pointTools_; }
TLTObjectI& TLotsDB::Lots() { return *lotTools_; }
TETObjectI& TLotsDB::Editor() { return *editor_; }

// --- TLoadGroupI ---------------------------------------------------------------------

std::int32_t TLotsDB::HashTableLength() const { return settings_.HashTableLength; }

std::string TLotsDB::TextLayerName() const { return numberTextLayer_ != nullptr ? numberTextLayer_->Name : ""; }

void TLotsDB::LoadTextLayer(TCancel* Cancel) {
  if (numberTextLayer_ != nullptr) numberTextLayer_->Load(nullptr, Cancel);
}

void TLotsDB::LoadTextLayerInWindow(const TRealRect& Extent, TCancel* Cancel) {
  if (numberTextLayer_ != nullptr) numberTextLayer_->LoadInWindow(Extent, Cancel);
}

void TLotsDB::UnloadTextLayer() {
  if (numberTextLayer_ != nullptr) numberTextLayer_->Unload();
}

// Filter plug-ins: a descriptor's texts carry the items of its mask, with
// what this group knows of its base.
std::string TLotsDB::LotTaggedText(const TLotRecord& Lot, std::int32_t) {
  // The cast gives null both when no filter is set and when the filter is of another type; the
  // text is then the bare number.
  auto* filter = dynamic_cast<TFilterDescr*>(service_->LotFilter);
  return filter != nullptr ? LotRecordText(Lot, filter->FieldMask(), FilterTextServices(*filter)) : Lot.Number;
}

std::string TLotsDB::PointTaggedText(const TPointRecord& Point, std::int32_t) {
  auto* filter = dynamic_cast<TFilterDescr*>(service_->PointFilter);
  return filter != nullptr ? PointRecordText(Point, filter->FieldMask(), FilterTextServices(*filter))
                           : Point.Number;
}

// The record is built at the first call and reused. Decimals and the filter are renewed at each
// call, so a result serves the text being written now and is not a snapshot to keep.
const TRecordTextServices& TLotsDB::FilterTextServices(const TFilterDescr& Filter) {
  if (!filterServices_) {
    auto services = std::make_unique<TRecordTextServices>();
    // The user names are the descriptor's (the program's user list).
    services->UserName = [this](std::uint16_t User) {
      // Read through the member instead of capturing Filter, because this function object outlives
      // the call that made it and must follow the filter of the latest call. Without a name source
      // the user's number is written.
      const TFilterDescr* filter = filterNames_;
      return filter != nullptr && filter->Services.UserName ? filter->Services.UserName(User) : std::to_string(User);
    };
    // Only a group with a survey-document service (the main base's) writes
    // the designations; the others leave the item out.
    if (surveyDocuments_ != nullptr) {
      services->Document = [this](std::uint32_t Number, std::string& Designation) {
        // The service takes an int. A number such as 0x80000000 does not fit one, so it is refused
        // before the cast and the designation counts as not found.
        return Number <= 0x7FFFFFFFu &&
               surveyDocuments_->ReadOperatDesignation(static_cast<int>(Number), Designation);
      };
    }
    // The table is looked up at each text: the base reads osnowy.cnf anew
    // when the view asks it to.
    services->ControlClass = [this](std::uint8_t Feature) {
      const TControlClasses* table = base_->ControlClasses.get();
      // A base without a table and a feature beyond its end both give class 0.
      return table != nullptr && Feature < table->size() ? static_cast<int>((*table)[Feature].Class) : 0;
    };
    services->LotArea = [this](const TLotRecord& Lot, double& Area) {
      // LotArea yields two areas; the text uses the first, and the corrected one is dropped.
      double corrected = 0;
      return lots_->LotArea(Lot, Area, corrected);
    };
    filterServices_ = std::move(services);
  }
  filterServices_->Decimals = settings_.Decimals;
  filterNames_ = &Filter;
  return *filterServices_;
}

void TLotsDB::Selection() {
  LoadHow(kHowWindow, nullptr, nullptr);
  if (Owner != nullptr) Owner->ExtendExtent(*this);
}

// Unlike Unload this does not ask TakeWalkTurn, so it runs at each call and uses up no turn.
void TLotsDB::UnloadGroup() {
  LoadHow(kHowRemoveAll, nullptr, nullptr);
  if (Owner != nullptr) Owner->RecalcExtent();
}

void TLotsDB::ShowSelection() {
  if (!MainKind(kind_) || !HasLists()) return;
  constexpr std::int32_t kFewItems = 30;
  // The limit is exclusive: 29 parcels switch their numbers on, 30 leave the switch as it was.
  // Nothing is switched off here, and points are judged by their own count.
  if (loadedLots_->Count() < kFewItems) {
    SetShown(kSubLotNumbers, true);
    view_.SyncLotDisplayButtons(kSubLotNumbers);
  }
  if (loadedPoints_->Count() < kFewItems) {
    SetShown(kSubPointNumbers, true);
    SetShown(kSubControlNumbers, true);
    view_.SyncLotDisplayButtons(kSubPointNumbers);
    view_.SyncLotDisplayButtons(kSubControlNumbers);
  }
  // Tool button enabling: the tools follow the numbers now shown (the
  // editor's buttons followed the parcel numbers in the view's switch).
  lotTools_->UpdateButtons();
  pointTools_->UpdateButtons();
}

// Record numbers start at 0, so only a negative answer means not found.
bool TLotsDB::FindLot(const std::string& LotName) { return lots_->FindLot(LotName) >= 0; }

bool TLotsDB::LotArea(const std::string& LotName, double& Area, double& AreaP) {
  const std::int32_t recNo = lots_->FindLot(LotName);
  TLotRecord lot;
  // On either failure both output areas keep the values the caller gave them.
  if (recNo < 0 || !lots_->ReadLot(recNo, lot)) return false;
  return lots_->LotArea(lot, Area, AreaP);
}

int TLotsDB::RunSelectionWindow(TDataBaseService& Service, int How, bool& AnalysisOn, TCancel* Cancel) {
  TSelWindowContext context;
  context.PointsService = points_.get();
  context.DefaultColors = initialSlots_.data();
  // Filter plug-ins: offered to a user with their right.
  context.FilterRight = UserManager().UserHasRight(LayerTreeHost().LoggedUser, kRightFilterPlugins);
  context.Filters = &SelectionFilters();
  const int result = ::RunSelectionWindow(Service, context, How, AnalysisOn, Cancel);
  // Stored whatever result the window returned, and only for the window route; for other values of
  // How the group's own setting stays.
  if (How == kHowWindow) SetAnalysis(AnalysisOn);
  return result;
}

// --- TLotsGroup ------------------------------------------------------------------------

TLotsGroup::TLotsGroup(std::string Name, std::uint32_t Kind, TLotsViewI& View)
    : TGrupaWarstw(std::move(Name)), kind_(Kind), view_(View) {
  // Set at creation, so the group counts as loaded, visible and shown before it has any children.
  SetFlag(kNodeLoaded | kNodeVisible | kNodeShown);
}
