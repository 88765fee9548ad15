// The windows of the text exchange of layers, driven as a user drives them:
// which tree node each choose button takes, OK refused without a sublayer,
// the area choice through the window-coordinates dialog, the options that
// enable and disable one another, the "stan na dzień" date, the layers
// description read at OK, and the keyboard.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/accelerators.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "common/layer_view.h"
#include "controls/edits/numedit.h"
#include "controls/justifypicker.h"
#include "controls/toolbars/toolbarbutton.h"
#include "exchange/multilayer/eidescr.h"
#include "exchange/multilayer/multiexporter.h"
#include "exchange/windows/areachoice.h"
#include "exchange/windows/dxfexportwnd.h"
#include "exchange/windows/dxfimportwnd.h"
#include "exchange/windows/layerexportwnd.h"
#include "exchange/windows/layerimportwnd.h"
#include "exchange/windows/multilayerwnd.h"
#include "exchange/windows/remembered.h"
#include "foundation/geometry/clip.h"
#include "platform/gui/app/help.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/document/coordinatewnd.h"
#include "shell/panel/dateswnd.h"
#include "view/markers/markers.h"

namespace {

using namespace platform;

class ExchangeWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override { ForgetExchangeChoices(); }
  void TearDown() override { ForgetExchangeChoices(); }

  static void Select(TWarstwyTreeForm& w, TWarstwaOgolna* Node) {
    w.WarstwyTree->SetSelected(Node != nullptr ? Node->GetTreeNode() : nullptr);
  }
  // The window-coordinates dialog answered with a rectangle.
  static void AnswerArea(TScriptedResponder& r, double X1, double Y1, double X2, double Y2,
                         std::vector<std::string>* Preset = nullptr) {
    r.AnswerForm(
        [=](TForm& form) {
          auto& d = dynamic_cast<TCoordinateWnd&>(form);
          if (Preset != nullptr) *Preset = {d.X1->Text(), d.Y1->Text(), d.X2->Text(), d.Y2->Text()};
          d.SetCoordinates(X1, Y1, X2, Y2);
          d.BitBtn1->Click();
        },
        "Współrzędne okna");
  }

  LayerViewEnvironment env;
  TestLayerView v;
};

// Each window's choose buttons take the selected node only when it is a
// sublayer of their kind; a catalogue, a layer or nothing change nothing.
// The panel beside shows "layer \ sublayer".
TEST_F(ExchangeWindowsTest, ChooseButtonsTakeOnlySublayersOfTheirKind) {
  struct Case {
    const char* window;
    TWarstwaOgolna* node;
    bool taken;
  };
  auto run = [&](TWarstwyTreeForm& w, TButton& button, TPanel& panel, auto chosen, std::vector<Case> cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.window) + ": " + (c.node != nullptr ? c.node->Name : "nic"));
      TWarstwaOgolna* before = chosen();
      const std::string shown = panel.Caption();
      Select(w, c.node);
      button.Click();
      if (c.taken) {
        EXPECT_EQ(chosen(), c.node);
        EXPECT_EQ(panel.Caption(), c.node->Owner->Name + " \\ " + c.node->Name);
      } else {
        EXPECT_EQ(chosen(), before);
        EXPECT_EQ(panel.Caption(), shown);
      }
    }
  };
  {
    auto w = MakeForm<TLayerExportWnd>(*v.view, TTextExchangeForm::Current);
    run(*w, *w->SelectLayer, *w->LayerName, [&] { return static_cast<TWarstwaOgolna*>(w->Sublayer()); },
        {{"eksport", v.catalogue, false}, {"eksport", v.lines, false}, {"eksport", v.line1, true},
         {"eksport", v.catalogue, false}, {"eksport", nullptr, false}, {"eksport", v.text0, true}});
  }
  {
    auto w = MakeForm<TExportPikietWnd>(*v.view);
    run(*w, *w->SelectLayer, *w->LayerName, [&] { return static_cast<TWarstwaOgolna*>(w->Sublayer()); },
        {{"pikiety", v.line0, false}, {"pikiety", v.text0, true}, {"pikiety", v.line1, false}});
  }
  {
    auto w = MakeForm<TExportTextAndLotWnd>(*v.view);
    run(*w, *w->SelectLayer, *w->LayerName, [&] { return static_cast<TWarstwaOgolna*>(w->Sublayer()); },
        {{"teksty z działkami", v.line0, false}, {"teksty z działkami", v.text0, true}});
  }
  {
    auto w = MakeForm<TLayerImportWnd>(*v.view, TTextExchangeForm::NumbersOnly, false);
    run(*w, *w->SelectLayer, *w->LayerName, [&] { return static_cast<TWarstwaOgolna*>(w->Sublayer()); },
        {{"import", v.texts, false}, {"import", v.line0, true}, {"import", v.text0, true}});
  }
  {
    auto w = MakeForm<TImportTextWnd>(*v.view);
    run(*w, *w->SelectLayer, *w->LayerName, [&] { return static_cast<TWarstwaOgolna*>(w->Sublayer()); },
        {{"teksty", v.line0, false}, {"teksty", v.text0, true}, {"teksty", v.catalogue, false}});
  }
  {
    auto w = MakeForm<TImportPikietWnd>(*v.view);
    run(*w, *w->SelectSymbolLayer, *w->SymbolLayerName,
        [&] { return static_cast<TWarstwaOgolna*>(w->SymbolSublayer()); },
        {{"symbole pikiet", v.line1, false}, {"symbole pikiet", v.text0, true}, {"symbole pikiet", v.lines, false}});
    EXPECT_EQ(w->Sublayer(), nullptr);
  }
}

// OK without a sublayer: "Nie wybrano warstwy" in a stop box with an empty
// caption, and the window stays; with one, it closes. The spot heights are
// content with either of their two sublayers.
TEST_F(ExchangeWindowsTest, OkWithoutASublayerIsRefused) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TWarstwyTreeForm>()> make;
    std::function<void(TWarstwyTreeForm&)> choose;  // none: nothing chosen
  };
  auto exportWnd = [&] { return std::unique_ptr<TWarstwyTreeForm>(MakeForm<TLayerExportWnd>(*v.view, TTextExchangeForm::NumbersOnly)); };
  auto importWnd = [&] { return std::unique_ptr<TWarstwyTreeForm>(MakeForm<TLayerImportWnd>(*v.view, TTextExchangeForm::Current, true)); };
  auto textWnd = [&] { return std::unique_ptr<TWarstwyTreeForm>(MakeForm<TImportTextWnd>(*v.view)); };
  auto spotWnd = [&] { return std::unique_ptr<TWarstwyTreeForm>(MakeForm<TImportPikietWnd>(*v.view)); };
  auto pick = [&](TWarstwaOgolna* node, bool symbols = false) {
    return [node, symbols](TWarstwyTreeForm& w) {
      Select(w, node);
      if (symbols)
        dynamic_cast<TImportPikietWnd&>(w).SelectSymbolLayer->Click();
      else if (auto* e = dynamic_cast<TLayerExportWnd*>(&w))
        e->SelectLayer->Click();
      else
        dynamic_cast<TImportWndBase&>(w).SelectLayer->Click();
    };
  };
  const Case cases[] = {
      {"eksport bez podwarstwy", exportWnd, nullptr},
      {"eksport z podwarstwą", exportWnd, pick(v.line0)},
      {"import bez podwarstwy", importWnd, nullptr},
      {"import z podwarstwą", importWnd, pick(v.text0)},
      {"teksty bez podwarstwy", textWnd, nullptr},
      {"teksty z podwarstwą", textWnd, pick(v.text0)},
      {"pikiety bez podwarstw", spotWnd, nullptr},
      {"pikiety z samymi symbolami", spotWnd, pick(v.text0, true)},
      {"pikiety z samymi tekstami", spotWnd, pick(v.text0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = c.make();
    if (c.choose) c.choose(*w);
    TScriptedResponder responder(Fail);
    if (!c.choose) responder.AnswerMessageBox(IDOK);
    TButton* ok = dynamic_cast<TButton*>(w->FindComponent("OkButton"));
    ASSERT_NE(ok, nullptr);
    ok->Click();
    if (c.choose) {
      EXPECT_EQ(w->ModalResult(), mrOk);
      EXPECT_TRUE(responder.Shown().empty());
      continue;
    }
    EXPECT_EQ(w->ModalResult(), mrNone);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, "Nie wybrano warstwy");
    EXPECT_EQ(responder.Shown()[0].caption, "");
    EXPECT_EQ(responder.Shown()[0].flags & 0xF0u, static_cast<unsigned>(MB_ICONERROR));
  }
}

// "Eksport z podanego obszaru": cancelling the coordinates dialog unchecks
// the box again and the export takes everything; OK there gives the area,
// which the export gets only while the box is checked; checking it again
// presets the dialog with the area's corners.
TEST_F(ExchangeWindowsTest, TheAreaBoxAsksForTheAreaAndKeepsIt) {
  auto w = MakeForm<TLayerExportWnd>(*v.view, TTextExchangeForm::Current);
  TScriptedResponder responder(Fail);
  std::vector<std::string> preset;
  responder.AnswerForm(
      [&](TForm& form) {
        auto& d = dynamic_cast<TCoordinateWnd&>(form);
        preset = {d.X1->Text(), d.Y1->Text(), d.X2->Text(), d.Y2->Text()};
        d.BitBtn2->Click();
      },
      "Współrzędne okna");
  w->FromArea->Click();
  EXPECT_EQ(preset, (std::vector<std::string>{"0", "0", "0", "0"}));
  EXPECT_FALSE(w->FromArea->Checked());
  EXPECT_EQ(w->Area(), nullptr);
  EXPECT_EQ(w->AreaChoice().Chosen(), nullptr);

  AnswerArea(responder, 30, 10, 10, 40);
  w->FromArea->Click();
  EXPECT_TRUE(w->FromArea->Checked());
  ASSERT_NE(w->Area(), nullptr);
  EXPECT_EQ(w->Area()->GetBounds(), (TRealRect{10, 10, 30, 40}));

  // Unchecked: kept, but not given to the export.
  w->FromArea->Click();
  EXPECT_EQ(w->Area(), nullptr);
  ASSERT_NE(w->AreaChoice().Chosen(), nullptr);

  // Checked again: the dialog starts at the area; cancelled, the old area
  // stays for the next time.
  responder.AnswerForm(
      [&](TForm& form) {
        auto& d = dynamic_cast<TCoordinateWnd&>(form);
        preset = {d.X1->Text(), d.Y1->Text(), d.X2->Text(), d.Y2->Text()};
        d.BitBtn2->Click();
      },
      "Współrzędne okna");
  w->FromArea->Click();
  EXPECT_EQ(preset, (std::vector<std::string>{"10.00", "10.00", "30.00", "40.00"}));
  EXPECT_FALSE(w->FromArea->Checked());
  EXPECT_EQ(w->Area(), nullptr);
  EXPECT_NE(w->AreaChoice().Chosen(), nullptr);
  EXPECT_EQ(responder.Pending(), 0);
}

// A polygon chosen before is taken from the polygon marker again when the
// box is checked again (the marker may have changed since); with the
// marker emptied, the dialog starts at the old polygon's bounds instead.
TEST_F(ExchangeWindowsTest, AnEarlierPolygonIsTakenFromTheMarkerAgain) {
  TViewPolygonMarker marker(nullptr, *v.view);
  auto mark = [&](double X1, double Y1, double X2, double Y2) {
    marker.Polygon = std::make_unique<TRealPolygon>();
    for (const TRealPoint& p : {TRealPoint{X1, Y1}, TRealPoint{X2, Y1}, TRealPoint{X2, Y2}, TRealPoint{X1, Y2}})
      marker.Polygon->AddPoint(p);
    marker.Polygon->RecalcBounds();
  };
  mark(10, 20, 30, 50);
  auto w = MakeForm<TMultiLayerExportWnd>(*v.view);
  w->AreaChoice().MakeDialog = [&] {
    TCoordinateWndSources sources;
    sources.PolygonMarker = &marker;
    return MakeForm<TCoordinateWnd>(nullptr, "0", "0", "0", "0", std::move(sources));
  };
  TScriptedResponder responder(Fail);
  bool down = true;
  std::vector<std::string> preset;
  auto answer = [&](bool PressPolygon) {
    responder.AnswerForm(
        [&, PressPolygon](TForm& form) {
          auto& d = dynamic_cast<TCoordinateWnd&>(form);
          down = d.PolygonMark->Down();
          preset = {d.X1->Text(), d.Y1->Text(), d.X2->Text(), d.Y2->Text()};
          if (PressPolygon) {
            d.PolygonMark->SetDown(true);
            d.PolygonMarkClick();
          }
          d.BitBtn1->Click();
        },
        "Współrzędne okna");
  };
  answer(true);
  w->FromArea->Click();
  EXPECT_FALSE(down);
  ASSERT_NE(dynamic_cast<const TPolygonClip*>(w->Area()), nullptr);
  w->FromArea->Click();

  mark(100, 200, 300, 500);
  answer(false);
  w->FromArea->Click();
  EXPECT_TRUE(down);
  EXPECT_EQ(preset, (std::vector<std::string>{"100.00", "200.00", "300.00", "500.00"}));
  ASSERT_NE(dynamic_cast<const TPolygonClip*>(w->Area()), nullptr);
  EXPECT_TRUE(w->Area()->ContainsPoint(TRealPoint{150, 300}));
  w->FromArea->Click();

  marker.Polygon.reset();
  answer(false);
  w->FromArea->Click();
  EXPECT_FALSE(down);
  EXPECT_EQ(preset[0].substr(0, 3), "99.");
  ASSERT_NE(dynamic_cast<const TRectClip*>(w->Area()), nullptr);
  EXPECT_EQ(responder.Pending(), 0);
}

// "Format zgodny z Tolviką w wersji DOS-owej" belongs to the current form
// only: hidden in the numbers-only export and in the two text-sublayer
// exports, and never answered there.
TEST_F(ExchangeWindowsTest, TheDosVariantOnlyInTheCurrentForm) {
  auto current = MakeForm<TLayerExportWnd>(*v.view, TTextExchangeForm::Current);
  auto old = MakeForm<TLayerExportWnd>(*v.view, TTextExchangeForm::NumbersOnly);
  auto spot = MakeForm<TExportPikietWnd>(*v.view);
  auto lots = MakeForm<TExportTextAndLotWnd>(*v.view);
  EXPECT_TRUE(current->OldFormat->Visible());
  current->OldFormat->Click();
  EXPECT_TRUE(current->DosCompatible());
  for (TLayerExportWnd* w : {static_cast<TLayerExportWnd*>(old.get()), static_cast<TLayerExportWnd*>(spot.get()),
                             static_cast<TLayerExportWnd*>(lots.get())}) {
    SCOPED_TRACE(w->Caption());
    EXPECT_FALSE(w->OldFormat->Visible());
    w->OldFormat->SetChecked(true);
    EXPECT_FALSE(w->DosCompatible());
  }
  EXPECT_EQ(current->HelpContext(), 4022);
  EXPECT_EQ(old->HelpContext(), 4021);
  EXPECT_EQ(spot->Caption(), "Eksport pikiet");
  EXPECT_EQ(lots->Caption(), "Eksport tekstów z działkami na których teksty się znajdują");
  EXPECT_EQ(lots->SearchIn(), TExportTextAndLotWnd::kSearchParcels);
  EXPECT_EQ(lots->SortBy(), TExportTextAndLotWnd::kSortTexts);
  lots->SearchType->UserSelect(1);
  lots->SortType->UserSelect(1);
  EXPECT_EQ(lots->SearchIn(), TExportTextAndLotWnd::kSearchContours);
  EXPECT_EQ(lots->SortBy(), TExportTextAndLotWnd::kSortNumbers);
}

// The import options: "Uaktualnij istniejące elementy" only while "Nie
// dodawaj elementów już istniejących" is checked (unchecked with it);
// "Importuj operaty" only with the document base open and only in the
// current form; the report file starts as "WarImp".
TEST_F(ExchangeWindowsTest, ImportOptionsFollowOneAnother) {
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "baza operatów otwarta" : "baza operatów zamknięta");
    auto w = MakeForm<TLayerImportWnd>(*v.view, TTextExchangeForm::Current, open);
    EXPECT_EQ(w->RaportFile->Text(), "WarImp");
    EXPECT_FALSE(w->OverwriteElem->Enabled());
    w->CheckElem->Click();
    EXPECT_TRUE(w->OverwriteElem->Enabled());
    w->OverwriteElem->Click();
    EXPECT_TRUE(w->SkipExisting());
    EXPECT_TRUE(w->UpdateExisting());
    w->CheckElem->Click();
    EXPECT_FALSE(w->OverwriteElem->Enabled());
    EXPECT_FALSE(w->OverwriteElem->Checked());
    EXPECT_FALSE(w->UpdateExisting());
    EXPECT_EQ(w->ImpOperat->Enabled(), open);
    EXPECT_TRUE(w->ImpOperat->Visible());
    w->ImpOperat->SetChecked(true);
    EXPECT_EQ(w->TakeDocuments(), open);
  }
  auto old = MakeForm<TLayerImportWnd>(*v.view, TTextExchangeForm::NumbersOnly, true);
  EXPECT_FALSE(old->ImpOperat->Visible());
  old->ImpOperat->SetChecked(true);
  EXPECT_FALSE(old->TakeDocuments());
  EXPECT_EQ(old->HelpContext(), 4031);

  auto m = MakeForm<TMultiLayerImportWnd>(*v.view, false);
  EXPECT_FALSE(m->ImpOperat->Enabled());
  EXPECT_FALSE(m->OverwriteElem->Enabled());
  m->CheckElem->Click();
  EXPECT_TRUE(m->OverwriteElem->Enabled());
  EXPECT_EQ(m->RaportFile->Text(), "WarImp");
}

// Texts as symbol names: "Importuj nieistniejące symbole" becomes
// available, the justification and the underline do not apply; back, the
// reverse. The spot heights have neither box and start with "WSP", 1 and
// no shift.
TEST_F(ExchangeWindowsTest, TextsAsSymbolsSwitchTheTextOptions) {
  auto w = MakeForm<TImportTextWnd>(*v.view);
  EXPECT_FALSE(w->ImportAllSymb->Enabled());
  EXPECT_TRUE(w->TextAlign->Enabled());
  w->ImportSymb->Click();
  EXPECT_TRUE(w->ImportAllSymb->Enabled());
  EXPECT_FALSE(w->TextAlign->Enabled());
  EXPECT_FALSE(w->TextUnderline->Enabled());
  w->ImportAllSymb->Click();
  EXPECT_TRUE(w->AsSymbols());
  EXPECT_TRUE(w->AddMissingSymbols());
  w->ImportSymb->Click();
  EXPECT_FALSE(w->ImportAllSymb->Enabled());
  EXPECT_FALSE(w->AddMissingSymbols());
  EXPECT_TRUE(w->TextAlign->Enabled());
  EXPECT_TRUE(w->TextUnderline->Enabled());
  EXPECT_EQ(w->Height(), 0.0);

  auto p = MakeForm<TImportPikietWnd>(*v.view);
  EXPECT_EQ(p->ImportSymb, nullptr);
  EXPECT_FALSE(p->AsSymbols());
  EXPECT_EQ(p->SymbolText(), "WSP");
  EXPECT_EQ(p->SymbolSize(), 1.0);
  EXPECT_EQ(p->ShiftX(), 0.0);
  EXPECT_EQ(p->ShiftY(), 0.0);
  EXPECT_EQ(p->Caption(), "Import pikiet");
  EXPECT_EQ(p->HelpContext(), 4036);
}

// The kind of the multi-layer export: "do modyfikacji" and "modyfikujący"
// uncheck and disable the DOS variant, "podstawowy" enables it unchecked.
// "stan na dzień" asks for the date, preset with the one remembered for
// the run (the current time without one); OK remembers it for the next
// window. Cancelled without any date, the choice goes back.
TEST_F(ExchangeWindowsTest, TheKindOfExportSetsTheDosVariantAndTheDate) {
  auto w = MakeForm<TMultiLayerExportWnd>(*v.view);
  EXPECT_EQ(w->ExchangeType(), kExchangeBasic);
  w->OldFormat->Click();
  EXPECT_TRUE(w->DosCompatible());
  struct Step {
    int type;
    bool enabled;
  } steps[] = {{kExchangeModifying, false}, {kExchangeBasic, true}, {kExchangeForModify, false}};
  for (const Step& s : steps) {
    w->ExportMainType->UserSelect(s.type);
    EXPECT_EQ(w->OldFormat->Enabled(), s.enabled) << s.type;
    EXPECT_FALSE(w->OldFormat->Checked()) << s.type;
    EXPECT_FALSE(w->DosCompatible());
  }

  TScriptedResponder responder(Fail);
  std::string shown;
  responder.AnswerForm(
      [&](TForm& form) {
        shown = dynamic_cast<TDatesWindow&>(form).Date->Text();
        form.SetModalResult(mrCancel);
      },
      "Podaj datę");
  w->ExportMainType->UserSelect(kExchangeOnDate);
  TPackedDateTime now = 0;
  NowPackedDateTime(now);
  TDateTimeRec today;
  UnpackDateTime(now, today);
  EXPECT_EQ(shown.substr(0, 4), std::to_string(today.Year));
  EXPECT_EQ(w->ExchangeType(), kExchangeForModify);
  EXPECT_EQ(w->Date(), 0u);

  responder.AnswerForm(
      [&](TForm& form) {
        auto& d = dynamic_cast<TDatesWindow&>(form);
        d.Date->SetText("2003.05.07");
        d.Time->SetText("08.05");
        d.BitBtn1->Click();
      },
      "Podaj datę");
  w->ExportMainType->UserSelect(kExchangeOnDate);
  EXPECT_EQ(w->ExchangeType(), kExchangeOnDate);
  EXPECT_TRUE(w->OldFormat->Enabled());
  const TPackedDateTime chosen = w->Date();
  ASSERT_NE(chosen, 0u);
  EXPECT_EQ(RememberedOnDate(), chosen);

  // The next window starts from the remembered date; cancelled, it keeps it.
  auto next = MakeForm<TMultiLayerExportWnd>(*v.view);
  responder.AnswerForm(
      [&](TForm& form) {
        shown = dynamic_cast<TDatesWindow&>(form).Date->Text() + " " + dynamic_cast<TDatesWindow&>(form).Time->Text();
        form.SetModalResult(mrCancel);
      },
      "Podaj datę");
  next->ExportMainType->UserSelect(kExchangeOnDate);
  EXPECT_EQ(shown, "2003.05.07 08.05");
  EXPECT_EQ(next->ExchangeType(), kExchangeOnDate);
  EXPECT_EQ(next->Date(), chosen);
  EXPECT_EQ(responder.Pending(), 0);
}

// "Import w celu przeglądnięcia modyfikacji" only for "modyfikujący", and
// unchecked when another kind is chosen. The import has no export controls.
TEST_F(ExchangeWindowsTest, ViewingModificationsOnlyForTheModifyingImport) {
  auto w = MakeForm<TMultiLayerImportWnd>(*v.view, true);
  EXPECT_EQ(w->Caption(), "Import z wielu warstw");
  EXPECT_EQ(w->ExportMainType->Items().Count(), 3);
  for (TControl* hidden : {static_cast<TControl*>(w->FromArea), static_cast<TControl*>(w->OldFormat),
                           static_cast<TControl*>(w->ExportFile), static_cast<TControl*>(w->Button2)})
    EXPECT_FALSE(hidden->Visible()) << hidden->Name();
  EXPECT_FALSE(w->ViewModify->Enabled());
  w->ExportMainType->UserSelect(kExchangeModifying);
  EXPECT_TRUE(w->ViewModify->Enabled());
  w->ViewModify->Click();
  EXPECT_TRUE(w->ViewModifications());
  w->ExportMainType->UserSelect(kExchangeForModify);
  EXPECT_FALSE(w->ViewModify->Enabled());
  EXPECT_FALSE(w->ViewModify->Checked());
  EXPECT_FALSE(w->ViewModifications());
  EXPECT_TRUE(w->ImpOperat->Enabled());
}

// The layers description at OK: a file that cannot be opened, a bad line
// and a stop keep the window open; layers not found let it close, asking
// until the user says no more; no file and no catalogue give an empty list.
TEST_F(ExchangeWindowsTest, TheLayersDescriptionIsReadAtOk) {
  ScratchFolder& scratch = env.scratch;
  const std::string file = scratch / "opis.txt";
  auto write = [&](const std::string& Text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << Text;
  };
  struct Case {
    const char* name;
    const char* content;  // null: no such file
    std::vector<int> answers;
    std::vector<std::string> texts;
    bool closes;
  } cases[] = {
      {"brak pliku", nullptr, {IDOK}, {"Nie można otworzyć pliku z opisem warstw"}, false},
      {"zła linia", "  l\r\nt INNA\r\n", {IDOK}, {"Błąd w pliku: " + file + "\r\nLinia: l"}, false},
      {"brak warstw, bez dalszych pytań", "l BRAK\r\n\r\nt INNA\r\n", {IDNO},
       {"Nie znaleziono warstwy: BRAK\r\nPokazywać dalsze komunikaty o błędach ?"}, true},
      {"brak warstw, dalej z pytaniami", "l BRAK\r\nt INNA\r\n", {IDYES, IDYES},
       {"Nie znaleziono warstwy: BRAK\r\nPokazywać dalsze komunikaty o błędach ?",
        "Nie znaleziono warstwy: INNA\r\nPokazywać dalsze komunikaty o błędach ?"},
       true},
      {"przerwane", "l BRAK\r\nt INNA\r\n", {IDCANCEL},
       {"Nie znaleziono warstwy: BRAK\r\nPokazywać dalsze komunikaty o błędach ?"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(file);
    if (c.content != nullptr) write(c.content);
    auto w = MakeForm<TMultiLayerExportWnd>(*v.view);
    w->List->SetChecked(0, true);
    w->DescrFile->SetText(file);
    TScriptedResponder responder(Fail);
    for (int a : c.answers) responder.AnswerMessageBox(a);
    w->OkButton->Click();
    EXPECT_EQ(w->ModalResult(), c.closes ? mrOk : mrNone);
    std::vector<std::string> texts;
    for (const TShownModal& s : responder.Shown()) texts.push_back(s.text);
    EXPECT_EQ(texts, c.texts);
    EXPECT_TRUE(w->Descriptors().empty());
  }

  auto w = MakeForm<TMultiLayerExportWnd>(*v.view);
  ASSERT_EQ(w->List->Items().Count(), 1);
  EXPECT_EQ(w->List->Items()[0], "K");
  EXPECT_TRUE(w->CheckedCatalogues().empty());
  TScriptedResponder responder(Fail);
  w->OkButton->Click();
  EXPECT_EQ(w->ModalResult(), mrOk);
  EXPECT_TRUE(w->Descriptors().empty());
  EXPECT_EQ(w->ExportFileName(), "Warstwy");
}

// The file dialogs open in the folder their kind last chose, remembered for
// the run only; the import file of the texts is shared with the spot
// heights, not with the layer import.
TEST_F(ExchangeWindowsTest, FileDialogsRememberTheirFolders) {
  TScriptedResponder responder(Fail);
  std::vector<std::string> dirs;
  auto answer = [&](const std::string& Path) {
    responder.AnswerDialog([&dirs, Path](TCommonDialog& d) {
      auto& open = dynamic_cast<TOpenDialog&>(d);
      dirs.push_back(open.InitialDir());
      open.SetFileName(Path);
      return true;
    });
  };
  auto text = MakeForm<TImportTextWnd>(*v.view);
  answer("/dane/teksty/a.txt");
  text->ImpBtn->Click();
  EXPECT_EQ(text->ImportFile->Text(), "/dane/teksty/a.txt");
  auto spot = MakeForm<TImportPikietWnd>(*v.view);
  answer("/dane/pikiety/b.txt");
  spot->ImpBtn->Click();
  auto layer = MakeForm<TLayerImportWnd>(*v.view, TTextExchangeForm::Current, false);
  answer("/dane/warstwy/c.txt");
  layer->ImpBtn->Click();
  answer("/dane/raporty/r.txt");
  layer->RapBtn->Click();
  answer("/dane/raporty2/r.txt");
  layer->RapBtn->Click();
  EXPECT_EQ(layer->ReportFileName(), "/dane/raporty2/r.txt");
  auto text2 = MakeForm<TImportTextWnd>(*v.view);
  answer("/dane/x.txt");
  text2->ImpBtn->Click();
  EXPECT_EQ(dirs, (std::vector<std::string>{"", "/dane/teksty", "", "", "/dane/raporty", "/dane/pikiety"}));
  EXPECT_EQ(RememberedFolder(TExchangeFolder::TextImportFile), "/dane");
  ForgetExchangeChoices();
  EXPECT_EQ(RememberedFolder(TExchangeFolder::ReportFile), "");
}

// Shown modally: the tree has the focus, Tab goes down the right column as
// on the screen and through the buttons, Enter confirms (here refused
// without a sublayer, then accepted), Escape cancels; "Pomoc" asks for the
// window's topic; every "&" letter is the window's own.
TEST_F(ExchangeWindowsTest, TheKeyboardFollowsTheScreen) {
  std::vector<int> topics;
  SetHelpHandler([&](const std::string&, int Context) { topics.push_back(Context); });
  struct Case {
    std::function<std::unique_ptr<TForm>()> make;
    std::vector<std::string> order;
    int help;
    const char* enter;  // a box from which Enter confirms
  };
  const Case cases[] = {
      {[&] { return std::unique_ptr<TForm>(MakeForm<TLayerExportWnd>(*v.view, TTextExchangeForm::Current)); },
       {"SelectLayer", "FromArea", "OldFormat", "HelpButton", "OkButton", "CancelButton", "WarstwyTree"},
       4022, "FromArea"},
      {[&] { return std::unique_ptr<TForm>(MakeForm<TExportTextAndLotWnd>(*v.view)); },
       {"SelectLayer", "FromArea", "SearchType", "SortType", "HelpButton", "OkButton", "CancelButton", "WarstwyTree"},
       4026, "FromArea"},
      {[&] { return std::unique_ptr<TForm>(MakeForm<TLayerImportWnd>(*v.view, TTextExchangeForm::Current, true)); },
       {"SelectLayer", "ImportFile", "ImpBtn", "RaportFile", "RapBtn", "CheckElem", "ImpOperat", "HelpButton",
        "OkButton", "CancelButton", "WarstwyTree"},
       4032, "CheckElem"},
      {[&] { return std::unique_ptr<TForm>(MakeForm<TImportTextWnd>(*v.view)); },
       {"SelectLayer", "ImportFile", "ImpBtn", "TextAlign", "TextHeight", "TextUnderline", "ImportSymb", "CheckElem",
        "HelpButton", "OkButton", "CancelButton", "WarstwyTree"},
       4035, "CheckElem"},
      {[&] { return std::unique_ptr<TForm>(MakeForm<TImportPikietWnd>(*v.view)); },
       {"SelectLayer", "ImportFile", "ImpBtn", "TextAlign", "TextHeight", "TextUnderline", "SelectSymbolLayer", "DX",
        "DY", "SymbolName", "SymbolHeight", "CheckElem", "HelpButton", "OkButton", "CancelButton", "WarstwyTree"},
       4036, "CheckElem"},
      {[&] { return std::unique_ptr<TForm>(MakeForm<TMultiLayerExportWnd>(*v.view)); },
       {"DescrFile", "ChangeBtn", "EditBtn", "ExportFile", "Button2", "FromArea", "OldFormat", "ExportMainType",
        "HelpButton", "OkButton", "CancelButton", "List"},
       4023, "FromArea"},
      {[&] { return std::unique_ptr<TForm>(MakeForm<TLayerDXFExportWnd>(*v.view)); },
       {"DescrFile", "ChangeBtn", "EditBtn", "ExportFile", "Button2", "PrimaryFile", "PrimaryFileBtn", "Scale",
        "ExportSymbolsDef", "ExportLinesDef", "FromArea", "HelpButton", "OkButton", "CancelButton", "List"},
       4024, "FromArea"},
      {[&] {
         auto w = MakeForm<TLayerDXFImportWnd>(*v.view);
         // OK needs a file and a catalogue.
         w->PrimaryFile->SetText("rysunek.dxf");
         w->List->SetChecked(0, true);
         return std::unique_ptr<TForm>(std::move(w));
       },
       {"PrimaryFile", "PrimaryFileBtn", "DescrFile", "ChangeBtn", "EditBtn", "CreateBtnLay", "SymFile", "ChangeBtn",
        "EditBtn", "CreateBtnSym", "LineFile", "ChangeBtn", "EditBtn", "CreateBtnLin", "Scale", "EliminationSymbol",
        "TextCoord", "CheckElem", "CanImportAttrib", "HelpButton", "OkButton", "CancelButton", "List"},
       4034, "CheckElem"},
      {[&] { return std::unique_ptr<TForm>(MakeForm<TMultiLayerImportWnd>(*v.view, true)); },
       {"DescrFile", "ChangeBtn", "EditBtn", "ExportMainType", "ImportFile", "ImpBtn", "RaportFile", "RapBtn",
        "CheckElem", "ImpOperat", "HelpButton", "OkButton", "CancelButton", "List"},
       4033, "CheckElem"},
  };
  for (const Case& c : cases) {
    for (const bool ok : {true, false}) {
      auto w = c.make();
      SCOPED_TRACE(w->Caption() + (ok ? ": Enter" : ": Escape"));
      EXPECT_EQ(ControlAcceleratorClashes(*w), std::vector<std::string>{});
      auto* tree = dynamic_cast<TWarstwyTreeForm*>(w.get());
      TScriptedResponder responder(Fail);
      std::string start;
      std::vector<std::string> order;
      responder.AnswerForm([&](TForm& form) {
        start = Focused(form);
        order = TabThrough(form, static_cast<int>(c.order.size()));
        auto* help = dynamic_cast<TBitBtn*>(form.FindComponent("HelpButton"));
        help->SetFocus();
        help->SendKey(VK_SPACE);
        auto* box = dynamic_cast<TWinControl*>(form.FindComponent(c.enter));
        box->SetFocus();
        if (ok && tree != nullptr) {
          // Refused without a sublayer; the box answered, a sublayer chosen
          // and Enter again.
          responder.AnswerMessageBox(IDOK);
          box->SendKey(VK_RETURN);
          Select(*tree, v.text0);
          dynamic_cast<TButton*>(form.FindComponent("SelectLayer"))->Click();
          box->SetFocus();
        }
        box->SendKey(ok ? VK_RETURN : VK_ESCAPE);
      });
      EXPECT_EQ(w->ShowModal(), ok ? mrOk : mrCancel);
      EXPECT_EQ(start, c.order.back());
      EXPECT_EQ(order, c.order);
      EXPECT_EQ(responder.Pending(), 0);
    }
    EXPECT_EQ(topics.back(), c.help);
  }
  SetHelpHandler(nullptr);
}

}  // namespace
