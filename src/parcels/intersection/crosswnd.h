// The windows of the base intersection:
//
// - TComputeBase "Obliczanie przecięcia": the list of the second bases, each
//   added with "Wybór innej bazy działek" (TComputeLot, a parcels base in a
//   directory) or "Wybór wg kodu obiektu" (TComputeObj, the area objects of
//   one code; the button is hidden while the group's view has no objects
//   container, CrossObjectsOf). Delete removes the selected base.
// - TCrossWindow "Przecięcie baz": the result and report files, the number
//   of passes, the projection correction and the decimals of the areas; OK
//   runs the intersection (crosscompute.h) and shows its progress there,
//   "Przerwij" stops it at its next poll, and the window closes by itself
//   when the run ends.
//
// Three directories are remembered for the program run, empty at start: the
// last one chosen in TComputeLot, and those of the result file and of the
// report file chosen in TCrossWindow.
//
// CrossWindowHooks gives the launcher of the group (TLotsDB::CrossCompute)
// these windows: the program installs them at start.
//
// GUI thread only. Whoever makes a window owns it (MakeForm); a window owns
// its controls and dialogs. TComputeBase owns the descriptors it made until
// TakeBases hands them over; TCrossWindow reads the group and the list it is
// given, both the caller's and outliving it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "parcels/intersection/crossbases.h"
#include "parcels/intersection/crosscompute.h"
#include "platform/gui/forms/forms.h"

class TNewProgressBar;
namespace platform {
class TBitBtn;
class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TLabel;
class TListBox;
class TOpenDialog;
class TRadioGroup;
class TSaveDialog;
}  // namespace platform

inline constexpr char kComputeBaseCaption[] = "Obliczanie przecięcia";
inline constexpr char kComputeLotCaption[] = "Wybór innej bazy działek";
inline constexpr char kComputeObjCaption[] = "Wybór wg kodu obiektu";
inline constexpr char kCrossWindowCaption[] = "Przecięcie baz";
inline constexpr int kCrossHelpContext = 33121;
inline constexpr char kCrossNoObjectCode[] = "Należy określić poprawną nazwę bazy lub kod obiektu";
inline constexpr char kCrossAmbiguousCode[] =
    "Wybrany kod obiektu występuje w kilku bazach. Żeby można było go wybrać określ najpierw nazwę bazy";

// The directories remembered for the program run.
const std::string& CrossLotDirectory();
const std::string& CrossResultDirectory();
const std::string& CrossReportDirectory();
// Back to the start state (the tests).
void ResetCrossDirectories();

// A search margin as typed: a finite real number of 0 or more.
bool CrossMarginValue(const std::string& Text, double& Value);

// "Wybór innej bazy działek": a second parcels base.
class TComputeLot : public platform::TForm {
 public:
  TComputeLot();

  platform::TLabel* PathLabel = nullptr;
  platform::TEdit* Path = nullptr;
  platform::TButton* Button1 = nullptr;  // "Przeglądaj"
  platform::TCheckBox* Decode = nullptr;
  platform::TLabel* EmptyLabel = nullptr;
  platform::TEdit* Empty = nullptr;
  platform::TLabel* MargLabel = nullptr;
  platform::TEdit* Marg = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TOpenDialog* OpenDialog = nullptr;

  // The open dialog in the remembered directory.
  void FormCreate();
  // The open dialog in the remembered directory; the chosen file's
  // directory into Path and remembered.
  void Button1Click();
  // Closing with OK while Marg holds no valid margin: "Niepoprawna
  // wartość", Marg active with its text selected, false (stays open).
  bool FormCloseQuery();

  // After OK: the descriptor of the choice (its Text the directory).
  std::unique_ptr<TLRekBaz> MakeBase() const;
};

// "Wybór wg kodu obiektu": the area objects of one code of an objects
// database of the view's container.
class TComputeObj : public platform::TForm {
 public:
  explicit TComputeObj(TCrossObjects& Objects);

  platform::TLabel* NamesLabel = nullptr;
  platform::TComboBox* Names = nullptr;  // "Nazwa bazy:", the databases
  platform::TLabel* CodesLabel = nullptr;
  platform::TComboBox* Codes = nullptr;  // "Kod obiektu:", the codes of the named database or of all
  platform::TLabel* TypesLabel = nullptr;
  platform::TComboBox* Types = nullptr;  // "Typ bazy:", the base types of the listed codes, or a pattern
  platform::TLabel* IDLabel = nullptr;
  platform::TEdit* ID = nullptr;         // "Identyfikator:", a pattern
  platform::TLabel* EmptyLabel = nullptr;
  platform::TEdit* Empty = nullptr;
  platform::TLabel* MargLabel = nullptr;
  platform::TEdit* Marg = nullptr;
  platform::TRadioGroup* ExitKind = nullptr;  // "Wyjście"
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;

  // A name typed as a listed one (letter case aside) takes its spelling;
  // then the codes and base types of that database, or of all when the
  // name is empty (a code or type of several databases listed once).
  void NamesChange();
  // Closing with OK: a code of several databases without a database name,
  // a margin that is not valid, a code and a name both not listed each say
  // so and keep the window open (false).
  bool FormCloseQuery();

  // After OK: the descriptor of the choice.
  std::unique_ptr<TORekBaz> MakeBase() const;

 private:
  void FillCodes();
  TCrossObjectsDatabase* NamedDatabase() const;
  TCrossObjectsDatabase* CodeDatabase(const std::string& Code) const;

  TCrossObjects& objects_;
  std::vector<std::string> ambiguous_;  // codes of several databases, upper case
  bool changing_ = false;
};

// "Obliczanie przecięcia": the list of the second bases.
class TComputeBase : public platform::TForm {
 public:
  explicit TComputeBase(TLotsDB& Group);
  ~TComputeBase() override;

  platform::TListBox* List = nullptr;
  platform::TButton* Button1 = nullptr;  // "Wybór innej bazy działek"
  platform::TButton* Button2 = nullptr;  // "Wybór wg kodu obiektu"
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;

  // TComputeLot; on OK its base added to the list.
  void Button1Click();
  // The objects databases opened, TComputeObj; on OK its base added.
  void Button2Click();
  // Delete with a base selected removes it.
  void ListKeyDown(std::uint16_t& Key);
  // Closing with OK while the list holds more second bases than a run
  // takes: "Niepoprawna wartość", the list active, false (stays open).
  bool FormCloseQuery();

  // The bases in list order, handed over; the list is empty afterwards.
  TLotsDB::TCrossBaseList TakeBases();

 private:
  void AddBase(std::unique_ptr<TLotsDB::TCrossBaseItem> Base);

  TLotsDB& group_;
  // The descriptors in the order of the list's items (each item's object
  // is its descriptor).
  TLotsDB::TCrossBaseList bases_;
};

// "Przecięcie baz": the options of the run, the run and its progress.
class TCrossWindow : public platform::TForm, public TCrossProgress {
 public:
  // The group's projection zone 1 to 5 ticks Correction, any other value
  // (no zone) disables it unticked; Precision starts at the document's
  // decimals. Count is the caller's to set.
  TCrossWindow(TLotsDB& Group, const TLotsDB::TCrossBaseList& List);
  ~TCrossWindow() override;

  platform::TLabel* ResultLabel = nullptr;
  platform::TEdit* ResultFile = nullptr;
  platform::TButton* Browse2Btn = nullptr;
  platform::TLabel* RaportLabel = nullptr;
  platform::TEdit* RaportFile = nullptr;
  platform::TButton* Browse1Btn = nullptr;
  platform::TLabel* CountLabel = nullptr;
  platform::TEdit* Count = nullptr;
  platform::TCheckBox* Correction = nullptr;
  platform::TLabel* PrecisionLabel = nullptr;
  platform::TEdit* Precision = nullptr;
  platform::TLabel* PrzLab = nullptr;  // "Przebieg:"
  platform::TLabel* WstLab = nullptr;  // "Wstępna analiza danych:", at the same place
  TNewProgressBar* Bar2 = nullptr;
  platform::TLabel* Label6 = nullptr;
  TNewProgressBar* Bar3 = nullptr;
  platform::TLabel* LotLab = nullptr;  // "Odczyt bazy dodatkowej:"
  platform::TLabel* ObjLab = nullptr;  // "Odczyt obiektów...", at the same place
  TNewProgressBar* Bar4 = nullptr;
  platform::TLabel* Label8 = nullptr;
  TNewProgressBar* Bar5 = nullptr;
  platform::TLabel* Label9 = nullptr;
  TNewProgressBar* Bar6 = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TBitBtn* BitBtn3 = nullptr;  // "Pomoc"
  platform::TButton* AbortBtn = nullptr;
  platform::TSaveDialog* SaveDialog = nullptr;

  // The report file (Browse1) and the result file (Browse2): the dialog in
  // the file's remembered directory with the edit's text; the chosen file
  // into the edit, its directory remembered.
  void Browse1BtnClick();
  void Browse2BtnClick();
  // Count 1 to 99 and Precision 0 to 6 as whole numbers, at most seven
  // second bases; otherwise "Niepoprawna wartość" with the first failing
  // edit active and selected. Then the run with the buttons switched over,
  // and the window closed with OK however the run ended.
  void OkBtnClick();
  // The run stops at its next poll.
  void AbortBtnClick();
  bool Running() const { return running_; }
  bool AbortRequested() const { return abort_; }

  // A test's hook: called at every poll of the run, before the window's
  // own answer.
  std::function<void(TCrossWindow& Window)> OnPoll;

  // --- TCrossProgress ---
  void SetBarRange(int Bar, std::int64_t Max) override;
  void SetBarPosition(int Bar, std::int64_t Position) override;
  void ShowBar(int Bar, bool Shown) override;
  void ShowDivisionLabel(bool Division) override;
  void SetPassLabel(const std::string& Text) override;
  void ShowObjectsLabel(bool Objects) override;
  bool Poll() override;
  void ShowError(const std::string& Text) override;
  bool Ask(const std::string& Question) override;
  void ShowReport(const std::string& FileName) override;

 private:
  TNewProgressBar* BarOf(int Bar) const;
  void Browse(platform::TEdit& Target, std::string& Directory);

  TLotsDB& group_;
  const TLotsDB::TCrossBaseList& list_;
  bool abort_ = false;
  bool running_ = false;
};

// The windows for TLotsDB::SetCrossWindows: TComputeBase and TCrossWindow
// shown modally, and the objects databases of the group's view through
// CrossObjectsOf.
TLotsDB::TCrossWindows CrossWindowHooks();
