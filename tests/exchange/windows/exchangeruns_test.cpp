// What the exchange commands run from a closed window: the window's choices
// reach the exporter or importer (the sublayer, the form, the area, the
// files, the boxes, the kind, the layer descriptors), over a scratch
// database whose catalogue is shown in a view's layer tree.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/fail.h"
#include "common/layer_view.h"
#include "controls/edits/numedit.h"
#include "exchange/multilayer/eidescr.h"
#include "exchange/multilayer/multiexporter.h"
#include "exchange/multilayer/multilayer_fixture.h"
#include "exchange/sublayer/exchange_fixture.h"
#include "exchange/windows/layerexportwnd.h"
#include "exchange/windows/layerimportwnd.h"
#include "exchange/windows/multilayerwnd.h"
#include "exchange/windows/remembered.h"
#include "exchange/windows/runcontext.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/document/coordinatewnd.h"

namespace exchangeruns_test {

using multilayer_fixture::Linear;
using multilayer_fixture::TScratchDatabase;
using namespace platform;

class ExchangeRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = std::make_unique<TScratchDatabase>(env.scratch.Path(), 7);
    drogi = &db->Drogi();
    opisy = &db->Opisy();
    view = std::make_unique<TTvView>(&document);
    TKatalogWarstw* catalogue = db->Catalogues().at(0);
    view->Root()->AddChild(db->Root().RemoveChild(catalogue));
    context.Decimals = 2;
    context.Ui = &ui;
  }
  void TearDown() override {
    view.reset();
    PumpPostedMessages();
    ForgetExchangeChoices();
  }

  std::string Path(const std::string& Name) const { return env.scratch / Name; }
  static std::string Read(const std::string& File) {
    std::ifstream in(File, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static int Lines(const std::string& Text) { return static_cast<int>(std::count(Text.begin(), Text.end(), '\n')); }
  TPodwarstwa* Sublayer(TWarstwa& Layer, int Index) { return dynamic_cast<TPodwarstwa*>(Layer.GetItem(Index)); }
  void Choose(TWarstwyTreeForm& w, TPodwarstwa* Node, TButton& Button) {
    w.WarstwyTree->SetSelected(Node->GetTreeNode());
    Button.Click();
  }

  LayerViewEnvironment env;
  std::unique_ptr<TScratchDatabase> db;
  TestLayerDocument document;
  std::unique_ptr<TTvView> view;
  TWarstwa* drogi = nullptr;
  TWarstwa* opisy = nullptr;
  RecordingUi ui;
  TExchangeRunContext context;
};

// A sublayer exported in both forms and imported back into another
// sublayer; with an area that holds nothing, nothing is written.
TEST_F(ExchangeRunsTest, ASublayerGoesOutAndComesBack) {
  db->Add(*drogi, Linear(0, 10, 20, 30, 40));
  db->Add(*drogi, Linear(2, 50, 50, 0, 0, 5));

  for (const auto form : {TTextExchangeForm::NumbersOnly, TTextExchangeForm::Current}) {
    auto w = MakeForm<TLayerExportWnd>(*view, form);
    Choose(*w, Sublayer(*drogi, 0), *w->SelectLayer);
    w->OkButton->Click();
    ASSERT_EQ(w->ModalResult(), mrOk);
    const std::string file = Path(form == TTextExchangeForm::Current ? "biezacy.txt" : "liczby.txt");
    ExportSublayer(*w, file, context);
    const std::string text = Read(file);
    EXPECT_EQ(Lines(text), 2) << text;
    // Only the current form starts a line with its kind.
    EXPECT_EQ(text.rfind("0 ", 0) == 0, form == TTextExchangeForm::Current) << text;
  }

  auto in = MakeForm<TLayerImportWnd>(*view, TTextExchangeForm::NumbersOnly, false);
  Choose(*in, Sublayer(*drogi, 1), *in->SelectLayer);
  in->ImportFile->SetText(Path("liczby.txt"));
  in->RaportFile->SetText(Path("raport.txt"));
  in->OkButton->Click();
  ASSERT_EQ(in->ModalResult(), mrOk);
  EXPECT_TRUE(ImportSublayer(*in, context));
  std::vector<ObjectSaveRecord> live = db->Live(*drogi);
  ASSERT_EQ(live.size(), 4u);
  EXPECT_EQ(live[2].GetSublayer(), 1);
  EXPECT_EQ(live[3].GetSublayer(), 1);
  EXPECT_FALSE(std::filesystem::exists(Path("raport.txt")));

  // Skipping existing elements, the same file adds nothing.
  in->CheckElem->Click();
  EXPECT_TRUE(ImportSublayer(*in, context));
  EXPECT_EQ(db->Live(*drogi).size(), 4u);

  // A bad line: nothing imported, the report kept for the command.
  std::ofstream(Path("zly.txt"), std::ios::binary) << "1.00 2.00 x\r\n";
  in->ImportFile->SetText(Path("zly.txt"));
  EXPECT_FALSE(ImportSublayer(*in, context));
  EXPECT_EQ(db->Live(*drogi).size(), 4u);
  EXPECT_TRUE(std::filesystem::exists(Path("raport.txt")));

  // An area away from the elements.
  auto w = MakeForm<TLayerExportWnd>(*view, TTextExchangeForm::NumbersOnly);
  Choose(*w, Sublayer(*drogi, 0), *w->SelectLayer);
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [](TForm& form) {
        auto& d = dynamic_cast<TCoordinateWnd&>(form);
        d.SetCoordinates(1000, 1000, 2000, 2000);
        d.BitBtn1->Click();
      },
      "Współrzędne okna");
  w->FromArea->Click();
  ASSERT_NE(w->Area(), nullptr);
  ExportSublayer(*w, Path("obszar.txt"), context);
  EXPECT_EQ(Read(Path("obszar.txt")), "");
}

// The multi-layer export of a checked catalogue without a description file
// writes every layer of it; the import window with the same catalogue
// reads the file back into the layers.
TEST_F(ExchangeRunsTest, ACheckedCatalogueGoesOutAndComesBack) {
  db->Add(*drogi, Linear(0, 10, 20, 30, 40));
  db->Add(*opisy, multilayer_fixture::Text(5, 6, "A1"));

  auto w = MakeForm<TMultiLayerExportWnd>(*view);
  ASSERT_EQ(w->List->Items().Count(), 1);
  w->List->SetChecked(0, true);
  w->ExportFile->SetText(Path("warstwy.txt"));
  w->OkButton->Click();
  ASSERT_EQ(w->ModalResult(), mrOk);
  ASSERT_EQ(w->Descriptors().size(), 2u);
  EXPECT_EQ(w->Descriptors()[0]->Layer, drogi);
  EXPECT_EQ(w->Descriptors()[1]->Layer, opisy);
  ExportManyLayers(*w, context);
  const std::string text = Read(Path("warstwy.txt"));
  EXPECT_NE(text.find("****"), std::string::npos) << text;
  EXPECT_NE(text.find("DROGI"), std::string::npos) << text;
  EXPECT_NE(text.find("A1"), std::string::npos) << text;

  auto in = MakeForm<TMultiLayerImportWnd>(*view, false);
  in->List->SetChecked(0, true);
  in->ImportFile->SetText(Path("warstwy.txt"));
  in->RaportFile->SetText(Path("raport.txt"));
  in->OkButton->Click();
  ASSERT_EQ(in->ModalResult(), mrOk);
  context.Ask = [](const std::string&, const std::string&, unsigned) { return IDNO; };
  EXPECT_TRUE(ImportManyLayers(*in, context));
  EXPECT_EQ(db->Live(*drogi).size(), 2u);
  EXPECT_EQ(db->Live(*opisy).size(), 2u);
}

// The texts with parcels: a view without parcel bases lists the texts of
// the chosen sublayer without a parcel, sorted by text.
TEST_F(ExchangeRunsTest, TextsWithParcelsListTheChosenSublayer) {
  db->Add(*opisy, multilayer_fixture::Text(5, 6, "B2"));
  db->Add(*opisy, multilayer_fixture::Text(7, 8, "A1"));
  db->Add(*opisy, multilayer_fixture::Text(7, 8, "C3", 1));
  auto w = MakeForm<TExportTextAndLotWnd>(*view);
  Choose(*w, Sublayer(*opisy, 0), *w->SelectLayer);
  w->OkButton->Click();
  ASSERT_EQ(w->ModalResult(), mrOk);
  context.View = view.get();
  ExportTextsWithParcels(*w, Path("teksty.txt"), context);
  EXPECT_EQ(Read(Path("teksty.txt")), "A1\r\nB2\r\n");
}

// The spot heights written from a text sublayer are read back with the
// window's choices: into the symbol sublayer alone (accepted without a
// text sublayer), as symbols named in "Nazwa symbolu:"; then as texts by
// the texts-or-symbols import, with the window's height.
TEST_F(ExchangeRunsTest, SpotHeightsGoOutAndComeBack) {
  db->Add(*opisy, multilayer_fixture::Text(5, 6, "101.5"));
  db->Add(*opisy, multilayer_fixture::Text(7, 8, "99.25"));
  auto out = MakeForm<TExportPikietWnd>(*view);
  Choose(*out, Sublayer(*opisy, 0), *out->SelectLayer);
  ExportSpotHeights(*out, Path("pikiety.txt"), context);
  const std::string text = Read(Path("pikiety.txt"));
  EXPECT_EQ(Lines(text), 2) << text;

  auto in = MakeForm<TImportPikietWnd>(*view);
  Choose(*in, Sublayer(*opisy, 1), *in->SelectSymbolLayer);
  in->ImportFile->SetText(Path("pikiety.txt"));
  in->SymbolName->SetText("pkt");
  in->SymbolHeight->SetValue(2.5);
  in->OkButton->Click();
  ASSERT_EQ(in->ModalResult(), mrOk);
  EXPECT_TRUE(ImportSpotHeights(*in, context));
  std::vector<ObjectSaveRecord> live = db->Live(*opisy);
  ASSERT_EQ(live.size(), 4u);
  EXPECT_EQ(live[2].GetSublayer(), 1);
  EXPECT_EQ(live[2].GetKindByte(), kTextKindSymbol);
  EXPECT_EQ(live[2].GetText(), "PKT");

  // "text X Y" lines into sublayer 1 as texts of height 3.
  std::ofstream(Path("teksty.txt"), std::ios::binary) << "T1 10.00 20.00\r\n";
  auto texts = MakeForm<TImportTextWnd>(*view);
  Choose(*texts, Sublayer(*opisy, 1), *texts->SelectLayer);
  texts->ImportFile->SetText(Path("teksty.txt"));
  texts->TextHeight->SetValue(3);
  texts->OkButton->Click();
  ASSERT_EQ(texts->ModalResult(), mrOk);
  EXPECT_TRUE(ImportTextsOrSymbols(*texts, context));
  live = db->Live(*opisy);
  ASSERT_EQ(live.size(), 5u);
  EXPECT_EQ(live[4].GetText(), "T1");
  EXPECT_FLOAT_EQ(live[4].GetHeight(), 3.0f);
  EXPECT_TRUE(ui.errors.empty());
}

TEST(ExchangeRunContextTest, DecimalsAndMultiplier) {
  const struct {
    int decimals, used;
    std::int32_t multiplier;
  } cases[] = {{-1, 0, 1}, {0, 0, 1}, {2, 2, 100}, {6, 6, 1000000}, {9, 6, 1000000}};
  for (const auto& c : cases) {
    EXPECT_EQ(ExchangeDecimals(c.decimals), c.used) << c.decimals;
    EXPECT_EQ(RoundingMultiplier(c.decimals), c.multiplier) << c.decimals;
  }
}

}  // namespace exchangeruns_test
