/*
 * Loads the contour codes of an ini file into a table, lets the user edit them in a modal window
 * and writes them back. ReadLandCodeTable and WriteLandCodeTable move bytes through a TFileOpener,
 * while LandCodeTableFromIni and LandCodeTableToIni translate between an in-memory TIniFile and
 * the table. The window keeps its entries in entries_, and CodeList's lines carry raw pointers to
 * them, so the two must change together. Load has to run before the window is shown, because the
 * constructor leaves the lists empty. OK gathers Table() and writes it in the close query, after
 * which ModifyLandCodesCommand makes the group reread its codes.
 */
#include "parcels/maintenance/landcodewnd.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cadastre/group/landcodes.h"
#include "cadastre/group/lotsdb.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/database.h"
#include "controls/dialogbuttons.h"
#include "foundation/containers/objlist.h"
#include "foundation/storage/fileopener.h"
#include "foundation/text/textsplit.h"
#include "parcels/maintenance/maintcmds.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/inifile.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"

using namespace platform;

namespace landcodewnd {
namespace {

constexpr std::string_view kSettingsSection = "Ustawienia";
// Written here but read back through LandCodesFromIni, so the section and key must stay the ones
// that function looks up.
constexpr std::string_view kSlashKey = "Zastąp /";
constexpr std::string_view kCodesSection = "Kontury klasyfikacyjne";
constexpr unsigned kStop = MB_OK | MB_ICONERROR;

// The result is a view into Text, so a caller that keeps it longer must copy it. Text of blanks
// and tabs alone gives an empty view; " R " has begin 1 and last position 1, which gives the one
// character "R".
std::string_view Trimmed(std::string_view Text) {
  const std::size_t begin = Text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  return Text.substr(begin, Text.find_last_not_of(" \t") - begin + 1);
}

bool HasControlCharacter(std::string_view Text) {
  // Without the cast, bytes of Polish letters would be negative where char is signed and would
  // count as control characters.
  return std::any_of(Text.begin(), Text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// A code the file can hold as a key whose items the group cuts right.
bool StorableCode(std::string_view Code) {
  // front() needs a non-empty Code, so both callers test for empty first. In an ini file "=" would
  // end the key early, "[" would open a section and ";" would start a comment.
  return Code.find_first_of(",=") == std::string_view::npos && Code.front() != '[' && Code.front() != ';' &&
         !HasControlCharacter(Code);
}

// The empty class passes, since the file can hold it. So does "=", unlike in a code, because a
// class stands on the value side of the line.
bool StorableClass(std::string_view Class) {
  return Class.find(',') == std::string_view::npos && !HasControlCharacter(Class);
}

// The first character of Text as a code point (a blank for none).
char32_t FirstCharacter(std::string_view Text) {
  const std::size_t length = Utf8CharLength(Text, 0);
  if (length == 0) return U' ';
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(Text[k]); };
  if (length == 1) return byte(0);
  // The mask strips the length bits of the lead byte, and each following byte adds six bits. For
  // "ą", bytes C4 85, length is 2 and the mask 0x1F, so cp starts as 4 and ends as 0x105.
  char32_t cp = byte(0) & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (byte(k) & 0x3F);
  return cp;
}

// The bytes of the file at Path read through the opener (a marked name
// under the bound account, never under the program's own identity); a file
// that is not there reads as empty when Missing allows it. False when it
// cannot be read or is larger than a land-code file can be.
bool ReadThroughOpener(TFileOpener& Opener, const std::string& Path, bool MissingAllowed, std::string& Bytes) {
  Bytes.clear();
  platform::File file = Opener.FileOpen(Path, fmOpenRead | fmShareDenyNone);
  if (!file.IsOpen()) {
    // Taken straight after the failed open, before another call can replace the error code.
    const std::uint32_t code = platform::LastError();
    // Other errors, such as denied access, fail even when a missing file is allowed. Otherwise the
    // writer would take an unreadable file for an empty one and drop its other keys.
    return MissingAllowed && (code == platform::kErrorFileNotFound || code == platform::kErrorPathNotFound);
  }
  const std::int64_t size = file.Size();
  // Tested before reading, so an oversized file is never loaded into memory.
  if (size < 0 || size > kMaxLandCodesFileSize) return false;
  return ReadWholeFile(file, Bytes);
}

}  // namespace
}  // namespace landcodewnd

// --- The file ------------------------------------------------------------------------------

std::string JoinLandClasses(const std::vector<std::string>& Classes) {
  std::string value;
  for (std::size_t i = 0; i < Classes.size(); ++i) {
    // The index decides, not whether value is still empty: {"", "I"} must give ",I", and a test of
    // value would lose that leading comma.
    if (i > 0) value += ',';
    value += Classes[i];
  }
  // A value ending with a comma loses its last piece on reading: one more
  // comma keeps a last empty class (and the empty class alone is ",").
  if (!Classes.empty() && Classes.back().empty()) value += ',';
  return value;
}

std::vector<std::string> SplitLandClasses(const std::string& Value) {
  TStrList items;
  SplitText(Value, items, 0, true);
  std::vector<std::string> classes;
  for (std::int32_t i = 0; i < items.Count(); ++i) {
    const std::string& item = items.Get(i);
    if (std::find(classes.begin(), classes.end(), item) == classes.end()) classes.push_back(item);
  }
  return classes;
}

TLandCodeTable LandCodeTableFromIni(const platform::TIniFile& Ini) {
  TLandCodeTable table;
  // The replacement exactly as the group takes it.
  TLandCodes codes;
  LandCodesFromIni(Ini, codes);
  table.Subst = codes.SlashReplacement;
  for (const auto& [key, value] : Ini.ReadSectionKeyValues(landcodewnd::kCodesSection)) {
    // A key with nothing after "=" gets no entry, so it disappears from the file at the next save,
    // when the section is erased and rebuilt from the table.
    if (value.empty()) continue;
    table.Codes.push_back(TLandCodeEntry{key, SplitLandClasses(value)});
  }
  return table;
}

void LandCodeTableToIni(platform::TIniFile& Ini, const TLandCodeTable& Table) {
  using namespace landcodewnd;
  // The whole table is checked before the first write to Ini, which is why a throw leaves it
  // untouched.
  for (const TLandCodeEntry& entry : Table.Codes) {
    const std::string_view code = Trimmed(entry.Code);
    if (code.empty() || !StorableCode(code))
      throw EIniFileError("Nieprawidłowa nazwa klucza: \"" + entry.Code + "\"");
  }
  const std::string subst = Table.Subst == 0 ? std::string(" ") : CodePointToUtf8(Table.Subst);
  // The quotes mark where the value starts and ends, so that a replacement that is itself a blank
  // can be told from no value.
  Ini.WriteString(kSettingsSection, kSlashKey, "\"" + subst + "\"");
  // Writing keys one by one would leave deleted codes in place, so the section is emptied first.
  Ini.EraseSection(kCodesSection);
  for (const TLandCodeEntry& entry : Table.Codes)
    if (!entry.Classes.empty()) Ini.WriteString(kCodesSection, entry.Code, JoinLandClasses(entry.Classes));
}

bool ReadLandCodeTable(TFileOpener& Opener, const std::string& Path, TLandCodeTable& Table, std::string& Error) {
  // Reset before the read, so after a failure the caller holds a default table and not old codes.
  Table = TLandCodeTable();
  // The stripped name serves messages alone; the opener needs Path with its mark.
  const std::string shown = StripAccountMark(Path);
  std::string bytes;
  if (!landcodewnd::ReadThroughOpener(Opener, Path, false, bytes)) {
    Error = kLandCodeReadError + shown;
    return false;
  }
  Table = LandCodeTableFromIni(TIniFile(TIniFile::InMemory, bytes));
  return true;
}

bool WriteLandCodeTable(TFileOpener& Opener, const std::string& Path, const TLandCodeTable& Table,
                        std::string& Error) {
  const std::string shown = StripAccountMark(Path);
  try {
    // The keys of the file other than the codes are kept: the new content is
    // made from the old one.
    std::string bytes;
    // A missing file is allowed here, unlike in ReadLandCodeTable: the table is then written into
    // an empty ini image.
    if (!landcodewnd::ReadThroughOpener(Opener, Path, true, bytes)) {
      Error = "Nie można zapisać pliku " + shown;
      return false;
    }
    TIniFile ini(TIniFile::InMemory, bytes);
    LandCodeTableToIni(ini, Table);
    if (!Opener.ReplaceFile(Path, ini.Text(), "~ini")) {
      Error = "Błąd zapisu pliku " + shown + ": " + ErrorText(LastError());
      return false;
    }
  } catch (const EIniFileError& e) {
    // Reached when the table holds a code the format cannot take. The throw comes before
    // ReplaceFile, so the file on disk has not been touched.
    Error = e.what();
    return false;
  }
  return true;
}

// --- The window ----------------------------------------------------------------------------

TLandCodeWnd::TLandCodeWnd(std::string FileName, TFileOpener* Opener)
    : fileName_(std::move(FileName)), opener_(Opener) {
  SetCaption(kCaption);
  SetHelpContext(kHelpContext);
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetBorderIcons(biSystemMenu);
  SetPosition(TPosition::ScreenCenter);
  // Wide enough for the whole caption in the title bar.
  SetClientWidth(600);
  SetClientHeight(336);

  // The codes and the classes on panels of their own, so that Tab goes
  // down the codes' column first and then down the classes' column.
  auto column = [this](const char* Name, int Left) {
    TPanel* p = Create<TPanel>(this, Name);
    p->SetBevelOuter(TBevelCut::None);
    p->SetCaption("");
    p->SetBounds(Left, 0, 300, 258);
    return p;
  };
  auto label = [this](TWinControl* Parent, const char* Name, const char* Caption, int Left, int Top, int Width) {
    TLabel* l = Create<TLabel>(Parent, Name);
    l->SetBounds(Left, Top, Width, 16);
    l->SetCaption(Caption);
    return l;
  };
  auto button = [this](TWinControl* Parent, const char* Name, const char* Caption, int Left,
                       void (TLandCodeWnd::*Click)()) {
    TButton* b = Create<TButton>(Parent, Name);
    b->SetBounds(Left, 228, 138, 25);
    b->SetCaption(Caption);
    // Click is captured by value because the handler runs long after the constructor and its
    // helpers have returned.
    b->OnClick = [this, Click](TComponent&) { (this->*Click)(); };
    return b;
  };

  CodePanel = column("CodePanel", 0);
  CodeListLabel = label(CodePanel, "CodeListLabel", "&Oznaczenia konturów:", 8, 8, 284);
  CodeList = Create<TListBox>(CodePanel, "CodeList");
  CodeList->SetBounds(8, 26, 284, 168);
  // Sorting means a line's index says nothing about the entry's place in entries_. Entries are
  // therefore found through the line's object pointer, and AddCodeClick uses the index that Add
  // returns.
  CodeList->SetSorted(true);
  CodeList->OnClick = [this](TComponent&) { ShowClasses(); };
  CodeListLabel->SetFocusControl(CodeList);
  Code = Create<TEdit>(CodePanel, "Code");
  Code->SetBounds(8, 200, 284, 21);
  AddCode = button(CodePanel, "AddCode", "&Dodaj", 8, &TLandCodeWnd::AddCodeClick);
  DelCode = button(CodePanel, "DelCode", "&Usuń", 154, &TLandCodeWnd::DelCodeClick);

  ClassPanel = column("ClassPanel", 300);
  ClassListLabel = label(ClassPanel, "ClassListLabel", "&Klasy konturów:", 8, 8, 284);
  ClassList = Create<TListBox>(ClassPanel, "ClassList");
  ClassList->SetBounds(8, 26, 284, 168);
  ClassListLabel->SetFocusControl(ClassList);
  ClassName = Create<TEdit>(ClassPanel, "ClassName");
  ClassName->SetBounds(8, 200, 284, 21);
  AddClass = button(ClassPanel, "AddClass", "Dod&aj", 8, &TLandCodeWnd::AddClassClick);
  DelClass = button(ClassPanel, "DelClass", "U&suń", 154, &TLandCodeWnd::DelClassClick);

  SubstLabel = label(this, "SubstLabel", "&Znak zastępujący '/' podczas wyświetlania oznaczeń konturów:", 8, 268, 530);
  Subst = Create<TEdit>(this, "Subst");
  Subst->SetBounds(552, 264, 40, 21);
  Subst->SetMaxLength(1);
  SubstLabel->SetFocusControl(Subst);

  OkBtn = MakeOkButton(*this, 318, 302);
  CancelBtn = MakeCancelButton(*this, 411, 302);
  HelpBtn = MakeHelpButton(*this, 504, 302);

  OnCloseQuery = [this](TComponent&, bool& CanClose) {
    // Any other result leaves CanClose as it came, so cancelling closes without writing.
    if (ModalResult() == mrOk) CanClose = WriteFile();
  };
  SetActiveControl(CodeList);
}

TLandCodeWnd::~TLandCodeWnd() = default;

bool TLandCodeWnd::Load(std::string& Error) {
  TLandCodeTable table;
  // Reads into a local table, so a failed load leaves the lists as they were. With no opener
  // given, the shared FileOpener() is used; a given one must live as long as the window, since
  // WriteFile uses it again.
  if (!ReadLandCodeTable(opener_ != nullptr ? *opener_ : FileOpener(), fileName_, table, Error)) return false;
  // The lines go before the entries they point at, so no line is left with a dangling pointer.
  CodeList->Items().Clear();
  entries_.clear();
  for (TLandCodeEntry& entry : table.Codes) {
    // A code met twice in other letter case is the group's once, too.
    if (CodeList->Items().IndexOf(entry.Code) >= 0) continue;
    // Each entry has its own heap block, so its address stays valid when entries_ grows. After the
    // move entry.Code can no longer be used, hence entries_.back() below.
    entries_.push_back(std::make_unique<TLandCodeEntry>(std::move(entry)));
    CodeList->Items().Add(entries_.back()->Code, entries_.back().get());
  }
  Subst->SetText(CodePointToUtf8(table.Subst));
  ShowClasses();
  return true;
}

TLandCodeTable TLandCodeWnd::Table() const {
  TLandCodeTable table;
  const std::string subst = Subst->Text();
  table.Subst = subst.empty() ? U' ' : landcodewnd::FirstCharacter(subst);
  // Walks the list and not entries_, so the codes are copied, and later saved, in sorted order.
  for (int i = 0; i < CodeList->Items().Count(); ++i) table.Codes.push_back(EntryAt(i));
  return table;
}

// Index must be an existing line. The cast holds because Load and AddCodeClick give every line a
// pointer to its entry. The reference is mutable although the method is const, and the class
// handlers edit through it.
TLandCodeEntry& TLandCodeWnd::EntryAt(int Index) const {
  return *static_cast<TLandCodeEntry*>(CodeList->Items().Objects(Index));
}

void TLandCodeWnd::ShowClasses() {
  TStrings& lines = ClassList->Items();
  lines.Clear();
  const int selected = CodeList->ItemIndex();
  if (selected < 0) return;
  // Lines follow the order of the vector, and ClassList is not sorted, so a line number is also an
  // index into Classes; DelClassClick depends on this.
  for (const std::string& c : EntryAt(selected).Classes) lines.Add(c);
}

void TLandCodeWnd::AddCodeClick() {
  const std::string code(landcodewnd::Trimmed(Code->Text()));
  // An empty or already listed code is ignored without a message. The empty test must precede
  // StorableCode, which reads the first character.
  if (code.empty() || CodeList->Items().IndexOf(code) >= 0) return;
  if (!landcodewnd::StorableCode(code)) {
    MessageBox(kLandCodeBadCode, "", landcodewnd::kStop);
    Code->SetFocus();
    return;
  }
  // A new code starts with the empty class. Without it LandCodeTableToIni would skip the code;
  // with it, "Ls" is written as "Ls=,".
  entries_.push_back(std::make_unique<TLandCodeEntry>(TLandCodeEntry{code, {""}}));
  const int index = CodeList->Items().Add(code, entries_.back().get());
  CodeList->SetItemIndex(index);
  ShowClasses();
}

void TLandCodeWnd::DelCodeClick() {
  const int selected = CodeList->ItemIndex();
  if (selected < 0) return;
  // Fetched while the line still exists, since the line holds the only link from the list to the
  // entry.
  TLandCodeEntry* entry = &EntryAt(selected);
  CodeList->Items().Delete(selected);
  // Matches by address because entries_ is in order of adding while the list is sorted. It runs
  // after the line is deleted, so no line points at freed memory.
  std::erase_if(entries_, [entry](const std::unique_ptr<TLandCodeEntry>& e) { return e.get() == entry; });
  CodeList->SetItemIndex(-1);
  ShowClasses();
}

void TLandCodeWnd::AddClassClick() {
  const int selected = CodeList->ItemIndex();
  if (selected < 0) return;
  const std::string name(landcodewnd::Trimmed(ClassName->Text()));
  // An empty edit passes this test and adds the empty class, unlike an empty code, which is
  // ignored.
  if (!landcodewnd::StorableClass(name)) {
    MessageBox(kLandCodeBadClass, "", landcodewnd::kStop);
    ClassName->SetFocus();
    return;
  }
  std::vector<std::string>& classes = EntryAt(selected).Classes;
  if (std::find(classes.begin(), classes.end(), name) != classes.end()) return;
  // Appended to the entry and to the list alike, which keeps line numbers and vector indexes
  // equal.
  classes.push_back(name);
  ClassList->Items().Add(name);
}

void TLandCodeWnd::DelClassClick() {
  const int selected = CodeList->ItemIndex();
  const int line = ClassList->ItemIndex();
  if (selected < 0 || line < 0) return;
  std::vector<std::string>& classes = EntryAt(selected).Classes;
  if (line >= static_cast<int>(classes.size())) return;
  // Removing the last class leaves the code in the window, but a code without classes is left out
  // when the file is written.
  classes.erase(classes.begin() + line);
  ClassList->Items().Delete(line);
}

bool TLandCodeWnd::WriteFile() {
  std::string error;
  if (WriteLandCodeTable(opener_ != nullptr ? *opener_ : FileOpener(), fileName_, Table(), error)) return true;
  MessageBox(error, "", landcodewnd::kStop);
  return false;
}

// --- The command ---------------------------------------------------------------------------

void ModifyLandCodesCommand(TNTvView&, TLotsDB& Group) {
  // Only a main base that checks its contour numbers against the file.
  if (Group.Kind() != kLotsMainWithCodes) return;
  const std::string path = Group.Base().Directory + kLandCodesFile;
  // Without the file the command ends silently; it does not create one.
  if (!FileOpener().FileExists(path)) return;
  auto window = MakeForm<TLandCodeWnd>(path);
  std::string error;
  if (!window->Load(error)) {
    MessageBox(error, "", landcodewnd::kStop);
    return;
  }
  // mrOk gets here only after WriteFile has succeeded, because a failed write keeps the window
  // open.
  if (window->ShowModal() != mrOk) return;
  window.reset();
  // The group still holds the codes it read earlier, so it must reread the file to check against
  // the edited ones.
  Group.ReadLandCodes();
}
