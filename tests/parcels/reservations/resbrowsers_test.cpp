// The reservation browsers over a base's reservation store: the empty
// store, jobs added in key order and a duplicate refused, the reservation
// of one number and of runs (from a number, from a pattern, from running
// number 0, a negative count, a run overflowing its field that still counts
// what it reserved), the delete of a job with its points (all records and
// keys gone, the suspension ended), the edit keeping the points and putting
// the old key back after a failed write, one point deleted, the list of all
// points and its search, the job record locked exactly while its points
// window is open; and with a second workstation (the helper program
// resbrowserpeer): a job it holds is neither opened, edited nor deleted,
// its runs beside our delete and add leave the three indexes holding
// exactly the live records, and its reserved number is refused by our point
// add.
#include "parcels/reservations/resbrowsers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cadastre/windows/pointwnd.h"
#include "cadastre/windows/typed_point.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/small_base.h"
#include "common/fail.h"
#include "common/peer_process.h"
#include "common/scratch_folder.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "ui/viewer.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace resbrowsers_test {

using namespace platform;

constexpr unsigned kStop = MB_OK | MB_ICONERROR;

// A grid of Cols columns, a title row and ten data rows.
std::unique_ptr<TViewer> Grid(int Cols) {
  auto grid = std::make_unique<TViewer>();
  grid->SetColCount(Cols);
  grid->SetRowCount(11);
  grid->SetFixedRows(1);
  return grid;
}

std::vector<std::string> Column(const TViewer& Grid, int Col) {
  std::vector<std::string> cells;
  for (int r = 1; r < Grid.RowCount(); ++r)
    if (!Grid.Cells(Col, r).empty()) cells.push_back(Grid.Cells(Col, r));
  return cells;
}

bool Select(TViewer& Grid, int Col, const std::string& Text) {
  for (int r = 1; r < Grid.RowCount(); ++r)
    if (Grid.Cells(Col, r) == Text) {
      Grid.UserSelectCell(0, r);
      return true;
    }
  return false;
}

TResJobRecord Job(const std::string& Sek, std::uint16_t Nr, std::uint16_t Year, std::uint16_t Lp,
                  const std::string& Description = {}) {
  TResJobRecord job;
  job.Sek = TReservationStore::SekField(Sek);
  job.Nr = Nr;
  job.Year = Year;
  job.Lp = Lp;
  job.Description = Description;
  return job;
}

class ResBrowsersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    base = MakeSmallBase(dir.Path(), 7, false);
    ASSERT_EQ(base->Error, 0);
    store = OpenStore(*base);
    ASSERT_TRUE(store->IsOpen());
  }

  static std::unique_ptr<TReservationStore> OpenStore(TDataBase& Base) {
    auto s = std::make_unique<TReservationStore>(
        Base.Directory, Base, true, false, [](const std::string&, const std::string&, unsigned) { return IDYES; });
    s->OpenFiles(true);
    return s;
  }

  std::unique_ptr<TResKERGBrowserManager> Jobs(TViewer& G) {
    return std::make_unique<TResKERGBrowserManager>(&G, *store, [this] { ++suspensionEnded; }, 1, nullptr);
  }

  // Adds a job through the jobs browser; its record number (0: not added).
  std::int32_t AddJob(const TResJobRecord& J) {
    auto g = Grid(3);
    auto m = Jobs(*g);
    m->Dialogs.EditJob = [&](TResJobRecord& Edited, const std::string& Caption, const THalmeraLibrary*) {
      EXPECT_EQ(Caption, "");
      Edited = J;
      return true;
    };
    m->AddRecords();
    return JobRecNo(J);
  }

  std::int32_t JobRecNo(const TResJobRecord& J) {
    std::string key = TReservationStore::JobKey(J);
    std::int32_t recNo = 0;
    FindKey(store->JobIndex(), recNo, key);
    return DBOk && DBErrorCode == 0 ? recNo : 0;
  }

  TResJobRecord ReadJob(std::int32_t RecNo) {
    TResJobImage image{};
    GetRec(store->JobFile(), RecNo, image.data());
    TResJobRecord job;
    DecodeResJobRecord(image.data(), job);
    return job;
  }

  // Reserves through the points browser of the job; the counts told.
  std::vector<int> Reserve(std::int32_t JobRec, const std::string& Number, std::int32_t Count) {
    auto g = Grid(1);
    std::vector<int> told;
    TResPointKERGBrowserManager m(g.get(), *store, [&](std::uint16_t C) { told.push_back(C); }, JobRec, 1);
    m.Dialogs.AskPoints = [&](const TNumberFormat&, std::string& N, std::int32_t& C) {
      N = Number;
      C = Count;
      return true;
    };
    m.AddRecords();
    return told;
  }

  // The numbers of the job's points in the order of RezKP.idx.
  std::vector<std::string> JobPoints(std::int32_t JobRec) {
    std::vector<std::string> numbers;
    std::string key = TReservationStore::FirstJobPointKey(static_cast<std::uint32_t>(JobRec));
    std::int32_t recNo = 0;
    SearchKey(store->JobPointIndex(), recNo, key);
    while (DBOk && DBErrorCode == 0) {
      TResPointImage image{};
      GetRec(store->PointFile(), recNo, image.data());
      TResPointRecord point;
      DecodeResPointRecord(image.data(), point);
      if (point.Job != static_cast<std::uint32_t>(JobRec)) break;
      numbers.push_back(point.PointNumber);
      NextKey(store->JobPointIndex(), recNo, key);
    }
    return numbers;
  }

  // Every key of an index with its record number.
  static std::map<std::string, std::int32_t> Keys(TIndexFile& Index) {
    std::map<std::string, std::int32_t> keys;
    std::string key(1, '\0');
    std::int32_t recNo = 0;
    SearchKey(Index, recNo, key);
    while (DBOk && DBErrorCode == 0 && keys.size() < 100000) {
      keys[key] = recNo;
      NextKey(Index, recNo, key);
    }
    return keys;
  }

  // The live records of a data file by record number.
  template <std::size_t N>
  static std::map<std::int32_t, std::array<std::uint8_t, N>> Live(TDataFile& File) {
    std::map<std::int32_t, std::array<std::uint8_t, N>> live;
    LockDataFile(File, true, false);
    for (std::int32_t r = 1; r < File.RecCount; ++r) {
      std::array<std::uint8_t, N> image{};
      GetRec(File, r, image.data());
      if (image[0] != DBRecDeleted) live[r] = image;
    }
    LockDataFile(File, false, false);
    return live;
  }

  // The three indexes hold exactly the keys of the live records.
  void ExpectIndexesMatchRecords() {
    const auto jobs = Live<kResJobRecSize>(store->JobFile());
    const auto points = Live<kResPointRecSize>(store->PointFile());
    std::map<std::string, std::int32_t> jobKeys, jobPointKeys, pointKeys;
    for (const auto& [r, image] : jobs) {
      TResJobRecord job;
      DecodeResJobRecord(image.data(), job);
      jobKeys[TReservationStore::JobKey(job)] = r;
    }
    for (const auto& [r, image] : points) {
      TResPointRecord point;
      DecodeResPointRecord(image.data(), point);
      std::string field;
      ASSERT_TRUE(store->PointKeyField(point.PointNumber, field));
      EXPECT_TRUE(jobs.count(static_cast<std::int32_t>(point.Job))) << point.PointNumber << " of a deleted job";
      jobPointKeys[TReservationStore::JobPointKey(point.Job, field)] = r;
      pointKeys[field] = r;
    }
    EXPECT_EQ(Keys(store->JobIndex()), jobKeys);
    EXPECT_EQ(Keys(store->JobPointIndex()), jobPointKeys);
    EXPECT_EQ(Keys(store->PointIndex()), pointKeys);
    EXPECT_EQ(CheckInvariants(store->JobIndex()), "");
    EXPECT_EQ(CheckInvariants(store->JobPointIndex()), "");
    EXPECT_EQ(CheckInvariants(store->PointIndex()), "");
  }

  ScratchFolder dir;
  std::unique_ptr<TDataBase> base;
  std::unique_ptr<TReservationStore> store;
  int suspensionEnded = 0;
};

// An empty store: only the titles, and every move, search and command of
// the three browsers finds nothing.
TEST_F(ResBrowsersTest, EmptyStoreShowsOnlyTheTitles) {
  auto g = Grid(3);
  auto m = Jobs(*g);
  EXPECT_EQ((std::vector<std::string>{g->Cells(0, 0), g->Cells(1, 0), g->Cells(2, 0)}),
            (std::vector<std::string>{"Numer KERG", "Il. pkt.", "Uwagi"}));
  EXPECT_EQ(m->LastFilledRow(), 0);
  EXPECT_TRUE(Column(*g, 0).empty());
  m->Last();
  m->First();
  EXPECT_EQ(m->LastFilledRow(), 0);
  EXPECT_EQ(m->FindAndShow(), nullptr);
  TScriptedResponder responder(Fail);
  m->Dialogs.FindJob = [](TResJobRecord& J) {
    J = Job("AB", 1, 2001, 1);
    return true;
  };
  responder.AnswerMessageBox(IDOK);
  m->Find();
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Elementu nie znaleziono");

  auto pg = Grid(1);
  TResPointKERGBrowserManager points(pg.get(), *store, {}, 1, 1);
  EXPECT_EQ(pg->Cells(0, 0), "Numer punktu");
  EXPECT_EQ(points.LastFilledRow(), 0);
  auto ag = Grid(3);
  TResPointsBrowserManager all(ag.get(), *store, 1);
  EXPECT_EQ((std::vector<std::string>{ag->Cells(0, 0), ag->Cells(1, 0), ag->Cells(2, 0)}),
            (std::vector<std::string>{"Numer punktu", "Numer KERG", "Uwagi"}));
  all.Last();
  EXPECT_EQ(all.LastFilledRow(), 0);
}

// Jobs list in key order (prefix, year, number, sequence); a second job
// with the same KERG number is refused and nothing is written.
TEST_F(ResBrowsersTest, JobsInKeyOrderAndADuplicateRefused) {
  ASSERT_GT(AddJob(Job("AB", 1, 2002, 1, "druga")), 0);
  ASSERT_GT(AddJob(Job("AB", 12, 2001, 3, "pierwsza")), 0);
  ASSERT_GT(AddJob(Job("Z", 5, 1999, 1)), 0);
  auto g = Grid(3);
  auto m = Jobs(*g);
  // The prefix as stored is right-aligned: a shorter one sorts first.
  EXPECT_EQ(Column(*g, 0), (std::vector<std::string>{"   Z-   5/1999   1", "  AB-  12/2001   3", "  AB-   1/2002   1"}));
  EXPECT_EQ(Column(*g, 1), (std::vector<std::string>{"0", "0", "0"}));
  EXPECT_EQ(g->Cells(2, 2), "pierwsza");

  TScriptedResponder responder(Fail);
  m->Dialogs.EditJob = [](TResJobRecord& J, const std::string&, const THalmeraLibrary*) {
    J = Job("AB", 1, 2002, 1, "znowu");
    return true;
  };
  responder.AnswerMessageBox(IDOK);
  m->AddRecords();
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Taka rezerwacja już istnieje");
  EXPECT_EQ(responder.Shown()[0].caption, "");
  EXPECT_EQ(responder.Shown()[0].flags, kStop);
  EXPECT_EQ(Live<kResJobRecSize>(store->JobFile()).size(), 3u);
  ExpectIndexesMatchRecords();
}

// Reserving: one number, runs from a number and from a pattern, running
// number 0 and a negative count. Each case on a job of its own.
TEST_F(ResBrowsersTest, ReservingNumbersAndRuns) {
  PutSmallPoint(*base, "3-5", 1, 1);
  PutSmallPoint(*base, "1-11", 2, 2);
  PutSmallPoint(*base, "12-41", 3, 3);
  PutSmallPoint(*base, "12-7", 4, 4);
  const struct {
    const char* name;
    const char* number;
    std::int32_t count;
    std::vector<std::string> reserved;
    const char* message;
  } cases[] = {
      {"one free number", "3-6", 0, {"3-6"}, nullptr},
      {"one number that is a point", "3-5", 0, {}, "Ten punkt istnieje lub jest już zarezerwowany"},
      {"one number already reserved", "3-6", 0, {}, "Ten punkt istnieje lub jest już zarezerwowany"},
      {"five from 10 with 11 a point", "1-10", 5, {"1-10", "1-12", "1-13", "1-14", "1-15"}, nullptr},
      {"a pattern after the highest 41", "12-?", 2, {"12-42", "12-43"}, nullptr},
      {"running number 0 starts at 1", "4-0", 3, {"4-1", "4-2", "4-3"}, nullptr},
      {"a run skips reserved numbers", "1-9", 3, {"1-9", "1-16", "1-17"}, nullptr},
      {"a negative count", "5-1", -1, {}, nullptr},
      {"a pattern with the count 0", "12-?", 0, {}, nullptr},
  };
  std::uint16_t nr = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t job = AddJob(Job("R", nr++, 2020, 1));
    ASSERT_GT(job, 0);
    TScriptedResponder responder(Fail);
    if (c.message != nullptr) responder.AnswerMessageBox(IDOK);
    const std::vector<int> told = Reserve(job, c.number, c.count);
    if (c.message != nullptr) {
      ASSERT_EQ(responder.Shown().size(), 1u);
      EXPECT_EQ(responder.Shown()[0].text, c.message);
      EXPECT_EQ(responder.Shown()[0].caption, "");
      EXPECT_EQ(responder.Shown()[0].flags, kStop);
    } else {
      EXPECT_TRUE(responder.Shown().empty());
    }
    EXPECT_EQ(JobPoints(job), c.reserved);
    EXPECT_EQ(ReadJob(job).PointCount, c.reserved.size());
    if (c.reserved.empty()) {
      EXPECT_TRUE(told.empty());
    } else {
      EXPECT_EQ(told, std::vector<int>{static_cast<int>(c.reserved.size())});
    }
  }
  ExpectIndexesMatchRecords();
}

// A run that passes the width of the running number ends with the message,
// keeps what it reserved, and counts it (the count stays equal to the
// job's points); the grid starts at the first number reserved.
TEST_F(ResBrowsersTest, RunOverflowingItsFieldKeepsTheCount) {
  const std::int32_t job = AddJob(Job("W", 1, 2020, 1));
  ASSERT_GT(job, 0);
  ASSERT_EQ(Reserve(job, "2-999997", 0), std::vector<int>{1});
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  const std::vector<int> told = Reserve(job, "2-999997", 5);
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Generowany numer punktu przekroczył górny zakres");
  EXPECT_EQ(JobPoints(job), (std::vector<std::string>{"2-999997", "2-999998", "2-999999"}));
  EXPECT_EQ(told, std::vector<int>{3});
  EXPECT_EQ(ReadJob(job).PointCount, 3);
  ExpectIndexesMatchRecords();
}

// A write that fails in the middle of a run ends it with the message; the
// numbers reserved before it stay, counted, and every index names only
// records in the file.
TEST_F(ResBrowsersTest, FailedWriteEndsARunConsistently) {
  const std::int32_t job = AddJob(Job("X", 1, 2020, 1));
  ASSERT_GT(job, 0);
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  {
    FaultScope fault(FaultPlan{FaultOp::Write, 3, false, "RezPunkt.dat"});
    Reserve(job, "19-1", 5);
    EXPECT_TRUE(FaultStruck());
  }
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Błąd podczas zapisu na dysk");
  const std::vector<std::string> reserved = JobPoints(job);
  EXPECT_LT(reserved.size(), 5u);
  EXPECT_EQ(ReadJob(job).PointCount, reserved.size());
  ExpectIndexesMatchRecords();
}

// Deleting a job of 300 points removes its records and their 600 keys and
// then the job, after the question; the points of the next job stay.
TEST_F(ResBrowsersTest, DeletingAJobRemovesAllItsPoints) {
  const std::int32_t big = AddJob(Job("D", 1, 2020, 1));
  const std::int32_t next = AddJob(Job("D", 2, 2020, 1));
  ASSERT_GT(big, 0);
  ASSERT_GT(next, 0);
  ASSERT_EQ(Reserve(big, "6-1", 300), std::vector<int>{300});
  ASSERT_EQ(Reserve(next, "6-1", 2), std::vector<int>{2});
  ASSERT_EQ(Keys(store->PointIndex()).size(), 302u);

  auto g = Grid(3);
  auto m = Jobs(*g);
  ASSERT_TRUE(Select(*g, 0, TReservationStore::FormatKERG(Job("D", 1, 2020, 1))));
  {
    // "Nie": nothing goes.
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDNO);
    m->DeleteCurrent();
    EXPECT_EQ(Keys(store->PointIndex()).size(), 302u);
  }
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDYES);
  m->DeleteCurrent();
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Usunąć rezerwację ?");
  EXPECT_EQ(responder.Shown()[0].caption, "");
  EXPECT_EQ(responder.Shown()[0].flags, static_cast<unsigned>(MB_YESNO));
  EXPECT_EQ(JobRecNo(Job("D", 1, 2020, 1)), 0);
  EXPECT_EQ(Live<kResJobRecSize>(store->JobFile()).size(), 1u);
  EXPECT_EQ(Live<kResPointRecSize>(store->PointFile()).size(), 2u);
  EXPECT_EQ(Keys(store->JobPointIndex()).size(), 2u);
  EXPECT_EQ(Keys(store->PointIndex()).size(), 2u);
  EXPECT_EQ(JobPoints(next), (std::vector<std::string>{"6-301", "6-302"}));
  EXPECT_EQ(Column(*g, 0), std::vector<std::string>{TReservationStore::FormatKERG(Job("D", 2, 2020, 1))});
  EXPECT_EQ(suspensionEnded, 0);
  ExpectIndexesMatchRecords();
}

// Deleting the suspended job ends the suspension and tells the window;
// without the question when confirmation is off.
TEST_F(ResBrowsersTest, DeletingTheSuspendedJobEndsTheSuspension) {
  const TResJobRecord j = Job("S", 1, 2020, 1);
  const std::int32_t job = AddJob(j);
  ASSERT_GT(job, 0);
  ASSERT_EQ(Reserve(job, "8-1", 0), std::vector<int>{1});
  ASSERT_TRUE(store->ToggleSuspension(j));
  ASSERT_EQ(store->SuspendedJob(), job);
  std::string key;
  ASSERT_TRUE(store->PointKeyField("8-1", key));
  EXPECT_FALSE(store->IsReservedForOther(key, false));

  auto g = Grid(3);
  auto m = Jobs(*g);
  m->Confirm = false;
  TScriptedResponder responder(Fail);
  m->DeleteCurrent();
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_EQ(store->SuspendedJob(), 0);
  EXPECT_EQ(suspensionEnded, 1);
  EXPECT_TRUE(store->IsNumberAvailable(key));
}

// Editing: the description alone (no duplicate test), a number another job
// has (refused), a new number (the points stay with the job), and a write
// of the job record that fails (the old key is put back, nothing changed).
TEST_F(ResBrowsersTest, EditingAJob) {
  const std::int32_t a = AddJob(Job("E", 1, 2020, 1, "stara"));
  ASSERT_GT(AddJob(Job("E", 2, 2020, 1)), 0);
  ASSERT_EQ(Reserve(a, "9-1", 2), std::vector<int>{2});
  auto g = Grid(3);
  auto m = Jobs(*g);
  auto editTo = [&](TResJobRecord To) {
    m->Dialogs.EditJob = [To](TResJobRecord& J, const std::string& Caption, const THalmeraLibrary*) {
      EXPECT_EQ(Caption, "Modyfikacja rezerwacji");
      J.Sek = To.Sek;
      J.Nr = To.Nr;
      J.Year = To.Year;
      J.Lp = To.Lp;
      J.Description = To.Description;
      return true;
    };
  };
  {
    TScriptedResponder responder(Fail);
    ASSERT_TRUE(Select(*g, 0, TReservationStore::FormatKERG(Job("E", 1, 2020, 1))));
    editTo(Job("E", 1, 2020, 1, "nowa"));
    m->EditCurrent();
    EXPECT_TRUE(responder.Shown().empty());
    EXPECT_EQ(ReadJob(a).Description, "nowa");
    EXPECT_EQ(ReadJob(a).PointCount, 2);
  }
  {
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    ASSERT_TRUE(Select(*g, 0, TReservationStore::FormatKERG(Job("E", 1, 2020, 1))));
    editTo(Job("E", 2, 2020, 1, "zajęty"));
    m->EditCurrent();
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, "Taka rezerwacja już istnieje");
    EXPECT_EQ(ReadJob(a).Description, "nowa");
  }
  {
    TScriptedResponder responder(Fail);
    responder.AnswerMessageBox(IDOK);
    ASSERT_TRUE(Select(*g, 0, TReservationStore::FormatKERG(Job("E", 1, 2020, 1))));
    editTo(Job("E", 7, 2020, 1, "zapis"));
    {
      FaultScope fault(FaultPlan{FaultOp::Write, 1, true, "RezKERG.dat"});
      m->EditCurrent();
    }
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, "Błąd podczas zapisu na dysk");
    EXPECT_EQ(JobRecNo(Job("E", 1, 2020, 1)), a);
    EXPECT_EQ(JobRecNo(Job("E", 7, 2020, 1)), 0);
  }
  {
    TScriptedResponder responder(Fail);
    ASSERT_TRUE(Select(*g, 0, TReservationStore::FormatKERG(Job("E", 1, 2020, 1))));
    editTo(Job("E", 9, 2019, 4, "przeniesiona"));
    m->EditCurrent();
    EXPECT_TRUE(responder.Shown().empty());
    EXPECT_EQ(JobRecNo(Job("E", 9, 2019, 4)), a);
    EXPECT_EQ(JobRecNo(Job("E", 1, 2020, 1)), 0);
    EXPECT_EQ(JobPoints(a), (std::vector<std::string>{"9-1", "9-2"}));
    EXPECT_EQ(g->Cells(0, g->Row()), TReservationStore::FormatKERG(Job("E", 9, 2019, 4)));
  }
  ExpectIndexesMatchRecords();
}

// One point deleted from the job's points: no question, both keys and the
// record gone, the count one less and told.
TEST_F(ResBrowsersTest, DeletingOnePoint) {
  const std::int32_t job = AddJob(Job("P", 1, 2020, 1));
  ASSERT_EQ(Reserve(job, "10-1", 3), std::vector<int>{3});
  auto g = Grid(1);
  std::vector<int> told;
  TResPointKERGBrowserManager m(g.get(), *store, [&](std::uint16_t C) { told.push_back(C); }, job, 1);
  EXPECT_EQ(Column(*g, 0), (std::vector<std::string>{"10-1", "10-2", "10-3"}));
  ASSERT_TRUE(Select(*g, 0, "10-2"));
  TScriptedResponder responder(Fail);
  m.DeleteCurrent();
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_EQ(Column(*g, 0), (std::vector<std::string>{"10-1", "10-3"}));
  EXPECT_EQ(told, std::vector<int>{2});
  EXPECT_EQ(ReadJob(job).PointCount, 2);
  std::string key;
  ASSERT_TRUE(store->PointKeyField("10-2", key));
  EXPECT_TRUE(store->IsNumberAvailable(key));
  ExpectIndexesMatchRecords();
}

// A stored number that the base's point format no longer takes shows as
// stored and cannot be deleted; the others still can.
TEST_F(ResBrowsersTest, AnUnformattableNumberStaysListed) {
  const std::int32_t job = AddJob(Job("U", 1, 2020, 1));
  ASSERT_EQ(Reserve(job, "21-1", 2), std::vector<int>{2});
  std::string key = TReservationStore::FirstJobPointKey(static_cast<std::uint32_t>(job));
  std::int32_t recNo = 0;
  SearchKey(store->JobPointIndex(), recNo, key);
  ASSERT_TRUE(DBOk);
  TResPointRecord odd{DBRecInUse, "1.2.3-4", static_cast<std::uint32_t>(job)};
  TResPointImage image{};
  EncodeResPointRecord(odd, image.data());
  PutRec(store->PointFile(), recNo, image.data());
  ASSERT_EQ(DBErrorCode, 0);

  auto g = Grid(1);
  TResPointKERGBrowserManager m(g.get(), *store, {}, job, 1);
  EXPECT_EQ(Column(*g, 0), (std::vector<std::string>{"1.2.3-4", "21-2"}));
  ASSERT_TRUE(Select(*g, 0, "1.2.3-4"));
  TScriptedResponder responder(Fail);
  m.DeleteCurrent();
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_EQ(Column(*g, 0), (std::vector<std::string>{"1.2.3-4", "21-2"}));
  EXPECT_EQ(ReadJob(job).PointCount, 2);
  ASSERT_TRUE(Select(*g, 0, "21-2"));
  m.DeleteCurrent();
  EXPECT_EQ(Column(*g, 0), std::vector<std::string>{"1.2.3-4"});
  EXPECT_EQ(ReadJob(job).PointCount, 1);
}

// A store of a read-only base makes read-only browsers: Insert, Delete and
// Enter open nothing and change nothing.
TEST_F(ResBrowsersTest, ReadOnlyBaseRefusesTheChangeKeys) {
  const std::int32_t job = AddJob(Job("Q", 1, 2020, 1));
  ASSERT_EQ(Reserve(job, "22-1", 1), std::vector<int>{1});
  TReservationStore readOnly(base->Directory, *base, true, true);
  readOnly.OpenFiles(false);
  ASSERT_TRUE(readOnly.IsOpen());
  auto g = Grid(3);
  TResKERGBrowserManager jobs(g.get(), readOnly, {}, 1, nullptr);
  auto pg = Grid(1);
  TResPointKERGBrowserManager points(pg.get(), readOnly, {}, job, 1);
  EXPECT_TRUE(jobs.ReadOnly);
  EXPECT_TRUE(points.ReadOnly);
  int opened = 0;
  jobs.Dialogs.EditJob = [&](TResJobRecord&, const std::string&, const THalmeraLibrary*) { return ++opened, false; };
  points.Dialogs.AskPoints = [&](const TNumberFormat&, std::string&, std::int32_t&) { return ++opened, false; };
  TScriptedResponder responder(Fail);
  for (TViewer* grid : {g.get(), pg.get()})
    for (std::uint16_t key : {VK_INSERT, VK_DELETE, VK_RETURN}) grid->PressKey(key);
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_EQ(JobPoints(job), std::vector<std::string>{"22-1"});
  EXPECT_EQ(Column(*g, 0).size(), 1u);
}

// The list of every reserved point with its job, paged, and its search.
TEST_F(ResBrowsersTest, AllPointsWithTheirJobsAndTheSearch) {
  const std::int32_t a = AddJob(Job("L", 1, 2020, 1, "pierwsza"));
  const std::int32_t b = AddJob(Job("L", 2, 2020, 1, "druga"));
  ASSERT_EQ(Reserve(a, "11-1", 8), std::vector<int>{8});
  ASSERT_EQ(Reserve(b, "11-1", 8), std::vector<int>{8});
  auto g = Grid(3);
  TResPointsBrowserManager m(g.get(), *store, 1);
  EXPECT_EQ(g->Cells(0, 1), "11-1");
  EXPECT_EQ(g->Cells(1, 1), TReservationStore::FormatKERG(Job("L", 1, 2020, 1)));
  EXPECT_EQ(g->Cells(2, 1), "pierwsza");
  m.Last();
  EXPECT_EQ(g->Cells(0, g->Row()), "11-16");
  EXPECT_EQ(g->Cells(2, g->Row()), "druga");
  EXPECT_EQ(Column(*g, 0).size(), 10u);
  EXPECT_TRUE(m.ReadOnly == !store->Writable());

  m.Dialogs.AskPointNumber = [](const TNumberFormat&, std::string& N) {
    N = "11-12";
    return true;
  };
  m.Find();
  EXPECT_EQ(g->Cells(0, 1), "11-12");
  EXPECT_EQ(g->Cells(1, 1), TReservationStore::FormatKERG(Job("L", 2, 2020, 1)));
}

// The job record is locked while the points window of the job is open and
// only then: a second store (another handle) cannot take it meanwhile, and
// can afterwards; the window gets the job and its count.
TEST_F(ResBrowsersTest, PointsWindowHoldsTheJobRecordLock) {
  const TResJobRecord j = Job("K", 1, 2020, 1);
  const std::int32_t job = AddJob(j);
  ASSERT_EQ(Reserve(job, "13-1", 4), std::vector<int>{4});
  auto other = OpenStore(*base);
  ASSERT_TRUE(other->IsOpen());
  auto g = Grid(3);
  auto m = Jobs(*g);
  int shown = 0;
  m->Dialogs.ShowJobPoints = [&](TReservationStore& S, std::int32_t RecNo, const TResJobRecord& J) {
    ++shown;
    EXPECT_EQ(&S, store.get());
    EXPECT_EQ(RecNo, job);
    EXPECT_EQ(J.PointCount, 4);
    EXPECT_FALSE(LockRecord(other->JobFile(), job));
  };
  TScriptedResponder responder(Fail);
  m->ShowCurrent();
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(responder.Shown().empty());
  ASSERT_TRUE(LockRecord(other->JobFile(), job));
  UnlockRecord(other->JobFile(), job);
}

// --- Two workstations ------------------------------------------------------------------

class ResBrowsersPeerTest : public ResBrowsersTest {
 protected:
  void SetUp() override {
    ResBrowsersTest::SetUp();
    ASSERT_EQ(peer.Ask("open " + dir.Path()), "ok 0 1");
  }
  PeerProcess peer{HELPER_RESBROWSERPEER};
};

// A job whose points window is open elsewhere is neither opened, edited
// nor deleted here.
TEST_F(ResBrowsersPeerTest, AJobHeldElsewhereIsRefused) {
  const std::int32_t job = AddJob(Job("B", 1, 2020, 1));
  ASSERT_EQ(Reserve(job, "14-1", 1), std::vector<int>{1});
  ASSERT_EQ(peer.Ask("lockjob " + std::to_string(job)), "ok 1");
  auto g = Grid(3);
  auto m = Jobs(*g);
  m->Dialogs.EditJob = [](TResJobRecord&, const std::string&, const THalmeraLibrary*) {
    ADD_FAILURE() << "edit dialog opened";
    return false;
  };
  m->Dialogs.ShowJobPoints = [](TReservationStore&, std::int32_t, const TResJobRecord&) {
    ADD_FAILURE() << "points window opened";
  };
  TScriptedResponder responder(Fail);
  responder.AnswerMessageBox(IDOK);
  responder.AnswerMessageBox(IDOK);
  responder.AnswerMessageBox(IDYES);
  responder.AnswerMessageBox(IDOK);
  m->ShowCurrent();
  m->EditCurrent();
  m->DeleteCurrent();
  ASSERT_EQ(responder.Shown().size(), 4u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Nie można teraz modyfikować tej rezerwacji", "Blokada"},
      {"Nie można teraz edytować tej rezerwacji", "Blokada"},
      {"Usunąć rezerwację ?", ""},
      {"Nie można teraz usunąć tej rezerwacji", "Blokada"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(responder.Shown()[i].text, expected[i].first);
    EXPECT_EQ(responder.Shown()[i].caption, expected[i].second);
  }
  EXPECT_EQ(responder.Shown()[3].flags, kStop);
  EXPECT_EQ(JobRecNo(Job("B", 1, 2020, 1)), job);
  EXPECT_EQ(JobPoints(job), std::vector<std::string>{"14-1"});
  ASSERT_EQ(peer.Ask("unlockjob " + std::to_string(job)), "ok 0");
  responder.AnswerMessageBox(IDYES);
  m->DeleteCurrent();
  EXPECT_EQ(JobRecNo(Job("B", 1, 2020, 1)), 0);
}

// The other workstation reserves runs for job K while this one deletes job
// J with its points and adds job L: afterwards each index holds exactly the
// keys of the live records.
TEST_F(ResBrowsersPeerTest, ReservingElsewhereWhileDeletingAndAdding) {
  const std::int32_t j = AddJob(Job("C", 1, 2020, 1));
  const std::int32_t k = AddJob(Job("C", 2, 2020, 1));
  ASSERT_EQ(Reserve(j, "15-1", 200), std::vector<int>{200});
  peer.Send("reserveloop " + std::to_string(k) + " 16 40");
  ASSERT_EQ(peer.Read(), "started");
  auto g = Grid(3);
  auto m = Jobs(*g);
  m->Confirm = false;
  ASSERT_TRUE(Select(*g, 0, TReservationStore::FormatKERG(Job("C", 1, 2020, 1))));
  TScriptedResponder responder(Fail);
  m->DeleteCurrent();
  for (std::uint16_t lp = 1; lp <= 20; ++lp) ASSERT_GT(AddJob(Job("L", 1, 2020, lp)), 0);
  const std::string done = peer.Read(60000);
  ASSERT_EQ(done, "done 120");
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_EQ(JobRecNo(Job("C", 1, 2020, 1)), 0);
  EXPECT_EQ(JobPoints(k).size(), 120u);
  EXPECT_EQ(ReadJob(k).PointCount, 120);
  ExpectIndexesMatchRecords();
}

// Reserving while the other workstation holds the base's write transaction
// and then reads the reservation files (as the point import does): this one
// waits for the base before it takes its reservation locks, so both end.
// (An alarm ends the program should they wait for each other.)
TEST_F(ResBrowsersPeerTest, ReservingWaitsForTheBaseBeforeItsOwnLocks) {
  const std::int32_t job = AddJob(Job("O", 1, 2020, 1));
  ASSERT_GT(job, 0);
  ASSERT_EQ(peer.Ask("basehold 400 18-1"), "held");
  ::alarm(60);
  const std::vector<int> told = Reserve(job, "18-1", 1);
  ::alarm(0);
  EXPECT_EQ(peer.Read(), "released 0 1");
  EXPECT_EQ(told, std::vector<int>{1});
  EXPECT_EQ(JobPoints(job), std::vector<std::string>{"18-1"});
}

// A number the other workstation reserved is refused by a point add here,
// and cannot be reserved for another job here.
TEST_F(ResBrowsersPeerTest, ANumberReservedElsewhereIsRefusedHere) {
  const std::int32_t k = AddJob(Job("F", 1, 2020, 1));
  const std::int32_t l = AddJob(Job("F", 2, 2020, 1));
  ASSERT_EQ(peer.Ask("reserve " + std::to_string(k) + " 17-5 0"), "ok 1");

  // The base as the program opens it: with the reservation store.
  TDataBaseNeighbours neighbours;
  neighbours.Reservations = ReservationStoreFactory();
  auto program = std::make_unique<TDataBase>(dir.Path(), 9, true, true, true, kDefaultLotNumberFormat,
                                             kDefaultPointNumberFormat, std::move(neighbours));
  ASSERT_EQ(program->Error, 0);
  ASSERT_TRUE(program->Reservations && program->Reservations->IsOpen());
  TPointsService service(*program);
  TScriptedResponder responder(Fail);
  EXPECT_FALSE(AddTypedPoint(service, "17-5", responder));
  ASSERT_GE(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, "Punkt o takim numerze jest zarezerwowany");
  TPointGClass found;
  EXPECT_FALSE(service.FindPointEx("17-5", found, true));

  responder.AnswerMessageBox(IDOK);
  EXPECT_TRUE(Reserve(l, "17-5", 0).empty());
  EXPECT_EQ(responder.Shown().back().text, "Ten punkt istnieje lub jest już zarezerwowany");
  EXPECT_EQ(JobPoints(k), std::vector<std::string>{"17-5"});
}

}  // namespace resbrowsers_test
