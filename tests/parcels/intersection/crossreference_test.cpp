// Whole runs of the base intersection against an independent reference: the
// areas of the result lines are compared with areas the test computes by
// exact clipping of the same polygons (each polygon cut into triangles by
// ear clipping, triangles intersected as convex polygons, the uncovered
// parts by inclusion and exclusion), and the example set's parcels are
// intersected with its contour base.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "cadbase/database.h"
#include "cadbase/files/numbers.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "common/example_set_copy.h"
#include "common/scratch_folder.h"
#include "foundation/containers/objlist.h"
#include "mkexamples/exampleset.h"
#include "parcels/intersection/cross_fixture.h"
#include "parcels/intersection/crosscompute.h"
#include "platform/files/codepage.h"

namespace {

// --- The reference ----------------------------------------------------------------------

// A point of the plane: U the easting, V the northing.
struct RefPt {
  double U = 0;
  double V = 0;
};
using RefPoly = std::vector<RefPt>;

double RefCross(const RefPt& A, const RefPt& B, const RefPt& C) {
  return (B.U - A.U) * (C.V - A.V) - (B.V - A.V) * (C.U - A.U);
}

double RefSignedArea(const RefPoly& P) {
  double sum = 0;
  for (std::size_t i = 0; i < P.size(); ++i) {
    const RefPt& a = P[i];
    const RefPt& b = P[(i + 1) % P.size()];
    sum += a.U * b.V - b.U * a.V;
  }
  return sum / 2;
}

RefPoly RefFromRing(const CrossRing& Ring) {
  RefPoly p;
  for (const CrossPt& c : Ring) {
    const RefPt q{c.Y, c.X};
    if (p.empty() || p.back().U != q.U || p.back().V != q.V) p.push_back(q);
  }
  while (p.size() > 1 && p.back().U == p.front().U && p.back().V == p.front().V) p.pop_back();
  return p;
}

// The triangles of a simple polygon, counter-clockwise, by ear clipping.
std::vector<RefPoly> RefTriangles(RefPoly P) {
  std::vector<RefPoly> triangles;
  if (RefSignedArea(P) < 0) std::reverse(P.begin(), P.end());
  std::vector<std::size_t> at(P.size());
  for (std::size_t i = 0; i < at.size(); ++i) at[i] = i;
  std::size_t i = 0;
  while (at.size() > 3) {
    const std::size_t n = at.size();
    bool clipped = false;
    for (std::size_t tries = 0; tries < n && !clipped; ++tries, i = (i + 1) % at.size()) {
      const RefPt& a = P[at[(i + n - 1) % n]];
      const RefPt& b = P[at[i]];
      const RefPt& c = P[at[(i + 1) % n]];
      const double turn = RefCross(a, b, c);
      if (turn < 0) continue;  // reflex
      bool ear = true;
      if (turn > 0) {
        const double minU = std::min({a.U, b.U, c.U}), maxU = std::max({a.U, b.U, c.U});
        const double minV = std::min({a.V, b.V, c.V}), maxV = std::max({a.V, b.V, c.V});
        for (std::size_t k = 0; k < n && ear; ++k) {
          const RefPt& q = P[at[k]];
          if (q.U < minU || q.U > maxU || q.V < minV || q.V > maxV) continue;
          if ((q.U == a.U && q.V == a.V) || (q.U == b.U && q.V == b.V) || (q.U == c.U && q.V == c.V)) continue;
          ear = !(RefCross(a, b, q) >= 0 && RefCross(b, c, q) >= 0 && RefCross(c, a, q) >= 0);
        }
        if (ear) triangles.push_back({a, b, c});
      }
      if (!ear) continue;
      // An ear, or a corner without turn whose removal changes no area.
      at.erase(at.begin() + static_cast<std::ptrdiff_t>(i));
      if (i >= at.size()) i = 0;
      clipped = true;
      break;
    }
    if (!clipped) {
      ADD_FAILURE() << "the reference found no ear; the test polygon is not simple";
      return triangles;
    }
  }
  if (at.size() == 3 && RefCross(P[at[0]], P[at[1]], P[at[2]]) > 0) triangles.push_back({P[at[0]], P[at[1]], P[at[2]]});
  return triangles;
}

// Subject (convex) clipped by the counter-clockwise convex polygon Clip.
RefPoly RefClip(const RefPoly& Subject, const RefPoly& Clip) {
  RefPoly out = Subject;
  for (std::size_t e = 0; e < Clip.size() && !out.empty(); ++e) {
    const RefPt& a = Clip[e];
    const RefPt& b = Clip[(e + 1) % Clip.size()];
    const RefPoly in = out;
    out.clear();
    for (std::size_t k = 0; k < in.size(); ++k) {
      const RefPt& p = in[k];
      const RefPt& q = in[(k + 1) % in.size()];
      const double dp = RefCross(a, b, p), dq = RefCross(a, b, q);
      if (dp >= 0) out.push_back(p);
      if ((dp >= 0) != (dq >= 0)) {
        const double t = dp / (dp - dq);
        out.push_back({p.U + (q.U - p.U) * t, p.V + (q.V - p.V) * t});
      }
    }
  }
  return out;
}

struct RefBox {
  double MinU = 1e300, MaxU = -1e300, MinV = 1e300, MaxV = -1e300;
  void Add(const RefPt& P) {
    MinU = std::min(MinU, P.U);
    MaxU = std::max(MaxU, P.U);
    MinV = std::min(MinV, P.V);
    MaxV = std::max(MaxV, P.V);
  }
  bool Meets(const RefBox& O) const {
    return MinU <= O.MaxU && O.MinU <= MaxU && MinV <= O.MaxV && O.MinV <= MaxV;
  }
};

RefBox RefBoxOf(const RefPoly& P) {
  RefBox box;
  for (const RefPt& p : P) box.Add(p);
  return box;
}

// A polygon of a base, with its triangles.
struct RefShape {
  std::string Name;
  std::vector<RefPoly> Triangles;
  std::vector<RefBox> Boxes;
  double Area = 0;
};

RefShape RefShapeOf(const std::string& Name, const CrossRing& Ring) {
  RefShape s;
  s.Name = Name;
  const RefPoly p = RefFromRing(Ring);
  s.Area = std::fabs(RefSignedArea(p));
  s.Triangles = RefTriangles(p);
  for (const RefPoly& t : s.Triangles) s.Boxes.push_back(RefBoxOf(t));
  return s;
}

// A second base of the reference: its polygons and its empty-area name.
struct RefBase {
  std::vector<RefShape> Shapes;
  std::string Empty;
};

constexpr int kRefAny = -1;    // no condition on that base
constexpr int kRefEmpty = -2;  // covered by no polygon of that base

// The areas of Main against the bases: by combination (per base a polygon
// index or kRefEmpty), parts below 1e-9 m² left out.
std::map<std::vector<int>, double> RefCombinations(const RefShape& Main, const std::vector<RefBase>& Bases) {
  struct Region {
    RefPoly Poly;
    RefBox Box;
    std::vector<int> Combo;
  };
  std::vector<Region> regions;
  for (std::size_t t = 0; t < Main.Triangles.size(); ++t)
    regions.push_back({Main.Triangles[t], Main.Boxes[t], std::vector<int>(Bases.size(), kRefAny)});
  // Every region once without a condition on base b and once within each
  // triangle of each of its polygons.
  for (std::size_t b = 0; b < Bases.size(); ++b) {
    std::vector<Region> next = regions;
    for (const Region& r : regions) {
      for (std::size_t s = 0; s < Bases[b].Shapes.size(); ++s) {
        const RefShape& shape = Bases[b].Shapes[s];
        for (std::size_t t = 0; t < shape.Triangles.size(); ++t) {
          if (!r.Box.Meets(shape.Boxes[t])) continue;
          RefPoly cut = RefClip(r.Poly, shape.Triangles[t]);
          if (cut.size() < 3 || std::fabs(RefSignedArea(cut)) < 1e-12) continue;
          Region n{cut, RefBoxOf(cut), r.Combo};
          n.Combo[b] = static_cast<int>(s);
          next.push_back(std::move(n));
        }
      }
    }
    regions = std::move(next);
  }
  std::map<std::vector<int>, double> plain;  // polygons or kRefAny
  for (const Region& r : regions) plain[r.Combo] += std::fabs(RefSignedArea(r.Poly));

  // The area with kRefEmpty at a base is that with kRefAny less that with
  // each of its polygons.
  std::function<double(std::vector<int>)> area = [&](std::vector<int> Combo) -> double {
    for (std::size_t b = 0; b < Combo.size(); ++b) {
      if (Combo[b] != kRefEmpty) continue;
      Combo[b] = kRefAny;
      double a = area(Combo);
      for (std::size_t s = 0; s < Bases[b].Shapes.size(); ++s) {
        Combo[b] = static_cast<int>(s);
        a -= area(Combo);
      }
      return a;
    }
    const auto it = plain.find(Combo);
    return it == plain.end() ? 0 : it->second;
  };
  std::map<std::vector<int>, double> result;
  for (const auto& [combo, a] : plain) {
    std::vector<int> c = combo;
    for (int& v : c)
      if (v == kRefAny) v = kRefEmpty;
    if (result.count(c)) continue;
    const double value = area(c);
    if (value > 1e-9) result[c] = value;
  }
  return result;
}

// --- The runs -------------------------------------------------------------------------------

// One second base of a case.
struct RefSecond {
  std::vector<CrossLot> Lots;
  std::string Empty = "Brak";
  bool Decode = false;
  double Marg = 0;  // the search margin: a parcel point beyond the pass needs it
};

// A result line: the names and the area.
struct RefLine {
  std::vector<std::string> Names;
  double Area = 0;
};

std::string RefTrim(const std::string& Text) {
  const std::size_t end = Text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : Text.substr(0, end + 1);
}

std::vector<RefLine> RefParse(const std::vector<std::string>& Lines, std::size_t Names) {
  std::vector<RefLine> parsed;
  for (const std::string& line : Lines) {
    RefLine l;
    EXPECT_GT(line.size(), Names * 25) << line;
    if (line.size() <= Names * 25) continue;
    for (std::size_t k = 0; k < Names; ++k) l.Names.push_back(platform::Cp1250ToUtf8(RefTrim(line.substr(k * 25, 25))));
    l.Area = std::stod(line.substr(Names * 25));
    parsed.push_back(l);
  }
  return parsed;
}

// What a case expects of the run: the lines the reference gives by names
// (the areas of equal names summed) and each main parcel's area.
struct RefExpected {
  std::map<std::vector<std::string>, double> Areas;
  std::map<std::string, double> MainAreas;
};

// The name a second parcel carries into the results.
std::string RefCarried(const std::string& Number, bool Decode) {
  const std::size_t slash = Number.find('/');
  return Decode && slash != std::string::npos ? Number.substr(slash + 1) : Number;
}

RefExpected RefExpect(const std::vector<CrossLot>& Mains, const std::vector<RefSecond>& Seconds) {
  std::vector<RefBase> bases;
  for (const RefSecond& s : Seconds) {
    RefBase b;
    b.Empty = CrossEmptyName(s.Empty);
    for (const CrossLot& lot : s.Lots) b.Shapes.push_back(RefShapeOf(RefCarried(lot.Number, s.Decode), lot.Ring));
    bases.push_back(std::move(b));
  }
  RefExpected e;
  for (const CrossLot& lot : Mains) {
    const RefShape main = RefShapeOf(lot.Number, lot.Ring);
    e.MainAreas[lot.Number] = main.Area;
    for (const auto& [combo, area] : RefCombinations(main, bases)) {
      std::vector<std::string> names{lot.Number};
      for (std::size_t b = 0; b < combo.size(); ++b)
        names.push_back(combo[b] == kRefEmpty ? bases[b].Empty : bases[b].Shapes[static_cast<std::size_t>(combo[b])].Name);
      e.Areas[names] += area;
    }
  }
  return e;
}

// The lines against the reference: every combination of names within 1e-6
// of its main parcel's area (and half a unit of the last written decimal),
// a combination missing on either side counting as 0.
void RefCompare(const std::vector<RefLine>& Lines, const RefExpected& Want, int Precision) {
  std::map<std::vector<std::string>, double> got;
  for (const RefLine& l : Lines) got[l.Names] += l.Area;
  auto tolerance = [&](const std::vector<std::string>& Names) {
    const auto it = Want.MainAreas.find(Names.at(0));
    const double main = it == Want.MainAreas.end() ? 0 : it->second;
    return 1e-6 * main + 0.5 * std::pow(10.0, -Precision) + 1e-12;
  };
  auto text = [](const std::vector<std::string>& Names) {
    std::string t;
    for (const std::string& n : Names) t += "[" + n + "]";
    return t;
  };
  for (const auto& [names, area] : Want.Areas) {
    const auto it = got.find(names);
    EXPECT_NEAR(it == got.end() ? 0 : it->second, area, tolerance(names)) << text(names);
  }
  for (const auto& [names, area] : got) {
    EXPECT_TRUE(Want.MainAreas.count(names.at(0))) << text(names);
    if (!Want.Areas.count(names)) {
      EXPECT_NEAR(area, 0, tolerance(names)) << text(names) << " is not in the reference";
    }
  }
}

std::string RefNoMismatchLine() { return platform::Utf8ToCp1250(kCrossNoMismatch); }

// One case: the main parcels and the second bases made in a fresh folder,
// one run with the areas to six decimals.
struct RefRun {
  std::vector<RefLine> Lines;
  std::vector<std::string> Report;
  bool Errors = false;
};

RefRun RefRunCase(const std::vector<CrossLot>& Mains, const std::vector<RefSecond>& Seconds, int Decimals = 2,
                  int Passes = 1, int Precision = 6) {
  CrossBases bases;
  // One write hold over all the main parcels: a comb of thousands of
  // corners is written without a flush per point.
  bases.Base().LockFiles(true);
  for (const CrossLot& lot : Mains) bases.MainLot(lot.Number, lot.Ring);
  EXPECT_TRUE(bases.Base().UnlockFiles(true));
  std::vector<std::unique_ptr<TLRekBaz>> items;
  for (const RefSecond& s : Seconds) {
    items.push_back(bases.SecondBase(s.Lots, s.Empty, s.Marg, s.Decode));
    // The denominators are carried only beside a land-use code file.
    if (s.Decode) std::ofstream(std::filesystem::path(items.back()->Path) / "Kody_U.ini") << "[Kody]\r\n";
  }
  const TLotsDB::TCrossBaseList list = CrossBaseList(std::move(items));
  FakeCrossProgress window;
  RefRun run;
  {
    TCrossCompute compute(window, bases.Main(Decimals), list, Passes, false, Precision);
    compute.Run(bases.Output(), bases.Report());
    run.Errors = compute.ErrorsFound();
  }
  run.Lines = RefParse(CrossBases::Lines(bases.Output()), Seconds.size() + 1);
  run.Report = CrossBases::Lines(bases.Report());
  EXPECT_TRUE(bases.TempFiles().empty());
  return run;
}

// A ring from (X, Y) pairs.
CrossRing RefRing(std::initializer_list<std::pair<double, double>> Points) {
  CrossRing ring;
  for (const auto& [x, y] : Points) ring.push_back({x, y});
  return ring;
}

// A regular N-gon around (X0, Y0), its corners on the grid of the decimals.
CrossRing RefRound(int N, double X0, double Y0, double R) {
  CrossRing ring;
  for (int k = 0; k < N; ++k) {
    const double a = 2 * M_PI * k / N;
    ring.push_back({std::round((X0 + R * std::sin(a)) * 100) / 100, std::round((Y0 + R * std::cos(a)) * 100) / 100});
  }
  return ring;
}

struct RefCase {
  const char* What;
  std::vector<CrossLot> Mains;
  std::vector<RefSecond> Seconds;
  int Decimals = 2;
};

// A case is named by what it shows.
void PrintTo(const RefCase& Case, std::ostream* Out) { *Out << Case.What; }

class CrossReferenceTest : public ::testing::TestWithParam<RefCase> {};

TEST_P(CrossReferenceTest, AreasAgreeWithTheReference) {
  const RefCase& c = GetParam();
  const RefRun run = RefRunCase(c.Mains, c.Seconds, c.Decimals);
  RefCompare(run.Lines, RefExpect(c.Mains, c.Seconds), 6);
  // The parts of every parcel add up to it: no check line.
  EXPECT_EQ(run.Report, std::vector<std::string>{RefNoMismatchLine()});
  EXPECT_FALSE(run.Errors);
}

// A comb of Teeth teeth, 1 m wide 1 m apart, pointing north from a back of
// X 0..2: one slab holds a piece of every tooth.
CrossRing RefComb(int Teeth) {
  CrossRing ring{{0, 0}, {0, 2.0 * Teeth - 1}};
  for (int k = Teeth - 1; k >= 0; --k) {
    ring.push_back({12, 2.0 * k + 1});
    ring.push_back({12, 2.0 * k});
    if (k > 0) ring.push_back({2, 2.0 * k});
    if (k > 0) ring.push_back({2, 2.0 * k - 1});
  }
  return ring;
}

const RefCase kRefCases[] = {
    {"one covering parcel",
     {{"1", CrossRect(0, 0, 10, 20)}},
     {{{{"A", CrossRect(-5, -5, 15, 25)}}}}},
    {"split by two",
     {{"1", CrossRect(0, 0, 10, 20)}},
     {{{{"A", RefRing({{-5, -5}, {-5, 8.5}, {15, 12.25}, {15, -5}})},
        {"B", RefRing({{-5, 8.5}, {-5, 25}, {15, 25}, {15, 12.25}})}}}}},
    {"partly uncovered",
     {{"1", CrossRect(0, 0, 10, 20)}, {"2", CrossRect(0, 20, 10, 30)}},
     {{{{"A", CrossRect(2, 5, 7, 25)}}, "Brak danych"}}},
    {"denominators",
     {{"1", CrossRect(0, 0, 10, 20)}},
     {{{{"12/3", CrossRect(-5, -5, 5, 25)}, {"12/4", CrossRect(5, -5, 15, 10)}}, "Pusto", true}}},
    {"concave parcels",
     {{"1", RefRing({{0, 0}, {0, 30}, {20, 30}, {20, 20}, {10, 20}, {10, 10}, {20, 10}, {20, 0}})},
      {"2", RefRing({{30, 0}, {30, 30}, {40, 15}})}},
     {{{{"L", RefRing({{5, -5}, {5, 25}, {35, 25}, {35, 18}, {12, 18}, {12, -5}})},
        {"V", RefRing({{14, 3}, {25, 10}, {14, 17}, {45, 17}, {45, 3}})}}}}},
    {"vertex on a node line",
     // The diamond's east and west corners lie on the lines through the
     // square's corners.
     {{"1", RefRing({{0, 10}, {10, 20}, {20, 10}, {10, 0}})}},
     {{{{"A", CrossRect(10, 5, 30, 15)}, {"B", CrossRect(0, 15, 10, 25)}}}}},
    {"two second bases",
     {{"1", CrossRect(0, 0, 10, 20)}, {"2", RefRing({{10, 0}, {10, 20}, {18, 10}})}},
     {{{{"A", CrossRect(-5, -5, 6, 12)}, {"B", CrossRect(6, -5, 30, 12)}}, "Bez1"},
      // Its parcel point (the mean of the corners) lies east of the pass.
      {{{"K1", RefRing({{-5, 8}, {-5, 30}, {30, 30}, {30, 15}})}}, "Bez2", false, 5}}},
    // The mends.
    {"more than 2954 pieces in a slab",
     {{"1", RefComb(3000)}},
     {{{{"W", CrossRect(-1, -1, 20, 3000.5)}, {"E", CrossRect(-1, 3000.5, 20, 7000)}}}}},
    {"a many-sided parcel",
     {{"1", RefRound(150, 100, 100, 40)}},
     {{{{"A", RefRing({{50, 50}, {150, 50}, {150, 97.5}, {50, 103}})}, {"B", RefRound(120, 100, 130, 25)}}}}},
    // One slab 1000 m tall whose edges lean by 1000 m: the trapezoids keep
    // their corners exactly, and the parts add up to the parcel (no check
    // line).
    {"a tall slanted parcel",
     {{"1", RefRing({{0, 0.01}, {1000.01, 1000.38}, {1000.01, 1007.13}, {0, 3.37}})}},
     {{{{"A", RefRing({{-1, -1}, {-1, 500.03}, {1001, 500.77}, {1001, -1}})}}}}},
    {"nodes that differ in the third decimal",
     {{"1", RefRing({{0, 0}, {5.1234, 0.0007}, {5.1294, 10.0003}, {0.0011, 10}})}},
     {{{{"A", RefRing({{-1, -1}, {5.1264, -1}, {5.1287, 11}, {-1, 11}})}}}},
     4},
};

INSTANTIATE_TEST_SUITE_P(Cases, CrossReferenceTest, ::testing::ValuesIn(kRefCases),
                         [](const ::testing::TestParamInfo<RefCase>& Info) {
                           std::string name;
                           for (const char* p = Info.param.What; *p != 0; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST(CrossReference, OneCoveringParcelGivesOneLineOfItsArea) {
  const RefRun run = RefRunCase({{"1", CrossRect(0, 0, 10, 20)}}, {{{{"A", CrossRect(-5, -5, 15, 25)}}}}, 2, 1, 2);
  ASSERT_EQ(run.Lines.size(), 1u);
  EXPECT_EQ(run.Lines[0].Names, (std::vector<std::string>{"1", "A"}));
  EXPECT_EQ(run.Lines[0].Area, 200);
  EXPECT_EQ(run.Report, std::vector<std::string>{RefNoMismatchLine()});
}

TEST(CrossReference, EmptyNameHasUnderscoresForBlanks) {
  const RefRun run =
      RefRunCase({{"1", CrossRect(0, 0, 10, 20)}}, {{{{"A", CrossRect(-5, -5, 15, 10)}}, "Brak danych"}}, 2, 1, 2);
  ASSERT_EQ(run.Lines.size(), 2u);
  const bool first = run.Lines[0].Names[1] == "Brak_danych";
  EXPECT_EQ(run.Lines[first ? 0 : 1].Names, (std::vector<std::string>{"1", "Brak_danych"}));
  EXPECT_EQ(run.Lines[first ? 1 : 0].Names, (std::vector<std::string>{"1", "A"}));
  EXPECT_EQ(run.Lines[0].Area + run.Lines[1].Area, 200);
}

// --- The example set ---------------------------------------------------------------------

// The example set built once for the tests below, its parcel and contour
// bases read for the reference.
class CrossExampleSet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::EnsureApplication();
    set_ = new ScratchFolder();
    CopyExampleSet(set_->Path());
  }
  static void TearDownTestSuite() {
    delete set_;
    set_ = nullptr;
  }

  static std::string Dir(const char* Name) { return (std::filesystem::path(set_->Path()) / Name).string(); }

  // The active parcels of a base: record numbers and (number, ring).
  static void ReadLots(TDataBase& Base, std::vector<std::int32_t>& RecNos, std::vector<CrossLot>& Lots) {
    TLotsService service(Base);
    TLotRecord lot;
    for (std::int32_t recNo = 1; recNo < 100000 && service.ReadLot(recNo, lot); ++recNo) {
      if (lot.Archive != RecordActive) continue;
      TObjList items;
      ASSERT_TRUE(service.ReadLotRing(lot, kRingCoords, items)) << lot.Number;
      CrossLot l;
      l.Number = lot.Number;
      for (std::int32_t i = 0; i < items.Count(); ++i) {
        const auto* p = static_cast<const TPointGCoord*>(items.Items(i));
        l.Ring.push_back({p->X, p->Y});
      }
      RecNos.push_back(recNo);
      Lots.push_back(std::move(l));
    }
  }

  // One run over the example set's parcels against its contours.
  static RefRun Run(int Passes, int Precision) {
    const ScratchFolder out;
    auto main = std::make_unique<TDataBase>(Dir("dzialki"), 7, true, true, false, kDefaultLotNumberFormat,
                                            kDefaultPointNumberFormat);
    EXPECT_EQ(main->Error, 0);
    TLotsService lots(*main);
    std::vector<std::int32_t> recNos;
    std::vector<CrossLot> unused;
    ReadLots(*main, recNos, unused);
    TCrossMain m;
    m.Base = main.get();
    m.Lots = &lots;
    m.LotRecNos = recNos;
    m.Decimals = 2;
    auto contours = std::make_unique<TLRekBaz>();
    contours->Text = contours->Path = Dir("kontury");
    contours->Empty = "Brak";
    contours->Marg = 10000;  // every contour is near enough to every pass
    std::vector<std::unique_ptr<TLRekBaz>> items;
    items.push_back(std::move(contours));
    const TLotsDB::TCrossBaseList list = CrossBaseList(std::move(items));
    FakeCrossProgress window;
    RefRun run;
    {
      TCrossCompute compute(window, m, list, Passes, false, Precision);
      compute.Run(out / "PrzBaz.txt", out / "Raport.txt");
      run.Errors = compute.ErrorsFound();
    }
    run.Lines = RefParse(CrossBases::Lines(out / "PrzBaz.txt"), 2);
    run.Report = CrossBases::Lines(out / "Raport.txt");
    return run;
  }

  static ScratchFolder* set_;
};

ScratchFolder* CrossExampleSet::set_ = nullptr;

TEST_F(CrossExampleSet, ParcelsAgainstTheContoursAgreeWithTheReference) {
  std::vector<CrossLot> mains, contours;
  {
    TDataBase main(Dir("dzialki"), 7, true, true, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
    ASSERT_EQ(main.Error, 0);
    std::vector<std::int32_t> recNos;
    ReadLots(main, recNos, mains);
    TDataBase other(Dir("kontury"), 7, true, true, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
    ASSERT_EQ(other.Error, 0);
    recNos.clear();
    ReadLots(other, recNos, contours);
  }
  ASSERT_FALSE(mains.empty());
  ASSERT_FALSE(contours.empty());
  // The run reduces every coordinate to the first corner of the first
  // parcel and rounds it to the document's two decimals; the reference
  // takes the same corners.
  const CrossPt origin = mains.front().Ring.front();
  for (auto* lots : {&mains, &contours}) {
    for (CrossLot& lot : *lots) {
      for (CrossPt& p : lot.Ring) p = {CrossRound(p.X - origin.X, 2), CrossRound(p.Y - origin.Y, 2)};
    }
  }
  const RefRun run = Run(1, 6);
  EXPECT_EQ(run.Report, std::vector<std::string>{RefNoMismatchLine()});
  RefCompare(run.Lines, RefExpect(mains, {{contours, "Brak", false}}), 6);
  // Some parcels are covered by contours, some are not.
  int covered = 0, uncovered = 0;
  for (const RefLine& l : run.Lines) (l.Names[1] == "Brak" ? uncovered : covered)++;
  EXPECT_GT(covered, 0);
  EXPECT_GT(uncovered, 0);
}

TEST_F(CrossExampleSet, OneTwoAndSevenPassesGiveTheSameLines) {
  std::vector<std::vector<std::string>> results;
  for (int passes : {1, 2, 7}) {
    SCOPED_TRACE(passes);
    const RefRun run = Run(passes, 2);
    // Every main parcel's parts add up to its area.
    EXPECT_EQ(run.Report, std::vector<std::string>{RefNoMismatchLine()});
    EXPECT_FALSE(run.Errors);
    std::vector<std::string> lines;
    for (const RefLine& l : run.Lines) {
      char area[32];
      std::snprintf(area, sizeof area, "%.2f", l.Area);
      lines.push_back(l.Names[0] + "|" + l.Names[1] + "|" + area);
    }
    std::sort(lines.begin(), lines.end());
    results.push_back(lines);
  }
  ASSERT_FALSE(results[0].empty());
  EXPECT_EQ(results[1], results[0]);
  EXPECT_EQ(results[2], results[0]);
}

}  // namespace
