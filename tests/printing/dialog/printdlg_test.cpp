// The print dialog "Drukuj" on a small map view with a PDF printer of 10
// pixels a millimetre: page counts as the print run prints them, the page
// question and the page limit, the pages that print worked out only when
// they may change, number entry, the settings kept for the run, "Region"
// and the polygon marker, the sheet frame loaded from "Formatka" (once at
// OK), the sketch of the page grid, the printer buttons and the preview's
// refusals.
#include "printing/dialog/printdlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "common/accelerators.h"
#include "common/pdf_pages.h"
#include "foundation/errors.h"
#include "foundation/settings/printcfg.h"
#include "objects/defbytes.h"
#include "objects/libraries/libcfg.h"
#include "objects/libraries/linestylelib.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/gdiprint.h"
#include "interfaces/run_fixture.h"
#include "printing/frames/formatka.h"
#include "printing/frames/formatkaparams.h"
#include "printing/run/printcontainer.h"
#include "printing/run/printrun_fixture.h"
#include "view/markers/markers.h"
#include "view/core/viewhost.h"

namespace {

// The run window waits for a real program (the fake interface): on a loaded
// machine with the sanitizers its start alone has taken more than the
// responder's default 5 s. The loop ends as soon as the program answers; the
// limit only bounds a program that never does.
constexpr std::uint32_t kFormatkaAnswerMs = 60000;

using namespace platform;

// Views get a polygon marker without a look.
class TPolygonServices : public TViewServicesI {
public:
  std::unique_ptr<TPaintItem> CreatePolygonMarker(TTvView& View) override {
    return std::make_unique<TViewPolygonMarker>(nullptr, View);
  }
};

constexpr const char* kTooManyPages = "Próbujesz wydrukować więcej niż 10000 stron. Zmień skalę lub drukowany obszar.";

class PrintDlgTest : public printtest::PrintRunFixture {
protected:
  void SetUp() override {
    SetViewServices(&services);
    // The templates' pens look their line styles up in the test's own
    // line library; one left by an earlier test goes while its settings
    // are still there.
    ReleaseLineManager();
    PrintRunFixture::SetUp();
    SymbolLineManagerCfg().LineDefs = scratch.Put("program.lin", defbytes::DashAndSolidStyles());
    ResetPrintSettings();
    TFormatka::ResetLastTypeface();
    PrintConf().Formatki.clear();
    PrintConf().DetailPreview = true;
    TPrinterSettings s;
    s.OutputFile = scratch / "wydruk.pdf";
    s.Resolution = 254;  // 10 pixels a millimetre
    s.Title = "Mapa";
    printer = std::make_unique<TPrinter>(s);
    W = printer->PageWidth();
    H = printer->PageHeight();
  }
  void TearDown() override {
    dialog.reset();
    PrintConf().Formatki.clear();
    ResetPrintSettings();
    ReleaseLineManager();
    PrintRunFixture::TearDown();
    SetViewServices(nullptr);
  }

  // A dialog over the view, its container on the test printer, the area of
  // Size world units (X down the page, Y across) at the origin, scale
  // 1:1000 (one world unit is 10 pixels) and no preview.
  TPrintDlg& Open(const TRealPoint& Size, const std::string& Designation = "ABC 123") {
    dialog.reset();
    dialog = MakeForm<TPrintDlg>(view.get(), Designation);
    auto container = std::make_unique<TPrintCanvasContainer>(*view->Dims(), konf);
    container->CreatePrinterCanvas(*printer);
    container->SetWindow(TRealRect{0.0, 0.0, Size.X, Size.Y});
    dialog->SetCanvasContainer(std::move(container));
    dialog->SetAreaSize(Size);
    TypeScale("1000");
    dialog->DetailedPreview->SetChecked(false);
    return *dialog;
  }
  // The scale typed into "Skala" as a user does.
  void TypeScale(const std::string& Text) {
    dialog->SkalaE->SetText("");
    dialog->SkalaE->SendText(Text);
  }
  // The area of Across x Down printer pages (fractions allowed).
  TRealPoint Pages(double Across, double Down) const { return TRealPoint{Down * H / 10.0, Across * W / 10.0}; }
  // OK clicked: the modal result it leaves.
  int Ok() {
    dialog->OKBtn->Click();
    return dialog->ModalResult();
  }
  std::string Template(const std::string& Name, const std::string& Text) {
    return scratch.Put(Name, Utf8ToCp1250(Text));
  }
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const TShownModal& shown : responder->Shown())
      if (shown.kind == TModalKind::MessageBox) texts.push_back(shown.caption + ": " + shown.text);
    return texts;
  }

  TPolygonServices services;
  std::unique_ptr<TPrinter> printer;
  std::unique_ptr<TPrintDlg> dialog;
  int W = 0;
  int H = 0;
};

TEST_F(PrintDlgTest, ControlsCaptionsHintsAndDefaults) {
  ResetPrintSettings();
  dialog = MakeForm<TPrintDlg>(view.get());
  auto container = std::make_unique<TPrintCanvasContainer>(*view->Dims(), konf);
  container->CreatePrinterCanvas(*printer);
  dialog->SetCanvasContainer(std::move(container));
  TPrintDlg& d = *dialog;
  EXPECT_EQ(d.Caption(), "Drukuj");
  EXPECT_EQ(d.HelpContext(), 67);
  EXPECT_EQ(d.PrintColors->HelpContext(), 9);
  struct Caption {
    const char* Name;
    const char* Text;
    const char* Hint;
  };
  for (const Caption& c : std::vector<Caption>{
           {"PrinterLabel", "Drukarka:", ""},
           {"SkalaLabel", "&Skala:", ""},
           {"SkalaPrefix", "1:", ""},
           {"SpeedButton1", "Domyślne", "Domyślne ustawienia drukarki"},
           {"AdjXLabel", "Korekta &X :", ""},
           {"AdjYLabel", "&Y:", ""},
           {"FormatkaLabel", "&Formatka:", ""},
           {"BitBtn1", "&Zmień", ""},
           {"BitBtn2", "&Wyczyść", ""},
           {"Obciecie", "O&bcięcie", "Obcięcie do strony"},
           {"Mirror", "Odbicie &lustrzane", ""},
           {"FromTop", "Od &góry", ""},
           {"DetailedPreview", "Dokł&adny podgląd", ""},
           {"FormOnly", "&Tylko form.", "Drukuj tylko formatkę"},
           {"Opaque", "P&rzesłanianie", "Teksty przesłaniają linie"},
           {"ClippingPolygon", "R&egion", ""},
           {"PrintColors", "Paleta &kolorów", ""},
           {"OfsLabel", "Przesunięcie:", ""},
           {"OfsXLabel", "P&ion.:", "Pionowe"},
           {"OfsYLabel", "P&oz.:", "Poziome"},
           {"OfsX", "", "Przesunięcie pionowe"},
           {"OfsY", "", "Przesunięcie poziome"},
           {"Preview", "Podgląd", ""},
           {"OKBtn", "OK", ""},
           {"CancelBtn", "Anuluj", ""},
           {"SetupBtn", "&Drukarka", ""},
           {"BitBtn3", "&Pomoc", ""},
       }) {
    const TControl& control = d.Get<TControl>(c.Name);
    EXPECT_EQ(control.Caption(), c.Text) << c.Name;
    EXPECT_EQ(control.Hint(), c.Hint) << c.Name;
  }
  EXPECT_TRUE(ControlAcceleratorClashes(d).empty());
  EXPECT_FALSE(d.BitBtn2->Visible());
  EXPECT_EQ(d.SkalaE->Items().ToVector(), (std::vector<std::string>{"250", "500", "1000", "2000", "5000", "10000"}));
  EXPECT_EQ(d.PrintColors->Items().ToVector(), (std::vector<std::string>{"Ekranowa", "Dla wyrysu", "Monochrom."}));
  EXPECT_EQ(d.PrintColors->ItemIndex(), 0);
  EXPECT_EQ(d.AdjX->Text(), "1");
  EXPECT_EQ(d.AdjY->Text(), "1");
  EXPECT_EQ(d.OfsX->Text(), "0");
  EXPECT_EQ(d.OfsY->Text(), "0");
  // The printer's reset says what it does in words, beside the printer's
  // name and inside the window, not as a lone mark at its corner.
  EXPECT_EQ(d.SpeedButton1->Hint(), "Domyślne ustawienia drukarki");
  EXPECT_GE(d.SpeedButton1->Left(), d.PrinterName->Left() + d.PrinterName->Width());
  EXPECT_LE(d.SpeedButton1->Left() + d.SpeedButton1->Width(), d.ClientWidth() - 8);
  EXPECT_TRUE(d.DetailedPreview->Checked());
  for (TCheckBox* box : {d.ObciecieCheck, d.Mirror, d.FromTopCheck, d.FormOnly, d.Opaque, d.ClippingPolygon})
    EXPECT_FALSE(box->Checked()) << box->Name();
  EXPECT_EQ(d.PrinterName->Caption(), "Plik PDF wydruk.pdf");
  // Enter is OK, Escape "Anuluj".
  EXPECT_TRUE(d.OKBtn->Default());
  EXPECT_TRUE(d.CancelBtn->Cancel());

  // Tab goes row by row as the controls stand, the sketch's box beside the
  // scale taking no rows with it.
  d.Show();
  Application().ProcessMessages();
  d.SkalaE->SetFocus();
  std::vector<std::string> order{d.SkalaE->Name()};
  for (int i = 0; i < 12; ++i) {
    d.FocusNextControl();
    Application().ProcessMessages();
    TWinControl* active = d.ActiveControl();
    order.push_back(active != nullptr ? active->Name() : "");
  }
  EXPECT_EQ(order, (std::vector<std::string>{"SkalaE", "AdjX", "AdjY", "Formatka", "BitBtn1", "OfsX", "OfsY",
                                             "Obciecie", "FormOnly", "Mirror", "Opaque", "PrintColors", "FromTop"}));
  d.Hide();
}

TEST_F(PrintDlgTest, PagesAreCountedAsTheRunPrintsThem) {
  ASSERT_EQ(printer->DpiX(), 254);
  const std::string margins = Template("marginesy.for", "5 1 10 10 10 10\n");
  // Margins of 10 mm and the frame's rectangle 1 mm around the area: the
  // margin beyond it is empty.
  const std::string framed = Template("ramka.for", "0 1 0.5 x x 1\n5 7 10 10 10 10\n6 1\n");
  struct Case {
    const char* Name;
    TRealPoint Size;
    const char* Corrections[2];
    const char* Offsets[2];
    std::string Frame;
    bool Obciecie;
    std::int64_t Across;
    std::int64_t Down;
  };
  const std::vector<Case> cases = {
      {"one page", Pages(1, 1), {"1", "1"}, {"0", "0"}, "", false, 1, 1},
      {"exactly two pages wide", Pages(2, 1), {"1", "1"}, {"0", "0"}, "", false, 2, 1},
      {"a pixel more than two pages", Pages(2 + 1.0 / W, 1), {"1", "1"}, {"0", "0"}, "", false, 3, 1},
      {"exactly three pages high", Pages(1, 3), {"1", "1"}, {"0", "0"}, "", false, 1, 3},
      {"offsets not counted", Pages(1, 1), {"1", "1"}, {"50", "40"}, "", false, 1, 1},
      {"frame margins counted", Pages(1, 1), {"1", "1"}, {"0", "0"}, margins, false, 2, 2},
      // 15 mm less than a page wide: with the margins 5 mm more than a page,
      // but the frame draws nothing on a second column (it printed blank).
      {"an empty margin takes no page", Pages((W - 150.0) / W, 0.5), {"1", "1"}, {"0", "0"}, framed, false, 1, 1},
      {"the framed area reaches the next page", Pages((W - 95.0) / W, 0.5), {"1", "1"}, {"0", "0"}, framed, false,
       2, 1},
      {"Obcięcie one page", Pages(3.5, 2.5), {"1", "1"}, {"0", "0"}, "", true, 1, 1},
      {"corrections counted", Pages(1, 1), {"2", "3"}, {"0", "0"}, "", false, 3, 2},
      {"a negative area counts its size", TRealPoint{-H / 10.0, -2 * W / 10.0}, {"1", "1"}, {"0", "0"}, "", false, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TPrintDlg& d = Open(c.Size);
    d.AdjX->SetText(c.Corrections[0]);
    d.AdjY->SetText(c.Corrections[1]);
    d.OfsX->SetText(c.Offsets[0]);
    d.OfsY->SetText(c.Offsets[1]);
    d.Formatka->SetText(c.Frame);
    d.ObciecieCheck->SetChecked(c.Obciecie);
    EXPECT_EQ(Ok(), mrOk);
    EXPECT_EQ(d.PagesAcross(), c.Across);
    EXPECT_EQ(d.PagesDown(), c.Down);
    // No question below eleven pages.
    EXPECT_TRUE(MessageTexts().empty());
  }
}

// The dialog shows the page count it counted under the sketch ("1 x 1"
// used to be nowhere, the printer's "x" button the only "x" in sight).
TEST_F(PrintDlgTest, PageCountShowsUnderTheSketch) {
  struct Case {
    TRealPoint Size;
    bool Obciecie;
    const char* Shown;
  };
  for (const Case& c : {Case{Pages(1, 1), false, "Strony: 1 x 1"}, Case{Pages(2.5, 1.5), false, "Strony: 3 x 2"},
                        Case{Pages(2.5, 1.5), true, "Strony: 1 x 1"}}) {
    TPrintDlg& d = Open(c.Size);
    d.ObciecieCheck->SetChecked(c.Obciecie);
    d.AllClick();
    EXPECT_EQ(d.PagesLabel->Caption(), c.Shown);
  }
}

// A scale no map can be printed at is refused with a message naming the
// field, and the focus goes to it; nothing prints and the canvas keeps the
// last good scale.
TEST_F(PrintDlgTest, ScalesNoMapPrintsAtAreRefusedWithAMessage) {
  struct Case {
    const char* Typed;
    bool Refused;
  };
  for (const Case& c : {Case{"0", true}, Case{"0.5", true}, Case{"99999999999", true}, Case{"1000001", true},
                        Case{"", true}, Case{".", true}, Case{"100", false}, Case{"1000000", false},
                        Case{"2500.5", false}}) {
    SCOPED_TRACE(c.Typed);
    TPrintDlg& d = Open(Pages(0.01, 0.01));
    TypeScale(c.Typed);
    const std::size_t shown = responder->Shown().size();
    if (c.Refused) {
      responder->AnswerMessageBox(IDOK);
      EXPECT_EQ(Ok(), mrNone);
      ASSERT_EQ(responder->Shown().size(), shown + 1);
      EXPECT_EQ(responder->Shown().back().caption, "Błąd");
      EXPECT_EQ(responder->Shown().back().text, "Skala wydruku musi być liczbą od 1 do 1000000");
      // The canvas follows only the scales that can print, as they are
      // typed digit by digit.
      const float divisor = d.GetPrintCanvas()->PrintDims().GetScaleDivisor();
      EXPECT_GE(divisor, 0.001f);
      EXPECT_LE(divisor, 1000.0f);
    } else {
      EXPECT_EQ(Ok(), mrOk);
      EXPECT_EQ(responder->Shown().size(), shown);
    }
  }
}

// A template's path shows by its file name in the narrow "Formatka"; the
// path stays behind it (the hint, the settings of the run, the file dialog)
// and a name typed over it is taken as typed.
TEST_F(PrintDlgTest, FramePathShowsAsItsFileName) {
  const std::string path = Template("ramka.for", "5 1 10 10 10 10\n");
  {
    TPrintDlg& d = Open(Pages(1, 1));
    d.SetFrameText(path);
    EXPECT_EQ(d.Formatka->Text(), "ramka.for");
    EXPECT_EQ(d.Formatka->Hint(), path);
    EXPECT_EQ(d.FrameText(), path);
    EXPECT_EQ(d.RunFormatka(), TPrintDlg::kGoOn);
    ASSERT_NE(d.Frame(), nullptr);
    dialog.reset();
  }
  EXPECT_EQ(PrintSettings().Formatka, path);
  // The next dialog of the run shows the same frame.
  TPrintDlg& d = Open(Pages(1, 1));
  EXPECT_EQ(d.Formatka->Text(), "ramka.for");
  EXPECT_EQ(d.FrameText(), path);
  // A path typed in full loads and then shows by its name.
  d.Formatka->SetText(path);
  EXPECT_EQ(d.FrameText(), path);
  EXPECT_EQ(d.RunFormatka(), TPrintDlg::kGoOn);
  EXPECT_EQ(d.Formatka->Text(), "ramka.for");
  // Another text typed over the name is what it says.
  d.Formatka->SetText("inna.for");
  EXPECT_EQ(d.FrameText(), "inna.for");
  d.SetFrameText("Ramka");
  EXPECT_EQ(d.Formatka->Text(), "Ramka");
  EXPECT_EQ(d.Formatka->Hint(), "");
}

TEST_F(PrintDlgTest, ElevenPagesAskTenDoNot) {
  Open(Pages(5, 2));
  EXPECT_EQ(Ok(), mrOk);
  EXPECT_TRUE(MessageTexts().empty());

  struct Case {
    int Answer;
    int Result;
  };
  for (const Case& c : {Case{IDCANCEL, mrCancel}, Case{IDNO, mrNone}, Case{IDYES, mrOk}}) {
    SCOPED_TRACE(c.Answer);
    Open(Pages(11, 1));
    responder->AnswerMessageBox(c.Answer);
    EXPECT_EQ(Ok(), c.Result);
    ASSERT_FALSE(responder->Shown().empty());
    const TShownModal& asked = responder->Shown().back();
    EXPECT_EQ(asked.caption, "Potwierdź");
    EXPECT_EQ(asked.text, "11 stron zostanie wydrukowanych. Kontynuować?");
    EXPECT_EQ(asked.flags & 0xF, MB_YESNOCANCEL);
    EXPECT_EQ(asked.flags & MB_DEFBUTTON2, MB_DEFBUTTON2);
  }
  // "Obcięcie": one page, no question.
  const std::size_t shown = responder->Shown().size();
  Open(Pages(11, 1)).ObciecieCheck->SetChecked(true);
  EXPECT_EQ(Ok(), mrOk);
  EXPECT_EQ(responder->Shown().size(), shown);
}

// The question before a large printout counts the pages the run prints,
// not the whole block of the grid: a page that only the empty part of a
// frame's margins lies on is not printed and not counted.
TEST_F(PrintDlgTest, TheQuestionCountsThePagesTheRunPrints) {
  // A frame with a bottom and a right margin (millimetres) and one short
  // line at Y across and X up from the area's top left corner.
  const auto framed = [&](const char* Name, double Bottom, double Right, double X, double Y) {
    return Template(Name, "0 1 0.5 x x 1\n5 7 0 0 " + std::to_string(Bottom) + " " + std::to_string(Right) +
                              "\n1 1 " + std::to_string(X) + " " + std::to_string(Y) + " " +
                              std::to_string(X - 5) + " " + std::to_string(Y + 5) + "\n");
  };
  const double w = W / 10.0;  // a page in millimetres
  const double h = H / 10.0;
  struct Case {
    const char* Name;
    TRealPoint Size;
    std::string Frame;
    std::int64_t Printed;
    bool Asked;
  };
  const std::vector<Case> cases = {
      // 4 x 3 pages of grid: the area's first page and the line's, in the
      // last column of the last row.
      {"two of twelve", Pages(0.5, 0.5), framed("rog.for", 2.2 * h, 3 * w, -2.5 * h, 3.2 * w), 2, false},
      // 5 x 4 pages of grid: the area's 3 x 4 and the line's in the top row
      // of the last column; the fourth column stays blank.
      {"thirteen of twenty", Pages(3, 4), framed("kolumna.for", 0, 2 * w - 10, -10, 4 * w + 10), 13, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TPrintDlg& d = Open(c.Size);
    d.Formatka->SetText(c.Frame);
    const std::size_t shown = responder->Shown().size();
    if (c.Asked) responder->AnswerMessageBox(IDYES);
    EXPECT_EQ(Ok(), mrOk);
    EXPECT_EQ(d.PagesPrinted(), c.Printed);
    if (c.Asked) {
      ASSERT_EQ(responder->Shown().size(), shown + 1);
      EXPECT_EQ(responder->Shown().back().caption, "Potwierdź");
      EXPECT_EQ(responder->Shown().back().text,
                std::to_string(c.Printed) + " stron zostanie wydrukowanych. Kontynuować?");
    } else {
      EXPECT_EQ(responder->Shown().size(), shown);
    }
    // The run prints as many pages as the dialog counted.
    PrintWindow(*view, *d.GetPrintCanvas(), d.Choices());
    EXPECT_EQ(pdftest::Pages(scratch / "wydruk.pdf"), c.Printed);
  }
}

// The pages that print are worked out again only when something they
// depend on has changed (the scale, the page, the frame, the area, the
// order of the rows), not for a key or a click that leaves all that as it
// was; the count shown follows every change.
TEST_F(PrintDlgTest, PagesThatPrintAreWorkedOutAgainOnlyWhenTheyMayChange) {
  // Margins of 10 mm and the frame's rectangle: 15 mm less than a page wide
  // the area takes one page, at twice the scale two by two.
  const std::string framed = Template("ramka.for", "0 1 0.5 x x 1\n5 7 10 10 10 10\n6 1\n");
  TPrintDlg& d = Open(Pages((W - 150.0) / W, 0.5));
  d.SetFrameText(framed);
  ASSERT_TRUE(d.FrameChosen());
  ASSERT_NE(d.Frame(), nullptr);
  const auto scale = [&](const char* Text) {
    d.SkalaE->SetText(Text);
    d.SkalaEChange();
  };
  struct Step {
    const char* Name;
    std::function<void()> Do;
    bool WorkedOut;
    const char* Shown;
    std::int64_t Printed;
  };
  const std::vector<Step> steps = {
      {"a point typed after the scale", [&] { d.SkalaE->SendText("."); }, false, "Strony: 1 x 1", 1},
      {"a zero typed after the point", [&] { d.SkalaE->SendText("0"); }, false, "Strony: 1 x 1", 1},
      {"Obcięcie ticked", [&] { d.ObciecieCheck->Click(); }, false, "Strony: 1 x 1", 1},
      {"Obcięcie unticked", [&] { d.ObciecieCheck->Click(); }, false, "Strony: 1 x 1", 1},
      {"the printer's name shown again", [&] { d.FormCreate(); }, false, "Strony: 1 x 1", 1},
      {"the frame's field left as it was", [&] { d.FrameChosen(); }, false, "Strony: 1 x 1", 1},
      {"twice the scale", [&] { scale("500"); }, true, "Strony: 2 x 2", 4},
      {"back to the first scale", [&] { scale("1000"); }, true, "Strony: 1 x 1", 1},
      {"rows from the bottom", [&] { d.FromTopCheck->Click(); }, true, "Strony: 1 x 1", 1},
      {"a larger area", [&] { d.SetAreaSize(Pages(1.5, 0.5)); }, true, "Strony: 2 x 1", 2},
      {"the same area again", [&] { d.SetAreaSize(Pages(1.5, 0.5)); }, false, "Strony: 2 x 1", 2},
      {"no frame", [&] { d.BitBtn2->Click(); }, true, "Strony: 2 x 1", 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Name);
    const int before = d.PageInkCounts();
    step.Do();
    EXPECT_EQ(d.PageInkCounts() - before, step.WorkedOut ? 1 : 0);
    EXPECT_EQ(d.PagesLabel->Caption(), step.Shown);
    EXPECT_EQ(d.PagesPrinted(), step.Printed);
  }
}

TEST_F(PrintDlgTest, MoreThanTenThousandPagesAreRefused) {
  struct Case {
    const char* Name;
    TRealPoint Size;
    const char* Correction;
    bool Refused;
  };
  const std::vector<Case> cases = {
      {"100 x 100 pages", Pages(100, 100), "1", false},
      {"101 x 100 pages", Pages(101, 100), "1", true},
      {"32768 pages across", Pages(32768, 0.5), "1", true},
      // A correction typed as 100 for 1.00 prints a hundred times the pages.
      {"2 x 1 pages at a correction of 100", Pages(2, 1), "100", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TPrintDlg& d = Open(c.Size);
    d.AdjX->SetText(c.Correction);
    d.AdjY->SetText(c.Correction);
    if (c.Refused) {
      responder->AnswerMessageBox(IDOK);
      EXPECT_EQ(Ok(), mrNone);
      ASSERT_FALSE(responder->Shown().empty());
      EXPECT_EQ(responder->Shown().back().caption, "Ostrzeżenie");
      EXPECT_EQ(responder->Shown().back().text, kTooManyPages);
    } else {
      responder->AnswerMessageBox(IDYES);
      EXPECT_EQ(Ok(), mrOk);
      EXPECT_EQ(responder->Shown().back().caption, "Potwierdź");
    }
  }
  // Silent (the print-area tool's settings): no page checks.
  const std::size_t shown = responder->Shown().size();
  TPrintDlg& d = Open(Pages(101, 100));
  d.SetQuiet(true, true);
  EXPECT_EQ(Ok(), mrOk);
  EXPECT_EQ(responder->Shown().size(), shown);
}

TEST_F(PrintDlgTest, NumberEditsTakeDigitsAndPointOnly) {
  TPrintDlg& d = Open(Pages(0.01, 0.01));
  d.SkalaE->SetText("");
  d.SkalaE->SendText("1:500");
  EXPECT_EQ(d.SkalaE->Text(), "1500");
  d.SkalaE->SetText("");
  d.SkalaE->SendText("500");
  EXPECT_FLOAT_EQ(d.GetPrintCanvas()->PrintDims().GetScaleDivisor(), 0.5f);
  for (TEdit* edit : {d.AdjX, d.AdjY, d.OfsX, d.OfsY}) {
    edit->SetText("");
    edit->SendText("-1,5x.2");
    edit->SendChar(U'\b');
    edit->SendChar(U'7');
    EXPECT_EQ(edit->Text(), "15.7") << edit->Name();
  }
  EXPECT_EQ(Ok(), mrOk);
  EXPECT_FLOAT_EQ(d.GetPrintCanvas()->PrintDims().GetScaleDivisor(), 0.5f);
  EXPECT_DOUBLE_EQ(d.CorrectionX(), 15.7);
  EXPECT_DOUBLE_EQ(d.OffsetH(), 15.7);
}

TEST_F(PrintDlgTest, BadNumbersKeepTheDialogWithTheFocusThere) {
  Open(Pages(1, 1));
  TPrintDlg& d = *dialog;
  std::vector<std::string> focused;
  const auto refuse = [&](TCustomEdit* Edit, TComboBox* Combo, const char* Text) {
    responder->AnswerForm([&, Edit, Combo, Text](TForm&) {
      if (Edit != nullptr) Edit->SetText(Text);
      if (Combo != nullptr) Combo->SetText(Text);
      d.OKBtn->Click();
      EXPECT_EQ(d.ModalResult(), mrNone);
      TWinControl* active = d.ActiveControl();
      focused.push_back(active != nullptr ? active->Name() : "-");
      if (Edit != nullptr) Edit->SetText("1");
      if (Combo != nullptr) Combo->SetText("500");
    });
    // A bad scale is also said in words.
    if (Combo != nullptr) responder->AnswerMessageBox(IDOK);
  };
  refuse(nullptr, d.SkalaE, "0");
  refuse(nullptr, d.SkalaE, "");
  refuse(d.OfsX, nullptr, "");
  refuse(d.OfsY, nullptr, "..");
  refuse(d.AdjX, nullptr, "");
  refuse(d.AdjY, nullptr, ".");
  responder->AnswerForm([&](TForm&) { d.OKBtn->Click(); });
  EXPECT_EQ(d.ShowModal(), mrOk);
  EXPECT_EQ(focused, (std::vector<std::string>{"SkalaE", "SkalaE", "OfsX", "OfsY", "AdjX", "AdjY"}));
}

TEST_F(PrintDlgTest, CorrectionOfZeroIsOne) {
  TPrintDlg& d = Open(Pages(1, 1));
  d.AdjX->SetText("0");
  d.AdjY->SetText("0.5");
  EXPECT_EQ(Ok(), mrOk);
  EXPECT_DOUBLE_EQ(d.CorrectionX(), 1.0);
  EXPECT_EQ(d.AdjX->Text(), "1");
  EXPECT_DOUBLE_EQ(d.CorrectionY(), 0.5);
  const TPrintChoices choices = d.Choices();
  EXPECT_DOUBLE_EQ(choices.CorrectionX, 1.0);
  EXPECT_DOUBLE_EQ(choices.CorrectionY, 0.5);
}

TEST_F(PrintDlgTest, SettingsSurviveTheDialogForTheRun) {
  {
    TPrintDlg& d = Open(Pages(1, 1));
    EXPECT_TRUE(PrintSettings().Flags & psfPreviewFromSettings);
    d.SkalaE->SetText("500");
    d.AdjX->SetText("1.5");
    d.AdjY->SetText("0.25");
    d.OfsX->SetText("3");
    d.OfsY->SetText("4.5");
    d.Mirror->SetChecked(true);
    d.FromTopCheck->SetChecked(true);
    d.FormOnly->SetChecked(true);
    d.Opaque->SetChecked(true);
    d.PrintColors->UserSelect(2);
    EXPECT_EQ(d.GetPrintCanvas()->PrintFlags & (pfMonochrome | pfPrintColors), pfMonochrome);
    EXPECT_EQ(Ok(), mrOk);
    d.Formatka->SetText("ramka.for");
    dialog.reset();
  }
  TPrintDlg& second = Open(Pages(1, 1));
  // Open sets 1000 and unticks the preview after loading: look at the record.
  const TPrintSettings& s = PrintSettings();
  EXPECT_EQ(s.ScaleDivisor, 0.5);
  EXPECT_EQ(s.CorrectionX, 1.5);
  EXPECT_EQ(s.CorrectionY, 0.25);
  EXPECT_EQ(s.OffsetV, 3.0);
  EXPECT_EQ(s.OffsetH, 4.5);
  EXPECT_EQ(s.Palette, 2);
  EXPECT_EQ(s.Formatka, "ramka.for");
  EXPECT_EQ(s.Flags, psfMirror | psfFromTop | psfFormOnly | psfOpaque);
  second.LoadSettings(s);
  EXPECT_EQ(second.SkalaE->Text(), "500");
  EXPECT_FLOAT_EQ(second.GetPrintCanvas()->PrintDims().GetScaleDivisor(), 0.5f);
  EXPECT_EQ(second.AdjX->Text(), "1.5");
  EXPECT_EQ(second.AdjY->Text(), "0.25");
  EXPECT_EQ(second.OfsX->Text(), "3");
  EXPECT_EQ(second.OfsY->Text(), "4.5");
  EXPECT_EQ(second.Formatka->Text(), "ramka.for");
  EXPECT_TRUE(second.Mirror->Checked());
  EXPECT_TRUE(second.FromTopCheck->Checked());
  EXPECT_TRUE(second.FormOnly->Checked());
  EXPECT_TRUE(second.Opaque->Checked());
  EXPECT_FALSE(second.DetailedPreview->Checked());  // the user's choice, not the print settings'
  EXPECT_EQ(second.PrintColors->ItemIndex(), 2);
  EXPECT_EQ(second.GetPrintCanvas()->PrintFlags & (pfMonochrome | pfPrintColors), pfMonochrome);
  dialog.reset();

  // A new run starts from the defaults.
  ResetPrintSettings();
  dialog = MakeForm<TPrintDlg>(view.get());
  auto container = std::make_unique<TPrintCanvasContainer>(*view->Dims(), konf);
  container->CreatePrinterCanvas(*printer);
  dialog->SetCanvasContainer(std::move(container));
  EXPECT_EQ(dialog->SkalaE->Text(), "1000");
  EXPECT_EQ(dialog->AdjX->Text(), "1");
  EXPECT_EQ(dialog->OfsY->Text(), "0");
  EXPECT_EQ(dialog->Formatka->Text(), "");
  EXPECT_FALSE(dialog->Mirror->Checked());
  EXPECT_TRUE(dialog->DetailedPreview->Checked());  // the print settings' "Dokładny podgląd"
  EXPECT_EQ(dialog->PrintColors->ItemIndex(), 0);
}

TEST_F(PrintDlgTest, RegionOnlyWithAPolygonMarker) {
  TViewPolygonMarker& marker = *view->PolygonMarker();
  PrintSettings().Flags = psfRegion;
  TPrintDlg& d = Open(Pages(1, 1));
  EXPECT_FALSE(d.ClippingPolygon->Enabled());
  EXPECT_FALSE(d.ClippingPolygon->Checked());
  EXPECT_EQ(d.Choices().Region, nullptr);
  dialog.reset();

  PrintSettings().Flags = psfRegion;
  auto polygon = std::make_unique<TRealPolygon>();
  for (const TRealPoint& p : {TRealPoint{0, 0}, TRealPoint{50, 0}, TRealPoint{50, 50}}) polygon->AddPoint(p);
  marker.Polygon = std::move(polygon);
  TPrintDlg& withMarker = Open(Pages(1, 1));
  EXPECT_TRUE(withMarker.ClippingPolygon->Enabled());
  EXPECT_TRUE(withMarker.ClippingPolygon->Checked());
  EXPECT_EQ(withMarker.Choices().Region, marker.GetPolygon());

  // The marker gone while the dialog was kept: refused, nothing printed.
  marker.Polygon.reset();
  try {
    (void)withMarker.Choices();
    ADD_FAILURE() << "no error";
  } catch (const EPrintError& e) {
    EXPECT_STREQ(e.what(), "Brak markera typu wielokąt");
  }
  // Shown again: disabled and unticked.
  responder->AnswerForm(mrCancel);
  withMarker.ShowModal();
  EXPECT_FALSE(withMarker.ClippingPolygon->Enabled());
  EXPECT_FALSE(withMarker.ClippingPolygon->Checked());
}

TEST_F(PrintDlgTest, RunFormatkaLoadsTheFrameTheTextNames) {
  const std::string path = Template("ramka.for", "5 1 10 20 30 40\n7 ROZMIAR_WYRYSU 400 300\n");
  TPrintDlg& d = Open(Pages(1, 1));
  // Empty: no frame, go on.
  d.Formatka->SetText("  ");
  EXPECT_EQ(d.RunFormatka(), TPrintDlg::kGoOn);
  EXPECT_EQ(d.Frame(), nullptr);
  EXPECT_EQ(d.GetFramePrintSize(), (TRealPoint{0, 0}));
  EXPECT_FALSE(d.IsFrameFitted());

  // An identifier of the print settings' list, any letter case.
  PrintConf().Formatki.push_back(TFormatkaItem{"Ramka", std::make_unique<TFormatkaPath>(path)});
  d.FormCreate();
  EXPECT_EQ(d.Formatka->Items().ToVector(), (std::vector<std::string>{"Ramka"}));
  d.Formatka->SetText("RAMKA");
  EXPECT_EQ(d.RunFormatka(), TPrintDlg::kGoOn);
  ASSERT_NE(d.Frame(), nullptr);
  EXPECT_EQ(d.Frame()->Margins(), (std::array<double, 4>{10, 20, 30, 40}));
  EXPECT_EQ(d.GetFramePrintSize(), (TRealPoint{400, 300}));
  EXPECT_FALSE(d.IsFrameFitted());
  EXPECT_EQ(d.Choices().Frame, d.Frame());
  // The margins count: 100 + 300 pixels down, 200 + 400 across.
  EXPECT_EQ(d.PagesAcross(), 2);
  EXPECT_EQ(d.PagesDown(), 2);

  // A path as such; a frame fitted around the area.
  d.Formatka->SetText(Template("dopasowana.for", "5 11 10 10 10 10\n"));
  EXPECT_EQ(d.RunFormatka(), TPrintDlg::kGoOn);
  EXPECT_TRUE(d.IsFrameFitted());
}

TEST_F(PrintDlgTest, FrameOptionsApplyByTheirMask) {
  const std::string path = Template(
      "opcje.for", "7 odbi t\n7 OD_G t\n7 paleta mono\n7 SKALA 500\n7 KOREKTAXY 1.5 0.5\n7 REGION t\n");
  TPrintDlg& d = Open(Pages(1, 1));
  d.Opaque->SetChecked(true);
  d.ObciecieCheck->SetChecked(false);
  d.Formatka->SetText(path);
  EXPECT_EQ(d.RunFormatka(), TPrintDlg::kGoOn);
  EXPECT_TRUE(d.Mirror->Checked());
  EXPECT_TRUE(d.FromTopCheck->Checked());
  EXPECT_EQ(d.PrintColors->ItemIndex(), 2);
  EXPECT_EQ(d.GetPrintCanvas()->PrintFlags & (pfMonochrome | pfPrintColors), pfMonochrome);
  EXPECT_EQ(d.SkalaE->Text(), "500");
  EXPECT_FLOAT_EQ(d.GetPrintCanvas()->PrintDims().GetScaleDivisor(), 0.5f);
  EXPECT_EQ(d.AdjX->Text(), "1.5");
  EXPECT_EQ(d.AdjY->Text(), "0.5");
  EXPECT_DOUBLE_EQ(d.CorrectionX(), 1.5);
  // Options the frame does not name stay as they were.
  EXPECT_TRUE(d.Opaque->Checked());
  EXPECT_FALSE(d.ObciecieCheck->Checked());
  // "Region" without a polygon marker stays off.
  EXPECT_FALSE(d.ClippingPolygon->Checked());
  EXPECT_FALSE(d.ClippingPolygon->Enabled());
}

TEST_F(PrintDlgTest, FrameParametersAreRememberedForTheSamePath) {
  const std::string text = "0 1 0.3 x x 1\n2 1 0 0 3 0 n 7 @Wykonał;nikt@\n2 1 0 9 3 0 n 7 @~S@\n";
  const std::string first = Template("a.for", text);
  const std::string second = Template("b.for", text);
  TPrintDlg& d = Open(Pages(1, 1));
  std::vector<std::string> seen;
  const auto answer = [&](const char* Value, int Result) {
    responder->AnswerForm(
        [&, Value, Result](TForm& Form) {
          auto& params = dynamic_cast<TFormatkaParams&>(Form);
          seen.push_back(params.StringGrid1->Cells(0, 1) + "=" + params.StringGrid1->Cells(1, 1));
          params.StringGrid1->SetCells(1, 1, Value);
          params.SetModalResult(Result);
        },
        "Parametry formatki");
  };
  d.Formatka->SetText(first);
  answer("Łukasz Żółć", mrOk);
  EXPECT_EQ(d.RunFormatka(), TPrintDlg::kGoOn);
  answer("Jan", mrOk);
  EXPECT_EQ(d.RunFormatka(), TPrintDlg::kGoOn);
  // "Wstecz" and "Anuluj" end the run with their results.
  answer("x", TFormatkaParams::kWsteczResult);
  EXPECT_EQ(d.RunFormatka(), TPrintDlg::kBack);
  answer("x", mrCancel);
  EXPECT_EQ(d.RunFormatka(), TPrintDlg::kCancel);
  // Another path: the remembered values are dropped.
  d.Formatka->SetText(second);
  answer("Ewa", mrOk);
  EXPECT_EQ(d.RunFormatka(), TPrintDlg::kGoOn);
  EXPECT_EQ(seen, (std::vector<std::string>{"Wykonał=nikt", "Wykonał=Łukasz Żółć", "Wykonał=Jan", "Wykonał=Jan",
                                            "Wykonał=nikt"}));

  // Without the parameters window (the print-area tool's loading).
  d.SetQuiet(true, true);
  d.Formatka->SetText(first);
  EXPECT_EQ(d.RunFormatka(), TPrintDlg::kGoOn);
  EXPECT_NE(d.Frame(), nullptr);
}

// The frame's text in the system's default face is recorded by the preview
// too (a face-less font once crashed the recording).
TEST_F(PrintDlgTest, PreviewBackReturnsToTheParameters) {
  TPrintDlg& d = Open(Pages(1, 1));
  d.Formatka->SetText(Template("a.for", "0 1 0.3 x x 1\n3 1 0 0 3 0 n 7 @Wykonał;nikt@\n"));
  d.DetailedPreview->SetChecked(true);
  const auto fillOk = [](TForm& Form) { Form.SetModalResult(mrOk); };
  responder->AnswerForm(fillOk, "Parametry formatki");
  responder->AnswerForm(TPrintDlg::kBack);  // the preview's "Wstecz"
  responder->AnswerForm(fillOk, "Parametry formatki");
  EXPECT_EQ(Ok(), mrOk);
  std::vector<std::string> windows;
  for (const TShownModal& shown : responder->Shown()) windows.push_back(shown.caption);
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(windows[0], "Parametry formatki");
  EXPECT_NE(windows[1], "Parametry formatki");
  EXPECT_EQ(windows[2], "Parametry formatki");
}

// A template named and confirmed with OK at once is read once: the pages
// are counted and the printout made with the same reading. (A second
// reading would also give a text the typeface a later text names, which
// type-3 lines hand on.)
TEST_F(PrintDlgTest, OkReadsATemplateNamedAnewOnce) {
  const std::string path =
      Template("kroje.for",
               "0 1 0.3 x x 1\n3 1 0 0 3 0 n 7 Pierwszy\n3 1 0 9 3 0 n 7 Drugi \"Liberation Serif\"\n");
  TPrintDlg& d = Open(Pages(1, 1));
  d.Formatka->SetText(path);
  EXPECT_EQ(Ok(), mrOk);
  ASSERT_NE(d.Frame(), nullptr);
  std::vector<std::string> faces;
  for (const auto& object : d.Frame()->Objects())
    if (const auto* text = dynamic_cast<const TFWndNapis*>(object.get())) faces.push_back(text->Face);
  EXPECT_EQ(faces, (std::vector<std::string>{"", "Liberation Serif"}));
  EXPECT_EQ(d.Choices().Frame, d.Frame());
}

// A template whose options change the scale, typed in and confirmed with OK
// at once: the frame that prints is laid out for the scale it set, as one
// loaded when that scale was already typed.
TEST_F(PrintDlgTest, OkLaysATemplateOutAgainForTheScaleItsOptionsSet) {
  // A frame centred around the area: its margins follow the area's size on
  // paper at the scale.
  const std::string path = Template("skala.for", "7 SKALA 500\n5 15 500 500 500 500\n");
  const auto marginsLoadedAt = [&](const char* Scale) {
    TPrintDlg& d = Open(Pages(1, 1));
    TypeScale(Scale);
    d.Formatka->SetText(path);
    EXPECT_EQ(d.RunFormatka(), TPrintDlg::kGoOn);
    return d.Frame() != nullptr ? d.Frame()->Margins() : std::array<double, 4>{};
  };
  const std::array<double, 4> at500 = marginsLoadedAt("500");
  ASSERT_NE(marginsLoadedAt("1000"), at500);

  TPrintDlg& d = Open(Pages(1, 1));
  d.Formatka->SetText(path);
  // The area at 1:500 takes more pages than one.
  responder->AnswerMessageBox(IDYES);
  EXPECT_EQ(Ok(), mrOk);
  EXPECT_EQ(d.SkalaE->Text(), "500");
  ASSERT_NE(d.Frame(), nullptr);
  EXPECT_EQ(d.Frame()->Margins(), at500);
}

TEST_F(PrintDlgTest, BadTemplateIsShownAndTheDialogStays) {
  TPrintDlg& d = Open(Pages(1, 1));
  d.Formatka->SetText(Template("zla.for", "1 5 0 0 10 10\n"));
  responder->AnswerMessageBox(IDOK);
  EXPECT_EQ(Ok(), mrNone);
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_NE(MessageTexts()[0].find("Błąd formatki: Pisak 5 niezdefiniowany"), std::string::npos);
  EXPECT_EQ(d.Frame(), nullptr);
  // A missing file, the same way.
  d.Formatka->SetText(scratch / "brak.for");
  responder->AnswerMessageBox(IDOK);
  EXPECT_EQ(Ok(), mrNone);
  EXPECT_EQ(MessageTexts().size(), 2u);
}

TEST_F(PrintDlgTest, SketchShowsThePageGrid) {
  for (const bool fromTop : {true, false}) {
    SCOPED_TRACE(fromTop ? "from the top" : "from the bottom");
    TPrintDlg& d = Open(Pages(2.5, 1.5));
    d.FromTopCheck->SetChecked(fromTop);
    ASSERT_EQ(d.PagesAcross(), 3);
    ASSERT_EQ(d.PagesDown(), 2);
    const TMetafile* sketch = d.Sketch();
    ASSERT_NE(sketch, nullptr);
    const int width = sketch->Width();
    const int height = sketch->Height();
    ASSERT_GT(width, 20);
    ASSERT_GT(height, 20);
    // The sketch fits the image.
    EXPECT_LE(width, d.PreviewImage->ClientWidth());
    EXPECT_LE(height, d.PreviewImage->ClientHeight());
    TBitmap bitmap(width, height);
    ASSERT_TRUE(sketch->Play(bitmap.Canvas(), 0, 0));
    const auto dark = [&](int X, int Y) { return bitmap.Pixel(X, Y) == clBlack; };
    const auto grey = [&](int X, int Y) { return bitmap.Pixel(X, Y) == 0x808080; };
    // Page separators: a dotted line at each page edge, none between.
    const auto column = [&](int X) {
      int best = 0;
      for (int x = X - 1; x <= X + 1; ++x) {
        int n = 0;
        for (int y = 1; y < height - 1; ++y) n += dark(x, y) ? 1 : 0;
        best = std::max(best, n);
      }
      return best;
    };
    const auto row = [&](int Y) {
      int best = 0;
      for (int y = Y - 1; y <= Y + 1; ++y) {
        int n = 0;
        for (int x = 1; x < width - 1; ++x) n += dark(x, y) ? 1 : 0;
        best = std::max(best, n);
      }
      return best;
    };
    const int pageW = width / 3;
    EXPECT_GT(column(width / 3), height / 4);
    EXPECT_GT(column(width * 2 / 3), height / 4);
    EXPECT_LT(column(width / 6), height / 4);
    EXPECT_GT(row(height / 2), width / 4);
    EXPECT_LT(row(height / 4), width / 4);
    // The area: 2.5 pages across, 1.5 down, at the top or the bottom.
    const int areaTop = fromTop ? 0 : height - height * 3 / 4;
    const int areaBottom = fromTop ? height * 3 / 4 : height;
    EXPECT_TRUE(grey(pageW / 2, (areaTop + areaBottom) / 2 + 3));
    EXPECT_TRUE(grey(width * 5 / 6 - 6, (areaTop + areaBottom) / 2 + 3));
    EXPECT_FALSE(grey(width - 4, (areaTop + areaBottom) / 2));
    EXPECT_FALSE(grey(pageW / 2, fromTop ? height - 4 : 4));
  }
}

TEST_F(PrintDlgTest, PrinterButtonsReadThePrinterAgain) {
  TPrintDlg& d = Open(Pages(1, 1));
  TypeScale("500");
  d.PrintColors->UserSelect(1);
  EXPECT_EQ(d.GetPrintCanvas()->PrintDims().Width, W);
  EXPECT_EQ(d.PrinterName->Caption(), "Plik PDF wydruk.pdf");
  const std::string Landscape = scratch / "poziomo.pdf";
  responder->AnswerDialog([Landscape](TCommonDialog& Dialog) {
    auto& setup = dynamic_cast<TPrinterSetupDialog&>(Dialog);
    setup.SetOrientation(TPrinterOrientation::Landscape);
    setup.Settings().OutputFile = Landscape;
    return true;
  });
  d.SetupBtn->Click();
  EXPECT_EQ(d.GetPrintCanvas()->PrintDims().Width, H);
  EXPECT_EQ(d.GetPrintCanvas()->PrintDims().Height, W);
  EXPECT_EQ(d.PrinterName->Caption(), "Plik PDF poziomo.pdf");
  // The choices of the dialog stay with the new canvas.
  EXPECT_FLOAT_EQ(d.GetPrintCanvas()->PrintDims().GetScaleDivisor(), 0.5f);
  EXPECT_TRUE(d.GetPrintCanvas()->GetPrintColors());
  // 1:500 on a turned page: 4200 of 2970 pixels across, 5940 of 2100 down.
  EXPECT_EQ(d.PagesAcross(), 2);
  EXPECT_EQ(d.PagesDown(), 3);

  // "x": the printer's defaults (A4 upright), without a dialog.
  const std::size_t shown = responder->Shown().size();
  d.SpeedButton1->Click();
  EXPECT_EQ(responder->Shown().size(), shown);
  EXPECT_FALSE(printer->Settings().Landscape);
  EXPECT_EQ(d.GetPrintCanvas()->PrintDims().Width, printer->PageWidth());
  EXPECT_LT(d.GetPrintCanvas()->PrintDims().Width, d.GetPrintCanvas()->PrintDims().Height);
  EXPECT_FLOAT_EQ(d.GetPrintCanvas()->PrintDims().GetScaleDivisor(), 0.5f);
}

TEST_F(PrintDlgTest, ChangeOffersFramesAndInterfaces) {
  TPrintDlg& d = Open(Pages(1, 1));
  std::string filter;
  std::string ext;
  responder->AnswerDialog([&](TCommonDialog& Dialog) {
    auto& open = dynamic_cast<TOpenDialog&>(Dialog);
    filter = open.Filter();
    ext = open.DefaultExt();
    open.SetFileName("/tmp/inna.for");
    return true;
  });
  d.BitBtn1->Click();
  EXPECT_EQ(filter, "Formatki|*.for|Interfejsy|*.exe;*.bat;*.sh|Wszystkie pliki|*.*");
  EXPECT_EQ(ext, "for");
  EXPECT_EQ(d.Formatka->Text(), "inna.for");
  EXPECT_EQ(d.FrameText(), "/tmp/inna.for");
  d.BitBtn2->Click();
  EXPECT_EQ(d.Formatka->Text(), "");
}

TEST_F(PrintDlgTest, PreviewRefusalsLetThePrintGoOn) {
  // A printout beyond the recording's range: said, printed without preview.
  {
    TPrintDlg& d = Open(TRealPoint{10.0, 4000.0});
    d.DetailedPreview->SetChecked(true);
    responder->AnswerMessageBox(IDOK);
    responder->AnswerMessageBox(IDYES);  // 20 pages
    EXPECT_EQ(Ok(), mrOk);
    ASSERT_GE(MessageTexts().size(), 1u);
    EXPECT_EQ(MessageTexts()[0], "Informacja: Za duży obszar. Podgląd niemożliwy");
    EXPECT_EQ(responder->Shown()[0].flags, MB_OK);
  }
  // A recording that cannot be shown: Yes prints, No does not.
  view->OnPage = [](TPrintRealcanvas&) { throw EDrawError("Metafile width or height =0"); };
  struct Case {
    int Answer;
    int Result;
  };
  for (const Case& c : {Case{IDYES, mrOk}, Case{IDNO, mrNone}}) {
    TPrintDlg& d = Open(Pages(1, 1));
    d.DetailedPreview->SetChecked(true);
    responder->AnswerMessageBox(c.Answer);
    EXPECT_EQ(Ok(), c.Result);
    EXPECT_EQ(responder->Shown().back().caption, "Potwierdzenie");
    EXPECT_EQ(responder->Shown().back().text, "Zbyt skomplikowany obraz. Podgląd niemożliwy. Drukować?");
  }
  // The preview shown: its result decides.
  view->OnPage = nullptr;
  for (const int result : {mrOk, mrCancel}) {
    TPrintDlg& d = Open(Pages(1, 1));
    d.DetailedPreview->SetChecked(true);
    responder->AnswerForm(result);
    EXPECT_EQ(Ok(), result);
    EXPECT_EQ(responder->Shown().back().kind, TModalKind::Form);
  }
}

// A frame program named in "Formatka" (played by the tests' interface
// program): the template it answers is loaded with its margins; with no
// template named, "Formatka" is cleared and OK ends with Cancel.
class PrintDlgFrameProgramTest : public PrintDlgTest, protected runfixture::TRunEnvironment {
protected:
  void SetUp() override {
    PrintDlgTest::SetUp();
    SetUpRun();
    Keep("FAKEINTERF_MODE", "frame");
  }
  void TearDown() override {
    TearDownRun();
    PrintDlgTest::TearDown();
  }
};

TEST_F(PrintDlgFrameProgramTest, TheProgramsTemplateIsLoadedAndNoTemplateCancels) {
  const std::string path = Template("ramka.for", "5 7 20 15 10 40\n");
  Keep("FAKEINTERF_TEMPLATE", path);
  TPrintDlg& d = Open(Pages(1, 1));
  d.Formatka->SetText(HELPER_FAKEINTERF);
  responder->AnswerFormByLoop(kFormatkaAnswerMs);
  EXPECT_EQ(d.RunFormatka(), TPrintDlg::kGoOn);
  ASSERT_NE(d.Frame(), nullptr);
  EXPECT_TRUE(d.Frame()->HasMargins());
  EXPECT_EQ(d.FrameText(), HELPER_FAKEINTERF);

  Keep("FAKEINTERF_TEMPLATE", "");
  responder->AnswerFormByLoop(kFormatkaAnswerMs);
  d.OKBtn->Click();
  EXPECT_EQ(d.ModalResult(), mrCancel);
  EXPECT_EQ(d.Formatka->Text(), "");
  EXPECT_EQ(d.Frame(), nullptr);
}

}  // namespace
