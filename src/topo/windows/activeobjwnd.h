// The object picker windows of the objects manager:
//
// - TActiveObjectWnd "Uaktywnij obiekt": a database name, an object code, a
//   base type and an identifier. The names are the open databases'
//   catalogues; the codes and types are those of the named database, or of
//   all of them (a code that several databases define listed once and
//   noted ambiguous). Closing with OK remembers the name, code and type for
//   the program run and, unless ambiguous codes are allowed, refuses an
//   ambiguous code until a database is named.
// - TSelectObjectWnd "Wybór obiektów dla interfejsu": the same with the
//   information interface libraries (kind 6) of the chosen database, code
//   or type; OK fills the caller's selection parameters and remembers the
//   interface for the program run.
// - TSelectObjCatWnd "Konfiguracja obiektów": the layer catalogues of a
//   view's root that hold text or line layers, one of which the user
//   chooses for the objects configuration.
//
// GUI thread only. Whoever makes a window owns it (MakeForm); a window owns
// its controls, refers to the manager and its databases (which outlive it)
// and, for TSelectObjectWnd, to the caller's selection parameters;
// TSelectObjCatWnd refers to the catalogues, which must outlive it.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/forms/forms.h"

class TGrupaWarstw;
class TKatalogWarstw;
class TObjectDatabase;
class TObjects;
struct TSelectionParams;
namespace platform {
class TBitBtn;
class TButton;
class TComboBox;
class TEdit;
class TLabel;
class TListBox;
}  // namespace platform

inline constexpr char kActiveObjectCaption[] = "Uaktywnij obiekt";
inline constexpr int kActiveObjectHelpContext = 513;
inline constexpr char kSelectObjectCaption[] = "Wybór obiektów dla interfejsu";
inline constexpr int kSelectObjectHelpContext = 5191;
inline constexpr char kAmbiguousCodeText[] =
    "Wybrany kod obiektu występuje w kilku bazach. Żeby można było go wybrać określ najpierw nazwę bazy";
inline constexpr char kNoInterfaceText[] = "Nie wybrano interfejsu";
inline constexpr char kSelectObjCatCaption[] = "Konfiguracja obiektów";

// The choices remembered for the program run (empty at start).
struct TPickerChoices {
  std::string Name, Code, Type, Interface;
};
TPickerChoices& PickerChoices();

class TActiveObjectWnd : public platform::TForm {
 public:
  // FillLists: the code and type lists are filled at once; AmbiguousAllowed:
  // OK takes a code several databases define; UseActive: the active
  // object's database, code or type and identifier are shown when there is
  // one.
  TActiveObjectWnd(TObjects& Objects, bool FillLists, bool AmbiguousAllowed, bool UseActive);

  platform::TLabel* NamesLabel = nullptr;
  platform::TComboBox* Names = nullptr;  // "Nazwa bazy:"
  platform::TLabel* CodesLabel = nullptr;
  platform::TComboBox* Codes = nullptr;  // "Kod obiektu:"
  platform::TLabel* TypesLabel = nullptr;
  platform::TComboBox* Types = nullptr;  // "Typ bazy:"
  platform::TLabel* IDLabel = nullptr;
  platform::TEdit* ID = nullptr;  // "Identyfikator:"
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;

  // The database Names lists under Name exactly, or null.
  TObjectDatabase* ListedDatabase(const std::string& Name) const;
  // The database the item Text of Box carries (exact), or null.
  static TObjectDatabase* ItemDatabase(platform::TComboBox& Box, const std::string& Text);
  // The codes several databases define (upper case), since the last fill
  // of all databases.
  const std::vector<std::string>& AmbiguousCodes() const { return ambiguous_; }

  // A typed name that equals a listed one but for the letter case takes
  // the listed spelling; then the lists are filled.
  virtual void NamesChange();
  // The close with OK: remembers the choice; false keeps the window open.
  virtual bool FormCloseQuery();

 protected:
  // The code and type lists for the name in Names (all databases when
  // empty; nothing changes for a name not listed).
  void FillLists();

  TObjects& objects_;
  bool ambiguousAllowed_;
  bool doNotRemember_ = false;

 private:
  std::vector<std::string> ambiguous_;
  bool changing_ = false;
};

class TSelectObjectWnd : public TActiveObjectWnd {
 public:
  // LockFields: the active object's choice, the four fields disabled and
  // nothing remembered but the interface.
  TSelectObjectWnd(TObjects& Objects, bool LockFields, TSelectionParams& Selection);

  platform::TLabel* InterfacesLabel = nullptr;
  platform::TComboBox* Interfaces = nullptr;  // "Interfejsy:"

  void NamesChange() override;
  bool FormCloseQuery() override;

 private:
  // The database that the name, else the type, else the code chooses;
  // All when none is given (then null).
  TObjectDatabase* ChosenDatabase(bool& All) const;
  void FillInterfaces();

  TSelectionParams& selection_;
};

class TSelectObjCatWnd : public platform::TForm {
 public:
  // Lists the catalogues of the active map view's layer root.
  TSelectObjCatWnd();
  // Lists, by name in the root's order, every catalogue among the direct
  // children of Root (null: none) whose kind mask has the text or the line
  // bit.
  explicit TSelectObjCatWnd(TGrupaWarstw* Root);

  platform::TLabel* ListLabel = nullptr;
  platform::TListBox* List = nullptr;  // "Wybierz katalog warstw:"
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;

  // The catalogue of the chosen item; null when none is chosen.
  TKatalogWarstw* Catalogue() const;
  // A double click on an item closes the window with OK.
  void ListDblClick();
};
