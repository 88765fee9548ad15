// The checks of a base's files at opening and the refusal of writes to a
// base they found damaged, until a repair makes it sound again.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cadbase/database.h"
#include "cadbase/services/changescope.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/small_base.h"
#include "common/file_bytes.h"
#include "common/scratch_folder.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/bytes.h"
#include "platform/gui/app/application.h"

namespace {

class OpenCheckTest : public ::testing::Test {
 public:
  void SetUp() override {
    platform::EnsureApplication();
    auto base = MakeSmallBase(dir.Path(), 7, false);
    ASSERT_EQ(base->Error, 0);
    std::vector<std::uint32_t> p;
    for (int i = 1; i <= 8; ++i)
      p.push_back(static_cast<std::uint32_t>(PutSmallPoint(*base, std::to_string(i), i * 10.0, (i % 2) * 10.0)));
    PutSmallLot(*base, "1", {p[0], p[1], p[3], p[2], p[0]});
    PutSmallLot(*base, "2", {p[2], p[3], p[5], p[4], p[2]});
    PutSmallLot(*base, "3", {p[4], p[5], p[7], p[6], p[4]});
  }

  // Opened as the cadastral view opens its main base; the messages the
  // base shows are kept in Shown. Known: a check kept from an earlier open.
  std::unique_ptr<TDataBase> Open(TOpenCheck* Known = nullptr) {
    TDataBaseNeighbours neighbours;
    neighbours.KnownCheck = Known;
    neighbours.MessageBox = [this](const std::string& Text, const std::string& Caption, unsigned) {
      Shown.push_back(Caption + "|" + Text);
      return 1;
    };
    return std::make_unique<TDataBase>(dir.Path(), 7, true, true, true, kDefaultLotNumberFormat,
                                       kDefaultPointNumberFormat, std::move(neighbours));
  }
  std::string PathOf(const char* Name) const { return dir / Name; }
  // The six files of the base.
  std::vector<std::pair<const char*, Bytes>> Files() const {
    std::vector<std::pair<const char*, Bytes>> files;
    for (const char* name : {LotsDataFileName, LotsIndexFileName, PointsDataFileName, PointsIndexFileName,
                             RingFileName, LinkFileName})
      files.emplace_back(name, ReadBytes(PathOf(name)));
    return files;
  }
  void Resize(const char* Name, std::ptrdiff_t By) {
    Bytes b = ReadBytes(PathOf(Name));
    b.resize(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(b.size()) + By), 0);
    WriteBytes(PathOf(Name), b);
  }
  void PutAt(const char* Name, std::size_t Offset, std::int32_t Value) {
    Bytes b = ReadBytes(PathOf(Name));
    ASSERT_GE(b.size(), Offset + 4);
    PutI32(b.data() + Offset, Value);
    WriteBytes(PathOf(Name), b);
  }

  ScratchFolder dir;
  std::vector<std::string> Shown;
};

TEST_F(OpenCheckTest, IntactBaseOpensWithoutAWord) {
  auto base = Open();
  ASSERT_EQ(base->Error, 0);
  EXPECT_FALSE(base->Damaged());
  EXPECT_EQ(base->DamageText(), "");
  EXPECT_FALSE(base->RefuseDamagedWrite());
  EXPECT_TRUE(Shown.empty());
  // An empty base is sound too.
  ScratchFolder empty;
  auto fresh = MakeSmallBase(empty.Path(), 7, false);
  ASSERT_EQ(fresh->Error, 0);
  EXPECT_FALSE(fresh->Damaged());
}

TEST_F(OpenCheckTest, EachDamageIsFoundAndNamesItsFile) {
  const std::size_t lotIndexRoot = IndexPageSize(static_cast<int>(kLotKeyLength));
  struct TCase {
    const char* What;
    std::function<void(OpenCheckTest&)> Damage;
    const char* File;
    const char* Reason;  // a part of the reason
  };
  const std::vector<TCase> cases = {
      {"parcel file cut inside a record", [](OpenCheckTest& t) { t.Resize(LotsDataFileName, -50); },
       LotsDataFileName, "nie jest wielokrotnością długości rekordu (133 B)"},
      {"point file with bytes after its last record", [](OpenCheckTest& t) { t.Resize(PointsDataFileName, 3); },
       PointsDataFileName, "(109 B)"},
      {"parcel file cut at a record: its index names a record past the end",
       [](OpenCheckTest& t) { t.Resize(LotsDataFileName, -static_cast<std::ptrdiff_t>(LotRecSize)); },
       LotsDataFileName, "indeks Dzialki.idx wskazuje rekord 3, a plik kończy się na rekordzie 2"},
      {"archived count above the records", [](OpenCheckTest& t) { t.PutAt(LotsDataFileName, 4, 4); },
       LotsDataFileName, "nagłówek pliku jest błędny"},
      {"negative archived count", [](OpenCheckTest& t) { t.PutAt(PointsDataFileName, 4, -1); },
       PointsDataFileName, "nagłówek pliku jest błędny"},
      {"a free list in a base that frees nothing", [](OpenCheckTest& t) { t.PutAt(PointsDataFileName, 0, 2); },
       PointsDataFileName, "nagłówek pliku jest błędny"},
      {"a root page in a record file", [](OpenCheckTest& t) { t.PutAt(LotsDataFileName, 8, 1); },
       LotsDataFileName, "nagłówek pliku jest błędny"},
      {"ring file cut inside an entry", [](OpenCheckTest& t) { t.Resize(RingFileName, -2); }, RingFileName,
       "wielokrotnością 4 B"},
      {"link file with part of a node", [](OpenCheckTest& t) { t.Resize(LinkFileName, 3); }, LinkFileName,
       "wielokrotnością 8 B"},
      {"index cut inside a page", [](OpenCheckTest& t) { t.Resize(PointsIndexFileName, -7); },
       PointsIndexFileName, "strony indeksu"},
      {"index root page of no items",
       [lotIndexRoot](OpenCheckTest& t) {
         Bytes b = ReadBytes(t.PathOf(LotsIndexFileName));
         ASSERT_GT(b.size(), lotIndexRoot);
         b[lotIndexRoot] = 0;
         WriteBytes(t.PathOf(LotsIndexFileName), b);
       },
       LotsIndexFileName, "nie udało się odczytać indeksu w całości"},
  };
  const std::vector<std::pair<const char*, Bytes>> intact = Files();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    c.Damage(*this);
    const std::string damaged = SmallBaseFilesText(dir.Path());
    {
      auto base = Open();
      ASSERT_EQ(base->Error, 0);
      EXPECT_TRUE(base->Damaged());
      EXPECT_EQ(base->DamagedFile, c.File);
      EXPECT_NE(base->DamageReason.find(c.Reason), std::string::npos) << base->DamageReason;
      const std::string text = base->DamageText();
      EXPECT_NE(text.find(std::string("Plik ") + c.File + ": "), std::string::npos) << text;
      EXPECT_NE(text.find("„Kontrola danych”"), std::string::npos) << text;
    }
    // Opening and closing a damaged base writes nothing into it.
    EXPECT_EQ(SmallBaseFilesText(dir.Path()), damaged);
    // Every case starts from the intact base.
    for (const auto& [name, bytes] : intact) WriteBytes(PathOf(name), bytes);
  }
}

// The damage of the issue: Dzialki.dat cut inside a record.
TEST_F(OpenCheckTest, DamagedBaseRefusesEveryWriteUntilTheRepairClearsTheDamage) {
  Resize(LotsDataFileName, -50);
  const std::string damaged = SmallBaseFilesText(dir.Path());
  auto base = Open();
  ASSERT_EQ(base->Error, 0);
  ASSERT_TRUE(base->Damaged());
  ASSERT_TRUE(Shown.empty()) << "opening itself leaves the message to the window that opens the base";

  TPointsService points(*base);
  TLotsService lots(*base);
  TPointRecord point;
  point.Number = "100";
  point.X = 5;
  point.Y = 5;
  EXPECT_EQ(points.AddPoint(point, 0, true, nullptr, -1), kChangeWriteFailed);
  EXPECT_EQ(points.Error, kBaseErrDamaged);
  EXPECT_EQ(lots.DeleteLot("1", 0, false, nullptr), kChangeWriteFailed);
  EXPECT_EQ(lots.Error, kBaseErrDamaged);
  TLotRecord lot;
  lot.Number = "9";
  EXPECT_EQ(lots.AddLot(lot, {"1", "2", "4", "3", "1"}, true, nullptr, 0), kChangeWriteFailed);
  EXPECT_EQ(lots.Error, kBaseErrDamaged);
  EXPECT_FALSE(base->DeleteArchive(0xFFFFFFFFu, false));
  // Indexes made again from the cut file would hide what it lost.
  EXPECT_FALSE(base->ControlAndRepair(true, false, false, "", false));
  EXPECT_TRUE(base->Damaged());
  ASSERT_EQ(Shown.size(), 5u);
  for (const std::string& shown : Shown) EXPECT_EQ(shown, std::string(kDamagedBaseCaption) + "|" + base->DamageText());
  EXPECT_EQ(SmallBaseFilesText(dir.Path()), damaged) << "a refused write wrote into the damaged base";

  // The repair rebuilds the files from what can be read; its reopening
  // finds the base sound, and writes go through again.
  Shown.clear();
  EXPECT_FALSE(base->ControlAndRepair(false, true, false, "", false));
  ASSERT_EQ(base->Error, 0);
  EXPECT_FALSE(base->Damaged());
  EXPECT_EQ(base->DamagedFile, "");
  EXPECT_EQ(Bytes(ReadBytes(PathOf(LotsDataFileName))).size() % LotRecSize, 0u);
  for (const std::string& shown : Shown) EXPECT_EQ(shown.find(kDamagedBaseCaption), std::string::npos) << shown;
  Shown.clear();
  EXPECT_EQ(points.AddPoint(point, 0, true, nullptr, -1), kPointWritten);
  EXPECT_TRUE(Shown.empty());
}

// A check kept from one open to the next is taken while the files are as it
// saw them, and only then: a size, a header or a change count that moved
// makes the open walk the indexes again.
TEST_F(OpenCheckTest, AKeptCheckServesWhileTheFilesAreAsItSawThem) {
  const std::size_t lotIndexRoot = IndexPageSize(static_cast<int>(kLotKeyLength));
  const auto damageRootPage = [lotIndexRoot](OpenCheckTest& t) {
    Bytes b = ReadBytes(t.PathOf(LotsIndexFileName));
    ASSERT_GT(b.size(), lotIndexRoot);
    b[lotIndexRoot] = 0;
    WriteBytes(t.PathOf(LotsIndexFileName), b);
  };
  struct TCase {
    const char* What;
    std::function<void(OpenCheckTest&)> Change;
    const char* File;  // what the open finds damaged, "" for nothing
  };
  const std::vector<TCase> cases = {
      {"parcel file cut inside a record", [](OpenCheckTest& t) { t.Resize(LotsDataFileName, -50); },
       LotsDataFileName},
      {"archived count above the records", [](OpenCheckTest& t) { t.PutAt(LotsDataFileName, 4, 4); },
       LotsDataFileName},
      {"link file with part of a node", [](OpenCheckTest& t) { t.Resize(LinkFileName, 3); }, LinkFileName},
      {"index page damaged by a writer whose change count moved",
       [damageRootPage](OpenCheckTest& t) {
         damageRootPage(t);
         Bytes b = ReadBytes(t.PathOf(LotsIndexFileName));
         b[14] = static_cast<std::uint8_t>(b[14] + 1);
         WriteBytes(t.PathOf(LotsIndexFileName), b);
       },
       LotsIndexFileName},
      // Headers and sizes as they were: the kept finding, no walk.
      {"index page damaged with headers and sizes as they were", damageRootPage, ""},
  };
  const std::vector<std::pair<const char*, Bytes>> intact = Files();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TOpenCheck kept;
    {
      auto base = Open(&kept);
      ASSERT_EQ(base->Error, 0);
      EXPECT_FALSE(base->Damaged());
    }
    ASSERT_TRUE(kept.Known);
    EXPECT_EQ(kept.DamagedFile, "");
    c.Change(*this);
    {
      auto base = Open(&kept);
      ASSERT_EQ(base->Error, 0);
      EXPECT_EQ(base->DamagedFile, c.File);
      // A base opened without the kept check walks and finds every damage.
      auto fresh = Open();
      EXPECT_TRUE(fresh->Damaged());
    }
    EXPECT_EQ(kept.DamagedFile, c.File);
    // The kept finding of a damage serves the next open of the same files.
    const std::string reason = kept.DamageReason;
    {
      auto base = Open(&kept);
      EXPECT_EQ(base->DamagedFile, c.File);
      EXPECT_EQ(base->DamageReason, reason);
    }
    for (const auto& [name, bytes] : intact) WriteBytes(PathOf(name), bytes);
    // The intact files again (the change count of the last case back too):
    // a kept damage gives way to the walk once the files moved.
    if (*c.File != 0) {
      auto base = Open(&kept);
      EXPECT_FALSE(base->Damaged());
      EXPECT_EQ(kept.DamagedFile, "");
    }
  }
}

}  // namespace
