// The element lines of the objects database's exchange file over a scratch
// database: the object number and the sublayer number before the
// current-form fields, the import code of a layer, every layer code read
// back, the report codes, a line whose parsing counted an error adding and
// matching nothing, and skip and update existing through the hash filled
// from the checking pass's extent and line counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "exchange/multilayer/multilayer_fixture.h"
#include "exchange/objectlayer/objectlayer.h"
#include "exchange/sublayer/exchange_fixture.h"
#include "exchange/sublayer/exchangefile.h"
#include "exchange/text/elemhash.h"
#include "layers/store/layerformat.h"
#include "platform/files/codepage.h"

namespace objectlayer_test {

using multilayer_fixture::Linear;
using multilayer_fixture::ReadFile;
using multilayer_fixture::Text;
using multilayer_fixture::TScratchDatabase;

class ObjectLayerTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDefaultLayerLockWait(nullptr); }
  std::string Path(const std::string& Name) const { return scratch_ / Name; }

  ScratchFolder scratch_;
  RecordingUi ui_;
  TableOperats docs_;
};

TEST_F(ObjectLayerTest, ExporterWritesObjectAndSublayerBeforeTheFields) {
  TScratchDatabase db(Path("baza"), 7);
  TExchangeOutFile out(Path("obiekty.txt"));
  ASSERT_TRUE(out.Create());
  {
    TObjectLayerExporter lines(db.Drogi(), false, out, 2, &docs_, ui_);
    EXPECT_EQ(lines.ImportModeText(), "23");  // sublayers 0 and 1 have no Z
    lines.WriteElement(17, Linear(0, 1, 2, 3, 4, 0, 2));
    TObjectLayerExporter texts(db.Opisy(), true, out, 1, &docs_, ui_);
    EXPECT_EQ(texts.ImportModeText(), "121");
    texts.WriteElement(4, Text(10, 20, "Ala", 1));
  }
  out.Close();
  EXPECT_EQ(ReadFile(Path("obiekty.txt")),
            "17 2   20              1.00              2.00              3.00              4.00       0  0.0000 _\r\n"
            "4 1 10.0              20.0       2.5      28.6    5 \"Ala\"\r\n");
}

struct LineCase {
  const char* line;
  std::int32_t code;
  const char* report;  // "" none
  int object;
  int sublayer;         // of the element added; -1 none added
  double z1;
};

TEST_F(ObjectLayerTest, ImporterReadsEveryCodeAndReportsWhatItCannot) {
  const LineCase cases[] = {
      {"17 0   20 1 2 3 4 0 0.0 _", 23, "", 17, 0, 0},
      {"17 2   20 1 2 7.5 3 4 8.5", 22, "", 17, 2, 7.5},
      {"17   20 1 2 3 4", 13, "", 17, 0, 0},
      {"9 1 10 20 2.5 0 5 \"Ala\"", 121, "", 9, 1, 0},
      {"9 10 20 2.5 0 5 \"Ala\"", 111, "", 9, 0, 0},
      // A sublayer beyond the layer: reported, nothing added.
      {"17 3   20 1 2 3 4", 23, "Podwarstwa nie istnieje, linia: 17 3   20 1 2 3 4", 17, -1, 0},
      {"17 0   23 1 2 3 4", 23, "Niepoprawny typ elementu liniowego w linii: 17 0   23 1 2 3 4", 17, -1, 0},
      {"17 2   20 1 2 3 4", 23, "Dla importowanej podwarstwy wymagane są współrzędne XYZ. Linia: 17 2   20 1 2 3 4", 17,
       -1, 0},
      {"17 0   20 1 2 3", 23, "Błędny format linii: 17 0   20 1 2 3", 17, -1, 0},
      {"obiekt 0 20 1 2 3 4", 23, "Błędny format linii: obiekt 0 20 1 2 3 4", 0, -1, 0},
      {"17 0 20 1 2 3 4", 24,
       "Błędny sposób importu warstwy (dozwolony: 12, 13, 22, 23, 111, 121) w linii: 17 0 20 1 2 3 4", 0, -1, 0},
  };
  int n = 0;
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    TScratchDatabase db(Path("baza" + std::to_string(++n)), 7);
    const bool text = c.code == 121 || c.code == 111;
    TWarstwa& layer = text ? db.Opisy() : db.Drogi();
    const std::string reportPath = Path("raport" + std::to_string(n));
    TExchangeOutFile report(reportPath);
    ASSERT_TRUE(report.Create());
    {
      TObjectLayerImporter imp(layer, c.code, report, false, false, TExtent{}, {}, 3, 100, &docs_, false, false, ui_);
      ObjectSaveRecord rec;
      std::int32_t object = -1, index = -2;
      const bool clean = imp.AddElem(platform::Utf8ToCp1250(c.line), rec, object, index);
      EXPECT_EQ(clean, c.sublayer >= 0);
      EXPECT_EQ(object, c.object);
      EXPECT_EQ(index >= 0, c.sublayer >= 0);
    }
    report.Close();
    const std::string got = platform::Cp1250ToUtf8(ReadFile(reportPath));
    EXPECT_EQ(got, std::string(c.report).empty() ? "" : std::string(c.report) + "\r\n");
    std::vector<ObjectSaveRecord> live = db.Live(layer);
    ASSERT_EQ(live.size(), c.sublayer < 0 ? 0u : 1u);
    if (live.empty()) continue;
    EXPECT_EQ(live[0].GetSublayer(), c.sublayer);
    EXPECT_EQ(live[0].GetIdentifier(), 3u);
    EXPECT_EQ(live[0].GetSingle(kRecZ1), static_cast<float>(c.z1));
  }
}

// A line whose parsing counted an error adds and matches nothing; the lines
// after it are added, and the result keeps telling that an error was
// counted.
TEST_F(ObjectLayerTest, LineWithAnErrorAddsNothing) {
  TScratchDatabase db(Path("baza"), 7);
  db.Add(db.Drogi(), Linear(0, 1, 2, 3, 4, 0, 0));
  TExchangeOutFile report(Path("raport"));
  ASSERT_TRUE(report.Create());
  {
    TObjectLayerImporter imp(db.Drogi(), 23, report, true, false, TExtent{1, 3, 2, 4}, {2, 0, 0}, 0, 100, nullptr,
                             false, false, ui_);
    ObjectSaveRecord rec;
    std::int32_t object = 0, index = 0;
    // Sublayer 9 of a layer of three, at the place of the existing element.
    EXPECT_FALSE(imp.AddElem("17 9 20 1 2 3 4", rec, object, index));
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(imp.AddElem("18 0 20 5 5 6 6", rec, object, index));
    EXPECT_GE(index, 0);
    EXPECT_EQ(object, 18);
    EXPECT_EQ(imp.ErrorCount(), 1);
    EXPECT_EQ(imp.Added(), 1);
  }
  report.Close();
  EXPECT_EQ(ReadFile(Path("raport")), "Podwarstwa nie istnieje, linia: 17 9 20 1 2 3 4\r\n");
  EXPECT_EQ(db.Live(db.Drogi()).size(), 2u);
}

TEST_F(ObjectLayerTest, SkipExistingReturnsTheExistingElement) {
  TScratchDatabase db(Path("baza"), 7);
  const std::int64_t existing = db.Add(db.Drogi(), Linear(0, 1, 2, 3, 4, 0, 1));
  const std::string line = "17 1   20 3.004 4 1 2";  // reversed, rounding to 1/100
  TExtent extent{1, 3, 2, 4};
  const std::vector<std::int64_t> counts{0, 1, 0};
  TExchangeOutFile report(Path("raport"));
  ASSERT_TRUE(report.Create());
  {
    TObjectLayerImporter imp(db.Drogi(), 23, report, true, false, extent, counts, 0, 100, nullptr, false, false, ui_);
    ObjectSaveRecord rec;
    std::int32_t object = 0, index = -1;
    EXPECT_TRUE(imp.AddElem(line, rec, object, index));
    EXPECT_EQ(index, existing);
    EXPECT_EQ(imp.Added(), 0);
    // A new element is added and then found by the same line.
    EXPECT_TRUE(imp.AddElem("18 1 20 7 7 8 8", rec, object, index));
    const std::int32_t added = index;
    EXPECT_NE(added, existing);
    EXPECT_TRUE(imp.AddElem("19 1 20 8 8 7 7", rec, object, index));
    EXPECT_EQ(index, added);
    EXPECT_EQ(imp.Added(), 1);
  }
  {
    TObjectLayerImporter imp(db.Drogi(), 23, report, true, true, extent, counts, 0, 100, nullptr, false, false, ui_);
    ObjectSaveRecord rec;
    std::int32_t object = 0, index = -1;
    EXPECT_TRUE(imp.AddElem("17 1 20 1 2 3 4 12 1.5", rec, object, index));
    EXPECT_EQ(index, existing);
  }
  report.Close();
  std::vector<ObjectSaveRecord> live = db.Live(db.Drogi());
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0].GetStyleNumber(), 12);  // overwritten in place
  EXPECT_EQ(live[0].GetIndex(), existing);

  // A stale header: more elements in the area than its count plus 100
  // stop the constructor, and the layer file is closed again.
  for (int i = 0; i < 102; ++i) db.Add(db.Drogi(), Linear(0, 1, 2, 3, 4, 0, 1));
  {
    const std::string path = db.Drogi().FileHandle->Path();
    std::string bytes = ReadFile(path);
    const auto at = static_cast<std::size_t>(layerfmt::SlotOffset(1) + layerfmt::kCountersOffset);
    for (int i = 0; i < 4; ++i) bytes[at + i] = 0;
    multilayer_fixture::WriteFile(path, bytes);
  }
  try {
    TObjectLayerImporter imp(db.Drogi(), 23, report, true, false, extent, counts, 0, 100, nullptr, false, false, ui_);
    ADD_FAILURE() << "no exception";
  } catch (const EHashTableOverflow& e) {
    EXPECT_STREQ(e.what(), kHashOverflowMessage);
  }
  EXPECT_EQ(DBInt::OpenWarstwa(db.Store(), db.Drogi().FileHandle, false), kDBOk);
  DBInt::CloseWarstwa(db.Store(), db.Drogi().FileHandle);
}

}  // namespace objectlayer_test
