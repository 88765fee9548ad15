/*
 * Builds three modal picker dialogs from code and passes the user's choice back to the caller. The
 * object picker fills its combo boxes from the objects manager, and the items carry pointers, so a
 * chosen text leads back to its database or interface. A change of database name refills the code
 * and type lists, and in the derived window the interface list after them. Closing with OK goes
 * through the virtual FormCloseQuery, which can keep the window open, while Cancel skips it.
 * Choices live on in one shared PickerChoices object. The third window is independent and lists
 * layer catalogues of a layer root.
 */
#include "topo/windows/activeobjwnd.h"

#include <algorithm>
#include <set>
#include <utility>

#include "controls/dialogbuttons.h"
#include "layers/tree/layertree.h"
#include "layerui/treeform.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "topo/database/objectdb.h"
#include "topo/manager/objects.h"
#include "view/core/tvview.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace activeobjwnd {
namespace {

constexpr unsigned kPickerStop = MB_OK | MB_ICONERROR;
constexpr int kFieldLeft = 120;
constexpr int kFieldWidth = 200;

// The label starts 3 below the field's top to line up with the text in it. Its width of 120 - 12 =
// 108 from left 8 ends at 116, 4 short of the field.
TLabel* MakeLabel(TForm& Form, const char* Name, const char* Caption, int Top) {
  auto* label = Form.Create<TLabel>(&Form, Name);
  label->SetBounds(8, Top + 3, kFieldLeft - 12, 16);
  label->SetCaption(Caption);
  return label;
}

TComboBox* MakeCombo(TForm& Form, const char* Name, int Top) {
  auto* box = Form.Create<TComboBox>(&Form, Name);
  box->SetBounds(kFieldLeft, Top, kFieldWidth, 22);
  // In a sorted box an item's index does not follow the order of the Add calls, so items are
  // looked up by text or read by their current index.
  box->SetSorted(true);
  return box;
}

TButton* MakeButton(TForm& Form, const char* Name, const char* Caption, int Left, int Top) {
  auto* button = Form.Create<TButton>(&Form, Name);
  button->SetBounds(Left, Top, 90, 25);
  button->SetCaption(Caption);
  return button;
}

}  // namespace
}  // namespace activeobjwnd

// One instance, made on the first call and shared by the picker windows; callers write through the
// reference.
TPickerChoices& PickerChoices() {
  static TPickerChoices choices;
  return choices;
}

// --- TActiveObjectWnd ----------------------------------------------------------------------

TActiveObjectWnd::TActiveObjectWnd(TObjects& Objects, bool FillLists, bool AmbiguousAllowed, bool UseActive)
    : objects_(Objects), ambiguousAllowed_(AmbiguousAllowed) {
  SetCaption(kActiveObjectCaption);
  SetHelpContext(kActiveObjectHelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(activeobjwnd::kFieldLeft + activeobjwnd::kFieldWidth + 8);
  SetClientHeight(170);

  NamesLabel = activeobjwnd::MakeLabel(*this, "NamesLabel", "&Nazwa bazy:", 8);
  Names = activeobjwnd::MakeCombo(*this, "Names", 8);
  NamesLabel->SetFocusControl(Names);
  CodesLabel = activeobjwnd::MakeLabel(*this, "CodesLabel", "&Kod obiektu:", 40);
  Codes = activeobjwnd::MakeCombo(*this, "Codes", 40);
  CodesLabel->SetFocusControl(Codes);
  TypesLabel = activeobjwnd::MakeLabel(*this, "TypesLabel", "&Typ bazy:", 72);
  Types = activeobjwnd::MakeCombo(*this, "Types", 72);
  TypesLabel->SetFocusControl(Types);
  IDLabel = activeobjwnd::MakeLabel(*this, "IDLabel", "&Identyfikator:", 104);
  ID = Create<TEdit>(this, "ID");
  ID->SetBounds(activeobjwnd::kFieldLeft, 104, activeobjwnd::kFieldWidth, 22);
  IDLabel->SetFocusControl(ID);
  OkBtn = activeobjwnd::MakeButton(*this, "OkBtn", "OK", 28, 138);
  OkBtn->SetDefault(true);
  OkBtn->SetModalResult(mrOk);
  CancelBtn = activeobjwnd::MakeButton(*this, "CancelBtn", "Anuluj", 126, 138);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  HelpBtn = Create<TBitBtn>(this, "HelpBtn");
  HelpBtn->SetKind(TBitBtnKind::Help);
  HelpBtn->SetCaption("&Pomoc");
  HelpBtn->SetBounds(224, 138, 90, 25);

  // The item holds a plain pointer, and the manager's list stays the owner of the database.
  for (const auto& database : objects_.Databases)
    Names->Items().Add(database->Catalogue().Name, database.get());

  TObjectRecord record;
  // The order of the tests matters: the record is asked for when a current database exists, and
  // the next line dereferences that database.
  if (UseActive && objects_.CurrentDatabase != nullptr && objects_.GetActiveObjectRecord(record)) {
    Names->SetText(objects_.CurrentDatabase->Catalogue().Name);
    // An object with a base type is shown by that type without its first character, so "XAB" would
    // appear as "AB", and Codes stays empty. Otherwise the code is shown and Types stays empty.
    if (record.BaseType != NoBaseType)
      Types->SetText(record.BaseType.substr(1));
    else
      Codes->SetText(record.Code);
    ID->SetText(record.Identifier);
  } else {
    // The identifier is not among the remembered choices, so ID starts empty here. A single open
    // database is selected whatever name was remembered.
    const TPickerChoices& last = PickerChoices();
    Names->SetText(last.Name);
    Codes->SetText(last.Code);
    Types->SetText(last.Type);
    if (Names->Items().Count() == 1) Names->SetItemIndex(0);
  }
  // Needs the name set above, since that decides whose codes and types are listed. The parameter
  // hides the method of the same name, hence the explicit this.
  if (FillLists) this->FillLists();

  // Attached after the initial texts are set, so filling the fields above does not run
  // NamesChange. The call is virtual and reaches the derived window's version once that window is
  // built.
  Names->OnChange = [this](TComponent&) { NamesChange(); };
  // Any result other than mrOk closes without checks and without remembering anything.
  OnCloseQuery = [this](TComponent&, bool& CanClose) {
    if (ModalResult() == mrOk) CanClose = FormCloseQuery();
  };
  SetActiveControl(Names);
}

// The cast relies on the items of Box having been added with database pointers, as those of Names,
// Codes and Types are.
TObjectDatabase* TActiveObjectWnd::ItemDatabase(TComboBox& Box, const std::string& Text) {
  const int index = Box.Items().IndexOf(Text);
  return index >= 0 ? static_cast<TObjectDatabase*>(Box.Items().Objects(index)) : nullptr;
}

// Letter case counts here. NamesChange first switches a typed name to its listed spelling, which
// lets this search find it.
TObjectDatabase* TActiveObjectWnd::ListedDatabase(const std::string& Name) const {
  for (int i = 0; i < Names->Items().Count(); ++i)
    if (Names->Items()[i] == Name) return static_cast<TObjectDatabase*>(Names->Items().Objects(i));
  return nullptr;
}

void TActiveObjectWnd::FillLists() {
  const std::string name = Names->Text();
  // Null passed on to the manager stands for all databases, so an empty name must be told apart
  // from an unknown one before the calls below.
  TObjectDatabase* database = nullptr;
  if (!name.empty()) {
    database = ListedDatabase(name);
    if (database == nullptr) return;  // a name not listed leaves the lists as they are
  }
  TObjects::TNamedList codes;
  objects_.ForEachCodeDescr(database, codes);
  // Sorting puts equal codes side by side for the loop below. Being stable, it keeps their order
  // of arrival, so the first database that gave a code is the one its item carries.
  std::stable_sort(codes.begin(), codes.end(),
                   [](const auto& A, const auto& B) { return A.first < B.first; });
  if (database == nullptr) {
    // A code several databases define is listed once and noted.
    for (std::size_t i = codes.size(); i-- > 1;) {
      // Runs from the end so that an erase does not shift entries still to be compared. With A, B,
      // B, B, index 3 and then index 2 are erased and B is noted once, leaving A, B. Lists of zero
      // or one entry skip the loop.
      if (codes[i].first != codes[i - 1].first) continue;
      // Kept in upper case because FormCloseQuery looks up the upper-cased text of Codes.
      const std::string upper = UpperCase(codes[i].first);
      if (std::find(ambiguous_.begin(), ambiguous_.end(), upper) == ambiguous_.end()) ambiguous_.push_back(upper);
      codes.erase(codes.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // The text is saved and put back around the refill, so a typed code survives even if the new
  // list lacks it.
  const std::string code = Codes->Text();
  Codes->Items().Clear();
  for (const auto& [text, from] : codes) Codes->Items().Add(text, from);
  Codes->SetText(code);

  TObjects::TNamedList types;
  objects_.ForEachTypeDescr(database, types);
  // Repeated types are listed once with the first database that gave them; unlike codes, they are
  // not noted as ambiguous.
  std::set<std::string> seen;
  const std::string type = Types->Text();
  Types->Items().Clear();
  for (const auto& [text, from] : types)
    if (seen.insert(text).second) Types->Items().Add(text, from);
  Types->SetText(type);
}

void TActiveObjectWnd::NamesChange() {
  // Selecting an item below may raise OnChange again; the flag turns that nested call into a
  // no-op, and the outer call does the fill.
  if (changing_) return;
  // FillLists only adds to this list, so codes noted for the previous name must go first. Once a
  // listed database is named, no code is ambiguous.
  ambiguous_.clear();
  const std::string name = Names->Text();
  for (int i = 0; i < Names->Items().Count(); ++i) {
    const std::string& listed = Names->Items()[i];
    // Typing "gmina" when "Gmina" is listed selects the listed item. An exact match is left alone.
    if (listed != name && SameText(listed, name)) {
      changing_ = true;
      Names->SetItemIndex(i);
      changing_ = false;
      break;
    }
  }
  FillLists();
}

bool TActiveObjectWnd::FormCloseQuery() {
  if (!doNotRemember_) {
    // Stored ahead of the ambiguity check, so the fields are remembered even when the close is
    // then refused.
    TPickerChoices& last = PickerChoices();
    last.Code = Codes->Text();
    last.Name = Names->Text();
    last.Type = Types->Text();
  }
  if (!ambiguousAllowed_) {
    const std::string code = UpperCase(Codes->Text());
    // After a refusal the user can name a database; NamesChange then empties ambiguous_ and the
    // next OK passes.
    if (std::find(ambiguous_.begin(), ambiguous_.end(), code) != ambiguous_.end()) {
      MessageBox(kAmbiguousCodeText, "", activeobjwnd::kPickerStop);
      SetActiveControl(Codes);
      return false;
    }
  }
  return true;
}

// --- TSelectObjectWnd ----------------------------------------------------------------------

TSelectObjectWnd::TSelectObjectWnd(TObjects& Objects, bool LockFields, TSelectionParams& Selection)
    : TActiveObjectWnd(Objects, true, false, LockFields), selection_(Selection) {
  // The base constructor has already filled the lists and, with LockFields, shown the active
  // object. The settings here replace its caption, help context and height.
  SetCaption(kSelectObjectCaption);
  SetHelpContext(kSelectObjectHelpContext);
  SetClientHeight(202);
  InterfacesLabel = activeobjwnd::MakeLabel(*this, "InterfacesLabel", "Int&erfejsy:", 136);
  Interfaces = activeobjwnd::MakeCombo(*this, "Interfaces", 136);
  Interfaces->SetStyle(TComboBoxStyle::DropDownList);
  InterfacesLabel->SetFocusControl(Interfaces);
  // The interface row takes 32 more in height, so the buttons move from 138 to 170 and the window
  // grows from 170 to 202.
  for (TButton* button : {OkBtn, CancelBtn}) button->SetTop(170);
  HelpBtn->SetTop(170);
  FillInterfaces();
  // Looked up after the fill, because the remembered interface may not be offered for the present
  // choice.
  const int last = Interfaces->Items().IndexOf(PickerChoices().Interface);
  if (last >= 0) Interfaces->SetItemIndex(last);
  if (LockFields) {
    for (TWinControl* field : std::initializer_list<TWinControl*>{Names, Codes, Types, ID}) field->SetEnabled(false);
    // Locked fields show the active object, which must not overwrite what the user last picked by
    // hand.
    doNotRemember_ = true;
  }
  Codes->OnChange = [this](TComponent&) { FillInterfaces(); };
  Types->OnChange = [this](TComponent&) { FillInterfaces(); };
}

void TSelectObjectWnd::NamesChange() {
  // The base runs first, since it corrects the spelling of the name that ChosenDatabase then looks
  // up.
  TActiveObjectWnd::NamesChange();
  FillInterfaces();
}

TObjectDatabase* TSelectObjectWnd::ChosenDatabase(bool& All) const {
  All = false;
  // A name takes precedence even if it is not listed: the result is then null with All false,
  // which differs from the null with All true when the three fields are empty.
  if (!Names->Text().empty()) return ListedDatabase(Names->Text());
  if (!Types->Text().empty()) return ItemDatabase(*Types, Types->Text());
  if (!Codes->Text().empty()) return ItemDatabase(*Codes, Codes->Text());
  All = true;
  return nullptr;
}

void TSelectObjectWnd::FillInterfaces() {
  Interfaces->Items().Clear();
  bool all = false;
  TObjectDatabase* database = ChosenDatabase(all);
  // A database named but not found lists nothing.
  TObjects::TDllList dlls;
  // Without this test a failed lookup would pass null and list the interfaces of all databases.
  if (all || database != nullptr)
    objects_.ForEachDllInterface(database, dlls, Codes->Text(), Types->Text(), kInterfaceLibrary);
  for (const auto& [name, dll] : dlls) Interfaces->Items().Add(name, dll);
  // A lone interface is selected for the user; with several, the earlier pick is not carried over
  // a refill.
  if (Interfaces->Items().Count() == 1) Interfaces->SetItemIndex(0);
}

bool TSelectObjectWnd::FormCloseQuery() {
  // Both checks come before any write to selection_, so a refused close leaves the caller's
  // parameters as they were.
  if (!TActiveObjectWnd::FormCloseQuery()) return false;
  const int index = Interfaces->ItemIndex();
  if (index < 0) {
    MessageBox(kNoInterfaceText, "", activeobjwnd::kPickerStop);
    SetActiveControl(Interfaces);
    return false;
  }
  selection_.Database = nullptr;
  // Code and type go out in upper case, the identifier exactly as typed.
  selection_.CodePattern = UpperCase(Codes->Text());
  selection_.TypePattern = UpperCase(Types->Text());
  selection_.IdPattern = ID->Text();
  bool all = false;
  selection_.Database = ChosenDatabase(all);
  selection_.InterfaceDll = static_cast<TObjInterfInDescr*>(Interfaces->Items().Objects(index));
  // Reached on an accepted OK alone, which lets the caller tell it from a cancelled window.
  selection_.Chosen = true;
  PickerChoices().Interface = Interfaces->Items()[index];
  return true;
}

// --- TSelectObjCatWnd ----------------------------------------------------------------------

TSelectObjCatWnd::TSelectObjCatWnd()
    : TSelectObjCatWnd(ActiveMapView() != nullptr ? ActiveMapView()->Root() : nullptr) {}

// A null root gives an empty list, so the window still opens when there is no active map view.
TSelectObjCatWnd::TSelectObjCatWnd(TGrupaWarstw* Root) {
  SetCaption(kSelectObjCatCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(216);
  SetClientHeight(232);

  ListLabel = Create<TLabel>(this, "ListLabel");
  ListLabel->SetBounds(8, 8, 200, 16);
  ListLabel->SetCaption("&Wybierz katalog warstw:");
  List = Create<TListBox>(this, "List");
  List->SetBounds(8, 26, 200, 160);
  ListLabel->SetFocusControl(List);
  OkBtn = MakeOkButton(*this, 12, 198, 90);
  CancelBtn = MakeCancelButton(*this, 114, 198, 90);

  if (Root != nullptr) {
    for (int i = 0; i < Root->GetCount(); ++i) {
      // Children of other kinds give null and are skipped; deeper levels are not searched.
      auto* catalogue = dynamic_cast<TKatalogWarstw*>(Root->GetItem(i));
      if (catalogue != nullptr && (catalogue->GetTypeMask() & (kMaskText | kMaskLine)) != 0)
        List->Items().Add(catalogue->Name, catalogue);
    }
  }
  List->OnDblClick = [this](TComponent&) { ListDblClick(); };
  SetActiveControl(List);
}

TKatalogWarstw* TSelectObjCatWnd::Catalogue() const {
  // A negative index means no row is chosen; otherwise the pointer stored with the row is cast
  // back to the type it was added with.
  const int index = List->ItemIndex();
  return index < 0 ? nullptr : static_cast<TKatalogWarstw*>(List->Items().Objects(index));
}

void TSelectObjCatWnd::ListDblClick() {
  // A double click below the items chooses nothing.
  if (List->ItemIndex() >= 0) SetModalResult(mrOk);
}
