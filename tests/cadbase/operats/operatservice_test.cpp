#include "cadbase/operats/operatservice.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/file_bytes.h"
#include "common/peer_process.h"
#include "common/scratch_folder.h"
#include "common/unprivileged_child.h"
#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "foundation/errors.h"
#include "foundation/storage/bytes.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"

// The survey-document base: making, opening and indexing it anew, the
// active document, reference texts, adding documents, the export, and two
// workstations on one base.

namespace operatservice_tests {

namespace fs = std::filesystem;

const char kNone[] = "<brak aktywnego operatu>";
const char kCreateFailed[] = "Nie można utworzyć bazy operat";
const char kIndexFailed[] = "Nie można zaindeksować bazy operat";
const char kWriteFailed[] = "Błąd podczas zapisu na dysk";
const char kBadFormat[] = "Nieodpowiedni format plików bazy operat";
const char kOpenFailed[] = "Błąd przy otwieraniu bazy operat";

class OperatPeer : public PeerProcess {
 public:
  OperatPeer() : PeerProcess(HELPER_OPERATPEER) {}
};

// A moment shortly ahead on the system clock, in milliseconds, for two
// processes to act at together.
std::int64_t SoonMs(int ahead = 300) {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() + ahead;
}

void WaitForMs(std::int64_t at) {
  std::this_thread::sleep_until(std::chrono::system_clock::time_point{std::chrono::milliseconds(at)});
}

// Record 0 of a new file: empty free list, the record size, zeros.
Bytes NewHeader(std::uint16_t recSize) {
  Bytes b(recSize, 0);
  PutI32(b.data(), -1);
  PutU16(b.data() + 12, recSize);
  return b;
}

std::set<std::string> FolderNames(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

bool HasTemporaries(const std::string& folder) {
  for (const std::string& name : FolderNames(folder))
    if (name.size() > 4 && name.substr(name.size() - 4) == ".tmp") return true;
  return false;
}

// The change counter in a file's header.
std::uint16_t ChangeCount(const std::string& path) {
  const Bytes bytes = ReadBytes(path);
  return bytes.size() >= 16 ? GetU16(bytes.data() + 14) : 0;
}

// Runs Check in a forked child that is no superuser (when the tests run as
// root it takes user 65534), so that permission bits bind it as they bind a
// surveyor's account, and gives back the text Check answered; "no user"
// when the child could not drop its rights.
std::string AnswerUnprivileged(const std::function<std::string()>& Check) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const int code = RunUnprivileged([&] {
    ::close(fds[0]);
    const std::string answer = Check();
    const bool written = ::write(fds[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
    ::close(fds[1]);
    return written ? 0 : 1;
  });
  ::close(fds[1]);
  std::string answer;
  char buffer[512];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  if (code == kNoUnprivilegedUser) return "no user";
  if (code != 0) return "child ended with " + std::to_string(code);
  return answer;
}

class OperatServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureApplication();
    multiUser_ = DBMultiUser;
  }
  void TearDown() override {
    platform::DisarmFault();
    DBMultiUser = multiUser_;
  }

  // A service whose messages, captions, windows and progress are recorded.
  std::unique_ptr<TOperatService> Make() {
    TOperatHooks hooks;
    hooks.MessageBox = [this](const std::string& Text, const std::string& Caption, unsigned Flags) {
      shown.push_back(Text);
      EXPECT_EQ(Caption, "");
      EXPECT_EQ(Flags, platform::MB_OK | platform::MB_ICONERROR);
      return platform::IDOK;
    };
    hooks.ActiveCaption = [this](const std::string& Caption) { captions.push_back(Caption); };
    hooks.ChooseWindow = [this](TOperatService& Service) {
      ++chosen;
      if (onChoose) onChoose(Service);
    };
    hooks.InfoWindow = [this](TOperatService&, std::int32_t Number, const TOperatRec& Record) {
      infos.push_back(std::to_string(Number) + " " + Record.Base);
    };
    hooks.Progress = [this](TProgressWnd& Window) {
      const auto visible = platform::VisibleForms();
      const bool onScreen = std::find(visible.begin(), visible.end(), &Window) != visible.end();
      progress.push_back(Window.Caption() + " " + std::to_string(Window.Bar->Position()) + "/" +
                         std::to_string(Window.Bar->Max()) + (onScreen ? "" : " hidden"));
    };
    hooks.BeforeNewBasePlaced = [this] {
      if (beforePlaced) beforePlaced();
    };
    return std::make_unique<TOperatService>(std::move(hooks));
  }
  std::unique_ptr<TOperatService> OpenBase(const std::string& folder) {
    auto service = Make();
    service->Open(folder);
    return service;
  }
  std::string DataPath() const { return dir / OperatDataFileName; }
  std::string IndexPath() const { return dir / OperatIndexFileName; }

  // Writes a document's description and remarks into its record.
  static void Describe(TOperatService& s, std::int32_t number, const std::string& descr,
                       const std::string& remark) {
    TOperatRec r;
    ASSERT_TRUE(s.ReadOperat(number, r));
    r.Descr = descr;
    r.Remark = remark;
    Bytes bytes(OperatRecSize);
    EncodeOperatRec(r, bytes.data());
    s.LockFiles(true);
    PutRec(s.Data, number, bytes.data());
    EXPECT_EQ(DBErrorCode, DBErrNone);
    EXPECT_TRUE(s.UnlockFiles(true));
  }

  // Adds the documents refs, in their order, each expected under the next number.
  static void AddAll(TOperatService& s, const std::vector<std::string>& refs) {
    for (const std::string& ref : refs) {
      const std::int32_t expected = s.RecordCount();
      EXPECT_EQ(s.FindOrAddOperatByRef(ref), expected) << ref;
    }
  }

  ScratchFolder dir;
  std::vector<std::string> shown;
  std::vector<std::string> captions;
  std::vector<std::string> infos;
  std::vector<std::string> progress;
  int chosen = 0;
  std::function<void(TOperatService&)> onChoose;
  std::function<void()> beforePlaced;

 private:
  bool multiUser_ = false;
};

// --- Making and opening -----------------------------------------------------------

TEST_F(OperatServiceTest, MissingDirectoryIsMadeWithItsParentsAndAnEmptyBase) {
  const std::string folder = dir / "zestaw/operaty/nowe";
  auto s = OpenBase(folder);
  EXPECT_TRUE(shown.empty()) << shown.front();
  ASSERT_TRUE(s->Opened);
  EXPECT_FALSE(s->ReadOnly);
  EXPECT_EQ(s->Active, -1);
  EXPECT_TRUE(DBMultiUser);
  EXPECT_EQ(FolderNames(folder), (std::set<std::string>{"Operat.dat", "Operat.idx"})) << "no temporary left";
  // A data file holding only its header, an index of 26-character keys holding none.
  EXPECT_EQ(ReadBytes(platform::JoinPath(folder, OperatDataFileName)), NewHeader(135));
  EXPECT_EQ(ReadBytes(platform::JoinPath(folder, OperatIndexFileName)), NewHeader(5 + 80 * (26 + 9)));
  EXPECT_EQ(s->RecordCount(), 1);
  // Writable.
  EXPECT_EQ(s->FindOrAddOperatByRef("1#A"), 1);
  s.reset();
  auto again = OpenBase(folder);
  ASSERT_TRUE(again->Opened);
  EXPECT_EQ(again->FindOperatByRef("1#A"), 1);
}

TEST_F(OperatServiceTest, DirectoryThatCannotBeMadeLeavesTheServiceClosed) {
  dir.Put("plik", "x");
  auto s = OpenBase(dir / "plik/operaty");
  EXPECT_FALSE(s->Opened);
  EXPECT_EQ(shown, std::vector<std::string>{kCreateFailed});
}

// Another workstation puts a base in place between this one's look and its
// own new files taking their names: this one opens that base, empties
// nothing and leaves no file of its own behind.
TEST_F(OperatServiceTest, LoserOfTheMakingOpensTheBaseTheWinnerMade) {
  std::int32_t theirs = 0;
  beforePlaced = [&] {
    beforePlaced = nullptr;
    TOperatService other;
    other.Open(dir.Path());
    ASSERT_TRUE(other.Opened);
    theirs = other.FindOrAddOperatByRef("3#Ich_operat");
  };
  auto s = OpenBase(dir.Path());
  EXPECT_TRUE(shown.empty()) << shown.front();
  ASSERT_TRUE(s->Opened);
  EXPECT_EQ(theirs, 1);
  EXPECT_EQ(s->FindOperatByRef("3#Ich_operat"), 1);
  EXPECT_EQ(s->RecordCount(), 2);
  EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"Operat.dat", "Operat.idx"}));
}

TEST_F(OperatServiceTest, FilesOfAnotherLayoutAreRefusedAsTheirFormat) {
  struct Case {
    const char* name;
    std::uint16_t dataRecSize;
    int keyLength;
    const char* message;
  };
  const Case cases[] = {
      {"data file of another record size", 133, 26, kBadFormat},
      {"index of another key length", 135, 25, kBadFormat},
      {"both as they should be", 135, 26, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    TDataFile data;
    MakeFile(data, nullptr, folder / OperatDataFileName, c.dataRecSize, false, false);
    CloseFile(data);
    TIndexFile index;
    MakeIndex(index, nullptr, folder / OperatIndexFileName, c.keyLength, false, false);
    CloseIndex(index);
    const Bytes dataBefore = ReadBytes(folder / OperatDataFileName);
    const Bytes indexBefore = ReadBytes(folder / OperatIndexFileName);
    shown.clear();
    auto s = OpenBase(folder.Path());
    EXPECT_EQ(s->Opened, c.message == nullptr);
    EXPECT_EQ(shown, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    s.reset();
    EXPECT_EQ(ReadBytes(folder / OperatDataFileName), dataBefore);
    EXPECT_EQ(ReadBytes(folder / OperatIndexFileName), indexBefore);
  }
}

TEST_F(OperatServiceTest, UnreadableDataFileIsAnOpeningFailure) {
  dir.Put(OperatDataFileName, "krotki");
  TIndexFile index;
  MakeIndex(index, nullptr, IndexPath(), OperatKeyLength, false, false);
  CloseIndex(index);
  auto s = OpenBase(dir.Path());
  EXPECT_FALSE(s->Opened);
  EXPECT_EQ(shown, std::vector<std::string>{kOpenFailed});
}

// --- Indexing anew ------------------------------------------------------------------

class OperatReindexTest : public OperatServiceTest {
 protected:
  // 25 documents of every kind; the eighth is freed again, as a damaged
  // file may hold it.
  void MakeBase() {
    auto s = OpenBase(dir.Path());
    ASSERT_TRUE(s->Opened);
    for (int i = 1; i <= 25; ++i) refs.push_back(std::to_string(1 + i % 5) + "#D_" + std::to_string(i));
    AddAll(*s, refs);
    s->LockFiles(true);
    DeleteRec(s->Data, 8);
    EXPECT_TRUE(s->UnlockFiles(true));
  }
  // Every document is found under its number, the freed one nowhere.
  void ExpectWholeIndex(TOperatService& s) {
    for (std::size_t i = 0; i < refs.size(); ++i)
      EXPECT_EQ(s.FindOperatByRef(refs[i]), i + 1 == 8 ? -1 : static_cast<std::int32_t>(i + 1)) << refs[i];
    EXPECT_EQ(CheckInvariants(s.Index), "");
  }
  std::vector<std::string> refs;
};

// The pass holds the data file exclusively with no anchor of its own beside
// it, which the share rules would refuse.
TEST_F(OperatReindexTest, MissingIndexIsBuiltWithProgressAtEveryTenthRecord) {
  MakeBase();
  ASSERT_TRUE(platform::DeleteFile(IndexPath()));
  auto s = OpenBase(dir.Path());
  EXPECT_TRUE(shown.empty()) << shown.front();
  ASSERT_TRUE(s->Opened);
  EXPECT_EQ(progress, (std::vector<std::string>{"Indeksowanie bazy operat... 0/26",
                                                "Indeksowanie bazy operat... 10/26",
                                                "Indeksowanie bazy operat... 20/26"}));
  EXPECT_TRUE(platform::VisibleForms().empty()) << "the progress window is freed";
  ExpectWholeIndex(*s);
  EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"Operat.dat", "Operat.idx"}));
  // The base works on: the freed record is taken again.
  EXPECT_EQ(s->FindOrAddOperatByRef("1#Nowy"), 8);
}

// A pass that fails, wherever: no index is left to be taken for a whole
// one, and the next opening builds it whole. A base that opens despite a
// failure has every document in its index.
TEST_F(OperatReindexTest, FailedPassLeavesNoIndexBehind) {
  MakeBase();
  struct Case {
    const char* name;
    platform::FaultOp op;
    const char* path;
    bool persistent;
    std::uint32_t times;
  };
  const Case cases[] = {
      {"data file unreadable from then on", platform::FaultOp::Read, "Operat.dat", true, 1},
      // A block read and the single read of its first record.
      {"one record unreadable", platform::FaultOp::Read, "Operat.dat", false, 2},
      {"new index unwritable", platform::FaultOp::Write, ".tmp", true, 1},
      {"new index not flushed", platform::FaultOp::Flush, ".tmp", true, 1},
  };
  for (const Case& c : cases) {
    for (std::uint32_t nth = 1;; ++nth) {
      SCOPED_TRACE(std::string(c.name) + " from call " + std::to_string(nth));
      ASSERT_LT(nth, 200u);
      platform::DeleteFile(IndexPath());
      shown.clear();
      std::unique_ptr<TOperatService> s;
      bool struck = false;
      {
        platform::FaultPlan plan{c.op, nth, c.persistent, c.path};
        plan.Times = c.times;
        platform::FaultScope fault(plan);
        s = OpenBase(dir.Path());
        struck = platform::FaultStruck();
      }
      EXPECT_FALSE(HasTemporaries(dir.Path()));
      EXPECT_TRUE(platform::VisibleForms().empty());
      if (s->Opened) {
        EXPECT_TRUE(shown.empty());
        ExpectWholeIndex(*s);
        if (!struck) break;
        continue;
      }
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_TRUE(shown[0] == kIndexFailed || shown[0] == kWriteFailed || shown[0] == kOpenFailed) << shown[0];
      if (shown[0] != kOpenFailed) {
        EXPECT_FALSE(platform::FileExists(IndexPath()));
      }
    }
    shown.clear();
    auto s = OpenBase(dir.Path());
    ASSERT_TRUE(s->Opened);
    ExpectWholeIndex(*s);
  }
}

TEST_F(OperatReindexTest, IndexIsNotBuiltWhileAnotherWorkstationHasTheBaseOpen) {
  MakeBase();
  OperatPeer peer;
  ASSERT_EQ(peer.Ask("open " + dir.Path() + " 0"), "ok 1 -");
  ASSERT_TRUE(platform::DeleteFile(IndexPath()));
  auto s = OpenBase(dir.Path());
  EXPECT_FALSE(s->Opened);
  EXPECT_EQ(shown, std::vector<std::string>{kIndexFailed});
  EXPECT_FALSE(platform::FileExists(IndexPath()));
  EXPECT_FALSE(HasTemporaries(dir.Path()));
  ASSERT_EQ(peer.Ask("close"), "ok");
  shown.clear();
  s->Open(dir.Path());
  ASSERT_TRUE(s->Opened);
  ExpectWholeIndex(*s);
}

// --- Bases that cannot be written ------------------------------------------------------

// The base's folder and files with permission bits that a child process
// that is no superuser must obey (see AnswerUnprivileged); every mode is
// given back when the test ends.
class OperatReadOnlyTest : public OperatReindexTest {
 protected:
  void TearDown() override {
    GiveRightsBack();
    OperatReindexTest::TearDown();
  }
  void SetModes(mode_t folder, mode_t data, mode_t index) {
    ASSERT_EQ(::chmod(dir.Path().c_str(), folder), 0);
    ASSERT_EQ(::chmod(DataPath().c_str(), data), 0);
    if (platform::FileExists(IndexPath())) {
      ASSERT_EQ(::chmod(IndexPath().c_str(), index), 0);
    }
  }
  void GiveRightsBack() {
    ::chmod(dir.Path().c_str(), 0755);
    ::chmod(DataPath().c_str(), 0644);
    ::chmod(IndexPath().c_str(), 0644);
  }
  // How the service stands after an opening, and the messages shown.
  std::string Observed(const TOperatService& s) const {
    std::string text = s.Opened ? (s.ReadOnly ? "open read-only:" : "open:") : "closed:";
    for (const std::string& message : shown) text += " " + message;
    return text;
  }
};

// A base whose index is missing and which this workstation cannot write
// (the data file, the folder, or both): the index cannot be built, for the
// pass holds the data file for writing and ends by writing its header, and
// a base is not opened without an index. The opening fails with the
// indexing message, the data file keeps its bytes and nothing is left
// behind; with the rights back the next opening builds the index whole.
TEST_F(OperatReadOnlyTest, BaseThatCannotBeWrittenIsNotIndexed) {
  MakeBase();
  ASSERT_TRUE(platform::DeleteFile(IndexPath()));
  const Bytes before = ReadBytes(DataPath());
  struct Case {
    const char* name;
    mode_t folder;
    mode_t data;
    bool folderDenied;  // else the data file is
  };
  const Case cases[] = {
      {"data file read-only", 0777, 0444, false},
      {"folder read-only", 0555, 0666, true},
      {"both read-only", 0555, 0444, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetModes(c.folder, c.data, 0);
    const std::string answer = AnswerUnprivileged([&]() -> std::string {
      if (::access(c.folderDenied ? dir.Path().c_str() : DataPath().c_str(), W_OK) == 0) return "rights";
      auto s = OpenBase(dir.Path());
      return Observed(*s);
    });
    GiveRightsBack();
    if (answer == "no user" || answer == "rights") GTEST_SKIP() << "running with rights that write every file";
    EXPECT_EQ(answer, std::string("closed: ") + kIndexFailed);
    EXPECT_EQ(ReadBytes(DataPath()), before);
    EXPECT_EQ(FolderNames(dir.Path()), std::set<std::string>{"Operat.dat"});
  }
  auto s = OpenBase(dir.Path());
  ASSERT_TRUE(s->Opened);
  EXPECT_TRUE(shown.empty());
  ExpectWholeIndex(*s);
}

// A base with its index that this workstation may only read, whichever file
// it is: it opens read-only, its documents are found, read and exported;
// finding a stored document answers its number, adding one answers 0 with
// the writing message; neither file is written.
TEST_F(OperatReadOnlyTest, BaseThatCanOnlyBeReadIsReadAndAddsNothing) {
  MakeBase();
  const Bytes dataBefore = ReadBytes(DataPath());
  const Bytes indexBefore = ReadBytes(IndexPath());
  ScratchFolder out;
  ASSERT_EQ(::chmod(out.Path().c_str(), 0777), 0);
  struct Case {
    const char* name;
    mode_t data;
    mode_t index;
  };
  const Case cases[] = {
      {"both files read-only", 0444, 0444},
      {"data file read-only", 0444, 0666},
      {"index read-only", 0666, 0444},
  };
  // "4#D_3" is document 3, designated "D 3"; the 25 keys of five kinds
  // export as 40 lines.
  const std::string expected = "open read-only: find 3 " + refs[2] +
                               " read D 3 lines 40 found 1 added 0 then -1 shown " + kWriteFailed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetModes(0555, c.data, c.index);
    const std::string answer = AnswerUnprivileged([&]() -> std::string {
      if (::access((c.data == 0444 ? DataPath() : IndexPath()).c_str(), W_OK) == 0) return "rights";
      auto s = OpenBase(dir.Path());
      std::ostringstream seen;
      seen << Observed(*s);
      if (!s->Opened) return seen.str();
      TOperatRec record;
      seen << " find " << s->FindOperatByRef(refs[2]) << " " << s->OperatRefText(3) << " read "
           << (s->ReadOperat(3, record) ? record.Base : "-");
      const std::string file = out / "Operaty.txt";
      try {
        s->ExportOperats(file, {1, 2, 3, 4, 5});
        const std::string text = ScratchFolder::Get(file);
        seen << " lines " << std::count(text.begin(), text.end(), '\n');
      } catch (const Exception& e) {
        seen << " export " << e.Message();
      }
      shown.clear();
      seen << " found " << s->FindOrAddOperatByRef(refs[0]);
      seen << " added " << s->FindOrAddOperatByRef("1#Nowy") << " then " << s->FindOperatByRef("1#Nowy");
      seen << " shown";
      for (const std::string& message : shown) seen << " " << message;
      return seen.str();
    });
    GiveRightsBack();
    if (answer == "no user" || answer == "rights") GTEST_SKIP() << "running with rights that write every file";
    EXPECT_EQ(answer, expected);
    EXPECT_EQ(ReadBytes(DataPath()), dataBefore);
    EXPECT_EQ(ReadBytes(IndexPath()), indexBefore);
  }
}

// --- Documents ------------------------------------------------------------------------

TEST_F(OperatServiceTest, ReferenceTextsNameDocumentsBothWays) {
  auto s = OpenBase(dir.Path());
  ASSERT_TRUE(s->Opened);
  AddAll(*s, {"1#A", "2#B", "3#C", "4#D", "5#E", "1#F", "1#ZM_5_2001", "2#XYZ"});
  struct Case {
    const char* ref;
    std::int32_t number;
  };
  const Case cases[] = {
      {"1#ZM_5_2001", 7}, {"1#ZM 5 2001", 7}, {"6#ZM_5_2001", 0}, {"12#X", 0}, {"#X", 0},
      {"x#X", 0},         {"1#XYZ", -1},      {"2#XYZ", 8},       {"_", 0},    {"1#ZM_5_200", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(s->FindOperatByRef(c.ref), c.number) << c.ref;
  EXPECT_EQ(s->OperatRefText(7), "1#ZM_5_2001");
  EXPECT_EQ(s->OperatRefText(0), "_");
  EXPECT_EQ(s->OperatRefText(-3), "_");
  EXPECT_EQ(s->OperatRefText(9), "_") << "past the file";
  EXPECT_EQ(s->FindOrAddOperatByRef("7#X"), 0);
  EXPECT_EQ(s->RecordCount(), 9);
}

TEST_F(OperatServiceTest, FindOrAddTwiceMakesOneDocument) {
  auto s = OpenBase(dir.Path());
  ASSERT_TRUE(s->Opened);
  EXPECT_EQ(s->FindOrAddOperatByRef("2#P_12/3"), 1);
  EXPECT_EQ(s->FindOrAddOperatByRef("2#P 12/3"), 1);
  EXPECT_EQ(s->RecordCount(), 2);
  // The same designation under another kind is another document.
  EXPECT_EQ(s->FindOrAddOperatByRef("3#P_12/3"), 2);
  TOperatRec r;
  ASSERT_TRUE(s->ReadOperat(1, r));
  EXPECT_EQ(r, (TOperatRec{0, 2, "P 12/3", "", ""}));
  EXPECT_EQ(s->OperatRefText(1), "2#P_12/3");
}

// An add whose record or key cannot be stored answers 0 with a message and
// leaves no document that no search finds: the record is freed again, in
// the add's own sequence (the data file's change counter moves once), and
// taken by the next add.
TEST_F(OperatServiceTest, FailedAddAnswersZeroAndKeepsNoDocumentUnfound) {
  struct Case {
    const char* name;
    platform::FaultOp op;
    const char* path;
  };
  const Case cases[] = {
      {"record not written", platform::FaultOp::Write, "Operat.dat"},
      {"key not written", platform::FaultOp::Write, "Operat.idx"},
      {"key not flushed", platform::FaultOp::Flush, "Operat.idx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    auto s = OpenBase(folder.Path());
    ASSERT_TRUE(s->Opened);
    ASSERT_EQ(s->FindOrAddOperatByRef("1#Stary"), 1);
    const std::uint16_t counter = ChangeCount(folder / OperatDataFileName);
    shown.clear();
    {
      platform::FaultScope fault({c.op, 1, false, c.path});
      EXPECT_EQ(s->FindOrAddOperatByRef("1#Nowy"), 0);
      EXPECT_TRUE(platform::FaultStruck());
    }
    EXPECT_EQ(shown, std::vector<std::string>{kWriteFailed});
    EXPECT_EQ(ChangeCount(folder / OperatDataFileName), static_cast<std::uint16_t>(counter + 1))
        << "one exclusive sequence";
    EXPECT_EQ(s->Anchor.LockDepth, 0);
    EXPECT_EQ(s->FindOperatByRef("1#Nowy"), -1);
    EXPECT_EQ(CheckInvariants(s->Index), "");
    EXPECT_EQ(s->FindOrAddOperatByRef("1#Nowy"), 2);
    EXPECT_EQ(s->RecordCount(), 3) << "the failed add's record is taken again";
    EXPECT_EQ(s->FindOperatByRef("1#Stary"), 1);
    s.reset();
    // Another workstation sees the same.
    auto other = OpenBase(folder.Path());
    EXPECT_EQ(other->FindOperatByRef("1#Nowy"), 2);
    EXPECT_EQ(CheckDataFileInvariants(other->Data), "");
  }
}

// An index that cannot be written at all: neither the new key nor its
// removal reaches the file, so the file may still name the new record. The
// record is not freed (a key on disk naming a free record would name the
// next document put there); it stays, unfound, and the next add takes a
// record of its own.
TEST_F(OperatServiceTest, RecordWhoseKeyRemovalCannotBeWrittenIsNotFreed) {
  auto s = OpenBase(dir.Path());
  ASSERT_TRUE(s->Opened);
  ASSERT_EQ(s->FindOrAddOperatByRef("1#Stary"), 1);
  {
    platform::FaultScope fault({platform::FaultOp::Write, 1, true, "Operat.idx"});
    EXPECT_EQ(s->FindOrAddOperatByRef("1#Nowy"), 0);
  }
  EXPECT_EQ(shown, std::vector<std::string>{kWriteFailed});
  EXPECT_EQ(s->Anchor.LockDepth, 0);
  TOperatRec r;
  ASSERT_TRUE(s->ReadOperat(2, r));
  EXPECT_EQ(r.Base, "Nowy");
  EXPECT_EQ(s->Data.Header.FreeCount, 0);
  EXPECT_EQ(s->FindOperatByRef("1#Nowy"), -1);
  EXPECT_EQ(s->FindOrAddOperatByRef("1#Nowy"), 3);
  EXPECT_EQ(CheckInvariants(s->Index), "");
  EXPECT_EQ(CheckDataFileInvariants(s->Data), "");
}

// Once the data file's hold ends, other workstations may find what the
// sequence wrote: a failure of that end (the data file not flushed, its
// region not released) answers 0 with a message, and takes nothing back.
// The document stays whole, its key naming it, and is found afterwards.
TEST_F(OperatServiceTest, SequenceThatFailsToEndAnswersZeroAndTakesNothingBack) {
  struct Case {
    const char* name;
    platform::FaultOp op;
    bool stored;  // the document is there before; else the call adds it
  };
  const Case cases[] = {
      {"new document, data file not flushed", platform::FaultOp::Flush, false},
      {"new document, region not released", platform::FaultOp::Unlock, false},
      {"stored document, data file not flushed", platform::FaultOp::Flush, true},
      {"stored document, region not released", platform::FaultOp::Unlock, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    auto s = OpenBase(folder.Path());
    ASSERT_TRUE(s->Opened);
    ASSERT_EQ(s->FindOrAddOperatByRef("1#Stary"), 1);
    if (c.stored) {
      ASSERT_EQ(s->FindOrAddOperatByRef("1#Nowy"), 2);
    }
    shown.clear();
    {
      platform::FaultScope fault({c.op, 1, false, "Operat.dat"});
      EXPECT_EQ(s->FindOrAddOperatByRef("1#Nowy"), 0);
      EXPECT_TRUE(platform::FaultStruck());
    }
    EXPECT_EQ(shown, std::vector<std::string>{kWriteFailed});
    EXPECT_EQ(s->Anchor.LockDepth, 0);
    EXPECT_EQ(s->FindOperatByRef("1#Nowy"), 2);
    EXPECT_EQ(s->OperatRefText(2), "1#Nowy");
    EXPECT_EQ(s->RecordCount(), 3) << "no other document is made";
    shown.clear();
    EXPECT_EQ(s->FindOrAddOperatByRef("1#Nowy"), 2);
    EXPECT_TRUE(shown.empty());
    s.reset();
    auto other = OpenBase(folder.Path());
    EXPECT_EQ(other->FindOperatByRef("1#Nowy"), 2);
    EXPECT_EQ(CheckInvariants(other->Index), "");
    EXPECT_EQ(CheckDataFileInvariants(other->Data), "");
  }
}

// A damaged index names record 0 under the key: the search finds no
// document, and the key cannot be added for a new one. The new record is
// freed again rather than left where no search finds it.
TEST_F(OperatServiceTest, RecordWhoseKeyCannotBeAddedIsFreedAgain) {
  auto s = OpenBase(dir.Path());
  ASSERT_TRUE(s->Opened);
  AddAll(*s, {"1#A"});
  std::string key = MakeOperatKey(1, "X");
  s->LockFiles(true);
  AddKey(s->Index, 0, key);
  ASSERT_TRUE(s->UnlockFiles(true));
  EXPECT_EQ(s->FindOperatByRef("1#X"), -1);
  EXPECT_EQ(s->FindOrAddOperatByRef("1#X"), 0);
  EXPECT_EQ(shown, std::vector<std::string>{kWriteFailed});
  EXPECT_EQ(s->Data.Header.FreeCount, 1);
  EXPECT_EQ(s->FindOrAddOperatByRef("1#Y"), 2);
  EXPECT_EQ(s->RecordCount(), 3);
  EXPECT_EQ(CheckDataFileInvariants(s->Data), "");
}

TEST_F(OperatServiceTest, ActiveDocumentIsAskedForOncePerOpening) {
  auto s = OpenBase(dir.Path());
  ASSERT_TRUE(s->Opened);
  AddAll(*s, {"1#A", "2#Druga_granica"});
  // Closing the window without choosing leaves none.
  EXPECT_EQ(s->GetActiveOperat(), 0);
  EXPECT_EQ(s->GetActiveOperat(), 0);
  EXPECT_EQ(chosen, 1);
  s->ChooseOperat();
  EXPECT_EQ(chosen, 2) << "asked for, the window is shown";
  s->SetActiveOperat(2);
  EXPECT_EQ(s->GetActiveOperat(), 2);
  EXPECT_EQ(captions.back(), "Druga granica");
  // Reopening asks again; a window that activates a document answers it.
  s->Open(dir.Path());
  EXPECT_EQ(s->Active, -1);
  onChoose = [](TOperatService& Service) { Service.SetActiveOperat(1); };
  EXPECT_EQ(s->GetActiveOperat(), 1);
  EXPECT_EQ(chosen, 3);
}

TEST_F(OperatServiceTest, CaptionNamesTheActiveDocumentOnlyWhenItReads) {
  auto s = Make();
  struct Case {
    const char* name;
    std::function<void()> setUp;
    const char* caption;
  };
  const Case cases[] = {
      {"closed", [] {}, kNone},
      {"just opened", [&] { s->Open(dir.Path()); }, kNone},
      {"none active", [&] { s->Active = 0; }, kNone},
      {"a document", [&] { AddAll(*s, {"4#Szkic_7"}); s->Active = 1; }, "Szkic 7"},
      {"past the file", [&] { s->Active = 5; }, kNone},
      {"a freed record", [&] {
         s->Active = 1;
         s->LockFiles(true);
         DeleteRec(s->Data, 1);
         s->UnlockFiles(true);
       }, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setUp();
    captions.clear();
    s->RefreshActiveCaption();
    EXPECT_EQ(captions, std::vector<std::string>{c.caption});
  }
}

TEST_F(OperatServiceTest, ClosedServiceAnswersWithoutTouchingAnything) {
  auto s = OpenBase(dir.Path());
  AddAll(*s, {"1#A"});
  s->Active = 1;
  s->Close();
  EXPECT_FALSE(s->Opened);
  EXPECT_EQ(s->GetActiveOperat(), 0);
  s->ChooseOperat();
  EXPECT_EQ(chosen, 0);
  s->SetActiveOperat(1);
  EXPECT_TRUE(captions.empty());
  TOperatRec r;
  EXPECT_FALSE(s->ReadOperat(1, r));
  EXPECT_EQ(s->OperatRefText(1), "_");
  EXPECT_EQ(s->FindOperatByRef("1#A"), 0);
  EXPECT_EQ(s->FindOrAddOperatByRef("1#B"), 0);
  s->ExportOperats(dir / "Operaty.txt", {1, 2, 3, 4, 5});
  EXPECT_FALSE(platform::FileExists(dir / "Operaty.txt"));
  s->ShowOperatInfo(1);
  EXPECT_TRUE(infos.empty());
  s->RefreshActiveCaption();
  EXPECT_EQ(captions, std::vector<std::string>{kNone});
  EXPECT_TRUE(shown.empty());
}

TEST_F(OperatServiceTest, InformationWindowGetsTheRecordReadOrGiven) {
  auto s = OpenBase(dir.Path());
  AddAll(*s, {"5#Inny"});
  s->ShowOperatInfo(1);
  s->ShowOperatInfo(2);
  TOperatRec given{0, 3, "Podany", "", ""};
  s->ShowOperatInfo(7, &given);
  EXPECT_EQ(infos, (std::vector<std::string>{"1 Inny", "7 Podany"}));
}

// --- Export ------------------------------------------------------------------------------

TEST_F(OperatServiceTest, ExportWritesTheAskedKindsByteForByte) {
  auto s = OpenBase(dir.Path());
  ASSERT_TRUE(s->Opened);
  AddAll(*s, {"3#B-17/96", "1#ZM_5_2001", "1#ABCDEFGHIJKLMNOPQRSTUVWXY", "1#AB\"C", "3#Łąka", "4#Szkic",
              "5#E"});
  Describe(*s, 1, "Pomiar", "");
  Describe(*s, 2, "Zmiana \"nowa\"", "uwagi żółte");
  const std::string file = dir / "Operaty.txt";
  s->ExportOperats(file, {1, 2, 3, 5});
  // The quoted designation right-aligned in 25 characters.
  auto line = [](const std::string& quoted, const std::string& rest) {
    return std::string(25 - platform::Cp1250Length(quoted), ' ') + quoted + rest + "\r\n";
  };
  const std::string expected = platform::Utf8ToCp1250(
      "****\r\nOperaty ewidencyjne\r\n**\r\n" + line("\"AB\"\"C\"", " \"\" \"\"") +
      "\"ABCDEFGHIJKLMNOPQRSTUVWXY\" \"\" \"\"\r\n" +
      line("\"ZM 5 2001\"", " \"Zmiana \"\"nowa\"\"\" \"uwagi żółte\"") +
      "****\r\nOperaty bazowe\r\n**\r\n" + line("\"B-17/96\"", " \"Pomiar\" \"\"") +
      line("\"Łąka\"", " \"\" \"\"") + "****\r\nInne dokumenty\r\n**\r\n" + line("\"E\"", " \"\" \"\""));
  EXPECT_EQ(ScratchFolder::Get(file), expected);
  // Counted by hand: 16 blanks before the 9 characters of "B-17/96".
  EXPECT_NE(expected.find("\n" + std::string(16, ' ') + "\"B-17/96\" \"Pomiar\" \"\"\r\n"), std::string::npos);
  EXPECT_EQ(progress.front(), " 0/8");
  EXPECT_EQ(progress.back(), "Inne dokumenty 0/8");
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(s->Anchor.LockDepth, 0);
}

TEST_F(OperatServiceTest, ExportFailuresAreReportedAndReleaseTheBase) {
  auto s = OpenBase(dir.Path());
  ASSERT_TRUE(s->Opened);
  AddAll(*s, {"1#A", "2#B"});
  s->ExportOperats(dir / "brak/Operaty.txt", {1});
  EXPECT_EQ(shown, std::vector<std::string>{"Nie można utworzyć pliku: " + (dir / "brak/Operaty.txt")});

  // A record that cannot be read ends the export; what was written stays.
  const std::string file = dir / "Operaty.txt";
  {
    platform::FaultScope fault({platform::FaultOp::Read, 1, true, "Operat.dat"});
    try {
      s->ExportOperats(file, {1, 2});
      ADD_FAILURE() << "no error raised";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Błąd podczas eksportu");
    }
  }
  EXPECT_EQ(ScratchFolder::Get(file), "****\r\nOperaty ewidencyjne\r\n**\r\n");
  EXPECT_EQ(s->Anchor.LockDepth, 0);
  EXPECT_EQ(s->Index.LockDepth, 0);
  EXPECT_TRUE(platform::VisibleForms().empty());
  EXPECT_EQ(s->FindOrAddOperatByRef("1#C"), 3);
}

// --- Two workstations ------------------------------------------------------------------

TEST_F(OperatServiceTest, TwoWorkstationsAddingTheSameReferencesMakeOneDocumentEach) {
  auto s = OpenBase(dir.Path());
  ASSERT_TRUE(s->Opened);
  OperatPeer peer;
  ASSERT_EQ(peer.Ask("open " + dir.Path() + " 0"), "ok 1 -");
  constexpr int kRefs = 40;
  const std::int64_t at = SoonMs();
  peer.Send("add 1#R " + std::to_string(kRefs) + " " + std::to_string(at));
  WaitForMs(at);
  std::ostringstream mine;
  mine << "ok";
  for (int i = 0; i < kRefs; ++i) mine << ' ' << s->FindOrAddOperatByRef("1#R" + std::to_string(i));
  EXPECT_EQ(peer.Read(), mine.str());
  EXPECT_EQ(s->RecordCount(), kRefs + 1);
  std::set<std::int32_t> numbers;
  for (int i = 0; i < kRefs; ++i) numbers.insert(s->FindOperatByRef("1#R" + std::to_string(i)));
  EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kRefs));
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(CheckInvariants(s->Index), "");
}

TEST_F(OperatServiceTest, DocumentLockedByOneWorkstationReadsAsStatus2ForTheOther) {
  auto s = OpenBase(dir.Path());
  AddAll(*s, {"2#Zablokowany"});
  OperatPeer peer;
  ASSERT_EQ(peer.Ask("open " + dir.Path() + " 0"), "ok 1 -");
  ASSERT_EQ(peer.Ask("lockrec 1"), "ok 1");
  TOperatRec r;
  ASSERT_TRUE(s->ReadOperat(1, r));
  EXPECT_EQ(r, (TOperatRec{2, 2, "Zablokowany", "", ""}));
  EXPECT_EQ(s->OperatRefText(1), "2#Zablokowany");
  ASSERT_EQ(peer.Ask("unlockrec 1"), "ok");
  ASSERT_TRUE(s->ReadOperat(1, r));
  EXPECT_EQ(r.Status, 0);
}

// Both open a directory that does not exist yet at the same moment, many
// times over: each time one makes the base and both work on that one.
TEST_F(OperatServiceTest, TwoWorkstationsOpeningANewDirectoryAtOnceShareOneBase) {
  OperatPeer peer;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    const std::string folder = dir / ("zestaw" + std::to_string(round) + "/operaty");
    const std::int64_t at = SoonMs(150);
    peer.Send("open " + folder + " " + std::to_string(at));
    auto s = Make();
    WaitForMs(at);
    s->Open(folder);
    EXPECT_EQ(peer.Read(), "ok 1 -");
    ASSERT_TRUE(s->Opened);
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(s->FindOrAddOperatByRef("1#Moj"), 1);
    ASSERT_EQ(peer.Ask("add 1#Jego 1 0"), "ok 2");
    EXPECT_EQ(s->FindOperatByRef("1#Jego0"), 2);
    EXPECT_EQ(peer.Ask("find 1#Moj"), "ok 1");
    EXPECT_EQ(FolderNames(folder), (std::set<std::string>{"Operat.dat", "Operat.idx"}));
    ASSERT_EQ(peer.Ask("close"), "ok");
  }
}

}  // namespace operatservice_tests
