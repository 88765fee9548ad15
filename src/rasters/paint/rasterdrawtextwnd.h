// The text window of the paint editor, "Wstaw tekst na rastrze": the text
// (no word wrap), its font ("Wybór czcionki"), the background colour
// ("Kolor tła", only while "Tło przezroczyste" is off) and the
// transparency. Every change, and the showing of the window, sends the
// lines, font, background and transparency to the editor's paste box
// (TRasterDrawWnd::SetTextPaste). OK without a text line is refused with
// "Nie podano tekstu"; OK with a text remembers the font, background, text
// and transparency for the program run (RasterDrawTextSettings).
//
// GUI thread only. Made and owned by the editor, whose paste box it fills;
// it owns its controls.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"
#include "platform/paint/gdi.h"

namespace platform {
class TButton;
class TCheckBox;
class TLabel;
class TMemo;
class TPanel;
}  // namespace platform

class TRasterDrawWnd;

struct TRasterDrawTextSettings {
  std::optional<platform::TFontChoice> Font;  // none until the first OK
  platform::TColor Background = platform::clWhite;
  std::string Text;
  bool Transparent = true;
};
// The remembered settings (tests put them back with = {}).
TRasterDrawTextSettings& RasterDrawTextSettings();

// The font of a font choice for a picture of DpiY pixels an inch.
platform::TFont FontOfChoice(const platform::TFontChoice& Choice, int DpiY);

class TRasterDrawTextWnd : public platform::TForm {
public:
  explicit TRasterDrawTextWnd(TRasterDrawWnd& Editor);

  // The lines of the text as the preview takes them.
  std::vector<std::string> Lines() const;
  const platform::TFontChoice& FontChoice() const { return font_; }
  platform::TColor Background() const { return background_; }
  // Sends the text, font, background and transparency to the editor.
  void SendPreview();

  platform::TLabel* MemoLabel = nullptr;
  platform::TMemo* Memo = nullptr;
  platform::TButton* SelectFont = nullptr;     // "Wybór czcionki"
  platform::TPanel* ColorPanel = nullptr;      // the background colour
  platform::TButton* BackgroundBtn = nullptr;  // "Kolor tła"
  platform::TCheckBox* Transparent = nullptr;  // "Tło przezroczyste"
  platform::TButton* OKBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;

private:
  void SelectFontClick();
  void BackgroundBtnClick();
  void TransparentClick();
  void TextCloseQuery(bool& CanClose);

  TRasterDrawWnd& editor_;
  platform::TFontChoice font_;
  platform::TColor background_ = platform::clWhite;
};
