// The string grid and the tree view.
//
// TStringGrid: a grid of texts with fixed (header) rows and columns at the
// top and left; cells are addressed (column, row) from 0, fixed ones
// included; each row may carry a pointer of the program (not owned). TTreeView: a tree of nodes, each with a text and an attached
// pointer (not owned); the view owns its nodes, a node its children.
//
// GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/controls/controls.h"
#include "platform/paint/gdi.h"

namespace platform {

class TImageList;

// Grid options (bits).
inline constexpr unsigned goEditing = 0x01;
inline constexpr unsigned goRowSelect = 0x02;
inline constexpr unsigned goColSizing = 0x04;
inline constexpr unsigned goTabs = 0x08;

// The grey of fixed cells.
inline constexpr TColor kGridFixedColor = 0xF0F0F0;

class TBitmap;

// How one cell is drawn: the grid fills it in (TStringGrid::GetCellLook)
// just before the cell is painted. The text is written at (2, 2) inside the
// cell, clipped to it; right-aligned text ends 3 pixels before the right
// edge, centred text is centred.
struct TGridCellLook {
  enum TAlign { Left, Right, Center };
  std::string Text;
  TAlign Alignment = Left;
  bool HasFont = false;
  TFont Font;
  // The cell's colour, its text in Font.Color (or the window's text colour);
  // without one the window's colour, or for the current cell the
  // selection's colours.
  bool HasBrush = false;
  TColor Brush = clWhite;
  // The background picture shows through (no colour is filled; the current
  // cell shows it inverted).
  bool Transparent = false;  // A picture drawn over the cell's colour from its top left corner,
  // clipped to the cell, before the text (the style samples of the hatched
  // areas' grids); null: none. Not owned: it must outlive the painting.
  const TBitmap* Picture = nullptr;
};

class TStringGrid : public TWinControl {
 public:
  TStringGrid();

  int ColCount() const;
  void SetColCount(int count);
  int RowCount() const;
  void SetRowCount(int count);
  int FixedCols() const { return fixedCols_; }
  void SetFixedCols(int count);
  int FixedRows() const { return fixedRows_; }
  void SetFixedRows(int count);

  // Throw std::out_of_range for a cell outside the grid.
  std::string Cells(int col, int row) const;
  void SetCells(int col, int row, std::string_view text);
  std::vector<std::string> Cols(int col) const;
  std::vector<std::string> Rows(int row) const;
  // An object of the program carried by a row (not owned; null until set).
  // Rows added later carry none; rows cut off by SetRowCount drop theirs.
  // Throw std::out_of_range for a row outside the grid.
  void* RowObject(int row) const;
  void SetRowObject(int row, void* object);

  int ColWidths(int col) const;
  void SetColWidths(int col, int width);
  int RowHeights(int row) const;
  void SetRowHeights(int row, int height);
  int DefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(int width);
  int DefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultRowHeight(int height);

  unsigned Options() const { return options_; }
  void SetOptions(unsigned options);

  // The current cell.
  int Col() const;
  int Row() const;
  void SetCol(int col) { SelectCell(col, Row()); }
  void SetRow(int row) { SelectCell(Col(), row); }

  // Asked before the current cell changes; canSelect false keeps the old one.
  std::function<void(TComponent& sender, int col, int row, bool& canSelect)> OnSelectCell;
  // The user changed a cell's text.
  std::function<void(TComponent& sender, int col, int row, const std::string& value)> OnSetEditText;

  // The look of a cell as it will be drawn (GetCellLook's answer).
  TGridCellLook CellLook(int col, int row);
  // A picture tiled from the top-left corner of the cell area behind the
  // cells that let it through and the empty area beyond the last column and
  // row; a selected cell shows it inverted. Copied; null removes it.
  void SetBackgroundPicture(const TBitmap* picture);
  bool HasBackgroundPicture() const { return hasPicture_; }
  // Moves the column at from to index to; ColumnMoved does the work.
  void MoveColumn(int from, int to);

  // What a user's click on a cell does (fixed cells cannot be selected).
  void UserSelectCell(int col, int row);
  // What a user's edit of a cell does (with goEditing; a fixed cell or a
  // grid without it is left as it was and false is returned).
  bool UserEditCell(int col, int row, std::string_view text);

 protected:
  // Fills in how a cell is drawn; the base shows the cell's text, left
  // aligned, fixed cells grey.
  virtual void GetCellLook(int col, int row, bool selected, bool focused, TGridCellLook& look);
  // Moves the cells and the width of the column at from to index to; the
  // columns between shift by one.
  virtual void ColumnMoved(int from, int to);

 private:
  friend class TGridCellPainter;
  void Check(int col, int row) const;
  void SelectCell(int col, int row);
  void StyleCells();

  int fixedCols_ = 1;
  int fixedRows_ = 1;
  int defaultColWidth_ = 64;
  int defaultRowHeight_ = 24;
  unsigned options_ = 0;
  bool syncing_ = false;
  int lastCol_ = -1;
  int lastRow_ = -1;
  bool hasPicture_ = false;
  std::vector<void*> rowObjects_;
};

class TTreeView;
struct TTreeNodeImpl;

class TTreeNode {
 public:
  ~TTreeNode();
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;

  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  void* Data() const { return data_; }
  void SetData(void* data) { data_ = data; }
  // The node's image in the view's image list (SetImages); -1 none.
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index);
  int SelectedIndex() const { return selectedIndex_; }
  void SetSelectedIndex(int index) { selectedIndex_ = index; }
  // The state image of the node (0 none; the owner of the tree chooses what
  // the numbers mean, e.g. ticked, active and modified marks). Kept by the
  // node whether the tree is shown or not.
  int StateIndex() const { return stateIndex_; }
  void SetStateIndex(int index);
  // The colour of the node's picture (its state mark and list image side
  // by side) at x, y; none where it is transparent or outside it.
  std::optional<TColor> PictureColorAt(int x, int y) const;

  TTreeView& TreeView() const { return *view_; }
  TTreeNode* Parent() const { return parent_; }
  int Count() const { return static_cast<int>(children_.size()); }
  TTreeNode* Item(int i) const { return children_.at(static_cast<size_t>(i)).get(); }
  // Position among its siblings; depth (0 for a top-level node).
  int Index() const;
  int Level() const;
  TTreeNode* GetFirstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
  TTreeNode* GetNextSibling() const;
  TTreeNode* GetPrevSibling() const;
  // The next node in depth-first order, or nullptr.
  TTreeNode* GetNext() const;

  // Shows the expand button even without children (children added later,
  // on expanding).
  bool HasChildren() const;
  void SetHasChildren(bool has);
  // The expanded state is kept by the node, so it holds whether the tree is
  // shown or not and whether the node has children yet.
  bool Expanded() const { return expanded_; }
  void Expand(bool recurse = false);
  void Collapse(bool recurse = false);
  bool Selected() const;

  // The node's own permission to have its text edited in place: a node
  // marked read-only keeps its text even in a view that allows editing.
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  // Starts editing the node's text in place, as F2 does on it (its parents
  // are expanded first); false when the view or the node is read-only.
  // Enter ends the editing with the typed text (OnEdited), Esc drops it;
  // neither reaches the form's buttons.
  bool EditText();

  // Frees the node and its children.
  void Delete();
  void DeleteChildren();

 private:
  friend class TTreeView;
  TTreeNode(TTreeView* view, TTreeNode* parent, std::string text, void* data);

  TTreeView* view_;
  TTreeNode* parent_;
  std::string text_;
  void* data_;
  int imageIndex_ = -1;
  int selectedIndex_ = -1;
  int stateIndex_ = 0;
  bool readOnly_ = false;
  bool hasChildren_ = false;
  bool expanded_ = false;
  std::vector<std::unique_ptr<TTreeNode>> children_;
  std::unique_ptr<TTreeNodeImpl> impl_;
};

class TTreeView : public TWinControl {
 public:
  TTreeView();
  ~TTreeView() override;

  // A new last sibling of sibling (a top-level node when it is nullptr).
  TTreeNode* Add(TTreeNode* sibling, std::string text, void* data = nullptr);
  // A new last / first child of parent (top level for nullptr).
  TTreeNode* AddChild(TTreeNode* parent, std::string text, void* data = nullptr);
  TTreeNode* AddChildFirst(TTreeNode* parent, std::string text, void* data = nullptr);
  // A new node just before node, among its siblings.
  TTreeNode* Insert(TTreeNode* node, std::string text, void* data = nullptr);
  void Delete(TTreeNode* node);
  void Clear();

  // Every node in depth-first order.
  int Count() const;
  TTreeNode* Items(int i) const;
  int TopCount() const { return static_cast<int>(roots_.size()); }
  TTreeNode* TopItems(int i) const { return roots_.at(static_cast<size_t>(i)).get(); }
  TTreeNode* GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front().get(); }

  TTreeNode* Selected() const;
  // Selects as a user's click does: OnChanging (may refuse), OnChange.
  void SetSelected(TTreeNode* node);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);

  std::function<void(TComponent& sender, TTreeNode* node)> OnChange;
  std::function<void(TComponent& sender, TTreeNode* node, bool& allowChange)> OnChanging;
  std::function<void(TComponent& sender, TTreeNode* node, bool& allowExpansion)> OnExpanding;
  std::function<void(TComponent& sender, TTreeNode* node, bool& allowCollapse)> OnCollapsing;
  // The user renamed node; the handler may change the text.
  std::function<void(TComponent& sender, TTreeNode* node, std::string& text)> OnEdited;

  // What a user's rename of node does (not in a read-only view, nor of a
  // read-only node).
  bool UserEdit(TTreeNode* node, std::string text);
  // The node whose text is being edited in place now, or nullptr.
  TTreeNode* EditingNode() const;
  // Test driving: real key events into the open editor of a node's text
  // (nothing when none is open).
  void SendEditorText(std::string_view utf8);
  void SendEditorKey(std::uint16_t vk, TShiftState shift = 0);
  // Called for every node about to be freed (by Delete, DeleteChildren,
  // Clear or the view's own end), children before their parent, so the
  // owner of the nodes' data can free it. The handler must not change the
  // tree.
  std::function<void(TTreeNode& node)> OnDeletion;

  // Reorders the children of parent (the top level for nullptr) by compare
  // (<0: the first node goes first), keeping the order of equal nodes; the
  // nodes keep their children, expansion and selection.
  void SortChildren(TTreeNode* parent, const std::function<int(TTreeNode&, TTreeNode&)>& compare);
  // Moves node to position index among its siblings (held to the last
  // one); it keeps its children, their expansion and the selection.
  void MoveNode(TTreeNode* node, int index);

  // Pixels each level is indented by.
  int Indent() const;
  void SetIndent(int pixels);

  // State images: a mark of 8 pixels beside each node's text for state
  // index 1 to 8, read as index - 1 = bit 0 ticked (a check mark), bit 1
  // active (a red bar), bit 2 changed (a blue dot); index 0 shows none.
  bool ShowStateImages() const { return showStateImages_; }
  void SetShowStateImages(bool show);
  // Node images: each node shows image ImageIndex of list after its state
  // image (none for an index the list does not hold). Not owned: the list
  // must outlive the view or be taken back with nullptr.
  void SetImages(const TImageList* list);
  const TImageList* Images() const { return images_; }

  // Painting is held from the first BeginUpdate to the last EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return updateCount_ > 0; }
  class TUpdateLock {
   public:
    explicit TUpdateLock(TTreeView& tree) : tree_(tree) { tree_.BeginUpdate(); }
    ~TUpdateLock() { tree_.EndUpdate(); }
    TUpdateLock(const TUpdateLock&) = delete;
    TUpdateLock& operator=(const TUpdateLock&) = delete;

   private:
    TTreeView& tree_;
  };

  // The node at (x, y) of the tree's client area (the mouse events'
  // coordinates), or nullptr.
  TTreeNode* GetNodeAt(int x, int y) const;
  // Where the node's row lies in the client area (empty when not shown).
  TGdiRect NodeRect(const TTreeNode* node) const;

  // Dragging a node onto a node with the left button: OnDragOver says
  // whether target takes dragged (the drop is refused otherwise), OnDragDrop
  // then does the move. Without OnDragDrop nothing can be dragged.
  std::function<void(TComponent& sender, TTreeNode* dragged, TTreeNode* target, bool& accept)> OnDragOver;
  std::function<void(TComponent& sender, TTreeNode* dragged, TTreeNode* target)> OnDragDrop;
  // What a user's drop of dragged on target does; false when refused.
  bool UserDrop(TTreeNode* dragged, TTreeNode* target);

 private:
  friend class TTreeNode;
  // Puts the widget's items of parent's children back in the order of the
  // nodes, keeping expansion and the current item.
  void ReorderItems(TTreeNode* parent);
  void UpdateStateImage(TTreeNode& node);
  // The item flags of node as the view's and the node's permissions say.
  void ApplyFlags(TTreeNode& node);
  TTreeNode* Make(TTreeNode* parent, int index, std::string text, void* data);
  std::vector<std::unique_ptr<TTreeNode>>& Siblings(TTreeNode* parent);
  void Remove(TTreeNode* node);
  // OnDeletion for node's subtree, children first.
  void NotifyDeletion(TTreeNode& node);

  std::vector<std::unique_ptr<TTreeNode>> roots_;
  bool readOnly_ = false;
  bool syncing_ = false;
  bool inEdited_ = false;  // OnEdited runs for an in-place rename
  bool showStateImages_ = true;
  const TImageList* images_ = nullptr;
  int updateCount_ = 0;
  // The pictures of state mark and node image side by side, each made once
  // for its pair (and the image's content): a tree of ten thousand nodes has
  // a handful of them. Emptied when the list or the state marks' switch
  // changes.
  struct TIconCache;
  std::unique_ptr<TIconCache> icons_;
};

}  // namespace platform
