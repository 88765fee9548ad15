// Closed areas: the chain of elements grown by leftmost turns (TPolygon),
// the junction search that offers the next element (TSearchNextArc), and the
// view's operations that find the closed area at a point.
#include "view/measure/closedarea.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <typeinfo>
#include <utility>

#include "drawing/realcanvas.h"
#include "foundation/errors.h"
#include "foundation/geometry/polygon.h"
#include "foundation/settings/settings.h"
#include "foundation/threads/cancel.h"
#include "layers/tree/layertree.h"
#include "layers/tree/searches.h"
#include "layers/tree/sublayer.h"
#include "objects/grobj.h"
#include "objects/kinds/circle.h"
#include "objects/kinds/layerline.h"
#include "objects/libraries/styledcanvas.h"
#include "view/blocks/blocks.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"

namespace {

constexpr double kFullTurn = 2.0 * std::numbers::pi;

// The sublayers whose objects can continue a chain.
constexpr std::uint32_t kJunctionMask = 0xD342;

// Twice the relative tolerance of the point equality (SameRealPoint).
constexpr double kJunctionSpan = 2e-14;

// The cancel window of the closed-area searches appears after 2 s.
constexpr std::uint32_t kAreaCancelDelay = 2000;

// The highlight index of the configured highlight colour 3.
constexpr std::uint32_t kHighlight3 = HighlightWord(3);

constexpr int kStartEnd = 1;
constexpr int kFarEnd = 2;

bool IsCircle(const TEGraphObj* Obj) { return dynamic_cast<const TOkrag*>(Obj) != nullptr; }

// Either object answers for an unowned copy of the other.
bool SameObject(const TEGraphObj* A, const TEGraphObj* B) { return A->IsSameObject(B) || B->IsSameObject(A); }

// P before Q: X first, then Y.
bool PointLess(const TRealPoint& P, const TRealPoint& Q) { return P.X < Q.X || (P.X == Q.X && P.Y < Q.Y); }

// The search for the next element at one junction: the candidates the
// node's object list preselects at the junction point, the one turning
// furthest to the left winning. The best angle is carried from node to node
// as the hit's distance. One object serves a whole chain (Restart).
class TSearchNextArc : public TDoSearch {
 public:
  TSearchNextArc(TEGraphObj* Obj, int Dir) : TDoSearch(Obj->GetPointN(Dir), TRealPoint{0, 0}) { Restart(Obj, Dir); }

  TEGraphObj* CurrentObj = nullptr;  // not owned
  std::int32_t Dir = kFarEnd;
  double BaseAngle = 0;
  double BestAngle = kFullTurn;

  void Restart(TEGraphObj* Obj, int NewDir) {
    // The hits are objects of the sublayers' lists (the chain keeps what it
    // takes): the old one is forgotten, not freed.
    Hit = TSearchHit{};
    CurrentObj = Obj;
    Dir = NewDir;
    Point = Obj->GetPointN(NewDir);
    // The rectangle spans the point equality's tolerance: an end that equals
    // the junction only within it (a ring computed with sines and cosines)
    // may lie just outside the point itself, and the list would not offer it.
    Tolerance = TRealPoint{std::fabs(Point.X) * kJunctionSpan, std::fabs(Point.Y) * kJunctionSpan};
    BaseAngle = Obj->GetDirectionAt(NewDir);
    BestAngle = kFullTurn;
  }

  void Search(TWarstwaOgolna& Node, TSearchHit& H) override {
    if ((Node.GetTypeMask() & kJunctionMask) == 0) {
      H.Sublayer = nullptr;
      return;
    }
    Node.SearchInRect(*this, H);
    if (H.Sublayer != nullptr) H.Distance = BestAngle;
  }

  bool Accept(TEGraphObj* Candidate) override {
    const int d = Candidate->EndPointIndex(Point);
    if (d == 0) return false;
    if (IsCircle(Candidate) || SameObject(Candidate, CurrentObj) || Candidate->IsZeroLength()) return false;
    double a = Candidate->GetDirectionAt(d) - BaseAngle;
    if (a < 0) a += kFullTurn;
    // Angle 0: the branch runs back along the current element (a copy of it).
    if (a <= 0 || a >= BestAngle) return false;
    BestAngle = a;
    return true;
  }
};

void DrawElements(const TPolygon& Polygon, TRealCanvas& Canvas, bool Highlighted) {
  TWarstwaOgolna* previous = nullptr;
  for (const auto& e : Polygon.Elements) {
    if (e->Sublayer != previous) {
      e->Sublayer->PrepareCanvas(Canvas);
      previous = e->Sublayer;
    }
    if (e->Obj->IsSimpleDraw()) Canvas.RestoreCanvasState();
    if (Highlighted) {
      THighlightScope scope(*e->Obj, kHighlight3);
      e->Obj->Draw(Canvas);
    } else {
      e->Obj->Draw(Canvas);
    }
  }
}

}  // namespace

// --- TPolygonElement ---------------------------------------------------------------

TPolygonElement::~TPolygonElement() { FreeGraphObj(Obj); }

TRealPoint TPolygonElement::FirstPoint() const { return Forward ? Obj->GetStartPoint() : Obj->GetEndPoint(); }

TRealPoint TPolygonElement::FarPoint() const { return Forward ? Obj->GetEndPoint() : Obj->GetStartPoint(); }

// --- TElementKeyList -----------------------------------------------------------------

std::int32_t TElementKeyList::AddKey(std::uint32_t Index, std::int32_t LayerNumber) {
  TPointerPair item;
  item.First = reinterpret_cast<void*>(static_cast<std::uintptr_t>(Index));
  item.Second = reinterpret_cast<void*>(static_cast<std::intptr_t>(LayerNumber));
  // Elements not stored yet all have index 0: equal keys stay.
  return AddSorted(item, true);
}

std::uint32_t TElementKeyList::IndexAt(std::int32_t I) const {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(GetItem(I).First));
}

std::int32_t TElementKeyList::LayerAt(std::int32_t I) const {
  return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(GetItem(I).Second));
}

bool TElementKeyList::Contains(std::uint32_t Index, std::int32_t LayerNumber) const {
  TPointerPair key;
  key.First = reinterpret_cast<void*>(static_cast<std::uintptr_t>(Index));
  key.Second = reinterpret_cast<void*>(static_cast<std::intptr_t>(LayerNumber));
  std::int32_t at = 0;
  return Find(&key, at);
}

// The key is the pair itself (the list passes its stored items and the
// caller's item by reference).
void* TElementKeyList::KeyOf(const TPointerPair& Item) const { return const_cast<TPointerPair*>(&Item); }

int TElementKeyList::Compare(void* Key1, void* Key2) const {
  const auto* a = static_cast<const TPointerPair*>(Key1);
  const auto* b = static_cast<const TPointerPair*>(Key2);
  const auto ia = reinterpret_cast<std::uintptr_t>(a->First);
  const auto ib = reinterpret_cast<std::uintptr_t>(b->First);
  if (ia != ib) return ia < ib ? -1 : 1;
  const auto la = reinterpret_cast<std::intptr_t>(a->Second);
  const auto lb = reinterpret_cast<std::intptr_t>(b->Second);
  if (la != lb) return la < lb ? -1 : 1;
  return 0;
}

// --- TPolygon ------------------------------------------------------------------------

TPolygon::TPolygon(const TSearchHit& Hit, TCancel* Cancel, std::uint8_t Scope, const TRealPoint* RayStart) {
  TEGraphObj* first = Hit.Object;
  TPodwarstwa* sublayer = Hit.Sublayer;
  if (first == nullptr || sublayer == nullptr) throw EInternalError("TPolygon.CreateT");
  SearchNode = sublayer;
  if (Scope == kScopeLayer) {
    if (sublayer->Owner == nullptr) throw EInternalError("TPolygon.CreateT");
    SearchNode = sublayer->Owner;
  } else if (Scope == kScopeTree) {
    while (SearchNode->Owner != nullptr) SearchNode = SearchNode->Owner;
  }

  StartPoint = first->GetStartPoint();
  // Travel runs from the smaller end to the larger; Dir names the end the
  // chain continues at.
  int firstDir = PointLess(first->GetEndPoint(), StartPoint) ? kStartEnd : kFarEnd;
  // An arc may pass the ray's crossing against the order of its ends (one
  // holding the top or bottom of its circle): it runs from P1 to P2
  // anticlockwise on the screen, so towards growing X where the crossing
  // lies right of its centre.
  if (const auto* arc = dynamic_cast<const TNELuk*>(first); arc != nullptr && RayStart != nullptr) {
    const double crossingY = RayStart->Y + Hit.Distance;
    const TRealPoint centre = arc->GetCentre();
    if (crossingY > centre.Y)
      firstDir = kFarEnd;
    else if (crossingY < centre.Y)
      firstDir = kStartEnd;
  }
  auto appendFirst = [&] { Elements.push_back(std::make_unique<TPolygonElement>(first, firstDir == kFarEnd, sublayer)); };

  if (IsCircle(first)) {
    appendFirst();
    Status = kClosed;
    return;
  }

  // The chain polls the cancel window itself, once a junction; its searches
  // of a junction's neighbours are short and poll nothing.
  TSearchNextArc search(first, firstDir);
  TEGraphObj* current = first;
  int dir = firstDir;
  for (;;) {
    if (Cancel != nullptr) {
      try {
        // Also serves the cancel window once it is shown.
        Cancel->CheckCanceled();
      } catch (const ECanceled&) {
        Status = kCanceled;
        return;
      }
    }
    search.Restart(current, dir);
    search.Check(*SearchNode);
    if (!search.Found()) {
      Status = kOpen;
      appendFirst();
      return;
    }
    TEGraphObj* candidate = search.Hit.Object;
    TPodwarstwa* candidateSublayer = search.Hit.Sublayer;
    const TRealPoint junction = current->GetPointN(dir);
    const int newDir = SameRealPoint(candidate->GetStartPoint(), junction) ? kFarEnd : kStartEnd;
    const bool closing = SameObject(candidate, first);
    if (closing && newDir != firstDir) {
      // The first element reached at the end travel left it by: the walk
      // goes back along it, around a face that holds it on both sides. That
      // is no contour; counted as a loop that misses the first element.
      Status = kLooped;
      appendFirst();
      return;
    }
    if (!closing) {
      for (const auto& e : Elements) {
        if (!SameObject(e->Obj, candidate)) continue;
        if (++e->Visits == 2) {
          Status = kLooped;
          appendFirst();
          return;
        }
        break;
      }
    }
    Elements.push_back(std::make_unique<TPolygonElement>(candidate, newDir == kFarEnd, candidateSublayer));
    if (closing) return;
    current = candidate;
    dir = newDir;
  }
}

TPolygon::~TPolygon() = default;

TElementEnds TPolygon::GetElementEnds(std::int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) throw EInternalError("TPolygon.GetElementEnds");
  const TPolygonElement& e = *Elements[static_cast<std::size_t>(Index)];
  return TElementEnds{e.FirstPoint(), e.FarPoint()};
}

double TPolygon::Area() const {
  if (Status != kClosed || Elements.empty()) return 0;
  const TRealPoint origin = Elements.front()->Obj->GetStartPoint();
  double sum = 0;
  for (const auto& e : Elements) sum += e->Obj->GetAreaTerm(e->Forward, origin);
  return sum;
}

double TPolygon::Perimeter() const {
  double sum = 0;
  for (const auto& e : Elements) sum += e->Obj->GetLength();
  return sum;
}

double TPolygon::SumOverElements(const TElementFunc& Func) const {
  double sum = 0;
  for (const auto& e : Elements) sum += Func(e->Obj->GetStartPoint(), e->Obj->GetEndPoint(), e->Obj->GetLength());
  return sum;
}

std::unique_ptr<TElementKeyList> TPolygon::ElementKeys() const {
  if (Status != kClosed) return nullptr;
  auto keys = std::make_unique<TElementKeyList>();
  keys->SetCapacity(GetCount());
  for (const auto& e : Elements) keys->AddKey(e->Obj->GetIndex(), e->Sublayer->GetLayerNumber());
  return keys;
}

TRealPoint TPolygon::VertexMean() const {
  if (Elements.empty()) return TRealPoint{0, 0};
  TRealPoint sum{0, 0};
  for (const auto& e : Elements) {
    const TRealPoint s = e->Obj->GetStartPoint();
    const TRealPoint f = e->Obj->GetEndPoint();
    sum.X += s.X + f.X;
    sum.Y += s.Y + f.Y;
  }
  const double n = static_cast<double>(Elements.size());
  return TRealPoint{sum.X * 0.5 / n, sum.Y * 0.5 / n};
}

std::unique_ptr<TRealPolygon> TPolygon::ToRealPolygon() const {
  if (Status != kClosed || GetCount() < 3) return nullptr;
  auto polygon = std::make_unique<TRealPolygon>();
  polygon->AddPoint(Elements.front()->FirstPoint());
  for (std::size_t i = 0; i + 1 < Elements.size(); ++i) polygon->AddPoint(Elements[i]->FarPoint());
  return polygon;
}

std::unique_ptr<TRealPointsList> TPolygon::OutlinePoints() const {
  if (Status != kClosed || Elements.empty()) return nullptr;
  auto points = std::make_unique<TRealPointsList>();
  // Each element appends from the current point to its far end; the last
  // far end is element 0's first point again (a circle closes itself).
  TRealPoint current = Elements.front()->FirstPoint();
  for (const auto& e : Elements) {
    TRealPoint far = current;
    e->Obj->AppendPathPoints(current, *points, far);
    current = far;
  }
  return points;
}

void TPolygon::Draw(TRealCanvas& Canvas) const { DrawElements(*this, Canvas, false); }

void TPolygon::DrawHighlighted(TRealCanvas& Canvas) const { DrawElements(*this, Canvas, true); }

void TPolygon::AddToBlock(TBlock& Block) const {
  std::unique_ptr<TBlockHash> members = Block.BuildHash();
  for (const auto& e : Elements) {
    if (members->Contains(e->Obj)) continue;
    auto* sublayer = dynamic_cast<TPodwarstwa*>(e->Sublayer);
    // AddMember itself refuses an element met twice in the chain.
    if (sublayer != nullptr) Block.AddMember(e->Obj, sublayer);
  }
}

void TPolygon::RemoveFromActiveBlock() const {
  TBlockManager& manager = BlockManager();
  for (const auto& e : Elements) {
    // Continuations come from the sublayers, not from the block: an element
    // that is no member (or one met twice) is passed over.
    TBlock* block = manager.ActiveBlock();
    if (block == nullptr) return;
    if (block->IndexOf(e->Obj) >= 0) manager.RemoveFromActiveBlock(e->Obj);
  }
}

// --- The view's closed areas -----------------------------------------------------

std::unique_ptr<TPolygon> TTvView::ClosedAreaAt(const TRealPoint& P, std::uint32_t Mask, TWarstwaOgolna* Node,
                                                std::uint8_t Scope, const std::string& Message) {
  TFieldSubSetSearch search(P, TRealPoint{0, 0}, Mask);
  TCancel cancel(kAreaCancelDelay, Message);
  search.Cancel = &cancel;
  search.DrawParams = GetCanvas()->CreateDrawParams();
  TWarstwaOgolna* start = Node;
  if (start == nullptr) start = Root();
  search.Check(*start);
  if (!search.Found()) return nullptr;
  std::unique_ptr<TPolygon> polygon;
  try {
    polygon = std::make_unique<TPolygon>(search.Hit, &cancel, Scope, &P);
  } catch (...) {
    search.ClearResult();
    throw;
  }
  // An object that only the hit held now belongs to the chain when the
  // chain took it.
  const bool held = std::any_of(polygon->Elements.begin(), polygon->Elements.end(),
                                [&](const auto& e) { return e->Obj == search.Hit.Object; });
  if (held)
    search.Hit = TSearchHit{};
  else
    search.ClearResult();
  return polygon;
}

std::unique_ptr<TPolygon> TTvView::FindClosedArea(const TRealPoint& P, std::uint32_t Mask, bool UseViewScope,
                                                  const std::string& Message) {
  const std::uint8_t scope = UseViewScope ? AreaScope : TPolygon::kScopeSublayer;
  TWarstwaOgolna* node = nullptr;
  // The view's settings group (its own copy when it has one, else the
  // program's) says whether area measuring keeps to the active sublayer.
  const auto* cfg = dynamic_cast<const TTvViewCfg*>(LocalConfig()->FindGroup(typeid(TTvViewCfg)));
  const bool onActive = cfg != nullptr ? cfg->AreaOnActive : TvViewCfg().AreaOnActive;
  if (onActive && IsEditMode() && (Mask & kMaskOtherKinds) == 0) node = ActiveLine;
  return ClosedAreaAt(P, Mask, node, scope, Message);
}

std::unique_ptr<TRealPointsList> TTvView::ClosedAreaOutline(const TRealPoint& P, const std::string& Message,
                                                            std::uint8_t Scope) {
  std::unique_ptr<TPolygon> polygon = ClosedAreaAt(P, kMaskLine, nullptr, Scope, Message);
  if (!polygon) return nullptr;
  return polygon->OutlinePoints();
}
