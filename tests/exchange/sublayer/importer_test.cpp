/*
 * Runs whole imports of small text files into a sublayer and checks what each one leaves behind:
 * the return value of Import, the state of ui_, the report file and the records read back from the
 * store. The fixture holds the store, the line and text layers and ui_, so state passes through it
 * from step to step. A test prepares the layer and the input file, builds an importer on a target
 * sublayer and calls Import once on it. Two importer classes are driven the same way, one for
 * numbers-only lines and one for the current form.
 */
#include "exchange/sublayer/importer.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "exchange/text/elemhash.h"
#include "exchange_fixture.h"
#include "foundation/errors.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"

namespace {

using SublayerImporter = ExchangeTest;

// Cuts at each CRLF, and a final CRLF gives no empty last entry. When no CRLF is left, substr
// takes the rest and the loop has to stop there: npos + 2 would wrap round to 1 and the scan would
// start over.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    out.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return out;
}

std::string Repeat(const std::string& line, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line + "\r\n";
  return s;
}

// Report lines are compared as bytes in code page 1250, so the expected Polish wording is
// converted from UTF-8 first. The quoted input lines are plain ASCII and can be appended as they
// are.
std::string Cp(const std::string& utf8) { return platform::Utf8ToCp1250(utf8); }

TEST_F(SublayerImporter, ChecksMatchesAndAdds) {
  using Records = std::vector<ObjectSaveRecord>;
  // Linear picks the layer, Current picks the importer class, and Existing is what the sublayer
  // holds before the file is read.
  struct Case {
    const char* Name;
    bool Linear;
    bool Current;
    Records Existing;
    std::string File;
    // Compares a new element with those stored before and those added earlier from the same file.
    // With it off, two lines equal to one stored line leave three records.
    bool Skip = false;
    // Works together with Skip in these rows: a text at the same place stays "stary" with Update
    // off and becomes "nowy" with it on, and the count is 1 both times.
    bool Update = false;
    bool Result = true;
    std::vector<std::string> Report;  // the report's lines when Result is false
    std::size_t Count = 0;            // elements of the sublayer afterwards
    // Called only when the count is right, because the checks index into the records without
    // testing the size.
    std::function<void(const Records&)> Check = nullptr;
    // 1 makes the sublayer demand Z: the line starting with 0 is refused, the one starting with 3
    // is stored with its second Z of 6.
    int Dimension = 0;
  };
  // The report stops after 101 bad lines: 100 of them give 100 report lines, 120 give 101 plus the
  // closing message. One bad line is enough to keep the good lines around it out of the sublayer,
  // hence the count of 0. Coordinates match after rounding to two decimals: 1.004 and 0.996 both
  // become 1.00, while 1.006 becomes 1.01.
  const Case cases[] = {
      {"blank lines only", true, true, {}, "\r\n   \r\n\t\r\n\r\n", false, false, true, {}, 0},
      {"100 malformed lines", true, false, {}, Repeat("1 x", 100), false, false, false,
       std::vector<std::string>(100, Cp("Błędny format linii: ") + "1 x"), 0},
      {"101 malformed lines", true, false, {}, Repeat("1 x", 120), false, false, false,
       [] {
         std::vector<std::string> r(101, Cp("Błędny format linii: ") + "1 x");
         r.push_back(Cp("Zbyt dużo błędów"));
         return r;
       }(),
       0},
      {"one bad line stops a good file", true, false, {}, "1 2 3 4 0\r\n1 2 3\r\n5 6 7 8 0\r\n", false, false,
       false, {Cp("Błędny format linii: ") + "1 2 3"}, 0},
      {"a line beyond 4096 characters is cut and malformed", true, false, {}, std::string(5000, '1') + "\r\n",
       false, false, false, {Cp("Błędny format linii: ") + std::string(4096, '1')}, 0},
      {"bad text", false, false, {}, "1 2 3 4 \"abc\r\n", false, false, false,
       {Cp("Niepoprawny napis: ") + "1 2 3 4 \"abc"}, 0},
      {"bad text of the current form", false, true, {}, "1 2 3 4 7 \"abc\r\n", false, false, false,
       {Cp("Niepoprawny napis: ") + " \"abc"}, 0},
      {"wrong linear kind", true, true, {}, "7 4 1 2 3 4\r\n", false, false, false,
       {Cp("Niepoprawny typ elementu liniowego w linii: ") + "7 4 1 2 3 4"}, 0},
      {"missing Z", true, true, {}, "0 4 1 2 3 4\r\n", false, false, false,
       {Cp("Dla importowanej podwarstwy wymagane są współrzędne XYZ. Linia: ") + "0 4 1 2 3 4"}, 0, nullptr, 1},
      {"Z into a Z sublayer", true, true, {}, "3 4 1 2 5 3 4 6\r\n", false, false, true, {}, 1,
       [](const Records& r) { EXPECT_EQ(r[0].GetSingle(kRecZ2), 6.0f); }, 1},
      {"without skip identical lines both added", true, true, {Line(1, 2, 3, 4)},
       "0 4 1 2 3 4\r\n0 4 1 2 3 4\r\n", false, false, true, {}, 3},
      {"two identical new lines add one", true, true, {}, "0 4 1 2 3 4\r\n0 4 1 2 3 4\r\n", true, false, true, {},
       1},
      {"reversed line matches", true, false, {Line(1, 2, 3, 4)}, "3 4 1 2 0\r\n", true, false, true, {}, 1},
      {"reversed arc does not", true, false, {Arc(1, 2, 3, 4, 5)}, "3 4 1 2 5\r\n", true, false, true, {}, 2},
      {"1.004 and 0.996 match 1.00", true, false, {Line(1.00, 5, 9, 9)},
       "1.004 5 9 9 0\r\n0.996 5 9 9 0\r\n", true, false, true, {}, 1},
      {"1.004 and 1.006 do not match", true, false, {Line(1.004, 5, 9, 9)}, "1.006 5 9 9 0\r\n", true, false,
       true, {}, 2},
      {"text of other content skipped", false, true, {Text(10, 20, "stary")}, "10 20 1 0 7 \"nowy\" _\r\n", true,
       false, true, {}, 1, [](const Records& r) { EXPECT_EQ(std::string(RecordTextBytes(r[0])), "stary"); }},
      {"text of other content updated", false, true, {Text(10, 20, "stary")}, "10 20 1 0 7 \"nowy\" _\r\n", true,
       true, true, {}, 1, [](const Records& r) { EXPECT_EQ(std::string(RecordTextBytes(r[0])), "nowy"); }},
      {"text and symbol at one place", false, true, {Text(10, 20, "s", kTextKindSymbol)},
       "10 20 1 0 7 \"s\" _\r\n", true, true, true, {}, 2},
      {"documents taken from the references", true, true, {},
       "0 4 1 2 3 4 0 0.0000 2#P_10\r\n0 4 5 6 7 8 0 0.0000 3#NOWY\r\n1 4 1 2 3 4 5\r\n", false, false, true, {}, 3,
       [](const Records& r) {
         // The reference 2#P_10 gives identifier 5, not the 2 before the mark.
         EXPECT_EQ(r[0].GetIdentifier(), 5u);
         EXPECT_EQ(r[1].GetIdentifier(), 100u);
         EXPECT_EQ(r[2].GetIdentifier(), 42u);  // no style part: the active document
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TWarstwaFile* layer = c.Linear ? lines_ : texts_;
    const int sub = c.Linear ? (n % 3) : (n % 2);  // each case on a sublayer emptied first
    ++n;
    {
      // Has to come before Add: records left by an earlier case on the same sublayer would be
      // counted in this one.
      DBInt::OpenWarstwa(*store_, layer, false);
      store_->MovePodwarstwa(layer, sub, -1);
      DBInt::CloseWarstwa(*store_, layer);
    }
    SetDimension(layer, sub, c.Dimension);
    Records existing = c.Existing;
    // The rows do not know their sublayer, so it is stamped here on a copy. A record left on
    // another sublayer would be missed when sub is read back.
    for (auto& r : existing) r.SetSublayer(static_cast<std::uint8_t>(sub));
    Add(layer, existing);
    const std::string file = PathOf("in.txt"), report = PathOf("WarImp");
    Write(file, c.File);
    // A fresh recorder, so errors told in an earlier case cannot fail this one.
    ui_ = RecordingUi();
    bool result = false;
    if (c.Current) {
      TSubLayerImporter2 imp(Target(layer, sub), file, report, c.Skip, c.Update, 42, 100, &operats_, true, ui_);
      result = imp.Import();
    } else {
      TSubLayerImporter imp(Target(layer, sub), file, report, c.Skip, c.Update, 42, 100, ui_);
      result = imp.Import();
    }
    EXPECT_EQ(result, c.Result);
    EXPECT_FALSE(ui_.open);
    EXPECT_TRUE(ui_.errors.empty());
    if (c.Result) {
      // The cases share one report path, so a success must also leave no report of an earlier
      // failed import.
      EXPECT_FALSE(std::filesystem::exists(report));
    } else {
      EXPECT_EQ(Lines(Read(report)), c.Report);
    }
    // Qualified because the local alias Records hides the fixture's method of that name.
    const Records after = ExchangeTest::Records(layer, sub);
    EXPECT_EQ(after.size(), c.Count);
    if (c.Check && after.size() == c.Count) c.Check(after);
  }
}

// The header says 0 elements while 150 are stored, so a hash sized by the header is too small for
// them. The overflow has to leave Import as an exception, with the layer unchanged.
TEST_F(SublayerImporter, StaleHeaderCountStopsBeforeAnythingIsAdded) {
  std::vector<ObjectSaveRecord> many;
  for (int i = 0; i < 150; ++i) many.push_back(Line(i, 0, i, 1));
  Add(lines_, many);
  PatchLiveCount(lines_, 0, 0);
  const std::string file = PathOf("in.txt"), report = PathOf("WarImp");
  // The first line is new, the second repeats the stored element of i = 0.
  Write(file, "0 4 1000 0 1000 1\r\n0 4 0 0 0 1\r\n");
  TSubLayerImporter2 imp(Target(lines_, 0), file, report, true, false, 0, 100, nullptr, false, ui_);
  try {
    imp.Import();
    ADD_FAILURE() << "no exception";
  } catch (const EHashTableOverflow& e) {
    EXPECT_STREQ(e.what(), "Błąd importu - proszę zaindeksować warstwy");
  }
  EXPECT_EQ(Records(lines_, 0).size(), 150u);
  EXPECT_FALSE(ui_.open);
  EXPECT_FALSE(std::filesystem::exists(report));
}

TEST_F(SublayerImporter, LayerFailureInTheMainPassTellsHowFarItCame) {
  // The main pass writes its elements in writes of about 4 KiB (56
  // elements): the second write fails, and the elements of the first are
  // all that was added.
  const std::string file = PathOf("in.txt"), report = PathOf("WarImp");
  std::string text;
  for (int i = 0; i < 200; ++i) text += "0 4 " + std::to_string(i) + " 0 " + std::to_string(i) + " 1\r\n";
  Write(file, text);
  ASSERT_NE(dynamic_cast<TNewTextLinWarstwaFile*>(lines_), nullptr);
  // At about 56 elements a write, 200 lines take four writes, so the failing second one is neither
  // the first nor the last.
  dynamic_cast<TNewTextLinWarstwaFile*>(lines_)->SetBulkWriteSize(4096);
  std::string message;
  {
    // Shares its block with the importer, so the fault is gone before the records are read back
    // below.
    platform::FaultScope fault({platform::FaultOp::Write, 2, false, "DROGI"});
    TSubLayerImporter2 imp(Target(lines_, 0), file, report, false, false, 0, 100, nullptr, false, ui_);
    try {
      imp.Import();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      message = e.Message();
    }
    // Without this check some other failure could pass for the planned one.
    EXPECT_TRUE(platform::FaultStruck());
  }
  EXPECT_FALSE(ui_.open);
  EXPECT_FALSE(std::filesystem::exists(report));
  const std::size_t added = Records(lines_, 0).size();
  ASSERT_GT(added, 0u);
  ASSERT_LT(added, 200u);
  std::ostringstream expected;
  expected << "Import przerwany w linii " << added + 1 << "; dodane elementy: " << added << ".";
  EXPECT_NE(message.find(expected.str()), std::string::npos) << message;
}

// A file that cannot be opened is told through ui_ while Import still returns true, so true alone
// does not mean that anything was imported. The first importer lacks its input, the second the
// folder for its report, and then its valid line is not added either.
TEST_F(SublayerImporter, FilesThatCannotBeOpenedAreTold) {
  TSubLayerImporter missing(Target(lines_, 0), PathOf("brak.txt"), PathOf("WarImp"), false, false, 0, 100, ui_);
  EXPECT_TRUE(missing.Import());
  Write(PathOf("in.txt"), "1 2\r\n");
  TSubLayerImporter noReport(Target(lines_, 0), PathOf("in.txt"), PathOf("brak/WarImp"), false, false, 0, 100, ui_);
  EXPECT_TRUE(noReport.Import());
  ASSERT_EQ(ui_.errors.size(), 2u);
  EXPECT_EQ(ui_.errors[0], "Nie można otworzyć pliku: " + PathOf("brak.txt"));
  EXPECT_EQ(ui_.errors[1], "Nie można utworzyć pliku: " + PathOf("brak/WarImp"));
  EXPECT_TRUE(Records(lines_, 0).empty());
}

}  // namespace

namespace {

// A damaged header count sizes the hash by the records the file can hold.
TEST_F(SublayerImporter, HugeHeaderCountSizesTheHashByTheFile) {
  Add(lines_, {Line(1, 2, 3, 4)});
  PatchLiveCount(lines_, 0, 1000000000);  // 1.5e9 slots unbounded
  const std::string file = PathOf("in.txt"), report = PathOf("WarImp");
  // The first line equals the stored element and is skipped, the second is new: one added, two
  // stored.
  Write(file, "0 4 1 2 3 4\r\n0 4 5 6 7 8\r\n");
  TSubLayerImporter2 imp(Target(lines_, 0), file, report, true, false, 0, 100, nullptr, false, ui_);
  EXPECT_TRUE(imp.Import());
  EXPECT_EQ(imp.Added(), 1);
  EXPECT_EQ(Records(lines_, 0).size(), 2u);
}

}  // namespace
