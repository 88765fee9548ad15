// The manager window of a cadastral view, installed as the program installs
// it: one window per view made on first use, forgotten when it closes, its
// sources listed again after the configuration's OK, and the set made in it
// asked about when the document closes.
#include <gtest/gtest.h>

#include <string>

#include "cadastre/view/example_window.h"
#include "fills/install.h"
#include "fills/layers/filledarea.h"
#include "fills/windows/fillwnd.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "shell/config/configwnd.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace fillviewtest {

class FillViewTest : public TExampleFrame {
 protected:
  void SetUp() override {
    SetUpFrame(false);
    InstallFills();
  }
  void TearDown() override {
    TearDownFrame();
    LastFillSourceIndex() = 0;
  }
};

TEST_F(FillViewTest, OneManagerPerViewMadeOnFirstUseAndForgottenWhenClosed) {
  TNMDIChild* document = OpenExample();
  ASSERT_NE(document, nullptr);
  TNTvView& view = ViewOf(*document);
  EXPECT_EQ(FillWindowOf(view), nullptr);
  view.ShowFillWnd();
  TFillWnd* window = FillWindowOf(view);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(static_cast<platform::TForm*>(window)->Visible());
  view.ShowFillWnd();
  EXPECT_EQ(FillWindowOf(view), window);

  // The configuration's OK lists the sources again, choosing the one
  // remembered.
  LastFillSourceIndex() = 1;
  window->Interfaces->SetItemIndex(0);
  ASSERT_TRUE(ConfigFileServices().RefreshHatchedAreas);
  ConfigFileServices().RefreshHatchedAreas(view);
  EXPECT_EQ(window->Interfaces->ItemIndex(), 1);

  // A set made here keeps the document open until the user agrees.
  platform::TScriptedResponder responder([](const std::string& f) { ADD_FAILURE() << f; });
  responder.AnswerForm(
      [](platform::TForm& Form) {
        Form.Get<platform::TEdit>("Value").SetText("Robocza");
        Form.SetModalResult(platform::mrOk);
      },
      "Nowa szrafura");
  window->AddClick();
  ASSERT_NE(window->Selected(), nullptr);
  EXPECT_EQ(window->Selected()->Title, "Robocza");
  responder.AnswerMessageBox(platform::IDNO);
  Close(document);
  ASSERT_EQ(responder.Shown().size(), 2u);
  EXPECT_EQ(responder.Shown()[1].text, "W szrafurach dokonano zmian, które nie zostały zapisane. Kontynuować ?");
  ASSERT_EQ(ActiveNMDIChild(), document);

  // Closed, the window is forgotten; the next call makes another.
  window->Close();
  platform::Application().ProcessMessages();
  platform::PumpPostedMessages();
  EXPECT_EQ(FillWindowOf(view), nullptr);
  view.ShowFillWnd();
  ASSERT_NE(FillWindowOf(view), nullptr);
  bool listed = false;
  for (const TFilledArea* set : FillWindowOf(view)->Rows()) listed = listed || set->Title == "Robocza";
  EXPECT_TRUE(listed);

  // The document goes with its window open.
  responder.AnswerMessageBox(platform::IDYES);
  Close(document);
  EXPECT_EQ(ActiveNMDIChild(), nullptr);
}

}  // namespace fillviewtest
