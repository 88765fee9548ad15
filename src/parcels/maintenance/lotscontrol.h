// "Kontrola danych": the check of a main parcels base, the rebuilding of
// its indexes and its repair, chosen in TLotsControlWnd and done by the
// base's control service (TDataBase::ControlAndRepair), which shows its own
// messages and progress. The refusals that guard a rebuild of the base's
// files are shared with the archive deletion (archivecmd.h).
//
// GUI thread only. The window owns its controls; the group and its base are
// the caller's.
#pragma once

#include <cstdint>
#include <string>

#include "parcels/maintenance/baserights.h"
#include "platform/gui/forms/forms.h"

class TLotsDB;
namespace platform {
class TBitBtn;
class TButton;
class TCheckBox;
class TEdit;
class TLabel;
}  // namespace platform

inline constexpr char kBackupQuestion[] =
    "Przed tą operacją zalecane jest zrobienie kopi dotychczasowych danych.\r\n"
    "Zrobić kopię zapasową dotychczasowych danych ?";

// The refusals before the base's files are rebuilt, in their order, each
// said with the stop icon: those of MayChangeBase with both rights
// (baserights.h; ReadOnlyCaption), then any parcel or point loaded in the
// group (LoadedText). True when none applies; nothing is touched either way.
bool MayRebuildBase(TLotsDB& Group, const char* ReadOnlyCaption, const char* LoadedText);

// After the base's files were rebuilt (its records renumbered, nothing
// loaded): the group's chosen records and its loading service's tables of
// the old files dropped, so that the next selection starts on the new ones.
void ForgetOldRecords(TLotsDB& Group);

// The backup question (yes/no/cancel): false after "Anuluj"; else Backup
// tells whether "Tak" asked for a copy.
bool AskBackup(bool& Backup);

class TLotsControlWnd : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Kontrola danych";
  static constexpr int kHelpContext = 352;
  static constexpr char kDefaultReport[] = "kontrola.rap";
  static constexpr char kReportDialogTitle[] = "Podaj nazwę pliku z raportem";

  TLotsControlWnd();

  platform::TCheckBox* MakeIndex = nullptr;
  platform::TCheckBox* MakeControl = nullptr;
  platform::TCheckBox* MakeRaport = nullptr;
  platform::TLabel* RaportFileLabel = nullptr;
  platform::TEdit* RaportFile = nullptr;
  platform::TButton* BrowseBtn = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TBitBtn* HelpBtn = nullptr;

  // The save dialog of the report file; the name chosen goes to RaportFile.
  void BrowseClick();
};

// The command on Group: the window, the refusals when the indexes are to be
// rebuilt or the base repaired, the backup question for a repair, the run,
// and its outcome when a report was asked for ("Nie wykryto żadnych
// błędów", or the report in the text editor window).
void RunLotsControl(TLotsDB& Group);
