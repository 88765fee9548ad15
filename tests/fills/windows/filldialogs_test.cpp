// The interface list dialog of a saved set (entries added and edited before
// OK, "Anuluj" touching nothing, the data directory's final backslash, the
// six fields without the information flag, a companion that cannot be
// written), the open window's list of the sets not loaded, and the save
// window (the first save of a run into the first fill directory, made for
// it; no set chosen).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/scratch_folder.h"
#include "fills/layers/filledarea.h"
#include "fills/layers/filledobjects.h"
#include "fills/store/dfafile.h"
#include "fills/store/fillfile.h"
#include "fills/windows/fillinterfconfig.h"
#include "fills/windows/fillopenwnd.h"
#include "fills/windows/savefilledarea.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"
#include "platform/files/inifile.h"
#include "platform/files/paths.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace filldialogs_test {

using namespace platform;

// The bytes of a fill file titled Title with one red square.
std::string FillFileBytes(const std::string& Title) {
  TFillFileWriter w;
  const std::vector<TFillPaletteEntry> palette{{0xFF, "czerwony"}};
  const std::vector<std::int32_t> styles{1};
  w.Begin(Title, TExtent{10, 20, 20, 30}, palette, styles);
  const std::vector<TFillPoint> ring{{20, 10}, {30, 10}, {30, 20}, {20, 20}, {20, 10}};
  w.AddPolygon(0, 0, TPolygonExtent{20, 30, 10, 20}, ring, "p");
  return w.TakeBytes();
}

class FillDialogs : public ::testing::Test {
 protected:
  FillDialogs() { EnsureApplication(); }

  // A saved set "A" of the scratch folder whose companion holds Values.
  TFilledArea& SavedSet(const std::vector<std::string>& Values) {
    set_.FileName = dir_.Put("a.tvs", FillFileBytes("A"));
    set_.HasFile = true;
    companion_ = dir_.Put("a.dfa", WriteDfaValues(Values));
    set_.Interfaces = ReadDfaInterfaces(ScratchFolder::Get(companion_));
    return set_;
  }
  // The configuration dialog of the set run with Fill as the user; After
  // queues the answers to what the dialog shows next.
  TModalResult Configure(std::function<void(TFillInterfConfig&)> Fill, std::function<void()> After = {}) {
    responder_.AnswerForm([Fill](TForm& Form) { Fill(dynamic_cast<TFillInterfConfig&>(Form)); },
                          kFillInterfConfigCaption);
    if (After) After();
    auto window = MakeForm<TFillInterfConfig>(set_);
    return window->ShowModal();
  }
  std::vector<std::string> Written() const { return ReadDfaValues(ScratchFolder::Get(companion_)); }
  // A group layer over the section "Zestaw" holding Lines (key=value).
  void Build(const std::vector<std::string>& Lines) {
    std::string text = "[Zestaw]\r\n";
    for (const std::string& l : Lines) text += l + "\r\n";
    const TIniFile ini(dir_.Put("baza.ini", text));
    objects_.LoadFillFiles(ini, "Zestaw");
  }
  // A loaded set without a file, directly under the group layer.
  TFilledArea& LooseSet(const std::string& Title) {
    auto set = std::make_unique<TFilledArea>(Title);
    TFilledArea& s = *set;
    s.SetColor(0, 0xFF);
    s.SetStyleSlot(0, 1);
    s.AddPolygon(0, 0, TPolygonExtent{20, 30, 10, 20},
                 std::vector<TFillPoint>{{20, 10}, {30, 10}, {30, 20}, {20, 10}});
    s.Loaded = true;
    s.Modified = true;
    objects_.AddArea(std::move(set), objects_);
    return s;
  }

  TScriptedResponder responder_{[](const std::string& f) { ADD_FAILURE() << f; }};
  ScratchFolder dir_;
  TFilledArea set_{"A"};
  std::string companion_;
  TFilledObjects objects_;
};

// An entry added and then edited before OK is written with its edits; the
// entry not touched is written as it was read; the set's list follows.
TEST_F(FillDialogs, AnEntryAddedAndEditedBeforeOkIsStoredWithItsEdits) {
  SavedSet({"1,Stary,/opt/stary,0,,X"});
  const TModalResult result = Configure([](TFillInterfConfig& W) {
    EXPECT_EQ(W.InterfaceList->Items().Count(), 1);
    W.NewInterf->SetText("Nowy");
    W.NewBtnClick();
    EXPECT_EQ(W.InterfaceList->ItemIndex(), 1);
    W.IntType->SetItemIndex(1);
    W.Path->SetText("/opt/nowy");
    W.DataPath->SetText("dane");
    W.Id->SetText("ID7");
    W.Wait->SetChecked(true);
    W.SetModalResult(mrOk);
  });
  EXPECT_EQ(result, mrOk);
  const std::vector<std::string> expected{"1,Stary,/opt/stary,0,,X",
                                          "0,Nowy,/opt/nowy,1,dane\\,ID7,Courier New,10,238"};
  EXPECT_EQ(Written(), expected);
  ASSERT_EQ(set_.Interfaces.size(), 2u);
  EXPECT_EQ(set_.Interfaces[1].Name, "Nowy");
  EXPECT_EQ(set_.Interfaces[1].DataDirectory, "dane\\");
}

// The data directory gets its final backslash (an empty one stays empty);
// without the information flag six fields are written and no font.
TEST_F(FillDialogs, TheFieldsAsWritten) {
  const struct {
    const char* dir;
    bool wait;
    const char* line;
  } cases[] = {
      {"", false, "1,N,/p,0,,"},
      {"C:\\Dane", false, "1,N,/p,0,C:\\Dane\\,"},
      {"/dane\\", true, "1,N,/p,1,/dane\\,,Courier New,10,238"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    SavedSet({});
    Configure([&c](TFillInterfConfig& W) {
      W.NewInterf->SetText("N");
      W.NewBtnClick();
      W.Path->SetText("/p");
      W.DataPath->SetText(c.dir);
      W.Wait->SetChecked(c.wait);
      W.SetModalResult(mrOk);
    });
    EXPECT_EQ(Written(), std::vector<std::string>{c.line});
  }
}

// "Anuluj" after adding, editing and removing: the set's list and the
// companion's bytes stay as they were.
TEST_F(FillDialogs, CancelLeavesTheListAndTheCompanion) {
  SavedSet({"1,Pierwszy,/a,0,,", "0,Drugi,/b,1,d\\,,Arial,12,238"});
  const std::string before = ScratchFolder::Get(companion_);
  const std::vector<TFilledInterface> list = set_.Interfaces;
  const TModalResult result = Configure([](TFillInterfConfig& W) {
    W.InterfaceList->UserSelect(0);
    W.Path->SetText("/inny");
    W.InterfaceList->UserSelect(1);
    W.RemoveBtnClick();
    W.NewInterf->SetText("Trzeci");
    W.NewBtnClick();
    W.BitBtn2->Click();
  });
  EXPECT_EQ(result, mrCancel);
  EXPECT_EQ(ScratchFolder::Get(companion_), before);
  EXPECT_EQ(set_.Interfaces, list);
}

// A new entry needs a name.
TEST_F(FillDialogs, ANewEntryWithoutAName) {
  SavedSet({});
  Configure(
      [](TFillInterfConfig& W) {
        W.NewBtnClick();
        EXPECT_EQ(W.InterfaceList->Items().Count(), 0);
        W.SetModalResult(mrCancel);
      },
      [this] { responder_.AnswerMessageBox(IDOK); });
  ASSERT_EQ(responder_.Shown().size(), 2u);
  EXPECT_EQ(responder_.Shown()[1].text, kNoInterfaceName);
}

// A companion that cannot be written (read-only, or a write that fails):
// the message with its name, the window open, the set's list, the file and
// the folder as they were; a later OK that can write goes through.
TEST_F(FillDialogs, ACompanionThatCannotBeWrittenKeepsEverything) {
  const struct {
    const char* name;
    bool readOnly;
    bool fault;
  } cases[] = {{"read-only", true, false}, {"write failing", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SavedSet({"1,Stary,/a,0,,"});
    if (c.readOnly) {
      ASSERT_EQ(::chmod(companion_.c_str(), 0444), 0);
    }
    const std::string before = ScratchFolder::Get(companion_);
    const std::vector<std::string> folder = FolderNames(dir_.Path());
    const std::vector<TFilledInterface> list = set_.Interfaces;
    FaultPlan plan;
    plan.Op = FaultOp::Write;
    plan.PathContains = dir_.Path();
    plan.Persistent = true;
    std::unique_ptr<FaultScope> fault;
    if (c.fault) fault = std::make_unique<FaultScope>(plan);
    const std::size_t shown = responder_.Shown().size();
    const TModalResult result = Configure(
        [](TFillInterfConfig& W) {
          W.NewInterf->SetText("Nowy");
          W.NewBtnClick();
          W.SetModalResult(mrOk);
        },
        [this] {
          responder_.AnswerMessageBox(IDOK);
          responder_.AnswerForm([](TForm& Form) {
            auto& w = dynamic_cast<TFillInterfConfig&>(Form);
            EXPECT_EQ(w.InterfaceList->Items().Count(), 2) << "the window as it was left";
            Form.SetModalResult(mrCancel);
          });
        });
    fault.reset();
    EXPECT_EQ(result, mrCancel);
    ASSERT_EQ(responder_.Shown().size(), shown + 2);
    const TShownModal& box = responder_.Shown()[shown + 1];
    EXPECT_EQ(box.text, kCannotCreateFile + set_.GetDfaFileName());
    EXPECT_EQ(box.caption, "");
    EXPECT_EQ(box.flags & MB_ICONERROR, MB_ICONERROR);
    EXPECT_EQ(ScratchFolder::Get(companion_), before);
    EXPECT_EQ(FolderNames(dir_.Path()), folder) << "no temporary file left";
    EXPECT_EQ(set_.Interfaces, list);
    ::chmod(companion_.c_str(), 0644);
  }
}

// The open window lists the sets that are not loaded, directory sets first;
// a click takes the set's file name, a double click ends the window.
TEST_F(FillDialogs, TheOpenWindowListsOnlyUnloadedSets) {
  ASSERT_TRUE(CreateDirectory(dir_ / "f"));
  const std::string a = dir_.Put("f/a.tvs", FillFileBytes("Alfa"));
  const std::string b = dir_.Put("f/b.tvs", FillFileBytes("Beta"));
  Build({"Szrafury1=" + dir_ / "f" + ",Grupa"});
  auto& group = dynamic_cast<TFilledAreasGroup&>(*objects_.GetItem(0));
  ASSERT_EQ(group.GetCount(), 2);
  auto& alfa = dynamic_cast<TFilledArea&>(*group.GetItem(0));
  alfa.Load(nullptr, nullptr);
  ASSERT_TRUE(alfa.Loaded);
  LooseSet("Luźna");
  responder_.AnswerForm([](TForm& Form) {
    auto& w = dynamic_cast<TFillOpenWnd&>(Form);
    ASSERT_EQ(w.FilledList->Items().Count(), 1);
    EXPECT_EQ(w.FilledList->Items()[0], "Beta");
    w.FilledList->UserSelect(0);
    w.FilledListDblClick();
  }, kFillOpenCaption);
  auto window = MakeForm<TFillOpenWnd>(objects_);
  EXPECT_EQ(window->ShowModal(), mrOk);
  EXPECT_EQ(ResolvePath(window->FName->Text()), ResolvePath(b));
  (void)a;
}

// The first save of a run proposes the first fill directory and makes it;
// the set is written there and registered, and the next save proposes the
// folder saved into.
TEST_F(FillDialogs, TheFirstSaveOfARunGoesToTheFirstFillDirectory) {
  FillSaveFolder().clear();
  Build({"Szrafury1=" + dir_ / "nowe" + ",Nowe", "Szrafury2=" + dir_.Path() + ",Pozostałe"});
  auto& group = dynamic_cast<TFilledAreasGroup&>(*objects_.GetItem(0));
  ASSERT_EQ(group.Name, "Nowe");
  ASSERT_FALSE(DirectoryExists(group.Directory));
  TFilledArea& loose = LooseSet("Luźna");
  std::string proposed;
  std::string target;
  responder_.AnswerForm([](TForm& Form) {
    auto& w = dynamic_cast<TSaveFilledArea&>(Form);
    ASSERT_EQ(w.FilledList->Items().Count(), 1);
    EXPECT_TRUE(w.PaletteUnification->Checked());
    w.FilledName->SetText("Razem");
    w.FilledList->SetSelected(0, true);
    w.OkBtn->Click();
  }, kSaveFilledAreaCaption);
  responder_.AnswerDialog([&](TCommonDialog& D) {
    auto& save = dynamic_cast<TSaveDialog&>(D);
    proposed = save.InitialDir();
    EXPECT_EQ(save.FileName(), "Razem");
    target = JoinPath(ResolvePath(proposed), "razem.tvs");
    save.SetFileName(target);
    return true;
  });
  {
    auto window = MakeForm<TSaveFilledArea>(objects_);
    EXPECT_TRUE(DirectoryExists(group.Directory)) << "made when the window opened";
    EXPECT_EQ(window->ShowModal(), mrOk);
  }
  EXPECT_EQ(proposed, group.Directory);
  EXPECT_TRUE(FileExists(target));
  EXPECT_FALSE(loose.Modified);
  ASSERT_EQ(group.GetCount(), 1);
  EXPECT_EQ(group.GetItem(0)->Name, "Razem");
  EXPECT_EQ(ResolvePath(FillSaveFolder()), ResolvePath(ExtractFileDir(target)));

  responder_.AnswerForm([](TForm& Form) {
    EXPECT_EQ(dynamic_cast<TSaveFilledArea&>(Form).SaveDialog->InitialDir(), FillSaveFolder());
    Form.SetModalResult(mrCancel);
  });
  MakeForm<TSaveFilledArea>(objects_)->ShowModal();
  FillSaveFolder().clear();
}

// OK with no set chosen: the message, and the window stays open.
TEST_F(FillDialogs, NoSetChosen) {
  LooseSet("Luźna");
  responder_.AnswerForm([](TForm& Form) { dynamic_cast<TSaveFilledArea&>(Form).OkBtn->Click(); });
  responder_.AnswerMessageBox(IDOK);
  responder_.AnswerForm([](TForm& Form) { Form.SetModalResult(mrCancel); });
  auto window = MakeForm<TSaveFilledArea>(objects_);
  EXPECT_EQ(window->ShowModal(), mrCancel);
  ASSERT_EQ(responder_.Shown().size(), 2u);
  EXPECT_EQ(responder_.Shown()[1].text, kNoSetsChosen);
  EXPECT_EQ(responder_.Shown()[1].caption, "");
  EXPECT_TRUE(objects_.GetItem(0) != nullptr);
}

}  // namespace filldialogs_test
