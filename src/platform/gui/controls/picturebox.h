// A scroll box showing recordings (TMetafile), each stretched over a
// rectangle the program places in the box's contents, as a print preview
// shows its printout over the outlines of the printer pages.
//
// The contents reach the right and bottom edges of the shown pictures; the
// scroll bars move over them (with tracking on, the contents follow a
// dragged thumb; off, they move when it is let go). Only the part in view
// is drawn, so a picture may be many times larger than the screen.
//
// Presses of a mouse button on a shown picture that takes presses (the
// topmost one under the mouse) go to OnPictureMouseDown with the point in
// the picture's own pixels as shown; presses elsewhere in the box go to
// OnMouseDown with the point in the visible area.
//
// GUI thread only. The box owns its places; the recordings are not owned
// and must outlive the box or be taken out of it (SetPicture with nullptr).
#pragma once

#include <functional>
#include <memory>

#include "platform/gui/controls/controls.h"
#include "platform/paint/gdi.h"

namespace platform {

class TMetafile;
class TPictureArea;

class TPictureScrollBox : public TWinControl {
 public:
  using TPictureMouseEvent = std::function<void(TComponent& sender, int index, TMouseButton button,
                                                TShiftState shift, int x, int y)>;

  TPictureScrollBox();
  ~TPictureScrollBox() override;

  // Adds a place for picture (null: nothing drawn there) above the places
  // added before, shown, empty at the contents' top left; returns its index.
  int AddPicture(const TMetafile* picture);
  int PictureCount() const;
  // An index out of range throws std::out_of_range in each of these.
  void SetPicture(int index, const TMetafile* picture);
  // The place in the contents (whose top left is the box's when both scroll
  // positions are 0); the recording is stretched over it.
  TGdiRect PictureBounds(int index) const;
  void SetPictureBounds(int index, const TGdiRect& bounds);
  bool PictureVisible(int index) const;
  void SetPictureVisible(int index, bool visible);
  // The mouse cursor over the picture (crDefault: the box's own).
  int PictureCursor(int index) const;
  void SetPictureCursor(int index, int cursor);
  // A picture that takes no presses lets them through to what lies under it.
  bool PictureTakesMouse(int index) const;
  void SetPictureTakesMouse(int index, bool takes);

  // Scroll positions, from 0 to the range (what of the contents does not
  // fit the visible area); ScrollTo keeps them within it.
  int HorzPosition() const;
  int VertPosition() const;
  void ScrollTo(int x, int y);
  int HorzRange() const;
  int VertRange() const;
  // The visible area, without the frame and the scroll bars.
  int VisibleWidth() const;
  int VisibleHeight() const;
  bool Tracking() const;
  void SetTracking(bool tracking);

  // What the box shows at (x, y) of its visible area as 0x00BBGGRR (drawn
  // anew); 0xFFFFFFFF outside it.
  TColor PixelAt(int x, int y) const;

  TPictureMouseEvent OnPictureMouseDown;

 protected:
  // Sends a press to the picture under it or to OnMouseDown.
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

 private:
  TPictureArea& Area() const;
};

}  // namespace platform
