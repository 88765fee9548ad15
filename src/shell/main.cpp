// The program block: the splash window, the first-run step, the main form
// (profile, users file, settings, user menus, toolbar positions, plug-in
// libraries, named areas), then the message loop until the main form
// closes. Closing writes everything back: the main form its settings and
// toolbar positions, the global configuration every settings group. A
// start that is to end at once (the profile choice cancelled, the users
// file refused) writes nothing back.
//
// Before anything else the program refuses to run with raised privileges
// (platform::RaisedPrivileges): only its account helper may hold any.
//
// The automation switches come first: "/REGSERVER" and "/UNREGSERVER" write
// or remove the bus's service file for the automation object and end at
// once; "/AUTOMATION" and "/EMBEDDING" (what the bus starts the program
// with for a client) mark an automation start. While the message loop runs
// the automation object serves on the session bus; without a bus the
// program runs without it and says so once.
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "cadastre/filters/filterdescr.h"
#include "cadastre/view/ntvview.h"
#include "parcels/install.h"
#include "rasters/install.h"
#include "topo/install.h"
#include "fills/install.h"
#include "exchange/install.h"
#include "exchange/extract/lotsextractor.h"
#include "foundation/settings/printcfg.h"
#include "foundation/settings/profile.h"
#include "foundation/settings/settings.h"
#include "foundation/storage/dbfeedback.h"
#include "objects/layerobjects.h"
#include "objects/libraries/libcfg.h"
#include "objtools/generators/genlibrary.h"
#include "objtools/dialogs/objeditors.h"
#include "platform/files/account.h"
#include "platform/files/system.h"
#include "platform/gui/app/application.h"
#include "platform/gui/desktop/automation.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/help.h"
#include "platform/gui/app/responder.h"
#include "printing/run/occlusion.h"
#include "shell/remote/automation.h"
#include "shell/config/configdialog.h"
#include "shell/startup/firstrun.h"
#include "shell/panel/layfiltr.h"
#include "shell/frame/mainform.h"
#include "shell/startup/winieta.h"
#include "view/snap/baselinedlg.h"
#include "view/blocks/blockedit.h"
#include "view/fit/digitizer.h"

namespace {

int Run(bool AutomationStart) {
  platform::EnsureApplication();
  InstallDBFeedback();
  RegisterLayerObjectClasses();
  RegisterGeneratorLookup();
  RegisterObjectEditors();
  InstallBlockParamsDialog();
  InstallBaseLineDialog();
  InstallLayerFiltrBlock();
  InstallPrintClipFactory();
  // Every document window shows its set through the cadastral view.
  InstallCadastralView();
  // Its main parcels groups answer the point, parcel and edit toolbars.
  InstallParcelOperations();
  // Its "Warstwy" menu exports and imports sublayers and layers as text.
  InstallLayerExchange();
  // Its parcels groups' "Przeniesienie warstw do postaci działek" builds
  // parcels and points from drawn layers.
  InstallLayersToLotsExtraction();
  // Every cadastral view gets its raster group "Rastry" with its catalogue.
  InstallRasters();
  // Every cadastral view gets its topographic objects manager.
  InstallTopoObjects();
  // Every cadastral view gets its hatched-areas group at each attach.
  InstallFills();
  // The settings window lists the digitizer drivers installed (none is no
  // error there).
  InstallDigitizerDriverLister();

  InstallProgramIcon();
  platform::SetHelpFile(platform::ProgramFolder() + "/tolvika.hlp");

  std::unique_ptr<TMainForm> mainForm;
  {
    // The splash window goes whatever the creation does.
    std::unique_ptr<TWinieta> splash = TWinieta::ShowSplash();
    FirstRunSetup(platform::ProgramFolder());
    mainForm = platform::MakeForm<TMainForm>();
    mainForm->AutomationStart = AutomationStart;
    mainForm->FormCreate();
    // Filter plug-ins: the descriptors of the main form's filter libraries.
    InstallFilterDescrs(mainForm->Plugins.FilterDlls);
  }
  if (mainForm->EndAtOnce()) {
    ReleaseFilterDescrs();  // filter plug-ins: before their libraries go
    mainForm.reset();
    DiscardGlobalnaKonfiguracja();
    ClearProfile();
    return platform::MessageBoxesWithoutScreen() > 0 ? 1 : 0;
  }
  PrintConf();
  SymbolLineManagerCfg();
  DigitizerCfg();
  platform::TApplication& application = platform::Application();
  // The documents the chooser after the logon opens are children of the
  // main form, not shown yet.
  application.SetMainForm(mainForm.get());
  mainForm->StartUpLogon();
  mainForm->StartUpBatchControl();

  if (platform::IsHeadless()) {
    std::fprintf(stderr, "Brak ekranu: okno główne nie zostanie pokazane.\n");
  } else {
    mainForm->SetWindowState(platform::TWindowState::Maximized);
    mainForm->Show();
    {
      TInfoFactory infos(*mainForm);
      platform::TAutomationServer automation(infos);
      std::string error;
      if (!automation.Start(error))
        std::fprintf(stderr, "Obiekt automatyzacji %s niedostępny: %s\n", platform::kAutomationService, error.c_str());
      application.Run();
    }
    mainForm->Hide();
  }
  application.SetMainForm(nullptr);
  ReleaseFilterDescrs();  // filter plug-ins: before their libraries go
  mainForm.reset();
  FreeGlobalnaKonfiguracja();
  ClearProfile();
  // Without a screen every message box answered itself: the program could
  // not tell the user something (the settings not saved, say).
  return platform::MessageBoxesWithoutScreen() > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The program holds no privilege: set-user-id, set-group-id, file
  // capabilities or effective capabilities of a person other than root
  // would let the toolkit load plug-ins the environment names with them.
  // Only the account helper (tolvika-konto) may be installed with rights.
  if (platform::RaisedPrivileges()) {
    std::fprintf(stderr, "Program nie może działać z podwyższonymi uprawnieniami\n");
    return 1;
  }
  std::printf("Tolvika %s - edytor map katastralnych\n", TOLVIKA_VERSION);
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) return 0;
  const platform::TServerSwitch serverSwitch = platform::FindServerSwitch(argc, argv);
  if (serverSwitch == platform::TServerSwitch::RegServer) {
    std::string error;
    if (!platform::RegisterAutomationServer(platform::ProgramFile(), error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    std::printf("Zarejestrowano obiekt automatyzacji: %s\n", platform::AutomationServiceFile().c_str());
    return 0;
  }
  if (serverSwitch == platform::TServerSwitch::UnregServer) {
    std::string error;
    if (!platform::UnregisterAutomationServer(error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    std::printf("Wyrejestrowano obiekt automatyzacji: %s\n", platform::AutomationServiceFile().c_str());
    return 0;
  }
  try {
    return Run(serverSwitch == platform::TServerSwitch::Automation);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    if (!platform::IsHeadless()) platform::Application().ShowException(error);
    FreeGlobalnaKonfiguracja();
    return 1;
  }
}
