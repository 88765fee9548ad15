#include "shell/panel/layfiltr.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/fail.h"
#include "foundation/errors.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/responder.h"
#include "view/blocks/blockfilter.h"

// The layer element filter: the window and what it remembers, the plug-in
// it opens, the colour each element takes, and the plug-in's answers kept
// within the colour table.

namespace {

using namespace platform;

// A plug-in: passes every element whose text is not "nie", with the class
// key taken from the text ("5" gives 5), after filling its table.
class FakePlugin : public TFillFilterDescr {
 public:
  explicit FakePlugin(std::string Name) : name(std::move(Name)) {}
  std::string name;
  std::uint32_t kind = kFillFilterKind;
  bool opens = true;
  std::uint32_t fieldMask = 0x20;
  std::vector<TFilterClass> fills;
  std::optional<std::int32_t> answeredCount;  // none: the number of entries filled
  std::int32_t offeredCount = 0;
  int opened = 0, closed = 0;

  std::string Description() const override { return name; }
  std::uint32_t KindWord() const override { return kind; }
  bool OpenFillFilter(TFilterTable& Table, std::int32_t& Count) override {
    offeredCount = Count;
    if (!opens) return false;
    ++opened;
    for (size_t i = 0; i < fills.size() && i < Table.size(); ++i) Table[i] = fills[i];
    Count = answeredCount ? *answeredCount : static_cast<std::int32_t>(fills.size());
    return true;
  }
  std::uint32_t GetFilterInfo() override { return fieldMask; }
  std::string ElementRecordText(const TLayerFilterRecord& Record) override { return Record.Text; }
  bool PassFillFilter(const std::string& Text, std::int32_t& ClassKey) override {
    if (Text == "nie") return false;
    ClassKey = std::stoi(Text);
    return true;
  }
  void CloseFillFilter() override { ++closed; }
};

TLayerFilterRecord Element(const std::string& Text) {
  TLayerFilterRecord r;
  r.Text = Text;
  return r;
}

class LayerFiltrTest : public ::testing::Test {
 protected:
  void SetUp() override { TLayerMarkWnd::ResetRemembered(); }
  void TearDown() override { TLayerMarkWnd::ResetRemembered(); }

  // Answers the window: picks item Index and OK.
  static void Choose(TScriptedResponder& Responder, int Index, std::vector<std::string>* Items = nullptr) {
    Responder.AnswerForm(
        [Index, Items](TForm& form) {
          auto& w = dynamic_cast<TLayerMarkWnd&>(form);
          if (Items != nullptr) *Items = w.Filters->Items().ToVector();
          w.Filters->UserSelect(Index);
          w.BitBtn1->Click();
        },
        "Zaznaczanie elementów na warstwach");
  }
};

// Without right 4 the list holds only "Bez filtru": every element passes in
// the chosen colour and both layer kinds are taken; with it, only the
// plug-ins offering a fill filter are listed.
TEST_F(LayerFiltrTest, PluginsListedOnlyWithTheRight) {
  FakePlugin fill("Filtr budynków"), other("Inny");
  other.kind = 0x1;
  std::vector<TFillFilterDescr*> plugins{&fill, &other};
  TScriptedResponder responder(Fail);
  std::vector<std::string> items;
  Choose(responder, 0, &items);
  {
    TLayerFiltr filter(false, plugins);
    ASSERT_TRUE(filter.Start());
    EXPECT_EQ(items, std::vector<std::string>{"Bez filtru"});
    EXPECT_EQ(filter.Filter(), nullptr);
    EXPECT_EQ(filter.FieldMask, 0u);
    EXPECT_EQ(filter.GetKindMask(), kMaskText | kMaskLine);
    std::uint32_t colour = 0;
    EXPECT_TRUE(filter.Match(Element("nie"), colour));
    EXPECT_EQ(colour, 255u);
  }
  Choose(responder, 0, &items);
  {
    TLayerFiltr filter(true, plugins);
    ASSERT_TRUE(filter.Start());
    EXPECT_EQ(items, (std::vector<std::string>{"Bez filtru", "Filtr budynków"}));
  }
  EXPECT_EQ(fill.opened, 0);
  EXPECT_EQ(responder.Pending(), 0);
}

// A plug-in refusing to open, and a cancelled window, end with nothing
// chosen and nothing to close.
TEST_F(LayerFiltrTest, RefusedOrCancelledEndsWithNothing) {
  FakePlugin plugin("Filtr");
  plugin.opens = false;
  TScriptedResponder responder(Fail);
  Choose(responder, 1);
  {
    TLayerFiltr filter(true, {&plugin});
    std::uint32_t mask = 77;
    int kind = 77;
    EXPECT_FALSE(filter.Edit(mask, kind));
    EXPECT_EQ(mask, 77u);
    EXPECT_EQ(plugin.offeredCount, kFilterTableRoom);
  }
  EXPECT_EQ(plugin.closed, 0);
  responder.AnswerCancel();
  {
    TLayerFiltr filter(true, {&plugin});
    EXPECT_FALSE(filter.Start());
  }
  EXPECT_EQ(responder.Pending(), 0);
}

// The colour of a passing element: the table entry of its class key among
// the entries the plug-in filled, the chosen colour for a key not there or
// negative; the layer kinds from bits 30 and 31 of the field mask; the
// plug-in closed once.
TEST_F(LayerFiltrTest, ColourByClassKey) {
  FakePlugin plugin("Filtr");
  plugin.fills = {{1, 0x0000FF, 0}, {5, 0x00FF00, 0}, {5, 0xFF0000, 0}, {-1, 0x111111, 0}};
  plugin.answeredCount = 3;  // the fourth entry is not among them
  plugin.fieldMask = 0x20 | (1u << 30);
  TScriptedResponder responder(Fail);
  Choose(responder, 1);
  {
    TLayerFiltr filter(true, {&plugin});
    ASSERT_TRUE(filter.Start());
    EXPECT_EQ(filter.GetKindMask(), kMaskLine);
    EXPECT_EQ(filter.Count(), 3);
    const struct {
      const char* text;
      bool passes;
      std::uint32_t colour;
    } cases[] = {{"5", true, 0x00FF00}, {"1", true, 0x0000FF}, {"7", true, 255},
                 {"-1", true, 255},     {"nie", false, 255}};
    for (const auto& c : cases) {
      std::uint32_t colour = 0;
      EXPECT_EQ(filter.Match(Element(c.text), colour), c.passes) << c.text;
      if (c.passes) {
        EXPECT_EQ(colour, c.colour) << c.text;
      }
    }
    filter.Apply();
  }
  EXPECT_EQ(plugin.opened, 1);
  EXPECT_EQ(plugin.closed, 1);
}

// The next window opens with the colour and the filter chosen last time,
// and "Zmień kolor" starts the colour dialog at the panel's colour.
TEST_F(LayerFiltrTest, WindowRemembersColourAndFilter) {
  FakePlugin plugin("Filtr");
  TScriptedResponder responder(Fail);
  std::uint32_t offered = 0;
  responder.AnswerForm(
      [](TForm& form) {
        auto& w = dynamic_cast<TLayerMarkWnd&>(form);
        w.Filters->UserSelect(1);
        w.ChangeColor->Click();
        w.Mark->SetChecked(true);
        w.BitBtn1->Click();
      },
      "Zaznaczanie elementów na warstwach");
  responder.AnswerDialog([&](TCommonDialog& d) {
    auto& colour = dynamic_cast<TColorDialog&>(d);
    offered = colour.Color();
    colour.SetColor(0x00C0FF);
    return true;
  });
  {
    TLayerFiltr filter(true, {&plugin});
    ASSERT_TRUE(filter.Start());
    EXPECT_EQ(filter.Colour(), 0x00C0FFu);
    EXPECT_TRUE(filter.MarkOption());
    EXPECT_EQ(filter.Filter(), &plugin);
  }
  EXPECT_EQ(offered, 255u);
  int index = -1;
  std::uint32_t colour = 0;
  responder.AnswerForm([&](TForm& form) {
    auto& w = dynamic_cast<TLayerMarkWnd&>(form);
    index = w.Filters->ItemIndex();
    colour = w.ColorPanel->Color();
    w.BitBtn2->Click();
  });
  TLayerFiltr again(true, {&plugin});
  EXPECT_FALSE(again.Start());
  EXPECT_EQ(index, 1);
  EXPECT_EQ(colour, 0x00C0FFu);
  EXPECT_EQ(responder.Pending(), 0);
}

// The block commands' window: "Filtr", only the choice of the filter
// left, OK and cancel side by side below it, Tab from the list to them.
TEST_F(LayerFiltrTest, BlockWindowOffersOnlyTheFilterChoice) {
  FakePlugin plugin("Filtr budynków");
  TScriptedResponder responder(Fail);
  std::vector<std::string> items;
  std::vector<std::string> tabs;
  responder.AnswerForm(
      [&](TForm& form) {
        auto& w = dynamic_cast<TLayerMarkToBlock&>(form);
        EXPECT_FALSE(w.ColorPanel->Visible());
        EXPECT_FALSE(w.ChangeColor->Visible());
        EXPECT_FALSE(w.Mark->Visible());
        EXPECT_TRUE(w.Filters->Visible());
        EXPECT_LE(w.Filters->Left() + w.Filters->Width(), w.ClientWidth());
        EXPECT_LE(w.BitBtn1->Left() + w.BitBtn1->Width(), w.BitBtn2->Left());
        EXPECT_LE(w.BitBtn2->Left() + w.BitBtn2->Width(), w.ClientWidth());
        EXPECT_LE(w.BitBtn2->Top() + w.BitBtn2->Height(), w.ClientHeight());
        items = w.Filters->Items().ToVector();
        EXPECT_TRUE(w.Filters->Focused());
        for (int i = 0; i < 3; ++i) {
          dynamic_cast<TWinControl&>(*w.ActiveControl()).SendKey(VK_TAB);
          tabs.push_back(w.ActiveControl()->Name());
        }
        w.Filters->UserSelect(1);
        w.BitBtn1->Click();
      },
      "Filtr");
  {
    std::unique_ptr<TLayerFiltrBlock> filter = TLayerFiltrBlock::Create(true, {&plugin});
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->Filter(), &plugin);
    EXPECT_EQ(plugin.opened, 1);
  }
  EXPECT_EQ(plugin.closed, 1);
  EXPECT_EQ(items, (std::vector<std::string>{"Bez filtru", "Filtr budynków"}));
  EXPECT_EQ(tabs, (std::vector<std::string>{"BitBtn1", "BitBtn2", "Filters"}));
  EXPECT_EQ(responder.Pending(), 0);
}

// A cancelled window, or a plug-in that refuses to open, ends the making
// of the block filter with the silent abort: no message, nothing left open.
TEST_F(LayerFiltrTest, BlockFilterCancelledAbortsSilently) {
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "anulowane" : "filtr odmówił");
    FakePlugin plugin("Filtr");
    plugin.opens = false;
    TScriptedResponder responder(Fail);
    if (cancel) {
      responder.AnswerCancel();
    } else {
      responder.AnswerForm(
          [](TForm& form) {
            auto& w = dynamic_cast<TLayerMarkToBlock&>(form);
            w.Filters->UserSelect(1);
            w.BitBtn1->Click();
          },
          "Filtr");
    }
    EXPECT_THROW(TLayerFiltrBlock::Create(true, {&plugin}), EAbort);
    EXPECT_EQ(plugin.opened, 0);
    EXPECT_EQ(plugin.closed, 0);
    for (const TShownModal& m : responder.Shown()) EXPECT_NE(m.kind, TModalKind::MessageBox) << m.text;
    EXPECT_EQ(responder.Pending(), 0);
  }
}

// The view's commands get the block filter through the maker the program
// installs, with the program's plug-ins; without a maker they cannot.
TEST_F(LayerFiltrTest, ViewGetsTheBlockFilterThroughTheProgramsMaker) {
  SetLayerFiltrBlockMaker({});
  EXPECT_THROW(MakeLayerFiltrBlock(), EInternalError);
  FakePlugin plugin("Filtr");
  FillFilterPlugins().push_back(&plugin);
  InstallLayerFiltrBlock();
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [](TForm& form) {
        auto& w = dynamic_cast<TLayerMarkToBlock&>(form);
        w.Filters->UserSelect(1);
        w.BitBtn1->Click();
      },
      "Filtr");
  {
    std::unique_ptr<TLayerFiltrI> filter = MakeLayerFiltrBlock();
    auto* block = dynamic_cast<TLayerFiltrBlock*>(filter.get());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Filter(), &plugin);
  }
  responder.AnswerCancel();
  EXPECT_THROW(MakeLayerFiltrBlock(), EAbort);
  SetLayerFiltrBlockMaker({});
  FillFilterPlugins().pop_back();
  EXPECT_EQ(responder.Pending(), 0);
}

}  // namespace
