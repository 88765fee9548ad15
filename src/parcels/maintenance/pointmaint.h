// Three maintenance commands on the points of the view's main parcels base
// (declared in maintcmds.h) with their windows:
//
// "Usuwanie punktów izolowanych" (TDelPointsWnd, DeleteIsolatedPoints):
// archives the points that belong to no parcel, chosen by a range of numbers
// or of feature codes, keeping control-network points when asked.
// "Lista punktów bliskoleżących" (TNearPointsWnd, WriteNearPointsList):
// writes a text list of the chosen points that lie closer together than a
// distance, shown in the text editor window afterwards.
// "Unifikacja punktów" (TPointUnificationWnd, UnifyPoints): merges the
// chosen points that lie on one position into one, by the highest or lowest
// number or by the priority of a list file, rewriting the rings of the
// parcels that used the others and archiving those.
//
// Deletion and unification hold the lock manager's guard and the base's
// write transaction from their first read to their last write, test other
// workstations' name locks before they change anything, and say what they
// have to say (errors, the lock window, the changes that failed) only after
// releasing both. The list holds only the point files' read transaction.
// Output files are code page 1250 with CR LF line ends.
//
// GUI thread only. The windows are made, shown modally and freed by their
// caller and own their controls; the base and its services are the
// caller's and outlive the calls.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "parcels/maintenance/baserights.h"
#include "platform/gui/forms/forms.h"

class TDataBase;
class TFloatEdit;
class TIntList;
class TLotsService;
class TMyComboBox;
class TPointsService;
namespace platform {
class TButton;
class TCheckBox;
class TEdit;
class TGroupBox;
class TLabel;
class TRadioGroup;
}  // namespace platform

// The captions of the read-only refusals (MayChangeBase, baserights.h, with
// the right to modify).
inline constexpr char kDeletePointsReadOnlyCaption[] = "Nie można usuwać punktów";
inline constexpr char kUnificationReadOnlyCaption[] = "Nie można dokonać unifikacji punktów";
inline constexpr char kBadFirstPointText[] = "Niepoprawny format pierwszego numeru punktu";
inline constexpr char kBadLastPointText[] = "Niepoprawny format drugiego numeru punktu";
inline constexpr char kBadFeaturesText[] = "Niepoprawne wartości cech";
inline constexpr char kIsolatedLockedText[] =
    "Część punktów jest zablokowanych. Usunięcie nie zostało przeprowadzone";
inline constexpr char kUnificationPointsLockedText[] = "Część punktów jest zablokowanych. Unifikacja nie jest możliwa";
inline constexpr char kUnificationLotsLockedText[] = "Część działek jest zablokowanych. Unifikacja nie jest możliwa";

// --- Isolated points -----------------------------------------------------------------

// What TDelPointsWnd asked for.
struct TIsolatedChoice {
  bool ByNumbers = true;
  // By numbers: the index keys of the two numbers, both bounds included.
  std::string FirstKey;
  std::string LastKey;
  // By features: the two codes, both included.
  std::int32_t FirstFeature = 0;
  std::int32_t LastFeature = 99;
  // Control-network points (feature class 1..4) stay.
  bool KeepControl = true;
};

class TDelPointsWnd : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Usuwanie punktów izolowanych";
  static constexpr int kHelpContext = 3214;

  // Points: the service of the base whose point format and feature tables
  // the window uses.
  explicit TDelPointsWnd(TPointsService& Points);

  // The number edits and their labels are enabled exactly while "numerów
  // punktów" is chosen, the feature lists and their labels while "cech" is.
  void CategoryClick();
  // OK: by numbers, a first (then a second) number that is empty or no
  // point number says kBadFirstPointText (kBadLastPointText), the edit gets
  // the focus with its text selected; by features, two texts that are not
  // both integers say kBadFeaturesText. Stop icon, no caption; the window
  // stays open. True when it may close.
  bool FormCloseQuery();
  // The choice as the window shows it (valid after OK).
  TIsolatedChoice Choice() const;

  platform::TRadioGroup* Category = nullptr;
  platform::TGroupBox* NumbersBox = nullptr;
  platform::TLabel* FirstPointLabel = nullptr;
  platform::TEdit* FirstPoint = nullptr;
  platform::TLabel* LastPointLabel = nullptr;
  platform::TEdit* LastPoint = nullptr;
  platform::TGroupBox* FeaturesBox = nullptr;
  platform::TLabel* FirstLabel = nullptr;
  TMyComboBox* First = nullptr;
  platform::TLabel* SecondLabel = nullptr;
  TMyComboBox* Second = nullptr;
  platform::TCheckBox* NoDelOsnowa = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TButton* HelpBtn = nullptr;

 private:
  TPointsService& points_;
};

// How a deletion or a unification ended.
struct TPointMaintRun {
  // The guard and the base's transaction were taken (and released).
  bool Ran = false;
  // Other workstations held chosen names: nothing was changed.
  bool Locked = false;
  // Chosen (isolated: points to delete; unification: groups of points).
  std::int32_t Chosen = 0;
  // Points archived; parcels rewritten (unification).
  std::int32_t DeletedPoints = 0;
  std::int32_t RewrittenLots = 0;
  // What was to be changed and was not: the numbers, in the order met.
  std::vector<std::string> FailedPoints;
  std::vector<std::string> FailedLots;
  // A write failed: the run stopped there (the engine takes no further
  // write in the transaction).
  bool Stopped = false;
  // The error said, empty when none.
  std::string Error;
};

// The deletion of the isolated points of Choice, each stamped with
// Document, from the progress window "Odczyt punktów" to the messages.
TPointMaintRun DeleteIsolatedPoints(TDataBase& Base, TPointsService& Points, const TIsolatedChoice& Choice,
                                    std::uint32_t Document);

// --- Near points ---------------------------------------------------------------------

class TNearPointsWnd : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Lista punktów bliskoleżących";
  static constexpr int kHelpContext = 3215;
  static constexpr char kDialogTitle[] = "Podaj nazwę pliku wyjściowego";

  TNearPointsWnd();

  // The browse button: a save dialog (asking before it overwrites, the
  // folder must exist) in the folder last chosen through it; the name
  // chosen goes into FileName and its folder is remembered.
  void BrowseClick();
  // The folder the next browse dialog opens in (empty at program start).
  static std::string& Folder();

  platform::TLabel* FileNameLabel = nullptr;
  platform::TEdit* FileName = nullptr;
  platform::TButton* BrowseBtn = nullptr;
  platform::TLabel* DistanceLabel = nullptr;
  TFloatEdit* Distance = nullptr;
  platform::TCheckBox* ShowDistance = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TButton* HelpBtn = nullptr;
};

struct TNearListOptions {
  std::string FileName;
  double Distance = 1.0;
  bool ShowDistance = false;
  // Decimals of the distances written (0..6).
  int Decimals = 2;
};

// The list of the near points among Subset (record numbers; null: every
// active point) written to the file of Options under the point files' read
// transaction. A search or a file that fails is said in a stop box; true
// when the file was written whole.
bool WriteNearPointsList(TPointsService& Points, const TIntList* Subset, const TNearListOptions& Options);

// --- Unification ---------------------------------------------------------------------

enum class TUnionType { Highest = 0, Lowest = 1, List = 2 };

class TPointUnificationWnd : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Unifikacja punktów";
  static constexpr int kHelpContext = 3216;
  static constexpr char kDialogTitle[] = "Podaj nazwę pliku z listą";

  TPointUnificationWnd();

  // The file edit and its button are enabled only for "wg listy".
  void UnionTypeClick();
  // As TNearPointsWnd's, with a folder of its own.
  void BrowseClick();
  static std::string& Folder();
  TUnionType Type() const;

  platform::TRadioGroup* UnionType = nullptr;
  platform::TLabel* UnionFileLabel = nullptr;
  platform::TEdit* UnionFile = nullptr;
  platform::TButton* BrowseBtn = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TButton* HelpBtn = nullptr;
};

// Reads a unification list file (code page 1250, one number or precinct a
// line, blanks around it ignored) into Lines through the list-file reader
// (cadbase/loading/listfile.h: lines end at LF, CR LF or a lone CR); a file
// that cannot be opened or read, or is larger than kMaxListFileSize, says
// "Nie można otworzyć pliku: " + FileName (stop icon, no caption) and
// answers false.
bool ReadUnificationList(const std::string& FileName, std::vector<std::string>& Lines);

// The lines of a unification list as priorities.
class TUnificationList {
 public:
  explicit TUnificationList(const std::vector<std::string>& Lines);
  // The position of the first line equal to Number (letter case ignored),
  // else of the first line equal to its precinct (the text before its
  // first "-"), else kUnlisted.
  std::int32_t Priority(const std::string& Number) const;

  static constexpr std::int32_t kUnlisted = INT32_MAX;

 private:
  std::unordered_map<std::string, std::int32_t> first_;  // upper-cased line -> position
};

// The unification of the points of Subset (record numbers; null: every
// active point) that lie on one position, by Type (List: the lines of the
// list file), the deleted points stamped with Document; from the lock
// window to the messages.
TPointMaintRun UnifyPoints(TDataBase& Base, TPointsService& Points, TLotsService& Lots, const TIntList* Subset,
                           TUnionType Type, const std::vector<std::string>& List, std::uint32_t Document);

// The text that says what a run could not change (TPointMaintRun's failed
// lists), empty when nothing failed.
std::string PointMaintFailuresText(const TPointMaintRun& Run, bool Unification);
