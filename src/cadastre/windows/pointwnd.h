// The point windows of the main parcel base: "Szukaj punktu" (TPointNameWnd)
// asks for a point number to search for; "Dodawanie punktu" / "Edycja
// punktu" (TEditPoint) shows one point record for adding or editing, with
// serial entry, "Ustal numer" and the point's history (TPointHistoryWnd).
//
// The windows check what was typed before they let themselves be closed
// with OK; a refusal is a message box, the focus on the offending control
// and the window staying open. They write nothing to the base: TEditPoint
// fills the caller's point record after OK (a cancelled window leaves it as
// it was), and the caller stores it (the point browser, the point tools).
//
// Serial entry: what a confirmed TEditPoint held (number, X, Y, feature,
// the two boxes, and the prefix lengths marked with ";" in the three
// texts) is kept for the next window while the program runs
// (PointSerialMemory), never saved.
//
// GUI thread only. Whoever makes a window owns it; it owns its controls.
// The record, the points service, its base and the history list are the
// caller's and outlive the window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cadbase/files/numbers.h"
#include "platform/gui/forms/forms.h"

class TDataBase;
class TMyComboBox;
class TObjList;
class TPointGClass;
class TPointsService;
class TPrevEdit;
class TViewer;
struct TPointRecord;
namespace platform {
class TBitBtn;
class TButton;
class TCheckBox;
class TEdit;
class TLabel;
class TSpeedButton;
}  // namespace platform

// The user right to change point coordinates.
inline constexpr std::uint32_t kRightPointCoordinates = 0x1000;

// The caption of the point and parcel windows' error boxes.
inline constexpr char kErrorBoxCaption[] = "Błąd";
// What the point and parcel browsers and the point tools tell of a change
// that failed to write (the service answered kChangeWriteFailed).
inline constexpr char kDiskWriteFailedText[] = "Nieudana operacja dyskowa";
// Shows kDiskWriteFailedText (caption "Błąd", stop icon).
void ShowDiskWriteFailed();

class TReservationService;
// Refuses a point number that Reservations answered "reserved" for: the
// ordinary refusal (TEditPoint::kReserved, caption "Błąd"), or, when the
// service could not check the number (its files cannot be opened, the
// engine failed), kReservationCheckFailedText with the caption "Rezerwacja".
// Stop icon.
void ShowNumberReserved(const TReservationService& Reservations);

// Appends the feature choices of Base to Combo: first every code 0..99 of
// control-network class 1..4 with its class (" - Osnowa klasy I" ...
// " - Osnowa pomiarowa"), then every named code with " - " and its name.
// The field's text stays as it was.
void FillFeatureChoices(TMyComboBox& Combo, const TDataBase& Base);

// The serial-entry memory, one for the program run.
struct TPointSerialMemory {
  std::string Number;  // at most 19 characters
  std::string X = "0";
  std::string Y = "0";
  std::string Feature = "0";
  bool Stabilization = false;
  bool AddNext = false;
  // Characters of each text shown by the next window; -1: none.
  int NumberPrefix = -1;
  int XPrefix = -1;
  int YPrefix = -1;
};
// The program's memory (tests put it back with a fresh record).
TPointSerialMemory& PointSerialMemory();

// The make-up of the two number search windows ("Szukaj punktu", "Szukaj
// działki"): Prompt over the edit named Name (its label Name + "Label"), OK
// and "Anuluj". On closing (with OK only unless EveryClosing) a text that
// IsNumber refuses says BadFormat and keeps the window open on the edit.
void BuildNumberSearch(platform::TForm& Form, const char* Caption, const char* Prompt, const std::string& Name,
                       platform::TLabel*& Label, platform::TEdit*& Edit, platform::TButton*& Ok,
                       platform::TButton*& Cancel, std::function<bool(const std::string&)> IsNumber,
                       const char* BadFormat, bool EveryClosing);

// "Szukaj punktu": the caller reads Point's text after OK.
class TPointNameWnd : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Szukaj punktu";
  static constexpr char kBadFormat[] = "Zły format numeru punktu";

  // Format: the point number format of the main base.
  explicit TPointNameWnd(const TNumberFormat& Format);

  platform::TLabel* PointLabel = nullptr;
  platform::TEdit* Point = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;

 private:
  TNumberFormat format_;
};

// "Historia punktu:" the archived versions of a point, newest first; "Pobierz
// parametry punktu" closes with OK and the caller takes Selected().
class TPointHistoryWnd : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Historia punktu:";

  // Versions: TPointGClass items (not taken over); Decimals of X and Y.
  TPointHistoryWnd(const TObjList& Versions, int Decimals);

  // The version of the selected row; null without one.
  const TPointGClass* Selected() const;
  // The versions in row order.
  const std::vector<const TPointGClass*>& Rows() const { return rows_; }

  TViewer* Viewer = nullptr;
  platform::TButton* GetBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;

 private:
  std::vector<const TPointGClass*> rows_;
};

// What TEditPoint takes of the document and its survey documents.
struct TEditPointOptions {
  // "Ilość cyfr po przecinku" (0 to 6).
  int Decimals = 2;
  // "Zezwolenie na zmianę justyfikacji" and "Domyślna justyfikacja".
  bool AllowJustificationChange = false;
  std::int8_t DefaultJustification = 7;
  // A survey document is active.
  bool OperatActive = false;
};

class TEditPoint;

// The adding dialogue of the point browser's insert and of the point tools
// of the map: TEditPoint for adding (its coordinates and the paste button
// disabled with FixedCoordinates) until a point is stored through the
// service or the window is cancelled. A refusal of the service (the number
// reserved for another job, present, or held by another workstation) and a
// write that failed (kDiskWriteFailedText; the service has put the base back)
// are told and the window opens again. Document: the active survey
// document (0: none), stamped on the point; Factor: the document's
// coordinate rounding factor. True when a point was added (Rec then holds
// it as stored); AddNext then tells whether the user asked for the next
// one (serial entry), false otherwise.
bool AddPointDialog(TPointRecord& Rec, bool Serial, bool FixedCoordinates, TPointsService& Service,
                    const TEditPointOptions& Options, std::uint32_t Document, std::int32_t Factor, bool& AddNext);
// The title of the lock window for a number that another workstation holds.
inline constexpr char kPointNumberHeld[] = "Punkt o takim numerze został wcześniej zablokowany";

class TEditPoint : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Dodawanie punktu";
  // The caption the point browser gives a window for editing.
  static constexpr char kEditCaption[] = "Edycja punktu";
  static constexpr int kHelpContext = 3221;
  // Refusals, under "Błąd" with the stop icon.
  static constexpr char kBadFormat[] = "Nieprawidłowy format punktu";
  static constexpr char kBadNumber[] = "Niepoprawna liczba";
  static constexpr char kReserved[] = "Punkt o takim numerze jest zarezerwowany";
  static constexpr char kExists[] = "Punkt o takim numerze już istnieje";
  static constexpr char kNoPrecinct[] = "Podaj najpierw numer obrębu lub numer punktu";
  static constexpr char kNoNumber[] = "Nie podano numeru punktu";
  static constexpr char kHistoryProgress[] = "Wyszukiwanie punktów archiwalnych...";
  static constexpr char kHistoryReadError[] = "Błąd podczas odczytu punktów";
  static constexpr char kNotInArchive[] = "Punkt nie występuje w archiwum";

  // Rec: the record shown and, after OK, filled (Punkty.dat layout);
  // Service: the points service of the base; EditMode: an existing point is
  // edited; Serial: points are added one after another.
  TEditPoint(TPointRecord& Rec, TPointsService& Service, bool EditMode, bool Serial,
             const TEditPointOptions& Options);

  // The handlers.
  void GenerateNameClick();
  void CopyBtnClick();
  void PasteBtnClick();
  void ShowHistoryBtnClick();

  platform::TLabel* PointNumberLabel = nullptr;
  TPrevEdit* PointNumber = nullptr;
  platform::TButton* GenerateName = nullptr;
  platform::TLabel* CoordLabel = nullptr;
  platform::TLabel* WpxLabel = nullptr;
  TPrevEdit* Wpx = nullptr;
  platform::TLabel* WpyLabel = nullptr;
  TPrevEdit* Wpy = nullptr;
  platform::TSpeedButton* CopyBtn = nullptr;
  platform::TSpeedButton* PasteBtn = nullptr;
  platform::TLabel* FeatureLabel = nullptr;
  TMyComboBox* Feature = nullptr;
  platform::TCheckBox* Stabilization = nullptr;
  platform::TCheckBox* Operat = nullptr;
  platform::TCheckBox* AddNext = nullptr;
  platform::TButton* ShowHistoryBtn = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;

 private:
  // Closing with OK: false (a message shown, the focus set) keeps it open.
  bool Check();
  void FillFeatures();
  // A message under "Błąd" with the stop icon, then the focus on Control.
  void Refuse(const char* Text, platform::TWinControl* Control);
  void FormDialogKey(std::uint16_t& Key);

  TPointRecord& rec_;
  TPointsService& service_;
  int decimals_ = 2;
  std::string initialNumber_;
  double initialX_ = 0;
  double initialY_ = 0;
  std::string initialXText_;
  std::string initialYText_;
  bool coordsShown_ = false;
  std::int8_t justification_ = 0;
};
