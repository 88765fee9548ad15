/*
 * Lists the colours and descriptions of one filled area set and lets the user edit them, either in
 * a modal window (ShowColorWindow) or in a legend that stays open beside the map (OpenLegend).
 * Edits go into the set at once and are then mirrored in the grid. In the legend, FindClick starts
 * a picking tool, PointPicked selects the row of the polygon hit, and RunInterfaceFor may write a
 * query file and start an interface program for it. Closing and destruction both end in
 * CloseDuties, which does its work once.
 */
#include "fills/windows/changecolor.h"

#include <algorithm>
#include <utility>

#include "cadastre/view/ntvview.h"
#include "controls/smallwnd.h"
#include "fills/layers/filledarea.h"
#include "fills/layers/filledobjects.h"
#include "fills/windows/fillinterfconfig.h"
#include "fills/windows/polygonparamwnd.h"
#include "foundation/storage/fileopener.h"
#include "interfaces/processes.h"
#include "interfaces/protocol.h"
#include "interfaces/runwnd.h"
#include "platform/gui/app/help.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/stringgrid.h"
#include "platform/gui/forms/dialogs.h"
#include "ui/viewer.h"
#include "view/tools/krzyzconf.h"
#include "view/tools/pointtools.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace changecolor {

constexpr const char* kCaption = "Kolory szrafury ";
constexpr const char* kFindPrompt = "Wskaż zaszrafurowany obszar";
constexpr const char* kNoIdentifierText = "Obiekt nie posiada identyfikatora";
constexpr const char* kCannotCreateQueryText = "Nie można utworzyć pliku zapytania";
constexpr const char* kErrorCaption = "Błąd";
constexpr unsigned kStop = MB_OK | MB_ICONERROR;
// The item kinds of the answered query's header.
constexpr int kParcelItems = 1;
constexpr int kObjectItems = 4;
// The speed buttons that stay down: Find while its tool works, and
// CanRunInterface, which the user releases.
constexpr int kFindGroup = 1;
constexpr int kCanRunGroup = 2;

TSpeedButton* Button(TForm& Form, TWinControl* Parent, const char* Name, const char* Caption, const char* Hint,
                     int Left) {
  auto* b = Form.Create<TSpeedButton>(Parent, Name);
  b->SetBounds(Left, 2, 25, 25);
  b->SetFlat(true);
  b->SetCaption(Caption);
  b->SetHint(Hint);
  b->SetShowHint(true);
  return b;
}

// The running interface programs hear that the editor's context changed.
void NotifyAllChanged() {
  // Without an interface host there is nobody to tell, and the call does nothing.
  if (TInterfaceHostI* host = InterfaceHost()) host->Processes().NotifyAllChanged();
}

// The interface configuration of Set shown modally; true on OK. It stays on
// top as the legend that opens it does, or the legend would cover it.
bool ShowInterfaceConfig(TFilledArea& Set) {
  auto dialog = MakeForm<TFillInterfConfig>(Set);
  dialog->SetFormStyle(TFormStyle::StayOnTop);
  return dialog->ShowModal() == mrOk;
}

}  // namespace changecolor

using namespace changecolor;

// The window works on Set directly, so Set has to outlive it. View may be null: the map functions
// then do nothing.
TChangeColor::TChangeColor(TNTvView* View, bool LegendMode, TFilledArea& Set)
    : view_(View), set_(Set), legendMode_(LegendMode) {
  SetBorderStyle(TFormBorderStyle::SizeToolWin);
  SetPosition(TPosition::ScreenCenter);
  SetHelpContext(kChangeColorHelp);
  SetClientWidth(260);
  SetClientHeight(300);

  auto* bar = Create<TPanel>(this, "Panel1");
  bar->SetAlign(TAlign::Top);
  bar->SetHeight(29);
  bar->SetBevelOuter(TBevelCut::None);
  bar->SetCaption("");
  Color = Button(*this, bar, "Color", "K", "Zmień kolor", 2);
  Color->OnClick = [this](TComponent&) { ColorClick(); };
  Descr = Button(*this, bar, "Descr", "D", "Zmień opis", 28);
  Descr->OnClick = [this](TComponent&) { DescrClick(); };
  OK = Button(*this, bar, "OK", "OK", "Zamknij okno", 54);
  OK->OnClick = [this](TComponent&) { OKClick(); };
  // Shares its place with OK, since each mode hides one of the two.
  Find = Button(*this, bar, "Find", "Z", "Znajdź szrafurę", 54);
  Find->SetGroupIndex(kFindGroup);
  Find->OnClick = [this](TComponent&) { FindClick(); };
  Refresh = Button(*this, bar, "Refresh", "O", "Odśwież zawartość mapy", 80);
  Refresh->OnClick = [this](TComponent&) { RefreshClick(); };
  CanRunInterface = Button(*this, bar, "CanRunInterface", "I",
                           "Zezwolenie na uruchamianie programu interfejsu po wyszukaniu szrafury", 106);
  CanRunInterface->SetGroupIndex(kCanRunGroup);
  // Lets a second click release the button, which is alone in its group.
  CanRunInterface->SetAllowAllUp(true);
  CanRunInterface->OnClick = [this](TComponent&) { CanRunInterfaceClick(); };
  InterfaceList = Create<TComboBox>(bar, "InterfaceList");
  InterfaceList->SetStyle(TComboBoxStyle::DropDownList);
  InterfaceList->SetBounds(132, 3, 72, 22);
  ConfigureInterf = Button(*this, bar, "ConfigureInterf", "...", "Konfiguracja interfejsów", 206);
  ConfigureInterf->OnClick = [this](TComponent&) { ConfigureInterfClick(); };
  HelpBtn = Button(*this, bar, "HelpBtn", "?", "Wyświetl pomoc", 232);
  HelpBtn->OnClick = [this](TComponent&) { HelpBtnClick(); };

  Viewer = Create<TFillColourViewer>(this, "Viewer");
  Viewer->SetAlign(TAlign::Client);
  Viewer->SetColCount(2);
  Viewer->SetFixedCols(0);
  Viewer->SetFixedRows(1);
  Viewer->SetRowCount(2);
  Viewer->SetOptions(Viewer->Options() | goRowSelect);
  Viewer->SetColWidths(0, 60);
  Viewer->SetColWidths(1, 180);
  Viewer->PixelsPerInch = 96;
  // Row 0 is the heading and is not remembered, so FormActivate has a colour row to go back to.
  Viewer->OnSelectCell = [this](TComponent&, int, int Row, bool&) {
    if (Row >= 1) rememberedRow_ = Row;
  };

  // Creation by the mode.
  if (legendMode_) {
    OK->SetVisible(false);
    // Interfaces are offered just for a set that has a file; otherwise the three controls stay
    // visible but disabled.
    if (set_.HasFile) {
      FillInterfaceList();
    } else {
      CanRunInterface->SetEnabled(false);
      InterfaceList->SetEnabled(false);
      ConfigureInterf->SetEnabled(false);
    }
    // A file name with an account mark blocks the configuration even when the set has a file; the
    // interfaces already listed can still be chosen.
    if (HasAccountMark(set_.FileName)) ConfigureInterf->SetEnabled(false);
    OnActivate = [this](TComponent&) { FormActivate(); };
  } else {
    Find->SetVisible(false);
    CanRunInterface->SetVisible(false);
    InterfaceList->SetVisible(false);
    ConfigureInterf->SetVisible(false);
    // A modal window whose OK is a speed button: Enter closes it as OK
    // does and Escape as its close box does, from any of its controls.
    OnDialogKey = [this](TComponent&, std::uint16_t& Key, TShiftState) {
      if (Key == VK_RETURN) {
        Key = 0;
        OKClick();
      } else if (Key == VK_ESCAPE) {
        Key = 0;
        Close();
      }
    };
  }
  rememberedRow_ = 1;
  SetCaption(kCaption + set_.Title);
  Viewer->SetCells(0, 0, "Kolor");
  Viewer->SetCells(1, 0, "Opis");
  FillRows();
  // The sizes above are meant for 96 pixels per inch: at 120, a width of 280 becomes 350.
  SetWidth(MulDivRound(Width(), ScreenPixelsPerInch(), 96));
}

TChangeColor::~TChangeColor() {
  // Freed with its legend record (the set removed, the group layer gone):
  // the duties of a close, without the record.
  legend_ = nullptr;
  // Does nothing when DoClose has been through it already. It runs while the members still exist,
  // as ending the tool can call back into FindFinished.
  CloseDuties();
  *alive_ = false;
}

void TChangeColor::FillRows() { hasRows_ = Viewer->Fill(set_); }

// Keeps the order of set_.Interfaces, because ChosenInterface uses the list index as an index into
// that vector.
void TChangeColor::FillInterfaceList() {
  InterfaceList->Items().Clear();
  for (const TFilledInterface& entry : set_.Interfaces) InterfaceList->Items().Add(entry.Name);
}

int TChangeColor::SlotOfRow(int Row) const { return Viewer->SlotOf(Row); }

// The heading is not counted: a grid of 6 rows gives 5. When Fill reported no rows the result is
// 0, whatever the grid holds.
int TChangeColor::RowCount() const { return hasRows_ ? Viewer->RowCount() - 1 : 0; }

int TChangeColor::SelectedRow() const { return Viewer->Row(); }

void TChangeColor::SelectRow(int Row) {
  // The heading and rows past the end are ignored, and the remembered row then stays as it was.
  if (Row < 1 || Row >= Viewer->RowCount()) return;
  Viewer->SetRow(Row);
  rememberedRow_ = Row;
}

void TChangeColor::ColorClick() {
  const int row = SelectedRow();
  const int slot = SlotOfRow(row);
  // A negative slot means that the row stands for no colour, so there is nothing to edit.
  if (slot < 0) return;
  TFillColourSlot& s = set_.ColourSlots[static_cast<std::size_t>(slot)];
  TColorDialog dialog;
  dialog.SetFullOpen(true);
  dialog.SetColor(static_cast<TColor>(s.Colour));
  if (!dialog.Execute()) return;
  // Keeps the three colour bytes and drops the top byte: 0x02FF8040 is stored as 0xFF8040.
  const auto colour = static_cast<std::int32_t>(dialog.Color() & 0xFFFFFF);
  set_.SetColor(slot, colour);
  set_.Modified = true;
  // The map is not redrawn here. The flag makes CloseDuties redraw it when a legend closes, unless
  // RefreshClick has done so and cleared the flag.
  coloursChanged_ = true;
  Viewer->RowColours[static_cast<std::size_t>(row)] = colour;
  Viewer->Invalidate();
}

void TChangeColor::DescrClick() {
  const int row = SelectedRow();
  const int slot = SlotOfRow(row);
  if (slot < 0) return;
  std::string text = set_.ColourSlots[static_cast<std::size_t>(slot)].Description;
  // Works on a copy of the description, so a cancelled input leaves the set and its Modified flag
  // alone.
  if (!TInputWnd::ExecuteOk("Zmiana opisu", "Podaj nowy opis", text)) return;
  // A description does not alter the map's colours, so coloursChanged_ is left alone and closing
  // causes no redraw for it.
  set_.SetColorDescription(slot, text);
  Viewer->SetCells(1, row, text);
  set_.Modified = true;
}

void TChangeColor::OKClick() { SetModalResult(mrOk); }

void TChangeColor::RefreshClick() {
  if (view_ != nullptr) view_->StartRedraw();
  coloursChanged_ = false;
}

void TChangeColor::HelpBtnClick() { ShowHelp(HelpFile(), kChangeColorHelp); }

void TChangeColor::FindClick() {
  if (view_ == nullptr) {
    Find->SetDown(false);
    return;
  }
  // The tool belongs to the view and may outlast this window. Its callbacks hold a weak pointer
  // and do nothing once the window's alive_ is gone, instead of using a dead this.
  std::weak_ptr<bool> alive = alive_;
  TWskPunktKrzyz* tool = view_->StartWskPunktKrzyz(
      0, [this, alive](TKrzyz* Sender) { return !alive.expired() && PointPicked(Sender); }, kFindPrompt);
  if (tool == nullptr) {
    // No tool was started that could release the button later, so it is released here.
    Find->SetDown(false);
    return;
  }
  // The previous tool of this window finished while the new one was put in
  // its place: the new one holds the button from here on.
  tool->OnFinish = [this, alive](TKrzyz*, std::int32_t) {
    if (!alive.expired()) FindFinished();
  };
  tool->SetButton(Find);
  // Set last, because the finish of an earlier tool during StartWskPunktKrzyz calls FindFinished,
  // which clears the flag. Set any sooner it would be lost, and CloseDuties would leave the new
  // tool running.
  findActive_ = true;
}

bool TChangeColor::PointPicked(TKrzyz* Tool) {
  auto* tool = dynamic_cast<TWskPunktKrzyz*>(Tool);
  if (tool == nullptr) return false;
  const TFilledPolygon* polygon = set_.FindPolygonAt(tool->X, tool->Y);
  // A click outside the polygons signals an error and leaves the selected row and the hint
  // unchanged.
  if (polygon == nullptr) {
    PlaySignal(KrzyzConf(), kSignalError);
    return false;
  }
  // The polygon's colour slot leads to its row; a slot that the grid does not show ends the pick
  // without a hint or a run.
  const int row = Viewer->RowOf(polygon->ColourSlot);
  if (row < 0) return false;
  SelectRow(row);
  const TDescriptionParts parts = polygon->SplitDescription();
  switch (parts.Kind) {
    case dkParcel:
      tool->SetHint("Działka: " + parts.Second);
      break;
    case dkObject:
      tool->SetHint("Obiekt: " + parts.First + "   nr: " + parts.Second);
      break;
    case dkOther:
      tool->SetHint("Szrafura: " + parts.Second);
      break;
    default:
      tool->SetHint("");
      break;
  }
  // Other hatchings get just the hint: the interface programs are asked about parcels and objects.
  if (parts.Kind == dkParcel || parts.Kind == dkObject)
    RunInterfaceFor(parts.Kind == dkParcel, parts.First, parts.Second);
  // Picking goes on until the user ends the tool.
  return false;
}

void TChangeColor::CanRunInterfaceClick() { NotifyAllChanged(); }

void TChangeColor::ConfigureInterfClick() {
  if (!ShowInterfaceConfig(set_)) return;
  FillInterfaceList();
  // An index of -1 for an empty list makes ChosenInterface return null, so a pick then starts no
  // program.
  InterfaceList->SetItemIndex(InterfaceList->Items().Count() > 0 ? 0 : -1);
}

void TChangeColor::FormActivate() {
  if (!legendMode_) return;
  // Saved first, because refilling the grid can move the selection and so overwrite rememberedRow_
  // through OnSelectCell.
  const int row = rememberedRow_;
  FillRows();
  // The set may have fewer colours than before: a remembered row 7 in a grid that now has 5 rows
  // becomes row 4.
  SelectRow(std::min(row, Viewer->RowCount() - 1));
}

// The pointer leads into set_.Interfaces and holds only until that list changes, which is why
// RunInterfaceFor copies the entry.
const TFilledInterface* TChangeColor::ChosenInterface() const {
  const int index = InterfaceList->ItemIndex();
  if (index < 0 || index >= static_cast<int>(set_.Interfaces.size())) return nullptr;
  return &set_.Interfaces[static_cast<std::size_t>(index)];
}

void TChangeColor::RunInterfaceFor(bool IsParcel, const std::string& Code, const std::string& Number) {
  if (!CanRunInterface->Down()) return;
  const TFilledInterface* chosen = ChosenInterface();
  // OriginKind 1 goes with parcels and 0 with objects. A chosen entry of the other kind is passed
  // over without a message, so picking is not interrupted.
  if (chosen == nullptr || chosen->OriginKind != (IsParcel ? 1 : 0)) return;
  if (!IsParcel && Number.empty()) {
    MessageBox(kNoIdentifierText, "", kStop);
    return;
  }
  // The run may show windows: the entry is copied in case the list changes.
  const TFilledInterface entry = *chosen;
  NotifyAllChanged();
  // A parcel takes the answer route even when the entry returns no information; RunAnswerInterface
  // then passes false for that to the run window. An object takes it only when ReturnsInfo is set.
  if (IsParcel || entry.ReturnsInfo != 0)
    RunAnswerInterface(entry, IsParcel, Code, Number);
  else
    RunObjectInterface(entry, Code, Number);
}

void TChangeColor::RunAnswerInterface(const TFilledInterface& Entry, bool IsParcel, const std::string& Code,
                                      const std::string& Number) {
  TExchangeFiles files;
  if (!CreateExchangeFiles(".n", files)) {
    MessageBox(kCannotCreateExchangeText, kErrorCaption, kStop);
    return;
  }
  const std::vector<std::string> lines =
      QueryFrame(PickingQueryHeader(IsParcel ? kParcelItems : kObjectItems, 1), files.Answer,
                 {DataLine(Entry.DataDirectory)});
  std::vector<std::string> query = lines;
  // The item line follows the frame: parcel 12/3 is written as "12/3", an object with code BUD and
  // number 15 as "BUD 15".
  query.push_back(IsParcel ? Number : Code + " " + Number);
  if (!WriteExchangeFile(files.Query, query)) {
    MessageBox(kCannotCreateExchangeText, kErrorCaption, kStop);
    // Both files were created as a pair, so both are erased when the query cannot be written.
    // After a successful write their names pass to the run window and nothing is erased here.
    EraseExchangeFile(files.Query);
    EraseExchangeFile(files.Answer);
    return;
  }
  auto* run = CreateRunWnd<TInterfaceQRunWnd>(*this, files.Query, files.Answer, Entry.Identifier, Entry.Program,
                                              Entry.ReturnsInfo != 0, Entry.FontName, Entry.FontSize,
                                              Entry.FontCharset);
  run->RunProgram();
}

// Hands the object over without expecting an answer: the query names kNoAnswerFile, and the run
// window gets an empty answer name.
void TChangeColor::RunObjectInterface(const TFilledInterface& Entry, const std::string& Code,
                                      const std::string& Number) {
  std::string query;
  if (!CreateExchangeFile(kQueryPrefix, ".ip", query)) {
    MessageBox(kCannotCreateQueryText, kErrorCaption, kStop);
    return;
  }
  std::vector<std::string> lines = QueryFrame(kHandOverQueryHeader, kNoAnswerFile, {DataLine(Entry.DataDirectory)});
  // Code and number go on separate numbered lines, unlike the single item line of
  // RunAnswerInterface: BUD and 15 give " 2 BUD" and " 5 15", followed by the closing lines.
  lines.push_back(" 2 " + Code);
  lines.push_back(" 5 " + Number);
  lines.push_back("99 0");
  lines.emplace_back(kSectionEnd);
  if (!WriteExchangeFile(query, lines)) {
    MessageBox(kCannotCreateQueryText, kErrorCaption, kStop);
    EraseExchangeFile(query);
    return;
  }
  auto* run = CreateRunWnd<TInterfaceQObj2RunWnd>(ApplicationForms(), query, std::string(), Entry.Identifier,
                                                  Entry.Program, false);
  run->RunProgram();
}

void TChangeColor::FindFinished() { findActive_ = false; }

void TChangeColor::CloseDuties() {
  if (closed_) return;
  // Set before the work, so that a close reached again from one of the calls below returns at
  // once.
  closed_ = true;
  // A view that is itself being destroyed must not be asked to reset its tool or to redraw.
  const bool viewAlive = view_ != nullptr && !view_->Destroying();
  if (findActive_ && viewAlive) view_->ResetKrzyz();
  findActive_ = false;
  if (legendMode_ && coloursChanged_ && viewAlive) view_->StartRedraw();
  // The interface programs were told when the button was pressed; with the window gone the context
  // changes again, so they are told once more.
  if (CanRunInterface->Down()) NotifyAllChanged();
}

void TChangeColor::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  // A modal window is owned by ShowColorWindow, so it must not free itself here; its duties are
  // done by the destructor.
  if (Modal()) return;
  CloseDuties();
  if (!legendMode_) return;
  // The legend record forgets the window, which frees itself once the
  // events in progress have returned.
  TLegend* legend = std::exchange(legend_, nullptr);
  TFilledObjects* group = set_.GetFilledObjects();
  if (legend != nullptr && group != nullptr) {
    auto& list = group->Legends;
    const auto at = std::find_if(list.begin(), list.end(), [legend](const auto& L) { return L.get() == legend; });
    if (at != list.end() && (*at)->Window.get() == this) {
      // The window is moved out of its record before the record is erased. Erasing it with the
      // window inside would destroy this object while its own DoClose is still running.
      ApplicationForms().InsertComponent(std::move((*at)->Window));
      list.erase(at);
    }
  }
  Action = TCloseAction::Free;
}

void ShowColorWindow(TNTvView* View, TFilledArea& Set) {
  // The local pointer owns the window, which is destroyed on return. The modal result is not
  // looked at, as the edits are already in the set.
  auto w = MakeForm<TChangeColor>(View, false, Set);
  w->ShowModal();
}

TChangeColor* OpenLegend(TNTvView* View, TFilledArea& Set) {
  TFilledObjects* group = Set.GetFilledObjects();
  if (group == nullptr) return nullptr;
  auto window = MakeForm<TChangeColor>(View, true, Set);
  // Kept because ownership moves into the legend record below. The pointer returned to the caller
  // does not own the window and is good only until the legend is closed or its record removed.
  TChangeColor* w = window.get();
  w->SetFormStyle(TFormStyle::StayOnTop);
  CloseOnEscape(*w);
  group->Legends.push_back(std::make_unique<TLegend>(Set, std::move(window)));
  // The record is held by a unique_ptr, so its address stays valid when the Legends vector grows
  // or loses other entries.
  w->SetLegend(group->Legends.back().get());
  w->Show();
  if (w->InterfaceList->Items().Count() > 0) w->InterfaceList->SetItemIndex(0);
  return w;
}
