/*
 * Marks chosen objects on the map in a colour, through two modal windows. TMarkObjectWnd selects
 * by the codes, types and identifier typed in and marks at once, optionally through a filter
 * plug-in and with statistics. TIntMarkObjectWnd instead runs an interface's program after OK,
 * stays hidden meanwhile, marks what the answer file names and then releases itself. Both share
 * the open filter, the context built from it and the last choices kept in MarkingChoices. The
 * object manager, its databases and the filters can go before a window does, so they are checked
 * before use.
 */
#include "topo/windows/markobjwnd.h"

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <utility>

#include "cadastre/filters/filterdescr.h"
#include "cadastre/view/ntvview.h"
#include "foundation/text/numtext.h"
#include "foundation/users/users.h"
#include "layers/tree/layertree.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/panel/layfiltr.h"
#include "topo/exchanges.h"
#include "topo/store/objexchange.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"
#include "view/core/viewhost.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace markobjwnd {
namespace {

constexpr unsigned kMarkStop = MB_OK | MB_ICONERROR;
constexpr int kFieldLeft = 120;
constexpr int kClientWidth = 436;

// The hourglass while objects are marked, the normal cursor afterwards
// (also when the marking raises).
class TWaitCursor {
 public:
  TWaitCursor() { Application().SetScreenCursor(crHourGlass); }
  ~TWaitCursor() { Application().SetScreenCursor(crDefault); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// A null Hint leaves the button without a hint.
TButton* MakeButton(TForm& Form, const char* Name, const char* Caption, const char* Hint, int Left, int Top,
                    int Width) {
  auto* button = Form.Create<TButton>(&Form, Name);
  button->SetBounds(Left, Top, Width, 25);
  button->SetCaption(Caption);
  if (Hint != nullptr) {
    button->SetHint(Hint);
    button->SetShowHint(true);
  }
  return button;
}

// The descriptor is still one of the program's (the main form frees them
// before its libraries at its end).
bool Registered(const TFilterDescr* Filter) {
  // Compares addresses only, so it can be asked about a descriptor that has already been freed.
  return std::any_of(FilterDescrs().begin(), FilterDescrs().end(),
                     [&](const auto& D) { return D.get() == Filter; });
}

}  // namespace
}  // namespace markobjwnd

// One instance for the program run: the colour and the interface chosen in one window are the
// starting choice of the next.
TMarkingChoices& MarkingChoices() {
  static TMarkingChoices choices;
  return choices;
}

// The corrected length gets a line of its own only WithCorrection; ShowStatistics asks for it when
// the view has a scale correction.
std::string MarkStatisticsText(const TMarkStatistics& S, bool WithCorrection, int Decimals) {
  std::string text = "Ilość obiektów: " + std::to_string(S.Objects) + "\r\n" +
                     "Ilość tekstów: " + std::to_string(S.Texts) + "\r\n" +
                     "Ilość symboli: " + std::to_string(S.Symbols) + "\r\n" +
                     "Ilość linii:   " + std::to_string(S.Lines) + "\r\n" +
                     "Łączna długość: " + RealToStr(S.Length, Decimals);
  if (WithCorrection) text += "\r\nŁączna długość z poprawką: " + RealToStr(S.CorrectedLength, Decimals);
  return text;
}

// --- TMarkObjectWnd ------------------------------------------------------------------------

TMarkObjectWnd::TMarkObjectWnd(TObjects& Objects)
    : TActiveObjectWnd(Objects, true, true, false), managerAlive_(Objects.Liveness()) {
  using markobjwnd::MakeButton;
  using markobjwnd::kFieldLeft;
  SetCaption(kMarkObjectCaption);
  SetHelpContext(0);
  SetClientWidth(markobjwnd::kClientWidth);
  HelpBtn->SetVisible(false);

  ColorLabel = Create<TLabel>(this, "ColorLabel");
  ColorLabel->SetBounds(8, 140, kFieldLeft - 12, 16);
  ColorLabel->SetCaption("Kolor:");
  Panel = Create<TPanel>(this, "Panel");
  Panel->SetBevelOuter(TBevelCut::Lowered);
  Panel->SetCaption("");
  Panel->SetBounds(kFieldLeft, 136, 40, 25);
  ChangeColor = MakeButton(*this, "ChangeColor", "&Zmień", "Zmień aktualny kolor", 166, 136, 80);
  BgColor = MakeButton(*this, "BgColor", "Tł&o", "Zmień aktualny kolor na kolor tła", 250, 136, 80);
  MarkObject = MakeButton(*this, "MarkObject", "Zazna&cz", "Zaznacz podane obiekty wybranym kolorem", 338, 136, 90);
  FirstColor = MakeButton(*this, "FirstColor", "&Pierwotny", "Ustaw kolor pierwotny dla podanych obiektów",
                          kFieldLeft, 168, 126);
  AllFirstColor = MakeButton(*this, "AllFirstColor", "Pierwotne &wszystkie",
                             "Ustaw kolor pierwotny dla wszystkich elementów należących do podanej bazy", 250, 168,
                             178);

  Crosses = Create<TCheckBox>(this, "Crosses");
  Crosses->SetCaption("&Dodatkowe oznaczenie");
  Statistic = Create<TCheckBox>(this, "Statistic");
  Statistic->SetCaption("&Statystyka");
  FiltersLabel = Create<TLabel>(this, "FiltersLabel");
  FiltersLabel->SetCaption("&Filtry:");
  Filters = Create<TComboBox>(this, "Filters");
  Filters->SetStyle(TComboBoxStyle::DropDownList);
  FiltersLabel->SetFocusControl(Filters);
  OkBtn->SetCaption("Ok");
  CancelBtn->SetCaption("Zamknij");
  // The rows below the colour buttons are placed by one method, since the derived window moves
  // them up after hiding the fields above.
  PlaceLowerRows(204);

  ColorDialog = Create<TColorDialog>(nullptr, "ColorDialog");
  ColorDialog->SetFullOpen(true);
  SetColour(MarkingChoices().Colour);

  // Row 0 carries a null pointer and stands for no filter. The plug-ins follow only for a user
  // with the right to them, each row carrying its descriptor, which FiltersChange reads back.
  Filters->Items().Add(kNoFilterText, nullptr);
  if (UserManager().UserHasRight(objects_.UserNumber, kRightFilterPlugins))
    for (TFilterDescr* filter : FiltersOfKind(TOLVIKA_FILTER_OBJECTS))
      Filters->Items().Add(filter->Description(), filter);
  Filters->SetItemIndex(0);

  // Connected after the first filter row is chosen, so setting up the list cannot reach
  // FiltersChange.
  ChangeColor->OnClick = [this](TComponent&) { ChangeColorClick(); };
  BgColor->OnClick = [this](TComponent&) { BgColorClick(); };
  MarkObject->OnClick = [this](TComponent&) { MarkObjectClick(); };
  FirstColor->OnClick = [this](TComponent&) { FirstColorClick(); };
  AllFirstColor->OnClick = [this](TComponent&) { AllFirstColorClick(); };
  Filters->OnChange = [this](TComponent&) { FiltersChange(); };
}

// Closing the filter again after DoClose does nothing, as openFilter_ is null by then. The manager
// may be gone already, so its flag is touched only while it lives; the colour is kept for the next
// window.
TMarkObjectWnd::~TMarkObjectWnd() {
  CloseOpenFilter();
  if (ManagerAlive()) objects_.StatisticsOn = false;
  MarkingChoices().Colour = colour_;
}

// All positions follow from Top, the client height included: 204 gives a height of 306, and 72 in
// the derived window gives 174.
void TMarkObjectWnd::PlaceLowerRows(int Top) {
  Crosses->SetBounds(8, Top, 180, 20);
  Statistic->SetBounds(markobjwnd::kFieldLeft + 130, Top, 150, 20);
  FiltersLabel->SetBounds(8, Top + 35, markobjwnd::kFieldLeft - 12, 16);
  Filters->SetBounds(markobjwnd::kFieldLeft, Top + 32, markobjwnd::kClientWidth - markobjwnd::kFieldLeft - 8, 22);
  OkBtn->SetBounds(markobjwnd::kFieldLeft, Top + 68, 90, 25);
  CancelBtn->SetBounds(markobjwnd::kFieldLeft + 100, Top + 68, 90, 25);
  SetClientHeight(Top + 102);
}

void TMarkObjectWnd::SetColour(std::uint32_t Colour) {
  // Keeps the low 24 bits, the colour proper: 0x020000FF becomes 0x0000FF. The panel shows the
  // same value that marking will use.
  colour_ = Colour & 0xFFFFFF;
  Panel->SetColor(colour_);
}

// Without an open filter only the colour is set and the other members keep their defaults. The
// decimals are set after the filter's services are taken over, because that assignment would
// overwrite them with the filter's own.
TSelectContext TMarkObjectWnd::Context(std::uint32_t Colour) const {
  TSelectContext context;
  context.ColourMode = Colour;
  if (openFilter_ != nullptr) {
    context.Filter = openFilter_;
    context.FieldMask = openFilter_->FieldMask();
    context.Services = openFilter_->Services;
    context.Services.Decimals = ViewServices().CoordinateDecimals();
  }
  return context;
}

// Runs the selection typed in the window over one database or, with an empty name, over all of
// them. SelectObjects finds the objects and calls back with each number; reading the object with
// the context is what applies the colour and the filter. A name that is not listed marks nothing.
// The context is built once and captured by reference, so it has to outlive both branches.
void TMarkObjectWnd::MarkObjects(std::uint32_t Colour) {
  if (!ManagerAlive()) return;
  markobjwnd::TWaitCursor hourglass;
  const TSelectContext context = Context(Colour);
  const auto mark = [&](TObjectDatabase& Database) {
    Database.SelectObjects(Codes->Text(), Types->Text(), ID->Text(), true, Crosses->Checked(),
                           [&](std::int32_t Number) { Database.ReadObjectByKey(Number, context); });
  };
  const std::string name = Names->Text();
  if (name.empty()) {
    for (const auto& database : objects_.Databases) mark(*database);
    return;
  }
  if (TObjectDatabase* database = ListedDatabase(name)) mark(*database);
}

void TMarkObjectWnd::ShowStatistics() {
  // StatisticsOn is set by whoever started the marking, so without the statistics choice this
  // shows nothing.
  if (!ManagerAlive() || !objects_.StatisticsOn) return;
  MessageBox(MarkStatisticsText(objects_.Statistics, objects_.View().ScaleCorrection() != nullptr,
                                ViewServices().CoordinateDecimals()),
             kStatisticsCaption, MB_OK | MB_ICONINFORMATION);
}

void TMarkObjectWnd::ChangeColorClick() {
  ColorDialog->SetColor(colour_);
  // Cancelling the dialog keeps the present colour.
  if (ColorDialog->Execute()) SetColour(ColorDialog->Color());
}

void TMarkObjectWnd::BgColorClick() { SetColour(TvViewCfgKolorTla()); }

// Takes the same selection as marking, with kOwnColours passed in place of a colour.
void TMarkObjectWnd::FirstColorClick() { MarkObjects(kOwnColours); }

// Works on whole layer catalogues, not on objects: the codes, types, identifier and filter fields
// play no part, only the database name does. As in MarkObjects, an empty name means every
// database.
void TMarkObjectWnd::AllFirstColorClick() {
  if (!ManagerAlive()) return;
  markobjwnd::TWaitCursor hourglass;
  const auto restore = [&](TObjectDatabase& Database) {
    TKatalogWarstw& catalogue = Database.Catalogue();
    // A redraw is queued only for a catalogue whose SetDefaultColors returned true, and only when
    // there is a map view to draw in.
    if (catalogue.SetDefaultColors() && objects_.MapView() != nullptr) objects_.MapView()->QueueRedraw(&catalogue);
  };
  const std::string name = Names->Text();
  if (name.empty()) {
    for (const auto& database : objects_.Databases) restore(*database);
    return;
  }
  if (TObjectDatabase* database = ListedDatabase(name)) restore(*database);
}

// The flag and the cleared counters must come before MarkObjects, so that the figures shown
// afterwards belong to this marking alone.
void TMarkObjectWnd::MarkObjectClick() {
  if (!ManagerAlive()) return;
  objects_.StatisticsOn = Statistic->Checked();
  objects_.ClearMarkStatistics();
  MarkObjects(colour_ & 0xFFFFFF);
  ShowStatistics();
}

void TMarkObjectWnd::CloseOpenFilter() {
  // The member is cleared before the plug-in is called, so a further call finds null and the
  // filter is not closed twice. A descriptor no longer registered is dropped without being
  // touched.
  TFilterDescr* filter = std::exchange(openFilter_, nullptr);
  if (filter != nullptr && markobjwnd::Registered(filter)) filter->CloseFilter();
}

void TMarkObjectWnd::FiltersChange() {
  // Set while a refused choice is put back to row 0 below, so that a change event from that does
  // not start the method again.
  if (choosingFilter_) return;
  // The previous filter is closed before the new one opens, which leaves at most one open for this
  // window.
  CloseOpenFilter();
  const int index = Filters->ItemIndex();
  // Row 0 and index -1 both give null, which leaves the window without a filter.
  auto* filter = index > 0 ? static_cast<TFilterDescr*>(Filters->Items().Objects(index)) : nullptr;
  if (filter == nullptr) return;
  if (!filter->OpenFilter()) {
    // A refused plug-in leaves the marking unfiltered.
    choosingFilter_ = true;
    Filters->SetItemIndex(0);
    choosingFilter_ = false;
    return;
  }
  // Remembered only once OpenFilter has succeeded; a refused plug-in is therefore never passed to
  // CloseFilter from here.
  openFilter_ = filter;
}

void TMarkObjectWnd::DoClose(TCloseAction& Action) {
  TActiveObjectWnd::DoClose(Action);
  // OK marks once more with the present fields. This has to precede CloseOpenFilter, or the
  // marking would run unfiltered.
  if (ModalResult() == mrOk) MarkObjectClick();
  CloseOpenFilter();
}

// --- TIntMarkObjectWnd ---------------------------------------------------------------------

TIntMarkObjectWnd::TIntMarkObjectWnd(TObjects& Objects) : TMarkObjectWnd(Objects) {
  SetCaption(kIntMarkObjectCaption);
  doNotRemember_ = true;
  CodesLabel->SetCaption("Int&erfejsy:");
  for (TControl* control : std::initializer_list<TControl*>{TypesLabel, Types, IDLabel, ID, ColorLabel, Panel,
                                                            ChangeColor, BgColor, MarkObject, FirstColor,
                                                            AllFirstColor})
    control->SetVisible(false);
  FiltersLabel->SetCaption("&Filtrowanie:");
  DefaultColors = markobjwnd::MakeButton(*this, "DefaultColors", "&Pierwotne", nullptr, 8, 0, 100);
  DefaultColors->OnClick = [this](TComponent&) { AllFirstColorClick(); };
  // The base constructor placed these rows at 204; with the fields above hidden they move up to
  // 72. DefaultColors takes its top from OkBtn, here 72 + 68 = 140, so it is set after the move.
  PlaceLowerRows(72);
  DefaultColors->SetTop(OkBtn->Top());
  FillInterfaces();
}

TIntMarkObjectWnd::~TIntMarkObjectWnd() = default;

void TIntMarkObjectWnd::NamesChange() {
  // The base class deals with the changed name first, then the interface list is rebuilt, as it
  // depends on the database named.
  TActiveObjectWnd::NamesChange();
  FillInterfaces();
}

// Lists the marking interfaces of the named database, or passes a null database for an empty name.
// A single interface is chosen at once; otherwise the one used last is chosen if it is in the
// list, and if not the field is left blank.
void TIntMarkObjectWnd::FillInterfaces() {
  const std::string name = Names->Text();
  TObjectDatabase* database = name.empty() ? nullptr : ListedDatabase(name);
  interfaces_.clear();
  // A name not listed lists no interface.
  if (name.empty() || database != nullptr) objects_.ForEachInterface(database, interfaces_, kInterfaceMarking);
  Codes->Items().Clear();
  // Each row points into interfaces_, which DoClose follows to get the chosen entry. The container
  // must not change without the rows being rebuilt.
  for (auto& entry : interfaces_) Codes->Items().Add(entry.first, &entry.second);
  if (Codes->Items().Count() == 1) {
    Codes->SetItemIndex(0);
    return;
  }
  const int last = MarkingChoices().Interface.empty() ? -1 : Codes->Items().IndexOf(MarkingChoices().Interface);
  if (last >= 0)
    Codes->SetItemIndex(last);
  else
    Codes->SetText("");
}

bool TIntMarkObjectWnd::CloseQuery() {
  // The hidden window must stay until its run ends, as the answer is read with its fields, so
  // closing is refused meanwhile.
  if (running_) return false;
  return TMarkObjectWnd::CloseQuery();
}

// The database may have been closed while the program ran. The stored pointer is only compared
// with the addresses of the databases now open, and is handed out when one of them matches.
TObjectDatabase* TIntMarkObjectWnd::LiveDatabase() const {
  if (!ManagerAlive() || database_ == nullptr) return nullptr;
  for (const auto& database : objects_.Databases)
    if (database.get() == database_) return database_;
  return nullptr;
}

void TIntMarkObjectWnd::DoClose(TCloseAction& Action) {
  // Calls the grandparent on purpose: TMarkObjectWnd::DoClose would mark from the fields on OK,
  // whereas here the marking waits for the program's answer.
  TActiveObjectWnd::DoClose(Action);
  const std::string text = Codes->Text();
  MarkingChoices().Interface = text;
  const int index = Codes->Items().IndexOf(text);
  // A text that matches no listed interface is treated like a cancel: the filter is closed and the
  // window freed.
  if (ModalResult() != mrOk || index < 0) {
    CloseOpenFilter();
    Action = TCloseAction::Free;
    return;
  }
  // Copied, so that the program and database used below do not depend on the list's rows.
  const TInter chosen = *static_cast<TInter*>(Codes->Items().Objects(index));
  database_ = chosen.Database;
  // The run's end releases the window, however the run ends: the answer
  // callback is destroyed with the run window, and with it this guard.
  struct TRunGuard {
    TRunGuard(TIntMarkObjectWnd* W, std::weak_ptr<bool> A) : Window(W), Alive(std::move(A)) {}
    TRunGuard(const TRunGuard&) = delete;
    TRunGuard& operator=(const TRunGuard&) = delete;
    TIntMarkObjectWnd* Window;
    // Expires with the window, which lets the guard and the callback tell whether Window may still
    // be used.
    std::weak_ptr<bool> Alive;
    ~TRunGuard() {
      if (Alive.expired()) return;
      // An exception leaving a destructor would end the program, so it stops here.
      try {
        Window->RunEnded();
      } catch (const std::exception&) {
        // Nothing more can be done for a window at its end.
      }
    }
  };
  // Shared between this method and the callback: the last holder to go runs RunEnded. The copy
  // held here keeps that from happening before DoClose returns, even if the run ends within the
  // call.
  auto guard = std::make_shared<TRunGuard>(this, alive_);
  // Set before the run starts, so that a close request arriving during the call is already
  // refused.
  running_ = true;
  // Hiding ends the modal display but keeps the window alive for the answer.
  Action = TCloseAction::Hide;
  if (database_ == nullptr ||
      !RunMarkingQuery(*database_, chosen.Program, [guard](const std::string& AnswerPath) {
        if (!guard->Alive.expired()) guard->Window->ReadMarkingAnswer(AnswerPath);
      })) {
    running_ = false;
    CloseOpenFilter();
    Action = TCloseAction::Free;
  }
}

// The flag goes first, so that CloseQuery no longer refuses; Release comes last, as the window
// must not be used after it.
void TIntMarkObjectWnd::RunEnded() {
  running_ = false;
  CloseOpenFilter();
  Release();
}

// Turns the program's answer file into marks. An unreadable file, a bad header or a bad palette
// index stops with a message before anything is marked. Otherwise the answer's settings are
// applied, its items marked under the store's locks, the markers redrawn, and either an error or
// the statistics shown.
void TIntMarkObjectWnd::ReadMarkingAnswer(const std::string& AnswerPath) {
  // The filter is closed and the window released when the run window goes;
  // the filter already here, so that it is closed after every answer.
  struct TCloseFilter {
    TIntMarkObjectWnd& Window;
    ~TCloseFilter() { Window.CloseOpenFilter(); }
  } closeFilter{*this};
  TObjectDatabase* database = LiveDatabase();
  // The databases closed while the program ran: nothing to mark.
  if (database == nullptr) return;
  std::string bytes;
  if (!ReadExchangeAnswerBytes(AnswerPath, bytes)) {
    MessageBox(kObjCannotOpenAnswerText, kObjErrorCaption, markobjwnd::kMarkStop);
    return;
  }
  // An empty answer ends the reading silently.
  if (bytes.find_first_not_of(" \t\r\n") == std::string::npos) return;
  const TMarkingAnswer answer = ParseMarkingAnswer(bytes);
  if (answer.Error == TMarkingError::BadHeader) {
    MessageBox(kObjBadAnswerHeaderText, kObjErrorCaption, markobjwnd::kMarkStop);
    return;
  }
  if (answer.Error == TMarkingError::PaletteIndex) {
    MessageBox(kObjPaletteIndexText, kObjErrorCaption, markobjwnd::kMarkStop);
    return;
  }
  // A setting given in the answer wins, even when it is false; the check box counts only where the
  // answer is silent. Statistics below follow the same rule.
  const bool markers = answer.Markers.value_or(Crosses->Checked());
  if (!answer.Filter.empty()) {
    // A name the list does not hold keeps the current choice.
    const int index = Filters->Items().IndexOf(answer.Filter);
    if (index >= 0) {
      Filters->SetItemIndex(index);
      // Opens the named filter, which has to be done before Context is called for the items. If
      // the plug-in refuses, the marking goes on unfiltered.
      FiltersChange();
    }
  }
  objects_.StatisticsOn = answer.Statistics.value_or(Statistic->Checked());
  objects_.ClearMarkStatistics();
  TObjectViewI& view = objects_.View();
  view.PrepareMarkers();
  // A bad body does not stop the marking: the items the parser did deliver are marked first, and
  // the message follows at the end.
  bool failed = answer.Error == TMarkingError::BadBody;
  {
    // The braces end the locks before the redraw and the message box, so the files are not held
    // while the user reads.
    TObjectLockScope locks(database->Store(), TObjectFiles::Both, false);
    if (!locks.Usable()) {
      failed = true;
    } else {
      try {
        for (const TMarkingItem& item : answer.Items)
          database->MarkObjectsById(item.Code, item.Identifier, Context(item.Colour), markers);
      } catch (const std::exception&) {
        // What was marked before the failure stays marked.
        failed = true;
      }
    }
    // Released explicitly because a failure here has to be reported; a destructor could not return
    // it.
    if (!locks.Release()) failed = true;
  }
  // Done after a failure too, so that the objects marked before it show.
  view.RedrawMarkers();
  if (failed) {
    // After a failure the statistics are left out, as they would cover only part of the answer.
    MessageBox(kObjBadAnswerBodyText, "", markobjwnd::kMarkStop);
    return;
  }
  ShowStatistics();
}

// --- The manager's commands ----------------------------------------------------------------

void TObjects::ShowMarkObjectWnd(TToolbarButton&) {
  if (!Opened) return;
  // Held by this method, so the window goes when the modal display has ended; its marking is
  // finished by then.
  auto window = MakeForm<TMarkObjectWnd>(*this);
  window->ShowModal();
}

void TObjects::ShowIntMarkObjectWnd(TToolbarButton&) {
  if (!Opened) return;
  // The window releases itself: at once without a run, else once its run
  // has ended.
  auto* window = ApplicationForms().InsertComponent(MakeForm<TIntMarkObjectWnd>(*this));
  // Returns once the window is hidden, possibly with the run still going, which is why the
  // application's forms own the window and not this method.
  window->ShowModal();
}
