// The block-edit window "Edycja bloku": its libraries, the key filter of the
// numbers, the angle unit, the preview line, the controls a block's
// capabilities leave usable, the change set, the OK checks, the keyboard,
// and the window shown by a block's parameter change.
#include "view/blocks/blockedit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "common/defwrite.h"
#include "common/scratch_folder.h"
#include "controls/justifypicker.h"
#include "controls/linepreview.h"
#include "foundation/settings/settings.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/undo.h"
#include "objects/kinds/layerline.h"
#include "objects/libraries/libcfg.h"
#include "objects/libraries/styledcanvas.h"
#include "objects/libraries/linestylelib.h"
#include "objects/kinds/styledlines.h"
#include "objects/libraries/symbollib.h"
#include "objects/interfaces/viewi.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "view/small_map_fixture.h"
#include "view/blocks/blockops.h"
#include "view/blocks/blocks.h"
#include "view/tools/krzyzconf.h"

namespace {

using namespace platform;


// The built-in line styles "1" to "14", a symbol library of "KRZ" and
// "DRZEWO", the cursor settings in degrees; every modal window answered by
// the responder.
class BlockEditTest : public ::testing::Test {
protected:
  BlockEditTest() {
    EnsureApplication();
    savedFullAngle = KrzyzConf().FullAngle;
    KrzyzConf().FullAngle = 360.0;
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(folder / "tolvika.ini"));
    SetLibraryErrorBox([](const std::string&) {});
    // Libraries an earlier suite of the process left loaded are let go, so
    // that the managers read the files named below.
    ReleaseLineManager();
    ReleaseSymbolManager();
    SymbolLineManagerCfg().LineDefs = folder / "brak.lin";
    const std::string cross = defwrite::Element(-1, 0, 1, 0, 0, kElemLine);
    SymbolLineManagerCfg().SymbolDefs =
        folder.Put("nk1.sym", defwrite::SymbolFile({{"KRZ", {1, 1, 1, 1}, 1.0, {cross}},
                                                    {"DRZEWO", {1, 1, 1, 1}, 1.0, {cross}}}));
  }
  ~BlockEditTest() override {
    ReleaseLineManager();
    ReleaseSymbolManager();
    SetLibraryErrorBox(nullptr);
    FreeGlobalnaKonfiguracja();
    KrzyzConf().FullAngle = savedFullAngle;
  }

  // A new window, shown with Fill as the user's actions (the message boxes
  // it brings up answered with OK); whether it ended with OK. The window
  // stays in dialog for the checks after it.
  bool Run(std::function<void(TForm&)> Fill, std::uint16_t Capabilities = 0xFFFF, int MessageBoxes = 0) {
    dialog = MakeForm<TBlockE>();
    if (Capabilities != 0xFFFF) dialog->EnableControls(Capabilities);
    responder.AnswerForm(std::move(Fill), "Edycja bloku");
    for (int i = 0; i < MessageBoxes; ++i) responder.AnswerMessageBox(IDOK);
    return dialog->Execute();
  }
  static void Type(TForm& F, const char* Name, const std::string& Text) {
    auto& c = F.Get<TWinControl>(Name);
    c.SetFocus();
    if (auto* e = dynamic_cast<TCustomEdit*>(&c))
      e->SelectAll();
    else
      F.Get<TComboBox>(Name).SetText("");
    c.SendText(Text);
  }
  static std::string TextOf(TForm& F, const char* Name) {
    if (auto* e = F.Find<TCustomEdit>(Name)) return e->Text();
    return F.Get<TComboBox>(Name).Text();
  }
  static void SetTextOf(TForm& F, const char* Name, const std::string& Text) {
    if (auto* e = F.Find<TCustomEdit>(Name))
      e->SetText(Text);
    else
      F.Get<TComboBox>(Name).SetText(Text);
  }
  static void Ok(TForm& F) { F.Get<TBitBtn>("BitBtn1").Click(); }
  static void Cancel(TForm& F) { F.Get<TBitBtn>("BitBtn2").Click(); }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const TShownModal& m : responder.Shown())
      if (m.kind == TModalKind::MessageBox) out.push_back(m.caption + ": " + m.text);
    return out;
  }

  ScratchFolder folder;
  TScriptedResponder responder{[](const std::string& m) { ADD_FAILURE() << m; }};
  std::unique_ptr<TBlockE> dialog;
  double savedFullAngle = 360.0;
};

// The boxes of the column "Zmienić" and their change-set bits.
struct TChangeBox {
  const char* name;
  unsigned bit;
};
constexpr TChangeBox kChangeBoxes[] = {
    {"TypLiniiC", kBlockTypLinii}, {"GruboscC", kBlockGrubosc}, {"MnoznikC", kBlockMnoznik},
    {"HghtC", kBlockHght},         {"KatC", kBlockKat},         {"JustC", kBlockJust},
    {"SymbolC", kBlockSymbol},     {"UnderlnC", kBlockUnderln}, {"OdnC", kBlockOdn},
    {"TextC", kBlockText},         {"MianownikC", kBlockMianownik}, {"OperatC", kBlockOperat},
};

TEST_F(BlockEditTest, OpensWithTheLibrariesAndTheFirstValues) {
  ASSERT_TRUE(Run([](TForm& f) {
    auto& typ = f.Get<TComboBox>("TypLini");
    ASSERT_EQ(typ.Items().Count(), 15);
    EXPECT_EQ(typ.Items()[0], "Domyślny");
    EXPECT_EQ(typ.ItemIndex(), 0);
    EXPECT_NE(typ.Items().IndexOf("14"), -1);
    auto& symbol = f.Get<TComboBox>("Symbol");
    EXPECT_EQ(symbol.Items().ToVector(), (std::vector<std::string>{"DRZEWO", "KRZ"}));
    auto& grubosc = f.Get<TComboBox>("Grubosc");
    EXPECT_EQ(grubosc.Items().ToVector(), (std::vector<std::string>{"domyślna", "cienka", "gruba"}));
    EXPECT_EQ(grubosc.ItemIndex(), 0);
    EXPECT_EQ(f.Get<TComboBox>("Mnoznik").Items().ToVector(),
              (std::vector<std::string>{"0.25", "0.5", "1", "1.5", "2", "5", "10"}));
    EXPECT_EQ(TextOf(f, "Mnoznik"), "1");
    EXPECT_EQ(TextOf(f, "Hght"), "1");
    EXPECT_EQ(TextOf(f, "KatW"), "0");
    EXPECT_EQ(f.Get<TWinControl>("Hght").Hint(), "Wysokość");
    EXPECT_EQ(f.Get<TJustyfikacja>("Just").Hint(), "Justyfikacja");
    auto& linia = f.Get<TSpecialLine>("Linia");
    EXPECT_EQ(linia.Numer(), 1);
    EXPECT_EQ(linia.Nazwa(), "1");
    EXPECT_EQ(linia.LineWidth(), 1);
    EXPECT_EQ(f.Get<TCheckBox>("Odn").Caption(), "Odnośnik");
    EXPECT_EQ(f.Get<TCheckBox>("Underln").Caption(), "Podkreślenie");
    EXPECT_EQ(f.Get<TLabel>("OperatL").Caption(), "Przypisz aktualny operat");
    EXPECT_EQ(f.Get<TLabel>("ZmienicL").Caption(), "Zmienić");
    EXPECT_EQ(f.Get<TLabel>("HghtL").Caption(), "Wysokość :");
    EXPECT_EQ(f.Get<TBitBtn>("BitBtn2").Caption(), "Anuluj");
    for (const TChangeBox& b : kChangeBoxes) EXPECT_FALSE(f.Get<TCheckBox>(b.name).Checked()) << b.name;
    Ok(f);
  }));
  // Nothing edited: nothing to change, the first values kept.
  EXPECT_EQ(dialog->GetChangeSet(), 0);
  const TBlockEValues& v = dialog->Values();
  EXPECT_DOUBLE_EQ(v.Multiplier(), 1.0);
  EXPECT_DOUBLE_EQ(v.Height(), 1.0);
  EXPECT_DOUBLE_EQ(v.Angle(), 0.0);
  EXPECT_EQ(v.LineDef(), nullptr);
  EXPECT_EQ(v.GruboscIndex(), 0);
  EXPECT_EQ(v.Just(), 7);
}

// The numbers take only digits and the full stop: a comma (or a minus
// sign, a letter) typed into them changes nothing and ticks nothing.
TEST_F(BlockEditTest, ACommaTypedIntoTheNumbersHasNoEffect) {
  struct Case {
    const char* field;
    const char* box;
    const char* start;
  };
  const Case cases[] = {{"Mnoznik", "MnoznikC", "1"}, {"Hght", "HghtC", "1"}, {"KatW", "KatC", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_FALSE(Run([&](TForm& f) {
      auto& field = f.Get<TWinControl>(c.field);
      field.SetFocus();
      field.SendText(",");
      field.SendText("-");
      field.SendText("x");
      EXPECT_EQ(TextOf(f, c.field), c.start);
      EXPECT_FALSE(f.Get<TCheckBox>(c.box).Checked());
      Type(f, c.field, "2,5x-.5");
      EXPECT_EQ(TextOf(f, c.field), "25.5");
      EXPECT_TRUE(f.Get<TCheckBox>(c.box).Checked());
      Cancel(f);
    }));
  }
}

// The angle is typed in the unit of the cursor settings and kept in
// radians.
TEST_F(BlockEditTest, AngleInTheCursorUnitIsKeptInRadians) {
  struct Case {
    double fullAngle;
    const char* typed;
    double radians;
  };
  const Case cases[] = {
      {400.0, "100", std::numbers::pi / 2},
      {360.0, "90", std::numbers::pi / 2},
      {360.0, "45.5", 45.5 * std::numbers::pi / 180},
      {400.0, "300", 3 * std::numbers::pi / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    KrzyzConf().FullAngle = c.fullAngle;
    ASSERT_TRUE(Run([&](TForm& f) {
      Type(f, "KatW", c.typed);
      Ok(f);
    }));
    EXPECT_FLOAT_EQ(dialog->KeptAngle(), static_cast<float>(c.radians));
    EXPECT_DOUBLE_EQ(dialog->Values().Angle(), static_cast<double>(static_cast<float>(c.radians)));
    EXPECT_EQ(dialog->GetChangeSet(), kBlockKat);
  }
}

// "gruba" ticks the thickness and previews a line 3 wide; the line style
// chosen is previewed and kept; "Domyślny" previews style 1 and keeps none.
TEST_F(BlockEditTest, ThicknessAndLineStyleArePreviewedAndKept) {
  const TLine* seven = LineManager().GetLineByName("7");
  ASSERT_NE(seven, nullptr);
  ASSERT_TRUE(Run([&](TForm& f) {
    auto& linia = f.Get<TSpecialLine>("Linia");
    auto& grubosc = f.Get<TComboBox>("Grubosc");
    grubosc.UserSelect(2);
    EXPECT_TRUE(f.Get<TCheckBox>("GruboscC").Checked());
    EXPECT_EQ(linia.LineWidth(), 3);
    grubosc.UserSelect(1);
    EXPECT_EQ(linia.LineWidth(), 1);
    grubosc.UserSelect(2);

    auto& typ = f.Get<TComboBox>("TypLini");
    EXPECT_FALSE(f.Get<TCheckBox>("TypLiniiC").Checked());
    typ.UserSelect(typ.Items().IndexOf("7"));
    EXPECT_TRUE(f.Get<TCheckBox>("TypLiniiC").Checked());
    EXPECT_EQ(linia.LineDef(), seven);
    typ.UserSelect(0);
    EXPECT_EQ(linia.Numer(), 1);
    typ.UserSelect(typ.Items().IndexOf("7"));
    Type(f, "Mnoznik", "2.5");
    Ok(f);
  }));
  EXPECT_EQ(dialog->GetChangeSet(), kBlockTypLinii | kBlockGrubosc | kBlockMnoznik);
  const TBlockEValues& v = dialog->Values();
  EXPECT_EQ(v.LineDef(), seven);
  EXPECT_EQ(v.GruboscIndex(), 2);
  EXPECT_DOUBLE_EQ(v.Multiplier(), 2.5);

  ASSERT_TRUE(Run([](TForm& f) {
    f.Get<TComboBox>("TypLini").UserSelect(3);
    f.Get<TComboBox>("TypLini").UserSelect(0);
    Ok(f);
  }));
  EXPECT_EQ(dialog->GetChangeSet(), kBlockTypLinii);
  EXPECT_EQ(dialog->Values().LineDef(), nullptr);
}

// Each parameter's controls and change box are usable only when its bit is
// among the capabilities; "Przypisz aktualny operat" always is.
TEST_F(BlockEditTest, OnlyTheParametersOfTheMembersCanBeChanged) {
  struct Control {
    const char* name;
    unsigned bit;
  };
  const Control controls[] = {
      {"TypLiniiC", kBlockTypLinii},  {"TypLini", kBlockTypLinii},   {"TypLiniL", kBlockTypLinii},
      {"LineP", kBlockTypLinii},      {"GruboscC", kBlockGrubosc},   {"Grubosc", kBlockGrubosc},
      {"GruboscL", kBlockGrubosc},    {"MnoznikC", kBlockMnoznik},   {"Mnoznik", kBlockMnoznik},
      {"MnoznikL", kBlockMnoznik},    {"HghtC", kBlockHght},         {"Hght", kBlockHght},
      {"HghtL", kBlockHght},          {"KatC", kBlockKat},           {"KatW", kBlockKat},
      {"KatL", kBlockKat},            {"JustC", kBlockJust},         {"Just", kBlockJust},
      {"JustL", kBlockJust},          {"SymbolC", kBlockSymbol},     {"Symbol", kBlockSymbol},
      {"SymbolL", kBlockSymbol},      {"UnderlnC", kBlockUnderln},   {"Underln", kBlockUnderln},
      {"OdnC", kBlockOdn},            {"Odn", kBlockOdn},            {"TextC", kBlockText},
      {"Text", kBlockText},           {"TextL", kBlockText},         {"MianownikC", kBlockMianownik},
      {"Mianownik", kBlockMianownik}, {"MianownikL", kBlockMianownik},
  };
  struct Case {
    const char* what;
    std::uint16_t capabilities;
  };
  const Case cases[] = {
      {"linie", 0x0807},
      {"napisy", 0x0BB8},
      {"symbole i ułamki", 0x0FF8},
      {"wszystko", 0x0FFF},
      {"tylko operat", 0x0800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Run(
        [&](TForm& f) {
          for (const Control& k : controls) {
            // The picker keeps an enabled flag of its own.
            const bool enabled = k.name == std::string("Just") ? f.Get<TJustyfikacja>(k.name).Enabled()
                                                               : f.Get<TControl>(k.name).Enabled();
            EXPECT_EQ(enabled, (c.capabilities & k.bit) != 0) << k.name;
          }
          EXPECT_TRUE(f.Get<TCheckBox>("OperatC").Enabled());
          Cancel(f);
        },
        c.capabilities));
  }
}

TEST_F(BlockEditTest, ChangeSetHasOneBitForEachTickedBox) {
  for (const TChangeBox& b : kChangeBoxes) {
    SCOPED_TRACE(b.name);
    ASSERT_TRUE(Run([&](TForm& f) {
      f.Get<TCheckBox>(b.name).SetChecked(true);
      Ok(f);
    }));
    EXPECT_EQ(dialog->GetChangeSet(), b.bit);
  }
  ASSERT_TRUE(Run([](TForm& f) {
    for (const TChangeBox& b : kChangeBoxes) f.Get<TCheckBox>(b.name).SetChecked(true);
    Ok(f);
  }));
  EXPECT_EQ(dialog->GetChangeSet(), 0x0FFF);

  // The survey-document box follows the caller.
  dialog = MakeForm<TBlockE>();
  dialog->SetAssignOperat(true);
  EXPECT_EQ(dialog->GetChangeSet(), kBlockOperat);
  dialog->SetAssignOperat(false);
  EXPECT_EQ(dialog->GetChangeSet(), 0);
}

// Every other parameter ticks its box when edited.
TEST_F(BlockEditTest, EditingAParameterTicksItsBox) {
  ASSERT_TRUE(Run([](TForm& f) {
    f.Get<TJustyfikacja>("Just").SendText("3");
    f.Get<TComboBox>("Symbol").UserSelect(1);
    f.Get<TCheckBox>("Underln").Click();
    f.Get<TCheckBox>("Odn").Click();
    Type(f, "Text", "Nowy");
    Type(f, "Mianownik", "12");
    Ok(f);
  }));
  EXPECT_EQ(dialog->GetChangeSet(),
            kBlockJust | kBlockSymbol | kBlockUnderln | kBlockOdn | kBlockText | kBlockMianownik);
  const TBlockEValues& v = dialog->Values();
  EXPECT_EQ(v.Just(), 3);
  EXPECT_EQ(v.SymbolText(), "KRZ");
  EXPECT_TRUE(v.Underln());
  EXPECT_TRUE(v.Odn());
  EXPECT_EQ(v.Text(), "Nowy");
  EXPECT_EQ(v.Mianownik(), "12");
}

// A wrong field is told in a "Błąd" box, gets the focus and keeps the
// window open; the numbers are checked whether or not they are to be
// changed. The rest is refused only when it is to be changed, as the
// members' records could not keep it.
TEST_F(BlockEditTest, WrongFieldsKeepTheWindowOpen) {
  const std::string t39(39, 'a');
  struct Case {
    const char* field;
    std::string text;
    bool ticked;
    std::string message;
    const char* focused;
  };
  const Case cases[] = {
      {"Mnoznik", "", false, kBlockEBadMultiplier, "Mnoznik"},
      {"Mnoznik", "1..5", false, kBlockEBadMultiplier, "Mnoznik"},
      {"Mnoznik", "100", true, kBlockEMultiplierRange, "Mnoznik"},
      {"Hght", "abc", false, kBlockEBadHeight, "Hght"},
      {"Hght", "", false, kBlockEBadHeight, "Hght"},
      {"Hght", "1e99", false, kBlockEBadHeight, "Hght"},
      {"KatW", "1..2", false, kBlockEBadAngle, "KatW"},
      {"KatW", ".", true, kBlockEBadAngle, "KatW"},
      {"Text", t39 + "b", true, "Tekst jest za długi (najwyżej 39 znaków)", "Text"},
      {"Mianownik", t39 + "b", true, "Mianownik jest za długi (najwyżej 39 znaków)", "Mianownik"},
      {"Symbol", std::string(26, 'S'), true, "Nazwa symbolu jest za długa (najwyżej 25 znaków)", "Symbol"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field + (": " + c.text));
    EXPECT_FALSE(Run(
        [&](TForm& f) {
          SetTextOf(f, c.field, c.text);
          const std::string box = c.field == std::string("KatW") ? "KatC" : std::string(c.field) + "C";
          f.Get<TCheckBox>(box).SetChecked(c.ticked);
          Ok(f);
          EXPECT_EQ(f.ModalResult(), mrNone);
          EXPECT_TRUE(f.Get<TWinControl>(c.focused).Focused());
          Cancel(f);
        },
        0xFFFF, 1));
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), "Błąd: " + c.message);
  }
  EXPECT_EQ(responder.Pending(), 0);
}

// What the members' records keep is refused only when it is to be
// changed; a reference taken away leaves room for the whole record, and a
// fraction's two parts share it.
TEST_F(BlockEditTest, TextsAreMeasuredAgainstWhatTheRecordsKeep) {
  struct Case {
    std::string text, denominator;
    bool textC, mianownikC, odnC, odn;
    bool ok;
  };
  const Case cases[] = {
      {std::string(60, 'a'), "", false, false, false, false, true},
      {std::string(39, 'a'), "", true, false, false, false, true},
      {std::string(47, 'a'), "", true, false, true, false, true},
      {std::string(40, 'a'), "", true, false, true, true, false},
      {std::string(19, '1'), std::string(19, '2'), true, true, false, false, true},
      {std::string(19, '1'), std::string(20, '2'), true, true, false, false, false},
      {"", std::string(100, '2'), false, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + "/" + c.denominator);
    const bool ended = Run(
        [&](TForm& f) {
          f.Get<TEdit>("Text").SetText(c.text);
          f.Get<TEdit>("Mianownik").SetText(c.denominator);
          f.Get<TCheckBox>("Odn").SetChecked(c.odn);
          f.Get<TCheckBox>("TextC").SetChecked(c.textC);
          f.Get<TCheckBox>("MianownikC").SetChecked(c.mianownikC);
          f.Get<TCheckBox>("OdnC").SetChecked(c.odnC);
          Ok(f);
          if (f.ModalResult() == mrNone) Cancel(f);
        },
        0xFFFF, c.ok ? 0 : 1);
    EXPECT_EQ(ended, c.ok);
  }
  EXPECT_EQ(responder.Pending(), 0);
}

// A multiplier the layer file cannot keep does no harm while it is not to
// be changed.
TEST_F(BlockEditTest, AMultiplierOutOfRangeIsTakenWhenNotToBeChanged) {
  ASSERT_TRUE(Run([](TForm& f) {
    Type(f, "Mnoznik", "100");
    f.Get<TCheckBox>("MnoznikC").SetChecked(false);
    Ok(f);
  }));
  EXPECT_EQ(dialog->GetChangeSet(), 0);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(BlockEditTest, EnterIsOkAndEscapeCancels) {
  ASSERT_TRUE(Run([](TForm& f) {
    Type(f, "Hght", "5");
    f.Get<TEdit>("Hght").SendKey(VK_RETURN);
  }));
  EXPECT_FLOAT_EQ(dialog->KeptHeight(), 5.0f);
  EXPECT_FALSE(Run([](TForm& f) {
    Type(f, "Hght", "6");
    f.Get<TEdit>("Hght").SendKey(VK_ESCAPE);
  }));
  EXPECT_FLOAT_EQ(dialog->KeptHeight(), 1.0f);
}

// Tab runs through the rows as they stand on the screen: each parameter,
// then its change box.
TEST_F(BlockEditTest, TabFollowsTheScreen) {
  const std::vector<std::string> expected{
      "GruboscC", "TypLini",   "TypLiniiC",  "Mnoznik", "MnoznikC", "Hght",    "HghtC",
      "KatW",     "KatC",      "Odn",        "OdnC",    "Underln",  "UnderlnC", "Just",
      "JustC",    "Symbol",    "SymbolC",    "Text",    "TextC",    "Mianownik", "MianownikC",
      "OperatC",  "BitBtn1",   "BitBtn2",    "Grubosc"};
  std::vector<std::string> order;
  EXPECT_FALSE(Run([&](TForm& f) {
    EXPECT_EQ(f.ActiveControl(), f.FindComponent("Grubosc"));
    for (std::size_t i = 0; i < expected.size(); ++i) {
      auto* focused = dynamic_cast<TWinControl*>(f.ActiveControl());
      ASSERT_NE(focused, nullptr);
      focused->SendKey(VK_TAB);
      order.push_back(f.ActiveControl() != nullptr ? f.ActiveControl()->Name() : "");
    }
    Cancel(f);
  }));
  EXPECT_EQ(order, expected);
}

// The program's dialog in a block's parameter change: special lines only
// leave the line controls; the thickness and the style chosen reach every
// member, with the survey-document stamp when it was left ticked.
class BlockEditChangeTest : public SmallMapTest {
protected:
  void SetUp() override {
    SmallMapTest::SetUp();
    lines = AddLayer<TPodwarstwaLiniowa>(1, "LINIE");
    ASSERT_NE(lines, nullptr);
    InstallBlockParamsDialog();
    BlockManager().NewBlock("", view.get());
    block = BlockManager().ActiveBlock();
  }
  void ReleaseMore() override {
    SetBlockParamsDialogMaker({});
    FreeBlockManager();
    platform::PumpPostedMessages();
    ReleaseSymbolManager();
  }

  TEGraphObj* AddLine(double X) {
    auto* line = new TDefSpecLinia(TRealPoint{X, 1}, TRealPoint{X, 5});
    lines->AddObject(line);
    BlockManager().AddToActiveBlock(line, lines);
    return line;
  }

  TPodwarstwaLiniowa* lines = nullptr;
  TBlock* block = nullptr;
};

TEST_F(BlockEditChangeTest, LinesTakeTheThicknessAndStyleChosen) {
  AddLine(1);
  AddLine(2);
  const TLine* seven = LineManager().GetLineByName("7");
  ASSERT_NE(seven, nullptr);
  responder->AnswerForm(
      [](TForm& f) {
        for (const char* name : {"Text", "Symbol", "Hght", "KatW", "Odn", "Underln", "Mianownik"})
          EXPECT_FALSE(f.Get<TControl>(name).Enabled()) << name;
        EXPECT_FALSE(f.Get<TJustyfikacja>("Just").Enabled());
        EXPECT_TRUE(f.Get<TControl>("Grubosc").Enabled());
        EXPECT_TRUE(f.Get<TCheckBox>("OperatC").Checked());
        f.Get<TComboBox>("Grubosc").UserSelect(2);
        auto& typ = f.Get<TComboBox>("TypLini");
        typ.UserSelect(typ.Items().IndexOf("7"));
        f.Get<TBitBtn>("BitBtn1").Click();
      },
      "Edycja bloku");
  std::unique_ptr<TBlockUndoOperation> op = block->ChangeParameters(4);
  ASSERT_NE(op, nullptr);
  ASSERT_EQ(block->Count(), 2);
  for (std::int32_t i = 0; i < block->Count(); ++i) {
    auto* line = dynamic_cast<TLiniaSpecjalna*>(block->Member(i));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Style.Thickness, 2);
    EXPECT_EQ(line->Style.LineDef, seven);
    EXPECT_EQ(line->GetIdent(), 4u);
  }
  EXPECT_EQ(responder->Pending(), 0);
}

TEST_F(BlockEditChangeTest, CancelChangesNothing) {
  TEGraphObj* line = AddLine(1);
  responder->AnswerForm(
      [](TForm& f) {
        f.Get<TComboBox>("Grubosc").UserSelect(2);
        f.Get<TBitBtn>("BitBtn2").Click();
      },
      "Edycja bloku");
  EXPECT_EQ(block->ChangeParameters(4), nullptr);
  EXPECT_EQ(block->Member(0), line);
  EXPECT_EQ(view->GetUndoManager()->Count(), 0);
}

}  // namespace
