// Rows of the settings pages of parcels, points and printouts: a caption at
// the left with the control it names at the right of the same line, and the
// values the number edits give back to the savers.
//
// GUI thread only. Everything made here belongs to the kit's owner.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/text/numtext.h"
#include "shell/config/configkit.h"

namespace configrows {

// Where captions begin and where the controls of a captioned line stand.
inline constexpr int kLeft = 8;
inline constexpr int kField = 300;

// A caption from X up to Right (the kit sizes a label for a narrower font
// than the one shown, so the caption takes the room it has).
inline platform::TLabel* Caption(const TConfigPageKit& Kit, platform::TWinControl& Page, const std::string& Name,
                                 const std::string& Text, int X, int Y, int Right, platform::TWinControl* Focus) {
  platform::TLabel* label = Kit.Label(Page, Name, Text, X, Y, Focus);
  label->SetWidth(Right - X);
  return label;
}

inline platform::TPanel* ColourRow(const TConfigPageKit& Kit, platform::TWinControl& Page, const std::string& Name,
                                   const std::string& Text, int Y, int X = kField) {
  platform::TPanel* panel = Kit.ColorPanel(Page, Name, X, Y);
  Caption(Kit, Page, Name + "L", Text, kLeft, Y + 3, X - 6, panel);
  return panel;
}

inline TFloatEdit* RealRow(const TConfigPageKit& Kit, platform::TWinControl& Page, const std::string& Name,
                           const std::string& Text, int Y, int Decimals, int X = kField, int W = 90) {
  TFloatEdit* edit = Kit.RealEdit(Page, Name, X, Y, Decimals, W);
  Caption(Kit, Page, Name + "L", Text, kLeft, Y + 3, X - 6, edit);
  return edit;
}

inline TIntegerEdit* IntRow(const TConfigPageKit& Kit, platform::TWinControl& Page, const std::string& Name,
                            const std::string& Text, int Y, int Digits, int X = kField, int W = 60) {
  TIntegerEdit* edit = Kit.IntEdit(Page, Name, X, Y, Digits, W);
  Caption(Kit, Page, Name + "L", Text, kLeft, Y + 3, X - 6, edit);
  return edit;
}

// The caption on one line, the four edits of the scales on the next.
inline TConfigPageKit::TScaleRow CaptionedScaleRow(const TConfigPageKit& Kit, platform::TWinControl& Page,
                                                   const std::string& Prefix, const std::string& Text, int Y,
                                                   int Decimals) {
  TConfigPageKit::TScaleRow row = Kit.ScaleRow(Page, Prefix, kLeft, Y + 20, Decimals);
  Caption(Kit, Page, Prefix + "L", Text, kLeft, Y, TConfigPageKit::kPageWidth - kLeft, row[0]);
  return row;
}

// The line-style chooser to the right of its caption.
inline TConfigPageKit::TLineChooser CaptionedLine(const TConfigPageKit& Kit, platform::TWinControl& Page,
                                                  const std::string& ListName, const std::string& PreviewName,
                                                  const std::string& Text, int Y) {
  TConfigPageKit::TLineChooser chooser = Kit.LineChooser(Page, ListName, PreviewName, 160, Y, 130);
  Caption(Kit, Page, ListName + "L", Text, kLeft, Y + 4, chooser.List->Left() - 6, chooser.List);
  return chooser;
}

// The value of a real edit. The edit refuses text that is no number as it
// is typed but lets a number being begun stand ("-", "."), which it reads as
// its completion ("-0", "0.0"); the savers take that completion, so a saver
// never throws on such a text.
inline double RealOf(const TFloatEdit& Edit) {
  double value = 0;
  if (TryStrToReal(Edit.Text(), value)) return value;
  if (TryStrToReal(Edit.LastGoodText(), value)) return value;
  return 0;
}

inline float SingleOf(const TFloatEdit& Edit) { return static_cast<float>(RealOf(Edit)); }

// The value of an integer edit, on the same terms; an empty edit gives its
// minimum.
inline std::int32_t IntOf(const TIntegerEdit& Edit) {
  std::int32_t value = 0;
  if (Edit.Text().empty()) return Edit.Min();
  if (TryStrToInt(Edit.Text(), value)) return value;
  if (TryStrToInt(Edit.LastGoodText(), value)) return value;
  return Edit.Min();
}

}  // namespace configrows
