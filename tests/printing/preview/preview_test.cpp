#include "printing/preview/preview.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/fail.h"
#include "common/pdf_pages.h"
#include "common/scratch_folder.h"
#include "controls/toolbars/toolbarbutton.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"
#include "platform/gui/app/application.h"
#include "platform/gui/desktop/clipboard.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/controls/picturebox.h"
#include "platform/gui/app/responder.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/gdiprint.h"
#include "platform/paint/metafilesave.h"
#include "platform/paint/picture.h"
#include "common/unprivileged_child.h"

using namespace platform;

namespace {

const char* const kFilter = "Rysunek SVG ( *.svg )|*.svg|Dokument PDF ( *.pdf )|*.pdf";

// A printout recording of W by H dots at 10 a millimetre: a black square in
// its top left corner and a text.
std::unique_ptr<TMetafile> Printout(int W, int H) {
  auto meta = std::make_unique<TMetafile>(W, H);
  TCanvas& c = meta->BeginRecording();
  c.FillRect(TGdiRect{0, 0, W / 4, W / 4}, TBrush{clBlack});
  TFont font;
  font.Name = "Liberation Sans";
  font.Height = -std::max(10, H / 10);
  c.SetFont(font);
  c.SetBkMode(TBkMode::Transparent);
  c.TextOut(W / 3, H / 2, "Arkusz ABC 123");
  meta->EndRecording();
  return meta;
}

// The page outlines: a grid of Across by Down pages of PageW by PageH.
std::unique_ptr<TMetafile> Outlines(int Across, int Down, int PageW, int PageH) {
  auto meta = std::make_unique<TMetafile>(Across * PageW, Down * PageH);
  TCanvas& c = meta->BeginRecording();
  c.SetBrush(TBrush{clWhite, bsClear});
  for (int i = 0; i < Across; ++i)
    for (int j = 0; j < Down; ++j) c.Rectangle(TGdiRect{i * PageW, j * PageH, (i + 1) * PageW, (j + 1) * PageH});
  meta->EndRecording();
  return meta;
}

// Down or up as a user's click leaves a toggle, then its click.
void Toggle(TToolbarButton& Button) {
  Button.SetDown(!Button.Down());
  Button.Click();
}

class PreviewTest : public ::testing::Test {
protected:
  void SetUp() override { EnsureApplication(); }

  // A shown window over Print and Pages, set up as the print dialog does.
  std::unique_ptr<TPreviewForm> Open(const TMetafile& Print, const TMetafile* Pages, bool FromTop = true,
                                     bool Mirror = false, double Aspect = 1.0) {
    auto w = MakeForm<TPreviewForm>(Print, Pages);
    w->Setup(FromTop, Mirror, Aspect);
    w->Show();
    return w;
  }
  static TGdiRect Shown(const TPreviewForm& W) { return W.PreviewScroll->PictureBounds(TPreviewForm::kPreview); }
  // Where the printout's corner stands in the box's visible area.
  static TGdiPoint OnScreen(const TPreviewForm& W) {
    return TGdiPoint{Shown(W).Left - W.PreviewScroll->HorzPosition(), Shown(W).Top - W.PreviewScroll->VertPosition()};
  }
  // The remembered state back to the program's start: both toggles up.
  static void ForgetToggles() {
    auto print = Printout(100, 100);
    auto pages = Outlines(1, 1, 100, 100);
    auto w = MakeForm<TPreviewForm>(*print, pages.get());
    w->PagesVisible->SetDown(false);
    w->TrackSB->SetDown(false);
  }
};

TEST_F(PreviewTest, ControlsCaptionsAndHints) {
  auto print = Printout(400, 400);
  auto w = Open(*print, nullptr);
  EXPECT_EQ(w->Caption(), "Podgląd");
  const std::vector<std::pair<TToolbarButton*, const char*>> hints{
      {w->ZoomOut, "Pomniejsz"},
      {w->ZoomAll, "Całość"},
      {w->SpeedButton1, "Kopiowanie do schowka"},
      {w->SpeedButton2, "Zapis"},
      {w->PagesVisible, "Wyświetlanie konturów kartek"},
      {w->TrackSB, "Płynne przewijanie"}};
  for (const auto& [button, hint] : hints) {
    EXPECT_EQ(button->Hint(), hint);
    EXPECT_TRUE(button->Flat());
    ASSERT_NE(button->Glyph(), nullptr) << hint;
    EXPECT_FALSE(button->TabStop()) << hint;
  }
  EXPECT_EQ(w->ZoomOut->Tag(), 1);
  EXPECT_EQ(w->ZoomAll->Tag(), -1);
  EXPECT_EQ(w->BitBtn1->Caption(), "OK");
  EXPECT_EQ(w->BitBtn2->Caption(), "Anuluj");
  EXPECT_EQ(w->BitBtn4->Caption(), "Wstecz");
  EXPECT_EQ(w->BitBtn3->Caption(), "&Pomoc");
  // The magnifier over the printout.
  EXPECT_TRUE(CursorExists(TPreviewForm::kZoomCursor));
  EXPECT_EQ(w->PreviewScroll->PictureCursor(TPreviewForm::kPreview), TPreviewForm::kZoomCursor);
  // The printout is drawn at its size on paper white: its black square is
  // the top left quarter.
  EXPECT_EQ(w->PreviewScroll->PixelAt(50, 50), clBlack);
  EXPECT_EQ(w->PreviewScroll->PixelAt(95, 95), clBlack);
  EXPECT_EQ(w->PreviewScroll->PixelAt(105, 50), clWhite);
  EXPECT_EQ(w->PreviewScroll->PixelAt(390, 10), clWhite);
}

TEST_F(PreviewTest, ModalResultsAndKeyboard) {
  auto print = Printout(400, 400);
  auto w = MakeForm<TPreviewForm>(*print, nullptr);
  w->Setup(true, false, 1.0);
  struct Case {
    std::function<void(TPreviewForm&)> act;
    int result;
  };
  std::vector<std::string> order;
  const std::vector<Case> cases{
      {[](TPreviewForm& d) { d.BitBtn4->Click(); }, TPreviewForm::kWsteczResult},
      {[](TPreviewForm& d) { d.BitBtn1->Click(); }, mrOk},
      {[](TPreviewForm& d) { d.BitBtn2->Click(); }, mrCancel},
      {[](TPreviewForm& d) { d.ActiveControl()->SendKey(VK_RETURN); }, mrOk},
      {[&](TPreviewForm& d) {
         // Tab goes as the controls stand: the printout, then the buttons
         // left to right.
         d.PreviewScroll->SetFocus();
         order.push_back(d.ActiveControl()->Name());
         for (int i = 0; i < 5; ++i) {
           d.ActiveControl()->SendKey(VK_TAB);
           order.push_back(d.ActiveControl()->Name());
         }
         d.ActiveControl()->SendKey(VK_ESCAPE);
       },
       mrCancel},
  };
  for (const Case& c : cases) {
    TScriptedResponder responder(Fail);
    responder.AnswerForm([&](TForm& form) { c.act(dynamic_cast<TPreviewForm&>(form)); }, "Podgląd");
    EXPECT_EQ(w->ShowModal(), c.result);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"PreviewScroll", "BitBtn1", "BitBtn2", "BitBtn4", "BitBtn3",
                                             "PreviewScroll"}));
}

TEST_F(PreviewTest, LandscapeOpensFourHundredWideAndPortraitFourHundredHigh) {
  struct Case {
    const char* name;
    int w, h;       // the recording's frame (its physical size follows)
    double aspect;  // the printer's vertical over horizontal resolution
    int shownW, shownH;
  };
  for (const Case& c : {Case{"landscape", 800, 400, 1.0, 400, 200}, Case{"square", 500, 500, 1.0, 400, 400},
                        Case{"portrait", 300, 900, 1.0, 133, 400},
                        Case{"portrait, twice the resolution down", 400, 800, 2.0, 100, 400},
                        Case{"landscape, half the resolution down", 900, 300, 0.5, 800, 133}}) {
    SCOPED_TRACE(c.name);
    auto print = Printout(c.w, c.h);
    auto w = Open(*print, nullptr, true, false, c.aspect);
    EXPECT_EQ(w->Zoom(), 4);
    EXPECT_EQ(Shown(*w), (TGdiRect{0, 0, c.shownW, c.shownH}));
  }
}

TEST_F(PreviewTest, ZoomStaysBetweenOneAnd256) {
  auto print = Printout(800, 400);
  auto w = Open(*print, nullptr);
  // "Pomniejsz" halves down to 1 and no further; "Całość" goes back to 4.
  for (int expected : {2, 1, 1}) {
    w->ZoomOut->Click();
    EXPECT_EQ(w->Zoom(), expected);
  }
  EXPECT_EQ(Shown(*w), (TGdiRect{0, 0, 100, 50}));
  w->ZoomAll->Click();
  EXPECT_EQ(w->Zoom(), 4);
  // A press on the printout doubles the zoom up to 256 and no further, the
  // size truncated: 400 x 200 at 256 quarters.
  for (int expected : {8, 16, 32, 64, 128, 256, 256}) {
    w->PreviewScroll->MouseDownAt(TMouseButton::Left, 2, 2);
    EXPECT_EQ(w->Zoom(), expected);
  }
  EXPECT_EQ(Shown(*w), (TGdiRect{0, 0, 25600, 12800}));
  // The right button on the printout halves the zoom.
  w->ZoomAll->Click();
  w->PreviewScroll->MouseDownAt(TMouseButton::Right, 2, 2);
  EXPECT_EQ(w->Zoom(), 2);
}

TEST_F(PreviewTest, ZoomingKeepsThePressedPointInView) {
  auto print = Printout(800, 800);
  auto w = Open(*print, nullptr);
  TPictureScrollBox& box = *w->PreviewScroll;
  // The view's size when pressed (the scroll bars come and go).
  int bw = box.VisibleWidth();
  int bh = box.VisibleHeight();
  // Pressed at (150, 120) of the printout at 4 (400 x 400): at 8 the point
  // is (300, 240), which goes to the view's centre.
  box.MouseDownAt(TMouseButton::Left, 150 - box.HorzPosition(), 120 - box.VertPosition());
  EXPECT_EQ(w->Zoom(), 8);
  EXPECT_EQ(box.HorzPosition(), std::clamp(300 - bw / 2, 0, box.HorzRange()));
  EXPECT_EQ(box.VertPosition(), std::clamp(240 - bh / 2, 0, box.VertRange()));
  // Once more at (400, 300) of the printout shown at 8: (800, 600) at 16.
  bw = box.VisibleWidth();
  bh = box.VisibleHeight();
  box.MouseDownAt(TMouseButton::Left, 400 - box.HorzPosition(), 300 - box.VertPosition());
  EXPECT_EQ(w->Zoom(), 16);
  EXPECT_EQ(box.HorzPosition(), 800 - bw / 2);
  EXPECT_EQ(box.VertPosition(), 600 - bh / 2);
  // "Pomniejsz" keeps the centre: old div 2 - box div 4.
  const int h = box.HorzPosition();
  const int v = box.VertPosition();
  bw = box.VisibleWidth();
  bh = box.VisibleHeight();
  w->ZoomOut->Click();
  EXPECT_EQ(w->Zoom(), 8);
  EXPECT_EQ(box.HorzPosition(), h / 2 - bw / 4);
  EXPECT_EQ(box.VertPosition(), v / 2 - bh / 4);
}

TEST_F(PreviewTest, APressBesideThePrintoutZoomsAboutIt) {
  // A narrow printout, 100 x 400 at 4: the box right of it is empty.
  auto print = Printout(200, 800);
  auto w = Open(*print, nullptr);
  TPictureScrollBox& box = *w->PreviewScroll;
  ASSERT_GT(box.VisibleWidth(), 300);
  // The position becomes 2 x position + the point (the contents are too
  // narrow to scroll across).
  box.MouseDownAt(TMouseButton::Left, 300, 50);
  EXPECT_EQ(w->Zoom(), 8);
  EXPECT_EQ(box.HorzPosition(), std::min(300, box.HorzRange()));
  EXPECT_EQ(box.VertPosition(), 50);
  box.MouseDownAt(TMouseButton::Left, 300, 20);
  EXPECT_EQ(w->Zoom(), 16);
  EXPECT_EQ(box.VertPosition(), 2 * 50 + 20);
}

TEST_F(PreviewTest, OutlinesToggledWithThePrintoutStayingInPlace) {
  ForgetToggles();
  // A printout 600 x 300 dots on a grid of 2 x 3 pages of 400 x 200.
  auto print = Printout(600, 300);
  auto pages = Outlines(2, 3, 400, 200);
  struct Case {
    const char* name;
    bool fromTop, mirror;
    int offsetX, offsetY;  // the printout on the outlines at 4
  };
  for (const Case& c : {Case{"from the top", true, false, 0, 0}, Case{"from the bottom", false, false, 0, 200},
                        Case{"from the bottom, mirrored", false, true, 133, 200}}) {
    SCOPED_TRACE(c.name);
    auto w = Open(*print, pages.get(), c.fromTop, c.mirror);
    TPictureScrollBox& box = *w->PreviewScroll;
    // At 4 the printout is 400 x 200, the outlines 533 x 400.
    EXPECT_EQ(Shown(*w), (TGdiRect{0, 0, 400, 200}));
    EXPECT_FALSE(box.PictureVisible(TPreviewForm::kPages));
    EXPECT_TRUE(w->PagesVisible->Enabled());
    w->PreviewScroll->MouseDownAt(TMouseButton::Left, 100, 50);
    w->PreviewScroll->MouseDownAt(TMouseButton::Left, 100, 50);
    ASSERT_EQ(w->Zoom(), 16);
    box.ScrollTo(300, 150);
    const TGdiPoint before = OnScreen(*w);

    Toggle(*w->PagesVisible);
    EXPECT_TRUE(box.PictureVisible(TPreviewForm::kPages));
    EXPECT_EQ(box.PictureBounds(TPreviewForm::kPages), (TGdiRect{0, 0, 2132, 1600}));
    EXPECT_EQ(Shown(*w).Left, c.offsetX * 4);
    EXPECT_EQ(Shown(*w).Top, c.offsetY * 4);
    EXPECT_EQ(OnScreen(*w), before);

    Toggle(*w->PagesVisible);
    EXPECT_FALSE(box.PictureVisible(TPreviewForm::kPages));
    EXPECT_EQ(Shown(*w), (TGdiRect{0, 0, 1600, 800}));
    EXPECT_EQ(OnScreen(*w), before);
  }
  ForgetToggles();
}

TEST_F(PreviewTest, TogglesAreRememberedForTheRunAndNoOutlinesLeaveTheToggleDisabled) {
  ForgetToggles();
  auto print = Printout(600, 300);
  auto pages = Outlines(2, 2, 400, 200);
  {
    auto w = Open(*print, pages.get());
    EXPECT_FALSE(w->PagesVisible->Down());
    EXPECT_FALSE(w->TrackSB->Down());
    EXPECT_FALSE(w->PreviewScroll->Tracking());
    Toggle(*w->PagesVisible);
    Toggle(*w->TrackSB);
    EXPECT_TRUE(w->PreviewScroll->Tracking());
  }
  {
    auto w = Open(*print, pages.get());
    EXPECT_TRUE(w->PagesVisible->Down());
    EXPECT_TRUE(w->PreviewScroll->PictureVisible(TPreviewForm::kPages));
    EXPECT_TRUE(w->TrackSB->Down());
    EXPECT_TRUE(w->PreviewScroll->Tracking());
  }
  // Without an outline picture (a page grid too large to draw) the toggle
  // stays up and disabled, and the choice is kept for the next preview.
  {
    auto w = Open(*print, nullptr);
    EXPECT_FALSE(w->PagesVisible->Enabled());
    EXPECT_FALSE(w->PagesVisible->Down());
    EXPECT_FALSE(w->PreviewScroll->PictureVisible(TPreviewForm::kPages));
    EXPECT_EQ(Shown(*w), (TGdiRect{0, 0, 400, 200}));
  }
  {
    auto w = Open(*print, pages.get());
    EXPECT_TRUE(w->PagesVisible->Down());
  }
  ForgetToggles();
}

// The save dialog answered with a name and a filter; it checks the filter.
void AnswerSave(TScriptedResponder& Responder, const std::string& Name, int FilterIndex) {
  Responder.AnswerDialog([Name, FilterIndex](TCommonDialog& Dialog) {
    auto& save = dynamic_cast<TSaveDialog&>(Dialog);
    EXPECT_EQ(save.Filter(), kFilter);
    EXPECT_NE(save.Options() & ofOverwritePrompt, 0u);
    save.SetFileName(Name);
    save.SetFilterIndex(FilterIndex);
    return true;
  });
}

bool IsSvg(const std::string& File) {
  const std::string bytes = ScratchFolder::Get(File);
  std::string why;
  return bytes.find("<svg") != std::string::npos && TPicture::LoadFromBytes(bytes, why) != nullptr;
}

TEST_F(PreviewTest, SavesAsSvgOrPdfByTheFilterAddingItsExtension) {
  ScratchFolder dir;
  auto print = Printout(800, 400);
  auto w = Open(*print, nullptr);
  struct Case {
    const char* typed;
    int filter;
    const char* written;
    bool pdf;
  };
  for (const Case& c : {Case{"podglad", 1, "podglad.svg", false}, Case{"wyrys", 2, "wyrys.pdf", true},
                        Case{"rysunek.svg", 2, "rysunek.svg", true}, Case{"mapa.pdf", 1, "mapa.pdf", false}}) {
    SCOPED_TRACE(c.typed);
    TScriptedResponder responder(Fail);
    AnswerSave(responder, dir / c.typed, c.filter);
    w->SpeedButton2->Click();
    const std::string file = dir / c.written;
    if (c.pdf) {
      EXPECT_EQ(pdftest::Pages(file), 1);
      EXPECT_NE(pdftest::Text(file).find("Arkusz ABC 123"), std::string::npos);
    } else {
      EXPECT_TRUE(IsSvg(file));
    }
  }
  EXPECT_EQ(FolderNames(dir.Path()),
            (std::vector<std::string>{"mapa.pdf", "podglad.svg", "rysunek.svg", "wyrys.pdf"}));

  // Cancelled, nothing is written.
  TScriptedResponder responder(Fail);
  responder.AnswerCancel();
  w->SpeedButton2->Click();
}

TEST_F(PreviewTest, AnExtensionAddedToAnExistingNameAsksBeforeReplacing) {
  ScratchFolder dir;
  const std::string file = dir.Put("wyrys.pdf", "poprzedni");
  auto print = Printout(800, 400);
  auto w = Open(*print, nullptr);
  {
    TScriptedResponder responder(Fail);
    AnswerSave(responder, dir / "wyrys", 2);
    responder.AnswerMessageBox(IDNO);
    w->SpeedButton2->Click();
    ASSERT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(responder.Shown()[1].text, "Plik \"" + file + "\" już istnieje.\nCzy zastąpić go?");
  }
  EXPECT_EQ(ScratchFolder::Get(file), "poprzedni");
  {
    TScriptedResponder responder(Fail);
    AnswerSave(responder, dir / "wyrys", 2);
    responder.AnswerMessageBox(IDYES);
    w->SpeedButton2->Click();
  }
  EXPECT_EQ(pdftest::Pages(file), 1);
}

TEST_F(PreviewTest, AFailedSaveSaysWhyAndLeavesNoFile) {
  ScratchFolder dir;
  auto print = Printout(800, 400);
  auto w = Open(*print, nullptr);
  // The disk refuses the data.
  {
    TScriptedResponder responder(Fail);
    AnswerSave(responder, dir / "podglad", 2);
    responder.AnswerMessageBox(IDOK);
    FaultScope fault(FaultPlan{FaultOp::Write, 1, false, dir.Path(), 1});
    w->SpeedButton2->Click();
    ASSERT_EQ(responder.Shown().size(), 2u);
    EXPECT_EQ(responder.Shown()[1].caption, "Błąd");
    EXPECT_EQ(responder.Shown()[1].text,
              "Nie można zapisać pliku \"" + (dir / "podglad.pdf") + "\": Brak miejsca na dysku");
  }
  EXPECT_TRUE(FolderNames(dir.Path()).empty());

  // A folder the user may not write into, in a child that is no superuser.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
  EXPECT_EQ(RunUnprivileged([&] {
              int rc = 0;
              TScriptedResponder responder([&rc](const std::string&) { rc = 4; });
              AnswerSave(responder, dir / "podglad.svg", 1);
              responder.AnswerMessageBox(IDOK);
              w->SpeedButton2->Click();
              if (responder.Shown().size() != 2u) rc = 2;
              else if (responder.Shown()[1].text !=
                       "Nie można utworzyć pliku \"" + (dir / "podglad.svg") + "\": Odmowa dostępu")
                rc = 3;
              return rc;
            }),
            0);
  EXPECT_TRUE(FolderNames(dir.Path()).empty());
}

TEST_F(PreviewTest, CopyPutsThePrintoutOnTheClipboard) {
  auto print = Printout(800, 400);
  auto w = Open(*print, nullptr);
  SetClipboardText("tekst");
  w->SpeedButton1->Click();
  EXPECT_EQ(ClipboardData("image/svg+xml"), MetafileToSvg(*print));
  const std::string png = ClipboardData("image/png");
  std::unique_ptr<TBitmap> image = BitmapFromData(png.data(), png.size());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Width(), 800);
  EXPECT_EQ(image->Pixel(50, 50), clBlack);
}

}  // namespace
