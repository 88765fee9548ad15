/*
 * Shows message boxes, input boxes and the common dialogs, after asking HowToAnswer whether to
 * take a default without a window, the scripted responder's answer, or a real toolkit window.
 * MessageDlg and ShowMessage end in MessageBox, and InputBox ends in InputQuery. The common
 * dialogs share TCommonDialog::Execute, which reaches a subclass's ExecuteNative only for a real
 * window. The native versions write the user's choice into the dialog's fields only after it is
 * confirmed. Printer setup wraps this in ExecuteFor, which copies settings from a printer and
 * hands them back.
 */
#include "platform/gui/forms/dialogs.h"

#include <algorithm>

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpacerItem>

#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_impl.h"
#include "platform/gui/app/responder.h"

namespace platform {
namespace {

// Counts a real modal window in the application's modal level.
struct TModalScope {
  // Entering and leaving are tied to a scope, so the modal level drops again whichever return ends
  // the dialog.
  TModalScope() { Application().EnterModal(); }
  ~TModalScope() { Application().LeaveModal(); }
};

// Null when no window of the program is active; the dialog then opens without a parent.
QWidget* DialogParent() { return QApplication::activeWindow(); }

// The caption of a message box's button (with its accelerator).
const char* ButtonCaption(int id) {
  // The last branch catches IDNO and any number not tested above it. The texts are UTF-8, so they
  // have to be converted with that encoding for the toolkit.
  return id == IDOK       ? "OK"
         : id == IDCANCEL ? "Anuluj"
         : id == IDABORT  ? "&Przerwij"
         : id == IDRETRY  ? "&Ponów"
         : id == IDIGNORE ? "&Ignoruj"
         : id == IDYES    ? "&Tak"
                          : "&Nie";
}

}  // namespace

// The order matters: MessageBox uses a position in this list as the default button's index.
std::vector<int> MessageBoxResults(unsigned flags) {
  // Only the low four bits choose the buttons; icon and default-button bits are masked off. Flags
  // 0x23 give 0x3, so Yes, No and Cancel. An unknown value gets a lone OK.
  switch (flags & 0xF) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

// All three ways of answering work from the same list of results, so a scripted or default answer
// is held to the buttons the real box would show.
int MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  std::vector<int> results = MessageBoxResults(flags);
  // Closing the box gives Cancel where it has one; No for Yes/No; else the
  // only button.
  int closed = std::find(results.begin(), results.end(), IDCANCEL) != results.end() ? IDCANCEL
               : (flags & 0xF) == MB_YESNO                                        ? IDNO
               : (flags & 0xF) == MB_ABORTRETRYIGNORE                             ? IDABORT
                                                                                  : IDOK;
  // The flag for the third button is tested before the one for the second. An index past the end
  // falls back to the first button: MB_YESNO with MB_DEFBUTTON3 gives 2, but there are two
  // results, so Yes becomes the default.
  size_t def = (flags & MB_DEFBUTTON3) ? 2 : (flags & MB_DEFBUTTON2) ? 1 : 0;
  if (def >= results.size()) def = 0;
  const TModalAnswer how = HowToAnswer();
  if (how == TModalAnswer::Default) {
    TellWithoutScreen(TModalKind::MessageBox, caption, text,
                      FromQ(StripAccelerator(ButtonCaption(results[def]))));
    return results[def];
  }
  if (how == TModalAnswer::Responder) {
    TModalResponder* responder = TModalResponder::Current();
    // The box is recorded before an answer is taken, so it is on record even when the script has
    // no answer for it.
    responder->Record(TShownModal{TModalKind::MessageBox, caption, text, flags});
    auto answer = responder->Take(TModalKind::MessageBox, caption, text);
    if (!answer || answer->kind == TModalResponder::TAnswer::Kind::Cancel) return closed;
    // An answer naming a button this box lacks is reported and then treated as closing the box, so
    // callers never get a result outside the offered set.
    if (std::find(results.begin(), results.end(), answer->result) == results.end()) {
      responder->Report("Okno komunikatu \"" + caption + "\" nie ma przycisku " +
                        std::to_string(answer->result));
      return closed;
    }
    return answer->result;
  }
  // Declared before the box, so it is destroyed after it: the modal level stays raised until the
  // window is gone.
  TModalScope scope;
  QMessageBox box(DialogParent());
  box.setWindowTitle(ToQ(caption));
  box.setText(ToQ(text));
  // The icon values are numbers within these four bits, not separate bits: 0x30 (warning) equals
  // 0x10 | 0x20. They must be compared whole, not tested one by one.
  switch (flags & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  // The toolkit arranges buttons by role and platform, so the place on screen may differ from the
  // order in results. Each button is therefore kept with its ID and found again by pointer.
  std::vector<std::pair<QPushButton*, int>> buttons;
  for (int id : results) {
    const char* label = ButtonCaption(id);
    QMessageBox::ButtonRole role = id == IDCANCEL || id == IDNO ? QMessageBox::RejectRole
                                                                : QMessageBox::AcceptRole;
    buttons.emplace_back(box.addButton(QString::fromUtf8(label), role), id);
  }
  if (def < buttons.size()) box.setDefaultButton(buttons[def].first);
  // The box is as wide as its text and buttons; a longer caption would be
  // cut by the window manager, so a spacer under the rest widens the box
  // to the caption (with room for the title bar's buttons).
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    // Title bars commonly draw a bold font somewhat larger than the
    // program's.
    QFont titleFont = box.font();
    titleFont.setBold(true);
    // The extra fifth allows for the larger title font. A caption measured at 200 pixels gives
    // 240, and with the 150 for the title bar's buttons the spacer is 390 wide. It has no height
    // and spans all columns of a new last row.
    const int captionWidth = QFontMetrics(titleFont).horizontalAdvance(ToQ(caption)) * 6 / 5;
    grid->addItem(new QSpacerItem(captionWidth + 150, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  // Escape and the close box give "Anuluj" where the box has it: with two
  // rejecting buttons ("Nie" and "Anuluj") the toolkit picks none itself
  // and would ignore both.
  for (const auto& [button, id] : buttons)
    if (id == IDCANCEL) box.setEscapeButton(button);
  box.exec();
  // When no button of the list was clicked, for instance when the box was closed without an escape
  // button, the result falls through to closed.
  for (const auto& [button, id] : buttons)
    if (box.clickedButton() == button) return id;
  return closed;
}

// The help context number is accepted but not used.
TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int) {
  std::string caption;
  unsigned icon = 0;
  switch (type) {
    case TMsgDlgType::Warning: caption = "Ostrzeżenie"; icon = MB_ICONWARNING; break;
    case TMsgDlgType::Error: caption = "Błąd"; icon = MB_ICONERROR; break;
    case TMsgDlgType::Information: caption = "Informacja"; icon = MB_ICONINFORMATION; break;
    case TMsgDlgType::Confirmation: caption = "Potwierdzenie"; icon = MB_ICONQUESTION; break;
    case TMsgDlgType::Custom: caption = Application().Title(); break;
  }
  unsigned kind = MB_OK;
  // The first matching test wins, so Yes with No comes before the others. mbYesNoCancel gives
  // MB_YESNOCANCEL, mbAbort alone brings Abort, Retry and Ignore together, and a set that matches
  // nothing keeps the lone OK.
  if ((buttons & mbYes) && (buttons & mbNo)) kind = (buttons & mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
  else if (buttons & mbAbort) kind = MB_ABORTRETRYIGNORE;
  else if ((buttons & mbRetry) && (buttons & mbCancel)) kind = MB_RETRYCANCEL;
  else if ((buttons & mbOK) && (buttons & mbCancel)) kind = MB_OKCANCEL;
  // Message box results and modal results share their numbers.
  return MessageBox(text, caption, kind | icon);
}

void ShowMessage(const std::string& text) { MessageBox(text, Application().Title(), MB_OK); }

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  const TModalAnswer how = HowToAnswer();
  if (how == TModalAnswer::Default) {
    // OK, the default button, with the text the box was given.
    TellWithoutScreen(TModalKind::InputBox, caption, prompt, "OK \"" + value + "\"");
    return true;
  }
  if (how == TModalAnswer::Responder) {
    TModalResponder* responder = TModalResponder::Current();
    responder->Record(TShownModal{TModalKind::InputBox, caption, prompt, 0});
    auto answer = responder->Take(TModalKind::InputBox, caption, prompt);
    // An answer that carries no text counts as cancelled, and value stays untouched.
    if (!answer || answer->kind == TModalResponder::TAnswer::Kind::Cancel || !answer->text)
      return false;
    value = *answer->text;
    return true;
  }
  TModalScope scope;
  bool ok = false;
  QString text = QInputDialog::getText(DialogParent(), ToQ(caption), ToQ(prompt), QLineEdit::Normal,
                                       ToQ(value), &ok);
  // The toolkit's returned text cannot tell an empty entry from a cancelled box; ok does. An empty
  // text that was confirmed does replace value.
  if (ok) value = FromQ(text);
  return ok;
}

std::string InputBox(const std::string& caption, const std::string& prompt,
                     const std::string& defaultText) {
  std::string value = defaultText;
  // The answer can be ignored because InputQuery leaves value alone on cancel, so it still holds
  // defaultText.
  InputQuery(caption, prompt, value);
  return value;
}

// Unlike the message and input boxes, a common dialog answered by default counts as cancelled, so
// nothing is chosen when there is no window.
bool TCommonDialog::Execute() {
  std::string caption = Caption();
  const TModalAnswer how = HowToAnswer();
  if (how == TModalAnswer::Default) {
    TellWithoutScreen(TModalKind::Dialog, caption, {}, "Anuluj");
    return false;
  }
  if (how == TModalAnswer::Responder) {
    TModalResponder* responder = TModalResponder::Current();
    responder->Record(TShownModal{TModalKind::Dialog, caption, {}, 0});
    auto answer = responder->Take(TModalKind::Dialog, caption);
    if (!answer) return false;
    using K = TModalResponder::TAnswer::Kind;
    if (answer->kind == K::Cancel) return false;
    // The script's function works on the dialog object itself, and what it returns becomes the
    // result of Execute.
    if (answer->kind == K::Dialog) return answer->dialog(*this);
    // A file name answer.
    if (auto* open = dynamic_cast<TOpenDialog*>(this)) {
      open->SetFileName(*answer->text);
      open->SetFiles({*answer->text});
      return true;
    }
    if (auto* folder = dynamic_cast<TFolderDialog*>(this)) {
      folder->SetDirectory(*answer->text);
      return true;
    }
    responder->Report("Odpowiedź nazwą pliku dla okna \"" + caption + "\"");
    return false;
  }
  TModalScope scope;
  return ExecuteNative();
}

// Splits the text at the bars and joins the parts in pairs. "Opis|*.a;*.b|Inne (*.*)|*.*" becomes
// "Opis (*.a *.b);;Inne (*.*)".
std::string NativeFileFilter(const std::string& filter) {
  if (filter.empty()) return {};
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t bar = filter.find('|', start);
    parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::string out;
  // A description without a pattern part after it is dropped, which also disposes of the empty
  // part left by a closing bar.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string description = parts[i];
    // A description that already names its patterns in parentheses keeps
    // only the words before them.
    if (!description.empty() && description.back() == ')') {
      size_t open = description.rfind('(');
      if (open != std::string::npos) description = description.substr(0, open);
      while (!description.empty() && description.back() == ' ') description.pop_back();
    }
    std::string patterns = parts[i + 1];
    std::replace(patterns.begin(), patterns.end(), ';', ' ');
    if (!out.empty()) out += ";;";
    out += description + " (" + patterns + ")";
  }
  return out;
}

bool TOpenDialog::ExecuteNative() {
  QFileDialog dialog(DialogParent(), ToQ(Caption()), ToQ(initialDir_));
  // Skipping empty parts turns an empty filter into an empty list instead of one nameless entry.
  QStringList filters = ToQ(NativeFileFilter(filter_)).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
  dialog.setNameFilters(filters);
  // The index counts from 1, so 2 selects filters[1]. An index outside the list leaves the
  // toolkit's own selection.
  if (filterIndex_ >= 1 && filterIndex_ <= filters.size()) dialog.selectNameFilter(filters[filterIndex_ - 1]);
  dialog.setDefaultSuffix(ToQ(defaultExt_));
  if (!fileName_.empty()) dialog.selectFile(ToQ(fileName_));
  if (saving_) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The toolkit asks before overwriting unless told not to, so the missing option bit has to
    // switch the question off.
    if (!(options_ & ofOverwritePrompt)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Multiple selection is tested first, so it wins when both bits are set; that mode also
    // accepts only existing files.
    dialog.setFileMode((options_ & ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                       : (options_ & ofFileMustExist)  ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
  }
  // Leaving here on cancel keeps the previous name, file list and filter index.
  if (dialog.exec() != QDialog::Accepted) return false;
  files_.clear();
  for (const QString& f : dialog.selectedFiles()) files_.push_back(FromQ(f));
  fileName_ = files_.empty() ? std::string() : files_.front();
  // A filter that is not in the list gives -1, stored as 0, which the range test above skips the
  // next time.
  filterIndex_ = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  return !files_.empty();
}

bool TFolderDialog::ExecuteNative() {
  QString dir =
      QFileDialog::getExistingDirectory(DialogParent(), ToQ(Caption()), ToQ(directory_));
  // The toolkit reports a cancelled choice as an empty path.
  if (dir.isEmpty()) return false;
  directory_ = FromQ(dir);
  return true;
}

bool TColorDialog::ExecuteNative() {
  QColor chosen = QColorDialog::getColor(ToQColor(color_), DialogParent(), ToQ(Caption()));
  // A cancelled colour dialog returns an invalid colour, which must not reach color_.
  if (!chosen.isValid()) return false;
  color_ = FromQColor(chosen);
  return true;
}

bool TFontDialog::ExecuteNative() {
  QFont initial(ToQ(font_.name), font_.size);
  initial.setBold(font_.bold);
  initial.setItalic(font_.italic);
  initial.setUnderline(font_.underline);
  initial.setStrikeOut(font_.strikeOut);
  bool ok = false;
  QFont font = QFontDialog::getFont(&ok, initial, DialogParent(), ToQ(Caption()));
  if (!ok) return false;
  // Only what the toolkit's font carries is copied back; color and charset keep their values.
  font_.name = FromQ(font.family());
  font_.size = font.pointSize();
  font_.bold = font.bold();
  font_.italic = font.italic();
  font_.underline = font.underline();
  font_.strikeOut = font.strikeOut();
  return true;
}

bool TPrinterSetupDialog::ExecuteFor(TPrinter& printer) {
  if (printer.Printing()) return false;
  // Replaces whatever the setters stored in this object with the printer's present settings.
  settings_ = printer.Settings();
  if (!Execute()) return false;
  // The printer can still refuse the choice, and its answer is the result.
  return printer.SetSettings(settings_);
}

bool TPrinterSetupDialog::ExecuteNative() {
  QPrinter printer(QPrinter::HighResolution);
  // An empty printer name stands for output to a PDF file. The printer object is filled in
  // completely before the dialog is built on it, so the dialog opens with these settings.
  if (settings_.PrinterName.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(ToQ(settings_.OutputFile));
  } else {
    printer.setPrinterName(ToQ(settings_.PrinterName));
  }
  printer.setPageSize(QPageSize(QSizeF(settings_.PaperWidthMm, settings_.PaperHeightMm), QPageSize::Millimeter));
  printer.setPageOrientation(settings_.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  // A stored count of zero or less is shown as one copy.
  printer.setCopyCount(std::max(settings_.Copies, 1));
  QPrintDialog dialog(&printer, DialogParent());
  dialog.setWindowTitle(ToQ(Caption()));
  if (dialog.exec() != QDialog::Accepted) return false;
  // Must be worked out before PrinterName is overwritten below.
  const bool samePrinter = FromQ(printer.printerName()) == settings_.PrinterName;
  if (printer.outputFormat() == QPrinter::PdfFormat) {
    // The resolution changes only on a switch from a printer to PDF; staying with PDF keeps the
    // one already set.
    if (!settings_.PrinterName.empty()) settings_.Resolution = kPdfResolution;
    settings_.PrinterName.clear();
    settings_.OutputFile = FromQ(printer.outputFileName());
  } else {
    settings_.PrinterName = FromQ(printer.printerName());
    settings_.OutputFile.clear();
    // A newly chosen printer brings its own resolution, while the same printer keeps the stored
    // one.
    if (!samePrinter && printer.resolution() > 0) settings_.Resolution = printer.resolution();
  }
  // The page size does not turn with the orientation: A4 stays 210 by 297 mm, with Landscape
  // stored separately. A size without positive width and height leaves the old paper in place.
  QSizeF mm = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
  if (mm.width() > 0 && mm.height() > 0) {
    settings_.PaperWidthMm = mm.width();
    settings_.PaperHeightMm = mm.height();
  }
  settings_.Landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
  settings_.Copies = printer.copyCount();
  return true;
}

}  // namespace platform
