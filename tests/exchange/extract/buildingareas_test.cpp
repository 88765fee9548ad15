#include "exchange/extract/buildingareas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../sublayer/exchange_fixture.h"
#include "foundation/errors.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"

namespace {

// Buildings of DROGI sublayer 0 labelled by texts of OPISY sublayer 0: a
// square of 10 (lines 1 to 4) with its corner at (0, 0) and a circle of
// radius 2 about (50, 50) (line 5).
class BuildingAreas : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    ObjectSaveRecord circle = Line(50, 50, 0, 0, 0, 10);
    circle.SetRadius(2);
    Add(lines_, {Line(0, 0, 0, 10), Line(0, 10, 10, 10), Line(10, 10, 10, 0), Line(10, 0, 0, 0), circle});
  }
  // Runs the extraction into Pow.txt (or OutFile) and Bledy.txt of the scratch folder.
  bool Run(bool Outlines, const std::string& Exclusion, int D = 2, std::string OutFile = {}, std::string ErrFile = {}) {
    if (OutFile.empty()) OutFile = out_;
    if (ErrFile.empty()) ErrFile = err_;
    TAreaBuildingExtractor x(ui_);
    return x.Execute(Target(texts_, 0), Target(lines_, 0), "Gmina\\DROGI", Outlines, D, ErrFile, OutFile, Exclusion);
  }
  static std::string Cp(const std::string& Utf8) { return platform::Utf8ToCp1250(Utf8); }

  const std::string out_ = PathOf("Pow.txt");
  const std::string err_ = PathOf("Bledy.txt");
};

// Texts holding the exclusion character (first, inside, last) are passed
// over; the others get their area or their error line.
TEST_F(BuildingAreas, AreasOfTheLabelsWithTheExclusionCharacter) {
  Add(texts_, {Text(5, 5, "B1"), Text(50, 50, Cp("Dom ł")), Text(6, 6, "#B3"), Text(7, 7, "B#4"), Text(8, 8, "B5#"),
               Text(5, 20, "Poza"), Text(20, 20, "X", kTextKindText, 1)});
  EXPECT_FALSE(Run(false, "#"));
  EXPECT_EQ(Read(out_), Cp("                            B1          100.00\r\n"
                           "                         Dom ł           12.57\r\n"));
  EXPECT_EQ(Read(err_), Cp("           Poza X:5.00 Y:20.00  Brak kontynuacji połączenia\r\n"));
  EXPECT_EQ(ui_.caption, kBuildingProgress);
  EXPECT_FALSE(ui_.open);
  EXPECT_EQ(saves_, 2);

  // With an empty exclusion no text is passed over; D = 3.
  ASSERT_FALSE(Run(false, "", 3));
  EXPECT_EQ(Read(out_), Cp("                            B1         100.000\r\n"
                           "                         Dom ł          12.566\r\n"
                           "                           #B3         100.000\r\n"
                           "                           B#4         100.000\r\n"
                           "                           B5#         100.000\r\n"));
  // A Polish letter as the exclusion character.
  ASSERT_FALSE(Run(false, "ł"));
  EXPECT_EQ(Read(out_), Cp("                            B1          100.00\r\n"
                           "                           #B3          100.00\r\n"
                           "                           B#4          100.00\r\n"
                           "                           B5#          100.00\r\n"));
}

// The outlines: the line layer's name first, per text its element numbers
// and "-1", "-2" last; a text in a circle writes nothing.
TEST_F(BuildingAreas, OutlinesListTheElementNumbers) {
  Add(texts_, {Text(5, 5, "B1"), Text(50, 50, Cp("Okrąg")), Text(2, 8, "B2")});
  EXPECT_TRUE(Run(true, "#"));
  EXPECT_EQ(Read(out_), Cp("Gmina\\DROGI\r\nB1\r\n3\r\n4\r\n1\r\n2\r\n-1\r\nB2\r\n3\r\n4\r\n1\r\n2\r\n-1\r\n-2\r\n"));
  // A run without failures leaves no error file.
  EXPECT_FALSE(std::filesystem::exists(err_));
}

// A text with a pointer is searched at its own position, not at the end of
// its pointer.
TEST_F(BuildingAreas, ALabelWithAPointerIsSearchedAtItsOwnPosition) {
  ObjectSaveRecord pointed = Text(5, 5, "Wsk", kTextKindRefText);
  pointed.SetRefOffset(TSingleVector{100, 100});
  ObjectSaveRecord outside = Text(105, 105, "Obok", kTextKindRefText);
  outside.SetRefOffset(TSingleVector{-100, -100});
  Add(texts_, {pointed, outside});
  EXPECT_FALSE(Run(false, ""));
  EXPECT_EQ(Read(out_), Cp("                           Wsk          100.00\r\n"));
  EXPECT_EQ(Read(err_), Cp("           Obok X:105.00 Y:105.00  Brak kontynuacji połączenia\r\n"));
}

TEST_F(BuildingAreas, FilesThatCannotBeCreatedEndTheRunWithTheirMessage) {
  Add(texts_, {Text(5, 20, "Poza")});
  EXPECT_TRUE(Run(false, "", 2, PathOf("brak/Pow.txt")));
  EXPECT_EQ(ui_.errors, (std::vector<std::string>{kCannotCreateOutput}));
  EXPECT_FALSE(std::filesystem::exists(err_));
  EXPECT_EQ(saves_, 0);

  ui_.errors.clear();
  EXPECT_TRUE(Run(false, "", 2, out_, PathOf("brak/Bledy.txt")));
  EXPECT_EQ(ui_.errors, (std::vector<std::string>{kCannotCreateReport}));
  EXPECT_EQ(Read(out_), "");
  EXPECT_EQ(saves_, 0);
}

// A write that fails reaches the caller; the run goes no further.
TEST_F(BuildingAreas, AFailedWriteOfTheOutputIsRaised) {
  Add(texts_, {Text(5, 5, "B1")});
  platform::FaultPlan plan;
  plan.Op = platform::FaultOp::Write;
  plan.PathContains = "Pow.txt";
  plan.Persistent = true;
  {
    platform::FaultScope fault(plan);
    EXPECT_THROW(Run(false, ""), EInOutError);
  }
  EXPECT_FALSE(ui_.open);
}

}  // namespace
