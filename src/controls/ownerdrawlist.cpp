/*
 * Keeps the rows in one vector and works out positions from their heights less a vertical and a
 * horizontal offset. Mouse and keyboard choices both end in UserSelect, which selects, scrolls and
 * fires OnClick, while SetItemIndex by itself fires nothing. Changes of style, height, size or
 * extent, and deletions, run ClampOffset before the repaint, so the offsets stay inside the rows.
 * A drag passes from MouseDown through MouseMove to MouseUp, which hands the drop to the list
 * under the pointer.
 */
#include "controls/ownerdrawlist.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "platform/gui/app/application.h"
#include "platform/gui/forms/dragframe.h"
#include "platform/gui/desktop/syscolors.h"
#include "platform/paint/gdiimage.h"

using platform::TCanvas;
using platform::TGdiRect;
using platform::TMouseButton;
using platform::TShiftState;

namespace {

// How far the mouse must move with the button held before a drag starts.
constexpr int kDragThreshold = 4;
// How far Left and Right move rows wider than the list.
constexpr int kHorizontalStep = 8;
constexpr platform::TColor kHighlight = platform::RGB(0, 0, 128);
constexpr platform::TColor kHighlightText = platform::RGB(255, 255, 255);

}  // namespace

TOwnerDrawList::TOwnerDrawList() {
  SetTabStop(true);
  SetColor(platform::SystemColor(platform::kSysColorWindow));
  TCustomControl::SetBounds(0, 0, 120, 97);
}

TOwnerDrawList::~TOwnerDrawList() = default;

void TOwnerDrawList::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw std::out_of_range("TOwnerDrawList: row " + std::to_string(index) + " of " +
                            std::to_string(Count()));
}

void TOwnerDrawList::SetStyle(TListDrawStyle style) {
  if (style == style_) return;
  style_ = style;
  // Height -1 marks a row as unmeasured. In Variable style ClampOffset then needs the total
  // height, so OnMeasureItem runs for the rows from inside this call.
  for (Row& r : rows_) r.height = -1;
  ClampOffset();
  Invalidate();
}

void TOwnerDrawList::SetItemHeight(int height) {
  // Raised to 1 before the comparison, so asking for 0 when the height is already 1 changes
  // nothing.
  height = std::max(height, 1);
  if (height == itemHeight_) return;
  itemHeight_ = height;
  for (Row& r : rows_) r.height = -1;
  ClampOffset();
  Invalidate();
}

const std::string& TOwnerDrawList::Text(int index) const {
  CheckIndex(index);
  return rows_[static_cast<std::size_t>(index)].text;
}

void TOwnerDrawList::SetText(int index, std::string text) {
  CheckIndex(index);
  rows_[static_cast<std::size_t>(index)].text = std::move(text);
  Invalidate();
}

void* TOwnerDrawList::Data(int index) const {
  CheckIndex(index);
  return rows_[static_cast<std::size_t>(index)].data;
}

int TOwnerDrawList::Add(std::string text, void* data) {
  Insert(Count(), std::move(text), data);
  return Count() - 1;
}

void TOwnerDrawList::Insert(int index, std::string text, void* data) {
  if (index < 0 || index > Count())
    throw std::out_of_range("TOwnerDrawList: insert at " + std::to_string(index));
  rows_.insert(rows_.begin() + index, Row{std::move(text), data, -1});
  // Keeps the same row selected: with row 2 selected, an insert at 2 makes it row 3. A selection
  // of -1 is never moved, since index is at least 0. The offsets need no clamping because the rows
  // only grow.
  if (itemIndex_ >= index) ++itemIndex_;
  Invalidate();
}

void TOwnerDrawList::Delete(int index) {
  CheckIndex(index);
  rows_.erase(rows_.begin() + index);
  // Deleting the selected row leaves no selection and fires no event; a selection further down
  // moves up with its row.
  if (itemIndex_ == index) {
    itemIndex_ = -1;
  } else if (itemIndex_ > index) {
    --itemIndex_;
  }
  ClampOffset();
  Invalidate();
}

// The position to is the row's index after the move. Moving 1 to 3 in A B C D gives A C D B, so a
// selection on C goes from 2 to 1; moving 3 to 1 gives A D B C, and a selection on B goes from 1
// to 2. The measured height travels with the row, so the total height stays the same.
void TOwnerDrawList::Move(int from, int to) {
  CheckIndex(from);
  CheckIndex(to);
  if (from == to) return;
  Row row = std::move(rows_[static_cast<std::size_t>(from)]);
  rows_.erase(rows_.begin() + from);
  rows_.insert(rows_.begin() + to, std::move(row));
  if (itemIndex_ == from) {
    itemIndex_ = to;
  } else if (from < itemIndex_ && itemIndex_ <= to) {
    --itemIndex_;
  } else if (to <= itemIndex_ && itemIndex_ < from) {
    ++itemIndex_;
  }
  Invalidate();
}

void TOwnerDrawList::Clear() {
  rows_.clear();
  itemIndex_ = -1;
  top_ = 0;
  Invalidate();
}

void TOwnerDrawList::SetItemIndex(int index) {
  if (index < -1 || index >= Count()) index = -1;
  if (index != itemIndex_) {
    itemIndex_ = index;
    Invalidate();
  }
  // Runs even when the selection did not change, so selecting the same row again brings it back
  // into view.
  if (index >= 0) ScrollIntoView(index);
}

int TOwnerDrawList::RowHeight(int index) const {
  CheckIndex(index);
  if (style_ == TListDrawStyle::Fixed) return itemHeight_;
  // Measured once and kept, as the owner's heights do not change by
  // themselves.
  auto& row = const_cast<Row&>(rows_[static_cast<std::size_t>(index)]);
  // A row measured while OnMeasureItem is unset keeps ItemHeight; setting the handler later does
  // not measure it again until the style or item height changes.
  if (row.height < 0) {
    int height = itemHeight_;
    if (OnMeasureItem) OnMeasureItem(const_cast<TOwnerDrawList&>(*this), index, height);
    row.height = std::max(height, 1);
  }
  return row.height;
}

// Accepts Count() as index, which TotalHeight uses. With Variable heights 16, 20 and 12, row 2
// starts at 36 and the total is 48; the cost grows with the index.
int TOwnerDrawList::RowTop(int index) const {
  if (style_ == TListDrawStyle::Fixed) return index * itemHeight_;
  int top = 0;
  for (int i = 0; i < index; ++i) top += RowHeight(i);
  return top;
}

int TOwnerDrawList::TotalHeight() const { return RowTop(Count()); }

TGdiRect TOwnerDrawList::ItemRect(int index) const {
  CheckIndex(index);
  const int top = RowTop(index) - top_;
  return {-left_, top, RowWidth() - left_, top + RowHeight(index)};
}

int TOwnerDrawList::RowWidth() const { return std::max(ClientWidth(), extent_); }

void TOwnerDrawList::SetHorizontalExtent(int width) {
  extent_ = std::max(width, 0);
  ClampOffset();
  Invalidate();
}

void TOwnerDrawList::SetLeftOffset(int offset) {
  const int old = left_;
  left_ = offset;
  ClampOffset();
  // Compared after clamping, so a push against either end causes no repaint.
  if (left_ != old) Invalidate();
}

// A row holds its top edge but not its bottom one, so a point on a shared edge belongs to the
// lower row. The horizontal offset does not matter, as rows span at least the client width.
int TOwnerDrawList::ItemAtPos(int x, int y) const {
  if (x < 0 || x >= ClientWidth() || y < 0 || y >= ClientHeight()) return -1;
  int top = -top_;
  for (int i = 0; i < Count(); ++i) {
    const int h = RowHeight(i);
    if (y >= top && y < top + h) return i;
    top += h;
    if (top > y) break;
  }
  return -1;
}

// Rows of 100 pixels in a client height of 97 allow a vertical offset of 0 to 3; rows that fit
// force it to 0. RowWidth is never less than the client width, so the upper bound for left_ cannot
// be negative, which std::clamp relies on.
void TOwnerDrawList::ClampOffset() {
  const int most = std::max(0, TotalHeight() - ClientHeight());
  top_ = std::clamp(top_, 0, most);
  left_ = std::clamp(left_, 0, RowWidth() - ClientWidth());
}

void TOwnerDrawList::ScrollIntoView(int index) {
  const int top = RowTop(index);
  const int bottom = top + RowHeight(index);
  int offset = top_;
  // With a client height of 97 and offset 0, a row at 160..176 needs the offset 176 - 97 = 79. The
  // test of the top must come second so that it wins for a row that does not fit.
  if (bottom - offset > ClientHeight()) offset = bottom - ClientHeight();
  // A row higher than the list shows its top.
  if (top < offset) offset = top;
  if (offset != top_) {
    top_ = offset;
    ClampOffset();
    Invalidate();
  }
}

void TOwnerDrawList::SetBounds(int left, int top, int width, int height) {
  TCustomControl::SetBounds(left, top, width, height);
  ClampOffset();
  Invalidate();
}

void TOwnerDrawList::Paint() {
  platform::TSurfaceCanvas surface(Surface());
  TCanvas& canvas = surface.Canvas();
  const int w = ClientWidth();
  const int h = ClientHeight();
  canvas.FillRect({0, 0, w, h}, platform::TBrush{Color()});
  platform::TFont font;
  font.Height = -11;
  font.Color = platform::SystemColor(platform::kSysColorWindowText);
  int top = -top_;
  for (int i = 0; i < Count() && top < h; ++i) {
    const int rowHeight = RowHeight(i);
    const TGdiRect rect{-left_, top, RowWidth() - left_, top + rowHeight};
    top += rowHeight;
    if (rect.Bottom <= 0) continue;
    const bool selected = i == itemIndex_;
    // The previous row's clip must go first: intersecting with it would leave nothing of this row.
    // The new clip keeps a drawing handler from spilling into its neighbours, and the font is set
    // again in case a handler changed it.
    canvas.SelectClipRegion(nullptr);
    canvas.IntersectClipRect(rect);
    canvas.SetFont(font);
    canvas.SetBkMode(platform::TBkMode::Transparent);
    if (OnDrawItem) {
      OnDrawItem(*this, canvas, i, rect, selected);
    } else {
      canvas.FillRect(rect, platform::TBrush{selected ? kHighlight : Color()});
      canvas.SetTextColor(selected ? kHighlightText : font.Color);
      canvas.TextOut(rect.Left + 2, rect.Top, rows_[static_cast<std::size_t>(i)].text);
    }
  }
  canvas.SelectClipRegion(nullptr);
}

// The selection changes before the event, so an OnClick handler already sees the new ItemIndex.
void TOwnerDrawList::UserSelect(int index) {
  SetItemIndex(index);
  if (OnClick) OnClick(*this);
}

void TOwnerDrawList::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (CanFocus()) SetFocus();
  if (button == TMouseButton::Left) {
    const int index = ItemAtPos(x, y);
    // Cleared before the hit test, so a press below the last row cannot start a drag with the row
    // selected earlier.
    pressed_ = false;
    dragging_ = false;
    if (index >= 0) {
      UserSelect(index);
      pressed_ = true;
      pressX_ = x;
      pressY_ = y;
    }
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TOwnerDrawList::MouseMove(TShiftState shift, int x, int y) {
  // Either axis alone must reach 4 pixels; a move of 3 by 3 starts nothing. The test of dragging_
  // lets the cursor be saved once only, otherwise the drag cursor would be saved as the one to
  // restore.
  if (pressed_ && !dragging_ && dragAuto_ && (shift & platform::ssLeft) != 0 &&
      itemIndex_ >= 0 &&
      (std::abs(x - pressX_) >= kDragThreshold || std::abs(y - pressY_) >= kDragThreshold)) {
    dragging_ = true;
    savedCursor_ = Cursor();
    SetCursor(platform::crDrag);
  }
  TCustomControl::MouseMove(shift, x, y);
}

void TOwnerDrawList::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // Remembered before the flags are cleared. The drop comes last, so its handlers find the cursor
  // restored and Dragging() false.
  const bool drop = button == TMouseButton::Left && dragging_;
  if (drop) SetCursor(savedCursor_);
  if (button == TMouseButton::Left) {
    pressed_ = false;
    dragging_ = false;
  }
  TCustomControl::MouseUp(button, shift, x, y);
  if (drop) EndDrag(x, y);
}

// Goes through screen coordinates because the target may be another list; the cast gives null for
// other kinds of control. No row is moved here: the change is left to the target's OnDragDrop.
void TOwnerDrawList::EndDrag(int x, int y) {
  const platform::TGdiPoint screen = platform::ClientToScreen(*this, x, y);
  auto* target = dynamic_cast<TOwnerDrawList*>(platform::ControlAtScreen(screen.X, screen.Y));
  if (target == nullptr || !target->Enabled()) return;
  const platform::TGdiPoint at = platform::ScreenToClient(*target, screen.X, screen.Y);
  bool accept = false;
  if (target->OnDragOver) target->OnDragOver(*target, *this, at.X, at.Y, accept);
  if (accept && target->OnDragDrop) target->OnDragDrop(*target, *this, at.X, at.Y);
}

void TOwnerDrawList::SetDragAuto(bool on) {
  dragAuto_ = on;
  // Switching off in the middle of a drag cancels it: MouseUp then finds dragging_ false and drops
  // nothing.
  if (!on && dragging_) {
    dragging_ = false;
    SetCursor(savedCursor_);
  }
}

void TOwnerDrawList::KeyDown(std::uint16_t& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  if (key == 0) return;
  if (key == platform::VK_LEFT || key == platform::VK_RIGHT) {
    // Sideways only when the rows are wider than the list.
    if (RowWidth() <= ClientWidth()) return;
    SetLeftOffset(left_ + (key == platform::VK_LEFT ? -kHorizontalStep : kHorizontalStep));
    key = 0;
    return;
  }
  if (Count() == 0) return;
  // With no selection both Up and Down choose row 0. At either end the key is still consumed, but
  // the unchanged index fires no OnClick.
  int index = itemIndex_;
  switch (key) {
    case platform::VK_UP: index = index < 0 ? 0 : std::max(index - 1, 0); break;
    case platform::VK_DOWN: index = index < 0 ? 0 : std::min(index + 1, Count() - 1); break;
    case platform::VK_HOME: index = 0; break;
    case platform::VK_END: index = Count() - 1; break;
    default: return;
  }
  key = 0;
  if (index != itemIndex_) UserSelect(index);
}
