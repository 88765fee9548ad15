/*
 * Wraps the toolkit's standard widgets as controls. A constructor makes the Qt widget, hands it to
 * AttachWidget and then sets the default bounds; that order matters, because later calls reach the
 * widget through As, which needs it attached. Much of the state, such as text, check marks and
 * current rows, is read back from the widget, while item lists live in a TStrings whose
 * OnChangeInternal copies changes into the widget. Qt signals lead to handlers through GuardCall,
 * and several controls set syncing_ while they change their widget, so that the resulting signals
 * are not reported as the user's. The UserSelect methods take the user's path from code, events
 * included.
 */
#include "platform/gui/controls/controls_std.h"

#include <algorithm>
#include <climits>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QFont>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QPalette>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_impl.h"
#include "platform/gui/forms/forms.h"
#include "platform/gui/app/help.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/gdiimpl.h"
#include "platform/paint/imagelist.h"

namespace platform {
namespace {

// A widget of class Base that reports its resizes.
template <class Base>
class TResizing : public Base {
 public:
  using Base::Base;
  // May stay empty. The composite controls set it to their own layout step, since their inner
  // widgets are placed by hand and not by a Qt layout.
  std::function<void()> onResize;

 protected:
  // The base class handles the event first, so the callback already finds the widget at its new
  // size and may place children by it.
  void resizeEvent(QResizeEvent* e) override {
    Base::resizeEvent(e);
    if (onResize) onResize();
  }
};

// The tabs of a page control: Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDn and
// Ctrl+PgUp step through the pages whose tabs are shown (and enabled) only;
// a hidden page is never shown by the keyboard.
class TPageTabs : public QTabWidget {
 protected:
  void keyPressEvent(QKeyEvent* e) override {
    const bool ctrl = (e->modifiers() & Qt::ControlModifier) != 0;
    const int key = e->key();
    const bool tab = key == Qt::Key_Tab || key == Qt::Key_Backtab;
    const bool page = key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    // Without Ctrl, or with another key, the event goes to QTabWidget untouched; the rest of the
    // method handles just the four page-stepping combinations.
    if (!ctrl || (!tab && !page)) {
      QTabWidget::keyPressEvent(e);
      return;
    }
    const int n = count();
    // Shift+Tab can arrive as Key_Backtab or as Key_Tab with the Shift modifier, so both forms
    // count as a step back.
    const bool back = key == Qt::Key_Backtab || key == Qt::Key_PageUp ||
                      (tab && (e->modifiers() & Qt::ShiftModifier));
    int index = currentIndex();
    for (int pass = 0; pass < n; ++pass) {
      // Adding n - 1 steps back without a negative remainder: with 4 pages, from page 0, (0 + 3) %
      // 4 gives page 3. The loop makes at most n passes, the last of which lands on the starting
      // page, so it ends even when no other tab can be shown. With no pages the loop is not
      // entered and nothing is divided by zero.
      index = (index + (back ? n - 1 : 1)) % n;
      if (isTabVisible(index) && isTabEnabled(index)) {
        setCurrentIndex(index);
        break;
      }
    }
    // Accepted even when no page was changed, so the key does not travel on to the parent widget.
    e->accept();
  }
};

// Clears a radio button; an exclusive one cannot be cleared while exclusive.
void Uncheck(QRadioButton* button) {
  // Exclusivity is put back at once, so the button again takes part in its group. Clearing emits
  // toggled(false), which the handlers in this code ignore, so no click is reported.
  button->setAutoExclusive(false);
  button->setChecked(false);
  button->setAutoExclusive(true);
}

// Gives the horizontal part only; callers combine it with the vertical flag they need.
Qt::Alignment ToQAlign(TAlignment a) {
  switch (a) {
    case TAlignment::RightJustify: return Qt::AlignRight;
    case TAlignment::Center: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
  }
}

// The system's mask notation -> the windowing system's input mask.
QString ToQMask(const std::string& mask) {
  // Converts "mask;field;blank". The text before the first ';' is translated character by
  // character, the middle field is skipped, and the first character of the last field becomes the
  // blank, '_' when there is none. For example "00-000;1;*" becomes "99-999;*". An empty mask
  // gives an empty string, which makes QLineEdit drop its input mask.
  if (mask.empty()) return {};
  std::string body = mask;
  char blank = '_';
  auto semi = body.find(';');
  if (semi != std::string::npos) {
    std::string rest = body.substr(semi + 1);
    body = body.substr(0, semi);
    auto semi2 = rest.find(';');
    if (semi2 != std::string::npos && semi2 + 1 < rest.size()) blank = rest[semi2 + 1];
  }
  std::string out;
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    switch (c) {
      case '!': break;
      // The digit codes are swapped between the two notations: '0' demands a digit in the source
      // mask and merely permits one in Qt's, and '9' is the other way round. Each pair must
      // therefore be crossed, not copied.
      case '0': out += '9'; break;
      case '9': out += '0'; break;
      case 'L': out += 'A'; break;
      case 'l': out += 'a'; break;
      case 'A': out += 'N'; break;
      case 'a': out += 'n'; break;
      case 'C': out += 'X'; break;
      case 'c': out += 'x'; break;
      case '#': out += '#'; break;
      case '>': out += '>'; break;
      case '<':
        // "<>" ends case conversion, which Qt writes as '!'. The pair is consumed together, or its
        // '>' would be read as the start of upper case.
        if (i + 1 < body.size() && body[i + 1] == '>') {
          out += '!';
          ++i;
        } else {
          out += '<';
        }
        break;
      case '\\':
        // An escaped character is copied with its escape and skipped by the loop, so it is not
        // translated; a lone backslash at the end is dropped.
        if (i + 1 < body.size()) {
          out += '\\';
          out += body[++i];
        }
        break;
      case '_': out += ' '; break;
      default:
        // A literal that Qt would take for a mask code is escaped: 'H' becomes "\H", while '-'
        // passes as it is.
        if (std::string_view("ANXaxnDdHhBb9#").find(c) != std::string_view::npos) out += '\\';
        out += c;
        break;
    }
  }
  out += ';';
  out += blank;
  return ToQ(out);
}

}  // namespace

TLabel::TLabel() {
  auto* label = new QLabel;
  // Plain text keeps a caption that happens to contain markup from being rendered as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  AttachWidget(*this, label);
  // QLabel has no clicked signal to connect to, so this flag is set where the button controls make
  // a connection.
  Impl().clickOnRelease = true;
  SetBounds(0, 0, 65, 13);
}

void TLabel::CaptionChanged() {
  auto* label = As<QLabel>(*this);
  // A label with a control to focus keeps its "&": the toolkit underlines
  // the letter and moves the focus on Alt and that letter.
  label->setText(focusControl_ != nullptr ? ToQ(Caption()) : StripAccelerator(Caption()));
}

// Starts from the application's font and palette, not from the label's present ones. A field left
// empty, zero or clDefault therefore goes back to the application's value instead of keeping what
// an earlier call set.
void TLabel::SetFont(const TLabelFont& font) {
  font_ = font;
  auto* label = As<QLabel>(*this);
  QFont f = QApplication::font(label);
  if (!font.Name.empty()) f.setFamily(ToQ(font.Name));
  if (font.Size > 0) f.setPointSize(font.Size);
  f.setBold(font.Bold);
  f.setItalic(font.Italic);
  f.setUnderline(font.Underline);
  label->setFont(f);
  QPalette palette = QApplication::palette(label);
  if (font.Color != clDefault) palette.setColor(QPalette::WindowText, ToQColor(font.Color));
  label->setPalette(palette);
}

// The caption is written again because its form depends on focusControl_, which must be set before
// CaptionChanged reads it. A null control removes the buddy and strips the accelerator mark.
void TLabel::SetFocusControl(TWinControl* control) {
  focusControl_ = control;
  As<QLabel>(*this)->setBuddy(control != nullptr ? control->Impl().widget.data() : nullptr);
  CaptionChanged();
}

void TLabel::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  As<QLabel>(*this)->setAlignment(ToQAlign(alignment) | Qt::AlignTop);
}

void TLabel::SetWordWrap(bool wrap) {
  wordWrap_ = wrap;
  As<QLabel>(*this)->setWordWrap(wrap);
}

void TCustomEdit::AttachEdit() {
  auto* edit = new QLineEdit;
  AttachWidget(*this, edit);
  // Qt emits textEdited for the user's edits and not for setText, so modified_ is not set by
  // SetText. textChanged comes for both, which is why OnChange hangs on that signal.
  QObject::connect(edit, &QLineEdit::textEdited, [this](const QString&) { modified_ = true; });
  QObject::connect(edit, &QLineEdit::textChanged, [this](const QString&) {
    if (OnChange) GuardCall([this] { OnChange(*this); });
  });
  SetBounds(0, 0, 121, 21);
}

std::string TCustomEdit::Text() const { return FromQ(As<QLineEdit>(*this)->text()); }

void TCustomEdit::SetText(std::string_view text) {
  RunFromCode([&] { As<QLineEdit>(*this)->setText(ToQ(text)); });
}

int TCustomEdit::MaxLength() const {
  int max = As<QLineEdit>(*this)->maxLength();
  // 32767 is QLineEdit's own default limit and stands for "no limit", reported as 0.
  // SetMaxLength(0) stores 32767 and reads back as 0; so does an explicit 32767.
  return max == 32767 ? 0 : max;
}

void TCustomEdit::SetMaxLength(int length) {
  As<QLineEdit>(*this)->setMaxLength(length > 0 ? length : 32767);
}

bool TCustomEdit::ReadOnly() const { return As<QLineEdit>(*this)->isReadOnly(); }
void TCustomEdit::SetReadOnly(bool readOnly) { As<QLineEdit>(*this)->setReadOnly(readOnly); }

// The character is tested against zero and not otherwise used: a non-zero one turns on Qt's
// password mode, which draws the style's own masking character.
void TCustomEdit::SetPasswordChar(char32_t ch) {
  As<QLineEdit>(*this)->setEchoMode(ch == 0 ? QLineEdit::Normal : QLineEdit::Password);
}

void TCustomEdit::SelectAll() { As<QLineEdit>(*this)->selectAll(); }

// QLineEdit gives -1 as the selection start when nothing is selected, so the cursor position is
// returned then. Positions and lengths here count QString's UTF-16 units, not bytes of the
// std::string that Text returns.
int TCustomEdit::SelStart() const {
  auto* e = As<QLineEdit>(*this);
  return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

int TCustomEdit::SelLength() const {
  return static_cast<int>(As<QLineEdit>(*this)->selectedText().size());
}

void TCustomEdit::SetSelection(int start, int length) { As<QLineEdit>(*this)->setSelection(start, length); }

TEdit::TEdit() { AttachEdit(); }

TMaskEdit::TMaskEdit() { AttachEdit(); }

// The mask is stored as it was given; only the translated form goes to the widget.
void TMaskEdit::SetEditMask(std::string mask) {
  mask_ = std::move(mask);
  As<QLineEdit>(*this)->setInputMask(ToQMask(mask_));
}

// Keeps the blanks at unfilled positions, which QLineEdit's text(), used by Text, leaves out.
std::string TMaskEdit::EditText() const { return FromQ(As<QLineEdit>(*this)->displayText()); }

TMemo::TMemo() {
  auto* edit = new QPlainTextEdit;
  AttachWidget(*this, edit);
  Impl().wantsReturn = true;
  QObject::connect(edit, &QPlainTextEdit::textChanged, [this] {
    if (!syncing_ && OnChange) GuardCall([this] { OnChange(*this); });
  });
  // A change of the list replaces the whole text of the widget, which also moves the caret to the
  // start and empties the undo history. The resulting textChanged signal raises OnChange. The
  // syncing_ test stops Lines() from writing back the text it has just read.
  lines_.OnChangeInternal = [this](TStrings::TChange, int) {
    if (syncing_) return;
    QStringList list;
    for (const auto& line : lines_.ToVector()) list << ToQ(line);
    As<QPlainTextEdit>(*this)->setPlainText(list.join('\n'));
  };
  SetBounds(0, 0, 185, 89);
}

// Refills the list from the widget on each call, so the returned list is a snapshot: text typed
// later appears in it after the next call. Changes made through the reference go to the widget by
// OnChangeInternal. An empty text clears the list, so an empty memo has no lines instead of one
// empty line.
TStrings& TMemo::Lines() {
  syncing_ = true;
  QString text = As<QPlainTextEdit>(*this)->toPlainText();
  if (text.isEmpty()) lines_.Clear();
  else lines_.SetText(FromQ(text));
  syncing_ = false;
  return lines_;
}

// The widget separates lines with "\n" and callers get "\r\n": "a\nb" is returned as "a\r\nb".
// SetText makes the opposite change, so text survives a round trip.
std::string TMemo::Text() const {
  QString text = As<QPlainTextEdit>(*this)->toPlainText();
  return FromQ(text.replace('\n', QStringLiteral("\r\n")));
}

void TMemo::SetText(std::string_view text) {
  QString q = ToQ(text);
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  RunFromCode([&] { As<QPlainTextEdit>(*this)->setPlainText(q); });
}

bool TMemo::ReadOnly() const { return As<QPlainTextEdit>(*this)->isReadOnly(); }
void TMemo::SetReadOnly(bool readOnly) { As<QPlainTextEdit>(*this)->setReadOnly(readOnly); }

bool TMemo::WordWrap() const {
  return As<QPlainTextEdit>(*this)->lineWrapMode() != QPlainTextEdit::NoWrap;
}

void TMemo::SetWordWrap(bool wrap) {
  As<QPlainTextEdit>(*this)->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth
                                                  : QPlainTextEdit::NoWrap);
}

// Starts read-only, with its content coming from AddText. Rich text is refused, so once the
// control is made editable a paste brings plain characters without their formatting.
TRichEdit::TRichEdit() {
  auto* edit = new QTextEdit;
  edit->setReadOnly(true);
  edit->setAcceptRichText(false);
  AttachWidget(*this, edit);
  Impl().wantsReturn = true;
  SetBounds(0, 0, 185, 89);
}

void TRichEdit::Clear() { As<QTextEdit>(*this)->clear(); }

// Appends through a cursor of its own, which leaves the user's caret and selection alone and works
// on a read-only editor too. No line break is added: a '\n' in the text starts the next line.
void TRichEdit::AddText(std::string_view text, std::uint32_t color, bool bold) {
  auto* edit = As<QTextEdit>(*this);
  QTextCursor cursor(edit->document());
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat format;
  format.setForeground(ToQColor(color));
  format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
  cursor.insertText(ToQ(text), format);
}

// The default option serves paragraphs without stops of their own, and the merge at the end
// handles those already there. Merging sets the tab positions alone and keeps the other paragraph
// properties.
void TRichEdit::SetTabStops(const std::vector<int>& stops) {
  tabStops_ = stops;
  auto* doc = As<QTextEdit>(*this)->document();
  QTextOption option = doc->defaultTextOption();
  QList<QTextOption::Tab> tabs;
  for (int stop : stops) tabs.append(QTextOption::Tab(stop, QTextOption::LeftTab));
  option.setTabs(tabs);
  doc->setDefaultTextOption(option);
  // Blocks already written keep their own format: give them the stops too.
  QTextCursor cursor(doc);
  cursor.select(QTextCursor::Document);
  QTextBlockFormat block;
  block.setTabPositions(tabs);
  cursor.mergeBlockFormat(block);
}

std::string TRichEdit::Text() const { return FromQ(As<QTextEdit>(*this)->toPlainText()); }

// Splitting an empty text gives one empty string, so an empty control returns one line here,
// unlike TMemo::Lines, which then has none.
std::vector<std::string> TRichEdit::Lines() const {
  std::vector<std::string> out;
  for (const QString& line : As<QTextEdit>(*this)->toPlainText().split('\n')) out.push_back(FromQ(line));
  return out;
}

std::uint32_t TRichEdit::ColorAt(int pos) const {
  QTextCursor cursor(As<QTextEdit>(*this)->document());
  // charFormat describes the character before the cursor, so the cursor goes one past the wanted
  // one: for character 0 it stands at position 1. BoldAt does the same.
  cursor.setPosition(pos + 1);
  return FromQColor(cursor.charFormat().foreground().color());
}

bool TRichEdit::BoldAt(int pos) const {
  QTextCursor cursor(As<QTextEdit>(*this)->document());
  cursor.setPosition(pos + 1);
  return cursor.charFormat().fontWeight() >= QFont::Bold;
}

bool TRichEdit::ReadOnly() const { return As<QTextEdit>(*this)->isReadOnly(); }
void TRichEdit::SetReadOnly(bool readOnly) { As<QTextEdit>(*this)->setReadOnly(readOnly); }

TButton::TButton() {
  auto* button = new QPushButton;
  // In a dialog a push button is auto-default unless told otherwise and would take over Enter when
  // focused. With this off, being the default is decided by SetDefault.
  button->setAutoDefault(false);
  // A press of another mouse button than the left stays with the button
  // (the toolkit's button would hand it on to the window behind it).
  button->setAttribute(Qt::WA_NoMousePropagation);
  AttachWidget(*this, button);
  QObject::connect(button, &QPushButton::clicked, [this] { GuardCall([this] { Click(); }); });
  SetBounds(0, 0, 75, 25);
}

void TButton::CaptionChanged() { As<QPushButton>(*this)->setText(ToQ(Caption())); }

void TButton::SetDefault(bool isDefault) {
  default_ = isDefault;
  As<QPushButton>(*this)->setDefault(isDefault);
}

// The modal result is stored before TControl::Click runs, so code run by the click can still
// replace it. The result is written even when it is mrNone.
void TButton::Click() {
  if (TForm* form = ParentForm()) form->SetModalResult(modalResult_);
  TControl::Click();
}

void TBitBtn::SetKind(TBitBtnKind kind) {
  kind_ = kind;
  struct Standard {
    const char* caption;
    TModalResult result;
    bool isDefault;
    bool isCancel;
  };
  Standard s{"", mrNone, false, false};
  switch (kind) {
    // Custom returns before the assignments below, leaving caption, result and flags as they are.
    // Any other kind overwrites all four, so a caller wanting its own caption must set it after
    // the kind: Cancel, for instance, gives "Anuluj", mrCancel, not default, cancel.
    case TBitBtnKind::Custom: return;
    case TBitBtnKind::OK: s = {"OK", mrOk, true, false}; break;
    case TBitBtnKind::Cancel: s = {"Anuluj", mrCancel, false, true}; break;
    case TBitBtnKind::Help: s = {"Pomoc", mrNone, false, false}; break;
    case TBitBtnKind::Yes: s = {"&Tak", mrYes, true, false}; break;
    case TBitBtnKind::No: s = {"&Nie", mrNo, false, true}; break;
    case TBitBtnKind::Close: s = {"&Zamknij", mrNone, false, false}; break;
    case TBitBtnKind::Abort: s = {"Przerwij", mrAbort, false, true}; break;
    case TBitBtnKind::Retry: s = {"&Ponów", mrRetry, false, false}; break;
    case TBitBtnKind::Ignore: s = {"&Ignoruj", mrIgnore, false, false}; break;
    case TBitBtnKind::All: s = {"&Wszystkie", mrAll, false, false}; break;
  }
  SetCaption(s.caption);
  SetModalResult(s.result);
  SetDefault(s.isDefault);
  SetCancel(s.isCancel);
}

void TBitBtn::Click() {
  // A help button asks for the topic of its window (its own, else its
  // parents').
  if (kind_ == TBitBtnKind::Help) HelpForControl(*this);
  // A Close button on a form closes it and returns, so neither the modal result nor the ordinary
  // click follows. Without a form it falls through and acts like a plain button, as a Help button
  // does after asking for help.
  if (kind_ == TBitBtnKind::Close) {
    if (TForm* form = ParentForm()) {
      form->Close();
      return;
    }
  }
  TButton::Click();
}

TSpeedButton::TSpeedButton() {
  auto* button = new QToolButton;
  button->setAutoRaise(true);
  button->setAttribute(Qt::WA_NoMousePropagation);
  AttachWidget(*this, button);
  QObject::connect(button, &QToolButton::clicked, [this] { GuardCall([this] { Click(); }); });
  SetBounds(0, 0, 25, 25);
}

void TSpeedButton::CaptionChanged() { As<QToolButton>(*this)->setText(ToQ(Caption())); }

// A button outside a group is not checkable. The checked state is applied after setCheckable,
// because Qt ignores setChecked on a button that cannot be checked.
void TSpeedButton::SetGroupIndex(int index) {
  groupIndex_ = index;
  As<QToolButton>(*this)->setCheckable(index > 0);
  As<QToolButton>(*this)->setChecked(down_);
}

bool TSpeedButton::Down() const { return down_; }

void TSpeedButton::SetDown(bool down) {
  // Outside a group a button cannot stay down, so the request is turned into "up".
  if (groupIndex_ == 0) down = false;
  down_ = down;
  As<QToolButton>(*this)->setChecked(down);
  if (!down || Parent() == nullptr) return;
  // Keeps at most one button of a group down among the controls of one parent. Buttons with the
  // same index on another parent form a separate group. The others are released directly, without
  // any click.
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
    if (other != nullptr && other != this && other->groupIndex_ == groupIndex_ && other->down_) {
      other->down_ = false;
      As<QToolButton>(*other)->setChecked(false);
    }
  }
}

// By the time clicked arrives, Qt has already toggled its own checked state, while down_ still
// holds the state before the press. With down_ true and allowAllUp_ false the widget has just
// popped up, so it is pushed back; otherwise SetDown brings both to the same state. The click is
// reported after that, so a handler reads the new Down.
void TSpeedButton::Click() {
  if (groupIndex_ > 0) {
    if (!down_) SetDown(true);
    else if (allowAllUp_) SetDown(false);
    else As<QToolButton>(*this)->setChecked(true);
  }
  TControl::Click();
}

void TSpeedButton::SetFlat(bool flat) { As<QToolButton>(*this)->setAutoRaise(flat); }

void TSpeedButton::SetGlyph(const TBitmap* glyph) {
  auto* button = As<QToolButton>(*this);
  if (glyph == nullptr) {
    glyph_.reset();
    // Without an icon the button shows its text.
    button->setIcon(QIcon());
    return;
  }
  const QImage* source = BitmapImage(*glyph);
  glyph_ = std::make_unique<TBitmap>(glyph->Width(), glyph->Height());
  {
    // Draws into a fresh bitmap, so the control does not depend on the caller's glyph afterwards.
    // The inner block ends the painter before the function goes on.
    QPainter copy(const_cast<QImage*>(BitmapImage(*glyph_)));
    copy.drawImage(0, 0, *source);
  }
  // The bottom-left colour is the transparent one, as an image list masks it.
  TImageList masked(glyph->Width(), glyph->Height());
  // The key colour is read at x = 0 in the last row, since QImage counts rows from the top. The
  // masked list is local; QPixmap::fromImage makes the button's own picture before the list goes
  // away.
  const int index = masked.AddMasked(*glyph, PixelOf(*source, 0, source->height() - 1));
  const auto* image = static_cast<const QImage*>(masked.NativeImage(index));
  if (image == nullptr) return;
  button->setIconSize(image->size());
  button->setIcon(QIcon(QPixmap::fromImage(*image)));
}

TCheckBox::TCheckBox() {
  auto* box = new QCheckBox;
  AttachWidget(*this, box);
  // The signal comes for a change by mouse, keyboard or code, and reports the click from this one
  // place. It must call TControl::Click and not this class's Click, which would change the state
  // again.
  QObject::connect(box, &QCheckBox::stateChanged, [this](int) {
    GuardCall([this] { TControl::Click(); });
  });
  SetBounds(0, 0, 97, 17);
}

void TCheckBox::CaptionChanged() { As<QCheckBox>(*this)->setText(ToQ(Caption())); }

TCheckBoxState TCheckBox::State() const {
  switch (As<QCheckBox>(*this)->checkState()) {
    case Qt::Checked: return TCheckBoxState::Checked;
    case Qt::PartiallyChecked: return TCheckBoxState::Grayed;
    default: return TCheckBoxState::Unchecked;
  }
}

void TCheckBox::SetState(TCheckBoxState state) {
  auto* box = As<QCheckBox>(*this);
  if (state == TCheckBoxState::Grayed) box->setTristate(true);
  RunFromCode([&] {
    box->setCheckState(state == TCheckBoxState::Checked  ? Qt::Checked
                       : state == TCheckBoxState::Grayed ? Qt::PartiallyChecked
                                                         : Qt::Unchecked);
  });
}

// Steps the state from unchecked to checked, then to grey when allowGrayed_ is set, then back to
// unchecked. The event is not raised here: SetState changes the widget and the stateChanged
// handler reports it.
void TCheckBox::Click() {
  switch (State()) {
    case TCheckBoxState::Unchecked: SetState(TCheckBoxState::Checked); break;
    case TCheckBoxState::Checked:
      SetState(allowGrayed_ ? TCheckBoxState::Grayed : TCheckBoxState::Unchecked);
      break;
    case TCheckBoxState::Grayed: SetState(TCheckBoxState::Unchecked); break;
  }
}

TRadioButton::TRadioButton() {
  auto* button = new QRadioButton;
  AttachWidget(*this, button);
  // Selecting one button clears its neighbour, which emits toggled(false); ignoring that leaves
  // one click for each selection.
  QObject::connect(button, &QRadioButton::toggled, [this](bool on) {
    if (on) GuardCall([this] { TControl::Click(); });
  });
  SetBounds(0, 0, 113, 17);
}

void TRadioButton::CaptionChanged() { As<QRadioButton>(*this)->setText(ToQ(Caption())); }
bool TRadioButton::Checked() const { return As<QRadioButton>(*this)->isChecked(); }

void TRadioButton::SetChecked(bool checked) {
  auto* button = As<QRadioButton>(*this);
  if (checked) {
    RunFromCode([&] { button->setChecked(true); });
    return;
  }
  Uncheck(button);
}

// The click is reported by the toggled handler, so calling this on a button already checked raises
// nothing.
void TRadioButton::Click() { SetChecked(true); }

TGroupBox::TGroupBox() {
  AttachWidget(*this, new QGroupBox);
  SetBounds(0, 0, 185, 105);
}

void TGroupBox::CaptionChanged() { As<QGroupBox>(*this)->setTitle(ToQ(Caption())); }

TRadioGroup::TRadioGroup() {
  auto* box = new TResizing<QGroupBox>;
  box->onResize = [this] { Arrange(); };
  AttachWidget(*this, box);
  items_.OnChangeInternal = [this](TStrings::TChange, int) { Rebuild(); };
  SetBounds(0, 0, 185, 105);
}

// Unhooks the list first, so that no change to it during destruction can call Rebuild on a control
// being taken apart.
TRadioGroup::~TRadioGroup() { items_.OnChangeInternal = nullptr; }

void TRadioGroup::CaptionChanged() { As<QGroupBox>(*this)->setTitle(ToQ(Caption())); }

void TRadioGroup::Rebuild() {
  auto* box = As<QGroupBox>(*this);
  // Deleted at once and not with deleteLater, because Arrange and SetItemIndex find the buttons as
  // children of the box and would otherwise still count the old ones. Children are listed in
  // creation order, which makes a button's place equal to its item index.
  for (QRadioButton* b : box->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) delete b;
  for (int i = 0; i < items_.Count(); ++i) {
    auto* b = new QRadioButton(ToQ(items_[i]), box);
    // The selection is restored before the signal is connected, so rebuilding reports no click. It
    // is kept by position, not by text.
    b->setChecked(i == itemIndex_);
    b->show();
    QObject::connect(b, &QRadioButton::toggled, [this, i](bool on) {
      if (!on || itemIndex_ == i) return;
      itemIndex_ = i;
      GuardCall([this] { TControl::Click(); });
    });
  }
  // A list that has become too short loses its selection: index 2 with two items left becomes -1.
  if (itemIndex_ >= items_.Count()) itemIndex_ = -1;
  Arrange();
}

// Fills column by column. Five buttons in two columns need (5 + 1) / 2 = 3 rows, so button 3
// starts column 1 at row 0. At the default 185 by 105, a column is (185 - 16) / 2 = 84 wide and a
// row (105 - 16 - 4) / 3 = 28 high, which puts that button at x = 92, y = 16, its height capped at
// 20.
void TRadioGroup::Arrange() {
  auto* box = As<QGroupBox>(*this);
  auto buttons = box->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
  if (buttons.isEmpty()) return;
  int columns = std::max(1, columns_);
  int rows = static_cast<int>((buttons.size() + columns - 1) / columns);
  const int top = 16;
  int colWidth = std::max(1, (box->width() - 16) / columns);
  int rowHeight = std::max(1, (box->height() - top - 4) / rows);
  for (int i = 0; i < buttons.size(); ++i) {
    int col = i / rows;
    int row = i % rows;
    buttons[i]->setGeometry(8 + col * colWidth, top + row * rowHeight, colWidth, std::min(rowHeight, 20));
  }
}

// An index out of range counts as -1. Clearing is silent, as toggled(false) is ignored. When a
// button is chosen, itemIndex_ is not set here but by its toggled handler, which also reports the
// click; choosing the current item again does nothing.
void TRadioGroup::SetItemIndex(int index) {
  if (index < -1 || index >= items_.Count()) index = -1;
  auto buttons = As<QGroupBox>(*this)->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
  if (index < 0) {
    itemIndex_ = -1;
    for (QRadioButton* b : buttons) Uncheck(b);
    return;
  }
  RunFromCode([&] { buttons[index]->setChecked(true); });
}

void TRadioGroup::SetColumns(int columns) {
  columns_ = std::max(1, columns);
  Arrange();
}

void TRadioGroup::UserSelect(int index) { SetItemIndex(index); }

TPanel::TPanel() {
  auto* frame = new TResizing<QFrame>;
  auto* label = new QLabel(frame);
  label->setAlignment(Qt::AlignCenter);
  label->setObjectName("caption");
  // The caption label covers the whole frame, so it lets the mouse through; otherwise it would
  // take the presses meant for the panel.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  frame->onResize = [frame, label] { label->setGeometry(frame->rect()); };
  AttachWidget(*this, frame);
  Impl().clickOnRelease = true;
  UpdateFrame();
  SetBounds(0, 0, 185, 41);
}

void TPanel::CaptionChanged() {
  As<QFrame>(*this)->findChild<QLabel*>("caption")->setText(StripAccelerator(Caption()));
}

// The base class sees the key first and may change it, so the space test works on what is left. A
// plain space clicks a panel that is a tab stop, as it would a button, and key is then set to 0 to
// mark it as used.
void TPanel::KeyDown(std::uint16_t& key, TShiftState shift) {
  TWinControl::KeyDown(key, shift);
  if (key == VK_SPACE && shift == 0 && TabStop()) {
    key = 0;
    Click();
  }
}

void TPanel::DoEnter() {
  UpdateFrame();
  TWinControl::DoEnter();
}

void TPanel::DoExit() {
  UpdateFrame();
  TWinControl::DoExit();
}

// A focused panel gets a plain box two pixels wide, in place of its bevel. Otherwise one bevel is
// drawn: the outer one, or the inner one when the outer is None. The focus is read from the
// widget, so this must run on entering and leaving as well as after a bevel change.
void TPanel::UpdateFrame() {
  auto* frame = As<QFrame>(*this);
  if (frame->hasFocus()) {
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setLineWidth(2);
    return;
  }
  frame->setLineWidth(1);
  TBevelCut cut = bevelOuter_ != TBevelCut::None ? bevelOuter_ : bevelInner_;
  if (cut == TBevelCut::None) frame->setFrameStyle(QFrame::NoFrame);
  else frame->setFrameStyle(QFrame::Panel | (cut == TBevelCut::Raised ? QFrame::Raised : QFrame::Sunken));
}

void TPanel::SetBevelOuter(TBevelCut cut) {
  bevelOuter_ = cut;
  UpdateFrame();
}

void TPanel::SetBevelInner(TBevelCut cut) {
  bevelInner_ = cut;
  UpdateFrame();
}

void TPanel::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  As<QFrame>(*this)->findChild<QLabel*>("caption")->setAlignment(ToQAlign(alignment) | Qt::AlignVCenter);
}

TBevel::TBevel() {
  auto* frame = new QFrame;
  // Lets mouse events through to what lies behind, since a bevel is decoration.
  frame->setAttribute(Qt::WA_TransparentForMouseEvents);
  AttachWidget(*this, frame);
  UpdateFrame();
  SetBounds(0, 0, 50, 50);
}

void TBevel::UpdateFrame() {
  auto* frame = As<QFrame>(*this);
  int shape = QFrame::Box;
  switch (shape_) {
    case TBevelShape::Box: shape = QFrame::Box; break;
    case TBevelShape::Frame: shape = QFrame::StyledPanel; break;
    case TBevelShape::TopLine:
    case TBevelShape::BottomLine: shape = QFrame::HLine; break;
    case TBevelShape::LeftLine:
    case TBevelShape::RightLine: shape = QFrame::VLine; break;
    case TBevelShape::Spacer: shape = QFrame::NoFrame; break;
  }
  frame->setFrameStyle(shape | (style_ == TBevelStyle::Raised ? QFrame::Raised : QFrame::Sunken));
}

void TBevel::SetShape(TBevelShape shape) {
  shape_ = shape;
  UpdateFrame();
}

void TBevel::SetStyle(TBevelStyle style) {
  style_ = style;
  UpdateFrame();
}

struct TComboBoxAccess {
  static bool DropDownRequested(TComboBox& combo) { return combo.DropDownRequested(); }
};

namespace {

// The toolkit's combo box, asking its control before it opens its own list.
class ComboWidget : public QComboBox {
 public:
  explicit ComboWidget(TComboBox& owner) : owner_(owner) {}

  void showPopup() override {
    // Starts as false, so the toolkit's list opens unless the control answers that it has handled
    // the request itself.
    bool own = false;
    GuardCall([&] { own = TComboBoxAccess::DropDownRequested(owner_); });
    if (!own) QComboBox::showPopup();
  }

 private:
  TComboBox& owner_;
};

}  // namespace

TComboBox::TComboBox() {
  auto* combo = new ComboWidget(*this);
  combo->setEditable(true);
  // Without this, Enter in the edit field would add the typed text to the widget's list, and its
  // indexes would no longer match items_.
  combo->setInsertPolicy(QComboBox::NoInsert);
  AttachWidget(*this, combo);
  // Qt emits activated for the user's choice and not for setCurrentIndex, and textEdited for
  // typing and not for setEditText. Selections and texts set by code therefore raise no event
  // here.
  QObject::connect(combo, &QComboBox::activated, [this](int) {
    if (syncing_) return;
    GuardCall([this] {
      TControl::Click();
      if (OnChange) OnChange(*this);
    });
  });
  QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, [this](const QString&) {
    if (!syncing_ && OnChange) GuardCall([this] { OnChange(*this); });
  });
  items_.OnChangeInternal = [this](TStrings::TChange change, int index) { Sync(change, index); };
  SetBounds(0, 0, 145, 21);
}

TComboBox::~TComboBox() { items_.OnChangeInternal = nullptr; }

// Repeats one change of items_ in the widget, so the two lists keep equal indexes. The old index
// and text are taken first because QComboBox changes both by itself, for example by selecting the
// first item put into an empty box.
void TComboBox::Sync(TStrings::TChange change, int index) {
  auto* combo = As<QComboBox>(*this);
  syncing_ = true;
  int oldIndex = combo->currentIndex();
  QString oldText = combo->currentText();
  switch (change) {
    case TStrings::TChange::Inserted: combo->insertItem(index, ToQ(items_[index])); break;
    case TStrings::TChange::Deleted: combo->removeItem(index); break;
    case TStrings::TChange::Changed: combo->setItemText(index, ToQ(items_[index])); break;
    case TStrings::TChange::Cleared:
    case TStrings::TChange::Reset:
      combo->clear();
      for (int i = 0; i < items_.Count(); ++i) combo->addItem(ToQ(items_[i]));
      oldIndex = -1;
      break;
  }
  // Adding items never selects one by itself.
  if (change == TStrings::TChange::Inserted && oldIndex == -1) {
    combo->setCurrentIndex(-1);
    if (combo->isEditable()) combo->setEditText(oldText);
  }
  // After a rebuild nothing is selected. Reset puts the typed text back, while Cleared leaves the
  // edit field empty.
  if (change == TStrings::TChange::Cleared || change == TStrings::TChange::Reset) {
    combo->setCurrentIndex(-1);
    if (combo->isEditable() && change == TStrings::TChange::Reset) combo->setEditText(oldText);
  }
  syncing_ = false;
}

void TComboBox::SetStyle(TComboBoxStyle style) {
  style_ = style;
  auto* combo = As<QComboBox>(*this);
  syncing_ = true;
  int index = combo->currentIndex();
  QLineEdit* before = combo->lineEdit();
  combo->setEditable(style == TComboBoxStyle::DropDown);
  // Leaving the editable style destroys the line edit together with its connection, so a new one
  // must be connected again. Comparing with the earlier pointer avoids a second connection, and so
  // a doubled OnChange, when the style has not changed.
  if (combo->isEditable() && combo->lineEdit() != before) {
    combo->setInsertPolicy(QComboBox::NoInsert);
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, [this](const QString&) {
      if (!syncing_ && OnChange) GuardCall([this] { OnChange(*this); });
    });
  }
  combo->setCurrentIndex(index);
  syncing_ = false;
}

int TComboBox::ItemIndex() const { return As<QComboBox>(*this)->currentIndex(); }

void TComboBox::SetItemIndex(int index) {
  syncing_ = true;
  As<QComboBox>(*this)->setCurrentIndex(index >= 0 && index < items_.Count() ? index : -1);
  syncing_ = false;
}

std::string TComboBox::Text() const { return FromQ(As<QComboBox>(*this)->currentText()); }

void TComboBox::SetText(std::string_view text) {
  auto* combo = As<QComboBox>(*this);
  syncing_ = true;
  if (combo->isEditable()) {
    // The search ignores case. Selecting an item writes that item's text into the edit field, so
    // the given text is set afterwards: with an item "ABC", the text "abc" selects it and still
    // shows "abc".
    int found = combo->findText(ToQ(text), Qt::MatchFixedString);
    combo->setCurrentIndex(found);
    combo->setEditText(ToQ(text));
  } else {
    combo->setCurrentIndex(items_.IndexOf(text));
  }
  syncing_ = false;
}

int TComboBox::DropDownCount() const { return As<QComboBox>(*this)->maxVisibleItems(); }
void TComboBox::SetDropDownCount(int count) { As<QComboBox>(*this)->setMaxVisibleItems(count); }

// SetItemIndex is silent, so the events are raised by hand, in the order the activated handler
// uses.
void TComboBox::UserSelect(int index) {
  SetItemIndex(index);
  TControl::Click();
  if (OnChange) OnChange(*this);
}

TListBox::TListBox() {
  auto* list = new QListWidget;
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  AttachWidget(*this, list);
  QObject::connect(list, &QListWidget::currentRowChanged, [this](int) {
    if (!syncing_) GuardCall([this] { TControl::Click(); });
  });
  items_.OnChangeInternal = [this](TStrings::TChange change, int index) { Sync(change, index); };
  SetBounds(0, 0, 121, 97);
}

TListBox::~TListBox() { items_.OnChangeInternal = nullptr; }

// Repeats a change of items_ in the widget with syncing_ set, as adding and removing rows can move
// the current row, which would be taken for a click. takeItem hands over ownership, hence the
// delete. Cleared and Reset build the rows anew, so check marks are lost and no row is current.
void TListBox::Sync(TStrings::TChange change, int index) {
  auto* list = As<QListWidget>(*this);
  syncing_ = true;
  switch (change) {
    case TStrings::TChange::Inserted:
      list->insertItem(index, ToQ(items_[index]));
      MakeCheckable(index);
      break;
    case TStrings::TChange::Deleted: delete list->takeItem(index); break;
    case TStrings::TChange::Changed: list->item(index)->setText(ToQ(items_[index])); break;
    case TStrings::TChange::Cleared:
    case TStrings::TChange::Reset:
      list->clear();
      for (int i = 0; i < items_.Count(); ++i) {
        list->addItem(ToQ(items_[i]));
        MakeCheckable(i);
      }
      list->setCurrentRow(-1);
      break;
  }
  syncing_ = false;
}

int TListBox::ItemIndex() const { return As<QListWidget>(*this)->currentRow(); }

void TListBox::SetItemIndex(int index) {
  auto* list = As<QListWidget>(*this);
  syncing_ = true;
  if (index < 0 || index >= items_.Count()) {
    list->setCurrentRow(-1);
    // Having no current row does not by itself guarantee an empty selection, so the selection is
    // cleared as well.
    list->clearSelection();
  } else {
    list->setCurrentRow(index);
  }
  syncing_ = false;
}

void TListBox::SetMultiSelect(bool multi) {
  multiSelect_ = multi;
  As<QListWidget>(*this)->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::SingleSelection);
}

bool TListBox::Selected(int index) const {
  QListWidgetItem* item = As<QListWidget>(*this)->item(index);
  if (item == nullptr) throw std::out_of_range("Indeks listy poza zakresem (" + std::to_string(index) + ")");
  return item->isSelected();
}

void TListBox::SetSelected(int index, bool selected) {
  QListWidgetItem* item = As<QListWidget>(*this)->item(index);
  if (item == nullptr) throw std::out_of_range("Indeks listy poza zakresem (" + std::to_string(index) + ")");
  syncing_ = true;
  item->setSelected(selected);
  syncing_ = false;
}

int TListBox::SelCount() const {
  return static_cast<int>(As<QListWidget>(*this)->selectedItems().size());
}

// Finds the row under a point just inside the view's top-left corner, which is the first one
// scrolled into sight; 0 when no item is there.
int TListBox::TopIndex() const {
  auto* list = As<QListWidget>(*this);
  QListWidgetItem* item = list->itemAt(1, 1);
  return item != nullptr ? list->row(item) : 0;
}

void TListBox::MakeCheckable(int index) {
  if (!checkable_) return;
  QListWidgetItem* item = As<QListWidget>(*this)->item(index);
  if (item == nullptr) return;
  // The flag lets the user toggle the item, but Qt draws a box only once a check state is stored,
  // so both are needed. An item made checkable starts unchecked.
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(Qt::Unchecked);
}

void TListBox::SetCheckable(bool checkable) {
  // Returning early when nothing changes keeps the existing marks, which MakeCheckable would
  // reset.
  if (checkable_ == checkable) return;
  checkable_ = checkable;
  auto* list = As<QListWidget>(*this);
  syncing_ = true;
  for (int i = 0; i < list->count(); ++i) {
    if (checkable_) {
      MakeCheckable(i);
    } else {
      QListWidgetItem* item = list->item(i);
      // An invalid value removes the stored state and with it the box; clearing the flag alone
      // would leave the box drawn. The marks are not remembered.
      item->setData(Qt::CheckStateRole, QVariant());
      item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    }
  }
  syncing_ = false;
}

bool TListBox::Checked(int index) const {
  QListWidgetItem* item = As<QListWidget>(*this)->item(index);
  if (item == nullptr) throw std::out_of_range("Indeks listy poza zakresem (" + std::to_string(index) + ")");
  return checkable_ && item->checkState() == Qt::Checked;
}

void TListBox::SetChecked(int index, bool checked) {
  QListWidgetItem* item = As<QListWidget>(*this)->item(index);
  if (item == nullptr) throw std::out_of_range("Indeks listy poza zakresem (" + std::to_string(index) + ")");
  // The index is checked before this, so a bad one throws whether or not the list is checkable; on
  // a plain list a valid call has no effect.
  if (!checkable_) return;
  syncing_ = true;
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  syncing_ = false;
}

void TListBox::UserSelect(int index) {
  SetItemIndex(index);
  TControl::Click();
}

TProgressBar::TProgressBar() {
  auto* bar = new QProgressBar;
  bar->setTextVisible(false);
  AttachWidget(*this, bar);
  Update();
  SetBounds(0, 0, 150, 16);
}

void TProgressBar::Update() {
  auto* bar = As<QProgressBar>(*this);
  // The range goes in before the value, because QProgressBar ignores a value outside its current
  // range.
  bar->setRange(min_, std::max(min_, max_));
  bar->setValue(position_);
}

void TProgressBar::SetMin(int min) { SetRange(min, max_); }
void TProgressBar::SetMax(int max) { SetRange(min_, max); }

void TProgressBar::SetRange(int min, int max) {
  min_ = min;
  max_ = max;
  // std::clamp needs a lower bound not above the upper one, so an inverted range shrinks to its
  // minimum: 10 and 5 give 10..10. max_ keeps the 5, so a later SetMin(0) yields 0..5 and moves
  // the position from 10 to 5. The limits can thus be set in either order.
  position_ = std::clamp(position_, min_, std::max(min_, max_));
  Update();
}

void TProgressBar::SetPosition(int position) {
  position_ = std::clamp(position, min_, std::max(min_, max_));
  Update();
}

TTabSheet::TTabSheet() { AttachWidget(*this, new QWidget); }

TPageControl* TTabSheet::PageControl() const { return dynamic_cast<TPageControl*>(Parent()); }

void TTabSheet::SetTabVisible(bool visible) {
  tabVisible_ = visible;
  if (TPageControl* pc = PageControl()) pc->UpdateTab(*this);
}

// Counts pages in the order they were added, hidden tabs included; -1 for a sheet that is on no
// page control.
int TTabSheet::PageIndex() const {
  TPageControl* pc = PageControl();
  if (pc == nullptr) return -1;
  auto it = std::find(pc->pages_.begin(), pc->pages_.end(), this);
  return static_cast<int>(it - pc->pages_.begin());
}

void TTabSheet::CaptionChanged() {
  if (TPageControl* pc = PageControl()) pc->UpdateTab(*this);
}

TPageControl::TPageControl() {
  auto* tabs = new TPageTabs;
  AttachWidget(*this, tabs);
  QObject::connect(tabs, &QTabWidget::currentChanged, [this](int) {
    if (!syncing_ && OnChange) GuardCall([this] { OnChange(*this); });
  });
  SetBounds(0, 0, 289, 193);
}

TPageControl::~TPageControl() {
  // Taking the pages away during destruction would make the tab widget report new current pages to
  // a handler of a dying object. The flag silences that handler and the disconnect removes it; the
  // widget may already be gone, hence the test.
  syncing_ = true;
  if (auto* tabs = As<QTabWidget>(*this)) QObject::disconnect(tabs, &QTabWidget::currentChanged, nullptr, nullptr);
}

void TPageControl::ChildAdded(TControl& child) {
  auto* page = dynamic_cast<TTabSheet*>(&child);
  if (page == nullptr) return;
  pages_.push_back(page);
  // Adding the first tab makes it current and emits currentChanged, which must not look like a
  // page change by the user. The same holds when a removed or hidden tab makes Qt pick another.
  syncing_ = true;
  auto* tabs = As<QTabWidget>(*this);
  int index = tabs->addTab(page->Impl().widget, StripAccelerator(page->Caption()));
  tabs->setTabVisible(index, page->TabVisible());
  syncing_ = false;
}

void TPageControl::ChildRemoved(TControl& child) {
  // The child is looked up by address, and anything that never became a page is left alone. Its
  // widget may no longer exist, in which case there is no tab to take out here.
  auto it = std::find(pages_.begin(), pages_.end(), &child);
  if (it == pages_.end()) return;
  pages_.erase(it);
  syncing_ = true;
  auto* tabs = As<QTabWidget>(*this);
  if (QWidget* w = child.Impl().widget.data()) {
    int index = tabs->indexOf(w);
    if (index >= 0) tabs->removeTab(index);
  }
  syncing_ = false;
}

void TPageControl::UpdateTab(TTabSheet& page) {
  auto* tabs = As<QTabWidget>(*this);
  int index = tabs->indexOf(page.Impl().widget);
  if (index < 0) return;
  syncing_ = true;
  tabs->setTabText(index, StripAccelerator(page.Caption()));
  tabs->setTabVisible(index, page.TabVisible());
  syncing_ = false;
}

TTabSheet* TPageControl::ActivePage() const {
  QWidget* current = As<QTabWidget>(*this)->currentWidget();
  for (TTabSheet* page : pages_)
    if (page->Impl().widget.data() == current) return page;
  return nullptr;
}

// Ignores null and the sheets of another page control, and raises no OnChange.
void TPageControl::SetActivePage(TTabSheet* page) {
  if (page == nullptr || page->PageControl() != this) return;
  syncing_ = true;
  As<QTabWidget>(*this)->setCurrentWidget(page->Impl().widget);
  syncing_ = false;
}

int TPageControl::ActivePageIndex() const {
  TTabSheet* page = ActivePage();
  return page != nullptr ? page->PageIndex() : -1;
}

void TPageControl::SetActivePageIndex(int index) {
  if (index >= 0 && index < PageCount()) SetActivePage(pages_[static_cast<size_t>(index)]);
}

// OnChanging may refuse the switch by setting allow to false, before anything has moved. The
// switch itself is silent, so OnChange is raised here, once. Asking for an invalid page or the
// current one raises neither event.
void TPageControl::UserSelectPage(int index) {
  if (index < 0 || index >= PageCount() || index == ActivePageIndex()) return;
  bool allow = true;
  if (OnChanging) OnChanging(*this, allow);
  if (!allow) return;
  SetActivePageIndex(index);
  if (OnChange) OnChange(*this);
}

TScrollBox::TScrollBox() {
  auto* area = new QScrollArea;
  auto* inner = new QWidget;
  area->setWidget(inner);
  // The inner widget, which is passed to AttachWidget as the client, keeps the size FitContents
  // gives it instead of following the viewport.
  area->setWidgetResizable(false);
  AttachWidget(*this, area, inner);
  SetBounds(0, 0, 185, 41);
}

// Makes the inner widget cover at least the viewport, plus each visible child without alignment.
// With a viewport of 180 by 40 and a child at (10, 100) sized 50 by 20, it becomes 180 by 120 and
// can be scrolled down. Aligned children are left out, since their size follows from the box.
void TScrollBox::FitContents() {
  auto* area = As<QScrollArea>(*this);
  QWidget* inner = Impl().client.data();
  QRect bounds(0, 0, area->viewport()->width(), area->viewport()->height());
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c->Visible() && c->Align() == TAlign::None)
      bounds = bounds.united(QRect(c->Left(), c->Top(), c->Width(), c->Height()));
  }
  inner->resize(bounds.width(), bounds.height());
}

void TScrollBox::ChildAdded(TControl&) { FitContents(); }
void TScrollBox::ChildBoundsChanged(TControl&) { FitContents(); }

int TScrollBox::HorzPosition() const { return As<QScrollArea>(*this)->horizontalScrollBar()->value(); }
int TScrollBox::VertPosition() const { return As<QScrollArea>(*this)->verticalScrollBar()->value(); }

int TScrollBox::VisibleWidth() const { return As<QScrollArea>(*this)->viewport()->width(); }
int TScrollBox::VisibleHeight() const { return As<QScrollArea>(*this)->viewport()->height(); }

void TScrollBox::ScrollTo(int x, int y) {
  // The contents are sized first so that the scroll ranges match the children; the scroll bars
  // then limit x and y to those ranges.
  FitContents();
  auto* area = As<QScrollArea>(*this);
  area->horizontalScrollBar()->setValue(x);
  area->verticalScrollBar()->setValue(y);
}

namespace {

// One panel of a status bar: a label showing its text, or, with a drawer,
// the picture the drawer painted into the panel's own bitmap. The picture
// is kept, so a paint of the window only shows it again; the drawer runs
// when the panel was invalidated or its inside changed size.
class TStatusPanel : public QLabel {
 public:
  explicit TStatusPanel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setObjectName("panel");
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }

  TStatusBar::TPanelDrawer drawer;
  std::unique_ptr<TBitmap> picture;
  // Set to ask for a new run of the drawer. A plain repaint leaves it clear and shows the stored
  // picture again.
  bool dirty = true;
  // Counts runs of the drawer, not paints of the window.
  int paintCount = 0;
  TAlignment alignment = TAlignment::LeftJustify;

  // Runs the drawer when the picture is out of date; false without one.
  bool PaintPicture() {
    if (!drawer) return false;
    const QRect inside = contentsRect();
    // At least one pixel each way, so that a collapsed panel still has a bitmap to draw in.
    const int w = std::max(1, inside.width());
    const int h = std::max(1, inside.height());
    const TColor background = FromQColor(palette().color(QPalette::Window));
    if (!picture) {
      picture = std::make_unique<TBitmap>(w, h, background);
      dirty = true;
    } else if (picture->Width() != w || picture->Height() != h) {
      picture->SetSize(w, h, background);
      dirty = true;
    }
    if (dirty) {
      // Cleared before the drawer runs, so an invalidation made by the drawer itself is kept for
      // the next paint instead of being wiped out.
      dirty = false;
      TCanvas& canvas = picture->Canvas();
      canvas.FillRect(TGdiRect{0, 0, w, h}, TBrush{background});
      ++paintCount;
      drawer(canvas, TGdiRect{0, 0, w, h});
    }
    return true;
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (!drawer) {
      QLabel::paintEvent(e);
      return;
    }
    // The picture is finished before a painter is opened on the panel, so the drawer does not run
    // in the middle of the widget's own painting.
    GuardCall([this] { PaintPicture(); });
    QPainter painter(this);
    drawFrame(&painter);
    if (picture) painter.drawImage(contentsRect().topLeft(), *BitmapImage(*picture));
  }
};

std::vector<TStatusPanel*> Panels(const TStatusBar& bar) {
  std::vector<TStatusPanel*> panels;
  // Children come in creation order, so position i here belongs to panelWidths_[i]. The cast
  // passes over the label for the simple text, which is also a child of the bar.
  for (QObject* child : As<QFrame>(bar)->children()) {
    if (auto* panel = dynamic_cast<TStatusPanel*>(child)) panels.push_back(panel);
  }
  return panels;
}

// Panel i of a status bar; out_of_range when there is none.
TStatusPanel* PanelOf(const TStatusBar& bar, int i) {
  auto panels = Panels(bar);
  if (i < 0 || i >= static_cast<int>(panels.size()))
    throw std::out_of_range("Indeks panelu poza zakresem (" + std::to_string(i) + ")");
  return panels[static_cast<size_t>(i)];
}

Qt::Alignment QtAlignment(TAlignment alignment) {
  switch (alignment) {
    case TAlignment::RightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case TAlignment::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    case TAlignment::LeftJustify: break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

TStatusBar::TStatusBar() {
  auto* bar = new TResizing<QFrame>;
  bar->onResize = [this] { Arrange(); };
  auto* simple = new QLabel(bar);
  // Arrange finds this label by name and uses it without a test, so it must exist before the bar
  // is first resized.
  simple->setObjectName("simple");
  simple->hide();
  AttachWidget(*this, bar);
  SetBounds(0, 0, 200, 19);
  SetAlign(TAlign::Bottom);
}

int TStatusBar::AddPanel(int width, std::string text) {
  // The bar owns the new panel as its parent. Its width must be stored before Arrange runs, since
  // Arrange reads one width for each panel.
  new TStatusPanel(ToQ(text), As<QFrame>(*this));
  panelWidths_.push_back(width);
  Arrange();
  return PanelCount() - 1;
}

std::string TStatusBar::PanelText(int i) const { return FromQ(PanelOf(*this, i)->text()); }

void TStatusBar::SetPanelText(int i, std::string_view text) { PanelOf(*this, i)->setText(ToQ(text)); }

void TStatusBar::SetPanelWidth(int i, int width) {
  // Called for its range check: a bad index throws here, before panelWidths_ is touched.
  PanelOf(*this, i);
  panelWidths_[static_cast<size_t>(i)] = width;
  Arrange();
}

TGdiRect TStatusBar::PanelBounds(int i) const {
  // Brings the layout up to date first, so the answer does not depend on a resize event having
  // arrived. Right and bottom are computed from the size because QRect::right() is one less than
  // the exclusive edge returned here.
  Arrange();
  QRect r = PanelOf(*this, i)->geometry();
  return TGdiRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

TAlignment TStatusBar::PanelAlignment(int i) const { return PanelOf(*this, i)->alignment; }

void TStatusBar::SetPanelAlignment(int i, TAlignment alignment) {
  TStatusPanel* panel = PanelOf(*this, i);
  panel->alignment = alignment;
  panel->setAlignment(QtAlignment(alignment));
}

void TStatusBar::SetPanelDrawer(int i, TPanelDrawer draw) {
  TStatusPanel* panel = PanelOf(*this, i);
  panel->drawer = std::move(draw);
  // Without a drawer the old picture is useless, and the panel goes back to showing its text.
  if (!panel->drawer) panel->picture.reset();
  panel->dirty = true;
  panel->update();
}

void TStatusBar::InvalidatePanel(int i) {
  TStatusPanel* panel = PanelOf(*this, i);
  panel->dirty = true;
  panel->update();
}

void TStatusBar::Invalidate() {
  // Marked before the base class repaints, so a paint that follows at once already runs the
  // drawers.
  for (TStatusPanel* panel : Panels(*this)) panel->dirty = true;
  TWinControl::Invalidate();
  for (TStatusPanel* panel : Panels(*this)) panel->update();
}

int TStatusBar::PanelPaintCount(int i) const { return PanelOf(*this, i)->paintCount; }

std::uint32_t TStatusBar::PanelPixel(int i, int x, int y) {
  TStatusPanel* panel = PanelOf(*this, i);
  // Runs the drawer first if the picture is out of date, so no paint event is needed. A panel
  // without a drawer gives 0xFFFFFFFF.
  if (!panel->PaintPicture() || !panel->picture) return 0xFFFFFFFFu;
  return panel->picture->Pixel(x, y);
}

void TStatusBar::SetSimplePanel(bool simple) {
  simplePanel_ = simple;
  Arrange();
}

void TStatusBar::SetSimpleText(std::string text) {
  simpleText_ = std::move(text);
  As<QFrame>(*this)->findChild<QLabel*>("simple")->setText(ToQ(simpleText_));
}

void TStatusBar::Arrange() const {
  auto* bar = As<QFrame>(*this);
  auto* simple = bar->findChild<QLabel*>("simple");
  simple->setGeometry(2, 2, std::max(0, bar->width() - 4), std::max(0, bar->height() - 4));
  simple->setVisible(simplePanel_);
  auto panels = Panels(*this);
  int x = 0;
  for (size_t i = 0; i < panels.size(); ++i) {
    const bool last = i + 1 == panels.size();
    int w = panelWidths_[i];
    // A negative width means "the rest of the bar" on the last panel and zero on another. Widths
    // 50, 100 and -1 on a bar of 200 stand at x = 0, 52 and 154, and the last is 46 wide, as two
    // pixels separate the panels.
    if (w < 0) w = last ? std::max(0, bar->width() - x) : 0;
    panels[i]->setGeometry(x, 2, w, std::max(0, bar->height() - 2));
    panels[i]->setVisible(!simplePanel_);
    x += w + 2;
  }
}

TImage::TImage() {
  auto* label = new QLabel;
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  AttachWidget(*this, label);
  Impl().clickOnRelease = true;
  SetBounds(0, 0, 105, 105);
}

bool TImage::LoadFromFile(const std::string& path) {
  QPixmap pixmap;
  // Loading goes through a local pixmap, so a failure leaves the picture shown before in place;
  // the other two loaders do the same.
  if (!pixmap.load(ToQ(path))) return false;
  As<QLabel>(*this)->setPixmap(pixmap);
  return true;
}

bool TImage::LoadFromData(const void* data, std::size_t size) {
  QPixmap pixmap;
  // The size is limited before the cast, as loadFromData takes a 32-bit length and a larger value
  // would be cut.
  if (data == nullptr || size == 0 || size > static_cast<std::size_t>(INT_MAX) ||
      !pixmap.loadFromData(static_cast<const uchar*>(data), static_cast<uint>(size)))
    return false;
  As<QLabel>(*this)->setPixmap(pixmap);
  return true;
}

bool TImage::LoadApplicationIcon(int size) {
  // The icon belongs to QApplication and a QPixmap needs it too, so it must exist before either is
  // used.
  EnsureApplication();
  const QIcon icon = QApplication::windowIcon();
  if (icon.isNull() || size <= 0) return false;
  const QPixmap pixmap = icon.pixmap(size, size);
  if (pixmap.isNull()) return false;
  As<QLabel>(*this)->setPixmap(pixmap);
  return true;
}

void TImage::Clear() { As<QLabel>(*this)->clear(); }
bool TImage::Empty() const { return As<QLabel>(*this)->pixmap().isNull(); }
int TImage::PictureWidth() const { return As<QLabel>(*this)->pixmap().width(); }
int TImage::PictureHeight() const { return As<QLabel>(*this)->pixmap().height(); }

void TImage::SetStretch(bool stretch) {
  stretch_ = stretch;
  UpdateView();
}

void TImage::SetCenter(bool center) {
  center_ = center;
  UpdateView();
}

void TImage::UpdateView() {
  auto* label = As<QLabel>(*this);
  label->setScaledContents(stretch_);
  label->setAlignment(center_ ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignTop));
}

TSplitter::TSplitter() {
  auto* frame = new QFrame;
  AttachWidget(*this, frame);
  SetBounds(0, 0, 3, 100);
  SetAlign(TAlign::Left);
  SetCursor(crHSplit);
}

// Finds the control the splitter resizes: visible, with the same alignment, and touching it on the
// side of the parent's edge. A left splitter at x = 100 matches a control from 0 to 100; a right
// one matches a control starting at its own right edge. A gap of even one pixel means no match.
TControl* TSplitter::Neighbour() const {
  TWinControl* parent = Parent();
  if (parent == nullptr) return nullptr;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (c == this || c->Align() != Align() || !c->Visible()) continue;
    switch (Align()) {
      case TAlign::Left: if (c->Left() + c->Width() == Left()) return c; break;
      case TAlign::Right: if (Left() + Width() == c->Left()) return c; break;
      case TAlign::Top: if (c->Top() + c->Height() == Top()) return c; break;
      case TAlign::Bottom: if (Top() + Height() == c->Top()) return c; break;
      default: break;
    }
  }
  return nullptr;
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TControl::MouseDown(button, shift, x, y);
  TControl* n = Neighbour();
  if (button != TMouseButton::Left || n == nullptr) return;
  bool horizontal = Align() == TAlign::Left || Align() == TAlign::Right;
  dragging_ = true;
  // Kept in the parent's coordinates, because the splitter moves along with the neighbour while x
  // and y count from its own corner. Pressed at x = 1 with Left 100, it stores 101; with the mouse
  // at 131 the change is 30, whether the splitter has moved yet or not.
  start_ = horizontal ? x + Left() : y + Top();
  startSize_ = horizontal ? n->Width() : n->Height();
}

void TSplitter::MouseMove(TShiftState shift, int x, int y) {
  TControl::MouseMove(shift, x, y);
  TControl* n = Neighbour();
  if (!dragging_ || n == nullptr) return;
  bool horizontal = Align() == TAlign::Left || Align() == TAlign::Right;
  int delta = (horizontal ? x + Left() : y + Top()) - start_;
  // On the right and bottom edges the neighbour lies beyond the splitter, so moving towards it
  // must make it smaller. The size is worked out from the one at the start, not step by step, so
  // holding it at minSize_ loses no distance.
  if (Align() == TAlign::Right || Align() == TAlign::Bottom) delta = -delta;
  int size = std::max(minSize_, startSize_ + delta);
  if (horizontal) n->SetWidth(size);
  else n->SetHeight(size);
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TControl::MouseUp(button, shift, x, y);
  if (!dragging_) return;
  // Applies the release position as a last move, which needs dragging_ still set; OnMoved then
  // comes once, with the final size in place.
  MouseMove(shift, x, y);
  dragging_ = false;
  if (OnMoved) OnMoved(*this);
}

}  // namespace platform
