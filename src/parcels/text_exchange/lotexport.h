// "Eksport działek": the chosen parcels of the main parcels base written as
// a parcel text file (lotblocks.h), with the fields ticked in TLotFields and
// the contour numbers, when asked, in the old numeric notation of a land-use
// code file ("kody_uz" or "kody_uz1", landcodefiles.h).
//
// The command (ExportLotsCommand): the export right, the selection window
// (parcel choice), the save dialog "Eksport działek" ("Dzialki", in the
// exchange directory, asking before it overwrites), a check that the file
// can be made there, TLotFields, the land-use code file when asked, then
// the core (ExportLotsToFile).
//
// The core reads each parcel's ring before it writes the parcel's block.
// A parcel whose record cannot be read, whose ring cannot be read whole, or
// whose block could not be read back (a ring of the wrong length, a
// coordinate that is not finite) is left out entirely, so that every block
// of the file stays in step for the import; those parcels are named in a
// message after the export. The file is written under a temporary name
// beside the target and renamed over it only when finished (pointexport.h):
// a cancel or a failure leaves the user's old file and no temporary file.
//
// GUI thread only, as the base services behind the sources; the core itself
// touches no window and runs in tests over fakes. Sources, sinks, the
// conversion list and the services behind the adapters are the caller's and
// must outlive the call; the windows belong to the command that shows them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "parcels/text_exchange/landcodefiles.h"
#include "parcels/text_exchange/lotblocks.h"
#include "parcels/text_exchange/pointexport.h"
#include "platform/gui/forms/forms.h"

class TDataBase;
class TLotsService;

// Where the parcel export reads.
class TLotExportSource {
 public:
  virtual ~TLotExportSource() = default;
  // The read transaction of the parcel and point data files
  // (TDataBase.LockDataFiles); Unlock answers false when a release
  // reported a failure.
  virtual void LockDataFiles() = 0;
  virtual bool UnlockDataFiles() = 0;
  virtual bool ReadLot(std::int32_t RecNo, TLotRecord& Lot) = 0;
  // The full point records of Lot's ring in ring order, the closing repeat
  // included; false when the ring could not be read whole (Ring then holds
  // what was read).
  virtual bool ReadLotRing(const TLotRecord& Lot, std::vector<TPointRecord>& Ring) = 0;
  // The survey documents; null when the document base is closed.
  virtual TOperatRefs* Documents() = 0;
};

// The source over an open base: its parcels service and data files and the
// view's survey-document service (null or closed: no documents).
class TBaseLotExportSource : public TLotExportSource {
 public:
  TBaseLotExportSource(TDataBase& Base, TLotsService& Lots, TOperatService* Operats);
  ~TBaseLotExportSource() override;
  void LockDataFiles() override;
  bool UnlockDataFiles() override;
  bool ReadLot(std::int32_t RecNo, TLotRecord& Lot) override;
  bool ReadLotRing(const TLotRecord& Lot, std::vector<TPointRecord>& Ring) override;
  TOperatRefs* Documents() override;

 private:
  TDataBase& base_;
  TLotsService& lots_;
  TOperatService* operats_;
  std::unique_ptr<TOperatRefs> refs_;
};

struct TLotExportOptions {
  // The ticked boxes of TLotFields, the decimals ("Ilość cyfr po przecinku"
  // as stored) and the documents are taken from here; Documents and
  // OldNumbers are set by the core from the source and the argument.
  TLotBlockWriteOptions Write;
};

inline constexpr char kLotExportProgress[] = "Eksport działek trwa...";
inline constexpr char kLotsLeftOutIntro[] =
    "Nie wyeksportowano działek, których danych lub granic nie można odczytać w całości:";

// The export itself: the blocks of the parcels RecNos (in that order) into
// Path, their numbers converted by OldNumbers when given. The progress bar
// (maximum RecNos.size()) is set to i at every hundredth parcel i. The
// data files are released, and the progress window goes, on every way out.
// After a written export what was left out is reported.
TExportResult ExportLotsToFile(TLotExportSource& Source, const std::vector<std::int32_t>& RecNos,
                               const TLotExportOptions& Options, const TOldLandsNumbersConvert* OldNumbers,
                               const std::string& Path, TExportUi& Ui);

// "Eksport działek" (help context 338): the parcel and point fields, the
// old contour numbers (shown only for a main base with land-contour codes)
// and the DOS-compatible format. Enabling rules:
// - the document base closed: POperat and LOperat unticked and disabled;
// - the seven other point boxes are enabled exactly while POperat is
//   unticked, ticking POperat ticks them all;
// - LNCoordinates, LReference and LAlign likewise under LOperat;
// - ticking OldVerBtn unticks POperat, Reference, Align, LOperat,
//   LNCoordinates, LReference and LAlign; these seven are enabled exactly
//   while OldVerBtn is unticked (the rules above then free the rest).
// OK (Enter), "Pomoc", "Anuluj" (Escape).
class TLotFields : public platform::TForm {
 public:
  static constexpr int kHelpContext = 338;
  TLotFields(bool DocumentsOpen, bool LandCodes);

  TLotBlockFields LotFields() const;
  TPointLineFields PointFields() const;
  // OldLandsNumbers shown and ticked.
  bool OldNumbersWanted() const;

  void POperatClick();
  void LOperatClick();
  void OldVerBtnClick();

  platform::TGroupBox* LotBox = nullptr;
  platform::TCheckBox* LNCoordinates = nullptr;
  platform::TCheckBox* LReference = nullptr;
  platform::TCheckBox* LAlign = nullptr;
  platform::TCheckBox* LOperat = nullptr;
  platform::TGroupBox* PointBox = nullptr;
  platform::TCheckBox* Number = nullptr;
  platform::TCheckBox* Coordinates = nullptr;
  platform::TCheckBox* Feature = nullptr;
  platform::TCheckBox* Stabilization = nullptr;
  platform::TCheckBox* NCoordinates = nullptr;
  platform::TCheckBox* Reference = nullptr;
  platform::TCheckBox* Align = nullptr;
  platform::TCheckBox* POperat = nullptr;
  platform::TCheckBox* OldLandsNumbers = nullptr;
  platform::TCheckBox* OldVerBtn = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* HelpBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;

 private:
  bool documentsOpen_;
};

inline constexpr char kLandCodeDialogTitle[] = "Wskaż plik kody_uz1 lub kody_uz";

// The land-use code file: the open dialog "Wskaż plik kody_uz1 lub kody_uz"
// (in the exchange directory, existing files only), its name checked
// ("Nie wybrano pliku kody_uz1 lub kody_uz", empty caption, stop icon) and
// the file loaded (a read failure said with "Błąd"). Null when cancelled or
// refused; the exchange directory follows the chosen file.
std::unique_ptr<TOldLandsNumbersConvert> ChooseLandCodeFile(TExportUi& Ui);

// The command over Group with the survey documents Operats, its messages
// and progress through Ui (the export right, the selection window, the save
// dialog, TLotFields, the land-use code file, the core).
void RunLotExport(TLotsDB& Group, TOperatService& Operats, TExportUi& Ui);
// TLotsDB.ExportLots: the menu command on the view's main group, with the
// view's survey documents, on screen.
void ExportLotsCommand(TNTvView& View, TLotsDB& Group);
