// The objects manager's commands for the object-interface libraries: the
// switch that lets interface programs follow every activation, the ways of
// choosing objects for a library (the document window's menu SelectObjects
// and the SelectObject button), one run of a library, and the object list
// and area transfer commands of the menu "&Obiekty". GUI thread only.
#include <memory>
#include <string>
#include <vector>

#include "cadastre/view/ntvview.h"
#include "controls/toolbars/toolbarbutton.h"
#include "cadastre/filters/recordtext.h"
#include "foundation/geometry/clip.h"
#include "foundation/users/users.h"
#include "interfaces/interfindescr.h"
#include "layers/tree/layertree.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/document/nmdichild.h"
#include "topo/database/objectdb.h"
#include "topo/exchanges.h"
#include "topo/manager/objects.h"
#include "topo/windows/activeobjwnd.h"
#include "view/core/viewhost.h"
#include "view/markers/markers.h"
#include "view/tools/hinttools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace selectioncmds {
namespace {

// The Tags of the items of SelectObjects.
constexpr int kModeAll = 0;
constexpr int kModeActive = 1;
constexpr int kModeArea = 2;
constexpr int kModeRectMarker = 3;
constexpr int kModeAnyMarker = 4;
constexpr int kModeParameters = 5;

constexpr char kAreaPrompt[] = "Wskaż obszar z obiektami, które chcesz wybrać dla programu interfejsu";

// The item of Tag among the first level of Menu (null: none).
platform::TMenuItem* ModeItem(platform::TPopupMenu* Menu, int Tag) {
  if (Menu == nullptr) return nullptr;
  platform::TMenuItem& root = Menu->Items();
  for (int i = 0; i < root.Count(); ++i)
    if (root.Items(i)->Tag() == Tag && root.Items(i)->Caption() != "-") return root.Items(i);
  return nullptr;
}

bool Checked(const platform::TMenuItem* Item) { return Item != nullptr && Item->Checked(); }

// What the object texts handed to a library are made with: the active
// document's decimals and the program's user names.
TRecordTextServices TextServices() {
  TRecordTextServices services;
  services.Decimals = ViewServices().CoordinateDecimals();
  services.UserName = [](std::uint16_t Id) { return UserManager().GetUserName(Id); };
  return services;
}

}  // namespace
}  // namespace selectioncmds

using namespace selectioncmds;

// --- The switch of the notification programs ---------------------------------------------

void TObjects::CanRunInterfaceClick(TToolbarButton& Button) {
  if (!Opened) return;
  if (Button.Down()) {
    if (ActiveObject != -1 && CurrentDatabase != nullptr)
      Notifier().NotifyObjectInterfaces(*CurrentDatabase, ActiveRecord);
  } else {
    Notifier().NotifyAllChanged();
  }
}

// --- Choosing objects for a library --------------------------------------------------------

platform::TPopupMenu* TObjects::SelectionMenu() const {
  TNMDIChild* window = mapView_ != nullptr ? mapView_->Window() : nullptr;
  return window != nullptr ? window->SelectObjects : nullptr;
}

void TObjects::EnableSelectionItems() {
  platform::TPopupMenu* menu = SelectionMenu();
  if (menu == nullptr || mapView_ == nullptr) return;
  if (platform::TMenuItem* active = ModeItem(menu, kModeActive)) active->SetEnabled(ActiveObject != -1);
  const TViewRectMarker* rect = mapView_->RectMarker();
  const TViewRectMarker* polygon = mapView_->PolygonMarker();
  if (platform::TMenuItem* item = ModeItem(menu, kModeRectMarker))
    item->SetEnabled(rect != nullptr && !rect->IsEmpty());
  if (platform::TMenuItem* item = ModeItem(menu, kModeAnyMarker))
    item->SetEnabled(polygon != nullptr && !polygon->IsEmpty());
}

void TObjects::UpdateMenu(int ScreenX, int ScreenY) {
  if (Opened) EnableSelectionItems();
  if (platform::TPopupMenu* menu = SelectionMenu()) menu->Popup(ScreenX, ScreenY);
}

void TObjects::SetInterfaceSelectionMode(platform::TMenuItem& Item) {
  const int tag = Item.Tag();
  if (tag >= kModeAll && tag <= kModeAnyMarker) {
    Item.SetChecked(true);
    TNMDIChild* window = mapView_ != nullptr ? mapView_->Window() : nullptr;
    if (TCadastralToolsI* tools = window != nullptr ? window->Tools() : nullptr) tools->SetSelObjectGlyph(tag);
  }
  if (!Opened) return;
  switch (tag) {
    case kModeAll:
      if (SelectionParamsDialog(false)) RunObjectInterface(nullptr, SelectionParams);
      break;
    case kModeArea:
      StartAreaSelection();
      break;
    case kModeParameters:
      SelectionParamsDialog(Checked(ModeItem(SelectionMenu(), kModeActive)));
      break;
    default:
      // The next click of SelectObject runs the others.
      break;
  }
}

bool TObjects::SelectionParamsDialog(bool Active) {
  TSelectionParams& params = Active ? ActiveSelectionParams : SelectionParams;
  auto window = platform::MakeForm<TSelectObjectWnd>(*this, Active, params);
  return window->ShowModal() == platform::mrOk;
}

void TObjects::StartAreaSelection() {
  if (mapView_ == nullptr) return;
  if (!SelectionParams.Chosen && !SelectionParamsDialog(false)) return;
  mapView_->StartZoomRect(
      false,
      [alive = std::weak_ptr<bool>(alive_), this](TKrzyz* Sender) {
        return !alive.expired() && InterfaceWindowPicked(Sender);
      },
      kAreaPrompt);
}

bool TObjects::InterfaceWindowPicked(TKrzyz* Tool) {
  if (Opened) {
    const TRealRect rect = static_cast<TZoomKrzyz*>(Tool)->Rect();
    const TRectClip clip(rect);
    RunObjectInterface(&clip, SelectionParams);
  }
  // The tool has done its work.
  return true;
}

void TObjects::RunInterfaceSelection(TToolbarButton&) {
  if (!Opened) return;
  EnableSelectionItems();
  platform::TPopupMenu* menu = SelectionMenu();
  // The first mode checked among the four that need more than the
  // parameters; all objects when none is, or when it cannot run now.
  int mode = kModeAll;
  for (int tag : {kModeActive, kModeArea, kModeRectMarker, kModeAnyMarker}) {
    const platform::TMenuItem* item = ModeItem(menu, tag);
    if (!Checked(item)) continue;
    if (item->Enabled()) mode = tag;
    break;
  }
  switch (mode) {
    case kModeActive:
      RunForActiveObject();
      break;
    case kModeArea:
      StartAreaSelection();
      break;
    case kModeRectMarker:
    case kModeAnyMarker: {
      TViewRectMarker* marker =
          mode == kModeRectMarker ? mapView_->RectMarker() : static_cast<TViewRectMarker*>(mapView_->PolygonMarker());
      if (marker == nullptr || marker->IsEmpty()) return;
      if (!SelectionParams.Chosen && !SelectionParamsDialog(false)) return;
      RunObjectInterface(&marker->GetClip(), SelectionParams);
      break;
    }
    default:
      // Also when the checked mode cannot run now: its own parameters
      // would not be those of all objects.
      if (SelectionParamsDialog(false)) RunObjectInterface(nullptr, SelectionParams);
      break;
  }
}

bool TObjects::HasRememberedInterface(const TObjectRecord& Record) const {
  if (CurrentDatabase == nullptr || ActiveSelectionParams.InterfaceDll == nullptr) return false;
  const std::string name = Record.BaseType != NoBaseType ? Record.BaseType : Record.Code;
  for (const TInterfaceODescr& entry : CurrentDatabase->Interfaces)
    if (entry.Type == kInterfaceLibrary && entry.Code == name && entry.Dll == ActiveSelectionParams.InterfaceDll)
      return true;
  return false;
}

void TObjects::RunForActiveObject() {
  TObjectRecord record;
  if (CurrentDatabase == nullptr || !GetActiveObjectRecord(record)) return;
  if (!(ActiveSelectionParams.Chosen && HasRememberedInterface(record)) && !SelectionParamsDialog(true)) return;
  ActiveSelectionParams.Database = CurrentDatabase;
  ActiveSelectionParams.CodePattern = record.Code;
  ActiveSelectionParams.TypePattern = record.BaseType.size() > 1 ? record.BaseType.substr(1) : std::string();
  ActiveSelectionParams.IdPattern = record.Identifier;
  RunObjectInterface(nullptr, ActiveSelectionParams);
}

// --- One run of a library ------------------------------------------------------------------

void TObjects::RunObjectInterface(const TClip* Region, TSelectionParams& Params) {
  TObjInterfInDescr* library = Params.InterfaceDll;
  if (library == nullptr || mapView_ == nullptr) return;
  std::string identifier = mapView_->InterfaceBaseId();
  std::string folder = mapView_->InterfaceDir();
  if (Params.Database != nullptr) {
    const std::string objectsFolder = ObjectInterfaceArgument(*Params.Database);
    if (!objectsFolder.empty()) identifier = objectsFolder;
    folder = CatalogueDirectory(*Params.Database);
  }
  if (!library->CallObjOpenInterf(mapView_->GetBaseName(), identifier, folder)) return;
  // The library may have changed its mind about the fields it wants.
  library->Refresh();
  {
    platform::THourGlassScope hourGlass;
    const TRecordTextServices services = TextServices();
    // A database whose locks fail hands nothing; the others go on.
    for (const auto& database : Databases)
      if (Params.Database == nullptr || Params.Database == database.get())
        database->FeedInterfaceDll(Params, Region, services);
  }
  library->CallObjActionFinished();
}
