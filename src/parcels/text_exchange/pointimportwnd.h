// "Import punktów": the window that asks how a point text file comes into the
// main parcels base (TPointsImportWnd), and the command that runs the import
// on the view's main group (ImportPointsCommand): the user's rights, the
// window, the file chosen in the exchange directory, the stamping survey
// document, the import itself (pointimport.h) with its messages, the lock
// window and the progress window, and the imported points loaded into the
// view when asked.
//
// GUI thread only. The window is made, shown modally and freed by its
// caller and owns its controls; the command owns the windows it shows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "parcels/maintenance/baserights.h"
#include "parcels/text_exchange/pointimport.h"
#include "platform/gui/forms/forms.h"

class TIntegerEdit;
class TLotsDB;
class TNTvView;
class TObjList;
class TProgressWnd;
namespace platform {
class TButton;
class TCheckBox;
class TEdit;
class TGroupBox;
class TLabel;
}  // namespace platform

// The rights the import asks of the user who opened the base: its own, and
// those of the maintenance commands (baserights.h), whose texts it says.
inline constexpr std::uint32_t kRightImportPoints = 0x0200;

inline constexpr char kNoImportRightText[] = "Użytkownik nie posiada prawa importu";
inline constexpr char kImportReadOnlyCaption[] = "Nie można dokonać importu";
inline constexpr char kBadDisplacementText[] = "Nieprawidłowa wartość";

class TPointsImportWnd : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Import punktów";
  static constexpr int kHelpContext = 3211;

  // DocumentsOpen: the view's survey-document base is open (ImpOperat is
  // enabled only then). AlignAllowed: the setting "Zezwolenie na zmianę
  // justyfikacji" (Align is enabled only then).
  TPointsImportWnd(bool DocumentsOpen, bool AlignAllowed);

  // The choices as the window shows them (Displacement 0 while its text is
  // not a number; Resolution left at its default for the caller to set).
  TPointImportOptions Options() const;

  // Displacement and its two labels are enabled exactly while Coordinates
  // is ticked and SelectiveImport is not (both boxes run it).
  void CoordinatesClick();
  // Operat is enabled exactly while ImpOperat is ticked.
  void ImpOperatClick();
  // OK with Displacement enabled and its text not a real number of at
  // least 0: "Nieprawidłowa wartość" (no caption, no icon), the focus to
  // the edit, the window stays open. True when the window may close.
  bool FormCloseQuery();

  platform::TGroupBox* ModifyBox = nullptr;
  platform::TCheckBox* Coordinates = nullptr;
  platform::TCheckBox* Feature = nullptr;
  platform::TCheckBox* Stabilization = nullptr;
  platform::TCheckBox* NCoordinates = nullptr;
  platform::TCheckBox* Align = nullptr;
  platform::TCheckBox* Operat = nullptr;
  platform::TLabel* DisplacementLabel = nullptr;
  platform::TEdit* Displacement = nullptr;
  platform::TLabel* DisplacementUnit = nullptr;
  platform::TLabel* DefaultFeatureLabel = nullptr;
  TIntegerEdit* DefaultFeature = nullptr;
  platform::TCheckBox* DefaultStab = nullptr;
  platform::TCheckBox* ImpOperat = nullptr;
  platform::TCheckBox* SelectPoints = nullptr;
  platform::TCheckBox* SelectiveImport = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* HelpBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
};

// What the import shows on screen: stop, information and question boxes
// (platform MessageBox), the lock window through TLotsDB::ReportLocks, a
// TProgressWnd, and the hourglass cursor.
class TPointImportScreenUi : public TPointImportUi {
 public:
  TPointImportScreenUi();
  ~TPointImportScreenUi() override;
  void Error(const std::string& Text, const std::string& Caption) override;
  void Information(const std::string& Text, const std::string& Caption) override;
  bool Ask(const std::string& Text, const std::string& Caption) override;
  void Locked(const std::string& Message, const TObjList& Conflicts) override;
  void ProgressStart(const std::string& Caption, std::int64_t Maximum) override;
  void ProgressPosition(std::int64_t Position) override;
  void ProgressEnd() override;
  void Hourglass(bool On) override;

 private:
  std::unique_ptr<TProgressWnd> progress_;
};

// TLotsDB.ImportPoints: the menu command on the view's main group.
void ImportPointsCommand(TNTvView& View, TLotsDB& Group);
