/*
 * Edits a QTextEdit's document by paragraph number and character offset. Edits and format queries
 * on part of a line go through SelectInBlock, which turns line, start and count into a document
 * cursor, and do nothing or return a default when the line does not exist. Tab stops are taken in
 * points, kept as given, and converted to pixels for the document.
 */
#include "platform/gui/text/richedit.h"

#include <cmath>

#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>

#include "platform/gui/controls/controls_impl.h"

namespace platform {

namespace {

// A cursor selecting Count characters of block I from From (clamped); false
// when there is no such block.
bool SelectInBlock(QTextDocument* Doc, int I, int From, int Count, QTextCursor& Cursor) {
  const QTextBlock block = Doc->findBlockByNumber(I);
  if (!block.isValid()) return false;
  // A block's length counts its separator: "abc" has length 4, so the last valid offset is 3.
  const int length = block.length() - 1;  // without the paragraph end
  const int from = std::clamp(From, 0, length);
  // For "abcdef", From 4 and Count 10 give the range 4 to 6. A negative Count gives an empty
  // selection at from.
  const int to = std::clamp(From + std::max(Count, 0), from, length);
  Cursor = QTextCursor(Doc);
  Cursor.setPosition(block.position() + from);
  Cursor.setPosition(block.position() + to, QTextCursor::KeepAnchor);
  return true;
}

}  // namespace

TCellRichEdit::TCellRichEdit() = default;

int TCellRichEdit::ContentWidth() const {
  auto* edit = As<QTextEdit>(*this);
  const int frame = 2 * edit->frameWidth();
  // Rounded up so that a fraction of a pixel is not cut off: an ideal width of 100.2 with a frame
  // of 1 gives 101 + 2 + 4 = 107.
  return static_cast<int>(std::ceil(edit->document()->idealWidth())) + frame + 4;
}

int TCellRichEdit::ContentHeight() const {
  auto* edit = As<QTextEdit>(*this);
  const int frame = 2 * edit->frameWidth();
  return static_cast<int>(std::ceil(edit->document()->size().height())) + frame + 4;
}

// Blocks are paragraphs, so a line wrapped on screen still counts once.
int TCellRichEdit::LineCount() const { return As<QTextEdit>(*this)->document()->blockCount(); }

std::string TCellRichEdit::Line(int I) const {
  const QTextBlock block = As<QTextEdit>(*this)->document()->findBlockByNumber(I);
  return block.isValid() ? FromQ(block.text()) : std::string();
}

void TCellRichEdit::AppendLine() {
  QTextCursor cursor(As<QTextEdit>(*this)->document());
  cursor.movePosition(QTextCursor::End);
  // The new block takes over the format of the one before it, tab stops included.
  cursor.insertBlock();
}

void TCellRichEdit::ReplaceInLine(int I, int From, int Count, std::string_view Text) {
  QTextCursor cursor;
  if (!SelectInBlock(As<QTextEdit>(*this)->document(), I, From, Count, cursor)) return;
  // Inserting removes the selected characters first; with Count 0 it is a plain insertion at From.
  cursor.insertText(ToQ(Text));
}

void TCellRichEdit::FormatRange(int I, int From, int Count, std::uint32_t Color, bool Bold) {
  QTextCursor cursor;
  if (!SelectInBlock(As<QTextEdit>(*this)->document(), I, From, Count, cursor)) return;
  QTextCharFormat format;
  format.setForeground(ToQColor(Color));
  format.setFontWeight(Bold ? QFont::Bold : QFont::Normal);
  // Merging changes only the colour and weight set above; the family, size and other properties of
  // the characters stay.
  cursor.mergeCharFormat(format);
}

std::uint32_t TCellRichEdit::ColorInLine(int I, int Pos) const {
  QTextCursor cursor;
  // A cursor's charFormat describes the character before it, hence Pos + 1: for character 2 the
  // cursor stands at 3. Beyond the end it is clamped, so the last character answers.
  if (!SelectInBlock(As<QTextEdit>(*this)->document(), I, Pos + 1, 0, cursor)) return 0;
  return FromQColor(cursor.charFormat().foreground().color());
}

bool TCellRichEdit::BoldInLine(int I, int Pos) const {
  QTextCursor cursor;
  if (!SelectInBlock(As<QTextEdit>(*this)->document(), I, Pos + 1, 0, cursor)) return false;
  // Weights heavier than Bold count as bold too.
  return cursor.charFormat().fontWeight() >= QFont::Bold;
}

void TCellRichEdit::SetTabStopsPoints(const std::vector<double>& Points) {
  tabPoints_ = Points;
  auto* edit = As<QTextEdit>(*this);
  // A point is 1/72 inch: at 96 dpi the factor is 1.333, and a stop at 36 points lies at 48
  // pixels.
  const double pixelsPerPoint = edit->logicalDpiX() / 72.0;
  QList<QTextOption::Tab> tabs;
  for (double p : Points) tabs.append(QTextOption::Tab(p * pixelsPerPoint, QTextOption::LeftTab));
  QTextDocument* doc = edit->document();
  QTextOption option = doc->defaultTextOption();
  option.setTabs(tabs);
  doc->setDefaultTextOption(option);
  QTextCursor cursor(doc);
  cursor.select(QTextCursor::Document);
  QTextBlockFormat block;
  block.setTabPositions(tabs);
  // The document's default option does not write to the paragraphs' own formats, which
  // TabStopsPointsInLine reads, so the stops are merged into every existing paragraph as well.
  cursor.mergeBlockFormat(block);
}

std::vector<double> TCellRichEdit::TabStopsPointsInLine(int I) const {
  auto* edit = As<QTextEdit>(*this);
  const QTextBlock block = edit->document()->findBlockByNumber(I);
  std::vector<double> points;
  if (!block.isValid()) return points;
  const double pixelsPerPoint = edit->logicalDpiX() / 72.0;
  for (const QTextOption::Tab& tab : block.blockFormat().tabPositions())
    points.push_back(tab.position / pixelsPerPoint);
  return points;
}

void TCellRichEdit::CaretToStart() {
  auto* edit = As<QTextEdit>(*this);
  QTextCursor cursor(edit->document());
  cursor.movePosition(QTextCursor::Start);
  edit->setTextCursor(cursor);
}

// Counted from the start of the whole document, each paragraph end as one character, unlike the
// offsets within a line used elsewhere.
int TCellRichEdit::CaretPosition() const { return As<QTextEdit>(*this)->textCursor().position(); }

bool TCellRichEdit::WordWrap() const { return As<QTextEdit>(*this)->lineWrapMode() != QTextEdit::NoWrap; }

void TCellRichEdit::SetWordWrap(bool Wrap) {
  As<QTextEdit>(*this)->setLineWrapMode(Wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

}  // namespace platform
