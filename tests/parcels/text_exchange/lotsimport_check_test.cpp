// The parcel import's check pass over small files against the hand-made
// base of lots_fixture.h (parcels 2-1, 2-2, 2-3 over points 1-1 .. 1-9),
// each case with the report lines it must give: new points reserved or of
// a forbidden justification, existing points changing what they may not,
// existing parcels of another ring, an unreadable stored ring, a point
// shared by two parcels, the lock batches of 2000 with a lock manager that
// fails, a broken block that ends the pass, and no temporary file left
// behind by any run, an exception included.
//
// In two processes (the helper program lotsimportpeer as another
// workstation): a point and a parcel of the file in the peer's edit locks
// give 11014 and 11013 with the peer's user in the lock table, and a peer
// waiting for the guard enters only after the check has ended.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadbase/small_base.h"
#include "cadbase/files/numbers.h"
#include "cadbase/locks/lockmanager.h"
#include "cadbase/services/reservation.h"
#include "common/env_value.h"
#include "common/peer_process.h"
#include "common/scratch_folder.h"
#include "foundation/users/users.h"
#include "parcels/text_exchange/lotsimporter.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"
#include "platform/files/paths.h"

namespace lotsimport_check_test {

std::vector<std::string> FolderNames(const std::string& Folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(Folder, ec))
    names.push_back(entry.path().filename().string());
  return names;
}

// One parcel block: number line, parcel line, ring count and point lines.
std::string Block(const std::string& Number, const std::vector<std::string>& Ring,
                  const std::string& ParcelLine = "5 5") {
  std::string s = "  " + Number + "\r\n" + ParcelLine + "\r\n" + std::to_string(Ring.size()) + "\r\n";
  for (const std::string& line : Ring) s += line + "\r\n";
  return s + "\r\n";
}

// A new square parcel Number of side 10 with its lower corner at (X, Y),
// its corners named Prefix + "1" .. "4".
std::string NewSquare(const std::string& Number, const std::string& Prefix, int X, int Y) {
  auto p = [&](int i, int x, int y) {
    return Prefix + std::to_string(i) + " " + std::to_string(x) + " " + std::to_string(y);
  };
  return Block(Number, {p(1, X, Y), p(2, X, Y + 10), p(3, X + 10, Y + 10), p(4, X + 10, Y), p(1, X, Y)});
}

// The stored parcel 2-1 as the file gives it, its ring by number alone.
const std::vector<std::string> kRing21 = {"1-1", "1-2", "1-3", "1-4", "1-1"};

// Answers "reserved for another job" for the keys of the numbers given;
// Throw makes every question raise (an exception in the stage).
class TFakeReservations : public TReservationService {
 public:
  void OpenFiles(bool) override {}
  bool IsOpen() const override { return true; }
  bool IsReservedForOther(const std::string& Key, bool AnyJob) override {
    EXPECT_FALSE(AnyJob);
    if (Throw) throw std::runtime_error("reservation service");
    Asked.push_back(Key);
    return std::find(Keys.begin(), Keys.end(), Key) != Keys.end();
  }
  bool IsNumberAvailable(const std::string&) override { return true; }
  bool CannotCheck() const override { return Broken; }

  std::vector<std::string> Keys;
  std::vector<std::string> Asked;
  bool Broken = false;
  bool Throw = false;
};

std::string PointKey(const std::string& Number) {
  std::string key;
  EXPECT_TRUE(FormatNumberFieldEx(Number, kDefaultPointNumberFormat, key));
  return key;
}

class LotsImportCheckTest : public ::testing::Test {
 protected:
  void TearDown() override {
    importer.reset();
    // No run leaves a temporary file behind.
    EXPECT_TRUE(FolderNames(platform::TempFolder()).empty());
  }

  // The importer over Secondary (and Primary when given), Adjust changing
  // the options first.
  TLotsImporter& Make(const std::string& Secondary, const std::string& Primary = "",
                      const std::function<void(TLotsImportOptions&)>& Adjust = {}) {
    TLotsImportOptions o;
    o.SecondaryName = files.Put("wtorny.txt", platform::Utf8ToCp1250(Secondary));
    if (!Primary.empty()) o.PrimaryName = files.Put("pierwotny.txt", platform::Utf8ToCp1250(Primary));
    o.ReportName = files / "raport.rap";
    if (Adjust) Adjust(o);
    importer = std::make_unique<TLotsImporter>(o, *scene.Group);
    EXPECT_EQ(importer->ErrorState(), kLotsImportOk);
    return *importer;
  }

  // The report's lines so far (UTF-8).
  std::vector<std::string> Report() const {
    const std::string text = platform::Cp1250ToUtf8(ScratchFolder::Get(files / "raport.rap"));
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find("\r\n", start);
      if (end == std::string::npos) {
        lines.push_back(text.substr(start) + "<no CR LF>");
        break;
      }
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  TFakeReservations& FakeReservations() {
    auto fake = std::make_unique<TFakeReservations>();
    TFakeReservations& ref = *fake;
    scene.Group->Base().Reservations = std::move(fake);
    return ref;
  }

  TLotsScene scene;
  ScratchFolder files;
  ScratchFolder temp;
  const std::string outerTemp = platform::SharedTempFolder();
  EnvValue tmpdir{"TMPDIR", temp.Path()};
  std::unique_ptr<TLotsImporter> importer;
};

using Lines = std::vector<std::string>;

TEST_F(LotsImportCheckTest, CleanFileLaysDownPointsOnceAndParcelsWithTheirStatus) {
  TLotsImporter& imp = Make(Block("2-1", kRing21) + NewSquare("7-1", "5-", 100, 100) +
                            Block("7-2", {"5-4 110 100", "5-3 110 110", "6-1 120 110", "6-2 120 100", "5-4 110 100"}));
  ASSERT_TRUE(imp.Run());
  // While the pass's files stand, they are the import's four.
  EXPECT_EQ(FolderNames(platform::TempFolder()).size(), 4u);
  EXPECT_EQ(Report(), Lines{});
  EXPECT_EQ(imp.Counter, 3);
  // 1-1 .. 1-4 and the six new points, each once.
  ASSERT_EQ(imp.Temp.PointCount(), 10);
  TRingEntry e;
  ASSERT_TRUE(imp.Temp.ReadPoint(0, e));
  EXPECT_EQ(e.Number, "1-1");
  ASSERT_TRUE(imp.Temp.ReadPoint(9, e));
  EXPECT_EQ(e.Number, "6-2");
  struct Want {
    const char* number;
    std::uint8_t status;
  };
  for (const Want w : {Want{"2-1", 1}, Want{"7-1", 0}, Want{"7-2", 0}}) {
    TTempLotRecord lot;
    bool error = true;
    ASSERT_TRUE(imp.Temp.FindLot(TImportSide::Secondary, w.number, lot, error)) << w.number;
    EXPECT_EQ(lot.Status, w.status) << w.number;
    EXPECT_EQ(lot.RingCount, 5);
  }
  // Every appearance goes to the batches; nothing was tested yet.
  EXPECT_EQ(imp.PointBatch.size(), 15u);
  EXPECT_EQ(imp.LotBatch.size(), 3u);
  EXPECT_TRUE(imp.LockBatchSizes.empty());
  EXPECT_TRUE(imp.CheckRemainingLocks());
  EXPECT_EQ(imp.LockBatchSizes, (std::vector<std::size_t>{15, 3}));
  EXPECT_TRUE(imp.PointBatch.empty());
  EXPECT_TRUE(imp.FreeTempFiles());
  EXPECT_EQ(FolderNames(platform::TempFolder()), std::vector<std::string>{});
}

// A point shared by two parcels is laid down once, with the first
// parcel's values, though the second gives it others.
TEST_F(LotsImportCheckTest, SharedPointKeepsTheFirstValues) {
  TLotsImporter& imp = Make(NewSquare("7-1", "5-", 100, 100) +
                            Block("7-2", {"5-4 110 100", "5-3 110.5 110", "6-1 120 110", "6-2 120 100", "5-4 110 100"}));
  ASSERT_TRUE(imp.Run());
  ASSERT_EQ(imp.Temp.PointCount(), 6);
  TRingEntry e;
  ASSERT_TRUE(imp.Temp.ReadPoint(2, e));
  EXPECT_EQ(e.Number, "5-3");
  EXPECT_EQ(e.X, 110);
  EXPECT_EQ(e.Y, 110);
}

TEST_F(LotsImportCheckTest, NewPointReservedForAnotherJob) {
  TFakeReservations& reservations = FakeReservations();
  reservations.Keys = {PointKey("5-2")};
  TLotsImporter& imp = Make(NewSquare("7-1", "5-", 100, 100));
  EXPECT_FALSE(imp.Run());
  EXPECT_EQ(Report(), Lines{"Punkt 5-2 jest zarezerwowany"});
  EXPECT_EQ(imp.ErrorState(), kLotsImportErrors);
  // Asked by the key of the number; the reserved point is not laid down.
  EXPECT_NE(std::find(reservations.Asked.begin(), reservations.Asked.end(), PointKey("5-2")), reservations.Asked.end());
  EXPECT_EQ(imp.Temp.PointCount(), 3);
}

// A service that cannot answer stops the stage with its own line.
TEST_F(LotsImportCheckTest, ReservationsThatCannotBeCheckedStopThePass) {
  TFakeReservations& reservations = FakeReservations();
  reservations.Keys = {PointKey("5-1")};
  reservations.Broken = true;
  TLotsImporter& imp = Make(NewSquare("7-1", "5-", 100, 100) + NewSquare("7-2", "6-", 200, 100));
  EXPECT_FALSE(imp.Run());
  EXPECT_EQ(Report(), Lines{kReservationCheckFailedText});
  EXPECT_EQ(imp.Counter, 1);
}

// Justification changes not allowed: a new point or a parcel whose
// justification, sign included, is not 7 is refused (a leader with 7 too).
TEST_F(LotsImportCheckTest, ForbiddenJustificationOfNewPointsAndParcels) {
  struct Case {
    const char* name;
    std::string point;   // the second corner of a new square
    std::string parcel;  // its parcel line
    bool allowed;        // "Zezwolenie na zmianę justyfikacji"
    Lines report;
  };
  const Case cases[] = {
      {"plain", "5-2 100 110", "5 5", false, {}},
      {"point 5", "5-2 100 110 100 110 0 N N 5", "5 5", false,
       {"Niedozwolona justyfikacja lub odnośnik dla punktu 5-2"}},
      {"point leader 7", "5-2 100 110 100 110 0 N T 7", "5 5", false,
       {"Niedozwolona justyfikacja lub odnośnik dla punktu 5-2"}},
      {"parcel 5", "5-2 100 110", "5 5 5 5 N 5", false, {"Niedozwolona justyfikacja lub odnośnik dla działki 7-1"}},
      {"parcel leader 7", "5-2 100 110", "5 5 5 5 T 7", false,
       {"Niedozwolona justyfikacja lub odnośnik dla działki 7-1"}},
      {"both, allowed", "5-2 100 110 100 110 0 N T 3", "5 5 5 5 T 3", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene.Config.AllowJustificationChange = c.allowed;
    TLotsImporter& imp = Make(
        Block("7-1", {"5-1 100 100", c.point, "5-3 110 110", "5-4 110 100", "5-1 100 100"}, c.parcel));
    EXPECT_EQ(imp.Run(), c.report.empty());
    EXPECT_EQ(Report(), c.report);
    importer.reset();
  }
}

// An existing point may change only what "Modyfikacja punktów" allows; a
// move within the limit (equal to it included) passes.
TEST_F(LotsImportCheckTest, ExistingPointChangesAreCheckedAgainstTheChoices) {
  struct Case {
    const char* name;
    std::string point;  // the line of 1-3 (stored at 10, 10; feature 0, not stabilised)
    std::function<void(TLotsImportOptions&)> adjust;
    bool passes;
  };
  const auto coords = [](TLotsImportOptions& o) {
    o.Align = true;
    o.Coordinates = true;
    o.Displacement = 0.05;
    o.Decimals = 4;
  };
  const auto noCoords = [](TLotsImportOptions& o) {
    o.Align = true;
    o.Decimals = 4;
  };
  const Case cases[] = {
      {"by number alone", "1-3", {}, true},
      {"moved 0.05", "1-3 10.05 10", coords, true},
      {"moved 0.05 diagonally", "1-3 10.03 10.04", coords, true},
      {"moved 0.0501", "1-3 10.0501 10", coords, false},
      {"moved without Coordinates", "1-3 10.0001 10", noCoords, false},
      {"justification without Align", "1-3 10 10", {}, false},
      {"number position without NCoordinates", "1-3 10 10 11 11 0 N N 7",
       [](TLotsImportOptions& o) {
         o.Align = true;
         o.NCoordinates = false;
       },
       false},
      {"number position with NCoordinates", "1-3 10 10 11 11 0 N N 7",
       [](TLotsImportOptions& o) { o.Align = true; }, true},
      {"feature without Feature", "1-3 10 10 10 10 4 N N 7", [](TLotsImportOptions& o) { o.Align = true; }, false},
      {"feature with Feature", "1-3 10 10 10 10 4 N N 7",
       [](TLotsImportOptions& o) {
         o.Align = true;
         o.Feature = true;
       },
       true},
      {"stabilised without Stabilization", "1-3 10 10 10 10 0 T N 7",
       [](TLotsImportOptions& o) { o.Align = true; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLotsImporter& imp = Make(Block("2-1", {"1-1", "1-2", c.point, "1-4", "1-1"}), "", c.adjust);
    EXPECT_EQ(imp.Run(), c.passes);
    EXPECT_EQ(Report(), c.passes ? Lines{} : Lines{"Punkt 1-3 istnieje i nie można go zmodyfikować"});
    // A refused point is not laid down; an accepted one with its new values.
    bool error = false;
    EXPECT_EQ(imp.Temp.HasPoint("1-3", error), c.passes);
    importer.reset();
  }
}

// An existing parcel of another ring: without a primary file an error
// (count or chain), with one silent; either way status 2.
TEST_F(LotsImportCheckTest, ExistingParcelWithAnotherRing) {
  struct Case {
    const char* name;
    std::vector<std::string> ring;
    const char* message;
  };
  const Case cases[] = {
      {"a point more", {"1-1", "1-2", "5-9 10 5", "1-3", "1-4", "1-1"}, "Niezgodna ilość połączeń w działce 2-1"},
      {"starting at another point", {"1-2", "1-3", "1-4", "1-1", "1-2"}, "Niezgodny łańcuch połączeń w działce 2-1 "},
      {"the other way", {"1-1", "1-4", "1-3", "1-2", "1-1"}, "Niezgodny łańcuch połączeń w działce 2-1 "},
      {"another point", {"1-1", "1-2", "5-9 10 11", "1-4", "1-1"}, "Niezgodny łańcuch połączeń w działce 2-1 "},
  };
  for (const Case& c : cases) {
    for (const bool primary : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (primary ? " with a primary file" : ""));
      TLotsImporter& imp = Make(Block("2-1", c.ring), primary ? Block("2-1", kRing21) : "");
      EXPECT_EQ(imp.Run(), primary);
      EXPECT_EQ(Report(), primary ? Lines{} : Lines{c.message});
      TTempLotRecord lot;
      bool error = false;
      ASSERT_TRUE(imp.Temp.FindLot(TImportSide::Secondary, "2-1", lot, error));
      EXPECT_EQ(lot.Status, 2);
      // With a primary file the ring's edges went to the secondary list.
      EXPECT_EQ(imp.SecondaryPerimeter.empty(), !primary);
      importer.reset();
    }
  }
}

TEST_F(LotsImportCheckTest, UnreadableStoredRing) {
  TLotsImporter& imp = Make(Block("2-1", kRing21) + NewSquare("7-1", "5-", 100, 100));
  {
    platform::FaultScope fault({platform::FaultOp::Read, 1, true, RingFileName, 1});
    EXPECT_FALSE(imp.Run());
    EXPECT_TRUE(platform::FaultStruck());
  }
  EXPECT_EQ(Report(), Lines{"Błąd podczas odczytu z bazy punktów należących do działki 2-1"});
  // Checking went on with the next parcel.
  EXPECT_EQ(imp.Counter, 2);
  EXPECT_EQ(imp.Temp.LotCount(TImportSide::Secondary), 2);
}

// A broken point line in the third parcel ends the pass there: the later
// parcels (one of another ring, one with a reserved point) give nothing.
TEST_F(LotsImportCheckTest, BrokenBlockEndsThePass) {
  FakeReservations().Keys = {PointKey("8-1")};
  TLotsImporter& imp = Make(NewSquare("7-1", "5-", 100, 100) + NewSquare("7-2", "6-", 200, 100) +
                            Block("7-3", {"9-1 300 100", "9-2 300 x", "9-3 310 110", "9-4 310 100", "9-1 300 100"}) +
                            Block("2-1", {"1-2", "1-3", "1-4", "1-1", "1-2"}) + NewSquare("7-4", "8-", 400, 100));
  EXPECT_FALSE(imp.Run());
  EXPECT_EQ(Report(), (Lines{"Błąd struktury importowanych danych", "  Linia: 9-2 300 x"}));
  EXPECT_EQ(imp.Counter, 3);
  EXPECT_EQ(imp.Temp.LotCount(TImportSide::Secondary), 2);
}

// 4500 ring entries: tested as 2000 and 2000 during the pass and 500 at
// the end; numbers another workstation holds are reported per batch.
TEST_F(LotsImportCheckTest, LockBatchesOf2000) {
  std::string file;
  for (int i = 0; i < 900; ++i) file += NewSquare("9-" + std::to_string(i), "P" + std::to_string(i) + "-", 1000 + 20 * (i % 30), 1000 + 20 * (i / 30));
  TLockManager other(scene.Dir.Path(), 9);
  std::vector<std::string> points = {"P0-1", "P899-3"};
  std::vector<std::string> lots = {"9-5"};
  ASSERT_TRUE(other.LockPointNames(points));
  ASSERT_TRUE(other.LockLotNames(lots));
  TLotsImporter& imp = Make(file);
  EXPECT_FALSE(imp.Run());
  EXPECT_EQ(imp.LockBatchSizes, (std::vector<std::size_t>{2000, 2000}));
  EXPECT_EQ(imp.PointBatch.size(), 500u);
  EXPECT_EQ(imp.LotBatch.size(), 900u);
  const std::string s15(15, ' '), s14(14, ' '), s16(16, ' ');
  // P0-1 opens and closes its ring: two entries of the batch, two rows.
  const Lines firstBatch = {"Poniższe punkty są zablokowane", s15 + "Punkt" + s14 + "Użytkownik blokujący punkt",
                            s16 + "P0-1" + std::string(40, ' '), s16 + "P0-1" + std::string(40, ' ')};
  EXPECT_EQ(Report(), firstBatch);
  EXPECT_EQ(imp.Temp.PointCount(), 3600);
  EXPECT_FALSE(imp.CheckRemainingLocks());
  EXPECT_EQ(imp.LockBatchSizes, (std::vector<std::size_t>{2000, 2000, 500, 900}));
  Lines all = firstBatch;
  all.insert(all.end(), {"Poniższe punkty są zablokowane", s15 + "Punkt" + s14 + "Użytkownik blokujący punkt",
                         std::string(14, ' ') + "P899-3" + std::string(40, ' '), "Poniższe działki są zablokowane",
                         std::string(13, ' ') + "Działka" + std::string(12, ' ') + "Użytkownik blokujący działkę",
                         std::string(17, ' ') + "9-5" + std::string(40, ' ')});
  EXPECT_EQ(Report(), all);
}

// A lock manager that fails stops the pass at the batch (10001); the
// remaining batches are all three tested even so.
TEST_F(LotsImportCheckTest, LockManagerFailureStopsTheStage) {
  std::string file;
  for (int i = 0; i < 500; ++i) file += NewSquare("9-" + std::to_string(i), "P" + std::to_string(i) + "-", 20 * i, 0);
  TLotsImporter& imp = Make(file, NewSquare("9-0", "P0-", 0, 0));
  {
    platform::FaultScope fault({platform::FaultOp::Read, 1, true, "tolvika.loc", 1});
    EXPECT_FALSE(imp.Run());
  }
  EXPECT_EQ(Report(), Lines{"Brak pamięci"});
  // The 400th parcel filled the first batch.
  EXPECT_EQ(imp.Counter, 400);
  imp.PrimaryLotBatch.push_back("9-0");
  imp.PointBatch.push_back("P0-1");
  imp.LotBatch.push_back("9-0");
  {
    platform::FaultScope fault({platform::FaultOp::Read, 1, true, "tolvika.loc", 1});
    EXPECT_FALSE(imp.CheckRemainingLocks());
  }
  EXPECT_EQ(Report(), (Lines{"Brak pamięci", "Brak pamięci", "Brak pamięci", "Brak pamięci"}));
  EXPECT_TRUE(imp.PointBatch.empty());
  EXPECT_TRUE(imp.LotBatch.empty());
  EXPECT_TRUE(imp.PrimaryLotBatch.empty());
}

TEST_F(LotsImportCheckTest, TemporaryFilesThatCannotBeMade) {
  TLotsImporter& imp = Make(NewSquare("7-1", "5-", 100, 100));
  {
    EnvValue missing("TMPDIR", "/proc/tolvika-no-such-folder");
    EXPECT_FALSE(imp.Run());
  }
  EXPECT_EQ(Report(), Lines{"Nie można utworzyć plików tymczasowych w aktualnym katalogu"});
  EXPECT_EQ(imp.Counter, 0);
}

// A temporary file that fails while the pass writes it (after its header,
// the first record) stops the pass with 11016.
TEST_F(LotsImportCheckTest, TemporaryFileWriteFailureStopsThePass) {
  for (const char* ext : {".im1", ".im2"}) {
    SCOPED_TRACE(ext);
    TLotsImporter& imp = Make(NewSquare("7-1", "5-", 100, 100) + NewSquare("7-2", "6-", 200, 100));
    {
      platform::FaultScope fault({platform::FaultOp::Write, 2, true, ext, 1});
      EXPECT_FALSE(imp.Run());
      EXPECT_TRUE(platform::FaultStruck());
    }
    EXPECT_EQ(Report(), Lines{"Nie można utworzyć plików tymczasowych w aktualnym katalogu"});
    EXPECT_EQ(imp.Counter, 1);
    importer.reset();
  }
}

// An exception out of a stage leaves the files to the importer, which
// deletes them when it goes.
TEST_F(LotsImportCheckTest, ExceptionInAStageLeavesNoTemporaryFile) {
  FakeReservations().Throw = true;
  TLotsImporter& imp = Make(NewSquare("7-1", "5-", 100, 100), NewSquare("7-1", "5-", 100, 100));
  EXPECT_THROW(imp.Run(), std::runtime_error);
  EXPECT_EQ(FolderNames(platform::TempFolder()).size(), 6u);
  importer.reset();
  EXPECT_TRUE(FolderNames(platform::TempFolder()).empty());
}

// --- With a second workstation -------------------------------------------------------------

class LotsImportCheckPeerTest : public LotsImportCheckTest {
 protected:
  void SetUp() override {
    {
      // The peer's own temporary files go where they always go.
      EnvValue outer("TMPDIR", outerTemp);
      peer = std::make_unique<PeerProcess>(HELPER_LOTSIMPORTPEER);
    }
    ASSERT_EQ(peer->Ask("open " + scene.Dir.Path()), "ok 0");
  }
  void TearDown() override {
    peer.reset();
    UserManager().Clear();
    UserManager().Loaded = false;
    LotsImportCheckTest::TearDown();
  }

  std::unique_ptr<PeerProcess> peer;
};

// A point and a parcel of the file held by the other workstation: 11014
// and 11013 with its user in the lock tables; what this workstation holds
// itself is no conflict; nothing is written.
TEST_F(LotsImportCheckPeerTest, NumbersHeldElsewhereAreReportedWithTheirHolder) {
  TUsersFileEditor editor;
  editor.New();
  editor.AddUser(2, "zofia", "Zofia Zielińska");
  editor.AddUser(7, "adam", "Adam Nowak");
  ASSERT_EQ(editor.Save(files / "users.dat"), kUsersOk);
  UserManager().Clear();
  ASSERT_EQ(UserManager().Load(files / "users.dat"), kUsersOk);
  ASSERT_EQ(peer->Ask("lockpoint 1-3"), "ok 1");
  ASSERT_EQ(peer->Ask("locklot 2-1"), "ok 1");
  TLockManager& own = *scene.Group->Base().LockManager;
  std::vector<std::string> ownPoints = {"1-1"};
  std::vector<std::string> ownLots = {"7-1"};
  ASSERT_TRUE(own.LockPointNames(ownPoints));
  ASSERT_TRUE(own.LockLotNames(ownLots));
  const std::string before = SmallBaseFilesText(scene.Dir.Path());

  TLotsImporter& imp = Make(Block("2-1", kRing21) + NewSquare("7-1", "5-", 100, 100));
  EXPECT_TRUE(imp.Run());
  EXPECT_FALSE(imp.CheckRemainingLocks());
  EXPECT_EQ(imp.ErrorState(), kLotsImportErrors);
  const std::string zofia = std::string(25, ' ') + "Zofia Zielińska";
  EXPECT_EQ(Report(), (Lines{"Poniższe punkty są zablokowane",
                             std::string(15, ' ') + "Punkt" + std::string(14, ' ') + "Użytkownik blokujący punkt",
                             std::string(17, ' ') + "1-3" + zofia, "Poniższe działki są zablokowane",
                             std::string(13, ' ') + "Działka" + std::string(12, ' ') + "Użytkownik blokujący działkę",
                             std::string(17, ' ') + "2-1" + zofia}));
  EXPECT_EQ(SmallBaseFilesText(scene.Dir.Path()), before);
}

// The other workstation asks for the guard while the check runs under it
// (as the command runs it): it waits until the check has ended.
TEST_F(LotsImportCheckPeerTest, AWriterElsewhereWaitsForTheCheck) {
  TDataBase& base = scene.Group->Base();
  TLotsImporter& imp = Make(Block("2-1", kRing21) + NewSquare("7-1", "5-", 100, 100));
  ::alarm(60);
  ASSERT_TRUE(base.LockManager->EnterGuard());
  base.LockFiles(true);
  EXPECT_EQ(peer->Ask("guardwait"), "waiting");
  EXPECT_TRUE(imp.Run());
  EXPECT_TRUE(imp.CheckRemainingLocks());
  EXPECT_EQ(imp.LockBatchSizes, (std::vector<std::size_t>{10, 2}));
  EXPECT_EQ(peer->Read(400), "timeout");
  EXPECT_TRUE(base.UnlockFiles(true));
  EXPECT_TRUE(base.LockManager->LeaveGuard());
  EXPECT_EQ(peer->Read(), "entered 1");
  ::alarm(0);
  EXPECT_EQ(Report(), Lines{});
}

}  // namespace lotsimport_check_test
