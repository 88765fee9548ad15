/*
 * Loads a settings record into four configuration pages, works their controls as a user would, and
 * compares what the savers hand back. Data goes from the record into working copies, from those
 * into the controls, and returns through CommitEdits followed by the Save calls. The fixture gives
 * each test a filled record and a list of batch-control entries that the pages reach through a
 * pointer. Windows opened by a click are answered from a queue in TScriptedResponder, so the
 * answers are queued before the click. Until the savers run, neither the record nor the entries
 * change.
 */
#include "shell/config/configinterf.h"

#include <cctype>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/accelerators.h"
#include "common/config_pages.h"
#include "common/fail.h"
#include "controls/smallwnd.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/responder.h"
#include "shell/config/configdialog.h"

// The interface, batch-control and documentation-centre pages: the working
// copies of the interface lists, the batch-control paths, and what the
// savers hand back.

namespace {

using namespace platform;

// Derives the fields from Seed so that two entries never agree by accident and two numeric fields
// of one entry differ as well. Seed 1 gives program "/opt/prog1", Option 11, FontSize 21,
// FontCharset 31 and SublayerNo 41. Wait is true for even seeds only, so the fixture's seeds 1, 2
// and 3 cover both values.
TInterfaceQDescr QueryInterface(const std::string& Name, int Kind, int Seed) {
  TInterfaceQDescr d;
  d.Name = Name;
  d.Program = "/opt/prog" + std::to_string(Seed);
  d.ItemKind = Kind;
  d.Option = 10 + Seed;
  d.Wait = Seed % 2 == 0;
  d.FontName = "Font" + std::to_string(Seed);
  d.FontSize = 20 + Seed;
  d.FontCharset = 30 + Seed;
  d.LayerName = "warstwa" + std::to_string(Seed);
  d.SublayerNo = 40 + Seed;
  return d;
}

// The two flags are separate arguments so that a caller can set them to opposite values; an
// exchange of the two on a page would then show up in the comparison.
TInterfaceDescr OtherInterface(const std::string& Name, int Kind, bool Filter, bool Choose, int Seed) {
  TInterfaceDescr d;
  d.Name = Name;
  d.Program = "/opt/inny" + std::to_string(Seed);
  d.Kind = Kind;
  d.FilterParcelAnswers = Filter;
  d.ChooseParcelBase = Choose;
  return d;
}

// Compares field by field with EXPECT, so one run reports every field that differs. A field added
// to the descriptor goes unnoticed by these tests until it is listed here and given a value in
// QueryInterface.
void ExpectSame(const TInterfaceQDescr& A, const TInterfaceQDescr& B) {
  EXPECT_EQ(A.Name, B.Name);
  EXPECT_EQ(A.Program, B.Program);
  EXPECT_EQ(A.ItemKind, B.ItemKind);
  EXPECT_EQ(A.Option, B.Option);
  EXPECT_EQ(A.Wait, B.Wait);
  EXPECT_EQ(A.FontName, B.FontName);
  EXPECT_EQ(A.FontSize, B.FontSize);
  EXPECT_EQ(A.FontCharset, B.FontCharset);
  EXPECT_EQ(A.LayerName, B.LayerName);
  EXPECT_EQ(A.SublayerNo, B.SublayerNo);
}

void ExpectSame(const TInterfaceDescr& A, const TInterfaceDescr& B) {
  EXPECT_EQ(A.Name, B.Name);
  EXPECT_EQ(A.Program, B.Program);
  EXPECT_EQ(A.Kind, B.Kind);
  EXPECT_EQ(A.FilterParcelAnswers, B.FilterParcelAnswers);
  EXPECT_EQ(A.ChooseParcelBase, B.ChooseParcelBase);
}

// Reduces the entries to their paths in list order, so that a test can compare contents and order
// in one expression.
std::vector<std::string> Paths(const TRemoteControls& Entries) {
  std::vector<std::string> paths;
  for (const auto& entry : Entries) paths.push_back(entry->Path);
  return paths;
}

// Answers the rename window with Text (OK).
void RenameTo(TScriptedResponder& Responder, const std::string& Text) {
  // Text is captured by value because the callback runs at a later click, when the argument of
  // RenameTo is already gone.
  Responder.AnswerForm(
      [Text](TForm& form) {
        // The cast to a reference throws if the form that opened is not a TInputWnd, so a wrong
        // window cannot pass for the rename window.
        dynamic_cast<TInputWnd&>(form).Value->SetText(Text);
        form.SetModalResult(mrOk);
      },
      "Zmiana nazwy interfejsu");
}

// ConfigPageHost is a base class and is therefore built before the members, which lets the
// initialiser of pages use its kit and form.
struct ConfigInterfTest : ::testing::Test, ConfigPageHost {
  TConfigInterfacePages pages{kit, *form};
  TRemoteControls entries;
  TConfig record;

  // Fills the record with values that tell neighbours apart: the kinds 1, 3 and 2 are not in list
  // order, the flags of the two other interfaces are opposite, and the two documentation-centre
  // levels are 1 and 2. The pages are pointed at entries here, before a test calls LoadAll.
  // Nothing is loaded yet, so a test can still alter the record or the pointer first.
  void SetUp() override {
    pages.RemoteControls = &entries;
    record.QueryInterfaceList.push_back(std::make_unique<TInterfaceQDescr>(QueryInterface("Pierwszy", 1, 1)));
    record.QueryInterfaceList.push_back(std::make_unique<TInterfaceQDescr>(QueryInterface("Drugi", 3, 2)));
    record.QueryInterfaceList.push_back(std::make_unique<TInterfaceQDescr>(QueryInterface("Trzeci", 2, 3)));
    record.OtherInterfaceList.push_back(
        std::make_unique<TInterfaceDescr>(OtherInterface("Inny", TInterfaceDescr::kReturn, true, false, 1)));
    record.OtherInterfaceList.push_back(std::make_unique<TInterfaceDescr>(
        OtherInterface("Piąty", TInterfaceDescr::kSelection | TInterfaceDescr::kSearch, false, true, 2)));
    record.FilterObjectAnswers = true;
    record.KergCheck = 1;
    record.OperatCheck = 2;
    LoadRemoteControls(entries, {"/a/jeden", "/a/dwa", "/a/trzy"});
  }

  // Takes the record as const: the pages may read it but have to keep their edits in copies of
  // their own.
  void LoadAll(const TConfig& C) {
    pages.LoadShowRemote(C);
    pages.LoadInterfaceQ(C);
    pages.LoadInterfaces(C);
    pages.LoadInterfHalmera(C);
  }
  // CommitEdits has to come first. It moves what the controls show into the working copy of the
  // selected entry, and the savers then write the working copies out. Without it, the last edit
  // before saving would be missing from the result.
  void SaveAll(TConfig& C) {
    pages.CommitEdits();
    pages.SaveShowRemote(C);
    pages.SaveInterfaceQ(C);
    pages.SaveInterfaces(C);
    pages.SaveInterfHalmera(C);
  }
};

// Saves into a fresh TConfig, so the loaded values can only have arrived there through the pages.
// The sizes are asserted before the loops because the loops index both lists in step.
TEST_F(ConfigInterfTest, EveryListAndValueComesBackAsLoaded) {
  LoadAll(record);
  // Each entry shown once, so that the shown one is written back as well.
  pages.InterfaceQList->UserSelect(2);
  pages.InterfaceQList->UserSelect(1);
  pages.InterfacesList->UserSelect(1);
  TConfig out;
  SaveAll(out);
  ASSERT_EQ(out.QueryInterfaceList.size(), record.QueryInterfaceList.size());
  for (std::size_t i = 0; i < out.QueryInterfaceList.size(); ++i)
    ExpectSame(*out.QueryInterfaceList[i], *record.QueryInterfaceList[i]);
  ASSERT_EQ(out.OtherInterfaceList.size(), record.OtherInterfaceList.size());
  for (std::size_t i = 0; i < out.OtherInterfaceList.size(); ++i)
    ExpectSame(*out.OtherInterfaceList[i], *record.OtherInterfaceList[i]);
  EXPECT_EQ(out.FilterObjectAnswers, true);
  EXPECT_EQ(out.KergCheck, 1);
  EXPECT_EQ(out.OperatCheck, 2);
  EXPECT_EQ(Paths(entries), (std::vector<std::string>{"/a/jeden", "/a/dwa", "/a/trzy"}));
  // The record's descriptors are copies, not the page's working copies.
  EXPECT_NE(out.QueryInterfaceList[0].get(), pages.QueryInterfaces[0].get());
}

// Each flag set alone comes back alone: no check box is bound to another.
TEST_F(ConfigInterfTest, EveryFlagComesBackAlone) {
  // Pairs each flag's name, for the failure message, with a member pointer through which the
  // helper can set and read it. A new check box on these pages needs its own pair here.
  const TConfigFlags flags{
      {"ShowNeighbours", &TConfig::ShowNeighbours},   {"ActivateProgram", &TConfig::ActivateProgram},
      {"MarkChosen", &TConfig::MarkChosen},           {"ClearMap", &TConfig::ClearMap},
      {"DefaultBatchControl", &TConfig::DefaultBatchControl},
      {"FilterObjectAnswers", &TConfig::FilterObjectAnswers},
  };
  ExpectEveryFlagComesBackAlone(
      flags, [this](const TConfig& C) { LoadAll(C); }, [this](TConfig& C) { SaveAll(C); });
}

// Follows one typed value through a change of selection. The layer fields are open only for a
// layer-kind interface: the added entry becomes one by picking type 2, whereas "Pierwszy" has kind
// 1 and closes them again. "Budynki" has to be stored in the added entry when the selection leaves
// it, otherwise "warstwa1" would overwrite it in the shared control.
TEST_F(ConfigInterfTest, LayerNameTypedForANewInterfaceSurvivesSwitchingAwayAndBack) {
  LoadAll(record);
  pages.InterfaceQAddBtn->Click();
  // The added entry goes to the end and is selected at once: three loaded entries hold indices 0
  // to 2, so it gets index 3.
  ASSERT_EQ(pages.InterfaceQList->Items().Count(), 4);
  EXPECT_EQ(pages.InterfaceQList->ItemIndex(), 3);
  EXPECT_EQ(pages.InterfaceQList->Text(), "Nowy interfejs");
  EXPECT_FALSE(pages.InterfaceQLayer->Enabled());
  pages.InterfaceQType->UserSelect(2);  // "warstw"
  EXPECT_TRUE(pages.InterfaceQLayer->Enabled());
  EXPECT_TRUE(pages.InterfaceQSubLayerL->Enabled());
  pages.InterfaceQLayer->SetText("Budynki");
  pages.InterfaceQList->UserSelect(0);
  EXPECT_FALSE(pages.InterfaceQLayer->Enabled());
  EXPECT_EQ(pages.InterfaceQLayer->Text(), "warstwa1");
  pages.InterfaceQList->UserSelect(3);
  EXPECT_EQ(pages.InterfaceQLayer->Text(), "Budynki");
  EXPECT_TRUE(pages.InterfaceQLayer->Enabled());
  TConfig out;
  SaveAll(out);
  ASSERT_EQ(out.QueryInterfaceList.size(), 4u);
  const TInterfaceQDescr& added = *out.QueryInterfaceList[3];
  // The kind is one more than the index in the type list, so the choice at index 2 is stored as 3.
  EXPECT_EQ(added.ItemKind, 3);
  EXPECT_EQ(added.LayerName, "Budynki");
  // The rest are a new descriptor's defaults.
  EXPECT_EQ(added.Option, 1);
  EXPECT_TRUE(added.Wait);
  EXPECT_EQ(added.FontName, "Courier New");
  EXPECT_EQ(added.FontSize, 10);
  EXPECT_EQ(added.FontCharset, 238);
}

// Greying must not clear. The entry was built with seed 3, so its layer name "warstwa3" and
// sublayer 40 + 3 = 43 have to be saved although the user cannot edit them.
TEST_F(ConfigInterfTest, PointInterfaceGreysTheLayerFieldsButKeepsTheirValues) {
  LoadAll(record);
  pages.InterfaceQList->UserSelect(2);  // "Trzeci", kind 2
  EXPECT_FALSE(pages.InterfaceQLayer->Enabled());
  EXPECT_FALSE(pages.InterfaceQLayerL->Enabled());
  EXPECT_EQ(pages.InterfaceQLayer->Text(), "warstwa3");
  TConfig out;
  SaveAll(out);
  EXPECT_EQ(out.QueryInterfaceList[2]->LayerName, "warstwa3");
  EXPECT_EQ(out.QueryInterfaceList[2]->SublayerNo, 43);
}

// Starts from "Pierwszy", "Drugi", "Trzeci" with index 1 selected. Removing "Drugi" selects the
// one before it; removing "Pierwszy" has no predecessor and selects the new first, "Trzeci";
// removing that leaves no current interface at all.
TEST_F(ConfigInterfTest, RemovingSelectsThePreviousOrFirstAndTheOnlyOneLeavesAnEmptyList) {
  LoadAll(record);
  pages.InterfaceQList->UserSelect(1);
  pages.InterfaceQRemoveBtn->Click();
  EXPECT_EQ(pages.InterfaceQList->Text(), "Pierwszy");
  pages.InterfaceQRemoveBtn->Click();  // the first goes: the new first
  EXPECT_EQ(pages.InterfaceQList->Text(), "Trzeci");
  pages.InterfaceQRemoveBtn->Click();
  EXPECT_EQ(pages.InterfaceQList->Items().Count(), 0);
  EXPECT_EQ(pages.CurrentQueryInterface, nullptr);
  EXPECT_EQ(pages.INterfaceQPath->Text(), "/opt/prog3");  // the controls keep their text
  pages.InterfaceQRemoveBtn->Click();                       // nothing selected: nothing happens

  pages.InterfacesRemoveBtn->Click();
  pages.InterfacesRemoveBtn->Click();
  EXPECT_EQ(pages.CurrentOtherInterface, nullptr);
  // The target starts as a copy of the full record, so empty lists afterwards prove that the
  // savers replace the old contents instead of adding to them.
  TConfig out = record;
  SaveAll(out);
  EXPECT_TRUE(out.QueryInterfaceList.empty());
  EXPECT_TRUE(out.OtherInterfaceList.empty());
}

TEST_F(ConfigInterfTest, ClosingWithoutSavingLeavesTheRecordsLists) {
  // Both lists are copied before loading, as the yardstick for the comparison after the edits.
  const TInterfaceQList query = record.QueryInterfaceList;
  const TInterfaceList other = record.OtherInterfaceList;
  LoadAll(record);
  TScriptedResponder responder(Fail);
  // Each kind of edit is tried: add, type, switch, remove, rename and tick. Selecting index 0
  // makes the page store the typed path first, so a working copy that shared its object with the
  // record would be caught.
  pages.InterfaceQAddBtn->Click();
  pages.INterfaceQPath->SetText("/zmieniony");
  pages.InterfaceQList->UserSelect(0);
  pages.InterfaceQRemoveBtn->Click();
  RenameTo(responder, "Nowa nazwa");
  pages.InterafceQChangeBtn->Click();
  pages.InterfacesAddBtn->Click();
  RenameTo(responder, "Inna nazwa");
  pages.InterfacesChangeBtn->Click();
  pages.InterfacesTypeFill->SetChecked(true);
  pages.CommitEdits();  // what closing does
  ASSERT_EQ(record.QueryInterfaceList.size(), query.size());
  for (std::size_t i = 0; i < query.size(); ++i) ExpectSame(*record.QueryInterfaceList[i], *query[i]);
  ASSERT_EQ(record.OtherInterfaceList.size(), other.size());
  for (std::size_t i = 0; i < other.size(); ++i) ExpectSame(*record.OtherInterfaceList[i], *other[i]);
}

// The answers are used up in the order they were queued: the name with a comma, OK to the message
// box, then the second name. One click therefore runs through two rename windows, and only the
// name without a comma reaches the list.
TEST_F(ConfigInterfTest, RenameRefusesACommaAndAsksAgain) {
  LoadAll(record);
  TScriptedResponder responder(Fail);
  RenameTo(responder, "Operat, 2024");
  responder.AnswerMessageBox(IDOK);
  RenameTo(responder, "Operat 2024");
  pages.InterafceQChangeBtn->Click();
  EXPECT_EQ(pages.InterfaceQList->Text(), "Operat 2024");
  EXPECT_EQ(pages.InterfaceQList->ItemIndex(), 0);

  // Cancelled after the refusal: the name stays.
  RenameTo(responder, "a,b");
  responder.AnswerMessageBox(IDOK);
  responder.AnswerCancel();
  pages.InterfacesChangeBtn->Click();
  EXPECT_EQ(pages.InterfacesList->Text(), "Inny");
  TConfig out;
  SaveAll(out);
  EXPECT_EQ(out.QueryInterfaceList[0]->Name, "Operat 2024");
  EXPECT_EQ(out.OtherInterfaceList[0]->Name, "Inny");
}

// Walks one path list through change, cancelled change, removal and addition. The hint follows the
// selection and carries the full path. Changing "/a/dwa" moves it to the end as "/b/zmieniony";
// removing "/a/trzy" and adding "/c/nowy" leaves the three paths checked last.
TEST_F(ConfigInterfTest, BatchControlPathsAreEditedAndReplaceTheEntriesOnSave) {
  LoadAll(record);
  EXPECT_EQ(pages.ShowRemoteList->ItemIndex(), 0);
  EXPECT_EQ(pages.ShowRemoteList->Hint(), "/a/jeden");
  TScriptedResponder responder(Fail);
  pages.ShowRemoteList->UserSelect(1);
  EXPECT_EQ(pages.ShowRemoteList->Hint(), "/a/dwa");
  responder.AnswerDialog([](TCommonDialog& dialog) {
    auto& open = dynamic_cast<TOpenDialog&>(dialog);
    EXPECT_EQ(open.FileName(), "/a/dwa");
    open.SetFileName("/b/zmieniony");
    return true;
  });
  pages.ShowRemoteChange->Click();
  EXPECT_EQ(pages.ShowRemoteList->Items().ToVector(),
            (std::vector<std::string>{"/a/jeden", "/a/trzy", "/b/zmieniony"}));
  EXPECT_EQ(pages.ShowRemoteList->ItemIndex(), 2);
  EXPECT_EQ(pages.ShowRemoteList->Hint(), "/b/zmieniony");
  responder.AnswerCancel();  // a cancelled change leaves the list
  pages.ShowRemoteChange->Click();
  pages.ShowRemoteList->UserSelect(1);
  pages.ShowRemoteRemove->Click();
  EXPECT_EQ(pages.ShowRemoteList->ItemIndex(), 0);
  responder.AnswerDialog([](TCommonDialog& dialog) {
    auto& open = dynamic_cast<TOpenDialog&>(dialog);
    EXPECT_EQ(open.FileName(), "");
    open.SetFileName("/c/nowy");
    return true;
  });
  pages.ShowRemoteAdd->Click();
  EXPECT_EQ(pages.ShowRemoteList->Hint(), "/c/nowy");
  // All edits so far live in the page's list; the entries still hold the loaded paths until
  // SaveAll replaces them.
  EXPECT_EQ(Paths(entries), (std::vector<std::string>{"/a/jeden", "/a/dwa", "/a/trzy"}));
  TConfig out;
  SaveAll(out);
  EXPECT_EQ(Paths(entries), (std::vector<std::string>{"/a/jeden", "/b/zmieniony", "/c/nowy"}));
}

TEST_F(ConfigInterfTest, WithoutAMainFormTheBatchListStartsEmptyAndSavesNothing) {
  // The case depends on there being no main form, so it is skipped rather than failed when one
  // exists in the process.
  if (Application().MainForm() != nullptr) GTEST_SKIP() << "a main form exists";
  pages.RemoteControls = nullptr;
  LoadAll(record);
  EXPECT_EQ(pages.ShowRemoteList->Items().Count(), 0);
  EXPECT_EQ(pages.ShowRemoteList->Hint(), "");
  TConfig out;
  SaveAll(out);
  // The fixture's three entries are no longer connected to the pages, so saving must leave them
  // alone.
  EXPECT_EQ(Paths(entries).size(), 3u);
}

// The open dialog belongs to the form and keeps its filter between uses. The stale filter set here
// must be replaced before the dialog opens, and the dialog must start at the current program.
// Confirming changes the path; cancelling on the other page leaves "/opt/inny1".
TEST_F(ConfigInterfTest, ProgramChangeOpensAllFilesAtTheProgramAndKeepsTheChoice) {
  LoadAll(record);
  form->OpenDialog->SetFilter("Pliki linii (*.lin)|*.lin");  // left by another "Zmień"
  TScriptedResponder responder(Fail);
  responder.AnswerDialog([](TCommonDialog& dialog) {
    auto& open = dynamic_cast<TOpenDialog&>(dialog);
    EXPECT_EQ(open.Filter(), "Wszystkie pliki|*.*");
    EXPECT_EQ(open.FileName(), "/opt/prog1");
    open.SetFileName("/usr/bin/pytaj");
    return true;
  });
  pages.InterfaceQChangePathBtn->Click();
  EXPECT_EQ(pages.INterfaceQPath->Text(), "/usr/bin/pytaj");
  responder.AnswerCancel();
  pages.InterfacesChangePathBtn->Click();
  EXPECT_EQ(pages.InterfacesPath->Text(), "/opt/inny1");
  TConfig out;
  SaveAll(out);
  EXPECT_EQ(out.QueryInterfaceList[0]->Program, "/usr/bin/pytaj");
  EXPECT_EQ(out.OtherInterfaceList[0]->Program, "/opt/inny1");
}

// Level 7 matches no button of the group, so nothing is selected (-1). The saver must then leave
// the field alone: out begins with 7 and keeps it. Once a button is chosen, its index is written,
// here 0.
TEST_F(ConfigInterfTest, DocumentationCentreLevelOutsideTheGroupIsKept) {
  record.KergCheck = 7;
  LoadAll(record);
  EXPECT_EQ(pages.InterfHalmeraKerg->ItemIndex(), -1);
  EXPECT_EQ(pages.InterfHalmeraOperat->ItemIndex(), 2);
  TConfig out = record;
  SaveAll(out);
  EXPECT_EQ(out.KergCheck, 7);
  pages.InterfHalmeraKerg->UserSelect(0);
  SaveAll(out);
  EXPECT_EQ(out.KergCheck, 0);
}

// Clashes are looked for within one page at a time, so two pages may use the same letter.
TEST_F(ConfigInterfTest, ShortcutsAreDistinctOnEachPage) {
  for (TWinControl* page : std::vector<TWinControl*>{pages.ShowRemote, pages.InterfaceQ, pages.Interfaces,
                                                     pages.InterfHalmera})
    EXPECT_EQ(ControlAcceleratorClashes(*page), std::vector<std::string>{}) << page->Name();
}

}  // namespace
