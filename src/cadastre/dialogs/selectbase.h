// The two dialogs that choose one entry of a list: "Wybierz dodatkową bazę"
// (TSelDBWnd), whose list the caller fills (the extra bases, or with the
// caption "Wybierz interfejs szukający" the search interfaces), and
// "Wybierz bazę" (TSelectLotsToFillWnd), which lists the bases it is given.
// A double click on a selected entry closes either with OK. After OK the
// caller reads the selected index (-1: none, the list may be empty) and the
// entry's object.
//
// GUI thread only. Whoever makes a dialog owns it; it owns its controls. The
// objects of the entries are the caller's and outlive the dialog.
#pragma once

#include "cadastre/dialogs/baselist.h"
#include "platform/gui/forms/forms.h"

namespace platform {
class TButton;
class TListBox;
}  // namespace platform

// A list and OK / "Anuluj" under it.
class TListChoiceWnd : public platform::TForm {
public:
  platform::TListBox* List = nullptr;
  platform::TButton* OkButton = nullptr;
  platform::TButton* CancelButton = nullptr;

  // The selected entry (-1: none) and the object it carries (null: none).
  int SelectedIndex() const;
  void* SelectedObject() const;

protected:
  explicit TListChoiceWnd(const char* Caption);

private:
  // A double click closes with OK when an entry is selected.
  void ListDblClick();
};

class TSelDBWnd : public TListChoiceWnd {
public:
  static constexpr char kCaption[] = "Wybierz dodatkową bazę";
  // The caption when the list holds search interfaces.
  static constexpr char kInterfaceCaption[] = "Wybierz interfejs szukający";

  // An empty list: the caller fills List->Items() (FillBaseItems for bases).
  TSelDBWnd();
};

class TSelectLotsToFillWnd : public TListChoiceWnd {
public:
  static constexpr char kCaption[] = "Wybierz bazę";

  // The list holds Bases, none selected.
  explicit TSelectLotsToFillWnd(const TLotsBaseList& Bases);

  // The group of the selected entry; null without a selection.
  TLotsDB* SelectedBase() const;
};
