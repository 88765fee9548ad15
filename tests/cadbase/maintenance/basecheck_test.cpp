/*
 * Checks how a base of parcels and points is controlled, repaired, reindexed, backed up and
 * replaced by new files. Most tests build a small sound base in a scratch folder, spoil chosen
 * records in a write transaction or arm a file fault, and run ControlAndRepair on a freshly opened
 * base. They then compare the returned flag, the report, the recorded message boxes and the bytes
 * on disk with what is expected. A base object is closed before the next step that needs exclusive
 * use or reads the files back. The last tests call the file replacement directly or bring in a
 * second workstation as a peer.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <chrono>
#include <string>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "cadbase/base_peer.h"
#include "cadbase/maintenance/basereplace.h"
#include "cadbase/database.h"
#include "cadbase/files/links.h"
#include "cadbase/new_file_faults.h"
#include "common/file_bytes.h"
#include "common/peer_process.h"
#include "common/scratch_folder.h"
#include "controls/smallwnd.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/recordfile.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"
#include "platform/files/paths.h"
#include "platform/files/files.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "cadbase/small_base.h"

namespace {

// The order matters, because tests pick files by position: 0 to 3 are the data files, in the same
// order as the new files given to PutNewBaseFiles, and 4 and 5 are the two indexes. A loop to 4
// therefore covers the data alone and a loop to 6 the whole base.
const char* const kCheckedBaseFiles[] = {LotsDataFileName, PointsDataFileName, RingFileName,
                                  LinkFileName,     LotsIndexFileName,  PointsIndexFileName};

// These texts are compared word for word with the message boxes and, for kRebuilt, with the last
// line of a repair's report. A change of wording in the program has to be made here too.
constexpr char kExclusiveRefused[] =
    "Nie można otworzyć bazy działek w trybie wyłącznym, prawdopodnie z powodu używania bazy przez inną osobę";
constexpr char kRebuilt[] = "Powiązania pomiędzy punktami i działkami zostały odbudowane";
constexpr char kRepairFailed[] = "Błąd podczas tworzenia nowej bazy działek";
constexpr char kBackupFailed[] =
    "Zrobienie kopi zapasowej nie powiodło się. Po naciśnieciu OK stare dane zostaną usunięte.";

// Parcels of the small base are numbered with this as well, so "1-2" is both point 2 and parcel 2.
// The findings tell them apart by the words Punkt and Działka.
std::string PointNo(int n) { return "1-" + std::to_string(n); }

// Reads the whole record, lets Change alter it in memory and writes it back, so fields that Change
// leaves alone keep their values. It must run inside a write transaction, as Edit provides. A
// failed ASSERT leaves only this helper and not the calling test, and a record that could not be
// read is not written.
void TestChangePoint(TDataBase& Base, std::int32_t RecNo, const std::function<void(TPointRecord&)>& Change) {
  TPointRecord point;
  ASSERT_TRUE(ReadPointRecord(Base.Points, RecNo, point));
  Change(point);
  ASSERT_TRUE(WritePointRecord(Base.Points, RecNo, point));
}

// The same read, change and write for a parcel record. Changing RingOffset or RingCount here
// redirects the parcel to other ring entries without touching the points' links, which is how the
// tests bring the two sides out of step.
void TestChangeLot(TDataBase& Base, std::int32_t RecNo, const std::function<void(TLotRecord&)>& Change) {
  TLotRecord lot;
  ASSERT_TRUE(ReadLotRecord(Base.Lots, RecNo, lot));
  Change(lot);
  ASSERT_TRUE(WriteLotRecord(Base.Lots, RecNo, lot));
}

// One message box as the base asked for it, kept so that a test can check the number of boxes,
// their texts and their buttons after the run.
struct ShownBox {
  std::string Text;
  std::string Caption;
  unsigned Flags = 0;
};

// The report file a run should write: each line in code page 1250, ended by CR LF.
std::string ReportOf(const std::vector<std::string>& Lines) {
  // An empty list gives an empty string, which stands for a report file that was made but holds no
  // finding.
  std::string bytes;
  for (const std::string& line : Lines) bytes += platform::Utf8ToCp1250(line) + "\r\n";
  return bytes;
}

std::int64_t FileSizeByNameOr0(const std::string& Path) {
  // A negative size, given for a file that cannot be measured, becomes 0 so that the result can go
  // straight into a text.
  const std::int64_t size = platform::FileSizeByName(Path);
  return size < 0 ? 0 : size;
}

// A record file past its engine header, whose change count every writer
// transaction raises (the reopen's index rebuild takes one).
Bytes RecordBytes(const Bytes& File) { return Bytes(File.begin() + std::min<std::size_t>(16, File.size()), File.end()); }

// The bytes are taken as they lie on disk, so the CR LF pairs and the code page 1250 letters reach
// the comparison unchanged.
std::string ReadText(const std::string& Path) {
  const Bytes b = ReadBytes(Path);
  return std::string(b.begin(), b.end());
}

// Holds the scratch folder and everything a run reports back: boxes shown, answers still to give,
// captions of progress windows. The callbacks made in Open write into these members, so a base
// from Open must not outlive the fixture; the tests keep it in a local variable.
class BaseCheckTest : public ::testing::Test {
 public:
  void SetUp() override { platform::EnsureApplication(); }
  // The armed fault is not part of the fixture, so a test that stops early at a failed ASSERT
  // would otherwise leave it armed for the next test.
  void TearDown() override { platform::DisarmFault(); }

  // The base of four points and two active parcels ("1-1" over 1 2 3, "1-2"
  // over 1 3 4), made with the shared test writers; left closed.
  void MakeSound() {
    // The record numbers returned are asserted because later code addresses records by number. A
    // ring repeats its first point at the end: {1, 2, 3, 1} is a triangle with four entries.
    // Points 1 and 3 end up with two links, points 2 and 4 with one.
    auto base = MakeSmallBase(dir.Path(), 7, false);
    ASSERT_EQ(base->Error, 0);
    ASSERT_EQ(PutSmallPoint(*base, PointNo(1), 0, 0), 1);
    ASSERT_EQ(PutSmallPoint(*base, PointNo(2), 10, 0), 2);
    ASSERT_EQ(PutSmallPoint(*base, PointNo(3), 10, 10), 3);
    ASSERT_EQ(PutSmallPoint(*base, PointNo(4), 0, 10), 4);
    ASSERT_EQ(PutSmallLot(*base, PointNo(1), {1, 2, 3, 1}), 1);
    ASSERT_EQ(PutSmallLot(*base, PointNo(2), {1, 3, 4, 1}), 2);
  }

  // Opens the base as a workstation, with the messages answered by the test.
  std::unique_ptr<TDataBase> Open() {
    // Answers are used up from the front, one for each box, and IDOK is given once they run out. A
    // test that sets no answers therefore agrees to everything and checks afterwards what it was
    // asked.
    TDataBaseNeighbours neighbours;
    neighbours.MessageBox = [this](const std::string& Text, const std::string& Caption, unsigned Flags) {
      shown.push_back({Text, Caption, Flags});
      if (answers.empty()) return platform::IDOK;
      const int answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    };
    neighbours.ProgressShown = [this](TProgressWnd& Window) {
      captions.push_back(Window.Caption());
      // The hook runs inside ControlAndRepair, when a progress window is shown. At that moment the
      // run has already taken the base, which makes it the place to arm a fault or start a rival
      // workstation.
      if (onProgress) onProgress();
    };
    auto base = std::make_unique<TDataBase>(dir.Path(), 7, true, true, false, kDefaultLotNumberFormat,
                                            kDefaultPointNumberFormat, std::move(neighbours));
    EXPECT_EQ(base->Error, 0);
    return base;
  }

  // Changes records of the base by hand, in one write transaction.
  void Edit(const std::function<void(TDataBase&)>& Change) {
    // This base has no message or progress callbacks, so preparing the damage adds nothing to
    // shown or captions. The changes are committed by UnlockFiles(true), and the base closes on
    // return, leaving the files free for the run that follows.
    auto base = MakeWorkstation();
    base->LockFiles(true);
    Change(*base);
    EXPECT_TRUE(base->UnlockFiles(true));
  }
  std::unique_ptr<TDataBase> MakeWorkstation() {
    // Opens with the same settings as Open but with the default neighbours, for edits where no box
    // or progress window is to be recorded.
    return std::make_unique<TDataBase>(dir.Path(), 7, true, true, false, kDefaultLotNumberFormat,
                                       kDefaultPointNumberFormat);
  }
  // A run on a base opened for it; Before is called between the opening and the run.
  bool Check(const std::function<void()>& Before = nullptr) {
    // Before is called after the opening so that a fault armed there is met by the run and not
    // used up by the reads of the opening. The base is destroyed on return, so the caller may read
    // the files at once.
    auto base = Open();
    if (Before) Before();
    // The arguments are reindex, repair, check, the report's path and backup.
    return base->ControlAndRepair(false, false, true, report(), false);
  }
  bool Repair(bool Backup = false, const std::function<void()>& Before = nullptr) {
    // Differs from Check in asking for the repair and, on request, the backup. The answer is false
    // even after a repair that worked, because the line about the rebuilt links already makes the
    // report non-empty.
    auto base = Open();
    if (Before) Before();
    return base->ControlAndRepair(false, true, true, report(), Backup);
  }
  std::string report() const { return dir / "kontrola.rap"; }

  // One entry for each name in kCheckedBaseFiles, in that order. Two snapshots are equal only if
  // all six files match byte for byte, engine headers included.
  std::vector<Bytes> BaseBytes() const {
    std::vector<Bytes> files;
    for (const char* name : kCheckedBaseFiles) files.push_back(ReadBytes(dir / name));
    return files;
  }
  // Files of the folder whose names begin with Prefix.
  std::vector<std::string> FilesLike(const std::string& Mask) const {
    // Mask is a file pattern that brings its own asterisk, as in "tlk*" for the temporary new
    // files or "Kopia*" for backup folders. The result stays empty when nothing matches.
    std::vector<platform::FolderEntry> entries;
    platform::ListFolder(dir.Path(), Mask, entries);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
  }

  ScratchFolder dir;
  std::vector<ShownBox> shown;
  std::vector<int> answers;
  std::vector<std::string> captions;
  std::function<void()> onProgress;
};

// --- The check and the repair, finding by finding ------------------------------------

struct ProblemCase {
  const char* Name;
  bool Repair;
  std::function<void(BaseCheckTest&)> Break;
  std::optional<platform::FaultPlan> Fault;
  bool FaultBeforeRun;  // armed right before the run, else when its first phase starts
  std::vector<std::string> Lines;
};

// Joins the fixture with the table row, so that each row runs as a test of its own in a fresh
// folder.
class BaseCheckProblems : public BaseCheckTest, public ::testing::WithParamInterface<ProblemCase> {};

TEST_P(BaseCheckProblems, ReportHoldsExactlyTheFindings) {
  const ProblemCase& c = GetParam();
  MakeSound();
  if (c.Break) c.Break(*this);
  std::function<void()> before;
  if (c.Fault && c.FaultBeforeRun) {
    // Armed between the opening and the run, for the ring and link files, whose first read by the
    // run is the one that has to fail.
    before = [&c] { platform::ArmFault(*c.Fault); };
  } else if (c.Fault) {
    // Record files are also read before the first phase starts, and a fault armed earlier could be
    // spent there. The hook clears itself so that later progress windows do not arm the fault
    // again; the clearing comes last because it destroys the lambda's captures.
    onProgress = [this, &c] {
      platform::ArmFault(*c.Fault);
      onProgress = nullptr;
    };
  }
  const bool result = c.Repair ? Repair(false, before) : Check(before);
  platform::DisarmFault();
  // True is expected only with an empty report. A repair's list ends with kRebuilt, so RepairSound
  // expects false although nothing was wrong.
  EXPECT_EQ(result, c.Lines.empty());
  EXPECT_EQ(ReadText(report()), ReportOf(c.Lines));
  if (c.Repair) {
    // The repaired base passes the check.
    onProgress = nullptr;
    EXPECT_TRUE(Check()) << ReadText(report());
    EXPECT_EQ(ReadText(report()), "");
  }
}

// Part of the path is enough to match, so the bare file name serves in whatever scratch folder the
// test runs. Times is the number of reads that fail: one spoils the ring or link file, while a
// record needs two, the block read and the single read after it.
platform::FaultPlan ReadFault(const char* Path, std::uint32_t Times = 1) {
  platform::FaultPlan plan;
  plan.Op = platform::FaultOp::Read;
  plan.PathContains = Path;
  plan.Times = Times;
  return plan;
}

// Findings come in a fixed order: parcel records, then points with their links, then the parcels'
// rings. The kind of wrong link decides the text: with two parcels, a link of 3 lies past the file
// and makes the list itself bad, while a link of 0 is a parcel that does not exist. A repair
// reports no wrong links, since it makes them anew; RepairLotUnreadable lists the lost parcel and
// kRebuilt, where LotUnreadable also names three points.
const ProblemCase kProblemCases[] = {
    {"Sound", false, nullptr, std::nullopt, false, {}},
    {"RingFileShort", false, nullptr, ReadFault(RingFileName), true,
     {"Pliku: Polaczen.dat nie udało się odczytać w całości", "Działka: 1-1 ma błędną listę połączeń",
      "Działka: 1-2 ma błędną listę połączeń"}},
    {"LinkFileShort", false,
     [](BaseCheckTest& t) {
       // A chain makes the check read PunktDz.dat.
       t.Edit([](TDataBase& b) {
         // Point 1 already has links to parcels 1 and 2. Three more bring it to five, which no
         // longer fit in the point record. Both parcels do use the point, so the failed read is
         // the sole cause of the findings.
         TestChangePoint(b, 1, [&](TPointRecord& p) {
           for (std::uint32_t lot : {1u, 2u, 1u}) ASSERT_EQ(AddPointLink(p, lot, b.LinkFile), TLinkResult::Done);
         });
       });
     },
     ReadFault(LinkFileName), true,
     {"Pliku: PunktDz.dat nie udało się odczytać w całości", "Punkt: 1-1 ma błędną listę powiązań z działkami"}},
    // The base is read in blocks and a block that fails record by record:
    // the first record stays unreadable when both reads fail.
    {"LotUnreadable", false, nullptr, ReadFault(LotsDataFileName, 2), false,
     {"1 działki w kolejności nie udało się odczytać",
      "Punkt: 1-1 ma na liście powiązań z działkami nieistniejącą działkę",
      "Punkt: 1-2 ma na liście powiązań z działkami nieistniejącą działkę",
      "Punkt: 1-3 ma na liście powiązań z działkami nieistniejącą działkę"}},
    {"PointUnreadable", false, nullptr, ReadFault(PointsDataFileName, 2), false,
     {"1 punktu w kolejności nie udało się odczytać", "Działka: 1-1 ma na liście połączeń nieistniejący punkt",
      "Działka: 1-2 ma na liście połączeń nieistniejący punkt"}},
    {"ChainNodeOutsideLinkFile", false,
     [](BaseCheckTest& t) {
       t.Edit([](TDataBase& b) {
         TestChangePoint(b, 4, [](TPointRecord& p) {
           // With a count of five, Links[0] is taken as the start of a chain and not as a parcel
           // number, and 8000 lies far outside the link file.
           p.LinkCount = 5;
           p.Links[0] = 8000;
         });
       });
     },
     std::nullopt, false, {"Punkt: 1-4 ma błędną listę powiązań z działkami"}},
    {"LinkBeyondParcelFile", false,
     [](BaseCheckTest& t) { t.Edit([](TDataBase& b) { TestChangePoint(b, 4, [](TPointRecord& p) { p.Links[0] = 3; }); }); },
     std::nullopt, false, {"Punkt: 1-4 ma błędną listę powiązań z działkami"}},
    {"ArchivedPointWithLinks", false,
     [](BaseCheckTest& t) {
       // One change gives two findings: the archived point still has its link, and active parcel
       // 1-2 still has the point in its ring.
       t.Edit([](TDataBase& b) { TestChangePoint(b, 4, [](TPointRecord& p) { p.Archive = RecordArchived; }); });
     },
     std::nullopt, false,
     {"Punkt archiwalny: 1-4 posiada, mimo że nie powinien, listę powiązań z działkami",
      "Działka: 1-2 ma na liście połączeń archiwalny punkt"}},
    {"LinkToMissingParcel", false,
     [](BaseCheckTest& t) { t.Edit([](TDataBase& b) { TestChangePoint(b, 2, [](TPointRecord& p) { p.Links[0] = 0; }); }); },
     std::nullopt, false, {"Punkt: 1-2 ma na liście powiązań z działkami nieistniejącą działkę"}},
    {"LinkToArchivedParcel", false,
     [](BaseCheckTest& t) { t.Edit([](TDataBase& b) { TestChangeLot(b, 1, [](TLotRecord& l) { l.Archive = RecordArchived; }); }); },
     std::nullopt, false,
     {"Punkt: 1-1 ma na liście powiązań z działkami archiwalną działkę",
      "Punkt: 1-2 ma na liście powiązań z działkami archiwalną działkę",
      "Punkt: 1-3 ma na liście powiązań z działkami archiwalną działkę"}},
    {"RingOfThreeEntries", false,
     [](BaseCheckTest& t) { t.Edit([](TDataBase& b) { TestChangeLot(b, 1, [](TLotRecord& l) { l.RingCount = 3; }); }); },
     std::nullopt, false, {"Działka: 1-1 ma za małą listę połączeń"}},
    {"OpenRing", false,
     [](BaseCheckTest& t) {
       t.Edit([](TDataBase& b) {
         TestChangeLot(b, 2, [&](TLotRecord& l) {
           // The ring starts at 1 and ends at 2, so it does not close. AppendRing puts the new
           // offset into the record, and RingCount stays 4, which fits the new ring. Since the
           // parcel is archived too, its points 1, 3 and 4 are reported first for linking to an
           // archived parcel.
           const std::vector<std::uint32_t> ring{1, 3, 4, 2};
           ASSERT_TRUE(AppendRing(b.RingFile, ring, l.RingOffset));
           l.Archive = RecordArchived;
         });
       });
     },
     std::nullopt, false,
     {"Punkt: 1-1 ma na liście powiązań z działkami archiwalną działkę",
      "Punkt: 1-3 ma na liście powiązań z działkami archiwalną działkę",
      "Punkt: 1-4 ma na liście powiązań z działkami archiwalną działkę",
      "Działka archiwalna: 1-2 posiada listę połączeń, gdzie punkty pierwszy i ostatni są różne"}},
    {"RingOutsideRingFile", false,
     [](BaseCheckTest& t) { t.Edit([](TDataBase& b) { TestChangeLot(b, 2, [](TLotRecord& l) { l.RingOffset = 0x80000000u; }); }); },
     std::nullopt, false, {"Działka: 1-2 ma błędną listę połączeń"}},
    {"RingEntryBeyondPointFile", false,
     [](BaseCheckTest& t) {
       t.Edit([](TDataBase& b) {
         TestChangeLot(b, 2, [&](TLotRecord& l) {
           // The base has four points, so entry 5 is one past the last. The ring is closed and
           // long enough, which leaves the point number as its only flaw.
           const std::vector<std::uint32_t> ring{1, 3, 5, 1};
           ASSERT_TRUE(AppendRing(b.RingFile, ring, l.RingOffset));
         });
       });
     },
     std::nullopt, false, {"Działka: 1-2 ma błędną listę połączeń"}},
    {"PointWithHugeX", false,
     [](BaseCheckTest& t) { t.Edit([](TDataBase& b) { TestChangePoint(b, 2, [](TPointRecord& p) { p.X = 1e25; }); }); },
     std::nullopt, false, {"Rekord punktu: 1-2 zawiera błędne dane", "Działka: 1-1 ma na liście połączeń nieistniejący punkt"}},
    {"ArchivedParcelMayUseArchivedPoints", false,
     [](BaseCheckTest& t) {
       t.Edit([](TDataBase& b) {
         // Point 2 is used by parcel 1 alone, so it can be archived without disturbing parcel 2.
         // Its links have to go as well, because an archived point with links is a finding.
         TestChangePoint(b, 2, [](TPointRecord& p) {
           p.Archive = RecordArchived;
           p.LinkCount = 0;
         });
         TestChangeLot(b, 1, [](TLotRecord& l) { l.Archive = RecordArchived; });
         // Points 1 and 3 were linked to both parcels. Parcel 1 is now archived and must not be
         // linked, so each keeps the single link to parcel 2.
         for (std::int32_t n : {1, 3})
           TestChangePoint(b, n, [](TPointRecord& p) {
             p.Links[0] = 2;
             p.LinkCount = 1;
           });
       });
     },
     std::nullopt, false, {}},
    {"ParcelArchiveFlagBad", false,
     [](BaseCheckTest& t) { t.Edit([](TDataBase& b) { TestChangeLot(b, 2, [](TLotRecord& l) { l.Archive = 5; }); }); },
     std::nullopt, false,
     {"Rekord działki: 1-2 zawiera błędne dane", "Punkt: 1-1 ma na liście powiązań z działkami nieistniejącą działkę",
      "Punkt: 1-3 ma na liście powiązań z działkami nieistniejącą działkę",
      "Punkt: 1-4 ma na liście powiązań z działkami nieistniejącą działkę"}},
    {"ParcelXTiny", false,
     [](BaseCheckTest& t) { t.Edit([](TDataBase& b) { TestChangeLot(b, 2, [](TLotRecord& l) { l.X = 1e-25; }); }); },
     std::nullopt, false,
     {"Rekord działki: 1-2 zawiera błędne dane", "Punkt: 1-1 ma na liście powiązań z działkami nieistniejącą działkę",
      "Punkt: 1-3 ma na liście powiązań z działkami nieistniejącą działkę",
      "Punkt: 1-4 ma na liście powiązań z działkami nieistniejącą działkę"}},
    // Repairs.
    {"RepairSound", true, nullptr, std::nullopt, false, {kRebuilt}},
    {"RepairRingOfThreeEntries", true,
     [](BaseCheckTest& t) { t.Edit([](TDataBase& b) { TestChangeLot(b, 1, [](TLotRecord& l) { l.RingCount = 3; }); }); },
     std::nullopt, false, {"Działka: 1-1 ma za małą listę połączeń. Działka została usunięta", kRebuilt}},
    {"RepairPointUnreadable", true, nullptr, ReadFault(PointsDataFileName, 2), false,
     {"1 punktu w kolejności nie udało się odczytać. Punkt został usunięty",
      "Działka: 1-1 ma na liście połączeń nieistniejący punkt. Działka została usunięta",
      "Działka: 1-2 ma na liście połączeń nieistniejący punkt. Działka została usunięta", kRebuilt}},
    {"RepairLotUnreadable", true, nullptr, ReadFault(LotsDataFileName, 2), false,
     {"1 działki w kolejności nie udało się odczytać. Działka została usunięta", kRebuilt}},
    {"RepairParcelDataBad", true,
     [](BaseCheckTest& t) { t.Edit([](TDataBase& b) { TestChangeLot(b, 1, [](TLotRecord& l) { l.Archive = 9; }); }); },
     std::nullopt, false, {"Rekord działki: 1-1 zawiera błędne dane. Działka została usunięta", kRebuilt}},
    {"RepairPointWithHugeX", true,
     [](BaseCheckTest& t) { t.Edit([](TDataBase& b) { TestChangePoint(b, 2, [](TPointRecord& p) { p.X = 1e25; }); }); },
     std::nullopt, false,
     {"Rekord punktu: 1-2 zawiera błędne dane. Punkt został usunięty",
      "Działka: 1-1 ma na liście połączeń nieistniejący punkt. Działka została usunięta", kRebuilt}},
    {"RepairArchivedPointUnderActiveParcel", true,
     [](BaseCheckTest& t) {
       // The same damage as in ArchivedPointWithLinks, but the repair names only the parcel: the
       // point's leftover link disappears when the links are rebuilt.
       t.Edit([](TDataBase& b) { TestChangePoint(b, 4, [](TPointRecord& p) { p.Archive = RecordArchived; }); });
     },
     std::nullopt, false, {"Działka: 1-2 ma na liście połączeń archiwalny punkt. Działka została usunięta", kRebuilt}},
    {"RepairOpenArchivedRing", true,
     [](BaseCheckTest& t) {
       t.Edit([](TDataBase& b) {
         TestChangeLot(b, 2, [&](TLotRecord& l) {
           // The new ring runs from 1 to 2 and stays open. Being archived does not spare the
           // parcel: the repair drops it as it would an active one.
           const std::vector<std::uint32_t> ring{1, 3, 4, 2};
           ASSERT_TRUE(AppendRing(b.RingFile, ring, l.RingOffset));
           l.Archive = RecordArchived;
         });
       });
     },
     std::nullopt, false,
     {"Działka archiwalna: 1-2 posiada listę połączeń, gdzie punkty pierwszy i ostatni są różne. Działka została "
      "usunięta",
      kRebuilt}},
};

INSTANTIATE_TEST_SUITE_P(Codes, BaseCheckProblems, ::testing::ValuesIn(kProblemCases),
                         [](const ::testing::TestParamInfo<ProblemCase>& info) { return info.param.Name; });

// --- The report file -------------------------------------------------------------------

TEST_F(BaseCheckTest, ReportLinesAreCodePage1250EndedByCrLf) {
  // The expected bytes are written out here instead of coming from ReportOf, so the test does not
  // depend on the conversion the other tests share. The literal is split after \xB9 because the c
  // and e that follow are hexadecimal digits and would be read as part of the escape.
  MakeSound();
  Edit([](TDataBase& b) { TestChangeLot(b, 1, [](TLotRecord& l) { l.RingCount = 3; }); });
  EXPECT_FALSE(Check());
  EXPECT_EQ(ReadText(report()), std::string("Dzia\xB3ka: 1-1 ma za ma\xB3\xB9 list\xEA po\xB3\xB9" "cze\xF1\r\n"));
}

TEST_F(BaseCheckTest, ReportThatCannotBeMadeStopsTheRunBeforeAnything) {
  MakeSound();
  Edit([](TDataBase& b) { TestChangeLot(b, 1, [](TLotRecord& l) { l.RingCount = 3; }); });
  // Taken while no base is open, so it shows the files at rest. The parcel is damaged beforehand
  // so that a run that went ahead would have something to find and change.
  const auto before = BaseBytes();
  auto base = Open();
  // The folder "brak" does not exist, so the report cannot be created. Reindex, repair and backup
  // are all asked for, and any of them would leave a trace in the files or in shown.
  EXPECT_FALSE(base->ControlAndRepair(true, true, true, dir / "brak/kontrola.rap", true));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, "Nie można utworzyć pliku z raportem");
  EXPECT_EQ(shown[0].Caption, "");
  EXPECT_TRUE(captions.empty()) << "nothing was checked";
  EXPECT_EQ(base->Error, 0);
  EXPECT_EQ(base->LotCount(), 2);
  // The base must still be usable after the refusal, hence the checks above; it is closed here
  // before its files are compared.
  base.reset();
  EXPECT_EQ(BaseBytes(), before);
}

// --- Repair --------------------------------------------------------------------------

// Parcel record n (1 to 10) over its own three points 3n-2, 3n-1, 3n.
void MakeStrip(const std::string& Dir) {
  auto base = MakeSmallBase(Dir, 7, false);
  ASSERT_EQ(base->Error, 0);
  // The second coordinate runs 1, 2, 0 over the points of one parcel, so the three do not lie on
  // one line.
  for (int k = 1; k <= 30; ++k) ASSERT_EQ(PutSmallPoint(*base, PointNo(k), k, k % 3), k);
  for (std::uint32_t n = 1; n <= 10; ++n)
    ASSERT_EQ(PutSmallLot(*base, "2-" + std::to_string(n), {3 * n - 2, 3 * n - 1, 3 * n, 3 * n - 2}),
              static_cast<std::int32_t>(n));
}

TEST_F(BaseCheckTest, RepairDroppingParcelFiveRenumbersTheLaterOnesAndTheirLinks) {
  MakeStrip(dir.Path());
  // An archive flag of 3 is not a valid value, so the record counts as bad data and the repair
  // drops the parcel. Its points are left untouched.
  Edit([](TDataBase& b) { TestChangeLot(b, 5, [](TLotRecord& l) { l.Archive = 3; }); });
  EXPECT_FALSE(Repair());
  EXPECT_EQ(ReadText(report()),
            ReportOf({"Rekord działki: 2-5 zawiera błędne dane. Działka została usunięta", kRebuilt}));
  auto base = Open();
  // The length counts record 0, which holds no parcel: nine parcels left give 10, and the 30
  // points further down give 31.
  ASSERT_EQ(FileLen(base->Lots), 10);
  for (std::int32_t n = 1; n <= 9; ++n) {
    SCOPED_TRACE(n);
    // Maps a new parcel number to the old one. For n = 5 the old number is 6: the parcel is called
    // "2-6", its ring is still 16, 17, 18, 16 because no point was dropped, and those points must
    // now link to 5.
    const std::uint32_t old = static_cast<std::uint32_t>(n < 5 ? n : n + 1);
    TLotRecord lot;
    ASSERT_TRUE(ReadLotRecord(base->Lots, n, lot));
    EXPECT_EQ(lot.Number, "2-" + std::to_string(old));
    std::vector<std::uint32_t> ring;
    ASSERT_EQ(ReadRing(base->RingFile, lot.RingOffset, lot.RingCount, ring), TRingResult::Ok);
    EXPECT_EQ(ring, (std::vector<std::uint32_t>{3 * old - 2, 3 * old - 1, 3 * old, 3 * old - 2}));
    for (std::uint32_t p : ring) {
      TPointRecord point;
      ASSERT_TRUE(ReadPointRecord(base->Points, static_cast<std::int32_t>(p), point));
      std::vector<std::uint32_t> links;
      ASSERT_TRUE(ReadPointLinks(point, base->LinkFile, links));
      EXPECT_EQ(links, std::vector<std::uint32_t>{static_cast<std::uint32_t>(n)});
    }
  }
  // The points of the dropped parcel stay, linked to nothing.
  for (std::int32_t p : {13, 14, 15}) {
    TPointRecord point;
    ASSERT_TRUE(ReadPointRecord(base->Points, p, point));
    EXPECT_EQ(point.LinkCount, 0);
  }
  EXPECT_EQ(FileLen(base->Points), 31);
  // The check needs the base for itself, so this one has to be closed first.
  base.reset();
  EXPECT_TRUE(Check());
}

// Five parcels around point 1: its links form a chain of PunktDz.dat.
TEST_F(BaseCheckTest, RepairOfASoundBaseLeavesNoUnreferencedRingOrNode) {
  {
    auto base = MakeSmallBase(dir.Path(), 7, false);
    ASSERT_EQ(base->Error, 0);
    for (int k = 1; k <= 11; ++k) ASSERT_EQ(PutSmallPoint(*base, PointNo(k), k, k * 2), k);
    for (std::uint32_t n = 1; n <= 5; ++n) {
      TLotRecord lot;
      lot.Number = "3-" + std::to_string(n);
      // Parcel n takes points 2n and 2n+1 besides the shared point 1: the first ring is 1, 2, 3, 1
      // and the fifth 1, 10, 11, 1, which is why 11 points are made.
      const std::vector<std::uint32_t> ring{1, 2 * n, 2 * n + 1, 1};
      lot.RingCount = 4;
      base->LockFiles(true);
      ASSERT_TRUE(AppendRing(base->RingFile, ring, lot.RingOffset));
      // An old ring left behind, as every change of a parcel leaves one.
      std::uint32_t unused = 0;
      // The offset goes into a variable nobody reads, so 16 bytes in the ring file belong to no
      // parcel. The check accepts such leftovers; the repair is expected to leave them out.
      ASSERT_TRUE(AppendRing(base->RingFile, ring, unused));
      std::int32_t recNo = 0;
      ASSERT_TRUE(AddLotRecord(base->Lots, lot, recNo));
      std::string key;
      // The index holds the number in its formatted form, so the key is made with the base's own
      // parcel format before it is added.
      ASSERT_TRUE(FormatNumberField(lot.Number, base->LotFormat, key));
      AddKey(base->LotIndex, recNo, key);
      for (std::uint32_t p : {1u, 2 * n, 2 * n + 1})
        TestChangePoint(*base, static_cast<std::int32_t>(p), [&](TPointRecord& point) {
          ASSERT_EQ(AddPointLink(point, static_cast<std::uint32_t>(recNo), base->LinkFile), TLinkResult::Done);
        });
      ASSERT_TRUE(base->UnlockFiles(true));
    }
  }
  EXPECT_TRUE(Check()) << ReadText(report());
  EXPECT_FALSE(Repair());
  EXPECT_EQ(ReadText(report()), ReportOf({kRebuilt}));
  auto base = Open();
  // Every ring and node is named: the files hold nothing else.
  std::int64_t ringBytes = 0;
  for (std::int32_t n = 1; n < FileLen(base->Lots); ++n) {
    TLotRecord lot;
    ASSERT_TRUE(ReadLotRecord(base->Lots, n, lot));
    // An entry takes four bytes, so five rings of four entries make 80 bytes. Before the repair
    // the spare rings doubled that.
    ringBytes += lot.RingCount * 4;
  }
  EXPECT_EQ(base->RingFile.Size(), ringBytes);
  TPointRecord centre;
  ASSERT_TRUE(ReadPointRecord(base->Points, 1, centre));
  std::vector<std::uint32_t> links;
  ASSERT_TRUE(ReadPointLinks(centre, base->LinkFile, links));
  // The chain may give the links in another order, so they are compared as multisets, which still
  // catch a parcel missing or listed twice.
  EXPECT_EQ(std::multiset<std::uint32_t>(links.begin(), links.end()), (std::multiset<std::uint32_t>{1, 2, 3, 4, 5}));
  // Five links of point 1 take five nodes of eight bytes. The other points have one link each,
  // kept in their own records, and add nothing.
  EXPECT_EQ(base->LinkFile.Size(), 5 * 8);
  EXPECT_TRUE(FilesLike("tlk*").empty());
  base.reset();
  EXPECT_TRUE(Check());
}

TEST_F(BaseCheckTest, ReindexAloneDeletesTheIndexesAndTheReopenMakesThemAgain) {
  MakeSound();
  struct stat before {};
  ASSERT_EQ(::stat((dir / PointsIndexFileName).c_str(), &before), 0);
  auto base = Open();
  const auto data = std::vector<Bytes>{ReadBytes(dir / LotsDataFileName), ReadBytes(dir / PointsDataFileName)};
  // With neither check nor repair asked for, no report is written and its path may be empty. The
  // answer is true because there are no findings.
  EXPECT_TRUE(base->ControlAndRepair(true, false, false, "", false));
  EXPECT_EQ(captions, (std::vector<std::string>{"Indeksowanie bazy punktów", "Indeksowanie bazy działek"}));
  EXPECT_TRUE(shown.empty());
  std::int32_t recNo = 0;
  std::string key;
  // The lookup goes through the same base object, which shows that the reopen left it with a
  // working index. "1-2" is here the parcel number, so the parcel format is used, and the expected
  // record is 2.
  ASSERT_TRUE(FormatNumberField(PointNo(2), base->LotFormat, key));
  base->LockFiles(false);
  FindKey(base->LotIndex, recNo, key);
  base->UnlockFiles(false);
  EXPECT_EQ(recNo, 2);
  // Headers are left out, since making the indexes again takes a write transaction; the records
  // themselves must not change.
  EXPECT_EQ(RecordBytes(data[0]), RecordBytes(ReadBytes(dir / LotsDataFileName)));
  EXPECT_EQ(RecordBytes(data[1]), RecordBytes(ReadBytes(dir / PointsDataFileName)));
}

// --- Failures --------------------------------------------------------------------------

TEST_F(BaseCheckTest, FailedWriteOfANewFileLeavesTheBaseAndNoTemporaryFile) {
  MakeSound();
  const auto before = BaseBytes();
  // Records kept back and written in pieces, rings, link nodes, and the
  // headers at the end.
  const std::uint32_t struck = FailEachWriteOfNewFiles(
      [&](const platform::FaultPlan& Plan) {
        // The run is repeated with one write after another failing, so the boxes of the previous
        // round have to be cleared. The base needs no remaking, because a failed repair must leave
        // it as it was, which the second function checks each time.
        shown.clear();
        return Repair(false, [&] { platform::ArmFault(Plan); });
      },
      [&](bool Repaired) {
        EXPECT_FALSE(Repaired);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].Text, kRepairFailed);
        EXPECT_EQ(shown[0].Caption, "Usuwanie problemów");
        EXPECT_EQ(BaseBytes(), before);
        EXPECT_TRUE(FilesLike("tlk*").empty());
      });
  // Without a lower limit the test would also pass if no fault had ever struck.
  EXPECT_GE(struck, 4u);
}

// The new files cannot be made: the repair writes nothing more, not even
// the findings of a check, and answers false.
TEST_F(BaseCheckTest, NewFilesThatCannotBeMadeEndTheRepairWithoutWritingIntoThem) {
  MakeSound();
  Edit([](TDataBase& b) { TestChangeLot(b, 1, [](TLotRecord& l) { l.RingCount = 3; }); });
  const auto before = BaseBytes();
  platform::FaultPlan plan;
  plan.Op = platform::FaultOp::Write;
  // The new files carry names beginning with "tlk" until they are renamed, so this fault hits them
  // and spares the base and the report.
  plan.PathContains = "tlk";
  EXPECT_FALSE(Repair(false, [&] { platform::ArmFault(plan); }));
  EXPECT_TRUE(platform::FaultStruck());
  platform::DisarmFault();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, "Utworzenie nowych baz działek nie powiodło się");
  EXPECT_EQ(shown[0].Caption, "");
  EXPECT_TRUE(captions.empty()) << "no pass ran";
  // The report was made before the new files, so it exists, but the short ring of parcel 1 is not
  // written to it.
  EXPECT_EQ(ReadText(report()), "");
  EXPECT_EQ(BaseBytes(), before);
  EXPECT_TRUE(FilesLike("tlk*").empty());
}

TEST_F(BaseCheckTest, FailedRenameStopsAndKeepsTheRemainingNewFilesUnderTheirNames) {
  MakeSound();
  // Dropping parcel 1 changes the links stored with the points, so the new Punkty.dat differs from
  // the old one and the test can tell which of them is in place.
  Edit([](TDataBase& b) { TestChangeLot(b, 1, [](TLotRecord& l) { l.RingCount = 3; }); });
  const auto before = BaseBytes();
  platform::FaultPlan plan;
  plan.Op = platform::FaultOp::Rename;
  plan.Nth = 2;  // Polaczen.dat, after Punkty.dat
  EXPECT_FALSE(Repair(false, [&] { platform::ArmFault(plan); }));
  EXPECT_TRUE(platform::FaultStruck());
  platform::DisarmFault();
  ASSERT_EQ(shown.size(), 1u);
  const std::vector<std::string> left = FilesLike("tlk*");
  // Four new files were made and one was renamed, leaving those for the ring, link and parcel
  // files. The message has to give their names so that they can be found.
  ASSERT_EQ(left.size(), 3u);
  EXPECT_NE(shown[0].Text.find("Nie udało się zastąpić pliku Polaczen.dat"), std::string::npos) << shown[0].Text;
  for (const std::string& name : left) EXPECT_NE(shown[0].Text.find(name), std::string::npos) << name;
  EXPECT_EQ(shown[0].Caption, "Usuwanie problemów");
  // Punkty.dat is the new one, every file is there, Dzialki.dat and the ring file are the old ones.
  const auto after = BaseBytes();
  // Records are compared without the engine header, which a reopen may raise. The ring file has no
  // such header and is compared whole.
  EXPECT_NE(RecordBytes(after[1]), RecordBytes(before[1]));
  EXPECT_EQ(RecordBytes(after[0]), RecordBytes(before[0]));
  EXPECT_EQ(after[2], before[2]);
  for (const char* name : {LotsDataFileName, PointsDataFileName, RingFileName, LinkFileName})
    EXPECT_TRUE(platform::FileExists(dir / name)) << name;
}

// The parameter is the button pressed when the backup has failed.
class BackupAnswer : public BaseCheckTest, public ::testing::WithParamInterface<int> {};

TEST_P(BackupAnswer, FailedBackupAsksAndOkReplacesWhileAnulujKeepsTheBase) {
  MakeSound();
  Edit([](TDataBase& b) { TestChangeLot(b, 1, [](TLotRecord& l) { l.RingCount = 3; }); });
  const auto before = BaseBytes();
  platform::FaultPlan plan;
  plan.Op = platform::FaultOp::Write;
  // The fault strikes writes into the backup folder alone, so the new base files are complete when
  // the question is asked.
  plan.PathContains = "Kopia";
  answers = {GetParam()};
  EXPECT_FALSE(Repair(true, [&] { platform::ArmFault(plan); }));
  EXPECT_TRUE(platform::FaultStruck());
  platform::DisarmFault();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, kBackupFailed);
  EXPECT_EQ(shown[0].Caption, "");
  // The low four bits of the flags choose the set of buttons; icon and other bits are masked out.
  EXPECT_EQ(shown[0].Flags & 0xF, platform::MB_OKCANCEL);
  EXPECT_TRUE(FilesLike("tlk*").empty());
  auto base = Open();
  // The repair answers false in both cases, so the number of parcels shows what happened: 1 means
  // that the new files without parcel 1-1 are in place, 2 that the old base was kept.
  if (GetParam() == platform::IDOK) {
    EXPECT_EQ(base->LotCount(), 1);
  } else {
    EXPECT_EQ(base->LotCount(), 2);
    base.reset();
    const auto after = BaseBytes();
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(after[i], before[i]) << kCheckedBaseFiles[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, BackupAnswer, ::testing::Values(platform::IDOK, platform::IDCANCEL));

TEST_F(BaseCheckTest, BackupCopiesTheSixFilesAndTheBaseKeepsThemMeanwhile) {
  MakeSound();
  const auto before = BaseBytes();
  EXPECT_FALSE(Repair(true));
  ASSERT_EQ(shown.size(), 1u);
  const std::string prefix = "Kopia zapasowa została zrobiona w katalogu: ";
  // Searching backwards from position 0 can match only at the start, so this asks whether the text
  // begins with the prefix. What follows it is the backup folder.
  ASSERT_EQ(shown[0].Text.rfind(prefix, 0), 0u) << shown[0].Text;
  const std::string folder = shown[0].Text.substr(prefix.size());
  const std::string name = platform::ExtractFileName(folder);
  // "Kopia", a number of at most three digits, ".tmp".
  EXPECT_LE(name.size(), 12u) << name;
  EXPECT_EQ(name.rfind("Kopia", 0), 0u) << name;
  EXPECT_EQ(platform::ExtractFileExt(name), ".tmp") << name;
  EXPECT_TRUE(platform::DirectoryExists(folder));
  // The backup must equal the base as it was before the repair, the two indexes included, although
  // the repair deletes and remakes those.
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(ReadBytes(platform::JoinPath(folder, kCheckedBaseFiles[i])), before[i]) << kCheckedBaseFiles[i];
}

// --- Exclusive use -----------------------------------------------------------------------

TEST_F(BaseCheckTest, CheckAndRepairAreRefusedWhileAnotherWorkstationHasTheBaseOpen) {
  MakeSound();
  Edit([](TDataBase& b) { TestChangeLot(b, 1, [](TLotRecord& l) { l.RingCount = 3; }); });
  const auto before = BaseBytes();
  BasePeer peer;
  // The peer keeps the base open until it goes out of scope at the end of the test, so both rounds
  // below meet it.
  ASSERT_EQ(peer.Ask("open " + dir.Path()), "ok 0");
  for (const bool repair : {false, true}) {
    SCOPED_TRACE(repair ? "repair" : "check");
    shown.clear();
    auto base = Open();
    // Reindexing and backup are asked for as well. A run that went past the refusal would delete
    // indexes or make a "Kopia" folder, and the comparisons at the end would show it.
    EXPECT_FALSE(base->ControlAndRepair(true, repair, true, report(), true));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, kExclusiveRefused);
    EXPECT_EQ(shown[0].Caption, "Kontrola danych nie jest możliwe");
    EXPECT_EQ(base->Error, 0) << "the base is open again";
    EXPECT_EQ(base->LotCount(), 2);
    // The report file is made before exclusive use is tried, so it is there but empty.
    EXPECT_EQ(ReadText(report()), "");
  }
  EXPECT_EQ(BaseBytes(), before);
  EXPECT_TRUE(FilesLike("tlk*").empty());
  EXPECT_TRUE(FilesLike("Kopia*").empty());
}

// At every rename the old Dzialki.dat is still the file of that name, held
// for exclusive use, so that no workstation opens the base meanwhile; it is
// renamed last.
TEST_F(BaseCheckTest, DzialkiDatStaysHeldUntilTheOtherNewFilesAreInPlaceAndGoesLast) {
  MakeSound();
  const std::string lots = dir / LotsDataFileName;
  struct stat old {};
  // The inode is noted because a name alone cannot tell the old file from a new one renamed over
  // it.
  ASSERT_EQ(::stat(lots.c_str(), &old), 0);
  platform::File held;
  ASSERT_TRUE(held.Open(lots, platform::FileAccess::ReadWrite, platform::FileShare::Exclusive));
  TNewBaseFiles news;
  // Each new file holds a text with its own position, so the reads at the end prove that every one
  // went to its proper name.
  for (std::size_t i = 0; i < 4; ++i) news[i] = dir.Put("tlk" + std::to_string(i) + ".tmp", "new" + std::to_string(i));
  std::vector<std::string> targets;
  TReplaceOptions options;
  options.BeforeRename = [&](const std::string& NewFile, const std::string& Target) {
    (void)NewFile;
    targets.push_back(platform::ExtractFileName(Target));
    struct stat now {};
    // Before the last rename, too, Dzialki.dat must be the old file. The attempt to open it uses
    // the mildest sharing and must still fail, as a workstation's would. The index is already gone
    // by the first rename, so old keys never stand beside new records.
    ASSERT_EQ(::stat(lots.c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, old.st_ino) << Target;
    platform::File other;
    EXPECT_FALSE(other.Open(lots, platform::FileAccess::Read, platform::FileShare::DenyNone)) << Target;
    EXPECT_FALSE(platform::FileExists(dir / PointsIndexFileName));
  };
  EXPECT_EQ(PutNewBaseFiles(dir.Path() + "/", news, held, options), TReplaceResult::Replaced);
  EXPECT_EQ(targets, (std::vector<std::string>{PointsDataFileName, RingFileName, LinkFileName, LotsDataFileName}));
  // The exclusive hold would refuse the reads below as well.
  held.Close();
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(ReadText(dir / kCheckedBaseFiles[i]), "new" + std::to_string(i));
  EXPECT_FALSE(platform::FileExists(dir / LotsIndexFileName));
}

// A base directory written the Windows way (another letter case, '\\'
// between folders and at the end) still has its backup made inside it, and
// the message names the folder as it lies on disk, with '/' only.
TEST_F(BaseCheckTest, TheBackupMessageNamesTheFolderAsItLiesOnDisk) {
  const std::string base = dir / "dzialki";
  ASSERT_TRUE(platform::CreateDirectory(base));
  const std::string lots = dir.Put("dzialki/" + std::string(LotsDataFileName), "old lots");
  // No index files are made here, so the backup and the replacement also have to cope with a
  // folder that lacks them.
  for (const char* name : {PointsDataFileName, RingFileName, LinkFileName}) dir.Put("dzialki/" + std::string(name), "old");
  platform::File held;
  ASSERT_TRUE(held.Open(lots, platform::FileAccess::ReadWrite, platform::FileShare::Exclusive));
  TNewBaseFiles news;
  for (std::size_t i = 0; i < 4; ++i) news[i] = dir.Put("dzialki/tlk" + std::to_string(i) + ".tmp", "new");
  std::vector<ShownBox> told;
  TReplaceOptions options;
  options.Backup = true;
  options.MessageBox = [&](const std::string& Text, const std::string& Caption, unsigned Flags) {
    told.push_back({Text, Caption, Flags});
    return platform::IDOK;
  };
  // On disk the folder is "dzialki". The path given has capitals and backslashes, while the
  // message must name the real folder, which the comparison with base further down checks exactly.
  EXPECT_EQ(PutNewBaseFiles(dir.Path() + "\\DZIALKI\\", news, held, options), TReplaceResult::Replaced);
  held.Close();
  ASSERT_EQ(told.size(), 1u);
  const std::string prefix = "Kopia zapasowa została zrobiona w katalogu: ";
  ASSERT_EQ(told[0].Text.rfind(prefix, 0), 0u) << told[0].Text;
  const std::string folder = told[0].Text.substr(prefix.size());
  EXPECT_EQ(folder.find('\\'), std::string::npos) << folder;
  EXPECT_EQ(platform::ExtractFileDir(folder), base) << folder;
  EXPECT_EQ(platform::ExtractFileName(folder).rfind("Kopia", 0), 0u) << folder;
  // The copy holds the old contents, so it was made before the new files took over the names.
  EXPECT_EQ(ReadText(platform::JoinPath(folder, LotsDataFileName)), "old lots");
}

// Another workstation opens the base over and over while a repair runs: it
// is refused while the repair holds the base and then opens the repaired
// files, never some old and some new.
TEST_F(BaseCheckTest, WorkstationOpeningDuringARepairNeverFindsAMixedSet) {
  MakeStrip(dir.Path());
  Edit([](TDataBase& b) { TestChangeLot(b, 5, [](TLotRecord& l) { l.Archive = 3; }); });
  // Used only in the failure message, to let a reader recognise the old set: 10 parcels and 30
  // points, each length counting record 0, and the size of the ring file.
  const std::string old = "11/31/" + std::to_string(FileSizeByNameOr0(dir / RingFileName)) + "/0";
  BasePeer peer;
  // A watch of no length returns at once and proves that the peer has started, so its start-up
  // does not eat into the pause below.
  ASSERT_EQ(peer.Ask("watch " + dir.Path() + " 0"), "ok 0") << "the peer is up";
  onProgress = [&] {
    // The repair holds the base from here on: the peer's opens meanwhile
    // are refused.
    peer.Send("watch " + dir.Path() + " 2000");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    onProgress = nullptr;
  };
  EXPECT_FALSE(Repair());
  // Read after the repair has ended, since the peer answers when its watch is over and must also
  // have had time to open the new files.
  const std::string answer = peer.Read(90000);
  // Nine parcels and record 0 give 10, the points stay at 31, and nine rings of four entries at
  // four bytes make 144 bytes.
  const std::string repaired = "10/31/" + std::to_string(9 * 16) + "/0";
  std::istringstream words(answer);
  std::string ok;
  int refused = 0;
  words >> ok >> refused;
  EXPECT_EQ(ok, "ok") << answer;
  // Shows that the two really overlapped; with no refusal the comparison of the sets would prove
  // nothing.
  EXPECT_GT(refused, 0) << answer;
  std::string set;
  std::vector<std::string> sets;
  while (words >> set) sets.push_back(set);
  // Exactly one set may be listed, the repaired one. A second entry would mean that the peer had
  // opened the old base or a mixture of files.
  EXPECT_EQ(sets, std::vector<std::string>{repaired}) << answer << " (the old base: " << old << ")";
}

}  // namespace
