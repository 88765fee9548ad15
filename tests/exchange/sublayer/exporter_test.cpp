/*
 * Exports single sublayers to files and compares the bytes, in the numbers-only form and in the
 * current form that also carries style, document and radius. Each test adds records through the
 * fixture, builds an exporter on a target, runs Export and reads the file back. The failing cases
 * check what remains after a write error or an output that cannot be created: no partial file, no
 * open progress, no save. The last test feeds exported files to the importer and compares the
 * copied records byte by byte with their originals.
 */
#include "exchange/sublayer/exporter.h"
#include "exchange/sublayer/importer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "exchange_fixture.h"
#include "foundation/errors.h"
#include "foundation/geometry/clip.h"
#include "platform/files/faultinject.h"

namespace {

using SublayerExporter = ExchangeTest;

// The one element lies in sublayer 1, so sublayer 0 has nothing to write. The file is still
// created, the target's Save still runs once, and the progress is started and ended.
TEST_F(SublayerExporter, EmptySublayerGivesAnEmptyFile) {
  Add(lines_, {Line(1, 2, 3, 4, 1)});
  const std::string out = PathOf("pusta.txt");
  TSubLayerExporter2 e(Target(lines_, 0), nullptr, false, out, 2, &operats_, ui_);
  e.Export();
  EXPECT_EQ(Read(out), "");
  EXPECT_EQ(saves_, 1);
  EXPECT_FALSE(ui_.open);
  EXPECT_EQ(ui_.caption, kExportProgress);
}

TEST_F(SublayerExporter, WritesOnlyItsSublayerInBothForms) {
  // Number 5 is the one preset in the document table, so this line ends in "2#P_10", while the
  // circle, given no document, ends in "_".
  ObjectSaveRecord documented = Line(1, 2, 3, 4, 1);
  documented.SetIdentifier(5);
  ObjectSaveRecord circle = Line(10, 20, 0, 0, 1, 10);
  circle.SetRadius(1.5);
  // The elements of sublayers 0 and 2 stand between those of sublayer 1, so the exporter has to
  // filter and cannot take a run of records.
  Add(lines_, {Line(9, 9, 9, 9, 0), documented, Line(8, 8, 8, 8, 2), circle, Line(5, 6, 7, 8, 1, 5)});
  // A header count below 0 is taken as 0 for the progress bar only.
  PatchLiveCount(lines_, 1, -4);
  const std::string cur = PathOf("cur.txt"), plain = PathOf("plain.txt");
  TSubLayerExporter2 current(Target(lines_, 1), nullptr, false, cur, 1, &operats_, ui_);
  current.Export();
  EXPECT_EQ(ui_.maximum, 0);
  // Kind 5 is outside the dispatch: no line, but it is counted.
  EXPECT_EQ(current.Written(), 3);
  EXPECT_EQ(Read(cur),
            "0    4               1.0               2.0               3.0               4.0       0  0.0000 2#P_10\r\n"
            "2    6              10.0              20.0       1.5       0  0.0000 _\r\n");
  // This form ends each line with the element code, 0 for the line and 2 for the circle, and
  // leaves the circle's radius of 1.5 out.
  TSubLayerExporter numbers(Target(lines_, 1), nullptr, plain, 0, ui_);
  numbers.Export();
  EXPECT_EQ(Read(plain),
            "1                 2                 3                 4                 0\r\n"
            "10                20                 0                 0                 2\r\n");
  EXPECT_FALSE(ui_.open);
}

TEST_F(SublayerExporter, ThreeDimensionalSublayerWritesZ) {
  ObjectSaveRecord r = Line(1, 2, 3, 4, 0);
  r.SetSingle(kRecZ1, 7.0f);
  r.SetSingle(kRecZ2, 8.0f);
  Add(lines_, {r});
  // With the dimension at 2 each point is followed by its height, 7 and 8 here, and the leading
  // code is 3 where a flat line of the same kind has 0.
  SetDimension(lines_, 0, 2);
  const std::string out = PathOf("z.txt");
  TSubLayerExporter2 e(Target(lines_, 0), nullptr, true, out, 0, nullptr, ui_);
  e.Export();
  EXPECT_EQ(Read(out), "3    0                 1                 2         7                 3                 4         8\r\n");
}

TEST_F(SublayerExporter, TextsSymbolsAndAreas) {
  // Unlike the spot-height export, this one writes the anchor itself: 50 50, without the offset of
  // 1 1.
  ObjectSaveRecord ref = Text(50, 50, "R", kTextKindRefText);
  ref.SetRefOffset(TSingleVector{1, 1});
  // The text of kind 5 at 12 18 appears in no expected output, not even for the whole sublayer. In
  // a symbol's name the bar is doubled, and a byte 0xFE is put in front.
  Add(texts_, {Text(5, 5, "in"), Text(90, 90, "out"), Text(12, 18, "\xFE" "x", 5), ref,
               Text(14, 14, "S|1", kTextKindSymbol)});
  struct Case {
    const char* Name;
    std::unique_ptr<TClip> Area;
    const char* Expected;
  };
  // The triangle holds points with x + y up to 20. The symbol at 14 14 lies in the rectangle but
  // sums to 28, so it tells a true polygon test from a test of the bounding box.
  auto triangle = std::make_unique<TRealPolygon>();
  triangle->AddPoint(TRealPoint{0, 0});
  triangle->AddPoint(TRealPoint{20, 0});
  triangle->AddPoint(TRealPoint{0, 20});
  Case cases[3] = {
      {"whole", nullptr,
       "5 5 2 0 \"in\"\r\n90 90 2 0 \"out\"\r\n50 50 2 0 \"R\"\r\n14 14 2 0 \"\xFES||1\"\r\n"},
      {"rectangle", std::make_unique<TRectClip>(0, 0, 20, 20), "5 5 2 0 \"in\"\r\n14 14 2 0 \"\xFES||1\"\r\n"},
      {"polygon", std::make_unique<TPolygonClip>(std::move(triangle)), "5 5 2 0 \"in\"\r\n"},
  };
  for (Case& c : cases) {
    const std::string out = PathOf(std::string(c.Name) + ".txt");
    // The exporter gets a plain pointer to the area; the case keeps ownership and outlives it.
    TSubLayerExporter e(Target(texts_, 0), c.Area.get(), out, 0, ui_);
    e.Export();
    std::string got = Read(out);
    // The numbers-only form pads its fields: compare with single blanks.
    std::string squeezed;
    for (char ch : got) {
      if (ch == ' ' && !squeezed.empty() && squeezed.back() == ' ') continue;
      squeezed += ch;
    }
    EXPECT_EQ(squeezed, c.Expected) << c.Name;
  }
}

TEST_F(SublayerExporter, FailedWriteLeavesNoFile) {
  std::vector<ObjectSaveRecord> many;
  for (int i = 0; i < 3000; ++i) many.push_back(Line(i, i, i + 1, i + 1, 0));
  Add(lines_, many);
  const std::string out = PathOf("przerwany.txt");
  {
    // The fault hits the output file by name, so the layer file can still be read while the export
    // fails.
    platform::FaultScope fault({platform::FaultOp::Write, 1, false, "przerwany.txt"});
    TSubLayerExporter2 e(Target(lines_, 0), nullptr, false, out, 2, nullptr, ui_);
    EXPECT_THROW(e.Export(), EInOutError);
  }
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_FALSE(ui_.open);
  // The layer file was closed: it opens for writing again.
  EXPECT_EQ(DBInt::OpenWarstwa(*store_, lines_, false), kDBOk);
  DBInt::CloseWarstwa(*store_, lines_);
}

TEST_F(SublayerExporter, OutputThatCannotBeCreatedIsTold) {
  // The folder "brak" is never made, so creating the file fails. That is told through the window
  // instead of thrown, and the target is not saved.
  const std::string out = PathOf("brak/x.txt");
  TSubLayerExporter e(Target(lines_, 0), nullptr, out, 2, ui_);
  e.Export();
  ASSERT_EQ(ui_.errors.size(), 1u);
  EXPECT_EQ(ui_.errors[0], "Nie można utworzyć pliku: " + out);
  EXPECT_EQ(saves_, 0);
}

}  // namespace

namespace {

// What one sublayer exports in the current form another imports as the same
// elements, documents included.
TEST_F(SublayerExporter, CurrentFormRoundTripThroughTheLayerFiles) {
  struct Case {
    const char* Name;
    TWarstwaFile* Layer;
    std::vector<ObjectSaveRecord> Records;
  };
  // Six decimals are written below, just enough for 5600123.456789 to come back unchanged.
  ObjectSaveRecord line = Line(5600123.456789, 4500321.5, 5600130, 4500300.125, 1, 16);
  line.SetStyleNumber(17);
  // Above 32767, so a reader treating the multiplier as a signed 16-bit number would be caught.
  line.SetWord(kRecMultiplier, 65001);
  line.SetIdentifier(5);
  line.SetSingle(kRecZ1, 101.25f);
  line.SetSingle(kRecZ2, -3.5f);
  ObjectSaveRecord arc = Arc(1, 2, 3, 4, -2.5, 1);
  ObjectSaveRecord circle = Line(7, 8, 0, 0, 1, 2);
  circle.SetRadius(9.75);
  ObjectSaveRecord ref = Text(10, 20, "ref", kTextKindRefText, 1, 0.5f);
  ref.SetRefOffset(TSingleVector{1.5f, -2.25f});
  // 0x37 includes bit 0x20, which the comparison masks out: 0x37 & 0xDF = 0x17.
  ref.SetTextFlags(0x37);
  // The explicit length 4 keeps the zero byte between "12" and "5". The literal is split because
  // "\05" would be read as one octal escape.
  ObjectSaveRecord fraction = Text(11, 21, std::string("12\0" "5", 4), kTextKindFraction, 1, 0.25f);
  ObjectSaveRecord symbol = Text(12, 22, "PKT|1", kTextKindSymbol, 1);
  symbol.SetIdentifier(5);
  const Case cases[] = {
      {"lines", lines_, {line, arc, circle}},
      {"texts", texts_, {Text(9, 19, "a \"b\" |c", kTextKindText, 1, 1.0f), ref, fraction, symbol}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Add(c.Layer, c.Records);
    SetDimension(c.Layer, 1, 2);  // lines written with Z
    const std::string file = PathOf(std::string(c.Name) + ".txt");
    TSubLayerExporter2 e(Target(c.Layer, 1), nullptr, false, file, 6, &operats_, ui_);
    e.Export();
    // The copy goes to a sublayer other than the source, 1: 2 % 3 = 2 for the lines and 2 % 2 = 0
    // for the texts, which have just two sublayers.
    TSubLayerImporter2 imp(Target(c.Layer, 2 % (c.Layer == lines_ ? 3 : 2)), file, PathOf("WarImp"), false, false,
                           0, 100, &operats_, true, ui_);
    ASSERT_TRUE(imp.Import()) << Read(PathOf("WarImp"));
    // The layer file keeps its records in its own order: compare by place.
    auto byPlace = [](std::vector<ObjectSaveRecord> v) {
      std::sort(v.begin(), v.end(), [](const ObjectSaveRecord& x, const ObjectSaveRecord& y) {
        return x.GetDouble(kRecP1X) < y.GetDouble(kRecP1X);
      });
      return v;
    };
    const auto original = byPlace(Records(c.Layer, 1));
    const auto copied = byPlace(Records(c.Layer, c.Layer == lines_ ? 2 : 0));
    ASSERT_EQ(copied.size(), original.size());
    for (std::size_t i = 0; i < copied.size(); ++i) {
      ObjectSaveRecord a = original[i], b = copied[i];
      // What the layer file stamps and numbers differs; the rest is the same.
      for (ObjectSaveRecord* r : {&a, &b}) {
        r->SetSublayer(0);
        r->SetIndex(0);
        r->SetFlags(0);
        // The reader keeps the reference bit of the flags it read; the
        // layer file drops it.
        if (!c.Layer->Kind()) r->SetTextFlags(r->GetTextFlags() & 0xDF);
      }
      std::string differ;
      // Collects the offsets that differ instead of stopping at the first, so a failure shows
      // which fields of the record were lost.
      for (std::size_t k = 0; k < ObjectSaveRecord::kSize; ++k) {
        if (a.Bytes()[k] != b.Bytes()[k]) differ += " " + std::to_string(k);
      }
      EXPECT_EQ(differ, "") << "element " << i;
    }
  }
}

}  // namespace
