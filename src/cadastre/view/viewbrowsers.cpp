// The cadastral view's record browsers of its main base, its reservation
// command and its text exchange commands.
#include <memory>
#include <utility>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/ntvview.h"
#include "cadastre/windows/lotbrowser.h"
#include "cadastre/windows/pointbrowser.h"
#include "cadbase/database.h"
#include "cadbase/operats/operatservice.h"
#include "cadbase/services/reservationstore.h"
#include "shell/document/nmdichild.h"
#include "shell/frame/mainform.h"
#include "shell/config/config.h"

namespace {

// A browser of a damaged base would list what could be read of it as the
// whole base: it is not opened, and the user is told why.
bool RefuseBrowserOfDamagedBase(const TDataBase& Base) {
  // The result tells the caller to stop: true comes only after the message has been shown, so
  // callers return without a word of their own.
  if (!Base.Damaged()) return false;
  platform::MessageBox(Base.DamageText(), kDamagedBaseCaption, platform::MB_OK | platform::MB_ICONERROR);
  return true;
}

}  // namespace

// Does nothing without a main base and its group. The null test must stay ahead of the damage
// check, which dereferences the base.
void TNTvView::ShowPointViewer() {
  if (mainBase_ == nullptr || mainGroup_ == nullptr) return;
  if (RefuseBrowserOfDamagedBase(*mainBase_)) return;
  const TConfig& settings = Settings();
  TPointBrowserContext context = MakePointBrowserContext(settings, &Operats());
  // The browser has no view of its own to repaint, so it gets a callback. It captures this, which
  // holds while ShowModal keeps this method running.
  context.Redraw = [this] { StartRedraw(); };
  context.Group = mainGroup_;
  auto window = platform::MakeForm<TPointViewer>(*mainBase_, &mainGroup_->Service(), std::move(context));
  window->ShowModal();
}

void TNTvView::ShowLotViewer() {
  if (mainBase_ == nullptr || mainGroup_ == nullptr) return;
  if (RefuseBrowserOfDamagedBase(*mainBase_)) return;
  TLotBrowserContext context;
  context.Decimals = Settings().Decimals;
  context.Zone = zone_;
  context.ActiveOperat = ActiveOperatOf(&Operats());
  TLotsDB* group = mainGroup_;
  // Captures the group pointer by value, not the view. The number is passed by reference, so the
  // group's check can change the caller's text.
  context.CheckLandCode = [group](std::string& Number) { return group->CheckLandCode(Number); };
  context.Group = group;
  // With a projection zone the window has the corrected area's column.
  std::unique_ptr<TLotViewer> window;
  // The context is moved in whichever branch runs and must not be used after this. Zone 0 means no
  // projection zone and gives the plain window.
  if (zone_ != 0)
    window = platform::MakeForm<TLotViewerC>(*mainBase_, &mainGroup_->Service(), std::move(context));
  else
    window = platform::MakeForm<TLotViewer>(*mainBase_, &mainGroup_->Service(), std::move(context));
  window->ShowModal();
}

namespace viewbrowsers {
namespace {

// A function-local static is built on first call, so a setter may run at any point of start-up.
// The one slot serves all views.
TNTvView::TReservationsWindow& ReservationsWindowSlot() {
  static TNTvView::TReservationsWindow show;
  return show;
}

TNTvView::TExchangeCommands& ExchangeCommandsSlot() {
  static TNTvView::TExchangeCommands commands;
  return commands;
}

}  // namespace
}  // namespace viewbrowsers

// Replaces the whole set: a command left empty in the new set does nothing from then on, even if
// the old set had it.
void TNTvView::SetExchangeCommands(TExchangeCommands Commands) {
  viewbrowsers::ExchangeCommandsSlot() = std::move(Commands);
}

namespace {

// An empty command or a missing group is skipped silently. Command refers into the shared slot, so
// a command must not install a new set while it runs.
void RunExchangeCommand(TNTvView& View, TLotsDB* Group, const TNTvView::TExchangeCommand& Command) {
  if (Group == nullptr || !Command) return;
  Command(View, *Group);
}

}  // namespace

void TNTvView::ExportPoints() {
  RunExchangeCommand(*this, mainGroup_, viewbrowsers::ExchangeCommandsSlot().ExportPoints);
  // Runs even when no command did. It looks up the main group afresh, because the command may have
  // ended with another attach, and redraws only if the group's VisualUsed flag was set.
  ClearVisualUsed();
}

void TNTvView::ImportPoints() { RunExchangeCommand(*this, mainGroup_, viewbrowsers::ExchangeCommandsSlot().ImportPoints); }

void TNTvView::ExportLots() {
  RunExchangeCommand(*this, mainGroup_, viewbrowsers::ExchangeCommandsSlot().ExportLots);
  ClearVisualUsed();
}

void TNTvView::ImportLots() { RunExchangeCommand(*this, mainGroup_, viewbrowsers::ExchangeCommandsSlot().ImportLots); }

namespace viewbrowsers {
namespace {

TNTvView::TParcelCommands& ParcelCommandsSlot() {
  static TNTvView::TParcelCommands commands;
  return commands;
}

}  // namespace
}  // namespace viewbrowsers

void TNTvView::SetParcelCommands(TParcelCommands Commands) {
  viewbrowsers::ParcelCommandsSlot() = std::move(Commands);
}

void TNTvView::PrintPointCoords() {
  RunExchangeCommand(*this, mainGroup_, viewbrowsers::ParcelCommandsSlot().PrintPointCoords);
}

// Repeats the guards of RunExchangeCommand because this command takes a third argument, Print,
// which that helper cannot pass.
void TNTvView::PrintLotAreas(bool Print) {
  const auto& command = viewbrowsers::ParcelCommandsSlot().PrintLotAreas;
  if (mainGroup_ == nullptr || !command) return;
  command(*this, *mainGroup_, Print);
}

void TNTvView::PrintLotsPoints() {
  RunExchangeCommand(*this, mainGroup_, viewbrowsers::ParcelCommandsSlot().PrintLotsPoints);
}

void TNTvView::LayersToLots() {
  // Asked again here, so a call that comes while the command is not offered has no effect.
  if (!LayersToLotsOffered()) return;
  RunExchangeCommand(*this, mainGroup_, viewbrowsers::ParcelCommandsSlot().LayersToLots);
}

// The order matters: both functions are tested for being set before the second is called. With
// LayersToLots set but no LayersToLotsOffered, the answer is false.
bool TNTvView::LayersToLotsOffered() const {
  const TParcelCommands& commands = viewbrowsers::ParcelCommandsSlot();
  return commands.LayersToLots && commands.LayersToLotsOffered && commands.LayersToLotsOffered();
}

void TNTvView::ModifyLandCodes() {
  RunExchangeCommand(*this, mainGroup_, viewbrowsers::ParcelCommandsSlot().ModifyLandCodes);
}

void TNTvView::DeleteIsolatedPoints() {
  RunExchangeCommand(*this, mainGroup_, viewbrowsers::ParcelCommandsSlot().DeleteIsolatedPoints);
}

void TNTvView::ChangeNumbers() {
  RunExchangeCommand(*this, mainGroup_, viewbrowsers::ParcelCommandsSlot().ChangeNumbers);
}

void TNTvView::DeleteArchive() {
  RunExchangeCommand(*this, mainGroup_, viewbrowsers::ParcelCommandsSlot().DeleteArchive);
}

void TNTvView::NearPointsList() {
  RunExchangeCommand(*this, mainGroup_, viewbrowsers::ParcelCommandsSlot().NearPointsList);
}

void TNTvView::PointUnification() {
  RunExchangeCommand(*this, mainGroup_, viewbrowsers::ParcelCommandsSlot().PointUnification);
}

void TNTvView::LotsControl() {
  RunExchangeCommand(*this, mainGroup_, viewbrowsers::ParcelCommandsSlot().LotsControl);
}

// The window is installed from outside, and until that happens ShowReservations shows nothing.
void TNTvView::SetReservationsWindow(TReservationsWindow Show) {
  viewbrowsers::ReservationsWindowSlot() = std::move(Show);
}

void TNTvView::ShowReservations() {
  if (mainBase_ == nullptr || !mainBase_->Reservations) return;
  // Only a base with the real store has reservations to show.
  auto* store = dynamic_cast<TReservationStore*>(mainBase_->Reservations.get());
  // The cast gives null for another kind of store, and the command then ends silently.
  if (store == nullptr) return;
  store->OpenFiles(true);
  // The outcome of opening is read from the store itself; if the files did not open, no window
  // appears.
  if (!store->IsOpen()) return;
  const TReservationsWindow& show = viewbrowsers::ReservationsWindowSlot();
  if (!show) return;
  TNMDIChild* const window = Window();
  // Points into the main window's own settings, not a copy, so changes made through it land there.
  // It is null when the view has no window, and the installed function must accept that.
  TResPrnConfig* const printSettings = window != nullptr ? &window->Main().Settings.ResPrn() : nullptr;
  show(*store, interfaceDir_, Settings().KergCheck, printSettings);
}
