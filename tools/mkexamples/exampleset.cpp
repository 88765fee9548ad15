#include "mkexamples/exampleset.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "cadbase/database.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/files/numbers.h"
#include "cadbase/operats/operatfiles.h"
#include "cadbase/operats/operatservice.h"
#include "cadbase/services/pointsservice.h"
#include "common/defwrite.h"
#include "fills/store/fillfile.h"
#include "foundation/text/datetime.h"
#include "layers/store/bazai.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerapi.h"
#include "layers/store/layerfiles.h"
#include "layers/store/layerformat.h"
#include "objects/kinds/fraction.h"
#include "objects/kinds/layerline.h"
#include "objects/libraries/linestylelib.h"
#include "objects/saverecord.h"
#include "objects/kinds/point.h"
#include "objects/kinds/styledlines.h"
#include "objects/kinds/symbol.h"
#include "objects/kinds/texts.h"
#include "platform/files/codepage.h"
#include "platform/files/inifile.h"
#include "platform/files/paths.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/formats/danfile.h"
#include "rasters/formats/levelbuilder.h"
#include "rasters/formats/rastercatalogue.h"
#include "rasters/formats/tilecoders.h"
#include "rasters/formats/tvnformat.h"
#include "rasters/formats/tvrformat.h"
#include "rasters/formats/valuetile.h"
#include "rasters/graphfiles/graphlibrary.h"
#include "tools/oldlayer.h"
#include "topo/store/dictlines.h"
#include "topo/store/objconfig.h"
#include "topo/store/objectstore.h"

// The code tables of examples/ (cechy.wzr, kody_u.wzr), built in from the
// repository (tools/mkexamples/CMakeLists.txt).
extern const unsigned char tolvika_cechy_wzr[];
extern const std::size_t tolvika_cechy_wzr_size;
extern const unsigned char tolvika_kody_u_wzr[];
extern const std::size_t tolvika_kody_u_wzr_size;

namespace {

namespace fs = std::filesystem;

// --- Plain helpers -------------------------------------------------------------

// A small deterministic generator (64-bit LCG, high bits), the same on every
// platform, unlike the standard distributions.
class Rng {
public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint32_t Next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  // In [a, b).
  double Uniform(double a, double b) { return a + (b - a) * (Next() / 2147483648.0); }
  // In [a, b].
  int Int(int a, int b) { return a + static_cast<int>(Next() % static_cast<std::uint32_t>(b - a + 1)); }
  bool Chance(double p) { return Uniform(0, 1) < p; }

private:
  std::uint64_t state_;
};

// Local coordinates (metres east and north of the sheet's corner) to the
// grid of the map.
constexpr double kOriginX = 5601200.0;
constexpr double kOriginY = 5823500.0;

TRealPoint W(double u, double v) { return TRealPoint{kOriginX + u, kOriginY + v}; }
TPointRec W3(double u, double v, float z = 0.0f) { return TPointRec{kOriginX + u, kOriginY + v, z}; }

// Rounded to centimetres, as surveyed coordinates are.
double Cm(double v) { return std::round(v * 100.0) / 100.0; }

void WriteText(const fs::path& path, const std::string& utf8) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << platform::Utf8ToCp1250(utf8);
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

TPackedDateTime Date(int year, int month, int day, int hour, int minute) {
  TDateTimeRec r;
  r.Year = static_cast<std::uint16_t>(year);
  r.Month = static_cast<std::uint16_t>(month);
  r.Day = static_cast<std::uint16_t>(day);
  r.Hour = static_cast<std::uint16_t>(hour);
  r.Minute = static_cast<std::uint16_t>(minute);
  TPackedDateTime d = 0;
  PackDateTime(d, r);
  return d;
}

// --- Survey documents ----------------------------------------------------------

// The documents of the set's survey-document base, a few of every kind, in
// the order a new base numbers them (the first is record 1).
struct ExampleOperat {
  std::uint8_t Kind;   // 1 to 5 (OperatKindNames)
  const char* Base;    // the designation; no "_", which a reference text turns into a blank
  const char* Descr;   // at most 40 characters
  const char* Remark;  // at most 65 characters
};

enum OperatId : std::size_t {
  kOpSurvey2019,
  kOpRenewal2021,
  kOpUpdate2023,
  kOpVectorMap2016,
  kOpClassification2017,
  kOpTechnical1998,
  kOpControl2005,
  kOpSketchWest2019,
  kOpSketchEast2019,
  kOpSketch2023,
  kOpDivision2018,
  kOpDeed2022,
  kOperatCount
};

constexpr ExampleOperat kOperats[kOperatCount] = {
    {1, "P.1425.2019.15", "Modernizacja ewidencji obrębu 0012", "Pomiar z 14.05.2019, przyjęty do zasobu 12.06.2019"},
    {1, "P.1425.2021.8", "Wznowienie znaków granicznych", "Zgłoszenie z 8.03.2021; współrzędne punktów bez zmian"},
    {1, "P.1425.2023.42", "Aktualizacja ewidencji obrębu 0012",
     "Pomiar z 3.10.2023: przesunięte punkty, nowy numer działki"},
    {2, "PRZ 0012/2016/1", "Mapa ewidencyjna (wektoryzacja 2016)", "Zastąpiona modernizacją z 2019 r."},
    {2, "PRZ 0012/2017/4", "Gleboznawcza klasyfikacja gruntów", "Kontury działek 0012-101 - 0012-103, 2017 r."},
    {3, "B-0012/1998", "Operat techniczny obrębu 0012 z 1998 r.",
     "Granice działek w starym formacie (warstwa GRANICE)"},
    {3, "B-0012/2005", "Osnowa pomiarowa obrębu 0012", "Punkty 0012-9001 - 0012-9004, pomiar z 2005 r."},
    {4, "SZ 12/2019", "Szkic polowy, część zachodnia", "Do operatu P.1425.2019.15, 14.05.2019"},
    {4, "SZ 13/2019", "Szkic polowy, część wschodnia", "Do operatu P.1425.2019.15, 14.05.2019"},
    {4, "SZ 7/2023", "Szkic polowy przesunięcia punktów", "Do operatu P.1425.2023.42, 3.10.2023"},
    {5, "GN.6831.4.2018", "Decyzja zatwierdzająca podział działek", "Wydana 20.11.2018, ostateczna 7.12.2018"},
    {5, "Rep. A 1520/2022", "Akt notarialny: umowa sprzedaży", "Sporządzony 15.09.2022"},
};

// The number of every example document in the base the records are
// written under (a new base numbers them 1, 2, ... in table order; a base
// that held documents before may give others).
using OperatNumbers = std::array<std::uint32_t, kOperatCount>;

constexpr std::uint32_t NewBaseNumber(OperatId id) { return static_cast<std::uint32_t>(id) + 1; }

// The survey the map was made from and the later update, as the layer
// records' survey documents (the registry documents of the new base the set
// is built with), users and dates.
constexpr std::uint32_t kSurveyOperat = NewBaseNumber(kOpSurvey2019);
constexpr std::uint32_t kUpdateOperat = NewBaseNumber(kOpUpdate2023);
constexpr std::uint16_t kSurveyUser = 1;
constexpr std::uint16_t kUpdateUser = 2;
const TPackedDateTime kSurveyDate = Date(2019, 5, 14, 9, 30);
const TPackedDateTime kUpdateDate = Date(2023, 10, 3, 13, 15);

// --- Definition files --------------------------------------------------------

using defwrite::Element;

// Line styles of the map (numbers above the built-in 1 to 14).
constexpr std::uint16_t kStyleKerb = 20;
constexpr std::uint16_t kStyleFence = 21;
constexpr std::uint16_t kStyleDitch = 22;
constexpr std::uint16_t kStylePrecinct = 23;
constexpr std::uint16_t kStyleAxis = 24;
constexpr std::uint16_t kStyleWater = 25;

std::string SymbolLibrary() {
  const std::string circle1 = Element(0, 0, 0, 0, 1, kElemCircle);
  const std::vector<defwrite::SymbolDef> symbols = {
      // Deciduous tree: a crown and its trunk.
      {"DRZEWO",
       {1.5, 3, 6, 15},
       1.0,
       {circle1, Element(0, 0, 0, 0, 0.15, kElemCircle), Element(0, 0, 0, 0, 1, kElemBoundsRound)}},
      // Conifer: a six-pointed star in a circle.
      {"DRZEWO_IGL",
       {1.5, 3, 6, 15},
       1.0,
       {circle1, Element(0, -1, 0, 1, 0, kElemLine), Element(-0.87, -0.5, 0.87, 0.5, 0, kElemLine),
        Element(-0.87, 0.5, 0.87, -0.5, 0, kElemLine), Element(0, 0, 0, 0, 1, kElemBoundsRound)}},
      // Overhead line pole.
      {"SLUP",
       {1, 2, 4, 10},
       1.0,
       {Element(0, 0, 0, 0, 0.5, kElemCircle), Element(-1, 0, -0.5, 0, 0, kElemLine),
        Element(0.5, 0, 1, 0, 0, kElemLine), Element(-1, 0.5, 1, -0.5, 0, kElemBoundsRect)}},
      {"HYDRANT",
       {1, 2, 4, 10},
       1.0,
       {Element(0, 0, 0, 0, 0.6, kElemCircle), Element(0, 0.6, 0, 1, 0, kElemLine),
        Element(-0.4, 1, 0.4, 1, 0, kElemLine), Element(-0.6, 1, 0.6, -0.6, 0, kElemBoundsRect)}},
      // Well: a circle in a square.
      {"STUDNIA",
       {1.5, 3, 6, 12},
       1.0,
       {Element(-1, -1, 1, -1, 0, kElemLine), Element(1, -1, 1, 1, 0, kElemLine),
        Element(1, 1, -1, 1, 0, kElemLine), Element(-1, 1, -1, -1, 0, kElemLine),
        Element(0, 0, 0, 0, 0.6, kElemCircle), Element(-1, 1, 1, -1, 0, kElemBoundsRect)}},
      // Survey control point: a triangle with its centre.
      {"PKT_OSN",
       {1.5, 3, 6, 12},
       1.0,
       {Element(-0.87, -0.5, 0.87, -0.5, 0, kElemLine), Element(0.87, -0.5, 0, 1, 0, kElemLine),
        Element(0, 1, -0.87, -0.5, 0, kElemLine), Element(0, 0, 0, 0, 0.12, kElemCircle),
        Element(0, 0, 0, 0, 1, kElemBoundsRound)}},
      // Wayside shrine: a cross on a rounded base.
      {"KAPLICZKA",
       {2, 4, 8, 16},
       1.0,
       {Element(0, -0.5, 0, 1, 0, kElemLine), Element(-0.4, 0.6, 0.4, 0.6, 0, kElemLine),
        Element(0.5, -0.5, -0.5, -0.5, 0.5, kElemArc), Element(-0.5, -1, 0.5, -1, 0, kElemLine),
        Element(-0.6, 1, 0.6, -1, 0, kElemBoundsRect)}},
      // The points of a parcel base dumped to layers: a boundary point, a
      // stabilised one, and the control points of classes I, II, III and
      // of the survey network (the settings' default symbols).
      {"GRO", {1, 2, 4, 8}, 1.0, {Element(0, 0, 0, 0, 0.5, kElemCircle), Element(0, 0, 0, 0, 0.5, kElemBoundsRound)}},
      {"GRT",
       {1, 2, 4, 8},
       1.0,
       {Element(0, 0, 0, 0, 0.5, kElemCircle), Element(0, 0, 0, 0, 0.2, kElemCircle),
        Element(0, 0, 0, 0, 0.5, kElemBoundsRound)}},
      {"OSN1",
       {1.5, 3, 6, 12},
       1.0,
       {Element(-0.87, -0.5, 0.87, -0.5, 0, kElemLine), Element(0.87, -0.5, 0, 1, 0, kElemLine),
        Element(0, 1, -0.87, -0.5, 0, kElemLine), circle1, Element(0, 0, 0, 0, 0.12, kElemCircle),
        Element(-1, 1, 1, -1, 0, kElemBoundsRect)}},
      {"OSN2",
       {1.5, 3, 6, 12},
       1.0,
       {Element(-0.7, -0.7, 0.7, -0.7, 0, kElemLine), Element(0.7, -0.7, 0.7, 0.7, 0, kElemLine),
        Element(0.7, 0.7, -0.7, 0.7, 0, kElemLine), Element(-0.7, 0.7, -0.7, -0.7, 0, kElemLine),
        Element(0, 0, 0, 0, 0.12, kElemCircle), Element(-0.7, 0.7, 0.7, -0.7, 0, kElemBoundsRect)}},
      {"OSN3",
       {1.5, 3, 6, 12},
       1.0,
       {Element(-0.87, -0.5, 0.87, -0.5, 0, kElemLine), Element(0.87, -0.5, 0, 1, 0, kElemLine),
        Element(0, 1, -0.87, -0.5, 0, kElemLine), Element(0, 0, 0, 0, 0.12, kElemCircle),
        Element(-0.87, 1, 0.87, -0.5, 0, kElemBoundsRect)}},
      {"OSNP",
       {1, 2, 4, 8},
       1.0,
       {Element(-0.6, -0.35, 0.6, -0.35, 0, kElemLine), Element(0.6, -0.35, 0, 0.7, 0, kElemLine),
        Element(0, 0.7, -0.6, -0.35, 0, kElemLine), Element(-0.6, 0.7, 0.6, -0.35, 0, kElemBoundsRect)}},
  };
  return defwrite::SymbolFile(symbols);
}

std::string LineStyleLibrary() {
  using defwrite::LineRecord;
  using defwrite::NoSection;
  using defwrite::Section;
  std::string elements;
  std::int32_t count = 0;
  auto add = [&](double x1, double y1, double x2, double y2, double r, std::uint8_t type) {
    elements += Element(x1, y1, x2, y2, r, type);
    return ++count;
  };
  std::string recs;
  std::size_t records = 0;

  // Kerb: a continuous line with a short tick to the road side every 4 mm.
  const int kerb = add(0, 0, 0, 4, 0, kElemLine);
  add(0, 0, -0.6, 0, 0, kElemLine);
  recs += LineRecord("KRAWEZNIK", kStyleKerb, 0, -1, NoSection(), Section(kerb, 2, 0, 4, 11), NoSection());
  ++records;

  // Fence: a line with a tick every 5 mm, a post at each end; at 1:500 the
  // ticks come twice as often.
  const int fence = add(0, 0, 0, 5, 0, kElemLine);
  add(0, 2.5, 0.8, 2.5, 0, kElemLine);
  const int post = add(0, 0, 0, 0, 0.3, kElemCircle);
  const int fence500 = add(0, 0, 0, 2.5, 0, kElemLine);
  add(0, 1.25, 0.8, 1.25, 0, kElemLine);
  recs += LineRecord("OGRODZENIE", kStyleFence, 1, -1, Section(post, 1, 0, 0.3, 0),
                     Section(fence, 2, 0, 5, 11), Section(post, 1, 0, 0.3, 0));
  recs += defwrite::VariantRecord(500, -1, Section(post, 1, 0, 0.3, 0), Section(fence500, 2, 0, 2.5, 11),
                                  Section(post, 1, 0, 0.3, 0));
  records += 2;

  // Ditch: dashes of 3 mm with gaps of 1.5 mm.
  const int dash3 = add(0, 0, 0, 3, 0, kElemLine);
  recs += LineRecord("ROW", kStyleDitch, 0, -1, NoSection(), Section(dash3, 1, 0, 4.5, 11), NoSection());
  ++records;

  // Precinct boundary: dash and dot.
  const int dash4 = add(0, 0, 0, 4, 0, kElemLine);
  add(0, 5.5, 0, 5.5, 0.2, kElemCircle);
  recs += LineRecord("GRANICA_OBR", kStylePrecinct, 0, -1, NoSection(), Section(dash4, 2, 0, 7, 11),
                     NoSection());
  ++records;

  // Road axis: long dashes.
  const int dash6 = add(0, 0, 0, 6, 0, kElemLine);
  recs += LineRecord("OS_DROGI", kStyleAxis, 0, -1, NoSection(), Section(dash6, 1, 0, 9, 11), NoSection());
  ++records;

  // Water main: a plain dash-dot pen.
  recs += LineRecord("WODOCIAG", kStyleWater, 0, 3, NoSection(), NoSection(), NoSection());
  ++records;

  return defwrite::DefinitionFile(kLineStyleFileMagic, records, recs, elements);
}

// --- Stroke fonts --------------------------------------------------------------

// Glyph outlines: parts separated by '|', points "x,y" by blanks; a cell of
// 6 by 10 units, y downwards, the base line at 10.
defwrite::Glyph ParseGlyph(std::uint8_t advance, const std::string& text) {
  defwrite::Glyph g;
  g.Advance = advance;
  defwrite::TStroke part;
  std::size_t i = 0;
  while (i <= text.size()) {
    if (i == text.size() || text[i] == '|') {
      if (!part.empty()) g.Parts.push_back(part);
      part.clear();
      ++i;
      continue;
    }
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t used = 0;
    const int x = std::stoi(text.substr(i), &used);
    i += used + 1;  // the comma
    const int y = std::stoi(text.substr(i), &used);
    i += used;
    part.emplace_back(x, y);
  }
  return g;
}

defwrite::Glyph With(defwrite::Glyph g, const std::string& extra) {
  for (auto& part : ParseGlyph(0, extra).Parts) g.Parts.push_back(part);
  return g;
}

defwrite::FontSpec StrokeFont(std::uint8_t advance) {
  std::map<int, defwrite::Glyph> glyphs;
  const char* upper[26] = {
      "0,10 3,0 6,10|1,6 5,6",
      "0,10 0,0 4,0 6,1 6,4 4,5 0,5|4,5 6,6 6,9 4,10 0,10",
      "6,1 5,0 1,0 0,1 0,9 1,10 5,10 6,9",
      "0,0 0,10 4,10 6,8 6,2 4,0 0,0",
      "6,0 0,0 0,10 6,10|0,5 4,5",
      "6,0 0,0 0,10|0,5 4,5",
      "6,1 5,0 1,0 0,1 0,9 1,10 5,10 6,9 6,6 3,6",
      "0,0 0,10|6,0 6,10|0,5 6,5",
      "1,0 5,0|3,0 3,10|1,10 5,10",
      "6,0 6,9 5,10 1,10 0,9 0,7",
      "0,0 0,10|6,0 0,6|2,4 6,10",
      "0,0 0,10 6,10",
      "0,10 0,0 3,5 6,0 6,10",
      "0,10 0,0 6,10 6,0",
      "1,0 5,0 6,1 6,9 5,10 1,10 0,9 0,1 1,0",
      "0,10 0,0 5,0 6,1 6,4 5,5 0,5",
      "1,0 5,0 6,1 6,9 5,10 1,10 0,9 0,1 1,0|4,8 6,11",
      "0,10 0,0 5,0 6,1 6,4 5,5 0,5|3,5 6,10",
      "6,1 5,0 1,0 0,1 0,4 1,5 5,5 6,6 6,9 5,10 1,10 0,9",
      "0,0 6,0|3,0 3,10",
      "0,0 0,9 1,10 5,10 6,9 6,0",
      "0,0 3,10 6,0",
      "0,0 1,10 3,5 5,10 6,0",
      "0,0 6,10|6,0 0,10",
      "0,0 3,5 6,0|3,5 3,10",
      "0,0 6,0 0,10 6,10",
  };
  const char* digits[10] = {
      "1,0 5,0 6,1 6,9 5,10 1,10 0,9 0,1 1,0",
      "1,2 3,0 3,10|1,10 5,10",
      "0,1 1,0 5,0 6,1 6,4 0,10 6,10",
      "0,1 1,0 5,0 6,1 6,4 5,5 2,5|5,5 6,6 6,9 5,10 1,10 0,9",
      "5,10 5,0 0,7 6,7",
      "6,0 0,0 0,4 5,4 6,5 6,9 5,10 1,10 0,9",
      "5,0 2,0 0,2 0,9 1,10 5,10 6,9 6,6 5,5 0,5",
      "0,0 6,0 2,10",
      "1,0 5,0 6,1 6,4 5,5 1,5 0,4 0,1 1,0|1,5 0,6 0,9 1,10 5,10 6,9 6,6 5,5",
      "6,5 1,5 0,4 0,1 1,0 5,0 6,1 6,8 4,10 1,10",
  };
  // Lower case of its own: the x-height from row 4 to the base line,
  // ascenders from row 0, descenders down to row 12.
  const char* lower[26] = {
      "6,4 6,10|6,5 5,4 1,4 0,5 0,9 1,10 5,10 6,9",
      "0,0 0,10|0,5 1,4 5,4 6,5 6,9 5,10 1,10 0,9",
      "6,5 5,4 1,4 0,5 0,9 1,10 5,10 6,9",
      "6,0 6,10|6,5 5,4 1,4 0,5 0,9 1,10 5,10 6,9",
      "0,7 6,7 6,5 5,4 1,4 0,5 0,9 1,10 5,10 6,9",
      "5,0 4,0 3,1 3,10|1,4 5,4",
      "6,4 6,11 5,12 1,12 0,11|6,5 5,4 1,4 0,5 0,8 1,9 5,9 6,8",
      "0,0 0,10|0,5 1,4 5,4 6,5 6,10",
      "3,4 3,10|3,1 3,2",
      "4,4 4,11 3,12 1,12|4,1 4,2",
      "0,0 0,10|5,4 0,8|2,7 6,10",
      "3,0 3,9 4,10",
      "0,10 0,4|0,5 1,4 2,4 3,5 3,10|3,5 4,4 5,4 6,5 6,10",
      "0,10 0,4|0,5 1,4 5,4 6,5 6,10",
      "1,4 5,4 6,5 6,9 5,10 1,10 0,9 0,5 1,4",
      "0,4 0,12|0,5 1,4 5,4 6,5 6,9 5,10 1,10 0,9",
      "6,4 6,12|6,5 5,4 1,4 0,5 0,9 1,10 5,10 6,9",
      "0,4 0,10|0,6 2,4 5,4 6,5",
      "6,5 5,4 1,4 0,5 0,6 1,7 5,7 6,8 6,9 5,10 1,10 0,9",
      "2,1 2,9 3,10 5,10|0,4 5,4",
      "0,4 0,9 1,10 5,10 6,9|6,4 6,10",
      "0,4 3,10 6,4",
      "0,4 1,10 3,6 5,10 6,4",
      "0,4 6,10|6,4 0,10",
      "0,4 3,10|6,4 2,12 0,12",
      "0,4 6,4 0,10 6,10",
  };
  for (int i = 0; i < 26; ++i) {
    glyphs['A' + i] = ParseGlyph(advance, upper[i]);
    glyphs['a' + i] = ParseGlyph(advance, lower[i]);
  }
  for (int i = 0; i < 10; ++i) glyphs['0' + i] = ParseGlyph(advance, digits[i]);
  glyphs[' '] = ParseGlyph(static_cast<std::uint8_t>(advance - 3), "");
  glyphs['.'] = ParseGlyph(3, "0,9 1,9 1,10 0,10 0,9");
  glyphs[','] = ParseGlyph(3, "1,9 1,10 0,12");
  glyphs[':'] = ParseGlyph(3, "0,3 1,3 1,4 0,4 0,3|0,9 1,9 1,10 0,10 0,9");
  glyphs['-'] = ParseGlyph(6, "0,5 4,5");
  glyphs['/'] = ParseGlyph(7, "0,10 5,0");
  glyphs['('] = ParseGlyph(5, "3,0 1,2 1,8 3,10");
  glyphs[')'] = ParseGlyph(5, "0,0 2,2 2,8 0,10");

  // The Polish letters of code page 1250: the base letter with an acute, a
  // dot, an ogonek or a stroke.
  const std::string acute = "3,-1 5,-3", acuteLow = "3,3 5,1";
  const std::string dot = "3,-3 4,-3 4,-2 3,-2 3,-3", dotLow = "3,1 4,1 4,2 3,2 3,1";
  const std::string ogonek = "5,10 4,11 5,12 6,12";
  struct Polish {
    int upper, lower;
    char base;
    const std::string* mark;
    const std::string* markLow;
  };
  const Polish polish[] = {
      {0xA5, 0xB9, 'A', &ogonek, &ogonek}, {0xC6, 0xE6, 'C', &acute, &acuteLow},
      {0xCA, 0xEA, 'E', &ogonek, &ogonek}, {0xD1, 0xF1, 'N', &acute, &acuteLow},
      {0xD3, 0xF3, 'O', &acute, &acuteLow}, {0x8C, 0x9C, 'S', &acute, &acuteLow},
      {0x8F, 0x9F, 'Z', &acute, &acuteLow}, {0xAF, 0xBF, 'Z', &dot, &dotLow},
  };
  for (const Polish& p : polish) {
    glyphs[p.upper] = With(glyphs[p.base], *p.mark);
    glyphs[p.lower] = With(glyphs[p.base + 32], *p.markLow);
  }
  glyphs[0xA3] = With(glyphs['L'], "-1,6 3,3");
  glyphs[0xB3] = With(glyphs['l'], "1,6 5,3");

  defwrite::FontSpec font;
  font.First = 32;
  font.Height = 10;
  font.A = 10;
  font.B = 1;
  font.D = -2;
  for (int code = 32; code <= 255; ++code) {
    auto it = glyphs.find(code);
    font.Glyphs.push_back(it != glyphs.end() ? it->second : ParseGlyph(advance, ""));
  }
  return font;
}

// --- Layer files -------------------------------------------------------------

// The database stand-in of the builder: one user with every right; the
// records' users and dates are set afterwards (LayerWriter::Close).
class BuilderBase : public ILayerBase {
public:
  std::uint16_t UserNumber() const override { return kSurveyUser; }
  bool IsReadOnly() const override { return false; }
  bool CanExport() const override { return true; }
};

struct Stamp {
  std::uint16_t Creator = kSurveyUser;
  std::uint16_t Modifier = kSurveyUser;
  TPackedDateTime Created = 0;
  TPackedDateTime Modified = 0;
};

// A sublayer as the builder describes it.
struct Sub {
  const char* Short;
  const char* Full;
  std::uint32_t Colour;
  std::uint16_t Style = 1;
  float Width = 0.0f;
  std::uint8_t Justification = 23;
  // Text sublayers: the height of a new text, in millimetres, and the size
  // of a symbol that has none of its own.
  float TextHeight = 1.0f;
};

// One new layer file, written through the layer store; afterwards the
// creators, modifiers and dates of its records are put in place of the
// builder's run, so that the output is the same on every run.
class LayerWriter {
public:
  LayerWriter(ILayerBase& base, const fs::path& dir, const std::string& name, int kind,
              const std::string& description, const std::vector<Sub>& subs) {
    TMainWarstwaHeader h;
    h.Kind = static_cast<std::uint32_t>(kind);
    h.Description = description;
    h.Slots = layerfmt::kMinSlots;
    const std::string fileName = TLayerStore::MakeFileName(name, kind);
    const std::string folder = dir.string() + "/";
    if (kind == layerfmt::kKindLine)
      file_ = TNewLinWarstwaFile::CreateNew(&base, folder, h, fileName);
    else
      file_ = TNewTextWarstwaFile::CreateNew(&base, folder, h, fileName);
    std::uint8_t mode = kOpenWrite;
    if (file_->Open(mode) != 0) throw std::runtime_error("cannot open " + file_->Path());
    for (std::size_t i = 0; i < subs.size(); ++i) {
      TWarstwaHeader s;
      s.Type = 4u | static_cast<std::uint32_t>(kind);
      s.ShortName = subs[i].Short;
      s.FullName = subs[i].Full;
      s.Colour = subs[i].Colour;
      s.PrintColour = subs[i].Colour;
      s.LineWidth = subs[i].Width;
      s.StyleNumber = subs[i].Style;
      s.Justification = subs[i].Justification;
      s.SizeMultiplier = subs[i].TextHeight;
      file_->WritePodwarstwaHeader(s, static_cast<int>(i));
    }
    sublayers_ = subs.size();
  }
  ~LayerWriter() {
    if (file_ && file_->IsOpen()) {
      try {
        file_->Close();
      } catch (...) {
      }
    }
  }

  // The new record of obj in sublayer sub, made by the survey.
  std::int64_t Add(const TEGraphObj& obj, int sub) {
    ObjectSaveRecord rec;
    Save(obj, sub, kSurveyOperat, rec);
    const std::int64_t n = file_->AddRecord(rec);
    if (file_->LastTextCut()) throw std::runtime_error("text cut in " + file_->Path());
    stamps_[n] = Stamp{kSurveyUser, kSurveyUser, kSurveyDate, kSurveyDate};
    count_ = std::max(count_, n);
    return n;
  }

  // Record n changed by the update: its earlier state goes to the archive.
  void Rewrite(std::int64_t n, const TEGraphObj& obj, int sub) {
    ObjectSaveRecord rec;
    Save(obj, sub, kUpdateOperat, rec);
    const Stamp before = stamps_.at(n);
    file_->WriteRecord(n, rec);
    // With no free slot the archived copy is appended.
    const std::int64_t copy = ++count_;
    ObjectSaveRecord check;
    if (file_->ReadRecordAt(copy, check) != 0 || !check.IsArchived())
      throw std::runtime_error("archived copy not where expected in " + file_->Path());
    stamps_[copy] = Stamp{before.Creator, kUpdateUser, before.Created, kUpdateDate};
    stamps_[n] = Stamp{before.Creator, kUpdateUser, before.Created, kUpdateDate};
    ++archived_;
  }

  // Record n deleted by the update (archived in place).
  void Remove(std::int64_t n) {
    file_->MoveToArch(n, kUpdateOperat);
    Stamp& s = stamps_.at(n);
    s.Modifier = kUpdateUser;
    s.Modified = kUpdateDate;
    ++archived_;
  }

  // Closes the file and sets the records' users and dates.
  void Close(TExampleSetSummary& summary) {
    TMainWarstwaHeader h;
    file_->ReadWarstwaHeader(h);
    const std::string path = file_->Path();
    if (file_->Close() != 0) throw std::runtime_error("cannot close " + path);
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!f) throw std::runtime_error("cannot open " + path);
    for (const auto& [n, s] : stamps_) {
      std::uint8_t b[12];
      b[0] = static_cast<std::uint8_t>(s.Creator);
      b[1] = static_cast<std::uint8_t>(s.Creator >> 8);
      b[2] = static_cast<std::uint8_t>(s.Modifier);
      b[3] = static_cast<std::uint8_t>(s.Modifier >> 8);
      for (int i = 0; i < 4; ++i) {
        b[4 + i] = static_cast<std::uint8_t>(s.Created >> (8 * i));
        b[8 + i] = static_cast<std::uint8_t>(s.Modified >> (8 * i));
      }
      f.seekp(layerfmt::RecordAddress(n, h.Slots, file_->RecordSize()) +
              static_cast<std::int64_t>(layerfmt::kRecCreator));
      f.write(reinterpret_cast<const char*>(b), sizeof b);
    }
    f.close();
    if (!f) throw std::runtime_error("cannot set the record dates of " + path);
    summary.Layers += 1;
    summary.LiveRecords += static_cast<std::size_t>(count_ - archived_);
    summary.ArchivedRecords += static_cast<std::size_t>(archived_);
  }

  int Sublayers() const { return static_cast<int>(sublayers_); }

private:
  void Save(const TEGraphObj& obj, int sub, std::uint32_t operat, ObjectSaveRecord& rec) const {
    if (sub < 0 || static_cast<std::size_t>(sub) >= sublayers_)
      throw std::logic_error("no such sublayer");
    obj.SaveToRecord(rec);
    if (rec.Truncated()) throw std::runtime_error("a value does not fit its record");
    rec.SetSublayer(static_cast<std::uint8_t>(sub));
    rec.SetIdentifier(operat);
  }

  std::unique_ptr<TNewTextLinWarstwaFile> file_;
  std::size_t sublayers_ = 0;
  std::map<std::int64_t, Stamp> stamps_;
  std::int64_t count_ = 0;
  std::int64_t archived_ = 0;
};

// Colours (0x00BBGGRR).
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kBlue = 0xFF0000;
constexpr std::uint32_t kGreen = 0x008000;
constexpr std::uint32_t kBrown = 0x004080;
constexpr std::uint32_t kGrey = 0x808080;
constexpr std::uint32_t kMagenta = 0x800080;

// Justification of texts: 1..9 as on a keypad turned upside down (7 left
// bottom, 5 centre).
constexpr std::uint8_t kCentre = 5;
constexpr std::uint8_t kLeftBottom = 7;
// A parcel number's fraction is underlined: the rule line under its
// numerator is the fraction's bar.
constexpr bool kFractionBar = true;

// --- The map -----------------------------------------------------------------

// Layout, in local metres: a main road (ul. Lipowa) from west to east with
// its kerbs at v = 236 and 244, a side road (ul. Polna) from south to north
// with its kerbs at u = 356 and 364; their road parcels reach 2 m beyond the
// kerbs. The four blocks between them are cut into strips across the main
// road; most strips are divided into a building plot at the road and a
// field behind it.
constexpr double kWidth = 720, kHeight = 480;
constexpr double kMainS = 234, kMainN = 246;  // road parcel of ul. Lipowa
constexpr double kSideW = 354, kSideE = 366;  // road parcel of ul. Polna
constexpr double kPlotDepth = 70;             // building plots, from the road

struct Block {
  double U0, U1;   // west and east edges
  double VRoad;    // edge at the main road
  double VBack;    // edge away from it
};

struct Strip {
  double U0, U1;
  bool Divided;
  int Number;
};

// What the cadastral bases are made of, as the map builder lays it out: the
// boundary points in the order of their numbers on layer NUMERY, and the
// strips with their rings of point numbers (counter-clockwise, without the
// closing repeat). Coordinates in local metres, rounded to centimetres.
struct PlanPoint {
  int Number;
  double U, V;
  double NumberU, NumberV;  // the number's place on NUMERY
};

struct PlanStrip {
  int Number;
  bool Divided;
  std::vector<int> Whole, Front, Back;  // the strip, its plot, its field
  // The places of the strip's numbers on NUMERY (the whole strip's, and the
  // plot's and field's of a divided one) and of its contours' numbers.
  double NumberU;
  double WholeV, FrontV, BackV;
  double FrontContourV, BackContourV;
};

struct CadastralPlan {
  std::vector<PlanPoint> Points;
  std::vector<PlanStrip> Strips;
  // The strip whose number the 2023 update turns into the fraction "N/3"
  // (0: none).
  int Renumbered = 0;
};

class MapBuilder {
public:
  MapBuilder(const fs::path& root, TExampleSetSummary& summary, const TLineManager& styles, CadastralPlan& plan)
      : root_(root), summary_(summary), styles_(styles), rng_(20231003), plan_(plan) {}

  void Build() {
    const fs::path ewid = root_ / "mapa" / "ewid";
    const fs::path syt = root_ / "mapa" / "sytuacja";
    fs::create_directories(ewid);
    fs::create_directories(syt);

    LayerWriter dzialki(base_, ewid, "DZIALKI", layerfmt::kKindLine, "Granice działek i obrębu",
                        {{"Działki", "Granice działek ewidencyjnych", kBlack},
                         {"Obręb", "Granica obrębu 0012 Nowa Wieś", kMagenta, kStylePrecinct, 0.5f}});
    LayerWriter budynki(base_, ewid, "BUDYNKI", layerfmt::kKindLine, "Budynki",
                        {{"Mieszkalne", "Budynki mieszkalne", kRed, 1, 0.35f},
                         {"Gospodarcze", "Budynki gospodarcze", kBrown, 1, 0.25f}});
    LayerWriter punkty(base_, ewid, "PUNKTY", layerfmt::kKindLine, "Punkty graniczne i pikiety",
                       {{"Graniczne", "Punkty graniczne", kBlack}, {"Pikiety", "Pikiety wysokościowe", kGrey}});
    LayerWriter numery(base_, ewid, "NUMERY", layerfmt::kKindText, "Numery działek, punktów i opisy budynków",
                       {{"Nr działek", "Numery działek ewidencyjnych", kBlack, 1, 0, kCentre, 2.0f},
                        {"Nr punktów", "Numery punktów granicznych", kBlack, 1, 0, kLeftBottom, 1.0f},
                        {"Budynki", "Opisy budynków", kRed, 1, 0, kCentre, 1.5f}});
    LayerWriter drogi(base_, syt, "DROGI", layerfmt::kKindLine, "Drogi: krawężniki i osie",
                      {{"Krawężniki", "Krawężniki jezdni", kBlack, kStyleKerb},
                       {"Osie", "Osie dróg", kGrey, kStyleAxis}});
    LayerWriter sytuacja(base_, syt, "SYTUACJA", layerfmt::kKindLine, "Ogrodzenia, rowy, staw",
                         {{"Ogrodzenia", "Ogrodzenia działek", kBlack, kStyleFence},
                          {"Rowy", "Rowy melioracyjne", kBlue, kStyleDitch},
                          {"Wody", "Staw", kBlue}});
    LayerWriter uzbroj(base_, syt, "UZBROJ", layerfmt::kKindLine, "Uzbrojenie terenu: wodociąg",
                       {{"Wodociąg", "Sieć wodociągowa", kBlue, kStyleWater},
                        {"Studzienki", "Studzienki i zasuwy", kBlue}});
    LayerWriter opisy(base_, syt, "OPISY", layerfmt::kKindText, "Nazwy ulic, symbole i opisy",
                      {{"Ulice", "Nazwy ulic", kBlack, 1, 0, kCentre, 2.5f},
                       {"Symbole", "Drzewa, słupy, hydranty, studnie", kGreen, 1, 0, kCentre, 1.0f},
                       {"Opisy", "Opisy użytków i obiektów", kBlack, 1, 0, kLeftBottom, 2.0f}});
    dzialki_ = &dzialki;
    budynki_ = &budynki;
    punkty_ = &punkty;
    numery_ = &numery;
    drogi_ = &drogi;
    sytuacja_ = &sytuacja;
    uzbroj_ = &uzbroj;
    opisy_ = &opisy;

    Precinct();
    Roads();
    const Block blocks[] = {
        {0, kSideW, kMainS, 0},           // south-west
        {kSideE, kWidth, kMainS, 0},      // south-east
        {0, kSideW, kMainN, kHeight},     // north-west
        {kSideE, kWidth, kMainN, kHeight} // north-east
    };
    for (const Block& b : blocks) Parcels(b);
    WaterMain();
    SpotHeights();
    Pond();
    Update();

    for (LayerWriter* w : {&dzialki, &budynki, &punkty, &numery, &drogi, &sytuacja, &uzbroj, &opisy})
      w->Close(summary_);
  }

private:
  const TLine* Style(std::uint16_t number) const {
    const TLine* line = styles_.GetLine(number);
    if (line == nullptr) throw std::logic_error("line style missing from the library");
    return line;
  }

  std::int64_t Segment(LayerWriter& w, int sub, double u0, double v0, double u1, double v1) {
    TDefSpecLinia line(W(Cm(u0), Cm(v0)), W(Cm(u1), Cm(v1)));
    return w.Add(line, sub);
  }

  std::int64_t Styled(LayerWriter& w, int sub, std::uint16_t style, double u0, double v0, double u1,
                      double v1, std::uint8_t thickness = 0) {
    TLiniaSpecjalna line(W(Cm(u0), Cm(v0)), W(Cm(u1), Cm(v1)), Style(style), 1.0);
    line.Style.Thickness = thickness;
    return w.Add(line, sub);
  }

  // A boundary point, numbered once however many parcels share it.
  void BoundaryPoint(double u, double v) {
    const auto key = std::make_pair(std::lround(u * 100), std::lround(v * 100));
    if (!points_.insert(key).second) return;
    if (points_.size() == 1) firstPoint_ = {u, v};
    TPunkt p(W(Cm(u), Cm(v)));
    p.Position.Z = static_cast<float>(Cm(Height(u, v)));
    punkty_->Add(p, 0);
    // The number beside the point, inside the sheet.
    const double du = u > kWidth - 1 ? -3.0 : 0.6, dv = v > kHeight - 1 ? -1.6 : 0.6;
    pointNumbers_[key] = nextPoint_;
    plan_.Points.push_back(PlanPoint{nextPoint_, Cm(u), Cm(v), Cm(u + du), Cm(v + dv)});
    TWysKatNapis number(W(Cm(u + du), Cm(v + dv)), std::to_string(nextPoint_++), 1.0, kLeftBottom, false,
                        0.0f);
    numery_->Add(number, 1);
  }

  // A boundary line between two points, drawn once.
  void Boundary(double u0, double v0, double u1, double v1) {
    auto a = std::make_pair(std::lround(u0 * 100), std::lround(v0 * 100));
    auto b = std::make_pair(std::lround(u1 * 100), std::lround(v1 * 100));
    if (b < a) std::swap(a, b);
    if (!lines_.insert({a, b}).second) return;
    Segment(*dzialki_, 0, u0, v0, u1, v1);
    BoundaryPoint(u0, v0);
    BoundaryPoint(u1, v1);
  }

  // The terrain: a gentle slope to the south-east with a low hill.
  static double Height(double u, double v) {
    const double du = u - 520, dv = v - 390;
    return 182.0 - 0.012 * u + 0.008 * v + 3.5 * std::exp(-(du * du + dv * dv) / 9000.0);
  }

  void Precinct() {
    const double c[5][2] = {{0, 0}, {kWidth, 0}, {kWidth, kHeight}, {0, kHeight}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
      // Cut into 60 m pieces, as the boundary was surveyed.
      const double du = c[i + 1][0] - c[i][0], dv = c[i + 1][1] - c[i][1];
      const double len = std::hypot(du, dv);
      const int pieces = static_cast<int>(std::ceil(len / 60));
      for (int k = 0; k < pieces; ++k)
        Segment(*dzialki_, 1, c[i][0] + du * k / pieces, c[i][1] + dv * k / pieces,
                c[i][0] + du * (k + 1) / pieces, c[i][1] + dv * (k + 1) / pieces);
    }
    TWysKatNapis name(W(40, 462), "Obręb 0012 Nowa Wieś", 4.0, kLeftBottom, false, 0.0f);
    opisy_->Add(name, 2);
    const double control[4][2] = {{8, 8}, {712, 8}, {712, 472}, {8, 472}};
    for (const auto& c : control) {
      TWysKatSymbol s;
      s.Position = W(c[0], c[1]);
      s.Text = "PKT_OSN";
      s.Height = 3.0f;
      opisy_->Add(s, 1);
    }
  }

  void Roads() {
    const double r = 6;  // kerb radius at the crossing
    const double mS = kMainS + 2, mN = kMainN - 2, sW = kSideW + 2, sE = kSideE - 2;
    // Kerbs of ul. Lipowa, in 20 m pieces, broken by the crossing's curves.
    auto kerbRun = [&](double u0, double u1, double v) {
      for (double u = u0; u < u1 - 0.01; u += 20) Styled(*drogi_, 0, kStyleKerb, u, v, std::min(u + 20, u1), v);
    };
    auto kerbRunNS = [&](double v0, double v1, double u) {
      for (double v = v0; v < v1 - 0.01; v += 20) Styled(*drogi_, 0, kStyleKerb, u, v, u, std::min(v + 20, v1));
    };
    kerbRun(0, sW - r, mS);
    kerbRun(sE + r, kWidth, mS);
    kerbRun(0, sW - r, mN);
    kerbRun(sE + r, kWidth, mN);
    kerbRunNS(0, mS - r, sW);
    kerbRunNS(0, mS - r, sE);
    kerbRunNS(mN + r, kHeight, sW);
    kerbRunNS(mN + r, kHeight, sE);
    // The four curves, drawn in the kerb style as special arcs.
    const double arcs[4][4] = {{sW - r, mS, sW, mS - r},
                               {sE, mS - r, sE + r, mS},
                               {sE + r, mN, sE, mN + r},
                               {sW, mN + r, sW - r, mN}};
    for (const auto& a : arcs) {
      TLukSpecjalny arc(W3(a[0], a[1]), W3(a[2], a[3]), r);
      arc.Style.InitStyle(Style(kStyleKerb), 1.0, 0);
      drogi_->Add(arc, 0);
    }
    // Axes.
    for (double u = 0; u < kWidth - 0.01; u += 40) Styled(*drogi_, 1, kStyleAxis, u, 240, u + 40, 240);
    for (double v = 0; v < kHeight - 0.01; v += 40) Styled(*drogi_, 1, kStyleAxis, 360, v, 360, v + 40);
    // Road parcel corners: rounded by arcs of radius 8 in the parcel layer.
    const double c = 8;
    const double corners[4][4] = {{kSideW - c, kMainS, kSideW, kMainS - c},
                                  {kSideE, kMainS - c, kSideE + c, kMainS},
                                  {kSideE + c, kMainN, kSideE, kMainN + c},
                                  {kSideW, kMainN + c, kSideW - c, kMainN}};
    for (const auto& a : corners) {
      TDefSpecLuk arc(W3(a[0], a[1]), W3(a[2], a[3]), c);
      dzialki_->Add(arc, 0);
      BoundaryPoint(a[0], a[1]);
      BoundaryPoint(a[2], a[3]);
    }
    // Street names along the roads.
    for (double u : {120.0, 560.0}) {
      TWysKatNapis name(W(u, 238.6), "ul. Lipowa", 2.5, kCentre, false, 0.0f);
      opisy_->Add(name, 0);
    }
    for (double v : {110.0, 380.0}) {
      TWysKatNapis name(W(361.4, v), "ul. Polna", 2.5, kCentre, false, static_cast<float>(std::numbers::pi / 2));
      opisy_->Add(name, 0);
    }
    // Poles along the north side of ul. Lipowa, hydrants by the water main.
    for (double u = 15; u < kWidth; u += 35) {
      if (std::fabs(u - 360) < 12) continue;
      TWysKatSymbol s;
      s.Position = W(Cm(u), 245.2);
      s.Text = "SLUP";
      opisy_->Add(s, 1);
    }
    for (double u = 60; u < kWidth; u += 120) {
      TWysKatSymbol s;
      s.Position = W(Cm(u), 235.0);
      s.Text = "HYDRANT";
      opisy_->Add(s, 1);
    }
  }

  void Parcels(const Block& b) {
    const bool north = b.VBack > b.VRoad;
    const double dir = north ? 1 : -1;
    const double vPlot = b.VRoad + dir * kPlotDepth;
    // Strips of 18 to 32 m; the last one takes what is left.
    std::vector<Strip> strips;
    for (double u = b.U0; u < b.U1 - 0.01;) {
      double w = Cm(rng_.Uniform(18, 32));
      if (b.U1 - (u + w) < 18) w = b.U1 - u;
      strips.push_back(Strip{u, u + w, rng_.Chance(0.8), nextParcel_++});
      u += w;
    }
    // The corner at the crossing is cut by the road parcel's arc.
    const bool crossingAtEast = b.U1 == kSideW;
    for (std::size_t i = 0; i < strips.size(); ++i) {
      const Strip& s = strips[i];
      const bool cornerEast = crossingAtEast && i + 1 == strips.size();
      const bool cornerWest = !crossingAtEast && i == 0;
      const double roadU0 = cornerWest ? s.U0 + 8 : s.U0;
      const double roadU1 = cornerEast ? s.U1 - 8 : s.U1;
      Boundary(roadU0, b.VRoad, roadU1, b.VRoad);
      Boundary(s.U0, cornerWest ? b.VRoad + dir * 8 : b.VRoad, s.U0, vPlot);
      Boundary(s.U1, cornerEast ? b.VRoad + dir * 8 : b.VRoad, s.U1, vPlot);
      Boundary(s.U0, vPlot, s.U0, b.VBack);
      Boundary(s.U1, vPlot, s.U1, b.VBack);
      Boundary(s.U0, b.VBack, s.U1, b.VBack);
      if (s.Divided) Boundary(s.U0, vPlot, s.U1, vPlot);
      const double um = (s.U0 + s.U1) / 2;
      if (s.Divided) {
        TLicznikMianownik front(W(Cm(um), Cm(b.VRoad + dir * 40)), std::to_string(s.Number), "1", 2.0, kCentre,
                                kFractionBar, 0.0f);
        numery_->Add(front, 0);
        TLicznikMianownik back(W(Cm(um), Cm(vPlot + dir * 60)), std::to_string(s.Number), "2", 2.0, kCentre,
                               kFractionBar, 0.0f);
        numery_->Add(back, 0);
        if (rng_.Chance(0.3)) Label(um, vPlot + dir * 30, rng_.Chance(0.5) ? "R" : "Ł");
      } else {
        TWysKatNapis number(W(Cm(um), Cm(b.VRoad + dir * 50)), std::to_string(s.Number), 2.0, kCentre, false,
                            0.0f);
        numeryPlain_.push_back(numery_->Add(number, 0));
        plainNumbers_.push_back({s.Number, W(Cm(um), Cm(b.VRoad + dir * 50))});
      }
      PlanRings(s, b, dir, vPlot, cornerWest, cornerEast);
      Plot(s, b, dir, vPlot);
      Field(s, b, dir, vPlot);
    }
  }

  // The number of the boundary point drawn at (u, v).
  int PointAt(double u, double v) const {
    const auto it = pointNumbers_.find(std::make_pair(std::lround(u * 100), std::lround(v * 100)));
    if (it == pointNumbers_.end()) throw std::logic_error("a ring corner is no boundary point");
    return it->second;
  }

  // The rings of a strip along the boundaries just drawn: from the road
  // edge's west end eastwards (round the corner arc's chord at the
  // crossing), along the east side, the back edge and the west side; turned
  // counter-clockwise for the blocks south of the road.
  void PlanRings(const Strip& s, const Block& b, double dir, double vPlot, bool cornerWest, bool cornerEast) {
    using Corners = std::vector<std::pair<double, double>>;
    Corners road;
    if (cornerWest) road.push_back({s.U0 + 8, b.VRoad});
    else road.push_back({s.U0, b.VRoad});
    if (cornerEast) {
      road.push_back({s.U1 - 8, b.VRoad});
      road.push_back({s.U1, b.VRoad + dir * 8});
    } else {
      road.push_back({s.U1, b.VRoad});
    }
    Corners whole = road, front = road;
    whole.insert(whole.end(), {{s.U1, vPlot}, {s.U1, b.VBack}, {s.U0, b.VBack}, {s.U0, vPlot}});
    front.insert(front.end(), {{s.U1, vPlot}, {s.U0, vPlot}});
    if (cornerWest) {
      whole.push_back({s.U0, b.VRoad + dir * 8});
      front.push_back({s.U0, b.VRoad + dir * 8});
    }
    const Corners back = {{s.U0, vPlot}, {s.U1, vPlot}, {s.U1, b.VBack}, {s.U0, b.VBack}};
    auto numbers = [&](const Corners& corners) {
      std::vector<int> ring;
      for (const auto& [u, v] : corners) ring.push_back(PointAt(u, v));
      if (dir < 0) std::reverse(ring.begin(), ring.end());
      return ring;
    };
    const double um = (s.U0 + s.U1) / 2;
    plan_.Strips.push_back(PlanStrip{s.Number, s.Divided, numbers(whole), numbers(front), numbers(back), Cm(um),
                                     Cm(b.VRoad + dir * 50), Cm(b.VRoad + dir * 40), Cm(vPlot + dir * 60),
                                     Cm(b.VRoad + dir * 25), Cm(vPlot + dir * 30)});
  }

  // A land-use label ("R" arable, "Ł" meadow, "B" built-up) with the sign's
  // reference point.
  void Label(double u, double v, const std::string& text) {
    TWysKatOdnNapis label(W(Cm(u), Cm(v)), text, 2.0, kCentre, false, 0.0f, W(Cm(u + 3), Cm(v - 3)));
    opisy_->Add(label, 2);
  }

  // A rectangle of the building layer, turned by angle about its corner.
  std::vector<std::int64_t> Outline(int sub, double u, double v, double w, double d, double dir) {
    const double c[5][2] = {{u, v}, {u + w, v}, {u + w, v + dir * d}, {u, v + dir * d}, {u, v}};
    std::vector<std::int64_t> records;
    for (int i = 0; i < 4; ++i) records.push_back(Segment(*budynki_, sub, c[i][0], c[i][1], c[i + 1][0], c[i + 1][1]));
    return records;
  }

  void Plot(const Strip& s, const Block& b, double dir, double vPlot) {
    const double width = s.U1 - s.U0;
    // The house, set back 6 to 10 m from the road.
    const double hw = std::min(Cm(rng_.Uniform(9, 14)), width - 6);
    const double hd = Cm(rng_.Uniform(8, 12));
    const double hu = Cm(s.U0 + rng_.Uniform(3, width - hw - 3));
    const double hv = Cm(b.VRoad + dir * rng_.Uniform(6, 10));
    const auto house = Outline(0, hu, hv, hw, hd, dir);
    const int floors = rng_.Int(1, 2);
    TWysKatNapis desc(W(Cm(hu + hw / 2), Cm(hv + dir * hd / 2)), "mj" + std::to_string(floors), 1.5, kCentre,
                      false, 0.0f);
    houses_.push_back(House{house, numery_->Add(desc, 2)});
    // One or two farm buildings behind it.
    const int sheds = rng_.Int(0, 2);
    for (int k = 0; k < sheds; ++k) {
      const double sw = Cm(rng_.Uniform(5, std::min(12.0, width - 6)));
      const double sd = Cm(rng_.Uniform(4, 8));
      const double su = Cm(s.U0 + rng_.Uniform(3, width - sw - 3));
      const double sv = Cm(b.VRoad + dir * (24 + 16 * k + rng_.Uniform(0, 6)));
      Outline(1, su, sv, sw, sd, dir);
      TWysKatNapis g(W(Cm(su + sw / 2), Cm(sv + dir * sd / 2)), "g1", 1.2, kCentre, false, 0.0f);
      numery_->Add(g, 2);
    }
    // The fence along the road, half a metre inside the plot, with a gate.
    const double fv = b.VRoad + dir * 0.5;
    const double gate = Cm(s.U0 + width * rng_.Uniform(0.3, 0.6));
    Styled(*sytuacja_, 0, kStyleFence, s.U0 + 0.5, fv, gate, fv);
    Styled(*sytuacja_, 0, kStyleFence, gate + 4, fv, s.U1 - 0.5, fv);
    // Garden trees and sometimes a well.
    const int trees = rng_.Int(2, 7);
    for (int k = 0; k < trees; ++k) {
      TWysKatSymbol t;
      t.Position = W(Cm(s.U0 + rng_.Uniform(2, width - 2)), Cm(b.VRoad + dir * rng_.Uniform(40, kPlotDepth - 3)));
      t.Text = rng_.Chance(0.75) ? "DRZEWO" : "DRZEWO_IGL";
      opisy_->Add(t, 1);
    }
    if (rng_.Chance(0.25)) {
      const double wu = Cm(s.U0 + rng_.Uniform(3, width - 3)), wv = Cm(b.VRoad + dir * rng_.Uniform(20, 35));
      TWysKatSymbol w;
      w.Position = W(wu, wv);
      w.Text = "STUDNIA";
      opisy_->Add(w, 1);
      TDefSpecOkrag ring(W3(wu, wv), 0.75);
      uzbroj_->Add(ring, 1);
    }
    // The house's water connection from the main.
    const double cu = Cm(hu + hw / 2);
    const double mainV = dir > 0 ? 241.5 : 238.5;
    uzbroj_->Add(TDefSpecLinia(W(cu, mainV), W(cu, Cm(hv))), 0);
    (void)vPlot;
  }

  void Field(const Strip& s, const Block& b, double dir, double vPlot) {
    // Field boundaries meet a ditch along the back edge.
    Styled(*sytuacja_, 1, kStyleDitch, s.U0, b.VBack - dir * 1.5, s.U1, b.VBack - dir * 1.5);
    if (rng_.Chance(0.15)) {
      TWysKatSymbol k;
      k.Position = W(Cm(s.U0 + 3), Cm(vPlot + dir * 3));
      k.Text = "KAPLICZKA";
      k.Angle = 0.0f;
      opisy_->Add(k, 1);
    }
    // Orchard rows in some fields.
    if (rng_.Chance(0.3)) {
      const double depth = std::fabs(b.VBack - vPlot);
      for (double v = 8; v < depth - 6; v += 8)
        for (double u = s.U0 + 4; u < s.U1 - 3; u += 6) {
          TWysKatSymbol t;
          t.Position = W(Cm(u), Cm(vPlot + dir * v));
          t.Text = "DRZEWO";
          t.Height = 2.0f;
          opisy_->Add(t, 1);
        }
      TWysKatOdnNapis sad(W(Cm(s.U0 + 2), Cm(vPlot + dir * 4)), "sad", 2.0, kLeftBottom, false, 0.0f,
                          W(Cm(s.U0 + 6), Cm(vPlot + dir * 8)));
      opisy_->Add(sad, 2);
    }
  }

  void WaterMain() {
    // Along both sides of ul. Lipowa, in 20 m pipes; a manhole every 60 m.
    for (double v : {238.5, 241.5}) {
      for (double u = 0; u < kWidth - 0.01; u += 20) {
        TLiniaSpecjalna pipe(W(u, v), W(u + 20, v), Style(kStyleWater), 1.0);
        pipe.Style.Thickness = kThicknessThin;
        uzbroj_->Add(pipe, 0);
        if (std::fmod(u, 60) < 0.01) {
          TOkragSpecjalny manhole(W3(u, v), 0.6);
          manhole.Style.Thickness = kThicknessThick;
          uzbroj_->Add(manhole, 1);
        }
      }
    }
    TWysKatOdnNapis w(W(30, 231), "w 110", 1.5, kLeftBottom, false, 0.0f, W(30, 238.5));
    opisy_->Add(w, 2);
  }

  void SpotHeights() {
    // A grid of 8 m over the whole sheet, roads and buildings included, as
    // the levelling was made.
    for (double v = 4; v < kHeight; v += 8)
      for (double u = 4; u < kWidth; u += 8) {
        TPunkt p(W(Cm(u + rng_.Uniform(-0.8, 0.8)), Cm(v + rng_.Uniform(-0.8, 0.8))));
        p.Position.Z = static_cast<float>(Cm(Height(u, v)));
        punkty_->Add(p, 1);
      }
  }

  void Pond() {
    // A pond of four arcs in the south-east field, and the full circle of
    // a reservoir beside it.
    const double cu = 560, cv = 90, r = 12;
    const double p[5][2] = {{cu + r, cv}, {cu, cv + r * 0.7}, {cu - r, cv}, {cu, cv - r * 0.7}, {cu + r, cv}};
    for (int i = 0; i < 4; ++i) {
      TDefSpecLuk arc(W3(p[i][0], p[i][1]), W3(p[i + 1][0], p[i + 1][1]), r);
      sytuacja_->Add(arc, 2);
    }
    sytuacja_->Add(TDefSpecOkrag(W3(590, 90), 5), 2);
    TWysKatNapis name(W(560, 90), "staw", 2.0, kCentre, false, 0.0f);
    opisy_->Add(name, 2);
  }

  // The update of 2023: a house pulled down (its outline archived), a
  // parcel number turned into a fraction after a division, and a boundary
  // point whose height was measured again.
  void Update() {
    if (!houses_.empty()) {
      const House& gone = houses_[houses_.size() / 2];
      for (std::int64_t n : gone.Outline) budynki_->Remove(n);
      numery_->Remove(gone.Description);
    }
    if (!numeryPlain_.empty()) {
      const auto& [number, at] = plainNumbers_.front();
      TLicznikMianownik fraction(at, std::to_string(number), "3", 2.0, kCentre, kFractionBar, 0.0f);
      numery_->Rewrite(numeryPlain_.front(), fraction, 0);
      plan_.Renumbered = number;
    }
    TPunkt p(W(Cm(firstPoint_.first), Cm(firstPoint_.second)));
    p.Position.Z = static_cast<float>(Cm(Height(firstPoint_.first, firstPoint_.second) + 0.12));
    punkty_->Rewrite(1, p, 0);
  }

  fs::path root_;
  TExampleSetSummary& summary_;
  const TLineManager& styles_;
  Rng rng_;
  BuilderBase base_;
  LayerWriter *dzialki_ = nullptr, *budynki_ = nullptr, *punkty_ = nullptr, *numery_ = nullptr;
  LayerWriter *drogi_ = nullptr, *sytuacja_ = nullptr, *uzbroj_ = nullptr, *opisy_ = nullptr;
  std::set<std::pair<long, long>> points_;
  std::set<std::pair<std::pair<long, long>, std::pair<long, long>>> lines_;
  std::pair<double, double> firstPoint_{0, 0};
  int nextPoint_ = 1;
  int nextParcel_ = 101;
  // The records of each house: its outline and its description.
  struct House {
    std::vector<std::int64_t> Outline;
    std::int64_t Description;
  };
  std::vector<House> houses_;
  std::vector<std::int64_t> numeryPlain_;
  std::vector<std::pair<int, TRealPoint>> plainNumbers_;
  CadastralPlan& plan_;
  // The boundary points' numbers by their place (centimetres).
  std::map<std::pair<long, long>, int> pointNumbers_;
};

// --- Catalogue and settings files ---------------------------------------------

void CatalogueFiles(const fs::path& root) {
  WriteText(root / "mapa" / "ewid" / "baza.cnf", "1 L DZIALKI\r\n2 L BUDYNKI\r\n3 L PUNKTY\r\n4 T NUMERY\r\n");
  WriteText(root / "mapa" / "ewid" / "Katalog",
            "Nazwa=Ewidencja gruntów i budynków\r\nSymbole=.\\nk1.sym\r\n");
  WriteText(root / "mapa" / "sytuacja" / "baza.cnf",
            "11 L DROGI\r\n12 L SYTUACJA\r\n13 L UZBROJ\r\n14 T OPISY\r\n15 L GRANICE\r\n");
  WriteText(root / "mapa" / "sytuacja" / "Katalog",
            "Nazwa=Sytuacja i uzbrojenie terenu\r\nSymbole=.\\nk1.sym\r\n");
  // "Symbole" names a file of the catalogue's own folder: each catalogue
  // gets its copy of the library.
  for (const char* dir : {"ewid", "sytuacja"}) WriteBytes(root / "mapa" / dir / "nk1.sym", SymbolLibrary());
}

// One layer of the previous format, for the conversion window: the parcel
// boundaries of an older survey of the sheet's south-west corner, straight
// lines and two arcs, one of them deleted.
void OldFormatLayer(const fs::path& path, TExampleSetSummary& summary) {
  oldlayer::Builder b(true);
  oldlayer::Header h;
  h.description = oldlayer::Mazovia("Granice działek z operatu 1998 (stary format)");
  h.shortName = oldlayer::Mazovia("granice");
  h.colour = 4;
  const double x0 = 5601210, y0 = 5823510;
  int live = 0;
  for (int row = 0; row < 6; ++row) {
    for (int col = 0; col < 6; ++col) {
      const double x = x0 + col * 30.0, y = y0 + row * 25.0;
      b.Add(oldlayer::LineRecord{.x1 = x, .y1 = y, .x2 = x + 30.0, .y2 = y});
      b.Add(oldlayer::LineRecord{.x1 = x, .y1 = y, .x2 = x, .y2 = y + 25.0});
      live += 2;
    }
  }
  b.Add(oldlayer::LineRecord{.x1 = x0 + 180, .y1 = y0, .x2 = x0 + 180, .y2 = y0 + 150,
                             .radius = 120, .kind = 1});
  b.Add(oldlayer::LineRecord{.deleted = true, .x1 = x0, .y1 = y0 + 150, .x2 = x0 + 180,
                             .y2 = y0 + 150, .radius = -200, .kind = 1});
  ++live;
  h.value = static_cast<std::uint32_t>(live);  // the layer's live count
  b.SetSlot(0, h);
  if (!b.Write(path.string())) throw std::runtime_error("cannot write " + path.string());
  ++summary.Layers;
  summary.LiveRecords += static_cast<std::size_t>(live);
}


// --- The cadastral bases ---------------------------------------------------------

constexpr char kPrecinct[] = "0012-";
// Coordinates rounded to centimetres by the points service.
constexpr std::int32_t kCentimetres = 100;
// The boundary points the update of 2023 moved, by number, and how far the
// survey of 2019 had them from where the update (and the map) puts them.
constexpr int kMovedPoints[] = {3, 14, 27};
constexpr double kMovedBy[2] = {0.06, -0.04};
// Control points in the sheet's corners (where OPISY draws their symbols),
// one of each class: features 10 to 13 of "cechy.cnf" and "osnowy.cnf".
struct ControlPoint {
  int Number;
  double U, V;
  std::uint8_t Feature;
};
constexpr ControlPoint kControlPoints[] = {
    {9001, 8, 8, 10}, {9002, 712, 8, 11}, {9003, 712, 472, 12}, {9004, 8, 472, 13}};
// Point features: stones along the road, metal pipes on the precinct's
// edge, unmarked points elsewhere.
constexpr std::uint8_t kFeatureStone = 1;
constexpr std::uint8_t kFeaturePipe = 3;
// The contours of the first strips: the plot's and the field's land-use
// codes (examples/kody_u.wzr).
struct StripContours {
  int Strip;
  const char* Front;
  const char* Back;
};
constexpr StripContours kContours[] = {{101, "RIIIa", "RIVa"}, {102, "RIIIb", "ŁIV"}, {103, "PsIII", "RV"}};

// The feature names: the code table examples/cechy.wzr, and the features of
// the control points.
std::string FeaturesFile() {
  std::string text(reinterpret_cast<const char*>(tolvika_cechy_wzr), tolvika_cechy_wzr_size);
  if (!text.empty() && text.back() != '\n') text += "\r\n";
  text += platform::Utf8ToCp1250(
      "10 Punkt osnowy klasy I\r\n11 Punkt osnowy klasy II\r\n12 Punkt osnowy klasy III\r\n"
      "13 Punkt osnowy pomiarowej\r\n");
  return text;
}

std::string ControlClassesFile() {
  return platform::Utf8ToCp1250(
      "; Osnowa: numer cechy, klasa (1 - 3 osnowa klasy I - III, 4 osnowa pomiarowa), symbol\r\n"
      "10 1 OSN1\r\n11 2 OSN2\r\n12 3 OSN3\r\n13 4 OSNP\r\n");
}

// One new base written through its services. The services stamp the time
// of writing: each phase ends with Settle, which sets those stamps to the
// phase's date. The client id of a phase is its user's, so the users the
// services stamp are already the builder's.
class CadastralBase {
public:
  explicit CadastralBase(const fs::path& dir) : dir_(dir) {
    fs::create_directories(dir);
    {
      // Made, then opened as a workstation opens it (shared, so that every
      // transaction's writes and the headers reach the files, and a failure
      // is reported, when it ends).
      TDataBase made(dir.string(), kSurveyUser, true, false, false, kDefaultLotNumberFormat,
                     kDefaultPointNumberFormat);
      if (made.Error != 0) Failed("cannot create the base", made.Error);
    }
    base_ = std::make_unique<TDataBase>(dir.string(), kSurveyUser, true, true, false, kDefaultLotNumberFormat,
                                        kDefaultPointNumberFormat);
    if (base_->Error != 0) Failed("cannot open the base", base_->Error);
    points_ = std::make_unique<TPointsService>(*base_);
    lots_ = std::make_unique<TLotsService>(*base_);
  }

  void SetUser(std::uint16_t user) { base_->ClientId = user; }

  void AddPoint(TPointRecord point, std::uint32_t document) {
    const int result = points_->AddPoint(point, document, false, nullptr, kCentimetres);
    Check(result, points_->Error, "point " + point.Number);
    ++summary_.Points;
  }

  // Moves the active point of its number.
  void MovePoint(const std::string& number, double x, double y, std::uint32_t document) {
    TPointRecord old;
    const std::int32_t recNo = points_->FindPoint(PointKey(number));
    if (recNo < 1 || !points_->ReadPoint(recNo, old)) Failed("cannot read point " + number, DBErrorCode);
    TPointRecord moved = old;
    moved.X = x;
    moved.Y = y;
    const int result =
        points_->ModifyPoint(moved, old, false, nullptr, kCentimetres, static_cast<std::int32_t>(document));
    Check(result, points_->Error, "point " + number);
    ++summary_.ArchivedPoints;
  }

  void AddLot(const std::string& number, double x, double y, const std::vector<int>& ring,
              std::uint32_t document) {
    TLotRecord lot;
    lot.Number = number;
    lot.X = lot.NumberX = x;
    lot.Y = lot.NumberY = y;
    lot.Justification = static_cast<std::int8_t>(kCentre);
    const int result = lots_->AddLot(lot, RingNames(ring), false, nullptr, document);
    Check(result, lots_->Error, "parcel " + number);
    ++summary_.Lots;
  }

  // Gives the active parcel Number the number Renamed: its old version is
  // archived as the new one's predecessor.
  void RenumberLot(const std::string& number, const std::string& renamed, const std::vector<int>& ring,
                   std::uint32_t document) {
    TLotRecord old;
    const std::int32_t recNo = lots_->FindLot(number);
    if (recNo < 1 || !lots_->ReadLot(recNo, old)) Failed("cannot read parcel " + number, DBErrorCode);
    TLotRecord lot = old;
    lot.Number = renamed;
    const int result =
        lots_->ModifyLot(lot, old, false, nullptr, static_cast<std::int32_t>(document), RingNames(ring));
    Check(result, lots_->Error, "parcel " + renamed);
    ++summary_.ArchivedLots;
  }

  // Sets every date the services stamped since the last call (any date that
  // is neither unset nor one of the builder's) to Date, rewriting the
  // records with the record writers inside one write transaction of the
  // base; keys, rings and links are not touched.
  void Settle(TPackedDateTime date) {
    auto fix = [date](TPackedDateTime& d) {
      if (d == 0 || d == kSurveyDate || d == kUpdateDate) return false;
      d = date;
      return true;
    };
    base_->LockFiles(true);
    bool ok = true;
    for (std::int32_t n = 1; ok && n < FileLen(base_->Points); ++n) {
      TPointRecord p;
      ok = ReadPointRecord(base_->Points, n, p);
      if (!ok) break;
      bool changed = fix(p.Created);
      changed = fix(p.Modified) || changed;
      changed = fix(p.Archived) || changed;
      changed = fix(p.Changed) || changed;
      if (changed) ok = WritePointRecord(base_->Points, n, p);
    }
    for (std::int32_t n = 1; ok && n < FileLen(base_->Lots); ++n) {
      TLotRecord l;
      ok = ReadLotRecord(base_->Lots, n, l);
      if (!ok) break;
      bool changed = fix(l.Created);
      changed = fix(l.Modified) || changed;
      changed = fix(l.Archived) || changed;
      changed = fix(l.Changed) || changed;
      if (changed) ok = WriteLotRecord(base_->Lots, n, l);
    }
    const std::int32_t code = DBErrorCode;
    const bool released = base_->UnlockFiles(true);
    if (!ok) Failed("cannot set the record dates", code);
    if (!released) Failed("cannot set the record dates", base_->Error);
  }

  // The counts the base holds must be the ones written.
  TCadastralSummary Close() {
    const auto archivedPoints = static_cast<std::size_t>(FileLen(base_->Points) - 1 - base_->PointCount());
    const auto archivedLots = static_cast<std::size_t>(FileLen(base_->Lots) - 1 - base_->LotCount());
    if (static_cast<std::size_t>(base_->PointCount()) != summary_.Points ||
        archivedPoints != summary_.ArchivedPoints || static_cast<std::size_t>(base_->LotCount()) != summary_.Lots ||
        archivedLots != summary_.ArchivedLots)
      throw std::logic_error("the base in " + dir_.string() + " does not hold what was written: " +
                             std::to_string(base_->PointCount()) + " active and " + std::to_string(archivedPoints) +
                             " archived points, " + std::to_string(base_->LotCount()) + " active and " +
                             std::to_string(archivedLots) + " archived parcels");
    lots_.reset();
    points_.reset();
    base_.reset();
    return summary_;
  }

private:
  std::string PointKey(const std::string& number) const {
    std::string key;
    if (!FormatNumberField(number, base_->PointFormat, key)) throw std::logic_error("bad point number " + number);
    return key;
  }

  static std::vector<std::string> RingNames(const std::vector<int>& ring) {
    std::vector<std::string> names;
    for (int n : ring) names.push_back(kPrecinct + std::to_string(n));
    names.push_back(names.front());
    return names;
  }

  void Check(int result, std::int32_t error, const std::string& what) const {
    if (result != 0) Failed(what + " not written (result " + std::to_string(result) + ")", error);
  }

  [[noreturn]] void Failed(const std::string& what, std::int32_t error) const {
    throw std::runtime_error(dir_.string() + ": " + what + " (error " + std::to_string(error) + ")");
  }

  fs::path dir_;
  std::unique_ptr<TDataBase> base_;
  std::unique_ptr<TPointsService> points_;
  std::unique_ptr<TLotsService> lots_;
  // What was written: points and parcels added (each stays active under its
  // number), versions archived by a later change.
  TCadastralSummary summary_;
};

TPointRecord BoundaryPointRecord(const PlanPoint& p) {
  TPointRecord r;
  r.Number = kPrecinct + std::to_string(p.Number);
  r.X = W(p.U, p.V).X;
  r.Y = W(p.U, p.V).Y;
  r.NumberX = W(p.NumberU, p.NumberV).X;
  r.NumberY = W(p.NumberU, p.NumberV).Y;
  r.Justification = static_cast<std::int8_t>(kLeftBottom);
  if (p.V == kMainS || p.V == kMainN) {
    r.Stabilised = 1;
    r.Feature = kFeatureStone;
  } else if (p.V == 0 || p.V == kHeight) {
    r.Stabilised = 1;
    r.Feature = kFeaturePipe;
  }
  return r;
}

// dzialki/: the survey of 2019 (points, control points, parcels), then the
// update of 2023 (the moved points, the renumbered strip). The records are
// written under the documents of Docs: the boundary points under the field
// sketch of their half of the sheet, the control points under the base
// document of the control network, the parcels under the registry survey
// of 2019 and the divided strips' under the division decision; the moved
// points under the field sketch of 2023, the renumbered parcel under the
// registry update of 2023.
TCadastralSummary ParcelBase(const fs::path& dir, const CadastralPlan& plan, const OperatNumbers& docs) {
  CadastralBase base(dir);
  WriteBytes(dir / "cechy.cnf", FeaturesFile());
  WriteBytes(dir / "osnowy.cnf", ControlClassesFile());

  base.SetUser(kSurveyUser);
  for (const PlanPoint& p : plan.Points) {
    TPointRecord r = BoundaryPointRecord(p);
    if (std::find(std::begin(kMovedPoints), std::end(kMovedPoints), p.Number) != std::end(kMovedPoints)) {
      r.X += kMovedBy[0];
      r.Y += kMovedBy[1];
    }
    base.AddPoint(r, docs[p.U < kWidth / 2 ? kOpSketchWest2019 : kOpSketchEast2019]);
  }
  for (const ControlPoint& c : kControlPoints) {
    TPointRecord r;
    r.Number = kPrecinct + std::to_string(c.Number);
    r.X = W(c.U, c.V).X;
    r.Y = W(c.U, c.V).Y;
    r.NumberX = W(c.U + 1.5, c.V + 1.5).X;
    r.NumberY = W(c.U + 1.5, c.V + 1.5).Y;
    r.Justification = static_cast<std::int8_t>(kLeftBottom);
    r.Stabilised = 1;
    r.Feature = c.Feature;
    base.AddPoint(r, docs[kOpControl2005]);
  }
  for (const PlanStrip& s : plan.Strips) {
    const std::string number = kPrecinct + std::to_string(s.Number);
    if (s.Divided) {
      const std::uint32_t division = docs[kOpDivision2018];
      base.AddLot(number + "/1", W(s.NumberU, s.FrontV).X, W(s.NumberU, s.FrontV).Y, s.Front, division);
      base.AddLot(number + "/2", W(s.NumberU, s.BackV).X, W(s.NumberU, s.BackV).Y, s.Back, division);
    } else {
      base.AddLot(number, W(s.NumberU, s.WholeV).X, W(s.NumberU, s.WholeV).Y, s.Whole, docs[kOpSurvey2019]);
    }
  }
  base.Settle(kSurveyDate);

  base.SetUser(kUpdateUser);
  for (int n : kMovedPoints) {
    const auto p = std::find_if(plan.Points.begin(), plan.Points.end(),
                                [n](const PlanPoint& q) { return q.Number == n; });
    if (p == plan.Points.end()) throw std::logic_error("a moved point is not on the map");
    base.MovePoint(kPrecinct + std::to_string(n), W(p->U, p->V).X, W(p->U, p->V).Y, docs[kOpSketch2023]);
  }
  for (const PlanStrip& s : plan.Strips) {
    if (s.Number != plan.Renumbered || s.Divided) continue;
    const std::string number = kPrecinct + std::to_string(s.Number);
    base.RenumberLot(number, number + "/3", s.Whole, docs[kOpUpdate2023]);
  }
  base.Settle(kUpdateDate);
  return base.Close();
}

// kontury/: the contours of the first strips, the plot's and the field's,
// with their own points (numbered as the parcel base's), all of the survey,
// written under the document of the land classification.
TCadastralSummary ContourBase(const fs::path& dir, const CadastralPlan& plan, const OperatNumbers& docs) {
  CadastralBase base(dir);
  WriteBytes(dir / "Kody_U.ini",
             std::string(reinterpret_cast<const char*>(tolvika_kody_u_wzr), tolvika_kody_u_wzr_size));
  std::vector<std::pair<const PlanStrip*, const StripContours*>> strips;
  std::set<int> corners;
  for (const StripContours& c : kContours) {
    const auto s = std::find_if(plan.Strips.begin(), plan.Strips.end(),
                                [&c](const PlanStrip& p) { return p.Number == c.Strip; });
    if (s == plan.Strips.end()) throw std::logic_error("a contour's strip is not on the map");
    strips.emplace_back(&*s, &c);
    corners.insert(s->Front.begin(), s->Front.end());
    corners.insert(s->Back.begin(), s->Back.end());
  }
  base.SetUser(kSurveyUser);
  for (const PlanPoint& p : plan.Points) {
    if (corners.count(p.Number) == 0) continue;
    TPointRecord r = BoundaryPointRecord(p);
    r.Stabilised = 0;
    r.Feature = 0;
    base.AddPoint(r, docs[kOpClassification2017]);
  }
  for (const auto& [s, c] : strips) {
    const std::string number = kPrecinct + std::to_string(s->Number) + "/";
    base.AddLot(number + c->Front, W(s->NumberU, s->FrontContourV).X, W(s->NumberU, s->FrontContourV).Y,
                s->Front, docs[kOpClassification2017]);
    base.AddLot(number + c->Back, W(s->NumberU, s->BackContourV).X, W(s->NumberU, s->BackContourV).Y, s->Back,
                docs[kOpClassification2017]);
  }
  base.Settle(kSurveyDate);
  return base.Close();
}

// Both bases in Root, from the map's plan, under the documents of Docs.
void CadastralBases(const fs::path& root, const CadastralPlan& plan, const OperatNumbers& docs,
                    TExampleSetSummary& summary) {
  summary.Parcels = ParcelBase(root / "dzialki", plan, docs);
  summary.Contours = ContourBase(root / "kontury", plan, docs);
}

// One sequence of the survey-document base, released when the scope ends
// (also on an exception); Release tells whether the release went through.
class OperatSequence {
public:
  OperatSequence(TOperatService& service, bool write) : service_(service), write_(write) {
    service_.LockFiles(write_);
  }
  ~OperatSequence() {
    if (held_) service_.UnlockFiles(write_);
  }
  OperatSequence(const OperatSequence&) = delete;
  OperatSequence& operator=(const OperatSequence&) = delete;
  bool Release() {
    held_ = false;
    return service_.UnlockFiles(write_);
  }

private:
  TOperatService& service_;
  bool write_;
  bool held_ = true;
};

// Gives the document Number, just added by the service with its kind and
// designation only, the description and remarks of Doc, and reads it back.
void WriteOperatTexts(TOperatService& service, std::int32_t number, const TOperatRec& doc, const fs::path& dir) {
  auto failed = [&](const std::string& what) {
    throw std::runtime_error(dir.string() + ": document " + doc.Base + " " + what + " (error " +
                             std::to_string(DBErrorCode) + ")");
  };
  {
    OperatSequence sequence(service, true);
    std::array<std::uint8_t, OperatRecSize> bytes{};
    DBErrorCode = DBErrNone;
    GetRec(service.Data, number, bytes.data());
    if (DBErrorCode != DBErrNone) failed("not read");
    TOperatRec stored;
    DecodeOperatRec(bytes.data(), stored);
    if (stored.Status != 0 || stored.Kind != doc.Kind || stored.Base != doc.Base) failed("not the one added");
    stored.Descr = doc.Descr;
    stored.Remark = doc.Remark;
    EncodeOperatRec(stored, bytes.data());
    PutRec(service.Data, number, bytes.data());
    if (DBErrorCode != DBErrNone) failed("not written");
    if (!sequence.Release()) failed("not written");
  }
  // The texts fit their fields: nothing was cut.
  TOperatRec check;
  if (!service.ReadOperat(number, check) || check != doc) failed("does not read back as written");
}

// The example documents in the survey-document base of Dir, through the
// program's service: the base is made when Dir holds none; a document
// stored already (same kind and designation) is taken as it is, one
// missing is added with its texts. Their numbers, in table order; Summary
// counts them and those added.
OperatNumbers OperatBase(const fs::path& dir, TOperatSummary& summary) {
  std::string message;
  TOperatHooks hooks;
  hooks.MessageBox = [&message](const std::string& text, const std::string&, unsigned) {
    message = text;
    return platform::IDOK;
  };
  TOperatService service(std::move(hooks));
  service.Open(dir.string());
  if (!service.Opened)
    throw std::runtime_error(dir.string() + ": " +
                             (message.empty() ? "the survey-document base does not open" : message));
  if (service.ReadOnly) throw std::runtime_error(dir.string() + ": the survey-document base is read-only");
  OperatNumbers numbers{};
  summary = TOperatSummary{};
  for (std::size_t i = 0; i < kOperatCount; ++i) {
    const ExampleOperat& e = kOperats[i];
    TOperatRec doc;
    doc.Kind = e.Kind;
    doc.Base = e.Base;
    doc.Descr = e.Descr;
    doc.Remark = e.Remark;
    const std::string ref = FormatOperatRef(doc);
    std::int32_t number = 0;
    {
      OperatSequence sequence(service, false);
      number = service.FindOperatByRef(ref);
      if (!sequence.Release()) number = 0;
    }
    if (number < 0) {
      number = service.FindOrAddOperatByRef(ref);
      if (number > 0) {
        WriteOperatTexts(service, number, doc, dir);
        ++summary.Added;
      }
    }
    if (number < 1)
      throw std::runtime_error(dir.string() + ": document " + doc.Base + " not found nor added (error " +
                               std::to_string(DBErrorCode) + ")");
    numbers[i] = static_cast<std::uint32_t>(number);
    ++summary.Documents;
  }
  service.Close();
  return numbers;
}

// The set's keys of the two bases, as the database configuration writes
// them: directory, interface directory, identifier, layer of the numbers;
// a contour base also its name after the interface directory.
constexpr char kSetSection[] = "Przyklad";
constexpr char kLotsKey[] = "Dzialki";
constexpr char kContoursKey[] = "Kontury klasyfikacyjne";

void CadastralKeys(const fs::path& path) {
  platform::TIniFile ini(path.string());
  ini.WriteString(kSetSection, kLotsKey, "dzialki\\,,EGIB-0012,Ewidencja\\NUMERY");
  ini.WriteString(kSetSection, std::string(kContoursKey) + "1", "kontury\\,,Kontury obrębu 0012,,");
  ini.UpdateFile();
}

// The set's key of its survey-document base: the folder "operaty" beside
// the parcel base, relative as the other keys are.
constexpr char kOperatsKey[] = "Operaty";
constexpr char kOperatsEntry[] = "operaty";

void OperatsKey(const fs::path& path) {
  platform::TIniFile ini(path.string());
  ini.WriteString(kSetSection, kOperatsKey, std::string(kOperatsEntry) + "\\");
  ini.UpdateFile();
}

// The set's raster folder, relative as the other keys are.
constexpr char kRasterFolder[] = "rastry";

void BazaIni(const fs::path& path) {
  platform::TIniFile ini(path.string());
  ini.WriteString("baza", "Przyklad", "Obręb 0012 Nowa Wieś (przykład)");
  ini.WriteString("Przyklad", "Kat1", "mapa\\ewid");
  ini.WriteString("Przyklad", "Kat1Nazwa", "Ewidencja");
  ini.WriteString("Przyklad", "Kat1IdBazy", "EGIB-0012");
  ini.WriteString("Przyklad", "Kat2", "mapa\\sytuacja");
  ini.WriteString("Przyklad", "Kat2Nazwa", "Sytuacja");
  ini.WriteString("Przyklad", "Kat2IdBazy", "SYT-0012");
  ini.WriteString("Przyklad", "Kat2Wzr1", "*l");
  ini.WriteString("Przyklad", "Kat2Wzr2", "*t");
  ini.WriteString("Przyklad", "Rastry", std::string(kRasterFolder) + "\\");
  ini.UpdateFile();
}

// --- The fill directory "szrafury" -------------------------------------------------------

constexpr char kFillsEntry[] = "szrafury";

// One filled polygon of an example fill file: a ring of local points (u, v)
// with its palette and style indexes.
struct ExampleFill {
  std::uint16_t Colour;
  std::uint16_t Style;
  std::vector<std::pair<double, double>> Ring;  // closed: last = first
  const char* Description;
};

// A fill file with Title, its palette and style table, and Fills.
std::string ExampleFillFile(const char* Title, const std::vector<TFillPaletteEntry>& Palette,
                            const std::vector<std::int32_t>& Styles, const std::vector<ExampleFill>& Fills) {
  TExtent all;
  ClearExtent(all);
  std::vector<std::pair<TPolygonExtent, std::vector<TFillPoint>>> rings;
  for (const ExampleFill& f : Fills) {
    TExtent e;
    ClearExtent(e);
    std::vector<TFillPoint> points;
    for (const auto& [u, v] : f.Ring) {
      // Easting first, as fill files keep their points.
      points.push_back(TFillPoint{kOriginY + v, kOriginX + u});
      UnionExtent(e, TExtent{kOriginX + u, kOriginX + u, kOriginY + v, kOriginY + v});
    }
    UnionExtent(all, e);
    rings.emplace_back(TPolygonExtent{e.MinY, e.MaxY, e.MinX, e.MaxX}, std::move(points));
  }
  TFillFileWriter writer;
  writer.Begin(Title, all, Palette, Styles);
  for (std::size_t i = 0; i < Fills.size(); ++i)
    writer.AddPolygon(Fills[i].Colour, Fills[i].Style, rings[i].first, rings[i].second, Fills[i].Description);
  return writer.TakeBytes();
}

std::vector<std::pair<double, double>> Box(double u0, double v0, double u1, double v1) {
  return {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}, {u0, v0}};
}

// Two fill files on the fields behind the building plots: "Grunty rolne"
// (a solid amber field and a green pattern of style 7) and "Zabudowa" (an
// orange cross hatch and a violet outline), in colours the map's own layers
// do not use.
void FillDirectory(const fs::path& dir) {
  fs::create_directories(dir);
  WriteBytes(dir / "grunty.tvs",
             ExampleFillFile("Grunty rolne", {{0x20A0E0, "Grunty orne"}, {0x00A000, "Łąki"}}, {1, 7},
                             {{0, 0, Box(100, 20, 220, 140), "0012-3"},
                              {1, 1, {{460, 340}, {620, 340}, {620, 460}, {540, 430}, {460, 460}, {460, 340}},
                               "0012-17"}}));
  WriteBytes(dir / "zabudowa.tvs",
             ExampleFillFile("Zabudowa", {{0x0080FF, "Zabudowa zagrodowa"}, {0xA04060, "Teren do zabudowy"}},
                             {26, 0},
                             {{0, 0, Box(100, 340, 220, 460), " siedliska"}, {1, 1, Box(460, 20, 620, 140), ""}}));
}

void FillKeys(const fs::path& path) {
  platform::TIniFile ini(path.string());
  ini.WriteString(kSetSection, "Szrafury1", std::string(kFillsEntry) + "\\,Szrafury obrębu 0012");
  ini.UpdateFile();
}

// --- The rasters under the map ---------------------------------------------------------------

// The set's raster files (in kRasterFolder).
constexpr char kSheetFile[] = "arkusz.tvr";
constexpr char kOrthoFile[] = "orto.tvn";
// A scanned sheet not yet imported: a graphic file and its control file.
constexpr char kScanFile[] = "skan.png";
constexpr char kScanControlFile[] = "skan.dan";
// A descriptive raster of terrain heights and its palette file.
constexpr char kTerrainFile[] = "teren.tvn";
constexpr char kTerrainPalettes[] = "teren.rcd";
constexpr char kTerrainPalette[] = "Wysokosci";

// A small tiled orthophoto of the whole map: 24 bits, JPEG tiles of 64, two
// metres a pixel, soft fields of colour with darker rows of trees along
// the roads; two levels.
std::string OrthophotoFile() {
  constexpr std::uint32_t kW = 360, kH = 240, kSide = 64;
  static tvn::TTileCoders coders;
  std::vector<tvn::TTvnLevel> levels;
  for (std::uint32_t level = 0, w = kW, h = kH; level < 2; ++level, w /= 2, h /= 2) {
    tvn::TLevelBuilder builder(w, h, kSide, 24, coders.Jpeg());
    const double scale = static_cast<double>(kW) / w;
    for (std::uint32_t y = 0; y < h; ++y) {
      std::uint8_t* line = builder.Line(y);
      for (std::uint32_t x = 0; x < w; ++x) {
        // Metres from the lower-left corner (rows go down from the top).
        const double u = (x + 0.5) * scale * 2, v = (kH - (y + 0.5) * scale) * 2;
        const bool road = std::fabs(v - 240) < 8 || std::fabs(u - 360) < 8;
        const int field = static_cast<int>(u / 90) + 3 * static_cast<int>(v / 120);
        std::uint8_t b = static_cast<std::uint8_t>(120 + 25 * (field % 3));
        std::uint8_t g = static_cast<std::uint8_t>(170 + 20 * (field % 2));
        std::uint8_t r = static_cast<std::uint8_t>(150 + 15 * (field % 4));
        if (road) b = g = r = 200;
        line[3 * x] = b;
        line[3 * x + 1] = g;
        line[3 * x + 2] = r;
      }
    }
    levels.push_back(builder.Finish());
  }
  tvn::TTvnHeader h;
  h.Name = "ORTO-0012    Ortofotomapa obrębu 0012";
  h.Remarks = "przykład";
  h.Width = kW;
  h.Height = kH;
  h.BitsPerPixel = 24;
  h.Compression = tvn::kCompressJpeg;
  h.TileSide = kSide;
  h.X1 = h.RealX1 = kOriginX;
  h.Y1 = h.RealY1 = kOriginY;
  h.X2 = h.RealX2 = kOriginX + 2 * kW;
  h.Y2 = h.RealY2 = kOriginY + 2 * kH;
  tvn::TMemorySink sink;
  tvn::WriteTvnFile(sink, h, tvn::TColorCorrectionBlock{}, levels);
  return std::string(sink.Bytes().begin(), sink.Bytes().end());
}

// A small scanned two-colour sheet over the lower-left quarter of the map:
// half a metre a pixel, a frame and a grid of 50-metre squares with their
// diagonals.
tvr::TTvrFile SheetFile() {
  constexpr std::uint32_t kW = 720, kH = 480;
  const std::size_t rowBytes = tvr::RowBytes(kW);
  std::vector<std::uint8_t> rows(kH * rowBytes, 0);
  const auto ink = [&](std::uint32_t x, std::uint32_t y) {
    rows[y * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  };
  for (std::uint32_t y = 0; y < kH; ++y)
    for (std::uint32_t x = 0; x < kW; ++x) {
      const std::uint32_t gx = x % 100, gy = y % 100;
      if (x < 3 || y < 3 || x >= kW - 3 || y >= kH - 3 || gx < 2 || gy < 2 || gx == gy || gx == 99 - gy) ink(x, y);
    }
  tvr::TTvrFile file;
  file.Header.Title = "0012.01      Szkic polowy";
  file.Header.Remarks = "przykład";
  file.Header.FrameY1 = file.Header.PlaceY1 = kOriginY;
  file.Header.FrameX1 = file.Header.PlaceX1 = kOriginX;
  file.Header.FrameY2 = file.Header.PlaceY2 = kOriginY + kH / 2.0;
  file.Header.FrameX2 = file.Header.PlaceX2 = kOriginX + kW / 2.0;
  tvr::BuildLevels(file, kW, kH, rows);
  return file;
}

// A scanned sheet of the upper-right quarter of the map as the scanner
// leaves it, two colours in a PNG file (written through the graphic-file
// library's writer, as an export writes it), with its control file "skan.dan"
// (written by the old raster's control-file writer, as beside an export):
// 720 x 480, half a metre a pixel, a frame, a grid of 80-pixel squares and
// two rings, some specks of dust. The catalogue does not list it: an import
// makes a raster of it.
void ScanFiles(const fs::path& Folder) {
  constexpr std::uint32_t kW = 720, kH = 480;
  const std::size_t rowBytes = tvr::RowBytes(kW);
  const std::unique_ptr<graphfiles::TGraphLibrary> library = graphfiles::MakeGraphFilesLibrary();
  const std::string path = (Folder / kScanFile).string();
  if (!library->OpenWriteGraphFile(path, 1, kW, kH, 300)) throw std::runtime_error("cannot create " + path);
  std::vector<std::uint8_t> row(rowBytes);
  bool written = true;
  for (std::uint32_t y = 0; y < kH && written; ++y) {
    std::fill(row.begin(), row.end(), std::uint8_t{0});
    for (std::uint32_t x = 0; x < kW; ++x) {
      const double r1 = std::hypot(x - 240.0, y - 240.0), r2 = std::hypot(x - 520.0, y - 200.0);
      const bool ink = x < 4 || y < 4 || x >= kW - 4 || y >= kH - 4 || x % 80 < 2 || y % 80 < 2 ||
                       std::fabs(r1 - 150) < 1.5 || std::fabs(r2 - 90) < 1.5 || (x * 37 + y * 101) % 997 == 0;
      if (ink) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    written = library->WriteLine(row);
  }
  if (!library->CloseGraphFile() || !written) throw std::runtime_error("cannot write " + path);
  tvr::TTvrHeader h;
  h.Title = "0012.02      Skan szkicu polowego";
  h.Remarks = "przykład";
  h.FrameY1 = h.PlaceY1 = kOriginY + kH / 2.0;
  h.FrameX1 = h.PlaceX1 = kOriginX + kW / 2.0;
  h.FrameY2 = h.PlaceY2 = kOriginY + kH;
  h.FrameX2 = h.PlaceX2 = kOriginX + kW;
  h.Acquisition = 2;
  h.Resolution = 300;
  h.Date = tvr::TextToDateWord("23.06.15");
  h.FitKind = 1;
  h.State = 3;
  h.Generalization = 5;
  WriteBytes(Folder / kScanControlFile, tvr::DanText(h));
  for (const char* name : {kScanFile, kScanControlFile})
    fs::permissions(Folder / name, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
}

// The terrain under the upper-right part of the map as a descriptive raster:
// 64 x 64 cells of two metres (X 470 to 598, Y 300 to 428 from the map's
// origin), heights rising from 100 m by 0.3 m a metre eastwards and 0.05 m
// northwards, a pond without values (a hole) of 14 metres around X 510,
// Y 364; value tiles of 32, two levels (the second the means of 2 x 2
// cells), shown through the palette "Wysokosci" of "teren.rcd": blue below
// 110 m, a gradient from green to yellow up to 130 m, red above.
constexpr double kTerrainX = 470, kTerrainY = 300, kTerrainCell = 2;
constexpr std::uint32_t kTerrainSide = 64, kTerrainTile = 32;
double TerrainHeight(double u, double v) {
  if (std::hypot(u - 40, v - 64) < 14) return tvn::kNoValue;
  return 100 + 0.3 * v + 0.05 * u;
}
std::string TerrainFile() {
  // Level 0 by cell centres (rows from the top, that is from the largest X).
  std::vector<std::vector<double>> grids;
  std::vector<double> grid(std::size_t{kTerrainSide} * kTerrainSide);
  for (std::uint32_t i = 0; i < kTerrainSide; ++i)
    for (std::uint32_t j = 0; j < kTerrainSide; ++j)
      grid[std::size_t{i} * kTerrainSide + j] =
          TerrainHeight((kTerrainSide - i - 0.5) * kTerrainCell, (j + 0.5) * kTerrainCell);
  grids.push_back(grid);
  std::vector<double> half(grid.size() / 4);
  const std::uint32_t halfSide = kTerrainSide / 2;
  for (std::uint32_t i = 0; i < halfSide; ++i)
    for (std::uint32_t j = 0; j < halfSide; ++j) {
      double sum = 0;
      int n = 0;
      for (std::uint32_t k = 0; k < 4; ++k) {
        const double v = grid[std::size_t{2 * i + k / 2} * kTerrainSide + 2 * j + k % 2];
        if (v == tvn::kNoValue) continue;
        sum += v;
        ++n;
      }
      half[std::size_t{i} * halfSide + j] = n > 0 ? sum / n : tvn::kNoValue;
    }
  grids.push_back(half);

  constexpr double kResolution = 0.01;
  static tvn::TTileCoders coders;
  const tvn::TTileCoder* coder = coders.ForCompression(tvn::kCompressValues);
  if (coder == nullptr) throw std::runtime_error("no coder of value tiles");
  tvn::TDescriptiveBlock block;
  block.PixelSize = kTerrainCell;
  block.ValueResolution = kResolution;
  block.Smallest = 1.7e308;
  block.Largest = -1.7e308;
  block.PaletteFile = kTerrainPalettes;
  block.PaletteName = kTerrainPalette;
  std::vector<tvn::TTvnLevel> levels;
  const std::size_t cells = std::size_t{kTerrainTile} * kTerrainTile;
  for (std::uint32_t level = 0, side = kTerrainSide; level < grids.size(); ++level, side /= 2) {
    const std::vector<double>& values = grids[level];
    tvn::TLevelBuilder builder(side, side, kTerrainTile, 8, *coder);
    const std::uint32_t tiles = (side + kTerrainTile - 1) / kTerrainTile;
    std::vector<double> cellValues(cells);
    std::vector<std::uint8_t> tile(tvn::kValuePrefixSize + cells);
    for (std::uint32_t ty = 0; ty < tiles; ++ty)
      for (std::uint32_t tx = 0; tx < tiles; ++tx) {
        for (std::uint32_t i = 0; i < kTerrainTile; ++i)
          for (std::uint32_t j = 0; j < kTerrainTile; ++j) {
            const std::uint32_t r = ty * kTerrainTile + i, c = tx * kTerrainTile + j;
            cellValues[std::size_t{i} * kTerrainTile + j] =
                r < side && c < side ? values[std::size_t{r} * side + c] : tvn::kNoValue;
          }
        tvn::TValueTilePrefix prefix = tvn::ValueRangeOf(cellValues);
        tvn::EncodeValueTile(cellValues, prefix, kResolution,
                             std::span<std::uint8_t>(tile.data() + tvn::kValuePrefixSize, cells));
        const auto head = tvn::EncodeValuePrefix(prefix);
        std::copy(head.begin(), head.end(), tile.begin());
        builder.AppendTile(tvn::TTileShape{kTerrainTile, tile.size()}, tile.data());
        if (level == 0 && prefix.Maximum != tvn::kNoValue) {
          block.Smallest = std::min(block.Smallest, prefix.Minimum);
          block.Largest = std::max(block.Largest, prefix.Maximum);
        }
      }
    levels.push_back(builder.Finish());
  }
  tvn::TTvnHeader h;
  h.Name = "TEREN-0012   Wysokości terenu";
  h.Remarks = "przykład";
  h.Width = h.Height = kTerrainSide;
  h.BitsPerPixel = 8;
  h.Compression = tvn::kCompressValues;
  h.TileSide = kTerrainTile;
  h.Quality = -1;
  h.X1 = h.RealX1 = kOriginX + kTerrainX;
  h.Y1 = h.RealY1 = kOriginY + kTerrainY;
  h.X2 = h.RealX2 = kOriginX + kTerrainX + kTerrainCell * kTerrainSide;
  h.Y2 = h.RealY2 = kOriginY + kTerrainY + kTerrainCell * kTerrainSide;
  tvn::TMemorySink sink;
  tvn::WriteTvnFile(sink, h, block, levels);
  return std::string(sink.Bytes().begin(), sink.Bytes().end());
}

// The terrain's palette file: one section a palette, its intervals in key
// order (lower bound, upper bound, start and end colour as 0x00BBGGRR,
// style), in the form the palette window writes.
void TerrainPalettes(const fs::path& Path) {
  platform::TIniFile ini(Path.string());
  ini.WriteString(kTerrainPalette, "Paleta0", ",110,FF0000,FF0000,1");
  ini.WriteString(kTerrainPalette, "Paleta1", "110,130,00C000,00FFFF,1");
  ini.WriteString(kTerrainPalette, "Paleta2", "130,,0000FF,0000FF,1");
  ini.UpdateFile();
}

// A terrain description for a new descriptive raster ("Tworzenie rastra
// opisowego"): a regular grid (type 1) of 16 x 16 cells of 8 metres over X
// 100 to 228, Y 300 to 428 from the map's origin (south of the descriptive
// raster), the same slope as it (100 m at the west edge, 0.3 m a metre
// eastwards and 0.05 m northwards) to two decimals; rows from the north,
// the last line the southernmost row.
constexpr char kTerrainDescription[] = "teren.ofd";
constexpr double kDescriptionX = 100, kDescriptionY = 300, kDescriptionCell = 8;
constexpr int kDescriptionSide = 16;
std::string TerrainDescription() {
  char line[96];
  std::snprintf(line, sizeof line, "Typ=1\r\nx=%.2f\r\ny=%.2f\r\ndx=%.2f\r\ndy=%.2f\r\n", kOriginX + kDescriptionX,
                kOriginY + kDescriptionY, kDescriptionCell, kDescriptionCell);
  std::string text = line;
  text += "** wysokosci terenu [m], wiersze od polnocy\r\n";
  for (int row = kDescriptionSide - 1; row >= 0; --row) {
    for (int column = 0; column < kDescriptionSide; ++column) {
      const double u = (row + 0.5) * kDescriptionCell, v = (column + 0.5) * kDescriptionCell;
      std::snprintf(line, sizeof line, column == 0 ? "%.2f" : " %.2f", 100 + 0.3 * v + 0.05 * u);
      text += line;
    }
    text += "\r\n";
  }
  return text;
}

// The raster folder: the three rasters and their catalogue "rastry.cnf",
// whose paths are relative to the set's folder (the program runs there),
// the scan and the terrain description.
void Rasters(const fs::path& Work) {
  const fs::path folder = Work / kRasterFolder;
  fs::create_directories(folder);
  const std::string ortho = OrthophotoFile();
  WriteBytes(folder / kOrthoFile, ortho);
  tvr::TTvrFile sheet = SheetFile();
  std::string error;
  if (!tvr::SaveTvrFile((folder / kSheetFile).string(), sheet, error)) throw std::runtime_error(error);
  WriteBytes(folder / kTerrainFile, TerrainFile());
  TerrainPalettes(folder / kTerrainPalettes);
  std::vector<rastercat::TCatalogueLine> lines;
  for (const char* name : {kSheetFile, kOrthoFile, kTerrainFile}) {
    rastercat::TRasterSummary summary;
    if (!rastercat::ReadRasterSummary((folder / name).string(), summary))
      throw std::runtime_error("cannot read back " + (folder / name).string());
    lines.push_back({summary.RealX1, summary.RealY1, summary.RealX2, summary.RealY2,
                     std::string(kRasterFolder) + "\\" + name});
  }
  WriteBytes(folder / rastercat::kCatalogueName, rastercat::CatalogueBytes(lines));
  // Readable by every user of the set, as the other files.
  for (const char* name : {kSheetFile, kTerrainPalettes})
    fs::permissions(folder / name, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
  ScanFiles(folder);
  WriteBytes(folder / kTerrainDescription, TerrainDescription());
  fs::permissions(folder / kTerrainDescription, fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::add);
}

// The template drawing of the DXF export ("dane.DXF", the export window's
// default, beside "baza.ini"): an ASCII DXF whose group codes are
// right-aligned in three characters, with a HEADER holding the drawing's
// code page and extents (the export sets them), TABLES with a line-type
// table of CONTINUOUS and a layer table of layer 0, a text style, an empty
// BLOCKS section and an empty ENTITIES section. CR LF line ends.
constexpr char kDxfTemplate[] = "dane.DXF";
std::string DxfTemplate() {
  static const char* const kLines[] = {
      "  0", "SECTION", "  2", "HEADER",                                                        //
      "  9", "$ACADVER", "  1", "AC1009",                                                       //
      "  9", "$DWGCODEPAGE", "  3", "ANSI_1250",                                                //
      "  9", "$EXTMIN", " 10", "0.0", " 20", "0.0", " 30", "0.0",                               //
      "  9", "$EXTMAX", " 10", "1000.0", " 20", "1000.0", " 30", "0.0",                         //
      "  0", "ENDSEC",                                                                          //
      "  0", "SECTION", "  2", "TABLES",                                                        //
      "  0", "TABLE", "  2", "LTYPE", " 70", "     1",                                          //
      "  0", "LTYPE", "  2", "CONTINUOUS", " 70", "     0", "  3", "Solid line", " 72", "    65", //
      " 73", "     0", " 40", "0.0",                                                            //
      "  0", "ENDTAB",                                                                          //
      "  0", "TABLE", "  2", "LAYER", " 70", "     1",                                          //
      "  0", "LAYER", "  2", "0", " 70", "     0", " 62", "     7", "  6", "CONTINUOUS",         //
      "  0", "ENDTAB",                                                                          //
      "  0", "TABLE", "  2", "STYLE", " 70", "     1",                                          //
      "  0", "STYLE", "  2", "STANDARD", " 70", "     0", " 40", "0.0", " 41", "1.0",           //
      " 50", "0.0", " 71", "     0", " 42", "2.5", "  3", "txt", "  4", "",                     //
      "  0", "ENDTAB",                                                                          //
      "  0", "ENDSEC",                                                                          //
      "  0", "SECTION", "  2", "BLOCKS", "  0", "ENDSEC",                                       //
      "  0", "SECTION", "  2", "ENTITIES", "  0", "ENDSEC",                                     //
      "  0", "EOF"};
  std::string text;
  for (const char* line : kLines) (text += line) += "\r\n";
  return text;
}

// The top-level entries the builder makes; none may exist beforehand.
const char* const kEntries[] = {"mapa",    "nk1.sym", "nk1l.lin", "litt.ch1",  "font.ch1", "dzialki",
                                "kontury", "operaty", "rastry",   kFillsEntry, kDxfTemplate, "baza.ini"};
// Those the adding of the cadastral bases makes (and "operaty" when the set
// has no survey-document base yet).
const char* const kBaseEntries[] = {"dzialki", "kontury"};

// The map's layers into Work, whose line-style library "nk1l.lin" is
// written already; Plan receives what the cadastral bases are made of.
// --- The objects databases of the catalogues "Ewidencja" and "Sytuacja" -------------

// The layers objects are built from (the catalogues' "baza.cnf" numbers).
constexpr std::uint16_t kLayerBudynki = 2;
constexpr std::uint16_t kLayerSytuacja = 12;
constexpr std::uint16_t kLayerUzbroj = 13;

// One live record of a line layer: its identifier (record number), sublayer,
// line kind and end points.
struct LayerElement {
  std::uint32_t Id = 0;
  std::uint8_t Sub = 0;
  std::uint8_t Kind = 0;
  std::uint16_t Style = 0;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// The live records of the line layer Name of the catalogue in Dir, in
// record order.
std::vector<LayerElement> LiveLineRecords(const fs::path& dir, const char* name) {
  BuilderBase base;
  TNewLinWarstwaFile file(&base, dir.string() + "/", TLayerStore::MakeFileName(name, layerfmt::kKindLine));
  std::uint8_t mode = kOpenRead;
  if (file.Open(mode) != kDBOk) throw std::runtime_error("cannot open " + file.Path());
  std::vector<LayerElement> live;
  ObjectSaveRecord rec;
  int r = file.ReadCurrent(rec);
  for (; r == kDBOk; r = file.ReadRecord(rec)) {
    if (rec.IsArchived()) continue;
    live.push_back({rec.GetIndex(), rec.GetSublayer(), rec.GetLineKind(), rec.GetStyleNumber(), rec.GetDouble(kRecP1X),
                    rec.GetDouble(kRecP1Y), rec.GetDouble(kRecP2X), rec.GetDouble(kRecP2Y)});
  }
  const std::string path = file.Path();
  if (file.Close() != kDBOk || r != kDBEnd) throw std::runtime_error("cannot read " + path);
  return live;
}

std::vector<TElementEntry> Entries(std::uint16_t layer, const std::vector<LayerElement>& elements,
                                   std::uint8_t label = 0) {
  std::vector<TElementEntry> entries;
  for (const LayerElement& e : elements) entries.push_back({layer, e.Id, label});
  return entries;
}

// The water main's pipes (UZBROJ, sublayer 0, its line style; the house
// connections there are plain lines): one run per side of the street, each
// in order along it from the west, the southern run first.
std::map<double, std::vector<LayerElement>> PipeRuns(const std::vector<LayerElement>& uzbroj) {
  std::map<double, std::vector<LayerElement>> runs;
  for (const LayerElement& e : uzbroj)
    if (e.Sub == 0 && e.Kind == kLineKindLine && e.Style == kStyleWater && e.Y1 == e.Y2) runs[e.Y1].push_back(e);
  for (auto& [at, run] : runs)
    std::sort(run.begin(), run.end(), [](const LayerElement& a, const LayerElement& b) { return a.X1 < b.X1; });
  return runs;
}

TObjectRecord ExampleObject(const char* code, const char* baseType, const std::string& id, std::uint8_t type,
                            std::int32_t parent = 0) {
  TObjectRecord r;
  r.Code = code;
  r.BaseType = baseType;
  r.Identifier = id;
  r.ObjectType = type;
  r.Parent = parent;
  r.Created = r.Modified = ObjectDateFromPacked(kUpdateDate);
  r.User = kUpdateUser;
  return r;
}

// Writes the dictionaries of a catalogue through the configuration files:
// Codes into "OPISY.TXT", Labels into "KODATR.TXT", ElementLabels into
// "KODPOCZ.TXT" (checked against the catalogue's "baza.cnf" in Dir).
void ObjectDictionaries(const fs::path& dir, std::vector<std::string> codes, std::vector<std::string> labels,
                        std::vector<std::string> elementLabels) {
  const std::string d = dir.string() + "/";
  TDescrConfig codeFile(d, kDescriptionsFile);
  codeFile.Lines = std::move(codes);
  codeFile.Save(nullptr, "");
  TAttrConfig labelFile(d, kLabelCodesFile);
  labelFile.Lines = std::move(labels);
  labelFile.Save(nullptr, "");
  TLayersConfig layers(d, kCatalogueLayersFile);
  layers.Load();
  TLAttrConfig elementLabelFile(d, labelFile, layers, kLayerLabelsFile);
  elementLabelFile.Lines = std::move(elementLabels);
  elementLabelFile.Save(nullptr, "");
}

// "Sytuacja": the codes (two area codes sharing the base type "WOD", the
// water main's pipe and its network, sharing "UZB"), their labels, and the
// labels of their elements.
void SytuacjaDictionaries(const fs::path& dir) {
  ObjectDictionaries(dir,
                     {
                         "\"STAW\",6,\"Staw\",\"WOD\",0,0,1,1,1,\"głębokość\",\"\",\"\"",
                         "\"ZBIORNIK\",6,\"Zbiornik retencyjny\",\"WOD\",0,0,1,1,1,\"głębokość\",\"\",\"\"",
                         "\"WODOCIAG\",12,\"Przewód wodociągowy\",\"UZB\",0,0,0,1,5,\"średnica\",\"materiał\",\"\"",
                         "\"SIECWOD\",0,\"Sieć wodociągowa\",\"UZB\",0,0,0,1,6,\"nazwa\",\"\",\"\"",
                     },
                     {
                         "\"STAW\",1,\"NAZ\",\"Nazwa\",1,0",
                         "\"WODOCIAG\",1,\"SRE\",\"Średnica\",1,2",
                         "\"WODOCIAG\",2,\"STU\",\"Studzienka\",2,3",
                         "\"SIECWOD\",1,\"STU\",\"Studzienka\",1,3",
                     },
                     {
                         "\"STAW\",12,2,1",
                         "\"WODOCIAG\",13,0,1",
                         "\"SIECWOD\",13,1,1",
                     });
}

// "Ewidencja": the two building codes (base type "BUD", area objects with
// an identifier; a house's volume is its area times its height), their
// labels, and the labels of the outlines on BUDYNKI (sublayer 0 the houses,
// 1 the farm buildings). None of the codes is one of "Sytuacja".
void EwidencjaDictionaries(const fs::path& dir) {
  ObjectDictionaries(
      dir,
      {
          "\"BUDYNEK\",6,\"Budynek mieszkalny\",\"BUD\",0,0,1,1,2,\"wysokość\",\"kondygnacje\",\"\"",
          "\"BUDGOSP\",6,\"Budynek gospodarczy\",\"BUD\",0,0,1,1,1,\"wysokość\",\"\",\"\"",
      },
      {
          "\"BUDYNEK\",1,\"SCI\",\"Ściana zewnętrzna\",1,1",
          "\"BUDGOSP\",1,\"SCI\",\"Ściana zewnętrzna\",1,1",
      },
      {
          "\"BUDYNEK\",2,0,1",
          "\"BUDGOSP\",2,1,1",
      });
}

// Adds the objects of a database being written and counts them.
class ObjectsWriter {
public:
  ObjectsWriter(TObjectStore& store, std::function<std::runtime_error(const std::string&)> failed)
      : store_(store), failed_(std::move(failed)) {}
  std::int32_t Add(TObjectRecord r) {
    std::int32_t n = 0;
    if (!store_.AddObject(r, n)) throw failed_("object " + r.Code + " " + r.Identifier);
    ++Summary.Objects;
    return n;
  }
  void Elements(std::int32_t owner, std::uint8_t kind, const std::vector<TElementEntry>& entries) {
    if (!store_.AddElements(owner, kind, entries)) throw failed_("elements of object " + std::to_string(owner));
    Summary.ElementRecords += (entries.size() + ElementEntriesPerRecord - 1) / ElementEntriesPerRecord;
  }
  TObjectsSummary Summary;

private:
  TObjectStore& store_;
  std::function<std::runtime_error(const std::string&)> failed_;
};

// The objects database of catalogue Name whose layers lie in LayersDir,
// written into OutDir (the same folder, or a scratch one): the
// dictionaries first (Dictionaries), then the files through the objects
// store, with the objects Fill adds.
TObjectsSummary WriteObjectsDatabase(const fs::path& layersDir, const fs::path& outDir, const char* name,
                                     void (*dictionaries)(const fs::path&),
                                     const std::function<void(ObjectsWriter&)>& fill) {
  fs::create_directories(outDir);
  if (outDir != layersDir) fs::copy_file(layersDir / kCatalogueLayersFile, outDir / kCatalogueLayersFile);
  dictionaries(outDir);
  if (outDir != layersDir) fs::remove(outDir / kCatalogueLayersFile);

  std::string refusal;
  TObjectStoreNeighbours hooks;
  hooks.MessageBox = [&refusal](const std::string& text, const std::string&, unsigned flags) {
    // The creation question of a new database is answered yes; any other
    // message is a failure.
    if (text.find(ObjMsgCreate) != std::string::npos) return platform::IDYES;
    refusal = text;
    return (flags & platform::MB_YESNO) == platform::MB_YESNO ? platform::IDNO : platform::IDOK;
  };
  TObjectStore store(outDir.string(), name, false, hooks);
  const auto failed = [&](const std::string& step) {
    return std::runtime_error("objects database in " + outDir.string() + ": " + step + " failed (error " +
                              std::to_string(store.Error > 0 ? store.Error : DBErrorCode) + ") " + refusal);
  };
  if (store.CheckAndOpen() != 0) throw failed("creation");
  // The indexes are made empty here, so that opening them rebuilds none
  // (a rebuild shows a progress window, which a command-line tool has not).
  const std::pair<const char*, int> indexes[] = {{ObjectIndex2Name, ObjectIdKeyLength},
                                                 {ObjectIndex3Name, ObjectCodeKeyLength},
                                                 {ElementIndex1Name, ObjectNumberKeyLength},
                                                 {ElementIndex2Name, ElementKeyLength}};
  for (const auto& [index, keyLength] : indexes) {
    TIndexFile file;
    DBErrorCode = DBErrNone;
    MakeIndex(file, nullptr, (outDir / index).string(), keyLength, true, false);
    if (DBErrorCode == DBErrNone) CloseIndex(file);
    if (DBErrorCode != DBErrNone) throw failed(index);
  }
  if (store.OpenIndexes() != 0) throw failed("opening");
  ObjectsWriter writer(store, failed);
  fill(writer);
  if (!store.Close()) throw failed("closing");
  return writer.Summary;
}

// The objects database of "Sytuacja", its layers in LayersDir: the pond as
// an area object (its four arcs as the outline), the reservoir (its
// circle), the two runs of the water main as polylines, and the water
// network as a complex object holding them as sub-objects with the
// manholes as its own elements.
TObjectsSummary SytuacjaObjects(const fs::path& layersDir, const fs::path& outDir) {
  const std::vector<LayerElement> sytuacja = LiveLineRecords(layersDir, "SYTUACJA");
  const std::vector<LayerElement> uzbroj = LiveLineRecords(layersDir, "UZBROJ");
  std::vector<LayerElement> pond, reservoir, manholes;
  for (const LayerElement& e : sytuacja) {
    if (e.Sub == 2 && e.Kind == kLineKindArc) pond.push_back(e);
    if (e.Sub == 2 && e.Kind == kLineKindCircle) reservoir.push_back(e);
  }
  const std::map<double, std::vector<LayerElement>> pipes = PipeRuns(uzbroj);
  // The manholes lie on the main (the wells of the houses do not).
  for (const LayerElement& e : uzbroj)
    if (e.Sub == 1 && e.Kind == kLineKindCircle && pipes.count(e.Y1) != 0) manholes.push_back(e);
  if (pond.size() != 4 || reservoir.size() != 1 || pipes.size() != 2 || manholes.empty())
    throw std::runtime_error("the layers of " + layersDir.string() +
                             " do not hold the pond, the reservoir and the water main of the example set");

  return WriteObjectsDatabase(layersDir, outDir, "Sytuacja", SytuacjaDictionaries, [&](ObjectsWriter& w) {
    TObjectRecord staw = ExampleObject("STAW", "~WOD", "1", ObjectArea);
    staw.FieldType = 1;
    staw.Values[0] = 1.5;
    w.Elements(w.Add(staw), ElementOutlineFirst, Entries(kLayerSytuacja, pond, 1));
    TObjectRecord zbiornik = ExampleObject("ZBIORNIK", "~WOD", "2", ObjectArea);
    zbiornik.FieldType = 1;
    zbiornik.Values[0] = 3;
    w.Elements(w.Add(zbiornik), ElementOutlineFirst, Entries(kLayerSytuacja, reservoir));
    TObjectRecord siec = ExampleObject("SIECWOD", "~UZB", "LIPOWA", ObjectComplex);
    siec.FieldType = 6;
    siec.Text = "ul. Lipowa";
    const std::int32_t network = w.Add(siec);
    std::vector<TElementEntry> parts;
    int run = 0;
    for (const auto& [at, pieces] : pipes) {
      TObjectRecord pipe = ExampleObject("WODOCIAG", "~UZB", "LIPOWA-" + std::to_string(++run), ObjectPolyline,
                                         network);
      pipe.FieldType = 5;
      pipe.Values[0] = 110;
      pipe.Text = "PE";
      const std::int32_t n = w.Add(pipe);
      w.Elements(n, ElementChainFirst, Entries(kLayerUzbroj, pieces, 1));
      parts.push_back({SubObjectLayer, static_cast<std::uint32_t>(n), 0});
    }
    const std::vector<TElementEntry> wells = Entries(kLayerUzbroj, manholes, 1);
    parts.insert(parts.end(), wells.begin(), wells.end());
    // A list of more than eight entries takes independent records of eight.
    w.Elements(network, ElementList, parts);
  });
}

// The first house of BUDYNKI (sublayer 0): the first four live walls in
// record order when they chain end to end into a closed outline; empty
// otherwise.
std::vector<LayerElement> FirstHouse(const std::vector<LayerElement>& budynki) {
  std::vector<LayerElement> walls;
  for (const LayerElement& e : budynki)
    if (e.Sub == 0 && e.Kind == kLineKindLine && walls.size() < 4) walls.push_back(e);
  if (walls.size() != 4) return {};
  for (std::size_t i = 0; i < walls.size(); ++i) {
    const LayerElement& next = walls[(i + 1) % walls.size()];
    if (walls[i].X2 != next.X1 || walls[i].Y2 != next.Y1) return {};
  }
  return walls;
}

// The objects database of "Ewidencja", its layers in LayersDir: the first
// house "BUDYNEK 1" as an area object whose outline is its four walls on
// BUDYNKI (two storeys, 8 m high).
TObjectsSummary EwidencjaObjects(const fs::path& layersDir, const fs::path& outDir) {
  const std::vector<LayerElement> house = FirstHouse(LiveLineRecords(layersDir, "BUDYNKI"));
  if (house.empty())
    throw std::runtime_error("the layers of " + layersDir.string() +
                             " do not hold the closed outline of the first house of the example set");
  return WriteObjectsDatabase(layersDir, outDir, "Ewidencja", EwidencjaDictionaries, [&](ObjectsWriter& w) {
    TObjectRecord budynek = ExampleObject("BUDYNEK", "~BUD", "1", ObjectArea);
    budynek.FieldType = 2;
    budynek.VolumeKind = 1;
    budynek.Values[0] = 8;
    budynek.Values[1] = 2;
    w.Elements(w.Add(budynek), ElementOutlineFirst, Entries(kLayerBudynki, house, 1));
  });
}

void BuildMap(const fs::path& work, TExampleSetSummary& summary, CadastralPlan& plan) {
  // The special lines point at the styles of the library just written.
  std::string libraryError;
  SetLibraryErrorBox([&](const std::string& text) { libraryError = text; });
  const std::unique_ptr<TLineManager> styles = TLineManager::CreateFromFile((work / "nk1l.lin").string());
  SetLibraryErrorBox(nullptr);
  if (!libraryError.empty()) throw std::runtime_error("line styles: " + libraryError);
  MapBuilder(work, summary, *styles, plan).Build();
}

// Whether the set's section names a parcel or contour base (any key
// "Dzialki", or one beginning with "Kontury klasyfikacyjne", in any case).
bool NamesCadastralBase(const platform::TIniFile& ini) {
  auto upper = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  const std::string lots = upper(kLotsKey), contours = upper(kContoursKey);
  for (const std::string& key : ini.ReadSection(kSetSection)) {
    const std::string k = upper(key);
    if (k == lots || k.compare(0, contours.size(), contours) == 0) return true;
  }
  return false;
}

}  // namespace

TExampleSetSummary BuildExampleSet(const std::string& Folder) {
  const fs::path folder(Folder);
  fs::create_directories(folder);
  for (const char* entry : kEntries)
    if (fs::exists(folder / entry))
      throw std::runtime_error((folder / entry).string() + " already exists; nothing was written");

  // Everything is made in a scratch folder inside Folder and moved in place
  // at the end ("baza.ini" last), so that a failure leaves no half set.
  const fs::path work = folder / ".mkexamples.tmp";
  fs::remove_all(work);
  fs::create_directories(work);
  // New files only: no other process holds them, no lock wait to show.
  SetDefaultLayerLockWait(nullptr);
  TExampleSetSummary summary;
  try {
    WriteBytes(work / "nk1.sym", SymbolLibrary());
    WriteBytes(work / "nk1l.lin", LineStyleLibrary());
    WriteBytes(work / "litt.ch1", defwrite::FontBytes(StrokeFont(8)));
    WriteBytes(work / "font.ch1", defwrite::FontBytes(StrokeFont(9)));

    CadastralPlan plan;
    BuildMap(work, summary, plan);
    OldFormatLayer(work / "mapa" / "sytuacja" / "GRANICE-.--l", summary);
    CatalogueFiles(work);
    summary.RegistryObjects = EwidencjaObjects(work / "mapa" / "ewid", work / "mapa" / "ewid");
    summary.Objects = SytuacjaObjects(work / "mapa" / "sytuacja", work / "mapa" / "sytuacja");
    // The layer records carry the numbers a new base gives the documents.
    const OperatNumbers docs = OperatBase(work / kOperatsEntry, summary.Operats);
    for (std::size_t i = 0; i < kOperatCount; ++i)
      if (docs[i] != NewBaseNumber(static_cast<OperatId>(i)))
        throw std::logic_error("the new survey-document base numbered document " + std::string(kOperats[i].Base) +
                               " " + std::to_string(docs[i]));
    CadastralBases(work, plan, docs, summary);
    BazaIni(work / "baza.ini");
    // The fill key before the bases' keys, which the adding of the bases
    // alone appends.
    FillDirectory(work / kFillsEntry);
    FillKeys(work / "baza.ini");
    CadastralKeys(work / "baza.ini");
    OperatsKey(work / "baza.ini");
    Rasters(work);
    WriteBytes(work / kDxfTemplate, DxfTemplate());
    for (const char* entry : kEntries) fs::rename(work / entry, folder / entry);
    fs::remove_all(work);
  } catch (...) {
    std::error_code ec;
    fs::remove_all(work, ec);
    throw;
  }

  // The settings point at the two libraries of the set; the file's other
  // keys and sections stay as they are.
  platform::TIniFile settings((folder / "tolvika.ini").string());
  settings.WriteString("Files", "LineDefs", ".\\nk1l.lin");
  settings.WriteString("Files", "SymbolDefs", ".\\nk1.sym");
  settings.UpdateFile();
  return summary;
}

TExampleSetSummary AddCadastralBases(const std::string& Folder) {
  const fs::path folder(Folder);
  const fs::path bazaIni = folder / "baza.ini";
  if (!fs::is_regular_file(bazaIni))
    throw std::runtime_error(bazaIni.string() +
                             " is missing: no example set to add the bases to; nothing was written");
  // The set's survey-document base: the one its key names (from Folder, as
  // the program reads it there), else "operaty" of Folder.
  std::string namedOperats;
  {
    const platform::TIniFile ini(bazaIni.string());
    if (!ini.ValueExists("baza", kSetSection))
      throw std::runtime_error(bazaIni.string() + " names no set \"" + kSetSection + "\"; nothing was written");
    if (NamesCadastralBase(ini))
      throw std::runtime_error(bazaIni.string() +
                               " already names a parcel or contour base of the set; nothing was written");
    namedOperats = ini.ReadString(kSetSection, kOperatsKey, "");
  }
  for (const char* entry : kBaseEntries)
    if (fs::exists(folder / entry))
      throw std::runtime_error((folder / entry).string() + " already exists; nothing was written");
  // Resolved as the platform resolves the set's names (any letter case).
  const fs::path operats = platform::ResolvePath(platform::JoinPath(
      folder.string(), namedOperats.empty() ? std::string(kOperatsEntry)
                                            : platform::NormalizeSeparators(namedOperats)));
  // An existing base is used where it is (its documents stay); a new one is
  // made with the others and moved in place with them.
  const bool operatsExist = fs::exists(operats);
  if (operatsExist && !fs::is_directory(operats))
    throw std::runtime_error(operats.string() + " already exists and is no folder; nothing was written");

  // The map is built again in the scratch folder, for its geometry only:
  // the same code gives the same layers as the set's.
  const fs::path work = folder / ".mkexamples.tmp";
  fs::remove_all(work);
  fs::create_directories(work);
  SetDefaultLayerLockWait(nullptr);
  TExampleSetSummary layers, summary;
  std::vector<fs::path> moved;
  try {
    WriteBytes(work / "nk1l.lin", LineStyleLibrary());
    CadastralPlan plan;
    BuildMap(work, layers, plan);
    const fs::path madeOperats = work / kOperatsEntry;
    const OperatNumbers docs = OperatBase(operatsExist ? operats : madeOperats, summary.Operats);
    CadastralBases(work, plan, docs, summary);
    for (const char* entry : kBaseEntries) {
      fs::rename(work / entry, folder / entry);
      moved.push_back(folder / entry);
    }
    if (!operatsExist) {
      fs::create_directories(operats.parent_path());
      fs::rename(madeOperats, operats);
      moved.push_back(operats);
    }
    CadastralKeys(bazaIni);
    if (namedOperats.empty()) OperatsKey(bazaIni);
    fs::remove_all(work);
  } catch (...) {
    std::error_code ec;
    for (const fs::path& path : moved) fs::remove_all(path, ec);
    fs::remove_all(work, ec);
    throw;
  }
  return summary;
}

TExampleSetSummary AddObjectsDatabase(const std::string& Folder) {
  const fs::path folder(Folder);
  const fs::path bazaIni = folder / "baza.ini";
  if (!fs::is_regular_file(bazaIni))
    throw std::runtime_error(bazaIni.string() +
                             " is missing: no example set to add the objects database to; nothing was written");
  TExampleSetSummary summary;
  struct Catalogue {
    const char* Name;
    TObjectsSummary (*Make)(const fs::path&, const fs::path&);
    TObjectsSummary* Summary;
    fs::path Dir;
  };
  Catalogue catalogues[] = {{"Ewidencja", EwidencjaObjects, &summary.RegistryObjects, {}},
                            {"Sytuacja", SytuacjaObjects, &summary.Objects, {}}};
  {
    const platform::TIniFile ini(bazaIni.string());
    if (!ini.ValueExists("baza", kSetSection))
      throw std::runtime_error(bazaIni.string() + " names no set \"" + kSetSection + "\"; nothing was written");
    for (Catalogue& c : catalogues) {
      std::string named;
      for (int k = 1; k < 100 && named.empty(); ++k)
        if (ini.ReadString(kSetSection, "Kat" + std::to_string(k) + "Nazwa", "") == c.Name)
          named = ini.ReadString(kSetSection, "Kat" + std::to_string(k), "");
      if (named.empty())
        throw std::runtime_error(bazaIni.string() + " names no catalogue \"" + c.Name + "\"; nothing was written");
      c.Dir = platform::ResolvePath(platform::JoinPath(folder.string(), platform::NormalizeSeparators(named)));
      if (!fs::is_directory(c.Dir)) throw std::runtime_error(c.Dir.string() + " is no folder; nothing was written");
    }
  }
  const char* const files[] = {ObjectFileName,    ObjectIndex2Name,  ObjectIndex3Name,  ElementFileName,
                               ElementIndex1Name, ElementIndex2Name, kDescriptionsFile, kLabelCodesFile,
                               kLayerLabelsFile};
  // A catalogue holding any file of a database keeps it as it is; the
  // others get theirs.
  std::vector<Catalogue*> missing;
  std::string kept;
  for (Catalogue& c : catalogues) {
    const auto existing = std::find_if(std::begin(files), std::end(files),
                                       [&](const char* name) { return fs::exists(c.Dir / name); });
    if (existing == std::end(files)) {
      missing.push_back(&c);
    } else {
      c.Summary->Kept = true;
      kept += (kept.empty() ? "" : ", ") + (c.Dir / *existing).string() + " already exists";
    }
  }
  if (missing.empty()) throw std::runtime_error(kept + "; nothing was written");

  // Written in a scratch folder from each catalogue's layers, then moved in.
  const fs::path work = folder / ".mkexamples.tmp";
  SetDefaultLayerLockWait(nullptr);
  std::vector<fs::path> moved;
  try {
    for (Catalogue* c : missing) {
      fs::remove_all(work);
      *c->Summary = c->Make(c->Dir, work);
      for (const char* name : files) {
        fs::rename(work / name, c->Dir / name);
        moved.push_back(c->Dir / name);
      }
    }
    fs::remove_all(work);
  } catch (...) {
    std::error_code ec;
    for (const fs::path& path : moved) fs::remove(path, ec);
    fs::remove_all(work, ec);
    throw;
  }
  return summary;
}
