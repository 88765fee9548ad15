// The layer nodes of layer plug-ins (see externallayer.h): the node over a
// plug-in's layer object, its group, the drawing calls a plug-in makes on the
// view's canvas, and the objects of the save records its searches answer.
#include "layers/tree/externallayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <numbers>
#include <span>
#include <string_view>

#include "drawing/pen.h"
#include "drawing/realcanvas.h"
#include "drawing/windowdim.h"
#include "foundation/errors.h"
#include "layers/tree/sublayer.h"
#include "objects/kinds/fraction.h"
#include "objects/kinds/layerline.h"
#include "objects/kinds/point.h"
#include "objects/saverecord.h"
#include "objects/kinds/styledlines.h"
#include "objects/kinds/symbol.h"
#include "objects/kinds/texts.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_grids.h"

namespace {

// The widest pen a plug-in may ask for, in pixels: a thick pen is drawn as
// that many parallel lines.
constexpr std::int32_t kMaxPluginPenWidth = 32;
// The longest text a plug-in may draw at once, in bytes.
constexpr std::size_t kMaxPluginText = 1024;
constexpr std::uint32_t kRgb = 0x00FFFFFF;
constexpr std::uint8_t kPenCopy = 4;
// The justification of a plug-in's text: its lower-left corner at the point.
constexpr std::uint8_t kLowerLeft = 1;

bool Fits(double V) { return std::isfinite(V) && std::fabs(V) <= kMaxRecordCoordinate; }

// The drawing calls of one PrepareCanvas and Draw of a plug-in, on the
// canvas the node draws with. The table is handed to the plug-in with this
// object as its Canvas; a call is served only on the thread and during the
// life of the object it names, so a table kept beyond its call, or used from
// another thread, draws nothing. The first error of a call (EAbortDraw when
// the canvas is aborted, a font that cannot load) is kept, every later call
// does nothing, and RaisePending raises it once the plug-in has returned: no
// exception ever passes through the plug-in's code.
class TPluginCanvas {
 public:
  explicit TPluginCanvas(TRealCanvas& Canvas) : canvas_(Canvas), previous_(current_) {
    current_ = this;
    output_.Canvas = this;
    output_.SetPen = &SetPen;
    output_.MoveTo = &MoveTo;
    output_.LineTo = &LineTo;
    output_.Arc = &Arc;
    output_.TextOut = &TextOut;
    output_.WorldToDevice = &WorldToDevice;
    if (const TWindowDim* dims = Canvas.Dims()) {
      output_.Window = TvRealRect{dims->X1, dims->Y1, dims->X2, dims->Y2};
      output_.Scale = dims->GetScale();
    }
  }
  ~TPluginCanvas() { current_ = previous_; }
  TPluginCanvas(const TPluginCanvas&) = delete;
  TPluginCanvas& operator=(const TPluginCanvas&) = delete;

  const TvCanvasOutput* Output() const { return &output_; }

  void RaisePending() {
    if (pending_) {
      std::exception_ptr e = pending_;
      pending_ = nullptr;
      std::rethrow_exception(e);
    }
  }

 private:
  // The object C names when it is the one serving this thread, else none.
  static TPluginCanvas* Of(void* C) { return C != nullptr && C == current_ ? current_ : nullptr; }

  template <class F>
  static void Guarded(void* C, F&& Call) noexcept {
    TPluginCanvas* self = Of(C);
    if (self == nullptr || self->pending_) return;
    try {
      Call(*self);
    } catch (...) {
      self->pending_ = std::current_exception();
    }
  }

  static void SetPen(void* C, std::uint32_t Color, std::int32_t Width, std::int32_t Style) {
    Guarded(C, [&](TPluginCanvas& Self) {
      TPenI& pen = *Self.canvas_.Pen;
      pen.SetColor(Color & kRgb);
      pen.SetWidth(std::clamp(Width, 0, kMaxPluginPenWidth));
      const bool known = Style >= platform::psSolid && Style <= platform::psDot;
      pen.SetStyle(static_cast<std::uint8_t>(known ? Style : platform::psSolid));
    });
  }

  static void MoveTo(void* C, double X, double Y) {
    Guarded(C, [&](TPluginCanvas& Self) {
      if (Fits(X) && Fits(Y)) Self.canvas_.MoveTo(X, Y);
    });
  }

  static void LineTo(void* C, double X, double Y) {
    Guarded(C, [&](TPluginCanvas& Self) {
      if (Fits(X) && Fits(Y)) Self.canvas_.LineTo(X, Y);
    });
  }

  static void Arc(void* C, double CX, double CY, double Radius, double StartAngle, double Sweep) {
    Guarded(C, [&](TPluginCanvas& Self) {
      if (!Fits(CX) || !Fits(CY) || !Fits(Radius) || !(Radius > 0) || !std::isfinite(StartAngle) ||
          !std::isfinite(Sweep))
        return;
      const TRealPoint centre{CX, CY};
      if (std::fabs(Sweep) >= 2 * std::numbers::pi) {
        Self.canvas_.DrawCircle(centre, Radius);
        return;
      }
      Self.canvas_.TestAbort();
      Self.canvas_.ArcSegments(centre, Radius, std::fmod(StartAngle, 2 * std::numbers::pi), Sweep);
    });
  }

  static void TextOut(void* C, double X, double Y, double Height, double Angle, const char* Text) {
    Guarded(C, [&](TPluginCanvas& Self) {
      if (Text == nullptr || !Fits(X) || !Fits(Y) || !Fits(Height) || !(Height > 0) || !std::isfinite(Angle))
        return;
      const std::string text = platform::Cp1250ToUtf8(std::string_view(Text, ::strnlen(Text, kMaxPluginText)));
      if (text.empty()) return;
      TRealCanvas& canvas = Self.canvas_;
      // The text parameters the layer set stay as they were for the next
      // call; the plug-in's text is lower-left justified, plain and exactly
      // Height high.
      const double size = canvas.Size;
      const std::uint8_t flags = canvas.Flags;
      const std::uint8_t justification = canvas.Justification;
      const std::uint8_t options = canvas.Options;
      const double factor = canvas.GetScaleFactor();
      canvas.Size = factor > 0 ? Height / factor : Height;
      canvas.Flags = 0;
      canvas.Justification = kLowerLeft;
      canvas.Options = 0;
      canvas.State &= static_cast<std::uint16_t>(~csClean);
      try {
        canvas.VectorTextOutSimple(text, TRealPoint{X, Y}, static_cast<float>(Angle));
      } catch (...) {
        canvas.Size = size;
        canvas.Flags = flags;
        canvas.Justification = justification;
        canvas.Options = options;
        throw;
      }
      canvas.Size = size;
      canvas.Flags = flags;
      canvas.Justification = justification;
      canvas.Options = options;
    });
  }

  static void WorldToDevice(void* C, double X, double Y, std::int32_t* DX, std::int32_t* DY) {
    TPluginCanvas* self = Of(C);
    TPoint d{0, 0};
    if (self != nullptr && self->canvas_.Dims() != nullptr && std::isfinite(X) && std::isfinite(Y))
      d = self->canvas_.Dims()->WorldToDevicePt(TRealPoint{X, Y});
    if (DX != nullptr) *DX = d.X;
    if (DY != nullptr) *DY = d.Y;
  }

  static thread_local TPluginCanvas* current_;

  TRealCanvas& canvas_;
  TPluginCanvas* previous_;
  TvCanvasOutput output_{};
  std::exception_ptr pending_;
};

thread_local TPluginCanvas* TPluginCanvas::current_ = nullptr;

// The values a line-layer object reads: both points, the radius and the
// heights.
bool LineRecordFits(const ObjectSaveRecord& Rec) {
  for (const std::size_t off : {kRecP1X, kRecP1Y, kRecP2X, kRecP2Y, kRecRadius})
    if (!Fits(Rec.GetDouble(off))) return false;
  return std::isfinite(Rec.GetSingle(kRecZ1)) && std::isfinite(Rec.GetSingle(kRecZ2));
}

std::unique_ptr<TEGraphObj> TextObject(const ObjectSaveRecord& Rec) {
  // Anchor, text length, height, angle and reference offset as a text
  // layer's loader takes them; the class by the kind byte and the singles.
  if (!RecordFitsLayer(Rec, false)) return nullptr;
  switch (ChooseTextRecordClass(Rec, TTextSublayerState{})) {
    case TRecordClass::NapisT: return std::make_unique<TNapisT>(Rec);
    case TRecordClass::WysNapis: return std::make_unique<TWysNapis>(Rec);
    case TRecordClass::WysKatNapis: return std::make_unique<TWysKatNapis>(Rec);
    case TRecordClass::WysKatOdnNapis: return std::make_unique<TWysKatOdnNapis>(Rec);
    case TRecordClass::LicznikMianownik: return std::make_unique<TLicznikMianownik>(Rec);
    case TRecordClass::GrSymbol: return std::make_unique<TGrSymbol>(Rec);
    case TRecordClass::WysKatSymbol: return std::make_unique<TWysKatSymbol>(Rec);
    default: return nullptr;
  }
}

std::unique_ptr<TEGraphObj> LineObject(const ObjectSaveRecord& Rec) {
  if (!LineRecordFits(Rec)) return nullptr;
  // Plain: no style word and no thickness bits.
  const bool plain = !Rec.IsSpecial();
  switch (Rec.GetLineKind()) {
    case 0:
      if (SameRealPoint(Rec.FirstPoint(), Rec.SecondPoint())) return std::make_unique<TPunkt>(Rec);
      if (plain) return std::make_unique<TLinia>(Rec);
      return std::make_unique<TLiniaSpecjalna>(Rec);
    case 1:
      if (plain) return std::make_unique<TLuk>(Rec);
      return std::make_unique<TLukSpecjalny>(Rec);
    case 2:
      if (plain) return std::make_unique<TOkrag>(Rec);
      return std::make_unique<TOkragSpecjalny>(Rec);
    case 3:
      return std::make_unique<TPunkt>(Rec);
    default:
      return nullptr;
  }
}

}  // namespace

// --- The sublayer of the hits ---

// Stands for its node in search hits: no objects, no file, no owner,
// read-only. Whatever would change it is refused.
class TExternalWarstwa::THitSublayer final : public TPodwarstwa {
 public:
  explicit THitSublayer(TExternalWarstwa& ANode) : TPodwarstwa(nullptr, nullptr, 0, nullptr), Node(ANode) {
    SetFlag(kNodeLoaded | kNodeVisible | kNodeShown | kNodeReadOnly);
  }

  TExternalWarstwa& Node;

  std::uint32_t GetTypeMask() override { return kMaskExternal; }
  void AddObject(TEGraphObj*) override {
    throw EInternalError("TExternalWarstwa: warstwa zewnętrzna nie przyjmuje obiektów");
  }
  void ReplaceAtIndex(int, TEGraphObj*) override {
    throw EInternalError("TExternalWarstwa: warstwa zewnętrzna nie przyjmuje obiektów");
  }
  std::unique_ptr<TEGraphObj> CreateObjectFromRecord(const ObjectSaveRecord& Rec) override {
    return ObjectFromRecord(Rec.Bytes().data());
  }
  std::unique_ptr<TEGraphObj> CreateNewObject(const TEGraphObj&) override {
    throw EInternalError("TExternalWarstwa: warstwa zewnętrzna nie tworzy obiektów");
  }
  void ConfigureNewObjectTool(TNewObjectToolI&) override {
    throw EInternalError("TExternalWarstwa: warstwa zewnętrzna nie tworzy obiektów");
  }
};

// --- TExternalWarstwa ---

TExternalWarstwa::TExternalWarstwa(IExternalWarstwa* Layer, std::string AName) : layer_(Layer) {
  if (Layer == nullptr || Layer->Vtbl == nullptr)
    throw EInternalError("TExternalWarstwa.Create: brak interfejsu warstwy");
  Name = std::move(AName);
  hitSublayer_ = std::make_unique<THitSublayer>(*this);
  if (layer_->Vtbl->AddRef != nullptr) layer_->Vtbl->AddRef(layer_);
  if (layer_->Vtbl->GetColor != nullptr) colour_.store(layer_->Vtbl->GetColor(layer_), std::memory_order_relaxed);
}

TExternalWarstwa::~TExternalWarstwa() {
  // A drawing of this node that is still running ends first.
  { std::lock_guard<std::mutex> wait(drawing_); }
  if (layer_->Vtbl->Release != nullptr) layer_->Vtbl->Release(layer_);
}

TPodwarstwa* TExternalWarstwa::HitSublayer() const { return hitSublayer_.get(); }

TExternalWarstwa* TExternalWarstwa::OfHitSublayer(const TPodwarstwa* Sublayer) {
  const auto* hit = dynamic_cast<const THitSublayer*>(Sublayer);
  return hit != nullptr ? &hit->Node : nullptr;
}

std::unique_ptr<TEGraphObj> TExternalWarstwa::ObjectFromRecord(const std::uint8_t* Record) {
  if (Record == nullptr) return nullptr;
  const ObjectSaveRecord rec =
      ObjectSaveRecord::FromBytes(std::span<const std::uint8_t>(Record, ObjectSaveRecord::kSize));
  if (rec.GetByte(kPluginRecLayerKind) == kPluginLayerText) return TextObject(rec);
  return LineObject(rec);
}

TRealRect TExternalWarstwa::GetObszar() {
  TvRealRect r{};
  if (layer_->Vtbl->GetExtent != nullptr) layer_->Vtbl->GetExtent(layer_, &r);
  if (!std::isfinite(r.Left) || !std::isfinite(r.Top) || !std::isfinite(r.Right) || !std::isfinite(r.Bottom))
    return TRealRect{};
  return RealRect(r.Left, r.Top, r.Right, r.Bottom);
}

void TExternalWarstwa::SetVisible(bool B) {
  if (visible_.exchange(B, std::memory_order_relaxed) == B) return;
  if (Owner != nullptr) Owner->ChildStateChanged(B, B);
}

bool TExternalWarstwa::SetColor(std::uint32_t Colour) { return colour_.exchange(Colour) != Colour; }

platform::TTreeNode* TExternalWarstwa::AddTreeNode(platform::TTreeView& Items, platform::TTreeNode* Parent) {
  // The item's data is the node as a TWarstwaOgolna.
  TWarstwaOgolna* self = this;
  platform::TTreeNode* item = Items.AddChild(Parent, Name.empty() ? std::string("___") : Name, self);
  item->SetImageIndex(GetImageIndex());
  item->SetSelectedIndex(GetImageIndex());
  NodeState.AttachTreeNode(item);
  return item;
}

void TExternalWarstwa::PrepareWith(TRealCanvas& Canvas, const TvCanvasOutput& Output) {
  Canvas.Pen->SetMode(kPenCopy);
  Canvas.Pen->SetColor(GetColor() & kRgb);
  if (layer_->Vtbl->PrepareCanvas != nullptr) layer_->Vtbl->PrepareCanvas(layer_, &Output);
}

void TExternalWarstwa::PrepareCanvas(TRealCanvas& Canvas) {
  TPluginCanvas output(Canvas);
  PrepareWith(Canvas, *output.Output());
  output.RaisePending();
  // What the plug-in set is the layer's state from here on.
  Canvas.SaveCanvasState();
}

void TExternalWarstwa::Draw(TRealCanvas& Canvas) {
  std::lock_guard<std::mutex> drawing(drawing_);
  if (!IsVisible()) return;
  Canvas.TestAbort();
  TPluginCanvas output(Canvas);
  PrepareWith(Canvas, *output.Output());
  output.RaisePending();
  Canvas.SaveCanvasState();
  if (layer_->Vtbl->Draw != nullptr) layer_->Vtbl->Draw(layer_, output.Output());
  output.RaisePending();
}

void TExternalWarstwa::RunSearch(TDoSearch& S, TSearchHit& Hit, bool Nearest) {
  Hit.Sublayer = nullptr;
  Hit.Object = nullptr;
  if (!IsVisible()) return;
  const auto ask = Nearest ? layer_->Vtbl->SearchNearest : layer_->Vtbl->SearchPoint;
  if (ask == nullptr) return;
  const double tolerance = std::max(std::fabs(S.Tolerance.X), std::fabs(S.Tolerance.Y));
  TvSearchData data{};
  data.Point = TvRealPoint{S.Point.X, S.Point.Y};
  data.Tolerance = tolerance;
  if (S.DrawParams != nullptr && S.DrawParams->Dims() != nullptr) data.Scale = S.DrawParams->Dims()->GetScale();
  std::array<unsigned char, TV_SAVE_RECORD_BUFFER> record{};
  if (ask(layer_, data.Point, tolerance, &data, record.data()) == 0) return;
  std::unique_ptr<TEGraphObj> obj = ObjectFromRecord(record.data());
  if (obj == nullptr) return;
  // An object the plug-in names but that is not near the point (or has no
  // distance) is no hit: its distance would outrank every real one.
  const double distance =
      Nearest ? obj->DistanceTo(S.Point, S.DrawParams.get()) : obj->DistanceIfNear(S.Point, S.Tolerance);
  if (!(distance >= 0)) return;
  if (!S.Accept(obj.get())) return;
  hitSublayer_->Name = Name;
  hitSublayer_->Colour = GetColor();
  Hit.Object = obj.release();
  Hit.Sublayer = hitSublayer_.get();
  Hit.Distance = distance;
  Hit.TypeMask = kMaskExternal;
}

void TExternalWarstwa::Search(TDoSearch& S, TSearchHit& Hit) { RunSearch(S, Hit, true); }

void TExternalWarstwa::SearchPoint(TDoSearch& S, TSearchHit& Hit) { RunSearch(S, Hit, false); }

void TExternalWarstwa::AddObject(TEGraphObj*) {
  throw EInternalError("TExternalWarstwa.AddObject: warstwa zewnętrzna nie przechowuje obiektów");
}

// --- TExternalGrupaWarstw ---

TExternalGrupaWarstw::TExternalGrupaWarstw(std::string AName) : TGrupaWarstw(std::move(AName)) {
  SetFlag(kNodeLoaded | kNodeVisible | kNodeShown);
}

TExternalWarstwa* TExternalGrupaWarstw::FindByInterface(const IExternalWarstwa* Layer) const {
  for (const auto& c : children_) {
    auto* layer = dynamic_cast<TExternalWarstwa*>(c.get());
    if (layer != nullptr && layer->HasInterface(Layer)) return layer;
  }
  return nullptr;
}
