// The parcel-number tool of the view (tags 341 to 346) on the real view of
// a set with the example's main base, a copy of it as an extra base and the
// example's contour base: numbers inserted on two chosen bases through the
// names pop-up, moved, deleted and cleared, none of it reaching any base
// file; a base whose numbers are hidden taking none; the choice of bases;
// the show switch and the buttons' enabling. And the parcel toolbar's
// number moving given a tool's end by another button.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/example_window.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/locks/lockmanager.h"
#include "cadbase/services/lotmodel.h"
#include "common/fail.h"
#include "common/file_bytes.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/containers/objlist.h"
#include "parcels/tools/lotnames.h"
#include "parcels/tools/lotnumtools.h"
#include "parcels/windows/infownd.h"
#include "parcels/windows/textpalette.h"
#include "parcels/tools/toolbuttons.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/controls/controls_std.h"
#include "shell/document/cadastral.h"
#include "shell/document/nmdichild.h"
#include "view/tools/texttools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace lotnames_test {

using namespace platform;
namespace fs = std::filesystem;

class LotNamesTest : public ExampleWindowTest {
 protected:
  // The example set with a copy of its parcels base as an extra base.
  TNTvView* OpenSet() {
    fs::copy("dzialki", "extra1", fs::copy_options::recursive);
    fs::remove(fs::path("extra1") / std::string(kLockFileName));
    WriteSet("Zestaw", {{"Dzialki", "dzialki\\,,EGIB-0012,Ewidencja\\NUMERY"},
                        {"Dodatkowe dzialki1", "extra1\\,,Pierwsza"},
                        {"Kontury klasyfikacyjne1", "kontury\\,,Kontury A,,"}});
    window_ = Open("Zestaw");
    if (window_ == nullptr) return nullptr;
    TNTvView& view = ViewOf(*window_);
    EXPECT_NE(view.MainGroup(), nullptr);
    EXPECT_EQ(view.ExtraBases().size(), 1u);
    EXPECT_EQ(view.ContourBases().size(), 1u);
    return &view;
  }
  TCadastralToolsI& Tools() { return *CadastralToolsOf(frame.get()); }
  TToolbarButton* Button(int Tag) {
    return Tag > 340 ? Tools().LotNameButton(Tag - 340) : toolbuttons::ToolbarButton(Tools(), Tag);
  }
  void Press(int Tag, bool Down) {
    TToolbarButton* button = Button(Tag);
    ASSERT_NE(button, nullptr) << Tag;
    button->SetDown(Down);
    Tools().ButtonClick(*button);
  }
  // Every file of the three bases but their lock files, by base.
  static std::map<std::string, std::map<std::string, Bytes>> AllBases() {
    std::map<std::string, std::map<std::string, Bytes>> all;
    for (const char* dir : {"dzialki", "extra1", "kontury"}) all[dir] = FolderBytes(dir, kLockFileName);
    return all;
  }
  // The first loaded parcel of state 0 with a number of the main group: its
  // parcel point, where both parcel bases have it.
  static const TMLot* FirstLot(TLotsDB& Group) {
    const TObjList* lots = Group.LoadedLots();
    if (lots == nullptr) return nullptr;
    for (std::int32_t i = 0; i < lots->Count(); ++i)
      if (lots->ItemAs<TMLot>(i)->State == 0 && !lots->ItemAs<TMLot>(i)->Number.empty())
        return lots->ItemAs<TMLot>(i);
    return nullptr;
  }
  std::vector<std::string> PopupCaptions() {
    std::vector<std::string> captions;
    TMenuItem& items = window_->NamesPopup->Items();
    for (int i = 0; i < items.Count(); ++i) captions.push_back(items.Items(i)->Caption());
    return captions;
  }

  // The set open, its main group loaded with its numbers shown and the
  // parcel toolbar's number moving (207) started: the view, the first free
  // parcel of the main group and the view's move tool.
  void StartMoving() {
    view_ = OpenSet();
    ASSERT_NE(view_, nullptr);
    TLotsDB& main = *view_->MainGroup();
    main.Load(nullptr, nullptr);
    Press(202, true);
    lot_ = FirstLot(main);
    ASSERT_NE(lot_, nullptr);
    Press(207, true);
    move_ = dynamic_cast<TMoveNapisKrzyz*>(view_->Krzyz());
    ASSERT_NE(move_, nullptr);
  }
  // How many workstations hold the name of parcel Number in the example's
  // main base, as another workstation (8) finds them.
  static std::int32_t LockedByAnyone(const std::string& Number) {
    TLockManager peer("dzialki", 8);
    TObjList found;
    EXPECT_TRUE(peer.FindLockedLots({Number}, found));
    return found.Count();
  }
  // A right click on the view, as the user gives it: the tool's answer,
  // then the tool pop-up handler.
  static void RightClick(TNTvView& View) { View.MouseDownAt(TMouseButton::Right, 10, 10); }

  TNMDIChild* window_ = nullptr;
  TNTvView* view_ = nullptr;
  const TMLot* lot_ = nullptr;
  TMoveNapisKrzyz* move_ = nullptr;
};

const TRealPoint kStep{0.5, 0.5};

// Two chosen bases hit by one click offer both numbers; the chosen one goes
// into its own base's list only. It is moved (out of its list while held),
// deleted, inserted again on both and cleared; a base whose numbers are
// hidden takes none, and none of it reaches a base file.
TEST_F(LotNamesTest, InsertMoveDeleteAndClearOnTwoBasesLeaveTheFilesAlone) {
  TScriptedResponder responder(Fail);
  TNTvView* view = OpenSet();
  ASSERT_NE(view, nullptr);
  auto* tool = dynamic_cast<TLNTObject*>(&view->LotNumbers());
  ASSERT_NE(tool, nullptr) << "the view makes the tool with its groups";
  TLotsDB& main = *view->MainGroup();
  TLotsDB& extra = *view->ExtraBases()[0].Group;
  TLotsDB& contours = *view->ContourBases()[0].Group;
  main.Load(nullptr, nullptr);
  extra.Load(nullptr, nullptr);
  contours.Load(nullptr, nullptr);
  main.SetOption(TLotsDBI::kLotNumbers, true);
  extra.SetOption(TLotsDBI::kLotNumbers, true);
  const TMLot* lot = FirstLot(main);
  ASSERT_NE(lot, nullptr);
  const std::string number = lot->Number;
  const TRealPoint at{lot->X, lot->Y};
  const auto files = AllBases();

  tool->EnsureBaseList();
  ASSERT_TRUE(tool->BaseList.has_value());
  EXPECT_EQ(*tool->BaseList, (std::vector<TLotsDB*>{&main, &extra, &contours}));
  EXPECT_EQ(tool->EditedGroups, *tool->BaseList);

  // Both parcel bases: the pop-up offers both numbers, the second inserts
  // into the extra base alone, without a leader, at the click.
  EXPECT_EQ(tool->AddNumberAt(at, kStep, 10, 10), 2);
  EXPECT_EQ(tool->Candidates, (std::vector<TLotsDB*>{&main, &extra}));
  EXPECT_EQ(PopupCaptions(), (std::vector<std::string>{number, number}));
  window_->NamesPopup->Items().Items(1)->Click();
  ASSERT_EQ(extra.InsertedNumbers().Count(), 1);
  EXPECT_EQ(main.InsertedNumbers().Count(), 0);
  const TMLotP& inserted = *extra.InsertedNumbers().ItemAs<TMLotP>(0);
  EXPECT_EQ(inserted.Number, number);
  EXPECT_EQ(inserted.Position.Left, at.X);
  EXPECT_EQ(inserted.Position.Top, at.Y);
  EXPECT_EQ(static_cast<std::int8_t>(inserted.Justification), JustificationOf(lot->Justification));

  // Moved anywhere, with a leader back to the click.
  TGetNapisRes label;
  tool->PickNumber(at, kStep, label);
  ASSERT_FALSE(label.Text.empty());
  EXPECT_EQ(tool->HeldGroup, &extra);
  EXPECT_EQ(extra.InsertedNumbers().Count(), 0) << "held, out of the map";
  TMoveNapisKrzyz move(0, nullptr, nullptr, 2.5f, 0, TTextStyleParams{});
  move.X = at.X + 500;
  move.Y = at.Y + 500;
  move.TargetX = at.X;
  move.TargetY = at.Y;
  move.SetJustification(7);
  move.SetLeader(true);
  EXPECT_FALSE(tool->PlaceNumber(move));
  ASSERT_EQ(extra.InsertedNumbers().Count(), 1);
  const TMLotP& moved = *extra.InsertedNumbers().ItemAs<TMLotP>(0);
  EXPECT_EQ(moved.Position.Left, at.X + 500);
  EXPECT_EQ(moved.Position.Right, at.X);
  EXPECT_EQ(static_cast<std::int8_t>(moved.Justification), -7);
  EXPECT_EQ(tool->HeldIndex, -1);
  // A step back puts a held number back unchanged.
  tool->PickNumber(at, kStep, label) ;
  EXPECT_FALSE(label.Text.empty()) << "by its leader's end";
  tool->RestoreHeld(1);
  EXPECT_EQ(extra.InsertedNumbers().Count(), 1);
  EXPECT_EQ(extra.InsertedNumbers().ItemAs<TMLotP>(0)->Position.Left, at.X + 500);

  // Deleted by its leader's end.
  EXPECT_TRUE(tool->DeleteNumberAt(at, kStep));
  EXPECT_EQ(extra.InsertedNumbers().Count(), 0);
  EXPECT_FALSE(tool->DeleteNumberAt(at, kStep));

  // Both inserted, then cleared.
  EXPECT_EQ(tool->AddNumberAt(at, kStep, 10, 10), 2);
  window_->NamesPopup->Items().Items(0)->Click();
  EXPECT_EQ(tool->AddNumberAt(at, kStep, 10, 10), 2);
  window_->NamesPopup->Items().Items(1)->Click();
  EXPECT_EQ(main.InsertedNumbers().Count(), 1);
  EXPECT_EQ(extra.InsertedNumbers().Count(), 1);
  TToolbarButton clear;
  tool->ClearLists(clear);
  EXPECT_EQ(main.InsertedNumbers().Count(), 0);
  EXPECT_EQ(extra.InsertedNumbers().Count(), 0);

  // The extra base's numbers hidden: it takes none, the main base at once.
  extra.SetOption(TLotsDBI::kLotNumbers, false);
  EXPECT_EQ(tool->AddNumberAt(at, kStep, 10, 10), 1);
  EXPECT_TRUE(PopupCaptions().empty());
  EXPECT_EQ(main.InsertedNumbers().Count(), 1);
  EXPECT_EQ(extra.InsertedNumbers().Count(), 0);
  // ...and its numbers can be neither moved nor deleted.
  extra.SetOption(TLotsDBI::kLotNumbers, true);
  EXPECT_EQ(tool->AddNumberAt(at, kStep, 10, 10), 2);
  window_->NamesPopup->Items().Items(1)->Click();
  main.SetOption(TLotsDBI::kLotNumbers, false);
  extra.SetOption(TLotsDBI::kLotNumbers, false);
  EXPECT_FALSE(tool->DeleteNumberAt(at, kStep));
  tool->PickNumber(at, kStep, label);
  EXPECT_TRUE(label.Text.empty());

  EXPECT_EQ(AllBases(), files);
  Close(window_);
}

// The choice of bases lists main, extra and contour bases, each chosen
// while it is in the list; OK takes the chosen ones (none chosen: insertion
// finds nothing), another close leaves the list.
TEST_F(LotNamesTest, TheChoiceOfBasesDecidesWhereNumbersGo) {
  TScriptedResponder responder(Fail);
  TNTvView* view = OpenSet();
  ASSERT_NE(view, nullptr);
  auto* tool = dynamic_cast<TLNTObject*>(&view->LotNumbers());
  ASSERT_NE(tool, nullptr);
  TLotsDB& main = *view->MainGroup();
  TLotsDB& extra = *view->ExtraBases()[0].Group;
  main.Load(nullptr, nullptr);
  main.SetOption(TLotsDBI::kLotNumbers, true);
  const TMLot* lot = FirstLot(main);
  ASSERT_NE(lot, nullptr);
  const TRealPoint at{lot->X, lot->Y};

  std::vector<std::string> lines;
  std::vector<bool> chosen;
  responder.AnswerForm(
      [&](TForm& f) {
        auto& w = dynamic_cast<TSelectBaseWnd&>(f);
        for (int i = 0; i < w.List->Items().Count(); ++i) {
          lines.push_back(w.List->Items().Strings(i));
          chosen.push_back(w.List->Checked(i));
        }
        w.List->SetChecked(0, false);
        f.SetModalResult(mrCancel);
      },
      "Wybierz bazy do wyszukiwań");
  TToolbarButton select;
  tool->SelectBase(select);
  EXPECT_EQ(lines, (std::vector<std::string>{main.Name, "Pierwsza", "Kontury A"}));
  EXPECT_EQ(chosen, (std::vector<bool>{true, true, true}));
  ASSERT_TRUE(tool->BaseList.has_value());
  EXPECT_EQ(tool->BaseList->size(), 3u) << "cancelled";

  responder.AnswerForm([](TForm& f) {
    auto& w = dynamic_cast<TSelectBaseWnd&>(f);
    w.List->SetChecked(0, false);
    f.SetModalResult(mrOk);
  });
  tool->SelectBase(select);
  EXPECT_EQ(*tool->BaseList, (std::vector<TLotsDB*>{&extra, view->ContourBases()[0].Group}));
  EXPECT_EQ(tool->AddNumberAt(at, kStep, 10, 10), 0) << "the main base is not chosen";

  responder.AnswerForm([](TForm& f) {
    auto& w = dynamic_cast<TSelectBaseWnd&>(f);
    EXPECT_FALSE(w.List->Checked(0));
    for (int i = 0; i < w.List->Items().Count(); ++i) w.List->SetChecked(i, i == 0);
    f.SetModalResult(mrOk);
  });
  tool->SelectBase(select);
  EXPECT_EQ(tool->AddNumberAt(at, kStep, 10, 10), 1);
  EXPECT_EQ(main.InsertedNumbers().Count(), 1);
  // Moving, deleting and clearing search the chosen bases.
  EXPECT_TRUE(tool->DeleteNumberAt(at, kStep));
  EXPECT_EQ(responder.Pending(), 0);
  Close(window_);
}

// The three tool buttons follow the parcel and contour numbers and the show
// switch; the switch sets the view's flag.
TEST_F(LotNamesTest, ButtonsFollowTheNumbersAndTheShowSwitch) {
  TScriptedResponder responder(Fail);
  TNTvView* view = OpenSet();
  ASSERT_NE(view, nullptr);
  auto enabled = [&] {
    std::string text;
    for (int tag : {341, 342, 343}) text += Button(tag)->Enabled() ? '1' : '0';
    return text;
  };
  EXPECT_TRUE(Button(345)->Down()) << "shown at start";
  EXPECT_EQ(enabled(), "000") << "no numbers shown";
  Press(202, true);
  EXPECT_EQ(enabled(), "111");
  Press(345, false);
  EXPECT_FALSE(view->InsertedNumbersShown());
  EXPECT_EQ(enabled(), "000");
  Press(345, true);
  EXPECT_TRUE(view->InsertedNumbersShown());
  EXPECT_EQ(enabled(), "111");
  Press(202, false);
  EXPECT_EQ(enabled(), "000");
  Press(252, true);
  EXPECT_EQ(enabled(), "111") << "contour numbers";
  Press(252, false);
  EXPECT_EQ(enabled(), "000");
  Close(window_);
}

// The parcel toolbar's number moving: a number held when another button
// takes the view's tool gets its state back and its name lock given back.
TEST_F(LotNamesTest, MovingANumberEndedByAnotherButtonGivesTheLockBack) {
  TScriptedResponder responder(Fail);
  ASSERT_NO_FATAL_FAILURE(StartMoving());
  const TMLot* lot = lot_;
  const std::string number = lot->Number;
  TMoveNapisKrzyz* move = move_;
  ASSERT_TRUE(move->Search);
  TGetNapisRes label;
  move->Search(move, TRealPoint{lot->NumberX, lot->NumberY}, TRealPoint{0.5, 0.5}, label);
  ASSERT_FALSE(label.Text.empty());
  auto held = [&] { return LockedByAnyone(number); };
  EXPECT_EQ(held(), 1);
  EXPECT_EQ(lot->State, 4);
  Press(206, true);
  platform::Application().ProcessMessages();
  EXPECT_EQ(held(), 0);
  EXPECT_EQ(lot->State, 0);
  EXPECT_EQ(responder.Pending(), 0);
  Close(window_);
}

// Parcel information: the main base first, then the extra bases in order,
// each under its own name; contour information searches the contour bases
// alone; a click on no parcel shows nothing.
TEST_F(LotNamesTest, InformationSearchesItsBasesInOrder) {
  TScriptedResponder responder(Fail);
  TNTvView* view = OpenSet();
  ASSERT_NE(view, nullptr);
  TLotsDB& main = *view->MainGroup();
  TLotsDB& extra = *view->ExtraBases()[0].Group;
  TLotsDB& contours = *view->ContourBases()[0].Group;
  main.Load(nullptr, nullptr);
  extra.Load(nullptr, nullptr);
  const TMLot* lot = FirstLot(main);
  ASSERT_NE(lot, nullptr);
  const TRealPoint at{lot->X, lot->Y};
  const std::string number = lot->Number;
  TLotTools tools(main);
  std::vector<std::string> shown;
  auto answer = [&] {
    responder.AnswerForm([&](TForm& f) {
      auto& w = dynamic_cast<TLotShortInfo&>(f);
      shown.push_back(w.BaseLab->Caption() + " " + w.NumberLab->Caption());
      f.SetModalResult(mrCancel);
    });
  };
  answer();
  EXPECT_TRUE(tools.LotInfoAt(at, kStep));
  EXPECT_FALSE(tools.ContourInfoAt(at, kStep)) << "the main base is not searched";
  main.UnloadGroup();
  answer();
  EXPECT_TRUE(tools.LotInfoAt(at, kStep));
  EXPECT_FALSE(tools.LotInfoAt(TRealPoint{-1e7, -1e7}, kStep));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].find(kMainBaseName), std::string::npos) << shown[0];
  EXPECT_NE(shown[0].find(number), std::string::npos) << shown[0];
  EXPECT_NE(shown[1].find("Pierwsza"), std::string::npos) << shown[1];

  contours.Load(nullptr, nullptr);
  const TMLot* contour = FirstLot(contours);
  ASSERT_NE(contour, nullptr);
  answer();
  EXPECT_TRUE(tools.ContourInfoAt(TRealPoint{contour->X, contour->Y}, kStep));
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_NE(shown[2].find("Kontury A"), std::string::npos) << shown[2];
  EXPECT_EQ(responder.Pending(), 0);
  Close(window_);
}

// The point member of number moving from its button: the right click with
// nothing held opens the point tools' settings window, whose cancel ends
// the tool and raises the button.
TEST_F(LotNamesTest, PointNumberMovingOffersTheSettingsOnTheRightClick) {
  TScriptedResponder responder(Fail);
  TNTvView* view = OpenSet();
  ASSERT_NE(view, nullptr);
  view->MainGroup()->Load(nullptr, nullptr);
  Press(103, true);
  ASSERT_TRUE(Button(111)->Enabled());
  Press(111, true);
  ASSERT_NE(dynamic_cast<TMoveNapisKrzyz*>(view->Krzyz()), nullptr);
  ASSERT_TRUE(view->OnToolPopup);
  std::string name;
  responder.AnswerForm([&](TForm& f) {
    name = f.Name();
    f.SetModalResult(mrCancel);
  });
  RightClick(*view);
  platform::Application().ProcessMessages();
  EXPECT_EQ(name, "ModWspWnd");
  EXPECT_EQ(dynamic_cast<TMoveNapisKrzyz*>(view->Krzyz()), nullptr) << "the tool ended";
  EXPECT_FALSE(Button(111)->Down());
  EXPECT_FALSE(view->OnToolPopup) << "the right click is the view's again";
  Close(window_);
}

// Moving an inserted number from its button: the right click on a held
// number opens the leader window, whose cancel puts the number back; with
// nothing held the right click ends the tool and raises the button.
TEST_F(LotNamesTest, MovingAnInsertedNumberFromItsButton) {
  TScriptedResponder responder(Fail);
  TNTvView* view = OpenSet();
  ASSERT_NE(view, nullptr);
  auto* tool = dynamic_cast<TLNTObject*>(&view->LotNumbers());
  ASSERT_NE(tool, nullptr);
  TLotsDB& main = *view->MainGroup();
  main.Load(nullptr, nullptr);
  Press(202, true);
  const TMLot* lot = FirstLot(main);
  ASSERT_NE(lot, nullptr);
  const TRealPoint at{lot->X, lot->Y};
  tool->EnsureBaseList();
  ASSERT_EQ(tool->AddNumberAt(at, kStep, 10, 10), 1);
  ASSERT_EQ(main.InsertedNumbers().Count(), 1);

  ASSERT_TRUE(Button(342)->Enabled());
  Press(342, true);
  auto* move = dynamic_cast<TMoveNapisKrzyz*>(view->Krzyz());
  ASSERT_NE(move, nullptr);
  move->HandleClick(at);
  ASSERT_EQ(tool->HeldGroup, &main);
  EXPECT_EQ(main.InsertedNumbers().Count(), 0);
  ASSERT_TRUE(view->OnToolPopup);
  std::string name;
  responder.AnswerForm([&](TForm& f) {
    name = f.Name();
    f.SetModalResult(mrCancel);
  });
  RightClick(*view);
  EXPECT_EQ(name, "ModLotWnd");
  EXPECT_EQ(tool->HeldGroup, nullptr);
  EXPECT_EQ(main.InsertedNumbers().Count(), 1) << "back in its list";
  EXPECT_EQ(main.InsertedNumbers().ItemAs<TMLotP>(0)->Position.Left, at.X);

  if (dynamic_cast<TMoveNapisKrzyz*>(view->Krzyz()) != nullptr) {
    ASSERT_TRUE(view->OnToolPopup);
    RightClick(*view);
  }
  platform::Application().ProcessMessages();
  EXPECT_EQ(dynamic_cast<TMoveNapisKrzyz*>(view->Krzyz()), nullptr);
  EXPECT_FALSE(Button(342)->Down());
  EXPECT_EQ(main.InsertedNumbers().Count(), 1);
  Close(window_);
}

// The parcel toolbar's number moving: the leader window closed without OK
// ends the move, the number back in its place and its lock given back; OK
// keeps the choices and the number held.
TEST_F(LotNamesTest, TheLeaderWindowCancelledPutsTheParcelNumberBack) {
  TScriptedResponder responder(Fail);
  ASSERT_NO_FATAL_FAILURE(StartMoving());
  TNTvView* view = view_;
  const TMLot* lot = lot_;
  const std::string number = lot->Number;
  const double numberX = lot->NumberX;
  TMoveNapisKrzyz* move = move_;
  EXPECT_FALSE(view->OnToolPopup) << "nothing held: the view's own right click";
  move->HandleClick(TRealPoint{lot->NumberX, lot->NumberY});
  ASSERT_EQ(lot->State, 4);
  auto held = [&] { return LockedByAnyone(number); };
  EXPECT_EQ(held(), 1);
  ASSERT_TRUE(view->OnToolPopup);
  bool boxShown = false;
  responder.AnswerForm([&](TForm& f) {
    auto& w = dynamic_cast<TModLotWnd&>(f);
    boxShown = w.WriteOnDisk->Visible() && w.WriteOnDisk->Checked();
    f.SetModalResult(mrOk);
  });
  RightClick(*view);
  EXPECT_TRUE(boxShown) << "\"Zapis na dysk\" shown and ticked";
  EXPECT_EQ(lot->State, 4) << "OK keeps it held";
  responder.AnswerForm(mrCancel);
  RightClick(*view);
  platform::Application().ProcessMessages();
  EXPECT_EQ(lot->State, 0);
  EXPECT_EQ(lot->NumberX, numberX);
  EXPECT_EQ(held(), 0);
  EXPECT_EQ(responder.Pending(), 0);
  Close(window_);
}

// A tool pop-up handler that takes itself off the view (as the cancel of a
// held number does, through the tool's end) runs to its end on what it
// captured.
TEST_F(LotNamesTest, APopupHandlerMayTakeItselfOff) {
  TScriptedResponder responder(Fail);
  TNTvView* view = OpenSet();
  ASSERT_NE(view, nullptr);
  view->MainGroup()->Load(nullptr, nullptr);
  Press(207, true);
  ASSERT_NE(dynamic_cast<TMoveNapisKrzyz*>(view->Krzyz()), nullptr);
  const std::string text(64, 'x');
  std::string seen;
  int calls = 0;
  view->OnToolPopup = [view, &seen, &calls, text](int, int, TKrzyz*) {
    ++calls;
    view->OnToolPopup = nullptr;
    seen = text;
  };
  RightClick(*view);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, text);
  EXPECT_FALSE(view->OnToolPopup);
  Press(207, false);
  EXPECT_EQ(responder.Pending(), 0);
  Close(window_);
}

}  // namespace lotnames_test
