// The windows of the point-number reservations of a base:
//
//   TReservationWnd      "Obsługa rezerwacji punktów granicznych": the survey
//                        jobs in a record browser with the navigator; the
//                        points of a job, the suspension of one job's
//                        reservations for this workstation, the printout of
//                        a job and its settings, the documentation centre's
//                        information on a job, and the list of every
//                        reserved number.
//   TReservedPointsWnd   "Lista zarezerwowanych punktów": every reserved
//                        number with its job.
//   TReservedKERGPoints  "Zarezerwowane punkty": the numbers of one job, with
//                        their count; numbers are reserved and deleted here.
//
// The navigator of each window has the moves and the refresh; the jobs
// window also the search and the information, the list of all numbers the
// search; adding, deleting (and, for jobs, editing) only where the base may
// be written (not read-only, and the user holds the right to modify the
// parcels base).
//
// The jobs window loads the documentation-centre library (halmera.h) when it
// is made and releases it with itself; without the library "Info" is
// disabled and the job dialog asks whether to take an unchecked number.
//
// The suspension caption follows the store's suspended job: set when the
// window opens, changed by "Odblokuj", cleared when the suspended job is
// deleted. The suspension stays in the store after the window closes.
//
// GUI thread only. Each window is made, shown modally and freed by its
// caller; it owns its controls, its manager and its navigator (and the jobs
// window its library), and frees the navigator and the manager first. The
// store is the base's and outlives the windows.
#pragma once

#include <cstdint>
#include <memory>

#include "parcels/reservations/resdialogs.h"
#include "platform/gui/forms/forms.h"
#include "shell/config/config.h"
#include "ui/viewer.h"

class TNavigator;
class TReservationStore;
class TResKERGBrowserManager;
class TResPointKERGBrowserManager;
class TResPointsBrowserManager;
namespace platform {
class TBitBtn;
class TButton;
class TCheckBox;
class TLabel;
class TPanel;
class TSpeedButton;
}  // namespace platform

// Installs the reservation windows: the dialogs the reservation browsers
// open (the job dialog of the jobs window excepted: that window gives its
// own, with its document's check), and the cadastral view's reservation
// window. The parcel operations call it at start; tests that need the
// windows call it too. GUI thread.
void InstallReservationWindows();

// The job dialog on Job with Caption (empty: its own), the library and the
// document's settings: true on OK.
bool EditReservationJob(TResJobRecord& Job, const std::string& Caption, const THalmeraLibrary* Library,
                        const TResWndContext& Context);

class TReservationWnd : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Obsługa rezerwacji punktów granicznych";
  static constexpr int kHelpContext = 323;
  static constexpr char kSuspendedPrefix[] = "Chwilowe wstrzymanie blokady: ";
  static constexpr int kDataRows = 10;

  TReservationWnd(TReservationStore& Store, TResWndContext Context);
  ~TReservationWnd() override;

  platform::TLabel* Txt = nullptr;
  TViewer* Browser = nullptr;
  TNavigator* Navigator = nullptr;
  platform::TPanel* Panel1 = nullptr;
  platform::TSpeedButton* Points = nullptr;
  platform::TSpeedButton* UnReserve = nullptr;
  platform::TSpeedButton* Print = nullptr;
  platform::TSpeedButton* PrintSetup = nullptr;
  platform::TSpeedButton* Info = nullptr;
  platform::TCheckBox* Confirmation = nullptr;
  platform::TButton* BitBtn1 = nullptr;
  platform::TButton* BitBtn2 = nullptr;
  platform::TButton* List = nullptr;

  TResKERGBrowserManager* Manager() const { return manager_.get(); }
  const THalmeraLibrary* Library() const { return library_.get(); }
  // The print settings the buttons use.
  TResPrnConfig& PrintSettings() { return *printSettings_; }
  const TResWndContext& Context() const { return context_; }

  void ListClick();
  void PointsClick();
  void UnReserveClick();
  void PrintClick();
  void PrintSetupClick();
  void InfoClick();
  void ConfirmationClick();
  // The manager's suspension-ended event: the caption cleared.
  void SuspensionEnded();

 private:
  void ShowSuspension();

  TReservationStore& store_;
  TResWndContext context_;
  TResPrnConfig ownPrintSettings_;
  TResPrnConfig* printSettings_;
  std::unique_ptr<THalmeraLibrary> library_;
  std::unique_ptr<TResKERGBrowserManager> manager_;
};

class TReservedPointsWnd : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Lista zarezerwowanych punktów";
  static constexpr int kDataRows = 10;

  explicit TReservedPointsWnd(TReservationStore& Store);
  ~TReservedPointsWnd() override;

  TViewer* Browser = nullptr;
  TNavigator* Navigator = nullptr;
  platform::TButton* OkBtn = nullptr;

  TResPointsBrowserManager* Manager() const { return manager_.get(); }

 private:
  std::unique_ptr<TResPointsBrowserManager> manager_;
};

class TReservedKERGPoints : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Zarezerwowane punkty";
  static constexpr char kCountPrefix[] = "Liczba punktów: ";
  static constexpr int kDataRows = 10;

  // JobRecNo: the job's record number in RezKERG.dat.
  TReservedKERGPoints(TReservationStore& Store, std::int32_t JobRecNo);
  ~TReservedKERGPoints() override;

  platform::TLabel* Count = nullptr;
  TViewer* Browser = nullptr;
  TNavigator* Navigator = nullptr;
  platform::TButton* OkBtn = nullptr;

  TResPointKERGBrowserManager* Manager() const { return manager_.get(); }
  // The manager's count-changed event: "Liczba punktów: " and the count.
  void ShowCount(std::uint16_t Value);

 private:
  std::unique_ptr<TResPointKERGBrowserManager> manager_;
};
