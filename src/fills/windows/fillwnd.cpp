/*
 * Lists the loaded hatch sets of one group layer and runs the commands on the selected one.
 * FillList rebuilds rows_ and the grid together, and Selected maps the grid row back to a set.
 * AddClick branches on the code or pointer stored with the chosen source; sets made empty, from a
 * database or from an interface answer all enter the group through AddNewArea. An interface run
 * ends in a callback to ReadAnswerFile, and Busy blocks closing and a second run until then. Many
 * commands only set needsRedraw_, leaving the map redraw to Refresh or to closing.
 */
#include "fills/windows/fillwnd.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <span>
#include <utility>

#include "cadastre/view/ntvview.h"
#include "controls/smallwnd.h"
#include "foundation/errors.h"
#include "foundation/storage/fileopener.h"
#include "fills/layers/filledarea.h"
#include "fills/layers/filledobjects.h"
#include "fills/store/fillfile.h"
#include "fills/windows/changecolor.h"
#include "fills/windows/changestyle.h"
#include "fills/windows/editfilledarea.h"
#include "fills/sources/fillanswer.h"
#include "fills/sources/fillanswerview.h"
#include "fills/windows/filllots.h"
#include "fills/windows/fillopenwnd.h"
#include "fills/windows/savefilledarea.h"
#include "platform/files/codepage.h"
#include "platform/files/paths.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/help.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/controls/stringgrid.h"
#include "platform/gui/forms/dialogs.h"
#include "cadastre/dialogs/baselist.h"
#include "cadastre/dialogs/selectbase.h"
#include "cadastre/group/lotsdb.h"
#include "interfaces/interfdescr.h"
#include "interfaces/protocol.h"
#include "interfaces/runwnd.h"
#include "shell/config/config.h"
#include "ui/viewer.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace fillwnd {

constexpr char kYes[] = "tak";
constexpr char kNo[] = "nie";
constexpr char kSaveHint[] = "Zapisz szrafury";
constexpr char kSaveShiftHint[] = "Zapisz szrafury (Shift - Zapisz wybraną szrafurę)";
// The number of entries here also sets the grid's column count, so a new column needs a width here
// as well as a header text and a line in ShowRow.
constexpr int kColumnWidths[] = {220, 80, 80};
// The runtime's error number of a read beyond the end of a file.
constexpr int kReadBeyondEnd = 38;
// The window's width at 96 pixels per inch.
constexpr int kDesignedWidth = 400;

const char* YesNo(bool Value) { return Value ? kYes : kNo; }

// The extension of the interface's query and answer files.
constexpr char kExchangeExt[] = ".nz";

// The whole file at Path (at most a gigabyte); false when it cannot be read.
bool ReadWholeFile(const std::string& Path, std::string& Bytes) {
  // The limit is 1 << 30 = 1073741824 bytes, checked before the content is read into memory.
  constexpr std::int64_t kMaxBytes = std::int64_t{1} << 30;
  try {
    File f = FileOpener().FileOpen(Path, fmOpenRead | fmShareDenyWrite);
    if (!f.IsOpen()) return false;
    const std::int64_t size = f.Size();
    if (size < 0 || size > kMaxBytes) return false;
    // The leading :: is needed: inside this namespace the plain name finds the function being
    // defined, which takes a path and not an open file.
    return ::ReadWholeFile(f, Bytes);
  } catch (const std::exception&) {
    return false;
  }
}

// A fill file's name as the groups compare names: separators and letter
// case do not count.
std::string FileKey(const std::string& Name) { return UpperCase(NormalizeSeparators(Name)); }

}  // namespace fillwnd

// Written by DoClose and read by AddGroupRows, so a window opened later in the same run starts on
// the source position chosen last.
int& LastFillSourceIndex() {
  static int index = 0;
  return index;
}

TFillWnd::TFillWnd(TFilledObjects& Group, TFillWndHooks Hooks) : group_(Group), hooks_(std::move(Hooks)) {
  SetCaption(kFillWndCaption);
  SetHelpContext(kHelpContext);
  SetFormStyle(TFormStyle::StayOnTop);
  SetPosition(TPosition::ScreenCenter);
  // The form has to see keys before the focused control does, otherwise the Ctrl+digit shortcuts
  // of FormKeyDown would depend on the focus.
  SetKeyPreview(true);
  CloseOnEscape(*this);
  // Scales the designed width with the screen: 400 at 96 pixels per inch, 500 at 120.
  SetClientWidth(fillwnd::kDesignedWidth * ScreenPixelsPerInch() / 96);
  SetClientHeight(260);

  Panel = Create<TPanel>(this, "Panel");
  Panel->SetAlign(TAlign::Top);
  Panel->SetHeight(64);
  Panel->SetCaption("");
  // The button lambda holds left by reference and moves it 30 on after each button, so the order
  // of the calls is the order on screen. After Add it is 34, where the source list starts; it then
  // goes back to 4 for the second row.
  int left = 4;
  auto button = [this, &left](const char* Name, const char* Glyph, const char* Hint, int Top) {
    auto* b = Create<TSpeedButton>(Panel, Name);
    b->SetFlat(true);
    b->SetBounds(left, Top, 28, 28);
    b->SetCaption(Glyph);
    b->SetHint(Hint);
    b->SetShowHint(true);
    left += 30;
    return b;
  };
  Add = button("Add", "+", "Dodaj szrafurę", 4);
  Interfaces = Create<TComboBox>(Panel, "Interfaces");
  Interfaces->SetStyle(TComboBoxStyle::DropDownList);
  Interfaces->SetBounds(left, 6, 260, 24);
  left = 4;
  Remove = button("Remove", "−", "Usuń zaznaczoną szrafurę", 34);
  Save = button("Save", "Z", fillwnd::kSaveHint, 34);
  Visible = button("Visible", "W", "Zmień widoczność szrafury", 34);
  ToTop = button("ToTop", "N", "Pokazuj zaszrafurowany obszar jako ostatni", 34);
  Color = button("Color", "K", "Ustawienia kolorów dla szrafury", 34);
  Style = button("Style", "S", "Ustawienia wzorów wypełniania dla szrafury", 34);
  Legend = button("Legend", "L", "Wyświetl okienko z legendą", 34);
  EditBtn = button("EditBtn", "E", "Edytuj wybraną szrafurę", 34);
  Refresh = button("Refresh", "O", "Odśwież zawartość mapy", 34);
  HelpBtn = button("HelpBtn", "?", "Wyświetl pomoc", 34);

  Viewer = Create<TViewer>(this, "Viewer");
  Viewer->SetAlign(TAlign::Client);
  Viewer->SetColCount(static_cast<int>(std::size(fillwnd::kColumnWidths)));
  // One header row and one data row are the minimum; FillList keeps to the same minimum when there
  // are no sets.
  Viewer->SetRowCount(2);
  Viewer->SetFixedRows(1);
  Viewer->PixelsPerInch = ScreenPixelsPerInch();
  for (int c = 0; c < static_cast<int>(std::size(fillwnd::kColumnWidths)); ++c)
    Viewer->SetColWidths(c, fillwnd::kColumnWidths[c]);
  Viewer->SetCells(kColTitle, 0, "Tytuł");
  Viewer->SetCells(kColVisible, 0, "Widoczność");
  Viewer->SetCells(kColModified, 0, "Edytowana");

  Add->OnClick = [this](TComponent&) { AddClick(); };
  Remove->OnClick = [this](TComponent&) { RemoveClick(); };
  // The mouse-down handler records Shift for the click that follows, since OnClick is given no
  // shift state.
  Save->OnMouseDown = [this](TComponent&, TMouseButton, TShiftState Shift, int, int) { SaveMouseDown(Shift); };
  Save->OnMouseMove = [this](TComponent&, TShiftState, int, int) { SaveMouseMove(); };
  Save->OnClick = [this](TComponent&) { SaveClick(); };
  Visible->OnClick = [this](TComponent&) { VisibleClick(); };
  ToTop->OnClick = [this](TComponent&) { ToTopClick(); };
  Color->OnClick = [this](TComponent&) { ColorClick(); };
  Style->OnClick = [this](TComponent&) { StyleClick(); };
  Legend->OnClick = [this](TComponent&) { LegendClick(); };
  EditBtn->OnClick = [this](TComponent&) { EditBtnClick(); };
  Refresh->OnClick = [this](TComponent&) { RefreshClick(); };
  HelpBtn->OnClick = [this](TComponent&) { HelpBtnClick(); };
  OnKeyDown = [this](TComponent&, std::uint16_t& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
  // Sets change while the window is not the active one (the edit window,
  // the legend): their unsaved state is shown again.
  OnActivate = [this](TComponent&) {
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r)
      Viewer->SetCells(kColModified, r + 1, fillwnd::YesNo(rows_[static_cast<std::size_t>(r)]->Modified));
  };
  OnResize = [this](TComponent&) { Viewer->Invalidate(); };

  // The grid rows and the source list are filled only now, when the controls they write to exist.
  FillList();
  AddGroupRows();
  SetActiveControl(Viewer);
}

TFillWnd::~TFillWnd() = default;

void TFillWnd::FillList() {
  // Rows follow the order of the group's children; a directory contributes its own loaded sets at
  // its place. Sets that are not loaded are left out. The pointers are borrowed from the group, so
  // rows_ has to be rebuilt when a set leaves it.
  rows_.clear();
  for (int i = 0; i < group_.GetCount(); ++i) {
    TWarstwaOgolna* child = group_.GetItem(i);
    if (auto* directory = dynamic_cast<TFilledAreasGroup*>(child)) {
      for (int k = 0; k < directory->GetCount(); ++k)
        if (auto* set = dynamic_cast<TFilledArea*>(directory->GetItem(k)); set != nullptr && set->Loaded)
          rows_.push_back(set);
    } else if (auto* set = dynamic_cast<TFilledArea*>(child); set != nullptr && set->Loaded) {
      rows_.push_back(set);
    }
  }
  const int row = Viewer->Row();
  // One row more than the sets, for the header, and at least 2: no sets give 2 rows with the
  // second one blanked, three sets give 4.
  Viewer->SetRowCount(std::max<int>(2, static_cast<int>(rows_.size()) + 1));
  if (rows_.empty()) {
    for (int c = 0; c < Viewer->ColCount(); ++c) Viewer->SetCells(c, 1, "");
  } else {
    for (int r = 1; r <= static_cast<int>(rows_.size()); ++r) ShowRow(r);
  }
  // Keeps the selection by position, not by set. If row 5 was selected and three sets remain, the
  // row count is 4 and row 3 is selected.
  Viewer->SetRow(std::clamp(row, 1, Viewer->RowCount() - 1));
}

void TFillWnd::GroupChanged() {
  // ToTopClick holds the refill while it moves layers, so that the rows do not jump; at other
  // times a change of the group rebuilds them.
  if (!refillHeld_) FillList();
}

void TFillWnd::ShowRow(int Row) {
  // Row counts from 1 because row 0 is the header; the caller has to pass a row that has a set, as
  // the index is not checked here.
  const TFilledArea& set = *rows_[static_cast<std::size_t>(Row - 1)];
  Viewer->SetCells(kColTitle, Row, set.Title);
  Viewer->SetCells(kColVisible, Row, fillwnd::YesNo(set.Visible));
  Viewer->SetCells(kColModified, Row, fillwnd::YesNo(set.Modified));
}

void TFillWnd::AddGroupRows() {
  // The object slot of an item holds either a small integer code or a pointer to a
  // TFillInterfaceEntry. The old items go before AddInterfaceRows destroys the entries they point
  // to.
  Interfaces->Items().Clear();
  Interfaces->Items().Add(kFillSourceFiles, reinterpret_cast<void*>(kFillSourceFilesCode));
  Interfaces->Items().Add(kFillSourceEmpty, reinterpret_cast<void*>(kFillSourceEmptyCode));
  // The databases' sources, each when the view has it.
  AddDatabaseSources(Interfaces->Items(), hooks_.View);
  AddInterfaceRows();
  // The parcels, contours, objects and interface sources join here with the
  // fills from the databases and from outside interfaces.
  const int remembered = LastFillSourceIndex();
  // The remembered value is a position in the list. One that no longer fits, or -1 from a list
  // with nothing chosen, falls back to the first entry, the files source.
  Interfaces->SetItemIndex(remembered >= 0 && remembered < Interfaces->Items().Count() ? remembered : 0);
}

TFilledArea* TFillWnd::Selected() const {
  const int row = Viewer->Row();
  // The blank row shown for an empty list is row 1 while rows_ has size 0, so it gives null and
  // the commands do nothing.
  if (row < 1 || row > static_cast<int>(rows_.size())) return nullptr;
  return rows_[static_cast<std::size_t>(row - 1)];
}

void TFillWnd::SelectSet(const TFilledArea* Set) {
  const auto it = std::find(rows_.begin(), rows_.end(), Set);
  // A set that is not listed leaves the current row as it is.
  if (it != rows_.end()) Viewer->SetRow(static_cast<int>(it - rows_.begin()) + 1);
}

void TFillWnd::Redraw() {
  if (hooks_.Redraw) hooks_.Redraw();
  // Cleared even when there is no hook, so DoClose does not ask again for a redraw already done.
  needsRedraw_ = false;
}

void TFillWnd::UpdateLayers() {
  if (hooks_.UpdateLayersControl) hooks_.UpdateLayersControl();
}

// --- Making sets ---------------------------------------------------------------

void TFillWnd::AddClick() {
  const int index = Interfaces->ItemIndex();
  if (index < 0) return;
  // The files and empty codes are tested first, then -4 to -1 for the databases; whatever is left
  // is handled as an interface entry, which StartInterface looks up by address.
  const auto code = reinterpret_cast<std::intptr_t>(Interfaces->Items().Objects(index));
  if (code == kFillSourceFilesCode)
    OpenFillFile();
  else if (code == kFillSourceEmptyCode)
    NewEmptyArea();
  else if (code >= -4 && code <= -1)
    FillFromDatabase(code);
  else
    StartInterface(index);
}

// --- Fills from the databases ---
void TFillWnd::FillFromDatabase(std::intptr_t Code) {
  if (hooks_.View == nullptr) return;
  const int index = Interfaces->ItemIndex();
  // The set starts with the source's text, such as "(Działki)", as its title, which the dialog may
  // replace. Until AddNewArea takes it the set belongs to this function, so each early return
  // destroys it and the group never sees it.
  auto set = std::make_unique<TFilledArea>(index >= 0 ? Interfaces->Items()[index] : std::string());
  if (!FillSetFromDatabase(Code, *hooks_.View, *set)) return;
  if (set->Polygons.empty()) {
    MessageBox(kNothingFilledText, "", MB_OK | MB_ICONERROR);
    return;
  }
  AddNewArea(std::move(set));
  needsRedraw_ = true;
}
// --- End of the fills from the databases ---

// --- Fills from outside hatching interfaces ---
void TFillWnd::AddInterfaceRows() {
  // Destroys the previous entries, so list items still pointing at them must be gone by now;
  // AddGroupRows clears the list first.
  interfaceEntries_.clear();
  TNTvView* view = hooks_.View;
  if (view == nullptr) return;
  // The item stores the entry's raw address while the vector owns the entry. Growth of the vector
  // moves only the owning pointers, so the stored addresses stay valid. The name and address are
  // read before Entry is moved from.
  const auto add = [this](std::unique_ptr<TFillInterfaceEntry> Entry) {
    Interfaces->Items().Add(Entry->Name, Entry.get());
    interfaceEntries_.push_back(std::move(Entry));
  };
  for (const auto& descr : view->Settings().OtherInterfaceList) {
    // Interfaces without the kReturn flag are skipped and do not appear among the fill sources.
    if (descr == nullptr || (descr->Kind & TInterfaceDescr::kReturn) == 0) continue;
    auto entry = std::make_unique<TFillInterfaceEntry>();
    entry->Name = descr->Name;
    entry->Program = descr->Program;
    entry->FilterLots = descr->FilterParcelAnswers;
    entry->ChooseBase = descr->ChooseParcelBase;
    add(std::move(entry));
  }
  // Object interfaces are collected in a vector of their own and then go through the same add,
  // which places them after the parcel ones.
  std::vector<std::unique_ptr<TFillInterfaceEntry>> objects;
  AddObjectFillInterfaces(view->Objects(), objects);
  for (auto& entry : objects) add(std::move(entry));
}

const TFillInterfaceEntry* TFillWnd::FindInterfaceEntry(const std::string& Name) const {
  const int index = Interfaces->Items().IndexOf(Name);
  if (index < 0) return nullptr;
  // The item's object is compared with the known entries and never dereferenced, because for a
  // built-in source it is a code and not an address. Such a name gives null.
  const void* object = Interfaces->Items().Objects(index);
  for (const auto& entry : interfaceEntries_)
    if (entry.get() == object) return entry.get();
  return nullptr;
}

void TFillWnd::StartInterface(int Index) {
  const void* object = Interfaces->Items().Objects(Index);
  // Searching by address confirms that the object belongs to a live entry before it is used as
  // one.
  const auto it = std::find_if(interfaceEntries_.begin(), interfaceEntries_.end(),
                               [object](const auto& e) { return e.get() == object; });
  TNTvView* view = hooks_.View;
  if (it == interfaceEntries_.end() || view == nullptr) return;
  // One run at a time: its answer file, base and flag are the window's.
  if (Busy) {
    Beep();
    return;
  }
  // The entry may go while the base is chosen: what the run needs is copied.
  const TFillInterfaceEntry entry = **it;
  const std::string name = Interfaces->Items()[Index];
  TLotsDB* base = nullptr;
  std::string directory, argument;
  // A parcel interface takes its directory and identifier from a base, either chosen by the user
  // or the view's main one. An object interface carries both in its entry and leaves base null.
  if (!entry.Object) {
    if (entry.ChooseBase) {
      std::vector<TLotsDB*> extra, contours;
      for (const TExtraLotsDB& e : view->ExtraBases()) extra.push_back(e.Group);
      for (const TExtraLotsDB& c : view->ContourBases()) contours.push_back(c.Group);
      auto bases = MakeForm<TSelectLotsToFillWnd>(LotsBaseList(view->MainGroup(), extra, contours));
      // Cancelling leaves before Busy is set, so there is nothing to undo.
      if (bases->ShowModal() != mrOk || bases->SelectedBase() == nullptr) return;
      base = bases->SelectedBase();
    } else {
      base = view->MainGroup();
      if (base == nullptr) {
        MessageBox(kAnswerNoLotsBaseText, "", MB_OK | MB_ICONERROR);
        return;
      }
    }
    directory = base->InterfaceDirectory();
    argument = base->InterfaceId();
  } else {
    directory = entry.Directory;
    argument = entry.DatabaseId;
  }

  // From here each way out has to clear Busy, or the window could no longer be closed. The failure
  // branch does it directly; after that the run window is given the address of the flag.
  Busy = true;
  TExchangeFiles files;
  // The query is written only when both names could be made. Its parts are the header, the path
  // where the answer is expected, the directory and "**".
  if (!CreateExchangeFiles(fillwnd::kExchangeExt, files) ||
      !WriteExchangeFile(files.Query, {kSearchQueryHeader, files.Answer, directory, "**"})) {
    Busy = false;
    EraseExchangeFile(files.Query);
    EraseExchangeFile(files.Answer);
    MessageBox(kCannotCreateExchangeText, kAnswerErrorCaption, MB_OK | MB_ICONERROR);
    return;
  }
  // Stored before the program starts, because ReadAnswerFile takes the file, the base and the
  // filter flag from these fields and not from its argument.
  answerFile_ = files.Answer;
  answerBase_ = base;
  answerFilterLots_ = !entry.Object && entry.FilterLots;
  // The run window is this window's: it cannot outlive the flag it clears
  // nor call back into a window that is gone. It erases the query once
  // answered, and on every other way out.
  auto* run = CreateRunWnd<TInterfaceFRunWnd>(
      *this, files.Query, files.Answer, entry.Object ? name : entry.Name, entry.Program, argument,
      [this](const std::string& Name) { ReadAnswerFile(Name); }, &Busy);
  run->RunProgram();
}

void TFillWnd::ReadAnswerFile(const std::string& Name) {
  if (hooks_.View == nullptr) return;
  std::string bytes;
  // The content comes from answerFile_; Name is only handed on to the reader.
  if (!fillwnd::ReadWholeFile(answerFile_, bytes)) {
    MessageBox(kAnswerCannotOpenText, kAnswerErrorCaption, MB_OK | MB_ICONERROR);
    return;
  }
  std::unique_ptr<TFilledArea> set;
  {
    // The inner block ends the hourglass and destroys the reader and its environment before the
    // set is added and the map redrawn.
    THourGlassScope hourglass;
    TViewAnswerEnv env(*hooks_.View, answerBase_, [this](const std::string& N) { return FindInterfaceEntry(N); });
    TAnswerReader reader(bytes, env);
    set = reader.Read(Name, answerFilterLots_);
  }
  // No set means there is nothing to add, and the group and the map stay as they were.
  if (set == nullptr) return;
  AddNewArea(std::move(set));
  UpdateLayers();
  needsRedraw_ = true;
  // The answer arrives through a callback, not a click in this window, so the map is redrawn at
  // once instead of waiting for the window to close.
  Redraw();
}
// --- End of the fills from outside hatching interfaces ---

void TFillWnd::AddNewArea(std::unique_ptr<TFilledArea> Set) {
  // The plain pointer is taken before the move, as Set is empty afterwards and the row still has
  // to be selected. Loaded must be true before FillList, which would otherwise leave the set out
  // and give SelectSet nothing to find.
  TFilledArea* set = Set.get();
  set->Loaded = true;
  // It has no file: nothing of it is saved yet.
  set->Modified = true;
  group_.AddArea(std::move(Set), group_);
  FillList();
  SelectSet(set);
}

void TFillWnd::NewEmptyArea() {
  // The variable is both the text offered in the input window and the place where the answer is
  // read.
  std::string title = "Nowa szrafura";
  if (!TInputWnd::ExecuteOk("Nowa szrafura", "Podaj nazwę nowej szrafury", title)) return;
  AddNewArea(std::make_unique<TFilledArea>(title));
}

void TFillWnd::OpenFillFile() {
  std::string name;
  if (!ShowOpenWindow(name)) return;
  // Reached only after OK, with the text of the window's name field.
  LoadFillFile(name);
}

void TFillWnd::LoadFillFile(const std::string& Name) {
  // A set of a fill directory: loaded when it is not yet.
  const std::string key = fillwnd::FileKey(Name);
  // First looks for the file among the sets of the fill directories, so that a known set is loaded
  // in place rather than added a second time. Sets placed directly under the group are not
  // compared here. The first match ends the method: it is either reported as already loaded or
  // loaded.
  for (int i = 0; i < group_.GetCount(); ++i) {
    auto* directory = dynamic_cast<TFilledAreasGroup*>(group_.GetItem(i));
    if (directory == nullptr) continue;
    for (int k = 0; k < directory->GetCount(); ++k) {
      auto* set = dynamic_cast<TFilledArea*>(directory->GetItem(k));
      if (set == nullptr || !set->HasFile || fillwnd::FileKey(set->FileName) != key) continue;
      if (set->Loaded) {
        MessageBox("Wybrana szrafura jest już odczytana", "", MB_OK | MB_ICONERROR);
        return;
      }
      set->Load(nullptr, nullptr);
      UpdateLayers();
      needsRedraw_ = true;
      return;
    }
  }

  // Any other file: a new set under the group layer, after its header.
  std::string bytes(kFillHeaderLength, '\0');
  // Stays -1 when the file cannot be opened or reading throws; otherwise it is the number of bytes
  // read, which may be less than a full header.
  std::int64_t got = -1;
  try {
    File f = FileOpener().FileOpen(Name, fmOpenRead | fmShareDenyWrite);
    if (f.IsOpen()) got = f.ReadAt(0, bytes.data(), bytes.size());
  } catch (const std::exception&) {
    got = -1;
  }
  if (got < 0) {
    MessageBox("Nie można otworzyć pliku: " + Name, "", MB_OK | MB_ICONERROR);
    return;
  }
  // A file that opens but holds fewer than 8 bytes raises an exception with the runtime's error
  // number, unlike the other failures here, which show a message and return.
  if (got < 8)
    throw EInOutError("Błąd odczytu pliku " + Name + ": odczyt poza końcem pliku", fillwnd::kReadBeyondEnd);
  // Cuts the buffer to what was really read, so that the header functions do not take the zero
  // padding for file content.
  bytes.resize(static_cast<std::size_t>(got));
  const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (!HasFillMagic(span)) {
    MessageBox("Plik: " + Name + " nie jest plikiem ze szrafurą", "", MB_OK | MB_ICONERROR);
    return;
  }
  // Only the title is taken from the header at this point; the set joins the group first and its
  // content is read by Load.
  auto made = std::make_unique<TFilledArea>(ReadFillHeader(span).Title);
  TFilledArea* set = made.get();
  // The file name has to be in the set before Load, which is passed no path.
  set->HasFile = true;
  set->FileName = Name;
  group_.AddArea(std::move(made), group_);
  set->Load(nullptr, nullptr);
  UpdateLayers();
  FillList();
  SelectSet(set);
  needsRedraw_ = true;
}

// --- Working on the selected set -------------------------------------------------

void TFillWnd::VisibleClick() {
  TFilledArea* set = Selected();
  if (set == nullptr) return;
  set->Visible = !set->Visible;
  // Only the selected row is rewritten, since no other set changes. The layers control is updated
  // at once, the map later.
  ShowRow(Viewer->Row());
  UpdateLayers();
  needsRedraw_ = true;
}

void TFillWnd::RefreshClick() { Redraw(); }

void TFillWnd::RemoveClick() {
  TFilledArea* set = Selected();
  if (set == nullptr) return;
  // The set may be gone after this call, so the pointer is not used again below.
  if (set->ConfirmDeleteArea()) group_.CloseAreaWindows(*set, false);
  UpdateLayers();
  needsRedraw_ = true;
}

void TFillWnd::ColorClick() {
  TFilledArea* set = Selected();
  if (set == nullptr) return;
  ShowColourWindow(*set);
  // The flag is set whatever the user did in the colour window; an unneeded redraw is the only
  // cost.
  needsRedraw_ = true;
}

void TFillWnd::StyleClick() {
  TFilledArea* set = Selected();
  if (set == nullptr) return;
  ShowStyleWindow(*set);
  needsRedraw_ = true;
}

void TFillWnd::LegendClick() {
  TFilledArea* set = Selected();
  if (set == nullptr) return;
  OpenLegend(*set);
  // Closing goes through DoClose, which carries out any redraw still pending.
  Close();
}

void TFillWnd::EditBtnClick() {
  TFilledArea* set = Selected();
  if (set == nullptr) return;
  ShowEditWindow(*set);
  Close();
}

void TFillWnd::ToTopClick() {
  TFilledArea* set = Selected();
  if (set == nullptr) return;
  // The layers control is released before the children change places.
  if (hooks_.FreeLayersControl) hooks_.FreeLayersControl();
  // The rows keep their order: only the drawing order changes.
  refillHeld_ = true;
  // The destructor lowers the flag on every way out, an exception from MoveChild included; a flag
  // left up would stop GroupChanged from refilling the list for good.
  struct TRelease {
    bool& Held;
    ~TRelease() { Held = false; }
  } release{refillHeld_};
  // A set in a directory needs two moves: the directory to the end of the group, then the set to
  // the end of the directory. With five children the last position is 4. A set directly under the
  // group needs one.
  if (auto* directory = dynamic_cast<TFilledAreasGroup*>(set->Owner)) {
    group_.MoveChild(directory, group_.GetCount() - 1);
    directory->MoveChild(set, directory->GetCount() - 1);
  } else {
    group_.MoveChild(set, group_.GetCount() - 1);
  }
}

// The value stays until the next press, so a caller of SaveClick that has no mouse press must set
// it first, as FormKeyDown does.
void TFillWnd::SaveMouseDown(TShiftState Shift) { saveShift_ = (Shift & ssShift) != 0; }

void TFillWnd::SaveMouseMove() {
  const TFilledArea* set = Selected();
  // The Shift variant is offered only for a set that has a file, the same condition SaveClick
  // tests.
  Save->SetHint(set != nullptr && set->HasFile ? fillwnd::kSaveShiftHint : fillwnd::kSaveHint);
}

void TFillWnd::SaveClick() {
  TFilledArea* set = Selected();
  if (set == nullptr) return;
  // Shift saves the selected set straight to its own file under its present title. Without Shift,
  // or when the set has no file yet, the save window opens instead.
  if (saveShift_ && set->HasFile) {
    TFilledArea* const sets[] = {set};
    group_.SaveToFile(sets, set->FileName, set->Title, false, true);
  } else {
    ShowSaveWindow();
  }
  // Saving can change the title and the unsaved state, so the rows are read again.
  FillList();
}

void TFillWnd::HelpBtnClick() { ShowHelp(HelpFile(), kHelpContext); }

void TFillWnd::FormKeyDown(std::uint16_t& Key, TShiftState Shift) {
  // Only Ctrl is required and other modifiers are let through, which is how Ctrl+Shift+3 reaches
  // the direct save.
  if ((Shift & ssCtrl) == 0 || Key < '1' || Key > '7') return;
  const std::uint16_t key = Key;
  // The key is marked as handled before the command runs, so the focused control does not act on
  // it as well; the switch uses the copy.
  Key = 0;
  switch (key) {
    case '1': AddClick(); break;
    case '2': RemoveClick(); break;
    case '3':
      SaveMouseDown(Shift);
      SaveClick();
      break;
    case '4': VisibleClick(); break;
    case '5': ColorClick(); break;
    case '6': StyleClick(); break;
    case '7': LegendClick(); break;
  }
}

// --- Closing -------------------------------------------------------------------

bool TFillWnd::CloseQuery() {
  // Refuses to close during an interface run, whose window writes to Busy and calls back into this
  // one.
  if (Busy) return false;
  return TForm::CloseQuery();
}

void TFillWnd::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  // Busy is tested here too, so a close that gets this far during a run is still turned down,
  // before anything is redrawn or remembered.
  if (Busy) {
    Action = TCloseAction::None;
    return;
  }
  if (needsRedraw_) Redraw();
  LastFillSourceIndex() = Interfaces->ItemIndex();
  // The window is hidden and not destroyed here. The Closed hook comes last, when the redraw is
  // done and the source position is stored.
  Action = TCloseAction::Hide;
  if (hooks_.Closed) hooks_.Closed();
}

// --- The other windows of a set ------------------------------------------------

bool TFillWnd::ShowOpenWindow(std::string& Name) {
  auto window = MakeForm<TFillOpenWnd>(group_);
  if (window->ShowModal() != mrOk) return false;
  // Name is written only after OK; on cancel the caller's string is untouched.
  Name = window->FName->Text();
  return true;
}

void TFillWnd::ShowSaveWindow() {
  auto window = MakeForm<TSaveFilledArea>(group_);
  window->ShowModal();
}

void TFillWnd::ShowColourWindow(TFilledArea& Set) { ShowColorWindow(hooks_.View, Set); }

// The :: selects the free function; without it the member would call itself. OpenLegend and
// ShowEditWindow below do the same.
void TFillWnd::ShowStyleWindow(TFilledArea& Set) { ::ShowStyleWindow(Set); }

void TFillWnd::OpenLegend(TFilledArea& Set) { ::OpenLegend(hooks_.View, Set); }

void TFillWnd::ShowEditWindow(TFilledArea& Set) {
  // The edit window takes the view by reference, so without a view it is not opened.
  if (hooks_.View != nullptr) ::ShowEditWindow(Set, *hooks_.View);
}
