/*
 * Turns chosen parcels into the bytes of a parcel text file and holds the dialog and command that
 * lead there. RunLotExport gathers the record numbers, path, ticked fields and optional conversion
 * list, then hands them to ExportLotsToFile, which sees the base only through a TLotExportSource.
 * The core builds the whole file in memory under one read lock and passes it to FinishExport once
 * the lock is released. A parcel that fails any step is named in the result, and the loop goes on
 * with the next one. The dialog's three click handlers keep the ticks consistent, because the
 * field getters read ticks and not enabled states.
 */
#include "parcels/text_exchange/lotexport.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/group/basetransform.h"
#include "cadastre/group/lotsdb.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/database.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/operats/operatservice.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "foundation/containers/objlist.h"
#include "parcels/text_exchange/exchangedir.h"
#include "parcels/text_exchange/pointlinesources.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/config/config.h"

using namespace platform;

// --- The source over an open base ---------------------------------------------------------

TBaseLotExportSource::TBaseLotExportSource(TDataBase& Base, TLotsService& Lots, TOperatService* Operats)
    : base_(Base), lots_(Lots), operats_(Operats) {
  // Decided once, at construction: with a null or closed service refs_ stays null, so Documents()
  // answers null and the writer puts "_" for each reference.
  if (operats_ != nullptr && operats_->Opened) refs_ = std::make_unique<TOperatServiceRefs>(*operats_);
}

TBaseLotExportSource::~TBaseLotExportSource() = default;

void TBaseLotExportSource::LockDataFiles() { base_.LockDataFiles(false); }

bool TBaseLotExportSource::UnlockDataFiles() { return base_.UnlockDataFiles(false); }

bool TBaseLotExportSource::ReadLot(std::int32_t RecNo, TLotRecord& Lot) { return lots_.ReadLot(RecNo, Lot); }

// Copies the records out of the service's list, so Ring does not depend on the list after the
// return. A partly read ring is copied too, so a caller must look at the answer before using Ring.
bool TBaseLotExportSource::ReadLotRing(const TLotRecord& Lot, std::vector<TPointRecord>& Ring) {
  Ring.clear();
  TObjList list;
  const bool whole = lots_.ReadLotRing(Lot, kRingPoints, list);
  Ring.reserve(static_cast<std::size_t>(list.Count()));
  for (std::int32_t i = 0; i < list.Count(); ++i) Ring.push_back(list.ItemAs<TPointGClass>(i)->Rec);
  return whole;
}

TOperatRefs* TBaseLotExportSource::Documents() { return refs_.get(); }

// --- The core --------------------------------------------------------------------------------

namespace lotexport {

// The data files' read transaction, released on every way out; the
// release's answer is kept.
class TDataLock {
 public:
  explicit TDataLock(TLotExportSource& Source) : source_(Source) { source_.LockDataFiles(); }
  ~TDataLock() { (void)Release(); }
  TDataLock(const TDataLock&) = delete;
  TDataLock& operator=(const TDataLock&) = delete;
  // May be called more than once. held_ is cleared before the unlock, so the destructor after an
  // explicit Release does not unlock a second time. Only an explicit call can learn of a failed
  // release, since the destructor drops the answer.
  bool Release() {
    if (!held_) return true;
    held_ = false;
    return source_.UnlockDataFiles();
  }

 private:
  TLotExportSource& source_;
  bool held_ = true;
};

}  // namespace lotexport

// Each record number ends either counted in Written or named in LeftOut, and blocks keep the order
// of RecNos. Nothing goes to Path before FinishExport.
TExportResult ExportLotsToFile(TLotExportSource& Source, const std::vector<std::int32_t>& RecNos,
                               const TLotExportOptions& Options, const TOldLandsNumbersConvert* OldNumbers,
                               const std::string& Path, TExportUi& Ui) {
  using namespace lotexport;
  TExportResult result;
  TLotBlockWriteOptions write = Options.Write;
  write.OldNumbers = OldNumbers;
  // The source is asked for its documents only when a parcel or point document box is ticked;
  // whatever Options held in this field is replaced.
  write.Documents = write.LotFields.LOperat || write.PointFields.Operat ? Source.Documents() : nullptr;
  const bool withRing = WritesPointLines(write.PointFields);
  std::string bytes;
  bool released = true;
  {
    const auto count = static_cast<std::int32_t>(RecNos.size());
    // Declared before the lock and so destroyed after it: when an exception leaves the block, the
    // data files are released first and the progress goes second.
    TExportProgress progress(Ui, kLotExportProgress, count);
    TDataLock lock(Source);
    TLotRecord lot;
    std::vector<TPointRecord> ring;
    for (std::int32_t i = 0; i < count; ++i) {
      progress.Step(i);
      const std::int32_t recNo = RecNos[static_cast<std::size_t>(i)];
      if (!Source.ReadLot(recNo, lot)) {
        // The record could not be read, so there is no parcel number to show; record 17 is listed
        // as "rekord 17".
        result.LeftOut.push_back("rekord " + std::to_string(recNo));
        continue;
      }
      // The ring is read whole before anything of the block is written: a
      // count line that its point lines do not follow would put every later
      // block out of step for the import.
      ring.clear();
      // Without point fields the ring is not read at all, and the count line comes from
      // lot.RingCount alone. With them the sizes must agree: a square has RingCount 5, its first
      // point being repeated, so a ring of 4 records leaves the parcel out.
      if (withRing && (!Source.ReadLotRing(lot, ring) || ring.size() != lot.RingCount)) {
        result.LeftOut.push_back(lot.Number);
        continue;
      }
      // A refusal leaves bytes unchanged, so the buffer holds whole blocks only and the next
      // parcel can be appended directly.
      if (!AppendLotBlock(bytes, lot, ring, write)) {
        result.LeftOut.push_back(lot.Number);
        continue;
      }
      ++result.Written;
    }
    // Released here and not left to the destructor, because FinishExport needs the answer. The
    // block then closes, which ends the progress before FinishExport runs.
    released = lock.Release();
  }
  FinishExport(released, Path, bytes, kLotsLeftOutIntro, Ui, result);
  return result;
}

// --- TLotFields --------------------------------------------------------------------------------

namespace lotexport {

constexpr int kWidth = 420;
constexpr int kMargin = 8;
constexpr int kBoxHeight = 20;

}  // namespace lotexport

TLotFields::TLotFields(bool DocumentsOpen, bool LandCodes) : documentsOpen_(DocumentsOpen) {
  using namespace lotexport;
  SetName("LotFields");
  SetCaption("Eksport działek");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetHelpContext(kHelpContext);
  SetClientWidth(kWidth);

  const int column = (kWidth - 3 * kMargin) / 2;
  int top = 18;
  // Stacks ticked boxes downwards by advancing the shared top, which is relative to the group box:
  // 18, then 40, then 62. The caller resets top to 18 for the next group.
  auto box = [&](TGroupBox* Parent, const char* Name, const char* Caption) {
    auto* b = Create<TCheckBox>(Parent, Name);
    b->SetCaption(Caption);
    b->SetBounds(kMargin, top, column - 2 * kMargin, kBoxHeight);
    b->SetChecked(true);
    top += kBoxHeight + 2;
    return b;
  };
  LotBox = Create<TGroupBox>(this, "LotBox");
  LotBox->SetCaption("Eksportuj z działek");
  LNCoordinates = box(LotBox, "LNCoordinates", "Współrzędne n&umeru");
  LReference = box(LotBox, "LReference", "O&dnośnik");
  LAlign = box(LotBox, "LAlign", "Jus&yfikacja");
  LOperat = box(LotBox, "LOperat", "Ope&rat");
  // Four boxes bring top to 18 + 4 * 22 = 106, so the group is 112 high and its lower edge is at
  // 120.
  LotBox->SetBounds(kMargin, kMargin, column, top + 6);
  const int lotBoxBottom = kMargin + top + 6;

  top = 18;
  PointBox = Create<TGroupBox>(this, "PointBox");
  PointBox->SetCaption("Eksportuj z punktów ");
  Number = box(PointBox, "Number", "&Numer");
  Coordinates = box(PointBox, "Coordinates", "&Współrzędne ");
  Feature = box(PointBox, "Feature", "&Cecha");
  Stabilization = box(PointBox, "Stabilization", "&Stabilizacja");
  NCoordinates = box(PointBox, "NCoordinates", "Współrzędne nu&meru");
  Reference = box(PointBox, "Reference", "&Odnośnik");
  Align = box(PointBox, "Align", "&Justyfikacja");
  POperat = box(PointBox, "POperat", "Op&erat");
  PointBox->SetBounds(2 * kMargin + column, kMargin, column, top + 6);
  // From here top is measured in the form. The eight point boxes end at 8 + 194 + 6 = 208, the
  // taller group, so the next row starts at 216.
  top = std::max(lotBoxBottom, kMargin + top + 6) + kMargin;

  OldLandsNumbers = Create<TCheckBox>(this, "OldLandsNumbers");
  OldLandsNumbers->SetCaption("Numery &konturów w starym formacie ");
  OldLandsNumbers->SetBounds(kMargin, top, kWidth - 2 * kMargin, kBoxHeight);
  OldLandsNumbers->SetVisible(LandCodes);
  // A hidden box takes no row; OldVerBtn then moves up into its place.
  if (LandCodes) top += kBoxHeight + 2;
  OldVerBtn = Create<TCheckBox>(this, "OldVerBtn");
  OldVerBtn->SetCaption("&Format zgodny z wersją dla DOS-a");
  OldVerBtn->SetBounds(kMargin, top, kWidth - 2 * kMargin, kBoxHeight);
  top += kBoxHeight + kMargin;

  const int buttonsLeft = kWidth - kMargin - 3 * kExportButtonWidth - 14;
  AddExportButtons(*this, buttonsLeft, top, kHelpContext, OkBtn, HelpBtn, CancelBtn);
  SetClientHeight(top + kExportButtonHeight + kMargin);

  // Attached only after all boxes exist and have their first ticks, since the handlers reach
  // across to other boxes.
  POperat->OnClick = [this](TComponent&) { POperatClick(); };
  LOperat->OnClick = [this](TComponent&) { LOperatClick(); };
  OldVerBtn->OnClick = [this](TComponent&) { OldVerBtnClick(); };
  // FormCreate: without a document base there is no reference to write.
  if (!documentsOpen_) {
    POperat->SetChecked(false);
    LOperat->SetChecked(false);
    POperat->SetEnabled(false);
    LOperat->SetEnabled(false);
  }
  // With documents open nothing has been clicked yet, so the handlers are run by hand to bring the
  // dependent boxes into line with the two ticked document boxes.
  POperatClick();
  LOperatClick();
  // Exactly one of the two is enabled here: LOperat ticked disables LNCoordinates, and a closed
  // document base does the reverse.
  SetActiveControl(LOperat->Enabled() ? LOperat : static_cast<TWinControl*>(LNCoordinates));
}

void TLotFields::POperatClick() {
  FollowPointOperat(*POperat, {Number, Coordinates, Feature, Stabilization, NCoordinates, Reference, Align}, OldVerBtn,
                    *Reference, *Align);
}

void TLotFields::LOperatClick() {
  const bool free = !LOperat->Checked();
  const bool old = OldVerBtn != nullptr && OldVerBtn->Checked();
  for (TCheckBox* b : {LNCoordinates, LReference, LAlign}) {
    // The parcel line is read by position and the document comes last, after number position,
    // leader and justification. A ticked document therefore forces the other three; unticking it
    // only frees them and keeps their ticks.
    if (!free) b->SetChecked(true);
    b->SetEnabled(free && !old);
  }
}

void TLotFields::OldVerBtnClick() {
  const bool old = OldVerBtn->Checked();
  if (old) {
    // Unticking the two document boxes runs their handlers, which free
    // the other boxes of their groups.
    POperat->SetChecked(false);
    LOperat->SetChecked(false);
    // With all four parcel boxes clear the parcel line is just "X Y", the short form. Number,
    // Coordinates, Feature and Stabilization keep their ticks.
    for (TCheckBox* b : {Reference, Align, LNCoordinates, LReference, LAlign}) b->SetChecked(false);
  }
  // Must follow the unticking above, as the lines below read the document boxes' new state.
  // Leaving the DOS format enables boxes again but restores no ticks, and a closed document base
  // keeps both document boxes disabled.
  POperat->SetEnabled(!old && documentsOpen_);
  LOperat->SetEnabled(!old && documentsOpen_);
  for (TCheckBox* b : {Reference, Align}) b->SetEnabled(!old && !POperat->Checked());
  for (TCheckBox* b : {LNCoordinates, LReference, LAlign}) b->SetEnabled(!old && !LOperat->Checked());
}

TLotBlockFields TLotFields::LotFields() const {
  TLotBlockFields f;
  f.LNCoordinates = LNCoordinates->Checked();
  f.LReference = LReference->Checked();
  f.LAlign = LAlign->Checked();
  f.LOperat = LOperat->Checked();
  return f;
}

TPointLineFields TLotFields::PointFields() const {
  TPointLineFields f;
  f.Number = Number->Checked();
  f.Coordinates = Coordinates->Checked();
  f.NCoordinates = NCoordinates->Checked();
  f.Feature = Feature->Checked();
  f.Stabilization = Stabilization->Checked();
  f.Reference = Reference->Checked();
  f.Align = Align->Checked();
  f.Operat = POperat->Checked();
  return f;
}

// A hidden box counts as unticked, so a base without land-contour codes never asks for a code
// file.
bool TLotFields::OldNumbersWanted() const { return OldLandsNumbers->Visible() && OldLandsNumbers->Checked(); }

// --- The land-use code file --------------------------------------------------------------------

std::unique_ptr<TOldLandsNumbersConvert> ChooseLandCodeFile(TExportUi& Ui) {
  TOpenDialog dialog;
  dialog.SetTitle(kLandCodeDialogTitle);
  dialog.SetInitialDir(ExchangeDirectory());
  dialog.SetOptions(ofHideReadOnly | ofPathMustExist | ofFileMustExist);
  if (!dialog.Execute() || dialog.FileName().empty()) return nullptr;
  const std::string path = dialog.FileName();
  // Done before the name is checked, so the exchange directory follows even a file that is then
  // refused.
  SetExchangeDirectoryFromFile(path);
  if (!LandCodeFileKind(path)) {
    Ui.Message(kLandCodeFileNameError, "", MB_OK | MB_ICONERROR);
    return nullptr;
  }
  std::string error;
  auto list = LoadOldLandsNumbers(path, error);
  // After a failed load the null list is returned below, which the caller treats like a cancel.
  if (!list) Ui.Message(error, kExportErrorCaption, MB_OK | MB_ICONERROR);
  return list;
}

// --- The command -------------------------------------------------------------------------------

void RunLotExport(TLotsDB& Group, TOperatService& Operats, TExportUi& Ui) {
  std::vector<std::int32_t> recNos;
  std::string path;
  if (!StartExportCommand(Group, kModeLotChoice, "Eksport działek", "Dzialki", true, Ui, recNos, path)) return;
  TLotExportOptions options;
  bool oldNumbers = false;
  {
    // The land-contour codes: a main base whose folder holds "Kody_U.ini".
    const auto window = MakeForm<TLotFields>(Operats.Opened, Group.Kind() == kLotsMainWithCodes);
    // The choices are copied out while the window lives; it is gone before the code file dialog or
    // the export starts.
    if (window->ShowModal() != mrOk) return;
    options.Write.LotFields = window->LotFields();
    options.Write.PointFields = window->PointFields();
    oldNumbers = window->OldNumbersWanted();
  }
  std::unique_ptr<TOldLandsNumbersConvert> convert;
  if (oldNumbers) {
    convert = ChooseLandCodeFile(Ui);
    // Old numbers were asked for, so without a list the command stops instead of writing the
    // numbers unconverted.
    if (!convert) return;
  }
  options.Write.Decimals = Group.Settings().Decimals;
  TBaseLotExportSource source(Group.Base(), Group.LotsService(), &Operats);
  (void)ExportLotsToFile(source, recNos, options, convert.get(), path, Ui);
}

void ExportLotsCommand(TNTvView& View, TLotsDB& Group) {
  const auto ui = MakeScreenExportUi();
  RunLotExport(Group, View.OperatService(), *ui);
}
