// "Zmiana numerów działek i punktów": the window that asks for the precinct
// to move and its new number (TChangeNamesWnd), and the command of the
// view's main group that moves every parcel and point of one precinct into
// another (ChangeNumbersCommand in maintcmds.h).
//
// The command checks the user's rights and the base, the window, the two
// precinct texts as numbers of the base's formats, asks where the target
// precinct is in use already, and then runs the renumbering of the base
// (RenumberPrecinct, cadbase/services/renumber.h) under the lock manager's
// guard, the base's write transaction and the reservations' read lock, in
// that order: two check passes, then the writing. Every message, the lock
// window and the report of a run that a failed write stopped part-way come
// after all locks are released.
//
// GUI thread only. The window is made, shown modally and freed by its caller
// and owns its controls. The base is the caller's.
#pragma once

#include <cstdint>
#include <string>

#include "cadbase/services/renumber.h"
#include "parcels/maintenance/baserights.h"
#include "platform/gui/forms/forms.h"

class TDataBase;
namespace platform {
class TButton;
class TCheckBox;
class TEdit;
class TGroupBox;
class TLabel;
}  // namespace platform

// The caption of the read-only refusal (MayChangeBase, baserights.h, with
// both rights).
inline constexpr char kRenumberReadOnlyCaption[] = "Nie można zmieniać numerów";
inline constexpr char kRenumberMissingPrecinctText[] = "Nie podano jednego z numerów obrębów";
inline constexpr char kRenumberBadPrecinctText[] = "Niepoprawna postać jednego z numerów obrębów";
inline constexpr char kRenumberPointsLockedText[] = "Część punktów jest zablokowanych. Zmiana numerów nie jest możliwa";
inline constexpr char kRenumberLotsLockedText[] = "Część działek jest zablokowanych. Zmiana numerów nie jest możliwa";

class TChangeNamesWnd : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Zmiana numerów działek i punktów";
  static constexpr int kHelpContext = 3316;

  TChangeNamesWnd();

  // OK with either edit empty (or blank): kRenumberMissingPrecinctText (stop
  // icon, no caption), the focus to that edit, the window stays open. True
  // when the window may close.
  bool FormCloseQuery();

  platform::TLabel* PrevNumbLabel = nullptr;
  platform::TEdit* PrevNumb = nullptr;
  platform::TLabel* NewNumbLabel = nullptr;
  platform::TEdit* NewNumb = nullptr;
  platform::TGroupBox* ChangeBox = nullptr;
  platform::TCheckBox* ChangeLotNumb = nullptr;
  platform::TCheckBox* ChangePointNumb = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TButton* HelpBtn = nullptr;
};

// What the window asked for.
struct TRenumberRequest {
  std::string OldPrecinct;
  std::string NewPrecinct;
  bool Points = true;
  bool Lots = true;
};

// How a renumbering ended.
struct TRenumberRun {
  // The locks were taken and the renumbering of the base ran (its answer in
  // Result); false when the command ended before (a precinct that makes no
  // number, a question answered "Nie").
  bool Ran = false;
  TRenumberResult Result = TRenumberResult::Done;
  std::int32_t Error = 0;
  TRenumberStop Stop;
};

// The renumbering of the request, from the test of the precinct texts to
// the messages after the locks are released (the window's steps done).
TRenumberRun RenumberPrecincts(TDataBase& Base, const TRenumberRequest& Request);

// The text that says where a run stopped by a failed write had come
// (TRenumberResult::WriteFailed): the last parcel and point renumbered and
// what to do next.
std::string RenumberStoppedText(const TRenumberRequest& Request, const TRenumberStop& Stop, std::int32_t Error);
