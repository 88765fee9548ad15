// The "Zmiany w bazie" window: tells the user that some of the selected
// parcels or points changed in the base since this workstation loaded them,
// so they could not be locked. It opens collapsed to the message and its two
// buttons; "Szczegóły" (Alt+S) opens, once, the lists of the numbers of the first
// 100 of each. It only informs.
//
// GUI thread only. ShowUnityWindow makes the window, shows it modally and
// frees it; whoever makes a TUnityWindow owns it, and it owns its controls.
// The lists are the caller's, only read, and outlive the window.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/forms/forms.h"

class TMLot;
class TMPointG;
namespace platform {
class TBitBtn;
class TButton;
class TLabel;
class TListBox;
class TPanel;
}  // namespace platform

inline constexpr char kUnityWindowCaption[] = "Zmiany w bazie";
// The most numbers each list shows.
inline constexpr int kUnityListLimit = 100;

// The collapsed height for a window FullHeight high: 170/370 of it, rounded
// to the nearest pixel (halves away from zero).
int UnityCollapsedHeight(int FullHeight);

class TUnityWindow : public platform::TForm {
 public:
  // Lots, Points: the out-of-date parcels and points, or null for none.
  TUnityWindow(const std::vector<TMLot*>* Lots, const std::vector<TMPointG*>* Points);

  // The message for the two lists (null or empty: that sentence left out).
  static std::string Message(const std::vector<TMLot*>* Lots, const std::vector<TMPointG*>* Points);

  // Full height as designed; the window opens at its collapsed height.
  int FullHeight() const { return fullHeight_; }

  platform::TPanel* Panel1 = nullptr;
  platform::TLabel* MsgTxt = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;  // OK; Enter and Escape press it
  platform::TButton* Details = nullptr;
  platform::TLabel* LListTxt = nullptr;
  platform::TLabel* PListTxt = nullptr;
  platform::TListBox* LList = nullptr;
  platform::TListBox* PList = nullptr;

 private:
  // "Szczegóły": disabled for good, the full height back, the numbers of
  // the first 100 of each list in list order.
  void DetailsClick();

  const std::vector<TMLot*>* lots_;
  const std::vector<TMPointG*>* points_;
  int fullHeight_ = 0;
};

// Shows the window for the out-of-date Lots and Points (null: nothing of
// that kind to report).
void ShowUnityWindow(const std::vector<TMLot*>* Lots, const std::vector<TMPointG*>* Points);
