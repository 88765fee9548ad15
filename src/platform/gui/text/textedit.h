// A plain-text editing area for whole text files, and a spin edit.
//
// TPlainTextEdit: unformatted text in one font, both scroll bars always
// shown, no word wrap; Tab types a tab character, Enter a line break. It
// keeps a modified flag (set by typing or by a cut, paste or replacement,
// cleared by SetModified), a selection counted in characters of the text
// with line ends as one character, cut, copy and paste through the
// clipboard, and a downward search with the case and whole-word options.
//
// TSpinEdit: a number stepped by its arrows (or the Up and Down keys)
// between Min and Max by Increment, in an edit that can be read only.
//
// GUI thread only; the form that holds a control owns it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/controls/controls.h"

namespace platform {

class TPlainTextEdit : public TWinControl {
 public:
  TPlainTextEdit();

  // The lines of the text (UTF-8, without line ends); an empty text has
  // none.
  std::vector<std::string> Lines() const;
  // Replaces the whole text by the lines; the text then counts as
  // unchanged and the caret stands at its start.
  void SetLines(const std::vector<std::string>& lines);
  // The text with "\n" between lines.
  std::string Text() const;

  bool Modified() const;
  void SetModified(bool modified);

  // The selection: its start and length in characters.
  int SelStart() const;
  int SelLength() const;
  void SetSelection(int start, int length);
  std::string SelText() const;
  // Replaces the selection by text (typed in by the program, so it can be
  // undone); the text counts as modified.
  void ReplaceSelection(std::string_view text);

  void CutToClipboard();
  void CopyToClipboard();
  void PasteFromClipboard();

  // The font of the whole text.
  void SetFontName(const std::string& name);
  std::string FontName() const;
  void SetFontSize(int points);
  int FontSize() const;

  // The first place at or after from where what stands, searching to the
  // end of the text; -1 when it is not there (or what is empty). With
  // wholeWord a match must have no letter, digit or '_' just before or
  // after it.
  int Find(std::string_view what, int from, bool matchCase, bool wholeWord) const;

  // Any change of the text, by the user or the program.
  TNotifyEvent OnChange;
};

class TSpinEdit : public TWinControl {
 public:
  TSpinEdit();
  int Min() const;
  int Max() const;
  void SetRange(int min, int max);
  int Increment() const;
  void SetIncrement(int step);
  int Position() const;
  // Sets the position in code (kept within the range); fires OnChange.
  void SetPosition(int value);
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);
  // A step up (true) or down, as a click on an arrow.
  void Step(bool up);

  TNotifyEvent OnChange;
};

}  // namespace platform
