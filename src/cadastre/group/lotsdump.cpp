// The launch of the intersection of chosen parcels and the dump of what a
// parcels group has loaded onto ordinary layers (TLotsDB::CrossCompute,
// TLotsDB::LotsToLayers).
//
// GUI thread only. The dump reads the loaded lists under the group's lock
// held shared and makes the objects meanwhile; it hands them to the target
// sublayers after the lock is released, so that nothing the sublayers do
// runs under it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsdraw.h"
#include "cadastre/group/lotsview.h"
#include "cadbase/database.h"
#include "cadbase/files/basetexts.h"
#include "cadbase/files/numbers.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/services/lotmodel.h"
#include "drawing/realcanvas.h"
#include "foundation/containers/objlist.h"
#include "foundation/containers/sortedlist.h"
#include "foundation/threads/cancel.h"
#include "layers/tree/sublayer.h"
#include "objects/kinds/layerline.h"
#include "objects/kinds/styledlines.h"
#include "objects/kinds/symbol.h"
#include "objects/kinds/texts.h"
#include "objects/libraries/styledcanvas.h"
#include "objects/libraries/symbollib.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/config/config.h"
#include "view/core/tvview.h"

namespace lotsdump {

TLotsDB::TCrossWindows& CrossWindows() {
  static TLotsDB::TCrossWindows windows;
  return windows;
}

// The divisions the intersection window proposes at most.
constexpr int kMostDivisions = 99;
// Chosen parcels per proposed division.
constexpr std::int64_t kLotsPerDivision = 200;

// A stored justification byte as a text's justification: its absolute
// value; a value outside 1..9 (the byte is read from the base) would set
// the text's underline and overline bits, so it becomes the default 7.
std::uint8_t TextJustification(std::int8_t Stored) {
  const int j = std::abs(static_cast<int>(Stored));
  return static_cast<std::uint8_t>(j >= 1 && j <= 9 ? j : 7);
}

// The dump symbol of a point: the class table's symbol of its feature, else
// for a control class the settings' symbol of that class, else the
// stabilised or the plain point symbol; null: none.
TSymbol* DumpSymbol(const TLotsDB& Group, const TMPointG& P) {
  const TConfig& s = Group.Settings();
  const TControlClass* entry = ControlEntry(Group, P.Feature);
  if (entry != nullptr && entry->Symbol != nullptr) return entry->Symbol;
  const TSymbolRef* ref = nullptr;
  switch (entry != nullptr ? entry->Class : 0) {
    case 1: ref = &s.Control1Symbol; break;
    case 2: ref = &s.Control2Symbol; break;
    case 3: ref = &s.Control3Symbol; break;
    case 4: ref = &s.ControlSurveySymbol; break;
    default: ref = P.Stabilised != 0 ? &s.StabilisedSymbol : &s.PointSymbol; break;
  }
  // The library's symbols are shared and never changed through an object.
  return const_cast<TSymbol*>(ref->Symbol);
}

// The radius a line stops at before a point drawn with Symbol: the round
// bound's radius at the canvas's symbol size; 0 for any other symbol, none,
// or no canvas.
double SymbolRadius(const TSymbol* Symbol, const TRealCanvas* Canvas) {
  if (Symbol == nullptr || Canvas == nullptr || Symbol->BoundsKind != TSymbolBoundsKind::Round) return 0;
  const double r = Canvas->GetSymbolSize(*Symbol) * Symbol->Bounds.Right;
  return std::isfinite(r) && r > 0 ? r : 0;
}

// What the dump makes for each target, in order.
struct TMade {
  std::vector<std::unique_ptr<TEGraphObj>> LotNumbers, PointNumbers, PointSymbols, Connections;
};

void HandOver(std::vector<std::unique_ptr<TEGraphObj>>& Objects, TPodwarstwa* Target) {
  if (Target == nullptr) return;
  for (auto& obj : Objects) Target->AddObject(obj.release());
}

}  // namespace lotsdump

void TLotsDB::SetCrossWindows(TCrossWindows Windows) { lotsdump::CrossWindows() = std::move(Windows); }

bool TLotsDB::CrossWindowsSet() {
  const TCrossWindows& w = lotsdump::CrossWindows();
  return w.ComputeBase && w.Cross;
}

int TLotsDB::ProposedDivisions(std::int64_t Chosen) {
  if (Chosen < 0) Chosen = 0;
  return static_cast<int>(std::min<std::int64_t>(Chosen / lotsdump::kLotsPerDivision + 1, lotsdump::kMostDivisions));
}

void TLotsDB::CrossCompute() {
  const TCrossWindows windows = lotsdump::CrossWindows();
  if (!windows.ComputeBase || !windows.Cross || !HasLists()) return;
  const bool objectsOpen = windows.ObjectDatabasesOpen && windows.ObjectDatabasesOpen(*this);
  // Whatever way the command ends, databases it opened are closed again.
  struct TCloseObjects {
    const TCrossWindows& W;
    TLotsDB& Group;
    bool WasOpen;
    ~TCloseObjects() {
      if (!WasOpen && W.ObjectDatabasesOpen && W.ObjectDatabasesOpen(Group) && W.CloseObjectDatabases)
        W.CloseObjectDatabases(Group);
    }
  } closeObjects{windows, *this, objectsOpen};

  TCrossBaseList list;
  if (!windows.ComputeBase(*this, list) || list.empty()) return;
  bool analysis = analysis_;
  std::unique_ptr<TCancel> none;
  const int answer = service_->SelectAndLoad(*loadedLots_, *loadedPoints_, *loadedConnections_, *chosenLots_,
                                             *chosenPoints_, kModeLotChoice, analysis, TLoadArg(), kHowWindow, none);
  if (answer != platform::mrOk || service_->ErrorCode != 0 || chosenLots_->Count() <= 0) return;
  windows.Cross(*this, list, ProposedDivisions(chosenLots_->Count()));
}

void TLotsDB::LotsToLayers(TPodwarstwa* LotNumbers, TPodwarstwa* PointNumbers, TPodwarstwa* PointSymbols,
                           TPodwarstwa* Connections, const TDumpFlags& Flags) {
  if (!HasLists()) return;
  if (LotNumbers == nullptr && PointNumbers == nullptr && PointSymbols == nullptr && Connections == nullptr) return;
  const TConfig& s = settings_;
  const bool contours = kind_ == kLotsContours || kind_ == kLotsMainWithCodes;
  TRealCanvas* canvas = labelCanvas_;
  if (canvas == nullptr)
    if (auto* view = dynamic_cast<TTvView*>(&view_)) canvas = view->GetCanvas();
  lotsdump::TMade made;
  {
    std::shared_lock lock(modelLock_);
    const TObjList& lots = *loadedLots_;
    const TObjList& points = *loadedPoints_;
    const TObjList& connections = *loadedConnections_;
    const std::int32_t pointCount = points.Count();

    if (LotNumbers != nullptr) {
      for (std::int32_t i = 0; i < lots.Count(); ++i) {
        const auto& lot = *lots.ItemAs<TMLot>(i);
        if (lot.State != TMLot::kStateLoaded) continue;
        std::string text;
        if (contours && Flags.CutLandLotNumbers)
          text = TextAfterSlash(lot.Number);
        else if (Flags.CutLotNumbers)
          text = TextAfterDash(lot.Number);
        else
          text = lot.Number;
        const std::uint8_t j = lotsdump::TextJustification(lot.Justification);
        const TRealPoint at{lot.NumberX, lot.NumberY};
        if (lot.Justification < 0)
          made.LotNumbers.push_back(std::make_unique<TWysKatOdnNapis>(at, text, s.ParcelNumberHeight, j, true, 0.0f,
                                                                      TRealPoint{lot.X, lot.Y}));
        else
          made.LotNumbers.push_back(std::make_unique<TWysNapis>(at, text, s.ParcelNumberHeight, j, false));
      }
    }

    // The points: in an adjacency analysis the ends of the outer
    // connections, each once, by number; else the loaded points in state 0.
    std::vector<const TMPointG*> chosen;
    if (PointNumbers != nullptr || PointSymbols != nullptr) {
      if (analysis_) {
        std::vector<bool> taken(static_cast<std::size_t>(std::max(pointCount, 0)), false);
        for (std::int32_t i = 0; i < connections.Count(); ++i) {
          const auto& c = *connections.ItemAs<TMConnection>(i);
          if (c.State() == editstate::kRemoved || c.Users() == 2) continue;
          for (const std::int32_t p : {c.PointLo, c.PointHi}) {
            if (p < 0 || p >= pointCount || taken[static_cast<std::size_t>(p)]) continue;
            taken[static_cast<std::size_t>(p)] = true;
            chosen.push_back(points.ItemAs<TMPointG>(p));
          }
        }
        std::stable_sort(chosen.begin(), chosen.end(),
                         [](const TMPointG* A, const TMPointG* B) { return A->Number < B->Number; });
      } else {
        for (std::int32_t i = 0; i < pointCount; ++i) {
          const TMPointG* p = points.ItemAs<TMPointG>(i);
          if (p->State == editstate::kPointOutside) chosen.push_back(p);
        }
      }
    }
    for (const TMPointG* p : chosen) {
      const TRealPoint point{p->X, p->Y};
      if (PointNumbers != nullptr) {
        const std::string text = Flags.CutPointNumbers ? TextAfterDash(p->Number) : p->Number;
        const std::uint8_t j = lotsdump::TextJustification(p->Justification);
        const bool underline = UnderlineNumber(*this, p->Feature, p->Justification);
        const TRealPoint at{p->NumberX, p->NumberY};
        if (p->Justification < 0)
          made.PointNumbers.push_back(
              std::make_unique<TWysKatOdnNapis>(at, text, s.PointNumberHeight, j, underline, 0.0f, point));
        else
          made.PointNumbers.push_back(std::make_unique<TWysNapis>(Flags.ChangePointsCoord ? point : at, text,
                                                                  s.PointNumberHeight, j, underline));
      }
      if (PointSymbols != nullptr)
        if (TSymbol* symbol = lotsdump::DumpSymbol(*this, *p))
          made.PointSymbols.push_back(std::make_unique<TGrSymbol>(point, symbol));
    }

    if (Connections != nullptr) {
      for (std::int32_t i = 0; i < connections.Count(); ++i) {
        const auto& c = *connections.ItemAs<TMConnection>(i);
        const std::uint8_t state = c.State();
        if (state == 10) continue;
        if (analysis_ && c.Users() == 2) continue;
        if (state == TMConnection::kStateSameLot && !Flags.MoveAllConnections) continue;
        if (c.PointLo < 0 || c.PointLo >= pointCount || c.PointHi < 0 || c.PointHi >= pointCount) continue;
        const TMPointG& a = *points.ItemAs<TMPointG>(c.PointLo);
        const TMPointG& b = *points.ItemAs<TMPointG>(c.PointHi);
        TRealPoint p1{a.X, a.Y};
        TRealPoint p2{b.X, b.Y};
        if (Flags.CutConnections) {
          const double r1 = lotsdump::SymbolRadius(lotsdump::DumpSymbol(*this, a), canvas);
          const double r2 = lotsdump::SymbolRadius(lotsdump::DumpSymbol(*this, b), canvas);
          const double d = std::hypot(b.X - a.X, b.Y - a.Y);
          if ((r1 != 0 || r2 != 0) && d - r1 - r2 > 0) {
            p1 = TRealPoint{a.X + (b.X - a.X) * r1 / d, a.Y + (b.Y - a.Y) * r1 / d};
            p2 = TRealPoint{b.X + (a.X - b.X) * r2 / d, b.Y + (a.Y - b.Y) * r2 / d};
          }
        }
        if (Flags.DefLineType)
          made.Connections.push_back(std::make_unique<TDefSpecLinia>(p1, p2));
        else
          made.Connections.push_back(std::make_unique<TLiniaSpecjalna>(p1, p2, lineStyle_, s.LineScale));
      }
    }
  }
  lotsdump::HandOver(made.LotNumbers, LotNumbers);
  lotsdump::HandOver(made.PointNumbers, PointNumbers);
  lotsdump::HandOver(made.PointSymbols, PointSymbols);
  lotsdump::HandOver(made.Connections, Connections);
}
