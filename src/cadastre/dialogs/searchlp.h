// The search dialogs: "Szukaj działki" (TSearchLP) asks for a parcel number
// and the bases to search, and, with the caption and label of a point
// search, for a point number; "Szukaj osnowy" (TSearchOsnowa) asks for the
// classes of control points instead of a number.
//
// The base choice is one of two states: "Szukaj wśród wszystkich baz"
// ticked (and disabled, so that it is left only by choosing a base) with no
// base selected, or one base selected with the box unticked and enabled.
// After OK the caller reads Name and the selected base (index -1: every
// listed base); the text of Name is remembered for the next search dialog
// (LastSearchText), whether it searched for a parcel or a point.
//
// GUI thread only. Whoever makes a dialog owns it; it owns its controls. The
// groups of the list are the view's and outlive the dialog.
#pragma once

#include <string>

#include "cadastre/dialogs/baselist.h"
#include "platform/gui/forms/forms.h"

namespace platform {
class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TGroupBox;
class TLabel;
}  // namespace platform

// The number text last confirmed in a search dialog while the program runs
// (empty at start).
std::string& LastSearchText();

class TSearchLP : public platform::TForm {
public:
  static constexpr char kCaption[] = "Szukaj działki";
  // Caption and label of the point search.
  static constexpr char kPointCaption[] = "Szukaj punktu";
  static constexpr char kPointLabel[] = "Podaj &numer punktu";

  // Name holds LastSearchText, List the bases without a selection,
  // SearchAll is ticked and disabled.
  explicit TSearchLP(const TLotsBaseList& Bases);

  platform::TLabel* LabelTitle = nullptr;
  platform::TEdit* Name = nullptr;
  platform::TCheckBox* SearchAll = nullptr;
  platform::TComboBox* List = nullptr;
  platform::TButton* OkButton = nullptr;
  platform::TButton* CancelButton = nullptr;

  // The selected base: -1 (and null) for every listed base.
  int SelectedIndex() const;
  TLotsDB* SelectedBase() const;

protected:
  // Places the base choice and the buttons from Top down and sizes the
  // window to them.
  void ArrangeFrom(int Top);

private:
  // Ticked: disabled, and no base selected.
  void SearchAllClick();
  // A base chosen: the box unticked and enabled again.
  void ListChange();
};

class TSearchOsnowa : public TSearchLP {
public:
  static constexpr char kCaption[] = "Szukaj osnowy";

  // As TSearchLP without the number: the classes take its place, none
  // ticked.
  explicit TSearchOsnowa(const TLotsBaseList& Bases);

  platform::TGroupBox* Classes = nullptr;
  platform::TCheckBox* Cat1 = nullptr;
  platform::TCheckBox* Cat2 = nullptr;
  platform::TCheckBox* Cat3 = nullptr;
  platform::TCheckBox* Cat4 = nullptr;
};
