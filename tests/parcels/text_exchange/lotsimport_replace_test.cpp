// The parcel import's replacement by a primary file: the outer-boundary
// lists toggling shared edges away, their comparison with the leftover edges
// reported, and the whole replacement over a small base: a division, a
// division that splits an outer edge, a merger, an untouched neighbour in
// the secondary file with and without the primary file naming it, an empty
// primary file, a primary parcel the base does not hold, a changed parcel
// the primary file does not name, a primary parcel named twice, and an
// archive that fails half-way.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadastre/group/lotsdb.h"
#include "cadbase/small_base.h"
#include "cadbase/services/lotsservice.h"
#include "common/scratch_folder.h"
#include "parcels/text_exchange/lotsimporter.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"

namespace lotsimport_replace_test {

using platform::Utf8ToCp1250;

// The base of the tests (points 10 apart, 5-1 at (0, 0)):
//
//   5-4 --- 5-3 --- 5-6 --- 5-8 --- 5-10
//    |  11   |  12   |  13   |  14   |
//   5-1 --- 5-2 --- 5-5 --- 5-7 --- 5-9
struct TReplaceBase {
  TReplaceBase() {
    platform::EnsureApplication();
    auto base = MakeSmallBase(Dir.Path(), 7);
    EXPECT_EQ(base->Error, 0);
    const struct {
      const char* Number;
      double X, Y;
    } points[] = {{"5-1", 0, 0},   {"5-2", 10, 0},  {"5-3", 10, 10}, {"5-4", 0, 10},  {"5-5", 20, 0},
                  {"5-6", 20, 10}, {"5-7", 30, 0},  {"5-8", 30, 10}, {"5-9", 40, 0},  {"5-10", 40, 10}};
    for (const auto& p : points) P[p.Number] = PutSmallPoint(*base, p.Number, p.X, p.Y);
    PutSmallLot(*base, "11", Ring({"5-1", "5-2", "5-3", "5-4", "5-1"}));
    PutSmallLot(*base, "12", Ring({"5-2", "5-5", "5-6", "5-3", "5-2"}));
    PutSmallLot(*base, "13", Ring({"5-5", "5-7", "5-8", "5-6", "5-5"}));
    PutSmallLot(*base, "14", Ring({"5-7", "5-9", "5-10", "5-8", "5-7"}));
    Group = std::make_unique<TLotsDB>(std::move(base), kLotsMain, "", "ID", View, Config, "Główna baza", "");
  }

  std::vector<std::uint32_t> Ring(const std::vector<std::string>& Numbers) const {
    std::vector<std::uint32_t> ring;
    for (const std::string& n : Numbers) ring.push_back(static_cast<std::uint32_t>(P.at(n)));
    return ring;
  }
  bool Stored(const std::string& Number) const { return Group->LotsService().FindLot(Number) > 0; }

  ScratchFolder Dir;
  TConfig Config;
  TFakeLotsView View;
  std::map<std::string, std::int32_t> P;
  std::unique_ptr<TLotsDB> Group;
};

// A parcel block: the number, the inner point, the ring count and one line
// per ring entry (a number alone stands for the stored point).
std::string Block(const std::string& Number, const std::string& Inner, const std::vector<std::string>& Ring) {
  std::string block = Number + "\r\n" + Inner + "\r\n" + std::to_string(Ring.size()) + "\r\n";
  for (const std::string& line : Ring) block += line + "\r\n";
  return block;
}

// Parcel 12 divided along 5-2 / 5-6.
const std::string kDivided = Block("12/1", "17 3", {"5-2", "5-5", "5-6", "5-2"}) +
                             Block("12/2", "13 7", {"5-2", "5-6", "5-3", "5-2"});
// Parcel 12 divided along a new point 5-11 on its edge 5-2 / 5-5 and 5-6.
const std::string kSplitEdge = Block("12/1", "13 5", {"5-2", "5-11 15 0", "5-6", "5-3", "5-2"}) +
                               Block("12/2", "18 3", {"5-11 15 0", "5-5", "5-6", "5-11 15 0"});
const std::string k11 = Block("11", "5 5", {"5-1", "5-2", "5-3", "5-4", "5-1"});
const std::string k12 = Block("12", "15 5", {"5-2", "5-5", "5-6", "5-3", "5-2"});
const std::string k13 = Block("13", "25 5", {"5-5", "5-7", "5-8", "5-6", "5-5"});
const std::string k14 = Block("14", "35 5", {"5-7", "5-9", "5-10", "5-8", "5-7"});

std::string Report(const std::vector<std::string>& Lines) {
  std::string text;
  for (const std::string& line : Lines) text += line + "\r\n";
  return Utf8ToCp1250(text);
}

class LotsImportReplaceTest : public ::testing::Test {
 protected:
  struct TOutcome {
    // Which stages answered true; the first false ends the run, as in the
    // command.
    bool Run = false, Perimeters = false, Locks = false, Archived = false;
    std::vector<std::string> ArchivedList;
    bool ChangedInPart = false;
    std::int32_t State = 0;
    std::string Report;  // as stored; empty when the importer deleted it
  };

  // The check pass, the replacement check, the remaining lock tests and the
  // archiving over the two files (no primary file: nullopt); Inspect sees
  // the importer before its temporary files go.
  TOutcome Replace(const std::string& Secondary, const std::optional<std::string>& Primary,
                   const std::function<void(TLotsImporter&)>& Inspect = {}) {
    TLotsImportOptions o;
    o.SecondaryName = files.Put("wtorny.txt", Secondary);
    o.PrimaryName = Primary ? files.Put("pierwotny.txt", *Primary) : std::string();
    o.ReportName = files / "raport.rap";
    TOutcome out;
    {
      TLotsImporter importer(o, *base.Group);
      EXPECT_EQ(importer.ErrorState(), kLotsImportOk);
      out.Run = importer.Run();
      out.Perimeters = out.Run && importer.CheckPerimeters();
      out.Locks = out.Perimeters && importer.CheckRemainingLocks();
      if (out.Locks) {
        out.Archived = importer.ArchiveReplacedLots();
      }
      if (Inspect) Inspect(importer);
      out.ArchivedList = importer.PartialChanges.Archived;
      out.ChangedInPart = importer.ChangedInPart;
      out.State = importer.ErrorState();
      EXPECT_TRUE(importer.FreeTempFiles());
    }
    out.Report = ScratchFolder::Get(files / "raport.rap");
    return out;
  }

  TReplaceBase base;
  ScratchFolder files;
};

// --- The boundary lists ------------------------------------------------------------------

TEST_F(LotsImportReplaceTest, RingEdgesToggleSharedEdgesAway) {
  const auto ring = [](const std::vector<std::string>& Numbers) {
    std::vector<TRingEntry> entries;
    for (const std::string& n : Numbers) entries.push_back(TRingEntry{.Number = n});
    return entries;
  };
  const auto edges = [](const std::vector<TRingElem>& List) {
    std::vector<std::string> out;
    for (const TRingElem& e : List) out.push_back(e.First + "_" + e.Second);
    return out;
  };
  TLotsImportOptions o;
  o.SecondaryName = files.Put("wtorny.txt", kDivided);
  o.ReportName = files / "raport.rap";
  TLotsImporter importer(o, *base.Group);
  std::vector<TRingElem> list;

  importer.AddRingEdges(list, ring({"a", "b", "c", "d", "a"}));
  EXPECT_EQ(edges(list), (std::vector<std::string>{"a_b", "b_c", "c_d", "d_a"}));
  // The neighbour shares b-c, run the other way: it goes, the list's last
  // edge taking its place.
  importer.AddRingEdges(list, ring({"b", "e", "f", "c", "b"}));
  EXPECT_EQ(edges(list), (std::vector<std::string>{"a_b", "f_c", "c_d", "d_a", "b_e", "e_f"}));
  // The same two rings again, either way round, leave nothing.
  importer.AddRingEdges(list, ring({"a", "d", "c", "b", "a"}));
  importer.AddRingEdges(list, ring({"b", "e", "f", "c", "b"}));
  EXPECT_TRUE(list.empty()) << testing::PrintToString(edges(list));
  // A ring of one entry or none has no edge.
  importer.AddRingEdges(list, ring({"a"}));
  importer.AddRingEdges(list, {});
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(importer.ErrorState(), kLotsImportOk);
}

TEST_F(LotsImportReplaceTest, PerimetersCompareEdgesInAnyOrderAndReportTheLeftovers) {
  struct Case {
    const char* name;
    std::vector<TRingElem> secondary, primary;
    bool equal;
    std::vector<std::string> report;
  };
  const Case cases[] = {
      {"equal in another order and direction",
       {{"a", "b"}, {"b", "c"}, {"c", "a"}},
       {{"a", "c"}, {"c", "b"}, {"b", "a"}},
       true,
       {}},
      {"an edge moved into a freed place is examined there",
       {{"a", "b"}, {"x", "y"}, {"c", "d"}},
       {{"d", "c"}, {"b", "a"}},
       false,
       {"Niezgodne obwodnice", "Obwodnica pliku wtórnego:", "x_y"}},
      {"a split edge",
       {{"a", "m"}, {"m", "b"}, {"b", "c"}},
       {{"c", "b"}, {"a", "b"}},
       false,
       {"Niezgodne obwodnice", "Obwodnica pliku wtórnego:", "a_m", "m_b", "Obwodnica pliku aktualnego:", "a_b"}},
      {"only the stored boundary left",
       {},
       {{"5-1", "5-2"}},
       false,
       {"Niezgodne obwodnice", "Obwodnica pliku aktualnego:", "5-1_5-2"}},
      {"both empty", {}, {}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLotsImportOptions o;
    o.SecondaryName = files.Put("wtorny.txt", kDivided);
    o.ReportName = files / "raport.rap";
    {
      TLotsImporter importer(o, *base.Group);
      importer.SecondaryPerimeter = c.secondary;
      importer.PrimaryPerimeter = c.primary;
      EXPECT_EQ(importer.ComparePerimeters(), c.equal);
      EXPECT_EQ(importer.ErrorState(), c.equal ? kLotsImportOk : kLotsImportErrors);
      EXPECT_TRUE(importer.FreeTempFiles());
    }
    EXPECT_EQ(ScratchFolder::Get(files / "raport.rap"), Report(c.report));
  }
}

// --- The replacement over a base -----------------------------------------------------------

TEST_F(LotsImportReplaceTest, DivisionAlongExistingPointsArchivesTheDividedParcel) {
  const TOutcome out = Replace(kDivided, k12);
  EXPECT_TRUE(out.Run);
  EXPECT_TRUE(out.Perimeters);
  EXPECT_TRUE(out.Locks);
  EXPECT_TRUE(out.Archived);
  EXPECT_EQ(out.ArchivedList, (std::vector<std::string>{"12"}));
  EXPECT_FALSE(out.ChangedInPart);
  EXPECT_EQ(out.State, kLotsImportOk);
  EXPECT_EQ(out.Report, "");
  EXPECT_FALSE(base.Stored("12"));
  EXPECT_TRUE(base.Stored("11"));
  EXPECT_TRUE(base.Stored("13"));
}

TEST_F(LotsImportReplaceTest, NewPointOnTheOuterBoundaryMakesThePerimetersDiffer) {
  const TOutcome out = Replace(kSplitEdge, k12);
  EXPECT_TRUE(out.Run);
  EXPECT_FALSE(out.Perimeters);
  EXPECT_TRUE(out.ArchivedList.empty());
  EXPECT_EQ(out.State, kLotsImportErrors);
  EXPECT_EQ(out.Report, Report({"Niezgodne obwodnice", "Obwodnica pliku wtórnego:", "5-2_5-11", "5-11_5-5",
                                "Obwodnica pliku aktualnego:", "5-2_5-5"}));
  EXPECT_TRUE(base.Stored("12")) << "nothing archived";
}

TEST_F(LotsImportReplaceTest, MergerArchivesBothParcels) {
  // 13 takes the outer ring of 13 and 14.
  const std::string merged = Block("13", "30 5", {"5-5", "5-7", "5-9", "5-10", "5-8", "5-6", "5-5"});
  const TOutcome out = Replace(merged, k13 + k14);
  EXPECT_TRUE(out.Archived);
  EXPECT_EQ(out.ArchivedList, (std::vector<std::string>{"13", "14"}));
  EXPECT_EQ(out.Report, "");
  EXPECT_FALSE(base.Stored("13"));
  EXPECT_FALSE(base.Stored("14"));
  EXPECT_TRUE(base.Stored("12"));
}

TEST_F(LotsImportReplaceTest, UntouchedNeighbourStaysOnlyWhenThePrimaryFileNamesIt) {
  // In the secondary file alone, its boundary has no match.
  const TOutcome alone = Replace(kDivided + k11, k12);
  EXPECT_FALSE(alone.Perimeters);
  EXPECT_EQ(alone.Report, Report({"Niezgodne obwodnice", "Obwodnica pliku wtórnego:", "5-4_5-1", "5-3_5-4",
                                  "5-1_5-2", "Obwodnica pliku aktualnego:", "5-3_5-2"}));
  EXPECT_TRUE(base.Stored("12"));

  // Named in both: kept (status 1), only 12 archived.
  std::optional<TTempLotRecord> kept;
  const TOutcome both = Replace(kDivided + k11, k12 + k11, [&](TLotsImporter& importer) {
    TTempLotRecord lot;
    bool error = false;
    if (importer.Temp.FindLot(TImportSide::Primary, "11", lot, error)) kept = lot;
    EXPECT_FALSE(error);
  });
  EXPECT_TRUE(both.Archived);
  EXPECT_EQ(both.ArchivedList, (std::vector<std::string>{"12"}));
  EXPECT_EQ(both.Report, "");
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->Status, 1);
  EXPECT_TRUE(base.Stored("11"));
  EXPECT_FALSE(base.Stored("12"));
}

TEST_F(LotsImportReplaceTest, RefusedReplacementsArchiveNothing) {
  struct Case {
    const char* name;
    std::string secondary, primary;
    std::vector<std::string> report;
  };
  const Case cases[] = {
      {"an empty primary file",
       kDivided,
       "",
       {"Niezgodne obwodnice", "Obwodnica pliku wtórnego:", "5-2_5-5", "5-5_5-6", "5-6_5-3", "5-3_5-2"}},
      {"a primary parcel the base does not hold",
       kDivided,
       k12 + Block("15", "15 5", {"5-2", "5-5", "5-6", "5-3", "5-2"}),
       {"Błąd w pliku wejściowym. Działki 15 aktualnie brak w bazie."}},
      {"a changed parcel the primary file does not name",
       kDivided + Block("13", "25 5", {"5-7", "5-8", "5-6", "5-5", "5-7"}),
       k12,
       {"Niezgodny łańcuch opisu: 13"}},
      {"a parcel the primary file names twice counts once",
       k11,
       k12 + k12 + k11,
       {"Niezgodne obwodnice", "Obwodnica pliku wtórnego:", "5-2_5-3", "Obwodnica pliku aktualnego:", "5-2_5-5",
        "5-5_5-6", "5-6_5-3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TOutcome out = Replace(c.secondary, c.primary);
    EXPECT_TRUE(out.Run);
    EXPECT_FALSE(out.Perimeters);
    EXPECT_FALSE(out.Archived);
    EXPECT_TRUE(out.ArchivedList.empty());
    EXPECT_EQ(out.State, kLotsImportErrors);
    EXPECT_EQ(out.Report, Report(c.report));
    for (const char* n : {"11", "12", "13", "14"}) EXPECT_TRUE(base.Stored(n)) << n;
  }
}

TEST_F(LotsImportReplaceTest, NoPrimaryFilePassesAndArchivesNothing) {
  const TOutcome out = Replace(kDivided, std::nullopt);
  EXPECT_TRUE(out.Perimeters);
  EXPECT_TRUE(out.Archived);
  EXPECT_TRUE(out.ArchivedList.empty());
  EXPECT_TRUE(base.Stored("12"));
}

// The archiving over a primary temporary file of 12 and 13 to replace and 11
// kept, failing at each write of the parcel file in turn: it stops at the
// failure, the report names the parcel and those archived before it, which
// the importer keeps for the command; a kept parcel is never archived.
TEST_F(LotsImportReplaceTest, FailedArchiveStopsAndReportsWhatWasArchived) {
  bool firstFailed = false, secondFailed = false;
  bool struck = true;
  for (std::uint32_t nth = 1; struck && nth < 40; ++nth) {
    SCOPED_TRACE("write " + std::to_string(nth));
    TReplaceBase fresh;
    TLotsImportOptions o;
    o.SecondaryName = files.Put("wtorny.txt", kDivided);
    o.PrimaryName = files.Put("pierwotny.txt", k12 + k11 + k13);
    o.ReportName = files / "raport.rap";
    bool archived = false;
    std::vector<std::string> list;
    bool changedInPart = false;
    {
      TLotsImporter importer(o, *fresh.Group);
      ASSERT_TRUE(importer.Temp.Create(true));
      for (const TTempLotRecord& lot : {TTempLotRecord{"12", 5, 0}, TTempLotRecord{"11", 5, 1},
                                        TTempLotRecord{"13", 5, 0}})
        ASSERT_TRUE(importer.Temp.AppendLot(TImportSide::Primary, lot));
      {
        platform::FaultScope fault({platform::FaultOp::Write, nth, false, "Dzialki"});
        archived = importer.ArchiveReplacedLots();
        struck = platform::FaultStruck();
      }
      list = importer.PartialChanges.Archived;
      changedInPart = importer.ChangedInPart;
      EXPECT_EQ(importer.ErrorState(), struck ? kLotsImportErrors : kLotsImportOk);
      EXPECT_TRUE(importer.FreeTempFiles());
    }
    const std::string report = ScratchFolder::Get(files / "raport.rap");
    EXPECT_TRUE(fresh.Stored("11"));
    if (!struck) {
      EXPECT_TRUE(archived);
      EXPECT_EQ(list, (std::vector<std::string>{"12", "13"}));
      EXPECT_FALSE(changedInPart);
      EXPECT_EQ(report, "");
      EXPECT_FALSE(fresh.Stored("12"));
      EXPECT_FALSE(fresh.Stored("13"));
      break;
    }
    EXPECT_FALSE(archived);
    ASSERT_LE(list.size(), 1u);
    EXPECT_EQ(changedInPart, !list.empty());
    if (list.empty()) {
      firstFailed = true;
      EXPECT_EQ(report, Report({"Nie można przenieść do archiwum działki 12 (Nieudana operacja dyskowa)",
                                "  Import przerwany."}));
      EXPECT_TRUE(fresh.Stored("13")) << "nothing after the failure";
    } else {
      secondFailed = true;
      EXPECT_EQ(list, (std::vector<std::string>{"12"}));
      EXPECT_EQ(report, Report({"Nie można przenieść do archiwum działki 13 (Nieudana operacja dyskowa)",
                                "  Import przerwany.", "Działki przeniesione do archiwum przed błędem:", "  12"}));
      EXPECT_FALSE(fresh.Stored("12"));
    }
  }
  EXPECT_FALSE(struck) << "the archiving never went through";
  EXPECT_TRUE(firstFailed) << "no fault struck the first parcel";
  EXPECT_TRUE(secondFailed) << "no fault struck the second parcel";
}

}  // namespace lotsimport_replace_test
