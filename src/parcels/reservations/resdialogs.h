// The small dialogs of the point-number reservations, opened by the
// operations of the reservation browsers (resbrowsers.h):
//
//   TEditResWnd       a survey job: its KERG number (prefix, number, year,
//                     sequence number) and remarks; on OK the number is
//                     checked at the documentation centre in the check mode
//                     of the map document ("Kontrola KERGu" of section
//                     "Halmera": 0 none, 1 asking, 2 strict).
//   TFindKERG         the KERG number to look for.
//   TAddPointsResWnd  the number (or the pattern "...-?") and the count of
//                     numbers to reserve.
//
// The documentation centre is asked through the library of the jobs window
// (halmera.h: "halmera.so" of the plug-in folder, loaded by its full path);
// without the library, or without its "sprawdz_kerg", a check asks whether
// to take the number anyway.
//
// Each dialog changes the record or the values its caller handed it, also
// while it stays open after a refused OK; the caller uses them only after
// the dialog closed with OK.
//
// GUI thread only. Every dialog is made, shown modally and freed by its
// caller, owns its controls, and keeps references to the caller's record
// and library, which outlive it.
#pragma once

#include <cstdint>
#include <string>

#include "cadbase/files/numbers.h"
#include "platform/gui/forms/forms.h"

class THalmeraLibrary;
struct TResJobRecord;
struct TResPrnConfig;
namespace platform {
class TButton;
class TEdit;
class TLabel;
class TMaskEdit;
}  // namespace platform

// What the reservation windows take from the map document.
struct TResWndContext {
  // The interface-data directory the documentation centre is told.
  std::string DataDir;
  // "Kontrola KERGu": 0 no check, 1 asking, 2 strict.
  int KergCheck = 0;
  // Where "halmera.so" is looked for; empty: the plug-in folder.
  std::string LibraryFolder;
  // The main form's reservation print settings; null: settings of the
  // window's own, as the program starts with them.
  TResPrnConfig* PrintSettings = nullptr;
};

// The messages of the dialogs.
inline constexpr char kResBadNumbers[] = "Niepoprawny format jednej z liczb";
inline constexpr char kResNoLibrary[] =
    "Nie znaleziono właściwej biblioteki: halmera.dll\r\nZaakceptować wpisany numer KERGu ?";
inline constexpr char kResKergUnknown[] = "Nie znaleziono podanego numeru KERG w programie Halmera";
inline constexpr char kResKergAccept[] = "Zaakceptować wpisany numer KERGu ?";
inline constexpr char kResBadCount[] = "Niepoprawny format liczby";
inline constexpr char kResBadPointNumber[] = "Niepoprawny format numeru punktu";

class TEditResWnd : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Utworzenie nowej rezerwacji";

  // Record: the job to edit (the caller's; blank for a new job). Library:
  // the loaded documentation-centre library, or null.
  TEditResWnd(TResJobRecord& Record, const THalmeraLibrary* Library, TResWndContext Context);

  platform::TMaskEdit* Sek = nullptr;
  platform::TMaskEdit* Nr = nullptr;
  platform::TMaskEdit* Year = nullptr;
  platform::TMaskEdit* Lp = nullptr;
  platform::TEdit* Description = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;

  // OK: the typed values taken into the record and the KERG number
  // checked; false keeps the window open.
  bool FormCloseQuery();

 private:
  TResJobRecord& record_;
  const THalmeraLibrary* library_;
  TResWndContext context_;
};

class TFindKERG : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Szukaj rezerwacji";

  // Record: filled with the KERG number typed (the caller's).
  explicit TFindKERG(TResJobRecord& Record);

  platform::TMaskEdit* Sek = nullptr;
  platform::TMaskEdit* Nr = nullptr;
  platform::TMaskEdit* Year = nullptr;
  platform::TMaskEdit* Lp = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;

  bool FormCloseQuery();

 private:
  TResJobRecord& record_;
};

class TAddPointsResWnd : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Rezerwacja punktów";

  // Format: the point number format of the base the numbers are for.
  explicit TAddPointsResWnd(const TNumberFormat& Format);

  platform::TEdit* Name = nullptr;
  platform::TEdit* Count = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;

  // Count := "0".
  void FormCreate();
  // OK: the count an integer, the number valid under the format (and not
  // blank), a pattern with its one "?" last after "-" and valid with "0" in
  // its place; a pattern with the count 0 closes the window as cancelled.
  // False keeps the window open.
  bool FormCloseQuery();

  // After OK: the number or pattern and the count.
  std::string Number() const;
  std::int32_t CountValue() const { return count_; }

 private:
  TNumberFormat format_;
  std::int32_t count_ = 0;
};
