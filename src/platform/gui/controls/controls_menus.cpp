/*
 * Implements menu items, menu bars and pop-up menus on top of Qt. Each TMenuItem owns a QAction,
 * and its children's actions are placed in its container: a QMenu made on demand, the bar, or the
 * pop-up. When a visible child after the first has Break set, ArrangeItems replaces those actions
 * with a single MenuColumns widget that draws and runs the items itself. Either way a choice
 * triggers the item's QAction, which closes the open menus and then calls Click under GuardCall.
 * Changes to items must therefore reach ArrangeItems or Relayout, or the columns show stale cells.
 */
#include "platform/gui/controls/controls_menus.h"

#include <algorithm>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QWidgetAction>
#include <QWindow>

#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_impl.h"
#include "platform/gui/controls/controls_input.h"
#include "platform/gui/app/responder.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/gdiimpl.h"

namespace platform {

namespace menu_columns {
class MenuColumns;
}  // namespace menu_columns
using menu_columns::MenuColumns;

// Members are destroyed in reverse order, so the submenu goes before the action that opened it.
struct TMenuItemImpl {
  std::unique_ptr<QAction> action;
  std::unique_ptr<QMenu> submenu;
  // Weak, because the bar can be freed with its window. It stays null for an ordinary item until
  // its first child is inserted.
  QPointer<QWidget> container;  // where this item's items go (submenu, bar, pop-up)
  // Set while the items are shown in columns of our own: the one entry of
  // the container menu, whose widget draws and runs the items.
  std::unique_ptr<QWidgetAction> columnsAction;
  MenuColumns* columns = nullptr;  // the widget of columnsAction
};

// Measured once, on the first call, and kept. The application must exist by then, since the style
// is asked for the numbers; each side is at least 1.
TGdiPoint MenuCheckMarkSize() {
  static const TGdiPoint size = [] {
    EnsureApplication();
    const QStyle* style = QApplication::style();
    return TGdiPoint{std::max(1, style->pixelMetric(QStyle::PM_IndicatorWidth)),
                     std::max(1, style->pixelMetric(QStyle::PM_IndicatorHeight))};
  }();
  return size;
}

namespace {

// The menus that show item's items and those above it, innermost first.
void CloseMenusFrom(TMenuItem* item) {
  // An item whose container is the menu bar, or is still missing, fails the cast and is passed
  // over, so the walk goes on to the root.
  for (; item != nullptr; item = item->Parent()) {
    if (auto* menu = qobject_cast<QMenu*>(item->Impl().container.data()); menu != nullptr && menu->isVisible())
      menu->hide();
  }
}

bool OpensSubmenu(const TMenuItem& item) { return item.Count() > 0; }

bool Selectable(const TMenuItem& item) { return item.Enabled() && !item.IsLine(); }

}  // namespace

// Named, not anonymous: a member of a class with linkage has this type.
namespace menu_columns {

// The items of one menu in columns: each item begun with Break starts a new
// column to the right. Drawn with the style's menu items; the mouse and the
// arrow keys choose, Enter and a click run the item (or open its submenu),
// Escape is left to the menu, which closes.
class MenuColumns : public QWidget {
 public:
  // Keeps references to both, so the widget must go before either. Mouse tracking delivers moves
  // without a pressed button, which Hover needs.
  MenuColumns(TMenuItem& owner, QMenu& menu) : owner_(owner), menu_(menu) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Keeps mouse events from travelling on to the QMenu around this widget, which would treat
    // them as its own.
    setAttribute(Qt::WA_NoMousePropagation);
  }

  // To be called whenever something that affects the size or place of a cell changes. It only
  // marks the layout as old; the next Layout call rebuilds it. The current item is dropped because
  // its index may no longer fit.
  void Relayout() {
    laidOut_ = false;
    current_ = -1;
    updateGeometry();
    update();
    // The menu measures its entries again only when one of them changes.
    if (QWidgetAction* action = owner_.Impl().columnsAction.get()) action->setData(++generation_);
  }

  QSize sizeHint() const override {
    // The layout is a cache filled on demand, hence the cast in a const method.
    const_cast<MenuColumns*>(this)->Layout();
    return size_;
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

  // Where item stands in the widget; empty when it is not shown here.
  QRect CellOf(const TMenuItem* item) {
    Layout();
    for (const Cell& c : cells_)
      if (c.item == item) return c.rect;
    return {};
  }

 protected:
  void showEvent(QShowEvent*) override {
    Layout();
    current_ = -1;
    // The keys go to the columns from the start.
    for (QAction* a : menu_.actions()) {
      // Makes the entry holding this widget the menu's active one; it is found by its widget among
      // the menu's actions.
      if (auto* wa = qobject_cast<QWidgetAction*>(a); wa != nullptr && wa->defaultWidget() == this)
        menu_.setActiveAction(wa);
    }
    setFocus(Qt::PopupFocusReason);
  }

  void hideEvent(QHideEvent*) override { CloseSubmenu(); }

  void paintEvent(QPaintEvent*) override {
    Layout();
    QPainter painter(this);
    for (int i = 0; i < static_cast<int>(cells_.size()); ++i) {
      // The current index is only a highlight when the item is selectable; Option leaves a
      // disabled one unmarked.
      QStyleOptionMenuItem opt = Option(*cells_[static_cast<size_t>(i)].item, i == current_);
      opt.rect = cells_[static_cast<size_t>(i)].rect;
      style()->drawControl(QStyle::CE_MenuItem, &opt, &painter, &menu_);
    }
  }

  void mouseMoveEvent(QMouseEvent* e) override { Hover(Hit(e->position().toPoint())); }

  void leaveEvent(QEvent*) override {
    // The mark stays while a submenu is open, because the pointer leaves this widget on its way
    // there.
    if (!openSub_ || !openSub_->isVisible()) SetCurrent(-1);
  }

  // Takes the press without acting on it; the base handler would mark it as ignored.
  void mousePressEvent(QMouseEvent*) override {}

  // A release runs the item or opens its submenu (not the press: the
  // release would then go to the submenu, the newest pop-up, and close it).
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    const int i = Hit(e->position().toPoint());
    if (i < 0) return;
    if (OpensSubmenu(*cells_[static_cast<size_t>(i)].item)) {
      // Opened by the mouse, a submenu gets no preselected entry; opened by a key it does.
      OpenSubmenu(i, false);
    } else {
      Activate(i);
    }
  }

  void keyPressEvent(QKeyEvent* e) override {
    // The branches below index cells_, which must match current_.
    Layout();
    switch (e->key()) {
      case Qt::Key_Down: Step(+1); return;
      case Qt::Key_Up: Step(-1); return;
      case Qt::Key_Right:
        if (current_ >= 0 && OpensSubmenu(*cells_[static_cast<size_t>(current_)].item)) {
          OpenSubmenu(current_, true);
        } else {
          ToColumn(+1);
        }
        return;
      case Qt::Key_Left:
        // In the first column there is nowhere further left, so the key falls through to the base
        // class and on to the menu.
        if (current_ >= 0 && cells_[static_cast<size_t>(current_)].column > 0) {
          ToColumn(-1);
          return;
        }
        break;  // the menu closes a submenu
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Space:
        // With no current item the key is still used up and does nothing.
        if (current_ >= 0) {
          if (OpensSubmenu(*cells_[static_cast<size_t>(current_)].item)) {
            OpenSubmenu(current_, true);
          } else {
            Activate(current_);
          }
        }
        return;
      default: break;
    }
    QWidget::keyPressEvent(e);  // Escape and the rest: the menu's
  }

 private:
  // One shown item: its rectangle in widget coordinates and its column counted from 0.
  struct Cell {
    TMenuItem* item = nullptr;
    QRect rect;
    int column = 0;
  };

  // Describes an item to the style, for measuring as well as painting, so both agree. It reads
  // anyCheckable_ and maxIconWidth_, which the first loop of Layout must have set.
  QStyleOptionMenuItem Option(const TMenuItem& item, bool selected) const {
    QStyleOptionMenuItem opt;
    opt.initFrom(&menu_);
    opt.palette = menu_.palette();
    // Drops the state copied from the menu widget; enabled and selected are decided for each item
    // on its own.
    opt.state = QStyle::State_None;
    if (item.Enabled()) opt.state |= QStyle::State_Enabled;
    if (selected && Selectable(item)) opt.state |= QStyle::State_Selected;
    opt.font = menu_.font();
    opt.fontMetrics = QFontMetrics(opt.font);
    const QAction* action = item.Impl().action.get();
    opt.text = action->text();
    opt.icon = action->icon();
    opt.menuItemType = item.IsLine()          ? QStyleOptionMenuItem::Separator
                       : OpensSubmenu(item)   ? QStyleOptionMenuItem::SubMenu
                                              : QStyleOptionMenuItem::Normal;
    opt.checkType = action->isCheckable() ? QStyleOptionMenuItem::NonExclusive : QStyleOptionMenuItem::NotCheckable;
    opt.checked = action->isChecked();
    opt.menuHasCheckableItems = anyCheckable_;
    opt.maxIconWidth = maxIconWidth_;
    opt.reservedShortcutWidth = 0;
    return opt;
  }

  // Rebuilds the cells if they are marked old. The first loop gathers the visible items and the
  // space for icons and check marks, the second places them. With rows 20 high, widths 80 and 100,
  // then a Break item 60 wide, the first two cells become 100 wide at x 0, the third stands at x
  // 100 in column 1, and the whole is 160 by 40.
  void Layout() {
    if (laidOut_) return;
    laidOut_ = true;
    cells_.clear();
    maxIconWidth_ = 0;
    anyCheckable_ = false;
    std::vector<TMenuItem*> shown;
    for (int i = 0; i < owner_.Count(); ++i) {
      TMenuItem* item = owner_.Items(i);
      if (!item->Visible()) continue;
      shown.push_back(item);
      if (!item->Impl().action->icon().isNull())
        maxIconWidth_ = std::max(maxIconWidth_, style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &menu_));
      anyCheckable_ = anyCheckable_ || item->Impl().action->isCheckable();
    }
    int x = 0, y = 0, columnWidth = 0, height = 0, column = 0;
    std::size_t columnStart = 0;
    // Closes a column: widens its cells to the widest one, so the highlight and the clicks cover
    // the full width, then moves x past it and y back to the top.
    auto endColumn = [&] {
      for (std::size_t k = columnStart; k < cells_.size(); ++k) cells_[k].rect.setWidth(columnWidth);
      x += columnWidth;
      columnStart = cells_.size();
      columnWidth = 0;
      y = 0;
    };
    for (TMenuItem* item : shown) {
      // Break on the first shown item is ignored, as it would leave an empty column.
      if (item->Break() && !cells_.empty()) {
        endColumn();
        ++column;
      }
      const QStyleOptionMenuItem opt = Option(*item, false);
      const QSize contents(item->IsLine() ? 0 : opt.fontMetrics.horizontalAdvance(opt.text),
                           item->IsLine() ? 0 : opt.fontMetrics.height());
      const QSize size = style()->sizeFromContents(QStyle::CT_MenuItem, &opt, contents, &menu_);
      cells_.push_back(Cell{item, QRect(x, y, size.width(), size.height()), column});
      y += size.height();
      height = std::max(height, y);
      columnWidth = std::max(columnWidth, size.width());
    }
    // The last column has no Break after it to close it.
    endColumn();
    size_ = QSize(x, height);
  }

  // Index of the cell under p, or -1, for instance below the end of a shorter column.
  int Hit(const QPoint& p) {
    Layout();
    for (int i = 0; i < static_cast<int>(cells_.size()); ++i)
      if (cells_[static_cast<size_t>(i)].rect.contains(p)) return i;
    return -1;
  }

  void SetCurrent(int i) {
    if (i == current_) return;
    current_ = i;
    update();
  }

  void Hover(int i) {
    // Moves within one item change nothing, so an open submenu is not closed and opened again.
    if (i == current_) return;
    SetCurrent(i);
    if (i >= 0 && OpensSubmenu(*cells_[static_cast<size_t>(i)].item)) {
      OpenSubmenu(i, false);
    } else {
      CloseSubmenu();
    }
  }

  // The next selectable item up or down, across the columns, wrapping.
  void Step(int dir) {
    // With no cells the loop does not run, so the remainder is never taken with 0.
    const int n = static_cast<int>(cells_.size());
    for (int k = 1; k <= n; ++k) {
      // Adding n * 2 keeps the sum from going negative. With three cells, down from 2 gives (2 + 1
      // + 6) % 3 = 0. Without a current item, down starts at cell 0 and up at the last, n - 1.
      const int i = ((current_ < 0 ? (dir > 0 ? -1 : 0) : current_) + dir * k + n * 2) % n;
      if (Selectable(*cells_[static_cast<size_t>(i)].item)) {
        CloseSubmenu();
        SetCurrent(i);
        return;
      }
    }
  }

  // The selectable item of the neighbouring column nearest to the current
  // item's height.
  void ToColumn(int dir) {
    // Without a current item the search starts from the top of column 0, so Right goes to column
    // 1.
    const int from = current_ < 0 ? 0 : cells_[static_cast<size_t>(current_)].column;
    const int y = current_ < 0 ? 0 : cells_[static_cast<size_t>(current_)].rect.center().y();
    int best = -1, bestDistance = 0;
    for (int i = 0; i < static_cast<int>(cells_.size()); ++i) {
      const Cell& c = cells_[static_cast<size_t>(i)];
      if (c.column != from + dir || !Selectable(*c.item)) continue;
      const int d = std::abs(c.rect.center().y() - y);
      // The strict comparison keeps the upper of two items equally far away.
      if (best < 0 || d < bestDistance) {
        best = i;
        bestDistance = d;
      }
    }
    // Past the outer columns nothing qualifies and the choice stays put; there is no wrapping
    // sideways.
    if (best >= 0) {
      CloseSubmenu();
      SetCurrent(best);
    }
  }

  // Shows the submenu of cell i beside it, closing another one first. Nothing happens for a
  // disabled item, for one without a submenu, or when that submenu is already showing.
  void OpenSubmenu(int i, bool byKey) {
    TMenuItem* item = cells_[static_cast<size_t>(i)].item;
    QMenu* sub = item->Impl().action->menu();
    if (sub == nullptr || !item->Enabled()) return;
    if (openSub_ == sub && sub->isVisible()) return;
    CloseSubmenu();
    openSub_ = sub;
    const QRect r = cells_[static_cast<size_t>(i)].rect;
    // QRect::right() is the last pixel inside, so a cell 100 wide at x 0 opens its submenu at x
    // 100, level with its top.
    sub->popup(mapToGlobal(QPoint(r.right() + 1, r.top())));
    // The entries are read after popup(), since the OnPopup handler run by it may have filled the
    // submenu.
    if (byKey && !sub->actions().isEmpty()) sub->setActiveAction(sub->actions().first());
  }

  // openSub_ is weak, so a submenu freed while open is simply forgotten.
  void CloseSubmenu() {
    if (openSub_ && openSub_->isVisible()) openSub_->hide();
    openSub_ = nullptr;
  }

  // Runs the item as a choice in the toolkit's menu (which closes the
  // menus first).
  void Activate(int i) {
    TMenuItem* item = cells_[static_cast<size_t>(i)].item;
    // Triggering the action, rather than calling Click, takes the same path as an ordinary menu
    // entry, including the closing of the menus.
    if (Selectable(*item)) item->Impl().action->trigger();
  }

  TMenuItem& owner_;
  QMenu& menu_;
  std::vector<Cell> cells_;
  QSize size_;
  // While false, cells_, size_, maxIconWidth_ and anyCheckable_ are out of date; Layout refreshes
  // them together.
  bool laidOut_ = false;
  int maxIconWidth_ = 0;
  bool anyCheckable_ = false;
  // Index into cells_, or -1 for none.
  int current_ = -1;
  int generation_ = 0;
  QPointer<QMenu> openSub_;
};

}  // namespace menu_columns

// The application is made sure of before any Qt object of the menu is created.
TMenuItem::TMenuItem() : impl_(std::make_unique<TMenuItemImpl>()) {
  EnsureApplication();
  impl_->action = std::make_unique<QAction>();
  // A chosen item's menus are all closed before it runs: the toolkit's own
  // menus close themselves, a submenu opened from columns of ours does not
  // close the menus it stands in.
  QObject::connect(impl_->action.get(), &QAction::triggered, [this] {
    // Starts at the parent because this item's own submenu is not where it was chosen.
    CloseMenusFrom(parent_);
    GuardCall([this] { Click(); });
  });
}

// Unlinks the item in both directions before anything is freed. The columns go first, as their
// widget refers to this item. The children lose their parent pointer, so those freed by
// DestroyComponents do not call Detach on a half-destroyed parent.
TMenuItem::~TMenuItem() {
  impl_->columns = nullptr;
  impl_->columnsAction.reset();
  for (TMenuItem* child : items_) {
    child->parent_ = nullptr;
    if (impl_->container) impl_->container->removeAction(child->impl_->action.get());
  }
  items_.clear();
  // Done while the action still exists, since Detach takes it out of the parent's container.
  if (parent_ != nullptr) parent_->Detach(this);
  DestroyComponents();
  // The action must not keep pointing at the submenu, which is destroyed before it.
  impl_->action->setMenu(nullptr);
}

// Takes item out without freeing it. The rearranging comes last because the item may have been the
// one whose Break called for columns.
void TMenuItem::Detach(TMenuItem* item) {
  items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
  if (impl_->container) impl_->container->removeAction(item->impl_->action.get());
  item->parent_ = nullptr;
  ArrangeItems();
}

// Switches the container between plain entries and the columns widget, according to the visible
// items. With A, B (Break) and C shown it uses columns; hiding B brings back plain entries. On a
// menu bar Break has no effect, because only a QMenu passes the cast.
void TMenuItem::ArrangeItems() {
  auto* menu = qobject_cast<QMenu*>(impl_->container.data());
  if (menu == nullptr) return;
  bool columns = false;
  bool first = true;
  for (const TMenuItem* item : items_) {
    if (!item->visible_) continue;
    if (item->break_ && !first) columns = true;
    first = false;
  }
  // The mode already fits, so at most the cells need measuring again.
  if (columns == (impl_->columnsAction != nullptr)) {
    if (impl_->columns != nullptr) impl_->columns->Relayout();
    return;
  }
  if (columns) {
    // removeAction only takes the entry out of the menu; the QAction still belongs to its item.
    for (TMenuItem* item : items_) menu->removeAction(item->impl_->action.get());
    impl_->columnsAction = std::make_unique<QWidgetAction>(nullptr);
    impl_->columns = new MenuColumns(*this, *menu);
    impl_->columnsAction->setDefaultWidget(impl_->columns);  // owned by the action
    menu->addAction(impl_->columnsAction.get());
  } else {
    // The pointer is cleared first, because freeing the action also frees the widget it points to.
    impl_->columns = nullptr;
    impl_->columnsAction.reset();
    for (TMenuItem* item : items_) menu->addAction(item->impl_->action.get());
  }
}

void TMenuItem::SetBreak(bool brk) {
  if (brk == break_) return;
  break_ = brk;
  if (parent_ != nullptr) parent_->ArrangeItems();
}

// Keeps a copy of the picture and gives the action an icon made from the source; null removes
// both.
void TMenuItem::SetBitmap(const TBitmap* bitmap) {
  if (bitmap == nullptr) {
    bitmap_.reset();
    impl_->action->setIcon(QIcon());
  } else {
    const QImage* source = BitmapImage(*bitmap);
    bitmap_ = std::make_unique<TBitmap>(source->width(), source->height());
    bitmap_->Canvas().StretchDraw(TGdiRect{0, 0, source->width(), source->height()}, *bitmap);
    // The bottom-left pixel's colour is the background of the picture.
    QPixmap pixmap = QPixmap::fromImage(*source);
    const QColor background = source->pixelColor(0, source->height() - 1);
    // Pixels of the background colour become transparent, so the menu shows through them.
    pixmap.setMask(pixmap.createMaskFromColor(background, Qt::MaskInColor));
    impl_->action->setIcon(QIcon(pixmap));
  }
  // An icon can widen the icon space reserved in each cell of the columns.
  if (parent_ != nullptr && parent_->impl_->columns != nullptr) parent_->impl_->columns->Relayout();
}

// The item's rectangle relative to the menu that shows it. It is empty for a hidden item, one
// without a parent, and one that stands in the menu bar.
TGdiRect TMenuItem::ArrangedBounds() const {
  if (parent_ == nullptr || !visible_) return {};
  auto* menu = qobject_cast<QMenu*>(parent_->impl_->container.data());
  if (menu == nullptr) return {};
  QRect r;
  if (parent_->impl_->columns != nullptr) {
    const QRect place = menu->actionGeometry(parent_->impl_->columnsAction.get());
    // Cells are measured from the columns widget, so its own place in the menu is added.
    r = parent_->impl_->columns->CellOf(this).translated(place.topLeft());
  } else {
    r = menu->actionGeometry(impl_->action.get());
  }
  // Right and bottom are the first pixels outside: left 10 and width 50 give 60, where
  // QRect::right() would say 59.
  return TGdiRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The caption is stored as given even for a separator, while the action gets no text; ShownText
// reads the action and so returns an empty string then.
void TMenuItem::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  // A separator carries no text: some styles draw a separator's text as a
  // section title, which would show the "-" itself.
  impl_->action->setSeparator(IsLine());
  impl_->action->setText(IsLine() ? QString() : ToQ(caption_));
  if (parent_ != nullptr && parent_->impl_->columns != nullptr) parent_->impl_->columns->Relayout();
}

std::string TMenuItem::ShownText() const { return FromQ(impl_->action->text()); }

void TMenuItem::SetChecked(bool checked) {
  checked_ = checked;
  // An item once checked stays checkable after it is unchecked. This precedes setChecked because
  // an action shows a mark only when checkable.
  impl_->action->setCheckable(checked || impl_->action->isCheckable());
  impl_->action->setChecked(checked);
  // Only checking a radio item affects others: siblings with radio set and the same group index
  // lose their mark. Unchecking one leaves the group with none.
  if (!checked || !radioItem_ || parent_ == nullptr) return;
  for (TMenuItem* sibling : parent_->items_) {
    if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_ && sibling->checked_) {
      sibling->checked_ = false;
      sibling->impl_->action->setChecked(false);
    }
  }
}

void TMenuItem::SetEnabled(bool enabled) {
  enabled_ = enabled;
  impl_->action->setEnabled(enabled);
}

void TMenuItem::SetVisible(bool visible) {
  visible_ = visible;
  impl_->action->setVisible(visible);
  // Hiding or showing an item can change which Break counts, and so whether columns are needed at
  // all.
  if (parent_ != nullptr) parent_->ArrangeItems();
}

// The low byte holds the virtual-key code and the sc flags above it the modifiers: scCtrl with 'S'
// becomes Ctrl+S. Zero removes the shortcut.
void TMenuItem::SetShortCut(std::uint16_t shortCut) {
  shortCut_ = shortCut;
  if (shortCut == 0) {
    impl_->action->setShortcut(QKeySequence());
    return;
  }
  int key = QtKeyFromVk(shortCut & 0xFF);
  TShiftState shift = 0;
  if (shortCut & scShift) shift |= ssShift;
  if (shortCut & scCtrl) shift |= ssCtrl;
  if (shortCut & scAlt) shift |= ssAlt;
  impl_->action->setShortcut(QKeySequence(QKeyCombination(QtModifiers(shift), Qt::Key(key))));
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// Returns the widget that shows the children, making a QMenu on first use. A root item already has
// its container from SetRootContainer, so it gets no submenu of its own. OnPopup runs just before
// the submenu appears and may still change its items.
void* TMenuItem::SubmenuContainer() {
  if (!impl_->container) {
    impl_->submenu = std::make_unique<QMenu>();
    QObject::connect(impl_->submenu.get(), &QMenu::aboutToShow, [this] {
      if (OnPopup) GuardCall([this] { OnPopup(*this); });
    });
    impl_->action->setMenu(impl_->submenu.get());
    impl_->container = impl_->submenu.get();
  }
  return impl_->container.data();
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

// Accepts 0 to Count(), where Count() appends; other values throw before anything is changed.
// Ownership of item does not move here.
void TMenuItem::Insert(int index, TMenuItem* item) {
  if (index < 0 || index > Count())
    throw std::out_of_range("Indeks menu poza zakresem (" + std::to_string(index) + ")");
  // An item has one parent at a time, and its action must leave the old container.
  if (item->parent_ != nullptr) item->parent_->Detach(item);
  auto* container = static_cast<QWidget*>(SubmenuContainer());
  QAction* before = index < Count() ? items_[static_cast<size_t>(index)]->impl_->action.get() : nullptr;
  // In column mode the children's actions are not in the menu, so only the list changes and
  // ArrangeItems measures the cells again.
  if (impl_->columnsAction == nullptr) container->insertAction(before, item->impl_->action.get());
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  ArrangeItems();
}

// The new item is owned by this one as a component; the returned pointer is only for use while it
// lives.
TMenuItem* TMenuItem::Add(std::string caption) {
  auto* item = InsertComponent(std::make_unique<TMenuItem>());
  item->SetCaption(std::move(caption));
  Add(item);
  return item;
}

// Detaching first means the parent's list and container no longer refer to the item when it is
// freed.
void TMenuItem::Delete(int index) {
  TMenuItem* item = Items(index);
  Detach(item);
  RemoveComponent(item);  // frees it when owned here
}

void TMenuItem::Clear() {
  while (Count() > 0) Delete(Count() - 1);
}

void TMenuItem::Click() {
  // Guards direct calls from code, which do not pass through the disabled action.
  if (!enabled_) return;
  if (OnClick) OnClick(*this);
}

TMenu::TMenu() : root_(std::make_unique<TMenuItem>()) {}

TMenu::~TMenu() { root_.reset(); }

// Must come before the first item is added, or SubmenuContainer would give the root a QMenu that
// nobody shows.
void TMenu::SetRootContainer(void* container) {
  root_->impl_->container = static_cast<QWidget*>(container);
}

// Weak, so a bar already freed with its window reads as null and the other methods can check for
// it.
struct TMainMenu::Bar {
  QPointer<QMenuBar> bar;
};

TMainMenu::TMainMenu() : bar_(std::make_unique<Bar>()) {
  bar_->bar = new QMenuBar;  // freed here, or with the form's window that shows it
  SetRootContainer(bar_->bar.data());
}

// Both merge links are cut first, so neither partner keeps a pointer to this menu, and the items
// are freed while the bar still exists. Deleting a bar that is already gone does nothing.
TMainMenu::~TMainMenu() {
  if (mergedInto_ != nullptr) mergedInto_->Unmerge(this);
  if (merged_ != nullptr) Unmerge(merged_);
  Items().Clear();
  delete bar_->bar.data();
}

void* TMainMenu::NativeMenuBar() const { return bar_->bar.data(); }

std::vector<TMenuItem*> TMainMenu::ShownItems() const {
  // Read back from the bar itself: what the user sees.
  std::vector<TMenuItem*> candidates;
  for (const TMainMenu* menu : {this, static_cast<const TMainMenu*>(merged_)}) {
    if (menu == nullptr) continue;
    TMenuItem& root = const_cast<TMainMenu*>(menu)->Items();
    for (int i = 0; i < root.Count(); ++i) candidates.push_back(root.Items(i));
  }
  std::vector<TMenuItem*> shown;
  if (bar_->bar == nullptr) return shown;
  for (QAction* action : bar_->bar->actions()) {
    for (TMenuItem* item : candidates)
      if (item->Impl().action.get() == action) shown.push_back(item);
  }
  return shown;
}

// Works out the order of the bar. Own items whose group index also occurs in the merged menu drop
// out, and each merged item goes before the first item of a higher group. Own groups 0, 1, 2
// merged with 1, 3 give own 0, merged 1, own 2, merged 3.
std::vector<TMenuItem*> TMainMenu::ArrangedItems() const {
  std::vector<TMenuItem*> shown;
  TMenuItem& own = const_cast<TMainMenu*>(this)->Items();
  std::vector<TMenuItem*> merged;
  if (merged_ != nullptr)
    for (int i = 0; i < merged_->Items().Count(); ++i) merged.push_back(merged_->Items().Items(i));
  auto takenOver = [&](const TMenuItem* item) {
    return std::any_of(merged.begin(), merged.end(),
                       [item](const TMenuItem* m) { return m->GroupIndex() == item->GroupIndex(); });
  };
  for (int i = 0; i < own.Count(); ++i)
    if (!takenOver(own.Items(i))) shown.push_back(own.Items(i));
  // Stable: the own items of a group before the merged ones of the same
  // group (none remain after the take-over), each menu's order kept.
  for (TMenuItem* m : merged) {
    auto at = std::find_if(shown.begin(), shown.end(),
                           [m](const TMenuItem* item) { return item->GroupIndex() > m->GroupIndex(); });
    shown.insert(at, m);
  }
  return shown;
}

// actions() returns a copy of the list, so removing entries while walking it is fine. The actions
// stay with their items.
void TMainMenu::Rearrange() {
  QMenuBar* bar = bar_->bar.data();
  if (bar == nullptr) return;
  for (QAction* action : bar->actions()) bar->removeAction(action);
  for (TMenuItem* item : ArrangedItems()) bar->addAction(item->Impl().action.get());
}

// Null, or the menu itself, ends the current merge. A menu can be merged into one other at a time,
// so it is taken out of its previous host first; merging the same menu again only rebuilds the
// bar.
void TMainMenu::Merge(TMainMenu* menu) {
  if (menu == this) menu = nullptr;
  if (menu == merged_) {
    Rearrange();
    return;
  }
  if (merged_ != nullptr) merged_->mergedInto_ = nullptr;
  if (menu != nullptr && menu->mergedInto_ != nullptr) menu->mergedInto_->Unmerge(menu);
  merged_ = menu;
  if (menu != nullptr) menu->mergedInto_ = this;
  Rearrange();
}

void TMainMenu::Unmerge(TMainMenu* menu) {
  // A request for a menu that is not the merged one is ignored.
  if (menu == nullptr || menu != merged_) return;
  merged_->mergedInto_ = nullptr;
  merged_ = nullptr;
  Rearrange();
}

struct TPopupMenu::Menu {
  QMenu menu;
  // Kept so that the destructor can cut this one connection before the menu goes.
  QMetaObject::Connection closing;  // aboutToHide -> OnClose
};

namespace {

// Looks up the parent chain, so widgets placed in a menu, such as the columns, count as menu too.
bool InMenu(const QWidget* w) {
  for (; w != nullptr; w = w->parentWidget())
    if (qobject_cast<const QMenu*>(w) != nullptr) return true;
  return false;
}

// Watches the mouse presses of the whole program while a menu waited for is
// open. A press outside every open menu closes them; the windowing system
// may hand such a press on to the window under it afterwards, which this
// filter does itself instead (the same on every platform): presses inside
// keepOut are dropped, others are posted to their window once the menu has
// hidden. Presses and double clicks that reach other windows inside keepOut
// while the menu runs are dropped too.
class ModalMenuFilter : public QObject {
 public:
  // Without keepOut the rectangle stays empty and contains no point. The replay hangs on the root
  // menu's aboutToHide.
  ModalMenuFilter(QMenu& root, const TGdiRect* keepOut) : root_(&root) {
    if (keepOut != nullptr) keepOut_ = QRect(keepOut->Left, keepOut->Top, keepOut->Width(), keepOut->Height());
    QObject::connect(&root, &QMenu::aboutToHide, this, [this] { Replay(); });
  }

  bool eventFilter(QObject* receiver, QEvent* e) override {
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick) return false;
    auto* w = qobject_cast<QWidget*>(receiver);
    if (w == nullptr) return false;
    auto* me = static_cast<QMouseEvent*>(e);
    const QPoint global = me->globalPosition().toPoint();
    // Returning true drops the event, so outside the menus only presses within keepOut are
    // stopped.
    if (!InMenu(w)) return keepOut_.contains(global);
    // An open pop-up receives presses made elsewhere as well, so the receiver says little; the
    // widget at the screen position decides.
    QWidget* under = QApplication::widgetAt(global);
    if (InMenu(under)) return false;
    // The press closes the menus: no replay by the windowing system.
    w->window()->setAttribute(Qt::WA_NoMouseReplay);
    if (root_) root_->setAttribute(Qt::WA_NoMouseReplay);
    pending_.reset();
    // Only a single press with a native window under it is kept for the replay; a double click
    // just closes the menus.
    if (e->type() == QEvent::MouseButtonPress && under != nullptr && !keepOut_.contains(global) &&
        under->window()->windowHandle() != nullptr) {
      pending_ = Press{under->window()->windowHandle(), global, me->button(), me->buttons(), me->modifiers()};
    }
    // Passed on, because the menu closes itself on seeing this press.
    return false;
  }

 private:
  // Copies what is needed from the event, which does not outlive the filter call. The window is
  // weak, as it may be closed in between.
  struct Press {
    QPointer<QWindow> window;
    QPoint global;
    Qt::MouseButton button;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
  };

  void Replay() {
    if (!pending_ || !pending_->window) return;
    const Press& p = *pending_;
    const QPointF local = p.window->mapFromGlobal(QPointF(p.global));
    auto* press = new QMouseEvent(QEvent::MouseButtonPress, local, local, QPointF(p.global), p.button,
                                  p.buttons, p.modifiers);
    // Posted rather than sent: aboutToHide comes while the menu is still closing, and the press
    // should arrive after that.
    QCoreApplication::postEvent(p.window.data(), press);
    pending_.reset();
  }

  QPointer<QMenu> root_;
  QRect keepOut_;
  std::optional<Press> pending_;
};

}  // namespace

TPopupMenu::TPopupMenu() : menu_(std::make_unique<Menu>()) {
  SetRootContainer(&menu_->menu);
  menu_->closing = QObject::connect(&menu_->menu, &QMenu::aboutToHide, [this] { Closed(); });
}

void TPopupMenu::Closed() {
  if (OnClose) GuardCall([this] { OnClose(*this); });
}

TPopupMenu::~TPopupMenu() {
  // A menu freed while open closes without telling anyone.
  QObject::disconnect(menu_->closing);
  // Expires the weak pointer held by a PopupModal still running, which is how it learns that the
  // menu is gone.
  life_.reset();
  Items().Clear();
}

// Shifts the left edge by the alignment: at x 500 with a menu 120 wide, paRight gives 380,
// paCenter 440 and otherwise 500. The width comes from sizeHint because the menu is not shown yet,
// so this must run after OnPopup has changed the items.
void TPopupMenu::PlaceAt(int x, int y, int& left, int& top) const {
  const int width = menu_->menu.sizeHint().width();
  left = alignment_ == TPopupAlignment::paRight    ? x - width
         : alignment_ == TPopupAlignment::paCenter ? x - width / 2
                                                   : x;
  top = y;
}

// Asks the component to announce its freeing, and withdraws that request from the previous one;
// Notification then clears the pointer.
void TPopupMenu::SetPopupComponent(TComponent* component) {
  if (component == popupComponent_) return;
  if (popupComponent_ != nullptr) popupComponent_->RemoveFreeNotification(this);
  popupComponent_ = component;
  if (component != nullptr) component->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent& freed) {
  TMenu::Notification(freed);
  if (&freed == popupComponent_) popupComponent_ = nullptr;
}

// Returns as soon as the menu is shown; PopupModal is the variant that waits.
void TPopupMenu::Popup(int x, int y) {
  if (OnPopup) OnPopup(*this);
  int left = 0, top = 0;
  PlaceAt(x, y, left, top);
  menu_->menu.popup(QPoint(left, top));
}

// Shows the menu and waits until it closes, or settles it without showing when HowToAnswer says
// so. The handlers may free this menu, so life tells whether members can still be used.
void TPopupMenu::PopupModal(int x, int y, const TGdiRect* keepOut) {
  std::weak_ptr<char> life = life_;
  if (OnPopup) OnPopup(*this);
  if (life.expired()) return;
  const TModalAnswer how = HowToAnswer();
  // Nothing is shown: the event is reported, and OnClose still runs as it would after a real menu.
  if (how == TModalAnswer::Default) {
    TellWithoutScreen(TModalKind::Menu, Name(), {}, "zamknięte bez wyboru");
    Closed();
    return;
  }
  std::uint32_t timeoutMs = 0;
  TModalResponder* responder = nullptr;
  if (how == TModalAnswer::Responder) {
    responder = TModalResponder::Current();
    // Recorded before the answer is taken, so the menu is on record even when no answer is
    // waiting. Only a MenuLoop answer opens the real menu, with its result as the time limit in
    // milliseconds; other cases close at once.
    responder->Record(TShownModal{TModalKind::Menu, Name(), {}, 0});
    auto answer = responder->Take(TModalKind::Menu, Name());
    if (!answer || answer->kind != TModalResponder::TAnswer::Kind::MenuLoop) {
      Closed();
      return;
    }
    timeoutMs = static_cast<std::uint32_t>(answer->result);
  }
  int left = 0, top = 0;
  PlaceAt(x, y, left, top);
  QPointer<QMenu> menu = &menu_->menu;
  ModalMenuFilter filter(*menu, keepOut);
  QTimer timeout;
  bool timedOut = false;
  // Zero means no limit: the menu stays open until it is closed otherwise.
  if (timeoutMs > 0) {
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, [&] {
      timedOut = true;
      if (menu) menu->close();
    });
    timeout.start(static_cast<int>(timeoutMs));
  }
  // Installed on the application, so it sees the presses for every window, and only for as long as
  // exec runs.
  qApp->installEventFilter(&filter);
  menu->exec(QPoint(left, top));
  qApp->removeEventFilter(&filter);
  // From here on this menu may be freed, so only local variables are used unless life holds. The
  // responder is compared with the current one before use, as it may have been replaced while the
  // menu was open.
  if (timedOut && responder == TModalResponder::Current() && responder != nullptr)
    responder->Report("Menu podręczne \"" + (life.expired() ? std::string() : Name()) +
                      "\" nie zamknęło się w czasie");
}

bool TPopupMenu::Showing() const { return menu_->menu.isVisible(); }

TGdiRect TPopupMenu::ScreenBounds() const {
  const QRect r = menu_->menu.geometry();
  // As in ArrangedBounds, right and bottom lie one pixel outside the menu.
  return TGdiRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace platform
