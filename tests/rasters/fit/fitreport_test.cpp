/*
 * Checks the two fit reports of a raster: the point fit, which turns measured point pairs into
 * transformation parameters and a mean error, and the precision fit, which straightens a grid of
 * crossings and then fits its squares. For the grid, ComputePrecisionFitSquares has to run before
 * WritePrecisionFitReport, because the report works on the crossings and ring the first call
 * leaves in the raster. Both paths keep their state in the raster (FitPoints, Grid, Squares,
 * ReportFile), so the tests set it directly and read the report back as raw bytes.
 */
#include "rasters/fit/fitreport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/file_bytes.h"
#include "common/scratch_folder.h"
#include "foundation/errors.h"
#include "platform/files/faultinject.h"
#include "rasters/common/testraster.h"
#include "rasters/fit/fitdata.h"
#include "view/fit/pointsfit.h"

namespace {

// A fit point of world (X, Y) seen at pixel (Column, Row) of a raster Height
// pixels high, made as the raster point fit makes it.
TRasterFitPoint Point(double X, double Y, int Column, int Row) {
  // RasterFitPointOf exchanges both pairs, so Point(10, 20, 20, 90) ends up with A = 20, B = 10, D
  // = 20 (column) and E = 90 (row).
  TPointFit p("", X, Y, 0.0);
  p.PointedX = Row;
  p.PointedY = Column;
  return RasterFitPointOf(p);
}

std::string Read(const std::string& Path) {
  // Binary mode keeps CR LF as written, which the byte comparisons depend on. A file that did not
  // open reads as an empty string.
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// MeanError starts at -1, which no root of squares can give, so a computed 0 can be told from a
// value never set.
struct TFit {
  bool Ok = false;
  double P = 0, Q = 0, C1 = 0, C2 = 0, R1 = 0, R2 = 0, MeanError = -1;
  TFitReportOutcome Outcome;
};

// Height is needed because the fit counts rows from the bottom while the points hold them from the
// top; it must exceed the rows used, hence 1000 in the tests with rows up to 880.
TFit Fit(TTestRaster& Raster, int N, std::int32_t Height = 100) {
  TFit f;
  f.Ok = WriteFitReport(Raster, N, f.P, f.Q, f.C1, f.C2, f.R1, f.R2, f.MeanError, Height, &f.Outcome);
  return f;
}

class FitReportTest : public ::testing::Test {
protected:
  // Presetting the name puts the report in the scratch folder; with an empty name the fit makes up
  // a temporary file of its own.
  FitReportTest() { raster.ReportFile = dir / "raport.tmp"; }
  ScratchFolder dir;
  TTestRaster raster;
};

TEST(FitPoint, TheRasterFitCopiesTheSecondCoordinateFirstAndThePixelTheOtherWayRound) {
  // The five values all differ, so a wrong pairing of any two fields shows.
  TPointFit p("A", 1.5, 2.5, 3.5);
  p.PointedX = 7;
  p.PointedY = 9;
  const TRasterFitPoint r = RasterFitPointOf(p);
  EXPECT_EQ(r.A, 2.5);
  EXPECT_EQ(r.B, 1.5);
  EXPECT_EQ(r.C, 3.5);
  EXPECT_EQ(r.D, 9.0);
  EXPECT_EQ(r.E, 7.0);
}

// Two points fit exactly (mean error 0): the report, byte for byte, in code
// page 1250 with CR LF.
TEST_F(FitReportTest, TwoPointsFitExactlyAndTheReportReadsSo) {
  raster.RasterName = "ARK";
  // The identity: world X is the row counted from the bottom, Y the column.
  raster.FitPoints = {Point(10, 20, 20, 90), Point(30, 50, 50, 70)};
  // With a height of 100, row 90 is 10 from the bottom and row 70 is 30, which equal the world X
  // values; the columns 20 and 50 equal world Y.
  const TFit f = Fit(raster, 2);
  ASSERT_TRUE(f.Ok);
  // P and Q are 0 for the identity, so they measure the departure from it and are not a plain
  // cosine and sine.
  EXPECT_NEAR(f.P, 0.0, 1e-12);
  EXPECT_NEAR(f.Q, 0.0, 1e-12);
  EXPECT_NEAR(f.C1, 0.0, 1e-9);
  EXPECT_NEAR(f.C2, 0.0, 1e-9);
  // Two points give four equations for four parameters, leaving no residual; the mean error is
  // therefore compared exactly, unlike the parameters.
  EXPECT_EQ(f.MeanError, 0.0);
  EXPECT_EQ(f.Outcome.State, TFitReportOutcome::TState::Written);
  // The literals are split after some hex escapes because an escape swallows every hex digit that
  // follows: \xB9 directly before the d would be read as one longer number.
  EXPECT_EQ(Read(raster.ReportFile),
            "ARK\r\n\r\n"
            " 1      10.00      20.00       0.00\r\n"
            " 2      30.00      50.00       0.00\r\n"
            "\r\n"
            "\x8C" "redni b\xB3\xB9" "d: 0.00\r\n");
}

TEST_F(FitReportTest, ThreePointsGiveTheMeanErrorOfTheirResidualsOverTwo) {
  // A turn by a small angle, a scale and a shift, the third point 3 pixels off.
  raster.FitPoints = {Point(100, 200, 210, 880), Point(400, 250, 262, 580), Point(300, 600, 610, 683)};
  const TFit f = Fit(raster, 3, 1000);
  ASSERT_TRUE(f.Ok);
  double sum = 0;
  for (const TRasterFitPoint& p : raster.FitPoints) sum += double(p.Residual) * p.Residual;
  // Guards the next check, which would also hold for residuals that were all left at 0.
  EXPECT_GT(sum, 0.1);
  EXPECT_NEAR(f.MeanError, std::sqrt(sum / 2.0), 1e-5);
  // The fit shifts the points in place: A goes in as 200, 250 and 600, mean 350, and comes out as
  // -150, -100 and 250. FitPoints must be filled anew before another fit of the same data.
  EXPECT_NEAR(raster.FitPoints[0].A + raster.FitPoints[1].A + raster.FitPoints[2].A, 0.0, 1e-9)
      << "left centred";
}

TEST_F(FitReportTest, CoincidentPointsFitNothingAndWriteNoReport) {
  // Drops the fixture's preset name, so that any name made by the failed fit would be seen.
  raster.ReportFile.clear();
  raster.FitPoints = {Point(10, 20, 5, 5), Point(10, 20, 5, 5), Point(10, 20, 5, 5)};
  const TFit f = Fit(raster, 3);
  EXPECT_FALSE(f.Ok);
  EXPECT_EQ(f.Outcome.State, TFitReportOutcome::TState::None);
  EXPECT_TRUE(raster.ReportFile.empty()) << "no report name made";
  EXPECT_FALSE(Fit(raster, 4).Ok) << "more points than the raster has";
}

// A report that cannot be made, or whose write fails, changes no result;
// the caller hears of it.
TEST_F(FitReportTest, AReportThatCannotBeWrittenGivesTheSameResults) {
  // A separate copy is kept because each fit centres the points of the raster it is given.
  const std::vector<TRasterFitPoint> points = {Point(100, 200, 210, 880), Point(400, 250, 262, 580),
                                               Point(300, 600, 610, 683)};
  raster.FitPoints = points;
  const TFit written = Fit(raster, 3, 1000);
  ASSERT_EQ(written.Outcome.State, TFitReportOutcome::TState::Written);

  TTestRaster other;
  // The folder "brak" does not exist, so the file cannot be created.
  other.ReportFile = dir / "brak/raport.tmp";
  other.FitPoints = points;
  const TFit unwritten = Fit(other, 3, 1000);
  EXPECT_EQ(unwritten.Outcome.State, TFitReportOutcome::TState::NotCreated);
  EXPECT_NE(unwritten.Outcome.ErrorText.find("raport.tmp"), std::string::npos);

  TTestRaster third;
  third.ReportFile = dir / "pelny.tmp";
  third.FitPoints = points;
  TFit failed;
  {
    // The fault is bound to this block and to the file name, so the report is created but its
    // write fails, and later file work is unaffected.
    platform::FaultScope fault({platform::FaultOp::Write, 1, true, "pelny.tmp"});
    failed = Fit(third, 3, 1000);
  }
  EXPECT_EQ(failed.Outcome.State, TFitReportOutcome::TState::WriteFailed);
  // The cast gives both pointers the same type, without which the braced list has no single
  // element type to deduce.
  for (const TFit* f : {&unwritten, static_cast<const TFit*>(&failed)}) {
    EXPECT_TRUE(f->Ok);
    // Exact equality is right here: the same arithmetic runs on the same points, whatever becomes
    // of the report.
    EXPECT_EQ(f->P, written.P);
    EXPECT_EQ(f->Q, written.Q);
    EXPECT_EQ(f->C1, written.C1);
    EXPECT_EQ(f->C2, written.C2);
    EXPECT_EQ(f->MeanError, written.MeanError);
  }
}

// Uses no fixture, since FitReportTest would preset the name that this test wants to see made.
TEST(FitReportName, TheFirstReportNamesATemporaryFileKeptForTheRaster) {
  TTestRaster raster;
  raster.FitPoints = {Point(10, 20, 20, 90), Point(30, 50, 50, 70)};
  double p, q, c1, c2, r1, r2, m;
  ASSERT_TRUE(WriteFitReport(raster, 2, p, q, c1, c2, r1, r2, m, 100));
  const std::string name = raster.ReportFile;
  const std::string file = std::filesystem::path(name).filename().string();
  EXPECT_EQ(file.rfind("Ras", 0), 0u) << name;
  EXPECT_EQ(std::filesystem::path(name).extension(), ".tmp");
  EXPECT_TRUE(std::filesystem::exists(name));
  // The first fit left the points centred, so they are set again for the second.
  raster.FitPoints = {Point(10, 20, 20, 90), Point(30, 50, 50, 70)};
  ASSERT_TRUE(WriteFitReport(raster, 2, p, q, c1, c2, r1, r2, m, 100));
  EXPECT_EQ(raster.ReportFile, name) << "reused";
  // The made-up file lies outside any scratch folder and has to be removed by hand.
  std::filesystem::remove(name);
}

// A regular grid of crossings [r, c] at (X0 + Step r + Slant c, Y0 + Step c)
// (rows running across) or with rows and columns exchanged (running down).
void FillGrid(TPrecisionGrid& G, int LastRow, int LastColumn, bool Down, int Slant = 0) {
  G.LastRow = LastRow;
  G.LastColumn = LastColumn;
  // Slant moves Y by that much per row and is ignored when Down. With Slant 5, column 0 runs
  // through (100, 200), (150, 205), (200, 210), a slope of 5 / 50 = 0.1.
  for (int r = 0; r <= LastRow; ++r)
    for (int c = 0; c <= LastColumn; ++c)
      G.At(r, c) = Down ? TPoint{100 + 50 * c, 200 + 50 * r} : TPoint{100 + 50 * r, 200 + 50 * c + Slant * r};
}

TEST(PrecisionFit, MaxSlopeIs100ForAGridRunningDownElseTheSteepestColumn) {
  struct Case {
    bool Down;
    int Slant;
    double MaxSlope;
  };
  // In a grid running down, X stays constant along a column, so Y over X has no finite slope and
  // the fixed 100 is reported instead.
  for (const Case& k : {Case{true, 0, 100.0}, Case{false, 0, 0.0}, Case{false, 5, 0.1}}) {
    TTestRaster raster;
    FillGrid(raster.Grid, 2, 3, k.Down, k.Slant);
    double slope = -1;
    ASSERT_TRUE(ComputePrecisionFitSquares(raster, false, slope));
    EXPECT_NEAR(slope, k.MaxSlope, 1e-12) << k.Down << " " << k.Slant;
    // The ring: one step outside the measured crossings.
    const TPoint step{raster.Grid.At(1, 0).X - raster.Grid.At(0, 0).X, raster.Grid.At(1, 0).Y - raster.Grid.At(0, 0).Y};
    // The ring is extrapolated from the first two crossings: with Slant 5 the step is (50, 5), so
    // the crossing before (100, 200) is (50, 195).
    EXPECT_EQ(raster.Grid.At(-1, 0), (TPoint{raster.Grid.At(0, 0).X - step.X, raster.Grid.At(0, 0).Y - step.Y}));
  }
}

TEST(PrecisionFit, MeasuredCrossingsMoveOntoTheirLines) {
  TTestRaster raster;
  FillGrid(raster.Grid, 2, 2, false);
  raster.Grid.At(1, 1).X += 3;  // off its row line
  double slope;
  ASSERT_TRUE(ComputePrecisionFitSquares(raster, true, slope));
  // Row 1 has X values 150, 153 and 150, whose mean is 151; Y was already on its column line and
  // stays 250.
  EXPECT_EQ(raster.Grid.At(1, 1), (TPoint{151, 250}));  // the row line's mean
  EXPECT_EQ(raster.Grid.At(-1, 0), (TPoint{})) << "no ring with NoBorder";
}

// Mend: the grid holds rows and columns -1 to 50 with the ring; a grid of
// more than 49 measured rows or columns is refused, nothing fitted or
// written.
TEST(PrecisionFit, AGridOf50RowsIsRefused) {
  // Last indices are set, not counts: the ring needs index LastRow + 1, so 49 is the largest that
  // fits in a grid ending at 50. The -1 stands for a grid with no rows.
  for (auto [rows, columns] : {std::pair{50, 3}, std::pair{3, 50}, std::pair{-1, 3}}) {
    TTestRaster raster;
    FillGrid(raster.Grid, 3, 3, false);
    raster.Grid.LastRow = rows;
    raster.Grid.LastColumn = columns;
    const TPoint before = raster.Grid.At(0, 0);
    double slope = -1;
    EXPECT_FALSE(ComputePrecisionFitSquares(raster, false, slope)) << rows << " x " << columns;
    EXPECT_EQ(raster.Grid.At(0, 0), before);
    std::int32_t h = -1, w = -1;
    double mean = -1;
    TFitReportOutcome outcome;
    EXPECT_FALSE(WritePrecisionFitReport(raster, false, h, w, mean, &outcome));
    EXPECT_TRUE(raster.Squares.empty());
    EXPECT_TRUE(raster.ReportFile.empty());
    EXPECT_EQ(outcome.State, TFitReportOutcome::TState::None);
  }
  TTestRaster largest;
  FillGrid(largest.Grid, 49, 49, false);
  double slope;
  EXPECT_TRUE(ComputePrecisionFitSquares(largest, false, slope));
  EXPECT_EQ(largest.Grid.At(50, 50), (TPoint{100 + 50 * 50, 200 + 50 * 50})) << "the ring's last corner";
  EXPECT_THROW(largest.Grid.At(51, 0), ERangeError);
  EXPECT_THROW(largest.Grid.At(0, -2), ERangeError);
}

class PrecisionReportTest : public ::testing::Test {
protected:
  PrecisionReportTest() {
    raster.ReportFile = dir / "precyzyjne.tmp";
    raster.RasterName = "ARK";
    // The report prints the second and fourth values as X and the first and third as Y, so the
    // lower left corner reads X 2000, Y 1000.
    raster.Stored = {1000.0, 2000.0, 1100.0, 2150.0};
    // Corner 2 to corner 3 spans the width, corner 2 to corner 1 the height.
    raster.CornerPixels = {TPoint{0, 0}, TPoint{0, 300}, TPoint{200, 300}, TPoint{200, 0}};
    FillGrid(raster.Grid, 2, 2, false);
  }
  std::vector<std::string> Lines() {
    const std::string text = Read(raster.ReportFile);
    std::vector<std::string> out;
    std::size_t start = 0;
    // Blank lines are kept as empty strings, so the indices used below count them; text after the
    // last CR LF is dropped.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      out.push_back(text.substr(start, end - start));
    return out;
  }
  ScratchFolder dir;
  TTestRaster raster;
};

TEST_F(PrecisionReportTest, WithNoBorderEverySquareIsNumberedAndListed) {
  double slope;
  ASSERT_TRUE(ComputePrecisionFitSquares(raster, true, slope));
  std::int32_t h = 0, w = 0;
  double mean = -1;
  TFitReportOutcome outcome;
  ASSERT_TRUE(WritePrecisionFitReport(raster, true, h, w, mean, &outcome));
  EXPECT_EQ(outcome.State, TFitReportOutcome::TState::Written);
  // Last indices of 2 mean three crossings each way and 2 x 2 squares, spanning X 100 to 200 and Y
  // 200 to 300.
  EXPECT_EQ(raster.SquareCount, 4);
  EXPECT_EQ(h, 100);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(mean, 0.0);
  EXPECT_EQ(raster.GridBox, (std::array<std::int32_t, 4>{100, 200, 200, 300}));
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], "ARK");
  EXPECT_EQ(lines[2], "Lewy dolny naro\xBFnik.  X:     2000.00  Y:     1000.00");
  EXPECT_EQ(lines[3], "Prawy g\xF3rny naro\xBFnik. X:     2150.00  Y:     1100.00");
  EXPECT_EQ(lines[5], "Uk\xB3" "ad kwadrat\xF3w wpasowania:");
  EXPECT_EQ(lines[6], "   1   2");
  EXPECT_EQ(lines[7], "   3   4");
  const std::string zero = "     0.00   0.00";
  for (int k = 1; k <= 4; ++k)
    EXPECT_EQ(lines[9 + static_cast<std::size_t>(k)], "  " + std::to_string(k) + zero + zero + zero + zero + "    (0.00)");
  EXPECT_EQ(lines[15], "\x8C" "redni b\xB3\xB9" "d wsp\xF3\xB3rz\xEA" "dnej liczony dla wszystkich punkt\xF3w: 0.00");
}

TEST_F(PrecisionReportTest, WithoutNoBorderTheRingIsFittedButNeitherListedNorCounted) {
  double slope;
  ASSERT_TRUE(ComputePrecisionFitSquares(raster, false, slope));
  std::int32_t h = 0, w = 0;
  double mean = -1;
  ASSERT_TRUE(WritePrecisionFitReport(raster, false, h, w, mean));
  // The ring widens the indices to -1 to 3, giving 4 x 4 squares over X 50 to 250 and Y 150 to
  // 350, hence 200 each way.
  EXPECT_EQ(raster.SquareCount, 16);
  EXPECT_EQ(h, 200);
  EXPECT_EQ(w, 200);
  for (const TPrecisionSquare& sq : raster.Squares) EXPECT_TRUE(sq.Fitted);
  std::vector<std::string> listed;
  const std::vector<std::string> lines = Lines();
  // Square lines start at index 10, and the last two lines are the blank one and the mean. Writing
  // i + 2 < size avoids the unsigned wrap that size - 2 would have on a short report.
  for (std::size_t i = 10; i + 2 < lines.size(); ++i) listed.push_back(lines[i].substr(0, 3));
  EXPECT_EQ(listed, (std::vector<std::string>{"  1", "  2", "  3", "  4"}));
}

// A corner residual that rounds to a negative zero is written as 0.00.
TEST(PrecisionFit, ANegativeZeroResidualIsWrittenAsZero) {
  TTestRaster raster;
  raster.Squares.resize(1);
  const TPoint corners[4] = {{0, 0}, {0, 101}, {100, 100}, {100, 0}};  // not quite a square
  for (int i = 0; i < 4; ++i) raster.Squares[0].Edges[static_cast<std::size_t>(i)].First = corners[i];
  std::string line;
  double sum = 0;
  // The factors of 0.001 shrink the residuals of the one-pixel error below half a hundredth, so
  // they print as 0.00 whichever sign they have; 7 is the number printed for the square.
  FitSquare(raster, 1, 0, 0, 100, &line, sum, 0.001, 0.001, 7);
  EXPECT_TRUE(raster.Squares[0].Fitted);
  EXPECT_EQ(line.find("-0.00"), std::string::npos) << line;
  EXPECT_EQ(line, "  7     0.00   0.00     0.00   0.00     0.00   0.00     0.00   0.00    (0.00)\r\n");
  // Shows that the residuals were not really zero, so the zeros in the line come from rounding.
  EXPECT_GT(sum, 0.0);

  // Coincident corners: no transformation, nothing added or written.
  TTestRaster flat;
  flat.Squares.resize(1);
  std::string none;
  // Starts at 1 and not 0, so that a sum reset by the failed fit would be noticed as well as one
  // added to.
  double unchanged = 1.0;
  FitSquare(flat, 1, 0, 0, 100, &none, unchanged, 1, 1, 1);
  EXPECT_FALSE(flat.Squares[0].Fitted);
  EXPECT_EQ(unchanged, 1.0);
  EXPECT_TRUE(none.empty());
}

}  // namespace
