// The point maintenance commands on a small shared base: the isolated-point
// window (start state, enabling, refusals, the choice) and the deletion by
// numbers (bounds included) and by features, control points kept or not,
// this workstation's own lock not counting, a failed write reported as it
// really ended; the near-point list window and file (distance 0, a point
// exactly at the distance, distances written, a subset, a file that cannot
// be made); the unification window, the list file and priorities, and the
// merging by the highest and lowest number and by a list, with a parcel
// whose ring cannot be read and a failed write reported as they ended; and
// with a second workstation (the helper program maintpeer) holding a
// chosen point or parcel: the lock window, nothing changed.
#include "parcels/maintenance/pointmaint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "cadbase/files/basetexts.h"
#include "cadbase/loading/listfile.h"
#include "common/accelerators.h"
#include "common/form_focus.h"
#include "common/peer_process.h"
#include "controls/edits/combodesc.h"
#include "controls/edits/numedit.h"
#include "foundation/containers/sortedlist.h"
#include "foundation/storage/recordfile.h"
#include "parcels/maintenance/pointmaint_fixture.h"
#include "parcels/windows/lockwnd.h"
#include "platform/files/codepage.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/help.h"
#include "platform/gui/controls/controls_std.h"

namespace pointmaint_test {

using namespace platform;
using pointmaint_fixture::TLockNotingResponder;

class PointMaintTest : public pointmaint_fixture::PointMaintBaseTest {
 protected:
  // The points of Listing that are keyed and active, and the parcels.
  std::string Reopened() {
    CloseBase();
    base = std::make_unique<TDataBase>(baseDir, 7, true, true, false, kDefaultLotNumberFormat,
                                       kDefaultPointNumberFormat);
    EXPECT_EQ(base->Error, 0);
    points = std::make_unique<TPointsService>(*base);
    lots = std::make_unique<TLotsService>(*base);
    return Listing();
  }
  // The numbers among Numbers that an active record of Punkty.dat still
  // has, whatever the index says: what a deletion did not archive.
  std::vector<std::string> StillActive(const std::vector<std::string>& Numbers) {
    std::set<std::string> active;
    base->LockFiles(false);
    for (std::int32_t recNo = 1; recNo < FileLen(base->Points); ++recNo) {
      TPointRecord point;
      if (ReadPointRecord(base->Points, recNo, point) && point.Archive == RecordActive) active.insert(point.Number);
    }
    EXPECT_TRUE(base->UnlockFiles(false));
    std::vector<std::string> left;
    for (const std::string& n : Numbers)
      if (active.count(n) > 0) left.push_back(n);
    return left;
  }
  std::string Key(const std::string& Number) {
    std::string key;
    EXPECT_TRUE(FormatNumberFieldEx(Number, base->PointFormat, key));
    return key;
  }
  std::string FileText(const std::string& Path) { return Cp1250ToUtf8(ScratchFolder::Get(Path)); }
};

// --- Isolated points: the window --------------------------------------------------------------

TEST_F(PointMaintTest, DelPointsWndStartStateAndEnabling) {
  base->ControlClasses = std::make_unique<TControlClasses>();
  (*base->ControlClasses)[5].Class = 1;
  (*base->ControlClasses)[6].Class = 4;
  (*base->ControlClasses)[7].Class = 2;
  (*base->ControlClasses)[8].Class = 3;
  (*base->ControlClasses)[9].Class = 5;
  base->FeatureNames[12] = "słup";
  base->FeatureNames[5] = "punkt osnowy";
  auto w = MakeForm<TDelPointsWnd>(*points);
  EXPECT_EQ(w->Caption(), "Usuwanie punktów izolowanych");
  EXPECT_EQ(w->HelpContext(), 3214);
  EXPECT_EQ(w->Category->Caption(), "Usuwaj punkty izolowane według");
  EXPECT_EQ(w->Category->ItemIndex(), 0);
  EXPECT_EQ(w->NumbersBox->Caption(), "Numery punktów");
  EXPECT_EQ(w->FeaturesBox->Caption(), "Cechy");
  EXPECT_EQ(w->FirstPoint->Text(), "");
  EXPECT_EQ(w->LastPoint->Text(), "");
  EXPECT_EQ(w->First->Text(), "0");
  EXPECT_EQ(w->Second->Text(), "99");
  EXPECT_TRUE(w->NoDelOsnowa->Checked());
  EXPECT_TRUE(ControlAcceleratorClashes(*w).empty());
  // The feature list: the control classes 1..4 first, then the named
  // codes; each line puts its code into the field.
  const std::vector<std::string> rows{"5 - Osnowa klasy I",   "6 - Osnowa pomiarowa", "7 - Osnowa klasy II",
                                      "8 - Osnowa klasy III", "5 - punkt osnowy",     "12 - słup"};
  const std::vector<std::string> codes{"5", "6", "7", "8", "5", "12"};
  for (TMyComboBox* combo : {w->First, w->Second}) {
    ASSERT_EQ(combo->Items().Count(), 6);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(combo->RowText(i), rows[static_cast<std::size_t>(i)]);
      EXPECT_EQ(combo->Items().Strings(i), codes[static_cast<std::size_t>(i)]);
    }
  }
  // The category switches the two groups' edits and labels.
  for (int category : {1, 0, 1}) {
    w->Category->UserSelect(category);
    const bool numbers = category == 0;
    EXPECT_EQ(w->FirstPoint->Enabled(), numbers);
    EXPECT_EQ(w->LastPoint->Enabled(), numbers);
    EXPECT_EQ(w->FirstPointLabel->Enabled(), numbers);
    EXPECT_EQ(w->LastPointLabel->Enabled(), numbers);
    EXPECT_EQ(w->First->Enabled(), !numbers);
    EXPECT_EQ(w->Second->Enabled(), !numbers);
    EXPECT_EQ(w->FirstLabel->Enabled(), !numbers);
    EXPECT_EQ(w->SecondLabel->Enabled(), !numbers);
  }
}

// OK with a bad entry: its message, the focus (numbers: with the text
// selected), the window open; then a good entry closes it with its choice.
TEST_F(PointMaintTest, DelPointsWndRefusalsAndChoice) {
  struct Case {
    int Category;
    const char *FirstPoint, *LastPoint, *First, *Second;
    const char* Message;
    const char* Focus;
  };
  for (const Case c : {Case{0, "", "3-5", "0", "99", "Niepoprawny format pierwszego numeru punktu", "FirstPoint"},
                       Case{0, "3-1/x/y", "3-5", "0", "99", "Niepoprawny format pierwszego numeru punktu", "FirstPoint"},
                       Case{0, "3-1", "", "0", "99", "Niepoprawny format drugiego numeru punktu", "LastPoint"},
                       Case{0, "3-1", "1234567-1", "0", "99", "Niepoprawny format drugiego numeru punktu", "LastPoint"},
                       Case{1, "", "", "a", "99", "Niepoprawne wartości cech", nullptr},
                       Case{1, "", "", "0", "", "Niepoprawne wartości cech", nullptr}}) {
    SCOPED_TRACE(std::string(c.FirstPoint) + "|" + c.LastPoint + "|" + c.First + "|" + c.Second);
    auto w = MakeForm<TDelPointsWnd>(*points);
    TScriptedResponder responder(Fail);
    std::string focused;
    int selected = -1;
    int length = -1;
    responder.AnswerForm([&](TForm&) {
      w->Category->UserSelect(c.Category);
      w->FirstPoint->SetText(c.FirstPoint);
      w->LastPoint->SetText(c.LastPoint);
      w->First->SetText(c.First);
      w->Second->SetText(c.Second);
      w->OkBtn->Click();
    });
    responder.AnswerMessageBox(IDOK);
    responder.AnswerForm([&](TForm& F) {
      focused = Focused(F);
      if (auto* edit = dynamic_cast<TEdit*>(F.ActiveControl())) {
        selected = edit->SelLength();
        length = static_cast<int>(edit->Text().size());
      }
      w->FirstPoint->SetText("3-2");
      w->LastPoint->SetText("3-10");
      w->First->SetText("7");
      w->Second->SetText(" 12 ");
      w->NoDelOsnowa->Click();
      w->OkBtn->Click();
    });
    EXPECT_EQ(w->ShowModal(), mrOk);
    ASSERT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(responder.Shown()[1].text, c.Message);
    EXPECT_EQ(responder.Shown()[1].caption, "");
    EXPECT_EQ(responder.Shown()[1].flags, MB_OK | MB_ICONERROR);
    if (c.Focus != nullptr) {
      EXPECT_EQ(focused, c.Focus);
      // The whole (ASCII) text selected.
      EXPECT_EQ(selected, length);
    }
    const TIsolatedChoice choice = w->Choice();
    EXPECT_EQ(choice.ByNumbers, c.Category == 0);
    EXPECT_EQ(choice.FirstKey, Key("3-2"));
    EXPECT_EQ(choice.LastKey, Key("3-10"));
    EXPECT_EQ(choice.FirstFeature, 7);
    EXPECT_EQ(choice.LastFeature, 12);
    EXPECT_FALSE(choice.KeepControl);
  }
}

// The keyboard of the three windows: the first control focused, Tab in
// screen order over the enabled controls ("Pomoc" last), "Pomoc" asking for
// the window's topic, Escape cancelling.
TEST_F(PointMaintTest, KeyboardOfTheWindows) {
  struct Case {
    std::function<std::unique_ptr<TForm>()> Make;
    int Topic;
    std::string First;
    std::vector<std::string> Tabs;
  };
  const std::vector<Case> cases{
      {[this] { return std::unique_ptr<TForm>(MakeForm<TDelPointsWnd>(*points)); }, 3214, "Category",
       {"Category", "FirstPoint", "LastPoint", "NoDelOsnowa", "OkBtn", "CancelBtn", "HelpBtn", "Category"}},
      {[] { return std::unique_ptr<TForm>(MakeForm<TNearPointsWnd>()); }, 3215, "FileName",
       {"BrowseBtn", "Distance", "ShowDistance", "OkBtn", "CancelBtn", "HelpBtn", "FileName"}},
      {[] { return std::unique_ptr<TForm>(MakeForm<TPointUnificationWnd>()); }, 3216, "UnionType",
       {"UnionType", "OkBtn", "CancelBtn", "HelpBtn", "UnionType"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.First);
    std::unique_ptr<TForm> w = c.Make();
    std::vector<int> topics;
    SetHelpHandler([&](const std::string&, int Context) { topics.push_back(Context); });
    TScriptedResponder responder(Fail);
    std::string first;
    std::vector<std::string> tabs;
    responder.AnswerForm([&](TForm& F) {
      first = Focused(F);
      tabs = TabThrough(F, static_cast<int>(c.Tabs.size()));
      TWinControl* help = dynamic_cast<TWinControl*>(F.FindComponent("HelpBtn"));
      help->SetFocus();
      help->SendKey(VK_SPACE);
      F.ActiveControl()->SendKey(VK_ESCAPE);
    });
    EXPECT_EQ(w->ShowModal(), mrCancel);
    SetHelpHandler(nullptr);
    EXPECT_EQ(first, c.First);
    EXPECT_EQ(tabs, c.Tabs);
    EXPECT_EQ(topics, std::vector<int>{c.Topic});
  }
}

// --- Isolated points: the deletion --------------------------------------------------------------

class IsolatedTest : public PointMaintTest {
 protected:
  // Isolated: 3-1 (feature 0), 3-2 (12), 3-3 (5, a control point of class
  // I), 3-4 (99), 3-10 (0); 4-1 .. 4-3 are the corners of parcel 4-1.
  void Populate() {
    base->ControlClasses = std::make_unique<TControlClasses>();
    (*base->ControlClasses)[5].Class = 1;
    Point("3-1", 10, 10, 0);
    Point("3-2", 20, 10, 12);
    Point("3-3", 30, 10, 5);
    Point("3-4", 40, 10, 99);
    Point("3-10", 50, 10, 0);
    Lot("4-1", {Point("4-1", 0, 0, 0), Point("4-2", 5, 0, 0), Point("4-3", 5, 5, 0)});
  }
  TIsolatedChoice ByNumbers(const std::string& First, const std::string& Last, bool Keep) {
    TIsolatedChoice c;
    c.FirstKey = Key(First);
    c.LastKey = Key(Last);
    c.KeepControl = Keep;
    return c;
  }
  static TIsolatedChoice ByFeatures(int First, int Last, bool Keep) {
    TIsolatedChoice c;
    c.ByNumbers = false;
    c.FirstFeature = First;
    c.LastFeature = Last;
    c.KeepControl = Keep;
    return c;
  }
};

TEST_F(IsolatedTest, DeletesTheChosenIsolatedPoints) {
  struct Case {
    const char* What;
    TIsolatedChoice Choice;
    std::string Left;
  };
  const std::string parcel = "L 4-1 [4-1 4-2 4-3] |";
  const std::vector<Case> cases{
      {"numbers 3-2 .. 3-4, control kept", ByNumbers("3-2", "3-4", true), parcel + " 3-1 3-3 3-10 4-1 4-2 4-3"},
      {"numbers 3-2 .. 3-4, control too", ByNumbers("3-2", "3-4", false), parcel + " 3-1 3-10 4-1 4-2 4-3"},
      {"one number, both bounds", ByNumbers("3-10", "3-10", true), parcel + " 3-1 3-2 3-3 3-4 4-1 4-2 4-3"},
      {"numbers covering the parcel's points", ByNumbers("3-1", "4-9", true), parcel + " 3-3 4-1 4-2 4-3"},
      {"features 0 .. 99, control kept", ByFeatures(0, 99, true), parcel + " 3-3 4-1 4-2 4-3"},
      {"features 0 .. 99, control too", ByFeatures(0, 99, false), parcel + " 4-1 4-2 4-3"},
      {"feature 12 alone", ByFeatures(12, 12, true), parcel + " 3-1 3-3 3-4 3-10 4-1 4-2 4-3"},
      {"features beyond any point", ByFeatures(100, 200, false), parcel + " 3-1 3-2 3-3 3-4 3-10 4-1 4-2 4-3"},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    OpenBase(dir / ("case" + std::to_string(run++)));
    Populate();
    // No question before and no message after a deletion.
    TScriptedResponder responder(Fail);
    const TPointMaintRun result = DeleteIsolatedPoints(*base, *points, c.Choice, 17);
    EXPECT_TRUE(result.Ran);
    EXPECT_FALSE(result.Locked);
    EXPECT_EQ(result.FailedPoints, std::vector<std::string>{});
    EXPECT_EQ(result.DeletedPoints, result.Chosen);
    EXPECT_EQ(Listing(), c.Left);
    EXPECT_TRUE(LocksFree());
  }
  // The deleted version is archived with the active document.
  TObjList history;
  OpenBase(dir / "history");
  Populate();
  TScriptedResponder responder(Fail);
  DeleteIsolatedPoints(*base, *points, ByNumbers("3-1", "3-1", true), 17);
  ASSERT_TRUE(points->ReadPointHistory("3-1", history));
  ASSERT_EQ(history.Count(), 1);
  EXPECT_EQ(history.ItemAs<TPointGClass>(0)->Rec.Document, 17u);
}

// A name this workstation holds itself does not stop the deletion.
TEST_F(IsolatedTest, OwnLockDoesNotCount) {
  Populate();
  TObjList conflicts;
  ASSERT_TRUE(points->LockPointName("3-2", conflicts, nullptr));
  TScriptedResponder responder(Fail);
  const TPointMaintRun run = DeleteIsolatedPoints(*base, *points, ByNumbers("3-1", "3-2", true), 0);
  EXPECT_FALSE(run.Locked);
  EXPECT_EQ(run.DeletedPoints, 2);
  EXPECT_TRUE(points->UnlockAllPoints());
}

// Every write of Punkty.dat fails from the n-th on: what the run says it
// could not delete is exactly what the base (opened anew) still holds, said
// in one message after all locks are released.
TEST_F(IsolatedTest, AFailedDeletionIsReportedAsItEnded) {
  const std::vector<std::string> chosen{"3-1", "3-2", "3-3", "3-4", "3-10"};
  int failures = 0;
  for (std::uint32_t nth = 1; nth < 40; ++nth) {
    SCOPED_TRACE(nth);
    OpenBase(dir / ("run" + std::to_string(nth)));
    Populate();
    TLockNotingResponder responder([this] { return LocksFree(); }, true);
    for (int i = 0; i < 3; ++i) responder.AnswerMessageBox(IDOK);
    TPointMaintRun run;
    bool struck = false;
    {
      FaultScope fault({FaultOp::Write, nth, true, PointsDataFileName});
      run = DeleteIsolatedPoints(*base, *points, ByFeatures(0, 99, false), 0);
      struck = FaultStruck();
    }
    Reopened();
    const std::vector<std::string> left = StillActive(chosen);
    EXPECT_EQ(run.FailedPoints, left);
    EXPECT_EQ(run.DeletedPoints + static_cast<int>(left.size()), 5);
    for (bool free : responder.FreeWhenShown) EXPECT_TRUE(free);
    if (!struck) {
      EXPECT_TRUE(left.empty());
      EXPECT_EQ(responder.Messages(), std::vector<std::string>{});
      break;
    }
    if (left.empty()) continue;
    ++failures;
    const std::vector<std::string> messages = responder.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), PointMaintFailuresText(run, false)), messages.end());
  }
  EXPECT_GT(failures, 0);
}

TEST(PointMaintFailuresText, CountsAndNames) {
  TPointMaintRun run;
  EXPECT_EQ(PointMaintFailuresText(run, false), "");
  run.FailedPoints = {"3-1", "3-4"};
  EXPECT_EQ(PointMaintFailuresText(run, false),
            "Nie wszystkie wybrane punkty zostały usunięte.\nNie usunięto punktów (2): 3-1, 3-4");
  run.Stopped = true;
  run.FailedLots = {"2-1"};
  EXPECT_EQ(PointMaintFailuresText(run, true),
            "Unifikacja punktów została przerwana z powodu błędu zapisu w bazie.\nNie zmieniono działek (1): "
            "2-1\nNie usunięto punktów (2): 3-1, 3-4\nNależy sprawdzić bazę poleceniem \"Kontrola danych\".");
  // A long list names the first thirty.
  run = TPointMaintRun();
  for (int i = 1; i <= 32; ++i) run.FailedPoints.push_back("1-" + std::to_string(i));
  const std::string text = PointMaintFailuresText(run, false);
  EXPECT_NE(text.find("(32): 1-1, 1-2,"), std::string::npos);
  EXPECT_NE(text.find("1-30 i 2 innych"), std::string::npos);
  EXPECT_EQ(text.find("1-31"), std::string::npos);
}

// --- Near points ------------------------------------------------------------------------------------

class NearPointsTest : public PointMaintTest {
 protected:
  // 1-1 and 1-2 on one spot, 1-4 half a metre from them, 1-3 exactly one
  // metre from them and half a metre from 1-4; 1-9 far away.
  void SetUp() override {
    PointMaintTest::SetUp();
    p1 = Point("1-1", 100, 100);
    p2 = Point("1-2", 100, 100);
    p3 = Point("1-3", 101, 100);
    p4 = Point("1-4", 100.5, 100);
    Point("1-9", 500, 500);
  }
  // The file's lines after the header, each as its first 20 characters
  // and the sorted rest of its entries.
  std::map<std::string, std::set<std::string>> Entries(const std::string& Text, std::string& Header) {
    std::map<std::string, std::set<std::string>> out;
    std::size_t at = 0;
    int line = 0;
    while (at < Text.size()) {
      std::size_t end = Text.find("\r\n", at);
      EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
      if (end == std::string::npos) break;
      const std::string l = Text.substr(at, end - at);
      at = end + 2;
      if (line++ < 4) {
        Header += l + "|";
        continue;
      }
      EXPECT_GT(l.size(), 20u) << "the number fills 20 characters";
      std::set<std::string> near;
      std::string rest = l.size() > 20 ? l.substr(20) : "";
      // "n " or "n (d) " entries.
      std::size_t p = 0;
      while (p < rest.size()) {
        const std::size_t q = rest.find(' ', p);
        if (q == std::string::npos) {
          ADD_FAILURE() << "an entry without its blank: " << l;
          break;
        }
        std::string entry = rest.substr(p, q - p);
        p = q + 1;
        if (p < rest.size() && rest[p] == '(') {
          const std::size_t r = rest.find(") ", p);
          if (r == std::string::npos) {
            ADD_FAILURE() << "a distance without its end: " << l;
            break;
          }
          entry += " " + rest.substr(p, r + 1 - p);
          p = r + 2;
        }
        near.insert(entry);
      }
      out[Trim(l.substr(0, 20))] = near;
    }
    return out;
  }
  static std::string Trim(const std::string& S) {
    const std::size_t e = S.find_last_not_of(' ');
    return e == std::string::npos ? "" : S.substr(0, e + 1);
  }
  std::int32_t p1 = 0, p2 = 0, p3 = 0, p4 = 0;
};

TEST_F(NearPointsTest, TheListFile) {
  using TEntries = std::map<std::string, std::set<std::string>>;
  const std::string dashes(39, '-');
  struct Case {
    const char* What;
    double Distance;
    bool ShowDistance;
    int Decimals;
    bool Subset;
    std::string Header;
    TEntries Lines;
  };
  const std::string coinciding = "Lista punktów pokrywających się||Punkt               Punkty bliskoleżące|" + dashes + "|";
  const std::string oneMetre = "Lista punktów o odległości względem siebie mniejszej niż: 1.000 m||"
                               "Punkt               Punkty bliskoleżące|" + dashes + "|";
  const std::vector<Case> cases{
      {"distance 0: the same spot only", 0, false, 2, false, coinciding, {{"1-1", {"1-2"}}, {"1-2", {"1-1"}}}},
      {"one metre: exactly one metre is not near", 1, false, 2, false, oneMetre,
       {{"1-1", {"1-2", "1-4"}}, {"1-2", {"1-1", "1-4"}}, {"1-3", {"1-4"}}, {"1-4", {"1-1", "1-2", "1-3"}}}},
      {"with distances, 3 decimals", 1, true, 3, false, oneMetre,
       {{"1-1", {"1-2 (0.000)", "1-4 (0.500)"}},
        {"1-2", {"1-1 (0.000)", "1-4 (0.500)"}},
        {"1-3", {"1-4 (0.500)"}},
        {"1-4", {"1-1 (0.500)", "1-2 (0.500)", "1-3 (0.500)"}}}},
      {"with distances, 0 decimals", 1, true, 0, false, oneMetre,
       {{"1-1", {"1-2 (0)", "1-4 (0)"}},
        {"1-2", {"1-1 (0)", "1-4 (0)"}},
        {"1-3", {"1-4 (0)"}},
        {"1-4", {"1-1 (0)", "1-2 (0)", "1-3 (0)"}}}},
      {"the chosen points only", 1, false, 2, true, oneMetre, {{"1-3", {"1-4"}}, {"1-4", {"1-3"}}}},
      {"a distance beyond the base", 100000, false, 2, true,
       "Lista punktów o odległości względem siebie mniejszej niż: 100000.000 m||Punkt               Punkty "
       "bliskoleżące|" + dashes + "|",
       {{"1-3", {"1-4"}}, {"1-4", {"1-3"}}}},
  };
  TIntList subset;
  subset.Add(p3);
  subset.Add(p4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string file = dir / "Blisko.txt";
    TScriptedResponder responder(Fail);
    ASSERT_TRUE(WriteNearPointsList(*points, c.Subset ? &subset : nullptr,
                                    TNearListOptions{file, c.Distance, c.ShowDistance, c.Decimals}));
    std::string header;
    const TEntries lines = Entries(FileText(file), header);
    EXPECT_EQ(header, c.Header);
    EXPECT_EQ(lines, c.Lines);
    EXPECT_TRUE(LocksFree());
  }
  // The raw bytes of one line: the number left-aligned in 20, code page 1250.
  const std::string bytes = ScratchFolder::Get(dir / "Blisko.txt");
  EXPECT_NE(bytes.find(Utf8ToCp1250("Punkty bliskoleżące") + "\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\r\n1-3                 1-4 \r\n"), std::string::npos);
}

TEST_F(NearPointsTest, AFileThatCannotBeMadeIsSaid) {
  const std::string file = dir / "brak/Blisko.txt";
  TLockNotingResponder responder([this] { return LocksFree(); });
  responder.AnswerMessageBox(IDOK);
  EXPECT_FALSE(WriteNearPointsList(*points, nullptr, TNearListOptions{file, 1, false, 2}));
  EXPECT_EQ(responder.Messages(), std::vector<std::string>{"Nie można utworzyć pliku: " + file});
  EXPECT_EQ(responder.Shown()[0].caption, "Błąd");
  EXPECT_TRUE(responder.FreeWhenShown[0]);
}

TEST_F(PointMaintTest, NearPointsWndStartStateAndBrowse) {
  TNearPointsWnd::Folder().clear();
  TPointUnificationWnd::Folder().clear();
  auto w = MakeForm<TNearPointsWnd>();
  EXPECT_EQ(w->Caption(), "Lista punktów bliskoleżących");
  EXPECT_EQ(w->HelpContext(), 3215);
  EXPECT_EQ(w->FileName->Text(), "Blisko.txt");
  EXPECT_EQ(w->Distance->Text(), "1.000");
  EXPECT_FALSE(w->ShowDistance->Checked());
  EXPECT_TRUE(ControlAcceleratorClashes(*w).empty());
  const std::string folder = dir / "wyniki";
  ASSERT_TRUE(CreateDirectory(folder));
  TScriptedResponder responder(Fail);
  std::vector<std::string> titles, initials;
  std::vector<unsigned> options;
  auto answer = [&](const std::string& Name) {
    responder.AnswerDialog([&, Name](TCommonDialog& D) {
      auto& save = dynamic_cast<TSaveDialog&>(D);
      titles.push_back(save.Title());
      initials.push_back(save.InitialDir());
      options.push_back(save.Options());
      save.SetFileName(Name);
      return true;
    });
  };
  answer(JoinPath(folder, "lista.txt"));
  w->BrowseBtn->Click();
  EXPECT_EQ(w->FileName->Text(), JoinPath(folder, "lista.txt"));
  // The next window opens where this one chose; the unification's browse
  // keeps a folder of its own.
  auto again = MakeForm<TNearPointsWnd>();
  answer(JoinPath(folder, "inna.txt"));
  again->BrowseBtn->Click();
  auto unification = MakeForm<TPointUnificationWnd>();
  unification->UnionType->UserSelect(2);
  responder.AnswerDialog([&](TCommonDialog& D) {
    auto& save = dynamic_cast<TSaveDialog&>(D);
    titles.push_back(save.Title());
    initials.push_back(save.InitialDir());
    return false;
  });
  unification->BrowseBtn->Click();
  EXPECT_EQ(titles, (std::vector<std::string>{"Podaj nazwę pliku wyjściowego", "Podaj nazwę pliku wyjściowego",
                                              "Podaj nazwę pliku z listą"}));
  ASSERT_EQ(initials.size(), 3u);
  EXPECT_EQ(initials[0], "");
  EXPECT_EQ(initials[1], FolderOfFile(JoinPath(folder, "lista.txt")));
  EXPECT_EQ(initials[2], "");
  for (unsigned o : options) {
    EXPECT_TRUE(o & ofOverwritePrompt);
    EXPECT_TRUE(o & ofPathMustExist);
  }
  EXPECT_EQ(unification->UnionFile->Text(), "Unifik.txt");
  TNearPointsWnd::Folder().clear();
  TPointUnificationWnd::Folder().clear();
}

// --- Unification -----------------------------------------------------------------------------------

TEST_F(PointMaintTest, UnificationWndStartStateAndEnabling) {
  auto w = MakeForm<TPointUnificationWnd>();
  EXPECT_EQ(w->Caption(), "Unifikacja punktów");
  EXPECT_EQ(w->HelpContext(), 3216);
  EXPECT_EQ(w->UnionType->Caption(), "Unifikacja punktów do punktu");
  EXPECT_EQ(w->UnionType->Items().Count(), 3);
  EXPECT_EQ(w->Type(), TUnionType::Highest);
  EXPECT_EQ(w->UnionFile->Text(), "Unifik.txt");
  EXPECT_TRUE(ControlAcceleratorClashes(*w).empty());
  for (const auto& [index, type] : {std::pair{2, TUnionType::List}, std::pair{1, TUnionType::Lowest},
                                   std::pair{2, TUnionType::List}, std::pair{0, TUnionType::Highest}}) {
    w->UnionType->UserSelect(index);
    EXPECT_EQ(w->Type(), type);
    const bool list = type == TUnionType::List;
    EXPECT_EQ(w->UnionFile->Enabled(), list);
    EXPECT_EQ(w->BrowseBtn->Enabled(), list);
    EXPECT_EQ(w->UnionFileLabel->Enabled(), list);
  }
  // Keyboard: the choice first, Tab in screen order, Escape cancels.
  TScriptedResponder responder(Fail);
  std::string first;
  std::vector<std::string> tabs;
  responder.AnswerForm([&](TForm& F) {
    first = Focused(F);
    tabs = TabThrough(F, 5);
    F.ActiveControl()->SendKey(VK_ESCAPE);
  });
  EXPECT_EQ(w->ShowModal(), mrCancel);
  EXPECT_EQ(first, "UnionType");
  // Round the window (the list file's edit and button are disabled); the
  // choice takes the first Tab once more, as the focus goes from the group
  // onto its checked button.
  EXPECT_EQ(tabs, (std::vector<std::string>{"UnionType", "OkBtn", "CancelBtn", "HelpBtn", "UnionType"}));
}

TEST_F(PointMaintTest, UnificationListAndPriorities) {
  const std::string file = dir.Put("Unifik.txt", Utf8ToCp1250(" 2-5 \r\n7\r\n\r\n2-ą\n1-3"));
  std::vector<std::string> list;
  TScriptedResponder responder(Fail);
  ASSERT_TRUE(ReadUnificationList(file, list));
  EXPECT_EQ(list, (std::vector<std::string>{"2-5", "7", "", "2-ą", "1-3"}));
  struct Case {
    const char* Number;
    std::int32_t Priority;
  };
  const TUnificationList priorities(list);
  for (const Case c : {Case{"2-5", 0}, Case{"7-1", 1}, Case{"7", 1}, Case{"2-Ą", 3}, Case{"1-3", 4},
                       Case{"1-4", INT32_MAX}, Case{"2-1", INT32_MAX}, Case{"", 2}, Case{"7-2/1", 1}}) {
    EXPECT_EQ(priorities.Priority(c.Number), c.Priority) << c.Number;
  }
  // A line met twice keeps its first position.
  EXPECT_EQ(TUnificationList({"3-1", "3", "3-1"}).Priority("3-1"), 0);
  // A lone CR ends a line as the list files' reader has it: 7 is a line of
  // its own, not glued to 2-5.
  ASSERT_TRUE(ReadUnificationList(dir.Put("Cr.txt", "2-5\r7\r\n1-3\r"), list));
  EXPECT_EQ(list, (std::vector<std::string>{"2-5", "7", "1-3"}));
  EXPECT_EQ(TUnificationList(list).Priority("7-1"), 1);
  // A file missing, and one beyond the list files' bound, are refused alike.
  const std::string large = dir / "Duzy.txt";
  { std::ofstream(large, std::ios::binary) << "2-5\r\n"; }
  std::filesystem::resize_file(large, static_cast<std::uintmax_t>(kMaxListFileSize) + 1);
  for (const std::string& name : {dir / "brak.txt", large}) {
    SCOPED_TRACE(name);
    TScriptedResponder refused(Fail);
    refused.AnswerMessageBox(IDOK);
    list = {"stare"};
    EXPECT_FALSE(ReadUnificationList(name, list));
    EXPECT_TRUE(list.empty());
    ASSERT_EQ(refused.Shown().size(), 1u);
    EXPECT_EQ(refused.Shown()[0].text, "Nie można otworzyć pliku: " + name);
    EXPECT_EQ(refused.Shown()[0].caption, "");
    EXPECT_EQ(refused.Shown()[0].flags, MB_OK | MB_ICONERROR);
  }
}

class UnificationTest : public PointMaintTest {
 protected:
  // 2-1 and 2-5 on one spot, parcel 2-1 on 2-1 and parcel 2-2 on 2-5; 7-1
  // and 7-2 on another spot, in no parcel.
  void Populate() {
    a = Point("2-1", 50, 50);
    b = Point("2-5", 50, 50);
    const std::int32_t c = Point("2-3", 60, 50);
    const std::int32_t d = Point("2-4", 60, 60);
    const std::int32_t e = Point("2-6", 50, 60);
    f = Point("7-1", 80, 80);
    g = Point("7-2", 80, 80);
    Lot("2-1", {a, c, d});
    l2 = Lot("2-2", {b, d, e});
  }
  TPointMaintRun Unify(TUnionType Type, const std::vector<std::string>& List = {}) {
    return UnifyPoints(*base, *points, *lots, nullptr, Type, List, 23);
  }
  std::int32_t a = 0, b = 0, f = 0, g = 0, l2 = 0;
  static constexpr char kBefore[] = "L 2-1 [2-1 2-3 2-4] L 2-2 [2-5 2-4 2-6] | 2-1 2-3 2-4 2-5 2-6 7-1 7-2";
};

TEST_F(UnificationTest, MergesEachGroupIntoItsTarget) {
  struct Case {
    const char* What;
    TUnionType Type;
    std::vector<std::string> List;
    std::string After;
    int Deleted, Rewritten;
  };
  const std::vector<Case> cases{
      {"the highest number", TUnionType::Highest, {},
       "L 2-1 [2-5 2-3 2-4] L 2-2 [2-5 2-4 2-6] | 2-3 2-4 2-5 2-6 7-2", 2, 1},
      {"the lowest number", TUnionType::Lowest, {},
       "L 2-1 [2-1 2-3 2-4] L 2-2 [2-1 2-4 2-6] | 2-1 2-3 2-4 2-6 7-1", 2, 1},
      {"a listed number; an unlisted group stays", TUnionType::List, {"2-5"},
       "L 2-1 [2-5 2-3 2-4] L 2-2 [2-5 2-4 2-6] | 2-3 2-4 2-5 2-6 7-1 7-2", 1, 1},
      {"a precinct listed: the tie keeps the earlier point", TUnionType::List, {"7", "2-1"},
       "L 2-1 [2-1 2-3 2-4] L 2-2 [2-1 2-4 2-6] | 2-1 2-3 2-4 2-6 7-1", 2, 1},
      {"nothing listed", TUnionType::List, {"9", "2-9"}, kBefore, 0, 0},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    OpenBase(dir / ("case" + std::to_string(run++)));
    Populate();
    ASSERT_EQ(Listing(), kBefore);
    TScriptedResponder responder(Fail);
    const TPointMaintRun result = Unify(c.Type, c.List);
    EXPECT_TRUE(result.Ran);
    EXPECT_EQ(result.Chosen, 4) << "every point opens a group";
    EXPECT_EQ(Listing(), c.After);
    EXPECT_EQ(result.DeletedPoints, c.Deleted);
    EXPECT_EQ(result.RewrittenLots, c.Rewritten);
    EXPECT_EQ(result.FailedPoints, std::vector<std::string>{});
    EXPECT_EQ(result.FailedLots, std::vector<std::string>{});
    EXPECT_TRUE(LocksFree());
  }
  // The merged point archived with the active document; the rewritten
  // parcel keeps its own.
  TObjList history;
  OpenBase(dir / "history");
  Populate();
  TScriptedResponder responder(Fail);
  Unify(TUnionType::Highest);
  ASSERT_TRUE(points->ReadPointHistory("2-1", history));
  ASSERT_EQ(history.Count(), 1);
  EXPECT_EQ(history.ItemAs<TPointGClass>(0)->Rec.Document, 23u);
  TLotClass lot;
  ASSERT_TRUE(lots->FindLotEx("2-1", lot, true));
  EXPECT_EQ(lot.Rec.Document, 0u);
}

// Only the chosen points are looked at: 7-1 and 7-2 not chosen stay.
TEST_F(UnificationTest, OnlyTheChosenPoints) {
  Populate();
  TIntList chosen;
  chosen.Add(a);
  chosen.Add(b);
  TScriptedResponder responder(Fail);
  const TPointMaintRun run = UnifyPoints(*base, *points, *lots, &chosen, TUnionType::Lowest, {}, 0);
  EXPECT_EQ(run.Chosen, 2);
  EXPECT_EQ(Listing(), "L 2-1 [2-1 2-3 2-4] L 2-2 [2-1 2-4 2-6] | 2-1 2-3 2-4 2-6 7-1 7-2");
}

// A parcel whose ring cannot be read is not rewritten; the point it still
// uses stays; both are said after the run, as the base holds them.
TEST_F(UnificationTest, AParcelWhoseRingCannotBeReadKeepsItsPoint) {
  Populate();
  TLockNotingResponder responder([this] { return LocksFree(); });
  responder.AnswerMessageBox(IDOK);
  TPointMaintRun run;
  {
    FaultScope fault({FaultOp::Read, 1, true, RingFileName});
    run = Unify(TUnionType::Highest);
  }
  EXPECT_EQ(run.FailedLots, std::vector<std::string>{"2-1"});
  EXPECT_EQ(run.FailedPoints, std::vector<std::string>{"2-1"});
  EXPECT_EQ(run.DeletedPoints, 1);
  EXPECT_EQ(responder.Messages(),
            std::vector<std::string>{"Unifikacja punktów nie została przeprowadzona w całości.\nNie zmieniono działek "
                                     "(1): 2-1\nNie usunięto punktów (1): 2-1"});
  EXPECT_TRUE(responder.FreeWhenShown[0]);
  EXPECT_EQ(Listing(), "L 2-1 [2-1 2-3 2-4] L 2-2 [2-5 2-4 2-6] | 2-1 2-3 2-4 2-5 2-6 7-2");
}

// Every write of Dzialki.dat fails from the n-th on: what the run says it
// could not change is what the files (the base opened anew) hold: the old
// version of parcel 2-2 still active, point 2-5 still active.
TEST_F(UnificationTest, AFailedWriteIsReportedAsItEnded) {
  int failures = 0;
  for (std::uint32_t nth = 1; nth < 40; ++nth) {
    SCOPED_TRACE(nth);
    OpenBase(dir / ("run" + std::to_string(nth)));
    Populate();
    TIntList chosen;
    chosen.Add(a);
    chosen.Add(b);
    TLockNotingResponder responder([this] { return LocksFree(); }, true);
    for (int i = 0; i < 3; ++i) responder.AnswerMessageBox(IDOK);
    TPointMaintRun run;
    bool struck = false;
    {
      FaultScope fault({FaultOp::Write, nth, true, LotsDataFileName});
      run = UnifyPoints(*base, *points, *lots, &chosen, TUnionType::Lowest, {}, 0);
      struck = FaultStruck();
    }
    Reopened();
    EXPECT_EQ(run.FailedPoints, StillActive({"2-5"}));
    TLotRecord old;
    ASSERT_TRUE(lots->ReadLot(l2, old));
    EXPECT_EQ(run.FailedLots,
              old.Archive == RecordActive ? std::vector<std::string>{"2-2"} : std::vector<std::string>{});
    for (bool free : responder.FreeWhenShown) EXPECT_TRUE(free);
    if (!struck) {
      EXPECT_EQ(responder.Messages(), std::vector<std::string>{});
      break;
    }
    if (run.FailedLots.empty() && run.FailedPoints.empty()) continue;
    ++failures;
    const std::vector<std::string> messages = responder.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), PointMaintFailuresText(run, true)), messages.end());
  }
  EXPECT_GT(failures, 0);
}

// --- With a second workstation -------------------------------------------------------------------

class PointMaintPeerTest : public UnificationTest {
 protected:
  void SetUp() override {
    UnificationTest::SetUp();
    Populate();
    ASSERT_EQ(peer.Ask("open " + dir.Path()), "ok 0 1");
  }
  PeerProcess peer{HELPER_MAINTPEER};
};

// One chosen isolated point held by the other workstation: nothing deleted,
// the lock window after every lock is released.
TEST_F(PointMaintPeerTest, AnIsolatedPointHeldElsewhereStopsTheDeletion) {
  const std::int32_t isolated = Point("3-1", 10, 10);
  Point("3-2", 20, 10);
  (void)isolated;
  ASSERT_EQ(peer.Ask("lockpoint 3-2"), "ok 1");
  const std::string before = AllFiles();
  TLockNotingResponder responder([this] { return LocksFree(); });
  std::string info;
  int holders = 0;
  responder.AnswerForm(
      [&](TForm& F) {
        auto& w = dynamic_cast<TLockWindow&>(F);
        info = w.Info->Caption();
        holders = w.Users->Items().Count();
        w.BitBtn1->Click();
      },
      "Blokada");
  TIsolatedChoice choice;
  choice.FirstKey = Key("3-1");
  choice.LastKey = Key("3-9");
  const TPointMaintRun run = DeleteIsolatedPoints(*base, *points, choice, 0);
  EXPECT_TRUE(run.Locked);
  EXPECT_EQ(info, "Część punktów jest zablokowanych. Usunięcie nie zostało przeprowadzone");
  EXPECT_EQ(holders, 1);
  ASSERT_EQ(responder.FreeWhenShown.size(), 1u);
  EXPECT_TRUE(responder.FreeWhenShown[0]);
  EXPECT_EQ(AllFiles(), before);
  EXPECT_EQ(peer.Ask("unlockpoint 3-2"), "ok 1");
}

// A point of a group and a parcel that uses another held elsewhere: both
// lock windows, points first; nothing merged.
TEST_F(PointMaintPeerTest, HeldPointsAndParcelsStopTheUnification) {
  ASSERT_EQ(peer.Ask("lockpoint 7-2"), "ok 1");
  ASSERT_EQ(peer.Ask("locklot 2-2"), "ok 1");
  const std::string before = AllFiles();
  TLockNotingResponder responder([this] { return LocksFree(); });
  std::vector<std::string> infos;
  for (int i = 0; i < 2; ++i)
    responder.AnswerForm(
        [&](TForm& F) {
          auto& w = dynamic_cast<TLockWindow&>(F);
          infos.push_back(w.Info->Caption());
          w.BitBtn1->Click();
        },
        "Blokada");
  const TPointMaintRun run = Unify(TUnionType::Highest);
  EXPECT_TRUE(run.Locked);
  EXPECT_EQ(infos, (std::vector<std::string>{"Część punktów jest zablokowanych. Unifikacja nie jest możliwa",
                                             "Część działek jest zablokowanych. Unifikacja nie jest możliwa"}));
  for (bool free : responder.FreeWhenShown) EXPECT_TRUE(free);
  EXPECT_EQ(AllFiles(), before);
}

}  // namespace pointmaint_test
