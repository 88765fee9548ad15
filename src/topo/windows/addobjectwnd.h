// The two windows of an object edit that choose objects:
//
// - TAddObjectWnd "Dodaj obiekt": the object picker (activeobjwnd.h) with
//   the switch ModifyDescr "Modyfikacja części opisowej obiektu" (change
//   only the descriptive part). The switch starts with its value of the
//   last OK of the program run (off at first) and OK remembers it. It is
//   hidden at first; the edit start shows it for a modification.
// - TAddSubObjectWnd "Dodawanie podobiektów": one of several candidate
//   sub-objects, one row per candidate ("code identifier"). The candidate
//   chosen in the list is shown on the map in the preview colour
//   (highlight 2 when adding, highlight 3 when removing); choosing another
//   row shows that one instead, and closing, with any button, takes the
//   preview away again. The caller reads ChosenObject after OK.
//
// GUI thread only. Whoever makes a window owns it (MakeForm); a window owns
// its controls and its copy of the candidates; it refers to the manager and
// the database, which must outlive it (the preview is taken away at the
// latest when the window is freed).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "topo/database/objectparts.h"
#include "topo/windows/activeobjwnd.h"

namespace platform {
class TCheckBox;
class TListBox;
}  // namespace platform

inline constexpr char kAddObjectCaption[] = "Dodaj obiekt";
inline constexpr char kAddSubObjectCaption[] = "Dodawanie podobiektów";

// The last OK value of ModifyDescr for the program run (off at start).
bool& LastModifyDescr();

class TAddObjectWnd : public TActiveObjectWnd {
 public:
  // The picker with its lists filled, ambiguous codes refused, the last
  // choice shown.
  explicit TAddObjectWnd(TObjects& Objects);

  platform::TCheckBox* ModifyDescr = nullptr;

  // The picker's close with OK, then the switch remembered.
  bool FormCloseQuery() override;
};

// The text of a candidate's row: the code and one blank, together at most
// 12 characters, then the identifier, the whole at most 36.
std::string SubObjectRowText(const TObjectRecord& Record);

class TAddSubObjectWnd : public platform::TForm {
 public:
  // AddMode: the candidates are offered for adding (preview in highlight
  // 2), else for removing (highlight 3). The first row is chosen and shown.
  TAddSubObjectWnd(TObjectDatabase& Database, std::vector<TRecObjC> Candidates, bool AddMode);
  ~TAddSubObjectWnd() override;

  platform::TListBox* ListBox = nullptr;
  platform::TBitBtn* OkBtn = nullptr;
  platform::TBitBtn* CancelBtn = nullptr;

  // The chosen row's candidate replaces the one shown on the map.
  void ShowCandidate();
  // A click that changes the chosen row shows its candidate.
  void ListBoxClick();
  // A double click on a chosen row closes with OK.
  void ListBoxDblClick();
  // Takes the preview away (closing with any button).
  void FormClose();

  // The object number of the chosen row; -1 when none is chosen.
  std::int32_t ChosenObject() const;
  // The index of the candidate shown on the map; -1 none.
  int ShownIndex() const { return shown_; }
  const std::vector<TRecObjC>& Candidates() const { return candidates_; }

 private:
  // The shown candidate's preview entries leave the manager's sub-element
  // list and their elements get back the colour they have without it: that
  // of another entry of the same element, highlight 1 for an element of
  // the shown object, else the normal colour.
  void HidePreview();

  TObjectDatabase& database_;
  std::vector<TRecObjC> candidates_;
  std::uint32_t previewColour_;
  int shown_ = -1;
};
