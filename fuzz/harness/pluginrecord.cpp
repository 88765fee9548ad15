// The save records layer plug-ins answer searches with: a 124-byte answer of
// the input turned into an object (TExternalWarstwa::ObjectFromRecord), the
// object measured, searched and drawn under the abort watchdog; then the same
// answer given by a plug-in layer of a small tree to the searches that visit
// plug-in layers, and the layer drawn with the plug-in's drawing calls taking
// their values from the input.
//
// Oracles: an object comes only from a record whose values fit (finite,
// within kMaxRecordCoordinate); a hit of a plug-in layer names the layer's
// own sublayer, has type mask 0x40 and a distance that is not negative.
//
// Input: one choice byte (bit 0 the node is hidden, bits 1-2 the search:
// nearest, nearest point, list, class), then the record (cut or padded with
// zeros to 124 bytes; its first 122 bytes are the record).
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "draw_common.h"
#include "foundation/errors.h"
#include "fuzz_common.h"
#include "layers/tree/externallayer.h"
#include "layers/tree/searches.h"
#include "layers/tree/sublayer.h"
#include "objects/grobj.h"
#include "objects/saverecord.h"
#include "objects/kinds/texts.h"

namespace {

// The plug-in's layer: answers every search with the input, draws with
// values read from it.
struct FuzzLayer {
  struct Handle {
    IExternalWarstwa Interface;
    FuzzLayer* Owner;
  };
  Handle handle{{&kTable}, this};
  std::array<unsigned char, TV_SAVE_RECORD_BUFFER> answer{};
  std::uint32_t refs = 1;

  static FuzzLayer& Of(IExternalWarstwa* Self) { return *reinterpret_cast<Handle*>(Self)->Owner; }
  double ValueAt(std::size_t Off) const {
    double v = 0;
    std::memcpy(&v, answer.data() + Off % (answer.size() - 8), sizeof v);
    return v;
  }

  static std::int32_t QueryInterface(IExternalWarstwa*, const void*, void** Object) {
    if (Object != nullptr) *Object = nullptr;
    return TV_E_NOINTERFACE;
  }
  static std::uint32_t AddRef(IExternalWarstwa* Self) { return ++Of(Self).refs; }
  static std::uint32_t Release(IExternalWarstwa* Self) { return --Of(Self).refs; }
  static void GetExtent(IExternalWarstwa* Self, TvRealRect* Extent) {
    const FuzzLayer& f = Of(Self);
    *Extent = TvRealRect{f.ValueAt(12), f.ValueAt(20), f.ValueAt(28), f.ValueAt(36)};
  }
  static void PrepareCanvas(IExternalWarstwa* Self, const TvCanvasOutput* C) {
    const FuzzLayer& f = Of(Self);
    C->SetPen(C->Canvas, f.answer[3] | (f.answer[4] << 8), static_cast<std::int8_t>(f.answer[5]),
              static_cast<std::int8_t>(f.answer[6]));
  }
  static void Draw(IExternalWarstwa* Self, const TvCanvasOutput* C) {
    const FuzzLayer& f = Of(Self);
    C->MoveTo(C->Canvas, f.ValueAt(12), f.ValueAt(20));
    C->LineTo(C->Canvas, f.ValueAt(28), f.ValueAt(36));
    C->Arc(C->Canvas, f.ValueAt(12), f.ValueAt(20), f.ValueAt(44), f.ValueAt(52), f.ValueAt(60));
    char text[48] = {};
    std::memcpy(text, f.answer.data() + 29, std::min<std::size_t>(f.answer[28], 47));
    C->TextOut(C->Canvas, f.ValueAt(12), f.ValueAt(20), f.ValueAt(76), f.ValueAt(80), text);
    std::int32_t x = 0, y = 0;
    C->WorldToDevice(C->Canvas, f.ValueAt(85), f.ValueAt(93), &x, &y);
  }
  static std::int32_t Search(IExternalWarstwa* Self, TvRealPoint, double, const TvSearchData*,
                             unsigned char* Record) {
    std::memcpy(Record, Of(Self).answer.data(), TV_SAVE_RECORD_BUFFER);
    return 1;
  }
  static std::uint32_t GetColor(IExternalWarstwa* Self) {
    const FuzzLayer& f = Of(Self);
    return f.answer[8] | (f.answer[9] << 8) | (f.answer[10] << 16) | (static_cast<std::uint32_t>(f.answer[11]) << 24);
  }

  static const IExternalWarstwaVtbl kTable;
};

const IExternalWarstwaVtbl FuzzLayer::kTable{&QueryInterface, &AddRef, &Release, &GetExtent, &PrepareCanvas,
                                             &Draw,           &Search, &Search,  &GetColor};

bool Fits(double V) { return std::isfinite(V) && std::fabs(V) <= kMaxRecordCoordinate; }

// Whether the values an object of the record reads fit.
bool ValuesFit(const ObjectSaveRecord& Rec) {
  if (Rec.GetByte(kPluginRecLayerKind) == kPluginLayerText)
    return Fits(Rec.GetDouble(kRecAnchorX)) && Fits(Rec.GetDouble(kRecAnchorY)) && Rec.GetByte(kRecText) <= 47 &&
           Fits(Rec.GetSingle(kRecHeight)) && std::isfinite(Rec.GetSingle(kRecAngle));
  for (const std::size_t off : {kRecP1X, kRecP1Y, kRecP2X, kRecP2Y, kRecRadius})
    if (!Fits(Rec.GetDouble(off))) return false;
  return std::isfinite(Rec.GetSingle(kRecZ1)) && std::isfinite(Rec.GetSingle(kRecZ2));
}

void UseObject(TEGraphObj& Obj, TDefRealCanvas& Canvas) {
  const TRealPoint p{100, 100};
  const TRealPoint tol{2, 2};
  try {
    (void)Obj.GetBounds();
    (void)Obj.GetStartPoint();
    (void)Obj.GetEndPoint();
    (void)Obj.IsNear(p, tol, &Canvas);
    (void)Obj.DistanceTo(p, &Canvas);
    (void)Obj.DistanceIfNear(p, tol);
    std::unique_ptr<TEGraphObj> copy = Obj.Clone();
    fuzz::WatchedDrawing watch(Canvas);
    Canvas.Pen->SetColor(0);
    Canvas.SaveCanvasState();
    Obj.Draw(Canvas);
    Canvas.FlushLines();
  } catch (const EAbortDraw&) {
    // the watchdog ended a drawing that took too long
    Canvas.SetAbort(false);
    Canvas.ClearLines();
  } catch (const Exception&) {
    // A text without a stroke font refuses with the font's error.
    Canvas.ClearLines();
  }
}

void CheckHit(const TSearchHit& Hit, TExternalWarstwa& Node) {
  if (Hit.Sublayer == nullptr) return;
  fuzz::Check(Hit.Sublayer == Node.HitSublayer(), "a plug-in hit names another sublayer");
  fuzz::Check(TExternalWarstwa::OfHitSublayer(Hit.Sublayer) == &Node, "a plug-in hit's sublayer has no node");
  fuzz::Check(Hit.TypeMask == kMaskExternal, "a plug-in hit without the plug-in type mask");
  fuzz::Check(Hit.Object != nullptr && Hit.Object->IsUnowned(), "a plug-in hit without its own object");
  fuzz::Check(Hit.Distance >= 0, "a plug-in hit with a negative distance");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartLibraryHarness();
  // Special lines and symbols ask the program's libraries, which read the
  // settings: keep their file in the scratch folder.
  SetSettingsMessageBox([](const std::string&, const std::string&) {});
  SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(fuzz::PathOf("tolvika.ini")));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices c(data, size);
  const std::uint8_t choice = c.Byte();
  FuzzLayer layer;
  for (std::size_t i = 0; i < layer.answer.size() && i < c.RestSize(); ++i) layer.answer[i] = c.Rest()[i];
  const ObjectSaveRecord rec =
      ObjectSaveRecord::FromBytes(std::span<const std::uint8_t>(layer.answer.data(), ObjectSaveRecord::kSize));

  fuzz::LayerCanvas view(1000);
  TDefRealCanvas& canvas = *view.canvas;
  std::unique_ptr<TEGraphObj> obj = TExternalWarstwa::ObjectFromRecord(layer.answer.data());
  if (obj != nullptr) {
    fuzz::Check(ValuesFit(rec), "an object made from a record whose values do not fit");
    fuzz::Check(obj->IsUnowned(), "an object of a record with owner bits");
    UseObject(*obj, canvas);
  }

  {
    TExternalGrupaWarstw group("Wtyczka");
    auto owned = std::make_unique<TExternalWarstwa>(&layer.handle.Interface, "Warstwa");
    TExternalWarstwa& node = *owned;
    group.AddChild(std::move(owned));
    if ((choice & 1) != 0) node.SetVisible(false);
    (void)group.GetObszar();

    const TRealPoint at{100, 100};
    const TRealPoint tol{5, 5};
    try {
      switch ((choice >> 1) & 3) {
        case 0: {
          TDoSearch s(at, tol);
          s.DrawParams = canvas.CreateDrawParams();
          TSearchHitGuard guard(s.Hit);
          s.Check(group);
          CheckHit(s.Hit, node);
          break;
        }
        case 1: {
          TPSearch s(at, tol);
          s.DrawParams = canvas.CreateDrawParams();
          TSearchHitGuard guard(s.Hit);
          s.Check(group);
          CheckHit(s.Hit, node);
          if (s.Found()) fuzz::Check(s.Hit.Object->DistanceIfNear(at, tol) >= 0, "a point hit not near the point");
          break;
        }
        case 2: {
          TListSubSetSearch s(at, tol);
          s.DrawParams = canvas.CreateDrawParams();
          s.Check(group);
          fuzz::Check(s.Hit.Sublayer == nullptr, "a list search with a hit");
          fuzz::Check(s.Found.size() <= 1, "a plug-in layer listed more than its answer");
          break;
        }
        default: {
          TTypSubSetSearch s(at, tol, 0xFFFFFFFF, ObjectClass<TNapis>());
          s.DrawParams = canvas.CreateDrawParams();
          TSearchHitGuard guard(s.Hit);
          s.Check(group);
          CheckHit(s.Hit, node);
          if (s.Found()) fuzz::Check(dynamic_cast<TNapis*>(s.Hit.Object) != nullptr, "a refused class became the hit");
          break;
        }
      }
    } catch (const Exception&) {
      // A text without a stroke font refuses to be measured.
    }

    try {
      fuzz::WatchedDrawing watch(canvas);
      group.Draw(canvas);
      canvas.FlushLines();
    } catch (const EAbortDraw&) {
      canvas.SetAbort(false);
      canvas.ClearLines();
    } catch (const Exception&) {
      canvas.ClearLines();
    }
  }
  fuzz::Check(layer.refs == 1, "a plug-in layer's reference kept or released twice");
  return 0;
}
