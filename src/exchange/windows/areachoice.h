// The area of an export: the check box "Eksport z podanego obszaru" of the
// export windows (the sublayer, multi-layer and DXF exports share this
// piece). Checking the box asks for the area in the window-coordinates
// dialog "Współrzędne okna", preset with the area chosen before (its
// bounds; a polygon is taken from the polygon marker again when the dialog
// offers it); cancelling the dialog unchecks the box. Unchecking keeps the
// area for the next time, but only a checked box gives it to the export.
//
// GUI thread only. The choice owns the area; the box is its window's.
#pragma once

#include <functional>
#include <memory>

class TClip;
class TCoordinateWnd;
class TTvView;
namespace platform {
class TCheckBox;
}

class TExportAreaChoice {
 public:
  using TDialogMaker = std::function<std::unique_ptr<TCoordinateWnd>()>;

  // The dialog is made with the parcels base of View's cadastral side (so
  // that point numbers can be typed), when it has one; null View: none.
  explicit TExportAreaChoice(TTvView* View);
  ~TExportAreaChoice();
  TExportAreaChoice(const TExportAreaChoice&) = delete;
  TExportAreaChoice& operator=(const TExportAreaChoice&) = delete;

  // Box was clicked (its new state is set): when it became checked, the
  // dialog; it is unchecked again unless the dialog ends with an area.
  void BoxClicked(platform::TCheckBox& Box);

  // The area chosen last, kept when the box is unchecked (null: none yet).
  const TClip* Chosen() const { return area_.get(); }
  // What the export gets: the area while Box is checked, else null.
  const TClip* AreaFor(const platform::TCheckBox& Box) const;

  // Makes the dialog in place of the usual one (tests give their own
  // sources); empty: the usual one.
  TDialogMaker MakeDialog;

 private:
  std::unique_ptr<TCoordinateWnd> NewDialog() const;

  TTvView* view_;
  std::unique_ptr<TClip> area_;
};
