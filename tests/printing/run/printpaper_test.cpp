// The print run on paper: a map printed into PDF files read back with the
// PDF tools, where the square's edges lie (the page grid's arithmetic done
// by hand here), mirrored and not, with the frame's Polish text.
#include <gtest/gtest.h>

#include <string>

#include "common/pdf_pages.h"
#include "printing/run/printrun_fixture.h"

namespace {

using printtest::PrintRunFixture;

class PrintRunPaperTest : public PrintRunFixture {};

// A dark pixel in row Y within 2 pixels of X.
bool DarkNear(const pdftest::TGreyPage& Page, double X, int Y) {
  for (int x = static_cast<int>(X) - 2; x <= static_cast<int>(X) + 3; ++x)
    if (Page.Dark(x, Y)) return true;
  return false;
}

bool DarkNearInColumn(const pdftest::TGreyPage& Page, int X, double Y) {
  for (int y = static_cast<int>(Y) - 2; y <= static_cast<int>(Y) + 3; ++y)
    if (Page.Dark(X, y)) return true;
  return false;
}

// 1:500 at 300 dots per inch: 23.622 pixels a metre; the area of 100 m is
// 2362 pixels, the 5 mm offsets 59 pixels, the area's centre (50, 50) at
// device (2362 / 2 + 59, 2362 / 2 + 59) = (1240, 1240). The square of 60 m
// from (0, 0): world Y 0 and 60 at x 59 and 1476, world X 60 and 0 at y 1004
// and 2421; mirrored, x becomes 2479 - x (the page is 2479 pixels wide).
// Rendered at 50 dots per inch every figure is divided by 6.
TEST_F(PrintRunPaperTest, SquareAtOneTo500LiesWhereThePageGridPutsItMirroredOrNot) {
  square->Side = 60.0;
  choices.OffsetH = 5.0;
  choices.OffsetV = 5.0;
  choices.Frame = frame.get();
  for (bool mirror : {false, true}) {
    SCOPED_TRACE(mirror ? "lustrzane" : "zwykle");
    const std::string name = mirror ? "lustro.pdf" : "mapa.pdf";
    MakePrinter(name, 500.0);
    choices.Mirror = mirror;
    PrintWindow(*view, *canvas, choices);
    ASSERT_EQ(pdftest::Pages(File(name)), 1);
    EXPECT_NE(pdftest::Info(File(name), "Page size").find("595 x 842"), std::string::npos);
    pdftest::TGreyPage page = pdftest::Render(File(name), 1, 50, File(name + "-png"));
    ASSERT_EQ(page.Width, 414);  // 595 points at 50 per 72, rounded up
    auto x = [&](double device) { return (mirror ? 2479 - device : device) / 6.0; };
    const int midRow = static_cast<int>((1004 + 2421) / 2 / 6.0);
    EXPECT_TRUE(DarkNear(page, x(59), midRow));
    EXPECT_TRUE(DarkNear(page, x(1476), midRow));
    // Nothing where the other side would put the edges.
    EXPECT_FALSE(DarkNear(page, x(2479 - 59), midRow));
    const int midColumn = static_cast<int>(x((59 + 1476) / 2.0));
    EXPECT_TRUE(DarkNearInColumn(page, midColumn, 1004 / 6.0));
    EXPECT_TRUE(DarkNearInColumn(page, midColumn, 2421 / 6.0));
    EXPECT_FALSE(DarkNearInColumn(page, midColumn, 59 / 6.0));
    // The diagonals cross at the square's centre.
    EXPECT_TRUE(DarkNear(page, x((59 + 1476) / 2.0), static_cast<int>((1004 + 2421) / 2 / 6.0)));
    // The frame's text in a platform font, its Polish letters intact (not
    // mirrored: mirrored, it starts near the right edge and runs off).
    if (!mirror) {
      EXPECT_NE(pdftest::Text(File(name)).find("Zażółć gęślą jaźń"), std::string::npos);
    }
  }
}

TEST_F(PrintRunPaperTest, AtOneTo250TheAreaTakesFourA4Pages) {
  MakePrinter("cztery.pdf", 250.0);
  choices.OffsetH = 5.0;
  choices.OffsetV = 5.0;
  choices.Frame = frame.get();
  PrintWindow(*view, *canvas, choices);
  EXPECT_EQ(pdftest::Pages(File("cztery.pdf")), 4);
  EXPECT_NE(pdftest::Info(File("cztery.pdf"), "Page size").find("595 x 842 pts (A4)"), std::string::npos);
  EXPECT_NE(pdftest::Text(File("cztery.pdf"), 1).find("Zażółć gęślą jaźń"), std::string::npos);
}

}  // namespace
