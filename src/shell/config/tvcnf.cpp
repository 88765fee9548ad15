#include "shell/config/tvcnf.h"

#include "platform/gui/app/application.h"
#include "shell/document/cadastral.h"
#include "shell/config/configwnd.h"
#include "shell/frame/mainform.h"
#include "shell/document/nmdichild.h"
#include "shell/document/windowareas.h"

using namespace platform;

namespace {

TMainForm* MainFormOfProgram() { return dynamic_cast<TMainForm*>(Application().MainForm()); }

// The record the window edits: the active document window's copy, else the
// main form's own (null without a main form).
TConfig* EditedRecord() {
  TMainForm* main = MainFormOfProgram();
  return main != nullptr ? &EditedConfig(*main) : nullptr;
}

// What the reread requests of the window ask for, after its pages were read
// back into the record.
void ActOnRequests(TConfigWnd& Window, TMainForm& Main) {
  const TConfigFileServices& services = ConfigFileServices();
  TNMDIChild* document = ActiveNMDIChild();
  std::string ownLayout;
  if (document != nullptr) {
    // The edited copy becomes the main form's record, so that the settings
    // written at shut-down are those last confirmed in any document.
    ConfigEdited(Main);
    TCadastralViewI& view = document->Cadastral();
    if (Window.LocalSystemEdited() && services.RereadLocalSystem) services.RereadLocalSystem(view);
    if (view.LotsDB() != nullptr) view.ApplySettings();
    if (services.RefreshHatchedAreas) services.RefreshHatchedAreas(view);
    if (Window.FeaturesEdited() && services.ReloadFeatures) services.ReloadFeatures(view);
    if (Window.ControlClassesEdited() && services.ReloadControlClasses) services.ReloadControlClasses(view);
    if (Window.RasterCatalogueEdited() && services.ReloadRasterCatalogue) services.ReloadRasterCatalogue(view);
    const TConfig& record = document->WindowConfig;
    InitJpeg(static_cast<std::uint8_t>(record.JpegQuality & 0xFF), record.JpegPriority, record.JpegSmoothing);
    if (services.WindowLayoutDirectory) ownLayout = services.WindowLayoutDirectory(view);
  }
  Main.FillInterfacesCombo();
  if (Window.MenusChanged()) Main.ReloadUserMenus();
  if (Window.WindowLayoutEdited()) {
    if (ownLayout.empty())
      Main.LoadWindowLayout();
    else
      Main.WindowAreas = ReadWindowAreas(ownLayout + "/" + kWindowAreasFile);
  }
}

}  // namespace

std::unique_ptr<TParametryConf> TTvCnf::Clone() const { return std::make_unique<TTvCnf>(*this); }

void TTvCnf::ToDialog(TConfigDialogBase& Dialog) const {
  auto* window = dynamic_cast<TConfigWnd*>(&Dialog);
  if (window == nullptr) return;
  if (const TConfig* record = EditedRecord()) window->LoadFromConfig(*record);
}

void TTvCnf::FromDialog(TConfigDialogBase& Dialog) {
  auto* window = dynamic_cast<TConfigWnd*>(&Dialog);
  if (window == nullptr) return;
  TMainForm* main = MainFormOfProgram();
  if (main == nullptr) return;
  window->SaveToConfig(EditedConfig(*main));
  ActOnRequests(*window, *main);
}

TTvCnf* RegisterTvCnf() { return GlobalnaKonfiguracja().GetGroup(std::make_unique<TTvCnf>()); }
