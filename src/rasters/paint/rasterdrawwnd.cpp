/*
 * Edits a fragment of a raster as a bitmap and hands it back as an image stream. The constructor
 * unpacks the stream into picture_ and empties it; only OKBtnClick, through WriteStream, fills it
 * again. Mouse handlers draw straight into picture_, and Changed repaints the touched area. The
 * cross, the rubber figure and the selection frame are inverted pixels in that same bitmap, so
 * each must be drawn a second time, unchanged, before the pixels under it are altered, copied or
 * saved. Pasted pictures and text wait in a separate box until CommitPaste, and ResetTool brings
 * all of this to rest before a new action.
 */
#include "rasters/paint/rasterdrawwnd.h"

#include <algorithm>
#include <span>
#include <utility>

#include "controls/dialogbuttons.h"
#include "foundation/errors.h"
#include "foundation/storage/bytes.h"
#include "platform/gui/app/application.h"
#include "platform/gui/desktop/clipboard.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/text/textedit.h"
#include "platform/paint/gdiimage.h"
#include "rasters/paint/rasterdrawtextwnd.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace rasterdrawwnd {

constexpr int kHelpTopic = 63535;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 25;
const char* const kBadImage = "Błędny obraz fragmentu rastra";

// Orders two opposite corners, so a drag in any direction gives a proper rectangle: (10, 4) and
// (3, 9) become 3, 4, 10, 9.
TGdiRect Normalized(TGdiPoint A, TGdiPoint B) {
  return TGdiRect{std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y)};
}

TGdiRect Normalized(const TGdiRect& R) { return Normalized(TGdiPoint{R.Left, R.Top}, TGdiPoint{R.Right, R.Bottom}); }

TGdiRect Inflated(TGdiRect R, int By) { return TGdiRect{R.Left - By, R.Top - By, R.Right + By, R.Bottom + By}; }

// The tools that show a rubber figure during the drag and draw the real one on release. The pencil
// draws at once, and the selection leaves only a frame.
bool Figure(TDrawTool Tool) { return Tool == TDrawTool::Line || Tool == TDrawTool::Rect || Tool == TDrawTool::Ellipse; }

}  // namespace rasterdrawwnd

// Shared by all editor windows of the program run: read when a window is made, written on OK.
TRasterDrawSettings& RasterDrawSettings() {
  static TRasterDrawSettings settings;
  return settings;
}

// The view shows the picture unscaled from its top left corner, so view coordinates and picture
// coordinates are the same and mouse positions need no conversion.
TRasterDrawWnd::TScrollBox::TScrollBox() {
  View = Create<TPaintBox>(this, "Image");
  // The picture covers its view: nothing is erased under it.
  View->SetOpaque(true);
  // A placeholder size; SetPicture gives the view its real bounds and shows it.
  View->SetBounds(0, 0, 1, 1);
  View->Hide();
  View->OnPaint = [this](TComponent&) {
    if (picture_ == nullptr) return;
    TSurfaceCanvas canvas(View->Surface());
    canvas.Canvas().BitBlt(0, 0, picture_->Width(), picture_->Height(), picture_->Canvas(), 0, 0);
  };
}

// Borrows the picture. The caller must pass null before freeing it, since painting reads the
// pointer; null also hides the view.
void TRasterDrawWnd::TScrollBox::SetPicture(TBitmap* Picture) {
  picture_ = Picture;
  if (picture_ == nullptr) {
    View->Hide();
    return;
  }
  View->SetBounds(0, 0, picture_->Width(), picture_->Height());
  View->Show();
  View->Invalidate();
}

// Area must be ordered, as its width and height go to the repaint; Changed sees to that.
void TRasterDrawWnd::TScrollBox::PictureChanged(const TGdiRect& Area) {
  if (picture_ != nullptr) View->InvalidateRect(Area.Left, Area.Top, Area.Width(), Area.Height());
}

// Builds the controls first and then the picture, because the scroll box has to exist to show it.
// Stream and Raster are kept by reference and must outlive the window. Throws on an empty fragment
// or on an image whose palette or pixels cannot be read.
TRasterDrawWnd::TRasterDrawWnd(std::vector<std::uint8_t>& Stream, TNewRaster& Raster, const TTileRect& Fragment)
    : stream_(Stream), raster_(Raster), fragment_(Fragment) {
  using namespace rasterdrawwnd;
  SetName("RasterDrawWnd");
  SetCaption("Rysowanie na rastrze");
  SetPosition(TPosition::ScreenCenter);
  SetHelpContext(kHelpTopic);
  SetBounds(0, 0, 760, 540);

  ToolPanel = Create<TPanel>(this, "ToolPanel");
  ToolPanel->SetCaption("");
  ToolPanel->SetAlign(TAlign::Top);
  // Two button rows: the first from 4 to 29, the second from 33 to 58, within a height of 64.
  ToolPanel->SetHeight(2 * kButtonHeight + 14);
  // One row for each tool button; Button points at the window's field that the loop fills in.
  struct TToolLook {
    TSpeedButton** Button;
    const char* Name;
    const char* Caption;
    const char* Hint;
    TDrawTool Tool;
  };
  const TToolLook tools[] = {
      {&LineBtn, "LineBtn", "&Linia", "Rysuj linie", TDrawTool::Line},
      {&RectBtn, "RectBtn", "P&rostokąt", "Rysuj prostokąt", TDrawTool::Rect},
      {&EllipseBtn, "EllipseBtn", "&Elipsa", "Rysuj elipsę", TDrawTool::Ellipse},
      {&BrushBtn, "BrushBtn", "O&łówek", "Rysuj ołówkiem", TDrawTool::Pencil},
      {&GetColorBtn, "GetColorBtn", "&Kolor z rysunku", "Wybierz kolor z rysunku", TDrawTool::GetColor},
      {&SelectBtn, "SelectBtn", "&Zaznacz", "Zaznacz fragment rysunku", TDrawTool::Select},
  };
  int left = 4;
  for (const TToolLook& look : tools) {
    TSpeedButton* button = Create<TSpeedButton>(ToolPanel, look.Name);
    button->SetCaption(look.Caption);
    button->SetHint(look.Hint);
    button->SetShowHint(true);
    button->SetGroupIndex(1);
    // With the shared group index at most one tool is down, and a click on the tool that is down
    // releases it, which ToolBtnClick takes as no tool.
    button->SetAllowAllUp(true);
    button->SetBounds(left, 4, kButtonWidth + 10, kButtonHeight);
    // Copied out of the table, as the handler lives longer than this local array.
    const TDrawTool tool = look.Tool;
    button->OnClick = [this, button, tool](TComponent&) { ToolBtnClick(*button, tool); };
    *look.Button = button;
    left += kButtonWidth + 14;
  }
  const int row2 = 8 + kButtonHeight;
  CopyBtn = Create<TSpeedButton>(ToolPanel, "CopyBtn");
  CopyBtn->SetCaption("Kop&iuj");
  CopyBtn->SetHint("Kopiuj zaznaczony fragment do schowka");
  CopyBtn->SetBounds(4, row2, 70, kButtonHeight);
  // Enabled only while a selection with an area is drawn; see ImageMouseMove and ClearSelection.
  CopyBtn->SetEnabled(false);
  CopyBtn->OnClick = [this](TComponent&) { CopyBtnClick(); };
  PasteBtn = Create<TSpeedButton>(ToolPanel, "PasteBtn");
  PasteBtn->SetCaption("&Wklej");
  PasteBtn->SetHint("Wklej obraz ze schowka");
  PasteBtn->SetBounds(78, row2, 70, kButtonHeight);
  PasteBtn->OnClick = [this](TComponent&) { PasteBtnClick(); };
  TextBtn = Create<TSpeedButton>(ToolPanel, "TextBtn");
  TextBtn->SetCaption("&Tekst");
  TextBtn->SetHint("Wstaw tekst");
  TextBtn->SetBounds(152, row2, 70, kButtonHeight);
  TextBtn->OnClick = [this](TComponent&) { TextBtnClick(); };
  for (TSpeedButton* b : {CopyBtn, PasteBtn, TextBtn}) b->SetShowHint(true);
  PenWidthLabel = Create<TLabel>(ToolPanel, "PenWidthLabel");
  PenWidthLabel->SetCaption("&Grubość:");
  PenWidthLabel->SetBounds(236, row2 + 4, 58, 17);
  PenWidth = Create<TSpinEdit>(ToolPanel, "PenWidth");
  PenWidth->SetBounds(296, row2, 56, kButtonHeight);
  PenWidth->SetRange(1, 99);
  PenWidth->OnChange = [this](TComponent&) { PenWidthChange(); };
  PenWidthLabel->SetFocusControl(PenWidth);
  FillFigures = Create<TCheckBox>(ToolPanel, "FillFigures");
  FillFigures->SetCaption("W&ypełnienie");
  FillFigures->SetBounds(364, row2 + 2, 110, 21);
  const char* panelHint = "Zmień kolor pisaka i wypełnienia (prawy przycisk zmiana koloru)";
  ColorPanel1 = Create<TPanel>(ToolPanel, "ColorPanel1");
  ColorPanel1->SetBounds(484, row2, 36, kButtonHeight);
  ColorPanel2 = Create<TPanel>(ToolPanel, "ColorPanel2");
  ColorPanel2->SetBounds(526, row2, 36, kButtonHeight);
  for (TPanel* panel : {ColorPanel1, ColorPanel2}) {
    panel->SetCaption("");
    panel->SetHint(panelHint);
    panel->SetShowHint(true);
    // Both panels share one handler, so each passes itself along.
    panel->OnMouseUp = [this, panel](TComponent&, TMouseButton Button, TShiftState, int, int) {
      ColorPanelMouseUp(*panel, Button);
    };
  }

  auto* bottom = Create<TPanel>(this, "BottomPanel");
  bottom->SetCaption("");
  bottom->SetBevelOuter(TBevelCut::None);
  bottom->SetAlign(TAlign::Bottom);
  bottom->SetHeight(kButtonHeight + 12);
  OKBtn = Create<TButton>(bottom, "OKBtn");
  OKBtn->SetCaption("&OK");
  OKBtn->SetHint("Zamknij okno i zaakceptuj dokonane zmiany");
  OKBtn->SetBounds(8, 6, kButtonWidth, kButtonHeight);
  // This button carries no modal result: OKBtnClick sets it after the image is written, so a
  // failed write does not end the window with mrOk.
  OKBtn->OnClick = [this](TComponent&) { OKBtnClick(); };
  CancelBtn = Create<TButton>(bottom, "CancelBtn");
  CancelBtn->SetCaption("&Anuluj");
  CancelBtn->SetHint("Zamknij okno i anuluj dokonane zmiany");
  CancelBtn->SetBounds(16 + kButtonWidth, 6, kButtonWidth, kButtonHeight);
  // Closes without writing, which leaves the stream empty.
  CancelBtn->SetModalResult(mrCancel);
  for (TButton* b : {OKBtn, CancelBtn}) b->SetShowHint(true);
  HelpBtn = MakeHelpButton(*this, 24 + 2 * kButtonWidth, 6, kButtonWidth);
  HelpBtn->SetParent(bottom);
  HelpBtn->SetHelpContext(kHelpTopic);

  ScrollBox = Create<TScrollBox>(this, "ScrollBox");
  ScrollBox->SetAlign(TAlign::Client);
  Image = ScrollBox->View;
  Image->OnMouseDown = [this](TComponent&, TMouseButton Button, TShiftState, int X, int Y) {
    ImageMouseDown(Button, X, Y);
  };
  Image->OnMouseMove = [this](TComponent&, TShiftState, int X, int Y) { ImageMouseMove(X, Y); };
  Image->OnMouseUp = [this](TComponent&, TMouseButton Button, TShiftState, int X, int Y) {
    ImageMouseUp(Button, X, Y);
  };
  // A child of the scroll box, like the view, so it scrolls with the picture and its position can
  // be read as picture coordinates.
  PasteBox = Create<TPaintBox>(ScrollBox, "PasteBox");
  PasteBox->SetOpaque(true);
  PasteBox->SetCursor(crSizeAll);
  PasteBox->Hide();
  PasteBox->OnPaint = [this](TComponent&) { PaintPasteBox(); };
  PasteBox->OnMouseDown = [this](TComponent&, TMouseButton Button, TShiftState, int X, int Y) {
    PasteBoxMouseDown(Button, X, Y);
  };
  PasteBox->OnMouseMove = [this](TComponent&, TShiftState Shift, int X, int Y) { PasteBoxMouseMove(Shift, X, Y); };
  PasteBox->OnMouseUp = [this](TComponent&, TMouseButton Button, TShiftState, int, int) {
    if (Button == TMouseButton::Left) pasteGrabbed_ = false;
  };

  // Enter places a pasted picture or text, Esc drops it and the selection;
  // neither goes further.
  OnDialogKey = [this](TComponent&, std::uint16_t& Key, TShiftState) { EditorKey(Key); };

  // The clipboard is heard from the start; its state sets the paste button.
  clipboard_ = std::make_unique<TClipboardWatch>([this] { ClipboardChanged(); });
  ClipboardChanged();

  // The picture: the image's rows as a working copy, the image emptied.
  if (Fragment.LastColumn < Fragment.FirstColumn || Fragment.LastRow < Fragment.FirstRow)
    throw EInternalError("TRasterDrawWnd: pusty fragment rastra");
  const std::uint8_t bits = Raster.Header.BitsPerPixel;
  const std::uint32_t side = Raster.TileSide();
  layout_ = FragmentLayoutOf(static_cast<std::uint32_t>(Fragment.LastColumn - Fragment.FirstColumn + 1),
                             static_cast<std::uint32_t>(Fragment.LastRow - Fragment.FirstRow + 1), side, bits,
                             static_cast<std::uint32_t>(Raster.Palette.Entries.size()));
  const TFragmentPixels found = ReadFragmentHeaders(Stream, layout_);
  // The palette follows the info header, whose first field is its own size. With a 14-byte file
  // header and a 40-byte info header it starts at byte 54, and two entries end at 62.
  const std::size_t paletteAt = kBitmapFileHeaderSize + GetU32(Stream.data() + kBitmapFileHeaderSize);
  // The palette must end before the pixels begin; otherwise pixel bytes would be read as colours.
  if (paletteAt + 4 * std::size_t{layout_.PaletteCount} > found.PixelOffset) throw ETvError(kBadImage);
  for (std::uint32_t i = 0; i < layout_.PaletteCount; ++i) {
    const std::uint8_t* entry = Stream.data() + paletteAt + 4 * i;
    // Palette entries are stored blue, green, red and a spare byte, hence the reversed order.
    palette_.push_back(RGB(entry[2], entry[1], entry[0]));
  }
  const TDibInfo info{static_cast<std::int32_t>(layout_.Width), static_cast<std::int32_t>(layout_.Height), bits,
                      palette_};
  picture_ =
      BitmapFromDibRows(info, layout_.RowBytes, std::span<const std::uint8_t>(Stream).subspan(found.PixelOffset));
  if (picture_ == nullptr) throw ETvError(kBadImage);
  // The pixels now live in picture_, so the buffer is released. An empty stream is also how Edit
  // knows that nothing was written back.
  stream_.clear();
  stream_.shrink_to_fit();
  // The picture ends at the raster's edge.
  std::int64_t width = layout_.Width, height = layout_.Height;
  // The last tile column may reach past the raster. With tiles of 256 and a raster 1000 wide,
  // columns 2 to 3 give 512 pixels; 4 * 256 = 1024 exceeds 1000, so the width becomes 512 - 256 +
  // 232 = 488. Rows work the same way.
  if ((std::int64_t{Fragment.LastColumn} + 1) * side > Raster.Header.Width)
    width = width - side + Raster.Header.Width % side;
  if ((std::int64_t{Fragment.LastRow} + 1) * side > Raster.Header.Height)
    height = height - side + Raster.Header.Height % side;
  // Only the picture is cut; layout_ keeps the whole-tile size, which WriteStream needs for the
  // image it returns.
  picture_->SetSize(static_cast<int>(std::max<std::int64_t>(width, 1)),
                    static_cast<int>(std::max<std::int64_t>(height, 1)));
  ScrollBox->SetPicture(picture_.get());

  // pmNot inverts what is under the pen, so drawing the same shape twice restores the pixels. The
  // cross and the selection frame rely on this.
  invertPen_ = TPen{clBlack, psSolid, 1, pmNot};
  drawPen_ = TPen{clBlack, psSolid, 1, pmCopy};
  picture_->Canvas().SetBrush(TBrush{clBlack, bsClear});

  const TRasterDrawSettings& remembered = RasterDrawSettings();
  PenWidth->SetPosition(remembered.PenWidth);
  // Taken from the control, so the pen and the shown width agree from the start.
  drawPen_.Width = PenWidth->Position();
  FillFigures->SetChecked(remembered.FillFigures);
  // A two-colour raster has only its two colours.
  ColorPanel1->SetColor(bits == 1 ? clWhite : remembered.Colors[0]);
  ColorPanel2->SetColor(bits == 1 ? clBlack : remembered.Colors[1]);
  // Must follow the setting of the panel colours, since it copies the chosen panel's colour into
  // the pen.
  ChoosePanel(remembered.Chosen == 0 ? *ColorPanel1 : *ColorPanel2);
  SetActiveControl(PenWidth);
}

// The clipboard watch goes first, so no notice can reach a button being destroyed. The scroll box
// then lets go of the picture, to which it holds only a bare pointer.
TRasterDrawWnd::~TRasterDrawWnd() {
  clipboard_.reset();
  ScrollBox->SetPicture(nullptr);
}

// Compares for equality because selection_ keeps the direction of the drag: Left may be greater
// than Right and the selection still has an area.
bool TRasterDrawWnd::SelectionEmpty() const {
  return selection_.Left == selection_.Right || selection_.Top == selection_.Bottom;
}

// Asks for a repaint of a picture area whose corners may come in any order; each drawing routine
// must call it, as the view shows only what is invalidated.
void TRasterDrawWnd::Changed(TGdiRect Area) {
  ScrollBox->PictureChanged(rasterdrawwnd::Normalized(Area));
}

// The button has already changed state here, so being up means the user released the active tool.
void TRasterDrawWnd::ToolBtnClick(TSpeedButton& Button, TDrawTool Tool) {
  ResetTool(Button.Down() ? Tool : TDrawTool::None);
}

// The single way to change tools, also used before pasting, inserting text and OK. The inverted
// cross and figure must go before CommitPaste: once new pixels cover them, a second inversion
// would leave marks instead of removing them.
void TRasterDrawWnd::ResetTool(TDrawTool Tool) {
  HideCross();
  // A figure half drawn (a tool chosen by its key while the button is
  // down) goes first.
  if (leftDown_ && rubberDrawn_ && rasterdrawwnd::Figure(tool_)) DrawFigure(tool_, start_, lastMouse_, false);
  leftDown_ = false;
  rubberDrawn_ = false;
  CommitPaste();
  // Cannot clash with the paste placed above: opening a paste box comes through here and leaves no
  // tool, so no selection is drawn while a box is open.
  ClearSelection();
  tool_ = Tool;
  // -1 means no circle around the cross. For the pencil the radius is half the width rounded up:
  // width 5 gives 3.
  pencilRadius_ = Tool == TDrawTool::Pencil ? (PenWidth->Position() + 1) / 2 : -1;
  // With a tool active the drawn cross stands in for the mouse pointer.
  Image->SetCursor(Tool == TDrawTool::None ? crDefault : crNone);
  const std::pair<TSpeedButton*, TDrawTool> buttons[] = {
      {LineBtn, TDrawTool::Line},         {RectBtn, TDrawTool::Rect},       {EllipseBtn, TDrawTool::Ellipse},
      {BrushBtn, TDrawTool::Pencil},      {GetColorBtn, TDrawTool::GetColor}, {SelectBtn, TDrawTool::Select}};
  // Brings the buttons into line when the tool changed without a click on them, as when pasting
  // resets it.
  for (const auto& [button, tool] : buttons) button->SetDown(tool == Tool);
}

// Draws or erases, depending on whether the cross is there already. LineTo leaves out its end
// point, so X - 5 to X + 6 gives five pixels on either side of the centre.
void TRasterDrawWnd::DrawCross(int X, int Y) {
  TCanvas& c = picture_->Canvas();
  c.SetPen(invertPen_);
  c.SetBrush(TBrush{clBlack, bsClear});
  c.MoveTo(X - 5, Y);
  c.LineTo(X + 6, Y);
  c.MoveTo(X, Y - 5);
  c.LineTo(X, Y + 6);
  const int r = crossRadius_;
  if (r >= 0) c.Ellipse(TGdiRect{X - r + 1, Y - r + 1, X + r + 1, Y + r + 1});
  // Six pixels cover the arms; a wide pencil circle needs more, for example r = 20 gives 22.
  Changed(rasterdrawwnd::Inflated(TGdiRect{X, Y, X, Y}, std::max(6, r + 2)));
}

// Moves the cross and remembers its place and radius, since HideCross must repeat exactly the same
// drawing.
void TRasterDrawWnd::ShowCross(int X, int Y) {
  HideCross();
  crossAt_ = TGdiPoint{X, Y};
  // The circle of the pencil is taken away at the size it was drawn, even
  // when the pen width changes meanwhile.
  crossRadius_ = pencilRadius_;
  DrawCross(X, Y);
  crossShown_ = true;
}

// Call before changing or reading pixels that the cross may cover. Without the flag a second call
// would draw the cross instead of erasing it.
void TRasterDrawWnd::HideCross() {
  if (!crossShown_) return;
  DrawCross(crossAt_.X, crossAt_.Y);
  crossShown_ = false;
}

// With Final false the outline is inverted, so a second call with the same points and pen width
// removes it. With Final true the figure is drawn in the pen colour, and filled with it when the
// box is checked; a line is never filled.
void TRasterDrawWnd::DrawFigure(TDrawTool Tool, TGdiPoint From, TGdiPoint To, bool Final) {
  TCanvas& c = picture_->Canvas();
  TPen pen = drawPen_;
  pen.Mode = Final ? pmCopy : pmNot;
  c.SetPen(pen);
  if (Final && FillFigures->Checked() && Tool != TDrawTool::Line)
    c.SetBrush(TBrush{drawPen_.Color, bsSolid});
  else
    c.SetBrush(TBrush{clBlack, bsClear});
  switch (Tool) {
    case TDrawTool::Line:
      c.MoveTo(From.X, From.Y);
      c.LineTo(To.X, To.Y);
      break;
    case TDrawTool::Rect: c.Rectangle(rasterdrawwnd::Normalized(From, To)); break;
    case TDrawTool::Ellipse: c.Ellipse(rasterdrawwnd::Normalized(From, To)); break;
    default: return;
  }
  // A thick pen reaches beyond the corner points, so the repaint area grows by the pen width and a
  // margin: width 10 adds 12 pixels on each side.
  Changed(rasterdrawwnd::Inflated(rasterdrawwnd::Normalized(From, To), drawPen_.Width + 2));
}

// Draws the frame or, when it is already there, removes it. selection_ must hold the same corners
// for both calls, so callers change it only after erasing.
void TRasterDrawWnd::DrawSelectionFrame() {
  TCanvas& c = picture_->Canvas();
  TPen pen = invertPen_;
  pen.Style = psDot;
  c.SetPen(pen);
  c.SetBrush(TBrush{clBlack, bsClear});
  const TGdiRect r = rasterdrawwnd::Normalized(selection_);
  c.Rectangle(r);
  Changed(rasterdrawwnd::Inflated(r, 2));
}

// Stamps the round pencil tip. The clear pen keeps an outline from being added to the disc. Width
// 5 gives r = 3 and a box from X - 2 to X + 4, the same box as the circle around the cross.
void TRasterDrawWnd::PaintDisc(int X, int Y) {
  TCanvas& c = picture_->Canvas();
  const int r = (PenWidth->Position() + 1) / 2;
  c.SetPen(TPen{drawPen_.Color, psClear, 1, pmCopy});
  c.SetBrush(TBrush{drawPen_.Color, bsSolid});
  c.Ellipse(TGdiRect{X - r + 1, Y - r + 1, X + r + 1, Y + r + 1});
  Changed(rasterdrawwnd::Inflated(TGdiRect{X, Y, X, Y}, r + 2));
}

void TRasterDrawWnd::ClearSelection() {
  // Erased before selection_ is reset, because the frame is found from it.
  if (selectionDrawn_) DrawSelectionFrame();
  selectionDrawn_ = false;
  selection_ = TGdiRect{};
  CopyBtn->SetEnabled(false);
}

// Begins a drag. The figures only note the start here, and their first outline comes with the
// first move, which is why rubberDrawn_ starts false. The pencil leaves a dot at once, and the
// colour picker finishes its work here.
void TRasterDrawWnd::ImageMouseDown(TMouseButton Button, int X, int Y) {
  if (Button != TMouseButton::Left || tool_ == TDrawTool::None) return;
  start_ = TGdiPoint{X, Y};
  lastMouse_ = start_;
  leftDown_ = true;
  rubberDrawn_ = false;
  switch (tool_) {
    case TDrawTool::Pencil:
      HideCross();
      PaintDisc(X, Y);
      ShowCross(X, Y);
      break;
    case TDrawTool::GetColor: {
      // Read with the cross away: it may stand elsewhere than the click.
      HideCross();
      const TColor c = picture_->Pixel(X, Y);
      // 0xFFFFFFFF is what GDI returns for a point without a pixel; the colour then stays as it
      // was.
      if (c != 0xFFFFFFFFu) {
        drawPen_.Color = c;
        chosen_->SetColor(c);
      }
      ShowCross(X, Y);
      break;
    }
    case TDrawTool::Select: ClearSelection(); break;
    default: break;
  }
}

// Takes the cross away, updates the drawing and puts the cross back at the new point, so the cross
// never mixes with the pixels being drawn. With the button up only the cross moves.
void TRasterDrawWnd::ImageMouseMove(int X, int Y) {
  if (tool_ == TDrawTool::None) return;
  HideCross();
  if (leftDown_) {
    switch (tool_) {
      case TDrawTool::Line:
      case TDrawTool::Rect:
      case TDrawTool::Ellipse:
        // Erases the outline of the previous move before drawing the new one; the first move has
        // nothing to erase.
        if (rubberDrawn_) DrawFigure(tool_, start_, lastMouse_, false);
        DrawFigure(tool_, start_, TGdiPoint{X, Y}, false);
        break;
      case TDrawTool::Select:
        if (selectionDrawn_) DrawSelectionFrame();
        // Kept in drag order, from the start to the mouse, and ordered only where it is used.
        selection_ = TGdiRect{start_.X, start_.Y, X, Y};
        DrawSelectionFrame();
        selectionDrawn_ = true;
        CopyBtn->SetEnabled(!SelectionEmpty());
        break;
      case TDrawTool::Pencil: {
        TCanvas& c = picture_->Canvas();
        c.SetPen(drawPen_);
        // Joins the previous mouse position to this one, so a fast stroke has no gaps; the disc
        // below rounds the end.
        c.MoveTo(lastMouse_.X, lastMouse_.Y);
        c.LineTo(X, Y);
        Changed(rasterdrawwnd::Inflated(rasterdrawwnd::Normalized(lastMouse_, TGdiPoint{X, Y}), drawPen_.Width + 2));
        PaintDisc(X, Y);
        break;
      }
      default: break;
    }
    rubberDrawn_ = true;
  }
  ShowCross(X, Y);
  lastMouse_ = TGdiPoint{X, Y};
}

// Ends a drag. For a figure the last outline is inverted away at lastMouse_, where it was drawn,
// and the final figure goes to the release point, which may differ. The pencil's pixels and the
// selection frame simply stay.
void TRasterDrawWnd::ImageMouseUp(TMouseButton Button, int X, int Y) {
  if (Button != TMouseButton::Left || !leftDown_) return;
  leftDown_ = false;
  if (!rasterdrawwnd::Figure(tool_)) return;
  HideCross();
  if (rubberDrawn_) DrawFigure(tool_, start_, lastMouse_, false);
  rubberDrawn_ = false;
  DrawFigure(tool_, start_, TGdiPoint{X, Y}, true);
  ShowCross(X, Y);
  lastMouse_ = TGdiPoint{X, Y};
}

void TRasterDrawWnd::PenWidthChange() {
  drawPen_.Width = PenWidth->Position();
  // Other tools keep -1 and so get no circle. A cross already shown is still erased at its old
  // radius, held in crossRadius_.
  if (tool_ == TDrawTool::Pencil) pencilRadius_ = (drawPen_.Width + 1) / 2;
}

// Left chooses the panel; right first asks for a new colour. On a two-colour raster right only
// chooses, as its colours are fixed. A cancelled dialog changes neither the colour nor the choice.
void TRasterDrawWnd::ColorPanelMouseUp(TPanel& Panel, TMouseButton Button) {
  if (Button == TMouseButton::Right && raster_.Header.BitsPerPixel != 1) {
    TColorDialog dialog;
    dialog.SetColor(Panel.Color());
    dialog.SetFullOpen(true);
    if (!dialog.Execute()) return;
    Panel.SetColor(dialog.Color());
  } else if (Button != TMouseButton::Left && Button != TMouseButton::Right) {
    return;
  }
  ChoosePanel(Panel);
}

// Makes this panel the source of the pen colour and the target of the colour picker; the chosen
// panel is the lowered one.
void TRasterDrawWnd::ChoosePanel(TPanel& Panel) {
  drawPen_.Color = Panel.Color();
  chosen_ = &Panel;
  ColorPanel1->SetBevelOuter(&Panel == ColorPanel1 ? TBevelCut::Lowered : TBevelCut::Raised);
  ColorPanel2->SetBevelOuter(&Panel == ColorPanel2 ? TBevelCut::Lowered : TBevelCut::Raised);
}

// Copies the selected pixels to the clipboard and ends the selection. The rectangle is taken
// before ClearSelection resets it, and the cross and frame are erased before the copy so that they
// don't appear in it.
void TRasterDrawWnd::CopyBtnClick() {
  if (SelectionEmpty()) return;
  HideCross();
  // The same way up whichever corner the drag started from, within the
  // picture.
  TGdiRect r = rasterdrawwnd::Normalized(selection_);
  ClearSelection();
  // A drag may leave the picture: in one 40 wide, columns -8 to 50 become 0 to 40. A selection
  // wholly outside ends with no width or height and is not copied.
  r.Left = std::max(r.Left, 0);
  r.Top = std::max(r.Top, 0);
  r.Right = std::min(r.Right, picture_->Width());
  r.Bottom = std::min(r.Bottom, picture_->Height());
  if (r.Width() <= 0 || r.Height() <= 0) return;
  TBitmap copy(r.Width(), r.Height());
  copy.Canvas().BitBlt(0, 0, r.Width(), r.Height(), picture_->Canvas(), r.Left, r.Top);
  SetClipboardBitmap(copy);
}

// Sizes the box for the content plus a frame of one pixel on each side, keeping its position.
void TRasterDrawWnd::ShowPasteBox(int Width, int Height) {
  PasteBox->SetBounds(PasteBox->Left(), PasteBox->Top(), Width + 2, Height + 2);
  PasteBox->Show();
  PasteBox->BringToFront();
  PasteBox->Invalidate();
}

void TRasterDrawWnd::PasteBtnClick() {
  // Places any paste still open and clears the selection before the new content replaces paste_.
  ResetTool(TDrawTool::None);
  std::unique_ptr<TBitmap> picture = ClipboardBitmap();
  // The clipboard may have no bitmap to give by now; the button is then switched off until the
  // next clipboard change.
  if (picture == nullptr) {
    PasteBtn->SetEnabled(false);
    return;
  }
  paste_ = std::move(picture);
  // Marks the content as a picture: moving it redraws no text, and a right click does not open the
  // text window.
  textLines_.clear();
  textPaste_ = false;
  // At the top left of the part of the picture in view.
  PasteBox->SetBounds(ScrollBox->HorzPosition(), ScrollBox->VertPosition(), 2, 2);
  ShowPasteBox(paste_->Width(), paste_->Height());
}

void TRasterDrawWnd::TextBtnClick() {
  ResetTool(TDrawTool::None);
  // Sets only the position. The box appears when the text window sends its first preview that has
  // text.
  PasteBox->SetBounds(ScrollBox->HorzPosition(), ScrollBox->VertPosition(), 2, 2);
  RunTextWindow();
}

void TRasterDrawWnd::RunTextWindow() {
  std::unique_ptr<TRasterDrawTextWnd> window = MakeForm<TRasterDrawTextWnd>(*this);
  // OK leaves the box open so the text can still be moved; any other close drops it, also when the
  // window was reopened by a right click.
  if (window->ShowModal() != mrOk) CancelPaste();
}

// Rebuilds the paste bitmap from the text window's state. It measures the lines first, then sizes
// the bitmap and draws. Text without a filled line closes the box, and a later call with text
// makes it anew at the same position.
void TRasterDrawWnd::SetTextPaste(const std::vector<std::string>& Lines, const TFont& Font, TColor Background,
                                  bool Transparent) {
  if (std::none_of(Lines.begin(), Lines.end(), [](const std::string& l) { return !l.empty(); })) {
    CancelPaste();
    return;
  }
  textFont_ = Font;
  // Measuring needs a canvas, so a bitmap of one pixel is made before the real size is known.
  if (paste_ == nullptr) paste_ = std::make_unique<TBitmap>(1, 1);
  int width = 0, height = 0;
  {
    TCanvas& c = paste_->Canvas();
    c.SetFont(Font);
    for (const std::string& line : Lines) {
      const TGdiPoint extent = c.TextExtent(line);
      // The widest line sets the width and the line heights add up: lines of 30 x 16 and 52 x 16
      // give 52 x 32.
      width = std::max(width, extent.X);
      height += extent.Y;
    }
  }
  paste_->SetSize(std::max(width, 1), std::max(height, 1), Background);
  if (Transparent) {
    // Kept because the background depends on where the box stands: RenderTransparentText draws
    // these lines again after each move.
    textLines_ = Lines;
    ShowPasteBox(paste_->Width(), paste_->Height());
    RenderTransparentText();
  } else {
    // Opaque text doesn't depend on its place, so with no lines kept a move leaves the bitmap
    // alone.
    textLines_.clear();
    TCanvas& c = paste_->Canvas();
    c.FillRect(TGdiRect{0, 0, paste_->Width(), paste_->Height()}, TBrush{Background, bsSolid});
    c.SetFont(Font);
    c.SetBkMode(TBkMode::Transparent);
    int y = 0;
    for (const std::string& line : Lines) {
      c.TextOut(0, y, line);
      y += c.TextExtent(line).Y;
    }
    ShowPasteBox(paste_->Width(), paste_->Height());
  }
  textPaste_ = true;
}

// Imitates transparency by copying the part of the picture under the box into the bitmap and
// writing the text over it. It must run again whenever the box moves. Without kept lines, as for
// pictures and opaque text, it does nothing.
void TRasterDrawWnd::RenderTransparentText() {
  if (paste_ == nullptr || textLines_.empty()) return;
  TCanvas& c = paste_->Canvas();
  // What lies beyond the picture stays white; it is never placed.
  c.FillRect(TGdiRect{0, 0, paste_->Width(), paste_->Height()}, TBrush{clWhite, bsSolid});
  // The + 1 skips the frame of the box, as in CommitPaste, so the copied background lies exactly
  // where it will be placed and only the letters alter the picture.
  c.BitBlt(0, 0, paste_->Width(), paste_->Height(), picture_->Canvas(), PasteBox->Left() + 1, PasteBox->Top() + 1);
  c.SetFont(textFont_);
  c.SetBkMode(TBkMode::Transparent);
  c.SetBrush(TBrush{clBlack, bsClear});
  int y = 0;
  for (const std::string& line : textLines_) {
    c.TextOut(0, y, line);
    y += c.TextExtent(line).Y;
  }
  PasteBox->Invalidate();
}

// Fills the whole box, frame included, and puts the bitmap inside the frame at 1, 1.
void TRasterDrawWnd::PaintPasteBox() {
  TSurfaceCanvas surface(PasteBox->Surface());
  TCanvas& c = surface.Canvas();
  const int w = PasteBox->Width(), h = PasteBox->Height();
  c.SetPen(TPen{clBlack, psDot, 1, pmCopy});
  c.SetBrush(TBrush{clWhite, bsSolid});
  c.Rectangle(TGdiRect{0, 0, w, h});
  if (paste_ != nullptr) c.BitBlt(1, 1, paste_->Width(), paste_->Height(), paste_->Canvas(), 0, 0);
}

void TRasterDrawWnd::PasteBoxMouseDown(TMouseButton Button, int X, int Y) {
  if (Button == TMouseButton::Left) {
    grab_ = TGdiPoint{X, Y};
    pasteGrabbed_ = true;
  } else if (Button == TMouseButton::Right && textPaste_) {
    RunTextWindow();
  }
}

// X and Y are relative to the box, so the difference from the grab point is the step to move. A
// box at 40 grabbed at 10 with the mouse now at 13 goes to 43, which puts the grab point back
// under the mouse.
void TRasterDrawWnd::PasteBoxMouseMove(TShiftState, int X, int Y) {
  if (!pasteGrabbed_) return;
  PasteBox->SetBounds(PasteBox->Left() + X - grab_.X, PasteBox->Top() + Y - grab_.Y, PasteBox->Width(),
                      PasteBox->Height());
  RenderTransparentText();
  // Needed for pictures and opaque text too, where RenderTransparentText returns early.
  PasteBox->Invalidate();
}

// Copies the bitmap into the picture at the box's inner corner, then closes the box. Without an
// open box it only resets the paste state, so callers need no check of their own.
void TRasterDrawWnd::CommitPaste() {
  if (paste_ != nullptr && PasteBox->Visible()) {
    const int x = PasteBox->Left() + 1, y = PasteBox->Top() + 1;
    picture_->Canvas().BitBlt(x, y, paste_->Width(), paste_->Height(), paste_->Canvas(), 0, 0);
    Changed(TGdiRect{x, y, x + paste_->Width(), y + paste_->Height()});
  }
  CancelPaste();
}

// Drops the paste without touching the picture and resets everything that belongs to it, including
// a drag in progress.
void TRasterDrawWnd::CancelPaste() {
  paste_.reset();
  textLines_.clear();
  PasteBox->Hide();
  textPaste_ = false;
  pasteGrabbed_ = false;
}

// Clearing Key keeps Enter and Esc from acting on the dialog, so they don't close the window. Esc
// removes the selection but keeps the tool.
void TRasterDrawWnd::EditorKey(std::uint16_t& Key) {
  if (Key == VK_RETURN) {
    CommitPaste();
    Key = 0;
  } else if (Key == VK_ESCAPE) {
    CancelPaste();
    ClearSelection();
    Key = 0;
  }
}

// Runs on each clipboard notice and once from the constructor for the initial state.
void TRasterDrawWnd::ClipboardChanged() { PasteBtn->SetEnabled(ClipboardHasBitmap()); }

void TRasterDrawWnd::OKBtnClick() {
  // Comes before the write: it places an open paste and removes the cross and the frame, which
  // would otherwise be saved as pixels.
  ResetTool(TDrawTool::None);
  WriteStream();
  TRasterDrawSettings& remembered = RasterDrawSettings();
  remembered.PenWidth = PenWidth->Position();
  remembered.FillFigures = FillFigures->Checked();
  remembered.Colors[0] = ColorPanel1->Color();
  remembered.Colors[1] = ColorPanel2->Color();
  remembered.Chosen = chosen_ == ColorPanel1 ? 0 : 1;
  SetModalResult(mrOk);
}

// Builds the image in a new buffer: headers, palette, filler, then the picture's rows. It is moved
// into the caller's stream only at the end, so a failure leaves that stream empty.
void TRasterDrawWnd::WriteStream() {
  std::vector<std::uint8_t> image(layout_.FileSize);
  WriteFragmentHeaders(image, layout_);
  std::uint8_t* entry = image.data() + kBitmapFileHeaderSize + kBitmapInfoHeaderSize;
  // Writes blue, green, red, the reverse of the reading in the constructor; the fourth byte stays
  // zero from the new buffer.
  for (const TColor c : palette_) {
    entry[0] = static_cast<std::uint8_t>(GetBValue(c));
    entry[1] = static_cast<std::uint8_t>(GetGValue(c));
    entry[2] = static_cast<std::uint8_t>(GetRValue(c));
    entry += 4;
  }
  // The pixels beyond the raster's edge, which the rounding up to whole
  // tiles adds, are index 0 at 1 and 8 bits (white in a two-colour image,
  // whose palette starts with white) and white at 24 bits.
  const std::span<std::uint8_t> pixels = std::span<std::uint8_t>(image).subspan(layout_.PixelOffset);
  std::fill(pixels.begin(), pixels.end(), layout_.BitsPerPixel == 24 ? std::uint8_t{0xFF} : std::uint8_t{0});
  // The whole-tile size, which may exceed the picture cut at the raster's edge; the fill above
  // must therefore come before the rows are written.
  const TDibInfo info{static_cast<std::int32_t>(layout_.Width), static_cast<std::int32_t>(layout_.Height),
                      layout_.BitsPerPixel, palette_};
  if (!BitmapToDibRows(*picture_, info, layout_.RowBytes, pixels))
    throw EInternalError("TRasterDrawWnd: obrazu nie można zapisać");
  stream_ = std::move(image);
}

// Runs the editor modally. The stream is used up even when this returns false, so the caller must
// not expect its old content afterwards.
bool TRasterDrawEditor::Edit(std::vector<std::uint8_t>& Stream, TNewRaster& Raster, const TTileRect& Tiles) {
  std::unique_ptr<TRasterDrawWnd> window = MakeForm<TRasterDrawWnd>(Stream, Raster, Tiles);
  // Only OK writes the image: a window closed otherwise leaves it empty.
  return window->ShowModal() == mrOk && !Stream.empty();
}

// One shared editor object, made on first use.
TRasterDrawEditor& RasterDrawEditor() {
  static TRasterDrawEditor editor;
  return editor;
}
