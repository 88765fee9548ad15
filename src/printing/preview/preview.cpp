#include "printing/preview/preview.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "controls/toolbars/toolbarbutton.h"
#include "foundation/geometry/rounding.h"
#include "platform/files/files.h"
#include "platform/gui/app/application.h"
#include "platform/gui/desktop/clipboard.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/controls/picturebox.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/gdiprint.h"
#include "platform/paint/metafilesave.h"

using namespace platform;

namespace {

// The save dialog's formats, in the order of its filter.
const char* const kSaveFilter = "Rysunek SVG ( *.svg )|*.svg|Dokument PDF ( *.pdf )|*.pdf";
struct TSaveFormat {
  const char* Extension;
  TPictureFileFormat Format;
};
constexpr std::array<TSaveFormat, 2> kSaveFormats{{{".svg", TPictureFileFormat::Svg},
                                                   {".pdf", TPictureFileFormat::Pdf}}};

// What the last window showed, for the next one in this run of the program.
bool gPagesVisible = false;
bool gSmoothScrolling = false;

constexpr int kGlyphSize = 16;
// The glyphs' background, left out when a glyph is drawn (the colour of the
// strip's bottom left pixel).
constexpr TColor kGlyphBackground = 0x008080;

// The magnifier over the printout: a lens with a handle, its hot spot in
// the lens's centre.
void RegisterZoomCursor() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  RegisterCursor(TPreviewForm::kZoomCursor, {{
                                                 "    XXXX        ",
                                                 "  XX....XX      ",
                                                 " X........X     ",
                                                 " X........X     ",
                                                 "X..........X    ",
                                                 "X..........X    ",
                                                 "X..........X    ",
                                                 "X..........X    ",
                                                 " X........X     ",
                                                 " X........XX    ",
                                                 "  XX....XXXXX   ",
                                                 "    XXXX  XXXX  ",
                                                 "           XXXX ",
                                                 "            XXXX",
                                                 "             XX ",
                                                 "                ",
                                             },
                                             5, 5});
}

// The glyphs of the bar's buttons, drawn on the glyph background.
enum class TGlyph { ZoomOut, ZoomAll, Copy, Save, Pages, Track };

void DrawLens(TCanvas& C) {
  C.SetPen(TPen{clBlack, psSolid, 1, pmCopy});
  C.SetBrush(TBrush{clWhite});
  C.Ellipse(TGdiRect{1, 1, 12, 12});
  C.SetPen(TPen{clBlack, psSolid, 2, pmCopy});
  C.MoveTo(11, 11);
  C.LineTo(14, 14);
}

std::unique_ptr<TBitmap> MakeGlyph(TGlyph Glyph) {
  auto bitmap = std::make_unique<TBitmap>(kGlyphSize, kGlyphSize, kGlyphBackground);
  TCanvas& C = bitmap->Canvas();
  const TPen thin{clBlack, psSolid, 1, pmCopy};
  switch (Glyph) {
    case TGlyph::ZoomOut:
      DrawLens(C);
      C.SetPen(thin);
      C.MoveTo(4, 6);
      C.LineTo(9, 6);
      break;
    case TGlyph::ZoomAll:
      // A sheet with arrows out to its corners.
      C.SetPen(thin);
      C.SetBrush(TBrush{clWhite});
      C.Rectangle(TGdiRect{4, 4, 12, 12});
      for (const auto& [x, y, dx, dy] : std::array<std::array<int, 4>, 4>{
               {{1, 1, 1, 1}, {14, 1, -1, 1}, {1, 14, 1, -1}, {14, 14, -1, -1}}}) {
        C.MoveTo(x, y);
        C.LineTo(x + 3 * dx, y);
        C.MoveTo(x, y);
        C.LineTo(x, y + 3 * dy);
      }
      break;
    case TGlyph::Copy:
      // Two sheets, one over the other.
      C.SetPen(thin);
      C.SetBrush(TBrush{clWhite});
      C.Rectangle(TGdiRect{1, 1, 10, 12});
      C.Rectangle(TGdiRect{5, 4, 15, 15});
      for (int y = 7; y <= 12; y += 2) {
        C.MoveTo(7, y);
        C.LineTo(13, y);
      }
      break;
    case TGlyph::Save:
      // A diskette.
      C.SetPen(thin);
      C.SetBrush(TBrush{0x808000});
      C.Rectangle(TGdiRect{1, 1, 15, 15});
      C.SetBrush(TBrush{clWhite});
      C.Rectangle(TGdiRect{4, 1, 12, 7});
      C.SetBrush(TBrush{0xC0C0C0});
      C.Rectangle(TGdiRect{4, 10, 12, 15});
      break;
    case TGlyph::Pages:
      // A sheet cut into four pages along dotted lines.
      C.SetPen(thin);
      C.SetBrush(TBrush{clWhite});
      C.Rectangle(TGdiRect{1, 1, 16, 16});
      for (int i = 2; i < 15; i += 2) {
        C.SetPixel(8, i, clBlack);
        C.SetPixel(i, 8, clBlack);
      }
      break;
    case TGlyph::Track:
      // A scroll bar: its arrows and the thumb between them.
      C.FillRect(TGdiRect{4, 0, 12, 16}, TBrush{0xC0C0C0});
      C.SetPen(thin);
      for (int i = 0; i < 3; ++i) {
        C.MoveTo(8 - i, 2 + i);
        C.LineTo(9 + i, 2 + i);
        C.MoveTo(8 - i, 13 - i);
        C.LineTo(9 + i, 13 - i);
      }
      C.SetBrush(TBrush{clWhite});
      C.Rectangle(TGdiRect{5, 6, 11, 10});
      break;
  }
  return bitmap;
}

TToolbarButton* BarButton(TForm& Form, TPanel& Panel, const char* Name, TGlyph Glyph, const char* Hint,
                          int Left) {
  TToolbarButton* b = Form.Create<TToolbarButton>(&Panel, Name);
  b->SetBounds(Left, 3, 25, 25);
  b->SetTabStop(false);
  b->SetFlat(true);
  std::unique_ptr<TBitmap> glyph = MakeGlyph(Glyph);
  b->SetGlyph(glyph.get());
  b->SetDisplayMode(TButtonDisplayMode::dmGlyphOnly);
  b->SetHint(Hint);
  b->SetShowHint(true);
  return b;
}

TBitBtn* CloseButton(TForm& Form, TPanel& Panel, const char* Name, TBitBtnKind Kind, const char* Caption,
                     int Left) {
  TBitBtn* b = Form.Create<TBitBtn>(&Panel, Name);
  b->SetKind(Kind);
  b->SetCaption(Caption);
  b->SetBounds(Left, 8, 75, 25);
  return b;
}

// Whether the file name of path (after its folder) has an extension.
bool HasExtension(const std::string& Path) {
  const size_t slash = Path.find_last_of('/');
  const size_t name = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = Path.find_last_of('.');
  return dot != std::string::npos && dot > name;
}

}  // namespace

TPreviewForm::TPreviewForm(const TMetafile& Printout, const TMetafile* Pages) : FPrintout(Printout), FPages(Pages) {
  RegisterZoomCursor();
  SetName("PreviewForm");
  SetCaption("Podgląd");
  SetHelpContext(kHelpContext);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(440);
  SetClientHeight(496);

  // Made as they stand on the screen, so that Tab goes the printout, OK,
  // "Anuluj", "Wstecz", "&Pomoc".
  Panel1 = Create<TPanel>(this, "Panel1");
  Panel1->SetAlign(TAlign::Top);
  Panel1->SetHeight(31);
  Panel1->SetBevelOuter(TBevelCut::None);
  ZoomOut = BarButton(*this, *Panel1, "ZoomOut", TGlyph::ZoomOut, "Pomniejsz", 4);
  ZoomOut->SetTag(1);
  ZoomAll = BarButton(*this, *Panel1, "ZoomAll", TGlyph::ZoomAll, "Całość", 29);
  ZoomAll->SetTag(-1);
  SpeedButton1 = BarButton(*this, *Panel1, "SpeedButton1", TGlyph::Copy, "Kopiowanie do schowka", 62);
  SpeedButton2 = BarButton(*this, *Panel1, "SpeedButton2", TGlyph::Save, "Zapis", 87);
  PagesVisible = BarButton(*this, *Panel1, "PagesVisible", TGlyph::Pages, "Wyświetlanie konturów kartek", 120);
  PagesVisible->SetGroupIndex(1);
  PagesVisible->SetAllowAllUp(true);
  TrackSB = BarButton(*this, *Panel1, "TrackSB", TGlyph::Track, "Płynne przewijanie", 145);
  TrackSB->SetGroupIndex(2);
  TrackSB->SetAllowAllUp(true);

  Panel2 = Create<TPanel>(this, "Panel2");
  Panel2->SetAlign(TAlign::Bottom);
  Panel2->SetHeight(41);
  Panel2->SetBevelOuter(TBevelCut::None);
  BitBtn1 = CloseButton(*this, *Panel2, "BitBtn1", TBitBtnKind::OK, "OK", 8);
  BitBtn2 = CloseButton(*this, *Panel2, "BitBtn2", TBitBtnKind::Cancel, "Anuluj", 88);
  BitBtn4 = CloseButton(*this, *Panel2, "BitBtn4", TBitBtnKind::Custom, "Wstecz", 168);
  BitBtn4->SetModalResult(kWsteczResult);
  BitBtn3 = CloseButton(*this, *Panel2, "BitBtn3", TBitBtnKind::Help, "&Pomoc", 248);
  BitBtn3->SetHelpContext(kHelpContext);

  PreviewScroll = Create<TPictureScrollBox>(this, "PreviewScroll");
  PreviewScroll->SetAlign(TAlign::Client);
  // White as paper: the printout is drawn over the page outlines and shows
  // them through.
  PreviewScroll->SetColor(clWhite);
  PreviewScroll->SetTabStop(true);
  PreviewScroll->AddPicture(FPages);      // kPages
  PreviewScroll->AddPicture(&FPrintout);  // kPreview
  PreviewScroll->SetPictureVisible(kPages, false);
  PreviewScroll->SetPictureTakesMouse(kPages, false);
  PreviewScroll->SetPictureCursor(kPreview, kZoomCursor);
  PreviewScroll->SetPictureBounds(kPreview, TGdiRect{0, 0, kBaseSide, kBaseSide});

  ZoomOut->OnClick = [this](TComponent&) { ZoomOutClick(); };
  ZoomAll->OnClick = [this](TComponent&) { ZoomAllClick(); };
  SpeedButton1->OnClick = [this](TComponent&) { SpeedButton1Click(); };
  SpeedButton2->OnClick = [this](TComponent&) { SpeedButton2Click(); };
  PagesVisible->OnClick = [this](TComponent&) { PagesVisibleClick(); };
  TrackSB->OnClick = [this](TComponent&) { TrackSBClick(); };
  PreviewScroll->OnPictureMouseDown = [this](TComponent&, int Index, TMouseButton Button, TShiftState, int X,
                                             int Y) {
    if (Index == kPreview) PreviewMouseDown(Button, X, Y);
  };
  PreviewScroll->OnMouseDown = [this](TComponent&, TMouseButton, TShiftState, int X, int Y) {
    PreviewScrollMouseDown(X, Y);
  };

  SetActiveControl(BitBtn1);
  OnCreate = [this](TComponent&) { FormCreate(); };
  OnShow = [this](TComponent&) { FormShow(); };
}

// The toggles are kept here, not in OnDestroy: the base's destructor runs
// that when this part of the window is gone.
TPreviewForm::~TPreviewForm() { FormDestroy(); }

void TPreviewForm::FormCreate() {
  // Without an outline picture the toggle stays up and disabled, and the
  // choice kept for the run stays as it was.
  PagesVisible->SetEnabled(FPages != nullptr);
  if (FPages != nullptr) {
    PagesVisible->SetDown(gPagesVisible);
    PreviewScroll->SetPictureVisible(kPages, gPagesVisible);
  }
  TrackSB->SetDown(gSmoothScrolling);
  PreviewScroll->SetTracking(gSmoothScrolling);
}

void TPreviewForm::FormDestroy() {
  if (FPages != nullptr) gPagesVisible = PagesVisible->Down();
  gSmoothScrolling = TrackSB->Down();
}

void TPreviewForm::FormShow() { ApplyZoom(); }

int TPreviewForm::ShowModal() { return TForm::ShowModal(); }

bool TPreviewForm::PagesShown() const { return FPages != nullptr && PreviewScroll->PictureVisible(kPages); }

void TPreviewForm::Setup(bool FromTop, bool Mirror, double Aspect) {
  FZoom = kBaseZoom;
  // A recording without a physical size is measured by its frame; an
  // aspect that is no ratio counts as equal resolutions.
  double w = FPrintout.PhysicalWidth();
  double h = FPrintout.PhysicalHeight();
  if (w <= 0 || h <= 0) {
    w = FPrintout.Width();
    h = FPrintout.Height();
  }
  const double r = w > 0 && h > 0 ? w / h : 1.0;
  if (!std::isfinite(Aspect) || Aspect <= 0) Aspect = 1.0;
  if (r < 1) {
    FPreviewWidth = static_cast<int>(Round(kBaseSide * r / Aspect));
    FPreviewHeight = kBaseSide;
  } else {
    FPreviewHeight = static_cast<int>(Round(kBaseSide / r));
    FPreviewWidth = static_cast<int>(Round(kBaseSide / Aspect));
  }
  FPreviewWidth = std::max(FPreviewWidth, 1);
  FPreviewHeight = std::max(FPreviewHeight, 1);

  FPagesWidth = FPagesHeight = 0;
  FOffsetX = FOffsetY = 0;
  if (FPages != nullptr && FPrintout.Width() > 0 && FPages->Width() > 0) {
    FPagesWidth = static_cast<int>(
        Round(static_cast<double>(FPages->Width()) / FPrintout.Width() * FPreviewWidth));
    FPagesHeight = static_cast<int>(
        Round(static_cast<double>(FPages->Height()) / FPages->Width() * FPagesWidth));
    // The printout sits at the bottom of the page grid unless printed from
    // the top, and at its right when mirrored.
    if (!FromTop) FOffsetY = std::max(0, FPagesHeight - FPreviewHeight);
    if (Mirror) FOffsetX = std::max(0, FPagesWidth - FPreviewWidth);
  }
  ApplyZoom();
}

void TPreviewForm::ApplyZoom() {
  const int z = FZoom;
  PreviewScroll->SetPictureBounds(kPages, TGdiRect{0, 0, FPagesWidth * z / 4, FPagesHeight * z / 4});
  // The box's contents begin at the outlines' corner; without them at the
  // printout's.
  const int x = PagesShown() ? FOffsetX * z / 4 : 0;
  const int y = PagesShown() ? FOffsetY * z / 4 : 0;
  PreviewScroll->SetPictureBounds(kPreview, TGdiRect{x, y, x + FPreviewWidth * z / 4, y + FPreviewHeight * z / 4});
}

void TPreviewForm::ZoomOutClick() {
  if (FZoom <= kMinZoom) return;
  // The centre of the view stays in the centre.
  const int v = PreviewScroll->VertPosition();
  const int h = PreviewScroll->HorzPosition();
  const int boxW = PreviewScroll->VisibleWidth();
  const int boxH = PreviewScroll->VisibleHeight();
  FZoom = std::max(kMinZoom, FZoom / 2);
  ApplyZoom();
  PreviewScroll->ScrollTo(h / 2 - boxW / 4, v / 2 - boxH / 4);
}

void TPreviewForm::ZoomAllClick() {
  FZoom = kBaseZoom;
  ApplyZoom();
}

void TPreviewForm::PreviewMouseDown(TMouseButton Button, int X, int Y) {
  if (Button == TMouseButton::Right) {
    ZoomOutClick();
    return;
  }
  if (FZoom >= kMaxZoom) return;
  // The pressed point of the printout goes to the centre of the view.
  const int boxW = PreviewScroll->VisibleWidth();
  const int boxH = PreviewScroll->VisibleHeight();
  FZoom = std::min(kMaxZoom, FZoom * 2);
  int v = 2 * Y - boxH / 2;
  int h = 2 * X - boxW / 2;
  if (PagesShown()) {
    v += FOffsetY * FZoom / 4;
    h += FOffsetX * FZoom / 4;
  }
  ApplyZoom();
  PreviewScroll->ScrollTo(h, v);
}

void TPreviewForm::PreviewScrollMouseDown(int X, int Y) {
  if (FZoom >= kMaxZoom) return;
  // The pressed point stays under the mouse.
  const int v = PreviewScroll->VertPosition();
  const int h = PreviewScroll->HorzPosition();
  FZoom = std::min(kMaxZoom, FZoom * 2);
  ApplyZoom();
  PreviewScroll->ScrollTo(2 * h + X, 2 * v + Y);
}

void TPreviewForm::PagesVisibleClick() {
  if (FPages == nullptr) return;
  const bool shown = PagesVisible->Down();
  if (shown == PreviewScroll->PictureVisible(kPages)) return;
  // The scroll positions follow the printout's place on the outlines, so
  // that it stays where it was on the screen.
  const int dx = FOffsetX * FZoom / 4;
  const int dy = FOffsetY * FZoom / 4;
  int h = PreviewScroll->HorzPosition();
  int v = PreviewScroll->VertPosition();
  if (shown) {
    h += dx;
    v += dy;
  } else {
    h -= dx;
    v -= dy;
  }
  PreviewScroll->SetPictureVisible(kPages, shown);
  ApplyZoom();
  PreviewScroll->ScrollTo(h, v);
}

void TPreviewForm::TrackSBClick() { PreviewScroll->SetTracking(TrackSB->Down()); }

void TPreviewForm::SpeedButton1Click() {
  if (!SetClipboardPicture(FPrintout))
    MessageBox("Nie można skopiować podglądu do schowka", "Błąd", MB_OK | MB_ICONERROR);
}

void TPreviewForm::SpeedButton2Click() {
  TSaveDialog SaveMetafile;
  SaveMetafile.SetFilter(kSaveFilter);
  SaveMetafile.SetOptions(ofOverwritePrompt | ofPathMustExist | ofHideReadOnly);
  if (!SaveMetafile.Execute() || SaveMetafile.FileName().empty()) return;
  const int index = std::clamp(SaveMetafile.FilterIndex(), 1, static_cast<int>(kSaveFormats.size())) - 1;
  const TSaveFormat& format = kSaveFormats[static_cast<size_t>(index)];
  // The format is the filter's, whatever extension the name has; a name
  // without one gets the filter's, and the dialog has not asked about
  // replacing a file of that name yet.
  std::string name = SaveMetafile.FileName();
  if (!HasExtension(name)) {
    name += format.Extension;
    if (FileExists(name) &&
        MessageDlg("Plik \"" + name + "\" już istnieje.\nCzy zastąpić go?", TMsgDlgType::Confirmation,
                   mbYes | mbNo) != mrYes)
      return;
  }
  std::string error;
  if (!SaveMetafileToFile(FPrintout, name, format.Format, error)) MessageBox(error, "Błąd", MB_OK | MB_ICONERROR);
}
