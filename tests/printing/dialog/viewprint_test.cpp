// The view's print commands: the rectangle handed to the dialog "Drukuj"
// (its size as pointed, its window in order), the print on OK onto the
// program's printer, the data extent, and an area asked for by coordinates.
#include "printing/dialog/viewprint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/pdf_pages.h"
#include "foundation/settings/printcfg.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/responder.h"
#include "platform/paint/gdiprint.h"
#include "printing/run/printcontainer.h"
#include "printing/dialog/printdlg.h"
#include "printing/run/printrun_fixture.h"

namespace {

using namespace platform;

// An asker that answers as told and counts its questions.
class TFakeAreaAsk : public TPrintAreaAskI {
public:
  bool AskPrintArea(TTvView&, TRealRect& Rect, std::string& Ident) override {
    ++Asked;
    if (!Answer) return false;
    Rect = Area;
    Ident = Name;
    return true;
  }
  bool Answer = true;
  TRealRect Area{};
  std::string Name;
  int Asked = 0;
};

// What the dialog was shown with.
struct TSeen {
  TRealRect Window{};
  std::string Designation;
  std::int64_t Pages = 0;
  int Shown = 0;
};

class ViewPrintTest : public printtest::PrintRunFixture {
protected:
  void SetUp() override {
    PrintRunFixture::SetUp();
    ResetPrintSettings();
    PrintConf().DetailPreview = false;
    saved_ = Printer().Settings();
    TPrinterSettings s = saved_;
    s.OutputFile = scratch / "wydruk.pdf";
    s.Resolution = 254;
    s.Title = "Mapa";
    ASSERT_TRUE(Printer().SetSettings(s));
  }
  void TearDown() override {
    Printer().SetSettings(saved_);
    ResetPrintSettings();
    PrintRunFixture::TearDown();
  }

  // The dialog answered: its area noted, then OK (at 1:1000, no preview)
  // or Cancel.
  void AnswerDialog(TSeen& Seen, bool Ok) {
    responder->AnswerForm([&Seen, Ok](TForm& Form) {
      auto& dialog = dynamic_cast<TPrintDlg&>(Form);
      ++Seen.Shown;
      Seen.Window = dialog.GetAreaWindow();
      Seen.Designation = dialog.Designation();
      dialog.SkalaE->SetText("1000");
      dialog.DetailedPreview->SetChecked(false);
      Seen.Pages = dialog.PagesAcross() * dialog.PagesDown();
      if (Ok)
        dialog.OKBtn->Click();
      else
        dialog.SetModalResult(mrCancel);
    });
  }
  std::string Output() const { return scratch / "wydruk.pdf"; }

  TPrinterSettings saved_;
};

void ExpectRect(const TRealRect& R, double L, double T, double Rt, double B) {
  EXPECT_DOUBLE_EQ(R.Left, L);
  EXPECT_DOUBLE_EQ(R.Top, T);
  EXPECT_DOUBLE_EQ(R.Right, Rt);
  EXPECT_DOUBLE_EQ(R.Bottom, B);
}

// Pointed from either corner, the same window is printed, on as many pages
// as the dialog counted.
TEST_F(ViewPrintTest, ARectangleFromEitherCornerPrintsTheSameWindow) {
  for (const TRealRect& pointed : {TRealRect{10, 20, 60, 50}, TRealRect{60, 50, 10, 20}}) {
    SCOPED_TRACE(pointed.Left);
    std::filesystem::remove(Output());
    TSeen seen;
    AnswerDialog(seen, true);
    PrintRect(*view, pointed, "Tytuł");
    EXPECT_EQ(seen.Shown, 1);
    ExpectRect(seen.Window, 10, 20, 60, 50);
    EXPECT_EQ(seen.Designation, "Tytuł");
    ASSERT_TRUE(std::filesystem::exists(Output()));
    EXPECT_EQ(pdftest::Pages(Output()), seen.Pages);
  }
}

// Cancelled, nothing is printed; the whole data extent goes to the dialog.
TEST_F(ViewPrintTest, TheDataExtentGoesToTheDialogAndCancelPrintsNothing) {
  TSeen seen;
  AnswerDialog(seen, false);
  CmdPrintAll(*view);
  EXPECT_EQ(seen.Shown, 1);
  ExpectRect(seen.Window, 0, 0, 100, 100);
  EXPECT_TRUE(seen.Designation.empty());
  EXPECT_FALSE(std::filesystem::exists(Output()));
}

// A refused area shows no dialog; a given one comes with its identifier as
// the designation.
TEST_F(ViewPrintTest, AnAreaByCoordinatesBringsItsIdentifier) {
  TFakeAreaAsk ask;
  ask.Answer = false;
  CmdPrintByCoordinates(*view, ask);
  EXPECT_EQ(ask.Asked, 1);
  EXPECT_TRUE(responder->Shown().empty());

  ask.Answer = true;
  ask.Area = TRealRect{5, 5, 25, 45};
  ask.Name = "ABC 123";
  TSeen seen;
  AnswerDialog(seen, true);
  CmdPrintByCoordinates(*view, ask);
  EXPECT_EQ(seen.Shown, 1);
  ExpectRect(seen.Window, 5, 5, 25, 45);
  EXPECT_EQ(seen.Designation, "ABC 123");
  EXPECT_TRUE(std::filesystem::exists(Output()));
}

}  // namespace
