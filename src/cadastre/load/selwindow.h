// The selection window "Podaj numery punktów lub działek": the modal dialog
// in which the user says which parcels and points of a base to take, into
// the map (layer mode) or as the set of an operation (parcel choice, point
// choice). Every button runs a loading operation of the base's loading
// service at once, so the map or the choice grows while the window is open
// and the window shows running counts: by typed name expressions, by a
// region given in the coordinate window, from a list file, from the answer
// of a query interface program, everything at once; it also empties the
// choice, switches to the state of the base at a date, picks a record filter
// plug-in and the colours of what comes next, and, in the choice modes, can
// show the choice on the map (visual mode).
//
// A load error is shown and ends the window with the cancel result; what was
// loaded is cleared then, unless the group's parcels are being edited (the
// parcel editor's states refer to the loaded lists), when it stays.
//
// GUI thread only. Whoever makes the window owns it; it owns its controls and
// the run window of a query interface while one runs. The service, the group,
// the interfaces, the filters and the points service of the context belong
// to the caller and must outlive the window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/interfdescr.h"
#include "platform/gui/forms/forms.h"

class TCancel;
class TDataBaseService;
class TPointsService;
class TRecordFilterI;

namespace platform {
class TBitBtn;
class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TGroupBox;
class TLabel;
class TListBox;
class TOpenDialog;
class TPanel;
class TRadioButton;
}  // namespace platform

// One record filter plug-in as the window offers it. Kinds: bit 1 the
// filter serves parcels, bit 2 points. Open answers whether the plug-in is
// ready (false refuses it); Info asks it again for its description and mask
// after it opened. Empty functions do nothing (Open then accepts).
struct TSelFilterDescr {
  std::string Name;
  std::uint32_t Kinds = 0;
  std::function<bool()> Open;
  std::function<void()> Close;
  std::function<void()> Info;
  TRecordFilterI* Filter = nullptr;
};

// What the selection windows remember while the program runs (shared by all
// of them): the state of "&Działki sąsiednie"; the record kind the filters
// were last listed for (1 parcels, 2 points, 0 not yet), the index of the
// open filter in the program's filter list (-1 none) and its position in the
// list of the window; the folder of the last list file.
struct TSelWindowMemory {
  bool Neighbour = false;
  int FilterKind = 0;
  int OpenFilter = -1;
  int FilterPosition = 0;
  std::string ListFolder;
};

// The program's memory of the selection windows.
TSelWindowMemory& ProgramSelWindowMemory();

// What the window needs beyond the loading service (whose group gives the
// group's name, flags, editing state and interface directory and identifier).
struct TSelWindowContext {
  // The document's interfaces of the selection window, return and search
  // kinds (its settings copy); those whose kind has the selection bit are
  // offered. Null: none.
  const TInterfaceList* Interfaces = nullptr;
  // Whether the current program user holds right 4 (the filter plug-ins).
  bool FilterRight = false;
  // The program's record filter plug-ins; null: none.
  const std::vector<TSelFilterDescr>* Filters = nullptr;
  // The group's points service, through which the coordinate window looks
  // up typed point numbers; null: the window makes one over the base.
  TPointsService* PointsService = nullptr;
  // The group's four default colour indexes (connections, points, point
  // numbers, parcel numbers) beside the service's current ones; null: the
  // current ones count as the defaults.
  const std::uint8_t* DefaultColors = nullptr;
  // The remembered values; null: the program's.
  TSelWindowMemory* Memory = nullptr;
};

class TSelWindow : public platform::TForm {
public:
  static constexpr int kHelpContext = 31;
  static constexpr char kCaption[] = "Podaj numery punktów lub działek";
  static constexpr char kLayerChangedCaption[] = "Podaj numery punktów izolowanych (BAZA ULEGŁA ZMIANIE).";
  static constexpr char kChoiceChangedCaption[] =
      "Dobieranie punktów lub działek nie jest możliwe (BAZA ULEGŁA ZMIANIE).";

  // Over Service in its present mode (layer mode makes a layer window); the
  // history shown is the service's History.
  TSelWindow(TDataBaseService& Service, const TSelWindowContext& Context);
  // In layer mode History := the lines of SelectedList. A running query
  // interface's run window goes first.
  ~TSelWindow() override;

  // Reads a list file and loads what it names; also the callback of the
  // query interface's run window. Nothing for an empty name.
  void ReadListFile(const std::string& FileName);
  // "&Usuń wszystko".
  void DeleteButtonClick();
  // The action of "Wy&bierz wszystko" with the caller's cancel window (may
  // be null), which is not freed here.
  void LoadAllAction(TCancel* Cancel);
  // Refused while a query interface program runs.
  bool CloseQuery() override;
  // Whether a query interface program runs.
  bool InterfaceRunning() const { return interfaceRunning_; }

  platform::TPanel* CountsPanel = nullptr;
  platform::TLabel* LotsNumber = nullptr;
  platform::TLabel* PointsNumber = nullptr;
  platform::TLabel* LotsRecordsNumber = nullptr;
  platform::TLabel* PointsRecordsNumber = nullptr;
  platform::TLabel* AllSelectedLotsNumber = nullptr;
  platform::TLabel* AllSelectedPointsNumber = nullptr;
  platform::TLabel* LastSelectedLotsNumber = nullptr;
  platform::TLabel* LastSelectedPointsNumber = nullptr;
  platform::TListBox* SelectedList = nullptr;
  platform::TPanel* ActionsPanel = nullptr;
  platform::TLabel* LabelTxt = nullptr;
  platform::TEdit* EditTxt = nullptr;
  platform::TButton* SelectButton = nullptr;
  platform::TGroupBox* RadioGroup1 = nullptr;
  platform::TRadioButton* RadioLot = nullptr;
  platform::TRadioButton* RadioPoint = nullptr;
  platform::TCheckBox* Neighbour = nullptr;
  platform::TComboBox* Filters = nullptr;
  platform::TButton* FromDiscButton = nullptr;
  platform::TButton* SelByWndButton = nullptr;
  platform::TButton* RunInterface = nullptr;
  platform::TComboBox* Interfaces = nullptr;
  platform::TButton* SelectAll = nullptr;
  platform::TButton* DeleteButton = nullptr;
  platform::TCheckBox* Visual = nullptr;
  platform::TButton* Archive = nullptr;
  platform::TLabel* DateLabel = nullptr;
  platform::TCheckBox* Analysis = nullptr;
  platform::TButton* Colors = nullptr;
  platform::TButton* Button1 = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;
  platform::TBitBtn* BitBtn2 = nullptr;
  platform::TOpenDialog* OpenDialog = nullptr;

private:
  void BuildControls();
  void ShowCounts();
  // The start counts := the present chosen counts.
  void NoteStartCounts();
  void UpdateBaseChangedCaption();
  void RadioLotClick();
  void RadioPointClick();
  void NeighbourClick();
  void FillFilters();
  void ApplyFilter();
  void FiltersChange();
  void CloseOpenFilter();
  // Loads the typed expression; false when the name was not understood.
  bool LoadByName(const std::string& Text, bool IsLot);
  void SelectButtonClick();
  void SelByWndButtonClick();
  void SelectAllClick();
  void ArchiveClick();
  void VisualClick();
  void ColorsClick();
  void FromDiscButtonClick();
  void RunInterfaceClick();
  void Button1Click();
  void FormKeyDown(std::uint16_t& Key, platform::TShiftState Shift);
  // Shows the message of the service's error code; a positive code ends
  // the window. True when what was loaded was cleared.
  bool ShowLoadError();
  // Frees the window's own cancel window; a caller's is hidden.
  void DropCancel();
  // Asks whether to go on after a bad line of a list file; false: stop.
  bool ReportLineError(const std::string& Text, bool& ShowErrors);
  void MakeCancel();
  void SetWaitCursor(bool On);
  bool PointChoice() const { return pointChoice_; }
  bool LayerWindow() const { return layerFlag_; }
  void SetNeighbourChecked(bool Checked);
  void Notification(platform::TComponent& Freed) override;

  TDataBaseService& service_;
  TSelWindowContext context_;
  TSelWindowMemory& memory_;
  bool layerFlag_ = false;
  bool pointChoice_ = false;
  std::int32_t startLots_ = 0;
  std::int32_t startPoints_ = 0;
  bool interfaceRunning_ = false;
  // Set while the window checks or unchecks "&Działki sąsiednie" itself:
  // only the user's choice is remembered.
  bool settingNeighbour_ = false;
  // The filter index of each position of Filters, the interface index of
  // each position of Interfaces.
  std::vector<int> filterIndexes_;
  std::vector<int> interfaceIndexes_;
  // The cancel window of the action under way: the window's own, or the
  // caller's (not owned).
  std::unique_ptr<TCancel> cancel_;
  TCancel* borrowedCancel_ = nullptr;
  int savedCursor_ = 0;
  // The window's own points service for the coordinate window.
  std::unique_ptr<TPointsService> ownPoints_;
  // The run window of a query interface while it exists (owned as a
  // component).
  platform::TForm* runWindow_ = nullptr;
};

// The selection window for SelectAndLoad (a group's hook): How 0 shows it
// modally and answers its modal result, AnalysisOn := "Ana&liza przylegania
// działek"; How 2 runs "&Usuń wszystko" and How 3 the action of "Wy&bierz
// wszystko" with Cancel (may be null), either without showing it and only
// when the button is enabled, and answer 0.
int RunSelectionWindow(TDataBaseService& Service, const TSelWindowContext& Context, int How, bool& AnalysisOn,
                       TCancel* Cancel);
