// The base-line window "Linia bazowa" (TBaseLineD) of a map view: it shows
// the length of the view's base line, takes its measured length
// ("Wyrównanie", from which the base line's scale factor follows), swaps its
// two points, and ends with the caller's choice: OK (1), "Anuluj" (2),
// "Wprowadź" (16, enter a new base line by two points), "Wskaż" (17, point a
// line as the new base line) or "Usuń" (18, delete it). Pointing, entering
// and deleting are the caller's work.
//
// InstallBaseLineDialog makes it the window the snapping window's base-line
// button opens (TBaseLineDialogI of view/snap/latchdialog.h); each opening makes
// a fresh window.
//
// GUI thread only. The window owns its controls; the view (and its base
// line) is the caller's and must outlive the window's showing.
#pragma once

#include <string>

#include "platform/gui/forms/forms.h"

class TBaseLine;
class TTvView;

namespace platform {
class TBitBtn;
class TButton;
class TEdit;
class TLabel;
}  // namespace platform

inline constexpr const char* kBaseLineDCaption = "Linia bazowa";
inline constexpr const char* kBaseLineDErrorCaption = "Błąd";
inline constexpr const char* kBaseLineDNotANumber = "Wyrównanie nie jest liczbą rzeczywistą";
inline constexpr const char* kBaseLineDNegative = "Wyrównanie musi być liczbą dodatnią";
// The modal results of "Wprowadź", "Wskaż" and "Usuń".
inline constexpr int kBaseLineDEnter = 16;
inline constexpr int kBaseLineDPick = 17;
inline constexpr int kBaseLineDDelete = 18;

class TBaseLineD : public platform::TForm {
public:
  TBaseLineD();

  // Keeps View (may be null) and shows its base line's length, " Długość "
  // with two decimals and " [m]"; without a base line the length is empty
  // and "Wyrównanie", "Zamień punkty" and "Usuń" are disabled. Called
  // before the window is shown.
  void ShowLength(TTvView* View);

  // The view's base line, or none.
  TBaseLine* BaseLine() const;

private:
  // "OK": the measured length read; a text that is no real number (or a
  // negative one, which would turn the base line's distances round) is
  // told in a "Błąd" box and the window stays open; any other number but
  // 0 sets the base line's scale factor to its drawn length divided by it.
  void OkClick();
  // Swaps the base line's points and redraws it; the window stays.
  void PointSwapClick();
  // Lets through only Backspace, "+", "-", ".", the digits, "E" and "e".
  static void WyrownanieKeyPress(char32_t& Key);

  TTvView* view_ = nullptr;
  platform::TLabel* length_ = nullptr;
  platform::TLabel* label1_ = nullptr;
  platform::TEdit* wyrownanie_ = nullptr;
  platform::TBitBtn* bitBtn1_ = nullptr;
  platform::TBitBtn* bitBtn2_ = nullptr;
  platform::TBitBtn* bitBtn3_ = nullptr;
  platform::TBitBtn* bitBtn4_ = nullptr;
  platform::TButton* pointSwap_ = nullptr;
  platform::TButton* delButton_ = nullptr;
};

// Installs the program's base-line window (once, at start-up).
void InstallBaseLineDialog();
