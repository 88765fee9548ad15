/*
 * Checks the controls that a TConfigPageKit builds for settings pages, without any particular
 * page. Each test creates one control on an empty page, loads a value, optionally answers the
 * dialog it opens, and reads the value back. Colours, line styles and rows are handled by static
 * functions that take the control, while fonts go through the kit object.
 */
#include "shell/config/configkit.h"

#include <gtest/gtest.h>

#include "common/fail.h"
#include "objects/libraries/linestylelib.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/keys.h"
#include "platform/gui/app/responder.h"

// The shared controls of the settings pages: what a colour panel, a font
// panel, a line-style chooser and a per-scale row give back after the user
// (or nobody) changed them.

namespace {

using namespace platform;

// The order of the members matters: area needs form, kit needs both, and page is made by kit. The
// destructor body runs before the members are destroyed, so the form still exists when the line
// manager is released.
struct ConfigPageKitTest : ::testing::Test {
  // The line-style library the chooser fills from is built on first use
  // and watches the settings; it goes with the test.
  ~ConfigPageKitTest() override { ReleaseLineManager(); }

  std::unique_ptr<TForm> form = MakeForm<TForm>();
  TPanel* area = form->Create<TPanel>(form.get(), "MainPanel");
  TConfigPageKit kit{*form, *area};
  TPanel* page = kit.Page("Strona");
};

// The space key opens the colour dialog, which must start at the panel's colour, fully opened.
// Returning false from the callback stands for Cancel, true for OK.
TEST_F(ConfigPageKitTest, ColourPanelTakesTheConfirmedColourOnlyAndKeepsItOnCancel) {
  TPanel* panel = kit.ColorPanel(*page, "Kolor", 10, 10);
  TConfigPageKit::SetColorOf(*panel, 0x112233);
  TScriptedResponder responder(Fail);
  responder.AnswerDialog([](TCommonDialog& dialog) {
    auto& colour = dynamic_cast<TColorDialog&>(dialog);
    EXPECT_EQ(colour.Color(), 0x112233u);
    EXPECT_TRUE(colour.FullOpen());
    return false;
  });
  panel->SendKey(VK_SPACE);
  EXPECT_EQ(TConfigPageKit::ColorOf(*panel), 0x112233u);
  responder.AnswerDialog([](TCommonDialog& dialog) {
    dynamic_cast<TColorDialog&>(dialog).SetColor(0x00AA00);
    return true;
  });
  panel->SendKey(VK_SPACE);
  EXPECT_EQ(TConfigPageKit::ColorOf(*panel), 0x00AA00u);
}

// The spec lists name, size, character set, bold and italic. The callback edits name, bold and
// italic in place, so 12 and 238 must come back unchanged.
TEST_F(ConfigPageKitTest, FontPanelKeepsTheCharacterSetThroughTheDialog) {
  TPanel* panel = kit.FontPanel(*page, "Czcionka", 10, 40);
  TFontSpec font{"Arial", 12, 238, 1, 0};
  kit.LoadFont(*panel, font);
  EXPECT_EQ(kit.SaveFont(*panel), font);
  TScriptedResponder responder(Fail);
  responder.AnswerDialog([](TCommonDialog& dialog) {
    TFontChoice& choice = dynamic_cast<TFontDialog&>(dialog).Font();
    EXPECT_EQ(choice.name, "Arial");
    EXPECT_EQ(choice.size, 12);
    EXPECT_TRUE(choice.bold);
    choice.name = "Courier New";
    choice.italic = true;
    choice.bold = false;
    return true;
  });
  kit.FontPanelClick(*panel);
  EXPECT_EQ(kit.SaveFont(*panel), (TFontSpec{"Courier New", 12, 238, 0, 1}));
}

TEST_F(ConfigPageKitTest, LineChooserFallsBackForANameTheLibraryDoesNotHave) {
  TConfigPageKit::TLineChooser chooser = kit.LineChooser(*page, "Lista", "Podglad", 10, 80);
  ASSERT_GT(chooser.List->Items().Count(), 0);
  const std::string known = chooser.List->Items()[0];
  // Only the name is given, with a null line; saving has to find the style by that name.
  TConfigPageKit::LoadLine(chooser, TLineRef{nullptr, known});
  TLineRef kept = TConfigPageKit::SaveLine(chooser);
  EXPECT_EQ(kept.Name, known);
  EXPECT_NE(kept.Line, nullptr);

  const TConfigLibraries& libraries = ProgramLibraries();
  // Works out the expected substitute independently: the style named "GDE", or style number 1 if
  // there is none. Both parts of the reference must name the substitute, not the unknown text.
  const TLine* fallback = libraries.LineByName("GDE");
  if (fallback == nullptr) fallback = libraries.LineByNumber(1);
  ASSERT_NE(fallback, nullptr);
  chooser.List->SetText("nie ma takiej linii");
  TLineRef unknown = TConfigPageKit::SaveLine(chooser);
  EXPECT_EQ(unknown.Line, fallback);
  EXPECT_EQ(unknown.Name, libraries.LineName(*fallback));
}

TEST_F(ConfigPageKitTest, ScaleRowGivesBackItsFourValuesInScaleOrder) {
  TConfigPageKit::TScaleRow row = kit.ScaleRow(*page, "Promien", 10, 120, 3);
  EXPECT_EQ(row[0]->Name(), "Promien500");
  EXPECT_EQ(row[3]->Name(), "Promien5000");
  // The four values have exact binary forms and at most three decimals, so they can be compared
  // for equality after passing through text. Being different, they also reveal an exchange of
  // columns.
  TConfigPageKit::LoadRow(row, TFourReals{0.5f, 0.25f, 1.125f, 3.0f});
  EXPECT_EQ(row[2]->Text(), "1.125");
  EXPECT_EQ(TConfigPageKit::SaveRow(row), (TFourReals{0.5f, 0.25f, 1.125f, 3.0f}));
}

}  // namespace
