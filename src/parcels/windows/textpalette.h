// The palettes shown while a number text is placed on the map: the common
// TTextPalette (the text's justification and leader, bound to the
// text-placement tool that draws the text under the cursor), TAddLotWnd
// ("Dodaj numer działki": the number of a new parcel) and TModLotWnd
// ("Modyfikacja justyfikacji i odnośnika": moving a point or parcel number,
// optionally written to the base at once).
//
// A palette captures the mouse while shown: a right press anywhere ends it
// with mrAbort (as "Anuluj"), a left press outside it with mrCancel; OK gives
// mrOk. The capture is released whenever the window closes.
//
// GUI thread only. Whoever makes a window owns it; it owns its controls. The
// bound tool is the caller's and must outlive the window (not owned).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/gui/forms/forms.h"

class TJustyfikacja;
class TPrevEdit;
class TWskNapisKrzyzImpl;

namespace platform {
class TBitBtn;
class TCheckBox;
class TLabel;
}  // namespace platform

inline constexpr char kAddLotCaption[] = "Dodaj numer działki";
inline constexpr char kModLotCaption[] = "Modyfikacja justyfikacji i odnośnika";

class TTextPalette : public platform::TForm {
 public:
  TTextPalette();
  ~TTextPalette() override;

  // Binds the tool: the picker takes its justification, the box its leader.
  // Called right after creating the window, before showing it.
  void SetOdnosnik(TWskNapisKrzyzImpl& Tool);
  TWskNapisKrzyzImpl* Tool() const { return tool_; }

  // The palette's reaction to a mouse press (client coordinates): right
  // anywhere -> mrAbort, any other press outside -> mrCancel.
  void PaletteMouseDown(platform::TMouseButton Button, int X, int Y);

  platform::TLabel* Label2 = nullptr;
  TJustyfikacja* Justify = nullptr;
  platform::TCheckBox* Odnosnik = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;  // OK (Enter)
  platform::TBitBtn* BitBtn2 = nullptr;  // "Anuluj" (mrAbort, Escape)

 protected:
  // The picker's change: the tool's justification.
  virtual void JustifyChange();
  // The box's click: the tool's leader.
  virtual void OdnosnikClick();
  // Places the picker, the box and the buttons from Top down, as one group
  // centred across the window's client width, and sizes the window's
  // height to them.
  void PlaceControls(int Top);
  // The left edge of that group in the window's client width.
  int GroupLeft() const;

 private:
  TWskNapisKrzyzImpl* tool_ = nullptr;
};

class TAddLotWnd : public TTextPalette {
 public:
  // Pre-fills the number with the kept prefix of the last accepted number
  // and offers the rest of it on Right arrow.
  TAddLotWnd();

  platform::TLabel* Label1 = nullptr;
  TPrevEdit* LotName = nullptr;

  // The last accepted number and the kept prefix length (in characters),
  // shared by every window of the running program.
  static const std::string& LastNumber();
  static int KeptLength();
  // Forgets both (tests).
  static void ResetKept();

 private:
  // On OK: the number without its first ";" is kept, and the place of the
  // ";" (in characters) becomes the kept prefix length.
  void FormClose();
};

class TModLotWnd : public TTextPalette {
 public:
  // OnWriteOnDisk (may be empty) is asked when the user changes "Zapis na
  // dysk": it gets the wanted state and may change it.
  TModLotWnd(bool LeaderAlwaysShown, std::function<void(bool& Wanted)> OnWriteOnDisk);

  platform::TCheckBox* WriteOnDisk = nullptr;  // "Zapis na dysk", hidden at start

 protected:
  void OdnosnikClick() override;

 private:
  void WriteOnDiskClick();

  bool leaderAlwaysShown_ = false;
  std::function<void(bool& Wanted)> onWriteOnDisk_;
};
