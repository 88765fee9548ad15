// The two windows of a fit by the sheet corners and of a precision fit:
// TRasterFit, "Wpasowanie rastra", the sheet frame of the raster (the lower
// left and upper right corners), which the user types or takes from a sheet
// designation; and TRasterFitCorners, the corner to pick next while the
// corners are picked on the raster, or the fit itself once they are.
//
// TRasterFit shows the raster's frame (an old raster's sheet frame, a tiled
// raster's frame) with the active document's coordinate decimals and the
// raster's name as the designation. "Ustal współrzędne" asks the sheet
// sections for the sheet of the designation ("Niewłaściwe godło" when they
// know none, the edits unchanged). OK converts X1, X2, Y1, Y2 in this
// order: the first that is no number, or that an old raster's 6-byte real
// cannot hold, says "Nieprawidłowa wartość", selects and focuses its edit
// and keeps the window open; when all convert they become the raster's
// frame and the window closes with OK. The order of the values is not
// checked; the designation is not kept.
//
// GUI thread only. Whoever makes a window owns it (MakeForm); the window
// owns its controls. The raster and the sheet sections are not owned and
// outlive the window.
#pragma once

#include <memory>

#include "platform/gui/forms/forms.h"

class TLocalSections;
class TRasterBase;
class TSections;
namespace platform {
class TBitBtn;
class TButton;
class TEdit;
class TGroupBox;
class TLabel;
class TRadioGroup;
}  // namespace platform

inline constexpr char kRasterFitCaption[] = "Wpasowanie rastra";
inline constexpr char kBadDesignation[] = "Niewłaściwe godło";
inline constexpr char kBadFitValue[] = "Nieprawidłowa wartość";

class TRasterFit : public platform::TForm {
public:
  static constexpr int kHelpContext = 6351;

  // Sections: the sheet sections "Ustal współrzędne" asks (not owned; null:
  // those of the active document's view, else the program's own made for
  // the window).
  TRasterFit(platform::TComponent* Owner, TRasterBase& Raster, TLocalSections* Sections = nullptr);
  ~TRasterFit() override;

  // "Ustal współrzędne": the sheet of the designation in Section.
  void SetCoordinatesClick();
  // With OK: the four values into the raster's frame, or the window stays
  // open (Action None) at the first value that does not convert.
  void FormClose(platform::TCloseAction& Action);

  TRasterBase& Raster() { return raster_; }

  platform::TGroupBox* GroupBox1 = nullptr;  // "Współrzędne (lewy dolny i prawy górny narożnik)"
  platform::TLabel* XX1Label = nullptr;
  platform::TEdit* XX1 = nullptr;  // "X1:", the frame's minimum X
  platform::TLabel* YY1Label = nullptr;
  platform::TEdit* YY1 = nullptr;  // "Y1:", minimum Y
  platform::TLabel* XX2Label = nullptr;
  platform::TEdit* XX2 = nullptr;  // "X2:", maximum X
  platform::TLabel* YY2Label = nullptr;
  platform::TEdit* YY2 = nullptr;  // "Y2:", maximum Y
  platform::TLabel* SectionLabel = nullptr;
  platform::TEdit* Section = nullptr;  // "na podstawie godła:"
  platform::TButton* SetCoordinates = nullptr;  // "Ustal współrzędne"
  platform::TBitBtn* OkBtn = nullptr;
  platform::TBitBtn* CancelBtn = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;

private:
  TRasterBase& raster_;
  TLocalSections* sections_ = nullptr;
  std::unique_ptr<TSections> ownSections_;
  int decimals_ = 2;
};

// The corner chooser: OK picks the corner chosen in Corners on the raster,
// "Wpasuj" (enabled only when the caller allows the fit) closes with
// kMrFit to run the fit, "Anuluj" cancels.
class TRasterFitCorners : public platform::TForm {
public:
  // The "Wpasuj" result (the framework's Yes).
  static constexpr int kMrFit = 6;

  TRasterFitCorners(platform::TComponent* Owner, bool FitAllowed);

  // The chosen corner: 1 lower left, 2 upper left, 3 upper right, 4 lower
  // right (the order of the corner pixels of a raster).
  int Corner() const;

  platform::TRadioGroup* Corners = nullptr;  // "Wskaż narożnik", two columns
  platform::TBitBtn* OkBtn = nullptr;
  platform::TBitBtn* CancelBtn = nullptr;
  platform::TBitBtn* Fit = nullptr;  // "Wpasuj"
};
