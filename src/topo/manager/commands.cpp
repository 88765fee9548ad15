// The objects manager's commands: opening and closing the databases, the
// object buttons, activating objects by pointing, by the picker window, by
// the history and by the parent, the sub-object display level, and the
// view's questions about object elements. GUI thread only.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/view/ntvview.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/text/numtext.h"
#include "layers/tree/layertree.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/document/nmdichild.h"
#include "topo/database/colourmode.h"
#include "topo/database/objectdb.h"
#include "topo/manager/objects.h"
#include "topo/windows/activeobjwnd.h"
#include "view/markers/search.h"
#include "view/tools/pointtools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace topocommands {
namespace {

constexpr unsigned kCommandStop = platform::MB_OK | platform::MB_ICONERROR;
constexpr unsigned kCommandInformation = platform::MB_OK | platform::MB_ICONINFORMATION;

// Only shows the message and returns; the command that calls it must leave by itself.
void Stop(const std::string& Text, const std::string& Caption = {}) {
  platform::MessageBox(Text, Caption, kCommandStop);
}

// The catalogues under Node, in the tree's order, that have a numbered
// layer (a layer with a database number).
void CollectNumberedCatalogues(TGrupaWarstw& Node, std::vector<TKatalogWarstw*>& List) {
  // A catalogue is taken whole and not walked into. One whose layers all have number 0 is left
  // out, so OpenDatabase makes no database for it; one numbered layer is enough to list it.
  for (int i = 0; i < Node.GetCount(); ++i) {
    TWarstwaOgolna* child = Node.GetItem(i);
    if (auto* catalogue = dynamic_cast<TKatalogWarstw*>(child)) {
      const std::vector<TWarstwa*> layers = LayersBelow(*catalogue);
      if (std::any_of(layers.begin(), layers.end(), [](const TWarstwa* l) { return l->LayerNumber != 0; }))
        List.push_back(catalogue);
    } else if (auto* group = dynamic_cast<TGrupaWarstw*>(child)) {
      CollectNumberedCatalogues(*group, List);
    }
  }
}

// The buttons SetObjectButtonsEnabled switches, in its order.
constexpr int kSwitchedButtons[] = {kActiveObjectButton,   kInfoObjectButton,       kNextObjectButton,
                                    kPrevObjectButton,     kDeepSubObjectButton,    kDeactiveObjectButton,
                                    kActiveObjectByNumberButton, kMarkObjectButton, kIntMarkObjectButton,
                                    kSelectObjectButton,   kActiveAreaObjectButton, kAncestorObjectButton,
                                    kEditObjectButton,     kDeleteObjectButton,     kAddObjectButton,
                                    kCanRunInterfaceButton};

}  // namespace
}  // namespace topocommands

// --- Buttons -----------------------------------------------------------------------------

TToolbarButton* TObjects::ObjectButton(int Index) const {
  // Null at any step of the way gives null: no view, a view without a window, a window without
  // tools. Callers therefore test the result before they use it.
  TNMDIChild* window = mapView_ != nullptr ? mapView_->Window() : nullptr;
  TCadastralToolsI* tools = window != nullptr ? window->Tools() : nullptr;
  return tools != nullptr ? tools->ObjectButton(Index) : nullptr;
}

void TObjects::SyncMenu() const {
  if (TNMDIChild* window = mapView_ != nullptr ? mapView_->Window() : nullptr) window->SyncMenuEnabled();
}

// The OpenObjects button is not among the switched ones, so the user can still open the databases
// while the others are disabled.
void TObjects::SetObjectButtonsEnabled(bool Enabled, bool Refresh) {
  // The hatched-areas window has nothing of the objects to refresh yet.
  (void)Refresh;
  for (int index : topocommands::kSwitchedButtons)
    if (TToolbarButton* button = ObjectButton(index)) button->SetEnabled(Enabled);
  SyncMenu();
}

// True means that an edit or an addition is running and the user has been told so; the caller then
// returns without a message of its own.
bool TObjects::CheckNotEditing() {
  for (int index : {kEditObjectButton, kAddObjectButton}) {
    const TToolbarButton* button = ObjectButton(index);
    if (button != nullptr && button->Down()) {
      topocommands::Stop(kEditingText);
      return true;
    }
  }
  return false;
}

// --- Opening and closing -----------------------------------------------------------------

void TObjects::OpenDatabases(TToolbarButton& Button) {
  // The button has already changed when this runs: down asks for opening, up for closing.
  if (Button.Down()) {
    OpenDatabase();
  } else {
    // The interfaces are told before the databases and the active object are forgotten.
    if (Notifier().CanRunInterface()) Notifier().NotifyAllChanged();
    CloseDatabases(true);
  }
  // An interactive close leaves the object buttons alone, so they are switched here for both
  // directions.
  SetObjectButtonsEnabled(Button.Down(), true);
}

// Does nothing when already open, so commands may call it without asking first. It touches no
// button; that is left to the caller.
void TObjects::OpenDatabase() {
  if (Opened) return;
  ForgetDatabases();
  std::vector<TKatalogWarstw*> catalogues;
  if (mapView_ != nullptr && mapView_->Root() != nullptr)
    topocommands::CollectNumberedCatalogues(*mapView_->Root(), catalogues);
  bool failed = false;
  for (TKatalogWarstw* catalogue : catalogues) {
    auto database = std::make_unique<TObjectDatabase>(*this, *catalogue, true);
    // The failed database is destroyed at the end of this pass and the others stay. With three
    // catalogues and one failure, two databases are kept and one message is shown after the loop.
    if (database->ErrorWord() > 0) {
      failed = true;
      continue;
    }
    Databases.push_back(std::move(database));
  }
  if (failed) topocommands::Stop(kOpenFailedText);
  // Set even when no database was opened, so Opened does not promise that Databases has an entry.
  Opened = true;
}

// Interactive is the user's own close, with the view staying as it is; otherwise the view changes
// its set or goes. Either way the databases are forgotten only after the edit, the marks and the
// buttons are dealt with.
void TObjects::CloseDatabases(bool Interactive) {
  if (!Opened) return;
  // A running edit lets its records go before the files close.
  EndObjectEdit();
  if (Interactive) {
    // Has to run before ForgetDatabases, which empties the shown parts and resets ActiveObject.
    if (ActiveObject != -1) UnmarkShownElements();
    for (int index : {kActiveObjectButton, kActiveAreaObjectButton, kEditObjectButton, kAddObjectButton}) {
      const TToolbarButton* button = ObjectButton(index);
      if (button != nullptr && button->Down()) {
        // The tool's end raises its button.
        if (mapView_ != nullptr) mapView_->ResetKrzyz();
        break;
      }
    }
  } else {
    // The view attaches another set (its tool was reset already) or goes
    // (the tool goes with it): what it shows goes with its elements, and
    // OpenObjects comes up with the others disabled.
    if (TToolbarButton* open = ObjectButton(kOpenObjectsButton)) open->SetDown(false);
    SetObjectButtonsEnabled(false, false);
  }
  // From here on no database may be used. Opened falls last, so the steps above still run with the
  // manager counted as open.
  ForgetDatabases();
  SelectionParams.Chosen = false;
  ActiveSelectionParams.Chosen = false;
  Opened = false;
}

void TObjects::ForgetDatabases() {
  // What refers to the databases goes before them.
  ShownParts.clear();
  SubElements.clear();
  History.clear();
  // Position -1 stands for no entry; both history commands return on it before they index the
  // list.
  HistoryPosition = -1;
  ActiveObject = -1;
  CurrentDatabase = nullptr;
  PickDatabase = nullptr;
  PickCandidates.clear();
  PickIndex = -1;
  Databases.clear();
}

// Compares addresses, not names. A null catalogue gives null, so the pick methods can pass a
// search result straight in; so does a catalogue whose database did not open.
TObjectDatabase* TObjects::DatabaseOfCatalogue(const TKatalogWarstw* Catalogue) const {
  if (Catalogue == nullptr) return nullptr;
  for (const auto& database : Databases)
    if (&database->Catalogue() == Catalogue) return database.get();
  return nullptr;
}

std::int32_t TObjects::LockDepth() const {
  // -99 says that there is no database to ask, either because the manager is closed or because
  // none could be opened. Otherwise the first database answers for the whole set.
  if (!Opened || Databases.empty()) return -99;
  return Databases.front()->LockDepth();
}

// --- Activation --------------------------------------------------------------------------

bool TObjects::ActivateObject(TObjectDatabase& Database, std::int32_t Number, bool WithHistory) {
  // The old object is let go before the new one is read, so a failed read does not bring it back.
  Deactivate();
  const bool read = Database.ReadObject(Number, kColourModeHighlight1, 0, 0, true) == TReadStatus::Done;
  if (read) {
    ActiveObject = Number;
    // StepHistory passes false here, since walking through the history must not add entries to it.
    if (WithHistory) AddHistory(&Database);
  }
  // Runs after a failed read as well; only the result tells the caller whether the object became
  // active.
  Database.ShowActiveObjectHint();
  return read;
}

void TObjects::PickActiveObject(TToolbarButton& Button) { StartPick(Button, false); }

void TObjects::PickAreaObjectInside(TToolbarButton& Button) { StartPick(Button, true); }

// Shared by both pick buttons. A button that has come up ends the tool; one that has gone down
// starts the tool that belongs to Area.
void TObjects::StartPick(TToolbarButton& Button, bool Area) {
  if (!Opened || mapView_ == nullptr) return;
  AreaPick = Area;
  if (!Button.Down()) {
    mapView_->ResetKrzyz();
    return;
  }
  TKrzyz* tool = nullptr;
  // Each tool is paired with the callback that casts its sender to that tool's class, so the two
  // must be changed together.
  if (Area)
    tool = mapView_->StartWskPunktKrzyz(0, PickEvent(&TObjects::PickInsidePoint), kAreaPickPrompt);
  else
    tool = mapView_->StartWskKoloKrzyz(0, PickEvent(&TObjects::PickElementPoint), kPickPrompt);
  InstallPickTool(tool, Button);
}

// The event holds a weak reference to alive_ besides the plain this. Once the manager is gone the
// reference has expired, and the event returns false without touching this.
std::function<bool(TKrzyz*)> TObjects::PickEvent(bool (TObjects::*Callback)(TKrzyz*)) {
  return [alive = std::weak_ptr<bool>(alive_), this, Callback](TKrzyz* Sender) {
    return !alive.expired() && (this->*Callback)(Sender);
  };
}

// Tool must not be null. Its finish event is guarded like the pick events and leads to
// PickToolFinished, which raises the button.
void TObjects::InstallPickTool(TKrzyz* Tool, TToolbarButton& Button) {
  Tool->Button = &Button;
  Tool->OnFinish = [alive = std::weak_ptr<bool>(alive_), this, button = &Button](TKrzyz*, std::int32_t) {
    if (!alive.expired()) PickToolFinished(button);
  };
}

bool TObjects::PickElementPoint(TKrzyz* Sender) {
  if (!Opened) return false;
  // The cast holds because StartPick gives this callback only to the tool of StartWskKoloKrzyz.
  auto& pick = static_cast<TWskKoloKrzyz&>(*Sender);
  TObiektResult found;
  // Only an element that an object holds is found.
  mapView_->Search().FindObiekt(TRealPoint{pick.X, pick.Y}, pick.GetCelownikSize(), found,
                                [this](const TObiektPath& Path) {
                                  TObjectDatabase* database = DatabaseOfCatalogue(Path.Catalogue);
                                  return database != nullptr &&
                                         database->ElementInAnyObject(Path.LayerNumber, Path.Index);
                                });
  // The filter above accepts elements of open databases only, so a search without a hit ends here
  // quietly. Activation is left to the database.
  if (TObjectDatabase* database = DatabaseOfCatalogue(found.Catalogue))
    database->PickObjectByElement(found.LayerNumber, found.Index);
  // The tool stays for the next pick.
  return false;
}

bool TObjects::PickInsidePoint(TKrzyz* Sender) {
  if (!Opened) return false;
  auto& pick = static_cast<TWskPunktKrzyz&>(*Sender);
  // The point is kept in the manager, and both the filter and the second question below use it.
  PickedPoint = TRealPoint{pick.X, pick.Y};
  TObiektResult found;
  // Only an element of an area object whose outline holds the point.
  mapView_->Search().FindFieldObiekt(PickedPoint, found, [this](const TObiektPath& Path) {
    TObjectDatabase* database = DatabaseOfCatalogue(Path.Catalogue);
    std::int32_t number = 0;
    return database != nullptr && database->FindAreaObjectAt(number, Path.LayerNumber, Path.Index, PickedPoint);
  });
  // The filter's number is local to each of its calls, so the database is asked again for the
  // element finally found. ActivateObject then gets the number that belongs to that element.
  std::int32_t number = 0;
  TObjectDatabase* database = DatabaseOfCatalogue(found.Catalogue);
  if (database != nullptr && database->FindAreaObjectAt(number, found.LayerNumber, found.Index, PickedPoint))
    ActivateObject(*database, number, true);
  return false;
}

void TObjects::PickToolFinished(TToolbarButton* Button) {
  // The button may be up already, as when the user raised it and StartPick reset the tool; then
  // only the menu is brought into line.
  if (Button != nullptr && Button->Down()) Button->SetDown(false);
  SyncMenu();
}

void TObjects::FindObjectDialog(TToolbarButton&) {
  // CheckNotEditing shows its own message, so nothing more is said here.
  if (!Opened || CheckNotEditing()) return;
  auto window = platform::MakeForm<TActiveObjectWnd>(*this, true, false, true);
  if (window->ShowModal() != platform::mrOk) return;
  const std::string name = window->Names->Text();
  const std::string code = window->Codes->Text();
  const std::string type = window->Types->Text();
  const std::string id = window->ID->Text();
  // Without a name the databases are asked in order and the first hit ends the command: if the
  // second of three finds the object, the third is not asked. With a name only that database is
  // searched.
  if (name.empty()) {
    for (const auto& database : Databases)
      if (database->FindAndShowObject(code, type, id)) return;
    topocommands::Stop(kNotFoundText);
    return;
  }
  TObjectDatabase* database = window->ListedDatabase(name);
  if (database == nullptr) {
    topocommands::Stop(kUnknownDatabaseText);
    return;
  }
  if (!database->FindAndShowObject(code, type, id)) topocommands::Stop(kNotFoundText);
}

void TObjects::ActivateParent(TToolbarButton&) {
  if (!Opened || CheckNotEditing()) return;
  if (ActiveObject == -1 || CurrentDatabase == nullptr) {
    topocommands::Stop(kNoActiveObjectText);
    return;
  }
  // The parent as read at the activation.
  const std::int32_t parent = ActiveRecord.Parent;
  // Zero or a negative number means that the object has no parent, which is information and not an
  // error.
  if (parent <= 0) {
    platform::MessageBox(kNoParentText, "", topocommands::kCommandInformation);
    return;
  }
  // The parent is looked for in the database of the active object, and it enters the history like
  // a picked object.
  ActivateObject(*CurrentDatabase, parent, true);
}

// The callers check that the new position lies in the history; there is no range test here. The
// position stays moved even when the object can no longer be read.
void TObjects::StepHistory(std::int32_t Step) {
  // ActivateObject deactivates too, but it is not reached for an entry without a database.
  Deactivate();
  HistoryPosition += Step;
  const THistory& entry = *History[static_cast<std::size_t>(HistoryPosition)];
  if (entry.Database != nullptr) ActivateObject(*entry.Database, entry.ObjectNumber, false);
}

void TObjects::NextHistoryObject(TToolbarButton&) {
  if (!Opened || CheckNotEditing()) return;
  // The size is made signed before 1 is taken off, so an empty history gives -1 and not a huge
  // number. With three entries, position 1 may still step to 2, and position 2 returns.
  if (HistoryPosition < 0 || HistoryPosition >= static_cast<std::int32_t>(History.size()) - 1) return;
  StepHistory(1);
}

void TObjects::PrevHistoryObject(TToolbarButton&) {
  if (!Opened || CheckNotEditing()) return;
  // The first entry, at position 0, has nothing before it, and -1 is no entry at all.
  if (HistoryPosition <= 0 || HistoryPosition > static_cast<std::int32_t>(History.size()) - 1) return;
  StepHistory(-1);
}

void TObjects::DeactivateObject(TToolbarButton&) {
  if (!Opened || CheckNotEditing() || ActiveObject == -1) return;
  // Deactivate alone also serves the change to another object; clearing the hint and telling the
  // interfaces belong to this command, after which no object follows.
  Deactivate();
  View().SetToolHint("");
  if (Notifier().CanRunInterface()) Notifier().NotifyAllChanged();
}

void TObjects::AskSubObjectLevel(TToolbarButton&) {
  if (!Opened) return;
  const std::string text = platform::InputBox(kLevelCaption, kLevelPrompt, std::to_string(SubObjectLevel));
  std::int32_t level = 0;
  // A text that is not a number leaves the level as it was. A good one is only stored; nothing is
  // read again here.
  if (!TryStrToInt(text, level)) {
    topocommands::Stop(kBadNumberText);
    return;
  }
  SubObjectLevel = level;
}

void TObjects::ShowActiveObjectInfo(TToolbarButton&) {
  // Unlike the commands that change the active object, this one does not ask CheckNotEditing, so
  // it also works during an edit.
  if (!Opened) return;
  if (ActiveObject == -1 || CurrentDatabase == nullptr) {
    topocommands::Stop(kNoActiveObjectText, kNoInfoCaption);
    return;
  }
  CurrentDatabase->ShowObjectInfo(ActiveObject);
}

// --- Services to the view ----------------------------------------------------------------

bool TObjects::IsElementFree(TKatalogWarstw* Catalogue, std::int32_t LayerNumber, std::uint32_t Identifier) {
  // An element of a catalogue without an open database counts as free, and so does every element
  // while the databases are closed.
  TObjectDatabase* database = DatabaseOfCatalogue(Catalogue);
  return database == nullptr || !database->ElementInAnyObject(LayerNumber, Identifier);
}

bool TObjects::LayerHasObjectElements(TKatalogWarstw* Catalogue, std::int32_t LayerNumber) {
  // Without an open database the answer is no, which agrees with IsElementFree.
  TObjectDatabase* database = DatabaseOfCatalogue(Catalogue);
  return database != nullptr && database->LayerHasElements(LayerNumber);
}

bool TObjects::ListActiveObjectElements(std::vector<std::pair<std::int32_t, std::uint32_t>>& Keys,
                                        TKatalogWarstw*& Catalogue) {
  // On failure Keys and Catalogue are left untouched, so the caller must look at the result first.
  if (!Opened || ActiveObject == -1 || CurrentDatabase == nullptr) {
    topocommands::Stop(kNoActiveObjectText);
    return false;
  }
  Keys.clear();
  // A part that is a sub-object gives no key of its own; the entries of SubElements follow after
  // the object's own elements.
  for (const auto& part : ShownParts)
    if (!part->IsSubObject()) Keys.emplace_back(part->Layer, part->Identifier);
  for (const auto& element : SubElements) Keys.emplace_back(element->Layer, element->Identifier);
  Catalogue = &CurrentDatabase->Catalogue();
  return true;
}

// On leaving the document all interfaces are told of a change; on coming back they get the active
// object again, if there is one.
void TObjects::DocumentActivationChanged(bool Activated) {
  if (!Notifier().CanRunInterface()) return;
  if (!Activated) {
    Notifier().NotifyAllChanged();
    return;
  }
  if (Opened && ActiveObject != -1 && CurrentDatabase != nullptr)
    Notifier().NotifyObjectInterfaces(*CurrentDatabase, ActiveRecord);
}

// --- List fillers ------------------------------------------------------------------------

void TObjects::ForEachCodeDescr(TObjectDatabase* Database, TNamedList& List) {
  // The list starts empty. A null Database means all of them, one after another in the manager's
  // order.
  List.clear();
  if (Database != nullptr) {
    Database->ListCodes(List);
    return;
  }
  for (const auto& database : Databases) database->ListCodes(List);
}

// Works as ForEachCodeDescr does. A base type found in two databases is not filtered here.
void TObjects::ForEachTypeDescr(TObjectDatabase* Database, TNamedList& List) {
  List.clear();
  if (Database != nullptr) {
    Database->ListBaseTypes(List);
    return;
  }
  for (const auto& database : Databases) database->ListBaseTypes(List);
}

void TObjects::ForEachInterface(TObjectDatabase* Database, TInterfaceList& List, std::int32_t Kind) {
  if (!Opened) return;
  // Kinds from kInterfaceHatching up are added to what the list already holds; lower kinds start
  // it afresh. While closed, the list is not even cleared.
  if (Kind < kInterfaceHatching) List.clear();
  if (Database != nullptr) {
    Database->ListInterfacesOfType(List, Kind);
    return;
  }
  for (const auto& database : Databases) database->ListInterfacesOfType(List, Kind);
}

// List is not cleared, and names already in it count as taken. If two databases offer the same
// name, the entry of the first one asked stays and the later one is dropped.
void TObjects::ForEachDllInterface(TObjectDatabase* Database, TDllList& List, const std::string& Code,
                                   const std::string& Type, std::int32_t Kind) {
  // Two databases may load libraries of one name; the user chooses by name.
  const auto add = [&](TObjectDatabase& From) {
    TDllList found;
    From.ListInterfaceDlls(found, Code, Type, Kind);
    for (auto& entry : found)
      if (std::none_of(List.begin(), List.end(), [&](const auto& e) { return e.first == entry.first; }))
        List.push_back(std::move(entry));
  };
  if (Database != nullptr) {
    add(*Database);
    return;
  }
  for (const auto& database : Databases) add(*database);
}
