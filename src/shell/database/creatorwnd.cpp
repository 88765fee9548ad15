/*
 * Lets the user define a new database set in a dialog, then adds it to the configuration tree and
 * makes its files on disk. RunCreator shows a TCreatorWnd, copies the answers out, and builds the
 * nodes before it touches the disk, so a disk failure leaves the tree entries in place. Parcel and
 * contour bases then go through TBaseMaker, which asks before overwriting and has the factory from
 * TCreatorServices create the data files; layer templates go through CopyTemplateLayers. Inside
 * the window the part names and folders follow the common name and folder until the user changes
 * them, and each row of four number widths is balanced to a fixed sum.
 */
#include "shell/database/creatorwnd.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cadbase/database.h"
#include "controls/edits/kbedit.h"
#include "controls/edits/numedit.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/files/system.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/database/baseconfig.h"
#include "shell/frame/mainform.h"

using namespace platform;

namespace {

// The folder the creator's dialog starts in, for the rest of the run.
std::string& RememberedFolderOfRun() {
  // One string serves every creator window of the run: the constructor reads it as the dialog's
  // start folder and the destructor writes it back.
  static std::string folder;
  return folder;
}

constexpr char kDialogTitle[] = "Wybierz katalog do przechowywania danych bazy";
constexpr char kNoFolder[] = "Nie została określona nazwa katalogu";
constexpr char kNoName[] = "Nie została określona nazwa bazy";
constexpr char kCommaInBaseName[] = "Nazwa bazy nie może zawierać przecinka";
constexpr char kFormatWarning[] =
    "Zmiana formatu numerów działek, konturów i punktów powinna być dokonywana tylko w wyjątkowych "
    "sytuacjach. Powoduje ona niezgodność formatu danych ze starszymi wersjami TOLVIKY.\n"
    "Poszczególne liczby oznaczają maksymalną ilość znaków w odpowiednich składowych numeru.";

// The four files whose presence means a parcel base lies in a folder, in
// the order they are asked about.
constexpr const char* kBaseFiles[] = {"Dzialki.dat", "Polaczen.dat", "Punkty.dat", "PunktDz.dat"};

// Names of template layers listed in one message at most; the rest are
// counted.
constexpr std::size_t kListedFailures = 20;

// Empty text and text of spaces only are blank, since the search finds nothing in both; a tab
// counts as content.
bool Blank(const std::string& Text) { return Text.find_first_not_of(' ') == std::string::npos; }

// The empty check must come first, because back() on an empty string is undefined.
bool EndsInSeparator(const std::string& Dir) { return !Dir.empty() && (Dir.back() == '\\' || Dir.back() == '/'); }

// Dir with a separator after it unless it is empty or ends in one: the
// data sets' own "\", or "/" for a folder written only with "/".
std::string WithSeparator(const std::string& Dir) {
  // An empty folder stays empty, so that a file name appended to it remains relative instead of
  // turning into a path from the drive's root.
  if (Dir.empty() || EndsInSeparator(Dir)) return Dir;
  // "dane/nowa" becomes "dane/nowa/", while "C:\Dane", a bare "dane" and a mixed "C:/Dane\nowa"
  // all get a backslash.
  const bool slashes = Dir.find('/') != std::string::npos && Dir.find('\\') == std::string::npos;
  return Dir + (slashes ? '/' : '\\');
}

void StopBox(const std::string& Text, const std::string& Caption = {}) {
  MessageBox(Text, Caption, MB_OK | MB_ICONERROR);
}

// Creates Dir with the folders above it; a failure is told and false.
bool MakeFolder(const std::string& Dir) {
  if (ForceDirectories(Dir)) return true;
  StopBox("Nie można utworzyć katalogu " + Dir + "\n" + ErrorText(LastError()));
  return false;
}

// What the creator does on disk for one base of the new set.
class TBaseMaker {
 public:
  TBaseMaker(const TCreatorServices& Services, std::string Dir, bool Contours, const TNumberFormat& LotFormat,
             const TNumberFormat& PointFormat)
      : services_(Services),
        dir_(std::move(Dir)),
        contours_(Contours),
        lotFormat_(LotFormat),
        pointFormat_(PointFormat) {}

  // The four base files present: asked whether to keep them (Yes keeps
  // them and makes nothing), else the base is made.
  void CreateBaseFiles() {
    const std::string folder = WithSeparator(dir_);
    bool all = true;
    // The && keeps the first miss, so one absent file makes the result false and the
    // keep-or-replace question is not asked.
    for (const char* name : kBaseFiles) all = all && FileExists(folder + name);
    if (all) {
      const std::string question = "W katalogu " + folder +
                                   " istnieje już baza działek. Utworzyć nową bazę na podstawie istniejących "
                                   "plików ?";
      if (MessageBox(question, "", MB_YESNO | MB_ICONQUESTION) == IDYES) return;
    }
    // Reached when a file is missing or the user declined to reuse the base. In the second case
    // CreateLotsBase still asks about each of the four files, so declining here does not by itself
    // overwrite anything.
    CreateLotsBase();
  }

 private:
  // Each base file present asked about first, any answer but Yes ending
  // with nothing changed; then the folder, the code table and the files.
  void CreateLotsBase() {
    // All questions are asked before the first change on disk. With two of the four files present
    // there are two questions, and a No or Cancel to the second leaves both files as they were,
    // although the first was answered with Yes.
    const std::string folder = WithSeparator(dir_);
    for (const char* name : kBaseFiles) {
      const std::string file = folder + name;
      if (!FileExists(file)) continue;
      const std::string question =
          "Plik " + file + " istnieje. Kontynuacja spowoduje utratę danych w nim zawartych. Kontynuować ?";
      if (MessageBox(question, "", MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) return;
    }
    // The folder has to exist before the copy below and before the factory writes into it. An
    // empty dir_ means relative file names, so there is no folder to make.
    if (!dir_.empty() && !MakeFolder(dir_)) return;
    // The land-use code table of a contour base, or the point features of a
    // parcel base, fresh from the program folder. A base without features
    // works (it shows none), so only the code table's failure is told.
    if (contours_) {
      // A failed copy is reported but does not end the method; the base itself is still created
      // afterwards.
      if (!CopyFileByName(JoinPath(services_.ProgramFolder, "kody_u.wzr"), folder + "Kody_U.ini", true))
        StopBox("Błąd podczas kopiowania pliku: kody_u.wzr");
    } else {
      CopyFileByName(JoinPath(services_.ProgramFolder, "cechy.wzr"), folder + "cechy.cnf", true);
    }
    // Without a factory the work ends here, with the folder and the copied table already in place.
    // RunCreator gives the window the same condition, which then keeps both base parts unchecked.
    if (services_.Bases == nullptr) return;
    std::string error;
    if (!services_.Bases->Create(dir_, contours_, lotFormat_, pointFormat_, error)) {
      std::string text = contours_ ? "Baza konturów nie została utworzona" : "Baza działek nie została utworzona";
      if (!error.empty()) text += "\n" + error;
      StopBox(text, contours_ ? "Błąd przy otwieraniu bazy konturów" : "Błąd przy otwieraniu bazy działek");
    }
  }

  // Held by reference, so the maker must not outlive the services it was given; RunCreator uses
  // each maker as a temporary within one statement. The folder and the formats are copies.
  const TCreatorServices& services_;
  std::string dir_;
  bool contours_;
  TNumberFormat lotFormat_;
  TNumberFormat pointFormat_;
};

// The template layers copied into the new catalogue's folder without
// replacing a file it holds; the files that could not be copied are named
// in one message afterwards.
void CopyTemplateLayers(const TCreatorServices& Services, const std::string& LayerDir) {
  // A configured template folder wins; when it is empty, the "Warstwy" folder next to the program
  // is used.
  const std::string source = !Services.TemplateLayerFolder.empty() ? Services.TemplateLayerFolder
                                                                   : JoinPath(Services.ProgramFolder, "Warstwy");
  std::vector<std::string> failed;
  // Declared outside the block because the block exists to end the hourglass before any message
  // box is shown, while the result is still needed after it.
  bool ok = false;
  {
    THourGlassScope hourGlass;
    ok = CopyFolderFiles(source, LayerDir, failed);
  }
  if (ok) return;
  const std::string reason = ErrorText(LastError());
  std::string text = "Nie skopiowano warstw wzorcowych:";
  // A failure with no file named is taken to mean that the source folder itself could not be read,
  // so the message names the folder instead of a list.
  if (failed.empty()) {
    text += " nie można odczytać katalogu " + source + "\n" + reason;
  } else {
    for (std::size_t i = 0; i < failed.size() && i < kListedFailures; ++i) text += "\n" + failed[i];
    // With 23 failures the first 20 are named and the line says 3 more. The comparison also guards
    // the subtraction, which is unsigned and would wrap to a huge number for a shorter list.
    if (failed.size() > kListedFailures)
      text += "\noraz jeszcze: " + std::to_string(failed.size() - kListedFailures);
    text += "\n(" + reason + ")";
  }
  StopBox(text);
}

// Owner creates the label and Parent shows it. The focus control is what an accelerator in the
// caption leads to: the "&N" of "&Nazwa bazy:" moves the focus to the edit beside it.
TLabel* AddLabel(TComponent& Owner, TWinControl& Parent, const std::string& Text, int Left, int Top, int Width,
                 TWinControl* Focus) {
  auto* label = Owner.Create<TLabel>(&Parent);
  label->SetBounds(Left, Top, Width, 16);
  label->SetCaption(Text);
  label->SetFocusControl(Focus);
  return label;
}

class TDataBaseFactory : public TLotsBaseFactory {
 public:
  // A contour base has the files of a parcel base; only its code table,
  // which the creator copies, differs.
  bool Create(const std::string& Dir, bool /*Contours*/, const TNumberFormat& LotFormat,
              const TNumberFormat& PointFormat, std::string& Error) override {
    // Constructing the database object is what creates the base. Only its error state is read
    // afterwards, and the object is gone when the method returns, so the caller gets no open base
    // from here.
    const TDataBase base(Dir, 0, true, false, false, LotFormat, PointFormat);
    if (base.Error == 0) return true;
    Error = "Kod błędu: " + std::to_string(base.Error);
    if (!base.OpenFailure.empty()) Error += "\n" + base.OpenFailure;
    return false;
  }
};

}  // namespace

// The factory is a static local, so the pointer stored in TCreatorServices stays valid for the
// rest of the run.
TLotsBaseFactory& ProgramBaseFactory() {
  static TDataBaseFactory factory;
  return factory;
}

TCreatorServices CreatorServicesOfProgram() {
  TCreatorServices services;
  services.Bases = &ProgramBaseFactory();
  services.ProgramFolder = ProgramFolder();
  // The cast gives null when there is no main form or it is of another class. The template folder
  // is then not set from the settings, and CopyTemplateLayers falls back to the program's own
  // folder if it is empty.
  if (auto* main = dynamic_cast<TMainForm*>(Application().MainForm()))
    services.TemplateLayerFolder = main->Settings.Config.TemplateLayerFolder;
  return services;
}

const std::string& TCreatorWnd::RememberedFolder() { return RememberedFolderOfRun(); }

void TCreatorWnd::SetRememberedFolder(std::string Folder) { RememberedFolderOfRun() = std::move(Folder); }

// The order of construction matters. The dialog comes first because BuildGroup hands it to the
// pickers, the format edits must exist before rows_ is completed and the F fields are set, and the
// handlers come last so that filling in first values neither balances a row nor marks a field as
// typed.
TCreatorWnd::TCreatorWnd(bool BasesAvailable) : basesAvailable_(BasesAvailable) {
  SetCaption("Kreator nowej bazy");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(520);
  SetClientHeight(568);

  // The one dialog of the four pickers.
  OpenDialog = Create<TOpenDialog>(nullptr, "OpenDialog");
  OpenDialog->SetTitle(kDialogTitle);
  OpenDialog->SetFileName("*.*");
  OpenDialog->SetOptions(ofHideReadOnly);
  OpenDialog->SetInitialDir(RememberedFolderOfRun());

  BaseName = Create<TEdit>(this, "BaseName");
  BaseName->SetBounds(144, 12, 260, 21);
  BaseNameLabel = AddLabel(*this, *this, "&Nazwa bazy:", 12, 16, 128, BaseName);
  Dir = Create<TEdit>(this, "Dir");
  Dir->SetBounds(144, 40, 260, 21);
  DirLabel = AddLabel(*this, *this, "Ś&cieżka do danych:", 12, 44, 128, Dir);
  BaseOE = Create<TOpenEditButton>(this, "BaseOE");
  BaseOE->SetNoEdit(true);
  BaseOE->SetSelectDirectory(true);
  BaseOE->SetBounds(412, 38, 96, 25);
  BaseOE->ChangeBtn->SetCaption("&Zmień");
  BaseOE->SetEditLine(Dir);
  BaseOE->SetOpenDialog(OpenDialog);

  LotsBox = Create<TGroupBox>(this, "LotsBox");
  LotsBox->SetCaption("&Działki");
  LotsBox->SetBounds(8, 72, 504, 160);
  LotsCreate = BuildGroup(*LotsBox, "Lots", 20, lotsName_, lotsDir_, LotsOE);
  LotsBaseName = lotsName_.Edit;
  LotsDir = lotsDir_.Edit;
  DefLFormat = BuildFormatRow(*LotsBox, "DefLFormat", "Domyślny &format numerów", 104, 11, kLotMax,
                              kDefaultLotNumberFormat, rows_[0].Edits);
  DefPFormat = BuildFormatRow(*LotsBox, "DefPFormat", "Domyślny format numerów &punktów", 130, 21, kPointMax,
                              kDefaultPointNumberFormat, rows_[1].Edits);

  LandBox = Create<TGroupBox>(this, "LandBox");
  LandBox->SetCaption("&Kontury klasyfikacyjne");
  LandBox->SetBounds(8, 240, 504, 160);
  LandCreate = BuildGroup(*LandBox, "Land", 20, landName_, landDir_, LandOE);
  LandBaseName = landName_.Edit;
  LandDir = landDir_.Edit;
  DefLLFormat = BuildFormatRow(*LandBox, "DefLLFormat", "Domyślny fo&rmat numerów", 104, 31, kLotMax,
                               kDefaultLotNumberFormat, rows_[2].Edits);
  DefLPFormat = BuildFormatRow(*LandBox, "DefLPFormat", "Domyślny format numerów p&unktów", 130, 41, kPointMax,
                               kDefaultPointNumberFormat, rows_[3].Edits);

  LayerBox = Create<TGroupBox>(this, "LayerBox");
  LayerBox->SetCaption("&Warstwy");
  LayerBox->SetBounds(8, 408, 504, 108);
  LayerCreate = Create<TCheckBox>(LayerBox, "LayerCreate");
  LayerCreate->SetCaption("Tworzyć bazę");
  LayerCreate->SetBounds(12, 20, 160, 17);
  LayerCreate->SetChecked(true);
  LayerCopy = Create<TCheckBox>(LayerBox, "LayerCopy");
  LayerCopy->SetCaption("K&opiować warstwy wzorcowe");
  LayerCopy->SetBounds(200, 20, 280, 17);
  LayerCopy->SetChecked(true);
  layerName_.Edit = Create<TEdit>(LayerBox, "LayerBaseName");
  layerName_.Edit->SetBounds(136, 44, 260, 21);
  AddLabel(*this, *LayerBox, "Nazwa bazy:", 12, 48, 120, layerName_.Edit);
  layerDir_.Edit = Create<TEdit>(LayerBox, "LayerDir");
  layerDir_.Edit->SetBounds(136, 72, 260, 21);
  AddLabel(*this, *LayerBox, "Ścieżka do danych:", 12, 76, 120, layerDir_.Edit);
  LayerOE = Create<TOpenEditButton>(LayerBox, "LayerOE");
  LayerOE->SetNoEdit(true);
  LayerOE->SetSelectDirectory(true);
  LayerOE->SetBounds(404, 70, 92, 25);
  LayerOE->SetEditLine(layerDir_.Edit);
  LayerOE->SetOpenDialog(OpenDialog);
  LayerBaseName = layerName_.Edit;
  LayerDir = layerDir_.Edit;

  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::OK);
  BitBtn1->SetBounds(172, 528, 80, 27);
  BitBtn2 = Create<TBitBtn>(this, "BitBtn2");
  BitBtn2->SetKind(TBitBtnKind::Cancel);
  BitBtn2->SetBounds(268, 528, 80, 27);

  // The order of the rows is fixed: parcel numbers and point numbers of the parcel base, then the
  // same two of the contour base. LotsLotFormat and the three accessors after it pick their row by
  // this index.
  rows_[0].Default = DefLFormat;
  rows_[0].Create = LotsCreate;
  rows_[0].Defaults = kDefaultLotNumberFormat;
  rows_[0].Sum = kLotSum;
  rows_[1].Default = DefPFormat;
  rows_[1].Create = LotsCreate;
  rows_[1].Defaults = kDefaultPointNumberFormat;
  rows_[1].Sum = kPointSum;
  rows_[2].Default = DefLLFormat;
  rows_[2].Create = LandCreate;
  rows_[2].Defaults = kDefaultLotNumberFormat;
  rows_[2].Sum = kLotSum;
  rows_[3].Default = DefLPFormat;
  rows_[3].Create = LandCreate;
  rows_[3].Defaults = kDefaultPointNumberFormat;
  rows_[3].Sum = kPointSum;
  // These fields are second names for the edits held in rows_, not further controls; the digits
  // give the row and the place in it, so F23 is the third edit of rows_[1].
  F11 = rows_[0].Edits[0], F12 = rows_[0].Edits[1], F13 = rows_[0].Edits[2], F14 = rows_[0].Edits[3];
  F21 = rows_[1].Edits[0], F22 = rows_[1].Edits[1], F23 = rows_[1].Edits[2], F24 = rows_[1].Edits[3];
  F31 = rows_[2].Edits[0], F32 = rows_[2].Edits[1], F33 = rows_[2].Edits[2], F34 = rows_[2].Edits[3];
  F41 = rows_[3].Edits[0], F42 = rows_[3].Edits[1], F43 = rows_[3].Edits[2], F44 = rows_[3].Edits[3];

  if (!basesAvailable_) {
    // No parcels database in the program: the two bases cannot be made.
    LotsCreate->SetChecked(false);
    LandCreate->SetChecked(false);
    LotsCreate->SetEnabled(false);
    LandCreate->SetEnabled(false);
    LotsBox->SetEnabled(false);
    LandBox->SetEnabled(false);
  }

  // The handlers, once every control holds its first value.
  LotsCreate->OnClick = [this](TComponent&) { LotsCreateClick(); };
  LandCreate->OnClick = [this](TComponent&) { LandCreateClick(); };
  LayerCreate->OnClick = [this](TComponent&) { LayerCreateClick(); };
  // The handlers keep a reference to the row, which works because rows_ belongs to the form. A
  // copy of the loop variable would tie them to something shorter-lived.
  for (TFormatRow& row : rows_) {
    row.Default->OnClick = [this, box = row.Default](TComponent&) { DefFormatClick(*box); };
    for (TIntegerEdit* edit : row.Edits) {
      edit->OnChange = [this, &row, edit](TComponent&) {
        if (!FBalancing) BalanceFormat(row.Edits, edit, row.Sum);
      };
    }
  }
  BaseName->OnChange = [this](TComponent&) { BaseNameChange(); };
  Dir->OnChange = [this](TComponent&) { DirChange(); };
  BaseOE->OnChange = [this](TComponent&) { DirChange(); };
  // A change counts as the user's only while following_ is off. Follow switches it on around its
  // own SetText, so texts filled in by the program do not cut the field loose from the common name
  // or folder.
  for (TFollower* follower : {&lotsName_, &landName_, &layerName_, &lotsDir_, &landDir_, &layerDir_}) {
    follower->Edit->OnChange = [this, follower](TComponent&) {
      if (!following_) follower->Typed = true;
    };
  }
  // A folder picked for a part is the user's choice like a typed one.
  LotsOE->OnChange = [this](TComponent&) { lotsDir_.Typed = true; };
  LandOE->OnChange = [this](TComponent&) { landDir_.Typed = true; };
  LayerOE->OnChange = [this](TComponent&) { layerDir_.Typed = true; };
  // The checks apply only to closing with OK, so the window can be cancelled with any fields blank
  // or wrong.
  OnCloseQuery = [this](TComponent&, bool& canClose) {
    if (ModalResult() == mrOk) canClose = CheckBeforeClose();
  };

  // The handlers were not yet installed when the boxes got their first state, so the enabled state
  // of the dependent controls is set here. This also disables the base fields when the boxes were
  // cleared for lack of a database.
  LotsCreateClick();
  LandCreateClick();
  LayerCreateClick();
  SetActiveControl(BaseName);
}

TCreatorWnd::~TCreatorWnd() {
  // The dialog's start folder is kept however the window was closed, so a cancelled creator also
  // passes its folder on to the next one.
  if (OpenDialog != nullptr) RememberedFolderOfRun() = OpenDialog->InitialDir();
}

// The three rows are placed relative to Top: with Top 20 the check box is at 20, the name at 44
// and the folder at 72. The edits are returned through the two followers and the picker through
// its reference; the result is the check box.
TCheckBox* TCreatorWnd::BuildGroup(TGroupBox& Box, const std::string& Prefix, int Top, TFollower& Name,
                                   TFollower& Folder, TOpenEditButton*& Picker) {
  auto* create = Create<TCheckBox>(&Box, Prefix + "Create");
  create->SetCaption("Tworzyć bazę");
  create->SetBounds(12, Top, 200, 17);
  create->SetChecked(true);
  Name.Edit = Create<TEdit>(&Box, Prefix + "BaseName");
  Name.Edit->SetBounds(136, Top + 24, 260, 21);
  AddLabel(*this, Box, "Nazwa bazy:", 12, Top + 28, 120, Name.Edit);
  Folder.Edit = Create<TEdit>(&Box, Prefix + "Dir");
  Folder.Edit->SetBounds(136, Top + 52, 260, 21);
  AddLabel(*this, Box, "Ścieżka do danych:", 12, Top + 56, 120, Folder.Edit);
  Picker = Create<TOpenEditButton>(&Box, Prefix + "OE");
  Picker->SetNoEdit(true);
  Picker->SetSelectDirectory(true);
  Picker->SetBounds(404, Top + 50, 92, 25);
  Picker->SetEditLine(Folder.Edit);
  Picker->SetOpenDialog(OpenDialog);
  return create;
}

// The edits are named from FirstEdit on, so 21 gives "F21" to "F24". They start disabled because
// the row's default box starts checked, and UpdateFormatEdits enables them later.
TCheckBox* TCreatorWnd::BuildFormatRow(TGroupBox& Box, const std::string& Name, const std::string& Text,
                                       int Top, int FirstEdit, int Max, const TNumberFormat& Defaults,
                                       std::array<TIntegerEdit*, 4>& Edits) {
  auto* box = Create<TCheckBox>(&Box, Name);
  box->SetCaption(Text);
  box->SetBounds(12, Top, 220, 17);
  box->SetChecked(true);
  static constexpr const char* kBetween[] = {".", "-", "/"};
  int left = 240;
  for (int i = 0; i < 4; ++i) {
    std::string name = "F";
    name += std::to_string(FirstEdit + i);
    auto* edit = Create<TIntegerEdit>(&Box, name);
    edit->SetMin(static_cast<int>(MinFormatWidth));
    edit->SetMax(Max);
    edit->SetMaxLength(2);
    edit->SetValue(Defaults[static_cast<std::size_t>(i)]);
    edit->SetBounds(left, Top - 2, 30, 21);
    edit->SetEnabled(false);
    Edits[static_cast<std::size_t>(i)] = edit;
    left += 30;
    // Four edits have three separators between them, so the last pass must skip the label or it
    // would read past kBetween. Each step moves 42 to the right: 240, 282, 324, 366.
    if (i < 3) {
      auto* label = Create<TLabel>(&Box);
      label->SetBounds(left + 3, Top, 6, 16);
      label->SetCaption(kBetween[i]);
      left += 12;
    }
  }
  return box;
}

void TCreatorWnd::LotsCreateClick() {
  const bool on = LotsCreate->Checked();
  for (TWinControl* c : {static_cast<TWinControl*>(LotsBaseName), static_cast<TWinControl*>(LotsDir),
                         static_cast<TWinControl*>(LotsOE), static_cast<TWinControl*>(DefLFormat),
                         static_cast<TWinControl*>(DefPFormat)})
    c->SetEnabled(on);
  // The width edits are left to this call, since they depend on the row's default box as well and
  // must stay disabled while it is checked.
  UpdateFormatEdits();
}

void TCreatorWnd::LandCreateClick() {
  const bool on = LandCreate->Checked();
  for (TWinControl* c : {static_cast<TWinControl*>(LandBaseName), static_cast<TWinControl*>(LandDir),
                         static_cast<TWinControl*>(LandOE), static_cast<TWinControl*>(DefLLFormat),
                         static_cast<TWinControl*>(DefLPFormat)})
    c->SetEnabled(on);
  UpdateFormatEdits();
}

void TCreatorWnd::LayerCreateClick() {
  const bool on = LayerCreate->Checked();
  for (TWinControl* c : {static_cast<TWinControl*>(LayerBaseName), static_cast<TWinControl*>(LayerDir),
                         static_cast<TWinControl*>(LayerOE), static_cast<TWinControl*>(LayerCopy)})
    c->SetEnabled(on);
}

void TCreatorWnd::UpdateFormatEdits() {
  for (const TFormatRow& row : rows_) {
    const bool on = row.Create->Checked() && !row.Default->Checked();
    for (TIntegerEdit* edit : row.Edits) edit->SetEnabled(on);
  }
}

void TCreatorWnd::DefFormatClick(TCheckBox& Box) {
  for (const TFormatRow& row : rows_) {
    if (row.Default != &Box) continue;
    // Checking the box puts the default widths back. FBalancing is held meanwhile, as the row
    // passes through mixed states of old and new values that must not be balanced. Unchecking
    // keeps the values and only warns.
    if (Box.Checked()) {
      FBalancing = true;
      for (std::size_t i = 0; i < 4; ++i) row.Edits[i]->SetValue(row.Defaults[i]);
      FBalancing = false;
    } else {
      MessageBox(kFormatWarning, "Ostrzeżenie", MB_OK | MB_ICONINFORMATION);
    }
  }
  UpdateFormatEdits();
}

// Keeps the widths of a row at Sum by changing the edits other than the one the user changed.
// FBalancing stops the OnChange handlers from starting another balancing for the values set here.
void TCreatorWnd::BalanceFormat(const std::array<TIntegerEdit*, 4>& Edits, TIntegerEdit* Changed, int Sum) {
  std::vector<TIntegerEdit*> others;
  for (TIntegerEdit* edit : Edits)
    if (edit != Changed) others.push_back(edit);
  FBalancing = true;
  // Goes from the last edit to the first. For example, with Sum 20, a minimum of 1 and 5, 5, 5, 5,
  // changing the first to 12 makes 27. The last would need -2, so it gets 1 and the total is 23;
  // the third then takes the remaining 3 off and becomes 2, which gives 12, 5, 2, 1 and ends the
  // loop.
  for (auto it = others.rbegin(); it != others.rend(); ++it) {
    int total = 0;
    for (TIntegerEdit* edit : Edits) total += edit->Value();
    if (total == Sum) break;
    TIntegerEdit& edit = **it;
    const int value = edit.Value() + (Sum - total);
    edit.SetValue(value >= edit.Min() && value <= edit.Max() ? value : edit.Min());
  }
  FBalancing = false;
}

// While the default box is checked the edits are not consulted at all. The result does not depend
// on whether the part is to be created, so callers check that themselves.
TNumberFormat TCreatorWnd::FormatOf(const TFormatRow& Row) const {
  if (Row.Default->Checked()) return Row.Defaults;
  TNumberFormat format{};
  for (std::size_t i = 0; i < 4; ++i) format[i] = static_cast<std::uint8_t>(Row.Edits[i]->Value());
  return format;
}

TNumberFormat TCreatorWnd::LotsLotFormat() const { return FormatOf(rows_[0]); }
TNumberFormat TCreatorWnd::LotsPointFormat() const { return FormatOf(rows_[1]); }
TNumberFormat TCreatorWnd::LandLotFormat() const { return FormatOf(rows_[2]); }
TNumberFormat TCreatorWnd::LandPointFormat() const { return FormatOf(rows_[3]); }

// Once Typed is set the field keeps its text, whatever the common name or folder becomes. Without
// following_ the first text set here would mark the field as typed and it would stop following.
void TCreatorWnd::Follow(TFollower& Target, const std::string& Text) {
  if (Target.Typed) return;
  following_ = true;
  Target.Edit->SetText(Text);
  following_ = false;
}

// "Gmina" gives "Gmina" for the parcel base and the layers, and "Gmina - kontury" for the contour
// base, which keeps the two sets that RunCreator may add under different names.
void TCreatorWnd::BaseNameChange() {
  const std::string name = BaseName->Text();
  Follow(lotsName_, name);
  Follow(landName_, name + " - kontury");
  Follow(layerName_, name);
}

// "C:\Dane" gives "C:\Dane\Dzialki", "C:\Dane\Kontury" and "C:\Dane\Warstwy". An empty common
// folder gives the bare names, which are relative paths.
void TCreatorWnd::DirChange() {
  const std::string folder = WithSeparator(Dir->Text());
  Follow(lotsDir_, folder + "Dzialki");
  Follow(landDir_, folder + "Kontury");
  Follow(layerDir_, folder + "Warstwy");
}

bool TCreatorWnd::CheckBeforeClose() {
  // Always returns false, so a check can report, put the focus on the field at fault and refuse in
  // one return statement. Only the first failing check is told.
  auto refuse = [this](TEdit* Edit, const char* Text) {
    StopBox(Text);
    Edit->SetFocus();
    SetActiveControl(Edit);
    return false;
  };
  const bool lots = LotsCreate->Checked();
  const bool land = LandCreate->Checked();
  const bool layer = LayerCreate->Checked();
  if (lots && Blank(LotsDir->Text())) return refuse(LotsDir, kNoFolder);
  if (land && Blank(LandDir->Text())) return refuse(LandDir, kNoFolder);
  if (layer && Blank(LayerDir->Text())) return refuse(LayerDir, kNoFolder);
  // Required whichever parts are chosen, because it becomes the text of the set's node.
  if (Blank(BaseName->Text())) return refuse(BaseName, kNoName);
  // The names that become a set, a base or a catalogue of the tree: a
  // blank one would make an entry the configuration window refuses, and
  // the names of contour and extra parcel bases are fields of a comma list.
  if (land && Blank(LandBaseName->Text())) return refuse(LandBaseName, kNoName);
  if (land && LandBaseName->Text().find(',') != std::string::npos) return refuse(LandBaseName, kCommaInBaseName);
  // The parcel base's name is used only when a contour base is made as well: it then names the
  // extra base of the contour set. In the set itself the parcel base has the fixed caption of
  // TLotsData, so a lone parcel base needs no name check.
  if (lots && land && Blank(LotsBaseName->Text())) return refuse(LotsBaseName, kNoName);
  if (lots && land && LotsBaseName->Text().find(',') != std::string::npos)
    return refuse(LotsBaseName, kCommaInBaseName);
  if (layer && Blank(LayerBaseName->Text())) return refuse(LayerBaseName, kNoName);
  return true;
}

// Returns false, with tree and disk unchanged, when the window is cancelled or no part is chosen.
// Otherwise the result is true even if a file or folder could not be made, since those failures
// are reported where they happen.
bool RunCreator(TComponent* /*Owner*/, TTreeView& Tree, TTreeNode* Root, const TCreatorServices& Services) {
  std::string baseName, lotsName, lotsDir, landName, landDir, layerName, layerDir;
  bool lots = false, land = false, layer = false, copyLayers = false;
  TNumberFormat lotsLot{}, lotsPoint{}, landLot{}, landPoint{};
  {
    // The answers are copied out inside this block because the form is gone after it, and nothing
    // below may refer to its controls.
    auto form = MakeForm<TCreatorWnd>(Services.Bases != nullptr);
    if (form->ShowModal() != mrOk) return false;
    lots = form->LotsCreate->Checked();
    land = form->LandCreate->Checked();
    layer = form->LayerCreate->Checked();
    if (!lots && !land && !layer) return false;
    baseName = form->BaseName->Text();
    lotsName = form->LotsBaseName->Text();
    lotsDir = form->LotsDir->Text();
    landName = form->LandBaseName->Text();
    landDir = form->LandDir->Text();
    layerName = form->LayerBaseName->Text();
    layerDir = form->LayerDir->Text();
    copyLayers = form->LayerCopy->Checked();
    lotsLot = form->LotsLotFormat();
    lotsPoint = form->LotsPointFormat();
    landLot = form->LandLotFormat();
    landPoint = form->LandPointFormat();
  }

  // The tree first: the nodes stand whatever happens on disk.
  TTreeNode* set = AddDataNode(Tree, Root, baseName, std::make_unique<TBaseData>());
  Tree.SetSelected(set);
  if (lots) {
    auto data = std::make_unique<TLotsData>();
    data->Dir = lotsDir;
    AddDataNode(Tree, set, TLotsData::Caption, std::move(data));
  }
  if (land) {
    TTreeNode* group = AddDataNode(Tree, set, TLandsGroupData::Caption, std::make_unique<TLandsGroupData>());
    auto contour = std::make_unique<TExtraLotsData>();
    contour->Dir = landDir;
    AddDataNode(Tree, group, landName, std::move(contour));
  }
  if (layer) {
    TTreeNode* group = AddDataNode(Tree, set, TLayersGroupData::Caption, std::make_unique<TLayersGroupData>());
    auto catalogue = std::make_unique<TLayersData>();
    catalogue->Dir = layerDir;
    AddDataNode(Tree, group, layerName, std::move(catalogue));
  }
  if (land) {
    // The contour base is a set of its own too, with the parcel base as
    // its extra one.
    TTreeNode* contourSet = AddDataNode(Tree, Root, landName, std::make_unique<TBaseData>());
    auto main = std::make_unique<TLotsData>();
    main->Dir = landDir;
    AddDataNode(Tree, contourSet, TLotsData::Caption, std::move(main));
    // With the name "Gmina" and both bases chosen, the tree gets a second set "Gmina - kontury",
    // whose main base is the contour folder and whose extra base "Gmina" is the parcel folder. The
    // two sets thus refer to the same two folders with the roles exchanged.
    if (lots) {
      TTreeNode* group =
          AddDataNode(Tree, contourSet, TExtraLotsGroupData::Caption, std::make_unique<TExtraLotsGroupData>());
      auto extra = std::make_unique<TExtraLotsData>();
      extra->Dir = lotsDir;
      AddDataNode(Tree, group, lotsName, std::move(extra));
    }
  }

  if (lots) TBaseMaker(Services, lotsDir, false, lotsLot, lotsPoint).CreateBaseFiles();
  if (land) TBaseMaker(Services, landDir, true, landLot, landPoint).CreateBaseFiles();
  // The folder is made even when no templates are wanted, and copying is tried only once the
  // folder is there.
  if (layer && MakeFolder(layerDir) && copyLayers) CopyTemplateLayers(Services, layerDir);
  return true;
}
