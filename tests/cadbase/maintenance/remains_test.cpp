// The remains of killed changes (active records no key names) through the
// three commands that read a whole base: the check, the repair and the
// archive removal, with a sound index and with a damaged one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/files/links.h"
#include "cadbase/files/numbers.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/base_peer.h"
#include "cadbase/small_base.h"
#include "common/file_bytes.h"
#include "common/scratch_folder.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/recordfile.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"

namespace {

constexpr char kRemainsRebuilt[] = "Powiązania pomiędzy punktami i działkami zostały odbudowane";

enum class TRemainsPath { Check, Repair, Archive };

// A base as it reads through its keys: every keyed parcel with the numbers
// of its ring (the closing repeat left out; "!" after a point whose record
// is not the active one its number's key names), then every keyed point
// with its X and the numbers of the parcels its links name.
std::string RemainsSummary(TDataBase& Base) {
  std::string out;
  Base.LockFiles(false);
  auto keyedRecord = [&](TIndexFile& Index, const std::string& Key) {
    std::string key = Key;
    std::int32_t recNo = 0;
    FindKey(Index, recNo, key);
    return DBOk ? recNo : 0;
  };
  std::string key;
  std::int32_t recNo = 0;
  SearchKey(Base.LotIndex, recNo, key);
  for (int guard = 0; DBOk && guard < 100; ++guard) {
    TLotRecord lot;
    if (!ReadLotRecord(Base.Lots, recNo, lot)) {
      // A key beyond the file (the damaged index of a check).
      out += "#" + std::to_string(recNo) + " ";
      NextKey(Base.LotIndex, recNo, key);
      continue;
    }
    out += lot.Number + (lot.Archive == RecordActive ? "" : "(archiwalna)") + "[";
    std::vector<std::uint32_t> ring;
    ReadRing(Base.RingFile, lot.RingOffset, lot.RingCount, ring);
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
      TPointRecord point;
      EXPECT_TRUE(ReadPointRecord(Base.Points, static_cast<std::int32_t>(ring[i]), point));
      std::string pointKey;
      FormatNumberFieldEx(point.Number, Base.PointFormat, pointKey);
      const std::int32_t keyed = keyedRecord(Base.PointIndex, pointKey);
      out += (i ? " " : "") + point.Number + (keyed == static_cast<std::int32_t>(ring[i]) && point.Archive == RecordActive ? "" : "!");
    }
    out += "] ";
    NextKey(Base.LotIndex, recNo, key);
  }
  out += "|";
  key.clear();
  SearchKey(Base.PointIndex, recNo, key);
  for (int guard = 0; DBOk && guard < 100; ++guard) {
    TPointRecord point;
    EXPECT_TRUE(ReadPointRecord(Base.Points, recNo, point));
    out += " " + point.Number + "@" + std::to_string(static_cast<int>(point.X)) + "{";
    std::vector<std::uint32_t> links;
    EXPECT_TRUE(ReadPointLinks(point, Base.LinkFile, links));
    for (std::size_t i = 0; i < links.size(); ++i) {
      TLotRecord lot;
      EXPECT_TRUE(ReadLotRecord(Base.Lots, static_cast<std::int32_t>(links[i]), lot));
      out += (i ? " " : "") + lot.Number;
    }
    out += "}";
    NextKey(Base.PointIndex, recNo, key);
  }
  EXPECT_TRUE(Base.UnlockFiles(false));
  return out;
}

// The committed base: five points, "1-1" over 1 2 3, "1-2" over 1 3 4, "1-5"
// in no parcel.
constexpr char kCommitted[] =
    "1-1[1-1 1-2 1-3] 1-2[1-1 1-3 1-4] | 1-1@0{1-1 1-2} 1-2@10{1-1} 1-3@10{1-1 1-2} 1-4@0{1-2} 1-5@20{}";

// Makes the committed base in Dir and leaves it open.
std::unique_ptr<TDataBase> MakeCommittedBase(const std::string& Dir) {
  auto base = MakeSmallBase(Dir, 7, false);
  EXPECT_EQ(base->Error, 0);
  EXPECT_EQ(PutSmallPoint(*base, "1-1", 0, 0), 1);
  EXPECT_EQ(PutSmallPoint(*base, "1-2", 10, 0), 2);
  EXPECT_EQ(PutSmallPoint(*base, "1-3", 10, 10), 3);
  EXPECT_EQ(PutSmallPoint(*base, "1-4", 0, 10), 4);
  EXPECT_EQ(PutSmallPoint(*base, "1-5", 20, 20), 5);
  EXPECT_EQ(PutSmallLot(*base, "1-1", {1, 2, 3, 1}), 1);
  EXPECT_EQ(PutSmallLot(*base, "1-2", {1, 3, 4, 1}), 2);
  EXPECT_EQ(RemainsSummary(*base), kCommitted);
  return base;
}

struct RemainsCase {
  const char* Name;
  TRemainsPath Path;
  bool DamagedIndex;  // a key of Dzialki.idx names a record beyond the file
  // What a killed change left: 0 an added parcel, 1 a new version of point
  // "1-2" that nothing names, 2 the same, parcel "1-1"'s ring rewritten to
  // name it.
  int Left;
  std::vector<std::string> Lines;  // of the report (check and repair)
  std::string After;               // RemainsSummary afterwards
  bool Clean;                      // the base passes the check afterwards
};

class RemainsTest : public ::testing::TestWithParam<RemainsCase> {
 public:
  void SetUp() override { platform::EnsureApplication(); }

  std::unique_ptr<TDataBase> OpenRemainsBase() {
    TDataBaseNeighbours neighbours;
    neighbours.MessageBox = [this](const std::string& Text, const std::string& Caption, unsigned) {
      messages.push_back(Caption + ": " + Text);
      return platform::IDOK;
    };
    auto base = std::make_unique<TDataBase>(dir.Path(), 7, true, true, false, kDefaultLotNumberFormat,
                                            kDefaultPointNumberFormat, std::move(neighbours));
    EXPECT_EQ(base->Error, 0);
    return base;
  }

  std::vector<std::string> ReportLines() const {
    const Bytes bytes = ReadBytes(report());
    std::vector<std::string> lines;
    std::string text(bytes.begin(), bytes.end());
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find("\r\n", at);
      lines.push_back(platform::Cp1250ToUtf8(text.substr(at, end - at)));
      if (end == std::string::npos) break;
      at = end + 2;
    }
    return lines;
  }
  std::string report() const { return dir / "kontrola.rap"; }

  ScratchFolder dir;
  std::vector<std::string> messages;
};

TEST_P(RemainsTest, CommittedStateIsKeptAndTheRemainReportedOrTheDamageSaid) {
  const RemainsCase& c = GetParam();
  {
    auto base = MakeCommittedBase(dir.Path());
    base->LockFiles(true);
    if (c.Left == 0) {
      // An active copy of parcel record 1 under another number, and nothing
      // else: what an addition killed before its key leaves.
      TLotRecord lot;
      ASSERT_TRUE(ReadLotRecord(base->Lots, 1, lot));
      lot.Number = "1-999";
      std::int32_t recNo = 0;
      ASSERT_TRUE(AddLotRecord(base->Lots, lot, recNo));
    } else {
      // A significant change of point "1-2" killed before its keys: the new
      // version appended with the old one's links, and (2) the ring of
      // parcel "1-1" rewritten to name it.
      TPointRecord point;
      ASSERT_TRUE(ReadPointRecord(base->Points, 2, point));
      point.X = 11;
      std::int32_t recNo = 0;
      ASSERT_TRUE(AddPointRecord(base->Points, point, recNo));
      ASSERT_EQ(recNo, 6);
      if (c.Left == 2) {
        TLotRecord lot;
        ASSERT_TRUE(ReadLotRecord(base->Lots, 1, lot));
        ASSERT_TRUE(WriteRing(base->RingFile, lot.RingOffset, std::vector<std::uint32_t>{1, 6, 3, 1}));
      }
    }
    if (c.DamagedIndex) {
      std::string key;
      ASSERT_TRUE(FormatNumberField("1-998", base->LotFormat, key));
      AddKey(base->LotIndex, 50, key);
      ASSERT_EQ(DBErrorCode, DBErrNone);
    }
    ASSERT_TRUE(base->UnlockFiles(true));
  }

  auto base = OpenRemainsBase();
  bool result = false;
  switch (c.Path) {
    case TRemainsPath::Check: result = base->ControlAndRepair(false, false, true, report(), false); break;
    case TRemainsPath::Repair: result = base->ControlAndRepair(false, true, true, report(), false); break;
    case TRemainsPath::Archive: result = base->DeleteArchive(0, false); break;
  }
  ASSERT_EQ(base->Error, 0);
  // An index naming a record past the end of its file makes the base
  // damaged at opening: the archive removal, which would take what it can
  // read for the whole base, is refused with the base's message.
  const bool refused = c.Path == TRemainsPath::Archive && c.DamagedIndex;
  EXPECT_EQ(messages, refused ? std::vector<std::string>{std::string(kDamagedBaseCaption) + ": " + base->DamageText()}
                              : std::vector<std::string>{});
  if (c.Path == TRemainsPath::Archive) {
    EXPECT_EQ(result, !refused);
  } else {
    EXPECT_FALSE(result);
    EXPECT_EQ(ReportLines(), c.Lines);
  }
  EXPECT_EQ(RemainsSummary(*base), c.After);
  if (c.Path != TRemainsPath::Check) {
    const bool clean = base->ControlAndRepair(false, false, true, report(), false);
    EXPECT_EQ(clean, c.Clean) << ReadBytes(report()).size() << " bytes of report";
  }
}

const std::string kParcelRemain = "Działka: 1-999 nie ma klucza w indeksie, pozostałość nieukończonej zmiany";
const std::string kPointRemain = "Punkt: 1-2 nie ma klucza w indeksie, pozostałość nieukończonej zmiany";
const std::string kLotIndexDamaged = "Indeks: Dzialki.idx jest uszkodzony";
// The parcel remain taken in by the rules for a damaged index: keyed
// again, and linked from the points of its ring.
const std::string kRevived =
    "1-1[1-1 1-2 1-3] 1-2[1-1 1-3 1-4] 1-999[1-1 1-2 1-3] | 1-1@0{1-1 1-2 1-999} 1-2@10{1-1 1-999} "
    "1-3@10{1-1 1-2 1-999} 1-4@0{1-2} 1-5@20{}";
// Parcel "1-1" naming the unkeyed version of "1-2" as the killed change left it.
const std::string kRingOnRemain =
    "1-1[1-1 1-2! 1-3] 1-2[1-1 1-3 1-4] | 1-1@0{1-1 1-2} 1-2@10{1-1} 1-3@10{1-1 1-2} 1-4@0{1-2} 1-5@20{}";

const RemainsCase kRemainsCases[] = {
    {"AddedParcelCheck", TRemainsPath::Check, false, 0, {kParcelRemain}, kCommitted, true},
    {"AddedParcelRepair", TRemainsPath::Repair, false, 0,
     {kParcelRemain + ". Działka została przeniesiona do archiwum", kRemainsRebuilt}, kCommitted, true},
    {"AddedParcelArchive", TRemainsPath::Archive, false, 0, {}, kCommitted, true},
    {"AddedParcelCheckDamagedIndex", TRemainsPath::Check, true, 0, {kLotIndexDamaged},
     "1-1[1-1 1-2 1-3] 1-2[1-1 1-3 1-4] #50 | 1-1@0{1-1 1-2} 1-2@10{1-1} 1-3@10{1-1 1-2} 1-4@0{1-2} 1-5@20{}", true},
    {"AddedParcelRepairDamagedIndex", TRemainsPath::Repair, true, 0,
     {kLotIndexDamaged + ". Do bazy mogły zostać przyjęte rekordy nieukończonych zmian", kRemainsRebuilt},
     kRevived, true},
    {"AddedParcelArchiveDamagedIndex", TRemainsPath::Archive, true, 0, {},
     "1-1[1-1 1-2 1-3] 1-2[1-1 1-3 1-4] #50 | 1-1@0{1-1 1-2} 1-2@10{1-1} 1-3@10{1-1 1-2} 1-4@0{1-2} 1-5@20{}", false},
    {"PointVersionCheck", TRemainsPath::Check, false, 1, {kPointRemain}, kCommitted, true},
    {"PointVersionRepair", TRemainsPath::Repair, false, 1,
     {kPointRemain + ". Punkt został przeniesiony do archiwum", kRemainsRebuilt}, kCommitted, true},
    {"PointVersionArchive", TRemainsPath::Archive, false, 1, {}, kCommitted, true},
    {"RingOnPointVersionCheck", TRemainsPath::Check, false, 2, {kPointRemain}, kRingOnRemain, true},
    {"RingOnPointVersionRepair", TRemainsPath::Repair, false, 2,
     {kPointRemain + ". Punkt został przeniesiony do archiwum", kRemainsRebuilt}, kCommitted, true},
    {"RingOnPointVersionArchive", TRemainsPath::Archive, false, 2, {}, kCommitted, true},
};

INSTANTIATE_TEST_SUITE_P(Paths, RemainsTest, ::testing::ValuesIn(kRemainsCases),
                         [](const ::testing::TestParamInfo<RemainsCase>& info) { return info.param.Name; });

// Runs Command in a helper on the base in Dir (a change counted or killed
// as basepeer tells); its answer ("eof" when it died).
std::string RunPeerChange(const std::string& Dir, const std::string& Command) {
  BasePeer peer;
  if (peer.Ask("open " + Dir) != "ok 0") return "not opened";
  const std::string answer = peer.Ask(Command);
  if (answer == "eof") peer.Kill();
  return answer;
}

// The base in Dir after a repair (Archive false) or an archive removal of
// a copy of it: what its keys give, the active point (Point) or parcel
// records of Numbers, and whether its check is clean.
std::string RewrittenBase(const std::string& Dir, bool Archive, bool Point, const std::vector<std::string>& Numbers) {
  const std::string copy = Dir + (Archive ? "-archive" : "-repair");
  std::filesystem::copy(Dir, copy, std::filesystem::copy_options::recursive);
  std::vector<std::string> messages;
  TDataBaseNeighbours neighbours;
  neighbours.MessageBox = [&messages](const std::string& Text, const std::string& Caption, unsigned) {
    messages.push_back(Caption + ": " + Text);
    return platform::IDOK;
  };
  TDataBase base(copy, 7, true, true, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat,
                 std::move(neighbours));
  EXPECT_EQ(base.Error, 0);
  const std::string report = copy + "/kontrola.rap";
  if (Archive) {
    EXPECT_TRUE(base.DeleteArchive(0, false));
  } else {
    base.ControlAndRepair(false, true, true, report, false);
  }
  EXPECT_EQ(messages, std::vector<std::string>{});
  int active = 0;
  base.LockFiles(false);
  const std::int32_t recs = FileLen(Point ? base.Points : base.Lots);
  const auto ours = [&Numbers](const std::string& number) {
    return std::find(Numbers.begin(), Numbers.end(), number) != Numbers.end();
  };
  for (std::int32_t rec = 1; rec < recs; ++rec) {
    TPointRecord point;
    TLotRecord lot;
    if (Point ? ReadPointRecord(base.Points, rec, point) && point.Archive == RecordActive && ours(point.Number)
              : ReadLotRecord(base.Lots, rec, lot) && lot.Archive == RecordActive && ours(lot.Number))
      ++active;
  }
  EXPECT_TRUE(base.UnlockFiles(false));
  const bool clean = base.ControlAndRepair(false, false, true, report, false);
  const Bytes lines = ReadBytes(report);
  return RemainsSummary(base) + " / active " + std::to_string(active) + (clean ? ", check clean" : ", check: ") +
         std::string(lines.begin(), lines.end());
}

// A modification killed at each of its writes in turn, in a workstation of
// its own: whatever it left, the repair and the archive removal keep its
// number alive with exactly one active version, the old one or the new one,
// and the base they write passes the check.
struct KilledChangeCase {
  const char* Name;
  const char* Change;  // the helper's command up to the write to die at
  const char* Ring;    // what follows that write in the command
  std::vector<std::string> Numbers;  // the old number and a new one
  bool Point;
};

class KilledChangeTest : public ::testing::TestWithParam<KilledChangeCase> {
 public:
  void SetUp() override { platform::EnsureApplication(); }

  // Runs the change in a helper on the base in Dir, dying at write DieAt
  // (0: none); the answer ("eof" when it died).
  std::string RunChange(const std::string& Dir, std::uint32_t DieAt) {
    return RunPeerChange(Dir, std::string(GetParam().Change) + " " + std::to_string(DieAt) + GetParam().Ring);
  }

  std::string Rewritten(const std::string& Dir, bool Archive) {
    return RewrittenBase(Dir, Archive, GetParam().Point, GetParam().Numbers);
  }

  ScratchFolder dir;
};

TEST_P(KilledChangeTest, RepairAndArchiveRemovalKeepTheNumberWhereverTheChangeDied) {
  const std::string committed = dir / "committed";
  std::filesystem::create_directory(committed);
  MakeCommittedBase(committed);
  const std::string done = dir / "done";
  std::filesystem::copy(committed, done);
  const std::string whole = RunChange(done, 0);
  ASSERT_EQ(whole.rfind("ok 0 ", 0), 0u) << whole;
  const auto writes = static_cast<std::uint32_t>(std::stoul(whole.substr(5)));
  ASSERT_GT(writes, 3u);
  // Both ways the base may come out, after a repair [0] and an archive removal [1].
  std::string oldVersion[2], newVersion[2];
  for (const bool archive : {false, true}) {
    oldVersion[archive] = Rewritten(committed, archive);
    newVersion[archive] = Rewritten(done, archive);
    EXPECT_NE(oldVersion[archive], newVersion[archive]);
    for (const std::string& version : {oldVersion[archive], newVersion[archive]})
      EXPECT_NE(version.find(" / active 1, check clean"), std::string::npos) << version;
  }
  for (std::uint32_t n = 1; n <= writes; ++n) {
    const std::string killed = dir / ("killed-" + std::to_string(n));
    std::filesystem::copy(committed, killed);
    ASSERT_EQ(RunChange(killed, n), "eof") << "write " << n;
    for (const bool archive : {false, true}) {
      const std::string after = Rewritten(killed, archive);
      EXPECT_TRUE(after == oldVersion[archive] || after == newVersion[archive])
          << (archive ? "archive removal" : "repair") << " after a kill at write " << n << " of " << writes << ": "
          << after << "\n old: " << oldVersion[archive] << "\n new: " << newVersion[archive];
    }
  }
}

const KilledChangeCase kKilledChangeCases[] = {
    {"PointOfParcels", "modpt 1-2 11", "", {"1-2"}, true},
    {"PointOfNoParcel", "modpt 1-5 21", "", {"1-5"}, true},
    // A corner more: links taken from the old corners and given to the new.
    {"Parcel", "modlot 1-1 1-1 5", " 1-1 1-2 1-3 1-4 1-1", {"1-1"}, false},
    {"RenumberedParcel", "modlot 1-1 1-7 5", " 1-1 1-2 1-3 1-4 1-1", {"1-1", "1-7"}, false},
};

INSTANTIATE_TEST_SUITE_P(Changes, KilledChangeTest, ::testing::ValuesIn(kKilledChangeCases),
                         [](const ::testing::TestParamInfo<KilledChangeCase>& info) { return info.param.Name; });

// A parcel committed after a point's modification was killed once it had
// archived the old version: the key still gives every workstation the
// archived record, and a writer that takes the record the key names (as
// any workstation sharing the base may) commits a ring naming it. The
// repair and the archive removal keep the parcel with its ring on the
// version kept in place of the archived one, linked from it; the number
// keeps one active version.
struct RingOnArchivedCase {
  const char* Name;
  // A second modification of the point, through the archived record the
  // key still gives, killed after it rewrote the new parcel's ring to its
  // own new version and before anything else.
  bool KilledAgain;
  std::string Checked;  // the check's report of the base before the repair
};

class RingOnArchivedPointTest : public ::testing::TestWithParam<RingOnArchivedCase> {
 public:
  void SetUp() override { platform::EnsureApplication(); }

  // Kills Change (a helper command ending before its write to die at) at
  // each of its writes in turn on copies of From, and answers the copy of
  // the first kill whose base Reached holds of ("" none).
  std::string FirstKillWhere(const std::string& From, const std::string& Change,
                             const std::function<bool(TDataBase&)>& Reached) {
    const std::string whole = From + "-whole";
    std::filesystem::copy(From, whole);
    const std::string answer = RunPeerChange(whole, Change + " 0");
    EXPECT_EQ(answer.rfind("ok 0 ", 0), 0u) << answer;
    if (answer.rfind("ok 0 ", 0) != 0) return {};
    const auto writes = static_cast<std::uint32_t>(std::stoul(answer.substr(5)));
    for (std::uint32_t n = 1; n <= writes; ++n) {
      const std::string killed = From + "-killed-" + std::to_string(n);
      std::filesystem::copy(From, killed);
      EXPECT_EQ(RunPeerChange(killed, Change + " " + std::to_string(n)), "eof") << "write " << n;
      TDataBase base(killed, 7, true, true, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
      EXPECT_EQ(base.Error, 0);
      base.LockFiles(false);
      const bool reached = Reached(base);
      EXPECT_TRUE(base.UnlockFiles(false));
      if (reached) return killed;
    }
    return {};
  }

  ScratchFolder dir;
};

// The point record the key of Number names and its record number (inside
// the caller's transaction); 0 when there is none.
std::int32_t KeyedPoint(TDataBase& Base, const std::string& Number, TPointRecord& Point) {
  std::string key;
  std::int32_t recNo = 0;
  if (!FormatNumberFieldEx(Number, Base.PointFormat, key)) return 0;
  FindKey(Base.PointIndex, recNo, key);
  return DBOk && ReadPointRecord(Base.Points, recNo, Point) ? recNo : 0;
}

// The X of the first corner of the ring of the parcel Number's key names
// (inside the caller's read transaction); NaN when it cannot be read.
double FirstCornerX(TDataBase& Base, const std::string& Number) {
  std::string key;
  std::int32_t recNo = 0;
  TLotRecord lot;
  std::vector<std::uint32_t> ring;
  TPointRecord point;
  if (!FormatNumberField(Number, Base.LotFormat, key)) return std::nan("");
  FindKey(Base.LotIndex, recNo, key);
  if (!DBOk || !ReadLotRecord(Base.Lots, recNo, lot) ||
      ReadRing(Base.RingFile, lot.RingOffset, lot.RingCount, ring) != TRingResult::Ok || ring.empty() ||
      !ReadPointRecord(Base.Points, static_cast<std::int32_t>(ring[0]), point))
    return std::nan("");
  return point.X;
}

TEST_P(RingOnArchivedPointTest, RepairAndArchiveRemovalKeepTheParcelOnTheKeptVersion) {
  const std::string committed = dir / "committed";
  std::filesystem::create_directory(committed);
  MakeCommittedBase(committed);
  // The modification of "1-2" killed at the first write after which its key
  // names the archived old record.
  std::string killed = FirstKillWhere(committed, "modpt 1-2 11", [](TDataBase& Base) {
    TPointRecord point;
    return KeyedPoint(Base, "1-2", point) != 0 && point.Archive == RecordArchived;
  });
  ASSERT_FALSE(killed.empty());
  {
    // Another workstation adds parcel "1-3" over "1-2", "1-5" and "1-3".
    // This one's parcels service refuses the archived record the key gives
    // ("1-2" counts as missing); a writer that takes it writes the parcel
    // as the service would with that record.
    TDataBase base(killed, 8, true, true, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
    ASSERT_EQ(base.Error, 0);
    TLotsService lots(base);
    TLotRecord lot;
    lot.Number = "1-3";
    EXPECT_EQ(lots.AddLot(lot, {"1-2", "1-5", "1-3", "1-2"}, false, nullptr, 0), kLotRingPointMissing);
    TPointRecord point;
    base.LockFiles(false);
    const auto archived = static_cast<std::uint32_t>(KeyedPoint(base, "1-2", point));
    ASSERT_TRUE(base.UnlockFiles(false));
    ASSERT_EQ(archived, 2u);
    EXPECT_GT(PutSmallLot(base, "1-3", {archived, 5, 3, archived}), 0);
    EXPECT_EQ(RemainsSummary(base),
              "1-1[1-1 1-2! 1-3] 1-2[1-1 1-3 1-4] 1-3[1-2! 1-5 1-3] | 1-1@0{1-1 1-2} 1-2@10{1-3} "
              "1-3@10{1-1 1-2 1-3} 1-4@0{1-2} 1-5@20{1-3}");
  }
  if (GetParam().KilledAgain) {
    killed = FirstKillWhere(killed, "modpt 1-2 12", [](TDataBase& Base) { return FirstCornerX(Base, "1-3") == 12; });
    ASSERT_FALSE(killed.empty());
  }
  {
    TDataBase base(killed, 7, true, true, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
    ASSERT_EQ(base.Error, 0);
    const std::string report = dir / "kontrola.rap";
    EXPECT_FALSE(base.ControlAndRepair(false, false, true, report, false));
    const Bytes bytes = ReadBytes(report);
    EXPECT_EQ(platform::Cp1250ToUtf8(std::string(bytes.begin(), bytes.end())), GetParam().Checked);
  }
  const std::string kept =
      "1-1[1-1 1-2 1-3] 1-2[1-1 1-3 1-4] 1-3[1-2 1-5 1-3] | 1-1@0{1-1 1-2} 1-2@11{1-1 1-3} "
      "1-3@10{1-1 1-2 1-3} 1-4@0{1-2} 1-5@20{1-3} / active 1, check clean";
  EXPECT_EQ(RewrittenBase(killed, false, true, {"1-2"}), kept);
  EXPECT_EQ(RewrittenBase(killed, true, true, {"1-2"}), kept);
}

const std::string kArchivedLinked =
    "Punkt archiwalny: 1-2 posiada, mimo że nie powinien, listę powiązań z działkami\r\n";
const RingOnArchivedCase kRingOnArchivedCases[] = {
    {"KilledOnce", false, kArchivedLinked + "Działka: 1-3 ma na liście połączeń archiwalny punkt\r\n"},
    {"KilledAgainAfterTheRing", true,
     kArchivedLinked + "Punkt: 1-2 nie ma klucza w indeksie, pozostałość nieukończonej zmiany\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Kills, RingOnArchivedPointTest, ::testing::ValuesIn(kRingOnArchivedCases),
                         [](const ::testing::TestParamInfo<RingOnArchivedCase>& info) { return info.param.Name; });

}  // namespace
