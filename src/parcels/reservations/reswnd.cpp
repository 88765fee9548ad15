/*
 * Builds the list windows of the point reservations and connects all reservation windows to the
 * program. InstallReservationWindows puts functions into the shared dialog table and into the
 * view, so that callers there open windows without knowing their classes. In a list window the
 * grid and the navigator both work through one browser manager, which reaches the reservation
 * store. The constructors therefore create the grid, then the manager, then the navigator, and the
 * destructors unhook the manager from the grid before freeing it. The main window also shares one
 * print settings record between its setup dialog and its printing.
 */
#include "parcels/reservations/reswnd.h"

#include <string>
#include <utility>

#include "cadastre/operats/halmera.h"
#include "cadastre/view/ntvview.h"
#include "cadastre/windows/pointbrowser.h"
#include "cadbase/services/reservationstore.h"
#include "parcels/reservations/resbrowsers.h"
#include "parcels/reservations/resprintsetup.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/paint/gdiprint.h"
#include "ui/navigator.h"

using namespace platform;

namespace reswnd {
namespace {

// Each navigator button is one bit, at the position given by its nb constant, so sets of buttons
// are joined with |.
constexpr std::uint32_t kMoves = (1u << nbFirst) | (1u << nbPageUp) | (1u << nbLineUp) | (1u << nbLineDown) |
                                 (1u << nbPageDown) | (1u << nbLast);
constexpr std::uint32_t kJobActions = kMoves | (1u << nbSearch) | (1u << nbInfo) | (1u << nbRefresh);
// The buttons that change data are kept apart from the others, so that a window whose manager is
// read-only can leave them out.
constexpr std::uint32_t kJobChanges = (1u << nbInsert) | (1u << nbDelete) | (1u << nbEdit);
constexpr std::uint32_t kAllPointsActions = kMoves | (1u << nbSearch) | (1u << nbRefresh);
constexpr std::uint32_t kJobPointsActions = kMoves | (1u << nbRefresh);
constexpr std::uint32_t kJobPointsChanges = (1u << nbInsert) | (1u << nbDelete);

void Frame(TForm& Form, const char* Caption) {
  Form.SetCaption(Caption);
  Form.SetBorderStyle(TFormBorderStyle::Dialog);
  Form.SetPosition(TPosition::ScreenCenter);
}

// The grid of a reservation window at (8, Top), its title row and Rows
// data rows.
TViewer* Grid(TForm& Form, const int* Widths, int Columns, int Rows, int Top) {
  // Only the position is set here; the width and height stay as MakeBrowserGrid made them, and the
  // windows take their own width from the grid.
  TViewer* grid = MakeBrowserGrid(Form, Widths, Columns, Rows);
  grid->SetBounds(8, Top, grid->Width(), grid->Height());
  return grid;
}

// "OK" of a list window: closes it, with Enter and with Escape.
TButton* CloseButton(TForm& Form, const char* Name, int Left, int Top) {
  auto* ok = Form.Create<TButton>(&Form, Name);
  ok->SetBounds(Left, Top, 88, 25);
  ok->SetCaption("OK");
  // Enter and Escape give the same result, as a list window has nothing to cancel; its callers do
  // not look at what ShowModal returns.
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  ok->SetCancel(true);
  return ok;
}

// Stacks controls downwards: with a top of 30, a height of 200 and a gap of 10 the next control
// starts at 240.
int Below(const TControl& Control, int Gap) { return Control.Top() + Control.Height() + Gap; }

}  // namespace
}  // namespace reswnd

// --- Installation ----------------------------------------------------------------------

bool EditReservationJob(TResJobRecord& Job, const std::string& Caption, const THalmeraLibrary* Library,
                        const TResWndContext& Context) {
  // The dialog writes into its record also when it stays open after a
  // refused OK: the caller's record changes only on OK.
  TResJobRecord edited = Job;
  auto window = MakeForm<TEditResWnd>(edited, Library, Context);
  // An empty caption keeps the one the dialog gave itself.
  if (!Caption.empty()) window->SetCaption(Caption);
  if (window->ShowModal() != mrOk) return false;
  Job = edited;
  return true;
}

// The installed functions capture nothing and get the store, the record and the settings as
// arguments, so they depend on no window or object being alive between calls.
void InstallReservationWindows() {
  TResDialogs& dialogs = ReservationDialogs();
  dialogs.FindJob = [](TResJobRecord& Job) {
    // The dialog works on a copy, as in EditReservationJob, so a cancelled search leaves the
    // caller's job as it was.
    TResJobRecord typed = Job;
    auto window = MakeForm<TFindKERG>(typed);
    if (window->ShowModal() != mrOk) return false;
    Job = typed;
    return true;
  };
  dialogs.AskPoints = [](const TNumberFormat& Format, std::string& Number, std::int32_t& Count) {
    auto window = MakeForm<TAddPointsResWnd>(Format);
    if (window->ShowModal() != mrOk) return false;
    // The values are read while the window still exists, and only after OK; otherwise Number and
    // Count keep what the caller had in them.
    Number = window->Number();
    Count = window->CountValue();
    return true;
  };
  dialogs.ShowJobPoints = [](TReservationStore& Store, std::int32_t JobRecNo, const TResJobRecord& Job) {
    auto window = MakeForm<TReservedKERGPoints>(Store, JobRecNo);
    // The count comes from the job record before the window is shown; later changes arrive through
    // the callback given to the manager.
    window->ShowCount(Job.PointCount);
    window->ShowModal();
  };
  TNTvView::SetReservationsWindow(
      [](TReservationStore& Store, const std::string& DataDir, int KergCheck, TResPrnConfig* PrintSettings) {
        // The context is made anew for each opening and moved into the window. The store and the
        // print settings are only referred to, so they must outlive the modal window.
        TResWndContext context;
        context.DataDir = DataDir;
        context.KergCheck = KergCheck;
        context.PrintSettings = PrintSettings;
        auto window = MakeForm<TReservationWnd>(Store, std::move(context));
        window->ShowModal();
      });
}

// --- TReservationWnd -------------------------------------------------------------------

TReservationWnd::TReservationWnd(TReservationStore& Store, TResWndContext Context)
    : store_(Store), context_(std::move(Context)) {
  // Context was moved from in the initialiser list, so the body reads context_. Without settings
  // from the caller the window uses its own record, whose changes last as long as the window;
  // either way printSettings_ is never null.
  printSettings_ = context_.PrintSettings != nullptr ? context_.PrintSettings : &ownPrintSettings_;
  reswnd::Frame(*this, kCaption);
  SetHelpContext(kHelpContext);
  // The library can be null, and the window still works then: the Info button is disabled and
  // InfoClick returns at once.
  library_ = THalmeraLibrary::Load(context_.LibraryFolder);

  static constexpr int kWidths[] = {152, 58, 404};
  Txt = Create<TLabel>(this, "Txt");
  Browser = reswnd::Grid(*this, kWidths, static_cast<int>(std::size(kWidths)), kDataRows, 30);
  const int width = Browser->Width();
  Txt->SetBounds(8, 8, width, 16);
  Txt->SetAlignment(TAlignment::Center);
  Txt->SetCaption("");
  // The KERG number and the count right-aligned.
  Browser->RightText = 3;

  // The manager must exist before the navigator, which takes a reference to it and whose buttons
  // depend on ReadOnly. The callback captures this window and lets the manager clear the
  // suspension text.
  manager_ = std::make_unique<TResKERGBrowserManager>(Browser, store_, [this] { SuspensionEnded(); }, 1,
                                                      library_.get());
  // The job dialog of this window checks numbers in its document's mode.
  manager_->Dialogs.EditJob = [context = context_](TResJobRecord& Job, const std::string& Caption,
                                                   const THalmeraLibrary* Library) {
    // The context is captured by copy, so the function does not rely on the window's own member.
    return EditReservationJob(Job, Caption, Library, context);
  };
  Browser->Manager = manager_.get();
  // A read-only manager adds 0 to the mask, which leaves out insert, delete and edit.
  Navigator = TNavigator::Make(*this, reswnd::kJobActions | (manager_->ReadOnly ? 0u : reswnd::kJobChanges),
                               *manager_, *Browser);

  Panel1 = Create<TPanel>(this, "Panel1");
  Panel1->SetBounds(8, reswnd::Below(*Navigator, 10), width, 34);
  Panel1->SetCaption("");
  // Buttons stand 80 apart and are 78 wide: index 2 starts at 4 + 2 * 80 = 164 and leaves a gap of
  // 2 before the next one.
  auto speedButton = [this](TSpeedButton*& Button, const char* Name, const char* Caption, const char* Hint,
                            int Index) {
    Button = Create<TSpeedButton>(Panel1, Name);
    Button->SetBounds(4 + Index * 80, 4, 78, 26);
    Button->SetCaption(Caption);
    Button->SetHint(Hint);
    Button->SetShowHint(true);
  };
  speedButton(Points, "Points", "&Punkty", "Wyświetl listę punktów dla wybranego KERG-u", 0);
  speedButton(UnReserve, "UnReserve", "&Odblokuj",
              "Odblokuj tymczasowo (lub zablokuj odblokowane) punkty w wybranym KERG-u", 1);
  speedButton(Print, "Print", "&Drukuj", "Drukuj listę punktów zarezerwowanych dla aktualnego KERG-u", 2);
  speedButton(PrintSetup, "PrintSetup", "&Ustawienia", "Zmień ustawienia drukowania", 3);
  speedButton(Info, "Info", "&Info", "Pokaż informację o KERG-u", 4);
  Points->OnClick = [this](TComponent&) { PointsClick(); };
  UnReserve->OnClick = [this](TComponent&) { UnReserveClick(); };
  Print->OnClick = [this](TComponent&) { PrintClick(); };
  PrintSetup->OnClick = [this](TComponent&) { PrintSetupClick(); };
  Info->OnClick = [this](TComponent&) { InfoClick(); };
  Info->SetEnabled(library_ != nullptr);
  Confirmation = Create<TCheckBox>(Panel1, "Confirmation");
  // The box starts after the five buttons, at 4 + 400 + 8 = 412, and takes the rest of the panel
  // less a margin of 4.
  Confirmation->SetBounds(4 + 5 * 80 + 8, 7, width - (4 + 5 * 80 + 8) - 4, 20);
  Confirmation->SetCaption("Pytaj o potwierdzenie usunięcia");
  // Ticked before the handler is attached, so setting the initial state cannot run
  // ConfirmationClick.
  Confirmation->SetChecked(true);
  Confirmation->OnClick = [this](TComponent&) { ConfirmationClick(); };

  const int bottom = reswnd::Below(*Panel1, 10);
  List = Create<TButton>(this, "List");
  List->SetBounds(8, bottom, 240, 25);
  List->SetCaption("&Lista zarezerwowanych punktów");
  List->OnClick = [this](TComponent&) { ListClick(); };
  // The two right-hand buttons end at the grid's right edge: 184 is two widths of 88 and the gap
  // of 8 between them.
  BitBtn1 = reswnd::CloseButton(*this, "BitBtn1", 8 + width - 184, bottom);
  auto* help = Create<TBitBtn>(this, "BitBtn2");
  help->SetKind(TBitBtnKind::Help);
  help->SetBounds(8 + width - 88, bottom, 88, 25);
  help->SetCaption("Pomoc");
  BitBtn2 = help;

  SetClientWidth(8 + width + 8);
  SetClientHeight(bottom + 25 + 8);
  // A job may already be suspended in the store when the window opens, so the caption is set from
  // the store at once.
  ShowSuspension();
  SetActiveControl(Browser);
}

TReservationWnd::~TReservationWnd() {
  // The navigator's buttons and the grid call the manager: it goes first
  // (with the grid's link to it), then the library it was lent.
  if (Browser != nullptr) Browser->Manager = nullptr;
  manager_.reset();
  library_.reset();
}

void TReservationWnd::ShowSuspension() {
  // Job number 0 means that no job is suspended.
  if (store_.SuspendedJob() == 0)
    Txt->SetCaption("");
  else
    Txt->SetCaption(std::string(kSuspendedPrefix) + TReservationStore::FormatKERG(store_.SuspendedRecord()));
}

void TReservationWnd::SuspensionEnded() {
  if (Txt != nullptr) Txt->SetCaption("");
}

void TReservationWnd::ListClick() {
  auto window = MakeForm<TReservedPointsWnd>(store_);
  window->ShowModal();
}

void TReservationWnd::PointsClick() { manager_->ShowCurrent(); }

void TReservationWnd::UnReserveClick() {
  // No record means there is nothing to act on, and the click is dropped. Otherwise the raw record
  // is decoded into a local job, and the store works on that copy.
  void* record = manager_->FindAndShow();
  if (record == nullptr) return;
  TResJobRecord job;
  DecodeResJobRecord(static_cast<const std::uint8_t*>(record), job);
  if (!store_.ToggleSuspension(job))
    MessageBox(TResBrowserManager::kLockFailedText, TResBrowserManager::kBlockedCaption, MB_OK | MB_ICONERROR);
  // The caption says what the store holds now, also after a failure.
  ShowSuspension();
}

// Uses the same record that PrintSetupClick edits, so settings confirmed there apply to the next
// printout without reopening the window.
void TReservationWnd::PrintClick() { manager_->PrintJob(*printSettings_, platform::Printer()); }

void TReservationWnd::PrintSetupClick() {
  auto window = MakeForm<TResPrintSetup>(*printSettings_);
  window->ShowModal();
}

void TReservationWnd::InfoClick() {
  // The library is checked before the record is looked up, so the grid is not touched when there
  // is no information window to show.
  if (library_ == nullptr || !library_->HasShowKerg()) return;
  void* record = manager_->FindAndShow();
  if (record == nullptr) return;
  TResJobRecord job;
  DecodeResJobRecord(static_cast<const std::uint8_t*>(record), job);
  library_->ShowKerg(context_.DataDir, job.Sek, job.Nr, job.Year, job.Lp);
}

void TReservationWnd::ConfirmationClick() {
  // The manager holds the flag, so a change of the tick applies from this click on.
  if (manager_) manager_->Confirm = Confirmation->Checked();
}

// --- TReservedPointsWnd ----------------------------------------------------------------

TReservedPointsWnd::TReservedPointsWnd(TReservationStore& Store) {
  reswnd::Frame(*this, kCaption);
  static constexpr int kWidths[] = {132, 155, 371};
  Browser = reswnd::Grid(*this, kWidths, static_cast<int>(std::size(kWidths)), kDataRows, 8);
  // The KERG number centred.
  Browser->CenterText = 2;
  manager_ = std::make_unique<TResPointsBrowserManager>(Browser, Store, 1);
  Browser->Manager = manager_.get();
  // This list offers moving, searching and refreshing only, so ReadOnly need not be asked as in
  // the other two windows.
  Navigator = TNavigator::Make(*this, reswnd::kAllPointsActions, *manager_, *Browser);
  const int width = Browser->Width();
  const int top = reswnd::Below(*Navigator, 10);
  // Centres the button of width 88 under the grid, whose left edge is at 8.
  OkBtn = reswnd::CloseButton(*this, "OkBtn", 8 + (width - 88) / 2, top);
  SetClientWidth(8 + width + 8);
  SetClientHeight(top + 25 + 8);
  SetActiveControl(Browser);
}

TReservedPointsWnd::~TReservedPointsWnd() {
  // The grid's link is cleared first, so that the grid never points to a freed manager.
  if (Browser != nullptr) Browser->Manager = nullptr;
  manager_.reset();
}

// --- TReservedKERGPoints ---------------------------------------------------------------

TReservedKERGPoints::TReservedKERGPoints(TReservationStore& Store, std::int32_t JobRecNo) {
  reswnd::Frame(*this, kCaption);
  static constexpr int kWidths[] = {261};
  // The label is created before the manager, because the manager's callback writes to it through
  // ShowCount.
  Count = Create<TLabel>(this, "Count");
  Browser = reswnd::Grid(*this, kWidths, 1, kDataRows, 30);
  const int width = Browser->Width();
  Count->SetBounds(8, 8, width, 16);
  Count->SetCaption("");
  manager_ = std::make_unique<TResPointKERGBrowserManager>(
      Browser, Store, [this](std::uint16_t Value) { ShowCount(Value); }, JobRecNo, 1);
  Browser->Manager = manager_.get();
  // Insert and delete are offered only when the manager may write; there is no edit button here
  // even then.
  Navigator = TNavigator::Make(
      *this, reswnd::kJobPointsActions | (manager_->ReadOnly ? 0u : reswnd::kJobPointsChanges), *manager_, *Browser);
  const int top = reswnd::Below(*Navigator, 10);
  OkBtn = reswnd::CloseButton(*this, "OkBtn", 8 + (width - 88) / 2, top);
  SetClientWidth(8 + width + 8);
  SetClientHeight(top + 25 + 8);
  SetActiveControl(Browser);
}

TReservedKERGPoints::~TReservedKERGPoints() {
  // The manager also holds a callback into this window, so it is freed here, while the window's
  // members still exist.
  if (Browser != nullptr) Browser->Manager = nullptr;
  manager_.reset();
}

// Called from two sides: by the opener with the job's stored count, and by the manager with a new
// value. Each call replaces the whole text.
void TReservedKERGPoints::ShowCount(std::uint16_t Value) {
  if (Count != nullptr) Count->SetCaption(std::string(kCountPrefix) + std::to_string(Value));
}
