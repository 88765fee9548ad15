/*
 * Runs a modal window that edits one text file, and a panel with two buttons that picks a file or
 * folder name and opens that window on it. EditFile builds the window and loads the file, and a
 * successful Save sets the modal result that EditClick waits for before it fires AfterEdit. File
 * work goes through the opener, with text held as UTF-8 in the window and as code page 1250 on
 * disk. Two flags steer saving and closing: loaded_ makes Save ask before it replaces an unread
 * file, and saved_ silences the close question. The window bounds are shared by all editors
 * through one static value.
 */
#include "controls/edits/kbedit.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include "foundation/storage/fileopener.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/files/textfile.h"
#include "platform/gui/app/help.h"
#include "platform/gui/app/keys.h"
#include "platform/paint/gdiprint.h"

using namespace platform;

namespace {

constexpr char kCloseQuestion[] = "Plik nie został zapisany. Kontynuować wyjście ?";
// Larger files are not taken into the text area: a settings file, a report
// or a menu file is far smaller, and anything this big is no text to edit.
constexpr std::int64_t kMaxFileSize = 64ll * 1024 * 1024;

// Length of a UTF-8 text in the text area's characters (UTF-16 units: a
// character beyond the basic plane counts twice).
int TextLength(std::string_view Text) {
  // Continuation bytes (10xxxxxx) are skipped and a lead byte of F0 or more counts twice: "Zmień"
  // has six bytes and gives 5, one four-byte character gives 2. Selections in the text area need
  // this length, not the byte count.
  int n = 0;
  for (unsigned char c : Text) {
    if ((c & 0xC0) != 0x80) ++n;
    if (c >= 0xF0) ++n;
  }
  return n;
}

// Created at the first call with the defaults of TBounds; OnClose writes it and EditFile reads it.
TkbeditForm::TBounds& Bounds() {
  static TkbeditForm::TBounds bounds;
  return bounds;
}

// Runs Op, the file work of one name through the opener; a failure to take
// the bound account of a marked name is a failure of Op, with Error saying
// why.
template <class Op>
bool ThroughOpener(std::string& Error, Op op) {
  // Only a failed logon becomes an error text here; other exceptions pass through to the caller.
  try {
    return op(FileOpener());
  } catch (const ELogonUserFailed& e) {
    Error = e.what();
    return false;
  }
}

// Reads the lines of a text file (code page 1250). A file that is not there
// reads as no lines and Missing; false with Error when it exists but cannot
// be read. A marked name is read under the bound account and never under the
// program's own identity.
bool ReadLines(const std::string& Name, std::vector<std::string>& Lines, bool& Missing, std::string& Error) {
  return ThroughOpener(Error, [&](TFileOpener& opener) {
    // Sharing is denied to nobody, so a file that another program holds open can still be read if
    // that program allows it.
    File file = opener.FileOpen(Name, fmOpenRead | fmShareDenyNone);
    if (!file.IsOpen()) {
      // The code is taken at once, before another call can replace it.
      const std::uint32_t code = LastError();
      // A missing folder counts like a missing file: Load then sees success with no lines, and
      // Save will not ask about an unread file.
      if (code == kErrorFileNotFound || code == kErrorPathNotFound) {
        Missing = true;
        return true;
      }
      Error = ErrorText(code);
      return false;
    }
    const std::int64_t size = file.Size();
    if (size < 0) {
      Error = ErrorText(LastError());
      return false;
    }
    // Checked before reading, so an oversized file never gets into memory.
    if (size > kMaxFileSize) {
      Error = "Plik jest za duży do edycji (" + std::to_string(size) + " bajtów)";
      return false;
    }
    std::string bytes;
    if (!ReadWholeFile(file, bytes)) {
      Error = ErrorText(LastError());
      return false;
    }
    for (std::string_view line : SplitLines(bytes)) Lines.push_back(Cp1250ToUtf8(line));
    return true;
  });
}

// Replaces the file's content by the lines, each ended with CR LF: the new
// text goes to a new file beside it, renamed over it only when complete. A
// read-only file stays unwritten. False with Error on failure; the file is
// then as it was.
bool WriteLines(const std::string& Name, const std::vector<std::string>& Lines, std::string& Error) {
  std::string bytes;
  for (const std::string& line : Lines) {
    bytes += Utf8ToCp1250(line);
    bytes += "\r\n";
  }
  // The bytes are complete before the opener is asked for, so a conversion that throws leaves the
  // file untouched.
  return ThroughOpener(Error, [&](TFileOpener& opener) {
    // A link stays a link (the file it points to is replaced) and a
    // read-only file stays unwritten.
    if (opener.ReplaceFile(Name, bytes, "kbe")) return true;
    Error = ErrorText(LastError());
    return false;
  });
}

// The hint doubles as the caption, and ArrangeTools derives the button's width from that caption.
TSpeedButton* ToolButton(TForm& Form, TPanel& Panel, const std::string& Name, const std::string& Hint) {
  TSpeedButton* button = Form.Create<TSpeedButton>(&Panel, Name);
  button->SetFlat(true);
  button->SetCaption(Hint);
  button->SetHint(Hint);
  button->SetShowHint(true);
  return button;
}

}  // namespace

TkbeditForm::TkbeditForm() {
  SetBorderStyle(TFormBorderStyle::Sizeable);
  // The form gets the keys before the focused text area does, which the shortcuts in KeyDown
  // depend on.
  SetKeyPreview(true);
  ToolPanel = Create<TPanel>(this, "ToolPanel");
  ToolPanel->SetAlign(TAlign::Top);
  ToolPanel->SetHeight(27);
  ToolPanel->SetBevelOuter(TBevelCut::None);
  SaveBtn = ToolButton(*this, *ToolPanel, "SaveBtn", "Zachowaj");
  CancelBtn = ToolButton(*this, *ToolPanel, "CancelBtn", "Anuluj");
  CutBtn = ToolButton(*this, *ToolPanel, "CutBtn", "Wytnij");
  CopyBtn = ToolButton(*this, *ToolPanel, "CopyBtn", "Kopiuj");
  PasteBtn = ToolButton(*this, *ToolPanel, "PasteBtn", "Wklej");
  PrintBtn = ToolButton(*this, *ToolPanel, "PrintBtn", "Drukuj");
  FindBtn = ToolButton(*this, *ToolPanel, "FindBtn", "Szukaj tekstu");
  ReplaceBtn = ToolButton(*this, *ToolPanel, "ReplaceBtn", "Szukaj i zamień tekst");
  HelpBtn = ToolButton(*this, *ToolPanel, "HelpBtn", "Pomoc");
  FontSize = Create<TSpinEdit>(ToolPanel, "FontSize");
  FontSize->SetRange(6, 14);
  FontSize->SetIncrement(2);
  FontSize->SetPosition(8);
  FontSize->SetReadOnly(true);
  FontSize->SetHint("Rozmiar czcionki");
  FontSize->SetShowHint(true);
  // Places the tools once with all buttons visible; EditFile calls it again after it has decided
  // about the help button.
  ArrangeTools();

  Edit1 = Create<TPlainTextEdit>(this, "Edit1");
  Edit1->SetAlign(TAlign::Client);
  Edit1->SetFontSize(8);
  FindDialog1 = Create<TFindDialog>(nullptr, "FindDialog1");
  ReplaceDialog1 = Create<TReplaceDialog>(nullptr, "ReplaceDialog1");

  SaveBtn->OnClick = [this](TComponent&) { Save(); };
  CancelBtn->OnClick = [this](TComponent&) { Cancel(); };
  CutBtn->OnClick = [this](TComponent&) { Edit1->CutToClipboard(); };
  CopyBtn->OnClick = [this](TComponent&) { Edit1->CopyToClipboard(); };
  PasteBtn->OnClick = [this](TComponent&) { Edit1->PasteFromClipboard(); };
  PrintBtn->OnClick = [this](TComponent&) { Print(); };
  FindBtn->OnClick = [this](TComponent&) { ShowFind(); };
  ReplaceBtn->OnClick = [this](TComponent&) { ShowReplace(); };
  HelpBtn->OnClick = [this](TComponent&) { ShowHelpTopic(); };
  FontSize->OnChange = [this](TComponent&) { Edit1->SetFontSize(FontSize->Position()); };
  FindDialog1->OnFind = [this](TComponent&) { FindNext(*FindDialog1); };
  ReplaceDialog1->OnFind = [this](TComponent&) { FindNext(*ReplaceDialog1); };
  ReplaceDialog1->OnReplace = [this](TComponent&) { Replace(*ReplaceDialog1); };

  OnCloseQuery = [this](TComponent&, bool& canClose) {
    // Returning early leaves canClose as the caller set it. After a successful Save the question
    // is not asked again, since nothing sets saved_ back.
    if (saved_ || !Edit1->Modified()) return;
    canClose = MessageBox(kCloseQuestion, "Potwierdzenie", MB_YESNO | MB_ICONQUESTION) == IDYES;
  };
  // The search dialogs are windows of their own and must not outlast the editor on screen. The
  // bounds are kept here for the next editor.
  OnClose = [this](TComponent&, TCloseAction&) {
    FindDialog1->CloseDialog();
    ReplaceDialog1->CloseDialog();
    SetSharedBounds(TBounds{Left(), Top(), Width(), Height()});
  };
}

// Lays the visible buttons out from left to right and puts the font size after the last.
// "Zachowaj" has 8 characters, so it is 10 + 5 * 8 = 50 wide at x = 2, and the next button starts
// at 53. Hidden buttons leave no gap, so call this again after changing a button's visibility or
// caption.
void TkbeditForm::ArrangeTools() {
  int x = 2;
  for (TSpeedButton* button : {SaveBtn, CancelBtn, CutBtn, CopyBtn, PasteBtn, PrintBtn, FindBtn, ReplaceBtn, HelpBtn}) {
    if (!button->Visible()) continue;
    // About five pixels a character of the dialog font, with a margin.
    const int width = 10 + 5 * TextLength(button->Caption());
    button->SetBounds(x, 2, width, 23);
    x += width + 1;
  }
  FontSize->SetBounds(x + 4, 3, 44, 21);
}

TkbeditForm::TBounds TkbeditForm::SharedBounds() { return Bounds(); }
void TkbeditForm::SetSharedBounds(const TBounds& B) { Bounds() = B; }

// Everything the window needs is set before Load, which may show an error message before the
// caller shows the window.
std::unique_ptr<TkbeditForm> TkbeditForm::EditFile(const std::string& FileName, bool Monospaced, int HelpContext) {
  auto form = MakeForm<TkbeditForm>();
  // The name keeps its account mark, because the opener needs it for reading and saving; only the
  // caption is shown without it.
  form->fileName_ = FileName;
  form->SetCaption(ExtractFileName(HasAccountMark(FileName) ? StripAccountMark(FileName) : FileName));
  const TBounds b = Bounds();
  form->SetBounds(b.Left, b.Top, b.Width, b.Height);
  form->SetHelpContext(HelpContext);
  // Context 0 means no help topic: the button goes away, and KeyDown then leaves F1 alone.
  form->HelpBtn->SetVisible(HelpContext != 0);
  form->ArrangeTools();
  // Text is kept as Unicode, so the Central European characters need no
  // character set of their own.
  if (Monospaced) form->Edit1->SetFontName("Courier New");
  form->Edit1->SetFontSize(form->FontSize->Position());
  form->Load();
  form->SetActiveControl(form->Edit1);
  return form;
}

// Fills the text area from fileName_. After a failed read the window still opens, empty and with
// loaded_ false, which is what makes Save ask first.
void TkbeditForm::Load() {
  std::vector<std::string> lines;
  bool missing = false;
  std::string error;
  loaded_ = ReadLines(fileName_, lines, missing, error);
  if (!loaded_) {
    lines.clear();
    MessageBox("Nie można odczytać pliku " + fileName_ + ":\n" + error +
                   "\nOkno edycji jest puste; zapisanie go zastąpiłoby całą dotychczasową treść pliku.",
               "Błąd", MB_OK | MB_ICONERROR);
  }
  Edit1->SetLines(lines);
  // Filling the text area must not count as an edit, or closing an untouched window would ask
  // about unsaved changes.
  Edit1->SetModified(false);
}

// Writes the text and ends the modal loop with OK. A refused question or a failed write returns
// false before any flag or the modal result changes, so the window stays open with its text still
// marked as modified.
bool TkbeditForm::Save() {
  if (!loaded_) {
    // The second button, No, is the default, so a hasty Enter does not replace a file whose
    // content was never shown.
    const int answer =
        MessageBox("Pliku " + fileName_ +
                       " nie udało się odczytać. Zapisanie zastąpi całą jego dotychczasową treść.\nZapisać mimo to ?",
                   "Potwierdzenie", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    if (answer != IDYES) return false;
  }
  std::string error;
  if (!WriteLines(fileName_, Edit1->Lines(), error)) {
    MessageBox("Nie można zapisać pliku " + fileName_ + ":\n" + error, "Błąd", MB_OK | MB_ICONERROR);
    return false;
  }
  // The file now holds what the window shows, so a further Save needs no question.
  loaded_ = true;
  saved_ = true;
  Edit1->SetModified(false);
  SetModalResult(mrOk);
  return true;
}

void TkbeditForm::Cancel() { SetModalResult(mrCancel); }

void TkbeditForm::ShowHelpTopic() {
  if (HelpContext() != 0) ShowHelp(HelpFile(), HelpContext());
}

// Closes the other dialog first, so find and replace are not open together. The dialog's right
// edge is lined up with that of the text area: with the form at 250, the text area at 0 and 544
// wide, and a dialog 344 wide, it opens at x = 450.
void TkbeditForm::ShowFind() {
  ReplaceDialog1->CloseDialog();
  FindDialog1->Execute(Left() + Edit1->Left() + Edit1->Width() - FindDialog1->Width(), Top() + Edit1->Top());
}

void TkbeditForm::ShowReplace() {
  FindDialog1->CloseDialog();
  ReplaceDialog1->Execute(Left() + Edit1->Left() + Edit1->Width() - ReplaceDialog1->Width(),
                          Top() + Edit1->Top());
}

bool TkbeditForm::SearchNext(const TFindDialog& Dialog) {
  // With a selection the search goes on behind it: start 4 and length 3 give 7. With a bare caret
  // it starts at the top of the text, wherever the caret stands.
  const int from = Edit1->SelLength() > 0 ? Edit1->SelStart() + Edit1->SelLength() : 0;
  const int found = Edit1->Find(Dialog.FindText(), from, Dialog.MatchCase(), Dialog.WholeWord());
  if (found < 0) return false;
  Edit1->SetSelection(found, TextLength(Dialog.FindText()));
  return true;
}

bool TkbeditForm::FindNext(const TFindDialog& Dialog) {
  if (!SearchNext(Dialog)) return false;
  Edit1->SetFocus();
  return true;
}

// Finds the next match and replaces it; with Replace All it goes on to the end. Replacing "a" by
// "aa" in "a-a" puts the first "aa" at 0, searches from 2, finds the match at 3 and puts "aa"
// there; the search from 5 finds nothing and the last replacement stays selected.
void TkbeditForm::Replace(const TReplaceDialog& Dialog) {
  if (!SearchNext(Dialog)) {
    MessageBox("Nie znaleziono tekstu \"" + Dialog.FindText() + "\"", "", MB_OK | MB_ICONINFORMATION);
    return;
  }
  const std::string replacement = Dialog.ReplaceText();
  const int replacementLength = TextLength(replacement);
  const int searchLength = TextLength(Dialog.FindText());
  // Each next search starts after the text just put in, so a replacement
  // that holds the searched text is not found again (and Replace All ends).
  for (;;) {
    // The selection is the current match at the top of each round. Its start is read before the
    // replacement changes the selection.
    const int start = Edit1->SelStart();
    Edit1->ReplaceSelection(replacement);
    // A single Replace gets -1 without searching, so it leaves the loop after one round.
    const int found = Dialog.ReplaceAll()
                          ? Edit1->Find(Dialog.FindText(), start + replacementLength, Dialog.MatchCase(),
                                        Dialog.WholeWord())
                          : -1;
    if (found < 0) {
      Edit1->SetSelection(start, replacementLength);
      break;
    }
    Edit1->SetSelection(found, searchLength);
  }
  Edit1->SetFocus();
}

// Prints the lines with the editor's font and size, without wrapping long ones. Failures of the
// printer are shown to the user, but a cancelled start is not.
void TkbeditForm::Print() {
  TPrinter& printer = Printer();
  TPrinterSettings settings = printer.Settings();
  const std::string oldTitle = settings.Title;
  settings.Title = "Plik: " + fileName_;
  if (!printer.SetSettings(settings)) return;
  // Puts the old title back on every way out from here on, after the document has ended or been
  // aborted. It reads the settings afresh, so that only the title is reset.
  struct RestoreTitle {
    TPrinter& printer;
    std::string title;
    ~RestoreTitle() {
      TPrinterSettings s = printer.Settings();
      s.Title = title;
      printer.SetSettings(s);
    }
  } restore{printer, oldTitle};
  if (!printer.BeginDoc()) {
    if (LastError() != kErrorCancelled) MessageBox(printer.ErrorText(), "Błąd", MB_OK | MB_ICONERROR);
    return;
  }
  TCanvas& canvas = printer.Canvas();
  TFont font;
  font.Name = Edit1->FontName();
  // Points to device units, negative as GDI wants it for a character height. Multiplying first
  // keeps precision: size 8 at 600 dpi gives 4800 / 72 = 66, whereas 600 / 72 first would give 64.
  font.Height = -(FontSize->Position() * canvas.DpiY() / 72);
  canvas.SetFont(font);
  // At least 1, so that y moves on with each line even if the measured height is zero.
  const int lineHeight = std::max(1, canvas.TextExtent("Ag").Y);
  // Half an inch, used on the left, at the top and at the bottom.
  const int margin = canvas.DpiX() / 2;
  const int bottom = printer.PageHeight() - margin;
  int y = margin;
  bool ok = true;
  for (std::string line : Edit1->Lines()) {
    // Tabs to the next multiple of eight characters, as the text area shows them.
    std::string expanded;
    // Counts characters, not bytes, so Polish letters do not shift the tab stops. "ab" and a tab
    // get six spaces up to column 8; a tab already at column 8 gets eight more.
    int column = 0;
    for (char c : line) {
      if (c == '\t') {
        do {
          expanded += ' ';
          ++column;
        } while (column % 8 != 0);
      } else {
        expanded += c;
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column;
      }
    }
    // The second condition keeps a line taller than the page from forcing an empty page before it.
    if (y + lineHeight > bottom && y > margin) {
      if (!printer.NewPage()) {
        ok = false;
        break;
      }
      y = margin;
    }
    canvas.TextOut(margin, y, expanded);
    y += lineHeight;
  }
  if (!ok) {
    // Fetched before Abort, so that the message is about the page that failed.
    const std::string why = printer.ErrorText();
    printer.Abort();
    MessageBox(why, "Błąd", MB_OK | MB_ICONERROR);
    return;
  }
  if (!printer.EndDoc()) MessageBox(printer.ErrorText(), "Błąd", MB_OK | MB_ICONERROR);
}

// The base class goes first and may consume the key by setting it to 0. Modifiers must match
// exactly: Ctrl+Shift+S does not save.
void TkbeditForm::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  TForm::KeyDown(Key, Shift);
  if (Key == 0) return;
  const bool ctrl = Shift == ssCtrl;
  if (Key == VK_ESCAPE && Shift == 0) {
    Cancel();
  } else if (ctrl && Key == 'S') {
    Save();
  } else if (ctrl && Key == 'F') {
    ShowFind();
  } else if (ctrl && Key == 'H') {
    ShowReplace();
  } else if (ctrl && Key == 'P') {
    Print();
  } else if (Key == VK_F1 && Shift == 0 && HelpBtn->Visible()) {
    ShowHelpTopic();
  } else {
    return;
  }
  // Reached only for a handled shortcut; clearing the key keeps it from the text area.
  Key = 0;
}

// TOpenEditButton

TOpenEditButton::TOpenEditButton() {
  SetCaption(" ");
  SetBevelOuter(TBevelCut::None);
  ChangeBtn = Create<TButton>(this, "ChangeBtn");
  ChangeBtn->SetCaption("Zmień");
  EditBtn = Create<TButton>(this, "EditBtn");
  EditBtn->SetCaption("Edytuj");
  ChangeBtn->OnClick = [this](TComponent&) { ChangeClick(); };
  EditBtn->OnClick = [this](TComponent&) { EditClick(); };
  SetBounds(Left(), Top(), 150, 25);
}

TOpenEditButton::~TOpenEditButton() = default;

// Not owned, so the panel asks to be told when the edit is freed; the request to the former edit
// is withdrawn first.
void TOpenEditButton::SetEditLine(TCustomEdit* Edit) {
  if (editLine_ != nullptr) editLine_->RemoveFreeNotification(this);
  editLine_ = Edit;
  if (editLine_ != nullptr) editLine_->FreeNotification(this);
}

void TOpenEditButton::SetOpenDialog(TOpenDialog* Dialog) {
  if (openDialog_ != nullptr) openDialog_->RemoveFreeNotification(this);
  openDialog_ = Dialog;
  if (openDialog_ != nullptr) openDialog_->FreeNotification(this);
}

// Without this the pointers would dangle after the edit or dialog is freed. The click handlers
// test them for null.
void TOpenEditButton::Notification(TComponent& Freed) {
  TPanel::Notification(Freed);
  if (&Freed == editLine_) editLine_ = nullptr;
  if (&Freed == openDialog_) openDialog_ = nullptr;
}

void TOpenEditButton::SetNoEdit(bool Value) {
  noEdit_ = Value;
  ArrangeButtons();
}

void TOpenEditButton::SetBounds(int L, int T, int W, int H) {
  TPanel::SetBounds(L, T, W, H);
  ArrangeButtons();
}

void TOpenEditButton::SetEnabled(bool Enabled) {
  TPanel::SetEnabled(Enabled);
  if (ChangeBtn != nullptr) ChangeBtn->SetEnabled(Enabled);
  if (EditBtn != nullptr) EditBtn->SetEnabled(Enabled);
}

void TOpenEditButton::ArrangeButtons() {
  // Sizes can be set before both buttons exist, as the constructor creates them one after the
  // other.
  if (ChangeBtn == nullptr || EditBtn == nullptr) return;
  const int w = Width();
  const int h = Height();
  EditBtn->SetVisible(!noEdit_);
  if (noEdit_) {
    ChangeBtn->SetBounds(0, 0, w, h);
    return;
  }
  ChangeBtn->SetBounds(0, 0, w / 2, h);
  // The second button takes the rest of an odd width: 151 splits into 75 and 76.
  EditBtn->SetBounds(w / 2, 0, w - w / 2, h);
}

// Offers the edit's name in the dialog and writes the choice back, then fires OnChange. A
// cancelled dialog changes nothing in the edit.
void TOpenEditButton::ChangeClick() {
  if (openDialog_ == nullptr || editLine_ == nullptr) return;
  std::string name = editLine_->Text();
  // A folder is chosen by way of a file in it: "C:\Data" is offered as "C:\Data\*.*", and choosing
  // "C:\Data\a.txt" puts "C:\Data" into the edit.
  if (selectDirectory_) {
    if (!name.empty() && name.back() != '\\' && name.back() != '/') name += "\\";
    name += "*.*";
  }
  openDialog_->SetFileName(name);
  const std::string folder = ExtractFileDir(name);
  // A name without a folder leaves the dialog's starting folder as it was.
  if (!folder.empty()) openDialog_->SetInitialDir(folder);
  if (!openDialog_->Execute()) return;
  const std::string chosen = openDialog_->FileName();
  // The dialog may have been freed while it was open.
  if (editLine_ == nullptr) return;
  editLine_->SetText(selectDirectory_ ? ExtractFileDir(chosen) : chosen);
  if (openDialog_ != nullptr) openDialog_->SetInitialDir(ExtractFileDir(chosen));
  if (OnChange) OnChange(*this);
}

void TOpenEditButton::EditClick() {
  if (editLine_ == nullptr || editLine_->Text().empty()) return;
  auto editor = TkbeditForm::EditFile(editLine_->Text(), true, HelpContext());
  // AfterEdit fires while the editor object still exists, and only when the file was saved.
  if (editor->ShowModal() == mrOk && AfterEdit) AfterEdit(*this);
}
