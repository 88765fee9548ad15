// The raster group in a cadastral view, installed as the program installs
// it: made at the attach for the set's raster folder, reached by the
// configuration window's raster buttons, and asked before the window closes.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cadastre/view/example_window.h"
#include "cadastre/view/viewparts.h"
#include "layers/tree/layertree.h"
#include "platform/gui/app/responder.h"
#include "rasters/common/tiledfiles.h"
#include "rasters/formats/rastercatalogue.h"
#include "rasters/install.h"
#include "rasters/layers/rasters.h"
#include "shell/config/configwnd.h"
#include "view/core/viewwalkers.h"

namespace {

class RasterViewTest : public TExampleFrame {
protected:
  void SetUp() override {
    SetUpFrame(false);
    InstallRasters();
  }
  void TearDown() override { TearDownFrame(); }

  // The view's raster group (null: none).
  static TRasters* GroupOf(TNTvView& View) {
    TGrupaWarstw* root = View.Root();
    for (int i = 0; root != nullptr && i < root->GetCount(); ++i)
      if (root->GetItem(i)->Name == kRasterGroupName) return dynamic_cast<TRasters*>(root->GetItem(i));
    return nullptr;
  }
};

TEST_F(RasterViewTest, TheViewHasItsSetsRasterGroupAndTheConfigurationReachesIt) {
  const std::string folder = scratch_ / "rastry";
  std::filesystem::create_directory(folder);
  const std::string raster = scratch_.Put("rastry/a.tvn", tiledtest::ToString(tiledtest::PatternFile(40, 30, 16)));
  WriteSet("Rastry", {{"Rastry", folder}});
  TNMDIChild* window = Open("Rastry");
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  TRasters* group = GroupOf(view);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->RasterFolder(), folder + "/");
  EXPECT_FALSE(group->HasCatalogue());

  // The configuration window's buttons: the folder, the scan and the reread.
  const TConfigFileServices& services = ConfigFileServices();
  ASSERT_TRUE(services.RasterDirectory && services.CreateRasterCatalogue && services.ReloadRasterCatalogue);
  EXPECT_TRUE(services.BaseDirectory) << "the view's own services stay";
  EXPECT_EQ(services.RasterDirectory(view), folder + "/");
  platform::TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
  responder.AnswerFileName(folder + "/*.*");
  ASSERT_TRUE(services.CreateRasterCatalogue(view));
  services.ReloadRasterCatalogue(view);
  ASSERT_EQ(group->Catalogue().size(), 1u);

  group->LoadInWindow({10, 10, 20, 20}, nullptr);
  ASSERT_EQ(group->GetCount(), 1);
  EXPECT_EQ(group->GetRaster(0)->FileName, raster);

  // A changed raster: the close question once, through the view.
  group->GetRaster(0)->Changed = true;
  responder.AnswerMessageBox(platform::IDNO);
  bool canClose = true;
  view.CanClose(canClose);
  EXPECT_FALSE(canClose);
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, "W rastrach dokonano zmian, które nie zostały zapisane. Kontynuować ?");
  group->GetRaster(0)->Changed = false;
}

}  // namespace
