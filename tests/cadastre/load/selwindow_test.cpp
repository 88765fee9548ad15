#include "cadastre/load/selwindow.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cadastre/windows/colorswnd.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/loading/fake_group.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/small_base.h"
#include "common/accelerators.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "foundation/text/datetime.h"
#include "interfaces/protocol.h"
#include "interfaces/run_fixture.h"
#include "platform/files/paths.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/document/coordinatewnd.h"
#include "shell/panel/dateswnd.h"

// The selection window over a small base and a fake group, opened as the
// group opens it (SelectAndLoad with the window as the group's hook) and
// driven by keys and clicks, its message boxes and inner windows answered
// by the responder.

namespace selwindow_tests {

using namespace platform;
using Texts = std::vector<std::string>;

constexpr char kLotPrompt[] = "Podaj numer działki";
constexpr char kPointPrompt[] = "Podaj numer punktu";
constexpr char kMore[] = "\r\nPokazywać dalsze komunikaty obłędach ?";
// The delay of the cancel window of the loads.
constexpr int kCancelDelayMs = 2000;

// Points 1-1 .. 1-4 on a square and 1-5, 1-6 beside it; parcel 11 on the
// square, parcel 12 beside it over 1-2 .. 1-3; parcel 20 far away on 2-1 ..
// 2-3; isolated points 12 to 16. The service over a fake group whose
// selection window is this window with the test's context.
class SelWindow : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureApplication();
    base = MakeSmallBase(dir.Path());
    ASSERT_EQ(base->Error, 0);
    const double xy[6][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {20, 0}, {20, 10}};
    for (int k = 1; k <= 6; ++k)
      ASSERT_EQ(PutSmallPoint(*base, "1-" + std::to_string(k), xy[k - 1][0], xy[k - 1][1]), k);
    for (int k = 1; k <= 3; ++k) ASSERT_EQ(PutSmallPoint(*base, "2-" + std::to_string(k), 100 + k, 100 + k * k), 6 + k);
    for (int n = 12; n <= 16; ++n) ASSERT_EQ(PutSmallPoint(*base, std::to_string(n), 200 + n, 200), n - 2);
    ASSERT_EQ(PutSmallLot(*base, "11", {1, 2, 3, 4, 1}), 1);
    ASSERT_EQ(PutSmallLot(*base, "12", {2, 5, 6, 3, 2}), 2);
    ASSERT_EQ(PutSmallLot(*base, "20", {7, 8, 9, 7}), 3);
    service = std::make_unique<TDataBaseService>(*base, model.Colours, model.ColorIndexes, model.Group);
    model.Group.Name = "DZIAŁKI GŁÓWNE";
    model.Group.InterfaceDir = dir.Path() + "/";
    model.Group.Window = [this](TDataBaseService& Service, int How, bool& AnalysisOn, TCancel* Cancel) {
      return RunSelectionWindow(Service, context, How, AnalysisOn, Cancel);
    };
    context.Memory = &memory;
  }

  // SelectAndLoad in Mode with How (and Arg); its result.
  int Select(std::int32_t Mode, int How = kHowWindow, const TLoadArg& Arg = {}) {
    std::unique_ptr<TCancel> cancel;
    return service->SelectAndLoad(model.Lots, model.Points, model.Connections, model.LotRecords,
                                  model.PointRecords, Mode, analysis, Arg, How, cancel);
  }
  // The window shown in Mode, filled by Fill; its result.
  int Show(TScriptedResponder& Responder, std::int32_t Mode, const std::function<void(TSelWindow&)>& Fill,
           const std::string& Caption = TSelWindow::kCaption) {
    Responder.AnswerForm([Fill](TForm& Form) { Fill(dynamic_cast<TSelWindow&>(Form)); }, Caption);
    return Select(Mode);
  }

  // Types Text into the number field and presses Enter there.
  static void Type(TSelWindow& W, const std::string& Text) {
    W.EditTxt->SetFocus();
    W.EditTxt->SetText("");
    W.EditTxt->SendText(Text);
    W.EditTxt->SendKey(VK_RETURN);
  }
  // A key pressed in the number field (the form previews it).
  static void Key(TSelWindow& W, std::uint16_t Vk) {
    W.EditTxt->SetFocus();
    W.EditTxt->SendKey(Vk);
  }
  static Texts Counts(TSelWindow& W) {
    return {W.LotsNumber->Caption(),         W.PointsNumber->Caption(),
            W.LotsRecordsNumber->Caption(),  W.PointsRecordsNumber->Caption(),
            W.AllSelectedLotsNumber->Caption(), W.AllSelectedPointsNumber->Caption(),
            W.LastSelectedLotsNumber->Caption(), W.LastSelectedPointsNumber->Caption()};
  }
  static Texts Lines(TSelWindow& W) { return W.SelectedList->Items().ToVector(); }

  Texts LoadedLots() const {
    Texts out;
    for (std::int32_t i = 0; i < model.Lots.Count(); ++i) out.push_back(model.Lots.ItemAs<TMLot>(i)->Number);
    return out;
  }
  Texts LoadedPoints() const {
    Texts out;
    for (std::int32_t i = 0; i < model.Points.Count(); ++i) out.push_back(model.Points.ItemAs<TMPointG>(i)->Number);
    return out;
  }
  Texts History() const {
    Texts out;
    for (std::int32_t i = 0; i < service->History.Count(); ++i) out.push_back(service->History.Get(i));
    return out;
  }
  static std::vector<std::int32_t> Records(const TIntList& List) {
    std::vector<std::int32_t> out;
    for (std::int32_t i = 0; i < List.Count(); ++i) out.push_back(List.Get(i));
    return out;
  }
  // The message boxes shown, in order.
  static std::vector<TShownModal> Boxes(const TScriptedResponder& Responder) {
    std::vector<TShownModal> out;
    for (const TShownModal& shown : Responder.Shown())
      if (shown.kind == TModalKind::MessageBox) out.push_back(shown);
    return out;
  }
  // Parcel RecNo's ring becomes Entries (appended to Polaczen.dat).
  void GiveRing(std::int32_t RecNo, const std::vector<std::uint32_t>& Entries) {
    std::uint32_t offset = 0;
    base->LockFiles(true);
    EXPECT_TRUE(AppendRing(base->RingFile, Entries, offset));
    TLotRecord lot;
    EXPECT_TRUE(ReadLotRecord(base->Lots, RecNo, lot));
    lot.RingOffset = offset;
    lot.RingCount = static_cast<std::uint16_t>(Entries.size());
    EXPECT_TRUE(WriteLotRecord(base->Lots, RecNo, lot));
    EXPECT_TRUE(base->UnlockFiles(true));
  }

  ScratchFolder dir;
  std::unique_ptr<TDataBase> base;
  TLoadedModel model;
  std::unique_ptr<TDataBaseService> service;
  TSelWindowMemory memory;
  TSelWindowContext context;
  bool analysis = false;
};

const Texts kSquarePoints = {"1-1", "1-2", "1-3", "1-4"};

// The counts of the base and of what is chosen, the last action's share,
// and one history line per action; Enter in the number field presses
// "&Wybierz". In layer mode the lines become the service's history, which
// the next window shows; OK answers 1 with the analysis box's state,
// Escape 2.
TEST_F(SelWindow, CountsGrowWithEachChoiceAndTheHistoryGoesToTheNextWindow) {
  TPointsService points(*base);
  ASSERT_EQ(points.DeletePoint("16", 0, false, nullptr), 0);
  TScriptedResponder responder(Fail);
  const int result = Show(responder, kModeLayer, [&](TSelWindow& w) {
    EXPECT_EQ(Counts(w), (Texts{"3", "13", "3", "14", "0", "0", "0", "0"}));
    EXPECT_EQ(w.SelectButton->Caption(), "&Wybierz");
    EXPECT_TRUE(w.Visual->Checked());
    EXPECT_FALSE(w.Visual->Enabled());
    EXPECT_TRUE(w.Analysis->Enabled());
    Type(w, "11");
    EXPECT_EQ(Counts(w), (Texts{"3", "13", "3", "14", "1", "4", "1", "4"}));
    Type(w, "12");
    EXPECT_EQ(Counts(w), (Texts{"3", "13", "3", "14", "2", "6", "1", "2"}));
    w.RadioPoint->ClickAt(4, 8);
    Type(w, "12");
    EXPECT_EQ(Counts(w), (Texts{"3", "13", "3", "14", "2", "7", "0", "1"}));
    EXPECT_EQ(Lines(w), (Texts{"D: 11", "D: 12", "P: 12"}));
    w.Analysis->ClickAt(4, 8);
    w.BitBtn1->Click();
  });
  EXPECT_EQ(result, mrOk);
  EXPECT_TRUE(analysis);
  EXPECT_EQ(LoadedLots(), (Texts{"11", "12"}));
  EXPECT_TRUE(model.Group.PointsSingly);
  EXPECT_EQ(History(), (Texts{"D: 11", "D: 12", "P: 12"}));

  const int again = Show(responder, kModeLayer, [&](TSelWindow& w) {
    EXPECT_EQ(Lines(w), (Texts{"D: 11", "D: 12", "P: 12"}));
    EXPECT_EQ(Counts(w), (Texts{"3", "13", "3", "14", "2", "7", "0", "0"}));
    Key(w, VK_ESCAPE);
  });
  EXPECT_EQ(again, mrCancel);
  EXPECT_FALSE(analysis);
  EXPECT_EQ(responder.Pending(), 0);
}

// Switching the kind of the typed names empties the field and says which
// kind is asked for; in point choice the parcel kind cannot be chosen and
// "&Działki sąsiednie" is hidden (F2 leaves it), while the remembered
// neighbour state stays for the next windows.
TEST_F(SelWindow, KindSwitchEmptiesTheFieldAndPointChoiceHidesNeighbours) {
  memory.Neighbour = true;
  TScriptedResponder responder(Fail);
  Show(responder, kModeLayer, [&](TSelWindow& w) {
    EXPECT_TRUE(w.Neighbour->Checked());
    EXPECT_EQ(w.LabelTxt->Caption(), "&Podaj numer działki");
    w.EditTxt->SetFocus();
    w.EditTxt->SendText("11*");
    w.RadioPoint->ClickAt(4, 8);
    EXPECT_EQ(w.LabelTxt->Caption(), kPointPrompt);
    EXPECT_EQ(w.EditTxt->Text(), "");
    w.EditTxt->SetFocus();
    w.EditTxt->SendText("12");
    w.RadioLot->ClickAt(4, 8);
    EXPECT_EQ(w.LabelTxt->Caption(), kLotPrompt);
    EXPECT_EQ(w.EditTxt->Text(), "");
    Key(w, VK_ESCAPE);
  });

  service = std::make_unique<TDataBaseService>(*base, model.Colours, model.ColorIndexes, model.Group);
  Show(responder, kModePointChoice, [&](TSelWindow& w) {
    EXPECT_TRUE(w.RadioPoint->Checked());
    EXPECT_FALSE(w.RadioLot->Enabled());
    EXPECT_EQ(w.LabelTxt->Caption(), kPointPrompt);
    EXPECT_FALSE(w.Neighbour->Visible());
    EXPECT_FALSE(w.Neighbour->Checked());
    EXPECT_FALSE(w.Visual->Checked());
    EXPECT_TRUE(w.Visual->Enabled());
    EXPECT_FALSE(w.Analysis->Enabled());
    Key(w, VK_F2);
    EXPECT_FALSE(w.Neighbour->Checked());
    Type(w, "12:14");
    EXPECT_EQ(w.AllSelectedPointsNumber->Caption(), "3");
    Key(w, VK_ESCAPE);
  });
  EXPECT_TRUE(memory.Neighbour);
  EXPECT_EQ(responder.Pending(), 0);
}

// Another client appends records while the window is open. In layer mode
// the next load notices it: only isolated points can be added, and the
// window says so and switches to point numbers. In parcel choice nothing
// more can be chosen.
TEST_F(SelWindow, ABaseChangedByAnotherClientIsShownInTheCaption) {
  auto other = std::make_unique<TDataBase>(dir.Path(), 8, true, true, false, kDefaultLotNumberFormat,
                                           kDefaultPointNumberFormat);
  ASSERT_EQ(other->Error, 0);
  TScriptedResponder responder(Fail);
  Show(responder, kModeLayer, [&](TSelWindow& w) {
    PutSmallPoint(*other, "17", 300, 300);
    w.EditTxt->SetFocus();
    Type(w, "20");
    EXPECT_EQ(w.Caption(), "Podaj numery punktów izolowanych (BAZA ULEGŁA ZMIANIE).");
    EXPECT_TRUE(w.RadioPoint->Checked());
    EXPECT_FALSE(w.RadioLot->Enabled());
    EXPECT_EQ(w.LabelTxt->Caption(), kPointPrompt);
    EXPECT_EQ(w.EditTxt->Text(), "");
    EXPECT_TRUE(LoadedLots().empty());
    Type(w, "17");
    EXPECT_EQ(LoadedPoints(), (Texts{"17"}));
    EXPECT_EQ(Lines(w), (Texts{"D: 20", "P: 17"}));
    w.BitBtn1->Click();
  });

  // Removing everything starts the map afresh with the parcel kind back.
  Show(
      responder, kModeLayer,
      [&](TSelWindow& w) {
        EXPECT_EQ(w.Caption(), "Podaj numery punktów izolowanych (BAZA ULEGŁA ZMIANIE).");
        w.DeleteButton->Click();
        EXPECT_EQ(w.Caption(), TSelWindow::kCaption);
        EXPECT_TRUE(w.RadioLot->Enabled());
        w.BitBtn1->Click();
      },
      "Podaj numery punktów izolowanych (BAZA ULEGŁA ZMIANIE).");

  service = std::make_unique<TDataBaseService>(*base, model.Colours, model.ColorIndexes, model.Group);
  Show(responder, kModeLotChoice, [&](TSelWindow& w) {
    PutSmallLot(*other, "30", {10, 11, 12, 10});
    Type(w, "11");
    EXPECT_EQ(w.Caption(), "Dobieranie punktów lub działek nie jest możliwe (BAZA ULEGŁA ZMIANIE).");
    EXPECT_EQ(w.AllSelectedLotsNumber->Caption(), "0");
    w.BitBtn1->Click();
  });
  EXPECT_EQ(responder.Pending(), 0);
}

// A list file read through "&Odczyt danych z dysku" (F4): comments skipped,
// the kind letter found anywhere, a range of points, and three bad lines.
// Yes to each question shows them all; No to the first reads the rest
// silently; Cancel stops at once. The file's name goes to the history and
// its folder is where the open dialog starts next time.
TEST_F(SelWindow, AListFileLoadsItsLinesAndAsksAboutBadOnes) {
  const std::string list = dir.Put("lista.txt",
                                    "; wybrane\r\nD 11\r\nx 12\r\nyyy\r\np 12:15\r\nzzz 3\r\nDzialka 20\r\n");
  const Texts all = {"1-1", "1-2", "1-3", "1-4", "12", "13", "14", "15", "2-1", "2-2", "2-3"};
  struct Case {
    const char* name;
    std::vector<int> answers;
    Texts lots;
    Texts points;
  } cases[] = {
      {"tak", {IDYES, IDYES, IDYES}, {"11", "20"}, all},
      {"nie", {IDNO}, {"11", "20"}, all},
      {"anuluj", {IDCANCEL}, {"11"}, kSquarePoints},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service = std::make_unique<TDataBaseService>(*base, model.Colours, model.ColorIndexes, model.Group);
    model.Lots.Clear();
    model.Points.Clear();
    model.Connections.Clear();
    model.LotRecords.Clear();
    model.PointRecords.Clear();
    TScriptedResponder responder(Fail);
    Show(responder, kModeLayer, [&](TSelWindow& w) {
      responder.AnswerDialog([&](TCommonDialog& dialog) {
        auto& open = dynamic_cast<TOpenDialog&>(dialog);
        EXPECT_EQ(open.Title(), "Odczyt danych z dysku");
        EXPECT_NE(open.Options() & ofFileMustExist, 0u);
        open.SetFileName(list);
        return true;
      });
      for (int answer : c.answers) responder.AnswerMessageBox(answer);
      Key(w, VK_F4);
      EXPECT_EQ(Lines(w), (Texts{"<lista.txt>"}));
      w.BitBtn1->Click();
    });
    EXPECT_EQ(LoadedLots(), c.lots);
    Texts points = LoadedPoints();
    std::sort(points.begin(), points.end());
    EXPECT_EQ(points, c.points);
    const Texts bad = {"x 12", "yyy", "zzz 3"};
    const std::vector<TShownModal> boxes = Boxes(responder);
    ASSERT_EQ(boxes.size(), c.answers.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_EQ(boxes[i].text, "Zły format wiersza: " + bad[i] + kMore);
      EXPECT_EQ(boxes[i].caption, "Błąd");
      EXPECT_EQ(boxes[i].flags, MB_YESNOCANCEL | MB_ICONERROR);
    }
    EXPECT_EQ(memory.ListFolder, dir.Path());
    EXPECT_TRUE(service->ShowMessages);
    EXPECT_EQ(responder.Pending(), 0);
  }

  // The dialog starts in the remembered folder; a file that cannot be read
  // is said and adds nothing.
  TScriptedResponder responder(Fail);
  Show(responder, kModeLayer, [&](TSelWindow& w) {
    responder.AnswerDialog([&](TCommonDialog& dialog) {
      EXPECT_EQ(dynamic_cast<TOpenDialog&>(dialog).InitialDir(), dir.Path());
      return false;
    });
    w.FromDiscButton->Click();
    const Texts before = Lines(w);
    responder.AnswerMessageBox(IDOK);
    w.ReadListFile(dir / "brak.txt");
    EXPECT_EQ(Lines(w), before);
    w.BitBtn1->Click();
  });
  const std::vector<TShownModal> boxes = Boxes(responder);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Nie można otworzyć zbioru");
  EXPECT_EQ(boxes[0].caption, "Błąd");
  EXPECT_EQ(boxes[0].flags, MB_OK | MB_ICONERROR);
}

// The group of the list-file test: Loaded runs after each point line has
// loaded (the window sets the group's flag of individually loaded points).
class TPointLineGroup : public TFakeLoadGroup {
public:
  void SetPointsLoadedSingly(bool On) override {
    TFakeLoadGroup::SetPointsLoadedSingly(On);
    if (On && Loaded) Loaded();
  }
  std::function<void()> Loaded;
};

// The visible cancel window of the loads, or null.
TForm* ShownLoadCancel() {
  for (TForm* form : VisibleForms())
    if (form->Caption() == "Ładowanie działek") return form;
  return nullptr;
}

// Notes, for every message box, whether the cancel window was in sight.
class TCancelWatchResponder : public TScriptedResponder {
public:
  using TScriptedResponder::TScriptedResponder;
  std::optional<TAnswer> Take(TModalKind Kind, const std::string& Caption, const std::string& Text) override {
    if (Kind == TModalKind::MessageBox) CancelShown.push_back(ShownLoadCancel() != nullptr);
    return TScriptedResponder::Take(Kind, Caption, Text);
  }
  std::vector<bool> CancelShown;
};

// A long list file of single names: the cancel window appears after its
// delay between two lines, steps aside for a question about a bad line, and
// cancelling it stops the reading before the next line.
TEST_F(SelWindow, AListFileCanBeCancelledBetweenLines) {
  const std::string list = dir.Put("lista.txt", "p 12\r\nx 1\r\np 13\r\nD 11\r\nD 20\r\n");
  TPointLineGroup group;
  group.Window = model.Group.Window;
  service = std::make_unique<TDataBaseService>(*base, model.Colours, model.ColorIndexes, group);
  int pointLines = 0;
  bool shownBeforeCancel = false;
  group.Loaded = [&] {
    if (++pointLines == 1) {
      // The cancel window's delay passes while the first line loads.
      std::this_thread::sleep_for(std::chrono::milliseconds(kCancelDelayMs + 100));
      return;
    }
    TForm* cancel = ShownLoadCancel();
    shownBeforeCancel = cancel != nullptr;
    if (cancel != nullptr) cancel->Close();  // its close box cancels
  };
  TCancelWatchResponder responder(Fail);
  Show(responder, kModeLayer, [&](TSelWindow& w) {
    responder.AnswerMessageBox(IDYES);
    w.ReadListFile(list);
    EXPECT_EQ(Lines(w), (Texts{"<lista.txt>"}));
    w.BitBtn1->Click();
  });
  EXPECT_EQ(pointLines, 2);
  EXPECT_TRUE(shownBeforeCancel);
  EXPECT_EQ(responder.CancelShown, (std::vector<bool>{false}));
  EXPECT_TRUE(LoadedLots().empty());
  EXPECT_EQ(LoadedPoints(), (Texts{"12", "13"}));
  EXPECT_EQ(ShownLoadCancel(), nullptr);
  EXPECT_EQ(responder.Pending(), 0);
}

// "&Archiwum" (F7) asks for a date: none given is "Zła data" and the state
// stays; a date switches to the base as it stood then ("Zwykłe" goes back).
TEST_F(SelWindow, TheArchiveStateTakesADateFromTheDateWindow) {
  TScriptedResponder responder(Fail);
  Show(responder, kModeLayer, [&](TSelWindow& w) {
    responder.AnswerForm(
        [](TForm& form) {
          auto& dates = dynamic_cast<TDatesWindow&>(form);
          EXPECT_FALSE(dates.Date->Text().empty());  // preset to now
          dates.Date->SetText("");
          dates.Date->SetFocus();
          dates.Date->SendKey(VK_RETURN);
        },
        "Podaj datę");
    responder.AnswerMessageBox(IDOK);
    Key(w, VK_F7);
    EXPECT_EQ(service->ArchiveDate, 0u);
    EXPECT_EQ(w.Archive->Caption(), "&Archiwum");
    EXPECT_EQ(w.DateLabel->Caption(), "");

    responder.AnswerForm(
        [](TForm& form) {
          auto& dates = dynamic_cast<TDatesWindow&>(form);
          dates.Date->SetText("");
          dates.Date->SetFocus();
          dates.Date->SendKey(VK_HOME);
          dates.Date->SendText("20030507");
          dates.Time->SetText("");
          dates.Time->SetFocus();
          dates.Time->SendKey(VK_HOME);
          dates.Time->SendText("0805");
          dates.BitBtn1->Click();
        },
        "Podaj datę");
    w.Archive->Click();
    TDateTimeRec r;
    UnpackDateTime(service->ArchiveDate, r);
    EXPECT_EQ(r, (TDateTimeRec{2003, 5, 7, 8, 5, 0}));
    EXPECT_EQ(w.Archive->Caption(), "Zwykłe");
    EXPECT_EQ(w.DateLabel->Caption(), "Stan na 2003.05.07  08.05");
    EXPECT_TRUE(model.Group.ArchiveState);

    Key(w, VK_F7);
    EXPECT_EQ(service->ArchiveDate, 0u);
    EXPECT_EQ(w.Archive->Caption(), "&Archiwum");
    EXPECT_EQ(w.DateLabel->Caption(), "");
    EXPECT_FALSE(model.Group.ArchiveState);
    w.BitBtn1->Click();
  });
  const std::vector<TShownModal> boxes = Boxes(responder);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Zła data");
  EXPECT_EQ(boxes[0].caption, "Błąd");
  EXPECT_EQ(boxes[0].flags, MB_OK | MB_ICONERROR);
  EXPECT_EQ(responder.Pending(), 0);
}

// F2 toggles the neighbours (remembered), F3 opens the coordinate window,
// F4 the list file dialog, F7 the date window, F9 loads everything, F8
// removes everything, F5 and F6 do nothing, F10 closes with 1.
TEST_F(SelWindow, FunctionKeysRunTheirButtons) {
  TScriptedResponder responder(Fail);
  const int result = Show(responder, kModeLayer, [&](TSelWindow& w) {
    Key(w, VK_F2);
    EXPECT_TRUE(w.Neighbour->Checked());
    EXPECT_TRUE(memory.Neighbour);
    Key(w, VK_F2);
    EXPECT_FALSE(w.Neighbour->Checked());
    EXPECT_FALSE(memory.Neighbour);

    responder.AnswerCancel();
    Key(w, VK_F3);
    responder.AnswerCancel();
    Key(w, VK_F4);
    Key(w, VK_F5);
    Key(w, VK_F6);
    responder.AnswerCancel();
    Key(w, VK_F7);
    const Texts captions = [&] {
      Texts out;
      for (const TShownModal& shown : responder.Shown()) out.push_back(shown.caption);
      return out;
    }();
    EXPECT_EQ(captions, (Texts{TSelWindow::kCaption, "Współrzędne okna", "Odczyt danych z dysku", "Podaj datę"}));

    Key(w, VK_F9);
    EXPECT_EQ(LoadedLots(), (Texts{"11", "12", "20"}));
    EXPECT_EQ(LoadedPoints().size(), 14u);
    EXPECT_EQ(Lines(w), (Texts{"Wszystko"}));
    EXPECT_EQ(w.AllSelectedLotsNumber->Caption(), "3");
    Key(w, VK_F8);
    EXPECT_TRUE(LoadedLots().empty());
    EXPECT_TRUE(LoadedPoints().empty());
    EXPECT_TRUE(Lines(w).empty());
    EXPECT_EQ(Counts(w), (Texts{"3", "14", "3", "14", "0", "0", "0", "0"}));
    EXPECT_FALSE(model.Group.PointsSingly);
    Key(w, VK_F10);
  });
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(responder.Pending(), 0);
}

// Tab goes through the controls as they stand on the screen (the left
// column, then the right one, then the buttons; disabled ones passed over,
// the kind group entered at its checked button); every "&" letter is
// distinct. Enter on a focused button presses that button.
TEST_F(SelWindow, TabOrderFollowsTheScreenAndEnterPressesTheFocusedButton) {
  TInterfaceList interfaces;
  interfaces.push_back(std::make_unique<TInterfaceDescr>());
  interfaces.back()->Kind = TInterfaceDescr::kSelection;
  interfaces.back()->Name = "Wybór";
  context.Interfaces = &interfaces;
  TScriptedResponder responder(Fail);
  const int result = Show(responder, kModeLayer, [&](TSelWindow& w) {
    EXPECT_TRUE(ControlAcceleratorClashes(w).empty());
    EXPECT_EQ(w.ActiveControl(), w.EditTxt);
    Texts order;
    for (int i = 0; i < 18; ++i) {
      order.push_back(w.ActiveControl() != nullptr ? w.ActiveControl()->Name() : "");
      w.ActiveControl()->SendKey(VK_TAB);
    }
    EXPECT_EQ(order, (Texts{"EditTxt", "SelectButton", "RadioLot", "Neighbour", "Filters", "FromDiscButton",
                            "SelByWndButton", "RunInterface", "Interfaces", "SelectAll", "DeleteButton", "Archive",
                            "Analysis", "Colors", "BitBtn1", "BitBtn2", "SelectedList", "EditTxt"}));
    responder.AnswerCancel();
    w.Colors->SetFocus();
    w.Colors->SendKey(VK_RETURN);
    EXPECT_EQ(responder.Shown().back().caption, "Ustawienia kolorów");
    w.BitBtn1->SetFocus();
    w.BitBtn1->SendKey(VK_RETURN);
  });
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(responder.Pending(), 0);
}

// A load error while everything is loaded: its message, the map emptied and
// the window closed with 2. While the group's parcels are edited loading
// everything is not offered, and an error of a typed name keeps the map
// and its history.
TEST_F(SelWindow, ALoadErrorClosesTheWindowAndEmptiesTheMapUnlessParcelsAreEdited) {
  GiveRing(2, {2, 5, 6, 3});  // an open ring
  const std::string message = "Błąd podczas odczytu połączeń dla działki: 12";
  for (const bool editing : {false, true}) {
    SCOPED_TRACE(editing ? "edited" : "not edited");
    service = std::make_unique<TDataBaseService>(*base, model.Colours, model.ColorIndexes, model.Group);
    model.Lots.Clear();
    model.Points.Clear();
    model.Connections.Clear();
    model.LotRecords.Clear();
    model.PointRecords.Clear();
    model.Group.Editing = editing;
    TScriptedResponder responder(Fail);
    const int result = Show(responder, kModeLayer, [&](TSelWindow& w) {
      Type(w, "20");
      EXPECT_EQ(LoadedLots(), (Texts{"20"}));
      responder.AnswerMessageBox(IDOK);
      if (editing) {
        EXPECT_FALSE(w.SelectAll->Enabled());
        EXPECT_FALSE(w.DeleteButton->Enabled());
        EXPECT_FALSE(w.Archive->Enabled());
        EXPECT_FALSE(w.Analysis->Enabled());
        Key(w, VK_F9);
        EXPECT_EQ(LoadedLots(), (Texts{"20"}));
        Type(w, "12");
      } else {
        w.SelectAll->Click();
        EXPECT_TRUE(Lines(w).empty());
      }
      EXPECT_EQ(w.ModalResult(), mrCancel);
    });
    EXPECT_EQ(result, mrCancel);
    const std::vector<TShownModal> boxes = Boxes(responder);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, message);
    EXPECT_EQ(boxes[0].caption, "Błąd");
    EXPECT_EQ(boxes[0].flags, MB_OK | MB_ICONERROR);
    if (editing) {
      EXPECT_EQ(LoadedLots(), (Texts{"20", "12"}));
      EXPECT_EQ(History(), (Texts{"D: 20"}));
    } else {
      EXPECT_TRUE(LoadedLots().empty());
      EXPECT_TRUE(LoadedPoints().empty());
      EXPECT_TRUE(History().empty());
    }
    EXPECT_EQ(responder.Pending(), 0);
  }
}

// Visual mode in both choice modes: checking asks first (No leaves the
// choice as it is); Yes shows the choice on the map (layer mode, with the
// analysis offered and, for points, the parcel kind and neighbours back);
// unchecking returns to the choice, which is then what the map shows.
TEST_F(SelWindow, VisualModeShowsTheChoiceOnTheMapAndBack) {
  for (const std::int32_t mode : {kModeLotChoice, kModePointChoice}) {
    SCOPED_TRACE(mode);
    const bool points = mode == kModePointChoice;
    service = std::make_unique<TDataBaseService>(*base, model.Colours, model.ColorIndexes, model.Group);
    TScriptedResponder responder(Fail);
    Show(responder, mode, [&](TSelWindow& w) {
      responder.AnswerMessageBox(IDNO);
      w.Visual->ClickAt(4, 8);
      EXPECT_FALSE(w.Visual->Checked());
      EXPECT_EQ(service->Mode, mode);

      responder.AnswerMessageBox(IDYES);
      w.Visual->ClickAt(4, 8);
      EXPECT_TRUE(w.Visual->Checked());
      EXPECT_EQ(service->Mode, kModeLayer);
      EXPECT_TRUE(w.Analysis->Enabled());
      EXPECT_EQ(w.Neighbour->Visible(), true);
      EXPECT_TRUE(w.RadioLot->Enabled());
      if (points) w.RadioLot->ClickAt(4, 8);
      Type(w, "11");
      EXPECT_EQ(LoadedLots(), (Texts{"11"}));
      w.Analysis->ClickAt(4, 8);
      EXPECT_TRUE(w.Analysis->Checked());

      w.Visual->ClickAt(4, 8);
      EXPECT_FALSE(w.Visual->Checked());
      EXPECT_EQ(service->Mode, mode);
      EXPECT_FALSE(w.Analysis->Checked());
      EXPECT_FALSE(w.Analysis->Enabled());
      EXPECT_EQ(w.Neighbour->Visible(), !points);
      EXPECT_EQ(w.RadioLot->Enabled(), !points);
      EXPECT_EQ(w.RadioPoint->Checked(), points);
      w.BitBtn1->Click();
    });
    if (points)
      EXPECT_EQ(Records(model.PointRecords), (std::vector<std::int32_t>{1, 2, 3, 4}));
    else
      EXPECT_EQ(Records(model.LotRecords), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(History(), (Texts{"D: 11"}));
    const std::vector<TShownModal> boxes = Boxes(responder);
    ASSERT_EQ(boxes.size(), 2u);
    for (const TShownModal& box : boxes) {
      EXPECT_EQ(box.text,
                "Zmiana ta spowoduje usunięcie dotychczasowego wyboru i powrót do stanu początkowego. "
                "Konynuować ?");
      EXPECT_EQ(box.caption, "");
      EXPECT_EQ(box.flags, MB_YESNOCANCEL | MB_ICONQUESTION);
    }
    EXPECT_EQ(responder.Pending(), 0);
    model.Lots.Clear();
    model.Points.Clear();
    model.Connections.Clear();
    model.LotRecords.Clear();
    model.PointRecords.Clear();
    service->History.Clear();
  }
}

// Filter plug-ins are listed only for a user with right 4, those of the
// kind typed; one chosen is opened and becomes the service's filter of that
// kind; one that refuses to open leaves none; the other kind closes it. The
// next window of the same kind keeps the open one.
TEST_F(SelWindow, FiltersAreListedOnlyWithTheRightAndOpenedWhenChosen) {
  TFakeFilter lotFilter, pointFilter, bothFilter;
  Texts calls;
  auto descr = [&](const char* Name, std::uint32_t Kinds, TRecordFilterI* Filter, bool Opens) {
    TSelFilterDescr d;
    d.Name = Name;
    d.Kinds = Kinds;
    d.Filter = Filter;
    d.Open = [&calls, Name, Opens] {
      calls.push_back(std::string("open ") + Name);
      return Opens;
    };
    d.Close = [&calls, Name] { calls.push_back(std::string("close ") + Name); };
    d.Info = [&calls, Name] { calls.push_back(std::string("info ") + Name); };
    return d;
  };
  const std::vector<TSelFilterDescr> filters = {descr("Działki", 1, &lotFilter, true),
                                                descr("Punkty", 2, &pointFilter, false),
                                                descr("Oba", 3, &bothFilter, true)};
  context.Filters = &filters;
  TScriptedResponder responder(Fail);

  context.FilterRight = false;
  Show(responder, kModeLayer, [&](TSelWindow& w) {
    EXPECT_EQ(w.Filters->Items().ToVector(), (Texts{"Bez filtru"}));
    w.RadioPoint->ClickAt(4, 8);
    EXPECT_EQ(w.Filters->Items().ToVector(), (Texts{"Bez filtru"}));
    w.BitBtn1->Click();
  });

  context.FilterRight = true;
  Show(responder, kModeLayer, [&](TSelWindow& w) {
    EXPECT_EQ(w.Filters->Items().ToVector(), (Texts{"Bez filtru", "Działki", "Oba"}));
    EXPECT_EQ(w.Filters->ItemIndex(), 0);
    w.Filters->UserSelect(1);
    EXPECT_EQ(service->LotFilter, &lotFilter);
    EXPECT_EQ(service->PointFilter, nullptr);
    w.RadioPoint->ClickAt(4, 8);
    EXPECT_EQ(w.Filters->Items().ToVector(), (Texts{"Bez filtru", "Punkty", "Oba"}));
    EXPECT_EQ(w.Filters->ItemIndex(), 0);
    EXPECT_EQ(service->LotFilter, nullptr);
    w.Filters->UserSelect(1);
    EXPECT_EQ(w.Filters->ItemIndex(), 0);
    EXPECT_EQ(service->PointFilter, nullptr);
    w.Filters->UserSelect(2);
    EXPECT_EQ(service->PointFilter, &bothFilter);
    EXPECT_EQ(service->LotFilter, nullptr);
    w.BitBtn1->Click();
  });
  EXPECT_EQ(calls, (Texts{"open Działki", "info Działki", "close Działki", "open Punkty", "open Oba", "info Oba"}));

  // Point choice: the points' filter kept open from the last window.
  calls.clear();
  service = std::make_unique<TDataBaseService>(*base, model.Colours, model.ColorIndexes, model.Group);
  Show(responder, kModePointChoice, [&](TSelWindow& w) {
    EXPECT_EQ(w.Filters->ItemIndex(), 2);
    EXPECT_EQ(service->PointFilter, &bothFilter);
    w.BitBtn1->Click();
  });
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(responder.Pending(), 0);
}

// "W&ybór przez okno" (F3): the coordinate window finds typed point numbers
// in the base, and the parcels of the points inside its rectangle load.
TEST_F(SelWindow, SelectionByWindowTakesPointNumbersTypedInTheCoordinateWindow) {
  TScriptedResponder responder(Fail);
  Show(responder, kModeLayer, [&](TSelWindow& w) {
    responder.AnswerForm(
        [](TForm& form) {
          auto& coordinates = dynamic_cast<TCoordinateWnd&>(form);
          for (const char* number : {"1-1", "1-3"}) {
            coordinates.PointTxt->SetFocus();
            coordinates.PointTxt->SetText("");
            coordinates.PointTxt->SendText(number);
            coordinates.PointTxt->SendKey(VK_RETURN);
          }
          EXPECT_EQ(coordinates.X2->Text(), "10.00");
          coordinates.BitBtn1->Click();
        },
        "Współrzędne okna");
    w.SelByWndButton->Click();
    EXPECT_EQ(Lines(w), (Texts{"Okno"}));
    EXPECT_EQ(w.AllSelectedLotsNumber->Caption(), "2");
    w.BitBtn1->Click();
  });
  EXPECT_EQ(LoadedLots(), (Texts{"11", "12"}));
  EXPECT_TRUE(model.Group.PointsSingly);
  EXPECT_EQ(responder.Pending(), 0);
}

// The colour window edits the group's four colour indexes against its
// defaults; OK keeps the change.
TEST_F(SelWindow, ColoursEditTheServiceColourIndexes) {
  const std::array<std::uint8_t, 4> defaults = {3, 9, 5, 6};
  context.DefaultColors = defaults.data();
  TScriptedResponder responder(Fail);
  Show(responder, kModeLayer, [&](TSelWindow& w) {
    responder.AnswerForm(
        [](TForm& form) {
          auto& colours = dynamic_cast<TColorsWnd&>(form);
          EXPECT_TRUE(colours.ConDefault->Checked());
          EXPECT_FALSE(colours.PointDefault->Checked());
          colours.PointDefault->Click();
          colours.OkButton->Click();
        },
        "Ustawienia kolorów");
    w.Colors->Click();
    w.BitBtn1->Click();
  });
  EXPECT_EQ(model.ColorIndexes[1], 9);
  EXPECT_EQ(model.ColorIndexes[0], 3);
  EXPECT_EQ(responder.Pending(), 0);
}

// Without showing it, SelectAndLoad's How 3 runs "Wy&bierz wszystko" and How
// 2 "&Usuń wszystko", each only while its button is enabled.
TEST_F(SelWindow, RemoveAllAndLoadAllRunWithoutTheWindowWhenOffered) {
  for (const bool editing : {false, true}) {
    SCOPED_TRACE(editing ? "edited" : "not edited");
    service = std::make_unique<TDataBaseService>(*base, model.Colours, model.ColorIndexes, model.Group);
    model.Group.Editing = editing;
    TLoadName name;
    name.Name = "20";
    EXPECT_EQ(Select(kModeLayer, kHowName, name), 0);
    Select(kModeLayer, kHowLoadAll);
    // Everything is loaded afresh.
    EXPECT_EQ(LoadedLots(), editing ? Texts{"20"} : (Texts{"11", "12", "20"}));
    EXPECT_EQ(History(), editing ? Texts{"d 20"} : (Texts{"d 20", "Wszystko"}));
    Select(kModeLayer, kHowRemoveAll);
    EXPECT_EQ(LoadedLots().empty(), !editing);
    EXPECT_EQ(History().empty(), !editing);
    model.Group.Editing = false;
    Select(kModeLayer, kHowRemoveAll);
  }
}

// The query interfaces of the selection window are offered by name; the
// one run gets the query, its answer's list file is read (the listed
// parcels load) and the window cannot be closed until the program has
// answered.
class SelWindowInterface : public SelWindow, public runfixture::TRunEnvironment {
protected:
  void SetUp() override {
    SelWindow::SetUp();
    SetUpRun();
  }
  void TearDown() override { TearDownRun(); }
};

TEST_F(SelWindowInterface, TheInterfaceProgramsListLoadsAndTheWindowWaitsForIt) {
  Keep("FAKEINTERF_MODE", "select");
  Keep("FAKEINTERF_SELECT_LIST", "D 11|; uwaga|D 20");
  Keep("FAKEINTERF_DELAY_MS", "400");
  const std::string copy = scratch / "query.copy";
  Keep("FAKEINTERF_QUERY_COPY", copy);
  TInterfaceList interfaces;
  const struct {
    std::int32_t Kind;
    const char* Name;
  } configured[] = {{TInterfaceDescr::kReturn, "Zwrotny"}, {TInterfaceDescr::kSelection, "Wybór A"},
                    {TInterfaceDescr::kSelection | TInterfaceDescr::kSearch, "Wybór B"}};
  for (const auto& c : configured) {
    interfaces.push_back(std::make_unique<TInterfaceDescr>());
    interfaces.back()->Kind = c.Kind;
    interfaces.back()->Name = c.Name;
    interfaces.back()->Program = HELPER_FAKEINTERF;
  }
  context.Interfaces = &interfaces;
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [&](TForm& form) {
        auto& w = dynamic_cast<TSelWindow&>(form);
        EXPECT_EQ(w.Interfaces->Items().ToVector(), (Texts{"Wybór A", "Wybór B"}));
        EXPECT_EQ(w.Interfaces->ItemIndex(), 0);
        EXPECT_TRUE(w.RunInterface->Enabled());
        w.RunInterface->Click();
        EXPECT_TRUE(w.InterfaceRunning());
        Key(w, VK_F10);
      },
      TSelWindow::kCaption);
  responder.AnswerForm(
      [&](TForm& form) {
        auto& w = dynamic_cast<TSelWindow&>(form);
        EXPECT_EQ(w.ModalResult(), mrNone);  // the close was refused
        EXPECT_TRUE(w.InterfaceRunning());
        Key(w, VK_ESCAPE);
      },
      TSelWindow::kCaption);
  responder.AnswerForm(
      [&](TForm& form) {
        auto& w = dynamic_cast<TSelWindow&>(form);
        EXPECT_EQ(w.ModalResult(), mrNone);
        ASSERT_TRUE(runfixture::PumpUntil([&] { return !w.InterfaceRunning(); }));
        EXPECT_EQ(LoadedLots(), (Texts{"11", "20"}));
        const Texts lines = Lines(w);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].substr(0, 5), "<tv_a");
        Key(w, VK_F10);
      },
      TSelWindow::kCaption);
  EXPECT_EQ(Select(kModeLayer), mrOk);
  EXPECT_TRUE(Boxes(responder).empty());
  const std::string query = runfixture::FileText(copy);
  ASSERT_NE(query.find("\r\n"), std::string::npos) << query;
  const std::size_t second = query.find("\r\n") + 2;
  const std::string answer = query.substr(second, query.find("\r\n", second) - second);
  EXPECT_EQ(query, "0\r\n" + answer + "\r\n" + dir.Path() + "/\r\n" +
                       std::filesystem::current_path().string() + "/\r\n**\r\n");
  EXPECT_EQ(answer.substr(0, platform::TempFolder().size()), platform::TempFolder());
  const std::string answerName = platform::ExtractFileName(answer);
  EXPECT_EQ(answerName.substr(0, 4), "tv_a");
  EXPECT_EQ(answerName.substr(answerName.size() - 3), ".no");
  EXPECT_FALSE(runfixture::Exists(answer));
  EXPECT_EQ(responder.Pending(), 0);
}

// Exchange files that cannot be made (the temporary folder cannot exist: a
// file stands in its path) are said, no program starts and the window can
// be closed at once.
TEST_F(SelWindowInterface, ExchangeFilesThatCannotBeMadeAreSaidAndTheWindowClosesAgain) {
  Keep("TMPDIR", platform::JoinPath(scratch.Put("plik", ""), "tmp"));
  Keep("XDG_RUNTIME_DIR", platform::JoinPath(scratch / "plik", "run"));
  TInterfaceList interfaces;
  interfaces.push_back(std::make_unique<TInterfaceDescr>());
  interfaces.back()->Kind = TInterfaceDescr::kSelection;
  interfaces.back()->Name = "Wybór";
  interfaces.back()->Program = HELPER_FAKEINTERF;
  context.Interfaces = &interfaces;
  TScriptedResponder responder(Fail);
  const int result = Show(responder, kModeLayer, [&](TSelWindow& w) {
    responder.AnswerMessageBox(IDOK);
    w.RunInterface->Click();
    EXPECT_FALSE(w.InterfaceRunning());
    Key(w, VK_F10);
  });
  EXPECT_EQ(result, mrOk);
  const std::vector<TShownModal> boxes = Boxes(responder);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Nie można utworzyć pliku - zapytania lub odpowiedzi");
  EXPECT_EQ(boxes[0].caption, "Błąd");
  EXPECT_EQ(boxes[0].flags, MB_OK | MB_ICONERROR);
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(responder.Pending(), 0);
}

}  // namespace selwindow_tests
