#include "rasters/fit/terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "foundation/errors.h"
#include "foundation/storage/headerreader.h"
#include "platform/files/codepage.h"

namespace {

// The description of a terrain file by its "Typ", as the fit windows make it.
std::unique_ptr<TOrtoLandDescr> Describe(const std::string& Path) {
  TTextHeaderReader header(Path);
  std::int32_t type = 0;
  EXPECT_TRUE(header.GetInt("Typ", type));
  switch (type) {
    case 1: return std::make_unique<TOrtoSquare1>(header, Path);
    case 2: return std::make_unique<TOrtoSquare2>(header, Path);
    case 3: return std::make_unique<TOrtoSquare3>(Path);
    case 4: return std::make_unique<TOrtoTriangle>(Path);
    default: ADD_FAILURE() << "Typ " << type; return nullptr;
  }
}

struct THeight {
  double Y;
  double X;
  double Z;
};

struct TTerrainCase {
  const char* Name;
  const char* Text;  // the file, UTF-8 (written in code page 1250)
  const char* Error;  // the reader's message, or nullptr
  // Asked in this order: the rectangle or triangle found moves to the front.
  std::vector<THeight> Heights;
};

// The plane of the south-western triangles of the type 4 files.
double Plane1(double Y, double X) { return 10 + 0.2 * X + 0.1 * Y; }
// The plane of the north-eastern ones through (X, Y, Z) = (0, 100, 20),
// (100, 100, 100) and (100, 0, 30).
double Plane2(double Y, double X) { return -50 + 0.8 * X + 0.7 * Y; }

// Vertex heights 10, 20, 30, 20, 100, 30: default 35. The grid's maxima are
// raised to 100 + 0.01; cells are (100 + 0.01) / 30 wide and high.
const double kRaisedMax = 100.0 + 0.01;

const TTerrainCase kCases[] = {
    // Rows from the last line up: X 1000..1010 holds 1 2 3, X 1010..1020
    // holds 5 6 7 (the word ends the line); Y cells 20 wide from 2000. In
    // list order the southern row comes first, each row from the west.
    {"Type1Grid",
     "Typ=1\r\nx=1000\r\ny=2000\r\ndx=10\r\ndy=20\r\nkomentarz=przed danymi\r\n"
     "   ** dane\r\n\r\n  5 6\t7 koniec 9\r\n\r\n\t1 2 3\r\n",
     nullptr,
     {{2010, 1005, 1},
      {2050, 1015, 7},
      // On the border of cells 1 and 2 of the southern row: 1 is ahead of 2
      // (7 went to the front but does not hold it).
      {2020, 1005, 1},
      // On the border of the two rows in column 2: the southern cell is
      // ahead of the northern one.
      {2030, 1010, 2},
      // 2 went to the front: now it wins the border with 1.
      {2020, 1005, 2},
      {2060, 1020, 7},
      {1990, 1005, 4},
      {2030, 1020.5, 4}}},
    // Cells of 10 along X by 4 along Y centred on their points.
    {"Type2Centred", "Typ=2\ndx=10\ndy=4\n**\n100 200 7.5\n120 200 9 komentarz\n",
     nullptr,
     {{201, 104, 7.5}, {199, 116, 9}, {198, 125, 9}, {203, 100, 8.25}}},
    // Corners in any order; both hold (0, 0): the first listed wins.
    {"Type3Rectangles", "Typ=3\n**\n10 50 0 0 3\n0 0 -10 -20 5\n",
     nullptr,
     {{0, 0, 3}, {-10, -5, 5}, {0, 0, 5}, {25, 5, 3}, {100, 100, 4}}},
    {"Type4Triangles",
     "Typ=4\r\n**\r\n"
     "0 0 10 0 100 20 100 0 30\r\n"
     "  0 100 20   100 100 100   100 0 30\r\n"
     // Three vertices on one line, and three on one line of the plan but not
     // in space (a vertical plane): both skipped, their heights not counted.
     "0 0 1 50 50 2 100 100 3\r\n"
     "10 21 0 20 41 5 30 61 0\r\n",
     nullptr,
     {{25, 25, Plane1(25, 25)},
      {75, 75, Plane2(75, 75)},
      {30, 80, Plane2(30, 80)},
      {10, 80, Plane1(10, 80)},
      // The southern and the northern X bound.
      {50, 0, 35},
      {50, kRaisedMax, 35},
      // Y on the raised maximum in the last row: column 30 of the grid.
      {kRaisedMax, 99.5, 35},
      {kRaisedMax, 50, 35},
      {-1, 50, 35}}},
    {"Type4ShortLine", "Typ=4\n**\n0 0 10 0 100 20 100 0 30\n   0 0 10 0 100 20 100 0\n",
     "Błędna linia: 0 0 10 0 100 20 100 0", {}},
    {"Type4NotNumber", "Typ=4\n**\n0 0 10 0 100 20 100 x 30\n", "Błędna linia: 0 0 10 0 100 20 100 x 30", {}},
    {"Type3ShortLine", "Typ=3\n**\n0 0 10 10\n", "Błędna linia: 0 0 10 10", {}},
    {"Type2ShortLine", "Typ=2\ndx=1\ndy=1\n**\n1 2\n", "Błędna linia: 1 2", {}},
    // Without the "**" line no line is data (and a line without "=" is the
    // header reader's error).
    {"Type1WithoutStars", "Typ=1\nx=0\ny=0\ndx=1\ndy=1\n\n", "Nie wymieniono kwadratów w pliku opisu terenu", {}},
    {"Type2WithoutStars", "Typ=2\ndx=1\ndy=1\n", "Nie wymieniono kwadratów w pliku opisu terenu", {}},
    {"Type4WithoutStars", "Typ=4\n", "Nie wymieniono trójkątów w pliku opisu terenu", {}},
    {"Type1NoNumbers", "Typ=1\n**\nbrak\n", "Nie wymieniono kwadratów w pliku opisu terenu", {}},
    {"Type4OnlyDegenerate", "Typ=4\n**\n0 0 1 50 50 2 100 100 3\n",
     "Nie wymieniono trójkątów w pliku opisu terenu", {}},
};

class TerrainFiles : public ::testing::TestWithParam<TTerrainCase> {};

TEST_P(TerrainFiles, ReadAndAnswer) {
  const TTerrainCase& c = GetParam();
  ScratchFolder folder;
  const std::string path = folder.Put("opis.ofd", platform::Utf8ToCp1250(c.Text));
  if (c.Error != nullptr) {
    try {
      Describe(path);
      FAIL() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.Error);
    }
    return;
  }
  const std::unique_ptr<TOrtoLandDescr> d = Describe(path);
  ASSERT_NE(d, nullptr);
  for (const THeight& h : c.Heights) {
    EXPECT_NEAR(d->GetZ(h.Y, h.X), h.Z, 1e-9) << "Y " << h.Y << " X " << h.X;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, TerrainFiles, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TerrainFiles, MissingFileCannotBeOpened) {
  ScratchFolder folder;
  const std::string missing = folder / "brak.ofd";
  const std::string header = folder.Put("naglowek.ofd", "Typ=1\ndx=1\ndy=1\n");
  TTextHeaderReader reader(header);
  for (int type = 1; type <= 4; ++type) {
    try {
      if (type == 1) TOrtoSquare1(reader, missing);
      if (type == 2) TOrtoSquare2(reader, missing);
      if (type == 3) TOrtoSquare3{missing};
      if (type == 4) TOrtoTriangle{missing};
      ADD_FAILURE() << "type " << type;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Nie można otworzyć pliku") << "type " << type;
    }
  }
}

TEST(TerrainDescriptions, PermanentHeight) {
  TOrtoPermanentZ d(123.5);
  EXPECT_EQ(d.GetZ(0, 0), 123.5);
  EXPECT_EQ(d.GetZ(-1e9, 7e6), 123.5);
}

using TTriangles = std::vector<std::array<TTerrainVertex, 3>>;

// A surface of 20 x 20 squares of side 10 from (X, Y) = (0, 0), each cut
// into two triangles along its diagonal, with heights that vary from vertex
// to vertex.
TTriangles Mesh() {
  const auto v = [](int i, int j) {
    return TTerrainVertex{10.0 * i, 10.0 * j, 100.0 + ((i * 7 + j * 13) % 11) + 0.5 * i};
  };
  TTriangles t;
  for (int i = 0; i < 20; ++i) {
    for (int j = 0; j < 20; ++j) {
      t.push_back({v(i, j), v(i + 1, j), v(i, j + 1)});
      t.push_back({v(i + 1, j), v(i + 1, j + 1), v(i, j + 1)});
    }
  }
  return t;
}

// The orthophoto fit asks row by row, Y growing along a row: the answers are
// those of the full test of every point.
TEST(TerrainTriangles, RowOrderShortcutGivesTheFullTestsHeights) {
  TOrtoTriangle d(Mesh());
  ASSERT_EQ(d.Count(), 800u);
  int inside = 0;
  for (double x = 200.5; x > -2; x -= 0.73) {
    for (double y = -2; y < 202; y += 0.37) {
      const double full = d.GetZFull(y, x);
      ASSERT_EQ(d.GetZ(y, x), full) << "Y " << y << " X " << x;
      if (full != d.DefaultZ()) ++inside;
    }
  }
  EXPECT_GT(inside, 100000);
}

// The shortcut holds only east of the last point found on the row: a point
// back to the west, in the same bucket, is tested again.
TEST(TerrainTriangles, ShortcutNotTakenWestOfTheLastPoint) {
  // A small triangle near the south-west corner of a wide extent: its
  // bucket reaches well beyond it.
  TOrtoTriangle d(TTriangles{{TTerrainVertex{10, 10, 50}, TTerrainVertex{12, 10, 60}, TTerrainVertex{10, 12, 70}},
                             {TTerrainVertex{900, 900, 0}, TTerrainVertex{1000, 900, 0}, TTerrainVertex{900, 1000, 0}}});
  const double inside = d.GetZ(10.2, 10.5);
  EXPECT_NE(inside, d.DefaultZ());
  EXPECT_EQ(d.GetZ(9.0, 10.5), d.DefaultZ());
  EXPECT_EQ(d.GetZ(11.4, 10.5), d.GetZFull(11.4, 10.5));
  EXPECT_NE(d.GetZ(11.4, 10.5), d.DefaultZ());
  // On the crossing itself the full test says outside, and so does GetZ.
  EXPECT_EQ(d.GetZ(11.5, 10.5), d.DefaultZ());
}

// A point with Y on the raised maximum falls past the grid's last column:
// it gets the default height instead of a bucket beyond the grid.
TEST(TerrainTriangles, YOnRaisedMaximumGetsDefaultHeight) {
  TOrtoTriangle d(Mesh());
  const TExtent& e = d.Extent();
  // Without the mend the point's column is 30.
  ASSERT_EQ(std::trunc((e.MaxX - e.MinX) / d.CellWidth()), 30.0);
  for (double x : {0.5, 100.0, e.MaxY - 0.001}) {
    EXPECT_EQ(d.GetZ(e.MaxX, x), d.DefaultZ()) << x;
  }
  EXPECT_EQ(d.GetZ(e.MaxX - 0.02, 100.0), d.GetZFull(e.MaxX - 0.02, 100.0));
}

TEST(TerrainTriangles, BucketsHoldTheTrianglesTouchingThem) {
  TOrtoTriangle d(Mesh());
  // Extent 0..200.01 both ways: cells of 6.667; the first square's two
  // triangles reach cells 0 and 1 on both axes.
  for (int b : {0, 1, 30, 31}) {
    const auto& bucket = d.Bucket(b);
    EXPECT_NE(std::find(bucket.begin(), bucket.end(), 0u), bucket.end()) << b;
    EXPECT_NE(std::find(bucket.begin(), bucket.end(), 1u), bucket.end()) << b;
  }
  EXPECT_EQ(std::find(d.Bucket(2).begin(), d.Bucket(2).end(), 0u), d.Bucket(2).end());
  // Vertices in ascending X.
  for (std::size_t i = 0; i < d.Count(); ++i) {
    EXPECT_LE(d.Triangle(i).Vertex(0).X, d.Triangle(i).Vertex(1).X);
    EXPECT_LE(d.Triangle(i).Vertex(1).X, d.Triangle(i).Vertex(2).X);
  }
}

TEST(TerrainTriangles, HostileVerticesAreSkipped) {
  const double inf = HUGE_VAL;
  TOrtoTriangle d(TTriangles{{TTerrainVertex{0, 0, inf}, TTerrainVertex{1, 0, 0}, TTerrainVertex{0, 1, 0}},
                             {TTerrainVertex{-1e300, 0, 1}, TTerrainVertex{1e300, 0, 2}, TTerrainVertex{0, 1e300, 3}},
                             {TTerrainVertex{0, 0, 4}, TTerrainVertex{1, 0, 4}, TTerrainVertex{0, 1, 5}}});
  // An infinite height, and a plane too large for the computation.
  EXPECT_EQ(d.Count(), 1u);
  EXPECT_NEAR(d.GetZ(0.2, 0.2), 4.2, 1e-12);
  EXPECT_EQ(d.GetZ(-1e301, 0), d.DefaultZ());
}

// The 60-byte record: three vertices of X (f64), Y (f64), Z (f32).
TEST(TriangulationLibrary, RecordDecodesFieldByField) {
  unsigned char record[kTrianglesRecordSize] = {};
  const unsigned char one[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};       // 1.0
  const unsigned char minus[8] = {0, 0, 0, 0, 0, 0, 0x04, 0xC0};     // -2.5
  const unsigned char half[4] = {0, 0, 0, 0x3F};                    // 0.5f
  std::memcpy(record + 40, one, 8);
  std::memcpy(record + 48, minus, 8);
  std::memcpy(record + 56, half, 4);
  std::memcpy(record + 8, one, 8);
  const auto t = DecodeTrianglesRecord(record);
  EXPECT_EQ(t[0].X, 0.0);
  EXPECT_EQ(t[0].Y, 1.0);
  EXPECT_EQ(t[2].X, 1.0);
  EXPECT_EQ(t[2].Y, -2.5);
  EXPECT_EQ(t[2].Z, 0.5);
}

class TriangulationLibraryTest : public ::testing::Test {
 protected:
  void TearDown() override { SetTriangulationFolderForTests(empty_.Path()); }
  ScratchFolder empty_;
};

TEST_F(TriangulationLibraryTest, WithoutLibrary) {
  SetTriangulationFolderForTests(empty_.Path());
  EXPECT_EQ(GetTrojkatyCheck(), 0);
  try {
    TOrtoTriangle d("");
    FAIL() << "no error";
  } catch (const EInternalError& e) {
    EXPECT_EQ(e.Message(), "GetTrojkaty");
  }
}

TEST_F(TriangulationLibraryTest, WithoutGetTrojkaty) {
  SetTriangulationFolderForTests(TEST_TRIANGLES_DIR "/nolist");
  EXPECT_EQ(GetTrojkatyCheck(), 1);
  std::array<TTerrainVertex, 3> t{};
  EXPECT_THROW(GetTrojkaty(t), EInternalError);
  try {
    TOrtoTriangle d("");
    FAIL() << "no error";
  } catch (const EInternalError& e) {
    EXPECT_EQ(e.Message(), "GetTrojkaty");
  }
}

TEST_F(TriangulationLibraryTest, TrianglesFromTheLibrary) {
  SetTriangulationFolderForTests(TEST_TRIANGLES_DIR "/full");
  EXPECT_EQ(GetTrojkatyCheck(), 1);
  for (int round = 0; round < 2; ++round) {
    TOrtoTriangle d("");
    // The triangle on one line is skipped.
    EXPECT_EQ(d.Count(), 2u);
    EXPECT_EQ(d.DefaultZ(), 35);
    EXPECT_NEAR(d.GetZ(25, 25), Plane1(25, 25), 1e-9);
    EXPECT_NEAR(d.GetZ(75, 75), Plane2(75, 75), 1e-9);
    EXPECT_EQ(d.GetZ(50, 0), 35);
  }
}

// The library is looked up once: removing its file later changes nothing.
TEST_F(TriangulationLibraryTest, LookedUpOnce) {
  ScratchFolder folder;
  std::filesystem::copy_file(TEST_TRIANGLES_DIR "/full/warstwic.so", folder / "warstwic.so");
  SetTriangulationFolderForTests(folder.Path());
  EXPECT_EQ(GetTrojkatyCheck(), 1);
  std::filesystem::remove(folder / "warstwic.so");
  EXPECT_EQ(GetTrojkatyCheck(), 1);
  EXPECT_EQ(TOrtoTriangle("").Count(), 2u);
}

}  // namespace
