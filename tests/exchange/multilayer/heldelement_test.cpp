// A modifying import whose removed elements lie in a layer of the example
// set's catalogue "Sytuacja", whose objects database holds some of them in
// objects (the pond's arcs): the import asks the view's objects manager,
// which opens the databases for the question; an element held by an object
// stays in its layer with a warning line in the report, the others are
// archived, and the user is asked whether to see the report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cadastre/view/example_window.h"
#include "exchange/multilayer/eidescr.h"
#include "exchange/multilayer/elementguard.h"
#include "exchange/multilayer/multiexporter.h"
#include "exchange/multilayer/multiimporter.h"
#include "exchange/multilayer/multilayer_fixture.h"
#include "exchange/sublayer/exchange_fixture.h"
#include "exchange/sublayer/importer.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerapi.h"
#include "layers/tree/layertree.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/responder.h"
#include "topo/install.h"

namespace heldelement_test {

constexpr std::int32_t kSytuacjaLayer = 12;

class HeldElementTest : public TExampleFrame {
 protected:
  void SetUp() override {
    SetUpFrame(true);
    InstallTopoObjects();
  }
  void TearDown() override { TearDownFrame(); }
};

TEST_F(HeldElementTest, ElementHeldByAnObjectStaysWithAWarning) {
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  TKatalogWarstw* sytuacja = nullptr;
  for (int i = 0; i < view.Root()->GetCount(); ++i)
    if (auto* c = dynamic_cast<TKatalogWarstw*>(view.Root()->GetItem(i)); c != nullptr && c->Name == "Sytuacja")
      sytuacja = c;
  ASSERT_NE(sytuacja, nullptr);
  TWarstwa* layer = nullptr;
  for (int j = 0; j < sytuacja->GetCount(); ++j)
    if (auto* l = dynamic_cast<TWarstwa*>(sytuacja->GetItem(j)); l != nullptr && l->LayerNumber == kSytuacjaLayer)
      layer = l;
  ASSERT_NE(layer, nullptr);
  ASSERT_FALSE(view.Objects().DatabasesOpen());

  // The elements of the layer, and which of them objects hold.
  TLayerStore& store = *layer->Store;
  std::vector<std::uint32_t> held, all;
  {
    TElementGuard guard(&view.Objects());
    ASSERT_EQ(DBInt::OpenWarstwa(store, layer->FileHandle, true), kDBOk);
    ObjectSaveRecord rec;
    for (int rc = DBInt::ReadCurrent(store, layer->FileHandle, rec); rc == kDBOk;
         rc = DBInt::ReadRecord(store, layer->FileHandle, rec)) {
      all.push_back(rec.GetIndex());
      if (!guard.MayRemove(*layer, rec.GetIndex())) held.push_back(rec.GetIndex());
    }
    DBInt::CloseWarstwa(store, layer->FileHandle);
    EXPECT_TRUE(view.Objects().DatabasesOpen());
  }
  EXPECT_FALSE(view.Objects().DatabasesOpen());  // the guard closes what it opened
  ASSERT_FALSE(held.empty());
  ASSERT_LT(held.size(), all.size());

  // Every element of the layer written as removed in a modifying file.
  int result = -1;
  auto d = TEIDescr::Create("l " + layer->Name, {sytuacja}, result, true);
  ASSERT_EQ(result, kDescrFound);
  RecordingUi ui;
  TableOperats docs;
  const std::string basic = scratch_ / "podstawowy.txt";
  TMultiLayerExporter(std::vector<TEIDescr*>{d.get()}, nullptr, false, basic, 6, kExchangeBasic, 0, &docs, ui)
      .Export();
  std::string text = multilayer_fixture::ReadFile(basic);
  std::string modifying = "mtTypExportu=2\r\n";
  int elements = 0;
  for (std::size_t from = 0, line = 0; from < text.size(); ++line) {
    const std::size_t end = text.find("\r\n", from);
    std::string l = text.substr(from, end - from);
    from = end + 2;
    if (line == 1) {
      const std::size_t blank = l.rfind(' ');
      l = l.substr(0, blank + 1) + std::to_string(std::stoi(l.substr(blank + 1)) + 128);
    } else if (line >= 2 && l != "**") {
      l = "0 " + l;
      ++elements;
    }
    modifying += l + "\r\n";
  }
  ASSERT_EQ(elements, static_cast<int>(all.size()));
  const std::string in = scratch_ / "modyfikujacy.txt";
  const std::string report = scratch_ / "WarImp";
  multilayer_fixture::WriteFile(in, modifying);

  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  responder.AnswerMessageBox(platform::IDNO);
  TMultiLayerImporter importer({d.get()}, in, report, false, false, 0, 1000000, kExchangeModifying, false,
                               &view.Objects(), &docs, false, ui);
  EXPECT_TRUE(importer.Import());
  EXPECT_EQ(importer.ErrorCount(), 0);
  EXPECT_EQ(importer.WarningCount(), static_cast<int>(held.size()));
  EXPECT_EQ(importer.Archived(), static_cast<std::int64_t>(all.size() - held.size()));
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, kAskReportAfterWarnings);
  EXPECT_FALSE(view.Objects().DatabasesOpen());

  const std::string lines = platform::Cp1250ToUtf8(multilayer_fixture::ReadFile(report));
  EXPECT_NE(lines.find("Usuwany element należy do obiektu bazy obiektów i pozostaje w warstwie "), std::string::npos)
      << lines;
  // What objects hold is all that is left.
  std::vector<std::uint32_t> left;
  ASSERT_EQ(DBInt::OpenWarstwa(store, layer->FileHandle, true), kDBOk);
  ObjectSaveRecord rec;
  for (int rc = DBInt::ReadCurrent(store, layer->FileHandle, rec); rc == kDBOk;
       rc = DBInt::ReadRecord(store, layer->FileHandle, rec))
    left.push_back(rec.GetIndex());
  DBInt::CloseWarstwa(store, layer->FileHandle);
  EXPECT_EQ(left, held);
  Close(window);
}

// The example set names its catalogues with backslashes relative to its
// folder: the sublayer import with skip existing sizes its hash from the
// layer file as it lies on disk, so a layer of more than 100 elements in the
// imported area is no stale header.
TEST_F(HeldElementTest, SublayerImportIntoACatalogueNamedWithBackslashes) {
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  TWarstwa* layer = nullptr;
  for (int i = 0; i < view.Root()->GetCount(); ++i)
    if (auto* c = dynamic_cast<TKatalogWarstw*>(view.Root()->GetItem(i)); c != nullptr && c->Name == "Sytuacja")
      for (int j = 0; j < c->GetCount(); ++j)
        if (auto* l = dynamic_cast<TWarstwa*>(c->GetItem(j)); l != nullptr && l->LayerNumber == kSytuacjaLayer)
          layer = l;
  ASSERT_NE(layer, nullptr);
  TLayerStore& store = *layer->Store;
  ASSERT_EQ(DBInt::OpenWarstwa(store, layer->FileHandle, true), kDBOk);
  TWarstwaHeader h;
  store.ReadPodwarstwaHeader(layer->FileHandle, 0, h);
  DBInt::CloseWarstwa(store, layer->FileHandle);
  ASSERT_GT(h.Live, 100);
  RecordingUi ui;
  TExchangeTarget target;
  target.Store = &store;
  target.Layer = layer->FileHandle;
  target.Number = 0;
  target.Linear = layer->Kind == 1;
  const std::string in = scratch_ / "linie.txt";
  multilayer_fixture::WriteFile(in, "0 20 -1e7 -1e7 1e7 1e7\r\n");
  TSubLayerImporter2 importer(target, in, scratch_ / "WarImp", true, false, 0, 100, nullptr, false, ui);
  EXPECT_TRUE(importer.Import());
  EXPECT_EQ(importer.Added(), 1);
  Close(window);
}

}  // namespace heldelement_test
