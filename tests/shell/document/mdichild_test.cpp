#include "shell/document/mdichild.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/accelerators.h"
#include "common/example_set_folder.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "controls/smallwnd.h"
#include "controls/toolbars/toolbar.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/settings/settings.h"
#include "layers/dialogs/convdlg.h"
#include "layers/store/layerapi.h"
#include "layers/tree/layertree.h"
#include "layers/tree/objectlist.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/undo.h"
#include "objects/layerobjects.h"
#include "objects/libraries/linestylelib.h"
#include "objects/kinds/styledlines.h"
#include "objects/libraries/symbollib.h"
#include "objtools/generators/gentool.h"
#include "objtools/tools/linetools.h"
#include "platform/files/codepage.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/keys.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "platform/paint/gdiimage.h"
#include "shell/config/configdialog.h"
#include "shell/document/skrecenie.h"
#include "view/blocks/blocks.h"
#include "view/tools/hinttools.h"
#include "view/tools/krzyz.h"
#include "view/tools/krzyzconf.h"
#include "view/snap/latch.h"
#include "view/measure/measure.h"
#include "view/tools/newtools.h"
#include "printing/dialog/printtool.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"

// The map-document window inside the frame: the set it shows and its
// caption, its menus and their enabling rules, its commands and the frame's
// buttons bound to their tools, the drop-down modes, activation, closing,
// the rotation and conversion windows, and what it reads of a damaged set.

namespace {

using namespace platform;

// A stand-in tool that counts the Escapes the view hands it and stays.
class EscapeCounter : public TKrzyz {
public:
  explicit EscapeCounter(int& Count) : TKrzyz(0, nullptr), count_(Count) {}
  std::int32_t Backspace() override {
    ++count_;
    return 1;
  }

private:
  int& count_;
};

TWarstwa* FindLayer(TGrupaWarstw& Group, const std::string& Name) {
  for (int i = 0; i < Group.GetCount(); ++i) {
    if (auto* layer = dynamic_cast<TWarstwa*>(Group.GetItem(i)))
      if (Name.empty() || layer->Name == Name) return layer;
    if (auto* inner = dynamic_cast<TGrupaWarstw*>(Group.GetItem(i)))
      if (TWarstwa* found = FindLayer(*inner, Name)) return found;
  }
  return nullptr;
}

class MDIChildTest : public ::testing::Test {
protected:
  void SetUp() override {
    set_ = scratch_ / "set";
    exampleSet_.emplace(set_);
    {
      TIniFile ini("tolvika.ini");
      ini.WriteInteger("Okno", "RozmiarX", 300);
      ini.WriteInteger("Okno", "RozmiarY", 200);
      ini.UpdateFile();
    }
    SetLibraryErrorBox([this](const std::string& text) { errors.push_back(text); });
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>("tolvika.ini"));
    KrzyzConf().FullAngle = 360.0;
    store = std::make_unique<TLayerStore>("baza.ini");
    frame = MakeForm<TMainFormImp>();
    frame->FormCreate();
    frame->HasRight = [](std::uint16_t, std::uint32_t) { return true; };
    Application().SetMainForm(frame.get());
    frame->Show();
    Application().ProcessMessages();
    window = NewWindow();
  }

  void TearDown() override {
    if (window) window->View().ResetKrzyz();
    second.reset();
    window.reset();
    Application().SetMainForm(nullptr);
    frame.reset();
    PumpPostedMessages();
    store.reset();
    ReleaseSymbolManager();
    ReleaseLineManager();
    FreeGlobalnaKonfiguracja();
    SetLibraryErrorBox(nullptr);
    exampleSet_.reset();
  }

  std::unique_ptr<TMDIChild> NewWindow() {
    auto made = MakeForm<TMDIChild>(*frame);
    made->Show();
    Application().ProcessMessages();
    return made;
  }

  void Open(TMDIChild& Window) {
    Window.OpenDatabase(*store, DBInt::OpenBase(*store, 0, "Przyklad"));
    Window.LoadAllLayers();
    Application().ProcessMessages();
  }

  // The frame's notification run at once, as the message would.
  void Refresh() { frame->WMRefreshTools(kRefreshAll); }

  static std::vector<std::string> Captions(TMenuItem& Menu) {
    std::vector<std::string> captions;
    for (int i = 0; i < Menu.Count(); ++i) captions.push_back(Menu.Items(i)->Caption());
    return captions;
  }

  ScratchFolder scratch_;
  std::string set_;
  std::optional<ExampleSetFolder> exampleSet_;
  std::vector<std::string> errors;
  std::unique_ptr<TLayerStore> store;
  std::unique_ptr<TMainFormImp> frame;
  std::unique_ptr<TMDIChild> window;
  std::unique_ptr<TMDIChild> second;
};

TEST_F(MDIChildTest, OpensTheSetInItsViewAndNamesItByItsDescription) {
  EXPECT_EQ(window->FormStyle(), TFormStyle::MDIChild);
  EXPECT_FALSE(window->View().HasLayers());
  // A window without a set: no measuring.
  EXPECT_FALSE(window->Dlugosc->Enabled());
  EXPECT_FALSE(window->Powierzchnia->Enabled());
  Open(*window);
  std::string description;
  store->GetBaseNames("Przyklad", description);
  ASSERT_FALSE(description.empty());
  EXPECT_EQ(window->Caption(), description);
  TTvView& view = window->View();
  EXPECT_EQ(view.Baza(), "Przyklad");
  EXPECT_TRUE(view.HasLayers());
  EXPECT_EQ(TvViewCfg().LastBase, "Przyklad");
  EXPECT_EQ(view.Parent(), window->Box);
  EXPECT_EQ(window->ActiveControl(), &view);
  EXPECT_TRUE(errors.empty()) << errors.front();

  // The set drawn by the redraw thread: the image is not all background.
  view.WaitForRedraw(false);
  TBitmap& image = *view.BackBitmap();
  const std::uint32_t background = image.Pixel(0, 0);
  int drawn = 0;
  for (int y = 0; y < image.Height(); y += 2)
    for (int x = 0; x < image.Width(); x += 2) drawn += image.Pixel(x, y) != background;
  EXPECT_GT(drawn, 50);
}

// The window's menus stand on the frame's bar between "&Baza" and
// "&Pomoc" while it is active, and leave with it.
TEST_F(MDIChildTest, MenusMergeIntoTheFramesBar) {
  std::vector<std::string> bar;
  for (TMenuItem* item : frame->MainMenu->ShownItems())
    if (item->Visible()) bar.push_back(item->Caption());
  EXPECT_EQ(bar, (std::vector<std::string>{"&Baza", "&Warstwy", "&Skala", "Pom&iary", "&Mapa", "&Pomoc"}));
  window.reset();
  Application().ProcessMessages();
  bar.clear();
  for (TMenuItem* item : frame->MainMenu->ShownItems())
    if (item->Visible()) bar.push_back(item->Caption());
  EXPECT_EQ(bar, (std::vector<std::string>{"&Baza", "&Pomoc"}));
}

TEST(MenuAccelerators, CaptionsGiveTheirLetterAndClashesAreFound) {
  const struct {
    const char* caption;
    const char* key;
  } cases[] = {{"&Zapisz", "z"}, {"Wskaż czo&łówkę", "ł"}, {"Li&nia ciągła", "n"},
               {"A && B", ""},   {"A && &B", "b"},         {"Bez skrótu", ""}};
  for (const auto& c : cases) EXPECT_EQ(Accelerator(c.caption), c.key) << c.caption;
  TMenuItem menu;
  menu.Add("&Linia");
  TMenuItem* sub = menu.Add("&Podmenu");
  sub->Add("&Łuk");
  sub->Add("&Linia");
  sub->Add("Ś&ł");
  std::vector<TMenuItem*> items{menu.Items(0), menu.Items(1)};
  EXPECT_EQ(AcceleratorClashes(items, "Test"), std::vector<std::string>{"Test > &Podmenu: &Łuk / Ś&ł"});
  sub->Add("-");
  sub->Add("Bez litery");
  sub->Add("Ukryta")->SetVisible(false);
  EXPECT_EQ(MissingAccelerators(items, "Test"), std::vector<std::string>{"Test > &Podmenu: Bez litery"});
}

// The frame's bar with the window's menus merged in, every menu below it
// and every pop-up of the window give each item a letter, and a letter of
// its own.
TEST_F(MDIChildTest, EveryMenuHasDistinctAccelerators) {
  EXPECT_EQ(AcceleratorClashes(frame->MainMenu->ShownItems(), "menu bar"), std::vector<std::string>{});
  EXPECT_EQ(MissingAccelerators(frame->MainMenu->ShownItems(), "menu bar"), std::vector<std::string>{});
  for (int i = 0; i < window->ComponentCount(); ++i)
    if (auto* popup = dynamic_cast<TPopupMenu*>(window->Components(i))) {
      std::vector<TMenuItem*> items;
      for (int j = 0; j < popup->Items().Count(); ++j) items.push_back(popup->Items().Items(j));
      EXPECT_EQ(AcceleratorClashes(items, popup->Name()), std::vector<std::string>{});
      EXPECT_EQ(MissingAccelerators(items, popup->Name()), std::vector<std::string>{});
    }
}

// The enabling rules over the active sublayers' kinds and the flags.
TEST_F(MDIChildTest, UpdateMenusFollowsTheActiveSublayersAndTheFlags) {
  Open(*window);
  struct Case {
    const char* name;
    std::uint32_t mask;
    std::uint32_t flags;
    bool editMode;
    std::vector<TMenuItem*> enabled;
  };
  TMDIChild& w = *window;
  const std::vector<TMenuItem*> all = {w.Linia,         w.LiniaCiagla, w.Okrag,  w.Tekst,
                                       w.Symbol,        w.Czolowka,    w.CzolowkaWskaz, w.Dlugosc,
                                       w.Powierzchnia, w.Wyrysy,      w.Usun,   w.Przenies, w.Kopiuj};
  const Case cases[] = {
      // A read-only line sublayer is left out of the mask: the text
      // commands, deleting (outside edit mode every layer may be picked),
      // moving and copying.
      {"read-only line sublayer, writable text sublayer", 1, 1, false,
       {w.Tekst, w.Symbol, w.Czolowka, w.CzolowkaWskaz, w.Dlugosc, w.Powierzchnia, w.Usun, w.Przenies, w.Kopiuj}},
      {"writable line sublayer", 2, 1, false,
       {w.Linia, w.LiniaCiagla, w.Okrag, w.Dlugosc, w.Powierzchnia, w.Usun, w.Przenies, w.Kopiuj}},
      {"edit mode without an active sublayer", 0, 1, true, {w.Dlugosc, w.Powierzchnia}},
      {"no layers", 0, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->ToggleActFlag(c.editMode);
    window->UpdateMenus(c.mask, c.flags);
    for (TMenuItem* item : all) {
      const bool expected =
          std::find(c.enabled.begin(), c.enabled.end(), item) != c.enabled.end() &&
          (item != w.Powierzchnia || DocumentCommandReady(TDocCommand::Powierzchnia)) &&
          (item != w.Dlugosc || DocumentCommandReady(TDocCommand::Dlugosc));
      EXPECT_EQ(item->Enabled(), expected) << item->Caption();
    }
  }
}

// The block state from the frame's block source: the block items follow
// it, and members of this view's block enable editing whatever the
// sublayers say (while editing itself still waits for its view command).
TEST_F(MDIChildTest, UpdateEditMenuFollowsTheBlockState) {
  struct FakeBlocks : TFrameBlocksI {
    std::int32_t State = 0;
    std::int32_t StateCode(TTvView*) override { return State; }
  } blocks;
  SetFrameBlocks(&blocks);
  const bool ready = DocumentCommandReady(TDocCommand::Bloki);
  const struct {
    std::int32_t state;
    bool allowed;
    bool add, addActive, remove;
  } cases[] = {{0, true, false, false, false},
               {1, false, false, true, false},
               {1, true, true, true, false},
               {3, true, true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    window->UpdateEditMenu(c.state, c.allowed);
    EXPECT_EQ(window->BlokDodaj->Enabled(), c.add && ready);
    EXPECT_EQ(window->BlokDodajAktywny->Enabled(), c.addActive && ready);
    EXPECT_EQ(window->BlokUsun->Enabled(), c.remove && ready);
    EXPECT_EQ(window->BlokPolacz->Enabled(), c.remove && ready);
  }
  SetFrameBlocks(nullptr);
}

// The undo button's hint names the operation undo would revert; after
// undoing everything it reads "Cofnij " and the button is off. "&Cofnij"
// and "&Ponów" of "&Edycja " step once each and draw the whole map anew.
TEST_F(MDIChildTest, UndoRedoHintsAndTheEditMenu) {
  Open(*window);
  TTvView& view = window->View();
  TWarstwa* layer = FindLayer(*view.Root(), "DZIALKI");
  ASSERT_NE(layer, nullptr);
  auto* sublayer = dynamic_cast<TPodwarstwaLiniowa*>(layer->Sublayer(0));
  ASSERT_NE(sublayer, nullptr);
  view.SetActivePodwarstwa(sublayer);
  // The frame's notification enables the drawing items.
  Application().ProcessMessages();
  window->UpdateUndoRedo(*frame->UndoSB, *frame->RedoSB);
  EXPECT_FALSE(frame->UndoSB->Enabled());
  EXPECT_FALSE(window->Cofnij->Enabled());

  window->Linia->Click();
  auto* tool = dynamic_cast<TNewGraphObjKrzyz*>(view.Krzyz());
  ASSERT_NE(tool, nullptr);
  auto* line = dynamic_cast<TLiniaSpecjalna*>(tool->Template());
  ASSERT_NE(line, nullptr);
  line->SetPoint1(TPointRec{5601300.0, 5823600.0, 0});
  line->SetPoint2(TPointRec{5601310.0, 5823620.0, 0});
  view.Krzyz()->Fire(true, TRealPoint{});
  view.ResetKrzyz();
  window->UpdateUndoRedo(*frame->UndoSB, *frame->RedoSB);
  EXPECT_EQ(frame->UndoSB->Hint(), "Cofnij Dodanie");
  EXPECT_TRUE(frame->UndoSB->Enabled());
  EXPECT_TRUE(window->Cofnij->Enabled());
  EXPECT_FALSE(window->Ponow->Enabled());

  const int objects = sublayer->Objects()->Count();
  view.WaitForRedraw(false);
  int redraws = view.FullRedraws();
  window->Cofnij->Click();
  EXPECT_EQ(view.FullRedraws(), redraws + 1);
  EXPECT_EQ(sublayer->Objects()->Count(), objects - 1);
  window->UpdateUndoRedo(*frame->UndoSB, *frame->RedoSB);
  EXPECT_EQ(frame->UndoSB->Hint(), "Cofnij ");
  EXPECT_FALSE(frame->UndoSB->Enabled());
  EXPECT_EQ(frame->RedoSB->Hint(), "Ponów Dodanie");
  EXPECT_TRUE(window->Ponow->Enabled());
  EXPECT_EQ(window->Cofnij->Caption(), "&Cofnij");

  view.WaitForRedraw(false);
  redraws = view.FullRedraws();
  window->Ponow->Click();
  EXPECT_EQ(view.FullRedraws(), redraws + 1);
  EXPECT_EQ(sublayer->Objects()->Count(), objects);
}

// A command installs its tool with its prompt, holds the frame's button
// down while the tool runs and lets it up when the tool ends; the mode
// commands switch the frame's mode glyph.
TEST_F(MDIChildTest, CommandsBindTheFramesButtonsToTheirTools) {
  Open(*window);
  TTvView& view = window->View();
  auto* lines = dynamic_cast<TPodwarstwaLiniowa*>(FindLayer(*view.Root(), "DZIALKI")->Sublayer(0));
  auto* texts = dynamic_cast<TPodwarstwaTextowa*>(FindLayer(*view.Root(), "NUMERY")->Sublayer(0));
  ASSERT_NE(lines, nullptr);
  ASSERT_NE(texts, nullptr);
  view.SetActivePodwarstwa(lines);
  view.SetActivePodwarstwa(texts);
  Application().ProcessMessages();
  EXPECT_TRUE(window->Linia->Enabled());
  EXPECT_TRUE(window->Tekst->Enabled());
  struct Case {
    TMenuItem* item;
    TToolbarButton* button;
    std::function<bool(TKrzyz*)> isTool;
  };
  const auto nested = [](auto* sample) {
    using T = std::remove_pointer_t<decltype(sample)>;
    return [](TKrzyz* tool) {
      return dynamic_cast<T*>(tool) != nullptr || (tool != nullptr && dynamic_cast<T*>(tool->Nested.get()) != nullptr);
    };
  };
  const Case cases[] = {
      {window->Linia, frame->AddLineB, nested(static_cast<TNewGraphObjKrzyz*>(nullptr))},
      {window->LiniaCiagla, frame->AddLineSB, nested(static_cast<TNewGraphObjKrzyz*>(nullptr))},
      {window->Okrag, frame->Circle, nested(static_cast<TNewGraphObjKrzyz*>(nullptr))},
      {window->Tekst, frame->Newtext, nested(static_cast<TNewGraphObjKrzyz*>(nullptr))},
      {window->Symbol, frame->NewSymbol, nested(static_cast<TNewGraphObjKrzyz*>(nullptr))},
      {window->Generator, frame->GeneratorSB, nested(static_cast<TGeneratorKrzyz*>(nullptr))},
      {window->Czolowka, frame->CzolowkaSB, nested(static_cast<TKrzyz*>(nullptr))},
      {window->CzolowkaWskaz, frame->CzolowkaSB, nested(static_cast<TKrzyz*>(nullptr))},
      {window->PowiekszObszar, frame->ZoomRect, nested(static_cast<THintKrzyz*>(nullptr))},
      {window->Przesun, frame->ZoomMove, nested(static_cast<THintKrzyz*>(nullptr))},
      {window->Dlugosc, frame->LengthPom, nested(static_cast<TLengthKrzyz*>(nullptr))},
      {window->Odleglosc, frame->DistPom, nested(static_cast<TDistanceKrzyz*>(nullptr))},
      {window->Powierzchnia, frame->AreaPom, nested(static_cast<TAreaKrzyz*>(nullptr))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item->Caption());
    c.button->SetEnabled(true);
    c.item->Click();
    EXPECT_TRUE(c.isTool(view.Krzyz()));
    EXPECT_TRUE(c.button->Down());
    // Escape, then the idle tool: the button comes up.
    view.ResetKrzyz();
    EXPECT_FALSE(c.button->Down());
  }
  // The frame's generator button runs the generator command of the window.
  frame->GeneratorSB->SetEnabled(true);
  frame->GeneratorSB->Click();
  EXPECT_NE(dynamic_cast<TGeneratorKrzyz*>(view.Krzyz()), nullptr);
  EXPECT_TRUE(frame->GeneratorSB->Down());
  view.ResetKrzyz();
  EXPECT_FALSE(frame->GeneratorSB->Down());
  // "Punkt" starts the point entry, without a button of its own.
  window->Punkt->Click();
  auto* point = dynamic_cast<TLWskPunktKrzyz*>(view.Krzyz());
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->Hint(), "Wprowadź punkt");
  EXPECT_EQ(point->Button, nullptr);
  view.ResetKrzyz();
  // The prompts of the two czołówka commands and the glyph of the mode.
  window->CzolowkaWskaz->Click();
  EXPECT_EQ(frame->ModeGlyph(*frame->CzolowkaSB), frame->ModeGlyph(*frame->CzolowkaSB) / 16 * 16 + 1);
  EXPECT_EQ(TMDIChild::CheckedItemIndex(*window->czolowkaPopUp), 1);
  auto* pick = dynamic_cast<THintKrzyz*>(view.Krzyz());
  ASSERT_NE(pick, nullptr);
  EXPECT_EQ(pick->Hint(), "Wskaż czołówkę");
  view.ResetKrzyz();
  window->Czolowka->Click();
  EXPECT_EQ(TMDIChild::CheckedItemIndex(*window->czolowkaPopUp), 0);
  view.ResetKrzyz();
}

// The element editing items start their view's pointing tools, each bound
// to its button on the frame; the move without an active sublayer is
// refused and leaves its button up.
TEST_F(MDIChildTest, EditingItemsStartTheirToolsWithTheirButtons) {
  Open(*window);
  TTvView& view = window->View();
  frame->MoveObj->SetDown(true);
  window->MoveClick();  // as the frame's button does; the item is off
  EXPECT_FALSE(frame->MoveObj->Down());
  EXPECT_EQ(view.Krzyz()->Nested, nullptr);

  view.SetActivePodwarstwa(dynamic_cast<TPodwarstwaLiniowa*>(FindLayer(*view.Root(), "DZIALKI")->Sublayer(0)));
  Application().ProcessMessages();
  const struct {
    TMenuItem* item;
    const char* hint;
    TToolbarButton* button;
  } cases[] = {
      {window->Informacja, "Wskaż element o którym zostanie wyświetlona informacja", frame->InfoSB},
      {window->Usun, "Wskaż element który ma zostać usuniety", frame->DelSB},
      {window->UsunObszar, "Wskaż obszar który ma zostać usuniety", frame->DelRectSB},
      {window->ModyfikacjaParametrow, "Wskaż element do edycji", frame->ModifyParams},
      {window->ModyfikacjaPozycji, "Wskaż element do edycji", frame->ModifyPosition},
      {window->Przenies, "Wskaż element który ma zostać przeniesiony na warstwę aktywną", frame->MoveObj},
      {window->Kopiuj, "Wskaż element który ma zostać skopiowany na warstwę aktywną", frame->CopySB},
      {window->Powiel, "Wskaż element który ma zostać skopiowany na warstwę aktywną", frame->CopySB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item->Caption());
    c.item->Click();
    auto* tool = dynamic_cast<THintKrzyz*>(view.Krzyz());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->Hint(), c.hint);
    EXPECT_EQ(tool->Button, c.button);
    view.ResetKrzyz();
  }
}

// The commands have their view operations; printing follows the printing
// right, and "W&skazany obszar" starts the print-area tool on the frame's
// printing button.
TEST_F(MDIChildTest, CommandsHaveTheirViewOperationsAndPrintingFollowsItsRight) {
  Open(*window);
  window->UpdateMenus(3, 1);
  EXPECT_FALSE(window->Wyrysy->Enabled());
  window->UpdateMenus(3, 3);
  window->UpdateEditMenu(3, true);
  ASSERT_TRUE(window->Wyrysy->Enabled());
  window->Wyrysy->Items(0)->Click();
  auto* tool = dynamic_cast<TPrintWskKrzyz*>(window->View().Krzyz());
  ASSERT_NE(tool, nullptr);
  EXPECT_NE(tool->PrintDlg(), nullptr);
  EXPECT_EQ(tool->Button, frame->PrintSB);
  window->View().ResetKrzyz();
  // The layer panel, the element editing and block commands, the generator,
  // the point entry and measuring have their operations.
  for (TMenuItem* item : {window->Eksplorator, window->Informacja, window->Usun, window->UsunObszar,
                          window->ModyfikacjaParametrow, window->ModyfikacjaPozycji, window->ModyfikacjaWezla,
                          window->Przenies, window->Kopiuj, window->Powiel, window->Generator, window->Punkt,
                          window->Dlugosc, window->Odleglosc, window->Powierzchnia, window->BlokDodaj,
                          window->BlokUsun, window->BlokPolacz, window->BlokTopologia})
    EXPECT_TRUE(item->Enabled()) << item->Caption();
}

// The block items start their view's tools bound to the frame's buttons,
// the drop-down ones setting their mode in the pop-up and on the button;
// the commands that work at once leave their button up.
TEST_F(MDIChildTest, BlockItemsStartTheirToolsWithTheirButtonsAndModes) {
  Open(*window);
  TTvView& view = window->View();
  auto* parcels = dynamic_cast<TPodwarstwaLiniowa*>(FindLayer(*view.Root(), "DZIALKI")->Sublayer(0));
  ASSERT_NE(parcels, nullptr);
  view.SetActivePodwarstwa(parcels);
  // A block with a member: the removing items come on too.
  BlockManager().NewBlock("", &view);
  BlockManager().AddToActiveBlock(parcels->GetObjectAt(0), parcels);
  Refresh();
  Application().ProcessMessages();
  TMenuItem& closed = *window->BlokDodajZamkniety;
  const struct {
    TMenuItem* item;
    const char* hint;
    TToolbarButton* button;
    TPopupMenu* popup;
    int mode;
  } cases[] = {
      {window->BlokDodaj, "Wskaż element który zostanie dodany do bloku", frame->AddBlockSB, nullptr, 0},
      {window->BlokDodajObszar, "Wskaż obszar", frame->AddAreaBlockSB, window->BlockAddPopUp, 0},
      {closed.Items(0), "Wskaż wnętrze obszaru zamkniętego który zostanie dodany do bloku", frame->AddAreaBlockSB,
       window->BlockAddPopUp, 2},
      {closed.Items(2), "Wskaż wnętrze obszaru zamkniętego który zostanie dodany do bloku", frame->AddAreaBlockSB,
       window->BlockAddPopUp, 4},
      {window->BlokUsun, "Wskaż element który zostanie usunięty z bloku", frame->DelBlockSB, nullptr, 0},
      {window->BlokUsunObszar, "Wskaż obszar", frame->DelAreaBlockSB, window->BlockDelPopUp, 0},
      {window->BlokUsunZamkniety, "Wskaż wnętrze obszaru zamkniętego który zostanie usunięty z bloku",
       frame->DelAreaBlockSB, window->BlockDelPopUp, 2},
      {window->BlokPunkt, "Wskaż punkt charakterystyczny bloku", frame->BlockOriginSB, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item->Caption());
    c.item->Click();
    auto* tool = dynamic_cast<THintKrzyz*>(view.Krzyz());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->Hint(), c.hint);
    EXPECT_EQ(tool->Button, c.button);
    if (c.popup != nullptr) {
      EXPECT_EQ(TMDIChild::CheckedItemIndex(*c.popup), c.mode);
    }
    view.ResetKrzyz();
  }
  // The frame's drop-down button runs the mode chosen last.
  frame->DelAreaBlockSB->Click();
  auto* tool = dynamic_cast<THintKrzyz*>(view.Krzyz());
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->Hint(), "Wskaż wnętrze obszaru zamkniętego który zostanie usunięty z bloku");
  view.ResetKrzyz();

  frame->AddAreaBlockSB->SetDown(true);
  window->BlokDodajAktywny->Click();
  EXPECT_FALSE(frame->AddAreaBlockSB->Down());
  EXPECT_EQ(TMDIChild::CheckedItemIndex(*window->BlockAddPopUp), 1);
  EXPECT_EQ(frame->AddAreaBlockSB->Hint().substr(0, frame->AddAreaBlockSB->Hint().find('|')),
            "Dodaj aktywny obiekt do bloku");
}

// Two windows with different copy modes: activating one sets the frame's
// copy glyph and hint from it; the deactivated window's tool button comes
// up; the toolbar items of the window and the frame's toolbar menu follow
// each other both ways.
TEST_F(MDIChildTest, ActivationCarriesTheModesAndTheToolButtons) {
  Open(*window);
  second = NewWindow();
  Open(*second);
  window->CopyPopup->Items().Items(0)->SetChecked(true);   // "&Kopiuj"
  second->CopyPopup->Items().Items(1)->SetChecked(true);   // "&Powiel"
  TTvView& first = window->View();
  first.SetActivePodwarstwa(dynamic_cast<TPodwarstwaLiniowa*>(FindLayer(*first.Root(), "DZIALKI")->Sublayer(0)));
  Application().ProcessMessages();
  // The notification enabled the items for the active window: the first.
  window->UpdateMenus(2, 1);
  window->MDIActivated(second.get(), window.get());
  second->MDIActivated(second.get(), window.get());
  EXPECT_EQ(frame->CopySB->Hint(), TMainFormImp::DropDownButtonHint("Kopiuj elementy na warstwę aktywną bez zmiany położenia"));
  const int copyGlyph = frame->ModeGlyph(*frame->CopySB);
  window->Linia->Click();
  EXPECT_TRUE(frame->AddLineB->Down());

  // The second window activated: its mode, and the first's button up.
  window->MDIActivated(window.get(), second.get());
  second->MDIActivated(window.get(), second.get());
  EXPECT_FALSE(frame->AddLineB->Down());
  EXPECT_EQ(frame->ModeGlyph(*frame->CopySB), copyGlyph + 1);
  EXPECT_EQ(frame->CopySB->Hint(), TMainFormImp::DropDownButtonHint("Kopiuj elementy na warstwę aktywną w nowe miejsce"));
  // Back: the first window's tool button is pressed again.
  window->MDIActivated(second.get(), window.get());
  EXPECT_TRUE(frame->AddLineB->Down());
  EXPECT_EQ(frame->ModeGlyph(*frame->CopySB), copyGlyph);
  first.ResetKrzyz();

  // The window's toolbar item hides the frame's toolbar and unticks the
  // frame's menu; the frame's side reaches the window's item.
  ASSERT_TRUE(frame->ZoomToolbar->Visible() || !frame->ZoomToolbar->Visible());
  const bool shown = window->ShowZoomToolbar->Checked();
  window->ShowZoomToolbar->Click();
  EXPECT_EQ(window->ShowZoomToolbar->Checked(), !shown);
  EXPECT_EQ(frame->ZoomToolbar->Visible(), !shown);
  EXPECT_TRUE(window->SyncToolbarChecks(*frame->DigitizerToolbar, true));
  EXPECT_TRUE(window->PokalistwDigitizer1->Checked());
  EXPECT_FALSE(window->SyncToolbarChecks(*frame->DigitizerToolbar, false));
  EXPECT_FALSE(window->PokalistwDigitizer1->Checked());
}

// The pop-ups: the first checked item, none, and the area mode.
TEST_F(MDIChildTest, ModePopups) {
  EXPECT_EQ(TMDIChild::CheckedItemIndex(*window->CopyPopup), 1);
  EXPECT_EQ(TMDIChild::CheckedItemIndex(*window->PrintPopup), 0);
  window->PrintPopup->Items().Items(0)->SetChecked(false);
  EXPECT_EQ(TMDIChild::CheckedItemIndex(*window->PrintPopup), -1);
  const struct {
    int checked;
    int mode;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {-1, 2}};
  for (const auto& c : cases) {
    for (int i = 0; i < 3; ++i) window->PowierzchniaPop->Items().Items(i)->SetChecked(i == c.checked);
    EXPECT_EQ(window->GetAreaMeasureMode(), c.mode) << c.checked;
  }
}

// F12 waits for a running redraw to end without stopping it; without one
// it returns at once.
TEST_F(MDIChildTest, F12WaitsForTheRedrawWithoutStoppingIt) {
  Open(*window);
  TTvView& view = window->View();
  view.WaitForRedraw(false);
  const int redraws = view.RedrawCount();
  window->WaitRedraw->Click();
  EXPECT_EQ(view.RedrawCount(), redraws);
  view.StartRedraw();
  window->WaitRedraw->Click();
  EXPECT_FALSE(view.WaitForRedraw(false));
  EXPECT_EQ(window->WaitRedraw->ShortCut(), VK_F12);
  EXPECT_FALSE(window->WaitRedraw->Visible());
  // The image was finished: not all background.
  TBitmap& image = *view.BackBitmap();
  const std::uint32_t background = image.Pixel(0, 0);
  int drawn = 0;
  for (int y = 0; y < image.Height(); y += 2)
    for (int x = 0; x < image.Width(); x += 2) drawn += image.Pixel(x, y) != background;
  EXPECT_GT(drawn, 50);
}

// "Test konwersji" shows the conversion window.
TEST_F(MDIChildTest, TestKonwersjiOpensTheConversionWindow) {
  TScriptedResponder responder(Fail);
  bool shown = false;
  responder.AnswerForm(
      [&](TForm& form) {
        shown = dynamic_cast<TConvDialog*>(&form) != nullptr;
        form.SetModalResult(mrCancel);
      },
      "Konwersja");
  window->TestKonwersji->Click();
  EXPECT_TRUE(shown);
  EXPECT_EQ(responder.Pending(), 0);
}

// "&Ustawienia" shows the view's own display settings, and Anuluj there
// changes nothing.
TEST_F(MDIChildTest, UstawieniaShowsTheViewSettings) {
  Open(*window);
  window->UpdateMenus(3, 3);
  EXPECT_TRUE(window->Ustawienia->Enabled());
  TScriptedResponder responder(Fail);
  bool shown = false;
  responder.AnswerForm(
      [&](TForm& form) {
        shown = dynamic_cast<TConfigDialog*>(&form) != nullptr;
        form.SetModalResult(mrCancel);
      },
      "Ustawienia");
  window->Ustawienia->Click();
  EXPECT_TRUE(shown);
  EXPECT_EQ(responder.Pending(), 0);
}

// Closing asks about every changed layer: "Anuluj" keeps the window and
// the change, "Nie" closes without saving, "Tak" saves and closes; nothing
// changed, no question.
TEST_F(MDIChildTest, ClosingAsksWhetherToSaveEveryChangedLayer) {
  struct Case {
    const char* name;
    bool changed;
    std::vector<platform::TButton* TYesNoAll::*> answers;
    bool closes;
    bool saved;
  };
  const Case cases[] = {
      {"Anuluj", true, {&TYesNoAll::CancelBtn}, false, false},
      {"Nie", true, {&TYesNoAll::NoBtn}, true, false},
      {"Tak", true, {&TYesNoAll::YesBtn}, true, true},
      {"nothing changed", false, {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window = NewWindow();
    Open(*window);
    TWarstwa* layer = FindLayer(*window->View().Root(), "");
    ASSERT_NE(layer, nullptr);
    TPodwarstwa* sublayer = layer->Sublayer(0);
    if (c.changed) sublayer->SetFlag(kNodeChanged);
    TScriptedResponder responder(Fail);
    std::vector<std::string> asked;
    for (auto button : c.answers)
      responder.AnswerForm(
          [button, &asked](TForm& form) {
            auto& query = dynamic_cast<TYesNoAll&>(form);
            asked.push_back(query.Komunikat->Caption());
            (query.*button)->Click();
          },
          "Potwierdź");
    window->Close();
    Application().ProcessMessages();
    EXPECT_EQ(responder.Pending(), 0);
    EXPECT_EQ(asked, std::vector<std::string>(c.answers.size(),
                                              "Warstwa " + layer->Name + " została zmieniona. Zachować?"));
    EXPECT_EQ(window->Visible(), !c.closes);
    EXPECT_EQ(sublayer->IsChanged(), c.changed && !c.saved && !c.closes ? true : (c.changed && !c.saved));
    sublayer->ClearFlag(kNodeChanged);
  }
}

// Closing the last document window leaves the frame as it was before one
// opened: the print button and "Ustal warstwę" disabled, no point or hint
// in the status line.
TEST_F(MDIChildTest, ClosingTheLastWindowDisablesItsButtonsAndClearsTheStatusLine) {
  Open(*window);
  Refresh();
  ASSERT_TRUE(frame->PrintSB->Enabled());
  ASSERT_TRUE(frame->FindWarstwaSB->Enabled());
  frame->StatusBar->SetPanelText(1, " 5601200.00 , 5823500.00 ");
  Application().SetHint("Wskaż element do edycji");
  window->Close();
  Application().ProcessMessages();
  ASSERT_FALSE(window->Visible());
  Refresh();
  EXPECT_FALSE(frame->PrintSB->Enabled());
  EXPECT_FALSE(frame->FindWarstwaSB->Enabled());
  EXPECT_FALSE(frame->InfoSB->Enabled());
  EXPECT_EQ(frame->StatusBar->PanelText(1), "");
  EXPECT_EQ(frame->StatusBar->PanelText(0), "");
}

// "Ustal warstwę" (F5) and "Aktywuj warstwę" start their pointing tools
// with the frame's button down and a hint saying what to point at; Escape
// ends them and the hint goes.
TEST_F(MDIChildTest, FindingAndActivatingALayerPointWithAHint) {
  Open(*window);
  TTvView& view = window->View();
  const std::string idle = view.Hint();
  const struct {
    TMenuItem* TMDIChild::*item;
    const char* hint;
  } cases[] = {{&TMDIChild::UstalWarstwe, "Wskaż element, którego warstwa ma zostać pokazana w eksploratorze"},
               {&TMDIChild::AktywujWarstwe, "Wskaż element, którego podwarstwa ma zostać aktywna"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hint);
    (window.get()->*c.item)->Click();
    Application().ProcessMessages();
    ASSERT_NE(view.Krzyz(), nullptr);
    EXPECT_EQ(view.Hint(), c.hint);
    EXPECT_TRUE(frame->FindWarstwaSB->Down());
    view.ResetKrzyz();
    Application().ProcessMessages();
    EXPECT_EQ(view.Hint(), idle);
    EXPECT_FALSE(frame->FindWarstwaSB->Down());
  }
}

// The view's zoom items: the whole set, the previous window, the tools.
TEST_F(MDIChildTest, ZoomItemsFitGoBackAndStartTheirTools) {
  Open(*window);
  TTvView& view = window->View();
  const auto current = [&] {
    const TWindowDim& d = *view.Dims();
    return RealRect(d.X1, d.Y1, d.X2, d.Y2);
  };
  EXPECT_NE(view.State & TTvView::kFitted, 0);
  const TRealRect fitted = current();
  view.Zoom(0.5);
  const TRealRect zoomed = current();
  window->Poprzedni->Click();
  EXPECT_EQ(current(), fitted);
  window->Poprzedni->Click();
  EXPECT_EQ(current(), zoomed);
  window->Calosc->Click();
  EXPECT_EQ(current(), fitted);
  const double width = std::abs(fitted.Right - fitted.Left);
  window->Pomniejsz->Click();
  EXPECT_NEAR(std::abs(current().Right - current().Left), width * 1.6, width * 1e-9);
  window->Powieksz->Click();
  EXPECT_NEAR(std::abs(current().Right - current().Left), width, width * 1e-9);
  const struct {
    TMenuItem* item;
    std::string hint;
  } cases[] = {{window->PowiekszObszar, "POWIĘKSZENIE OKNA"},
               {window->Zbliz, "POWIĘKSZENIE OKNA (celownik)"},
               {window->Oddal, "ZMNIEJSZENIE OKNA"},
               {window->Przesun, "PRZESUNIĘCIE OKNA"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item->Caption());
    c.item->Click();
    auto* tool = dynamic_cast<THintKrzyz*>(view.Krzyz()->Nested.get());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->Hint(), c.hint);
    view.CancelKrzyz();
    EXPECT_EQ(view.Krzyz()->Nested, nullptr);
  }
  // The idle tool's right-click menu holds the zoom commands.
  EXPECT_EQ(window->SkalaPopUp(), window->SkalaPopUpMenu);
  EXPECT_EQ(Captions(window->SkalaPopUpMenu->Items()),
            (std::vector<std::string>{"Powiększ &obszar", "&Całość", "&Poprzedni", "Prze&suń", "&Zbliż", "O&ddal"}));
}

// The view has the focus: Escape reaches its tool.
TEST_F(MDIChildTest, KeysReachTheView) {
  Open(*window);
  int escapes = 0;
  window->View().SetKrzyz(std::make_unique<EscapeCounter>(escapes));
  EXPECT_EQ(window->ActiveControl(), &window->View());
  window->ActiveControl()->SendKey(VK_ESCAPE);
  window->ActiveControl()->SendKey(VK_ESCAPE);
  EXPECT_EQ(escapes, 2);
  EXPECT_TRUE(window->Visible());
  window->View().ResetKrzyz();
}

// "&Skręcenie": OK turns the view to the typed angle (grads: 100 is a
// quarter turn) and the item shows it; 0 brings the map north up about the
// same centre; "Anuluj" changes nothing; "Wskaż" (result 18) starts the
// rotation tool, whose line turns the view once and renames the item.
TEST_F(MDIChildTest, SkrecenieTurnsTheViewByTheDialog) {
  TTvView& view = window->View();
  ASSERT_TRUE(view.ApplyWindow(RealRect(1000.0, 2000.0, 1200.0, 2300.0)));
  TMenuItem* item = window->Skrecenie;
  EXPECT_EQ(item->Caption(), "&Skręcenie");
  const auto typeAndPress = [](const std::string& Text, int Button) {
    return [Text, Button](TForm& form) {
      auto& d = dynamic_cast<TSkrecenieD&>(form);
      d.Edit1->SetText(Text);
      (Button == 0 ? d.x2 : Button == 1 ? d.x3 : d.x4)->Click();
    };
  };
  const struct {
    const char* name;
    double fullAngle;
    const char* typed;
    int button;
    double rotation;
    const char* caption;
  } cases[] = {
      {"degrees", 360.0, "90", 0, std::numbers::pi / 2.0, "&Skręcenie  90"},
      {"cancelled", 360.0, "10", 1, std::numbers::pi / 2.0, "&Skręcenie  90"},
      {"grads", 400.0, "100", 0, std::numbers::pi / 2.0, "&Skręcenie  100"},
      {"north up", 360.0, "0", 0, 0.0, "&Skręcenie  0"},
  };
  const double centreX = (view.Dims()->X1 + view.Dims()->X2) / 2.0;
  const double centreY = (view.Dims()->Y1 + view.Dims()->Y2) / 2.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KrzyzConf().FullAngle = c.fullAngle;
    TScriptedResponder responder(Fail);
    responder.AnswerForm(typeAndPress(c.typed, c.button), "Podaj skręcenie");
    item->Click();
    EXPECT_NEAR(view.GetRotation(), c.rotation, 1e-12);
    EXPECT_EQ(item->Caption(), c.caption);
    EXPECT_EQ(responder.Pending(), 0);
  }
  EXPECT_NEAR((view.Dims()->X1 + view.Dims()->X2) / 2.0, centreX, 1e-6);
  EXPECT_NEAR((view.Dims()->Y1 + view.Dims()->Y2) / 2.0, centreY, 1e-6);

  KrzyzConf().FullAngle = 360.0;
  const struct {
    const char* name;
    TRealPoint from, to;
    double rotation;
    const char* caption;
  } drawn[] = {
      {"west to east", RealPoint(1100.0, 2100.0), RealPoint(1100.0, 2200.0), 3.0 * std::numbers::pi / 2.0, "&Skręcenie  270"},
      {"north to south", RealPoint(1150.0, 2150.0), RealPoint(1050.0, 2150.0), std::numbers::pi, "&Skręcenie  180"},
  };
  for (const auto& d : drawn) {
    SCOPED_TRACE(d.name);
    view.SetRotation(0.0);
    {
      TScriptedResponder responder(Fail);
      responder.AnswerForm(typeAndPress("45", 2), "Podaj skręcenie");
      item->Click();
    }
    EXPECT_EQ(view.GetRotation(), 0.0);
    ASSERT_NE(dynamic_cast<TLWskLineKrzyz*>(view.Krzyz()), nullptr);
    view.SetExternalPointer(true);
    for (const TRealPoint& p : {d.from, d.to}) {
      view.HandleExternalPointer({0, TTvView::TExternalPointerEvent::kMoved, p});
      view.HandleExternalPointer({1, TTvView::TExternalPointerEvent::kButton, p});
    }
    view.SetExternalPointer(false);
    EXPECT_NEAR(view.GetRotation(), d.rotation, 1e-12);
    EXPECT_EQ(item->Caption(), d.caption);
    // One rotation: the tool has ended.
    EXPECT_EQ(dynamic_cast<TLWskLineKrzyz*>(view.Krzyz()), nullptr);
  }
}

// --- Damaged and missing layer files ------------------------------------------

namespace damaged {

namespace fs = std::filesystem;
using namespace platform;

// Answers every message box with OK and keeps its text, and goes on past the
// question about a layer whose header is refused ("Tak": without it).
class Answers : public TScriptedResponder {
public:
  using TScriptedResponder::TScriptedResponder;
  std::optional<TAnswer> Take(TModalKind Kind, const std::string& Caption, const std::string& Text) override {
    if (Kind == TModalKind::MessageBox) {
      Boxes.push_back({Caption, Text});
      return TAnswer{TAnswer::Kind::MessageBox, IDOK, {}, {}, {}, {}};
    }
    if (Kind == TModalKind::Form && Caption == "Potwierdź") {
      ++Questions;
      return TAnswer{TAnswer::Kind::Form, mrYes, {}, {}, {}, {}};
    }
    return TScriptedResponder::Take(Kind, Caption, Text);
  }
  std::vector<std::pair<std::string, std::string>> Boxes;
  int Questions = 0;
};

struct TOpened {
  std::map<std::string, int> objects;
  TRealRect extent{};
  std::vector<std::string> problems;
};

int ObjectsOf(TWarstwa& Layer) {
  int n = 0;
  for (int i = 0; i < Layer.GetCount(); ++i)
    if (TPodwarstwa* s = Layer.Sublayer(i); s->Objects() != nullptr) n += s->Objects()->Count();
  return n;
}

void Collect(TGrupaWarstw& Group, std::map<std::string, int>& Objects) {
  for (int i = 0; i < Group.GetCount(); ++i) {
    if (auto* layer = dynamic_cast<TWarstwa*>(Group.GetItem(i)))
      Objects[layer->Name] = ObjectsOf(*layer);
    else if (auto* group = dynamic_cast<TGrupaWarstw*>(Group.GetItem(i)))
      Collect(*group, Objects);
  }
}

bool Within(const TRealRect& Inner, const TRealRect& Outer) {
  const auto lo = [](double a, double b) { return std::min(a, b); };
  const auto hi = [](double a, double b) { return std::max(a, b); };
  return lo(Inner.Left, Inner.Right) >= lo(Outer.Left, Outer.Right) &&
         hi(Inner.Left, Inner.Right) <= hi(Outer.Left, Outer.Right) &&
         lo(Inner.Top, Inner.Bottom) >= lo(Outer.Top, Outer.Bottom) &&
         hi(Inner.Top, Inner.Bottom) <= hi(Outer.Top, Outer.Bottom);
}

std::string Bytes(const fs::path& Path) { return ScratchFolder::Get(Path.string()); }
void PutBytes(const fs::path& Path, const std::string& Bytes) {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out << Bytes;
}
void Scramble(const fs::path& Path, std::size_t Offset, std::size_t Count) {
  std::string b = Bytes(Path);
  ASSERT_LE(Offset + Count, b.size());
  std::mt19937 rng(36);
  for (std::size_t i = 0; i < Count; ++i) b[Offset + i] = static_cast<char>(rng() & 0xFF);
  PutBytes(Path, b);
}

const char kDamaged[] = "mapa/ewid/BUDYNKI-.--l";

struct TCase {
  const char* name;
  std::function<void()> damage;
  std::vector<std::string> told;
  std::vector<std::string> missing;
  bool partial = false;
};

class DamagedSetTest : public MDIChildTest {
protected:
  TOpened OpenSet(Answers& answers) {
    window = NewWindow();
    Open(*window);
    TOpened opened;
    Collect(*window->View().Root(), opened.objects);
    opened.extent = window->View().Root()->GetObszar();
    opened.problems = window->LoadProblems();
    EXPECT_EQ(answers.Boxes.size(), opened.problems.empty() ? 0u : 1u);
    return opened;
  }
};

TEST_F(DamagedSetTest, EveryDamagedFileIsToldOnceAndTheOtherLayersAreDrawn) {
  Answers intactAnswers(Fail);
  const TOpened intact = OpenSet(intactAnswers);
  ASSERT_TRUE(intact.problems.empty()) << intact.problems.front();
  ASSERT_EQ(intact.objects.size(), 9u);
  const std::size_t size = fs::file_size(kDamaged);
  const std::string original = Bytes(kDamaged);

  const TCase cases[] = {
      {"cut to half", [&] { fs::resize_file(kDamaged, size / 2); },
       {"Plik mapa/ewid/BUDYNKI-.--l (warstwa BUDYNKI)", "wczytane obiekty: "}, {}, true},
      {"emptied", [&] { fs::resize_file(kDamaged, 0); },
       {"mapa/ewid/BUDYNKI-.--l: Błąd podczas odczytu nagłówka - warstwa pominięta"}, {"BUDYNKI"}},
      {"cut to 100 bytes", [&] { fs::resize_file(kDamaged, 100); },
       {"mapa/ewid/BUDYNKI-.--l: Błędna struktura pliku - warstwa pominięta"}, {"BUDYNKI"}},
      {"300 random bytes in the header", [&] { Scramble(kDamaged, 100, 300); },
       {"mapa/ewid/BUDYNKI-.--l", "warstwa pominięta"}, {"BUDYNKI"}},
      {"2000 random bytes in the middle", [&] { Scramble(kDamaged, size / 2, 2000); },
       {"Plik mapa/ewid/BUDYNKI-.--l (warstwa BUDYNKI)", "pominięte uszkodzone rekordy: "}, {}, true},
      {"a catalogue folder deleted", [&] { fs::remove_all("mapa/sytuacja"); },
       {"Brak katalogu mapa/sytuacja/ (Kat2 \"Sytuacja\"): jego warstwy nie zostały wczytane"},
       {"DROGI", "GRANICE", "OPISY", "SYTUACJA", "UZBROJ"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    window.reset();
    fs::copy("mapa", "mapa.intact", fs::copy_options::recursive);
    c.damage();
    Answers answers(Fail);
    const TOpened damaged = OpenSet(answers);

    ASSERT_EQ(damaged.problems.size(), 1u);
    for (const std::string& part : c.told)
      EXPECT_NE(damaged.problems[0].find(part), std::string::npos) << damaged.problems[0];
    ASSERT_EQ(answers.Boxes.size(), 1u);
    EXPECT_EQ(answers.Boxes[0].first, TMDIChild::kDamageCaption);
    EXPECT_NE(answers.Boxes[0].second.find(damaged.problems[0]), std::string::npos);

    for (const auto& [name, count] : intact.objects) {
      const bool gone = std::find(c.missing.begin(), c.missing.end(), name) != c.missing.end();
      if (gone) {
        EXPECT_EQ(damaged.objects.count(name), 0u) << name;
      } else if (name == "BUDYNKI" && c.partial) {
        ASSERT_EQ(damaged.objects.count(name), 1u);
        EXPECT_GT(damaged.objects.at(name), 0);
        EXPECT_LT(damaged.objects.at(name), count);
      } else {
        EXPECT_EQ(damaged.objects.count(name) ? damaged.objects.at(name) : -1, count) << name;
      }
    }
    EXPECT_TRUE(Within(damaged.extent, intact.extent));
    window->Calosc->Click();
    window->View().WaitForRedraw(false);
    TBitmap& image = *window->View().BackBitmap();
    const std::uint32_t background = image.Pixel(0, 0);
    int drawn = 0;
    for (int y = 0; y < image.Height(); y += 2)
      for (int x = 0; x < image.Width(); x += 2) drawn += image.Pixel(x, y) != background;
    EXPECT_GT(drawn, 50);

    window.reset();
    fs::remove_all("mapa");
    fs::rename("mapa.intact", "mapa");
    ASSERT_EQ(Bytes(kDamaged), original);
  }
}

// A file that the catalogue's masks select but that has not the shape of a
// layer file's name (a note beside the layers) is no damaged layer.
TEST_F(DamagedSetTest, ANoteBesideTheLayersIsNotReported) {
  PutBytes("mapa/ewid/notatki.txt", "Obręb 0012\r\n");
  Answers answers(Fail);
  const TOpened opened = OpenSet(answers);
  EXPECT_TRUE(opened.problems.empty()) << opened.problems.front();
  EXPECT_EQ(opened.objects.size(), 9u);
}

}  // namespace damaged

}  // namespace
