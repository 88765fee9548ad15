// The configuration window "Konfiguracja": the program's one settings
// dialog. A tree of page groups on the left chooses the page shown on the
// right; the pages of the settings groups' dialogs (display, window, layers,
// definitions, print, digitizer) and the main settings' own page sets share
// the page area. The main settings group (TTvCnf) fills the main settings'
// pages with LoadFromConfig and takes them back with SaveToConfig; every
// other group fills and reads its own controls. OK runs the inherited number
// checks (one box per press, the page of the refused field shown); Cancel
// and the close box read nothing back.
//
// The configuration-files page edits the description files of the active
// document (features, control classes, rasters, named areas, the local
// system) in the text editor and raises a reread request when the editor
// saved; TTvCnf acts on the requests after OK.
//
// GUI thread only. The window owns its controls (through the component
// tree), the one page kit and the page sets; the page sets' controls belong
// to the window as well. Whoever makes the window owns it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "shell/config/config.h"
#include "shell/config/configdialog.h"
#include "shell/config/configkit.h"

class TCadastralViewI;
class TConfigInterfacePages;
class TConfigLotsPages;
class TConfigMenuPages;
class TConfigPrintPages;
class TConfigShowPages;

// What the configuration-files page and the after-OK rereads need of a
// document's cadastral side beyond its view interface: the parcels base's
// data folder, the raster folder, the sheet division's local-system file and
// the rereads. The parcels, raster and sheet-division subsystems fill it
// when they exist; an empty function leaves its button disabled and its
// reread undone.
struct TConfigFileServices {
  // The data folder of the view's parcels base ("": unknown).
  std::function<std::string(TCadastralViewI&)> BaseDirectory;
  // The folder of the parcels base's own "okno.inf" when the base keeps its
  // own window layout ("": the program folder's file is used).
  std::function<std::string(TCadastralViewI&)> WindowLayoutDirectory;
  // The folder of the view's raster catalogue "rastry.cnf" ("": unknown).
  std::function<std::string(TCadastralViewI&)> RasterDirectory;
  // Builds a new raster catalogue; true when one was built.
  std::function<bool(TCadastralViewI&)> CreateRasterCatalogue;
  // The local-system definition file the sheet division names ("": none).
  std::function<std::string(TCadastralViewI&)> LocalSystemFile;
  // The rereads after OK.
  std::function<void(TCadastralViewI&)> ReloadFeatures;         // "cechy.cnf"
  std::function<void(TCadastralViewI&)> ReloadControlClasses;   // "osnowy.cnf"
  std::function<void(TCadastralViewI&)> ReloadRasterCatalogue;  // "rastry.cnf"
  std::function<void(TCadastralViewI&)> RereadLocalSystem;
  std::function<void(TCadastralViewI&)> RefreshHatchedAreas;
};
// The program-wide services (empty until a subsystem sets them).
TConfigFileServices& ConfigFileServices();
void SetConfigFileServices(TConfigFileServices Services);

class TConfigWnd : public TConfigDialogI {
 public:
  static constexpr int kHelpContext = 70;

  // One node of the page tree: a group (Page null) or a page of a group.
  struct TPageEntry {
    std::string Group;
    std::string Caption;
    platform::TPanel* Page = nullptr;
    int HelpContext = 0;
  };

  TConfigWnd();
  ~TConfigWnd() override;

  // Fills every main-settings page from Config (the menu and users pages
  // read the profile's settings file instead).
  void LoadFromConfig(const TConfig& Config);
  // Reads every main-settings page back into Config (the menu and users
  // pages write the profile's settings file at once).
  void SaveToConfig(TConfig& Config);

  // The pages in tree order (31 without "Autoryzacja").
  const std::vector<TPageEntry>& PageEntries() const { return entries_; }
  // Whether "Autoryzacja" is left out (the users file is fixed for the
  // whole machine).
  bool UsersPageLeftOut() const { return usersLeftOut_; }
  // The page shown (null: none).
  platform::TPanel* CurrentPage() const { return currentPage_; }
  // Selects the node of Page (its group expanded), as a user's choice does.
  void ShowPage(platform::TPanel* Page);

  // The reread requests of the configuration-files page and the menu pages.
  bool MenusChanged() const;
  bool FeaturesEdited() const { return featuresEdited_; }
  bool ControlClassesEdited() const { return controlClassesEdited_; }
  bool RasterCatalogueEdited() const { return rasterCatalogueEdited_; }
  bool WindowLayoutEdited() const { return windowLayoutEdited_; }
  bool LocalSystemEdited() const { return localSystemEdited_; }

  TConfigLotsPages& LotsPages() const { return *lots_; }
  TConfigPrintPages& PrintPages() const { return *print_; }
  TConfigShowPages& ShowPages() const { return *show_; }
  TConfigInterfacePages& InterfacePages() const { return *interf_; }
  TConfigMenuPages& MenuPages() const { return *menus_; }
  TConfigPageKit& Kit() const { return *kit_; }

  platform::TTreeView* Tree;
  platform::TPanel* MainPanel;
  platform::TButton* ExpandBtn;
  platform::TButton* CollapseBtn;
  platform::TBitBtn* HelpBtn;
  // The configuration-files page.
  platform::TPanel* Descr;
  platform::TButton* PointDescrOsnowy;
  platform::TButton* PointDescrFeature;
  platform::TButton* RasterCfgBtn;
  platform::TButton* RasterCreateCfgBtn;
  platform::TButton* WndCfgBtn;
  platform::TButton* LocalCfgBtn;

 protected:
  void FormCreate() override;
  // The inherited checks; when they pass, the angle unit of the general
  // display page becomes the dialog's degrees flag.
  void BitBtn1Click() override;
  // The refused field's page is chosen in the tree.
  void ShowPageOf(platform::TWinControl& Edit) override;
  // On OK and on Cancel alike: the entries being edited on the list pages
  // are committed into their working copies.
  void DoClose(platform::TCloseAction& Action) override;

 private:
  void BuildDescrPage();
  void BuildTree();
  void EnableDescrButtons();
  void TreeChange(platform::TTreeNode* Node);
  // Opens the text editor on File modally; true when it saved.
  bool EditDescriptionFile(const std::string& File, int HelpContext);
  void DescrButtonClick(platform::TComponent& Sender);

  std::unique_ptr<TConfigPageKit> kit_;
  std::unique_ptr<TConfigLotsPages> lots_;
  std::unique_ptr<TConfigPrintPages> print_;
  std::unique_ptr<TConfigShowPages> show_;
  std::unique_ptr<TConfigInterfacePages> interf_;
  std::unique_ptr<TConfigMenuPages> menus_;
  std::vector<TPageEntry> entries_;
  platform::TPanel* currentPage_ = nullptr;
  bool usersLeftOut_ = false;
  bool featuresEdited_ = false;
  bool controlClassesEdited_ = false;
  bool rasterCatalogueEdited_ = false;
  bool windowLayoutEdited_ = false;
  bool localSystemEdited_ = false;
};
