#include "shell/frame/programsections.h"

#include "shell/document/cadastral.h"
#include "shell/config/configwnd.h"
#include "shell/frame/mainform.h"
#include "shell/document/nmdichild.h"
#include "view/core/tvview.h"

namespace {

// The map view behind a document's cadastral side: the view itself when it
// is one, else the active document's when the cadastral side is its.
TTvView* ViewOf(TCadastralViewI& Cadastral) {
  if (auto* view = dynamic_cast<TTvView*>(&Cadastral)) return view;
  TNMDIChild* document = ActiveNMDIChild();
  if (document != nullptr && &document->Cadastral() == &Cadastral) return &document->View();
  return nullptr;
}

}  // namespace

std::unique_ptr<TSections> MakeProgramSections(const TMainForm& Main) {
  return std::make_unique<TSections>(std::string(), Main.Settings.Config.Zone, Main.WindowAreas);
}

TLocalSections& SectionsFor(const TMainForm& Main, TTvView* View, std::unique_ptr<TSections>& Temporary) {
  if (View != nullptr && View->SheetSections() != nullptr) return *View->SheetSections();
  if (!Temporary) Temporary = MakeProgramSections(Main);
  return *Temporary;
}

void SetSheetSectionServices(TConfigFileServices& Services) {
  Services.LocalSystemFile = [](TCadastralViewI& Cadastral) {
    TTvView* view = ViewOf(Cadastral);
    const TSections* sections = view != nullptr ? view->SheetSections() : nullptr;
    return sections != nullptr ? sections->FileName() : std::string();
  };
  Services.RereadLocalSystem = [](TCadastralViewI& Cadastral) {
    // A file that fails leaves the sections on the state grid or the named
    // areas; the reload has said why in its message box.
    if (TTvView* view = ViewOf(Cadastral)) view->ReloadSheetSections();
  };
}
