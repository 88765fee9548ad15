/*
 * Fills and sizes a window whose rows are lines of tab-separated label and value cells. SetLabel
 * and SetValue get the line from EnsureRow, locate the cell with FindColumn, replace just that
 * stretch and then format it. Positions count characters, not UTF-8 bytes, so texts pass through
 * Decode before they are measured. Showing the window fits its size to the rows present at that
 * moment, so rows are best filled in before it is shown.
 */
#include "objects/infownd.h"

#include <algorithm>

#include "platform/gui/app/application.h"

namespace {

// Yields one element per code point; the lead byte tells how many continuation bytes follow. The
// bytes C5 82 give 5 from the lead and 2 from the next, so 5 * 64 + 2 = 0x142. A byte that is no
// valid lead stands for itself, and a sequence cut off by the end of S yields what was read so
// far.
std::u32string Decode(const std::string& S) {
  std::u32string out;
  for (std::size_t i = 0; i < S.size();) {
    const auto c = static_cast<unsigned char>(S[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 0;
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    ++i;
    for (int k = 0; k < extra && i < S.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(S[i]) & 0x3F);
    out.push_back(cp);
  }
  return out;
}

int Chars(const std::string& S) { return static_cast<int>(Decode(S).size()); }

// Column 3 needs two separators before it, columns 0 and 1 none.
std::string Tabs(int Col) { return std::string(Col > 1 ? static_cast<std::size_t>(Col - 1) : 0, '\t'); }

}  // namespace

TGrObjInfo::TGrObjInfo() {
  SetCaption("Informacja");
  SetBorderStyle(platform::TFormBorderStyle::Dialog);
  // Over the middle of the program's frame, clear of its menu bar.
  SetPosition(platform::TPosition::MainFormCenter);
  SetBounds(0, 0, kDesignedWidth, 285);
  info_ = Create<platform::TCellRichEdit>(this, "Info");
  info_->SetBounds(0, 0, kDesignedWidth, kDesignedBoxHeight);
  info_->SetWordWrap(false);
  info_->SetTabStop(false);
  ok_ = Create<platform::TBitBtn>(this, "BitBtn1");
  ok_->SetKind(platform::TBitBtnKind::OK);
  // Esc closes the window as Enter does: it shows, it asks nothing.
  ok_->SetCancel(true);
  ok_->SetBounds(167, 254, 75, 25);
  SetTabStops();
}

void TGrObjInfo::SetTabStops() { info_->SetTabStopsPoints({52.0, 110.0, 170.0}); }

void TGrObjInfo::FitToRows() {
  // The designed size unless the rows need more: every label and value
  // (dates and coordinates among them) shows whole, without a scroll bar,
  // however wide the face draws them. The window stays centred where it was
  // placed.
  // A list longer than the screen scrolls: the box then keeps room for its
  // vertical scroll bar.
  const int screenWidth = platform::SystemMetric(platform::TSystemMetric::ScreenWidth);
  const int screenHeight = platform::SystemMetric(platform::TSystemMetric::ScreenHeight);
  const int maxHeight = std::max(kDesignedBoxHeight, screenHeight * 3 / 4);
  const int contentHeight = info_->ContentHeight();
  const int scrollBar = contentHeight > maxHeight ? kScrollBarRoom : 0;
  // The inner max keeps the upper bound from falling below the lower one on a narrow screen, as
  // std::clamp requires.
  const int width = std::clamp(info_->ContentWidth() + scrollBar, kDesignedWidth,
                               std::max(kDesignedWidth, screenWidth - 40));
  const int boxHeight = std::clamp(contentHeight, kDesignedBoxHeight, maxHeight);
  const int growX = width - info_->Width();
  const int growY = boxHeight - info_->Height();
  if (growX <= 0 && growY <= 0) return;
  // Half of the growth goes to each side: 100 pixels more height move the top up by 50.
  SetBounds(Left() - std::max(growX, 0) / 2, Top() - std::max(growY, 0) / 2, Width() + std::max(growX, 0),
            Height() + std::max(growY, 0));
  info_->SetBounds(0, 0, width, boxHeight);
  ok_->SetBounds((width - 75) / 2, boxHeight + 5, 75, 25);
}

void TGrObjInfo::DoShow() {
  FitToRows();
  info_->CaretToStart();
  platform::TForm::DoShow();
}

// With A, colon, tab, 1, tab, B in Line, the tab after the colon is skipped and the next one ends
// column 1, so column 2 starts at index 5.
std::optional<std::size_t> TGrObjInfo::FindColumn(const std::u32string& Line, int Col) {
  if (Col <= 1) return 0;
  int ended = 0;
  for (std::size_t i = 0; i < Line.size(); ++i) {
    if (Line[i] != U'\t') continue;
    if (i == 0 || Line[i - 1] != U':') {
      ++ended;
      if (ended == Col - 1) return i + 1;
    }
  }
  return std::nullopt;
}

std::u32string TGrObjInfo::EnsureRow(int Row) {
  while (info_->LineCount() < Row + 1) info_->AppendLine();
  return Decode(info_->Line(Row));
}

void TGrObjInfo::SetLabel(int Row, int Col, const std::string& Text) {
  if (Row < 0) return;
  const std::u32string line = EnsureRow(Row);
  int start;
  if (Col == 0 || line.empty()) {
    // The whole line is replaced, and leading tabs stand for the empty columns so that FindColumn
    // can find this one later.
    info_->ReplaceInLine(Row, 0, static_cast<int>(line.size()), Tabs(Col) + Text + ":\t");
    start = Col > 1 ? Col - 1 : 0;
    SetTabStops();
  } else if (const std::optional<std::size_t> q = FindColumn(line, Col); !q) {
    info_->ReplaceInLine(Row, static_cast<int>(line.size()), 0, "\t" + Text + ":\t");
    start = static_cast<int>(line.size()) + 1;
  } else {
    const std::size_t colon = line.find(U':', *q);
    const std::size_t end = colon == std::u32string::npos ? *q : colon;
    info_->ReplaceInLine(Row, static_cast<int>(*q), static_cast<int>(end - *q), Text);
    start = static_cast<int>(*q);
  }
  // One character more than the text, so that the colon takes the label's format too.
  info_->FormatRange(Row, start, Chars(Text) + 1, kLabelColour, false);
}

void TGrObjInfo::SetValue(int Row, int Col, const std::string& Text) {
  if (Row < 0) return;
  const std::u32string line = EnsureRow(Row);
  int start;
  if (Col == 0 || line.empty()) {
    info_->ReplaceInLine(Row, 0, static_cast<int>(line.size()), Tabs(Col) + Text);
    start = Col > 1 ? Col - 1 : 0;
  } else if (const std::optional<std::size_t> q = FindColumn(line, Col); !q) {
    start = static_cast<int>(line.size());
    info_->ReplaceInLine(Row, start, 0, Text);
  } else {
    const std::size_t colon = line.find(U':', *q);
    // Skips the colon and its tab; min keeps the start inside a line that ends at the colon.
    const std::size_t from = std::min(colon == std::u32string::npos ? *q : colon + 2, line.size());
    // The value ends at the next tab, so later columns survive the replacement.
    std::size_t to = line.find(U'\t', from);
    if (to == std::u32string::npos) to = line.size();
    info_->ReplaceInLine(Row, static_cast<int>(from), static_cast<int>(to - from), Text);
    start = static_cast<int>(from);
  }
  info_->FormatRange(Row, start, Chars(Text), kValueColour, true);
}
