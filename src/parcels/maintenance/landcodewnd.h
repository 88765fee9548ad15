// The allowed designations of classification contours of a main parcels
// base: "Kody_U.ini" in the base folder, read into codes with their class
// lists, edited in TLandCodeWnd and written back.
//
//   [Ustawienia]
//   Zastąp /=" "             ; the character shown for "/", between quotes
//   [Kontury klasyfikacyjne]
//   R=I,II,IIIa              ; code R with the classes I, II and IIIa
//   Ls=,                     ; code Ls whose only class is the empty one
//
// The file as the group reads it (cadastre/group/landcodes.h): a value is
// cut at every comma, a value ending with a comma loses its last (empty)
// piece, a value of a single comma is one empty class, an empty value
// nothing. The writer keeps to that so that every class list it writes
// reads back the same: the classes joined by ",", and one more "," when the
// last class is the empty one ("," for the empty class alone, "I,," for I
// followed by the empty class); an empty class first gives the leading ","
// (",I,II"). A code without classes is not written. Sections and lines of
// the file other than these two keys' places are kept. The file is replaced
// whole (written beside it and renamed over it), so a failed write leaves
// the old file as it was.
//
// A file name with the account mark is read and written under the bound
// account only (foundation/storage/fileopener.h).
//
// GUI thread only (the window; the file functions any one thread at a
// time). The window owns its controls and its copy of the codes; the file
// name is its own copy.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/forms/forms.h"

class TFileOpener;
namespace platform {
class TBitBtn;
class TButton;
class TEdit;
class TIniFile;
class TLabel;
class TListBox;
class TPanel;
}  // namespace platform

// One contour code with its classes, in stored order, each at most once.
struct TLandCodeEntry {
  std::string Code;
  std::vector<std::string> Classes;
  friend bool operator==(const TLandCodeEntry&, const TLandCodeEntry&) = default;
};

// What "Kody_U.ini" holds for the window: the replacement of "/" and the
// codes (in file order when read).
struct TLandCodeTable {
  char32_t Subst = U' ';
  std::vector<TLandCodeEntry> Codes;
  friend bool operator==(const TLandCodeTable&, const TLandCodeTable&) = default;
};

// The messages of the contour codes.
inline constexpr char kLandCodeBadCode[] =
    "Oznaczenie konturu nie może zawierać znaków \",\" i \"=\" ani zaczynać się znakiem \"[\" lub \";\"";
inline constexpr char kLandCodeBadClass[] = "Klasa konturu nie może zawierać znaku \",\"";
inline constexpr char kLandCodeReadError[] = "Nie można odczytać pliku ";

// The value written for Classes (see the file comment); empty for none.
std::string JoinLandClasses(const std::vector<std::string>& Classes);
// The classes of a stored value: cut as the group cuts it, each class kept
// once (its first place).
std::vector<std::string> SplitLandClasses(const std::string& Value);

// The table of an ini file: "Zastąp /" as the group reads it, every key of
// "Kontury klasyfikacyjne" with a non-empty value.
TLandCodeTable LandCodeTableFromIni(const platform::TIniFile& Ini);
// The table into the ini file's image: "Zastąp /", then the section erased
// and every code with classes written. Throws platform::EIniFileError,
// changing nothing, for a code the format cannot hold.
void LandCodeTableToIni(platform::TIniFile& Ini, const TLandCodeTable& Table);

// Reads the file at Path (through Opener, under the bound account for a
// marked name). False with Error (Polish, naming the file) when it is
// missing, cannot be reached or is bigger than the group reads.
bool ReadLandCodeTable(TFileOpener& Opener, const std::string& Path, TLandCodeTable& Table, std::string& Error);
// Writes Table into the file at Path, replacing it whole. False with Error
// (Polish, naming the file) when it could not be written; the file then
// stays as it was. A failed logon of the bound account raises
// ELogonUserFailed, as the opener does.
bool WriteLandCodeTable(TFileOpener& Opener, const std::string& Path, const TLandCodeTable& Table,
                        std::string& Error);

// "Modyfikacja dopuszczalnych oznaczeń konturów klasyfikacyjnych": the codes
// of the file in a sorted list, the classes of the selected code in the
// second list, the replacement of "/" below. OK writes the file (a failed
// write is said and keeps the window open); "Anuluj" leaves it unchanged.
class TLandCodeWnd : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Modyfikacja dopuszczalnych oznaczeń konturów klasyfikacyjnych";
  static constexpr int kHelpContext = 351;

  // FileName: the "Kody_U.ini" to edit; Load reads it.
  explicit TLandCodeWnd(std::string FileName, TFileOpener* Opener = nullptr);
  ~TLandCodeWnd() override;

  // Reads the file into the window; false with Error when it cannot be read.
  bool Load(std::string& Error);
  // The window's codes as they stand (the list's order) and its replacement.
  TLandCodeTable Table() const;

  platform::TPanel* CodePanel = nullptr;
  platform::TLabel* CodeListLabel = nullptr;
  platform::TListBox* CodeList = nullptr;
  platform::TEdit* Code = nullptr;
  platform::TButton* AddCode = nullptr;
  platform::TButton* DelCode = nullptr;
  platform::TPanel* ClassPanel = nullptr;
  platform::TLabel* ClassListLabel = nullptr;
  platform::TListBox* ClassList = nullptr;
  platform::TEdit* ClassName = nullptr;
  platform::TButton* AddClass = nullptr;
  platform::TButton* DelClass = nullptr;
  platform::TLabel* SubstLabel = nullptr;
  platform::TEdit* Subst = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;

  void AddCodeClick();
  void DelCodeClick();
  void AddClassClick();
  void DelClassClick();

 private:
  // The classes of the selected code into ClassList.
  void ShowClasses();
  // The entry of CodeList's line Index.
  TLandCodeEntry& EntryAt(int Index) const;
  // OK: the file written; false (said) keeps the window open.
  bool WriteFile();

  std::string fileName_;
  TFileOpener* opener_;
  // The codes; CodeList's lines point at them.
  std::vector<std::unique_ptr<TLandCodeEntry>> entries_;
};
