/*
 * Builds lots from number texts lying inside outlines drawn on a connections sublayer, reporting
 * whatever stops a text from becoming a lot. Run loads the outline segments, walks the ring around
 * each text's label point into the lot and vertex work files, then checks point numbers, assigns
 * them and saves. The steps share the job pointer, the work files and ErrorFlag, which Begin
 * resets and each report line sets. Points are assigned and saved only after the reading steps
 * have passed, so a reported lot error keeps the database step from running.
 */
#include "exchange/extract/lotsextractor.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <utility>

#include "cadastre/group/lotsdb.h"
#include "cadbase/database.h"
#include "cadbase/files/numbers.h"
#include "cadbase/locks/lockmanager.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "exchange/sublayer/exchangeui.h"
#include "exchange/sublayer/sessions.h"
#include "foundation/users/users.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerapi.h"
#include "layers/tree/sublayer.h"
#include "objects/saverecord.h"
#include "parcels/maintenance/layerstolots.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/application.h"
#include "shell/config/config.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace lotsextractor {

constexpr std::int64_t kProgressStep = 100;
// The low three bits of the kind byte select the kind; values 0 to 3 are handled as texts, and of
// these the odd ones, 1 and 3, carry a pointer.
constexpr std::uint8_t kKindBits = 0x07;
constexpr std::uint8_t kLastTextKind = 3;
constexpr std::uint8_t kPointerBit = 0x01;
constexpr std::uint8_t kJustificationBits = 0x0F;
constexpr std::int8_t kPlainJustification = 7;
constexpr std::size_t kLockNumberWidth = 20;
constexpr std::size_t kLockUserWidth = 40;
constexpr std::size_t kRepeatedLotWidth = 30;
constexpr int kMaxDecimals = 6;

}  // namespace lotsextractor

namespace lx = lotsextractor;

// Packs justification and pointer into one signed value: 0 is stored as 7, and a pointer makes it
// negative. Justification 0 with a pointer gives -7, justification 3 without one gives 3.
std::int8_t TLayersExtractorToLots::TText::Stored() const {
  const auto j = static_cast<std::int8_t>(Justification == 0 ? lx::kPlainJustification : Justification);
  return Pointer ? static_cast<std::int8_t>(-j) : j;
}

TLayersExtractorToLots::TLayersExtractorToLots(TExchangeUi& Ui) : ui_(Ui) {}

TLayersExtractorToLots::~TLayersExtractorToLots() = default;

// True means that the run wrote at least one line to the report. False comes from a run without
// report lines and also from a job lacking its group, lot numbers or connections, which starts
// nothing.
bool TLayersExtractorToLots::Execute(const TLayersToLotsJob& Job) {
  if (Job.Group == nullptr || Job.LotNumbers == nullptr || Job.Connections == nullptr) return false;
  TLotsDB& group = *Job.Group;
  const TConfig& settings = group.Settings();
  TLotsExtractionJob job;
  job.Base = &group.Base();
  job.Points = &group.PointsService();
  job.Lots = &group.LotsService();
  job.LotNumbers = ExchangeTargetOf(*Job.LotNumbers);
  job.Connections = ExchangeTargetOf(*Job.Connections);
  if (Job.PointNumbers != nullptr) job.PointNumbers = ExchangeTargetOf(*Job.PointNumbers);
  // A negative Operat becomes 0 before the cast; cast directly it would turn into a huge unsigned
  // number.
  job.Document = static_cast<std::uint32_t>(std::max(Job.Operat, 0));
  job.Feature = Job.Feature;
  job.Stab = Job.Stab;
  job.FirstPoint = Job.FirstPoint;
  job.ReportFile = Job.ReportFile;
  job.Decimals = settings.Decimals;
  job.AllowJustification = settings.AllowJustificationChange;
  job.DefaultJustification = settings.DefaultJustification;
  // Declared before the extractor that is constructed on it, so that it is destroyed after it.
  TExchangeWindowUi ui;
  TLayersExtractorToLots extractor(ui);
  return extractor.Run(job);
}

bool TLayersExtractorToLots::Run(const TLotsExtractionJob& Job) {
  Begin(Job);
  try {
    const int r = ReadLotNumbers();
    std::string start;
    const bool haveStart = !Job.FirstPoint.empty();
    if (haveStart && !StartNumber(Job.FirstPoint, start)) throw Exception(kLayersToLotsBadPoint);
    // The starting number is tested after the lot texts, so an invalid one raises with the lot
    // errors already in the report.
    bool ok = r == 0;
    // Runs even when the lots failed, so that one report holds the errors of both sublayers.
    if (Job.PointNumbers.Store != nullptr && !CheckPointNumbers()) ok = false;
    if (ok) {
      std::int32_t next = 1;
      BuildPointIndex(next);
      if (AssignPointNumbers(haveStart, start, next)) SaveToDatabase(next);
    }
  } catch (...) {
    // The report keeps what was written; the work files go.
    points_.Free();
    FreeSegments();
    WriteVertex = nullptr;
    LotFile.Remove();
    VertexFile.Remove();
    // Closing can raise as well; that second exception is swallowed here so that the rethrow below
    // passes on the original one.
    try {
      CloseErrorReport();
    } catch (...) {
      AbandonErrorReport();
    }
    job_ = nullptr;
    throw;
  }
  // Stands outside the try block, so a failure to close the report reaches the caller without
  // passing through the cleanup above a second time.
  Finish();
  return ErrorFlag;
}

// Keeps a pointer to Job, not a copy, so the caller's object must stay alive until Run ends.
void TLayersExtractorToLots::Begin(const TLotsExtractionJob& Job) {
  job_ = &Job;
  ErrorFlag = false;
  // factor_ must follow from the clamped Decimals, because Round and Fixed have to agree on the
  // number of places; 2 decimals give a factor of 100.
  Decimals = std::clamp(Job.Decimals, 0, lx::kMaxDecimals);
  factor_ = std::pow(10.0, Decimals);
  PointTable.clear();
  StoredPoints.clear();
  StoredLots.clear();
  textKeys_.clear();
  if (!CreateErrorReport(Job.ReportFile)) throw EErFileException(kLotsReportNotCreated);
}

void TLayersExtractorToLots::Finish() {
  points_.Free();
  FreeSegments();
  WriteVertex = nullptr;
  LotFile.Remove();
  VertexFile.Remove();
  job_ = nullptr;
  // Comes last because it may raise; by then the tables, the work files and the job pointer are
  // already released.
  CloseErrorReport();
}

// Rounds halves away from zero. With factor 100, 3.125 becomes 312.5, then 313, then 3.13, and
// -3.125 gives -3.13.
double TLayersExtractorToLots::Round(double V) const {
  // Adding 0 turns a rounded -0 into 0, which the report writes as 0.
  return (V > 0 ? std::trunc(V * factor_ + 0.5) / factor_ : std::trunc(V * factor_ - 0.5) / factor_) + 0.0;
}

// Width counts code-page characters, not UTF-8 bytes, so an accented letter takes one column.
// Texts already at or over the width come back whole.
std::string TLayersExtractorToLots::PadLeft(const std::string& Text, std::size_t Width) {
  const std::size_t length = platform::Utf8ToCp1250(Text).size();
  return length >= Width ? Text : std::string(Width - length, ' ') + Text;
}

// Width is only a minimum: 12.5 with Width 4 and 2 decimals gives 12.50, five characters.
std::string TLayersExtractorToLots::Fixed(double V, int Width) const {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%*.*f", Width, Decimals, V);
  return buffer;
}

TLayersExtractorToLots::TText TLayersExtractorToLots::TextOf(const ObjectSaveRecord& Rec) const {
  TText t;
  // A fraction's number is written with its bar as "/".
  t.Text = Rec.GetText();
  for (char& c : t.Text)
    if (c == '\0') c = '/';
  const TRealPoint at = Rec.GetAnchor();
  t.X = at.X;
  t.Y = at.Y;
  t.Pointer = (Rec.GetKindByte() & lx::kPointerBit) != 0;
  t.Justification = Rec.GetTextFlags() & lx::kJustificationBits;
  t.RX = Round(t.X);
  t.RY = Round(t.Y);
  if (t.Pointer) {
    // The offset is added before rounding. With 2 decimals an anchor of 1.004 and an offset of
    // 0.004 give 1.01, while rounding each part first would give 1.00.
    const TSingleVector d = Rec.GetRefOffset();
    t.LabelX = Round(t.X + d.X);
    t.LabelY = Round(t.Y + d.Y);
  } else {
    t.LabelX = t.RX;
    t.LabelY = t.RY;
  }
  return t;
}

// Without permission to change justification, only a text with no pointer and justification 0 or 7
// passes.
bool TLayersExtractorToLots::JustificationRefused(const TText& Text) const {
  if (job_->AllowJustification) return false;
  return Text.Pointer || (Text.Justification != 0 && Text.Justification != lx::kPlainJustification);
}

void TLayersExtractorToLots::ForEachText(const TExchangeTarget& Target, const char* Caption,
                                         const std::function<void(const TText&)>& Visit) {
  TLayerStore& store = *Target.Store;
  TLayerSession layer(store, Target.Layer);
  layer.Open(true);
  // The header is read for its live record count, which serves as the upper end of the progress
  // display; negative counts are taken as 0.
  TWarstwaHeader header;
  store.ReadPodwarstwaHeader(Target.Layer, Target.Number, header);
  {
    // A null Caption means no progress display. The enclosing block ends the display before the
    // layer is closed.
    std::unique_ptr<TProgressSession> progress;
    if (Caption != nullptr)
      progress = std::make_unique<TProgressSession>(ui_, Caption, std::max<std::int64_t>(header.Live, 0));
    ObjectSaveRecord rec;
    std::int64_t read = 0;
    // ReadCurrent delivers the first record and ReadRecord the following ones; any code other than
    // kDBOk ends the loop.
    for (int rc = DBInt::ReadCurrent(store, Target.Layer, rec); rc == kDBOk;
         rc = DBInt::ReadRecord(store, Target.Layer, rec)) {
      // The sublayer is compared by its low byte, so kAllSublayers does not select everything
      // here: 65535 would match only 255.
      if (rec.GetSublayer() == static_cast<std::uint8_t>(Target.Number) &&
          (rec.GetKindByte() & lx::kKindBits) <= lx::kLastTextKind) {
        if (++read % lx::kProgressStep == 0 && progress) ui_.ProgressPosition(read);
        Visit(TextOf(rec));
      }
      // The reader fills only the fields of a record's kind.
      rec.Clear();
    }
  }
  layer.Close();
}

// Gives 1 when anything was reported. Begin has just cleared ErrorFlag and this is the first step,
// so the flag reflects this step alone.
int TLayersExtractorToLots::ReadLotNumbers() {
  const TLotsExtractionJob& job = *job_;
  {
    const platform::THourGlassScope hourGlass;
    TLayerSession layer(*job.Connections.Store, job.Connections.Layer);
    layer.Open(true);
    // The segments stay in memory after loading, so this layer can be closed before the number
    // texts are read. Their use counters run across all texts, hence a third outline claiming a
    // segment fails at the text that comes third.
    LoadSegments(*job.Connections.Store, job.Connections.Layer, TSearchMode::Parcel, job.Connections.Number);
    layer.Close();
  }
  LotFile.Create();
  VertexFile.Create();
  // Must be set before the first search, since vertices walked without a receiver are dropped.
  WriteVertex = [this](double X, double Y) { VertexFile.AppendVertex(X, Y); };

  std::vector<std::string> names;
  std::vector<std::uint32_t> unused;
  ForEachText(job.LotNumbers, kLotNumbersProgress, [&](const TText& t) {
    std::string key;
    if (!FormatNumberField(t.Text, job.Base->LotFormat, key)) {
      WriteErrorLine(t.Text, t.X, t.Y, kBadLotNumber);
      return;
    }
    // A number the base already has is skipped without a report line.
    if (job.Lots->FindLot(t.Text) >= 0) return;
    names.push_back(t.Text);
    // The call empties names, so each full batch starts a new one; the rest is checked after the
    // loop.
    if (names.size() >= kLockBatch) ReportLockedItems(names, TLockKind::Lots);
    if (JustificationRefused(t)) {
      WriteErrorLine(t.Text, t.RX, t.RY, kJustificationOrPointer);
      return;
    }
    // Marks where this outline begins, for cutting a failed walk off again. If it is 10 and a
    // triangle is found, the closed ring adds 4 vertices, the count becomes 14 and VertexCount 4.
    const std::uint32_t first = VertexFile.Count();
    double area = 0;
    const int code = FindClosedAreas(area, TSearchMode::Parcel, t.LabelX, t.LabelY, false, unused);
    if (code != kAreaFound) {
      // The vertices of a failed walk are not kept.
      VertexFile.Truncate(first);
      WriteErrorLine(t.Text, t.RX, t.RY, code);
      return;
    }
    const std::uint32_t count = VertexFile.Count() - first;
    // VertexCount has 16 bits, so an outline of more than 65535 vertices is cut off and reported
    // instead of being stored with a wrapped count.
    if (count > UINT16_MAX) {
      VertexFile.Truncate(first);
      WriteErrorLine(t.Text, t.RX, t.RY, kNoContinuation);
      return;
    }
    TLotWorkRecord lot;
    lot.Number = t.Text;
    lot.LabelX = t.LabelX;
    lot.LabelY = t.LabelY;
    lot.TextX = t.RX;
    lot.TextY = t.RY;
    lot.Justification = t.Stored();
    lot.VertexCount = static_cast<std::uint16_t>(count);
    lot.FirstVertex = first;
    LotFile.AppendLot(lot);
  });
  ReportLockedItems(names, TLockKind::Lots);
  FreeSegments();
  WriteVertex = nullptr;
  // Has to run before the return, because a repeated number also sets ErrorFlag.
  CheckDuplicateLotNumbers();
  return ErrorFlag ? 1 : 0;
}

void TLayersExtractorToLots::CheckDuplicateLotNumbers() {
  TNumberIndex numbers;
  // The 100 extra slots keep free slots in the index even when all numbers differ, and give it a
  // size when no lot was kept.
  numbers.Allocate(LotFile.Count() + 100);
  for (std::uint32_t i = 0; i < LotFile.Count(); ++i) {
    const TLotWorkRecord lot = LotFile.ReadLot(i);
    const std::string number = platform::Utf8ToCp1250(lot.Number);
    // Only repeats are reported, not the first occurrence: three lots numbered 15 give two lines.
    // Texts whose outline failed are not in LotFile and do not count.
    if (numbers.Contains(number)) {
      WriteReportLine(PadLeft(lot.Number, lx::kRepeatedLotWidth) + " X:" + Fixed(lot.LabelX, 4) + " Y:" +
                      Fixed(lot.LabelY, 4) + "  " + ExtractionMessage(kRepeatedLotNumber));
    } else {
      numbers.Insert(number);
    }
  }
}

// Names is empty after each return, which lets the caller go on filling the same vector. Without a
// lock manager nothing is checked. Each lock written here sets ErrorFlag and so prevents the save.
void TLayersExtractorToLots::ReportLockedItems(std::vector<std::string>& Names, TLockKind Kind) {
  TDataBase& base = *job_->Base;
  if (Names.empty() || !base.LockManager) {
    Names.clear();
    return;
  }
  TLockManager& manager = *base.LockManager;
  TObjList found;
  std::vector<std::int32_t> own;
  const bool searched = Kind == TLockKind::Points ? manager.FindLockedPoints(Names, found, &own)
                                                  : manager.FindLockedLots(Names, found, &own);
  if (!searched || manager.Error() > 0) {
    WriteErrorMessage(kOutOfMemory);
    Names.clear();
    return;
  }
  // This workstation's own hold of a name is no lock against it.
  std::multiset<std::int32_t> ownLeft(own.begin(), own.end());
  std::vector<std::pair<std::string, std::uint16_t>> locked;
  for (std::int32_t i = 0; i < found.Count(); ++i) {
    const auto* entry = static_cast<const TErrorElem*>(found.Get(i));
    const auto mine = ownLeft.find(entry->Index);
    // One own hold cancels one found entry. With own holding index 4 once and two entries of this
    // client at index 4, the first is skipped and the second reported.
    if (entry->ClientId == base.ClientId && mine != ownLeft.end()) {
      ownLeft.erase(mine);
      continue;
    }
    if (entry->Index < 0 || static_cast<std::size_t>(entry->Index) >= Names.size()) continue;
    // Copies the name, because Names is cleared before the lines are written.
    locked.emplace_back(Names[static_cast<std::size_t>(entry->Index)], entry->ClientId);
  }
  Names.clear();
  if (locked.empty()) return;
  const bool lots = Kind == TLockKind::Lots;
  WriteReportLine(lots ? kLockedLotsTitle : kLockedPointsTitle);
  WriteReportLine(PadLeft(lots ? kLockedLotsNumber : kLockedPointsNumber, lx::kLockNumberWidth) +
                  PadLeft(lots ? kLockedLotsUser : kLockedPointsUser, lx::kLockUserWidth));
  for (const auto& [name, client] : locked)
    WriteReportLine(PadLeft(name, lx::kLockNumberWidth) + PadLeft(UserManager().GetUserName(client), lx::kLockUserWidth));
}

// Registers Execute as the handler behind the layers-to-lots hook; RemoveLayersToLotsExtraction
// puts an empty handler in its place.
void InstallLayersToLotsExtraction() {
  SetLayersToLotsExtraction([](const TLayersToLotsJob& Job) { return TLayersExtractorToLots::Execute(Job); });
}

void RemoveLayersToLotsExtraction() { SetLayersToLotsExtraction({}); }
