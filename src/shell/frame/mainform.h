// The program's main form: the frame (mainformimp.h) with the profile, the
// users file, the main settings, the user menus as toolbars in the bottom
// dock, the toolbar positions, the plug-in libraries and the named map areas
// read at creation and everything written back when it goes.
//
// A start that is to end at once (the profile choice cancelled, the users
// file refused) stops the creation there and writes nothing back at all:
// neither the settings, nor the toolbar positions, nor the settings groups.
//
// The cadastral toolbars and their dispatch are the form's too (its base
// TCadToolbars, cadtoolbars.h), and so is the local socket endpoint through
// which the interface programs it starts announce themselves (message 1104).
//
// GUI thread only. The form owns its settings, menus (with their toolbars),
// plug-in libraries, named areas, the list of running interface programs
// and the endpoint.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces/plugins.h"
#include "interfaces/processes.h"
#include "platform/gui/desktop/localendpoint.h"
#include "platform/gui/app/messages.h"
#include "shell/document/cadtoolbars.h"
#include "shell/config/config.h"
#include "shell/frame/interfacehost.h"
#include "shell/frame/mainformimp.h"
#include "shell/frame/menutoolbar.h"
#include "shell/document/windowareas.h"

class TBaza;
class TLayerStore;
class TMDIChild;

class TMainForm : public TMainFormImp, public TCadToolbars {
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
  // The user menus anew from both sections of the profile's settings file,
  // after the configuration window changed them: the toolbar positions are
  // saved first and put back on the new toolbars; the frame's toolbar menu
  // and every document window's menu submenus are rebuilt.
  void ReloadUserMenus();

  void UpdateControls() override;
  // The frame's check mark, then Bar recorded as to be shown or hidden by
  // ArrangeToolbars.
  void SetMenuItemChecked(TToolbar& Bar, bool Checked) override;
  // Enables or disables the buttons of every user-menu toolbar, visibility
  // menus first.
  void UpdateUserMenus(bool Enabled) override;
  // The interface list from the form's libraries and settings.
  void FillInterfacesCombo();
  using TCadToolbars::FillInterfacesCombo;
  // One line that reached the endpoint: a record "1104 <endpoint> <pid>"
  // goes to the running-interface list; anything else is dropped.
  void EndpointLine(const std::string& Line);

  // --- Logon and logout (mainlogon.cpp) ---
  // The program block's logon: with logon enabled the logon window and the
  // rights check, then the chooser or the disabled items; without it the
  // two logon items disabled.
  void StartUpLogon();
  // Makes UserNo the current user (0: nobody), then logs on to the account
  // bound to that program user with its stored password (opened at the
  // logon window; the caller overwrites it afterwards).
  void CheckUserRights(std::uint16_t UserNo, std::string_view AccountPassword = {});
  // The logon window, then CheckUserRights for the user it gives.
  void LogonWithWindow();
  // "&Logowanie": a logout, the logon window, and after a logon the chooser.
  void LoginClick();
  // "&Wylogowanie": every document closed and nobody logged on; false, with
  // everything unchanged, when a document refused to close.
  bool LogoutClick();
  // The logon to the account bound to a program user, run by
  // CheckUserRights once the user is current; unset: the program's file
  // opener's.
  std::function<void(std::uint16_t UserNo)> AccountLogon;

  // --- Batch control (mainbatch.cpp) ---
  // The program block's last step: batch control switched on when the item
  // is enabled and "Domyślne sterowanie wsadowe" is set.
  void StartUpBatchControl();
  // "&Sterowanie wsadowe": switches batch control on or off.
  void RemoteControlClick();
  // The poll of the watched files.
  void RemoteTimerTimer();
  // Replaces the watched files (the configuration window's page).
  void LoadRemoteControls(const std::vector<std::string>& List);
  bool BatchControlRunning() const { return RemoteControl != nullptr && RemoteControl->Checked(); }
  // Enabled exactly while batch control runs.
  std::unique_ptr<platform::TTimer> RemoteTimer;

  // --- Automation (mainautomation.cpp) ---
  // The program was started by an automation client.
  bool AutomationStart = false;
  // The creation's step for an automation start: "&Sterowanie wsadowe"
  // checked and disabled.
  void ApplyAutomationStart();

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
  // The frame closes only when every document window agrees (each asks
  // about its changed layers; "Anuluj" keeps the program).
  bool CloseQuery() override;
  // Program end: the document windows are not closed one by one, so each
  // one's parcel edit is ended here (its name locks released).
  void DoClose(platform::TCloseAction& Action) override;
  // "&Zamknij bazę": closes the active document window (its questions
  // first).
  void CloseBaseClick();
  // "Konfiguracja &baz": the window "Konfiguracja baz" on the profile's
  // "baza.ini"; after it wrote the file the batch identifiers are read anew,
  // so a renamed set is found under its new name at once. Open document
  // windows keep the sets they have.
  void IniConfigurationClick();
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
  // The interface programs the form's run windows started; told 1108 when
  // another document window becomes active, 1107 when the form goes.
  std::unique_ptr<TProcesses> Processes;
  std::vector<TIdent> WindowAreas;
  // Listening from the creation on while $XDG_RUNTIME_DIR is usable (null
  // otherwise); its path is in the environment variable
  // platform::kEndpointVariable of the programs the form starts.
  std::unique_ptr<platform::TLocalEndpoint> Endpoint;

  platform::TMenuItem* Login = nullptr;
  platform::TMenuItem* Logout = nullptr;
  platform::TMenuItem* RemoteControl = nullptr;
  platform::TMenuItem* AboutItem = nullptr;
  platform::TMenuItem* IniConfiguration = nullptr;

  // Listens at the program's endpoint (EndpointPath) and hands its path to
  // the programs the form starts. Without a runtime folder there is none; a
  // socket that cannot be made is said on stderr; either way the form goes
  // on without one. Part of the creation.
  void StartEndpoint();

private:
  void WriteBack();
  std::unique_ptr<TLayerStore> store_;
  // The run windows' host while the form lives.
  std::unique_ptr<TMainInterfaceHost> interfaceHost_;
  bool endAtOnce_ = false;
  bool created_ = false;
  bool floatingHandlerInstalled_ = false;
};

inline constexpr char kActivityMenus[] = "Menu aktywności";
inline constexpr char kVisibilityMenus[] = "Menu widoczności";
