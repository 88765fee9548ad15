// The text and symbol creation tools: typed text with the bar as control
// character (fractions, overline, escaped bars) and back to the window's
// text, the clicks a text needs by its reference and angle, the sublayer's
// options (angles not allowed make "at an angle" inert), and the completing
// click refused for an empty text and for texts, fractions and symbol names
// longer than the layer file keeps.
#include "objtools/tools/textsymtools.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string>
#include <typeinfo>
#include <vector>

#include "common/dynamic_type.h"
#include "common/square_font.h"
#include "drawing/strokefont.h"
#include "foundation/settings/settings.h"
#include "layers/tree/sublayer.h"
#include "objects/kinds/fraction.h"
#include "objects/kinds/symbol.h"
#include "objects/libraries/symbollib.h"
#include "objects/kinds/texts.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/responder.h"
#include "common/scratch_folder.h"
#include "view/tool_fixture.h"

namespace {

// Settings of a scratch folder, in place before the tool fixture sets its
// cursor settings in them and gone after it has put them back; a font in
// which every 'T'..'c' is a square, so that the templates draw.
struct TextScratchSettings {
  // The folder member is built before this body runs, so both calls get a path that already
  // exists.
  TextScratchSettings() {
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(folder / "tolvika.ini"));
    PutSquareFont(folder);
  }
  // The body runs before the folder member is destroyed, so the font manager has let go of the
  // folder and the settings are freed while the folder is still there.
  ~TextScratchSettings() {
    FontManager().SetFolder("");
    FreeGlobalnaKonfiguracja();
  }
  ScratchFolder folder;
};

// What the command saw at each completed placement.
struct Placed {
  std::string cls;
  TRealPoint position;
  float angle = 0.0f;
  TRealPoint ref;
};

// The order of the bases matters. Bases are built from left to right and destroyed in reverse, so
// the scratch settings exist before ToolFixture is constructed and outlast its destruction.
// Swapping the two would break that.
class TextSymbolToolTest : private TextScratchSettings, public ToolFixture {
protected:
  // Messages for the library error box are swallowed here, so a symbol name that no library knows
  // cannot interrupt a test.
  TextSymbolToolTest() {
    KrzyzConf().Signal = false;
    SetLibraryErrorBox([](const std::string&) {});
  }
  // This body runs before either base is destroyed, so the symbol manager is released while the
  // settings and the scratch folder still exist. The silent error box stays in place until that
  // release is done.
  ~TextSymbolToolTest() override {
    ReleaseSymbolManager();
    SetLibraryErrorBox(nullptr);
  }

  // A text tool on a fresh template (NoReference as given), with angles
  // allowed and the "at an angle" switch as given, as the sublayer would
  // configure it.
  std::unique_ptr<TEditNewText> NewText(bool Reference, bool Angled, const std::string& Text = "AB") {
    auto* t = new TWysKatOdnNapisW(TRealPoint{0, 0}, Text, 10, 7, false, 0.0f, TRealPoint{0, 0});
    // The field is a negative: 0 means the text has a reference point, 1 that it has none.
    t->NoReference = Reference ? 0 : 1;
    auto tool = std::make_unique<TEditNewText>(0, t, nullptr, Recorder());
    tool->SetCounting(true);
    tool->SetPlaced(Angled ? 1 : 0);
    return tool;
  }
  std::unique_ptr<TEditNewSymbol> NewSymbol(const std::string& Name, bool Angled) {
    auto* s = new TWysKatSymbol();
    s->Text = Name;
    s->Height = 10;
    auto tool = std::make_unique<TEditNewSymbol>(0, s, nullptr, Recorder());
    tool->SetCounting(true);
    tool->SetPlaced(Angled ? 1 : 0);
    return tool;
  }
  // The handler copies the values out at the moment of completion, because the tool goes on to its
  // next object afterwards. It returns true on every path, so a placement missing from the list
  // was refused by the tool before the handler was called.
  TKrzyzPointEvent Recorder() {
    return [this](TKrzyz* Sender) {
      // The cast is unchecked, so this handler may only be given to tools derived from
      // TNewGraphObjKrzyz, as NewText and NewSymbol do.
      auto& tool = static_cast<TNewGraphObjKrzyz&>(*Sender);
      Placed p;
      p.cls = DynamicType(tool.Template()).name();
      // A fraction derives from the plain text class and takes this branch too; only its class
      // name tells them apart. A symbol records no reference point, so its ref keeps the default
      // value.
      if (auto* t = dynamic_cast<TWysKatOdnNapisW*>(tool.Template())) {
        p.position = t->Position;
        p.angle = t->Angle;
        p.ref = t->GetRefPoint();
      } else if (auto* s = dynamic_cast<TWysKatSymbol*>(tool.Template())) {
        p.position = s->Position;
        p.angle = s->Angle;
      }
      placed.push_back(p);
      return true;
    };
  }
  // The template goes as the command's end handler lets it go.
  static void Release(TNewGraphObjKrzyz& Tool) {
    // Deactivation comes first, while the template is still there. Tests whose tool was never
    // activated call ClearTemplate alone.
    Tool.Deactivate();
    Tool.ClearTemplate();
  }

  // Filled only by Recorder. Tests that loop over cases clear it for each row, so its size counts
  // the placements of the current row.
  std::vector<Placed> placed;
};

// --- Typed text ----------------------------------------------------------------

TEST_F(TextSymbolToolTest, TypedTextMakesFractionsOverlinesAndEscapedBars) {
  struct Case {
    const char* typed;
    bool fraction;
    const char* text;         // numerator of a fraction
    const char* denominator;  // fractions only
    bool overline;
    const char* shownBack;    // what the window gets back
  };
  // Bars are paired from the left. In "a|||b" the first two make one literal bar and the third
  // divides, giving "a|" over "b"; written back, the literal bar is doubled again. A leading
  // single bar switches the overline on instead of making an empty numerator. A trailing one is
  // dropped, so "abc|" is the only row that does not come back as typed.
  const Case cases[] = {
      {"125|3", true, "125", "3", false, "125|3"},
      {"a||b", false, "a|b", "", false, "a||b"},
      {"|abc", false, "abc", "", true, "|abc"},
      {"abc|", false, "abc", "", false, "abc"},
      {"a||b|c", true, "a|b", "c", false, "a||b|c"},
      {"a|||b", true, "a|", "b", false, "a|||b"},
      {"|", false, "", "", true, "|"},
      {"plain", false, "plain", "", false, "plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    auto tool = NewText(false, false);
    Activate(*tool, TRealPoint{50, 50});
    tool->SetText(c.typed);
    // Fetched after SetText, since typing a dividing bar replaces the template with an object of
    // another class and an earlier pointer would be stale.
    TWysKatOdnNapisW* t = tool->TextTemplate();
    ASSERT_NE(t, nullptr);
    auto* f = dynamic_cast<TLicznikMianownik*>(t);
    EXPECT_EQ(f != nullptr, c.fraction);
    EXPECT_EQ(t->Text, c.text);
    if (f != nullptr) {
      EXPECT_EQ(f->Denominator, c.denominator);
    }
    EXPECT_EQ(t->IsOverline(), c.overline);
    EXPECT_EQ(tool->GetEditText(), c.shownBack);
    ExpectBalanced(*tool);
    Release(*tool);
  }
}

TEST_F(TextSymbolToolTest, ErasingTheBarGivesThePlainTextWithItsFieldsBack) {
  auto tool = NewText(true, false);
  TWysKatOdnNapisW* first = tool->TextTemplate();
  // None of these values appears in the constructor call in NewText, so a replacement that was
  // built afresh without copying the fields would fail the checks below.
  first->Height = 2.5f;
  first->Angle = 0.3f;
  first->SetJustyfikacja(3);
  first->SetUnderline(true);
  first->RefOffset = TSingleVector{4, 5};
  first->SetKolor(0x123456);
  Activate(*tool, TRealPoint{50, 50});

  // Saved now because the next SetText puts a fraction in place of this object, after which the
  // pointer must not be used.
  const std::uint32_t colour = first->ColourWord;
  tool->SetText("125|3");
  ASSERT_EQ(DynamicType(tool->TextTemplate()), typeid(TLicznikMianownik));
  tool->SetText("1253");
  TWysKatOdnNapisW* plain = tool->TextTemplate();
  // The exact type is compared because a dynamic_cast to the plain text class would also succeed
  // for a fraction left in place.
  ASSERT_EQ(typeid(*plain), typeid(TWysKatOdnNapisW));
  EXPECT_FLOAT_EQ(plain->Height, 2.5f);
  EXPECT_FLOAT_EQ(plain->Angle, 0.3f);
  EXPECT_EQ(plain->GetJustyfikacja(), 3);
  EXPECT_TRUE(plain->IsUnderline());
  EXPECT_EQ(plain->NoReference, 0);
  EXPECT_FLOAT_EQ(plain->RefOffset.X, 4);
  EXPECT_FLOAT_EQ(plain->RefOffset.Y, 5);
  EXPECT_EQ(plain->ColourWord, colour);
  EXPECT_EQ(plain->Text, "1253");
  EXPECT_TRUE(tool->GetReference());
  ExpectBalanced(*tool);
  Release(*tool);
}

// --- Points ----------------------------------------------------------------------

TEST_F(TextSymbolToolTest, ClicksNeededFollowTheReferenceAndTheAngle) {
  struct Case {
    bool reference;
    bool angled;
    bool referenceSetLater;  // SetReference(true) on the running tool
    int clicks;
  };
  // One click for the anchor, one more for the direction if angled, and one more for the reference
  // point. The last two rows switch the reference on after activation and must cost the same as
  // having it from the start: 1 + 1 = 2 and 1 + 1 + 1 = 3.
  const Case cases[] = {
      {false, false, false, 1},
      {true, false, false, 2},
      {false, true, false, 2},
      {true, true, false, 3},
      {false, false, true, 2},
      {false, true, true, 3},
  };
  // Anchor, then direction (straight along -X: a quarter turn), then the
  // reference point.
  const TRealPoint clicks[] = {{60, 40}, {40, 40}, {30, 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reference << c.angled << c.referenceSetLater);
    placed.clear();
    auto tool = NewText(c.reference, c.angled);
    Activate(*tool, TRealPoint{50, 50});
    if (c.referenceSetLater) tool->SetReference(true);
    EXPECT_EQ(tool->IsAngled(), c.angled);
    int i = 0;
    // The loop ends as soon as the recorder has an entry, so i is the number of clicks used. The
    // cap of 3 makes a tool that does not complete fail the size check instead of reading past the
    // array.
    for (; i < 3 && placed.empty(); ++i) Click(*tool, clicks[i].X, clicks[i].Y);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(i, c.clicks);
    EXPECT_EQ(placed[0].position.X, 60);
    EXPECT_EQ(placed[0].position.Y, 40);
    EXPECT_FLOAT_EQ(placed[0].angle, c.angled ? static_cast<float>(std::numbers::pi / 2) : 0.0f);
    if (c.reference || c.referenceSetLater) {
      // The reference point is whichever click came last. Without an angle that is the second,
      // (40, 40), which in the angled rows gives the direction; with both it is the third, (30,
      // 120).
      const TRealPoint ref = clicks[c.clicks - 1];
      EXPECT_FLOAT_EQ(placed[0].ref.X, ref.X);
      EXPECT_FLOAT_EQ(placed[0].ref.Y, ref.Y);
    }
    // The next text starts at once from its anchor.
    EXPECT_EQ(tool->Stage, 2);
    ExpectBalanced(*tool);
    Release(*tool);
  }
}

TEST_F(TextSymbolToolTest, SymbolTakesTheAnchorAndWithAngledTheDirection) {
  for (bool angled : {false, true}) {
    SCOPED_TRACE(angled);
    placed.clear();
    auto tool = NewSymbol("KRZYZ", angled);
    Activate(*tool, TRealPoint{50, 50});
    Click(*tool, 60, 40);
    if (angled) {
      // The anchor alone must not complete an angled symbol. A symbol takes no reference point, so
      // two clicks are its maximum.
      EXPECT_TRUE(placed.empty());
      Click(*tool, 40, 40);  // along -X: a quarter turn
    }
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].position.X, 60);
    EXPECT_EQ(placed[0].position.Y, 40);
    EXPECT_FLOAT_EQ(placed[0].angle, angled ? static_cast<float>(std::numbers::pi / 2) : 0.0f);
    EXPECT_EQ(tool->Stage, 2);
    Release(*tool);
  }
}

// --- The sublayer's options --------------------------------------------------------

TEST_F(TextSymbolToolTest, SublayerOptionsAndAnglesNotAllowedMakeAngledInert) {
  struct Case {
    std::uint8_t textFlags;  // 0x01 justification free, 0x02 constant height, 0x04 angles
    std::uint8_t placed;
    bool angled, angleAllowed, heightAllowed, justificationAllowed;
    int count;
  };
  // CompleteCount is one higher than the number of clicks: 2 for the anchor alone, 3 with a
  // direction. The first row asks for angled placement without the 0x04 bit and stays at 2. Bit
  // 0x02 works in reverse, as setting it takes the free height away, so 0x07 allows angles and
  // justification but not height.
  const Case cases[] = {
      {0x00, 1, false, false, true, false, 2},
      {0x04, 1, true, true, true, false, 3},
      {0x04, 0, false, true, true, false, 2},
      {0x07, 1, true, true, false, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.textFlags) << "/" << int(c.placed));
    // Declared before the tool, which keeps a pointer to it, so that it is destroyed after the
    // tool.
    TPodwarstwaTextowa sub(nullptr, nullptr, 0, nullptr);
    sub.TextFlags = c.textFlags;
    sub.PlacedState = c.placed;
    TEditNewText tool(0, new TWysKatOdnNapisW(), &sub, {});
    // Carries the flags and the placed state over to the tool, so both fields have to be set
    // before this call.
    sub.ConfigureNewObjectTool(tool);
    EXPECT_EQ(tool.Angled, c.angled);
    EXPECT_EQ(tool.IsAngleAllowed(), c.angleAllowed);
    EXPECT_EQ(tool.IsHeightAllowed(), c.heightAllowed);
    EXPECT_EQ(tool.IsJustificationAllowed(), c.justificationAllowed);
    EXPECT_EQ(tool.CompleteCount, c.count);
    // Switching "at an angle" on (the window's check box) changes nothing
    // when angles are not allowed.
    tool.SetAngled(true);
    EXPECT_EQ(tool.IsAngled(), c.angleAllowed);
    EXPECT_EQ(tool.CompleteCount, c.angleAllowed ? 3 : 2);
    // Angles taken away switch it off and give its point back.
    tool.SetAngleAllowed(false);
    EXPECT_FALSE(tool.IsAngled());
    EXPECT_EQ(tool.CompleteCount, 2);
    tool.SetAngled(true);
    EXPECT_FALSE(tool.IsAngled());
    tool.ClearTemplate();
  }
}

// --- Refused placements --------------------------------------------------------------

TEST_F(TextSymbolToolTest, TextsTheLayerFileCannotKeepAreRefusedAtTheCompletingClick) {
  const std::string a47(47, 'a');
  struct Case {
    const char* name;
    bool reference;
    std::string typed;
    bool accepted;
  };
  // The limit is 47 characters, or 39 with a reference point, counted after unescaping. The
  // dividing bar of a fraction counts: 23 + 1 + 23 = 47 fits, 24 + 1 + 23 = 48 does not, and 20 +
  // 1 + 19 = 40 is one too many beside a reference. In the last row 48 typed characters shrink to
  // 46 + 1 = 47. A lone bar only sets the overline, which leaves the text empty.
  const Case cases[] = {
      {"empty", false, "", false},
      {"only an overline bar", false, "|", false},
      {"47 characters", false, a47, true},
      {"48 characters", false, a47 + "a", false},
      {"39 with a reference", true, std::string(39, 'b'), true},
      {"40 with a reference", true, std::string(40, 'b'), false},
      {"pair of 47 with the separator", false, std::string(23, '1') + "|" + std::string(23, '2'), true},
      {"pair of 48 with the separator", false, std::string(24, '1') + "|" + std::string(23, '2'), false},
      {"pair of 40 with a reference", true, std::string(20, '1') + "|" + std::string(19, '2'), false},
      {"escaped bars counted once", false, std::string(46, 'c') + "||", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    placed.clear();
    auto tool = NewText(c.reference, false);
    Activate(*tool, TRealPoint{50, 50});
    tool->SetText(c.typed);
    Click(*tool, 60, 40);
    // With a reference the first click only sets the anchor, so the length is judged at this
    // second one.
    if (c.reference) Click(*tool, 30, 120);
    EXPECT_EQ(placed.size(), c.accepted ? 1u : 0u);
    if (!c.accepted) {
      // The tool keeps its points: the last click may be repeated.
      EXPECT_EQ(tool->Stage, tool->CompleteCount);
      EXPECT_NE(tool->Flags & TKrzyz::kPointRefused, 0);
      tool->SetText("ok");
      // One click is enough for either kind of text, because the refusal left the tool at its
      // completing stage. A text with a reference gets its reference point here, and one without
      // gets its anchor.
      Click(*tool, 30, 120);
      EXPECT_EQ(placed.size(), 1u) << "accepted once the text is right";
    }
    ExpectBalanced(*tool);
    Release(*tool);
  }
}

TEST_F(TextSymbolToolTest, SymbolNamesEmptyOrTooLongAreRefused) {
  struct Case {
    std::string name;
    bool accepted;
  };
  // The limit for a symbol name is 25 characters, and an empty name is refused as well.
  const Case cases[] = {{"", false}, {std::string(25, 'S'), true}, {std::string(26, 'S'), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    placed.clear();
    auto tool = NewSymbol("X", false);
    Activate(*tool, TRealPoint{50, 50});
    tool->SetSymbolName(c.name);
    EXPECT_EQ(tool->GetSymbolName(), c.name);
    // The accepted row also has no library symbol, so a missing symbol does not block placement;
    // only the length of the name decides.
    EXPECT_EQ(tool->SymbolTemplate()->Symbol, nullptr) << "no library symbol of that name";
    Click(*tool, 60, 40);
    EXPECT_EQ(placed.size(), c.accepted ? 1u : 0u);
    if (!c.accepted) {
      // An accepted symbol leaves the tool at stage 2 as well, so it is the count of placements
      // above that proves the refusal.
      EXPECT_EQ(tool->Stage, 2);
    }
    Release(*tool);
  }
}

// --- The window's setters ---------------------------------------------------------------

TEST_F(TextSymbolToolTest, WindowSettersChangeTheTemplateOffTheScreen) {
  auto tool = NewText(false, false);
  Activate(*tool, TRealPoint{50, 50});
  tool->SetHeight(7.5f);
  tool->SetAngle(1.25f);
  tool->SetJustification(5);
  tool->SetUnderline(true);
  ExpectBalanced(*tool);
  EXPECT_FLOAT_EQ(tool->GetHeight(), 7.5f);
  EXPECT_FLOAT_EQ(tool->GetAngle(), 1.25f);
  EXPECT_EQ(tool->GetJustification(), 5);
  EXPECT_TRUE(tool->GetUnderline());
  EXPECT_FALSE(tool->GetReference());
  // SetAngle changed only the value. It did not switch "at an angle" on, so no click for a
  // direction was added and the anchor alone still completes the text.
  EXPECT_EQ(tool->CompleteCount, 2);
  tool->SetReference(true);
  EXPECT_TRUE(tool->GetReference());
  EXPECT_EQ(tool->CompleteCount, 3);
  Release(*tool);
}

TEST_F(TextSymbolToolTest, TextWindowShowsAndChangesTheTool) {
  // Any message the responder reports becomes a test failure, so nothing but the form answered
  // below may turn up.
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  auto tool = NewText(false, false, "abc");
  tool->TextTemplate()->SetOverline(true);
  Activate(*tool, TRealPoint{50, 50});
  std::string shown;
  // The answer is only queued here and runs when RightClick opens the window. It captures by
  // reference, so shown must live until then.
  responder.AnswerForm([&](platform::TForm& Form) {
    auto& text = Form.Get<platform::TEdit>("Text");
    shown = text.Text();
    text.SetText("");
    // Typed into the emptied box as a user would do it. The tool has to pick up the change while
    // the window is open, since the window is then closed with cancel and the fraction is still
    // expected.
    text.SendText("125|3");
    Form.Get<platform::TCheckBox>("Odn").SetChecked(true);
    Form.SetModalResult(platform::mrCancel);
  });
  RightClick(*tool);
  // The template holds "abc" and a separate overline flag; the window turns the flag back into a
  // leading bar.
  EXPECT_EQ(shown, "|abc");
  auto* f = dynamic_cast<TLicznikMianownik*>(tool->TextTemplate());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Text, "125");
  EXPECT_EQ(f->Denominator, "3");
  EXPECT_TRUE(tool->GetReference());
  EXPECT_EQ(tool->CompleteCount, 3) << "the reference point is one more click";
  ExpectBalanced(*tool);
  Release(*tool);
}

// A text sublayer that counts the requests for its symbol context.
class SymbolContextSublayer : public TPodwarstwaTextowa {
public:
  SymbolContextSublayer() : TPodwarstwaTextowa(nullptr, nullptr, 0, nullptr) {}
  // Only counts and does not call the base class, so the test needs no symbol libraries.
  void SelectSymbols() override { ++selected; }
  int selected = 0;
};

TEST_F(TextSymbolToolTest, SymbolWindowComesAfterTheSublayersSymbolContext) {
  SymbolContextSublayer sub;
  TEditNewSymbol tool(0, new TWysKatSymbol(), &sub, {});
  std::unique_ptr<TLatchDialog> window = tool.CreateDialog();
  EXPECT_NE(window, nullptr);
  EXPECT_EQ(sub.selected, 1);
  // Shares the sublayer with the symbol tool, so a counter still at 1 shows that the text window
  // made no request of its own.
  TEditNewText text(0, new TWysKatOdnNapisW(), &sub, {});
  EXPECT_NE(text.CreateDialog(), nullptr);
  EXPECT_EQ(sub.selected, 1) << "texts need no symbols";
  tool.ClearTemplate();
  text.ClearTemplate();
}

TEST(TextBars, EscapingAndCutting) {
  // The pair at positions 1 and 2 is skipped as an escaped bar, which leaves the one at position
  // 4. With no single bar the result is npos.
  EXPECT_EQ(FindSingleBar("a||b|c"), 4u);
  EXPECT_EQ(FindSingleBar("a||b"), std::string::npos);
  // The pair becomes one bar and the unpaired bar at the end is dropped, which is why typing
  // "abc|" gives "abc".
  EXPECT_EQ(UnescapeBars("||x|"), "|x");
  EXPECT_EQ(EscapeBars("a|b"), "a||b");
  // Characters, not bytes: a Polish letter is never split.
  EXPECT_EQ(FirstCharacters("ąęó", 2), "ąę");
  // A count beyond the end returns the whole string.
  EXPECT_EQ(FirstCharacters("ab", 5), "ab");
}

}  // namespace
