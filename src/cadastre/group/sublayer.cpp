#include "cadastre/group/sublayer.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsdraw.h"
#include "cadastre/group/lotsindex.h"
#include "cadastre/group/lotsview.h"
#include "cadbase/database.h"
#include "cadbase/files/basetexts.h"
#include "cadbase/services/lotmodel.h"
#include "drawing/drawparams.h"
#include "foundation/errors.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/treehost.h"
#include "objects/kinds/point.h"
#include "objects/kinds/styledlines.h"
#include "objects/kinds/symbol.h"
#include "objects/kinds/texts.h"
#include "objects/layerobjects.h"
#include "objects/libraries/linestylelib.h"
#include "platform/gui/controls/controls_grids.h"
#include "shell/config/config.h"

// The helpers live in a namespace of their own: the folder is built in
// unity batches, where another file's anonymous helpers share the scope.
namespace lotsub {
namespace {

// The distance a nearest search starts from.
constexpr double kNoHit = 1.7e308;
// Set in the type mask of a nearest search's hit.
constexpr std::uint32_t kNearestHitBit = 0x40000000;
// The area search's ray starts this far to the right of the search point,
// so that a point on a vertical connection is decided the same way every
// time.
constexpr double kRayShift = 0.000123456;
// A label's strokes stay within this many text heights per character (plus
// two) of its position, whatever its justification, slant and underline.
constexpr double kLabelReachPerChar = 3.0;
// The shown text of a number has at most this many bytes per byte of the
// number (a slash replaced by a character of up to four bytes).
constexpr std::size_t kShownBytesPerByte = 4;

// Frees an object of a search unless something took it meanwhile (an
// Accept that put it into a block, say).
struct TFreeGraphObj {
  void operator()(TEGraphObj* Obj) const { FreeGraphObj(Obj); }
};
using TObjPtr = std::unique_ptr<TEGraphObj, TFreeGraphObj>;

// The best candidate of a nearest search and the sublayer kind it belongs to.
struct TNearest {
  TObjPtr Object;
  double Distance = kNoHit;
  int Kind = 0;

  void Take(TObjPtr Obj, double D, int K) {
    Object = std::move(Obj);
    Distance = D;
    Kind = K;
  }
};

bool IsControlPoint(const TLotsDB& Group, const TMPointG& P) {
  const TControlClass* entry = ControlEntry(Group, P.Feature);
  return entry != nullptr && IsControlClass(entry->Class);
}

// The loaded point at Index, none outside the list.
const TMPointG* PointAt(const TObjList& Points, std::int32_t Index) {
  if (Index < 0 || Index >= Points.Count()) return nullptr;
  return Points.ItemAs<TMPointG>(Index);
}

// The colour slot and the italic flag of a sublayer kind (-1: none).
int SlotOf(int Kind) {
  switch (Kind) {
    case kSubPoints:
    case kSubStabilised: return kSlotPoints;
    case kSubPointNumbers:
    case kSubControlNumbers: return kSlotPointNumbers;
    case kSubConnections: return kSlotConnections;
    default: return kSlotLotNumbers;
  }
}

int ItalicOf(int Kind) {
  switch (Kind) {
    case kSubPointNumbers: return kItalicPointNumbers;
    case kSubControlNumbers: return kItalicControlNumbers;
    case kSubLotNumbers: return kItalicLotNumbers;
    default: return -1;
  }
}

// --- The passes of the nearest search ---------------------------------------------
//
// Each pass walks the candidates its index gives for the search (ascending
// list order, every item that could pass the pass's own tests among them)
// instead of the whole list, so that it decides as a walk over the whole
// list would, the first of equally near items included.

// The items of Kind's index whose box may meet R, into Out.
void Candidates(const TLotsDB& Group, TLotsIndexKind Kind, const TRealRect& R, std::vector<std::int32_t>& Out) {
  Group.SearchIndex(Kind).Boxes.Query(R, Out);
}

// The rectangle around the search point that the position of a number (or
// the box of the number and the point its leader leads to) meets whenever
// NearLabel may answer true for a number of at most Longest bytes drawn
// Height high.
TRealRect LabelQuery(const TDoSearch& S, std::size_t Longest, double Height) {
  const double chars = static_cast<double>(Longest) * static_cast<double>(kShownBytesPerByte);
  const double reach = std::fabs((chars + 2.0) * kLabelReachPerChar * Height);
  const double rx = reach + std::fabs(S.Tolerance.X);
  const double ry = reach + std::fabs(S.Tolerance.Y);
  return TRealRect{S.Point.X - rx, S.Point.Y - ry, S.Point.X + rx, S.Point.Y + ry};
}

// Every loaded point in the tolerance rectangle, nearest first taken: a
// symbol of its control class or a point object. A stabilised point belongs
// to the stabilised-points sublayer and is taken while those are shown, any
// other point to the searching sublayer while points are shown.
void PointPass(const TLotsDB& Group, TDoSearch& S, int ThisKind, TNearest& Best) {
  const TObjList* points = Group.LoadedPoints();
  if (points == nullptr) return;
  const TRealRect rect = S.SearchRect();
  std::vector<std::int32_t> candidates;
  Candidates(Group, TLotsIndexKind::Points, rect, candidates);
  for (const std::int32_t i : candidates) {
    if (i >= points->Count()) continue;
    const auto& p = *points->ItemAs<TMPointG>(i);
    const TRealPoint at{p.X, p.Y};
    if (!RealRectContainsPoint(rect, at)) continue;
    const double d = std::hypot(p.X - S.Point.X, p.Y - S.Point.Y);
    if (!(d < Best.Distance)) continue;
    const TControlClass* entry = ControlEntry(Group, p.Feature);
    TObjPtr obj(entry != nullptr && entry->Symbol != nullptr
                    ? static_cast<TEGraphObj*>(new TGrSymbol(at, entry->Symbol))
                    : static_cast<TEGraphObj*>(new TPunkt(at)));
    if (!S.Accept(obj.get())) continue;
    const bool stabilised = p.Stabilised != 0;
    if (!Group.Shown(stabilised ? kSubStabilised : kSubPoints)) continue;
    Best.Take(std::move(obj), d, stabilised ? kSubStabilised : ThisKind);
  }
}

// Whether the search point may touch the label of a number of NumberBytes
// bytes at Position drawn Height high, or its leader to Reference: a
// generous box, so that the shown text is made and hit-tested only for the
// labels near the point.
bool NearLabel(const TDoSearch& S, const TRealPoint& Position, std::size_t NumberBytes, double Height,
               bool HasReference, const TRealPoint& Reference) {
  const double chars = static_cast<double>(NumberBytes * kShownBytesPerByte);
  const double reach = (chars + 2.0) * kLabelReachPerChar * Height;
  TRealRect box = RealRect(Position.X - reach, Position.Y - reach, Position.X + reach, Position.Y + reach);
  if (HasReference) box = UnionRealRect(box, RealRect(Reference.X, Reference.Y, Reference.X, Reference.Y));
  InflateRealRect(box, std::fabs(S.Tolerance.X), std::fabs(S.Tolerance.Y));
  return RealRectContainsPoint(box, S.Point);
}

// The search's draw parameters as the numbers are drawn with: Height, the
// settings' slant and the text proportions of the group kind.
std::unique_ptr<TSimpleDrawParams> NumberParams(const TDoSearch& S, double Height, bool Italic,
                                                const TFourReals& Factors) {
  std::unique_ptr<TSimpleDrawParams> params = CopyDrawParams(S.DrawParams.get());
  params->SetSize(Height);
  params->SetItalic(Italic);
  params->ScaleAnchors = Factors;
  return params;
}

// A number label at Position; with a leader to Reference a text with a
// reference point. Hit-tested with Params; on a hit nearer than Best its
// object is made and offered to the search. Null when nothing is to be
// taken.
TObjPtr LabelCandidate(TDoSearch& S, const TSimpleDrawParams& Params, double Height, const std::string& Text,
                       const TRealPoint& Position, std::int8_t Justification, bool Underline,
                       const TRealPoint& Reference, double Best, double& D) {
  const bool leader = Justification < 0;
  const std::uint8_t justification = JustificationOf(Justification);
  if (!TextHitTest(Text, Position, justification, Underline, leader, Reference, S.Point, S.Tolerance, Params, D))
    return nullptr;
  if (!(D < Best)) return nullptr;
  TObjPtr obj(leader ? static_cast<TEGraphObj*>(
                           new TWysKatOdnNapis(Position, Text, Height, justification, Underline, 0.0f, Reference))
                     : static_cast<TEGraphObj*>(new TWysNapis(Position, Text, Height, justification, Underline)));
  if (!S.Accept(obj.get())) return nullptr;
  return obj;
}

// What a number search sets up once: the search's draw parameters at the
// numbers' height, slant and proportions, the reach of a label per
// character, and the candidates its index gives for the search rectangle
// widened by the longest number's reach.
struct TLabelScan {
  TLabelScan(const TLotsDB& Group, const TDoSearch& S, double H, const TFourReals& Factors, TLotsIndexKind Kind)
      : Height(H), Params(NumberParams(S, H, Group.Settings().ItalicNumbers, Factors)),
        Reach(std::fmax(Params->GetSize(), H)) {
    const TLotsIndex& index = Group.SearchIndex(Kind);
    index.Boxes.Query(LabelQuery(S, index.LongestNumber, Reach), Candidates);
  }

  double Height;
  std::unique_ptr<TSimpleDrawParams> Params;
  double Reach;
  std::vector<std::int32_t> Candidates;
};

// Every loaded point's number label. The number of a control point (class
// 1 to 4) belongs to the control-number sublayer and is taken while either
// number aspect is shown; any other to the searching sublayer while point
// numbers are shown.
void PointNumberPass(const TLotsDB& Group, TDoSearch& S, int ThisKind, TNearest& Best) {
  const TObjList* points = Group.LoadedPoints();
  if (points == nullptr) return;
  const TConfig& s = Group.Settings();
  const TLabelScan scan(Group, S, s.PointNumberHeight,
                        Group.Kind() == kLotsContours ? s.ContourPointNumberFactors : s.PointNumberFactors,
                        TLotsIndexKind::PointNumbers);
  std::string text;
  for (const std::int32_t i : scan.Candidates) {
    if (i >= points->Count()) continue;
    const auto& p = *points->ItemAs<TMPointG>(i);
    const TRealPoint at{p.NumberX, p.NumberY};
    const TRealPoint target{p.X, p.Y};
    if (!NearLabel(S, at, p.Number.size(), scan.Reach, p.Justification < 0, target)) continue;
    text.clear();
    PointDisplayName(Group, p.Number, text);
    double d = 0;
    TObjPtr obj = LabelCandidate(S, *scan.Params, scan.Height, text, at, p.Justification,
                                 UnderlineNumber(Group, p.Feature, p.Justification), target, Best.Distance, d);
    if (!obj) continue;
    if (IsControlPoint(Group, p)) {
      if (Group.Shown(kSubPointNumbers) || Group.Shown(kSubControlNumbers))
        Best.Take(std::move(obj), d, kSubControlNumbers);
    } else if (Group.Shown(kSubPointNumbers)) {
      Best.Take(std::move(obj), d, ThisKind);
    }
  }
}

// Every loaded parcel of state 0 or 1: its number label, underlined with a
// leader to the parcel point when its justification byte is negative.
void LotNumberPass(const TLotsDB& Group, TDoSearch& S, TNearest& Best) {
  const TObjList* lots = Group.LoadedLots();
  if (lots == nullptr) return;
  const TConfig& s = Group.Settings();
  const TLabelScan scan(Group, S, s.ParcelNumberHeight,
                        Group.Kind() == kLotsContours ? s.ContourNumberFactors : s.ParcelNumberFactors,
                        TLotsIndexKind::LotNumbers);
  std::string text;
  for (const std::int32_t i : scan.Candidates) {
    if (i >= lots->Count()) continue;
    const auto& lot = *lots->ItemAs<TMLot>(i);
    if (lot.State != 0 && lot.State != 1) continue;
    const TRealPoint at{lot.NumberX, lot.NumberY};
    const TRealPoint target{lot.X, lot.Y};
    const bool leader = lot.Justification < 0;
    if (!NearLabel(S, at, lot.Number.size(), scan.Reach, leader, target)) continue;
    text.clear();
    LotDisplayName(Group, lot.Number, text);
    double d = 0;
    TObjPtr obj =
        LabelCandidate(S, *scan.Params, scan.Height, text, at, lot.Justification, leader, target, Best.Distance, d);
    if (obj) Best.Take(std::move(obj), d, kSubLotNumbers);
  }
}

// The distance from P to the infinite line through A and B.
double LineDistance(const TRealPoint& P, const TRealPoint& A, const TRealPoint& B) {
  if (A.Y == B.Y) return std::fabs(P.Y - A.Y);
  const double a = (A.X - B.X) / (B.Y - A.Y);
  return std::fabs(a * P.Y + P.X - a * A.Y - A.X) / std::sqrt(a * a + 1);
}

// Connection states the nearest search picks.
bool PickableState(std::uint8_t State) {
  using namespace editstate;
  return State == kOrdinary || State == kEdited || State == kEditedSame || State == kBorder || State == kNew;
}

// Connection states the area and matching searches offer.
bool BoundaryState(std::uint8_t State) {
  using namespace editstate;
  return State == kEdited || State == kEditedSame || State == kBorder || State == kBorderSame || State == kNew ||
         State > kRemoved;
}

// A special line from the first to the second end point in the group's
// connection style.
std::unique_ptr<TLiniaSpecjalna> ConnectionLine(const TLotsDB& Group, const TMPointG& A, const TMPointG& B) {
  return std::make_unique<TLiniaSpecjalna>(TRealPoint{A.X, A.Y}, TRealPoint{B.X, B.Y}, Group.LineStyle(),
                                           Group.Settings().LineScale);
}

// Every pickable connection that reaches into the tolerance rectangle, by
// its distance to the search point's line; in an adjacency analysis the
// connections between two loaded parcels are left out.
void ConnectionPass(const TLotsDB& Group, TDoSearch& S, TNearest& Best) {
  const TObjList* connections = Group.LoadedConnections();
  const TObjList* points = Group.LoadedPoints();
  if (connections == nullptr || points == nullptr) return;
  const TRealRect rect = S.SearchRect();
  const bool analysis = Group.Analysis();
  std::vector<std::int32_t> candidates;
  Candidates(Group, TLotsIndexKind::Connections, rect, candidates);
  for (const std::int32_t i : candidates) {
    if (i >= connections->Count()) continue;
    const auto& c = *connections->ItemAs<TMConnection>(i);
    if (analysis && c.Users() == 2) continue;
    if (!PickableState(c.State())) continue;
    const TMPointG* a = PointAt(*points, c.PointLo);
    const TMPointG* b = PointAt(*points, c.PointHi);
    if (a == nullptr || b == nullptr) continue;
    TRealPoint p1{a->X, a->Y};
    TRealPoint p2{b->X, b->Y};
    if (!ClipRealSegment(p1, p2, rect)) continue;
    const double d = LineDistance(S.Point, TRealPoint{a->X, a->Y}, TRealPoint{b->X, b->Y});
    if (!(d < Best.Distance)) continue;
    TObjPtr obj(ConnectionLine(Group, *a, *b).release());
    if (!S.Accept(obj.get())) continue;
    Best.Take(std::move(obj), d, kSubConnections);
  }
}

// The colour a connection of State shows in a hit, when it has one of its
// own: by its colour entry, or the settings' colour of edited, boundary or
// new connections.
bool ConnectionColour(const TLotsDB& Group, const TMConnection& C, std::uint32_t& Colour) {
  const TConfig& s = Group.Settings();
  switch (C.State()) {
    case 1: Colour = Group.Colours().GetColor(C.Colour); return true;
    case 2:
    case 3: Colour = s.EditedConnectionColour; return true;
    case 4:
    case 5: Colour = s.BoundaryConnectionColour; return true;
    case 8: Colour = s.NewConnectionColour; return true;
    default: return false;
  }
}

// Index and colour of the connection at Index given to a hit's line.
void MarkConnection(const TLotsDB& Group, const TMConnection& C, std::int32_t Index, TEGraphObj& Line) {
  Line.SetIndex(static_cast<std::uint32_t>(Index));
  std::uint32_t colour = 0;
  if (ConnectionColour(Group, C, colour)) Line.SetKolor(colour);
}

// Stands for a parcel sublayer in search hits: no objects, no file, no
// owner, read-only. Whatever would change it is refused.
class TLotHitSublayer final : public TPodwarstwa {
 public:
  explicit TLotHitSublayer(TLotSubLayer& ANode) : TPodwarstwa(nullptr, nullptr, 0, nullptr), Node(ANode) {
    SetFlag(kNodeLoaded | kNodeVisible | kNodeShown | kNodeReadOnly);
    Name = ANode.Name;
  }

  TLotSubLayer& Node;

  std::uint32_t GetTypeMask() override { return Node.GetTypeMask(); }
  // A closed area found on the node grows from its hit's sublayer: the
  // junction searches reach the node's objects.
  void SearchInRect(TDoSearch& S, TSearchHit& Hit) override { Node.SearchInRect(S, Hit); }
  std::string GetDescription() override {
    return (Node.Owner != nullptr ? Node.Owner->Name : std::string()) + " (" + Node.Name + ")";
  }
  void AddObject(TEGraphObj*) override { Refuse(); }
  void ReplaceAtIndex(int, TEGraphObj*) override { Refuse(); }
  std::unique_ptr<TEGraphObj> CreateObjectFromRecord(const ObjectSaveRecord&) override { Refuse(); }
  std::unique_ptr<TEGraphObj> CreateNewObject(const TEGraphObj&) override { Refuse(); }
  void ConfigureNewObjectTool(TNewObjectToolI&) override { Refuse(); }

 private:
  [[noreturn]] static void Refuse() {
    throw EInternalError("TLotSubLayer: podwarstwa działek nie przechowuje obiektów");
  }
};

}  // namespace
}  // namespace lotsub

// --- TLotSubLayer ---------------------------------------------------------------------

TLotSubLayer::TLotSubLayer(std::string AName, int AKind) : kind_(AKind) {
  if (AKind < kSubPoints || AKind > kSubLotNumbers)
    throw EInternalError("TLotSubLayer.Create: nieznany rodzaj podwarstwy " + std::to_string(AKind));
  Name = std::move(AName);
  hitSublayer_ = std::make_unique<lotsub::TLotHitSublayer>(*this);
}

TLotSubLayer::~TLotSubLayer() = default;

TLotsDB* TLotSubLayer::OwnerGroup() const { return dynamic_cast<TLotsDB*>(Owner); }

TLotsDB& TLotSubLayer::Group() const {
  TLotsDB* group = OwnerGroup();
  if (group == nullptr) throw EInternalError("TLotSubLayer: podwarstwa bez grupy działek");
  return *group;
}

TPodwarstwa* TLotSubLayer::HitSublayer() const { return hitSublayer_.get(); }

TLotSubLayer* TLotSubLayer::OfHitSublayer(const TPodwarstwa* Sublayer) {
  const auto* hit = dynamic_cast<const lotsub::TLotHitSublayer*>(Sublayer);
  return hit != nullptr ? &hit->Node : nullptr;
}

TLotSubLayer& TLotSubLayer::SiblingOfKind(TLotsDB& G, int AKind) {
  if (AKind == kind_) return *this;
  for (int i = 0; i < G.GetCount(); ++i) {
    auto* sub = dynamic_cast<TLotSubLayer*>(G.GetItem(i));
    if (sub != nullptr && sub->Kind() == AKind) return *sub;
  }
  return *this;
}

TRealRect TLotSubLayer::GetObszar() { return TRealRect{0, 0, 0, 0}; }

bool TLotSubLayer::IsVisible() const {
  const TLotsDB* g = OwnerGroup();
  return g != nullptr && g->Shown(kind_);
}

void TLotSubLayer::SetVisible(bool B) {
  TLotsDB* g = OwnerGroup();
  if (g == nullptr) return;
  const bool changed = g->SetShown(kind_, B);
  if (g->Kind() == kLotsContours) {
    // A contours group has no stabilised-points and no control-number
    // sublayer: their flags follow the points and the point numbers.
    if (kind_ == kSubPoints) g->SetShown(kSubStabilised, B);
    if (kind_ == kSubPointNumbers) g->SetShown(kSubControlNumbers, B);
    g->View().SyncContourButtons(kind_);
  } else {
    g->View().SyncLotDisplayButtons(kind_);
  }
  if (changed && Owner != nullptr) Owner->ChildStateChanged(B, true);
}

void TLotSubLayer::SetVisibleAll(bool B) { SetVisible(B); }

bool TLotSubLayer::IsLoaded() const {
  const TLotsDB* g = OwnerGroup();
  return g != nullptr && g->IsLoaded();
}

std::uint32_t TLotSubLayer::GetColor() const {
  const TLotsDB* g = OwnerGroup();
  return g != nullptr ? g->SlotColour(lotsub::SlotOf(kind_)) : 0;
}

void TLotSubLayer::Draw(TRealCanvas& Canvas) {
  TLotsDB* g = OwnerGroup();
  if (g == nullptr) return;
  bool run = false;
  {
    std::shared_lock lock(g->Lock());
    switch (kind_) {
      case kSubPoints:
      case kSubStabilised: run = g->Shown(kSubPoints) || g->Shown(kSubStabilised); break;
      case kSubPointNumbers:
      case kSubControlNumbers: run = g->Shown(kSubPointNumbers) || g->Shown(kSubControlNumbers); break;
      default: run = g->Shown(kind_); break;
    }
  }
  // The passes take the lock themselves; the two shared by a pair of
  // sublayers run once per walk through the group's draw marks.
  if (!run) return;
  switch (kind_) {
    case kSubPoints:
    case kSubStabilised: DrawPoints(*g, Canvas); break;
    case kSubPointNumbers:
    case kSubControlNumbers: DrawPointNumbers(*g, Canvas); break;
    case kSubConnections: DrawConnections(*g, Canvas); break;
    default: DrawLotNumbers(*g, Canvas); break;
  }
}

platform::TTreeNode* TLotSubLayer::AddTreeNode(platform::TTreeView& Items, platform::TTreeNode* Parent) {
  // The item's data is the node as a TWarstwaOgolna.
  TWarstwaOgolna* self = this;
  platform::TTreeNode* item = Items.AddChild(Parent, Name, self);
  NodeState.AttachTreeNode(item);
  return item;
}

void TLotSubLayer::ShowInfo(TLayerInfo& Panel) {
  const TLotsDB* g = OwnerGroup();
  if (g == nullptr) return;
  switch (kind_) {
    case kSubConnections:
      Panel.Page = TLayerInfo::TPage::LotConnections;
      Panel.SampleColour = g->SlotColour(kSlotConnections);
      Panel.SampleStyle = g->LineStyle();
      Panel.StyleName = g->LineStyleName();
      Panel.SampleWidth = g->Thick() ? 3 : 1;
      Panel.WidthMode = g->Thick() ? 2 : 1;
      break;
    case kSubPoints:
    case kSubStabilised:
      Panel.Page = TLayerInfo::TPage::LotPoints;
      Panel.SampleColour = g->SlotColour(kSlotPoints);
      break;
    default:
      Panel.Page = TLayerInfo::TPage::LotTexts;
      Panel.FontColour = g->SlotColour(lotsub::SlotOf(kind_));
      Panel.Italic = g->Italic(lotsub::ItalicOf(kind_));
      break;
  }
}

int TLotSubLayer::GetImageIndex() const {
  const TLotsDB* g = OwnerGroup();
  if (g == nullptr) return LotsImageIndex(false, false, true);
  return LotsImageIndex(g->Shown(kind_), g->IsLoaded(), g->Kind() == kLotsMain || g->Kind() == kLotsExtra);
}

std::uint32_t TLotSubLayer::GetTypeMask() { return 256u << kind_; }

std::uint32_t TLotSubLayer::GetTypeMaskEx() {
  std::uint32_t mask = GetTypeMask();
  if (GetStateBit0()) mask |= kMaskTicked;
  return mask;
}

void TLotSubLayer::Unload() { Group().Unload(); }

void TLotSubLayer::Load(TWarQuery* Filter, TCancel* Cancel) { Group().Load(Filter, Cancel); }

void TLotSubLayer::LoadInWindow(const TRealRect& Window, TCancel* Cancel) { Group().LoadInWindow(Window, Cancel); }

void TLotSubLayer::NearestSearch(TDoSearch& S, TSearchHit& Hit, bool WithConnections) {
  Hit.Sublayer = nullptr;
  Hit.Object = nullptr;
  TLotsDB* g = OwnerGroup();
  if (g == nullptr) return;
  lotsub::TNearest best;
  {
    std::shared_lock lock(g->Lock());
    if (!g->Shown(kind_)) return;
    // Points and point numbers cover every point and every number: their
    // pair is searched only while they are hidden.
    if (kind_ == kSubStabilised && g->Shown(kSubPoints)) return;
    if (kind_ == kSubControlNumbers && g->Shown(kSubPointNumbers)) return;
    switch (kind_) {
      case kSubPoints:
      case kSubStabilised: lotsub::PointPass(*g, S, kind_, best); break;
      case kSubPointNumbers:
      case kSubControlNumbers: lotsub::PointNumberPass(*g, S, kind_, best); break;
      case kSubLotNumbers:
        if (!g->Analysis()) lotsub::LotNumberPass(*g, S, best);
        break;
      default:
        if (WithConnections) lotsub::ConnectionPass(*g, S, best);
        break;
    }
  }
  if (!best.Object) return;
  TLotSubLayer& named = SiblingOfKind(*g, best.Kind);
  auto& stand = *named.hitSublayer_;
  stand.Name = named.Name;
  stand.Colour = named.GetColor();
  Hit.Object = best.Object.release();
  Hit.Sublayer = &stand;
  Hit.Distance = best.Distance;
  Hit.TypeMask = GetTypeMask() | lotsub::kNearestHitBit;
}

void TLotSubLayer::Search(TDoSearch& S, TSearchHit& Hit) { NearestSearch(S, Hit, true); }

void TLotSubLayer::SearchPoint(TDoSearch& S, TSearchHit& Hit) { NearestSearch(S, Hit, false); }

void TLotSubLayer::SearchField(TDoSearch& S, TSearchHit& Hit) {
  Hit.Sublayer = nullptr;
  Hit.Object = nullptr;
  TLotsDB* g = OwnerGroup();
  if (kind_ != kSubConnections || g == nullptr) return;
  double best = S.Hit.Distance;
  lotsub::TObjPtr found;
  {
    std::shared_lock lock(g->Lock());
    if (!g->Shown(kind_)) return;
    const TObjList* connections = g->LoadedConnections();
    const TObjList* points = g->LoadedPoints();
    if (connections == nullptr || points == nullptr) return;
    // The ray runs up the Y axis from the shifted search point; the first of
    // equally near crossings keeps the hit.
    const double sx = S.Point.X + lotsub::kRayShift;
    const double sy = S.Point.Y;
    std::int32_t winner = -1;
    // Only a connection whose box reaches the ray between the start and
    // the search's distance can be met (a distance without bound, or NaN,
    // asks for every connection).
    std::vector<std::int32_t> candidates;
    lotsub::Candidates(*g, TLotsIndexKind::Connections, TRealRect{sx, sy, sx, sy + best}, candidates);
    for (const std::int32_t i : candidates) {
      if (i >= connections->Count()) continue;
      const auto& c = *connections->ItemAs<TMConnection>(i);
      if (!lotsub::BoundaryState(c.State())) continue;
      const TMPointG* a = lotsub::PointAt(*points, c.PointLo);
      const TMPointG* b = lotsub::PointAt(*points, c.PointHi);
      if (a == nullptr || b == nullptr) continue;
      const double x1 = a->X - sx;
      const double y1 = a->Y - sy;
      const double x2 = b->X - sx;
      const double y2 = b->Y - sy;
      if (x1 == x2) continue;
      if (!((x1 <= 0 && x2 >= 0) || (x1 >= 0 && x2 <= 0))) continue;
      const double t = (y2 * x1 - y1 * x2) / (x1 - x2);
      if (t >= 0 && t < best) {
        best = t;
        winner = i;
      }
    }
    if (winner < 0) return;
    const auto& c = *connections->ItemAs<TMConnection>(winner);
    const TMPointG& a = *lotsub::PointAt(*points, c.PointLo);
    const TMPointG& b = *lotsub::PointAt(*points, c.PointHi);
    found.reset(lotsub::ConnectionLine(*g, a, b).release());
    lotsub::MarkConnection(*g, c, winner, *found);
  }
  if (!S.Accept(found.get())) return;
  Hit.Object = found.release();
  Hit.Sublayer = hitSublayer_.get();
  Hit.Distance = best;
  Hit.TypeMask = GetTypeMask();
}

void TLotSubLayer::SearchMatching(TDoSearch& S, TSearchHit& Hit) {
  Hit.Sublayer = nullptr;
  Hit.Object = nullptr;
  TLotsDB* g = OwnerGroup();
  if (kind_ != kSubConnections || g == nullptr) return;
  lotsub::TObjPtr found;
  {
    std::shared_lock lock(g->Lock());
    if (!g->Shown(kind_)) return;
    const TObjList* connections = g->LoadedConnections();
    const TObjList* points = g->LoadedPoints();
    if (connections == nullptr || points == nullptr) return;
    const TLine* style = g->LineStyle();
    const double scale = g->Settings().LineScale;
    // One work line offered for every connection; only the ones taken are
    // copied.
    auto work = std::make_unique<TLiniaSpecjalna>();
    for (std::int32_t i = 0; i < connections->Count(); ++i) {
      const auto& c = *connections->ItemAs<TMConnection>(i);
      if (!lotsub::BoundaryState(c.State())) continue;
      const TMPointG* a = lotsub::PointAt(*points, c.PointLo);
      const TMPointG* b = lotsub::PointAt(*points, c.PointHi);
      if (a == nullptr || b == nullptr) continue;
      work->P1 = TRealPoint{a->X, a->Y};
      work->P2 = TRealPoint{b->X, b->Y};
      work->Style.InitStyle(style, scale, 0);
      work->SetIndex(static_cast<std::uint32_t>(i));
      const bool taken = S.Accept(work.get());
      // A search that kept the work line itself owns it from here; the
      // next connections get a line of their own.
      if (!work->IsUnowned()) {
        (void)work.release();
        work = std::make_unique<TLiniaSpecjalna>();
      }
      if (!taken) continue;
      found.reset(lotsub::ConnectionLine(*g, *a, *b).release());
      lotsub::MarkConnection(*g, c, i, *found);
    }
  }
  if (!found) return;
  Hit.Object = found.release();
  Hit.Sublayer = hitSublayer_.get();
  Hit.TypeMask = GetTypeMask();
}

std::string TLotSubLayer::GetSortName() const {
  switch (kind_) {
    case kSubConnections: return "1";
    case kSubLotNumbers: return "2";
    case kSubPoints: return "3";
    case kSubStabilised: return "4";
    case kSubPointNumbers: return "5";
    default: return "6";
  }
}

bool TLotSubLayer::RestoreOriginal() {
  TLotsDB& g = Group();
  const TLotsKindDefaults d = LotsKindDefaults(g.Settings(), g.Kind());
  const int slot = lotsub::SlotOf(kind_);
  // The slot goes back to its entry of the creation and that entry to the
  // default colour; both are asked, whichever changed.
  bool changed = g.SetSlotEntry(slot, g.InitialSlotEntry(slot));
  changed = g.SetSlotColour(slot, d.Colours[static_cast<std::size_t>(slot)]) || changed;
  switch (kind_) {
    case kSubConnections:
      changed = g.SetThick(false) || changed;
      changed = g.SetLineStyle(d.Line, d.LineName) || changed;
      break;
    case kSubPointNumbers:
    case kSubControlNumbers:
    case kSubLotNumbers: changed = g.SetItalic(lotsub::ItalicOf(kind_), g.Settings().ItalicNumbers) || changed; break;
    default: break;
  }
  return changed;
}

bool TLotSubLayer::SetItalic(bool B) {
  const int which = lotsub::ItalicOf(kind_);
  if (which < 0) return false;
  return Group().SetItalic(which, B);
}

bool TLotSubLayer::SetColor(std::uint32_t Colour) { return Group().SetSlotColour(lotsub::SlotOf(kind_), Colour); }

bool TLotSubLayer::SetLineType(const TLine* Style) {
  if (kind_ != kSubConnections || Style == nullptr) return false;
  return Group().SetLineStyle(Style, Style->Name);
}

bool TLotSubLayer::SetLotsThick(double Value) {
  if (kind_ != kSubConnections) return false;
  return Group().SetThick(Value != 0);
}

void TLotSubLayer::AddObject(TEGraphObj*) {
  throw EInternalError("TLotSubLayer.AddObject: podwarstwa działek nie przechowuje obiektów");
}

// --- TLotsGroup -------------------------------------------------------------------------

int TLotsGroup::GetImageIndex() const {
  bool shown = false;
  bool loaded = false;
  if (kind_ == 0) view_.ExtraLotsState(shown, loaded);
  else if (kind_ == 1) view_.ContoursState(shown, loaded);
  return LotsImageIndex(shown, loaded, kind_ == 0);
}

std::string TLotsGroup::GetSortName() const {
  switch (kind_) {
    case 0: return "2";
    case 1: return "3";
    default: return std::string();
  }
}
