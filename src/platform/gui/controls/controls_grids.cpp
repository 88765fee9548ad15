/*
 * Wraps Qt's table and tree widgets as a string grid and a tree view with handlers that can refuse
 * or change what the user does. The grid keeps its texts in the table's items. The tree keeps
 * nodes of its own, each owning one widget item that carries the node's address back, so the node
 * lists and the widget must stay in the same order. Both raise syncing_ while code changes the
 * widget, so that the signals this sets off are not taken for user actions. A widget signal comes
 * after the change, so a refusal is carried out by putting the old state back.
 */
#include "platform/gui/controls/controls_grids.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QCoreApplication>
#include <QPointer>
#include <QPersistentModelIndex>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTreeWidget>

#include "platform/gui/controls/controls_impl.h"
#include "platform/gui/controls/controls_input.h"
#include "platform/paint/imagelist.h"

namespace platform {

// The grid's own cell drawing (stringgrid.cpp).
QAbstractItemDelegate* MakeGridCellPainter(TStringGrid& grid, QObject* parent);

namespace {

const QColor kFixedColor(0xF0, 0xF0, 0xF0);

}  // namespace

// The signal handlers are connected before StyleCells fills the empty table with items; StyleCells
// holds syncing_, so building the grid reports no edits and no selection.
TStringGrid::TStringGrid() {
  auto* table = new QTableWidget(5, 5);
  table->horizontalHeader()->hide();
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->horizontalHeader()->setDefaultSectionSize(defaultColWidth_);
  table->verticalHeader()->setDefaultSectionSize(defaultRowHeight_);
  // Qt otherwise holds sections to a minimum that depends on the style, which would stop small
  // heights given to SetRowHeights.
  table->verticalHeader()->setMinimumSectionSize(1);
  table->setItemDelegate(MakeGridCellPainter(*this, table));
  AttachWidget(*this, table);
  // Qt reports changes of a cell's flags and background here as well as its text, which is why
  // StyleCells must hold syncing_. The text, column and row are copied out first, so the handler
  // gets values that do not depend on the item any more.
  QObject::connect(table, &QTableWidget::itemChanged, [this](QTableWidgetItem* item) {
    if (syncing_ || !OnSetEditText) return;
    std::string value = FromQ(item->text());
    int col = item->column();
    int row = item->row();
    GuardCall([&] { OnSetEditText(*this, col, row, value); });
  });
  // The current cell has already moved when this runs. A fixed cell is refused without asking
  // OnSelectCell, and a refusal moves back to the previous cell. With no previous cell (-1) there
  // is nowhere to go back to and the move stands.
  QObject::connect(table, &QTableWidget::currentCellChanged,
                   [this](int row, int col, int prevRow, int prevCol) {
                     if (syncing_ || row < 0 || col < 0) return;
                     // With one fixed row and one fixed column, row 0, column 3 is refused and row
                     // 1, column 1 is put to the handler.
                     bool canSelect = row >= fixedRows_ && col >= fixedCols_;
                     if (canSelect && OnSelectCell)
                       GuardCall([&] { OnSelectCell(*this, col, row, canSelect); });
                     // Moving back changes the current cell once more; the flag keeps that from
                     // being asked about as a new selection.
                     syncing_ = true;
                     if (!canSelect && prevRow >= 0 && prevCol >= 0) As<QTableWidget>(*this)->setCurrentCell(prevRow, prevCol);
                     syncing_ = false;
                   });
  StyleCells();
  SetBounds(0, 0, 320, 120);
}

int TStringGrid::ColCount() const { return As<QTableWidget>(*this)->columnCount(); }
int TStringGrid::RowCount() const { return As<QTableWidget>(*this)->rowCount(); }

// A negative count becomes 0. New columns have no items until StyleCells makes them, so it has to
// follow the resize.
void TStringGrid::SetColCount(int count) {
  syncing_ = true;
  As<QTableWidget>(*this)->setColumnCount(std::max(0, count));
  syncing_ = false;
  StyleCells();
}

// The row objects follow the row count: those of removed rows are forgotten, not freed, and new
// rows start with nullptr.
void TStringGrid::SetRowCount(int count) {
  syncing_ = true;
  As<QTableWidget>(*this)->setRowCount(std::max(0, count));
  syncing_ = false;
  rowObjects_.resize(static_cast<std::size_t>(std::max(0, count)), nullptr);
  StyleCells();
}

// The list of objects may be shorter than the table, since the constructor's rows do not extend
// it; a row beyond its end has no object. The check uses column 0, so a grid without columns
// throws here for any row.
void* TStringGrid::RowObject(int row) const {
  Check(0, row);
  return row < static_cast<int>(rowObjects_.size()) ? rowObjects_[static_cast<std::size_t>(row)] : nullptr;
}

// Extends the list just far enough for this row, with nullptr in between. The grid stores the bare
// pointer and does not own the object.
void TStringGrid::SetRowObject(int row, void* object) {
  Check(0, row);
  if (row >= static_cast<int>(rowObjects_.size())) rowObjects_.resize(static_cast<std::size_t>(row) + 1, nullptr);
  rowObjects_[static_cast<std::size_t>(row)] = object;
}

// The count may exceed the number of columns: then each cell is fixed and StyleCells leaves the
// current cell where it is.
void TStringGrid::SetFixedCols(int count) {
  fixedCols_ = std::max(0, count);
  StyleCells();
}

void TStringGrid::SetFixedRows(int count) {
  fixedRows_ = std::max(0, count);
  StyleCells();
}

// Brings each cell in line with the fixed counts and options, so it must run after a change to
// either or to the table's size. It also gives each cell an item, which SetCells and UserEditCell
// rely on. It leaves syncing_ false, so a caller ends its own use of the flag first.
void TStringGrid::StyleCells() {
  auto* table = As<QTableWidget>(*this);
  syncing_ = true;
  for (int r = 0; r < table->rowCount(); ++r) {
    for (int c = 0; c < table->columnCount(); ++c) {
      QTableWidgetItem* item = table->item(r, c);
      if (item == nullptr) {
        item = new QTableWidgetItem;
        table->setItem(r, c, item);
      }
      // With one fixed row and two fixed columns, row 0 is fixed throughout, and in row 3 columns
      // 0 and 1 are.
      bool fixed = r < fixedRows_ || c < fixedCols_;
      Qt::ItemFlags flags = Qt::ItemIsEnabled;
      if (!fixed) {
        flags |= Qt::ItemIsSelectable;
        if (options_ & goEditing) flags |= Qt::ItemIsEditable;
      }
      item->setFlags(flags);
      // The empty brush takes away the grey of a cell that was fixed before and no longer is.
      item->setBackground(fixed ? QBrush(kFixedColor) : QBrush());
    }
  }
  table->setSelectionBehavior((options_ & goRowSelect) ? QAbstractItemView::SelectRows
                                                       : QAbstractItemView::SelectItems);
  table->setEditTriggers((options_ & goEditing) ? QAbstractItemView::AllEditTriggers
                                                : QAbstractItemView::NoEditTriggers);
  // Without goTabs, Tab leaves the grid for the next control.
  table->setTabKeyNavigation((options_ & goTabs) != 0);
  // Moves the current cell out of the fixed area when there is a free cell to go to. No current
  // cell counts too, as -1 is below any fixed count: with one fixed row and column it becomes row
  // 1, column 1. OnSelectCell is not asked, as syncing_ is still held.
  if ((table->currentRow() < fixedRows_ || table->currentColumn() < fixedCols_) &&
      fixedRows_ < table->rowCount() && fixedCols_ < table->columnCount())
    table->setCurrentCell(fixedRows_, fixedCols_);
  syncing_ = false;
}

// Guards the cell methods against indexes Qt would accept in silence. In a grid of 5 columns, 4 is
// the last valid column and 5 throws.
void TStringGrid::Check(int col, int row) const {
  if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
    throw std::out_of_range("Komórka siatki poza zakresem (" + std::to_string(col) + ", " +
                            std::to_string(row) + ")");
}

// The grid's methods take the column first, Qt takes the row first; the swap is made at each call
// to the table.
std::string TStringGrid::Cells(int col, int row) const {
  Check(col, row);
  QTableWidgetItem* item = As<QTableWidget>(*this)->item(row, col);
  return item != nullptr ? FromQ(item->text()) : std::string();
}

// Text set from code is not an edit: syncing_ keeps OnSetEditText from running, in contrast to
// UserEditCell.
void TStringGrid::SetCells(int col, int row, std::string_view text) {
  Check(col, row);
  syncing_ = true;
  As<QTableWidget>(*this)->item(row, col)->setText(ToQ(text));
  syncing_ = false;
}

// A column out of range throws at the first row read; in a grid without rows nothing is read, so
// the result is empty for any column.
std::vector<std::string> TStringGrid::Cols(int col) const {
  std::vector<std::string> out;
  for (int r = 0; r < RowCount(); ++r) out.push_back(Cells(col, r));
  return out;
}

std::vector<std::string> TStringGrid::Rows(int row) const {
  std::vector<std::string> out;
  for (int c = 0; c < ColCount(); ++c) out.push_back(Cells(c, row));
  return out;
}

// The check is made against row 0, so in a grid without rows even column 0 throws. The row height
// methods need a column in the same way.
int TStringGrid::ColWidths(int col) const {
  Check(col, 0);
  return As<QTableWidget>(*this)->columnWidth(col);
}

void TStringGrid::SetColWidths(int col, int width) {
  Check(col, 0);
  As<QTableWidget>(*this)->setColumnWidth(col, width);
}

int TStringGrid::RowHeights(int row) const {
  Check(0, row);
  return As<QTableWidget>(*this)->rowHeight(row);
}

void TStringGrid::SetRowHeights(int row, int height) {
  Check(0, row);
  As<QTableWidget>(*this)->setRowHeight(row, height);
}

// Applies to the columns there are as well as to later ones, so widths set one by one with
// SetColWidths are lost.
void TStringGrid::SetDefaultColWidth(int width) {
  defaultColWidth_ = width;
  auto* table = As<QTableWidget>(*this);
  table->horizontalHeader()->setDefaultSectionSize(width);
  for (int c = 0; c < table->columnCount(); ++c) table->setColumnWidth(c, width);
}

void TStringGrid::SetDefaultRowHeight(int height) {
  defaultRowHeight_ = height;
  auto* table = As<QTableWidget>(*this);
  table->verticalHeader()->setDefaultSectionSize(height);
  for (int r = 0; r < table->rowCount(); ++r) table->setRowHeight(r, height);
}

void TStringGrid::SetOptions(unsigned options) {
  options_ = options;
  StyleCells();
}

int TStringGrid::Col() const { return As<QTableWidget>(*this)->currentColumn(); }
int TStringGrid::Row() const { return As<QTableWidget>(*this)->currentRow(); }

// An index out of range throws, while a fixed cell is passed over in silence. OnSelectCell is
// asked here, directly, so its exception reaches the caller; the move is then made under syncing_
// so that the table's signal does not ask a second time.
void TStringGrid::SelectCell(int col, int row) {
  Check(col, row);
  if (col < fixedCols_ || row < fixedRows_) return;
  bool canSelect = true;
  if (OnSelectCell) OnSelectCell(*this, col, row, canSelect);
  if (!canSelect) return;
  syncing_ = true;
  As<QTableWidget>(*this)->setCurrentCell(row, col);
  syncing_ = false;
}

void TStringGrid::UserSelectCell(int col, int row) { SelectCell(col, row); }

// Returns false for a fixed cell or a grid without goEditing; an index out of range throws
// instead.
bool TStringGrid::UserEditCell(int col, int row, std::string_view text) {
  Check(col, row);
  if (!(options_ & goEditing) || col < fixedCols_ || row < fixedRows_) return false;
  // Through the cell as the editor writes it, so OnSetEditText runs.
  As<QTableWidget>(*this)->item(row, col)->setText(ToQ(text));
  return true;
}

struct TTreeNodeImpl {
  QTreeWidgetItem* item = nullptr;  // owned; freed with the node
};

namespace {

// Make stored the node's address in the item. The address stays right while lists grow or are
// sorted, because nodes live on the heap and only their owning pointers move. An item without a
// stored address gives nullptr.
TTreeNode* NodeOf(QTreeWidgetItem* item) {
  if (item == nullptr) return nullptr;
  return reinterpret_cast<TTreeNode*>(item->data(0, Qt::UserRole).value<quintptr>());
}

}  // namespace

// The node has no widget item yet; Make creates and links it before anyone else gets the node.
TTreeNode::TTreeNode(TTreeView* view, TTreeNode* parent, std::string text, void* data)
    : view_(view), parent_(parent), text_(std::move(text)), data_(data),
      impl_(std::make_unique<TTreeNodeImpl>()) {}

// The children go first, each deleting its own item, which takes itself out of its parent's item.
// In the other order Qt would delete the child items along with this one, and the child nodes
// would delete them again.
TTreeNode::~TTreeNode() {
  children_.clear();
  delete impl_->item;
}

void TTreeNode::SetText(std::string text) {
  text_ = std::move(text);
  view_->syncing_ = true;
  impl_->item->setText(0, ToQ(text_));
  view_->syncing_ = false;
}

// Searches the siblings from the front, so its cost grows with the position; the walks over the
// tree that use GetNextSibling pay it at each step.
int TTreeNode::Index() const {
  auto& siblings = view_->Siblings(parent_);
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  return -1;
}

// A root has level 0, its child 1, and so on.
int TTreeNode::Level() const {
  int level = 0;
  for (TTreeNode* p = parent_; p != nullptr; p = p->parent_) ++level;
  return level;
}

TTreeNode* TTreeNode::GetNextSibling() const {
  auto& siblings = view_->Siblings(parent_);
  int i = Index();
  return i + 1 < static_cast<int>(siblings.size()) ? siblings[static_cast<size_t>(i + 1)].get() : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
  int i = Index();
  return i > 0 ? view_->Siblings(parent_)[static_cast<size_t>(i - 1)].get() : nullptr;
}

// Steps through the tree with a parent before its children: with root A holding B, followed by
// root C, the order is A, B, C, nullptr. A node without children climbs until it or an ancestor
// has a next sibling.
TTreeNode* TTreeNode::GetNext() const {
  if (!children_.empty()) return children_.front().get();
  for (const TTreeNode* n = this; n != nullptr; n = n->parent_)
    if (TTreeNode* next = n->GetNextSibling()) return next;
  return nullptr;
}

// A node may claim children it does not hold yet, so that it shows the expand mark before they are
// added.
bool TTreeNode::HasChildren() const { return hasChildren_ || !children_.empty(); }

// Taking the claim back does not hide the mark of a node that really has children; the policy
// hides it for childless nodes alone.
void TTreeNode::SetHasChildren(bool has) {
  hasChildren_ = has;
  impl_->item->setChildIndicatorPolicy(has ? QTreeWidgetItem::ShowIndicator
                                           : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Without an image list the index is just kept; SetImages draws the nodes again when a list
// arrives.
void TTreeNode::SetImageIndex(int index) {
  if (imageIndex_ == index) return;
  imageIndex_ = index;
  if (view_->images_ != nullptr) view_->UpdateStateImage(*this);
}

// Gives the colour of one pixel of the node's picture, state mark included. A point outside the
// picture, a node without one and a fully transparent pixel give nullopt.
std::optional<TColor> TTreeNode::PictureColorAt(int x, int y) const {
  const QIcon icon = impl_->item->icon(0);
  // A node without an icon has no sizes; value(0) then gives an invalid size, which the next test
  // turns away.
  const QSize size = icon.availableSizes().value(0);
  if (icon.isNull() || size.isEmpty() || x < 0 || y < 0 || x >= size.width() || y >= size.height()) return std::nullopt;
  const QRgb pixel = icon.pixmap(size).toImage().pixel(x, y);
  if (qAlpha(pixel) == 0) return std::nullopt;
  // Red is the lowest byte: pure blue of 220 becomes 220 shifted left by 16, 0xDC0000.
  return static_cast<TColor>(qRed(pixel) | (qGreen(pixel) << 8) | (qBlue(pixel) << 16));
}

void TTreeNode::SetStateIndex(int index) {
  if (stateIndex_ == index) return;
  stateIndex_ = index;
  view_->UpdateStateImage(*this);
}

// A refusal by OnExpanding also ends the recursion below this node. An open node is not asked
// about again, but its children still are when recurse is set.
void TTreeNode::Expand(bool recurse) {
  if (!Expanded()) {
    bool allow = true;
    if (view_->OnExpanding) view_->OnExpanding(*view_, this, allow);
    if (!allow) return;
    expanded_ = true;
    // The widget's itemExpanded signal would ask OnExpanding again without the flag.
    view_->syncing_ = true;
    impl_->item->setExpanded(true);
    view_->syncing_ = false;
  }
  // Read after the handler has run, so children it added are expanded too.
  if (recurse)
    for (auto& child : children_) child->Expand(true);
}

// Descendants close before the node itself, even when this node is closed already or its own
// collapse is refused afterwards.
void TTreeNode::Collapse(bool recurse) {
  if (recurse)
    for (auto& child : children_) child->Collapse(true);
  if (!Expanded()) return;
  bool allow = true;
  if (view_->OnCollapsing) view_->OnCollapsing(*view_, this, allow);
  if (!allow) return;
  expanded_ = false;
  view_->syncing_ = true;
  impl_->item->setExpanded(false);
  view_->syncing_ = false;
}

bool TTreeNode::Selected() const { return view_->Selected() == this; }

void TTreeNode::SetReadOnly(bool readOnly) {
  if (readOnly_ == readOnly) return;
  readOnly_ = readOnly;
  view_->ApplyFlags(*this);
}

void TTreeNode::Delete() { view_->Delete(this); }

// Goes through the view for each child, so deletion is reported and the selection cared for. The
// last child goes first, and the loop ends because each deletion shortens the list.
void TTreeNode::DeleteChildren() {
  while (!children_.empty()) view_->Delete(children_.back().get());
}

namespace {

// The tree widget with dragging of one node onto another: the move itself
// is the handler's, the widget only carries the drag. It also keeps the
// in-place editor of a node's text to itself: Enter ends the editing with
// the typed text and Esc drops it, and neither goes on to the form, whose
// default and cancel buttons would take them otherwise.
class TDragTree : public QTreeWidget {
 public:
  explicit TDragTree(TTreeView& owner) : owner_(owner) {}

  // The item whose text is being edited now, or nullptr.
  QTreeWidgetItem* EditingItem() const {
    // A closed editor may live on until Qt deletes it later, so a live pointer is not enough: the
    // view must still show this very widget at the remembered index.
    if (editor_.isNull() || !editing_.isValid() || indexWidget(editing_) != editor_.data()) return nullptr;
    return itemFromIndex(editing_);
  }
  QWidget* Editor() const { return EditingItem() != nullptr ? editor_.data() : nullptr; }

 protected:
  // Remembers the editor the view has just opened. When the base class starts no editing, an
  // editor recorded before stays as it is.
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
    if (!QTreeWidget::edit(index, trigger, event)) return false;
    if (QWidget* editor = indexWidget(index)) {
      editor_ = editor;
      editing_ = index;
      // Installed after the delegate's filter, so it sees the keys first.
      editor->installEventFilter(this);
    }
    return true;
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    // The filter remains on earlier editors until they are deleted; keys sent to those are not
    // handled here.
    if (e->type() == QEvent::KeyPress && !editor_.isNull() && watched == editor_.data()) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The text goes in once the key has been delivered: the rename's
        // handler may open a window, whose loop may free the editor.
        QMetaObject::invokeMethod(this, [this, editor = editor_] { CommitEditor(editor); }, Qt::QueuedConnection);
        return true;
      }
      // Closed without commitData, so the item keeps its text and no rename is reported.
      if (key == Qt::Key_Escape) {
        closeEditor(editor_.data(), QAbstractItemDelegate::RevertModelCache);
        return true;
      }
    }
    return QTreeWidget::eventFilter(watched, e);
  }

  // Dragging is enabled for the widget from the start; whether a drag begins is decided here, by
  // OnDragDrop being set.
  void startDrag(Qt::DropActions actions) override {
    if (owner_.OnDragDrop) QTreeWidget::startDrag(actions);
  }
  // Accepts only drags that began in this same tree.
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (e->source() == this) e->acceptProposedAction();
    else e->ignore();
  }
  // The answer starts as a refusal, so without OnDragOver no node can be a target, nor can empty
  // space or the dragged node itself.
  void dragMoveEvent(QDragMoveEvent* e) override {
    TTreeNode* target = NodeOf(itemAt(e->position().toPoint()));
    TTreeNode* dragged = NodeOf(currentItem());
    bool accept = false;
    if (e->source() == this && target != nullptr && dragged != nullptr && target != dragged &&
        owner_.OnDragOver)
      GuardCall([&] { owner_.OnDragOver(owner_, dragged, target, accept); });
    if (accept) e->acceptProposedAction();
    else e->ignore();
  }
  // After a drag that ends as a move, Qt's view removes the dragged items itself. Reporting
  // IgnoreAction prevents that, which matters because the items belong to the nodes.
  void dropEvent(QDropEvent* e) override {
    TTreeNode* target = NodeOf(itemAt(e->position().toPoint()));
    TTreeNode* dragged = NodeOf(currentItem());
    // The widget moves nothing by itself.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    // UserDrop checks both nodes and asks OnDragOver once more before it calls OnDragDrop.
    if (e->source() == this) owner_.UserDrop(dragged, target);
  }

 private:
  void CommitEditor(const QPointer<QWidget>& editor) {
    // This runs from the queue, some time after Enter: the editor may have been closed, deleted or
    // replaced by another since, and then there is nothing to commit.
    if (editor.isNull() || editor != editor_ || EditingItem() == nullptr) return;
    // Writes the text into the item, whose itemChanged signal then runs the rename handling set up
    // by the view.
    commitData(editor.data());
    // The rename may have moved the node among its siblings (a sort) or
    // shown a message: either has closed the editor already.
    if (!editor.isNull() && editor == editor_ && EditingItem() != nullptr)
      closeEditor(editor.data(), QAbstractItemDelegate::NoHint);
    else
      setFocus();
  }

  TTreeView& owner_;
  // Becomes null by itself when Qt deletes the editor.
  QPointer<QWidget> editor_;
  // Follows the item when rows are inserted or removed around it, and becomes invalid when the
  // item itself is taken out, as ReorderItems does.
  QPersistentModelIndex editing_;
};

}  // namespace

TTreeView::TTreeView() {
  auto* tree = new TDragTree(*this);
  tree->setDragEnabled(true);
  tree->setAcceptDrops(true);
  tree->setDropIndicatorShown(false);
  tree->setDragDropMode(QAbstractItemView::DragDrop);
  tree->setDefaultDropAction(Qt::MoveAction);
  // The size of the state marks StateIcon draws; SetImages and SetShowStateImages change it to fit
  // what is shown.
  tree->setIconSize(QSize(8, 16));
  tree->viewport()->setMouseTracking(true);
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  // These triggers work only on items that ApplyFlags marked editable.
  tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  AttachWidget(*this, tree);
  // The current item has already changed here. When OnChanging refuses, the previous item is made
  // current again under syncing_ and OnChange does not run. Both handlers get nullptr when nothing
  // is current any more.
  QObject::connect(tree, &QTreeWidget::currentItemChanged,
                   [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                     if (syncing_) return;
                     TTreeNode* node = NodeOf(current);
                     bool allow = true;
                     if (OnChanging) GuardCall([&] { OnChanging(*this, node, allow); });
                     if (!allow) {
                       syncing_ = true;
                       As<QTreeWidget>(*this)->setCurrentItem(previous);
                       syncing_ = false;
                       return;
                     }
                     if (OnChange) GuardCall([&] { OnChange(*this, node); });
                   });
  // Asks the handler whether a node may expand (collapse); a refusal puts the
  // node back as it was.
  auto askBeforeToggle = [this](const auto& handler, bool wasExpanded) {
    // The handler is held by reference to the view's own member, so one assigned after
    // construction is the one that runs; a copy would stay empty.
    return [this, &handler, wasExpanded](QTreeWidgetItem* item) {
      if (syncing_) return;
      bool allow = true;
      TTreeNode* node = NodeOf(item);
      if (handler) GuardCall([&] { handler(*this, node, allow); });
      if (allow) {
        // Brings the node in line with the widget: on itemExpanded wasExpanded is false, so the
        // node becomes expanded.
        if (node != nullptr) node->expanded_ = !wasExpanded;
        return;
      }
      syncing_ = true;
      item->setExpanded(wasExpanded);
      syncing_ = false;
    };
  };
  QObject::connect(tree, &QTreeWidget::itemExpanded, askBeforeToggle(OnExpanding, false));
  QObject::connect(tree, &QTreeWidget::itemCollapsed, askBeforeToggle(OnCollapsing, true));
  QObject::connect(tree, &QTreeWidget::itemChanged, [this](QTreeWidgetItem* item, int) {
    // A window the handler opens (a message) takes the focus from the
    // editor, which then hands in its text once more: that second rename is
    // not one, and the text the handler leaves is put back below.
    if (syncing_ || inEdited_) return;
    // The item already has the typed text while the node still holds the old one, so OnEdited can
    // compare the two.
    TTreeNode* node = NodeOf(item);
    std::string text = FromQ(item->text(0));
    inEdited_ = true;
    GuardCall([&] {
      if (OnEdited) OnEdited(*this, node, text);
    });
    inEdited_ = false;
    // Stores the text as the handler left it in both node and item; without a handler that is the
    // typed text.
    node->SetText(text);
  });
  SetBounds(0, 0, 121, 97);
}

// Deletion is reported while the tree is still whole, then the nodes go. syncing_ stays raised to
// the end, so the widget's signals during this reach no handler.
TTreeView::~TTreeView() {
  syncing_ = true;
  for (auto& root : roots_) NotifyDeletion(*root);
  roots_.clear();
}

// Children are reported before their parent, and the nodes are still in place while the handler
// looks at them.
void TTreeView::NotifyDeletion(TTreeNode& node) {
  if (!OnDeletion) return;
  for (auto& child : node.children_) NotifyDeletion(*child);
  GuardCall([&] { OnDeletion(node); });
}

// A null parent stands for the top level throughout the view.
std::vector<std::unique_ptr<TTreeNode>>& TTreeView::Siblings(TTreeNode* parent) {
  return parent != nullptr ? parent->children_ : roots_;
}

// Item and node go in at the same index, which must lie between 0 and the number of siblings: this
// keeps widget and node list in step. Text, address and flags are set before the item joins the
// widget, so that is not reported as a rename.
TTreeNode* TTreeView::Make(TTreeNode* parent, int index, std::string text, void* data) {
  std::unique_ptr<TTreeNode> node(new TTreeNode(this, parent, std::move(text), data));
  auto* item = new QTreeWidgetItem;  // owned by the node
  item->setText(0, ToQ(node->text_));
  item->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(node.get())));
  node->impl_->item = item;
  ApplyFlags(*node);
  syncing_ = true;
  if (parent != nullptr) {
    parent->impl_->item->insertChild(index, item);
    // A node marked expanded before it had children opens with the first.
    if (parent->expanded_) parent->impl_->item->setExpanded(true);
  } else {
    As<QTreeWidget>(*this)->insertTopLevelItem(index, item);
  }
  syncing_ = false;
  auto& siblings = Siblings(parent);
  TTreeNode* raw = node.get();
  siblings.insert(siblings.begin() + index, std::move(node));
  return raw;
}

// The sibling only names the parent: the new node goes to the end of that list, not next to the
// sibling.
TTreeNode* TTreeView::Add(TTreeNode* sibling, std::string text, void* data) {
  TTreeNode* parent = sibling != nullptr ? sibling->parent_ : nullptr;
  return Make(parent, static_cast<int>(Siblings(parent).size()), std::move(text), data);
}

TTreeNode* TTreeView::AddChild(TTreeNode* parent, std::string text, void* data) {
  return Make(parent, static_cast<int>(Siblings(parent).size()), std::move(text), data);
}

TTreeNode* TTreeView::AddChildFirst(TTreeNode* parent, std::string text, void* data) {
  return Make(parent, 0, std::move(text), data);
}

// The new node takes the place of the given one: before a node at index 2 it gets 2, and that node
// becomes 3. Without a node it goes to the end of the roots.
TTreeNode* TTreeView::Insert(TTreeNode* node, std::string text, void* data) {
  if (node == nullptr) return Add(nullptr, std::move(text), data);
  return Make(node->parent_, node->Index(), std::move(text), data);
}

// Works in a fixed order: clear the selection, report the deletion, take the node out of its list,
// free it. syncing_ covers all of it, so losing the selection is not passed on to OnChange.
void TTreeView::Remove(TTreeNode* node) {
  auto& siblings = Siblings(node->parent_);
  auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& n) { return n.get() == node; });
  if (it == siblings.end()) return;
  TTreeNode* selected = Selected();
  bool selectionGoes = false;
  // The selection is lost when the selected node is the doomed one or lies anywhere below it.
  for (TTreeNode* s = selected; s != nullptr; s = s->parent_)
    if (s == node) selectionGoes = true;
  syncing_ = true;
  if (selectionGoes) As<QTreeWidget>(*this)->setCurrentItem(nullptr);
  NotifyDeletion(*node);
  std::unique_ptr<TTreeNode> doomed = std::move(*it);
  siblings.erase(it);
  doomed.reset();
  syncing_ = false;
}

// Deleting nullptr does nothing; a node of another view throws before anything is changed.
void TTreeView::Delete(TTreeNode* node) {
  if (node == nullptr) return;
  if (&node->TreeView() != this) throw std::logic_error("Węzeł nie należy do tego drzewa");
  Remove(node);
}

// The current item is cleared first, so that Qt does not move the selection from one node to the
// next while they are freed; neither OnChanging nor OnChange runs.
void TTreeView::Clear() {
  syncing_ = true;
  As<QTreeWidget>(*this)->setCurrentItem(nullptr);
  for (auto& root : roots_) NotifyDeletion(*root);
  roots_.clear();
  syncing_ = false;
}

// Walks the whole tree, and each step searches the sibling list: 1000 childless roots take about
// half a million comparisons. Keep the result rather than call it in a loop condition.
int TTreeView::Count() const {
  int count = 0;
  for (TTreeNode* n = GetFirstNode(); n != nullptr; n = n->GetNext()) ++count;
  return count;
}

// Counts in the order of GetNext: with root A holding B, then root C, index 1 is B and 2 is C. A
// negative index matches no node and throws after a full walk.
TTreeNode* TTreeView::Items(int i) const {
  int index = 0;
  for (TTreeNode* n = GetFirstNode(); n != nullptr; n = n->GetNext(), ++index)
    if (index == i) return n;
  throw std::out_of_range("Indeks węzła poza zakresem (" + std::to_string(i) + ")");
}

TTreeNode* TTreeView::Selected() const { return NodeOf(As<QTreeWidget>(*this)->currentItem()); }

void TTreeView::SetSelected(TTreeNode* node) {
  RunFromCode([&] { As<QTreeWidget>(*this)->setCurrentItem(node != nullptr ? node->impl_->item : nullptr); });
}

void TTreeView::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  for (TTreeNode* n = GetFirstNode(); n != nullptr; n = n->GetNext()) ApplyFlags(*n);
}

void TTreeView::ApplyFlags(TTreeNode& node) {
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
  // Both the tree and the node must allow editing.
  if (!readOnly_ && !node.readOnly_) flags |= Qt::ItemIsEditable;
  // Changing the flags is reported as a change of the item: not a rename.
  const bool wasSyncing = syncing_;
  // The earlier value is put back afterwards, not false, so a caller that already holds the flag
  // keeps it.
  syncing_ = true;
  node.impl_->item->setFlags(flags);
  syncing_ = wasSyncing;
}

// Renames as the editor does: OnEdited may change the text before it is stored. SetText works
// under syncing_, so the item's signal does not ask the handler again.
bool TTreeView::UserEdit(TTreeNode* node, std::string text) {
  if (readOnly_ || node == nullptr || node->readOnly_) return false;
  if (OnEdited) OnEdited(*this, node, text);
  node->SetText(std::move(text));
  return true;
}

// The ancestors are opened first, since an editor needs a visible item. OnExpanding may refuse
// that, and editItem reports nothing, so the result comes from asking which node is really being
// edited.
bool TTreeNode::EditText() {
  if (view_->readOnly_ || readOnly_) return false;
  for (TTreeNode* p = parent_; p != nullptr; p = p->parent_) p->Expand();
  auto* tree = As<QTreeWidget>(*view_);
  tree->scrollToItem(impl_->item);
  tree->editItem(impl_->item, 0);
  return view_->EditingNode() == this;
}

TTreeNode* TTreeView::EditingNode() const {
  // The cast holds because the constructor attaches a TDragTree and nothing else.
  return NodeOf(static_cast<TDragTree*>(As<QTreeWidget>(*this))->EditingItem());
}

void TTreeView::SendEditorText(std::string_view utf8) {
  // Sends whole code points, not UTF-16 halves. The editor is looked up for each one, as a
  // character may have closed it; the rest of the text is then dropped.
  for (char32_t ch : ToQ(utf8).toUcs4())
    if (QWidget* editor = static_cast<TDragTree*>(As<QTreeWidget>(*this))->Editor()) SendCharTo(editor, ch);
}

// Sends the key down, lets the queued commit run, and sends the key up only if the same editor is
// still open.
void TTreeView::SendEditorKey(std::uint16_t vk, TShiftState shift) {
  QWidget* editor = static_cast<TDragTree*>(As<QTreeWidget>(*this))->Editor();
  if (editor == nullptr) return;
  SendVkTo(editor, vk, shift, true);
  // Enter hands the text in from the queue, as the message loop would next.
  QCoreApplication::sendPostedEvents(As<QTreeWidget>(*this), QEvent::MetaCall);
  // Enter and Esc close the editor as they go down.
  if (QWidget* still = static_cast<TDragTree*>(As<QTreeWidget>(*this))->Editor(); still == editor)
    SendVkTo(editor, vk, shift, false);
}

}  // namespace platform

namespace platform {

// Sorts one level only, the roots when parent is null. A negative result puts the first node
// ahead, and nodes that compare equal keep their order. The comparison must be consistent, as
// std::stable_sort requires.
void TTreeView::SortChildren(TTreeNode* parent,
                             const std::function<int(TTreeNode&, TTreeNode&)>& compare) {
  auto& siblings = Siblings(parent);
  if (siblings.size() < 2 || !compare) return;
  std::stable_sort(siblings.begin(), siblings.end(),
                   [&](const auto& a, const auto& b) { return compare(*a, *b) < 0; });
  ReorderItems(parent);
}

// Call it after the node list of parent has been rearranged: the list is the model and the widget
// is rebuilt from it.
void TTreeView::ReorderItems(TTreeNode* parent) {
  auto& siblings = Siblings(parent);
  // The widget's items follow the new order; taking an item out forgets the
  // expansion of it and of its descendants, so that is put back.
  auto* tree = As<QTreeWidget>(*this);
  std::vector<std::pair<QTreeWidgetItem*, bool>> expanded;
  std::function<void(const TTreeNode&)> remember = [&](const TTreeNode& n) {
    // The node's own flag is kept, for the whole subtree, since the widget loses its state at
    // every depth.
    expanded.emplace_back(n.impl_->item, n.expanded_);
    for (const auto& c : n.children_) remember(*c);
  };
  for (const auto& n : siblings) remember(*n);
  QTreeWidgetItem* current = tree->currentItem();
  syncing_ = true;
  // Taking an item out does not free it, so the nodes' pointers remain good while the items are
  // outside the widget.
  for (const auto& n : siblings) {
    QTreeWidgetItem* item = n->impl_->item;
    if (parent != nullptr) parent->impl_->item->removeChild(item);
    else tree->takeTopLevelItem(tree->indexOfTopLevelItem(item));
  }
  for (const auto& n : siblings) {
    if (parent != nullptr) parent->impl_->item->addChild(n->impl_->item);
    else tree->addTopLevelItem(n->impl_->item);
  }
  // Has to wait until the items are back, because expansion is kept by the view and setting it on
  // a detached item does nothing.
  for (const auto& [item, open] : expanded) item->setExpanded(open);
  // Taking items out may have made another one current; the selection returns without OnChange, as
  // nothing changed for the user.
  if (current != nullptr) tree->setCurrentItem(current);
  syncing_ = false;
}

// The index is the node's final place: moving A to 2 in A, B, C, D first leaves B, C, D and then
// gives B, C, A, D.
void TTreeView::MoveNode(TTreeNode* node, int index) {
  if (node == nullptr) return;
  if (&node->TreeView() != this) throw std::logic_error("Węzeł nie należy do tego drzewa");
  auto& siblings = Siblings(node->parent_);
  const int from = node->Index();
  // With four siblings, 9 becomes 3 and -1 becomes 0. The node is among them, so the upper bound
  // is at least 0.
  index = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
  if (from == index) return;
  std::unique_ptr<TTreeNode> moved = std::move(siblings[static_cast<size_t>(from)]);
  siblings.erase(siblings.begin() + from);
  siblings.insert(siblings.begin() + index, std::move(moved));
  ReorderItems(node->parent_);
}

int TTreeView::Indent() const { return As<QTreeWidget>(*this)->indentation(); }
void TTreeView::SetIndent(int pixels) { As<QTreeWidget>(*this)->setIndentation(std::max(0, pixels)); }

namespace {

// The state mark of index 1 to 8 (8 by 16 pixels); none for the others.
QIcon StateIcon(int index) {
  if (index < 1 || index > 8) return {};
  // Shared by all trees and filled on first use; slot 0 stays unused so that the index needs no
  // shift.
  static std::array<QIcon, 9> icons;
  QIcon& icon = icons[static_cast<size_t>(index)];
  if (!icon.isNull()) return icon;
  // The bits of index - 1 choose the parts: index 4 gives 3, the red bar and the tick; index 8
  // gives 7, all three. Index 1 gives 0, an icon that is there but fully transparent.
  const int state = index - 1;
  QPixmap pixmap(8, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  if (state & 2) p.fillRect(0, 1, 2, 14, QColor(200, 0, 0));
  if (state & 1) {
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(QPointF(2.5, 8.5), QPointF(4.0, 11.5));
    p.drawLine(QPointF(4.0, 11.5), QPointF(7.5, 4.5));
  }
  if (state & 4) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 220));
    p.drawEllipse(QRectF(4.0, 0.5, 3.5, 3.5));
  }
  p.end();
  icon = QIcon(pixmap);
  return icon;
}

// The size of a node's icon: the state mark's 8 pixels and, with node
// images, a gap of 2 and the list's image.
QSize TreeIconSize(bool states, const TImageList* images) {
  // With state marks and a 16 by 16 list the size is 8 + 2 + 16 = 26 by 16; without the marks it
  // is 16 by 16.
  int width = states ? 8 : 0;
  int height = states ? 16 : 0;
  if (images != nullptr) {
    width += (states ? 2 : 0) + images->Width();
    height = std::max(height, images->Height());
  }
  return {width, height};
}

}  // namespace

namespace {
// When the cache reaches this size it is emptied whole. Nodes keep showing their icons, since a
// QIcon in an item shares the picture and does not need the cache.
constexpr std::size_t kMaxCachedIcons = 256;
}  // namespace

struct TTreeView::TIconCache {
  // Keyed by the state index, the image index and the image's content key
  // (an image replaced in the list gets a new one).
  using TKey = std::tuple<int, int, qint64>;
  std::map<TKey, QIcon> Icons;
};

// Without an image list the icon is the bare state mark; with one it is a combined picture, drawn
// once and shared by nodes with the same key. syncing_ is held because setting an icon is reported
// as a change of the item.
void TTreeView::UpdateStateImage(TTreeNode& node) {
  syncing_ = true;
  QIcon icon;
  if (images_ == nullptr) {
    if (showStateImages_) icon = StateIcon(node.stateIndex_);
  } else {
    const auto* image = static_cast<const QImage*>(images_->NativeImage(node.imageIndex_));
    if (!icons_) icons_ = std::make_unique<TIconCache>();
    // Nodes without an image share -1 and 0, and hidden state marks count as 0, so nodes that look
    // alike find the same picture.
    const TIconCache::TKey key{showStateImages_ ? node.stateIndex_ : 0, image != nullptr ? node.imageIndex_ : -1,
                               image != nullptr ? image->cacheKey() : 0};
    auto found = icons_->Icons.find(key);
    if (found == icons_->Icons.end()) {
      // Pictures of images replaced since are never asked for again.
      if (icons_->Icons.size() >= kMaxCachedIcons) icons_->Icons.clear();
      // The state mark and the node image side by side in one picture.
      const QSize size = TreeIconSize(showStateImages_, images_);
      QPixmap pixmap(size);
      pixmap.fill(Qt::transparent);
      QPainter p(&pixmap);
      int x = 0;
      if (showStateImages_) {
        const QIcon state = StateIcon(node.stateIndex_);
        if (!state.isNull()) p.drawPixmap(0, (size.height() - 16) / 2, state.pixmap(8, 16));
        // The mark's 8 pixels and the gap of 2, as in TreeIconSize; the two must change together.
        // The space is kept when a node has no mark, so the images stay in one column.
        x = 10;
      }
      if (image != nullptr) p.drawImage(x, (size.height() - image->height()) / 2, *image);
      p.end();
      found = icons_->Icons.emplace(key, QIcon(pixmap)).first;
    }
    icon = found->second;
  }
  node.impl_->item->setIcon(0, icon);
  syncing_ = false;
}

void TTreeView::SetShowStateImages(bool show) {
  if (showStateImages_ == show) return;
  showStateImages_ = show;
  // The cache must go: a node with state index 0 has the same key with and without the marks, but
  // a picture of another width.
  icons_.reset();
  As<QTreeWidget>(*this)->setIconSize(TreeIconSize(showStateImages_, images_));
  for (TTreeNode* n = GetFirstNode(); n != nullptr; n = n->GetNext()) UpdateStateImage(*n);
}

// The list is not owned and is read again at later updates, so it must live until another list or
// nullptr is set here.
void TTreeView::SetImages(const TImageList* list) {
  if (images_ == list) return;
  images_ = list;
  icons_.reset();
  As<QTreeWidget>(*this)->setIconSize(TreeIconSize(showStateImages_, images_));
  for (TTreeNode* n = GetFirstNode(); n != nullptr; n = n->GetNext()) UpdateStateImage(*n);
}

// Calls nest: only the outermost pair turns the widget's updates off and on again.
void TTreeView::BeginUpdate() {
  if (updateCount_++ == 0) As<QTreeWidget>(*this)->setUpdatesEnabled(false);
}

void TTreeView::EndUpdate() {
  // An EndUpdate without its BeginUpdate is ignored, so the count cannot go below 0.
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0) As<QTreeWidget>(*this)->setUpdatesEnabled(true);
}

TTreeNode* TTreeView::GetNodeAt(int x, int y) const {
  return NodeOf(As<QTreeWidget>(*this)->itemAt(QPoint(x, y)));
}

// QRect's right and bottom are the last pixels inside, while the result's edges lie one past them:
// left 20 and width 50 give right() 69 and an edge of 70. A node hidden under a collapsed parent
// gives an empty rectangle.
TGdiRect TTreeView::NodeRect(const TTreeNode* node) const {
  if (node == nullptr) return {};
  QRect r = As<QTreeWidget>(*this)->visualItemRect(node->impl_->item);
  if (r.isEmpty()) return {};
  return TGdiRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

// Asks OnDragOver itself, so a drop is refused when that handler is not set. True says that
// OnDragDrop was called; moving the node is up to that handler.
bool TTreeView::UserDrop(TTreeNode* dragged, TTreeNode* target) {
  if (dragged == nullptr || target == nullptr || dragged == target || !OnDragDrop) return false;
  bool accept = false;
  if (OnDragOver) GuardCall([&] { OnDragOver(*this, dragged, target, accept); });
  if (!accept) return false;
  GuardCall([&] { OnDragDrop(*this, dragged, target); });
  return true;
}

}  // namespace platform
