// User menus: the visibility menu (kind 1, TVMenu) and the activity menu
// (kind 2, TAMenu) read from a ".mnu" text file, with their popups, items,
// actions and icons, and shown as one toolbar each (menutoolbar.cpp). What a
// click on an item does is run through the TUserMenuTarget interface, which
// the shell implements for the active map-document window.
//
// GUI thread only. A menu owns its popups, its icons and (through the
// popups) its items; an item owns its actions; an icon owns its menu copy.
// Links between objects (an item's submenu, next item and icon, a popup's
// icon) do not own, nor do the links to the toolbar's buttons and menu items,
// which the toolbar owns: the shell frees a menu together with its toolbar.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paint/gdiimage.h"
#include "ui/activityrecord.h"

namespace platform {
class TMenuItem;
}
class TToolbar;
class TToolbarButton;
class TAVMenu;
class TAVMenuPopup;
class TAVMenuItemBase;
class TVItem;

// Error codes of reading a menu file (0: no error).
enum TMenuError : std::int32_t {
  meNone = 0,
  meActionOnSubmenu = 1,
  meNoAction = 2,
  meUnknownAction = 3,
  meNoLayerKind = 4,
  meUnknownLayerKind = 5,
  meNoPath = 6,
  meBadActivityLine = 7,
  meConversion = 8,
  meUnknownIdentifier = 9,
  meNoFile = 10,
  meBadKind = 11,
  meUnknownSubmenu = 12,
  meSubmenuInItself = 13,
  meNoLayerType = 15,
  meNoLayerName = 16,
  meSubmenuWithNext = 17,
  meUnknownNextItem = 18,
};

// A key action's letter in a menu file (its TMenuAction::Action is the
// index), and the letter of the layer kind it names (LayerKind).
inline constexpr std::string_view kMenuActionLetters = "WNKOPCVM";
inline constexpr std::string_view kMenuKindLetters = "*LTDEKSRG";

// Values copied from a menu file are cut to this many characters.
inline constexpr std::size_t kMenuValueLimit = 200;

// The first limit characters of a UTF-8 text.
std::string CutMenuValue(std::string_view s, std::size_t limit);
// An integer of a menu file: signed decimal, or hexadecimal after a "$";
// false when the text is no integer of 32 bits.
bool MenuStrToInt(std::string_view s, std::int32_t& n);

// Names of popups and items, and identifiers of imported icons, are equal
// when they differ only in the case of the letters A to Z.
bool SameMenuName(std::string_view a, std::string_view b);

// The active map-document window as a menu item sees it: what running an
// item does to the program. The shell implements it for the active document
// window; tests use a recording fake. Every call comes on the GUI thread. A
// next item always runs from a posted message, never by a direct call, so a
// chain of items runs one message at a time.
class TUserMenuTarget {
 public:
  virtual ~TUserMenuTarget() = default;
  // Runs the actions of one visibility item on the document's map view (the
  // keystroke actions, code 7, were typed already and are skipped there),
  // then posts next (may be null) to the document window.
  virtual void RunVisibilityActions(const std::vector<std::unique_ptr<TVItem>>& actions,
                                    TAVMenuItemBase* next) = 0;
  // Makes the record's sublayer the active one with its given parameters
  // and starts inserting when asked; next (may be null) is posted when that
  // is done.
  virtual void ExecuteMenuCommand(std::uint32_t given, const TActivityRecord& record,
                                  TAVMenuItemBase* next) = 0;
  // Queues item (not null) to the document window, which runs it (Execute
  // on itself) when its message comes, unless the item was freed meanwhile
  // (LifeToken); the item belongs to its menu.
  virtual void PostMenuItem(TAVMenuItemBase* item) = 0;
};

// An icon of a menu: its identifier or file name and the bitmap.
class TMenuBitmap {
 public:
  TMenuBitmap(std::string name, std::unique_ptr<platform::TBitmap> bitmap);
  virtual ~TMenuBitmap();
  TMenuBitmap(const TMenuBitmap&) = delete;
  TMenuBitmap& operator=(const TMenuBitmap&) = delete;

  virtual std::string DisplayName() const = 0;
  virtual bool IsImported() const { return false; }
  // Appends what the icon keeps to the text of a menu file being written.
  virtual void SaveToFile(std::string& /*out*/) const {}
  // The icon field as the menu file writes it.
  virtual std::string FileRef() const = 0;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  platform::TBitmap* Bitmap() const { return bitmap_.get(); }
  // The copy shown in drop-down menu items: the icon stretched over the
  // menu check-mark size, made on first use and kept.
  platform::TBitmap* GetMenuBitmap();

 private:
  std::string name_;
  std::unique_ptr<platform::TBitmap> bitmap_;
  std::unique_ptr<platform::TBitmap> menuBitmap_;
};

// An icon imported into the menu file (a block of hexadecimal bytes).
class TInBitmap : public TMenuBitmap {
 public:
  TInBitmap(std::string identifier, std::unique_ptr<platform::TBitmap> bitmap,
            std::vector<std::uint8_t> data);
  std::string DisplayName() const override { return "<zaimportowana>"; }
  bool IsImported() const override { return true; }
  // The kept bytes, 25 a line, each as two upper-case hexadecimal digits and
  // a blank, every line ended by CR LF.
  void SaveToFile(std::string& out) const override;
  std::string FileRef() const override { return "*" + Name(); }
  // The bytes the icon was read from (kept in edit mode only).
  const std::vector<std::uint8_t>& Data() const { return data_; }

 private:
  std::vector<std::uint8_t> data_;
};

// An icon from a bitmap file beside the menu file.
class TOutBitmap : public TMenuBitmap {
 public:
  using TMenuBitmap::TMenuBitmap;
  std::string DisplayName() const override { return Name(); }
  std::string FileRef() const override { return Name(); }
};

class TAVMenuPopup {
 public:
  TAVMenuPopup(std::string name, bool submenu);
  ~TAVMenuPopup();

  // The caption of its toolbar button: the popup's name when it drops a
  // menu down, else its only item's name.
  std::string ButtonCaption() const;
  // The button drops a menu down: more than one item, or one that opens a
  // submenu.
  bool DropsDown() const;

  std::string Name;
  TMenuBitmap* Icon = nullptr;
  bool IsSubmenu = false;
  std::vector<std::unique_ptr<TAVMenuItemBase>> Items;
  // Its toolbar button (main popups with items, once built).
  TToolbarButton* Button = nullptr;
};

class TAVMenuItemBase {
 public:
  TAVMenuItemBase(std::string name, TAVMenuPopup* submenu, TMenuBitmap* icon,
                  TAVMenuItemBase* next);
  virtual ~TAVMenuItemBase();
  TAVMenuItemBase(const TAVMenuItemBase&) = delete;
  TAVMenuItemBase& operator=(const TAVMenuItemBase&) = delete;

  // Adds one action line of the menu file; returns an error code (0: taken).
  virtual std::int32_t AddActionLine(std::string_view line, bool editMode) = 0;
  // Checks the finished item; returns an error code.
  virtual std::int32_t Check() { return meNone; }
  // Runs the item on the target (the active document window).
  virtual void Execute(TUserMenuTarget& target) = 0;
  // Expires when the item is freed. A run of the item posted to a document
  // window keeps it and runs nothing once it expired: the menus may be
  // reloaded (and the old items freed) while a next item waits.
  std::weak_ptr<const void> LifeToken() const { return life_; }

  std::string Name;
  TAVMenuPopup* Submenu = nullptr;
  TAVMenuItemBase* NextItem = nullptr;
  std::string NextItemName;  // as written
  TMenuBitmap* Icon = nullptr;
  // Its drop-down menu item (once built; the last one made when the item
  // stands in a submenu that several items open).
  platform::TMenuItem* MenuItem = nullptr;

 private:
  std::shared_ptr<const char> life_ = std::make_shared<char>('\0');
};

// Action codes of visibility actions ("W", "N", "K", "O", "P", "C", "V", "M").
enum TVAction : std::uint8_t {
  vaShow = 0, vaHide = 1, vaUnload = 2, vaLoadRect = 3,
  vaLoadExtent = 4, vaLoadWhole = 5, vaShowRedraw = 6, vaKeys = 7,
};
// Layer-kind codes ("*", "L", "T", "D", "E", "K", "S", "R", "G").
enum TVLayerKind : std::uint8_t {
  vkAll = 0, vkLine = 1, vkText = 2, vkMainBase = 3, vkExtraBase = 4,
  vkContours = 5, vkHatches = 6, vkRasters = 7, vkSheets = 8,
};

// One visibility action.
class TVItem {
 public:
  // An action from its parts; the path is normalised (the keystroke text of
  // action 7 is kept as given).
  TVItem(std::uint8_t action, std::uint8_t layerKind, std::string_view path, bool editMode);

  std::uint8_t Action = 0;
  std::uint8_t LayerKind = 0;
  std::string Path;  // or the keystroke text of action 7
};

// The normalised form of a visibility path (see the menu file notes in
// docs/formats.md).
std::string NormaliseMenuPath(std::uint8_t layerKind, std::string_view path, bool editMode);

class TVMenuItem : public TAVMenuItemBase {
 public:
  TVMenuItem(std::string name, TAVMenuPopup* submenu, TMenuBitmap* icon, TAVMenuItemBase* next);
  std::int32_t AddActionLine(std::string_view line, bool editMode) override;
  // Types the keystroke actions, in order, then hands every action and the
  // next item to the target's view.
  void Execute(TUserMenuTarget& target) override;

  // Null when the item opens a submenu.
  std::unique_ptr<std::vector<std::unique_ptr<TVItem>>> Actions;
};

class TAMenuItem : public TAVMenuItemBase {
 public:
  using TAVMenuItemBase::TAVMenuItemBase;
  std::int32_t AddActionLine(std::string_view line, bool editMode) override;
  std::int32_t Check() override;
  // Hands the given parameters, the record and the next item to the target.
  void Execute(TUserMenuTarget& target) override;

  std::uint32_t Given = 0;  // bit = TActivityParam
  TActivityRecord Record;
};

class TAVMenu {
 public:
  virtual ~TAVMenu();
  TAVMenu(const TAVMenu&) = delete;
  TAVMenu& operator=(const TAVMenu&) = delete;

  // A new item of the menu's kind.
  virtual std::unique_ptr<TAVMenuItemBase> CreateItem(std::string name, TAVMenuPopup* submenu,
                                                      TMenuBitmap* icon,
                                                      TAVMenuItemBase* next) = 0;
  // The item to run when a layer database of that name was attached to a
  // cadastral map view, or null (the base: null).
  virtual TAVMenuItemBase* GetAutoStartItem(std::string_view name);

  // Fills the empty menu from the file. Faults of the file are left in
  // ErrorCode and ErrorContext; in edit mode a file that cannot be opened is
  // no error. Raises ETvError only when an icon file exists but is no
  // readable bitmap.
  void LoadFromFile(const std::string& fileName, bool editMode);

  // The outside icon of that file name from the menu's folder, reused when
  // the list has it; null for an empty name or a missing file.
  TMenuBitmap* AddBitmap(std::string_view fileName);
  // A new imported icon with an empty identifier read from a BMP file (the
  // only kind the menu file carries); null when the file cannot be read (or
  // is over 64 MB). Raises ETvError "Niepoprawny plik z obrazem: " + fileName
  // when it holds no BMP image the menu file's reader would take back.
  TMenuBitmap* ImportBitmap(const std::string& fileName);
  // Frees the icon when fewer than two popups and items use it.
  void ReleaseBitmap(TMenuBitmap* icon);

  // The toolbar (menutoolbar.cpp). BuildToolbar makes, on toolbar and owned
  // by it, one button for every main popup with items, in popup order, with
  // its drop-down menu; buttons are (pixelsPerInch x 31) div 120 pixels high
  // (the overload without it takes the screen's). A click runs the item on
  // what ActiveTarget gives at that moment (nothing when it gives null).
  void BuildToolbar(TToolbar& toolbar, int pixelsPerInch);
  void BuildToolbar(TToolbar& toolbar);
  // Sets the width of one button, cutting its caption, for the side the
  // toolbar lies on: "Rozmiar H" floating or docked at the top or bottom,
  // "Rozmiar V" docked at the left or right; 0 or less: as wide as needed.
  void ArrangeToolbar(TToolbar& toolbar, TToolbarButton& button);
  // Full captions again and new widths (the toolbar's OnRecreated).
  void UpdateButtonCaptions(TToolbar& toolbar);
  void SetButtonsEnabled(bool enabled);
  // The active document window, or null when none is open; set by the shell.
  std::function<TUserMenuTarget*()> ActiveTarget;

  std::string Folder;
  std::int32_t Kind = 0;
  std::vector<std::unique_ptr<TAVMenuPopup>> Popups;
  std::int32_t Margin = 2;
  std::int32_t SizeH = -1;
  std::int32_t SizeV = -1;
  std::vector<std::unique_ptr<TInBitmap>> InBitmaps;
  std::vector<std::unique_ptr<TOutBitmap>> OutBitmaps;
  std::string ErrorContext;
  std::int32_t ErrorCode = meNone;

 protected:
  explicit TAVMenu(std::int32_t kind);

 private:
  bool Fail(std::int32_t code, std::string_view context);
  class Reader;
};

class TVMenu : public TAVMenu {
 public:
  TVMenu() : TAVMenu(1) {}
  std::unique_ptr<TAVMenuItemBase> CreateItem(std::string name, TAVMenuPopup* submenu,
                                              TMenuBitmap* icon, TAVMenuItemBase* next) override;
  // Of every main popup named "AutoStart" (case of A to Z ignored), in
  // order, the last item opening no submenu named like the database, else
  // the last such item named "Baza", else null; the popup examined last
  // decides.
  TAVMenuItemBase* GetAutoStartItem(std::string_view name) override;
};

class TAMenu : public TAVMenu {
 public:
  TAMenu() : TAVMenu(2) {}
  std::unique_ptr<TAVMenuItemBase> CreateItem(std::string name, TAVMenuPopup* submenu,
                                              TMenuBitmap* icon, TAVMenuItemBase* next) override;
};

// The message for the menu's error code, with its context where it has one.
std::string MenuErrorText(const TAVMenu& menu);
