// The paint editor of a fragment of a tiled raster, "Rysowanie na rastrze":
// lines, rectangles, ellipses (filled or not), pencil strokes, colours
// picked from the picture, a selection copied to the clipboard, pictures
// pasted from the clipboard and texts (TRasterDrawTextWnd) placed on it.
//
// The fragment comes as the bitmap file image of its tiles
// (rasters/tiled/fragmentbitmap.h) and is edited as a 32-bit working copy,
// cut at the raster's right and bottom edge. The editor's own figures (the
// cross that stands in for the hidden cursor, the rubber figures and the
// dotted selection) are drawn into that copy with pens in the "not" mode,
// so that drawing one again restores the pixels; every operation that
// changes or copies the picture takes them away first, and OK places or
// drops a pasted picture or text before it writes anything. On OK the copy
// goes back into the image at the raster's bits per pixel (1 bit: the
// nearer of white and black; 8 bits: the nearest raster palette entry; 24
// bits: as it is), whole tiles wide and high again.
//
// Pen width, "Wypełnienie", the two panels' colours and the chosen panel
// are remembered for the program run when the editor closes with OK
// (RasterDrawSettings), never written anywhere.
//
// GUI thread only. Whoever makes the window owns it (MakeForm); it owns its
// controls, its working copy and the paste picture. The image and the
// raster are the caller's and outlive the window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/controls/controls_custom.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/forms.h"
#include "platform/paint/gdi.h"
#include "rasters/tiled/fragmentbitmap.h"
#include "rasters/tiled/newraster.h"
#include "rasters/tiled/painteditor.h"

namespace platform {
class TBitmap;
class TClipboardWatch;
class TSpinEdit;
}  // namespace platform

// What the editor remembers for the program run.
struct TRasterDrawSettings {
  std::int32_t PenWidth = 1;
  bool FillFigures = false;
  platform::TColor Colors[2] = {platform::clWhite, platform::clBlack};
  int Chosen = 1;  // 0 the first panel, 1 the second
  friend bool operator==(const TRasterDrawSettings&, const TRasterDrawSettings&) = default;
};
// The remembered settings (tests put them back with = {}).
TRasterDrawSettings& RasterDrawSettings();

// The tools, as the editor numbers them.
enum class TDrawTool : std::uint8_t { None = 0, Line = 1, Rect = 2, Ellipse = 3, Pencil = 4, GetColor = 5, Select = 6 };

class TRasterDrawWnd : public platform::TForm {
public:
  // The scroll box of the picture: the picture's view lies at the top left
  // of its contents and the contents take the picture's size. The view is
  // opaque, so the picture itself is never erased before it is painted;
  // only the strips to its right and below it show the box's background (a
  // box without a picture shows only its background).
  class TScrollBox : public platform::TScrollBox {
  public:
    TScrollBox();
    // Shows Picture (null: none); the view takes its size. Not owned.
    void SetPicture(platform::TBitmap* Picture);
    // The picture's pixels at (X, Y, W, H) changed: shown again.
    void PictureChanged(const platform::TGdiRect& Area);
    // The picture's view, in the contents' coordinates (picture pixels).
    platform::TPaintBox* View = nullptr;

  private:
    platform::TBitmap* picture_ = nullptr;
  };

  // Over Stream, the image of the tiles Fragment of Raster's level 0.
  // ETvError "Błędny obraz fragmentu rastra" when Stream is no image of
  // that fragment.
  TRasterDrawWnd(std::vector<std::uint8_t>& Stream, TNewRaster& Raster, const TTileRect& Fragment);
  ~TRasterDrawWnd() override;

  // The working copy (cut at the raster's edge) and what is pasted.
  platform::TBitmap& Picture() { return *picture_; }
  const platform::TBitmap* PastePicture() const { return paste_.get(); }
  TDrawTool Tool() const { return tool_; }
  // The selection, corners in the order they were dragged.
  const platform::TGdiRect& Selection() const { return selection_; }
  bool SelectionEmpty() const;
  bool CrossShown() const { return crossShown_; }
  bool TextPaste() const { return textPaste_; }
  platform::TColor PenColor() const { return drawPen_.Color; }

  // Chooses Tool (None: none), as its button does: a pending paste is
  // placed, the selection cleared, the cross hidden; with a tool the system
  // cursor is hidden over the picture.
  void ResetTool(TDrawTool Tool);
  void ShowCross(int X, int Y);
  void HideCross();
  void ClearSelection();
  // The paste box's picture into the picture where the box stands, then
  // CancelPaste.
  void CommitPaste();
  // Drops the pasted picture or text.
  void CancelPaste();
  // The text window's preview: Lines in Font over Background (or over the
  // picture when Transparent) fill the paste box; no line drops the paste.
  void SetTextPaste(const std::vector<std::string>& Lines, const platform::TFont& Font, platform::TColor Background,
                    bool Transparent);
  // The part of the picture under the paste box with the kept lines over it.
  void RenderTransparentText();

  platform::TPanel* ToolPanel = nullptr;
  platform::TSpeedButton* LineBtn = nullptr;      // "Rysuj linie"
  platform::TSpeedButton* RectBtn = nullptr;      // "Rysuj prostokąt"
  platform::TSpeedButton* EllipseBtn = nullptr;   // "Rysuj elipsę"
  platform::TSpeedButton* BrushBtn = nullptr;     // "Rysuj ołówkiem"
  platform::TSpeedButton* GetColorBtn = nullptr;  // "Wybierz kolor z rysunku"
  platform::TSpeedButton* SelectBtn = nullptr;    // "Zaznacz fragment rysunku"
  platform::TSpeedButton* CopyBtn = nullptr;      // enabled while a selection exists
  platform::TSpeedButton* PasteBtn = nullptr;     // enabled while the clipboard holds a picture
  platform::TSpeedButton* TextBtn = nullptr;
  platform::TLabel* PenWidthLabel = nullptr;
  // The pen width, 1 to 99, stepped by its arrows (the up-down control).
  platform::TSpinEdit* PenWidth = nullptr;
  platform::TCheckBox* FillFigures = nullptr;  // "Wypełnienie"
  platform::TPanel* ColorPanel1 = nullptr;
  platform::TPanel* ColorPanel2 = nullptr;
  platform::TButton* OKBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;
  TScrollBox* ScrollBox = nullptr;
  // The picture's view (ScrollBox->View) and the paste box over it: its
  // 1-pixel border, then the pasted picture.
  platform::TPaintBox* Image = nullptr;
  platform::TPaintBox* PasteBox = nullptr;

private:
  void ToolBtnClick(platform::TSpeedButton& Button, TDrawTool Tool);
  void PenWidthChange();
  void ColorPanelMouseUp(platform::TPanel& Panel, platform::TMouseButton Button);
  void ChoosePanel(platform::TPanel& Panel);
  void CopyBtnClick();
  void PasteBtnClick();
  void TextBtnClick();
  // The text window over the paste box; anything but OK drops the paste.
  void RunTextWindow();
  void OKBtnClick();
  void EditorKey(std::uint16_t& Key);
  void ClipboardChanged();

  void ImageMouseDown(platform::TMouseButton Button, int X, int Y);
  void ImageMouseMove(int X, int Y);
  void ImageMouseUp(platform::TMouseButton Button, int X, int Y);
  void PasteBoxMouseDown(platform::TMouseButton Button, int X, int Y);
  void PasteBoxMouseMove(platform::TShiftState Shift, int X, int Y);
  void PaintPasteBox();

  // The figures of the editor, drawn into the picture.
  void DrawCross(int X, int Y);
  void DrawFigure(TDrawTool Tool, platform::TGdiPoint From, platform::TGdiPoint To, bool Final);
  void DrawSelectionFrame();
  void PaintDisc(int X, int Y);
  // The part of the picture that changed is shown again.
  void Changed(platform::TGdiRect Area);
  void ShowPasteBox(int Width, int Height);
  // Writes the picture into the stream, whole tiles wide and high.
  void WriteStream();

  std::vector<std::uint8_t>& stream_;
  TNewRaster& raster_;
  TTileRect fragment_;
  TFragmentLayout layout_;
  std::vector<std::uint8_t> headers_;  // the image's headers and palette
  std::vector<platform::TColor> palette_;
  std::unique_ptr<platform::TBitmap> picture_;
  std::unique_ptr<platform::TBitmap> paste_;
  std::unique_ptr<platform::TClipboardWatch> clipboard_;
  TDrawTool tool_ = TDrawTool::None;
  platform::TGdiPoint start_;
  platform::TGdiPoint lastMouse_;
  bool leftDown_ = false;
  bool pasteGrabbed_ = false;
  bool crossShown_ = false;
  platform::TGdiPoint crossAt_;
  std::int32_t crossRadius_ = -1;
  bool rubberDrawn_ = false;
  bool textPaste_ = false;
  platform::TPen invertPen_;
  platform::TPen drawPen_;
  std::int32_t pencilRadius_ = -1;
  platform::TGdiRect selection_;
  bool selectionDrawn_ = false;
  platform::TGdiPoint grab_;
  std::vector<std::string> textLines_;
  platform::TFont textFont_;
  platform::TPanel* chosen_ = nullptr;
};

// The editor EditFragment opens (SetRasterPaintEditor): the window over the
// image, shown modally; true on OK.
class TRasterDrawEditor : public TRasterPaintEditorI {
public:
  bool Edit(std::vector<std::uint8_t>& Stream, TNewRaster& Raster, const TTileRect& Tiles) override;
};
// The one editor the rasters install.
TRasterDrawEditor& RasterDrawEditor();
