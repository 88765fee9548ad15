// The layer-exchange commands the exchange installs in the document
// window's table, over a document window on the example set: which items
// they fill, the rights they check, the window each opens, an export, an
// export imported again into its sublayer, and a failed sublayer import
// that offers its report, and a sublayer imported into another layer's
// loaded sublayer, which shows it at once.
#include "exchange/install.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/example_set_folder.h"
#include "common/scratch_folder.h"
#include "exchange/multilayer/eidescr.h"
#include "exchange/dxflayers/dxfeidescr.h"
#include "exchange/windows/buildingareawnd.h"
#include "exchange/windows/descrlayerwnd.h"
#include "exchange/windows/dxfexportwnd.h"
#include "exchange/windows/dxfimportwnd.h"
#include "exchange/windows/layerexportwnd.h"
#include "exchange/windows/layerimportwnd.h"
#include "exchange/windows/multilayerwnd.h"
#include "exchange/windows/remembered.h"
#include "foundation/settings/settings.h"
#include "layers/tree/layertree.h"
#include "layers/tree/objectlist.h"
#include "layers/tree/sublayer.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/document/layerexchange.h"
#include "shell/document/nmdichild.h"
#include "shell/frame/mainform.h"

namespace {

using namespace platform;

class LayerExchangeInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exampleSet_.emplace(scratch_ / "set");
    {
      TIniFile settings("tolvika.ini");
      settings.WriteInteger("Okno", "RozmiarX", 300);
      settings.WriteInteger("Okno", "RozmiarY", 200);
      settings.UpdateFile();
    }
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>("tolvika.ini"));
    InstallLayerExchange();
    frame = MakeForm<TMainForm>();
    frame->BazaFile = "baza.ini";
    frame->ProfileIni = "tolvika.ini";
    frame->HasRight = [this](std::uint16_t, std::uint32_t Mask) { return (Mask & denied) == 0; };
    Application().SetMainForm(frame.get());
    frame->Show();
    Application().ProcessMessages();
    ASSERT_TRUE(frame->OpenDatabaseSet("Przyklad", nullptr));
    Application().ProcessMessages();
    window = ActiveNMDIChild();
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    ForgetExchangeChoices();
    ExportLayerDir().clear();
    ExportLayer2Dir().clear();
    Application().SetMainForm(nullptr);
    frame.reset();
    PumpPostedMessages();
    RemoveLayerExchange();
    ReleaseSymbolManager();
    ReleaseLineManager();
    FreeGlobalnaKonfiguracja();
    exampleSet_.reset();
  }

  ScratchFolder scratch_;
  std::optional<ExampleSetFolder> exampleSet_;
  std::unique_ptr<TMainForm> frame;
  TNMDIChild* window = nullptr;
  std::uint32_t denied = 0;
};

struct TItemCase {
  const char* item;
  bool import;
  const char* caption;  // of its window
};
const TItemCase kItems[] = {
    {"ExportText", false, "Eksport warstw"},
    {"ExportText2", false, "Eksport warstw"},
    {"ExportManyText", false, "Eksport wielu warstw"},
    {"ExportDXF", false, "Eksport warstw do formatu DXF"},
    {"ExportPikiety", false, "Eksport pikiet"},
    {"ExportTextsWithLots", false, "Eksport tekstów z działkami na których teksty się znajdują"},
    {"ImportText", true, "Import warstw"},
    {"ImportText2", true, "Import warstw"},
    {"ImportManyText", true, "Import z wielu warstw"},
    {"ImportDXF", true, "Import warstw z formatu DXF"},
    {"ImportTextsSymbols", true, "Import tekstów lub symboli"},
    {"ImportPikiety", true, "Import pikiet"},
};

// The building commands, which need no right, follow the text items.
const char* const kBuildingItems[] = {"BuildingAreas", "BuildingAreaObjects"};

TEST_F(LayerExchangeInstallTest, TheItemsAreInstalled) {
  std::vector<std::string> names;
  for (const TItemCase& c : kItems) {
    names.emplace_back(c.item);
    EXPECT_TRUE(window->Item(c.item)->Enabled()) << c.item;
  }
  for (const char* item : kBuildingItems) {
    names.emplace_back(item);
    EXPECT_TRUE(window->Item(item)->Enabled()) << item;
  }
  EXPECT_EQ(LayerExchangeItems(), names);
  RemoveLayerExchange();
  for (const TItemCase& c : kItems) EXPECT_FALSE(window->Item(c.item)->Enabled()) << c.item;
  for (const char* item : kBuildingItems) EXPECT_FALSE(window->Item(item)->Enabled()) << item;
}

TEST_F(LayerExchangeInstallTest, EachItemChecksItsRightBeforeItsWindow) {
  for (const TItemCase& c : kItems) {
    SCOPED_TRACE(c.item);
    // Without the right: the message and nothing else.
    denied = c.import ? kRightImportLayers : kRightExportLayers;
    {
      TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
      responder.AnswerMessageBox(IDOK);
      window->Item(c.item)->Click();
      ASSERT_EQ(responder.Shown().size(), 1u);
      EXPECT_EQ(responder.Shown()[0].text, c.import ? kNoImportRight : kNoExportRight);
      EXPECT_EQ(responder.Shown()[0].caption, "");
    }
    // With it (the other one missing): its window, cancelled, and no file
    // dialog after it.
    denied = c.import ? kRightExportLayers : kRightImportLayers;
    {
      TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
      responder.AnswerCancel();
      window->Item(c.item)->Click();
      ASSERT_EQ(responder.Shown().size(), 1u);
      EXPECT_EQ(responder.Shown()[0].kind, TModalKind::Form);
      EXPECT_EQ(responder.Shown()[0].caption, c.caption);
    }
  }
}

// Chooses the first node of the window's tree that its "Wybierz
// podwarstwę" takes.
template <class TWnd>
bool ChooseSublayer(TWnd& Window) {
  TTreeView& tree = *Window.WarstwyTree;
  for (int i = 0; i < tree.Count(); ++i) {
    tree.SetSelected(tree.Items(i));
    Window.SelectLayerClick();
    if (Window.Sublayer() != nullptr) return true;
  }
  return false;
}

TEST_F(LayerExchangeInstallTest, TheCurrentFormExportWritesTheFileChosenAndKeepsItsFolder) {
  const std::string folder = scratch_ / "eksport";
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/warstwa.txt";
  {
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerForm(
        [&](TForm& Form) {
          auto& wnd = dynamic_cast<TLayerExportWnd&>(Form);
          ASSERT_TRUE(ChooseSublayer(wnd));
          wnd.OkButton->Click();
        },
        "Eksport warstw");
    responder.AnswerDialog([&](TCommonDialog& Dialog) {
      auto& save = dynamic_cast<TSaveDialog&>(Dialog);
      EXPECT_EQ(save.Title(), kExportDialogTitle);
      EXPECT_EQ(save.FileName(), kExportDialogFileName);
      save.SetFileName(file);
      return true;
    });
    window->Item("ExportText2")->Click();
    EXPECT_EQ(responder.Shown().size(), 2u);
  }
  EXPECT_GT(std::filesystem::file_size(file), 0u);
  EXPECT_EQ(ExportLayer2Dir(), folder);
  EXPECT_EQ(ExportLayerDir(), "");
}

TEST_F(LayerExchangeInstallTest, AFailedSublayerImportOffersItsReportInTheEditor) {
  const std::string input = scratch_ / "zepsuty.txt";
  const std::string report = scratch_ / "raport.txt";
  {
    std::ofstream out(input, std::ios::binary);
    out << "to nie jest linia warstwy\r\n";
  }
  TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerForm(
      [&](TForm& Form) {
        auto& wnd = dynamic_cast<TLayerImportWnd&>(Form);
        ASSERT_TRUE(ChooseSublayer(wnd));
        wnd.ImportFile->SetText(input);
        wnd.RaportFile->SetText(report);
        wnd.OkButton->Click();
      },
      "Import warstw");
  responder.AnswerMessageBox(IDYES);
  responder.AnswerCancel();
  window->Item("ImportText2")->Click();
  const auto& shown = responder.Shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[1].text, kReportQuestion);
  EXPECT_EQ(shown[1].caption, kImportFailedCaption);
  EXPECT_EQ(shown[2].kind, TModalKind::Form);
  EXPECT_EQ(shown[2].caption, "raport.txt");
  EXPECT_TRUE(std::filesystem::exists(report));
}

TEST_F(LayerExchangeInstallTest, ASublayerExportedAndImportedAgainHoldsItsElementsTwice) {
  const std::string first = scratch_ / "pierwszy.txt";
  const std::string second = scratch_ / "drugi.txt";
  auto exportTo = [&](const std::string& File) {
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerForm([&](TForm& Form) {
      auto& wnd = dynamic_cast<TLayerExportWnd&>(Form);
      ASSERT_TRUE(ChooseSublayer(wnd));
      wnd.OkButton->Click();
    });
    responder.AnswerFileName(File);
    window->Item("ExportText2")->Click();
  };
  auto lines = [](const std::string& File) {
    std::ifstream in(File, std::ios::binary);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) ++n;
    return n;
  };
  exportTo(first);
  {
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerForm([&](TForm& Form) {
      auto& wnd = dynamic_cast<TLayerImportWnd&>(Form);
      ASSERT_TRUE(ChooseSublayer(wnd));
      wnd.ImportFile->SetText(first);
      wnd.RaportFile->SetText(scratch_ / "raport.txt");
      wnd.OkButton->Click();
    });
    window->Item("ImportText2")->Click();
    // The window only: the import found nothing to report.
    EXPECT_EQ(responder.Shown().size(), 1u);
  }
  exportTo(second);
  EXPECT_GT(lines(first), 0);
  EXPECT_EQ(lines(second), 2 * lines(first));
}

// The first node of the window's tree that its "Wybierz podwarstwę" takes
// and that is not of layer Other.
template <class TWnd>
TPodwarstwa* ChooseSublayerBesides(TWnd& Window, const TWarstwa* Other) {
  TTreeView& tree = *Window.WarstwyTree;
  for (int i = 0; i < tree.Count(); ++i) {
    tree.SetSelected(tree.Items(i));
    Window.SelectLayerClick();
    if (Window.Sublayer() != nullptr && Window.Sublayer()->Layer() != Other) return Window.Sublayer();
  }
  return nullptr;
}

// The import writes into the layer file; the sublayer loaded in the view
// reads its elements again, so that the map draws them (and they are not
// lost or doubled by a later save), while what it held stays.
TEST_F(LayerExchangeInstallTest, ASublayerImportedIntoALoadedSublayerOfAnotherLayerShowsThere) {
  const std::string file = scratch_ / "wodociag.txt";
  const TWarstwa* source = nullptr;
  {
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerForm([&](TForm& Form) {
      auto& wnd = dynamic_cast<TLayerExportWnd&>(Form);
      ASSERT_TRUE(ChooseSublayer(wnd));
      source = wnd.Sublayer()->Layer();
      wnd.OkButton->Click();
    });
    responder.AnswerFileName(file);
    window->Item("ExportText2")->Click();
  }
  int exported = 0;
  {
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) ++exported;
  }
  ASSERT_GT(exported, 0);
  TPodwarstwa* target = nullptr;
  int before = 0;
  {
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerForm([&](TForm& Form) {
      auto& wnd = dynamic_cast<TLayerImportWnd&>(Form);
      target = ChooseSublayerBesides(wnd, source);
      ASSERT_NE(target, nullptr);
      ASSERT_NE(target->Objects(), nullptr) << "the example set's layers are loaded when it opens";
      before = target->Objects()->Count();
      wnd.ImportFile->SetText(file);
      wnd.RaportFile->SetText(scratch_ / "raport.txt");
      wnd.OkButton->Click();
    });
    window->Item("ImportText2")->Click();
    EXPECT_EQ(responder.Shown().size(), 1u);
  }
  ASSERT_NE(target->Objects(), nullptr);
  EXPECT_EQ(target->Objects()->Count(), before + exported);
  EXPECT_TRUE(target->IsLoaded());
  EXPECT_FALSE(target->IsChanged());
}

// The same for the import of many layers: every loaded sublayer of the
// layers it wrote into reads its elements again.
TEST_F(LayerExchangeInstallTest, LayersImportedFromAMultiLayerFileShowInTheirLoadedSublayers) {
  const std::string file = scratch_ / "warstwy.txt";
  std::vector<TPodwarstwa*> loaded;
  std::vector<int> before;
  {
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerForm([&](TForm& Form) {
      auto& wnd = dynamic_cast<TMultiLayerExportWnd&>(Form);
      ASSERT_GT(wnd.List->Items().Count(), 0);
      wnd.List->SetChecked(0, true);
      wnd.ExportFile->SetText(file);
      wnd.OkButton->Click();
      for (TEIDescr* d : wnd.DescriptorList())
        for (int i = 0; i < d->Layer->GetCount(); ++i)
          if (TPodwarstwa* s = d->Layer->Sublayer(i); s != nullptr && s->Objects() != nullptr) {
            loaded.push_back(s);
            before.push_back(s->Objects()->Count());
          }
    });
    window->Item("ExportManyText")->Click();
  }
  ASSERT_FALSE(loaded.empty());
  {
    TScriptedResponder responder([](const std::string&) {});
    responder.AnswerForm([&](TForm& Form) {
      auto& wnd = dynamic_cast<TMultiLayerImportWnd&>(Form);
      wnd.List->SetChecked(0, true);
      wnd.ImportFile->SetText(file);
      wnd.RaportFile->SetText(scratch_ / "raport.txt");
      wnd.OkButton->Click();
    });
    window->Item("ImportManyText")->Click();
  }
  int grown = 0;
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    ASSERT_NE(loaded[i]->Objects(), nullptr);
    EXPECT_EQ(loaded[i]->Objects()->Count(), 2 * before[i]) << i;
    EXPECT_FALSE(loaded[i]->IsChanged());
    if (before[i] > 0) ++grown;
  }
  EXPECT_GT(grown, 0);
}

// A catalogue exported to DXF and imported again from the menu, its
// layers assigned in the table built from the file: each layer's loaded
// sublayer 0 reads its elements again and holds, besides its own, every
// element the file holds for the layer.
TEST_F(LayerExchangeInstallTest, ACatalogueExportedToDxfAndImportedAgainComesBackIntoSublayer0) {
  const std::string primary = scratch_ / "szablon.dxf";
  {
    std::ofstream out(primary, std::ios::binary | std::ios::trunc);
    out << "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
  }
  const std::string file = scratch_ / "warstwy.dxf";
  std::vector<TPodwarstwa*> loaded;
  std::vector<int> before;
  {
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerForm([&](TForm& Form) {
      auto& wnd = dynamic_cast<TLayerDXFExportWnd&>(Form);
      ASSERT_GT(wnd.List->Items().Count(), 0);
      wnd.List->SetChecked(0, true);
      wnd.ExportFile->SetText(file);
      wnd.PrimaryFile->SetText(primary);
      wnd.OkButton->Click();
      for (TDXFEIDescr* d : wnd.DescriptorList())
        for (TWarstwa* layer : {d->LineLayer, d->TextLayer})
          for (int i = 0; layer != nullptr && i < layer->GetCount(); ++i)
            if (TPodwarstwa* s = layer->Sublayer(i); s != nullptr && s->Objects() != nullptr) {
              loaded.push_back(s);
              before.push_back(s->Objects()->Count());
            }
    });
    window->Item("ExportDXF")->Click();
  }
  ASSERT_FALSE(loaded.empty());
  {
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerForm([&](TForm& Form) {
      auto& wnd = dynamic_cast<TLayerDXFImportWnd&>(Form);
      wnd.List->SetChecked(0, true);
      wnd.PrimaryFile->SetText(file);
      // Every DXF layer is a layer of the catalogue: the table offers it
      // for the elements of its kind (a text layer's decoration lines have
      // no line layer to go to: "-").
      responder.AnswerForm([&](TForm& Table) {
        auto& t = dynamic_cast<TDescrLayerWnd&>(Table);
        ASSERT_GT(t.Viewer->RowCount(), 1);
        int own = 0;
        for (int r = 1; r < t.Viewer->RowCount(); ++r) {
          const bool linear = t.Viewer->Cells(TDescrLayerWnd::kKindColumn, r) == "liniowa";
          const bool exists = DxfLayerOfKind(wnd.CheckedCatalogues(), t.Viewer->Cells(0, r), linear) != nullptr;
          EXPECT_EQ(t.Viewer->Cells(TDescrLayerWnd::kLayerColumn, r), exists ? "" : "-") << t.Viewer->Cells(0, r);
          own += exists ? 1 : 0;
        }
        EXPECT_GT(own, 0);
        t.OkButton->Click();
      });
      wnd.CreateBtnLay->Click();
      EXPECT_EQ(wnd.DescrFile->Text(), "<ustawienia tymczasowe>");
      wnd.OkButton->Click();
    });
    window->Item("ImportDXF")->Click();
    EXPECT_EQ(responder.Pending(), 0);
  }
  // The entities of the file by DXF layer and kind (line layers take
  // LINE, ARC and CIRCLE; text layers TEXT and INSERT).
  std::map<std::string, int> entities;
  {
    std::ifstream in(file, std::ios::binary);
    std::string code;
    std::string value;
    std::string type;
    auto flush = [&](const std::string& Layer) {
      if (type == "LINE" || type == "ARC" || type == "CIRCLE") ++entities[Layer + "/l"];
      if (type == "TEXT" || type == "INSERT") ++entities[Layer + "/t"];
    };
    std::string layer;
    while (std::getline(in, code) && std::getline(in, value)) {
      if (!value.empty() && value.back() == '\r') value.pop_back();
      const int c = std::atoi(code.c_str());
      if (c == 0) {
        flush(layer);
        type = value;
        layer.clear();
      } else if (c == 8) {
        layer = value;
      }
    }
  }
  // DXF has no sublayers: a layer's elements come back into its sublayer
  // 0, the others keep theirs.
  std::map<const TWarstwa*, int> total;
  std::map<const TWarstwa*, int> after;
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    ASSERT_NE(loaded[i]->Objects(), nullptr);
    EXPECT_FALSE(loaded[i]->IsChanged());
    total[loaded[i]->Layer()] += before[i];
    after[loaded[i]->Layer()] += loaded[i]->Objects()->Count();
    if (loaded[i]->Number != 0) EXPECT_EQ(loaded[i]->Objects()->Count(), before[i]) << loaded[i]->Layer()->Name;
  }
  int grown = 0;
  for (const auto& [layer, count] : total) {
    EXPECT_EQ(after[layer], count + entities[layer->Name + (layer->Kind == 1 ? "/l" : "/t")]) << layer->Name;
    if (count > 0) ++grown;
  }
  EXPECT_GT(grown, 0);
}

}  // namespace

namespace {

// The window's line sublayer Sublayer of layer Layer and its text sublayer
// Texts of layer TextLayer, chosen through the flat buttons.
void ChooseBuildingSublayers(TBuildingAreaWnd& Window, const std::string& Layer, int Sublayer,
                             const std::string& TextLayer, int Texts) {
  TTreeView& tree = *Window.WarstwyTree;
  for (int i = 0; i < tree.Count(); ++i) {
    auto* node = dynamic_cast<TPodwarstwa*>(TTreeForm::NodeOf(tree.Items(i)));
    if (node == nullptr || node->Layer() == nullptr) continue;
    tree.SetSelected(tree.Items(i));
    if (node->Layer()->Name == Layer && node->Number == Sublayer) Window.LineLayerBtnClick();
    if (node->Layer()->Name == TextLayer && node->Number == Texts) Window.TextLayerBtnClick();
  }
}

std::vector<std::string> FileLines(const std::string& File) {
  std::ifstream in(File, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Both building commands from their menu items on the example set, without
// any right: the houses of BUDYNKI labelled by the building descriptions of
// NUMERY. The descriptions of the farm buildings lie outside every house:
// their lines go to the error file, which is offered when the run ends.
TEST_F(LayerExchangeInstallTest, TheBuildingCommandsRunFromTheirMenuItems) {
  denied = ~0u;
  for (const bool outlines : {false, true}) {
    SCOPED_TRACE(outlines ? "Budowa obiektów" : "Obliczanie powierzchni budynków");
    const std::string out = scratch_ / (outlines ? "Obj.txt" : "Pow.txt");
    const std::string errors = scratch_ / "Bledy.txt";
    TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerForm(
        [&](TForm& Form) {
          auto& wnd = dynamic_cast<TBuildingAreaWnd&>(Form);
          // NUMERY 2: the building descriptions.
          ChooseBuildingSublayers(wnd, "BUDYNKI", 0, "NUMERY", 2);
          ASSERT_NE(wnd.LineSublayer(), nullptr);
          ASSERT_NE(wnd.TextSublayer(), nullptr);
          wnd.OutFile->SetText(out);
          wnd.ErrorFile->SetText(errors);
          wnd.OkButton->Click();
        },
        outlines ? "Budowa obiektów" : "Obliczanie powierzchni budynków");
    responder.AnswerMessageBox(IDNO);
    window->Item(outlines ? "BuildingAreaObjects" : "BuildingAreas")->Click();
    const auto& shown = responder.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, kReportQuestion);
    EXPECT_EQ(shown[1].caption, "");
    const std::vector<std::string> lines = FileLines(out);
    ASSERT_GE(lines.size(), 3u);
    if (outlines) {
      EXPECT_EQ(lines.front(), "Ewidencja\\BUDYNKI");
      EXPECT_EQ(lines.back(), "-2");
      EXPECT_EQ(lines[lines.size() - 2], "-1");
    } else {
      for (const std::string& line : lines) EXPECT_GT(std::stod(line.substr(30)), 0.0) << line;
    }
    EXPECT_FALSE(FileLines(errors).empty());
  }
}

}  // namespace
