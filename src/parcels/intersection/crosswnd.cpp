/*
 * Puts up the dialogs of a base intersection and drives the run from the last of them.
 * TComputeBase gathers the second bases, opening TComputeLot for a directory or TComputeObj for an
 * object code; each chooser checks its fields when closed with OK, and its MakeBase then turns
 * them into an item of the list. TCrossWindow takes that list, checks the options and passes
 * itself to TCrossCompute, which it also serves with bars, labels, messages and questions. The run
 * works inside the OK click, so Poll has to dispatch messages for the abort button to respond. The
 * directories last browsed are shared by all these windows, and CrossWindowHooks offers the whole
 * as callbacks.
 */
#include "parcels/intersection/crosswnd.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "cadastre/view/ntvview.h"
#include "cadbase/database.h"
#include "controls/edits/kbedit.h"
#include "controls/progressbar.h"
#include "foundation/containers/sortedlist.h"
#include "foundation/text/numtext.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/config/config.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace crosswnd {
namespace {

constexpr unsigned kStop = MB_OK | MB_ICONERROR;

// The directories last chosen for lot data, result and report. Each is empty until a file has been
// picked for it, and serves as the starting place of the next file dialog.
struct TDirectories {
  std::string Lot, Result, Report;
};

TDirectories& Directories() {
  // Being static, the strings outlive the windows, so a directory chosen in one window is offered
  // again in the next.
  static TDirectories directories;
  return directories;
}

// The directory of a chosen file; the root keeps its slash.
std::string DirectoryOf(const std::string& Path) {
  // "/data/a.txt" gives "/data", "/a.txt" gives "/", and a name without a slash gives an empty
  // string, which the callers take as nothing to remember.
  const std::string::size_type slash = Path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : Path.substr(0, slash);
}

TLabel* MakeLabel(TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top, int Width) {
  auto* label = Parent->Create<TLabel>(Parent, Name);
  label->SetBounds(Left, Top, Width, 16);
  label->SetCaption(Caption);
  return label;
}

TEdit* MakeEdit(TWinControl* Parent, const char* Name, int Left, int Top, int Width) {
  auto* edit = Parent->Create<TEdit>(Parent, Name);
  edit->SetBounds(Left, Top, Width, 22);
  return edit;
}

TButton* MakeButton(TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top, int Width) {
  auto* button = Parent->Create<TButton>(Parent, Name);
  button->SetBounds(Left, Top, Width, 25);
  button->SetCaption(Caption);
  return button;
}

// OK (the default button, closing with OK) and "Anuluj" (Escape).
void MakeOkCancel(TWinControl* Parent, TButton*& Ok, TButton*& Cancel, int Left, int Top) {
  Ok = MakeButton(Parent, "OkBtn", "OK", Left, Top, 90);
  Ok->SetDefault(true);
  Ok->SetModalResult(mrOk);
  Cancel = MakeButton(Parent, "CancelBtn", "Anuluj", Left + 100, Top, 90);
  // Cancelling closes with mrCancel, which the choosers' close handlers let through unchecked, so
  // a bad value cannot hold the user in the window.
  Cancel->SetCancel(true);
  Cancel->SetModalResult(mrCancel);
}

// "Niepoprawna wartość" for Edit, which becomes the active control with its
// text selected.
void RefuseValue(TForm& Form, TEdit& Edit) {
  // Showing the message is only half of a refusal: the caller must still keep the window open or
  // leave its own handler.
  MessageBox(kCrossBadValue, "", kStop);
  Form.SetActiveControl(&Edit);
  Edit.SelectAll();
}

// A whole number within Low..High.
bool WholeNumber(const std::string& Text, int Low, int High, int& Value) {
  std::int32_t n = 0;
  // Value is written only when the text passes, so the caller's variable keeps its content after a
  // refusal.
  if (!TryStrToInt(Text, n) || n < Low || n > High) return false;
  Value = n;
  return true;
}

// The upper-cased text, at most Chars characters.
std::string UpperCut(const std::string& Text, std::size_t Chars) {
  // The cut comes after the upper-casing, so the limit holds for the text that is stored.
  return TruncateCp1250(UpperCase(Text), Chars);
}

// Negative values become 0, not the least integer, since bars count from 0: -5 gives 0 and
// 3000000000 gives 2147483647.
std::int32_t ClampToInt32(std::int64_t V) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(V, 0, std::numeric_limits<std::int32_t>::max()));
}

// The empty-area name and the margin of both choosers.
void MakeEmptyAndMargin(TForm& Form, TLabel*& EmptyLabel, TEdit*& Empty, TLabel*& MargLabel, TEdit*& Marg, int Top) {
  // The two rows take 54 units from Top, the second starting 32 below the first; the caller places
  // what follows accordingly. The controls come back through the reference parameters into the
  // fields of the form.
  EmptyLabel = MakeLabel(&Form, "EmptyLabel", "&Oznaczenie obszaru pustego:", 8, Top + 3, 200);
  Empty = MakeEdit(&Form, "Empty", 216, Top, 196);
  Empty->SetMaxLength(static_cast<int>(kCrossEmptyChars));
  EmptyLabel->SetFocusControl(Empty);
  MargLabel = MakeLabel(&Form, "MargLabel", "&Zakres poszukiwań [m]:", 8, Top + 35, 200);
  Marg = MakeEdit(&Form, "Marg", 216, Top + 32, 96);
  // A margin of 0 is valid, so a user who leaves this field alone can close the window with OK.
  Marg->SetText("0");
  MargLabel->SetFocusControl(Marg);
}

}  // namespace
}  // namespace crosswnd

// The three functions return references to the shared strings, so a kept reference shows later
// choices and turns empty after ResetCrossDirectories.
const std::string& CrossLotDirectory() { return crosswnd::Directories().Lot; }
const std::string& CrossResultDirectory() { return crosswnd::Directories().Result; }
const std::string& CrossReportDirectory() { return crosswnd::Directories().Report; }
void ResetCrossDirectories() { crosswnd::Directories() = {}; }

bool CrossMarginValue(const std::string& Text, double& Value) {
  double v = 0;
  // The finite test is needed beside the sign test, because a NaN compares false with v < 0 and
  // would pass. Zero is accepted, and Value stays untouched on a refusal.
  if (!TryStrToReal(Text, v) || !std::isfinite(v) || v < 0) return false;
  Value = v;
  return true;
}

// --- TComputeLot ---------------------------------------------------------------------------

TComputeLot::TComputeLot() {
  using namespace crosswnd;
  SetCaption(kComputeLotCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(420);
  SetClientHeight(196);

  PathLabel = MakeLabel(this, "PathLabel", "&Katalog z danymi do przecięcia:", 8, 8, 300);
  Path = MakeEdit(this, "Path", 8, 27, 300);
  PathLabel->SetFocusControl(Path);
  Button1 = MakeButton(this, "Button1", "&Przeglądaj", 316, 26, 96);
  Button1->OnClick = [this](TComponent&) { Button1Click(); };
  Decode = Create<TCheckBox>(this, "Decode");
  Decode->SetBounds(8, 60, 300, 20);
  Decode->SetCaption("Przenosić tylko &mianowniki");
  MakeEmptyAndMargin(*this, EmptyLabel, Empty, MargLabel, Marg, 90);
  MakeOkCancel(this, OkBtn, CancelBtn, 120, 162);

  OpenDialog = Create<TOpenDialog>(nullptr, "OpenDialog");
  OpenDialog->SetTitle(kComputeLotCaption);
  OpenDialog->SetOptions(ofHideReadOnly | ofPathMustExist);

  OnCreate = [this](TComponent&) { FormCreate(); };
  // Only closing with OK is checked; for any other result CanClose keeps the value it came with.
  OnCloseQuery = [this](TComponent&, bool& CanClose) {
    if (ModalResult() == mrOk) CanClose = FormCloseQuery();
  };
  SetActiveControl(Path);
}

void TComputeLot::FormCreate() { OpenDialog->SetInitialDir(CrossLotDirectory()); }

void TComputeLot::Button1Click() {
  OpenDialog->SetInitialDir(CrossLotDirectory());
  // The user picks any file in the wanted directory; only the directory part of its name is used.
  OpenDialog->SetFileName("*.*");
  if (!OpenDialog->Execute()) return;
  const std::string directory = crosswnd::DirectoryOf(OpenDialog->FileName());
  if (directory.empty()) return;
  Path->SetText(directory);
  // Remembered at once, even if the chooser is cancelled afterwards.
  crosswnd::Directories().Lot = directory;
}

// The margin is the one field tested here; the directory goes on to the base as typed.
bool TComputeLot::FormCloseQuery() {
  double margin = 0;
  if (CrossMarginValue(Marg->Text(), margin)) return true;
  crosswnd::RefuseValue(*this, *Marg);
  return false;
}

// Meant to be called after the window closed with OK: FormCloseQuery has then accepted the margin,
// so the answer of CrossMarginValue is not looked at again.
std::unique_ptr<TLRekBaz> TComputeLot::MakeBase() const {
  auto base = std::make_unique<TLRekBaz>();
  base->Path = Path->Text();
  CrossMarginValue(Marg->Text(), base->Marg);
  base->Empty = CrossEmptyName(Empty->Text());
  base->Decode = Decode->Checked();
  // Text is the line that TComputeBase shows in its list.
  base->Text = base->Path;
  return base;
}

// --- TComputeObj ---------------------------------------------------------------------------

TComputeObj::TComputeObj(TCrossObjects& Objects) : objects_(Objects) {
  using namespace crosswnd;
  SetCaption(kComputeObjCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(420);
  SetClientHeight(336);

  auto combo = [this](const char* Name, int Top) {
    auto* box = Create<TComboBox>(this, Name);
    box->SetBounds(216, Top, 196, 22);
    // The lists are sorted, so a position says nothing about the order of the databases. That is
    // why each item carries its database pointer and lookups go through the item.
    box->SetSorted(true);
    return box;
  };
  NamesLabel = MakeLabel(this, "NamesLabel", "&Nazwa bazy:", 8, 11, 200);
  Names = combo("Names", 8);
  NamesLabel->SetFocusControl(Names);
  CodesLabel = MakeLabel(this, "CodesLabel", "&Kod obiektu:", 8, 43, 200);
  Codes = combo("Codes", 40);
  CodesLabel->SetFocusControl(Codes);
  TypesLabel = MakeLabel(this, "TypesLabel", "&Typ bazy:", 8, 75, 200);
  Types = combo("Types", 72);
  TypesLabel->SetFocusControl(Types);
  IDLabel = MakeLabel(this, "IDLabel", "&Identyfikator:", 8, 107, 200);
  ID = MakeEdit(this, "ID", 216, 104, 196);
  ID->SetMaxLength(static_cast<int>(kCrossIdentChars));
  IDLabel->SetFocusControl(ID);
  MakeEmptyAndMargin(*this, EmptyLabel, Empty, MargLabel, Marg, 136);

  ExitKind = Create<TRadioGroup>(this, "ExitKind");
  ExitKind->SetBounds(8, 198, 404, 90);
  ExitKind->SetCaption("Wyjście");
  ExitKind->SetColumns(2);
  // The order matters: the index of the chosen item is what MakeBase stores as the ExitKind of the
  // base, 0 for the identifier and 1 to 3 for the attributes.
  for (const char* item : {"Identyfikator", "Atrybut 1", "Atrybut 2", "Atrybut 3"}) ExitKind->Items().Add(item);
  ExitKind->SetItemIndex(0);
  MakeOkCancel(this, OkBtn, CancelBtn, 120, 300);

  for (TCrossObjectsDatabase* database : objects_.Databases())
    if (database != nullptr) Names->Items().Add(database->Name(), database);
  // The only database is the one chosen.
  if (Names->Items().Count() == 1) Names->SetItemIndex(0);
  // Called directly, since OnChange is connected only on the next line and the names were filled
  // in before that.
  FillCodes();
  Names->OnChange = [this](TComponent&) { NamesChange(); };
  OnCloseQuery = [this](TComponent&, bool& CanClose) {
    if (ModalResult() == mrOk) CanClose = FormCloseQuery();
  };
  SetActiveControl(Names);
}

// Compares without regard to case, so a typed name need not match the listed spelling. Null means
// that the box is not naming a listed database.
TCrossObjectsDatabase* TComputeObj::NamedDatabase() const {
  const std::string name = Names->Text();
  for (int i = 0; i < Names->Items().Count(); ++i)
    if (SameText(Names->Items()[i], name)) return static_cast<TCrossObjectsDatabase*>(Names->Items().Objects(i));
  return nullptr;
}

// Code must come in upper case already; only the listed codes are converted here. Where several
// databases share a code, the answer is the one FillCodes kept for it.
TCrossObjectsDatabase* TComputeObj::CodeDatabase(const std::string& Code) const {
  for (int i = 0; i < Codes->Items().Count(); ++i)
    if (UpperCase(Codes->Items()[i]) == Code) return static_cast<TCrossObjectsDatabase*>(Codes->Items().Objects(i));
  return nullptr;
}

// Rebuilds the code and type lists for the name in the box. An empty name takes in all databases,
// a listed one only its own.
void TComputeObj::FillCodes() {
  const std::string name = Names->Text();
  std::vector<TCrossObjectsDatabase*> from;
  if (name.empty()) {
    for (int i = 0; i < Names->Items().Count(); ++i)
      from.push_back(static_cast<TCrossObjectsDatabase*>(Names->Items().Objects(i)));
  } else if (TCrossObjectsDatabase* database = NamedDatabase()) {
    from.push_back(database);
  } else {
    return;  // a name not listed leaves the lists as they are
  }
  ambiguous_.clear();
  // Each code once; one of several databases is noted.
  std::map<std::string, std::pair<std::string, TCrossObjectsDatabase*>> codes;
  for (TCrossObjectsDatabase* database : from) {
    for (const std::string& code : database->Codes()) {
      const std::string key = UpperCase(code);
      // The first database to bring a code keeps it. If A has "dr" and B has "DR", the list shows
      // "dr" with A, and "DR" goes into ambiguous_ once. A code repeated within one database is
      // not ambiguous.
      auto [at, fresh] = codes.emplace(key, std::make_pair(code, database));
      if (!fresh && at->second.second != database &&
          std::find(ambiguous_.begin(), ambiguous_.end(), key) == ambiguous_.end())
        ambiguous_.push_back(key);
    }
  }
  // The typed text is set aside and put back after the refill, so changing the database does not
  // lose what the user entered.
  const std::string typed = Codes->Text();
  Codes->Items().Clear();
  for (const auto& [key, code] : codes) Codes->Items().Add(code.first, code.second);
  Codes->SetText(typed);
  // The base types of the same databases, each once.
  std::set<std::string> seen;
  // Types are told apart by exact spelling, unlike the codes, and go with the first database that
  // has them.
  const std::string type = Types->Text();
  Types->Items().Clear();
  for (TCrossObjectsDatabase* database : from)
    for (const std::string& baseType : database->BaseTypes())
      if (seen.insert(baseType).second) Types->Items().Add(baseType, database);
  Types->SetText(type);
}

void TComputeObj::NamesChange() {
  // Selecting an item below can raise OnChange again; the flag makes that nested call return at
  // once, and the lists are filled a single time by the outer one.
  if (changing_) return;
  changing_ = true;
  const std::string name = Names->Text();
  for (int i = 0; i < Names->Items().Count(); ++i) {
    const std::string& listed = Names->Items()[i];
    // A name that differs only in case is replaced by its listed spelling.
    if (listed != name && SameText(listed, name)) {
      Names->SetItemIndex(i);
      break;
    }
  }
  changing_ = false;
  FillCodes();
}

bool TComputeObj::FormCloseQuery() {
  // The lists as the name now in the box gives them.
  NamesChange();
  // The checks do not stop at the first refusal: several messages may follow one another, and the
  // focus ends on the field refused last.
  bool close = true;
  const std::string code = UpperCase(Codes->Text());
  // A shared code is refused only while the name is empty, since naming a database settles which
  // one is meant.
  if (Names->Text().empty() && std::find(ambiguous_.begin(), ambiguous_.end(), code) != ambiguous_.end()) {
    MessageBox(kCrossAmbiguousCode, "", crosswnd::kStop);
    SetActiveControl(Codes);
    close = false;
  }
  double margin = 0;
  if (!CrossMarginValue(Marg->Text(), margin)) {
    crosswnd::RefuseValue(*this, *Marg);
    close = false;
  }
  // One of the two is enough: a listed code brings its database with it, and with a listed name
  // even a code outside the list is accepted.
  if (CodeDatabase(code) == nullptr && NamedDatabase() == nullptr) {
    MessageBox(kCrossNoObjectCode, "", crosswnd::kStop);
    SetActiveControl(Codes);
    close = false;
  }
  return close;
}

std::unique_ptr<TORekBaz> TComputeObj::MakeBase() const {
  auto base = std::make_unique<TORekBaz>();
  CrossMarginValue(Marg->Text(), base->Marg);
  base->Empty = CrossEmptyName(Empty->Text());
  base->Code = crosswnd::UpperCut(Codes->Text(), kCrossCodeChars);
  // The lookup uses the full text, because the code stored above may have been cut and would then
  // miss its list entry. The named database is only the fallback.
  base->Database = CodeDatabase(UpperCase(Codes->Text()));
  if (base->Database == nullptr) base->Database = NamedDatabase();
  base->ObjType = crosswnd::UpperCut(Types->Text(), kCrossTypeChars);
  base->Ident = TruncateCp1250(ID->Text(), kCrossIdentChars);
  // With no item selected the index is below 0, and the clamp turns it into 0, the identifier.
  base->ExitKind = static_cast<std::uint8_t>(std::clamp(ExitKind->ItemIndex(), 0, 3));
  // The line for the list reads "name: CODE TYPE identifier"; fields left empty still leave their
  // spaces.
  base->Text = (base->Database != nullptr ? base->Database->Name() : std::string()) + ": " + base->Code + " " +
               base->ObjType + " " + base->Ident;
  return base;
}

// --- TComputeBase --------------------------------------------------------------------------

TComputeBase::TComputeBase(TLotsDB& Group) : group_(Group) {
  using namespace crosswnd;
  SetCaption(kComputeBaseCaption);
  SetHelpContext(kCrossHelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(420);
  SetClientHeight(252);

  List = Create<TListBox>(this, "List");
  List->SetBounds(8, 8, 404, 160);
  List->OnKeyDown = [this](TComponent&, std::uint16_t& Key, TShiftState) { ListKeyDown(Key); };
  Button1 = MakeButton(this, "Button1", "Wybór innej &bazy działek", 8, 178, 198);
  Button1->OnClick = [this](TComponent&) { Button1Click(); };
  Button2 = MakeButton(this, "Button2", "Wybór wg &kodu obiektu", 214, 178, 198);
  Button2->OnClick = [this](TComponent&) { Button2Click(); };
  // Without an objects container there is nothing to choose by code.
  Button2->SetVisible(CrossObjectsOf(group_) != nullptr);
  MakeOkCancel(this, OkBtn, CancelBtn, 8, 218);
  // MakeOkCancel sets its buttons 100 apart. Here they are moved so that three buttons of 90 stand
  // at 112, 214 and 316 with equal gaps of 12.
  OkBtn->SetLeft(112);
  CancelBtn->SetLeft(214);
  HelpBtn = Create<TBitBtn>(this, "HelpBtn");
  HelpBtn->SetKind(TBitBtnKind::Help);
  HelpBtn->SetCaption("&Pomoc");
  HelpBtn->SetBounds(316, 218, 90, 25);
  OnCloseQuery = [this](TComponent&, bool& CanClose) {
    if (ModalResult() == mrOk) CanClose = FormCloseQuery();
  };
  SetActiveControl(Button1);
}

TComputeBase::~TComputeBase() = default;

void TComputeBase::AddBase(std::unique_ptr<TLotsDB::TCrossBaseItem> Base) {
  // The list item refers to the same object that bases_ owns, so the pointer must be taken before
  // the move. Growth of the vector moves only the owning pointers, and the listed ones stay valid.
  List->Items().Add(Base->Text, Base.get());
  bases_.push_back(std::move(Base));
}

void TComputeBase::Button1Click() {
  auto chooser = MakeForm<TComputeLot>();
  if (chooser->ShowModal() != mrOk) return;
  // MakeBase reads the controls of the chooser, which still exist after ShowModal until the
  // pointer goes out of scope.
  AddBase(chooser->MakeBase());
}

void TComputeBase::Button2Click() {
  TCrossObjects* objects = CrossObjectsOf(group_);
  // The databases must be open before the chooser is built, because its constructor already asks
  // them for their codes and types.
  if (objects == nullptr || !objects->OpenDatabases()) return;
  auto chooser = MakeForm<TComputeObj>(*objects);
  if (chooser->ShowModal() != mrOk) return;
  AddBase(chooser->MakeBase());
}

void TComputeBase::ListKeyDown(std::uint16_t& Key) {
  if (Key != VK_DELETE) return;
  const int index = List->ItemIndex();
  if (index < 0 || index >= List->Items().Count()) return;
  // The pointer serves only to recognise the object. The list line goes first and the object after
  // it, so the list does not refer to a deleted base in between.
  const void* base = List->Items().Objects(index);
  List->Items().Delete(index);
  std::erase_if(bases_, [base](const auto& b) { return b.get() == base; });
  // A key set to 0 counts as handled and goes no further.
  Key = 0;
}

bool TComputeBase::FormCloseQuery() {
  // An empty list passes too; only the greatest number of bases is enforced, and only when closing
  // with OK.
  if (bases_.size() <= kCrossMostSecondBases) return true;
  MessageBox(kCrossBadValue, "", crosswnd::kStop);
  SetActiveControl(List);
  return false;
}

TLotsDB::TCrossBaseList TComputeBase::TakeBases() {
  // The items point at the bases, so the list is emptied before ownership leaves. The exchange
  // leaves bases_ empty and this window with nothing to free.
  List->Items().Clear();
  return std::exchange(bases_, {});
}

// --- TCrossWindow --------------------------------------------------------------------------

TCrossWindow::TCrossWindow(TLotsDB& Group, const TLotsDB::TCrossBaseList& List) : group_(Group), list_(List) {
  using namespace crosswnd;
  SetCaption(kCrossWindowCaption);
  SetHelpContext(kCrossHelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(460);
  SetClientHeight(330);

  ResultLabel = MakeLabel(this, "ResultLabel", "Plik &wyjściowy:", 8, 11, 150);
  ResultFile = MakeEdit(this, "ResultFile", 160, 8, 194);
  ResultFile->SetText("PrzBaz.txt");
  ResultLabel->SetFocusControl(ResultFile);
  Browse2Btn = MakeButton(this, "Browse2Btn", "Prze&glądaj", 362, 7, 90);
  Browse2Btn->OnClick = [this](TComponent&) { Browse2BtnClick(); };
  RaportLabel = MakeLabel(this, "RaportLabel", "Plik z r&aportem:", 8, 43, 150);
  RaportFile = MakeEdit(this, "RaportFile", 160, 40, 194);
  RaportFile->SetText("Raport.txt");
  RaportLabel->SetFocusControl(RaportFile);
  Browse1Btn = MakeButton(this, "Browse1Btn", "Przeglą&daj", 362, 39, 90);
  Browse1Btn->OnClick = [this](TComponent&) { Browse1BtnClick(); };
  CountLabel = MakeLabel(this, "CountLabel", "Proponowana &liczba podziałów:", 8, 75, 250);
  Count = MakeEdit(this, "Count", 294, 72, 60);
  CountLabel->SetFocusControl(Count);
  Correction = Create<TCheckBox>(this, "Correction");
  Correction->SetBounds(8, 102, 346, 20);
  Correction->SetCaption("&Uwzględnić poprawki odwzorowawcze");
  PrecisionLabel = MakeLabel(this, "PrecisionLabel", "&Ilość liczb po przecinku dla wydruku pól:", 8, 133, 280);
  Precision = MakeEdit(this, "Precision", 294, 130, 60);
  PrecisionLabel->SetFocusControl(Precision);

  // The progress: a label and its bar a row, two labels taking turns at
  // the first and the third row.
  auto bar = [this](const char* Name, int Top) {
    auto* b = Create<TNewProgressBar>(this, Name);
    b->SetBounds(200, Top, 252, 16);
    // A provisional range; SetBarRange replaces it once the size of a job is known.
    b->SetParams(0, 100);
    return b;
  };
  PrzLab = MakeLabel(this, "PrzLab", kCrossPassLabel, 8, 166, 186);
  WstLab = MakeLabel(this, "WstLab", kCrossDivisionLabel, 8, 166, 186);
  WstLab->SetVisible(false);
  Bar2 = bar("Bar2", 166);
  Label6 = MakeLabel(this, "Label6", "Odczyt bazy podstawowej:", 8, 190, 186);
  Bar3 = bar("Bar3", 190);
  LotLab = MakeLabel(this, "LotLab", kCrossLotBaseLabel, 8, 214, 186);
  ObjLab = MakeLabel(this, "ObjLab", kCrossObjectsLabel, 8, 214, 186);
  ObjLab->SetVisible(false);
  Bar4 = bar("Bar4", 214);
  Label8 = MakeLabel(this, "Label8", "Podział obszaru:", 8, 238, 186);
  Bar5 = bar("Bar5", 238);
  Label9 = MakeLabel(this, "Label9", "Przecięcie obszaru:", 8, 262, 186);
  Bar6 = bar("Bar6", 262);

  OkBtn = MakeButton(this, "OkBtn", "OK", 12, 296, 100);
  OkBtn->SetDefault(true);
  // This button has no modal result, because a click must start the run and not close the window.
  // The closing result is set when the run ends.
  OkBtn->OnClick = [this](TComponent&) { OkBtnClick(); };
  CancelBtn = MakeButton(this, "CancelBtn", "Anuluj", 124, 296, 100);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  BitBtn3 = Create<TBitBtn>(this, "BitBtn3");
  BitBtn3->SetKind(TBitBtnKind::Help);
  BitBtn3->SetCaption("&Pomoc");
  BitBtn3->SetBounds(236, 296, 100, 25);
  AbortBtn = MakeButton(this, "AbortBtn", "Prze&rwij", 348, 296, 100);
  AbortBtn->SetEnabled(false);
  AbortBtn->OnClick = [this](TComponent&) { AbortBtnClick(); };

  SaveDialog = Create<TSaveDialog>(nullptr, "SaveDialog");
  SaveDialog->SetTitle(kCrossWindowCaption);
  SaveDialog->SetOptions(ofOverwritePrompt | ofHideReadOnly | ofPathMustExist);

  // The correction needs a zone of the state system.
  const std::int32_t zone = group_.ProjectionZone();
  // Outside zones 1 to 5 the box is both cleared and disabled, so the user cannot ask for a
  // correction that has no zone to work with.
  const bool zoned = zone >= 1 && zone <= 5;
  Correction->SetChecked(zoned);
  Correction->SetEnabled(zoned);
  Precision->SetText(std::to_string(group_.Settings().Decimals));
  // While the run goes on the window stays: closing it asks the run to stop.
  OnCloseQuery = [this](TComponent&, bool& CanClose) {
    // Refusing to close keeps the form alive under the computation, which is still on the call
    // stack. The stop request is passed on by the next Poll.
    if (!running_) return;
    abort_ = true;
    CanClose = false;
  };
  SetActiveControl(ResultFile);
}

TCrossWindow::~TCrossWindow() = default;

// Directory refers to one of the shared strings, so assigning it changes where the next dialog
// starts, in later windows as well. A cancelled dialog changes nothing.
void TCrossWindow::Browse(TEdit& Target, std::string& Directory) {
  SaveDialog->SetInitialDir(Directory);
  SaveDialog->SetFileName(Target.Text());
  if (!SaveDialog->Execute()) return;
  const std::string chosen = SaveDialog->FileName();
  if (chosen.empty()) return;
  Target.SetText(chosen);
  const std::string directory = crosswnd::DirectoryOf(chosen);
  if (!directory.empty()) Directory = directory;
}

void TCrossWindow::Browse1BtnClick() { Browse(*RaportFile, crosswnd::Directories().Report); }

void TCrossWindow::Browse2BtnClick() { Browse(*ResultFile, crosswnd::Directories().Result); }

void TCrossWindow::OkBtnClick() {
  // Poll dispatches messages during the run, so another click could arrive here while the first is
  // still working.
  if (running_) return;
  int passes = 0, precision = 0;
  // Each refusal leaves before any state is changed, so the user can correct the field and press
  // OK again.
  if (!crosswnd::WholeNumber(Count->Text(), 1, kCrossMostPasses, passes)) {
    crosswnd::RefuseValue(*this, *Count);
    return;
  }
  if (!crosswnd::WholeNumber(Precision->Text(), 0, kCrossMostDecimals, precision)) {
    crosswnd::RefuseValue(*this, *Precision);
    return;
  }
  TCrossMain main;
  main.Base = &group_.Base();
  main.Lots = &group_.LotsService();
  // Without a selection LotRecNos stays empty.
  if (const TIntList* chosen = group_.ChosenLots())
    for (std::int32_t i = 0; i < chosen->Count(); ++i) main.LotRecNos.push_back(chosen->Get(i));
  main.Zone = group_.ProjectionZone();
  main.Decimals = group_.Settings().Decimals;
  // The values are tested together here, with the number of bases, before the buttons are disabled
  // and the run is announced.
  if (!TCrossCompute::ValidArguments(passes, list_.size(), precision, main.Decimals)) {
    MessageBox(kCrossBadValue, "", crosswnd::kStop);
    return;
  }

  // The run: only "Przerwij" works meanwhile, and no view starts another.
  OkBtn->SetEnabled(false);
  CancelBtn->SetEnabled(false);
  Browse1Btn->SetEnabled(false);
  Browse2Btn->SetEnabled(false);
  AbortBtn->SetEnabled(true);
  abort_ = false;
  // Set before the views are told and before the computation is built, so that a close request
  // from here on is turned into a stop request.
  running_ = true;
  TNTvView::SetCrossRunning(true);
  // The window closes with OK however the run ends.
  struct TEnd {
    // The destructor does the clean-up on every way out, an exception included. As end is declared
    // before compute, compute is destroyed first, while the window still counts as running;
    // running_ is then dropped before the modal result is set, or the close handler would refuse
    // it.
    TCrossWindow& W;
    ~TEnd() {
      W.running_ = false;
      TNTvView::SetCrossRunning(false);
      W.AbortBtn->SetEnabled(false);
      W.SetModalResult(mrOk);
    }
  } end{*this};
  // The window itself is the first argument: through it the computation reports progress and asks
  // whether to stop. main is moved in and must not be used afterwards.
  TCrossCompute compute(*this, std::move(main), list_, passes, Correction->Enabled() && Correction->Checked(),
                        precision);
  // Returns only when the run is over; the report and any messages are shown from inside it.
  compute.Run(ResultFile->Text(), RaportFile->Text());
}

// Only notes the wish; the computation learns of it from the result of Poll.
void TCrossWindow::AbortBtnClick() { abort_ = true; }

// Turns a bar number of the computation into a control. An unknown number gives null, and the
// methods below then do nothing.
TNewProgressBar* TCrossWindow::BarOf(int Bar) const {
  switch (Bar) {
    case kBarPass: return Bar2;
    case kBarMain: return Bar3;
    case kBarSecond: return Bar4;
    case kBarCut: return Bar5;
    case kBarOverlay: return Bar6;
    default: return nullptr;
  }
}

void TCrossWindow::SetBarRange(int Bar, std::int64_t Max) {
  if (TNewProgressBar* bar = BarOf(Bar)) {
    // The position goes back to 0 before the range changes, so that a position of 80 from the last
    // job is not left outside a new range of 0 to 50.
    bar->SetPosition(0);
    bar->SetParams(0, crosswnd::ClampToInt32(Max));
  }
}

void TCrossWindow::SetBarPosition(int Bar, std::int64_t Position) {
  // The position is held within the range: with a maximum of 500, a position of 700 shows as 500
  // and -3 as 0.
  if (TNewProgressBar* bar = BarOf(Bar)) bar->SetPosition(std::min(crosswnd::ClampToInt32(Position), bar->Max()));
}

void TCrossWindow::ShowBar(int Bar, bool Shown) {
  if (TNewProgressBar* bar = BarOf(Bar)) bar->SetVisible(Shown);
}

// The two labels lie on the same spot, so showing one must always hide the other; ShowObjectsLabel
// does the same for the third row.
void TCrossWindow::ShowDivisionLabel(bool Division) {
  WstLab->SetVisible(Division);
  PrzLab->SetVisible(!Division);
}

void TCrossWindow::SetPassLabel(const std::string& Text) {
  PrzLab->SetCaption(Text);
  // Drawn at once, because the run keeps the thread busy and a normal repaint would wait for the
  // next Poll.
  PrzLab->Repaint();
}

void TCrossWindow::ShowObjectsLabel(bool Objects) {
  ObjLab->SetVisible(Objects);
  LotLab->SetVisible(!Objects);
}

// abort_ is read last, so a click on the abort button dispatched by this very call is already in
// the answer. Messages are handled only here during the work, so long gaps between calls make the
// window unresponsive.
bool TCrossWindow::Poll() {
  if (OnPoll) OnPoll(*this);
  Application().ProcessMessages();
  return abort_;
}

void TCrossWindow::ShowError(const std::string& Text) { MessageBox(Text, "", crosswnd::kStop); }

bool TCrossWindow::Ask(const std::string& Question) {
  // Anything but Yes counts as no.
  return MessageBox(Question, "", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TCrossWindow::ShowReport(const std::string& FileName) {
  const std::unique_ptr<TkbeditForm> editor = TkbeditForm::EditFile(FileName, true, 0);
  // When no editor could be made the report is passed over and the run ends normally.
  if (editor) editor->ShowModal();
}

// --- The launcher's windows -------------------------------------------------------------------

TLotsDB::TCrossWindows CrossWindowHooks() {
  TLotsDB::TCrossWindows w;
  w.ComputeBase = [](TLotsDB& Group, TLotsDB::TCrossBaseList& List) {
    auto window = MakeForm<TComputeBase>(Group);
    // On any other result List is left as the caller had it, and the bases chosen so far are freed
    // with the window.
    if (window->ShowModal() != mrOk) return false;
    List = window->TakeBases();
    return true;
  };
  w.Cross = [](TLotsDB& Group, const TLotsDB::TCrossBaseList& List, int Count) {
    auto window = MakeForm<TCrossWindow>(Group, List);
    // The proposed number of divisions only fills the field; the user may change it, and
    // OkBtnClick checks whatever is there.
    window->Count->SetText(std::to_string(Count));
    window->ShowModal();
  };
  w.ObjectDatabasesOpen = [](TLotsDB& Group) {
    TCrossObjects* objects = CrossObjectsOf(Group);
    // A group without an objects container answers false, so the caller need not test for one.
    return objects != nullptr && objects->DatabasesOpen();
  };
  w.CloseObjectDatabases = [](TLotsDB& Group) {
    if (TCrossObjects* objects = CrossObjectsOf(Group)) objects->CloseDatabases();
  };
  return w;
}
