// The definition pages of the menu editor: an item moving between the model
// and the page, the value conversions, which controls an item allows, the
// grids' buttons and pick lists and the pickers behind them.
#include "layerui/menuitempages.h"

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/accelerators.h"
#include "common/layer_view.h"
#include "controls/grid/datagrid.h"
#include "layerui/menupickers.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/responder.h"
#include "ui/usermenu.h"

namespace {

using namespace platform;

// Plays the editor behind the pages. It hands out its public fields, so a test can set the
// selection or compare a pick list with the vector directly, and it counts the two change
// notifications instead of acting on them.
class FakeHost : public TMenuItemPagesHost {
 public:
  explicit FakeHost(TAVMenu& m) : menu(m) {}
  TAVMenu& Menu() override { return menu; }
  TAVMenuItemBase* SelectedItem() override { return selected; }
  void SelectedItemRenamed() override { ++renamed; }
  void SelectedItemIconChanged() override { ++iconChanged; }
  TOpenDialog& IconOpenDialog() override { return open; }
  TSaveDialog& IconSaveDialog() override { return save; }
  const std::vector<std::string>& SymbolNames() override { return symbols; }
  const std::vector<std::string>& LineStyleNames() override { return lines; }

  TAVMenu& menu;
  // Null stands for no selected row. Text typed into the name edit then leaves the item's name
  // alone and `renamed` at 0.
  TAVMenuItemBase* selected = nullptr;
  int renamed = 0;
  int iconChanged = 0;
  TOpenDialog open;
  TSaveDialog save;
  std::vector<std::string> symbols{"DRZEWO", "SŁUP"};
  std::vector<std::string> lines{"CIĄGŁA", "KRESKOWA"};
};

// Supplies the map view that the pages and their pickers work on. A null view is the state without
// an open map document.
class ViewOwner : public TLayerPanelOwnerI {
 public:
  void FreeLayersControl() override {}
  TTvView* ActiveMapView() override { return view; }
  TTvView* view = nullptr;
};

// The editor's part: a form with the two definition sheets and the pages of
// one menu kind. A map document is open when the test gives the view.
class MenuItemPages : public ::testing::Test {
 protected:
  // SetLayerPanelOwner() was given the address of the fixture's own `owner` member, so the
  // registration is withdrawn before the members are destroyed.
  void TearDown() override { SetLayerPanelOwner(nullptr); }

  // Kind 2 makes an activity menu, any other value a visibility menu. The owner is registered with
  // its view before the pages are made, because the button of the current cell is prepared while
  // the grid is built and depends on whether a map is open.
  void Build(int kind, TTvView* view = nullptr) {
    owner.view = view;
    SetLayerPanelOwner(&owner);
    menu = kind == 2 ? std::unique_ptr<TAVMenu>(std::make_unique<TAMenu>())
                     : std::unique_ptr<TAVMenu>(std::make_unique<TVMenu>());
    host = std::make_unique<FakeHost>(*menu);
    form = MakeForm<TForm>();
    form->SetBounds(0, 0, 480, 440);
    auto* control = form->Create<TPageControl>(form.get(), "PageControl");
    control->SetBounds(0, 0, 476, 436);
    aSheet = form->Create<TTabSheet>(control, "AActionSheet");
    aSheet->SetCaption("Definicja pozycji");
    vSheet = form->Create<TTabSheet>(control, "VActionSheet");
    vSheet->SetCaption("Definicja pozycji");
    // The pages are handed the form, both sheets and the host by reference, so these are made
    // first and have to outlive the pages.
    pages = std::make_unique<TMenuItemPages>(*form, *aSheet, *vSheet, kind, *host);
  }

  // Shows item, lets edit change the page, stores it and shows it again.
  template <class Edit>
  void RoundTrip(TAVMenuItemBase& item, Edit edit) {
    // Passing null stores the page into the item shown before, and the last call reads that stored
    // item back. The item is still the shown one when this returns, so a caller whose item is
    // about to be destroyed calls Forget() first.
    pages->ExchangeItem(&item);
    edit();
    pages->ExchangeItem(nullptr);
    pages->ExchangeItem(&item);
  }

  // Members are destroyed in reverse order: the pages go first, then the form that holds the
  // sheets and controls, then the host, then the menu the host refers to.
  LayerViewEnvironment env;
  ViewOwner owner;
  std::unique_ptr<TAVMenu> menu;
  std::unique_ptr<FakeHost> host;
  std::unique_ptr<TForm> form;
  TTabSheet* aSheet = nullptr;
  TTabSheet* vSheet = nullptr;
  std::unique_ptr<TMenuItemPages> pages;
};

// Collects the value column without the header in row 0, so grid row r is found at index r - 1:
// row 8 is element 7.
std::vector<std::string> Values(const TDataGrid& grid) {
  std::vector<std::string> values;
  for (int r = 1; r < grid.RowCount(); ++r) values.push_back(grid.Cells(1, r));
  return values;
}

// --- activity items ----------------------------------------------------------------

TEST_F(MenuItemPages, StoringAlwaysRecordsTheLayerTypeAndOnlyTheFilledCells) {
  Build(2);
  TAMenuItem item("Poz", nullptr, nullptr, nullptr);
  // Given is a set of bits saying which fields of Record count. The item starts with a layer and a
  // scale but no type, so the test can see two bits vanish and one appear.
  item.Given = ActivityBit(apWarstwa) | ActivityBit(apSkala);
  item.Record.Warstwa = "STARA";
  pages->ExchangeItem(&item);
  // The emptied cells drop their parameters; the type is always there.
  pages->ALGrid->SetCells(1, 2, "");
  pages->ALGrid->SetCells(1, 8, "");
  pages->ExchangeItem(nullptr);
  EXPECT_EQ(item.Given, ActivityBit(apTyp));
  // The stored type is the index of the type list plus one: index 0 gives 1 here, and index 1
  // gives 2 further down.
  EXPECT_EQ(item.Record.Typ, 1);

  pages->ExchangeItem(&item);
  pages->LayerType->SetItemIndex(1);
  // The shared rows are read from the grid of the chosen type. With index 1 set above, the layer
  // name has to be typed into the text grid to be stored.
  pages->ATGrid->SetCells(1, 2, "L1");
  pages->ANextItem->SetText("Dalej");
  pages->ExchangeItem(nullptr);
  EXPECT_EQ(item.Given, ActivityBit(apTyp) | ActivityBit(apWarstwa));
  EXPECT_EQ(item.Record.Typ, 2);
  EXPECT_EQ(item.Record.Warstwa, "L1");
  EXPECT_EQ(item.NextItemName, "Dalej");
  // Storing with no item to show empties the values of both grids.
  EXPECT_EQ(Values(*pages->ALGrid), std::vector<std::string>(kLineGridRows));
  EXPECT_EQ(Values(*pages->ATGrid), std::vector<std::string>(kTextGridRows));
  // Forgetting the item stores nothing into it.
  pages->ExchangeItem(&item);
  pages->ATGrid->SetCells(1, 2, "INNA");
  pages->Forget();
  pages->ExchangeItem(nullptr);
  EXPECT_EQ(item.Record.Warstwa, "L1");
}

// Rows 1 to 4 are shared by both grids and read from the grid of the chosen type. Rows from 5 on
// belong to one grid each, so both grids are read for them, even the hidden one.
TEST_F(MenuItemPages, RowsFromFiveOnAreStoredFromBothGridsWhateverTheType) {
  Build(2);
  TAMenuItem item("Poz", nullptr, nullptr, nullptr);
  pages->ExchangeItem(&item);
  ASSERT_EQ(pages->LayerType->ItemIndex(), 0);
  pages->ALGrid->SetCells(1, 2, "L1");
  pages->ATGrid->SetCells(1, 1, "nie ta");  // a shared row of the other type's grid
  pages->ATGrid->SetCells(1, 6, "2.5");     // "Wysokość" while "liniowa" is shown
  pages->ALGrid->SetCells(1, 8, "3");       // "Skala"
  pages->ExchangeItem(nullptr);
  EXPECT_EQ(item.Given, ActivityBit(apTyp) | ActivityBit(apWarstwa) | ActivityBit(apWysokosc) | ActivityBit(apSkala));
  EXPECT_FLOAT_EQ(item.Record.Wysokosc, 2.5f);
  EXPECT_FLOAT_EQ(item.Record.Skala, 3.0f);
  // The text "nie ta" sat in row 1 of the text grid while the line type was chosen, so it is not
  // taken and the catalogue stays empty.
  EXPECT_EQ(item.Record.Katalog, "");
}

// Each case types one cell, stores it and reads back the text the page makes of the stored value.
// Text that cannot be converted gives the default of its row, which is not the same for all rows:
// "zz" gives 7 in text row 10, "abc" gives 0 in line row 3.
TEST_F(MenuItemPages, CellsConvertToTheirRowsFormOrTakeTheRowsDefault) {
  Build(2);
  struct Case {
    bool textGrid;
    int row;
    const char* typed;
    const char* shown;
  };
  // Integers wrap to the width of their field: 70000 - 65536 = 4464 in 16 bits and 300 - 256 = 44
  // in 8 bits. "$10" is read as hexadecimal 16. The comma in "1,5" is no decimal separator, so the
  // default 1.00 is shown. A cell of blanks is not empty, so it still counts as filled.
  const Case cases[] = {
      // "Wstaw" (default true) and "Podkreślenie" (default false).
      {false, 4, "T", "T"}, {false, 4, "t", "T"}, {false, 4, "n", "N"}, {false, 4, "N", "N"},
      {false, 4, "x", "T"}, {true, 8, "T", "T"},  {true, 8, "t", "T"},  {true, 8, "x", "N"},
      {true, 8, "tak", "N"}, {true, 9, "t", "T"},
      // Integers, kept in the record's width.
      {false, 3, "abc", "0"}, {false, 3, "  ", "0"}, {false, 3, "$10", "16"}, {false, 5, "70000", "4464"},
      {false, 6, "300", "44"}, {true, 10, "zz", "7"}, {true, 10, "3", "3"},
      // Reals with two decimals; one a 32-bit field cannot hold is no value.
      {false, 8, "1,5", "1.00"}, {false, 8, "2.5", "2.50"}, {false, 10, "-", "0.00"},
      {true, 6, "abc", "1.00"}, {true, 6, "1e300", "1.00"}, {true, 7, "x", "0.00"}, {true, 7, "-12.5", "-12.50"},
      // Texts as typed.
      {false, 7, " Ciągła ", " Ciągła "}, {true, 11, "słup", "słup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + (c.textGrid ? " tekst: " : " linia: ") + c.typed);
    // A new item has no type given, so the page shows the line type. The text grid cases therefore
    // keep to rows from 6 on, which are stored whatever the type; its shared rows would be
    // ignored.
    TAMenuItem item("Poz", nullptr, nullptr, nullptr);
    TDataGrid& grid = c.textGrid ? *pages->ATGrid : *pages->ALGrid;
    RoundTrip(item, [&] { grid.SetCells(1, c.row, c.typed); });
    EXPECT_EQ(grid.Cells(1, c.row), c.shown);
    // Two bits are expected: the type, which storing adds by itself, and the one cell typed in
    // this case. A default taken for unreadable text counts as given too.
    EXPECT_EQ(std::popcount(item.Given), 2);
    // The item dies at the end of this pass, so the pages must drop it before the next
    // ExchangeItem() would store into it.
    pages->Forget();
  }
}

TEST_F(MenuItemPages, ShowingFillsTheSharedRowsInBothGridsAndTheOthersInTheirOwn) {
  Build(2);
  TOutBitmap icon("ikona.bmp", nullptr);
  TAMenuItem item("Pozycja", nullptr, &icon, nullptr);
  item.NextItemName = "Inna";
  // Catalogue and sublayer lie in shared rows and appear in both grids. Scale belongs to line row
  // 8, while Kat and Symbol belong to text rows 7 and 11, so each of these appears in one grid.
  // Fields without their bit stay empty cells.
  item.Given = ActivityBit(apTyp) | ActivityBit(apKatalog) | ActivityBit(apPodwarstwa) | ActivityBit(apSkala) |
               ActivityBit(apKat) | ActivityBit(apSymbol);
  item.Record.Typ = 2;
  item.Record.Katalog = "Kat";
  item.Record.Podwarstwa = 3;
  item.Record.Skala = 1.5f;
  item.Record.Kat = 45;
  item.Record.Symbol = "SŁUP";
  pages->ExchangeItem(&item);
  EXPECT_EQ(pages->LayerType->ItemIndex(), 1);
  EXPECT_TRUE(pages->ATGrid->Visible());
  EXPECT_FALSE(pages->ALGrid->Visible());
  EXPECT_EQ(Values(*pages->ALGrid), (std::vector<std::string>{"Kat", "", "3", "", "", "", "", "1.50", "", ""}));
  EXPECT_EQ(Values(*pages->ATGrid),
            (std::vector<std::string>{"Kat", "", "3", "", "", "", "45.00", "", "", "", "SŁUP"}));
  EXPECT_EQ(pages->AItemName->Text(), "Pozycja");
  EXPECT_EQ(pages->ANextItem->Text(), "Inna");
  EXPECT_EQ(pages->ABitmap->Text(), "ikona.bmp");
  // Filling the name is no renaming.
  EXPECT_EQ(host->renamed, 0);
  EXPECT_EQ(item.Name, "Pozycja");

  // The layer type: any type but 1 is a text layer when the item runs.
  struct Case {
    bool given;
    std::uint8_t typ;
    int shown;
  };
  // The bit is looked at before the value: type 2 without its bit still shows the line grid. With
  // the bit, 1 shows the line grid, and both 2 and 0 show the text grid.
  for (const Case& c : {Case{false, 2, 0}, Case{true, 1, 0}, Case{true, 2, 1}, Case{true, 0, 1}}) {
    SCOPED_TRACE(std::to_string(c.given) + " " + std::to_string(c.typ));
    TAMenuItem typed("Poz", nullptr, nullptr, nullptr);
    typed.Given = c.given ? ActivityBit(apTyp) : 0;
    typed.Record.Typ = c.typ;
    // Drops the item of the pass before, which no longer exists, so that showing the next one does
    // not store the page into it.
    pages->Forget();
    pages->ExchangeItem(&typed);
    EXPECT_EQ(pages->LayerType->ItemIndex(), c.shown);
    EXPECT_EQ(pages->ALGrid->Visible(), c.shown == 0);
    EXPECT_EQ(pages->ATGrid->Visible(), c.shown == 1);
  }
  pages->Forget();
}

// --- visibility items ----------------------------------------------------------

TEST_F(MenuItemPages, ActionsAreRebuiltFromTheRowsAndRowsWithoutAPathDropped) {
  Build(1);
  TVMenuItem item("Widok", nullptr, nullptr, nullptr);
  // The action list owns its entries. This one is expected to be gone after storing, since the
  // list is made anew from the grid rows.
  item.Actions->push_back(std::make_unique<TVItem>(vaHide, vkText, "\\K\\T", true));
  pages->ExchangeItem(&item);
  ASSERT_EQ(pages->VGrid->RowCount(), 2);
  EXPECT_EQ(pages->VGrid->Rows(1), (std::vector<std::string>{"uniewidocznij", "warstwy tekstowe", "\\K\\T"}));

  // Five rows are the header and four actions. Of these, the second has only blanks for a path and
  // the fourth none, so two actions remain: the first row and the third.
  pages->VGrid->SetRowCount(5);
  const std::vector<std::vector<std::string>> rows = {
      {"usuń", "warstwy liniowe", "\\K\\L"},
      {"makro", "rastry", "   "},
      {"", "nieznany", "K/T"},
      {"uwidocznij i przemaluj", "", ""},
  };
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) pages->VGrid->SetCells(c, r + 1, rows[r][c]);
  }
  pages->VNextItem->SetText("Potem");
  pages->ExchangeItem(nullptr);
  ASSERT_EQ(item.Actions->size(), 2u);
  EXPECT_EQ((*item.Actions)[0]->Action, vaUnload);
  EXPECT_EQ((*item.Actions)[0]->LayerKind, vkLine);
  EXPECT_EQ((*item.Actions)[0]->Path, "\\K\\L");
  // Texts not in the lists give the first entry; the path is normalised.
  EXPECT_EQ((*item.Actions)[1]->Action, vaShow);
  EXPECT_EQ((*item.Actions)[1]->LayerKind, vkAll);
  // The slash becomes a backslash, but no leading one is added: "K/T" is stored as "K\T", while
  // "\K\L" above keeps the one it was typed with.
  EXPECT_EQ((*item.Actions)[1]->Path, "K\\T");
  EXPECT_EQ(item.NextItemName, "Potem");

  pages->ExchangeItem(&item);
  ASSERT_EQ(pages->VGrid->RowCount(), 3);
  EXPECT_EQ(pages->VGrid->Rows(2), (std::vector<std::string>{"uwidocznnij", "wszystkie", "K\\T"}));
  pages->Forget();
}

TEST_F(MenuItemPages, AnItemWithoutActionsShowsOneEmptyRow) {
  Build(1);
  TVMenuItem coded("Kody", nullptr, nullptr, nullptr);
  // The codes 9 and 12 have no entry in the text lists. Their cells must come out empty while the
  // path beside them is still shown.
  coded.Actions->push_back(std::make_unique<TVItem>(9, 12, "\\K", true));
  coded.Actions->push_back(std::make_unique<TVItem>(vaShow, vkAll, "\\K", true));
  pages->ExchangeItem(&coded);
  // Codes beyond the lists show no text.
  EXPECT_EQ(pages->VGrid->Rows(1), (std::vector<std::string>{"", "", "\\K"}));
  TAVMenuPopup submenu("Pod", true);
  TVMenuItem linking("Dalej", &submenu, nullptr, nullptr);
  // An item that links a submenu has no action list at all, unlike the empty list of `empty`. The
  // page has to cope with both and shows them alike.
  ASSERT_EQ(linking.Actions, nullptr);
  TVMenuItem empty("Pusta", nullptr, nullptr, nullptr);
  for (TVMenuItem* item : {&linking, &empty}) {
    SCOPED_TRACE(item->Name);
    pages->ExchangeItem(item);
    // Two rows are the header and one blank row, which leaves the user a place to type the first
    // action.
    EXPECT_EQ(pages->VGrid->RowCount(), 2);
    EXPECT_EQ(pages->VGrid->Rows(1), (std::vector<std::string>{"", "", ""}));
  }
  // Storing an item that links a submenu makes it no actions.
  pages->Forget();
  pages->ExchangeItem(&linking);
  // A path is typed so that there would be an action to store; the list must stay null all the
  // same.
  pages->VGrid->SetCells(2, 1, "\\K");
  pages->ExchangeItem(nullptr);
  EXPECT_EQ(linking.Actions, nullptr);
}

// --- what an item allows ----------------------------------------------------------

TEST_F(MenuItemPages, SeparatorsColumnBreaksAndSubmenuLinksAllowLess) {
  Build(2);
  TAVMenuPopup submenu("Pod", true);
  struct Case {
    const char* name;
    TAVMenuPopup* link;
    bool grids;
    bool others;
  };
  // The names "|" and "-" switch off the grids and the other controls. A submenu link switches off
  // the grids alone, because the next item and the icon still apply to it.
  for (const Case& c : {Case{"Poz", nullptr, true, true}, Case{"|", nullptr, false, false},
                        Case{"-", nullptr, false, false}, Case{"Dalej", &submenu, false, true}}) {
    SCOPED_TRACE(c.name);
    TAMenuItem item(c.name, c.link, nullptr, nullptr);
    pages->ExchangeItem(&item);
    // The controls of both sheets are checked although the menu has one kind, since the pages set
    // them together.
    for (TControl* grid : std::initializer_list<TControl*>{pages->ALGrid, pages->ATGrid, pages->VGrid})
      EXPECT_EQ(grid->Enabled(), c.grids) << grid->Name();
    for (TControl* other : std::initializer_list<TControl*>{
             pages->ANextItem, pages->ABitmap, pages->AImportBitmapBtn, pages->ABitmapBtn, pages->ABitmapRemoveBtn,
             pages->AExportBitmapBtn, pages->VNextItem, pages->VBitmap, pages->VImportBitmapBtn,
             pages->VBitmapBtn, pages->VBitmapRemoveBtn, pages->VExportBitmapBtn})
      EXPECT_EQ(other->Enabled(), c.others) << other->Name();
    // The name stays editable even for a separator, as typing another name is the way to turn it
    // back into an ordinary item.
    EXPECT_TRUE(pages->AItemName->Enabled());
    EXPECT_TRUE(pages->VItemName->Enabled());
    pages->Forget();
  }
}

TEST_F(MenuItemPages, TypingANameRenamesTheSelectedItemAtOnce) {
  Build(2);
  TAMenuItem item("Poz", nullptr, nullptr, nullptr);
  pages->ExchangeItem(&item);
  // Without a selected row the text is only typed.
  pages->AItemName->SetText("Inna");
  EXPECT_EQ(item.Name, "Poz");
  EXPECT_EQ(host->renamed, 0);

  // From here on, each change of the text goes straight into the item and is reported to the host,
  // without waiting for ExchangeItem(). The controls follow at once: "-" disables them and "Nowa"
  // enables them again.
  host->selected = &item;
  pages->AItemName->SetText("-");
  EXPECT_EQ(item.Name, "-");
  EXPECT_EQ(host->renamed, 1);
  EXPECT_FALSE(pages->ALGrid->Enabled());
  EXPECT_FALSE(pages->ANextItem->Enabled());
  pages->AItemName->SetText("Nowa");
  EXPECT_EQ(item.Name, "Nowa");
  EXPECT_TRUE(pages->ALGrid->Enabled());
  pages->Forget();
}

// --- buttons and pick lists of the grids -----------------------------------------

TEST_F(MenuItemPages, ValueButtonsAndPickListsFollowTheSelectedCell) {
  for (bool open : {false, true}) {
    SCOPED_TRACE(open ? "z mapą" : "bez mapy");
    TestLayerView v;
    Build(2, open ? v.view.get() : nullptr);
    const TColumnButtonStyle layerRows = open ? TColumnButtonStyle::cbsEllipsis : TColumnButtonStyle::cbsAuto;
    for (TDataGrid* grid : {pages->ALGrid, pages->ATGrid}) {
      SCOPED_TRACE(grid->Name());
      // Button style and pick list are properties of the column, not of a cell, so they have to be
      // set again whenever the current row changes.
      TColumn& values = grid->Columns().Items(1);
      // The current cell was prepared when the grid was made.
      EXPECT_EQ(values.ButtonStyle(), layerRows);
      for (int r = 1; r < grid->RowCount(); ++r) {
        SCOPED_TRACE(r);
        grid->SetRow(r);
        // Rows 1 to 3 name the catalogue, layer and sublayer. Their button opens the layer picker,
        // which needs a map, so without one they look like the other rows.
        EXPECT_EQ(values.ButtonStyle(), r <= 3 ? layerRows : TColumnButtonStyle::cbsAuto);
        const bool symbols = grid == pages->ATGrid && r == 11;
        const bool lines = grid == pages->ALGrid && r == 7;
        EXPECT_EQ(values.HasPickList(), symbols || lines);
        if (symbols) {
          EXPECT_EQ(values.PickList(), host->symbols);
        }
        if (lines) {
          EXPECT_EQ(values.PickList(), host->lines);
        }
      }
    }
    EXPECT_EQ(pages->VGrid->Columns().Items(2).ButtonStyle(), layerRows);
    // The pages go before the form whose controls they use, and both go before `v` ends with this
    // pass. The next Build() also replaces the menu and host the old pages refer to.
    pages.reset();
    form.reset();
  }
}

TEST_F(MenuItemPages, TheLayerPickerChangesTheRowsOfWhatWasChosen) {
  TestLayerView v;
  Build(2, v.view.get());
  struct Case {
    const char* name;
    TWarstwaOgolna* chosen;  // null: "Anuluj"
    std::vector<std::string> rows;
  };
  // The rows start in lower case so that a replaced one can be told from one left alone. Choosing
  // a catalogue rewrites row 1, a layer rows 1 and 2, a sublayer all three, and cancelling none.
  const Case cases[] = {
      {"katalog", v.catalogue, {"K", "l", "1"}},
      {"warstwa", v.lines, {"K", "L", "1"}},
      {"podwarstwa", v.line0, {"K", "L", "0"}},
      {"Anuluj", nullptr, {"k", "l", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pages->ALGrid->SetCells(1, 1, "k");
    pages->ALGrid->SetCells(1, 2, "l");
    pages->ALGrid->SetCells(1, 3, "1");
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    // The answer is set up before the click that opens the picker. The reference cast throws if
    // some other form opens instead.
    responder.AnswerForm([&](TForm& form) {
      auto& picker = dynamic_cast<TLayerExplorerSelectWnd&>(form);
      // It opens on the node the rows name.
      EXPECT_EQ(TTreeForm::NodeOf(picker.WarstwyTree->Selected()), v.line1);
      if (c.chosen == nullptr) {
        picker.CancelBtn->Click();
        return;
      }
      picker.WarstwyTree->SetSelected(c.chosen->GetTreeNode());
      picker.OKBtn->Click();
    });
    pages->ALGrid->EditButtonClick();
    std::vector<std::string> rows(Values(*pages->ALGrid));
    // Keeps the catalogue, layer and sublayer rows, the ones the picker may write.
    rows.resize(3);
    EXPECT_EQ(rows, c.rows);
  }
  // The text grid asks for text layers.
  pages->LayerType->SetItemIndex(1);
  pages->ATGrid->SetCells(1, 1, "K");
  pages->ATGrid->SetCells(1, 2, "T");
  pages->ATGrid->SetCells(1, 3, "0");
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerForm([&](TForm& form) {
    auto& picker = dynamic_cast<TLayerExplorerSelectWnd&>(form);
    // Reaching the sublayer under T shows that text layers were asked for: a walk limited to line
    // layers passes T over and stops at the catalogue K.
    EXPECT_EQ(TTreeForm::NodeOf(picker.WarstwyTree->Selected()), v.text0);
    picker.CancelBtn->Click();
  });
  pages->ATGrid->EditButtonClick();
}

TEST_F(MenuItemPages, ThePathPickerFillsThePathOfTheCurrentRow) {
  TestLayerView v;
  Build(1, v.view.get());
  pages->VGrid->SetRowCount(3);
  pages->VGrid->SetCells(1, 2, "warstwy tekstowe");
  pages->VGrid->SetCells(2, 2, "k/t/0");
  // The picker works on the current row. Row 1 is left blank to show that it is not written.
  pages->VGrid->SetRow(2);
  struct Case {
    TWarstwaOgolna* chosen;
    const char* path;
  };
  // The cancelled case comes first because it leaves the path as typed, slashes and case included.
  // Both passes expect the picker to open on the text sublayer, which it would not do from "\K\L".
  for (const Case& c : {Case{nullptr, "k/t/0"}, Case{v.lines, "\\K\\L"}}) {
    SCOPED_TRACE(c.path);
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerForm([&](TForm& form) {
      auto& picker = dynamic_cast<TExplorerSelectWnd&>(form);
      EXPECT_EQ(TTreeForm::NodeOf(picker.WarstwyTree->Selected()), v.text0);
      if (c.chosen == nullptr) {
        picker.CancelBtn->Click();
        return;
      }
      picker.WarstwyTree->SetSelected(c.chosen->GetTreeNode());
      picker.OKBtn->Click();
    });
    pages->VGrid->EditButtonClick();
    EXPECT_EQ(pages->VGrid->Cells(2, 2), c.path);
    EXPECT_EQ(pages->VGrid->Cells(2, 1), "");
  }
}

// --- keyboard and icons -------------------------------------------------------------

TEST_F(MenuItemPages, EachPageHasDistinctShortcutsAndEveryLabelFocusesAControl) {
  Build(2);
  for (TTabSheet* sheet : {aSheet, vSheet}) {
    SCOPED_TRACE(sheet->Name());
    // Comparing with an empty list, rather than testing for emptiness, prints the clashing entries
    // when the check fails.
    EXPECT_EQ(ControlAcceleratorClashes(*sheet), std::vector<std::string>{});
    for (int i = 0; i < sheet->ControlCount(); ++i) {
      if (auto* label = dynamic_cast<TLabel*>(sheet->Controls(i))) {
        // A label's shortcut moves the focus to its linked control, so a label needs both the link
        // and a shortcut letter.
        EXPECT_NE(label->FocusControl(), nullptr) << label->Caption();
        EXPECT_FALSE(Accelerator(label->Caption()).empty()) << label->Caption();
      }
    }
  }
}

TEST_F(MenuItemPages, IconButtonsServeTheIconEditOfTheirPage) {
  Build(1);
  // No selected row: "Usuń" only empties the edit of its own page.
  pages->ABitmap->SetText("a.bmp");
  pages->VBitmap->SetText("v.bmp");
  pages->VBitmapRemoveBtn->Click();
  EXPECT_EQ(pages->VBitmap->Text(), "");
  EXPECT_EQ(pages->ABitmap->Text(), "a.bmp");
  pages->ABitmapRemoveBtn->Click();
  EXPECT_EQ(pages->ABitmap->Text(), "");
  // The edits were emptied, but with no selected row there is no item whose icon could have
  // changed, so the host is not told.
  EXPECT_EQ(host->iconChanged, 0);
}

TEST_F(MenuItemPages, EventsAfterThePagesWentDoNothing) {
  Build(2);
  TAMenuItem item("Poz", nullptr, nullptr, nullptr);
  // With a selected item, a handler still in place would rename it, so the unchanged name below
  // means something.
  host->selected = &item;
  // The edit belongs to the form, which stays alive, so this pointer remains valid after the pages
  // are destroyed.
  TEdit* name = pages->AItemName;
  pages.reset();
  name->SetText("Inna");
  EXPECT_EQ(item.Name, "Poz");
  EXPECT_EQ(host->renamed, 0);
}

}  // namespace
