/*
 * Wraps a QPlainTextEdit and a QSpinBox as controls whose state stays in the Qt widgets: text,
 * selection, modified flag, range and value are read from there on each call. Changes by the user
 * or by code reach OnChange through one Qt signal per control, connected in the constructor.
 * Selection and search use the same UTF-16 positions, so a result of Find can go straight to
 * SetSelection.
 */
#include "platform/gui/text/textedit.h"

#include <algorithm>

#include <QFont>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/gui/controls/controls_impl.h"

namespace platform {

namespace {

// The spin box with its edit reachable, so that typing can be refused while
// the arrows still step.
class TSpinBox : public QSpinBox {
 public:
  using QSpinBox::lineEdit;
};

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// The editor's text with each line end as one character, as the document's
// positions count them.
QString PlainOf(const QPlainTextEdit& edit) { return edit.document()->toPlainText(); }

}  // namespace

TPlainTextEdit::TPlainTextEdit() {
  auto* edit = new QPlainTextEdit;
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit->setTabChangesFocus(false);
  edit->setUndoRedoEnabled(true);
  AttachWidget(*this, edit);
  // Enter breaks the line and Esc goes to the form's own key handling.
  Impl().wantsReturn = true;
  QObject::connect(edit->document(), &QTextDocument::contentsChanged, [this] {
    // OnChange is looked up at each signal, so it can be assigned or replaced after construction.
    if (OnChange) GuardCall([this] { OnChange(*this); });
  });
}

std::vector<std::string> TPlainTextEdit::Lines() const {
  std::vector<std::string> lines;
  const QString text = PlainOf(*As<QPlainTextEdit>(*this));
  // Splitting an empty string would yield one empty line. A text ending in a line break does keep
  // its last empty line: "a\n" gives "a" and "".
  if (text.isEmpty()) return lines;
  for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(FromQ(line));
  return lines;
}

void TPlainTextEdit::SetLines(const std::vector<std::string>& lines) {
  QStringList list;
  for (const std::string& line : lines) list << ToQ(line);
  auto* edit = As<QPlainTextEdit>(*this);
  // setPlainText also discards the undo history, so the user cannot undo back to the former text.
  RunFromCode([&] { edit->setPlainText(list.join(QLatin1Char('\n'))); });
  edit->moveCursor(QTextCursor::Start);
  edit->document()->setModified(false);
}

std::string TPlainTextEdit::Text() const { return FromQ(PlainOf(*As<QPlainTextEdit>(*this))); }

bool TPlainTextEdit::Modified() const { return As<QPlainTextEdit>(*this)->document()->isModified(); }
void TPlainTextEdit::SetModified(bool modified) {
  As<QPlainTextEdit>(*this)->document()->setModified(modified);
}

int TPlainTextEdit::SelStart() const { return As<QPlainTextEdit>(*this)->textCursor().selectionStart(); }

int TPlainTextEdit::SelLength() const {
  // Start and end are the lower and higher position whichever way the user dragged, so the length
  // is not negative.
  const QTextCursor cursor = As<QPlainTextEdit>(*this)->textCursor();
  return cursor.selectionEnd() - cursor.selectionStart();
}

void TPlainTextEdit::SetSelection(int start, int length) {
  auto* edit = As<QPlainTextEdit>(*this);
  const int size = static_cast<int>(PlainOf(*edit).size());
  start = std::clamp(start, 0, size);
  // In "hello", start 3 and length 10 select 3 to 5. QTextCursor refuses positions outside the
  // document, so both ends are clamped beforehand.
  const int end = std::clamp(start + std::max(length, 0), start, size);
  QTextCursor cursor(edit->document());
  cursor.setPosition(start);
  // The first setPosition puts down the anchor, this one moves only the caret; the caret therefore
  // ends behind the selection.
  cursor.setPosition(end, QTextCursor::KeepAnchor);
  edit->setTextCursor(cursor);
  edit->ensureCursorVisible();
}

std::string TPlainTextEdit::SelText() const {
  QString text = As<QPlainTextEdit>(*this)->textCursor().selectedText();
  // QTextCursor::selectedText marks line ends with U+2029; they are turned into the "\n" that Text
  // uses.
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return FromQ(text);
}

void TPlainTextEdit::ReplaceSelection(std::string_view text) {
  auto* edit = As<QPlainTextEdit>(*this);
  // textCursor returns a copy. Editing through it changes the document, but the editor's caret
  // follows only when the cursor is set back below, leaving it after the inserted text with
  // nothing selected.
  QTextCursor cursor = edit->textCursor();
  RunFromCode([&] { cursor.insertText(ToQ(text)); });
  edit->setTextCursor(cursor);
}

void TPlainTextEdit::CutToClipboard() {
  RunFromCode([this] { As<QPlainTextEdit>(*this)->cut(); });
}
void TPlainTextEdit::CopyToClipboard() { As<QPlainTextEdit>(*this)->copy(); }
void TPlainTextEdit::PasteFromClipboard() {
  RunFromCode([this] { As<QPlainTextEdit>(*this)->paste(); });
}

void TPlainTextEdit::SetFontName(const std::string& name) {
  auto* edit = As<QPlainTextEdit>(*this);
  QFont font = edit->font();
  font.setFamily(ToQ(name));
  // The hint guides Qt to a monospaced substitute when the family is not installed.
  font.setStyleHint(name == "Courier New" ? QFont::Monospace : QFont::AnyStyle);
  font.setFixedPitch(name == "Courier New");
  edit->setFont(font);
}

std::string TPlainTextEdit::FontName() const { return FromQ(As<QPlainTextEdit>(*this)->font().family()); }

void TPlainTextEdit::SetFontSize(int points) {
  auto* edit = As<QPlainTextEdit>(*this);
  QFont font = edit->font();
  // Qt accepts only point sizes above zero.
  font.setPointSize(std::max(points, 1));
  edit->setFont(font);
  // Tabs a standard eight characters wide in the new size.
  edit->setTabStopDistance(QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')) * 8);
}

int TPlainTextEdit::FontSize() const { return As<QPlainTextEdit>(*this)->font().pointSize(); }

// Tries each occurrence in turn and, with wholeWord, passes over those that touch a word
// character. Searching "cat" in "concat cat" from 0 finds 3, rejects it because 'n' stands before
// it, goes on from 4 and returns 7.
int TPlainTextEdit::Find(std::string_view what, int from, bool matchCase, bool wholeWord) const {
  const QString needle = ToQ(what);
  if (needle.isEmpty()) return -1;
  const QString text = PlainOf(*As<QPlainTextEdit>(*this));
  const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  // A negative start searches from the beginning; one beyond the text skips the loop and gives -1.
  qsizetype pos = std::max(from, 0);
  while (pos <= text.size()) {
    const qsizetype found = text.indexOf(needle, pos, cs);
    if (found < 0) return -1;
    const qsizetype end = found + needle.size();
    const bool startOk = found == 0 || !IsWordChar(text[found - 1]);
    // The end of the text counts as a word boundary, and testing it first keeps the index within
    // the string.
    const bool endOk = end >= text.size() || !IsWordChar(text[end]);
    if (!wholeWord || (startOk && endOk)) return static_cast<int>(found);
    // Advances by one character, not by the needle's length, so that an overlapping occurrence is
    // not missed.
    pos = found + 1;
  }
  return -1;
}

TSpinEdit::TSpinEdit() {
  auto* spin = new TSpinBox;
  spin->setRange(0, 100);
  AttachWidget(*this, spin);
  // Qt emits valueChanged only when the number really differs, so setting the present value again
  // does not call OnChange.
  QObject::connect(spin, &QSpinBox::valueChanged, [this](int) {
    if (OnChange) GuardCall([this] { OnChange(*this); });
  });
}

int TSpinEdit::Min() const { return As<QSpinBox>(*this)->minimum(); }
int TSpinEdit::Max() const { return As<QSpinBox>(*this)->maximum(); }
// A max below min is raised to it: (10, 5) gives the range 10 to 10. Qt moves a value outside the
// new range to its nearest end, which also calls OnChange.
void TSpinEdit::SetRange(int min, int max) { As<QSpinBox>(*this)->setRange(min, std::max(min, max)); }
int TSpinEdit::Increment() const { return As<QSpinBox>(*this)->singleStep(); }
void TSpinEdit::SetIncrement(int step) { As<QSpinBox>(*this)->setSingleStep(std::max(step, 1)); }
int TSpinEdit::Position() const { return As<QSpinBox>(*this)->value(); }
void TSpinEdit::SetPosition(int value) {
  RunFromCode([&] { As<QSpinBox>(*this)->setValue(value); });
}
bool TSpinEdit::ReadOnly() const { return As<TSpinBox>(*this)->lineEdit()->isReadOnly(); }
// The arrows stay usable: only typing into the number is refused.
void TSpinEdit::SetReadOnly(bool readOnly) { As<TSpinBox>(*this)->lineEdit()->setReadOnly(readOnly); }
void TSpinEdit::Step(bool up) {
  // stepBy multiplies by the increment and stops at the range's ends: from 98 with increment 5 and
  // maximum 100, a step up gives 100.
  RunFromCode([&] { As<QSpinBox>(*this)->stepBy(up ? 1 : -1); });
}

}  // namespace platform
