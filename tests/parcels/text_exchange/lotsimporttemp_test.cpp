// The parcel import's temporary files: both record layouts round trip
// byte for byte and refuse damaged records, the files are made in the
// temporary folder under unique names and found again by number, a file
// that cannot be made leaves nothing behind, and Free deletes everything.
#include "parcels/text_exchange/lotsimporttemp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/files/paths.h"
#include "common/env_value.h"
#include "common/scratch_folder.h"
#include "platform/files/faultinject.h"

namespace lotsimporttemp_test {

std::vector<std::string> FolderNames(const std::string& Folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(Folder, ec))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TRingEntry Entry(const std::string& Number, double X, double Y) {
  TRingEntry e;
  e.Number = Number;
  e.X = X;
  e.Y = Y;
  e.NumberX = X + 0.5;
  e.NumberY = Y - 0.25;
  e.Feature = 3;
  e.Justification = -7;
  e.Stabilised = 1;
  e.Document = 0xA1B2C3D4u;
  return e;
}

TEST(LotsImportTempLayout, PointRecordRoundTripsWithItsByteLayout) {
  const TRingEntry e = Entry("ŁĄKA-ż", 1234.5, -0.125);
  std::array<std::uint8_t, kTempPointRecSize> rec{};
  TLotsImportTemp::EncodePoint(e, rec);
  // Length byte and code-page characters, then the fields at their places.
  EXPECT_EQ(rec[0], 6);
  EXPECT_EQ(rec[1], 0xA3);  // Ł in code page 1250
  EXPECT_EQ(rec[19], 0);
  double x = 0;
  std::memcpy(&x, rec.data() + 20, 8);
  EXPECT_EQ(x, 1234.5);
  EXPECT_EQ(rec[52], 3);
  EXPECT_EQ(static_cast<std::int8_t>(rec[53]), -7);
  EXPECT_EQ(rec[54], 1);
  EXPECT_EQ(rec[55], 0xD4);
  EXPECT_EQ(rec[58], 0xA1);
  TRingEntry back;
  ASSERT_TRUE(TLotsImportTemp::DecodePoint(rec, back));
  EXPECT_EQ(back, e);

  // A number longer than the field is cut on a character boundary.
  TRingEntry longer = e;
  longer.Number = std::string(18, '1') + "żż";
  TLotsImportTemp::EncodePoint(longer, rec);
  ASSERT_TRUE(TLotsImportTemp::DecodePoint(rec, back));
  EXPECT_EQ(back.Number, std::string(18, '1') + "ż");
}

TEST(LotsImportTempLayout, DamagedRecordsDoNotDecode) {
  std::array<std::uint8_t, kTempPointRecSize> rec{};
  TLotsImportTemp::EncodePoint(Entry("1", 1, 2), rec);
  TRingEntry e;
  struct Damage {
    std::size_t at;
    std::uint8_t value;
  };
  // A length past the field, a stabilised flag of 2, a NaN in Y (its two
  // top bytes all ones).
  for (const std::vector<Damage>& damage :
       {std::vector<Damage>{{0, 20}}, {{54, 2}}, {{34, 0xFF}, {35, 0xFF}}}) {
    auto bad = rec;
    for (const Damage d : damage) bad[d.at] = d.value;
    EXPECT_FALSE(TLotsImportTemp::DecodePoint(bad, e)) << "byte " << damage[0].at;
  }

  TTempLotRecord lot{"12/3", 65535, 2};
  std::array<std::uint8_t, kTempLotRecSize> lrec{};
  TLotsImportTemp::EncodeLot(lot, lrec);
  EXPECT_EQ(lrec[0], 4);
  EXPECT_EQ(lrec[26], 0xFF);
  EXPECT_EQ(lrec[27], 0xFF);
  EXPECT_EQ(lrec[28], 2);
  TTempLotRecord back;
  ASSERT_TRUE(TLotsImportTemp::DecodeLot(lrec, back));
  EXPECT_EQ(back.Number, "12/3");
  EXPECT_EQ(back.RingCount, 65535);
  EXPECT_EQ(back.Status, 2);
  for (const Damage d : {Damage{0, 26}, Damage{28, 3}}) {
    auto bad = lrec;
    bad[d.at] = d.value;
    EXPECT_FALSE(TLotsImportTemp::DecodeLot(bad, back)) << "byte " << d.at;
  }
}

class LotsImportTempFiles : public ::testing::Test {
 protected:
  ScratchFolder temp;
  EnvValue tmpdir{"TMPDIR", temp.Path()};
};

TEST_F(LotsImportTempFiles, FilesAreMadeUniquelyFoundByNumberAndDeletedByFree) {
  TLotsImportTemp a;
  TLotsImportTemp b;
  ASSERT_TRUE(a.Create(true));
  ASSERT_TRUE(b.Create(false));
  const auto names = FolderNames(platform::TempFolder());
  // Six and four files, each of its own name, all "tv_".
  ASSERT_EQ(names.size(), 10u);
  for (const auto& n : names) EXPECT_EQ(n.rfind("tv_", 0), 0u) << n;
  for (const char* ext : {".im1", ".im2", ".im3", ".im4"})
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [&](const std::string& n) { return n.ends_with(ext); }), 2)
        << ext;
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.ends_with(".im6"); }), 1);

  // Enough points to split the index's pages.
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(a.AppendPoint(Entry("P" + std::to_string(i), i, -i)));
  EXPECT_EQ(a.PointCount(), 500);
  bool error = true;
  EXPECT_TRUE(a.HasPoint("P377", error));
  EXPECT_FALSE(error);
  EXPECT_FALSE(a.HasPoint("P500", error));
  EXPECT_FALSE(error);
  EXPECT_FALSE(b.HasPoint("P1", error));
  TRingEntry e;
  ASSERT_TRUE(a.ReadPoint(377, e));
  EXPECT_EQ(e, Entry("P377", 377, -377));
  EXPECT_FALSE(a.ReadPoint(500, e));
  EXPECT_FALSE(a.ReadPoint(-1, e));

  ASSERT_TRUE(a.AppendLot(TImportSide::Secondary, {"7-1", 5, 0}));
  ASSERT_TRUE(a.AppendLot(TImportSide::Secondary, {"7-2", 9, 2}));
  ASSERT_TRUE(a.AppendLot(TImportSide::Primary, {"7-2", 6, 1}));
  EXPECT_FALSE(b.AppendLot(TImportSide::Primary, {"7-2", 6, 1}));  // b has no primary files
  EXPECT_EQ(a.LotCount(TImportSide::Secondary), 2);
  EXPECT_EQ(a.LotCount(TImportSide::Primary), 1);
  TTempLotRecord lot;
  ASSERT_TRUE(a.FindLot(TImportSide::Secondary, "7-2", lot, error));
  EXPECT_EQ(lot.RingCount, 9);
  EXPECT_EQ(lot.Status, 2);
  ASSERT_TRUE(a.FindLot(TImportSide::Primary, "7-2", lot, error));
  EXPECT_EQ(lot.RingCount, 6);
  EXPECT_FALSE(a.FindLot(TImportSide::Primary, "7-1", lot, error));
  EXPECT_FALSE(error);
  EXPECT_FALSE(b.FindLot(TImportSide::Primary, "7-1", lot, error));
  EXPECT_TRUE(error);

  EXPECT_TRUE(a.Free());
  EXPECT_FALSE(a.IsCreated());
  EXPECT_EQ(FolderNames(platform::TempFolder()).size(), 4u);
  EXPECT_TRUE(a.Free());  // again, harmlessly
  EXPECT_FALSE(a.AppendPoint(Entry("X", 0, 0)));
  EXPECT_EQ(a.PointCount(), 0);
  // b goes with its destructor.
}

TEST_F(LotsImportTempFiles, DestructorDeletesEverything) {
  {
    TLotsImportTemp t;
    ASSERT_TRUE(t.Create(true));
    ASSERT_TRUE(t.AppendPoint(Entry("1", 0, 0)));
    EXPECT_EQ(FolderNames(platform::TempFolder()).size(), 6u);
  }
  EXPECT_TRUE(FolderNames(platform::TempFolder()).empty());
}

// Any file that cannot be made (its header write fails, or the folder is
// not there) fails the whole creation and leaves nothing behind.
TEST_F(LotsImportTempFiles, CreationFailureLeavesNothing) {
  for (const char* ext : {".im1", ".im2", ".im3", ".im4", ".im5", ".im6"}) {
    TLotsImportTemp t;
    {
      platform::FaultScope fault({platform::FaultOp::Write, 1, false, ext, 1});
      EXPECT_FALSE(t.Create(true)) << ext;
      EXPECT_TRUE(platform::FaultStruck()) << ext;
    }
    EXPECT_FALSE(t.IsCreated());
    EXPECT_TRUE(FolderNames(platform::TempFolder()).empty()) << ext;
    // The same object serves again afterwards.
    ASSERT_TRUE(t.Create(true));
    EXPECT_TRUE(t.Free());
  }
  EnvValue missing("TMPDIR", "/proc/tolvika-no-such-folder");
  TLotsImportTemp t;
  EXPECT_FALSE(t.Create(false));
  EXPECT_FALSE(t.IsCreated());
}

}  // namespace lotsimporttemp_test
