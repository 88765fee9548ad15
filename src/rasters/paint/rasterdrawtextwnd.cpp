/*
 * Lets the user compose a text for the picture and see it there while typing. The handlers for
 * text, font, colour and transparency each change their own piece of state and then call
 * SendPreview, which passes the whole state to the editor afresh. TextCloseQuery guards OK and
 * stores the accepted choices in one static record, from which the next window starts. The window
 * draws nothing into the picture itself: on any close other than OK the editor drops the paste
 * box.
 */
#include "rasters/paint/rasterdrawtextwnd.h"

#include <algorithm>
#include <cmath>

#include "controls/dialogbuttons.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/paint/gdiimage.h"
#include "rasters/paint/rasterdrawwnd.h"

using namespace platform;

// One record for the whole program run: the constructor reads it and only an accepted OK writes
// it.
TRasterDrawTextSettings& RasterDrawTextSettings() {
  static TRasterDrawTextSettings settings;
  return settings;
}

// Turns a size in points into pixels at DpiY. At 96 pixels an inch, 10 points give 10 * 96 / 72 =
// 13.33, rounded to 13 and stored as -13.
TFont FontOfChoice(const TFontChoice& Choice, int DpiY) {
  TFont font;
  font.Name = Choice.name;
  // The character height of the size in points at the picture's resolution.
  font.Height = -static_cast<std::int32_t>(std::lround(Choice.size * static_cast<double>(DpiY) / 72.0));
  // 0 leaves the weight to the font mapper; 700 is bold.
  font.Weight = Choice.bold ? 700 : 0;
  font.Italic = Choice.italic;
  font.Underline = Choice.underline;
  font.StrikeOut = Choice.strikeOut;
  font.CharSet = static_cast<std::uint8_t>(Choice.charset);
  font.Color = Choice.color;
  return font;
}

TRasterDrawTextWnd::TRasterDrawTextWnd(TRasterDrawWnd& Editor) : editor_(Editor) {
  SetName("RasterDrawTextWnd");
  SetCaption("Wstaw tekst na rastrze");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::OwnerFormCenter);
  SetClientWidth(420);
  SetClientHeight(236);

  // Read before the controls are made, because the colour panel, the check box and the background
  // button take their first state from it.
  const TRasterDrawTextSettings& remembered = RasterDrawTextSettings();
  if (remembered.Font) font_ = *remembered.Font;
  background_ = remembered.Background;

  MemoLabel = Create<TLabel>(this, "MemoLabel");
  MemoLabel->SetCaption("&Tekst:");
  MemoLabel->SetBounds(8, 8, 200, 17);
  Memo = Create<TMemo>(this, "Memo");
  Memo->SetBounds(8, 28, 404, 128);
  Memo->SetWordWrap(false);
  MemoLabel->SetFocusControl(Memo);
  SelectFont = Create<TButton>(this, "SelectFont");
  SelectFont->SetCaption("Wybór &czcionki");
  SelectFont->SetBounds(8, 164, 130, 25);
  SelectFont->OnClick = [this](TComponent&) { SelectFontClick(); };
  ColorPanel = Create<TPanel>(this, "ColorPanel");
  ColorPanel->SetCaption("");
  ColorPanel->SetBevelOuter(TBevelCut::Lowered);
  ColorPanel->SetBounds(146, 164, 30, 25);
  ColorPanel->SetColor(background_);
  BackgroundBtn = Create<TButton>(this, "BackgroundBtn");
  BackgroundBtn->SetCaption("&Kolor tła");
  BackgroundBtn->SetBounds(184, 164, 100, 25);
  BackgroundBtn->OnClick = [this](TComponent&) { BackgroundBtnClick(); };
  Transparent = Create<TCheckBox>(this, "Transparent");
  Transparent->SetCaption("Tło &przezroczyste");
  Transparent->SetBounds(292, 166, 124, 21);
  Transparent->SetChecked(remembered.Transparent);
  BackgroundBtn->SetEnabled(!remembered.Transparent);
  Transparent->OnClick = [this](TComponent&) { TransparentClick(); };
  OKBtn = MakeOkButton(*this, 224, 202, 90, "OKBtn");
  CancelBtn = MakeCancelButton(*this, 322, 202, 90, "CancelBtn");

  // Set before OnChange is attached, so filling in the remembered text sends no preview of its
  // own; the call at the end of the constructor sends the complete state once.
  Memo->SetText(remembered.Text);
  Memo->OnChange = [this](TComponent&) { SendPreview(); };
  OnShow = [this](TComponent&) { SendPreview(); };
  OnCloseQuery = [this](TComponent&, bool& CanClose) { TextCloseQuery(CanClose); };
  SetActiveControl(Memo);
  SendPreview();
}

std::vector<std::string> TRasterDrawTextWnd::Lines() const {
  std::vector<std::string> lines;
  TStrings& memo = Memo->Lines();
  for (int i = 0; i < memo.Count(); ++i) lines.push_back(memo[i]);
  return lines;
}

// The font is converted anew for each preview, at the resolution of the editor's picture and not
// of the screen, so the text is measured and drawn in picture pixels.
void TRasterDrawTextWnd::SendPreview() {
  editor_.SetTextPaste(Lines(), FontOfChoice(font_, editor_.Picture().Canvas().DpiY()), background_,
                       Transparent->Checked());
}

void TRasterDrawTextWnd::SelectFontClick() {
  TFontDialog dialog;
  dialog.Font() = font_;
  // A cancelled dialog leaves the font and the preview as they were.
  if (!dialog.Execute()) return;
  font_ = dialog.Font();
  SendPreview();
}

void TRasterDrawTextWnd::BackgroundBtnClick() {
  TColorDialog dialog;
  dialog.SetColor(background_);
  dialog.SetFullOpen(true);
  if (!dialog.Execute()) return;
  background_ = dialog.Color();
  ColorPanel->SetColor(background_);
  SendPreview();
}

void TRasterDrawTextWnd::TransparentClick() {
  // The background colour counts only for opaque text, so its button follows the check box.
  BackgroundBtn->SetEnabled(!Transparent->Checked());
  SendPreview();
}

void TRasterDrawTextWnd::TextCloseQuery(bool& CanClose) {
  // Only OK is checked; closing in another way passes and remembers nothing.
  if (ModalResult() != mrOk) return;
  const std::vector<std::string> lines = Lines();
  // One line that is not empty is enough, and a line of spaces counts as text. SetTextPaste
  // applies the same test, so an accepted text has a paste box.
  if (std::none_of(lines.begin(), lines.end(), [](const std::string& l) { return !l.empty(); })) {
    MessageBox("Nie podano tekstu", "", MB_OK | MB_ICONERROR);
    CanClose = false;
    return;
  }
  TRasterDrawTextSettings& remembered = RasterDrawTextSettings();
  remembered.Font = font_;
  remembered.Background = background_;
  remembered.Text = Memo->Text();
  remembered.Transparent = Transparent->Checked();
}
