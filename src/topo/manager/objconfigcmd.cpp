// The objects manager's configuration command: a catalogue chosen, its
// objects configuration edited, its layers renumbered and the databases
// reopened with the new dictionaries. GUI thread only.
#include "cadastre/view/ntvview.h"
#include "layers/tree/layertree.h"
#include "topo/manager/objects.h"
#include "topo/windows/activeobjwnd.h"
#include "topo/windows/objconfigwnd.h"

void TObjects::ConfigureDatabase() {
  TKatalogWarstw* catalogue = nullptr;
  {
    auto chooser = platform::MakeForm<TSelectObjCatWnd>(mapView_ != nullptr ? mapView_->Root() : nullptr);
    if (chooser->ShowModal() != platform::mrOk) return;
    catalogue = chooser->Catalogue();
  }
  if (catalogue == nullptr) return;
  {
    auto window = platform::MakeForm<TObjConfigWnd>(*catalogue);
    if (window->ShowModal() != platform::mrOk) return;
  }
  // The layer numbers of "baza.cnf" may have changed.
  catalogue->UpdateLayers();
  if (Opened) {
    CloseDatabases(true);
    OpenDatabase();
  }
}
