// The result lines and the area check, over the temporary files of a pass
// filled by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cadbase/scalecorrection.h"
#include "foundation/storage/bytes.h"
#include "parcels/intersection/cross_fixture.h"
#include "parcels/intersection/crosscompute.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"

namespace {

// The width is counted in CP1250 characters, not in the UTF-8 bytes of Name: "Żółw" takes 7 bytes
// but 4 characters, so 21 blanks follow it. Name may have at most 25 characters.
std::string CrPad(const std::string& Name) { return Name + std::string(25 - platform::Cp1250Length(Name), ' '); }

// A test calls Make, appends the records base by base with each base's header before its polygons,
// adds the areas with Combo, runs WriteResults, and calls Finish before it looks at output or
// report. The tests that go round a loop also empty the lists first and remove the temporary files
// last.
class CrossResultsTest : public ::testing::Test {
 protected:
  // A pass of SecondBases second bases with their headers written (base 1's
  // header first), the result and report files open.
  void Make(int SecondBases, int Decimals = 2, int Precision = 2, bool Correction = false, std::int32_t Zone = 0) {
    // Base 1 is the main base, so the second bases count from 2: "Brak2", "Brak3". The lines take
    // the empty-area name from the header record, not from here, so a test may give its header
    // another name.
    for (int i = 0; i < SecondBases; ++i) {
      auto item = std::make_unique<TLRekBaz>();
      item->Empty = "Brak" + std::to_string(i + 2);
      list.push_back(std::move(item));
    }
    compute = std::make_unique<TCrossCompute>(window, bases.Main(Decimals, Zone), list, 1, Correction, Precision);
    probe = std::make_unique<TCrossComputeProbe>(TCrossComputeProbe{*compute});
    ASSERT_TRUE(probe->CreateTempFiles());
    ASSERT_TRUE(probe->OutputFile().Open(bases.Output(), platform::FileAccess::Write, platform::FileShare::DenyWrite,
                                         platform::FileCreation::CreateAlways));
    ASSERT_TRUE(probe->ReportFile().Open(bases.Report(), platform::FileAccess::Write, platform::FileShare::DenyWrite,
                                         platform::FileCreation::CreateAlways));
    // Base 1's header takes record 0, so the first polygon a test appends is record 1.
    Header(1, "");
  }
  // Writes straight to the polygon file, so the count that belongs to it has to be raised here as
  // well. EXPECT is used because ASSERT cannot leave a function that returns a value; after a
  // failed append the result is not a usable record number.
  std::int32_t Append(const TCrossPoly& P) {
    std::uint8_t rec[kCrossPolyRecSize];
    EncodeCrossPoly(P, rec);
    std::int32_t recNo = -1;
    EXPECT_TRUE(probe->PolyFile()->Append(rec, recNo));
    ++probe->PolyCount();
    return recNo;
  }
  // A header is a polygon record without area that stands for "covered by no polygon of this base"
  // when a combination names it. Its number is also kept in the slot of its base, which is indexed
  // by the base number itself, from 1.
  std::int32_t Header(int Base, const std::string& Name) {
    TCrossPoly p;
    p.Name = Name;
    p.Base = static_cast<std::uint8_t>(Base);
    const std::int32_t recNo = Append(p);
    probe->HeaderRecords()[static_cast<std::size_t>(Base)] = recNo;
    return recNo;
  }
  // The mean point is given Y first, then X, relative to the origin of the run. The vertex range
  // is a filler: the fixture writes no vertices, so these records serve stages that read names,
  // areas and mean points.
  std::int32_t Poly(int Base, const std::string& Name, double Area = 0, double MeanY = 0, double MeanX = 0) {
    TCrossPoly p;
    p.Name = Name;
    p.Base = static_cast<std::uint8_t>(Base);
    p.Area = Area;
    p.FirstVertex = 0;
    p.VertexCount = 5;
    p.MeanY = MeanY;
    p.MeanX = MeanX;
    return Append(p);
  }
  // The area of a combination (one record per base), as the overlay keeps it.
  void Combo(const std::vector<std::int32_t>& Recs, double Area) {
    // The key is the record numbers joined in base order, the main parcel first. The area lies in
    // a file of its own, and the index leads from the key to the area's record number.
    std::string key;
    for (std::int32_t r : Recs) AppendCrossKeyValue(key, static_cast<std::uint32_t>(r));
    std::uint8_t rec[kCrossAreaRecSize] = {};
    PutF64(rec, Area);
    std::int32_t areaRec = -1;
    ASSERT_TRUE(probe->AreaFile()->Append(rec, areaRec));
    bool added = false;
    ASSERT_TRUE(probe->ComboIndex()->Add(key, areaRec, added));
    // A combination given twice in one test would fail here instead of leaving its second area out
    // of reach.
    ASSERT_TRUE(added);
  }
  // Closes both files and gives their lines as UTF-8.
  void Finish() {
    // Both files are closed before they are read back. The lines are added to what output and
    // report already hold, so a test that calls this repeatedly has to clear them between rounds.
    probe->OutputFile().Close();
    probe->ReportFile().Close();
    for (const std::string& line : CrossBases::Lines(bases.Output())) output.push_back(platform::Cp1250ToUtf8(line));
    for (const std::string& line : CrossBases::Lines(bases.Report())) report.push_back(platform::Cp1250ToUtf8(line));
  }

  // Members are destroyed in reverse order: the probe goes before the computation it refers to,
  // and that before the list, the window and the bases it was made from.
  CrossBases bases;
  FakeCrossProgress window;
  TLotsDB::TCrossBaseList list;
  std::unique_ptr<TCrossCompute> compute;
  std::unique_ptr<TCrossComputeProbe> probe;
  std::vector<std::string> output;
  std::vector<std::string> report;
};

// With precision 2 the field is 17 wide: 11 blanks and the 6 characters of "100.00". With
// precision 0 there is no decimal point, hence 12 blanks and "100" in a width of 15.
TEST_F(CrossResultsTest, LinesHoldPaddedNamesAndTheAreaInItsWidth) {
  // Precision gives the decimals and the width (Precision + 15) of the area.
  const std::vector<std::pair<int, std::string>> cases = {
      {0, std::string(12, ' ') + "100"},
      {2, std::string(11, ' ') + "100.00"},
      {4, std::string(11, ' ') + "100.0000"},
      {6, std::string(11, ' ') + "100.000000"}};
  for (const auto& [precision, area] : cases) {
    SCOPED_TRACE(precision);
    list.clear();
    output.clear();
    Make(1, 2, precision);
    const std::int32_t lot = Poly(1, "1", 100.0);
    Header(2, "Brak_terenu");
    const std::int32_t cover = Poly(2, "Żółw", 100.0);
    Combo({lot, cover}, 100.0);
    ASSERT_TRUE(probe->WriteResults());
    Finish();
    // A name of one character is followed by 24 blanks.
    EXPECT_EQ(output, std::vector<std::string>{"1" + std::string(24, ' ') + CrPad("Żółw") + area});
    EXPECT_TRUE(report.empty());
    EXPECT_FALSE(compute->ErrorsFound());
    probe->RemoveTempFiles();
  }
}

// The records are 10/1 = 1, 10/2 = 2, Brak2 = 3, R = 4, Ls = 5, Brak3 = 6, IVa = 7. Sorted by key
// the lines are (1,3,7), (1,4,7), (1,5,6), (2,4,7), so R comes before Ls by record number, not by
// alphabet.
TEST_F(CrossResultsTest, LinesComeInCombinationOrderWithTheNamesInBaseOrder) {
  Make(2);
  const std::int32_t lotA = Poly(1, "10/1", 60.0);
  const std::int32_t lotB = Poly(1, "10/2", 40.0);
  const std::int32_t header2 = Header(2, "Brak2");
  const std::int32_t use1 = Poly(2, "R");
  const std::int32_t use2 = Poly(2, "Ls");
  const std::int32_t header3 = Header(3, "Brak3");
  const std::int32_t soil = Poly(3, "IVa");
  // Added out of order: the lines follow the main parcel, then the second
  // bases' records.
  Combo({lotB, use1, soil}, 40.0);
  Combo({lotA, use2, header3}, 25.0);
  Combo({lotA, header2, soil}, 5.0);
  Combo({lotA, use1, soil}, 30.0);
  ASSERT_TRUE(probe->WriteResults());
  Finish();
  EXPECT_EQ(output, (std::vector<std::string>{
                        CrPad("10/1") + CrPad("Brak2") + CrPad("IVa") + "             5.00",
                        CrPad("10/1") + CrPad("R") + CrPad("IVa") + "            30.00",
                        CrPad("10/1") + CrPad("Ls") + CrPad("Brak3") + "            25.00",
                        CrPad("10/2") + CrPad("R") + CrPad("IVa") + "            40.00",
                    }));
  EXPECT_TRUE(report.empty());
}

// The unit is the last decimal of the document, not of the written area: with 2 decimals the limit
// is 0.007, so 0.0065 passes and 0.0075 is reported. The sign does not matter for the limit but is
// kept in the line, where a negative value means that the parts exceed the parcel.
TEST_F(CrossResultsTest, AreaCheckLinesFromSevenTenthsOfAUnit) {
  struct Case {
    int Decimals;
    double Missing;  // the parcel's area less its parts
    bool Line;
  };
  const Case cases[] = {{2, 0.0, false},     {2, 0.0065, false}, {2, 0.0075, true},  {2, -0.0075, true},
                        {2, 0.5, true},      {0, 0.65, false},   {0, 0.75, true},    {4, 0.000065, false},
                        {4, 0.000075, true}, {4, -0.000075, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Decimals << " " << c.Missing);
    list.clear();
    output.clear();
    report.clear();
    Make(1, c.Decimals);
    const std::int32_t lot = Poly(1, "7", 1000.0);
    const std::int32_t header2 = Header(2, "Brak");
    const std::int32_t cover = Poly(2, "A");
    Combo({lot, header2}, 400.0);
    // The two parts add up to 1000 less Missing.
    Combo({lot, cover}, 600.0 - c.Missing);
    ASSERT_TRUE(probe->WriteResults());
    Finish();
    EXPECT_EQ(output.size(), 2u);
    if (c.Line) {
      EXPECT_EQ(report, std::vector<std::string>{CrPad("7") + CrossFixed(c.Missing, 17, c.Decimals)});
      EXPECT_TRUE(compute->ErrorsFound());
    } else {
      EXPECT_TRUE(report.empty());
      EXPECT_FALSE(compute->ErrorsFound());
    }
    // The temporary files of this round go before the next Make creates its own.
    probe->RemoveTempFiles();
  }
}

// Half a unit of the written precision is 0.005, so parts of 0.004 are dropped and do not count as
// written area in the check. Parcel 1 lacks 0.004, under the limit of 0.007; parcel 2 lacks 5 ×
// 0.004 = 0.02 and gets a line.
TEST_F(CrossResultsTest, PartsBelowHalfAUnitAreLeftOut) {
  Make(1);
  const std::int32_t lotA = Poly(1, "1", 100.0);
  const std::int32_t lotB = Poly(1, "2", 100.0);
  const std::int32_t header2 = Header(2, "Brak");
  std::vector<std::int32_t> covers;
  for (int i = 0; i < 6; ++i) covers.push_back(Poly(2, "c" + std::to_string(i)));
  // One tiny part: not written, and its area stays with the parcel (below
  // the check's limit).
  Combo({lotA, header2}, 99.996);
  Combo({lotA, covers[0]}, 0.004);
  // Five tiny parts add up to a difference the check reports.
  Combo({lotB, header2}, 99.98);
  for (int i = 1; i <= 5; ++i) Combo({lotB, covers[static_cast<std::size_t>(i)]}, 0.004);
  ASSERT_TRUE(probe->WriteResults());
  Finish();
  EXPECT_EQ(output, (std::vector<std::string>{CrPad("1") + CrPad("Brak") + "           100.00",
                                               CrPad("2") + CrPad("Brak") + "            99.98"}));
  EXPECT_EQ(report, std::vector<std::string>{CrPad("2") + "             0.02"});
}

TEST_F(CrossResultsTest, TheCorrectionUsesTheMainParcelsMeanPoint) {
  // Zone 1, some way from its centre.
  const std::int32_t zone = 1;
  const double x0 = 5500000, y0 = 4700000;
  // Without a real correction at this point the test would pass whether or not one was applied.
  ASSERT_NE(ScaleCorrectionAt(zone, x0 + 40, y0 + 30), 0.0);
  Make(1, 2, 2, true, zone);
  // Mean points are relative to this origin, so the parcel's mean of Y 30, X 40 lies at y0 + 30,
  // x0 + 40 in the zone.
  probe->OriginX() = x0;
  probe->OriginY() = y0;
  // The parcel's own area is already corrected, while its parts are stored uncorrected: 999.995
  // and 0.005 make up the 1000 before correction. The sum after correction therefore stays within
  // the check's limit.
  const double parcel = CorrectArea(zone, 1000.0, x0 + 40, y0 + 30);
  const std::int32_t lot = Poly(1, "1", parcel, 30, 40);
  const std::int32_t header2 = Header(2, "Brak");
  // The cover's mean point is put far from the parcel's, so that the two can be told apart.
  const std::int32_t cover = Poly(2, "A", 0, 9999, 9999);
  Combo({lot, cover}, 999.995);
  // A part of one unit or less is written as it is.
  Combo({lot, header2}, 0.005);
  ASSERT_TRUE(probe->WriteResults());
  Finish();
  const double corrected = CorrectArea(zone, 999.995, x0 + 40, y0 + 30);
  // The correction has to show in the two written decimals, or the expected line would not prove
  // it.
  ASSERT_NE(CrossFixed(corrected, 17, 2), CrossFixed(999.995, 17, 2));
  EXPECT_EQ(output, (std::vector<std::string>{CrPad("1") + CrPad("Brak") + "             0.01",
                                               CrPad("1") + CrPad("A") + CrossFixed(corrected, 17, 2)}));
  EXPECT_TRUE(report.empty());
}

// The correction is switched on and the origin is set, so the zone number 0 alone keeps the area
// at 250.
TEST_F(CrossResultsTest, WithoutAZoneTheCorrectionChangesNothing) {
  Make(1, 2, 3, true, 0);
  probe->OriginX() = 5600000;
  probe->OriginY() = 7600000;
  const std::int32_t lot = Poly(1, "1", 250.0, 10, 10);
  Header(2, "Brak");
  const std::int32_t cover = Poly(2, "A");
  Combo({lot, cover}, 250.0);
  ASSERT_TRUE(probe->WriteResults());
  Finish();
  EXPECT_EQ(output, std::vector<std::string>{CrPad("1") + CrPad("A") + "           250.000"});
}

// Summed by the number "5", the parts would give 200 against areas of 80 and 120, and the report
// would not be empty.
TEST_F(CrossResultsTest, MainParcelsAreCheckedByRecordNotByName) {
  // Two chosen records of one number (an archived version loaded beside the
  // active one): each is checked against its own parts.
  Make(1);
  const std::int32_t oldLot = Poly(1, "5", 80.0);
  const std::int32_t newLot = Poly(1, "5", 120.0);
  Header(2, "Brak");
  const std::int32_t cover = Poly(2, "A");
  Combo({oldLot, cover}, 80.0);
  Combo({newLot, cover}, 120.0);
  ASSERT_TRUE(probe->WriteResults());
  Finish();
  EXPECT_EQ(output.size(), 2u);
  EXPECT_TRUE(report.empty());
}

// Parcels 2, 4 and 5 occur in no combination, so they have to be found from the gaps between the
// main parcels that do: one gap between two parts and one after the last. The whole area is then
// the reported difference.
TEST_F(CrossResultsTest, AMainParcelWithoutAnyPartIsReported) {
  Make(1);
  const std::int32_t lotA = Poly(1, "1", 100.0);
  Poly(1, "2", 50.0);        // no part at all
  const std::int32_t lotC = Poly(1, "3", 30.0);
  Poly(1, "4", 0.004);       // below the check's limit
  Poly(1, "5", 12.5);        // after the last part
  Header(2, "Brak");
  const std::int32_t cover = Poly(2, "A");
  Combo({lotA, cover}, 100.0);
  Combo({lotC, cover}, 30.0);
  ASSERT_TRUE(probe->WriteResults());
  Finish();
  EXPECT_EQ(output.size(), 2u);
  EXPECT_EQ(report, (std::vector<std::string>{CrPad("2") + "            50.00", CrPad("5") + "            12.50"}));
}

TEST_F(CrossResultsTest, AFailedResultWriteStopsTheStage) {
  Make(1);
  const std::int32_t lot = Poly(1, "1", 100.0);
  Header(2, "Brak");
  const std::int32_t cover = Poly(2, "A");
  Combo({lot, cover}, 100.0);
  {
    // The fault names the result file, so the report can still take its message. It ends with this
    // block, before Finish closes and reads the files, and FaultStruck makes sure that the failure
    // came from it.
    platform::FaultScope fault({platform::FaultOp::Write, 1, false, "PrzBaz"});
    EXPECT_FALSE(probe->WriteResults());
    EXPECT_TRUE(platform::FaultStruck());
  }
  Finish();
  EXPECT_TRUE(output.empty());
  EXPECT_EQ(report, std::vector<std::string>{"Błąd podczas zapisu na dysku"});
  EXPECT_TRUE(compute->ErrorsFound());
}

// The record numbers are written out because they are the point of the test: 0 is base 1's header
// and the file ends at 3. Combo puts any numbers into the key, so the damage is first met in
// WriteResults, which has to stop without a result line.
TEST_F(CrossResultsTest, ADamagedCombinationIsADiskError) {
  struct Case {
    const char* What;
    std::vector<std::int32_t> Recs;
  };
  const Case cases[] = {{"record beyond the file", {1, 999}},
                        {"second base's record as the main parcel", {3, 3}},
                        {"header as the main parcel", {0, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    list.clear();
    output.clear();
    report.clear();
    Make(1);
    Poly(1, "1", 100.0);                 // 1
    Header(2, "Brak");                   // 2
    Poly(2, "A");                        // 3
    Combo(c.Recs, 100.0);
    EXPECT_FALSE(probe->WriteResults());
    Finish();
    EXPECT_TRUE(output.empty());
    EXPECT_EQ(report, std::vector<std::string>{"Błąd podczas zapisu na dysku"});
    probe->RemoveTempFiles();
  }
}

}  // namespace
