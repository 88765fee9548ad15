// The map view's commands that fill and empty the active block: by pick,
// rectangle, closed area, polygon marker, block filter or the active
// topographic object, and the block's reference points.
//
// GUI thread only. The block manager owns the blocks; the commands' tools
// belong to the view. The searches add members as they walk; a cancelled
// search keeps what it added, and the block is shown afterwards either way.
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/geometry/polygon.h"
#include "foundation/threads/cancel.h"
#include "layers/tree/layerfilter.h"
#include "layers/tree/layernode.h"
#include "layers/tree/searches.h"
#include "layers/tree/sublayer.h"
#include "objects/grobj.h"
#include "objects/libraries/styledcanvas.h"
#include "view/blocks/blockfilter.h"
#include "view/blocks/blocks.h"
#include "view/blocks/blockselect.h"
#include "view/measure/closedarea.h"
#include "view/snap/latch.h"
#include "view/markers/markers.h"
#include "view/tools/pointtools.h"
#include "view/markers/search.h"
#include "view/core/tvview.h"

namespace {

// The messages of the two guards below, ActiveBlockOfView and MarkerPolygon, which throw them as
// ETvError.
constexpr char kNoActiveBlock[] = "Brak aktywnego bloku";
constexpr char kNoPolygonMarker[] = "Brak markera typu wielokąt";

constexpr char kAddHint[] = "Wskaż element który zostanie dodany do bloku";
constexpr char kAreaHint[] = "Wskaż obszar";
constexpr char kAddAreaHint[] = "Wskaż wnętrze obszaru zamkniętego który zostanie dodany do bloku";
constexpr char kRemoveHint[] = "Wskaż element który zostanie usunięty z bloku";
constexpr char kRemoveAreaHint[] = "Wskaż wnętrze obszaru zamkniętego który zostanie usunięty z bloku";
constexpr char kReferenceHint[] = "Wskaż punkt charakterystyczny bloku";

constexpr char kAddAreaMessage[] = "Dodawanie do bloku";
constexpr char kRemoveAreaMessage[] = "Usuwanie z bloku";

// The picking search's cancel window.
constexpr std::uint32_t kPickCancelDelay = 1000;
constexpr char kPickCancelCaption[] = "Wyszukiwanie";

// The keys of the active topographic object's elements and their node.
struct TObjectElements {
  // Each pair is a layer number and a record number, in the order FindByRecordNumber takes them.
  std::vector<std::pair<std::int32_t, std::uint32_t>> Keys;
  // The node the keys are looked up in. Adding gives up when it is null; removing works from the
  // keys alone and does not look at it.
  TWarstwaOgolna* Node = nullptr;
};

}  // namespace

// Outside operat mode the stamp is -1.
std::int32_t TTvView::BlockStamp() { return IsOperatMode() ? ActiveOperat() : -1; }

// Throws rather than returning null, so a command can call it as a bare statement to stop before
// it installs a tool. The tools' handlers call it again, because the active block may have changed
// or gone between the command and the click.
TBlock& TTvView::ActiveBlockOfView() const {
  const TBlockManager* manager = ExistingBlockManager();
  TBlock* block = manager != nullptr ? manager->ActiveBlock() : nullptr;
  // Another view's block holds elements of another tree: this view's
  // elements cannot join it.
  if (block == nullptr || block->View() != this) throw ETvError(kNoActiveBlock);
  return *block;
}

// The polygon stays the marker's own. A caller that hands it to something taking ownership must
// clone it, as CmdAddPolygonToBlock does.
const TRealPolygon& TTvView::MarkerPolygon() const {
  const TViewPolygonMarker* marker = PolygonMarker();
  if (marker == nullptr || marker->GetPolygon() == nullptr || marker->IsEmpty()) throw ETvError(kNoPolygonMarker);
  return *marker->GetPolygon();
}

// Runs a search that fills the block as it goes, so the hit serves only to satisfy Execute and is
// dropped at the end. Only ECanceled is swallowed; the callers then go on to ShowActiveBlock, and
// the members added so far become visible. Other exceptions pass through to the command.
void TTvView::RunBlockSearch(std::unique_ptr<TDoSearch> Search) {
  TSearch& s = this->Search();
  // The search object belongs to the view and is used by one command after another, so it is reset
  // first and the restriction set afterwards. In edit mode the search keeps to the active part.
  s.Reset();
  s.RestrictToActive = IsEditMode();
  TSearchHit hit;
  TSearchHitGuard cleanup(hit);
  try {
    s.Execute(std::move(Search), hit);
  } catch (const ECanceled&) {
    // What was added before the cancel stays in the block.
  }
}

// --- Adding ------------------------------------------------------------------------

void TTvView::CmdAddToBlock() {
  CheckEditMode();
  // Called for its check alone: without a block the user gets the message now and not after the
  // first click.
  ActiveBlockOfView();
  InstallPicker(kAddHint, &TTvView::AddPicked, IsEditMode() ? 1 : 0);
}

// The handler's result tells whether the tool is finished: false keeps it, so the user can go on
// picking elements.
bool TTvView::AddPicked(TKrzyz* Tool) {
  CheckEditMode();
  TBlock& block = ActiveBlockOfView();
  // An unchecked cast: the handler fits only the pointer tool that InstallPicker sets up, whose
  // sight size gives the pick's tolerance.
  auto* pointer = static_cast<THintKrzyz*>(Tool);
  TRealPoint at;
  Tool->GetPoint(at);
  TSearch& s = Search();
  s.Reset();
  s.RestrictToActive = IsEditMode();
  TSearchHit hit;
  TSearchHitGuard cleanup(hit);
  // Executed directly and not through RunBlockSearch, because the hit is needed afterwards. A
  // cancel therefore leaves the handler as an exception and nothing is added.
  s.Execute(std::make_unique<TWskToBlock>(at, pointer->GetCelownikSize(), block), hit);
  // Only an element its sublayer holds can be a member (one read from a
  // file for the hit goes with the hit).
  if (hit.Sublayer == nullptr || hit.Object == nullptr || hit.Sublayer->IndexOfObject(hit.Object) < 0) return false;
  BlockManager().AddToActiveBlock(hit.Object, hit.Sublayer);
  return false;
}

void TTvView::CmdAddRectToBlock() {
  CheckEditMode();
  ActiveBlockOfView();
  auto tool = std::make_unique<TLWskRectKrzyz>(status_, [this](TKrzyz* Sender) { return AddRect(Sender); });
  tool->SetHint(kAreaHint);
  tool->Extra = IsEditMode() ? 1 : 0;
  SetKrzyz(std::move(tool));
}

// Turns two opposite corners, given in either order, into the centre and half sizes the window
// search takes. Corners (10, 40) and (30, 20) give the centre (20, 30) and the half sizes (10,
// 10). The result true ends the tool after one rectangle.
bool TTvView::AddRect(TKrzyz* Tool) {
  CheckEditMode();
  TBlock& block = ActiveBlockOfView();
  TRealPoint a;
  TRealPoint b;
  // The cast holds because CmdAddRectToBlock installs a rectangle tool, which is a latch tool.
  static_cast<TLatchKrzyz*>(Tool)->GetFirstSegment(a, b);
  const TRealPoint centre{(a.X + b.X) / 2, (a.Y + b.Y) / 2};
  const TRealPoint half{std::abs(a.X - b.X) / 2, std::abs(a.Y - b.Y) / 2};
  RunBlockSearch(std::make_unique<TWindowToBlock>(centre, half, block));
  BlockManager().ShowActiveBlock();
  return true;
}

void TTvView::CmdAddAreaToBlock(std::uint8_t Scope) {
  CheckEditMode();
  ActiveBlockOfView();
  auto tool = std::make_unique<TWskPunktKrzyz>(status_, [this](TKrzyz* Sender) { return AddArea(Sender); });
  tool->SetHint(kAddAreaHint);
  // The scope travels in the tool's Extra; AddArea reads it back from there when the point is
  // given.
  tool->Extra = Scope;
  SetKrzyz(std::move(tool));
}

bool TTvView::AddArea(TKrzyz* Tool) {
  CheckEditMode();
  TBlock& block = ActiveBlockOfView();
  TRealPoint at;
  Tool->GetPoint(at);
  const auto scope = static_cast<std::uint8_t>(Tool->Extra);
  // The boundary is looked for among lines, with no block to limit it; RemoveArea passes the block
  // instead, so that only members form the boundary.
  std::unique_ptr<TPolygon> area = ClosedAreaAt(at, kMaskLine, nullptr, scope, kAddAreaMessage);
  // An open (or cancelled) boundary adds nothing.
  if (!area || area->Status != TPolygon::kClosed) return false;
  area->AddToBlock(block);
  BlockManager().ShowActiveBlock();
  return false;
}

void TTvView::CmdAddPolygonToBlock() {
  CheckEditMode();
  TBlock& block = ActiveBlockOfView();
  // The search gets its own copy of the polygon, and the marker keeps the original. A missing
  // marker throws here, before the search starts.
  RunBlockSearch(std::make_unique<TInsidePolygonToBlock>(MarkerPolygon().Clone(), block));
  BlockManager().ShowActiveBlock();
}

void TTvView::CmdAddLayerToBlock() {
  CheckEditMode();
  // Checked before the filter window opens, so the user does not answer it in vain.
  TBlock& block = ActiveBlockOfView();
  // A cancelled filter window ends the command silently (EAbort).
  std::unique_ptr<TLayerFiltrI> filter = MakeLayerFiltrBlock();
  // The search holds only a reference to the filter, which must therefore live until
  // RunBlockSearch returns.
  RunBlockSearch(std::make_unique<TFiltrToBlock>(*filter, block));
  BlockManager().ShowActiveBlock();
}

// Finds the elements by their keys instead of walking the tree. Keys that lead to no element, and
// elements already in the block, are passed over without a message.
void TTvView::CmdAddObjectToBlock() {
  TBlock& block = ActiveBlockOfView();
  TObjectElements object;
  if (!ListActiveObjectElements(object.Keys, object.Node) || object.Node == nullptr) return;
  // Reached only when there are elements to look up; otherwise the current tool is left in place.
  ResetKrzyz();
  // Built once before the loop, so that each key costs a hash lookup and not a pass over the
  // member list.
  const std::unique_ptr<TBlockHash> members = block.BuildHash();
  for (const auto& [layer, record] : object.Keys) {
    TSearchHit hit;
    // A fresh hit and guard for each key: whatever one lookup loaded is released before the next.
    TSearchHitGuard cleanup(hit);
    object.Node->FindByRecordNumber(layer, record, hit);
    if (hit.Object == nullptr || hit.Sublayer == nullptr || members->Contains(hit.Object)) continue;
    // The same rule as in AddPicked: an element its sublayer does not hold would be gone once the
    // hit is cleaned up.
    if (hit.Sublayer->IndexOfObject(hit.Object) < 0) continue;
    block.AddMember(hit.Object, hit.Sublayer);
  }
  BlockManager().ShowActiveBlock();
}

// --- Removing ----------------------------------------------------------------------

void TTvView::CmdRemoveFromBlock() {
  ActiveBlockOfView();
  InstallPicker(kRemoveHint, &TTvView::RemovePicked, 0);
}

// Searches the block's members alone and not the layer tree, so an element outside the block
// cannot be hit even if it lies nearer. The search is a local one and needs its own cancel window
// and draw parameters.
bool TTvView::RemovePicked(TKrzyz* Tool) {
  TBlock& block = ActiveBlockOfView();
  auto* pointer = static_cast<THintKrzyz*>(Tool);
  TRealPoint at;
  Tool->GetPoint(at);
  TSubSetSearch search(at, pointer->GetCelownikSize(), kMaskBlock);
  TCancel cancel(kPickCancelDelay, kPickCancelCaption);
  search.Cancel = &cancel;
  search.DrawParams = GetCanvas()->CreateDrawParams();
  TSearchHitGuard cleanup(search.Hit);
  search.Check(block);
  if (!search.Found() || search.Hit.Object == nullptr) return false;
  BlockManager().RemoveFromActiveBlock(search.Hit.Object);
  // The last member gone, the tool has nothing left to pick.
  return block.Count() == 0;
}

void TTvView::CmdRemoveRectFromBlock() {
  ActiveBlockOfView();
  auto tool = std::make_unique<TLWskRectKrzyz>(status_, [this](TKrzyz* Sender) { return RemoveRect(Sender); });
  tool->SetHint(kAreaHint);
  SetKrzyz(std::move(tool));
}

bool TTvView::RemoveRect(TKrzyz* Tool) {
  // Only the check is wanted; the manager finds the active block by itself.
  ActiveBlockOfView();
  TRealPoint a;
  TRealPoint b;
  static_cast<TLatchKrzyz*>(Tool)->GetFirstSegment(a, b);
  const std::unique_ptr<TDrawParamsImp> params = GetCanvas()->CreateDrawParams();
  BlockManager().RemoveRectFromActiveBlock(a, b, params.get());
  return true;
}

void TTvView::CmdRemoveAreaFromBlock() {
  ActiveBlockOfView();
  auto tool = std::make_unique<TWskPunktKrzyz>(status_, [this](TKrzyz* Sender) { return RemoveArea(Sender); });
  tool->SetHint(kRemoveAreaHint);
  SetKrzyz(std::move(tool));
}

// The boundary must be closed by members of the block. A missing or open one removes nothing, and
// the tool stays for another point in either case.
bool TTvView::RemoveArea(TKrzyz* Tool) {
  TBlock& block = ActiveBlockOfView();
  TRealPoint at;
  Tool->GetPoint(at);
  std::unique_ptr<TPolygon> area =
      ClosedAreaAt(at, kMaskBlock, &block, TPolygon::kScopeSublayer, kRemoveAreaMessage);
  if (area && area->Status == TPolygon::kClosed) area->RemoveFromActiveBlock();
  return false;
}

void TTvView::CmdRemovePolygonFromBlock() {
  ActiveBlockOfView();
  BlockManager().RemovePolygonFromActiveBlock(MarkerPolygon());
}

void TTvView::CmdRemoveFilteredFromBlock() {
  ActiveBlockOfView();
  std::unique_ptr<TLayerFiltrI> filter = MakeLayerFiltrBlock();
  BlockManager().RemoveFilteredFromActiveBlock(*filter);
}

void TTvView::CmdRemoveObjectFromBlock() {
  ActiveBlockOfView();
  TObjectElements object;
  // An object without listed elements ends the command quietly, with the block unchanged.
  if (!ListActiveObjectElements(object.Keys, object.Node)) return;
  BlockManager().RemoveListFromActiveBlock(object.Keys);
}

// --- Reference points, members -------------------------------------------------

void TTvView::CmdBlockReferencePoint() {
  auto tool =
      std::make_unique<TLWskLineKrzyz>(status_, [this](TKrzyz* Sender) { return ReferencePointsEntered(Sender); });
  tool->SetHint(kReferenceHint);
  SetKrzyz(std::move(tool));
}

// Unlike the other handlers it raises nothing: with no active block of this view it just ends the
// tool, since the command installs the tool without checking for a block.
bool TTvView::ReferencePointsEntered(TKrzyz* Tool) {
  const TBlockManager* manager = ExistingBlockManager();
  TBlock* block = manager != nullptr ? manager->ActiveBlock() : nullptr;
  if (block == nullptr || block->View() != this) return true;
  // The segment's start and the point entered last, its end.
  TRealPoint before;
  TRealPoint last;
  static_cast<TLatchKrzyz*>(Tool)->GetFirstSegment(before, last);
  // The order is reversed on purpose: for a segment from (0, 0) to (50, 0) the first reference
  // point is (50, 0) and the second (0, 0).
  block->SetRefPoint1(last);
  block->SetRefPoint2(before);
  return true;
}

// No value means that there is no active block; an empty list means a block without members.
// Callers must tell the two apart.
std::optional<std::vector<TEGraphObj*>> TTvView::ActiveBlockMembers() const {
  const TBlockManager* manager = ExistingBlockManager();
  const TBlock* block = manager != nullptr ? manager->ActiveBlock() : nullptr;
  if (block == nullptr) return std::nullopt;
  return block->MemberList();
}
