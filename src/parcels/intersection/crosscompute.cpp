// The run of the base intersection: its arguments, the result and report
// files, the division of the chosen parcels into passes, the temporary files
// of a pass, and the number texts and record layouts the stages share.
#include "parcels/intersection/crosscompute.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/services/lotsservice.h"
#include "foundation/storage/bytes.h"
#include "foundation/text/numtext.h"
#include "platform/files/codepage.h"

namespace {

// Bins of the Y histogram of the division into passes.
constexpr int kCrossDivisionBins = 1000;
// The division polls the window every so many parcels.
constexpr std::size_t kCrossDivisionPollEvery = 20;
// Added to a reduced value in its node key, so that the keys of a pass are
// texts of positive numbers of one length.
constexpr double kCrossNodeKeyShift = 50000000.0;

// Polygon record fields.
constexpr std::size_t kCrossPolyName = 0;
constexpr std::size_t kCrossPolyNameChars = 25;
constexpr std::size_t kCrossPolyBase = 26;
constexpr std::size_t kCrossPolyArea = 27;
constexpr std::size_t kCrossPolyFirst = 35;
constexpr std::size_t kCrossPolyCount = 39;
constexpr std::size_t kCrossPolyMeanY = 43;
constexpr std::size_t kCrossPolyMeanX = 51;
static_assert(kCrossPolyMeanX + 8 == kCrossPolyRecSize);

// Trapezoid record fields.
constexpr std::size_t kCrossTrapNext = 0;
constexpr std::size_t kCrossTrapOwner = 4;
constexpr std::size_t kCrossTrapS0 = 8;
constexpr std::size_t kCrossTrapS1 = 16;
constexpr std::size_t kCrossTrapS2 = 24;
constexpr std::size_t kCrossTrapS3 = 32;
static_assert(kCrossTrapS3 + 8 == kCrossTrapRecSize);

// One line in code page 1250 with CR LF at the end of File; false when it
// could not be written whole.
bool CrossWriteLine(platform::File& File, const std::string& Line) {
  if (!File.IsOpen()) return false;
  const std::string bytes = platform::Utf8ToCp1250(Line) + "\r\n";
  const std::int64_t at = File.Size();
  if (at < 0) return false;
  return File.WriteAt(static_cast<std::uint64_t>(at), bytes.data(), bytes.size()) ==
         static_cast<std::int64_t>(bytes.size());
}

}  // namespace

// --- Number texts and keys ---------------------------------------------------------------

std::string CrossFixed(double V, int Width, int Decimals) {
  std::string text = RealToStr(V, std::max(Decimals, 0));
  if (Width > 0 && text.size() < static_cast<std::size_t>(Width))
    text.insert(0, static_cast<std::size_t>(Width) - text.size(), ' ');
  return text;
}

double CrossRound(double V, int Decimals) {
  if (!std::isfinite(V)) return V;
  double value = 0;
  if (!TryStrToReal(CrossFixed(V, 11, Decimals), value)) return V;
  return value;
}

int CrossNodeKeyWidth(int Decimals) { return std::max(11, 9 + std::max(Decimals, 0)); }

std::string CrossNodeKey(double Value, int Decimals) {
  return CrossFixed(Value + kCrossNodeKeyShift, CrossNodeKeyWidth(Decimals), Decimals);
}

double CrossNodeValue(const std::string& Key, int Decimals) {
  double value = 0;
  if (!TryStrToReal(Key, value)) return std::numeric_limits<double>::quiet_NaN();
  return CrossRound(value - kCrossNodeKeyShift, Decimals);
}

// --- Records -----------------------------------------------------------------------------

void EncodeCrossPoly(const TCrossPoly& P, std::uint8_t* Bytes) {
  std::fill(Bytes, Bytes + kCrossPolyRecSize, std::uint8_t{0});
  PutStringField(Bytes + kCrossPolyName, kCrossPolyNameChars, P.Name);
  Bytes[kCrossPolyBase] = P.Base;
  PutF64(Bytes + kCrossPolyArea, P.Area);
  PutI32(Bytes + kCrossPolyFirst, P.FirstVertex);
  PutU32(Bytes + kCrossPolyCount, P.VertexCount);
  PutF64(Bytes + kCrossPolyMeanY, P.MeanY);
  PutF64(Bytes + kCrossPolyMeanX, P.MeanX);
}

void DecodeCrossPoly(const std::uint8_t* Bytes, TCrossPoly& P) {
  P.Name = GetStringField(Bytes + kCrossPolyName, kCrossPolyNameChars);
  P.Base = Bytes[kCrossPolyBase];
  P.Area = GetF64(Bytes + kCrossPolyArea);
  P.FirstVertex = GetI32(Bytes + kCrossPolyFirst);
  P.VertexCount = GetU32(Bytes + kCrossPolyCount);
  P.MeanY = GetF64(Bytes + kCrossPolyMeanY);
  P.MeanX = GetF64(Bytes + kCrossPolyMeanX);
}

void EncodeCrossTrap(const TCrossTrap& T, std::uint8_t* Bytes) {
  PutI32(Bytes + kCrossTrapNext, T.Next);
  PutU32(Bytes + kCrossTrapOwner, (T.Poly & kCrossKeyMaxValue) | (static_cast<std::uint32_t>(T.Base) << 24));
  PutF64(Bytes + kCrossTrapS0, T.S0);
  PutF64(Bytes + kCrossTrapS1, T.S1);
  PutF64(Bytes + kCrossTrapS2, T.S2);
  PutF64(Bytes + kCrossTrapS3, T.S3);
}

void DecodeCrossTrap(const std::uint8_t* Bytes, TCrossTrap& T) {
  T.Next = GetI32(Bytes + kCrossTrapNext);
  const std::uint32_t owner = GetU32(Bytes + kCrossTrapOwner);
  T.Poly = owner & kCrossKeyMaxValue;
  T.Base = static_cast<std::uint8_t>(owner >> 24);
  T.S0 = GetF64(Bytes + kCrossTrapS0);
  T.S3 = GetF64(Bytes + kCrossTrapS3);
  T.S1 = GetF64(Bytes + kCrossTrapS1);
  T.S2 = GetF64(Bytes + kCrossTrapS2);
}

// --- The computation ---------------------------------------------------------------------

TCrossCompute::TCrossCompute(TCrossProgress& Window, TCrossMain Main, const TLotsDB::TCrossBaseList& Bases,
                             int PassCount, bool Correction, int Precision)
    : window_(Window),
      main_(std::move(Main)),
      passCount_(PassCount),
      correction_(Correction),
      precision_(Precision),
      decimals_(main_.Decimals) {
  bases_.reserve(Bases.size());
  for (const auto& item : Bases) bases_.push_back(item.get());
}

TCrossCompute::~TCrossCompute() {
  RemoveTempFiles();
  DropLotScans();
  if (output_.IsOpen()) output_.Close();
  if (report_.IsOpen()) report_.Close();
}

bool TCrossCompute::ValidArguments(int PassCount, std::size_t SecondBases, int Precision, int Decimals) {
  return PassCount >= 1 && PassCount <= kCrossMostPasses && SecondBases >= 1 &&
         SecondBases <= kCrossMostSecondBases && Precision >= 0 && Precision <= kCrossMostDecimals &&
         Decimals >= 0 && Decimals <= kCrossMostDecimals;
}

void TCrossCompute::Run(const std::string& OutputName, const std::string& ReportName) {
  errorsFound_ = false;
  aborted_ = false;
  reportFailed_ = false;
  // Nothing of an earlier run's bases is trusted.
  DropLotScans();
  bool basesKnown = main_.Base != nullptr && main_.Lots != nullptr;
  for (const TLotsDB::TCrossBaseItem* base : bases_) {
    basesKnown = basesKnown && (dynamic_cast<const TLRekBaz*>(base) != nullptr ||
                                dynamic_cast<const TORekBaz*>(base) != nullptr);
  }
  if (!basesKnown || !ValidArguments(passCount_, bases_.size(), precision_, decimals_)) {
    window_.ShowError(kCrossBadValue);
    return;
  }

  if (!report_.Open(ReportName, platform::FileAccess::Write, platform::FileShare::DenyWrite,
                    platform::FileCreation::CreateAlways)) {
    window_.ShowError(kCrossNoReport);
    return;
  }
  if (!output_.Open(OutputName, platform::FileAccess::Write, platform::FileShare::DenyWrite,
                    platform::FileCreation::CreateAlways)) {
    window_.ShowError(kCrossNoOutput);
    report_.Close();
    return;
  }

  // Output first, then the report: a failed close of the output still
  // reaches the report; one of the report only the window.
  auto closeFiles = [this] {
    if (output_.IsOpen() && !output_.Close()) ReportDiskError();
    if (report_.IsOpen() && !report_.Close()) reportFailed_ = true;
  };

  bool going = true;
  passLists_.assign(static_cast<std::size_t>(passCount_) + 1, {});
  if (passCount_ > 1) {
    window_.ShowDivisionLabel(true);
    going = DivideIntoPasses();
    if (aborted_) {
      // An abort here ends the run without its closing lines.
      closeFiles();
      if (reportFailed_) window_.ShowError(kCrossDiskError);
      return;
    }
  }

  if (going) {
    window_.ShowDivisionLabel(false);
    window_.SetBarRange(TCrossProgress::kBarPass, passCount_);
    for (int k = 1; k <= passCount_; ++k) {
      window_.SetPassLabel(std::string(kCrossPassLabel) + " (" + std::to_string(k) + ")");
      window_.SetBarPosition(TCrossProgress::kBarPass, k);
      for (int bar : {TCrossProgress::kBarMain, TCrossProgress::kBarSecond, TCrossProgress::kBarCut,
                      TCrossProgress::kBarOverlay})
        window_.SetBarPosition(bar, 0);
      originY_ = kCrossNoOrigin;
      originX_ = kCrossNoOrigin;
      passList_ = passCount_ == 1 ? &main_.LotRecNos : &passLists_[static_cast<std::size_t>(k)];
      if (passList_->empty()) continue;
      bool passDone = false;
      try {
        passDone = CreateTempFiles() && ComputePass();
      } catch (...) {
        RemoveTempFiles();
        DropLotScans();
        closeFiles();
        throw;
      }
      RemoveTempFiles();
      if (!passDone) break;
    }
  }
  DropLotScans();

  if (!errorsFound_ && !CrossWriteLine(report_, kCrossNoMismatch)) reportFailed_ = true;
  closeFiles();
  if (reportFailed_) window_.ShowError(kCrossDiskError);
  if (errorsFound_ && window_.Ask(kCrossAskReport)) window_.ShowReport(ReportName);
}

bool TCrossCompute::DivideIntoPasses() {
  const std::vector<std::int32_t>& chosen = main_.LotRecNos;
  const std::size_t count = chosen.size();
  const auto total = static_cast<std::int64_t>(count);
  passLists_.assign(static_cast<std::size_t>(std::max(passCount_, 1)) + 1, {});
  window_.SetBarRange(TCrossProgress::kBarPass, 3 * total);

  // Sweep 1 reads every parcel once: the extent of the rings and the Y of
  // each parcel point (NaN for a record that cannot be read).
  std::vector<double> pointY(count, std::numeric_limits<double>::quiet_NaN());
  double minY = std::numeric_limits<double>::infinity();
  double maxY = -std::numeric_limits<double>::infinity();
  bool going = true;
  main_.Base->LockFiles(false);
  try {
    for (std::size_t i = 0; i < count; ++i) {
      if (i % kCrossDivisionPollEvery == 0 &&
          !PollWindow(TCrossProgress::kBarPass, static_cast<std::int64_t>(i))) {
        going = false;
        break;
      }
      TLotRecord lot;
      if (!main_.Lots->ReadLot(chosen[i], lot)) continue;
      pointY[i] = lot.Y;
      const TExtent& e = lot.Extent;
      if (std::isfinite(e.MinY) && std::isfinite(e.MaxY) && e.MinY <= e.MaxY) {
        minY = std::min(minY, e.MinY);
        maxY = std::max(maxY, e.MaxY);
      }
    }
  } catch (...) {
    main_.Base->UnlockFiles(false);
    throw;
  }
  const bool unlocked = main_.Base->UnlockFiles(false);
  if (!going) return false;
  if (!unlocked) {
    ReportDiskError();
    return false;
  }

  // Sweep 2: the histogram of the parcel points over the Y extent. Without
  // a width (all parcels on one Y, or none readable) every parcel is in bin
  // 1 and the division puts them all into the first pass.
  const double step = (maxY - minY) * 0.001;
  const bool binned = std::isfinite(step) && step > 0;
  std::vector<int> bin(count, 1);
  std::vector<std::int64_t> counts(kCrossDivisionBins + 1, 0);
  for (std::size_t i = 0; i < count; ++i) {
    if (i % kCrossDivisionPollEvery == 0 &&
        !PollWindow(TCrossProgress::kBarPass, total + static_cast<std::int64_t>(i)))
      return false;
    if (!std::isfinite(pointY[i])) continue;  // unreadable: the first pass, whose reader lists it
    if (binned) {
      const double at = std::trunc((pointY[i] - minY) / step) + 1;
      bin[i] = at < 1 ? 1 : (at > kCrossDivisionBins ? kCrossDivisionBins : static_cast<int>(at));
    }
    ++counts[static_cast<std::size_t>(bin[i])];
  }

  // The groups: a bin whose count pushes the running sum over a pass's share
  // begins the next group, its own count not carried into the new sum.
  std::vector<std::int64_t> group(kCrossDivisionBins + 1, 1);
  if (binned) {
    const std::int64_t per = total / passCount_;
    std::int64_t sum = 0;
    std::int64_t g = 1;
    for (int b = 1; b <= kCrossDivisionBins; ++b) {
      sum += counts[static_cast<std::size_t>(b)];
      if (sum > per) {
        sum = 0;
        ++g;
      }
      group[static_cast<std::size_t>(b)] = g;
    }
  }

  // Sweep 3: every parcel into the pass of its bin, in the chosen order.
  for (std::size_t i = 0; i < count; ++i) {
    if (i % kCrossDivisionPollEvery == 0 &&
        !PollWindow(TCrossProgress::kBarPass, 2 * total + static_cast<std::int64_t>(i)))
      return false;
    std::int64_t g = std::isfinite(pointY[i]) ? group[static_cast<std::size_t>(bin[i])] : 1;
    g = std::clamp<std::int64_t>(g, 1, passCount_);
    passLists_[static_cast<std::size_t>(g)].push_back(chosen[i]);
  }
  window_.SetBarPosition(TCrossProgress::kBarPass, 3 * total);
  return true;
}

bool TCrossCompute::ComputePass() {
  // After each stage the test's hook may stop the pass as an abort does.
  auto stageDone = [this](int Stage) {
    if (AfterStage && !AfterStage(Stage)) {
      aborted_ = true;
      return false;
    }
    return true;
  };
  return ReadBases() && stageDone(1) && CutIntoSlabs() && stageDone(2) && OverlaySlabs() && stageDone(3) &&
         WriteResults() && stageDone(4);
}

bool TCrossCompute::CreateTempFiles() {
  RemoveTempFiles();
  const int nodeWidth = CrossNodeKeyWidth(decimals_);
  polyFile_ = std::make_unique<TCrossRecords>(kCrossPolyRecSize);
  polyIndex_ = std::make_unique<TCrossIndex>();
  vertexFile_ = std::make_unique<TCrossRecords>(kCrossVertexRecSize);
  nodeIndex_ = std::make_unique<TCrossIndex>();
  slabFile_ = std::make_unique<TCrossRecords>(kCrossSlabRecSize);
  trapFile_ = std::make_unique<TCrossRecords>(kCrossTrapRecSize);
  areaFile_ = std::make_unique<TCrossRecords>(kCrossAreaRecSize);
  comboIndex_ = std::make_unique<TCrossIndex>();
  nodeCount_ = 0;
  polyCount_ = 0;
  headerRecords_.assign(BaseCount() + 1, -1);
  nodes_.clear();
  ForgetNodeOrder();
  trapBuffer_.clear();
  trapBuffered_ = 0;
  trapWritten_ = 0;
  trapKept_.clear();
  trapKeptAll_ = true;
  const bool made = polyFile_->Create("prz1") && polyIndex_->Create("prz2", 1 + nodeWidth, true) &&
                    vertexFile_->Create("prz3") && nodeIndex_->Create("prz4", nodeWidth, false) &&
                    slabFile_->Create("prz5") && trapFile_->Create("prz6") && areaFile_->Create("prz7") &&
                    comboIndex_->Create("prz8", static_cast<int>(BaseCount()) * kCrossKeyDigits, false);
  if (!made) ReportDiskError();
  return made;
}

void TCrossCompute::RemoveTempFiles() {
  bool gone = true;
  auto removeRecords = [&gone](std::unique_ptr<TCrossRecords>& File) {
    if (File && !File->Remove()) gone = false;
    File.reset();
  };
  auto removeIndex = [&gone](std::unique_ptr<TCrossIndex>& Index) {
    if (Index && !Index->Remove()) gone = false;
    Index.reset();
  };
  removeRecords(vertexFile_);
  removeIndex(nodeIndex_);
  removeRecords(slabFile_);
  removeRecords(polyFile_);
  removeRecords(trapFile_);
  removeRecords(areaFile_);
  removeIndex(comboIndex_);
  removeIndex(polyIndex_);
  nodes_.clear();
  nodes_.shrink_to_fit();
  ForgetNodeOrder();
  trapBuffer_.clear();
  trapBuffer_.shrink_to_fit();
  trapBuffered_ = 0;
  trapWritten_ = 0;
  trapKept_ = std::vector<std::vector<std::uint8_t>>();
  trapKeptAll_ = true;
  // A temporary file that stays behind is said in the report.
  if (!gone && report_.IsOpen()) ReportDiskError();
}

void TCrossCompute::ForgetNodeOrder() {
  nodeKeys_ = std::vector<std::string>();
  nodeValues_ = std::vector<double>();
  nodeSlabs_ = std::vector<std::int32_t>();
  comboRecs_ = std::unordered_map<std::string, std::int32_t>();
}

void TCrossCompute::ReportDiskError() { ReportLine(kCrossDiskError); }

bool TCrossCompute::ReportLine(const std::string& Line) {
  errorsFound_ = true;
  if (CrossWriteLine(report_, Line)) return true;
  reportFailed_ = true;
  return false;
}

bool TCrossCompute::WriteOutputLine(const std::string& Line) { return CrossWriteLine(output_, Line); }

bool TCrossCompute::PollWindow(int Bar, std::int64_t Position) {
  window_.SetBarPosition(Bar, Position);
  if (aborted_ || window_.Poll()) aborted_ = true;
  return !aborted_;
}

double TCrossCompute::ReduceX(double X) {
  if (originX_ == kCrossNoOrigin) originX_ = X;
  return CrossRound(X - originX_, decimals_);
}

double TCrossCompute::ReduceY(double Y) {
  if (originY_ == kCrossNoOrigin) originY_ = Y;
  return CrossRound(Y - originY_, decimals_);
}
