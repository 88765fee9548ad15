#include "shell/frame/mainform.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "controls/toolbars/floatwnd.h"
#include "controls/toolbars/toolbarpos.h"
#include "drawing/canvascfg.h"
#include "foundation/settings/profile.h"
#include "foundation/settings/settings.h"
#include "foundation/users/users.h"
#include "interfaces/interprnconfig.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerapi.h"
#include "platform/files/inifile.h"
#include "platform/files/system.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/frame/about.h"
#include "shell/config/configwnd.h"
#include "shell/database/creatorwnd.h"
#include "shell/database/dbchooser.h"
#include "shell/database/iniconfwnd.h"
#include "shell/document/mdichild.h"
#include "shell/document/nmdichild.h"
#include "shell/config/tvcnf.h"
#include "view/tools/krzyzconf.h"
#include "view/core/viewcfg.h"

using namespace platform;

TMainForm::TMainForm() : TCadToolbars(static_cast<TMainFormImp&>(*this)) {
  Login = BazaMenu->Add("&Logowanie");
  Logout = BazaMenu->Add("W&ylogowanie");
  RemoteControl = BazaMenu->Add("S&terowanie wsadowe");
  Login->OnClick = [this](TComponent&) { LoginClick(); };
  Logout->OnClick = [this](TComponent&) { LogoutClick(); };
  RemoteControl->OnClick = [this](TComponent&) { RemoteControlClick(); };
  RemoteTimer = std::make_unique<TTimer>();
  RemoteTimer->SetInterval(500);
  // Batch control is stopped at start: no file runs before it is switched on.
  RemoteTimer->SetEnabled(false);
  RemoteTimer->OnTimer = [this] { RemoteTimerTimer(); };
  Processes = std::make_unique<TProcesses>();
  interfaceHost_ = std::make_unique<TMainInterfaceHost>(*this);
  SetInterfaceHost(interfaceHost_.get());
  // The answer windows print by the main window's settings and keep the
  // confirmed changes there, to be written back at exit.
  SetMainInterPrnConfig(&Settings.InterPrn());
  OpenDatabase->OnClick = [this](TComponent&) { OpenDatabaseClick(); };
  OpenDatabase->SetHelpContext(15);
  CloseBase->OnClick = [this](TComponent&) { CloseBaseClick(); };
  // The frame's undo and redo buttons step the active document.
  if (!UndoSB->OnClick)
    UndoSB->OnClick = [this](TComponent&) {
      if (auto* document = dynamic_cast<TMDIChild*>(ActiveMDIChild())) document->UndoClick();
    };
  if (!RedoSB->OnClick)
    RedoSB->OnClick = [this](TComponent&) {
      if (auto* document = dynamic_cast<TMDIChild*>(ActiveMDIChild())) document->RedoClick();
    };
  // The document windows follow their activation: the one activated takes
  // over the frame's shared buttons, the one left releases its tool button.
  OnMDIActivate = [](TForm* Previous, TForm* Current) {
    if (auto* previous = dynamic_cast<TMDIChild*>(Previous)) previous->MDIActivated(Previous, Current);
    if (auto* current = dynamic_cast<TMDIChild*>(Current)) current->MDIActivated(Previous, Current);
  };
  Konfiguracja1->SetHelpContext(70);
  Konfiguracja1->OnClick = [](TComponent&) {
    try {
      GlobalnaKonfiguracja().ShowDialog([] { return MakeForm<TConfigWnd>(); });
    } catch (const std::exception& error) {
      Application().ShowException(error);
    }
  };
  // "Konfiguracja &baz" stands under "&Konfiguracja" in the menu "Baza".
  IniConfiguration = Create<TMenuItem>(nullptr, "IniConfiguration");
  IniConfiguration->SetCaption("Konfiguracja &baz");
  IniConfiguration->SetHelpContext(TIniConfigurationWnd::kHelpContext);
  IniConfiguration->OnClick = [this](TComponent&) { IniConfigurationClick(); };
  BazaMenu->Insert(BazaMenu->IndexOf(Konfiguracja1) + 1, IniConfiguration);
  AboutItem = PomocMenu->Add("&O programie...");
  AboutItem->OnClick = [](TComponent&) {
    TAboutDialog about;
    SetProgramAboutTexts(about);
    about.Execute();
  };
}

TMainForm::~TMainForm() {
  // A start that ended at once writes nothing over the profile.
  WriteMarkerSettings = created_ && !endAtOnce_;
  StopFollowingActiveForm();
  if (floatingHandlerInstalled_) Application().OnMainFormStateChange = nullptr;
  OnMDIActivate = nullptr;
  // The layer panel gives its nodes back while the views still exist.
  FreeLayersControl();
  // The document windows go before the layer store their views close their
  // sets in.
  for (int i = ComponentCount() - 1; i >= 0; --i)
    if (auto* document = dynamic_cast<TMDIChild*>(Components(i))) RemoveComponent(document);
  store_.reset();
  // The running interface programs are told the program closes (posted: it
  // does not wait for them), then the list goes.
  // No program announces itself any more, and run windows still open find
  // no program around them.
  if (InterfaceHost() == interfaceHost_.get()) SetInterfaceHost(nullptr);
  if (MainInterPrnConfig() == &Settings.InterPrn()) SetMainInterPrnConfig(nullptr);
  Endpoint.reset();
  if (Processes != nullptr) {
    Processes->NotifyAllClosing();
    Processes.reset();
  }
  if (created_ && !endAtOnce_) WriteBack();
  // The menus free their toolbars while the form's components still exist.
  AMenus.clear();
  VMenus.clear();
}

void TMainForm::FormCreate() {
  // 1. The profile; cancelling it ends the program before anything is read.
  const TProfile profile = ChooseProfile();
  ProfileIni = profile.IniFile;
  BazaFile = profile.BazaFile;
  if (Application().Terminated()) {
    endAtOnce_ = true;
    return;
  }
  // 2. The frame, with the groups it registers.
  TMainFormImp::FormCreate();
  GlobalnaKonfiguracja().GetGroup(std::make_unique<TCanvasCfg>());
  KrzyzConf();
  // 4. Floating toolbars follow the main window's state.
  Application().OnMainFormStateChange = [this] { RefreshFloatingToolbars(); };
  floatingHandlerInstalled_ = true;
  // 5. Started by an automation client.
  ApplyAutomationStart();
  // 6. The users file; one that cannot be loaded ends the program.
  const TUsersFileLocation users = FindUsersFile(ProfileIni);
  UsersFromSwitchFile = users.FromSwitchFile;
  if (!users.FileName.empty()) {
    const int result = UserManager().Load(users.FileName);
    if (result != kUsersOk) {
      ShowUsersFileError(result);
      endAtOnce_ = true;
      Application().Terminate();
      return;
    }
    LogonEnabled = true;
  }
  created_ = true;
  // 7. The main settings.
  {
    TIniFile ini(ProfileIni);
    TIniFile baseIni(BazaFile);
    ReadMainSettings(ini, baseIni, Settings);
  }
  // 8. The user menus, 10. the toolbar positions.
  LoadUserMenu(kActivityMenus, AMenus);
  LoadUserMenu(kVisibilityMenus, VMenus);
  try {
    LoadToolbarPositionsFromIni(*this, ProfileIni);
  } catch (const std::exception& error) {
    Application().ShowException(error);
  }
  // 11. The endpoint the interface programs announce themselves at (their
  // list and the run windows' host are the form's from its construction).
  StartEndpoint();
  // 12. The plug-in libraries, 13. the named areas, 14. the settings group.
  Plugins = LoadPluginLibraries(PluginFolder());
  FillInterfacesCombo();
  LoadWindowLayout();
  GlobalnaKonfiguracja().GetGroup(std::make_unique<TTvCnf>());
  // Steps 5 and 6 of the program block: without logon nobody logs on.
  if (!LogonEnabled) {
    Login->SetEnabled(false);
    Logout->SetEnabled(false);
  }
  UpdateControls();
}

void TMainForm::LoadUserMenu(const std::string& Section, std::vector<std::unique_ptr<TMenuToolbar>>& List) {
  const bool activity = Section == kActivityMenus;
  TIniFile ini(ProfileIni);
  for (const TUserMenuEntry& entry : ReadUserMenuEntries(ini, Section)) {
    const std::string& file = entry.File;
    std::unique_ptr<TAVMenu> menu;
    if (activity)
      menu = std::make_unique<TAMenu>();
    else
      menu = std::make_unique<TVMenu>();
    try {
      menu->LoadFromFile(file, false);
    } catch (const std::exception& error) {
      Application().MessageBox(error.what(), "Błąd w menu: " + file, MB_OK | MB_ICONERROR);
      continue;
    }
    if (menu->ErrorCode != meNone) {
      Application().MessageBox(MenuErrorText(*menu), "Błąd w menu: " + file, MB_OK | MB_ICONERROR);
      continue;
    }
    auto* bar = Create<TToolbar>(nullptr, (activity ? "AMenuToolbar" : "VMenuToolbar") + entry.Key);
    bar->SetCaption(entry.Name);
    bar->SetCloseButton(true);
    bar->OnClose = [this, bar](TComponent&) { ToolbarClose(*bar); };
    bar->SetDockedTo(DockBottom);
    bar->SetDefaultDock(DockBottom);
    TAVMenu* raw = menu.get();
    raw->BuildToolbar(*bar);
    raw->SetButtonsEnabled(DocumentCount() > 0);
    // The items act on the active document window.
    raw->ActiveTarget = [this]() -> TUserMenuTarget* { return dynamic_cast<TMDIChild*>(ActiveMDIChild()); };
    bar->OnRecreated = [raw, bar](TComponent&) { raw->UpdateButtonCaptions(*bar); };
    List.push_back(std::make_unique<TMenuToolbar>(*bar, std::move(menu)));
  }
}

void TMainForm::ReloadUserMenus() {
  // A position that cannot be saved or read back costs the places, not the
  // menus.
  try {
    SaveToolbarPositionsToIni(*this, ProfileIni);
  } catch (const std::exception& error) {
    Application().ShowException(error);
  }
  AMenus.clear();
  VMenus.clear();
  LoadUserMenu(kActivityMenus, AMenus);
  LoadUserMenu(kVisibilityMenus, VMenus);
  try {
    LoadToolbarPositionsFromIni(*this, ProfileIni);
  } catch (const std::exception& error) {
    Application().ShowException(error);
  }
  RebuildToolbarMenu();
  for (TMDIChild* document : Documents())
    if (auto* cadastral = dynamic_cast<TNMDIChild*>(document)) cadastral->RebuildUserMenus();
  UpdateControls();
}

void TMainForm::RefreshFloatingToolbars() { UpdateFloatingToolbarsVisibility(*this, true); }

void TMainForm::LoadWindowLayout() { WindowAreas = ReadWindowAreas(platform::ProgramFolder() + "/okno.inf"); }

void TMainForm::UpdateControls() {
  TMainFormImp::UpdateControls();
  for (auto* list : {&AMenus, &VMenus})
    for (const auto& menu : *list) menu->UserMenu().SetButtonsEnabled(DocumentCount() > 0);
  UpdateCadastralControls();
}

void TMainForm::SetMenuItemChecked(TToolbar& Bar, bool Checked) {
  TMainFormImp::SetMenuItemChecked(Bar, Checked);
  RecordToolbar(Bar, Checked);
}

void TMainForm::UpdateUserMenus(bool Enabled) {
  for (auto* list : {&VMenus, &AMenus})
    for (const auto& menu : *list) menu->UserMenu().SetButtonsEnabled(Enabled);
}

void TMainForm::FillInterfacesCombo() {
  TCadToolbars::FillInterfacesCombo(Plugins.InterfaceDlls, Settings.Config.QueryInterfaceList);
}

void TMainForm::StartEndpoint() {
  const std::string path = EndpointPath("tolvika");
  if (path.empty()) return;  // nowhere to listen: no program can announce itself
  auto endpoint = std::make_unique<TLocalEndpoint>();
  std::string error;
  if (!endpoint->Listen(path, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return;
  }
  endpoint->OnLine = [this](const std::string& Line) { EndpointLine(Line); };
  SetEnvironmentValue(kEndpointVariable, path);
  Endpoint = std::move(endpoint);
}

void TMainForm::EndpointLine(const std::string& Line) {
  if (Processes != nullptr) Processes->TakeAnnouncement(Line);
}

std::vector<TMDIChild*> TMainForm::Documents() const {
  std::vector<TMDIChild*> documents;
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* document = dynamic_cast<TMDIChild*>(Components(i)))
      if (document->Visible()) documents.push_back(document);
  return documents;
}

TLayerStore& TMainForm::Store() {
  if (store_ == nullptr) store_ = std::make_unique<TLayerStore>(BazaFile);
  return *store_;
}

void TMainForm::OpenDatabaseClick() {
  std::string name;
  bool newWindow = false;
  try {
    auto chooser = MakeForm<TChBaseDlg>(Store());
    chooser->SelectBaseId(TvViewCfg().LastBase);
    if (chooser->ShowModal() != mrOk) return;
    name = chooser->BaseId();
    newWindow = chooser->NewWindow();
  } catch (const std::exception& error) {
    Application().ShowException(error);
    return;
  }
  auto* active = dynamic_cast<TMDIChild*>(ActiveMDIChild());
  // A window closed a moment ago (a logout's) is hidden until it is freed:
  // it is no document to open the set in.
  if (active != nullptr && !active->Visible()) active = nullptr;
  OpenDatabaseSet(name, newWindow ? nullptr : active);
}

bool TMainForm::OpenDatabaseSet(const std::string& BaseId, TMDIChild* Child) {
  TLayerStore& store = Store();
  try {
    TBaza* handle = DBInt::OpenBase(store, LoggedUserNo, BaseId);
    if (Child == nullptr) {
      std::string caption;
      store.GetBaseNames(BaseId, caption);
      TMDIChild* document = CreateMDIChild(caption.empty() ? BaseId : caption, handle);
      if (auto* cadastral = dynamic_cast<TNMDIChild*>(document)) cadastral->ReadInterfaceKeys(BazaFile, BaseId);
      return true;
    }
    // The window gives up its set only when it may leave its changed
    // layers; otherwise the new set is closed again, so that no set stays
    // open without a view.
    if (!Child->CloseQuery()) {
      DBInt::CloseBase(store, handle);
      return false;
    }
    Child->OpenDatabase(store, handle);
    if (auto* cadastral = dynamic_cast<TNMDIChild*>(Child)) cadastral->ReadInterfaceKeys(BazaFile, BaseId);
    Child->LoadAllLayers();
    return true;
  } catch (const EDBError& error) {
    Application().ShowException(error);
    return false;
  }
}

void TMainForm::IniConfigurationClick() {
  try {
    auto window = MakeForm<TIniConfigurationWnd>(this, BazaFile, Settings.Config.Zone);
    window->CreatorServices = CreatorServicesOfProgram();
    window->ShowModal();
    if (!window->Saved()) return;
    TIniFile baseIni(BazaFile);
    Settings.DBIds = ReadDBIds(baseIni);
  } catch (const std::exception& error) {
    Application().ShowException(error);
  }
}

TMDIChild* TMainForm::CreateMDIChild(const std::string& Caption, TBaza* Handle) {
  // The frame does not draw while the window is made, and draws again
  // whatever happens.
  SuspendDrawing();
  TMDIChild* document = nullptr;
  try {
    auto made = MakeForm<TNMDIChild>(*this);
    document = InsertComponent(std::move(made));
    document->SetCaption(Caption);
    document->Show();
    // A document window fills the frame's children area.
    document->SetWindowState(TWindowState::Maximized);
    ResumeDrawing();
  } catch (...) {
    ResumeDrawing();
    // The set goes with the window that was to show it.
    if (document == nullptr) DBInt::CloseBase(Store(), Handle);
    throw;
  }
  document->OpenDatabase(Store(), Handle);
  document->LoadAllLayers();
  return document;
}

bool TMainForm::CloseQuery() {
  if (!TMainFormImp::CloseQuery()) return false;
  for (TMDIChild* document : Documents())
    if (!document->CloseQuery()) return false;
  return true;
}

void TMainForm::DoClose(TCloseAction& Action) {
  TMainFormImp::DoClose(Action);
  if (Action == TCloseAction::None) return;
  for (TMDIChild* document : Documents()) {
    auto* cadastral = dynamic_cast<TNMDIChild*>(document);
    if (cadastral == nullptr) continue;
    try {
      cadastral->Cadastral().EndLotEditOnClose();
    } catch (const std::exception& error) {
      Application().ShowException(error);
    }
  }
}

void TMainForm::CloseBaseClick() {
  if (TForm* active = ActiveMDIChild()) active->Close();
}

void TMainForm::WriteBack() {
  // Toolbar positions, then the main settings, each in the profile's file.
  // A failure is shown once; the rest is still written.
  std::string failure;
  try {
    SaveToolbarPositionsToIni(*this, ProfileIni);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  try {
    TIniFile ini(ProfileIni);
    WriteMainSettings(ini, Settings);
    ini.UpdateFile();
  } catch (const std::exception& error) {
    if (failure.empty()) failure = error.what();
  }
  try {
    SaveMarkerSettings();
  } catch (const std::exception& error) {
    if (failure.empty()) failure = error.what();
  }
  if (failure.empty()) return;
  // The configuration's save into the same file follows and tells this
  // failure with its own: one failed file, one message.
  if (SettingsWriteFailedBeforeSave(ProfileIni)) return;
  Application().MessageBox(failure, "Błąd", MB_OK | MB_ICONERROR);
}
