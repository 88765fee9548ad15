/*
 * Edits a menu file in a window with a live preview. The constructor loads the file into menu_,
 * whose main popups become buttons of a test toolbar. A click on a button opens the popup's items
 * as a list window, and an item that links a submenu opens a further window beside it.
 * subMenuWindows_ holds this chain, the toolbar's popup in front and the deepest window at the
 * back; its state decides which tab shows and what the add, delete and icon commands act on. Edits
 * go to menu_ in memory, and OK checks the numbers, closes the windows, prepares the model and
 * writes the file.
 */
#include "layerui/menueditor.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "controls/toolbars/dock.h"
#include "controls/ownerdrawlist.h"
#include "controls/toolbars/toolbar.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/errors.h"
#include "layerui/menuicons.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/forms/dragframe.h"
#include "platform/gui/app/help.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/controls/stringgrid.h"
#include "platform/gui/desktop/syscolors.h"
#include "platform/gui/forms/toolwindow.h"
#include "platform/paint/gdiimage.h"
#include "ui/menuwriter.h"

using namespace platform;

namespace {

constexpr int kHelpContext = 7321;
// The window is designed at this many pixels per inch.
constexpr int kDesignPixelsPerInch = 120;
constexpr int kDesignWidth = 800;
constexpr int kDesignHeight = 520;
constexpr int kRowHeight = 18;
// The frame of a submenu window on each side.
constexpr int kWindowFrame = 2;
// The bytes run blue, green, red from the high end: blue 0xD7, green 0x78, red 0.
constexpr TColor kSelectedColour = 0xD77800;  // the selection's blue

// The font of the rows, for drawing and for measuring alike.
TFont RowFont() {
  TFont font;
  font.Name = "Arial";
  font.Height = -12;
  return font;
}

// The arrow drawn at items that open a submenu: a small black triangle
// pointing right on white (white is left out when drawn).
std::unique_ptr<TBitmap> MakeSubMenuImage() {
  auto image = std::make_unique<TBitmap>(8, 9);
  TCanvas& canvas = image->Canvas();
  canvas.FillRect(TGdiRect{0, 0, 8, 9}, TBrush{clWhite});
  // Each column is two pixels shorter than the one before: column 0 paints y 1 to 7 at x 2, column
  // 3 the single pixel y 4 at x 5, the tip.
  for (int column = 0; column < 4; ++column)
    for (int y = 1 + column; y <= 7 - column; ++y) canvas.SetPixel(2 + column, y, clBlack);
  return image;
}

// Makes one flat button at x and moves x past it, so a row is laid out by calling this in order
// with the same variable. The caller may add to x between calls to leave a wider gap.
TSpeedButton* TopButton(TForm& form, TPanel& panel, const char* name, const char* caption, const char* hint,
                        int& x) {
  auto* button = form.Create<TSpeedButton>(&panel, name);
  button->SetFlat(true);
  button->SetCaption(caption);
  button->SetHint(hint);
  button->SetShowHint(true);
  // About five and a half pixels a character with a margin.
  const auto characters = std::count_if(caption, caption + std::char_traits<char>::length(caption),
                                        [](char c) { return (c & 0xC0) != 0x80 && c != '&'; });
  // The count skips UTF-8 continuation bytes and the "&" that marks the access letter. "Usuń
  // prz&ycisk" has 15 bytes but counts 13: 12 + 13 * 11 / 2 gives a width of 83, and x then moves
  // on by 85.
  const int width = 12 + static_cast<int>(characters) * 11 / 2;
  button->SetBounds(x, 3, width, 25);
  x += width + 2;
  return button;
}

// Copies the strings in the order the list holds them; no sorting is done here, so the pick lists
// show the order FillStrings left.
std::vector<std::string> SortedNames(const TStrings& strings) {
  std::vector<std::string> names;
  for (int i = 0; i < strings.Count(); ++i) names.push_back(strings[i]);
  return names;
}

// Whether control is, or lies inside, a grid (whose in-place editor needs
// Enter and Escape).
bool InGrid(const TControl* control) {
  // The walk starts at the control itself and goes up through the parents, because a focused cell
  // editor is a child of its grid. A null control, when nothing has the focus, answers false.
  for (; control != nullptr; control = control->Parent())
    if (dynamic_cast<const TStringGrid*>(control) != nullptr) return true;
  return false;
}

// The container counts as inside itself, and a null control is inside nothing.
bool Inside(const TControl* control, const TControl& container) {
  for (; control != nullptr; control = control->Parent())
    if (control == &container) return true;
  return false;
}

}  // namespace

// The window refers to its popup without owning it; the popup belongs to the menu model and has to
// outlive the window. Dragging is on for the list from the start, since rows are reordered by
// dragging whatever state the toolbar's drag button is in.
TSubMenuWindow::TSubMenuWindow(TAVMenuPopup& popup) : Popup(&popup) {
  SetBorderStyle(TFormBorderStyle::None);
  SetFormStyle(TFormStyle::StayOnTop);
  Panel = Create<TPanel>(this, "Panel");
  Panel->SetAlign(TAlign::Client);
  Panel->SetBevelOuter(TBevelCut::Raised);
  List = Create<TOwnerDrawList>(Panel, "List");
  List->SetStyle(TListDrawStyle::Fixed);
  List->SetItemHeight(kRowHeight);
  List->SetColor(SystemColor(kSysColorWindow));
  List->SetDragAuto(true);
}

TAVMenuEditor::TAVMenuEditor(TComponent* /*owner*/, const std::string& menuFileName, const std::string& menuCaption,
                             bool visibility)
    : MenuFileName(menuFileName), MenuKind(visibility ? 1 : 2) {
  // 1. The window, scaled from its design.
  pixelsPerInch_ = ScreenPixelsPerInch();
  // The steps below depend on each other: the controls must exist before the pages and values are
  // put on them, and the model must be loaded before its values are shown or its buttons made.
  // MenuKind follows the visibility flag, 1 for a TVMenu and 2 for a TAMenu, and later picks the
  // definition page.
  SetName("AVMenuEditor");
  SetBorderStyle(TFormBorderStyle::Sizeable);
  SetPosition(TPosition::ScreenCenter);
  SetHelpContext(kHelpContext);
  // Multiplying before dividing keeps the integer result close: at 96 pixels per inch the window
  // is 800 * 96 / 120 = 640 by 520 * 96 / 120 = 416.
  SetBounds(0, 0, kDesignWidth * pixelsPerInch_ / kDesignPixelsPerInch,
            kDesignHeight * pixelsPerInch_ / kDesignPixelsPerInch);
  // 3. The captions.
  SetCaption("Edycja menu: " + menuFileName);
  BuildForm(menuCaption);
  // 2. The application's deactivation closes the submenu windows while any
  // is open (the watch does nothing otherwise).
  activationWatch_ = std::make_unique<TActivationWatch>([this](bool active) { ApplicationActivated(active); });
  // 5. The model.
  if (visibility)
    menu_ = std::make_unique<TVMenu>();
  else
    menu_ = std::make_unique<TAMenu>();
  // A load error leaves by exception, so the caller gets no editor for a file that could not be
  // read.
  menu_->LoadFromFile(menuFileName, true);
  if (menu_->ErrorCode != meNone) throw ETvError("Błąd w menu: " + MenuErrorText(*menu_));
  // 6. The definition pages.
  pages_ = std::make_unique<TMenuItemPages>(*this, *AActionSheet, *VActionSheet, MenuKind,
                                            static_cast<TMenuItemPagesHost&>(*this));
  // 7. The pick lists' names.
  {
    TStrings symbols;
    SymbolManager().FillStrings(symbols);
    symbolNames_ = SortedNames(symbols);
    TStrings lines;
    LineManager().FillStrings(lines);
    lineStyleNames_ = SortedNames(lines);
  }
  // 8. The menu's values.
  Margin->SetValue(menu_->Margin);
  HorizontalSize->SetValue(menu_->SizeH);
  VerticalSize->SetValue(menu_->SizeV);
  // A stored width of -1 stands for no fixed width: its box is left unchecked and the edit beside
  // it is disabled. The two click handlers are called directly so that the edits match the boxes
  // from the start.
  ApplyHorizontalSize->SetChecked(menu_->SizeH != -1);
  ApplyVerticalSize->SetChecked(menu_->SizeV != -1);
  ApplyHorizontalSizeClick();
  ApplyVerticalSizeClick();
  // 9. The pages and dialogs.
  ShowPageForSelection();
  SetupMenuIconOpenDialog(*OpenDialog, menu_->Folder);
  SetupMenuIconSaveDialog(*SaveDialog);
  // 10. The test buttons.
  CreateButtons();
}

TAVMenuEditor::~TAVMenuEditor() {
  // The order matters. The watch goes first, since its callback closes windows and updates the
  // tabs. Dropping alive_ turns the calls queued by CloseWindowsFrom into no-ops, as they test it
  // before touching the editor. The windows then go while the popups and items their rows point to
  // still exist.
  activationWatch_.reset();
  alive_.reset();
  subMenuWindows_.clear();
  closedWindows_.clear();
  // The test buttons and the definition pages' controls go with the form's
  // components; nothing may reach the model afterwards.
  pages_.reset();
  DestroyComponents();
}

// The "&" letters (the tabs take none): the top buttons' c y z w j s o l m
// are always live; the "Menu" tab adds a i g t, the "Podmenu" tab a d r u
// k, and the definition pages their own (n p i d r u e t), none of which
// meets a live one.
void TAVMenuEditor::BuildForm(const std::string& menuCaption) {
  TopPanel = Create<TPanel>(this, "TopPanel");
  TopPanel->SetAlign(TAlign::Top);
  TopPanel->SetHeight(31);
  TopPanel->SetBevelOuter(TBevelCut::None);
  int x = 2;
  AddBtn = TopButton(*this, *TopPanel, "AddBtn", "Dodaj przy&cisk", "Dodaj nowy przycisk ", x);
  DeleteBtn = TopButton(*this, *TopPanel, "DeleteBtn", "Usuń prz&ycisk", "Usuń wybrany przycisk z menu", x);
  AddItem = TopButton(*this, *TopPanel, "AddItem", "Nowa po&zycja", "Dodaj nową pozycje do menu", x);
  AddSubMenu = TopButton(*this, *TopPanel, "AddSubMenu", "No&we podmenu", "Dodaj nowe podmenu do menu", x);
  DeleteItem = TopButton(*this, *TopPanel, "DeleteItem", "Usuń pozyc&ję", "Usuń wybraną pozycje z menu", x);
  DragBtn = TopButton(*this, *TopPanel, "DragBtn", "Prze&suwanie", "Wejście do trybu przesuwania przycisków w menu",
                      x);
  // In a group of its own that may be all up, the button works as a switch. Its Down state is the
  // drag mode, read by DragBtnClick for existing buttons and by CreateToolbarButton for new ones.
  DragBtn->SetGroupIndex(1);
  DragBtn->SetAllowAllUp(true);
  x += 8;
  OKBtn = TopButton(*this, *TopPanel, "OKBtn", "&OK", "Zamknij okno i zaakceptuj dokonane zmiany", x);
  CancelBtn = TopButton(*this, *TopPanel, "CancelBtn", "Anu&luj", "Zamknij okno i anuluj dokonane zmiany", x);
  HelpBtn = TopButton(*this, *TopPanel, "HelpBtn", "Po&moc", "Pomoc", x);

  PageControl = Create<TPageControl>(this, "PageControl");
  PageControl->SetAlign(TAlign::Top);
  PageControl->SetHeight(300 * pixelsPerInch_ / kDesignPixelsPerInch);
  MenuSheet = Create<TTabSheet>(PageControl, "MenuSheet");
  MenuSheet->SetCaption("Menu");
  SubMenuSheet = Create<TTabSheet>(PageControl, "SubMenuSheet");
  SubMenuSheet->SetCaption("Podmenu");
  AActionSheet = Create<TTabSheet>(PageControl, "AActionSheet");
  AActionSheet->SetCaption("Definicja pozycji");
  VActionSheet = Create<TTabSheet>(PageControl, "VActionSheet");
  VActionSheet->SetCaption("Definicja pozycji");
  BuildMenuSheet();
  BuildSubMenuSheet();

  // The test area: the toolbar in the top dock, the left dock and the note.
  TestPanel = Create<TPanel>(this, "TestPanel");
  TestPanel->SetAlign(TAlign::Client);
  TestPanel->SetBevelOuter(TBevelCut::Lowered);
  Dock971 = Create<TDock>(TestPanel, "Dock971");
  Dock971->SetPosition(TDockPosition::dpTop);
  Dock972 = Create<TDock>(TestPanel, "Dock972");
  Dock972->SetPosition(TDockPosition::dpLeft);
  Note = Create<TLabel>(TestPanel, "Note");
  Note->SetWordWrap(true);
  Note->SetCaption(
      "Obszar testowania wyglądu tworzonej listwy z menu. Listwe można zakotwiczyć u góry, z lewej strony oraz "
      "pozostawić bez zakotwiczonia.");
  Note->SetBounds(60, 60, 400, 60);
  // The toolbar has no parent given here; it takes its place through the dock, and the top dock is
  // also its default.
  Toolbar = Create<TToolbar>(nullptr, "Toolbar");
  Toolbar->SetCaption(menuCaption);
  Toolbar->SetCloseButton(false);
  Toolbar->SetDockedTo(Dock971);
  Toolbar->SetDefaultDock(Dock971);
  Toolbar->OnRecreated = [this](TComponent&) { ToolbarRecreated(); };

  OpenDialog = Create<TOpenDialog>(nullptr, "OpenDialog");
  SaveDialog = Create<TSaveDialog>(nullptr, "SaveDialog");
  // Made once and shared: ResizeSubMenuWindow reserves its width and SubMenuDrawItem paints it, so
  // the two stay in step.
  subMenuImage_ = MakeSubMenuImage();

  AddBtn->OnClick = [this](TComponent&) { AddBtnClick(); };
  DeleteBtn->OnClick = [this](TComponent&) { DeleteBtnClick(); };
  AddItem->OnClick = [this](TComponent&) { AddItemClick(); };
  AddSubMenu->OnClick = [this](TComponent&) { AddSubMenuClick(); };
  DeleteItem->OnClick = [this](TComponent&) { DeleteItemClick(); };
  DragBtn->OnClick = [this](TComponent&) { DragBtnClick(); };
  OKBtn->OnClick = [this](TComponent&) { OKBtnClick(); };
  CancelBtn->OnClick = [this](TComponent&) { CancelBtnClick(); };
  HelpBtn->OnClick = [this](TComponent&) { HelpBtnClick(); };
  OnClose = [this](TComponent&, TCloseAction&) { CloseSubMenus(); };
  OnDialogKey = [this](TComponent&, std::uint16_t& key, TShiftState) { FormDialogKey(key); };
}

void TAVMenuEditor::BuildMenuSheet() {
  auto* marginLabel = Create<TLabel>(MenuSheet, "MarginLabel");
  marginLabel->SetCaption("Dodatkowy odstęp pomiędzy przycisk&ami w menu:");
  marginLabel->SetBounds(12, 16, 330, 17);
  Margin = Create<TIntegerEdit>(MenuSheet, "Margin");
  Margin->SetBounds(350, 12, 70, 22);
  // A label cannot take the focus, so its access letter is passed on to the edit.
  marginLabel->SetFocusControl(Margin);
  // The boxes carry the texts, so the keyboard reaches them by a letter.
  ApplyHorizontalSize = Create<TCheckBox>(MenuSheet, "ApplyHorizontalSize");
  ApplyHorizontalSize->SetCaption("Szerokość przycisków podczas dokowania poz&iomego:");
  ApplyHorizontalSize->SetBounds(12, 46, 335, 20);
  HorizontalSize = Create<TIntegerEdit>(MenuSheet, "HorizontalSize");
  HorizontalSize->SetBounds(350, 44, 70, 22);
  ApplyVerticalSize = Create<TCheckBox>(MenuSheet, "ApplyVerticalSize");
  ApplyVerticalSize->SetCaption("Szerokość przycisków podczas dokowania pionowe&go:");
  ApplyVerticalSize->SetBounds(12, 78, 335, 20);
  VerticalSize = Create<TIntegerEdit>(MenuSheet, "VerticalSize");
  VerticalSize->SetBounds(350, 76, 70, 22);
  ApplyBtn = Create<TButton>(MenuSheet, "ApplyBtn");
  ApplyBtn->SetCaption("Zas&tosuj zmiany");
  ApplyBtn->SetBounds(12, 114, 130, 25);
  ApplyHorizontalSize->OnClick = [this](TComponent&) { ApplyHorizontalSizeClick(); };
  ApplyVerticalSize->OnClick = [this](TComponent&) { ApplyVerticalSizeClick(); };
  // The numbers on this tab reach the test toolbar when this button is pressed, not while they are
  // typed. OKBtnClick reads the edits itself, so pressing it first is not required before saving.
  ApplyBtn->OnClick = [this](TComponent&) { ApplyBtnClick(); };
}

void TAVMenuEditor::BuildSubMenuSheet() {
  auto* nameLabel = Create<TLabel>(SubMenuSheet, "BtnNameLabel");
  nameLabel->SetCaption("Nazw&a podmenu:");
  nameLabel->SetBounds(12, 16, 110, 17);
  BtnName = Create<TEdit>(SubMenuSheet, "BtnName");
  BtnName->SetBounds(125, 12, 250, 22);
  nameLabel->SetFocusControl(BtnName);
  auto* iconLabel = Create<TLabel>(SubMenuSheet, "BtnBitmapLabel");
  iconLabel->SetCaption("Ikona:");
  iconLabel->SetBounds(12, 48, 110, 17);
  BtnBitmap = Create<TEdit>(SubMenuSheet, "BtnBitmap");
  BtnBitmap->SetBounds(125, 44, 250, 22);
  // The edit shows the icon's display name. The icon itself is changed through the four buttons
  // below, which work on the popup and not on this text.
  BtnBitmap->SetReadOnly(true);
  int x = 125;
  // Each tuple carries the address of a member pointer, so the loop fills the members that the
  // handlers below are then attached to.
  for (auto [button, name, caption] :
       {std::tuple{&BtnImportBitmap, "BtnImportBitmap", "&Dołącz"}, std::tuple{&BtnChangeBitmap, "BtnChangeBitmap", "P&rzypisz"},
        std::tuple{&BtnRemoveBitmap, "BtnRemoveBitmap", "&Usuń"}, std::tuple{&BtnExportBitmap, "BtnExportBitmap", "E&ksportuj"}}) {
    *button = Create<TButton>(SubMenuSheet, name);
    (*button)->SetCaption(caption);
    (*button)->SetBounds(x, 76, 75, 25);
    // 75 pixels of button and 5 of gap: the buttons stand at 125, 205, 285 and 365.
    x += 80;
  }
  BtnName->OnChange = [this](TComponent&) { BtnNameChange(); };
  BtnImportBitmap->OnClick = [this](TComponent&) { BtnImportBitmapClick(); };
  BtnChangeBitmap->OnClick = [this](TComponent&) { BtnChangeBitmapChange(); };
  BtnRemoveBitmap->OnClick = [this](TComponent&) { BtnRemoveBitmapClick(); };
  BtnExportBitmap->OnClick = [this](TComponent&) { BtnExportBitmapClick(); };
}

void TAVMenuEditor::FormDialogKey(std::uint16_t& key) {
  // The grids of the definition pages keep Enter and Escape for their cells.
  if (InGrid(ActiveControl())) return;
  // Setting key to 0 marks it as handled. In the cases that return early the key is left as it
  // came, so the focused control can still act on it.
  if (key == VK_ESCAPE) {
    key = 0;
    CancelBtnClick();
  } else if (key == VK_RETURN) {
    // A focused button takes Enter itself.
    if (dynamic_cast<TButton*>(ActiveControl()) != nullptr) return;
    // So do the definition pages (their edits are stored on Enter there).
    if (Inside(ActiveControl(), *AActionSheet) || Inside(ActiveControl(), *VActionSheet)) return;
    key = 0;
    OKBtnClick();
  }
}

// The test toolbar.

void TAVMenuEditor::CreateButtons() {
  // Submenus are passed over by CreateToolbarButton, so the buttons follow the order of the main
  // popups in the model.
  for (const auto& popup : menu_->Popups) CreateToolbarButton(*popup);
}

// Builds the preview button of a main popup and ties the two together through popup.Button. The
// button carries no link back; the handlers find the popup by searching the model for that
// pointer, so it has to be cleared before a button is freed.
void TAVMenuEditor::CreateToolbarButton(TAVMenuPopup& popup) {
  if (popup.IsSubmenu) return;
  auto* button = Create<TToolbarButton>(Toolbar);
  // Scaled like the window: at 96 pixels per inch 31 * 96 / 120 gives 24, the fraction dropped.
  button->SetHeight(31 * pixelsPerInch_ / kDesignPixelsPerInch);
  button->SetMargin(menu_->Margin);
  button->SetCaption(popup.Name);
  button->SetForceDropdownArrow(true);
  if (popup.Icon != nullptr && popup.Icon->Bitmap() != nullptr) button->SetGlyph(popup.Icon->Bitmap());
  button->SetHint(popup.Name);
  button->SetShowHint(true);
  button->SetDragAuto(DragBtn->Down());
  popup.Button = button;
  button->OnClick = [this, button](TComponent&) { ToolbarButtonClick(*button); };
  button->OnButtonDragOver = [this](TToolbarButton& target, TToolbarButton& source, bool& accept) {
    ToolbarDragOver(target, source, accept);
  };
  button->OnButtonDragDrop = [this](TToolbarButton& target, TToolbarButton& source) {
    ToolbarDragDrop(target, source);
  };
  menu_->ArrangeToolbar(*Toolbar, *button);
}

void TAVMenuEditor::RefreshToolbarButtons() {
  for (const auto& popup : menu_->Popups) {
    // A submenu has no button, which is why the pointer is tested here and wherever else a popup's
    // button is used.
    if (popup->Button == nullptr) continue;
    popup->Button->SetCaption(popup->Name);
    popup->Button->SetMargin(menu_->Margin);
    menu_->ArrangeToolbar(*Toolbar, *popup->Button);
  }
}

// Applies captions, margins and arrangement from the model again after the toolbar reports that it
// was recreated.
void TAVMenuEditor::ToolbarRecreated() { RefreshToolbarButtons(); }

void TAVMenuEditor::ToolbarButtonClick(TToolbarButton& button) {
  // The old windows close before the edits are filled. BtnNameChange writes the edit's text into
  // the popup of the front window, so with a window still open, setting the new name could rename
  // the popup shown before.
  CloseSubMenus();
  TAVMenuPopup* popup = nullptr;
  for (const auto& p : menu_->Popups)
    if (p->Button == &button) popup = p.get();
  if (popup == nullptr) return;
  BtnName->SetText(popup->Name);
  BtnBitmap->SetText(popup->Icon != nullptr ? popup->Icon->DisplayName() : std::string());
  // The point is the button's lower-left corner, so the list opens directly beneath it.
  OpenSubMenuWindow(*popup, ClientToScreen(button, 0, button.Height()));
}

void TAVMenuEditor::ToolbarDragOver(TToolbarButton& target, TToolbarButton& source, bool& accept) {
  // A drop is refused on the dragged button itself and when either button belongs to no popup of
  // this menu; ToolbarDragDrop relies on finding both.
  accept = false;
  if (&target == &source) return;
  bool targetKnown = false;
  bool sourceKnown = false;
  for (const auto& popup : menu_->Popups) {
    targetKnown = targetKnown || popup->Button == &target;
    sourceKnown = sourceKnown || popup->Button == &source;
  }
  accept = targetKnown && sourceKnown;
}

void TAVMenuEditor::ToolbarDragDrop(TToolbarButton& target, TToolbarButton& source) {
  auto& popups = menu_->Popups;
  auto find = [&](const TToolbarButton& button) {
    return std::find_if(popups.begin(), popups.end(), [&](const auto& p) { return p->Button == &button; });
  };
  auto from = find(source);
  auto to = find(target);
  if (from == popups.end() || to == popups.end() || from == to) return;
  // The toolbar's order is changed to match the model's below; the two must agree, because new
  // buttons and the saved file follow the model.
  Toolbar->SetOrderIndex(source, Toolbar->GetOrderIndex(target));
  // The dragged popup takes the target's place among the main popups only:
  // the submenus keep their places, so each still stands before the popups
  // whose items link it (the one-pass reader needs that).
  std::vector<std::size_t> mainSlots;
  // With popups S, A, B, C, where S is a submenu, the main slots are 1, 2, 3. Dragging A onto C
  // takes index 0 out, leaving B, C, and inserts at 2: B, C, A, so the model reads S, B, C, A.
  // Dragging C onto A gives S, C, A, B.
  std::vector<std::unique_ptr<TAVMenuPopup>> mains;
  for (std::size_t i = 0; i < popups.size(); ++i)
    if (!popups[i]->IsSubmenu) mainSlots.push_back(i);
  // Turns a position among all popups into one among the main popups. The search finds it, as a
  // popup with a button is no submenu.
  const auto fromIndex = static_cast<std::size_t>(std::find(mainSlots.begin(), mainSlots.end(),
                                                            static_cast<std::size_t>(from - popups.begin())) -
                                                  mainSlots.begin());
  const auto toIndex = static_cast<std::size_t>(std::find(mainSlots.begin(), mainSlots.end(),
                                                          static_cast<std::size_t>(to - popups.begin())) -
                                                mainSlots.begin());
  // From here until the slots are refilled, popups holds null pointers at the main slots, so
  // nothing that walks the model may be called in between.
  for (std::size_t slot : mainSlots) mains.push_back(std::move(popups[slot]));
  std::unique_ptr<TAVMenuPopup> moved = std::move(mains[fromIndex]);
  mains.erase(mains.begin() + static_cast<std::ptrdiff_t>(fromIndex));
  mains.insert(mains.begin() + static_cast<std::ptrdiff_t>(toIndex), std::move(moved));
  for (std::size_t i = 0; i < mainSlots.size(); ++i) popups[mainSlots[i]] = std::move(mains[i]);
  // A submenu standing after a main popup that links it (a file that was
  // put together by hand) goes to the front, ahead of every main popup.
  std::stable_partition(popups.begin(), popups.end(), [](const auto& p) { return p->IsSubmenu; });
}

// Submenu windows.

TSubMenuWindow* TAVMenuEditor::WindowOf(const TOwnerDrawList& list) const {
  // Searches the open windows. A list whose window was closed but not yet freed gives null, and
  // handlers take that as the sign to stop.
  for (const auto& window : subMenuWindows_)
    if (window->List == &list) return window.get();
  return nullptr;
}

// Opens one more window at the end of the chain, so windows deeper than the popup's origin must be
// closed beforehand. The rows carry plain pointers to the popup's items; row i and item i must
// stay the same item through moves and deletions.
void TAVMenuEditor::OpenSubMenuWindow(TAVMenuPopup& popup, TGdiPoint at) {
  auto window = std::make_unique<TSubMenuWindow>(popup);
  TSubMenuWindow* raw = window.get();
  raw->SetPopupParent(this);
  TOwnerDrawList* list = raw->List;
  list->OnDrawItem = [this](TOwnerDrawList& l, TCanvas& canvas, int index, const TGdiRect& rect, bool selected) {
    SubMenuDrawItem(l, canvas, index, rect, selected);
  };
  list->OnClick = [this, list](TComponent&) { SubMenuClick(*list); };
  list->OnKeyDown = [this, list](TComponent&, std::uint16_t& key, TShiftState) { SubMenuKeyDown(*list, key); };
  list->OnDragOver = [this](TOwnerDrawList& target, TOwnerDrawList& source, int, int, bool& accept) {
    SubMenuDragOver(target, source, accept);
  };
  list->OnDragDrop = [this](TOwnerDrawList& target, TOwnerDrawList&, int x, int y) { SubMenuDragDrop(target, x, y); };
  raw->SetBounds(at.X, at.Y, 100, kRowHeight + 2 * kWindowFrame);
  for (const auto& item : popup.Items) list->Add(item->Name, item.get());
  // The window joins the chain before it is sized, because ResizeSubMenuWindow finds it through
  // WindowOf and would otherwise do nothing.
  subMenuWindows_.push_back(std::move(window));
  ResizeSubMenuWindow(*list);
  raw->Show();
  ShowPageForSelection();
}

void TAVMenuEditor::ResizeSubMenuWindow(TOwnerDrawList& list) {
  TSubMenuWindow* window = WindowOf(list);
  if (window == nullptr) return;
  // An empty list keeps the window's present width and the height of one row, so there is still
  // something to see. Five rows of 18 pixels give 18 * 5 + 4 = 94.
  const int rows = list.Count();
  const int rowHeight = list.ItemHeight();
  int width = window->Width();
  int height = rowHeight + 2 * kWindowFrame;
  if (rows > 0) {
    height = rowHeight * rows + 2 * kWindowFrame;
    // The one-pixel bitmap just lends a canvas to measure on; nothing is drawn to it.
    TBitmap measure(1, 1);
    measure.Canvas().SetFont(RowFont());
    int widest = 0;
    for (int i = 0; i < rows; ++i) widest = std::max(widest, measure.Canvas().TextExtent(list.Text(i)).X);
    // Arrow, icon column, text and margin: with a check mark 15 wide and a widest text of 100 this
    // is 8 + 19 + 100 + 10 = 137. The arrow's room is kept even if no row has one.
    width = subMenuImage_->Width() + (MenuCheckMarkSize().X + 4) + widest + 10;
  }
  window->SetBounds(window->Left(), window->Top(), width, height);
  list.SetBounds(kWindowFrame, kWindowFrame, width - 2 * kWindowFrame, height - 2 * kWindowFrame);
}

void TAVMenuEditor::SubMenuDrawItem(TOwnerDrawList& list, TCanvas& canvas, int index, const TGdiRect& rect,
                                    bool selected) {
  const TColor background = selected ? kSelectedColour : SystemColor(kSysColorWindow);
  const TColor text = selected ? clWhite : SystemColor(kSysColorWindowText);
  canvas.FillRect(rect, TBrush{background});
  // An index outside the list leaves just the background painted, since there is no item to read.
  if (index < 0 || index >= list.Count()) return;
  const auto* item = static_cast<const TAVMenuItemBase*>(list.Data(index));
  const int checkWidth = MenuCheckMarkSize().X;
  // Text starts at the same place in each row, with or without an icon, so the names line up.
  TGdiRect textRect{rect.Left + checkWidth + 4, rect.Top, rect.Right, rect.Bottom};
  if (item->Icon != nullptr) {
    if (TBitmap* icon = item->Icon->GetMenuBitmap()) {
      // Centres the icon in the row: 12 pixels in an 18-pixel row start 3 down. An icon taller
      // than the row starts at the row's top.
      const int top = rect.Top + std::max(0, (rect.Height() - icon->Height()) / 2);
      DrawMenuIconTransparent(canvas, *icon,
                              TGdiRect{rect.Left + 2, top, rect.Left + 2 + icon->Width(), top + icon->Height()});
    }
  }
  if (item->Submenu != nullptr) {
    const int arrowWidth = subMenuImage_->Width();
    const TGdiRect arrowRect{rect.Right - arrowWidth - 2, rect.Top, rect.Right - 2, rect.Bottom};
    const int top = rect.Top + std::max(0, (rect.Height() - subMenuImage_->Height()) / 2);
    DrawBitmapTransparent(canvas, *subMenuImage_,
                          TGdiRect{arrowRect.Left, top, arrowRect.Right, top + subMenuImage_->Height()}, clWhite);
    // The text area ends where the arrow begins, so a long name is cut off instead of running into
    // it.
    textRect.Right = arrowRect.Left;
  }
  // The name "-" makes a separator: a line across the row at half its height, and no text.
  if (item->Name == "-") {
    const int y = rect.Top + rect.Height() / 2;
    canvas.SetPen(TPen{text});
    canvas.MoveTo(rect.Left, y);
    canvas.LineTo(rect.Right, y);
    return;
  }
  canvas.SetFont(RowFont());
  canvas.SetTextColor(text);
  canvas.SetBkMode(TBkMode::Transparent);
  canvas.SetTextAlign(TA_LEFT | TA_TOP);
  canvas.IntersectClipRect(textRect);
  canvas.TextOut(textRect.Left, rect.Top + 1, item->Name);
  // Lifts the clip again; left in place it would confine later drawing on this canvas to this
  // row's text area.
  canvas.SelectClipRegion(nullptr);
}

void TAVMenuEditor::SubMenuClick(TOwnerDrawList& list) {
  TSubMenuWindow* window = WindowOf(list);
  if (window == nullptr) return;
  // Set before the deeper windows close: CloseWindowsFrom clears this pointer if it belongs to a
  // window being closed, and this list stays open.
  activeSubMenuList_ = &list;
  CloseSubMenusAfter(*window);
  const int index = list.ItemIndex();
  auto* item = index >= 0 ? static_cast<TAVMenuItemBase*>(list.Data(index)) : nullptr;
  // Also run from code after an item is added or moved, so selecting a row has the same effect
  // either way. With no row selected the item is null, no submenu opens and the pages are given
  // null.
  if (item != nullptr && item->Submenu != nullptr) {
    const TGdiRect row = list.ItemRect(index);
    // The submenu opens at the right end of the row, level with its top.
    OpenSubMenuWindow(*item->Submenu, ClientToScreen(list, row.Right, row.Top));
  }
  pages_->ExchangeItem(item);
  ShowPageForSelection();
}

void TAVMenuEditor::SubMenuKeyDown(TOwnerDrawList& /*list*/, std::uint16_t& key) {
  if (key != VK_ESCAPE) return;
  // Escape takes back one level here and is consumed, so it does not go on to cancel the whole
  // editor. The deepest window closes, whichever list had the key, and the focus moves to the one
  // before it, or to the form when none is left.
  key = 0;
  if (subMenuWindows_.empty()) return;
  CloseWindowsFrom(subMenuWindows_.size() - 1);
  if (!subMenuWindows_.empty()) {
    subMenuWindows_.back()->Show();
    subMenuWindows_.back()->BringToFront();
    subMenuWindows_.back()->List->SetFocus();
  } else {
    SetFocus();
  }
  ShowPageForSelection();
}

void TAVMenuEditor::CloseWindowsFrom(std::size_t index) {
  if (index >= subMenuWindows_.size()) return;
  for (std::size_t i = index; i < subMenuWindows_.size(); ++i) {
    TSubMenuWindow* window = subMenuWindows_[i].get();
    // SelectedItem reads through this pointer, which would otherwise outlive its list.
    if (activeSubMenuList_ == window->List) activeSubMenuList_ = nullptr;
    window->Hide();
    // Ownership moves to closedWindows_, so the window is hidden and out of the chain at once but
    // still exists while its handler finishes.
    closedWindows_.push_back(std::move(subMenuWindows_[i]));
  }
  // Drops the emptied pointers that the moves left behind.
  subMenuWindows_.resize(index);
  // Freed once the handler running now (perhaps one of the window's own)
  // has returned.
  QueueCall([alive = std::weak_ptr<char>(alive_), this] {
    if (alive.lock()) closedWindows_.clear();
  });
}

void TAVMenuEditor::CloseSubMenus() {
  // The tabs are updated even when no window was open, which brings back the "Menu" tab alone.
  CloseWindowsFrom(0);
  ShowPageForSelection();
}

void TAVMenuEditor::CloseSubMenusAfter(const TSubMenuWindow& window) {
  for (std::size_t i = 0; i < subMenuWindows_.size(); ++i)
    if (subMenuWindows_[i].get() == &window) {
      // The given window stays and those opened from it go. For the last window, i + 1 equals the
      // count and nothing is closed.
      CloseWindowsFrom(i + 1);
      return;
    }
}

void TAVMenuEditor::ApplicationActivated(bool active) {
  // Coming back to the application reopens nothing; the user clicks the button again.
  if (!active && !subMenuWindows_.empty()) CloseSubMenus();
}

void TAVMenuEditor::ShowPageForSelection() {
  // There are three states: no window shows the "Menu" tab, an open popup without a selected row
  // shows "Podmenu", and one with a selected row shows the definition page for the menu's kind.
  // Looking at the front window is enough, since a deeper one is opened from a selected row.
  if (subMenuWindows_.empty()) {
    SubMenuSheet->SetTabVisible(false);
    AActionSheet->SetTabVisible(false);
    VActionSheet->SetTabVisible(false);
    PageControl->SetActivePage(MenuSheet);
    return;
  }
  SubMenuSheet->SetTabVisible(true);
  if (subMenuWindows_.front()->List->ItemIndex() >= 0) {
    TTabSheet* definition = MenuKind == 1 ? VActionSheet : AActionSheet;
    (MenuKind == 1 ? AActionSheet : VActionSheet)->SetTabVisible(false);
    definition->SetTabVisible(true);
    PageControl->SetActivePage(definition);
  } else {
    AActionSheet->SetTabVisible(false);
    VActionSheet->SetTabVisible(false);
    PageControl->SetActivePage(SubMenuSheet);
  }
}

void TAVMenuEditor::SubMenuDragOver(TOwnerDrawList& target, TOwnerDrawList& source, bool& accept) {
  // Rows move within their own list. The row being dragged is taken to be the selected one, as in
  // SubMenuDragDrop, so there must be a selection.
  accept = &target == &source && target.ItemIndex() >= 0;
}

void TAVMenuEditor::SubMenuDragDrop(TOwnerDrawList& target, int x, int y) {
  TSubMenuWindow* window = WindowOf(target);
  if (window == nullptr) return;
  const int to = target.ItemAtPos(x, y);
  const int from = target.ItemIndex();
  // A drop on no row, or on the row itself, changes nothing.
  if (to < 0 || from < 0 || to == from) return;
  CloseSubMenusAfter(*window);
  auto& items = window->Popup->Items;
  std::unique_ptr<TAVMenuItemBase> moved = std::move(items[static_cast<std::size_t>(from)]);
  // With items a, b, c, moving 0 to 2 leaves b, c and inserts at 2: b, c, a. The position is valid
  // because the target was a row of the longer list. The list gets the same move below, keeping
  // rows and items paired.
  items.erase(items.begin() + from);
  items.insert(items.begin() + to, std::move(moved));
  target.Move(from, to);
  target.SetItemIndex(to);
  // Selecting the moved row again reopens its submenu window, now at the row's new place.
  SubMenuClick(target);
  window->List->SetFocus();
}

// Buttons and items.

void TAVMenuEditor::AddBtnClick() {
  menu_->Popups.push_back(std::make_unique<TAVMenuPopup>("Nowy", false));
  CreateToolbarButton(*menu_->Popups.back());
}

void TAVMenuEditor::DeleteBtnClick() {
  if (subMenuWindows_.empty()) return;
  // The pointer is taken before the windows close; it leads into the model, so it stays good until
  // the erase below.
  TAVMenuPopup* popup = subMenuWindows_.front()->Popup;
  // The definition page forgets its item before the item is freed.
  pages_->Forget();
  CloseSubMenus();
  if (popup->Button != nullptr) {
    TToolbarButton* button = popup->Button;
    // Cleared before the button goes, so no search or refresh can follow it. RemoveComponent hands
    // over ownership, and the button is destroyed at the end of this block.
    popup->Button = nullptr;
    std::unique_ptr<TComponent> freed = RemoveComponent(button);
  }
  auto& popups = menu_->Popups;
  // Frees the popup with its items. Submenus they linked stay in the model until OKBtnClick
  // prepares it for saving.
  popups.erase(std::remove_if(popups.begin(), popups.end(), [popup](const auto& p) { return p.get() == popup; }),
               popups.end());
  ShowPageForSelection();
}

// Adds an item to the deepest open window and selects it; a null submenu makes a plain item. The
// callers check that a window is open, as back() on an empty chain is not allowed.
void TAVMenuEditor::AppendItem(TAVMenuPopup* submenu) {
  TSubMenuWindow* window = subMenuWindows_.back().get();
  std::unique_ptr<TAVMenuItemBase> item = menu_->CreateItem("", submenu, nullptr, nullptr);
  // A visibility item without a submenu is given an action list, even an empty one, before the
  // pages see it; an item that links a submenu is left without.
  if (auto* visibility = dynamic_cast<TVMenuItem*>(item.get()); visibility != nullptr && submenu == nullptr) {
    if (!visibility->Actions) visibility->Actions = std::make_unique<std::vector<std::unique_ptr<TVItem>>>();
  }
  TAVMenuItemBase* raw = item.get();
  window->Popup->Items.push_back(std::move(item));
  const int row = window->List->Add("", raw);
  ResizeSubMenuWindow(*window->List);
  window->List->SetItemIndex(row);
  // Acts as a click on the new row: the pages take up the item, and a linked submenu opens in its
  // own empty window, ready for further items.
  SubMenuClick(*window->List);
  window->List->SetFocus();
}

void TAVMenuEditor::AddItemClick() {
  if (subMenuWindows_.empty()) return;
  AppendItem(nullptr);
}

void TAVMenuEditor::AddSubMenuClick() {
  if (subMenuWindows_.empty()) return;
  // New submenus stand at the front, ahead of every popup that may link them.
  menu_->Popups.insert(menu_->Popups.begin(), std::make_unique<TAVMenuPopup>("", true));
  // front() is the submenu just inserted. The insertion moves the owning pointers, not the popups
  // themselves, so the Popup pointers of the open windows still hold.
  AppendItem(menu_->Popups.front().get());
}

void TAVMenuEditor::DeleteItemClick() {
  if (subMenuWindows_.empty()) return;
  TSubMenuWindow* window = subMenuWindows_.back().get();
  // Selecting an item with a submenu opens a window in which nothing is selected yet. Delete then
  // means that item, so the search steps back one window: with row 2 selected in the first and
  // none in the second, row 2 of the first is deleted.
  if (window->List->ItemIndex() < 0) {
    if (subMenuWindows_.size() < 2) return;
    window = subMenuWindows_[subMenuWindows_.size() - 2].get();
    if (window->List->ItemIndex() < 0) return;
  }
  TOwnerDrawList& list = *window->List;
  const int index = list.ItemIndex();
  // The windows after it may show the submenu of the item being freed.
  CloseSubMenusAfter(*window);
  pages_->Forget();
  // The row goes before the item it points to, so no repaint can read a freed item. The same index
  // serves both, as rows and items run in parallel.
  list.Delete(index);
  list.SetItemIndex(-1);
  auto& items = window->Popup->Items;
  items.erase(items.begin() + index);
  ResizeSubMenuWindow(list);
  list.SetFocus();
  ShowPageForSelection();
}

void TAVMenuEditor::DragBtnClick() {
  // Windows close first, since they are placed by the buttons that are about to become movable.
  CloseSubMenus();
  for (const auto& popup : menu_->Popups)
    if (popup->Button != nullptr) popup->Button->SetDragAuto(DragBtn->Down());
}

// The "Menu" tab.

void TAVMenuEditor::ApplyHorizontalSizeClick() { HorizontalSize->SetEnabled(ApplyHorizontalSize->Checked()); }

void TAVMenuEditor::ApplyVerticalSizeClick() { VerticalSize->SetEnabled(ApplyVerticalSize->Checked()); }

void TAVMenuEditor::ApplyBtnClick() {
  // All three values are read into locals before the model is touched, so one bad number leaves
  // the margin and both widths as they were. The widths are parsed even when their boxes are
  // unchecked.
  try {
    const std::int32_t margin = Margin->Value();
    const std::int32_t sizeH = EffectiveButtonWidth(ApplyHorizontalSize->Checked(), HorizontalSize->Value());
    const std::int32_t sizeV = EffectiveButtonWidth(ApplyVerticalSize->Checked(), VerticalSize->Value());
    menu_->Margin = margin;
    menu_->SizeH = sizeH;
    menu_->SizeV = sizeV;
  } catch (const std::exception&) {
    MessageBox("Podana wartość nie jest liczbą całkowitą.", "", MB_OK | MB_ICONERROR);
    return;
  }
  RefreshToolbarButtons();
}

// The "Podmenu" tab.

void TAVMenuEditor::BtnNameChange() {
  // Renames the popup of the front window, even if a deeper submenu is open, and keeps caption and
  // hint equal to the name. The toolbar is arranged again because the caption has changed.
  if (subMenuWindows_.empty()) return;
  TAVMenuPopup* popup = subMenuWindows_.front()->Popup;
  popup->Name = BtnName->Text();
  if (popup->Button != nullptr) {
    popup->Button->SetCaption(popup->Name);
    popup->Button->SetHint(popup->Name);
    menu_->ArrangeToolbar(*Toolbar, *popup->Button);
  }
}

// Expects an open window, which the callers make sure of before calling.
void TAVMenuEditor::PopupIconChanged() {
  TAVMenuPopup* popup = subMenuWindows_.front()->Popup;
  if (popup->Button == nullptr) return;
  // A popup without an icon passes null, so the button's glyph is replaced by none.
  const TBitmap* glyph = popup->Icon != nullptr ? popup->Icon->Bitmap() : nullptr;
  popup->Button->SetGlyph(glyph);
  menu_->ArrangeToolbar(*Toolbar, *popup->Button);
}

void TAVMenuEditor::BtnChangeBitmapChange() {
  // The address of the popup's icon pointer is passed, so the helper can replace the pointer
  // itself. Without an open window the slot is null and the button update is skipped, as there is
  // no front window to read.
  TMenuBitmap** slot = subMenuWindows_.empty() ? nullptr : &subMenuWindows_.front()->Popup->Icon;
  if (MenuIconAssign(*menu_, slot, *BtnBitmap, *OpenDialog) && slot != nullptr) PopupIconChanged();
}

void TAVMenuEditor::BtnImportBitmapClick() {
  if (subMenuWindows_.empty()) return;
  if (MenuIconImport(*menu_, &subMenuWindows_.front()->Popup->Icon, *BtnBitmap, this)) PopupIconChanged();
}

void TAVMenuEditor::BtnExportBitmapClick() {
  if (subMenuWindows_.empty()) return;
  MenuIconExport(subMenuWindows_.front()->Popup->Icon, *SaveDialog);
}

void TAVMenuEditor::BtnRemoveBitmapClick() {
  if (subMenuWindows_.empty()) return;
  if (MenuIconRemove(*menu_, &subMenuWindows_.front()->Popup->Icon, *BtnBitmap)) PopupIconChanged();
}

// OK, Cancel, Help.

void TAVMenuEditor::OKBtnClick() {
  // The three values are read before anything is stored, changed or
  // written, so a value that is no integer leaves the definition page, the
  // model and the file as they were.
  std::int32_t margin = 0;
  std::int32_t sizeH = 0;
  std::int32_t sizeV = 0;
  // Pairs each edit with the variable it fills, so one loop gives the same message and the same
  // early return for all three. The text of a disabled edit must be an integer as well.
  for (auto [edit, value] : {std::pair{Margin, &margin}, std::pair{HorizontalSize, &sizeH},
                             std::pair{VerticalSize, &sizeV}}) {
    try {
      *value = edit->Value();
    } catch (const std::exception&) {
      MessageBox("Wartość \"" + edit->Text() + "\" nie jest liczbą całkowitą.", "",
                               MB_OK | MB_ICONERROR);
      // An edit that is disabled or on a hidden tab is not given the focus; the message names the
      // wrong value anyway.
      if (edit->Enabled() && edit->Showing()) edit->SetFocus();
      return;
    }
  }
  // Done while the page's item still exists and before Forget below drops it.
  pages_->ExchangeItem(nullptr);
  sizeH = EffectiveButtonWidth(ApplyHorizontalSize->Checked(), sizeH);
  sizeV = EffectiveButtonWidth(ApplyVerticalSize->Checked(), sizeV);
  // The passes free the submenus nothing links: no window may show one.
  CloseSubMenus();
  pages_->Forget();
  try {
    PrepareMenuForSave(*menu_);
    // The margin and widths go straight to the writer and are not put into menu_ here. If either
    // step fails with an ETvError, its text is shown and the editor stays open, so OK can be tried
    // again; mrOk is set after a successful write.
    SaveMenuFile(*menu_, MenuFileName, margin, sizeH, sizeV);
  } catch (const ETvError& error) {
    MessageBox(error.what(), "", MB_OK | MB_ICONERROR);
    return;
  }
  SetModalResult(mrOk);
}

// Nothing needs undoing: the edits are in menu_, which OKBtnClick alone hands to SaveMenuFile.
void TAVMenuEditor::CancelBtnClick() { SetModalResult(mrCancel); }

void TAVMenuEditor::HelpBtnClick() { ShowHelp(HelpFile(), kHelpContext); }

// What the definition pages need.

TAVMenuItemBase* TAVMenuEditor::SelectedItem() {
  // The item in the list clicked last, which need not be the deepest window. Null when that list's
  // window has closed or it has no selected row.
  if (activeSubMenuList_ == nullptr) return nullptr;
  const int index = activeSubMenuList_->ItemIndex();
  return index >= 0 ? static_cast<TAVMenuItemBase*>(activeSubMenuList_->Data(index)) : nullptr;
}

void TAVMenuEditor::SelectedItemRenamed() {
  TAVMenuItemBase* item = SelectedItem();
  if (item == nullptr) return;
  // The row holds its own copy of the text, so it is set anew, and the window is measured again
  // because the widest name may have changed.
  activeSubMenuList_->SetText(activeSubMenuList_->ItemIndex(), item->Name);
  ResizeSubMenuWindow(*activeSubMenuList_);
}

void TAVMenuEditor::SelectedItemIconChanged() {
  // A repaint is enough, since SubMenuDrawItem reads the icon from the item each time.
  if (activeSubMenuList_ != nullptr) activeSubMenuList_->Invalidate();
}
