// The preview window "Podgląd": the printout the print dialog recorded,
// shown in a scroll box over the optional outlines of the printer pages it
// will be cut into. The user zooms (a press on the printout doubles the
// zoom about the pressed point, the right button and "Pomniejsz" halve it,
// "Całość" goes back to the base size), shows or hides the page outlines,
// switches smooth scrolling, copies the printout to the clipboard (SVG and
// PNG) or saves it as an SVG drawing or a PDF document, and closes with OK
// (print), "Anuluj" (no printout) or "Wstecz" (back to the print dialog or
// the frame parameters).
//
// Sizes: the printout's base size (zoom 4) fits 400 pixels on its longer
// side; the zoom counts quarters, from 1 to 256; every shown size is the
// base size times the zoom, divided by 4 with truncation.
//
// The shown state of the outlines and smooth scrolling is kept for the
// program's run: a new window starts as the last one was closed.
//
// GUI thread only. The window owns its controls; the recordings are the
// print dialog's and must outlive the window.
#pragma once

#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
class TMetafile;
class TPanel;
class TPictureScrollBox;
}  // namespace platform

class TToolbarButton;

class TPreviewForm : public platform::TForm {
public:
  // The printing topic of the help, as the print dialog's.
  static constexpr int kHelpContext = 67;
  // The modal result of "Wstecz".
  static constexpr int kWsteczResult = 21;
  // The program's mouse cursor over the printout: a magnifier.
  static constexpr int kZoomCursor = 5;
  static constexpr int kMinZoom = 1;
  static constexpr int kMaxZoom = 256;
  // The base size's zoom.
  static constexpr int kBaseZoom = 4;
  // The longer side of the printout at the base size, in pixels.
  static constexpr int kBaseSide = 400;

  // Neither picture is owned; Pages may be null (no outline picture: the
  // outlines' toggle stays disabled).
  TPreviewForm(const platform::TMetafile& Printout, const platform::TMetafile* Pages);
  ~TPreviewForm() override;

  // Sizes the pictures for the printout's shape. Aspect is the printer's
  // vertical resolution over its horizontal one; FromTop and Mirror place
  // the printout at the top (else the bottom) and at the right (else the
  // left) of the page outlines, as the printout is cut into pages.
  void Setup(bool FromTop, bool Mirror, double Aspect);
  // Sizes and places the pictures for the current zoom.
  void ApplyZoom();
  // As TForm's: 1 OK (print), 2 "Anuluj", 21 "Wstecz".
  int ShowModal() override;

  int Zoom() const { return FZoom; }
  // The recorded printout shown (not owned).
  const platform::TMetafile& Printout() const { return FPrintout; }

  platform::TPanel* Panel1 = nullptr;  // the buttons' bar at the top
  TToolbarButton* ZoomOut = nullptr;
  TToolbarButton* ZoomAll = nullptr;
  TToolbarButton* SpeedButton1 = nullptr;  // copy
  TToolbarButton* SpeedButton2 = nullptr;  // save
  TToolbarButton* PagesVisible = nullptr;
  TToolbarButton* TrackSB = nullptr;
  platform::TPictureScrollBox* PreviewScroll = nullptr;
  // The pictures' places in PreviewScroll: the outlines under the printout.
  static constexpr int kPages = 0;
  static constexpr int kPreview = 1;
  platform::TPanel* Panel2 = nullptr;  // the closing buttons at the bottom
  platform::TBitBtn* BitBtn1 = nullptr;  // OK
  platform::TBitBtn* BitBtn2 = nullptr;  // "Anuluj"
  platform::TBitBtn* BitBtn4 = nullptr;  // "Wstecz"
  platform::TBitBtn* BitBtn3 = nullptr;  // "&Pomoc"

private:
  void FormCreate();
  void FormDestroy();
  void FormShow();
  void ZoomOutClick();
  void ZoomAllClick();
  void PreviewMouseDown(platform::TMouseButton Button, int X, int Y);
  void PreviewScrollMouseDown(int X, int Y);
  void PagesVisibleClick();
  void TrackSBClick();
  void SpeedButton1Click();
  void SpeedButton2Click();
  bool PagesShown() const;

  const platform::TMetafile& FPrintout;
  const platform::TMetafile* FPages;
  // Base sizes (zoom 4) of the printout and of the outlines, and the
  // printout's place on the outlines at the base size.
  int FPreviewWidth = kBaseSide;
  int FPreviewHeight = kBaseSide;
  int FPagesWidth = 0;
  int FPagesHeight = 0;
  int FOffsetX = 0;
  int FOffsetY = 0;
  int FZoom = kBaseZoom;
};
