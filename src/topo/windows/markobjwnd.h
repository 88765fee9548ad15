// The marking windows of the objects manager: the elements of chosen
// objects painted in a colour (or given their own colours back), with
// crosses at their first elements, through a filter plug-in, with the
// statistics of what was marked.
//
// - TMarkObjectWnd "Zaznaczanie obiektów": the picker's database name, code,
//   base type and identifier choose the objects (no name: every open
//   database); the colour swatch with its buttons, "Dodatkowe oznaczenie",
//   "Statystyka" and the filter list ("Bez filtru" and, for a user with the
//   filter plug-ins' right, the object filters). "Ok" marks and closes,
//   "Zamknij" closes; the colour buttons mark at once.
// - TIntMarkObjectWnd: a marking interface program (kind 1) of the named
//   database (or of any) chooses the objects and colours. OK writes the
//   marking query and runs the program; the window then hides, refuses to
//   close while the program runs, and reads the answer when it is done. It
//   is released once its run has ended, whichever way (answer read, a
//   faulty answer, an abort, a program that did not start), or at once
//   when closed without a run.
//
// An open filter plug-in is closed whichever way a window closes, and
// when it is destroyed.
//
// GUI thread only. Whoever makes a TMarkObjectWnd owns it (MakeForm); a
// TIntMarkObjectWnd must be owned by a component (ApplicationForms) so that
// it can release itself. A window refers to the manager and its databases;
// a TIntMarkObjectWnd may outlive them, and then marks nothing (it looks at
// the manager's liveness and at the manager's list of databases). The
// filter descriptors belong to the program's list (FilterDescrs()).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "topo/database/objectdb.h"
#include "topo/manager/objects.h"
#include "topo/windows/activeobjwnd.h"

class TFilterDescr;
namespace platform {
class TCheckBox;
class TColorDialog;
class TPanel;
}  // namespace platform

inline constexpr char kMarkObjectCaption[] = "Zaznaczanie obiektów";
inline constexpr char kIntMarkObjectCaption[] = "Zaznaczanie obiektów poprzez interfejs";
inline constexpr char kNoFilterText[] = "Bez filtru";
inline constexpr char kStatisticsCaption[] = "Statystyka";
// Every marked element gets its sublayer's colour back.
inline constexpr std::uint32_t kOwnColours = 0x20000000;

// The values kept while the program runs: the last marking colour (black
// at start) and the last chosen marking interface (empty at start).
struct TMarkingChoices {
  std::uint32_t Colour = 0;
  std::string Interface;
};
TMarkingChoices& MarkingChoices();

// The statistics message of Statistics ("Ilość obiektów: " ... CR LF
// separated), lengths with Decimals places; the corrected length only
// WithCorrection.
std::string MarkStatisticsText(const TMarkStatistics& Statistics, bool WithCorrection, int Decimals);

class TMarkObjectWnd : public TActiveObjectWnd {
 public:
  explicit TMarkObjectWnd(TObjects& Objects);
  ~TMarkObjectWnd() override;

  platform::TLabel* ColorLabel = nullptr;
  platform::TPanel* Panel = nullptr;            // the swatch
  platform::TButton* ChangeColor = nullptr;     // "Zmień aktualny kolor"
  platform::TButton* BgColor = nullptr;         // "... na kolor tła"
  platform::TButton* MarkObject = nullptr;      // "Zaznacz podane obiekty wybranym kolorem"
  platform::TButton* FirstColor = nullptr;      // "Ustaw kolor pierwotny dla podanych obiektów"
  platform::TButton* AllFirstColor = nullptr;   // "... dla wszystkich elementów należących do podanej bazy"
  platform::TCheckBox* Crosses = nullptr;       // "Dodatkowe oznaczenie"
  platform::TCheckBox* Statistic = nullptr;     // "Statystyka"
  platform::TLabel* FiltersLabel = nullptr;
  platform::TComboBox* Filters = nullptr;       // "Filtry:"
  platform::TColorDialog* ColorDialog = nullptr;

  // The swatch colour (0x00BBGGRR).
  std::uint32_t Colour() const { return colour_; }
  void SetColour(std::uint32_t Colour);
  // The open filter plug-in (null: none).
  TFilterDescr* OpenFilter() const { return openFilter_; }

  // Marks the chosen objects with Colour (a colour word): of every open
  // database when no name is given, else of the listed database of the
  // name (an unknown name marks nothing).
  void MarkObjects(std::uint32_t Colour);
  // The statistics message, only while the manager's statistics are on.
  void ShowStatistics();

  void ChangeColorClick();
  void BgColorClick();
  void FirstColorClick();
  void AllFirstColorClick();
  void MarkObjectClick();
  // Closes the open plug-in and opens the chosen one; a refusal chooses
  // "Bez filtru" again.
  void FiltersChange();

 protected:
  // Lays out the rows from Top down: the crosses and statistics boxes, the
  // filters, the buttons Ok and Zamknij.
  void PlaceLowerRows(int Top);
  // On OK the objects are marked as by MarkObjectClick; the open filter is
  // closed in any case.
  void DoClose(platform::TCloseAction& Action) override;
  void CloseOpenFilter();
  // The selection context of Colour with the open filter.
  TSelectContext Context(std::uint32_t Colour) const;
  // The manager still exists.
  bool ManagerAlive() const { return !managerAlive_.expired(); }

 private:
  std::uint32_t colour_ = 0;
  TFilterDescr* openFilter_ = nullptr;
  bool choosingFilter_ = false;
  std::weak_ptr<bool> managerAlive_;
};

class TIntMarkObjectWnd : public TMarkObjectWnd {
 public:
  explicit TIntMarkObjectWnd(TObjects& Objects);
  ~TIntMarkObjectWnd() override;

  platform::TButton* DefaultColors = nullptr;  // "Pierwotne"

  // Codes is the list of marking interfaces: refilled for the name.
  void NamesChange() override;
  // Refuses while the marking program runs.
  bool CloseQuery() override;
  // Reads the marking answer in AnswerPath and marks what it names in the
  // database of the chosen interface; closes the open filter.
  void ReadMarkingAnswer(const std::string& AnswerPath);

  bool Running() const { return running_; }
  // Expires when the window is destroyed.
  std::weak_ptr<bool> Liveness() const { return alive_; }

 protected:
  // Without OK or a listed interface the window is released; with them the
  // program runs and the window hides until the run has ended.
  void DoClose(platform::TCloseAction& Action) override;

 private:
  void FillInterfaces();
  // The end of the program's run: the filter closed, the window released.
  void RunEnded();
  // The interface's database when the manager still holds it, else null.
  TObjectDatabase* LiveDatabase() const;

  TObjects::TInterfaceList interfaces_;
  TObjectDatabase* database_ = nullptr;
  bool running_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
