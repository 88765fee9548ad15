/*
 * Edits two named menu lists and one users file name through a settings file. Each menu page holds
 * its names in a combo box and its file names in a parallel vector, while a single edit shows the
 * file of the entry at Index. MenuListChange moves text between that edit and the vector, and
 * adding, removing, loading and committing all go through it. The savers read the vector, not the
 * edit, so CommitEdits has to run before them. One change flag and one settings path serve both
 * menu pages.
 */
#include "shell/config/configmenus.h"

#include <exception>
#include <memory>

#include "controls/smallwnd.h"
#include "foundation/settings/profile.h"
#include "foundation/users/users.h"
#include "layerui/menueditor.h"
#include "platform/files/inifile.h"
#include "shell/config/configdialog.h"
#include "shell/frame/mainform.h"

using namespace platform;

namespace {

constexpr char kUsersSection[] = "Różności";
constexpr char kUsersKey[] = "Użytkownicy";
constexpr char kMenuRenamePrompt[] = "Podaj nową nazwę";

}  // namespace

// Names and Files grow by one entry together for each non-empty value, so equal indexes stay
// paired if the vectors came in with equal lengths.
void ReadNamedFileList(const std::string& IniFile, const std::string& Section, std::vector<std::string>& Names,
                       std::vector<std::string>& Files) {
  const TIniFile ini(IniFile);
  for (const std::string& key : ini.ReadSection(Section)) {
    const std::string value = ini.ReadString(Section, key, "");
    if (value.empty()) continue;
    const std::size_t comma = value.find(',');
    // Without a comma the whole value is the name, because substr takes npos as "to the end".
    Names.push_back(value.substr(0, comma));
    if (comma == std::string::npos) {
      // An empty file is still appended, otherwise the files of later menus would shift to the
      // wrong names.
      Files.emplace_back();
      continue;
    }
    // For "Mapa,menu.txt,x" comma is 4 and next is 13, so 13 - 4 - 1 = 8 characters from position
    // 5 give "menu.txt". The "x" is lost at the next write.
    const std::size_t next = value.find(',', comma + 1);
    Files.push_back(value.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1));
  }
}

bool WriteNamedFileList(const std::string& IniFile, const std::string& Section,
                        const std::vector<std::string>& Names, const std::vector<std::string>& Files,
                        std::string& Error) {
  TIniFile ini(IniFile);
  try {
    // The section is rebuilt in the object's image of the file and the file
    // replaced once: a failure leaves the file, old section and all, as it
    // was.
    ini.EraseSection(Section);
    for (std::size_t i = 0; i < Names.size(); ++i) {
      // A Files vector shorter than Names gives the remaining names an empty file instead of
      // reading past its end.
      const std::string file = i < Files.size() ? Files[i] : std::string();
      // Keys are numbered from 1 in list order, so the names the keys had before are not kept. A
      // name must hold no comma, since the reader splits at the first one.
      ini.WriteString(Section, std::to_string(i + 1), Names[i] + "," + file);
    }
    ini.UpdateFile();
  } catch (const std::exception& e) {
    Error = e.what();
    return false;
  }
  return true;
}

TConfigMenuPages::TConfigMenuPages(TConfigPageKit& Kit, TConfigDialogI& Dialog) : kit_(Kit), dialog_(Dialog) {
  VMenu = kit_.Page("VMenu");
  AMenu = kit_.Page("AMenu");
  Users = kit_.Page("Users");
  // One dialog serves the change buttons of all three pages; the loaders attach it to them.
  OpenDialog = kit_.Owner().Create<TOpenDialog>(nullptr, "MenuOpenDialog");
  OpenDialog->SetFilter("Wszystkie pliki (*.*)|*.*");

  V.Section = kVisibilityMenus;
  V.NewName = "Nowe menu widoczności";
  V.RenameCaption = "Zmiana nazwy menu widoczności";
  A.Section = kActivityMenus;
  A.NewName = "Nowe menu aktywności";
  A.RenameCaption = "Zmiana nazwy menu aktywności";
  // The tags 0 and 1 are what MenuEditMenuBtnClick uses to tell the two pages apart, so they must
  // agree with its test.
  BuildMenuPage(*VMenu, V, "VMenu", 0);
  BuildMenuPage(*AMenu, A, "AMenu", 1);

  UsersFile = kit_.Edit(*Users, "UsersFile", 8, 26, 300);
  // Wider than the kit's estimate, which cuts this caption short.
  kit_.Label(*Users, "UsersFileL", "&Nazwa pliku z użytkownikami:", 8, 8, UsersFile)->SetWidth(300);
  UsersChangeFileBtn = kit_.Owner().Create<TOpenEditButton>(Users, "UsersChangeFileBtn");
  UsersChangeFileBtn->SetNoEdit(true);
  UsersChangeFileBtn->SetBounds(314, 24, 75, 25);
  UsersChangeFileBtn->ChangeBtn->SetCaption("&Zmień");
}

void TConfigMenuPages::BuildMenuPage(TPanel& Page, TMenuPage& P, const std::string& Prefix, int Tag) {
  TComponent& owner = kit_.Owner();
  P.List = owner.Create<TComboBox>(&Page, Prefix + "List");
  P.List->SetStyle(TComboBoxStyle::DropDownList);
  P.List->SetBounds(8, 26, 300, 21);
  kit_.Label(Page, Prefix + "ListL", "&Nazwa menu:", 8, 8, P.List);
  P.AddBtn = owner.Create<TButton>(&Page, Prefix + "AddBtn");
  P.AddBtn->SetCaption("&Dodaj");
  P.AddBtn->SetBounds(8, 56, 75, 25);
  P.RemoveBtn = owner.Create<TButton>(&Page, Prefix + "RemoveBtn");
  P.RemoveBtn->SetCaption("&Usuń");
  P.RemoveBtn->SetBounds(90, 56, 75, 25);
  P.ChangeBtn = owner.Create<TButton>(&Page, Prefix + "ChangeBtn");
  P.ChangeBtn->SetCaption("Z&mień");
  P.ChangeBtn->SetBounds(172, 56, 75, 25);

  P.File = kit_.Edit(Page, Prefix + "File", 8, 114, 230);
  kit_.Label(Page, Prefix + "FileL", "&Plik z menu:", 8, 96, P.File);
  P.ChangeFileBtn = owner.Create<TOpenEditButton>(&Page, Prefix + "ChangeFileBtn");
  P.ChangeFileBtn->SetNoEdit(true);
  P.ChangeFileBtn->SetBounds(244, 112, 70, 25);
  P.ChangeFileBtn->ChangeBtn->SetCaption("Zm&ień");
  P.EditFileBtn = owner.Create<TButton>(&Page, Prefix + "EditFileBtn");
  P.EditFileBtn->SetCaption("&Edytuj plik");
  P.EditFileBtn->SetBounds(318, 112, 75, 25);
  P.EditMenuBtn = owner.Create<TButton>(&Page, Prefix + "EditMenuBtn");
  P.EditMenuBtn->SetCaption("Edy&tuj menu");
  P.EditMenuBtn->SetBounds(8, 150, 100, 25);
  P.EditMenuBtn->SetTag(Tag);

  // The handlers keep a reference to P and the this pointer, so P must be a member such as V or A,
  // and this object must stay at its address while the controls can fire.
  P.List->OnChange = [this, &P](TComponent&) { MenuListChange(P); };
  P.AddBtn->OnClick = [this, &P](TComponent&) { MenuAddBtnClick(P); };
  P.RemoveBtn->OnClick = [this, &P](TComponent&) { MenuRemoveBtnClick(P); };
  P.ChangeBtn->OnClick = [this, &P](TComponent&) { MenuChangeBtnClick(P); };
  P.EditFileBtn->OnClick = [this, &P](TComponent&) { MenuEditFileBtnClick(P); };
  P.EditMenuBtn->OnClick = [this](TComponent& Sender) { MenuEditMenuBtnClick(Sender); };
  // Every change of the file's name, typed or shown for another menu.
  P.File->OnChange = [this](TComponent&) { menusChanged_ = true; };
}

std::string TConfigMenuPages::IniPath() {
  // The profile's path is kept after the first use, so later loads and saves go to the same file.
  // A path put into IniFile beforehand takes precedence.
  if (IniFile.empty()) IniFile = ChooseProfile().IniFile;
  return IniFile;
}

void TConfigMenuPages::ShowWriteError(const std::string& Reason) {
  MessageBox("Błąd podczas zapisu konfiguracji\n" + Reason, "", MB_OK | MB_ICONERROR);
}

// Stores the edit's text under the old Index, then moves Index to the selected entry and shows its
// file. With Index 0 and entry 2 selected, Files[0] takes the text and the edit then shows
// Files[2]. An Index of -1 skips the storing.
void TConfigMenuPages::MenuListChange(TMenuPage& P) {
  if (P.Index >= 0 && P.Index < static_cast<int>(P.Files.size())) P.Files[P.Index] = P.File->Text();
  const int selected = P.List->ItemIndex();
  // Another menu chosen counts as a change even when its file reads the same.
  if (selected != P.Index) menusChanged_ = true;
  P.Index = selected;
  if (selected >= 0 && selected < static_cast<int>(P.Files.size())) P.File->SetText(P.Files[selected]);
}

void TConfigMenuPages::MenuAddBtnClick(TMenuPage& P) {
  P.List->Items().Add(P.NewName);
  // The empty file must exist before MenuListChange runs, so that the new last entry has a slot to
  // show. That call also saves the text of the menu shown until now.
  P.Files.emplace_back();
  P.List->SetItemIndex(P.List->Items().Count() - 1);
  MenuListChange(P);
  menusChanged_ = true;
}

void TConfigMenuPages::MenuRemoveBtnClick(TMenuPage& P) {
  const int selected = P.List->ItemIndex();
  if (selected < 0) return;
  P.List->Items().Delete(selected);
  if (selected < static_cast<int>(P.Files.size())) P.Files.erase(P.Files.begin() + selected);
  // The entry before the removed one is selected: removing 2 selects 1, removing 0 selects the new
  // 0, and an emptied list selects -1.
  P.List->SetItemIndex(P.List->Items().Count() == 0 ? -1 : std::max(selected - 1, 0));
  // Nothing may be written into the slot that is gone.
  P.Index = -1;
  MenuListChange(P);
  menusChanged_ = true;
}

void TConfigMenuPages::MenuChangeBtnClick(TMenuPage& P) {
  const int selected = P.List->ItemIndex();
  if (selected < 0) return;
  std::string name = P.List->Items()[selected];
  for (;;) {
    // Cancelling leaves the list untouched. After a refused name the prompt opens again with the
    // text just entered, because name is passed back in.
    if (!TInputWnd::ExecuteOk(P.RenameCaption, kMenuRenamePrompt, name)) return;
    // The list is stored as "name,file": a comma would split the name.
    if (name.find(',') == std::string::npos) break;
    MessageBox("Nazwa menu nie może zawierać przecinka.", "Błąd", MB_OK | MB_ICONERROR);
  }
  // The entry keeps its position, so Files needs no change.
  P.List->Items().SetString(selected, name);
  P.List->SetItemIndex(selected);
  menusChanged_ = true;
}

void TConfigMenuPages::MenuEditFileBtnClick(TMenuPage& P) {
  const std::string file = P.File->Text();
  if (file.empty()) return;
  auto editor = TkbeditForm::EditFile(file, true, 0);
  // OK marks the menus changed even though the list itself is the same, so MenusChanged also
  // reports edited file contents.
  if (editor->ShowModal() == mrOk) menusChanged_ = true;
}

void TConfigMenuPages::MenuEditMenuBtnClick(TComponent& Sender) {
  TMenuPage& P = Sender.Tag() == 0 ? V : A;
  // The path is read from the edit, so a name typed but not yet stored in Files is the one opened.
  const std::string file = P.File->Text();
  if (file.empty()) {
    MessageBox("Nie podano pliku z menu.", "", MB_OK | MB_ICONERROR);
    return;
  }
  const int selected = P.List->ItemIndex();
  const std::string caption = selected >= 0 ? P.List->Items()[selected] : std::string();
  std::unique_ptr<TAVMenuEditor> editor;
  try {
    // Only the construction is guarded by the try; the modal run below is outside it.
    editor = MakeForm<TAVMenuEditor>(&kit_.Owner(), file, caption, Sender.Tag() == 0);
  } catch (const std::exception& error) {
    MessageBox(error.what(), "", MB_OK | MB_ICONERROR);
    return;
  }
  if (editor->ShowModal() == mrOk) menusChanged_ = true;
}

void TConfigMenuPages::LoadMenu(TMenuPage& P) {
  std::vector<std::string> names;
  P.Files.clear();
  ReadNamedFileList(IniPath(), P.Section, names, P.Files);
  P.List->Items().Clear();
  for (const std::string& name : names) P.List->Items().Add(name);
  P.List->SetItemIndex(names.empty() ? -1 : 0);
  // The edit still shows text from before the load; with Index at -1, MenuListChange doesn't store
  // it over the first file just read.
  P.Index = -1;
  P.ChangeFileBtn->SetEditLine(P.File);
  P.ChangeFileBtn->SetOpenDialog(OpenDialog);
  MenuListChange(P);
  // Must come last, because MenuListChange raises the flag when it moves Index from -1 to 0.
  menusChanged_ = false;
}

// A change on either page makes both savers write, as the flag is shared. It stays set here, so
// the second saver still sees it, and it falls at ClearMenusChanged or the next load. A failed
// write is shown to the user and not returned to the caller.
void TConfigMenuPages::SaveMenu(TMenuPage& P) {
  if (!menusChanged_) return;
  std::vector<std::string> names;
  for (int i = 0; i < P.List->Items().Count(); ++i) names.push_back(P.List->Items()[i]);
  std::string error;
  if (!WriteNamedFileList(IniPath(), P.Section, names, P.Files, error)) ShowWriteError(error);
}

void TConfigMenuPages::LoadVMenu(const TConfig&) { LoadMenu(V); }
void TConfigMenuPages::SaveVMenu(TConfig&) { SaveMenu(V); }
void TConfigMenuPages::LoadAMenu(const TConfig&) { LoadMenu(A); }
void TConfigMenuPages::SaveAMenu(TConfig&) { SaveMenu(A); }

void TConfigMenuPages::LoadUsers(const TConfig&) {
  const std::string ini = IniPath();
  // SaveUsers relies on this answer, so the page has to be loaded before it is saved.
  usersFixed_ = FindUsersFile(ini).FromSwitchFile;
  UsersFile->SetText(TIniFile(ini).ReadString(kUsersSection, kUsersKey, ""));
  UsersChangeFileBtn->SetEditLine(UsersFile);
  UsersChangeFileBtn->SetOpenDialog(OpenDialog);
}

void TConfigMenuPages::SaveUsers(TConfig&) {
  if (usersFixed_) return;
  try {
    TIniFile ini(IniPath());
    ini.WriteString(kUsersSection, kUsersKey, UsersFile->Text());
    ini.UpdateFile();
  } catch (const std::exception& e) {
    ShowWriteError(e.what());
  }
}

// The selection normally equals Index here, so each call stores the edit's text in its own slot
// and shows it again. A page with no menu chosen stores nothing.
void TConfigMenuPages::CommitEdits() {
  MenuListChange(V);
  MenuListChange(A);
}
