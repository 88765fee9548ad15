// Help requests: the topic of a control is its own or its nearest parent's,
// F1 and a help button ask for it unless a handler took the key, and the
// desktop's opener refuses what is no address.
#include "platform/gui/app/help.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/desktop/desktop.h"
#include "platform/gui/forms/forms.h"

namespace {

using namespace platform;

using Request = std::pair<std::string, int>;

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHelpFile("/opt/tolvika/tolvika.hlp");
    SetHelpHandler([this](const std::string& file, int context) { requests.emplace_back(file, context); });
    form = MakeForm<TForm>();
    form->SetBounds(0, 0, 300, 200);
    panel = form->Create<TPanel>(form.get(), "Panel");
    panel->SetBounds(0, 0, 300, 100);
    edit = form->Create<TEdit>(panel, "Edit");
    edit->SetBounds(10, 10, 100, 21);
  }
  void TearDown() override {
    SetHelpHandler({});
    SetHelpFile("");
  }
  std::vector<Request> requests;
  std::unique_ptr<TForm> form;
  TPanel* panel = nullptr;
  TEdit* edit = nullptr;
};

TEST_F(HelpTest, TopicIsTheFirstNonZeroContextUpTheParents) {
  struct Case {
    int form, panel, edit, expected;
  };
  for (Case c : {Case{0, 0, 0, 0}, Case{7, 0, 0, 7}, Case{7, 12, 0, 12}, Case{7, 12, 44, 44},
                 Case{0, 0, 44, 44}}) {
    form->SetHelpContext(c.form);
    panel->SetHelpContext(c.panel);
    edit->SetHelpContext(c.edit);
    EXPECT_EQ(HelpContextOf(*edit), c.expected) << c.form << " " << c.panel << " " << c.edit;
  }
}

TEST_F(HelpTest, F1AsksForTheTopicOfTheFocusedControl) {
  form->SetHelpContext(643);
  form->Show();
  edit->SetFocus();
  Application().ProcessMessages();

  edit->SendKey(VK_F1);
  EXPECT_EQ(requests, (std::vector<Request>{{"/opt/tolvika/tolvika.hlp", 643}}));

  // With a modifier F1 is some other command; nothing is asked.
  requests.clear();
  edit->SendKey(VK_F1, ssShift);
  edit->SendKey(VK_F1, ssCtrl);
  EXPECT_TRUE(requests.empty());

  // A handler that takes the key keeps it from the help.
  edit->OnKeyDown = [](TComponent&, std::uint16_t& key, TShiftState) {
    if (key == VK_F1) key = 0;
  };
  edit->SendKey(VK_F1);
  EXPECT_TRUE(requests.empty());
  edit->OnKeyDown = nullptr;

  // No topic anywhere up the parents: nothing.
  form->SetHelpContext(0);
  edit->SendKey(VK_F1);
  EXPECT_TRUE(requests.empty());
}

TEST_F(HelpTest, HelpButtonAsksForTheTopicOfItsWindow) {
  auto* help = form->Create<TBitBtn>(form.get(), "HelpBtn");
  help->SetKind(TBitBtnKind::Help);
  int clicks = 0;
  help->OnClick = [&](TComponent&) { ++clicks; };
  form->SetHelpContext(416);
  help->Click();
  EXPECT_EQ(requests, (std::vector<Request>{{"/opt/tolvika/tolvika.hlp", 416}}));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(form->ModalResult(), mrNone);
  // A plain button asks for nothing.
  auto* ok = form->Create<TBitBtn>(form.get(), "OkBtn");
  ok->SetKind(TBitBtnKind::OK);
  requests.clear();
  ok->Click();
  EXPECT_TRUE(requests.empty());
}

TEST_F(HelpTest, ShowHelpWithoutAHandlerShowsNothing) {
  SetHelpHandler({});
  ShowHelp(HelpFile(), 14);
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(VisibleForms().size(), 0u);
}

TEST_F(HelpTest, MenuItemsKeepTheirHelpContext) {
  TMenuItem item;
  EXPECT_EQ(item.HelpContext(), 0);
  item.SetHelpContext(14);
  EXPECT_EQ(item.HelpContext(), 14);
}

TEST(DesktopTest, OpenerGetsTheAddressAndItsAnswerComesBack) {
  std::vector<std::string> opened;
  SetDocumentOpener([&](const std::string& address) {
    opened.push_back(address);
    return address != "mailto:";
  });
  EXPECT_TRUE(OpenDocument("www.varnox.example"));
  EXPECT_FALSE(OpenDocument("mailto:"));
  EXPECT_EQ(opened, (std::vector<std::string>{"www.varnox.example", "mailto:"}));
  SetDocumentOpener({});
  // The desktop's own opener is not started for what is no address.
  EXPECT_FALSE(OpenDocument(""));
}

}  // namespace
