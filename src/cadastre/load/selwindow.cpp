/*
 * Runs the dialog in which parcels and points are chosen and loaded: by typed name, list file, map
 * region, outside program or all at once. Each way calls the loading service, shows its error if
 * there is one, then adds a line to the list of choices and refreshes the counts. The service
 * holds the data, the mode and the history of choices, while the window memory carries the
 * neighbour tick, the filter and the list folder over to the next window. After a load the counts
 * are shown first and only then noted as the new start, so that the last choice can be told from
 * the total.
 */
#include "cadastre/load/selwindow.h"

#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "cadastre/load/loaderror.h"
#include "cadastre/windows/colorswnd.h"
#include "cadbase/files/numbers.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/loading/listfile.h"
#include "cadbase/loading/loadgroup.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/pointsservice.h"
#include "foundation/text/datetime.h"
#include "foundation/threads/cancel.h"
#include "interfaces/protocol.h"
#include "interfaces/runwnd.h"
#include "platform/files/paths.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/document/coordinatewnd.h"
#include "shell/panel/dateswnd.h"

using namespace platform;

namespace {

constexpr char kSelLotPrompt[] = "Podaj numer działki";
constexpr char kSelPointPrompt[] = "Podaj numer punktu";
constexpr char kSelNoFilter[] = "Bez filtru";
constexpr char kSelHistoryAll[] = "Wszystko";
constexpr char kSelArchive[] = "&Archiwum";
constexpr char kSelCurrent[] = "Zwykłe";
constexpr char kSelStateAt[] = "Stan na ";
constexpr char kSelErrorCaption[] = "Błąd";
constexpr char kSelBadDate[] = "Zła data";
constexpr char kSelMoreMessages[] = "\r\nPokazywać dalsze komunikaty obłędach ?";
constexpr char kSelVisualQuestion[] =
    "Zmiana ta spowoduje usunięcie dotychczasowego wyboru i powrót do stanu początkowego. Konynuować ?";
constexpr char kSelOpenTitle[] = "Odczyt danych z dysku";
constexpr char kSelQueryExt[] = ".no";
constexpr unsigned kSelStop = MB_OK | MB_ICONERROR;
// The delay of the cancel windows of the loads, in milliseconds.
constexpr std::uint32_t kSelCancelDelay = 2000;
// The record kinds of the filters, also their bits in a filter's kinds.
constexpr int kSelLotKind = 1;
// Separate bits, so a filter whose kinds are 3 (1 + 2) is offered for parcels and for points.
constexpr int kSelPointKind = 2;

// The hourglass while a load runs, the normal cursor afterwards (also when
// the load raises).
class TSelWaitCursor {
public:
  TSelWaitCursor() { Application().SetScreenCursor(crHourGlass); }
  ~TSelWaitCursor() { Release(); }
  TSelWaitCursor(const TSelWaitCursor&) = delete;
  TSelWaitCursor& operator=(const TSelWaitCursor&) = delete;
  // A second call does nothing, so a caller can drop the hourglass before a message box and leave
  // the destructor to run as usual.
  void Release() {
    if (!on_) return;
    on_ = false;
    Application().SetScreenCursor(crDefault);
  }

private:
  bool on_ = true;
};

// Whether the user cancelled the load of a list file. Polled between lines,
// it also shows and serves the cancel window: the load of a single name
// never polls it, so a long list of single names would show none.
bool SelListCancelled(TCancel* Cancel) {
  if (Cancel == nullptr) return false;
  if (Cancel->Canceled()) return true;
  try {
    // A cancel arrives here as an exception. Turned into a plain result, it ends the loop of
    // ReadListFile with a break, and the names loaded up to then still get their entry and counts.
    Cancel->CheckCanceled();
  } catch (const ECanceled&) {
    return true;
  }
  return false;
}

// The current directory as a data line of a query.
std::string SelCurrentDirectory() {
  // The overload with an error code does not raise; when the directory can't be read, the query
  // gets an empty data line instead.
  std::error_code error;
  const std::filesystem::path path = std::filesystem::current_path(error);
  return error ? std::string() : path.string();
}

}  // namespace

// One memory for all windows whose context brings none. It is made on first use and lasts as long
// as the program, which is how the choices pass from one window to the next.
TSelWindowMemory& ProgramSelWindowMemory() {
  static TSelWindowMemory memory;
  return memory;
}

// --- Creation ------------------------------------------------------------------------

TSelWindow::TSelWindow(TDataBaseService& Service, const TSelWindowContext& Context)
    : service_(Service),
      context_(Context),
      memory_(Context.Memory != nullptr ? *Context.Memory : ProgramSelWindowMemory()),
      layerFlag_(Service.Mode == kModeLayer),
      pointChoice_(Service.Mode == kModePointChoice) {
  // The order matters: the labels must exist before ShowCounts writes to them, and the start
  // counts are noted first so that a window opened with 12 parcels already chosen shows 12 in
  // total and 0 for the last choice.
  BuildControls();
  NoteStartCounts();
  ShowCounts();
  interfaceRunning_ = false;

  // The query interfaces of the selection window.
  if (context_.Interfaces != nullptr) {
    const TInterfaceList& list = *context_.Interfaces;
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Null entries and interfaces of other kinds are left out, so a position in the box is not
      // an index in the list. If only entries 1 and 3 are for selection, interfaceIndexes_ is {1,
      // 3} and position 0 runs entry 1.
      if (list[i] == nullptr || (list[i]->Kind & TInterfaceDescr::kSelection) == 0) continue;
      Interfaces->Items().Add(list[i]->Name);
      interfaceIndexes_.push_back(static_cast<int>(i));
    }
  }
  if (!interfaceIndexes_.empty()) Interfaces->SetItemIndex(0);
  RunInterface->SetEnabled(!interfaceIndexes_.empty());

  if (pointChoice_) {
    RadioPoint->SetChecked(true);
    LabelTxt->SetCaption(kSelPointPrompt);
  }
  // The tick left by an earlier window. In a point choice it is taken off again below.
  if (memory_.Neighbour) SetNeighbourChecked(true);
  if (layerFlag_) {
    // Checked without its handler: the tag tells it the change is ours.
    Visual->SetTag(1);
    Visual->SetChecked(true);
    Visual->SetTag(0);
    Visual->SetEnabled(false);
  } else {
    // The adjacency analysis goes with choosing for the map; VisualClick enables it when the user
    // switches to that.
    Analysis->SetEnabled(false);
  }
  if (pointChoice_) {
    // Unticked through the helper, so the remembered tick survives for later windows although this
    // one hides the box.
    SetNeighbourChecked(false);
    Neighbour->SetVisible(false);
    RadioLot->SetEnabled(false);
  }
  if (service_.ArchiveDate != 0) {
    // With a date set, the button offers the way back to the current state, and the label tells
    // which state is being loaded.
    Archive->SetCaption(kSelCurrent);
    DateLabel->SetCaption(kSelStateAt + PackedDateTimeToStr(service_.ArchiveDate, false));
  }
  // While parcels are edited, the map can still be added to, but the actions that replace or drop
  // everything, or change the date, are off.
  if (service_.Group.EditingLots()) {
    Analysis->SetEnabled(false);
    if (layerFlag_) {
      SelectAll->SetEnabled(false);
      DeleteButton->SetEnabled(false);
      Archive->SetEnabled(false);
    }
  }
  UpdateBaseChangedCaption();
  // Reads RadioLot, so it comes after the steps above that may switch the kind of the typed names.
  FillFilters();
  // In layer mode the destructor writes this list back, so the entries pass from window to window
  // through the service's history.
  for (std::int32_t i = 0; i < service_.History.Count(); ++i) SelectedList->Items().Add(service_.History.Get(i));
  SetActiveControl(EditTxt);
}

// Only creates and wires the controls; what depends on the mode, the archive date or the memory is
// set by the constructor afterwards. The labels kept in members are the ones whose text changes
// later.
void TSelWindow::BuildControls() {
  SetCaption(kCaption);
  SetHelpContext(kHelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetKeyPreview(true);
  SetClientWidth(670);
  SetClientHeight(454);

  // Left: the counts and the choices made so far. Right: the ways to choose,
  // top to bottom. The two columns stand on panels of their own, so that
  // Tab goes through each column in its order.
  CountsPanel = Create<TPanel>(this, "CountsPanel");
  CountsPanel->SetBevelOuter(TBevelCut::None);
  CountsPanel->SetCaption("");
  CountsPanel->SetBounds(8, 8, 330, 404);
  auto label = [this](const char* Name, const std::string& Caption, int X, int Y, int Width) {
    TLabel* made = Create<TLabel>(CountsPanel, Name);
    made->SetBounds(X, Y, Width, 16);
    made->SetCaption(Caption);
    return made;
  };
  label("LotsLabel", "Ilość działek:", 0, 0, 236);
  LotsNumber = label("LotsNumber", "", 240, 0, 90);
  label("PointsLabel", "Ilość punktów:", 0, 18, 236);
  PointsNumber = label("PointsNumber", "", 240, 18, 90);
  label("LotsRecordsLabel", "Ilość działek łącznie z archiwalnymi:", 0, 36, 236);
  LotsRecordsNumber = label("LotsRecordsNumber", "", 240, 36, 90);
  label("PointsRecordsLabel", "Ilość punktów łącznie z archiwalnymi:", 0, 54, 236);
  PointsRecordsNumber = label("PointsRecordsNumber", "", 240, 54, 90);
  // "działek: <n>, punktów: <m>": the parcel count stands right against its
  // comma, and each count has room for seven digits.
  label("AllSelectedLabel", "Ogólnie zaznaczono działek: ", 0, 78, 168);
  AllSelectedLotsNumber = label("AllSelectedLotsNumber", "", 168, 78, 56);
  AllSelectedLotsNumber->SetAlignment(TAlignment::RightJustify);
  label("AllSelectedPointsLabel", ", punktów:", 224, 78, 56);
  AllSelectedPointsNumber = label("AllSelectedPointsNumber", "", 280, 78, 50);
  label("LastSelectedLabel", "Ostatnio zaznaczono działek:", 0, 96, 168);
  LastSelectedLotsNumber = label("LastSelectedLotsNumber", "", 168, 96, 56);
  LastSelectedLotsNumber->SetAlignment(TAlignment::RightJustify);
  label("LastSelectedPointsLabel", ", punktów:", 224, 96, 56);
  LastSelectedPointsNumber = label("LastSelectedPointsNumber", "", 280, 96, 50);
  label("SelectedLabel", "Dotychczasowy wybór:", 0, 120, 236);
  SelectedList = Create<TListBox>(CountsPanel, "SelectedList");
  SelectedList->SetBounds(0, 138, 330, 266);

  ActionsPanel = Create<TPanel>(this, "ActionsPanel");
  ActionsPanel->SetBevelOuter(TBevelCut::None);
  ActionsPanel->SetCaption("");
  ActionsPanel->SetBounds(346, 8, 316, 404);
  // The handler hangs on the button's click, so a function key that presses the button in
  // FormKeyDown takes the same path as the mouse.
  auto button = [this](const char* Name, const char* Caption, int X, int Y, int Width, std::function<void()> Run) {
    TButton* made = Create<TButton>(ActionsPanel, Name);
    made->SetBounds(X, Y, Width, 25);
    made->SetCaption(Caption);
    made->OnClick = [Run = std::move(Run)](TComponent&) { Run(); };
    return made;
  };
  auto check = [this](const char* Name, const char* Caption, int Y) {
    TCheckBox* made = Create<TCheckBox>(ActionsPanel, Name);
    made->SetBounds(0, Y, 308, 20);
    made->SetCaption(Caption);
    return made;
  };

  EditTxt = Create<TEdit>(ActionsPanel, "EditTxt");
  EditTxt->SetBounds(0, 18, 200, 21);
  LabelTxt = Create<TLabel>(ActionsPanel, "LabelTxt");
  LabelTxt->SetBounds(0, 0, 200, 16);
  LabelTxt->SetCaption("&Podaj numer działki");
  LabelTxt->SetFocusControl(EditTxt);
  SelectButton = button("SelectButton", "&Wybierz", 208, 16, 100, [this] { SelectButtonClick(); });

  RadioGroup1 = Create<TGroupBox>(ActionsPanel, "RadioGroup1");
  RadioGroup1->SetBounds(0, 46, 200, 64);
  RadioGroup1->SetCaption("Przełącznik pomiędzy");
  RadioLot = Create<TRadioButton>(RadioGroup1, "RadioLot");
  RadioLot->SetBounds(10, 18, 180, 18);
  RadioLot->SetCaption("nr dział&ek");
  // Ticked before the handlers are attached: RadioLotClick fills the filter box, which has not
  // been created yet.
  RadioLot->SetChecked(true);
  RadioPoint = Create<TRadioButton>(RadioGroup1, "RadioPoint");
  RadioPoint->SetBounds(10, 38, 180, 18);
  RadioPoint->SetCaption("nr pu&nktów");
  RadioLot->OnClick = [this](TComponent&) { RadioLotClick(); };
  RadioPoint->OnClick = [this](TComponent&) { RadioPointClick(); };

  Neighbour = check("Neighbour", "&Działki sąsiednie", 116);
  Neighbour->OnClick = [this](TComponent&) { NeighbourClick(); };
  Filters = Create<TComboBox>(ActionsPanel, "Filters");
  Filters->SetStyle(TComboBoxStyle::DropDownList);
  Filters->SetBounds(0, 142, 308, 21);
  Filters->OnChange = [this](TComponent&) { FiltersChange(); };

  FromDiscButton = button("FromDiscButton", "&Odczyt danych z dysku", 0, 172, 150, [this] { FromDiscButtonClick(); });
  SelByWndButton = button("SelByWndButton", "W&ybór przez okno", 158, 172, 150, [this] { SelByWndButtonClick(); });
  RunInterface = button("RunInterface", "U&ruchom interfejs", 0, 204, 150, [this] { RunInterfaceClick(); });
  Interfaces = Create<TComboBox>(ActionsPanel, "Interfaces");
  Interfaces->SetStyle(TComboBoxStyle::DropDownList);
  Interfaces->SetBounds(158, 206, 150, 21);
  SelectAll = button("SelectAll", "Wy&bierz wszystko", 0, 236, 150, [this] { SelectAllClick(); });
  DeleteButton = button("DeleteButton", "&Usuń wszystko", 158, 236, 150, [this] { DeleteButtonClick(); });
  Visual = check("Visual", "&Zaznaczanie w celu wizualizacji", 270);
  Visual->OnClick = [this](TComponent&) { VisualClick(); };
  Archive = button("Archive", kSelArchive, 0, 296, 100, [this] { ArchiveClick(); });
  DateLabel = Create<TLabel>(ActionsPanel, "DateLabel");
  DateLabel->SetBounds(108, 300, 200, 16);
  Analysis = check("Analysis", "Ana&liza przylegania działek", 330);
  Colors = button("Colors", "Ustawienia &kolorów", 0, 356, 150, [this] { ColorsClick(); });
  Button1 = button("Button1", "Test", 158, 356, 100, [this] { Button1Click(); });
  Button1->SetVisible(false);

  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::OK);
  BitBtn1->SetBounds(240, 420, 90, 27);
  BitBtn2 = Create<TBitBtn>(this, "BitBtn2");
  BitBtn2->SetKind(TBitBtnKind::Help);
  BitBtn2->SetBounds(340, 420, 90, 27);
  // Enter loads the typed name: "&Wybierz" is the default button, not OK.
  BitBtn1->SetDefault(false);
  SelectButton->SetDefault(true);

  OpenDialog = Create<TOpenDialog>(nullptr, "OpenDialog");
  OpenDialog->SetTitle(kSelOpenTitle);
  OpenDialog->SetOptions(ofHideReadOnly | ofPathMustExist | ofFileMustExist);

  OnKeyDown = [this](TComponent&, std::uint16_t& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
  // There is no cancel button: Escape closes the window.
  CloseOnEscape(*this);
}

TSelWindow::~TSelWindow() {
  // The run window calls back into this window and clears its flag: it
  // goes while the window is whole.
  if (runWindow_ != nullptr) {
    // RemoveComponent hands the ownership over. The pointer is cleared before the object is
    // destroyed, so nothing called on the way finds a half-destroyed window through it.
    std::unique_ptr<TComponent> run = RemoveComponent(runWindow_);
    runWindow_ = nullptr;
    run.reset();
  }
  cancel_.reset();
  // Goes by the mode at opening, not the one at closing. The list as it stands replaces the
  // history, and the next window's constructor reads it back.
  if (layerFlag_) {
    service_.History.Clear();
    for (int i = 0; i < SelectedList->Items().Count(); ++i) service_.History.Add(SelectedList->Items()[i]);
  }
}

// RunInterfaceClick asks for this notice on the run window. Without it runWindow_ would dangle
// once that window is freed, and the destructor would remove it a second time.
void TSelWindow::Notification(TComponent& Freed) {
  if (&Freed == runWindow_) runWindow_ = nullptr;
  TForm::Notification(Freed);
}

// --- Counts and captions ----------------------------------------------------------------

void TSelWindow::ShowCounts() {
  LotsNumber->SetCaption(std::to_string(service_.LotCount()));
  PointsNumber->SetCaption(std::to_string(service_.PointCount()));
  LotsRecordsNumber->SetCaption(std::to_string(service_.LotRecordCount()));
  PointsRecordsNumber->SetCaption(std::to_string(service_.PointRecordCount()));
  const std::int32_t lots = service_.ChosenLotCount();
  const std::int32_t points = service_.ChosenPointCount();
  AllSelectedLotsNumber->SetCaption(std::to_string(lots));
  AllSelectedPointsNumber->SetCaption(std::to_string(points));
  // The last choice is the total less the start count: started at 10 and now at 14, the labels
  // show 14 and 4.
  LastSelectedLotsNumber->SetCaption(std::to_string(lots - startLots_));
  LastSelectedPointsNumber->SetCaption(std::to_string(points - startPoints_));
}

// Makes the present totals the base of the next difference. Called after ShowCounts it leaves the
// last load's figures on screen; called before, it makes them 0, as VisualClick needs when the
// whole set of choices changes.
void TSelWindow::NoteStartCounts() {
  startLots_ = service_.ChosenLotCount();
  startPoints_ = service_.ChosenPointCount();
}

// Runs after loads as well as on opening, since a load can be what finds the change. In layer mode
// it holds the window to point numbers until loading or deleting everything enables RadioLot
// again; in the other modes only the caption tells of it.
void TSelWindow::UpdateBaseChangedCaption() {
  if (service_.Mode == kModeLayer) {
    if (!service_.BaseChanged) return;
    // Only isolated points can be added to a map whose base changed.
    SetCaption(kLayerChangedCaption);
    RadioPoint->SetChecked(true);
    LabelTxt->SetCaption(kSelPointPrompt);
    RadioLot->SetEnabled(false);
    // The kind may have just changed from parcels to points, and a parcel filter must not stay in
    // force.
    FillFilters();
  } else if (service_.ChoiceStale) {
    SetCaption(kChoiceChangedCaption);
  }
}

// --- Kind of the typed names, neighbours, filters ------------------------------------------

void TSelWindow::RadioLotClick() {
  LabelTxt->SetCaption(kSelLotPrompt);
  EditTxt->SetText("");
  FillFilters();
}

void TSelWindow::RadioPointClick() {
  LabelTxt->SetCaption(kSelPointPrompt);
  EditTxt->SetText("");
  FillFilters();
}

void TSelWindow::NeighbourClick() {
  // Only a change by the user, with the mouse or F2, is remembered; those the window makes itself
  // are kept out by the flag.
  if (!settingNeighbour_) memory_.Neighbour = Neighbour->Checked();
}

// Changes the tick without changing the remembered choice. The flag is up just while the click
// handler may run.
void TSelWindow::SetNeighbourChecked(bool Checked) {
  settingNeighbour_ = true;
  Neighbour->SetChecked(Checked);
  settingNeighbour_ = false;
}

void TSelWindow::CloseOpenFilter() {
  const int open = memory_.OpenFilter;
  // Forgotten before it is closed, so a second call finds -1 and can't close the same filter
  // twice. The index is checked against the present list because the memory outlives a window and
  // the next context may bring a shorter list.
  memory_.OpenFilter = -1;
  if (open < 0 || context_.Filters == nullptr || open >= static_cast<int>(context_.Filters->size())) return;
  const TSelFilterDescr& filter = (*context_.Filters)[static_cast<std::size_t>(open)];
  if (filter.Close) filter.Close();
}

// Rebuilds the filter box for the chosen kind and the table from its positions to the filter list.
// With three filters of kinds 1, 2 and 3 and parcels chosen, the table is {-1, 0, 2}: position 0
// is no filter and position 2 is the third one. The remembered position is kept only if it still
// leads to the filter that is open.
void TSelWindow::FillFilters() {
  const int kind = RadioLot->Checked() ? kSelLotKind : kSelPointKind;
  int position = memory_.FilterPosition;
  // A filter of the other kind is closed. That leaves -1 as the open filter, which matches
  // position 0 in the comparison further down.
  if (kind != memory_.FilterKind) {
    CloseOpenFilter();
    position = 0;
  }
  Filters->Items().Clear();
  filterIndexes_.clear();
  Filters->Items().Add(kSelNoFilter);
  filterIndexes_.push_back(-1);
  if (context_.FilterRight && context_.Filters != nullptr) {
    const std::vector<TSelFilterDescr>& list = *context_.Filters;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if ((list[i].Kinds & static_cast<std::uint32_t>(kind)) == 0) continue;
      Filters->Items().Add(list[i].Name);
      filterIndexes_.push_back(static_cast<int>(i));
    }
  }
  if (position < 0 || position >= static_cast<int>(filterIndexes_.size())) position = 0;
  // The filter of the position is the one left open by the last window; a
  // list that changed meanwhile gets none.
  if (filterIndexes_[static_cast<std::size_t>(position)] != memory_.OpenFilter) {
    CloseOpenFilter();
    position = 0;
  }
  memory_.FilterKind = kind;
  Filters->SetItemIndex(position);
  memory_.FilterPosition = position;
  memory_.OpenFilter = filterIndexes_[static_cast<std::size_t>(position)];
  ApplyFilter();
}

void TSelWindow::ApplyFilter() {
  const int position = Filters->ItemIndex();
  TRecordFilterI* filter = nullptr;
  if (position > 0 && position < static_cast<int>(filterIndexes_.size()) && context_.Filters != nullptr)
    filter = (*context_.Filters)[static_cast<std::size_t>(filterIndexes_[static_cast<std::size_t>(position)])].Filter;
  // FillFilters must have stored the kind by now. Of the two service filters at most one is set;
  // the other is cleared, so a filter chosen for parcels doesn't go on limiting points after a
  // switch. Position 0 clears both.
  const bool lots = memory_.FilterKind == kSelLotKind;
  service_.LotFilter = lots ? filter : nullptr;
  service_.PointFilter = lots ? nullptr : filter;
}

void TSelWindow::FiltersChange() {
  // The earlier filter is closed before the next one opens, so no more than one is open at a time.
  CloseOpenFilter();
  int position = Filters->ItemIndex();
  if (position < 0 || position >= static_cast<int>(filterIndexes_.size())) position = 0;
  if (position > 0) {
    // A position above 0 exists only when FillFilters found a filter list, so the pointer needs no
    // test here.
    const TSelFilterDescr& filter =
        (*context_.Filters)[static_cast<std::size_t>(filterIndexes_[static_cast<std::size_t>(position)])];
    // A filter that refuses to open puts the box back to no filter. Its information is shown only
    // when opening succeeded or the filter has nothing to open.
    if (filter.Open && !filter.Open()) {
      position = 0;
      Filters->SetItemIndex(0);
    } else if (filter.Info) {
      filter.Info();
    }
  }
  memory_.FilterPosition = position;
  memory_.OpenFilter = filterIndexes_[static_cast<std::size_t>(position)];
  ApplyFilter();
}

// --- Loading -----------------------------------------------------------------------------------

void TSelWindow::MakeCancel() {
  // Each load gets a new object, so a cancel of the previous load can't stop this one.
  cancel_ = std::make_unique<TCancel>(kSelCancelDelay, kCancelLoadingLots);
  cancel_->SetMessage(service_.Group.GroupName());
}

void TSelWindow::DropCancel() {
  cancel_.reset();
  // A caller's cancel window is the caller's to free: it only stops
  // covering the message.
  if (borrowedCancel_ != nullptr) borrowedCancel_->HideWindow();
}

// Shows the error and brings the window in line with what the service kept. True only for a
// positive code after which the service dropped the loaded data; callers then add no entry to the
// list. When the data stays, the entries stay too and the counting starts again from the present
// totals.
bool TSelWindow::ShowLoadError() {
  DropCancel();
  // Kept in a local, so the tests after the message box don't depend on what DropAfterLoadError
  // does to the service's field.
  const std::int32_t code = service_.ErrorCode;
  const TLoadErrorMessage message = LoadErrorMessage(code, service_.LastMessage);
  MessageBox(message.Text, message.Caption, message.Flags);
  bool cleared = true;
  if (code > 0) {
    // While the group's parcels are edited what is loaded stays (loading
    // only appended to it), and so do the choices that brought it.
    cleared = service_.DropAfterLoadError();
    // A positive code also ends the modal window, with the result of a cancel, even when the data
    // stays.
    SetModalResult(mrCancel);
  }
  if (cleared) {
    SelectedList->Items().Clear();
    startLots_ = 0;
    startPoints_ = 0;
  } else {
    NoteStartCounts();
  }
  return cleared && code > 0;
}

// Loads one name and returns whether it was understood, not whether the load succeeded: the caller
// must also look at ErrorCode.
bool TSelWindow::LoadByName(const std::string& Text, bool IsLot) {
  service_.ShowMessages = true;
  TSelWaitCursor cursor;
  MakeCancel();
  const bool understood = service_.ParseName(Text, IsLot, cancel_, Neighbour->Checked());
  if (understood) {
    if (!IsLot) service_.Group.SetPointsLoadedSingly(true);
    UpdateBaseChangedCaption();
    // The hourglass goes before the error box, which waits for the user.
    cursor.Release();
    if (service_.ErrorCode != 0) ShowLoadError();
  }
  cancel_.reset();
  return understood;
}

void TSelWindow::SelectButtonClick() {
  // Taken first: a base found changed switches to point numbers and
  // empties the field.
  const std::string text = EditTxt->Text();
  const bool isLot = RadioLot->Checked();
  // Neither a name that wasn't understood nor a failed load leaves an entry in the list.
  if (!LoadByName(text, isLot) || service_.ErrorCode != 0) return;
  // The prefix keeps the kinds apart: 12 typed as a parcel is listed as "D: 12", as a point as "P:
  // 12".
  SelectedList->Items().Add((isLot ? "D: " : "P: ") + text);
  ShowCounts();
  NoteStartCounts();
}

void TSelWindow::SelByWndButtonClick() {
  TPointsService* points = context_.PointsService;
  if (points == nullptr) {
    // Made on first use and kept, so choosing by region again in this window doesn't build it
    // anew.
    if (ownPoints_ == nullptr) ownPoints_ = std::make_unique<TPointsService>(service_.DataBase);
    points = ownPoints_.get();
  }
  std::unique_ptr<TClip> clip;
  {
    auto window = MakeForm<TCoordinateWnd>(MakeCoordinatePoints(points), "", "", "", "");
    if (window->ShowModal() != mrOk || window->Clip() == nullptr) return;
    // The region is taken out of the window, which is destroyed at the end of this block, before
    // the load starts.
    clip = window->TakeClip();
  }
  {
    TSelWaitCursor cursor;
    MakeCancel();
    // Takes the bare pointer: cancel_ stays the owner and is freed right after. The block ends
    // before an error is shown, so the hourglass is gone by then.
    service_.LoadInRegion(*clip, Neighbour->Checked(), cancel_.get());
    cancel_.reset();
    UpdateBaseChangedCaption();
  }
  // Nothing of the region stays when the error cleared the map.
  if (service_.ErrorCode != 0 && ShowLoadError()) return;
  SelectedList->Items().Add(kHistoryRegion);
  ShowCounts();
  NoteStartCounts();
  service_.Group.SetPointsLoadedSingly(true);
}

void TSelWindow::SelectAllClick() {
  MakeCancel();
  // Null means that no cancel window is lent and the one just made is used.
  LoadAllAction(nullptr);
  cancel_.reset();
}

// Loads everything, with the caller's cancel window if one is given, otherwise with cancel_, which
// may be empty.
void TSelWindow::LoadAllAction(TCancel* Cancel) {
  if (Cancel != nullptr) borrowedCancel_ = Cancel;
  // Forgets the caller's window on every way out, also when the load raises; a later DropCancel
  // would otherwise reach a window that may be gone.
  struct TForget {
    TCancel*& Borrowed;
    ~TForget() { Borrowed = nullptr; }
  } forget{borrowedCancel_};
  {
    TSelWaitCursor cursor;
    if (borrowedCancel_ != nullptr) {
      // The service takes the caller's window for its run and gives it
      // back (LoadAll never frees the window it is given).
      std::unique_ptr<TCancel> lent(borrowedCancel_);
      // Declared after lent and so destroyed before it: release runs first and the unique_ptr then
      // has nothing to delete. In the other order the caller's window would be freed here.
      struct TGiveBack {
        std::unique_ptr<TCancel>& Lent;
        ~TGiveBack() { (void)Lent.release(); }
      } giveBack{lent};
      service_.LoadAll(lent);
    } else {
      service_.LoadAll(cancel_);
    }
    // Everything has been read afresh, so the caption about a changed base goes and parcels can be
    // chosen on the map again.
    SetCaption(kCaption);
    if (service_.Mode == kModeLayer) RadioLot->SetEnabled(true);
  }
  if (service_.ErrorCode > 0) {
    ShowLoadError();
    return;
  }
  SelectedList->Items().Add(kSelHistoryAll);
  ShowCounts();
  NoteStartCounts();
  service_.Group.SetPointsLoadedSingly(true);
}

void TSelWindow::DeleteButtonClick() {
  service_.ResetChoice();
  SetCaption(kCaption);
  if (service_.Mode == kModeLayer) RadioLot->SetEnabled(true);
  SelectedList->Items().Clear();
  // Only the four counts of choices are set to 0; the counts above them are left as they are.
  for (TLabel* count :
       {AllSelectedLotsNumber, AllSelectedPointsNumber, LastSelectedLotsNumber, LastSelectedPointsNumber})
    count->SetCaption("0");
  startLots_ = 0;
  startPoints_ = 0;
  TLoadGroupI& group = service_.Group;
  group.SetPointsLoadedSingly(false);
  group.SetAreaLoaded(false);
  // With an archive date still set, the next load is again of that date, so the group keeps its
  // archive state.
  if (service_.ArchiveDate == 0) group.SetArchiveState(false);
}

// --- List files ---------------------------------------------------------------------------------

bool TSelWindow::ReportLineError(const std::string& Text, bool& ShowErrors) {
  // Returns whether to go on with the file. Yes goes on and asks again at the next bad line, No
  // goes on without further messages, Cancel stops.
  if (!ShowErrors) return true;
  // The cancel window would cover the question, so it is hidden until the answer is given.
  if (cancel_ != nullptr) cancel_->HideWindow();
  const int answer = MessageBox(Text + kSelMoreMessages, kSelErrorCaption, MB_YESNOCANCEL | MB_ICONERROR);
  if (cancel_ != nullptr) cancel_->ShowWindow();
  if (answer == IDNO) ShowErrors = false;
  return answer != IDCANCEL;
}

void TSelWindow::ReadListFile(const std::string& FileName) {
  // An empty name is no error: there is nothing to read.
  if (FileName.empty()) return;
  std::vector<std::string> lines;
  if (!ReadListFileLines(FileName, lines)) {
    MessageBox(kListFileOpenErrorText, kSelErrorCaption, kSelStop);
    return;
  }
  bool cleared = false;
  {
    TSelWaitCursor cursor;
    service_.ShowMessages = false;
    // The lines report their errors through ReportLineError, so the service's own messages are
    // off. The guard turns them on again on every way out, also when a load raises.
    struct TShowAgain {
      TDataBaseService& Service;
      ~TShowAgain() { Service.ShowMessages = true; }
    } showAgain{service_};
    bool showErrors = true;
    MakeCancel();
    for (const std::string& line : lines) {
      const TListLine entry = ParseListLine(line);
      if (entry.Kind == TListLineKind::Comment) continue;
      if (entry.Kind == TListLineKind::Bad) {
        if (!ReportLineError(kListLineErrorText + line, showErrors)) break;
      } else {
        const bool isLot = entry.Kind == TListLineKind::Lot;
        // A false result is only a bad name and the user may go on; an error code after an
        // understood name is a failed load and always ends the file.
        if (service_.ParseName(entry.Name, isLot, cancel_, Neighbour->Checked())) {
          if (!isLot) service_.Group.SetPointsLoadedSingly(true);
          UpdateBaseChangedCaption();
          if (service_.ErrorCode != 0) {
            cleared = ShowLoadError();
            break;
          }
        } else if (!ReportLineError(service_.LastMessage, showErrors)) {
          break;
        }
      }
      // Asked after each line that isn't a comment. What was loaded before the cancel stays, so
      // the file still gets its entry below.
      if (SelListCancelled(cancel_.get())) break;
    }
    cancel_.reset();
  }
  // A load error that cleared the map leaves no choice to name.
  if (cleared) return;
  // Only the name is listed, in angle brackets: lista.txt from any folder becomes "<lista.txt>".
  std::string shown = "<";
  shown += ExtractFileName(FileName);
  shown += '>';
  SelectedList->Items().Add(shown);
  ShowCounts();
  NoteStartCounts();
}

void TSelWindow::FromDiscButtonClick() {
  OpenDialog->SetInitialDir(memory_.ListFolder);
  OpenDialog->SetFileName("");
  if (!OpenDialog->Execute()) return;
  const std::string file = OpenDialog->FileName();
  ReadListFile(file);
  // The next dialog opens in this folder. A dialog closed without a file leaves the remembered one
  // as it was.
  memory_.ListFolder = ExtractFileDir(file);
}

// --- Query interface ----------------------------------------------------------------------------

void TSelWindow::RunInterfaceClick() {
  const int position = Interfaces->ItemIndex();
  // One program at a time: a second run would replace runWindow_ while the first can still call
  // back.
  if (interfaceRunning_ || context_.Interfaces == nullptr || position < 0 ||
      position >= static_cast<int>(interfaceIndexes_.size()))
    return;
  const auto index = static_cast<std::size_t>(interfaceIndexes_[static_cast<std::size_t>(position)]);
  const TInterfaceDescr& descr = *(*context_.Interfaces)[index];
  // Raised before the files are made, so each way out without a run must lower it again, or the
  // window could not be closed.
  interfaceRunning_ = true;
  TExchangeFiles files;
  bool made = CreateExchangeFiles(kSelQueryExt, files);
  if (made) {
    const std::vector<std::string> query =
        QueryFrame(kSelectionQueryHeader, files.Answer,
                   {DataLine(service_.Group.InterfaceDirectory()), DataLine(SelCurrentDirectory())});
    made = WriteExchangeFile(files.Query, query);
    // A query that couldn't be written must not leave its pair of files behind.
    if (!made) {
      EraseExchangeFile(files.Query);
      EraseExchangeFile(files.Answer);
    }
  }
  if (!made) {
    interfaceRunning_ = false;
    MessageBox(kCannotCreateExchangeText, kSelErrorCaption, kSelStop);
    return;
  }
  // The run window belongs to this one and gets the flag's address, so that it can lower the flag
  // when it ends without an answer.
  auto* run = CreateRunWnd<TInterfaceSRunWnd>(
      *this, files.Query, files.Answer, service_.Group.InterfaceId(), descr.Program,
      [this](const std::string& List) {
        // The program has answered: what is left is read here, and a load
        // error may end the window.
        interfaceRunning_ = false;
        ReadListFile(List);
      },
      &interfaceRunning_);
  runWindow_ = run;
  run->FreeNotification(this);
  // Started last, so that an answer or an early end finds the pointer and the notice already in
  // place.
  run->RunProgram();
}

bool TSelWindow::CloseQuery() {
  // The answer is handled by a callback into this window, so it may not close while the program
  // runs.
  if (interfaceRunning_) return false;
  return TForm::CloseQuery();
}

// --- Other buttons and keys -------------------------------------------------------------------

void TSelWindow::ArchiveClick() {
  TLoadGroupI& group = service_.Group;
  // The button works as a switch: without a date it asks for one, with a date it returns to the
  // current state.
  if (service_.ArchiveDate == 0) {
    TPackedDateTime date = 0;
    {
      auto window = MakeForm<TDatesWindow>();
      TPackedDateTime now = 0;
      NowPackedDateTime(now);
      window->SetDateTime(now);
      if (window->ShowModal() != mrOk) return;
      date = window->GetDateTime();
    }
    // The date window was accepted, but 0 means no date throughout this code, so it can't be
    // stored as a choice.
    if (date == 0) {
      MessageBox(kSelBadDate, kSelErrorCaption, kSelStop);
      return;
    }
    service_.ArchiveDate = date;
    DateLabel->SetCaption(kSelStateAt + PackedDateTimeToStr(date, false));
    Archive->SetCaption(kSelCurrent);
    group.SetArchiveState(true);
    return;
  }
  service_.ArchiveDate = 0;
  DateLabel->SetCaption("");
  Archive->SetCaption(kSelArchive);
  // Choices made with the date are still there, so the group leaves the archive state only when
  // nothing is chosen.
  if (service_.ChosenLotCount() == 0 && service_.ChosenPointCount() == 0) group.SetArchiveState(false);
}

void TSelWindow::VisualClick() {
  // A change the window makes itself.
  if (Visual->Tag() == 1) {
    // The mark serves for one change only; left at 1 it would swallow the user's next click.
    Visual->SetTag(0);
    return;
  }
  const bool editing = service_.Group.EditingLots();
  if (Visual->Checked()) {
    if (MessageBox(kSelVisualQuestion, "", MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) {
      // Any answer but Yes puts the tick back. The mark keeps that change from running the part
      // for unticking.
      Visual->SetTag(1);
      Visual->SetChecked(false);
      return;
    }
    if (PointChoice()) {
      Neighbour->SetVisible(true);
      RadioLot->SetEnabled(true);
    }
    // The service changes its set of choices here, so the counts and the list are read only
    // afterwards. The start counts are noted before they are shown, which gives 0 for the last
    // choice.
    service_.SetVisual(true);
    UpdateBaseChangedCaption();
    NoteStartCounts();
    ShowCounts();
    SelectedList->Items().Clear();
    for (std::int32_t i = 0; i < service_.History.Count(); ++i) SelectedList->Items().Add(service_.History.Get(i));
    // The same limits as the constructor sets for a map whose parcels are being edited.
    if (editing) {
      SelectAll->SetEnabled(false);
      DeleteButton->SetEnabled(false);
      Archive->SetEnabled(false);
      Analysis->SetEnabled(false);
    } else {
      Analysis->SetEnabled(true);
    }
    return;
  }
  Analysis->SetChecked(false);
  Analysis->SetEnabled(false);
  service_.SetVisual(false);
  // Shown before the counts are read, since it can drop what was loaded and empty the list.
  if (service_.ErrorCode > 0) ShowLoadError();
  UpdateBaseChangedCaption();
  NoteStartCounts();
  ShowCounts();
  // Back to points alone, as the constructor sets up a point choice; the neighbour tick goes
  // without touching the remembered one.
  if (PointChoice()) {
    RadioPoint->SetChecked(true);
    LabelTxt->SetCaption(kSelPointPrompt);
    SetNeighbourChecked(false);
    Neighbour->SetVisible(false);
    RadioLot->SetEnabled(false);
  }
  FillFilters();
  // The history follows the list, which an error above may have emptied.
  service_.History.Clear();
  for (int i = 0; i < SelectedList->Items().Count(); ++i) service_.History.Add(SelectedList->Items()[i]);
  if (editing) {
    SelectAll->SetEnabled(true);
    DeleteButton->SetEnabled(true);
    Archive->SetEnabled(true);
  }
}

void TSelWindow::ColorsClick() {
  if (service_.ColorIndexes == nullptr) return;
  // The group's choice as the colour window edits it: the four current
  // indexes, then their defaults.
  std::array<std::uint8_t, 8> choice{};
  for (std::size_t i = 0; i < 4; ++i) {
    choice[i] = service_.ColorIndexes[i];
    // Without defaults the current indexes stand in for them, so going back to the defaults
    // changes nothing. Entries 1 and 5, for instance, are the current and default index of the
    // same colour.
    choice[i + 4] = context_.DefaultColors != nullptr ? context_.DefaultColors[i] : choice[i];
  }
  {
    auto window = MakeForm<TColorsWnd>(service_.ColorManager, std::span<std::uint8_t, 8>(choice),
                                       service_.Group.ModelLock());
    window->ShowModal();
  }
  // Closed other than with OK the window has put the choice back.
  for (std::size_t i = 0; i < 4; ++i) service_.ColorIndexes[i] = choice[i];
}

// Shows the list position of each item whose number equals the typed text, one box for each match.
// Nothing happens when the list is missing or the text doesn't fit the number format.
void TSelWindow::Button1Click() {
  const std::string text = EditTxt->Text();
  std::string key;
  if (RadioLot->Checked()) {
    if (service_.Lots == nullptr || !FormatNumberField(text, service_.DataBase.LotFormat, key)) return;
    for (std::int32_t i = 0; i < service_.Lots->Count(); ++i)
      if (service_.Lots->ItemAs<TMLot>(i)->Number == text) MessageBox(std::to_string(i), "", MB_OK);
    return;
  }
  if (service_.Points == nullptr || !FormatNumberFieldEx(text, service_.DataBase.PointFormat, key)) return;
  for (std::int32_t i = 0; i < service_.Points->Count(); ++i)
    if (service_.Points->ItemAs<TMPointG>(i)->Number == text) MessageBox(std::to_string(i), "", MB_OK);
}

void TSelWindow::FormKeyDown(std::uint16_t& Key, TShiftState Shift) {
  // Combinations with Alt or Ctrl are left to the system and the controls.
  if ((Shift & (ssAlt | ssCtrl)) != 0) return;
  // A key whose button is disabled does nothing, as the button.
  auto press = [&Key](TButton* Button) {
    if (Button->Enabled()) Button->Click();
    // Set to 0 even when the button is disabled, so the key goes no further.
    Key = 0;
  };
  switch (Key) {
    case VK_F2:
      // Changes the box itself rather than through SetNeighbourChecked, so the choice is
      // remembered like a click. A hidden box, as in a point choice, stays as it is.
      if (Neighbour->Visible() && Neighbour->Enabled()) Neighbour->SetChecked(!Neighbour->Checked());
      Key = 0;
      break;
    case VK_F3: press(SelByWndButton); break;
    case VK_F4: press(FromDiscButton); break;
    case VK_F7: press(Archive); break;
    case VK_F8: press(DeleteButton); break;
    case VK_F9: press(SelectAll); break;
    case VK_F10:
      SetModalResult(mrOk);
      Key = 0;
      break;
    default: break;
  }
}

// --- For SelectAndLoad ----------------------------------------------------------------------------

int RunSelectionWindow(TDataBaseService& Service, const TSelWindowContext& Context, int How, bool& AnalysisOn,
                       TCancel* Cancel) {
  // Built for each way of running, shown or not, so the constructor and destructor do their work
  // on the filters and the history in each case.
  auto window = MakeForm<TSelWindow>(Service, Context);
  switch (How) {
    case kHowWindow: {
      const int result = window->ShowModal();
      // Read before the window goes; the other ways leave the caller's value alone.
      AnalysisOn = window->Analysis->Checked();
      return result;
    }
    case kHowRemoveAll:
      // The enabled state is the rule here too: while parcels of a map are edited, neither
      // removing nor loading everything is done.
      if (window->DeleteButton->Enabled()) window->DeleteButtonClick();
      return 0;
    case kHowLoadAll:
      if (window->SelectAll->Enabled()) window->LoadAllAction(Cancel);
      return 0;
    default: return 0;
  }
}
