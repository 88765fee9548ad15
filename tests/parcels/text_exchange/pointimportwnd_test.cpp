// The point import window: its start state, the enabling rules of the
// displacement (by "Współrzędnych punktu" and the selective import), of
// "Operatu" (by "Importować operaty"), of "Odnośnika i justyfikacji" (by
// the setting) and of "Importować operaty" (by the document base), the
// refusal of a displacement that is no number, the options it gives, and
// the keyboard: the tab order as on screen, distinct accelerators, Enter,
// Escape and the help topic.
#include "parcels/text_exchange/pointimportwnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/example_window.h"
#include "cadbase/operats/operatservice.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/pointsservice.h"
#include "common/accelerators.h"
#include "common/fail.h"
#include "common/form_focus.h"
#include "controls/edits/numedit.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/help.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/controls/controls_std.h"
#include "parcels/text_exchange/exchangedir.h"
#include "parcels/text_exchange/pointlines.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/gui/forms/dialogs.h"

namespace pointimportwnd_test {

using namespace platform;

class PointImportWndTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApplication(); }
};

TEST_F(PointImportWndTest, StartState) {
  auto w = MakeForm<TPointsImportWnd>(false, false);
  EXPECT_EQ(w->Caption(), "Import punktów");
  EXPECT_EQ(w->HelpContext(), 3211);
  EXPECT_EQ(w->ModifyBox->Caption(), "Modyfikacja punktów");
  EXPECT_FALSE(w->Coordinates->Checked());
  EXPECT_FALSE(w->Feature->Checked());
  EXPECT_FALSE(w->Stabilization->Checked());
  EXPECT_TRUE(w->NCoordinates->Checked());
  EXPECT_FALSE(w->Align->Checked());
  EXPECT_FALSE(w->Operat->Checked());
  EXPECT_EQ(w->Displacement->Text(), "");
  EXPECT_EQ(w->DefaultFeature->Text(), "0");
  EXPECT_EQ(w->DefaultFeature->MaxLength(), 2);
  EXPECT_EQ(w->DefaultFeature->Max(), 99);
  EXPECT_FALSE(w->DefaultStab->Checked());
  EXPECT_FALSE(w->ImpOperat->Checked());
  EXPECT_FALSE(w->SelectPoints->Checked());
  EXPECT_FALSE(w->SelectiveImport->Checked());
  // Closed document base, justification changes not allowed.
  EXPECT_FALSE(w->Align->Enabled());
  EXPECT_FALSE(w->ImpOperat->Enabled());
  EXPECT_FALSE(w->Operat->Enabled());
  EXPECT_FALSE(w->Displacement->Enabled());
  EXPECT_FALSE(w->DisplacementLabel->Enabled());
  EXPECT_FALSE(w->DisplacementUnit->Enabled());
  EXPECT_TRUE(w->OkBtn->Default());
  EXPECT_TRUE(w->CancelBtn->Cancel());
  EXPECT_TRUE(ControlAcceleratorClashes(*w).empty());

  auto open = MakeForm<TPointsImportWnd>(true, true);
  EXPECT_TRUE(open->Align->Enabled());
  EXPECT_TRUE(open->ImpOperat->Enabled());
  EXPECT_FALSE(open->Operat->Enabled());
}

// The displacement (with its two labels) is enabled exactly while the
// coordinates may change and the import is not selective; "Operatu"
// exactly while documents are imported.
TEST_F(PointImportWndTest, EnablingRules) {
  auto w = MakeForm<TPointsImportWnd>(true, true);
  struct Case {
    bool Coordinates, Selective, Enabled;
  };
  for (const Case c : {Case{true, false, true}, Case{true, true, false}, Case{false, true, false},
                       Case{false, false, false}, Case{true, false, true}}) {
    SCOPED_TRACE(std::to_string(c.Coordinates) + std::to_string(c.Selective));
    if (w->Coordinates->Checked() != c.Coordinates) w->Coordinates->Click();
    if (w->SelectiveImport->Checked() != c.Selective) w->SelectiveImport->Click();
    EXPECT_EQ(w->Displacement->Enabled(), c.Enabled);
    EXPECT_EQ(w->DisplacementLabel->Enabled(), c.Enabled);
    EXPECT_EQ(w->DisplacementUnit->Enabled(), c.Enabled);
  }
  w->ImpOperat->Click();
  EXPECT_TRUE(w->Operat->Enabled());
  w->Operat->Click();
  EXPECT_TRUE(w->Options().Operat);
  w->ImpOperat->Click();
  EXPECT_FALSE(w->Operat->Enabled());
  // A document box that cannot be used imports no documents.
  EXPECT_FALSE(w->Options().ImpOperat);
  EXPECT_FALSE(w->Options().Operat);
}

// OK with a displacement that is no number of at least 0: "Nieprawidłowa
// wartość" without caption and icon, the focus on the edit, the window
// open; a disabled one is not looked at; a good one closes it and is in
// the options.
TEST_F(PointImportWndTest, BadDisplacementKeepsTheWindowOpen) {
  auto w = MakeForm<TPointsImportWnd>(true, true);
  TScriptedResponder responder(Fail);
  std::string focused;
  for (const char* bad : {"", "abc", "-1", "1e999"}) {
    responder.AnswerForm([&, bad](TForm& F) {
      auto& f = dynamic_cast<TPointsImportWnd&>(F);
      if (!f.Coordinates->Checked()) f.Coordinates->Click();
      f.Displacement->SetText(bad);
      f.OkBtn->Click();
    });
    responder.AnswerMessageBox(IDOK);
  }
  responder.AnswerForm([&](TForm& F) {
    auto& f = dynamic_cast<TPointsImportWnd&>(F);
    focused = Focused(F);
    f.Displacement->SetText("0.25");
    f.Feature->Click();
    f.DefaultFeature->SetText("12");
    f.DefaultStab->Click();
    f.SelectPoints->Click();
    f.OkBtn->Click();
  });
  EXPECT_EQ(w->ShowModal(), mrOk);
  // The form once, then each refusal.
  ASSERT_EQ(responder.Shown().size(), 5u);
  for (int i = 1; i < 5; ++i) {
    EXPECT_EQ(responder.Shown()[i].text, "Nieprawidłowa wartość");
    EXPECT_EQ(responder.Shown()[i].caption, "");
    EXPECT_EQ(responder.Shown()[i].flags, MB_OK);
  }
  EXPECT_EQ(focused, "Displacement");
  const TPointImportOptions o = w->Options();
  EXPECT_TRUE(o.Coordinates);
  EXPECT_EQ(o.Displacement, 0.25);
  EXPECT_TRUE(o.Feature);
  EXPECT_TRUE(o.NCoordinates);
  EXPECT_EQ(o.DefaultFeature, 12);
  EXPECT_TRUE(o.DefaultStab);
  EXPECT_TRUE(o.SelectPoints);
  EXPECT_FALSE(o.SelectiveImport);

  // Disabled (coordinates not to change), a text that is no number passes.
  auto d = MakeForm<TPointsImportWnd>(false, false);
  d->Displacement->SetText("abc");
  responder.AnswerForm([](TForm& F) { dynamic_cast<TPointsImportWnd&>(F).OkBtn->Click(); });
  EXPECT_EQ(d->ShowModal(), mrOk);
  EXPECT_EQ(responder.Shown().size(), 6u);
}

// Shown: the focus on the first box, Tab in screen order (the group's boxes
// and its edit, then the rest, then the buttons), "Pomoc" asks for topic
// 3211, Enter is OK and Escape is "Anuluj".
TEST_F(PointImportWndTest, Keyboard) {
  auto w = MakeForm<TPointsImportWnd>(true, true);
  w->ImpOperat->Click();
  w->Coordinates->Click();
  std::vector<int> topics;
  SetHelpHandler([&](const std::string&, int Context) { topics.push_back(Context); });
  TScriptedResponder responder(Fail);
  std::string first;
  std::vector<std::string> tabs;
  responder.AnswerForm([&](TForm& F) {
    first = Focused(F);
    tabs = TabThrough(F, 16);
    w->HelpBtn->SetFocus();
    w->HelpBtn->SendKey(VK_SPACE);
    w->Displacement->SetText("1");
    w->Feature->SetFocus();
    w->Feature->SendKey(VK_RETURN);
  });
  EXPECT_EQ(w->ShowModal(), mrOk);
  SetHelpHandler(nullptr);
  EXPECT_EQ(first, "Coordinates");
  EXPECT_EQ(tabs, (std::vector<std::string>{"Feature", "Stabilization", "NCoordinates", "Align", "Operat",
                                            "Displacement", "DefaultFeature", "DefaultStab", "ImpOperat",
                                            "SelectPoints", "SelectiveImport", "OkBtn", "HelpBtn", "CancelBtn",
                                            "Coordinates", "Feature"}));
  EXPECT_EQ(topics, std::vector<int>{3211});

  auto e = MakeForm<TPointsImportWnd>(false, false);
  responder.AnswerForm([](TForm& F) { F.ActiveControl()->SendKey(VK_ESCAPE); });
  EXPECT_EQ(e->ShowModal(), mrCancel);
}

// The command on the example set's main group: the window (the imported
// points to be loaded), the open dialog "Import punktów" in the exchange
// directory asking for an existing file, the exchange directory following
// the file, the points in the base and loaded into the group.
class PointImportCommandTest : public ExampleWindowTest {};

TEST_F(PointImportCommandTest, ImportsAFileIntoTheMainGroup) {
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  TLotsDB* group = view.MainGroup();
  ASSERT_NE(group, nullptr);
  ASSERT_TRUE(group->HasLists());
  if (view.OperatService().Opened) view.OperatService().SetActiveOperat(0);
  ResetExchangeDirectory();
  const std::string folder = scratch_ / "wymiana";
  ASSERT_TRUE(CreateDirectory(folder));
  const std::string file = JoinPath(folder, "punkty.txt");
  {
    std::ofstream out(file, std::ios::binary);
    out << EncodeExchangeLine("1-9001 5000.00 6000.00") << EncodeExchangeLine("1-9002 5010.00 6010.00");
  }
  TScriptedResponder responder(Fail);
  responder.AnswerForm(
      [](TForm& F) {
        auto& w = dynamic_cast<TPointsImportWnd&>(F);
        w.SelectPoints->Click();
        w.OkBtn->Click();
      },
      "Import punktów");
  std::string title, initial;
  unsigned options = 0;
  responder.AnswerDialog([&](TCommonDialog& D) {
    auto& open = dynamic_cast<TOpenDialog&>(D);
    title = open.Title();
    initial = open.InitialDir();
    options = open.Options();
    open.SetFileName(file);
    return true;
  });
  ImportPointsCommand(view, *group);
  EXPECT_EQ(responder.Pending(), 0);
  for (const auto& shown : responder.Shown())
    EXPECT_NE(shown.kind, TModalKind::MessageBox) << shown.caption << ": " << shown.text;
  EXPECT_EQ(title, "Import punktów");
  EXPECT_EQ(initial, "");
  EXPECT_TRUE(options & ofFileMustExist);
  EXPECT_TRUE(options & ofPathMustExist);
  EXPECT_NE(ExchangeDirectory().find("wymiana"), std::string::npos);
  std::vector<std::string> loaded;
  for (std::int32_t i = 0; i < group->LoadedPoints()->Count(); ++i)
    loaded.push_back(static_cast<const TMPointG*>(group->LoadedPoints()->Get(i))->Number);
  for (const char* number : {"1-9001", "1-9002"}) {
    TPointGClass found;
    EXPECT_TRUE(group->PointsService().FindPointEx(number, found, true)) << number;
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), number), loaded.end()) << number;
  }
  ResetExchangeDirectory();
  Close(window);
}

}  // namespace pointimportwnd_test
