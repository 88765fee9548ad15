/*
 * Builds the dialog for a set's interface entries and carries the edits from its controls to the
 * companion file. The constructor lays out the controls and reads the file into Entries, which the
 * list box follows item by item. InterfaceListClick is where controls and entries meet: it writes
 * the controls back through Editing, then loads the selected entry, so NewBtnClick and Store both
 * go through it. Closing with mrOk runs Store from OnCloseQuery, and a false result holds the
 * window open. The browse folder passes from one window to the next through
 * FillInterfProgramFolder.
 */
#include "fills/windows/fillinterfconfig.h"

#include <utility>

#include "controls/edits/kbedit.h"
#include "fills/layers/filledarea.h"
#include "foundation/storage/fileopener.h"
#include "foundation/text/textutil.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

// Named, not anonymous: the unity build puts this file beside others.
namespace fillinterfconfig {

constexpr int kMargin = 8;
constexpr int kWidth = 520;
constexpr int kListWidth = 200;
constexpr int kButtonWidth = 150;
constexpr int kButtonHeight = 25;

constexpr char kProgramFilter[] = "Programy (*.exe)|*.exe|Wszystkie pliki (*.*)|*.*";
constexpr char kProgramTitle[] = "Podaj nazwę pliku z programem interfejsu";
constexpr char kDataTitle[] = "Wybierz ścieżkę do danych";
constexpr char kFontSample[] = "Wybrana czcionka";

}  // namespace fillinterfconfig

// Hands out a reference to a function-local static, so callers assign through it and the value
// outlives the window that set it. It starts empty.
std::string& FillInterfProgramFolder() {
  static std::string folder;
  return folder;
}

// Lays out two columns from the top down, top moving on by the height used plus a margin; a
// labelled edit line takes 18 + 21 + 8 = 47.
TFillInterfConfig::TFillInterfConfig(TFilledArea& Set) : set_(Set) {
  using namespace fillinterfconfig;
  SetName("FillInterfConfig");
  SetCaption(kFillInterfConfigCaption);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);

  auto label = [this](const char* Name, const char* Caption, int Left, int Top, int Width) {
    auto* l = Create<TLabel>(this, Name);
    l->SetCaption(Caption);
    l->SetBounds(Left, Top, Width, 16);
    return l;
  };
  auto edit = [this](const char* Name, int Left, int Top, int Width) {
    auto* e = Create<TEdit>(this, Name);
    e->SetBounds(Left, Top, Width, 21);
    return e;
  };

  InterfaceListLabel = label("InterfaceListLabel", "Interfejsy:", kMargin, kMargin, kListWidth);
  InterfaceList = Create<TListBox>(this, "InterfaceList");
  InterfaceList->SetBounds(kMargin, kMargin + 18, kListWidth, 250);
  InterfaceListLabel->SetFocusControl(InterfaceList);
  InterfaceList->OnClick = [this](TComponent&) { InterfaceListClick(); };
  int top = kMargin + 18 + 250 + kMargin;
  NewInterfLabel = label("NewInterfLabel", "Nazwa nowego interfejsu:", kMargin, top, kListWidth);
  NewInterf = edit("NewInterf", kMargin, top + 18, kListWidth);
  NewInterfLabel->SetFocusControl(NewInterf);
  top += 18 + 21 + kMargin;
  NewBtn = Create<TButton>(this, "NewBtn");
  NewBtn->SetCaption("Dodaj nowy interfejs");
  NewBtn->SetBounds(kMargin, top, kListWidth, kButtonHeight);
  NewBtn->OnClick = [this](TComponent&) { NewBtnClick(); };
  top += kButtonHeight + 4;
  RemoveBtn = Create<TButton>(this, "RemoveBtn");
  RemoveBtn->SetCaption("Usuń wybrany interfejs");
  RemoveBtn->SetBounds(kMargin, top, kListWidth, kButtonHeight);
  RemoveBtn->OnClick = [this](TComponent&) { RemoveBtnClick(); };
  const int bottom = top + kButtonHeight;

  // The right column gets what the list column leaves: left is 8 + 200 + 8 = 216 and width is 520
  // - 216 - 8 = 296.
  const int left = kMargin + kListWidth + kMargin;
  const int width = kWidth - left - kMargin;
  top = kMargin;
  IntType = Create<TRadioGroup>(this, "IntType");
  IntType->SetCaption("Interfejs dla szrafury pochodzącej od:");
  IntType->SetColumns(2);
  IntType->Items().Add("działek");
  IntType->Items().Add("obiektów");
  IntType->SetItemIndex(0);
  IntType->SetBounds(left, top, width, 44);
  top += 44 + kMargin;
  PathLabel = label("PathLabel", "Ścieżka do programu interfejsu:", left, top, width);
  Path = edit("Path", left, top + 18, width - 60);
  PathLabel->SetFocusControl(Path);
  ProgramDialog = Create<TOpenDialog>(nullptr, "ProgramDialog");
  ProgramDialog->SetFilter(kProgramFilter);
  ProgramDialog->SetTitle(kProgramTitle);
  ProgramDialog->SetOptions(ofFileMustExist | ofHideReadOnly);
  ProgramDialog->SetInitialDir(FillInterfProgramFolder());
  OpenEditButton1 = Create<TOpenEditButton>(this, "OpenEditButton1");
  OpenEditButton1->SetEditLine(Path);
  OpenEditButton1->SetOpenDialog(ProgramDialog);
  OpenEditButton1->SetNoEdit(true);
  // The edit line stops 60 short of the column's right edge and the button takes 56 of that, which
  // leaves a gap of 4.
  OpenEditButton1->SetBounds(left + width - 56, top + 16, 56, 25);
  top += 18 + 21 + kMargin;
  DataPathLabel = label("DataPathLabel", "Ścieżka  do danych (opcjonalnie):", left, top, width);
  DataPath = edit("DataPath", left, top + 18, width - 60);
  DataPathLabel->SetFocusControl(DataPath);
  DataDialog = Create<TFolderDialog>(nullptr, "DataDialog");
  DataDialog->SetTitle(kDataTitle);
  OpenEditButton2 = Create<TOpenEditButton>(this, "OpenEditButton2");
  OpenEditButton2->SetEditLine(DataPath);
  OpenEditButton2->SetNoEdit(true);
  OpenEditButton2->SetBounds(left + width - 56, top + 16, 56, 25);
  // The folder is chosen in the folder dialog, not a file dialog.
  OpenEditButton2->ChangeBtn->OnClick = [this](TComponent&) {
    // The dialog starts from the path now in the edit line; when it is cancelled the line keeps
    // its text.
    DataDialog->SetDirectory(DataPath->Text());
    if (DataDialog->Execute()) DataPath->SetText(DataDialog->Directory());
  };
  top += 18 + 21 + kMargin;
  IdLabel = label("IdLabel", "Identyfikator dla interfejsu (opcjonalnie):", left, top, width);
  Id = edit("Id", left, top + 18, width);
  IdLabel->SetFocusControl(Id);
  top += 18 + 21 + kMargin;
  Wait = Create<TCheckBox>(this, "Wait");
  Wait->SetCaption("Interfejs zwraca informacje do TOLVIKY");
  Wait->SetBounds(left, top, width, 18);
  top += 18 + kMargin;
  InterfaceFont = Create<TPanel>(this, "InterfaceFont");
  InterfaceFont->SetCaption("");
  InterfaceFont->SetBevelOuter(TBevelCut::Lowered);
  InterfaceFont->SetBounds(left, top, width, 40);
  InterfaceFont->SetTabStop(true);
  InterfaceFont->OnClick = [this](TComponent&) { InterfaceFontClick(); };
  fontSample_ = Create<TLabel>(InterfaceFont, "FontSample");
  fontSample_->SetCaption(kFontSample);
  fontSample_->SetBounds(6, 10, width - 12, 24);
  fontSample_->OnClick = [this](TComponent&) { InterfaceFontClick(); };
  FontDialog = Create<TFontDialog>(nullptr, "FontDialog");
  // No entry is shown yet, so the sample starts with the members' defaults, Courier New at size
  // 10.
  ShowFont();

  // The buttons go below the taller column: the left one ends at 385 and the right one at 267, so
  // top becomes 385 + 16 = 401 and the client height 401 + 25 + 8 = 434.
  top = std::max(bottom, top + 40) + 2 * kMargin;
  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetCaption("OK");
  BitBtn1->SetModalResult(mrOk);
  BitBtn1->SetDefault(true);
  BitBtn1->SetBounds(kWidth - 2 * (kButtonWidth / 2 + kMargin), top, kButtonWidth / 2, kButtonHeight);
  BitBtn2 = Create<TBitBtn>(this, "BitBtn2");
  BitBtn2->SetCaption("Anuluj");
  BitBtn2->SetModalResult(mrCancel);
  BitBtn2->SetCancel(true);
  BitBtn2->SetBounds(kWidth - kButtonWidth / 2 - kMargin, top, kButtonWidth / 2, kButtonHeight);
  SetClientWidth(kWidth);
  SetClientHeight(top + kButtonHeight + kMargin);

  // Items and Entries are filled in step, so item i belongs to Entries[i]; adding and removing
  // must keep it so, because the entry is looked up by the item's index alone.
  for (const std::string& value : TFilledArea::CompanionValues(Set.GetDfaFileName())) {
    auto entry = std::make_unique<TFilledInterface>(TFilledInterface::FromLine(value));
    InterfaceList->Items().Add(entry->Name);
    Entries.push_back(std::move(entry));
  }

  // With a result other than mrOk, CanClose stays as it came in and Store is not run.
  OnCloseQuery = [this](TComponent&, bool& CanClose) {
    if (ModalResult() == mrOk) CanClose = Store();
  };
}

// Covers a window destroyed without passing through DoClose. The body runs before the base class
// part goes, while ProgramDialog can still be read.
TFillInterfConfig::~TFillInterfConfig() { FillInterfProgramFolder() = ProgramDialog->InitialDir(); }

// Only the name and size go to the sample; the charset just travels between the entry and the font
// dialog.
void TFillInterfConfig::ShowFont() {
  TLabelFont font;
  font.Name = fontName_;
  font.Size = fontSize_;
  fontSample_->SetFont(font);
}

// Storing comes before loading, since loading overwrites the controls that still hold the previous
// entry's edits. Calling it again with the same selection stores that entry and shows it back as
// stored.
void TFillInterfConfig::InterfaceListClick() {
  if (Editing != nullptr) {
    // Radio item 0 stands for OriginKind 1 and item 1 for 0. Loading takes any non-zero value as
    // item 0, so an entry read with 2 is stored back as 1.
    Editing->OriginKind = IntType->ItemIndex() == 0 ? 1 : 0;
    Editing->Program = Path->Text();
    // An empty folder stays empty, as the field is optional; only a given path goes through
    // AddBackslash.
    Editing->DataDirectory = DataPath->Text().empty() ? std::string() : AddBackslash(DataPath->Text());
    Editing->Identifier = Id->Text();
    Editing->ReturnsInfo = Wait->Checked() ? 1 : 0;
    Editing->FontName = fontName_;
    Editing->FontSize = fontSize_;
    Editing->FontCharset = fontCharset_;
  }
  const int index = InterfaceList->ItemIndex();
  // With nothing selected the edits above are stored all the same, and Editing keeps its entry.
  if (index < 0 || index >= static_cast<int>(Entries.size())) return;
  TFilledInterface& shown = *Entries[static_cast<std::size_t>(index)];
  IntType->SetItemIndex(shown.OriginKind != 0 ? 0 : 1);
  Path->SetText(shown.Program);
  DataPath->SetText(shown.DataDirectory);
  Id->SetText(shown.Identifier);
  Wait->SetChecked(shown.ReturnsInfo != 0);
  fontName_ = shown.FontName;
  fontSize_ = shown.FontSize;
  fontCharset_ = shown.FontCharset;
  ShowFont();
  // Points at the entry itself, not at its slot in the vector, so it stays valid when Entries
  // grows; only erasing the entry makes it dangle.
  Editing = &shown;
}

// Names are not compared with those in the list: a repeated name gives a second entry, told apart
// by its position.
void TFillInterfConfig::NewBtnClick() {
  const std::string name = NewInterf->Text();
  if (name.empty()) {
    MessageBox(kNoInterfaceName, "", MB_OK | MB_ICONERROR);
    return;
  }
  auto entry = std::make_unique<TFilledInterface>();
  entry->Name = name;
  Entries.push_back(std::move(entry));
  InterfaceList->Items().Add(name);
  // The new entry is last, so with four entries its index is 3. InterfaceListClick then saves the
  // previously edited entry before it shows the new one's defaults.
  InterfaceList->SetItemIndex(static_cast<int>(Entries.size()) - 1);
  InterfaceListClick();
}

void TFillInterfConfig::RemoveBtnClick() {
  const int index = InterfaceList->ItemIndex();
  if (index < 0 || index >= static_cast<int>(Entries.size())) return;
  InterfaceList->Items().Delete(index);
  Entries.erase(Entries.begin() + index);
  // The erased entry may be the one Editing points at. With null here, the values left in the
  // controls are not written anywhere by the next InterfaceListClick.
  Editing = nullptr;
}

// Changes only the window's font members; the entry gets them at the next InterfaceListClick.
void TFillInterfConfig::InterfaceFontClick() {
  TFontChoice& font = FontDialog->Font();
  font.name = fontName_;
  font.size = fontSize_;
  font.charset = fontCharset_;
  if (!FontDialog->Execute()) return;
  fontName_ = FontDialog->Font().name;
  fontSize_ = FontDialog->Font().size;
  fontCharset_ = FontDialog->Font().charset;
  ShowFont();
}

bool TFillInterfConfig::Store() {
  // Brings the last edits into their entry, as they may not have been followed by a change of
  // selection. This must come before the lines are made from Entries.
  InterfaceListClick();
  const std::string name = set_.GetDfaFileName();
  std::vector<std::string> values;
  for (const auto& entry : Entries) values.push_back(entry->ToLine());
  // The new list is written whole beside the old one and put in its place;
  // the set's list follows only once the file is there.
  if (name.empty() || !FileOpener().ReplaceFile(name, WriteDfaValues(values), "dfa")) {
    MessageBox(kCannotCreateFile + name, "", MB_OK | MB_ICONERROR);
    return false;
  }
  // The entries are copied, not moved, because the window still owns and shows them until it
  // closes.
  std::vector<TFilledInterface> list;
  for (const auto& entry : Entries) list.push_back(*entry);
  set_.Interfaces = std::move(list);
  return true;
}

void TFillInterfConfig::DoClose(TCloseAction& Action) {
  FillInterfProgramFolder() = ProgramDialog->InitialDir();
  TForm::DoClose(Action);
}
