// The program's main form: the frame (mainformimp.h) with the profile, the
// users file, the main settings, the user menus as toolbars in the bottom
// dock, the toolbar positions, the plug-in libraries and the named map areas
// read at creation and everything written back when it goes.
//
// A start that is to end at once (the profile choice cancelled, the users
// file refused) stops the creation there and writes nothing back at all:
// neither the settings, nor the toolbar positions, nor the settings groups.
//
// GUI thread only. The form owns its settings, menus (with their toolbars),
// plug-in libraries, named areas and the list of running interface programs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interfaces/plugins.h"
#include "interfaces/processes.h"
#include "shell/config.h"
#include "shell/mainformimp.h"
#include "shell/menutoolbar.h"
#include "shell/windowareas.h"

class TBaza;
class TLayerStore;
class TMDIChild;

class TMainForm : public TMainFormImp {
public:
  TMainForm();
  // Writes back what the creation read, unless the start ended at once.
  ~TMainForm() override;

  // The creation steps; after it EndAtOnce says whether the program is to
  // end without running.
  void FormCreate();
  bool EndAtOnce() const { return endAtOnce_; }

  // Loads the menus of one section ("Menu aktywności" or "Menu
  // widoczności") of the profile's settings file into List.
  void LoadUserMenu(const std::string& Section, std::vector<std::unique_ptr<TMenuToolbar>>& List);
  // Rereads the named map areas from "okno.inf" of the program folder.
  void LoadWindowLayout();

  void UpdateControls() override;

  // Floating toolbars of the form and its document windows hidden while the
  // application or the main window is minimised or the main window hidden,
  // shown again otherwise; the creation installs it as the application's
  // handler of the main window's state changes.
  void RefreshFloatingToolbars();

  // "&Otwórz bazę": the database chooser, with the set opened last
  // preselected; the chosen set opens in a new document window when "Nowe
  // okno" is checked or no document is open, else in the active one.
  void OpenDatabaseClick();
  // Opens the set BaseId for the logged-on user: in a new document window
  // without Child, else in Child once it agreed to give up its set (its
  // save questions not cancelled; when cancelled the new set is closed
  // again). True when the set is shown. A set that cannot be opened is told
  // and nothing is made; other errors reach the caller.
  bool OpenDatabaseSet(const std::string& BaseId, TMDIChild* Child);
  // A new document window captioned Caption showing the opened set Handle;
  // the frame does not draw while it is made.
  TMDIChild* CreateMDIChild(const std::string& Caption, TBaza* Handle);
  // "&Zamknij bazę": closes the active document window (its questions
  // first).
  void CloseBaseClick();
  // The document windows open now, in the order they were made.
  std::vector<TMDIChild*> Documents() const;
  // A closed window is hidden before it is freed: only the shown ones
  // count.
  int DocumentCount() const override { return static_cast<int>(Documents().size()); }
  // The layer-file interface the documents' sets are opened through (made
  // on first use).
  TLayerStore& Store();

  std::string ProfileIni;
  std::string BazaFile;
  bool UsersFromSwitchFile = false;
  bool LogonEnabled = false;
  TMainSettings Settings;
  std::vector<std::unique_ptr<TMenuToolbar>> AMenus;
  std::vector<std::unique_ptr<TMenuToolbar>> VMenus;
  TPluginLibraries Plugins;
  // The running interface programs; told 1107 when the form goes.
  std::unique_ptr<TProcesses> Processes;
  std::vector<TIdent> WindowAreas;

  platform::TMenuItem* Login = nullptr;
  platform::TMenuItem* Logout = nullptr;
  platform::TMenuItem* RemoteControl = nullptr;
  platform::TMenuItem* AboutItem = nullptr;

private:
  void WriteBack();
  std::unique_ptr<TLayerStore> store_;
  bool endAtOnce_ = false;
  bool created_ = false;
  bool floatingHandlerInstalled_ = false;
};

inline constexpr char kActivityMenus[] = "Menu aktywności";
inline constexpr char kVisibilityMenus[] = "Menu widoczności";
