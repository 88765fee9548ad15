// The controls the pages of the configuration window share, and the dialogs
// they open: colour panels, line-style choosers, font panels, real and
// integer edits, per-scale rows of four reals, and the page panels laid on
// the window's page area.
//
// A colour panel is a sunken panel whose background is the setting; a click
// (or the space bar, it takes the focus) opens the full-open colour dialog
// preset to it, and OK there gives the panel the chosen colour.
// A line-style chooser is a combo box of every style of the program's
// line-style library beside a preview that follows the combo box's text;
// taking it back looks the text up by name, falling back to "GDE" and then
// to style number 1.
// A font panel is a sunken panel captioned "Wybrana czcionka" in the font it
// stands for; a click opens the font dialog preset to it (the character set
// is kept as it was).
//
// GUI thread only. The kit makes every control and dialog as a component of
// the owner it was given (normally the configuration window), which owns
// them; the kit itself must not outlive that owner.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "controls/linepreview.h"
#include "controls/edits/numedit.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/config/config.h"

class TConfigPageKit {
 public:
  // Pages are laid on Parent (the window's page area); Owner owns them.
  TConfigPageKit(platform::TComponent& Owner, platform::TWinControl& Parent);

  static constexpr int kPageWidth = 401;
  static constexpr int kPageHeight = 346;

  platform::TComponent& Owner() const { return owner_; }
  platform::TWinControl& Parent() const { return parent_; }

  // The dialogs the pages share.
  platform::TColorDialog& ColorDialog() const { return *colorDialog_; }     // full open
  platform::TFontDialog& FontDialog() const { return *fontDialog_; }
  platform::TSaveDialog& SaveDialog() const { return *saveDialog_; }       // "Podaj nazwę pliku"
  platform::TFolderDialog& FolderDialog() const { return *folderDialog_; } // "Wskaż katalog"

  // A hidden page panel of 401 × 346 at the page area's origin, no bevel.
  platform::TPanel* Page(const std::string& Name) const;

  // A label at (X, Y) sized to its caption; Focus, when given, is the
  // control its "&" accelerator focuses.
  platform::TLabel* Label(platform::TWinControl& Page, const std::string& Name, const std::string& Caption,
                          int X, int Y, platform::TWinControl* Focus = nullptr) const;
  platform::TCheckBox* Check(platform::TWinControl& Page, const std::string& Name, const std::string& Caption,
                             int X, int Y, int W = 300) const;
  platform::TEdit* Edit(platform::TWinControl& Page, const std::string& Name, int X, int Y, int W) const;

  // A colour panel of W × H at (X, Y).
  platform::TPanel* ColorPanel(platform::TWinControl& Page, const std::string& Name, int X, int Y, int W = 48,
                               int H = 21) const;
  static std::uint32_t ColorOf(const platform::TPanel& Panel) { return Panel.Color(); }
  static void SetColorOf(platform::TPanel& Panel, std::uint32_t Color) { Panel.SetColor(Color); }
  // What a click on a colour panel does (the colour dialog).
  void ColorPanelClick(platform::TPanel& Panel) const;

  struct TLineChooser {
    platform::TComboBox* List = nullptr;
    TSpecialLine* Preview = nullptr;
  };
  // The combo box (W wide) at (X, Y) and its preview to its right.
  TLineChooser LineChooser(platform::TWinControl& Page, const std::string& ListName,
                           const std::string& PreviewName, int X, int Y, int W = 160) const;
  static void LoadLine(const TLineChooser& Chooser, const TLineRef& Line);
  static TLineRef SaveLine(const TLineChooser& Chooser);

  // A font panel of W × H at (X, Y).
  platform::TPanel* FontPanel(platform::TWinControl& Page, const std::string& Name, int X, int Y, int W = 160,
                              int H = 40);
  void LoadFont(platform::TPanel& Panel, const TFontSpec& Font);
  TFontSpec SaveFont(const platform::TPanel& Panel) const;
  // What a click on a font panel does (the font dialog).
  void FontPanelClick(platform::TPanel& Panel);

  // A real edit showing Decimals decimals, W wide.
  TFloatEdit* RealEdit(platform::TWinControl& Page, const std::string& Name, int X, int Y, int Decimals,
                       int W = 80) const;
  // An integer edit taking at most Digits digits.
  TIntegerEdit* IntEdit(platform::TWinControl& Page, const std::string& Name, int X, int Y, int Digits,
                        int W = 60) const;

  // Four real edits side by side for 1:500, 1:1000, 1:2000 and 1:5000,
  // named Prefix + "500" … Prefix + "5000".
  using TScaleRow = std::array<TFloatEdit*, 4>;
  TScaleRow ScaleRow(platform::TWinControl& Page, const std::string& Prefix, int X, int Y, int Decimals,
                     int W = 70) const;
  static void LoadRow(const TScaleRow& Row, const TFourReals& Values);
  static TFourReals SaveRow(const TScaleRow& Row);

 private:
  platform::TComponent& owner_;
  platform::TWinControl& parent_;
  platform::TColorDialog* colorDialog_;
  platform::TFontDialog* fontDialog_;
  platform::TSaveDialog* saveDialog_;
  platform::TFolderDialog* folderDialog_;
  // The font each font panel stands for, and its caption.
  std::map<const platform::TPanel*, std::pair<TFontSpec, platform::TLabel*>> fonts_;
};
