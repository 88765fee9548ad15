// A list box whose rows the owner draws: each row holds a text and a pointer
// to the owner's object, has a fixed height (Fixed) or one the owner gives
// (Variable, OnMeasureItem, asked once per row and kept), and is drawn by
// OnDrawItem (without one: the text on the list's colour, the selected row
// highlighted). One row at most is selected.
//
// The mouse selects the row under a press (OnClick); Up, Down, Home and End
// move the selection (OnClick). Every key goes to OnKeyDown first; a key it
// sets to 0 goes no further. Rows below the client area are reached by a
// vertical offset: the selected row is always scrolled into view. Rows may
// be wider than the list (SetHorizontalExtent): Left and Right then move
// them sideways by a horizontal offset.
//
// Automatic drag (SetDragAuto): a press on a row and a move of 4 pixels or
// more with the button held drags the selected row. Released over an owner
// drawn list (this one or another), that list's OnDragOver decides (accept
// starts false, and with no OnDragOver the drop is refused); when it accepts,
// its OnDragDrop runs with the release point in its client coordinates.
// Released anywhere else, nothing happens. A drag gives no OnClick on release.
//
// GUI thread only. The list owns its rows' texts; the row data pointers are
// the owner's and are never freed by the list. The form owns the list.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/controls/controls_custom.h"
#include "platform/paint/gdi.h"

enum class TListDrawStyle { Fixed, Variable };

class TOwnerDrawList : public platform::TCustomControl {
 public:
  TOwnerDrawList();
  ~TOwnerDrawList() override;

  TListDrawStyle Style() const { return style_; }
  // Changing the style measures every row again.
  void SetStyle(TListDrawStyle style);
  // The height of Fixed rows, and the height a Variable row starts with
  // before OnMeasureItem; default 16, at least 1.
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int height);

  int Count() const { return static_cast<int>(rows_.size()); }
  // Rows out of range throw std::out_of_range.
  const std::string& Text(int index) const;
  void SetText(int index, std::string text);
  // The owner's object of the row.
  void* Data(int index) const;
  // Appends a row; returns its index.
  int Add(std::string text, void* data);
  // Inserts a row before index (Count(): at the end).
  void Insert(int index, std::string text, void* data);
  void Delete(int index);
  // Moves the row at from to the position to; the selection follows the row.
  void Move(int from, int to);
  void Clear();

  // The selected row, -1 for none; setting it fires no event (an index out
  // of range selects none) and scrolls the row into view.
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);
  // The row at the client point, existing rows only, else -1.
  int ItemAtPos(int x, int y) const;
  // The row's rectangle in client coordinates: the list's full width, or
  // the horizontal extent moved left by the horizontal offset.
  platform::TGdiRect ItemRect(int index) const;
  // The fixed height, or the measured one for Variable rows.
  int RowHeight(int index) const;
  // The vertical offset: how many pixels of rows lie above the client area.
  int TopOffset() const { return top_; }
  // The width the rows are drawn in when it is more than the client width
  // (0, the default: the client width); at least 0.
  int HorizontalExtent() const { return extent_; }
  void SetHorizontalExtent(int width);
  // The horizontal offset: how many pixels of the rows lie left of the
  // client area, from 0 to the extent less the client width.
  int LeftOffset() const { return left_; }
  void SetLeftOffset(int offset);

  bool DragAuto() const { return dragAuto_; }
  void SetDragAuto(bool on);
  // True while a drag of this list's row is under way.
  bool Dragging() const { return dragging_; }

  std::function<void(TOwnerDrawList& list, platform::TCanvas& canvas, int index,
                     const platform::TGdiRect& rect, bool selected)>
      OnDrawItem;
  // Variable style: height starts at ItemHeight; values below 1 give 1.
  std::function<void(TOwnerDrawList& list, int index, int& height)> OnMeasureItem;
  // A row chosen by the mouse (on the press) or the arrow keys fires OnClick
  // (TControl's). The drag events: x and y in the target's client
  // coordinates; accept starts false.
  std::function<void(TOwnerDrawList& target, TOwnerDrawList& source, int x, int y, bool& accept)>
      OnDragOver;
  std::function<void(TOwnerDrawList& target, TOwnerDrawList& source, int x, int y)> OnDragDrop;

  void SetBounds(int left, int top, int width, int height) override;

 protected:
  void Paint() override;
  void MouseDown(platform::TMouseButton button, platform::TShiftState shift, int x, int y) override;
  void MouseMove(platform::TShiftState shift, int x, int y) override;
  void MouseUp(platform::TMouseButton button, platform::TShiftState shift, int x, int y) override;
  void KeyDown(std::uint16_t& key, platform::TShiftState shift) override;

 private:
  struct Row {
    std::string text;
    void* data = nullptr;
    int height = -1;  // -1: not measured yet
  };
  void CheckIndex(int index) const;
  // The row's top in the list's whole height (no offset).
  int RowTop(int index) const;
  int TotalHeight() const;
  // Scrolls so that the row shows; keeps the offset inside the rows.
  void ScrollIntoView(int index);
  void ClampOffset();
  // The width of a row: the client width or the wider extent.
  int RowWidth() const;
  // The user chose the row: select it and fire OnClick.
  void UserSelect(int index);
  // The drag ends with a release at the client point.
  void EndDrag(int x, int y);

  std::vector<Row> rows_;
  TListDrawStyle style_ = TListDrawStyle::Fixed;
  int itemHeight_ = 16;
  int itemIndex_ = -1;
  int top_ = 0;
  int extent_ = 0;
  int left_ = 0;
  bool dragAuto_ = false;
  bool pressed_ = false;   // left button down on a row, drag possible
  bool dragging_ = false;
  int pressX_ = 0;
  int pressY_ = 0;
  int savedCursor_ = 0;  // the list's cursor before the drag cursor
};
