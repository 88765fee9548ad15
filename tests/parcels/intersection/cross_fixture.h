// Shared helpers of the base intersection tests: a progress window that
// records what the run tells it (and can abort at a chosen poll), a probe
// into the stages and temporary files of TCrossCompute, and small parcel
// bases made from polygons given as coordinate lists.
//
// Test thread only (the GUI thread of the test program).
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cadbase/database.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/small_base.h"
#include "platform/files/paths.h"
#include "common/scratch_folder.h"
#include "parcels/intersection/crossbases.h"
#include "parcels/intersection/crosscompute.h"
#include "parcels/intersection/crossgeometry.h"
#include "parcels/intersection/crosstemp.h"
#include "platform/gui/app/application.h"

// --- The window as the run sees it ---------------------------------------------------

class FakeCrossProgress : public TCrossProgress {
 public:
  void SetBarRange(int Bar, std::int64_t Max) override {
    Ranges[Bar] = Max;
    Events.push_back("range " + std::to_string(Bar) + " " + std::to_string(Max));
  }
  void SetBarPosition(int Bar, std::int64_t Position) override { Positions[Bar] = Position; }
  void ShowBar(int Bar, bool Shown) override {
    if (Shown) {
      ShownBars.insert(Bar);
    } else {
      ShownBars.erase(Bar);
    }
    Events.push_back(std::string(Shown ? "show " : "hide ") + std::to_string(Bar));
  }
  void ShowDivisionLabel(bool Division) override {
    DivisionLabel = Division;
    Events.push_back(Division ? "division label" : "pass label");
  }
  void SetPassLabel(const std::string& Text) override {
    PassLabels.push_back(Text);
    Events.push_back("pass " + Text);
  }
  void ShowObjectsLabel(bool Objects) override {
    ObjectsLabel = Objects;
    Events.push_back(Objects ? "objects label" : "lot base label");
  }
  // Aborts at poll number AbortAtPoll (1: the first) and at every poll
  // after it; 0: never.
  bool Poll() override {
    ++Polls;
    return AbortAtPoll > 0 && Polls >= AbortAtPoll;
  }
  void ShowError(const std::string& Text) override {
    Errors.push_back(Text);
    Events.push_back("error " + Text);
  }
  bool Ask(const std::string& Question) override {
    Questions.push_back(Question);
    Events.push_back("ask " + Question);
    return Answer;
  }
  void ShowReport(const std::string& FileName) override {
    Reports.push_back(FileName);
    Events.push_back("report " + FileName);
  }

  std::vector<std::string> Events;  // every call but the positions and polls, in order
  std::map<int, std::int64_t> Ranges;
  std::map<int, std::int64_t> Positions;
  std::set<int> ShownBars;
  std::optional<bool> DivisionLabel;
  std::optional<bool> ObjectsLabel;
  std::vector<std::string> PassLabels;
  std::vector<std::string> Errors;
  std::vector<std::string> Questions;
  std::vector<std::string> Reports;
  bool Answer = false;  // what Ask answers
  std::int64_t Polls = 0;
  std::int64_t AbortAtPoll = 0;
};

// --- The inside of a run ---------------------------------------------------------------

// Every private stage and member of a TCrossCompute, for tests that drive
// the stages one by one.
struct TCrossComputeProbe {
  TCrossCompute& C;

  // The run and its passes.
  bool DivideIntoPasses() { return C.DivideIntoPasses(); }
  bool ComputePass() { return C.ComputePass(); }
  bool CreateTempFiles() { return C.CreateTempFiles(); }
  void RemoveTempFiles() { C.RemoveTempFiles(); }
  void ReportDiskError() { C.ReportDiskError(); }
  bool ReportLine(const std::string& Line) { return C.ReportLine(Line); }
  bool WriteOutputLine(const std::string& Line) { return C.WriteOutputLine(Line); }
  bool PollWindow(int Bar, std::int64_t Position) { return C.PollWindow(Bar, Position); }
  double ReduceX(double X) { return C.ReduceX(X); }
  double ReduceY(double Y) { return C.ReduceY(Y); }
  std::size_t BaseCount() const { return C.BaseCount(); }

  // The stages.
  bool ReadBases() { return C.ReadBases(); }
  bool WriteBaseHeader(int BaseIndex, const std::string& Name) { return C.WriteBaseHeader(BaseIndex, Name); }
  bool ReadMainBase() { return C.ReadMainBase(); }
  bool ReadLotBase(const TLRekBaz& Base, int BaseIndex) { return C.ReadLotBase(Base, BaseIndex); }
  bool ReadObjects(const TORekBaz& Base, int BaseIndex) { return C.ReadObjects(Base, BaseIndex); }
  bool ObjectFound(const TORekBaz& Base, int BaseIndex, const TCrossObject& Object) {
    return C.ObjectFound(Base, BaseIndex, Object);
  }
  bool StoreRing(const std::vector<TRealPoint>& Ring, const std::string& Name, int BaseIndex) {
    return C.StoreRing(Ring, Name, BaseIndex);
  }
  bool AddNode(double X) { return C.AddNode(X); }
  bool AddPolygonKey(std::int32_t PolyRecNo, int Kind, double MeanX) {
    return C.AddPolygonKey(PolyRecNo, Kind, MeanX);
  }
  bool CutIntoSlabs() { return C.CutIntoSlabs(); }
  bool AppendTrapezoid(const TCrossTrap& Trap) { return C.AppendTrapezoid(Trap); }
  bool FlushTrapezoids() { return C.FlushTrapezoids(); }
  bool OverlaySlabs() { return C.OverlaySlabs(); }
  bool ReadTrapezoid(std::int32_t RecNo, TCrossTrap& Trap) { return C.ReadTrapezoid(RecNo, Trap); }
  bool AccumulateAreas(const crossgeom::TCrossPieces& Pieces) { return C.AccumulateAreas(Pieces); }
  bool WriteResults() { return C.WriteResults(); }

  // The state.
  TCrossMain& Main() { return C.main_; }
  std::vector<const TLotsDB::TCrossBaseItem*>& Bases() { return C.bases_; }
  int PassCount() const { return C.passCount_; }
  bool Correction() const { return C.correction_; }
  int Precision() const { return C.precision_; }
  int Decimals() const { return C.decimals_; }
  platform::File& ReportFile() { return C.report_; }
  platform::File& OutputFile() { return C.output_; }
  bool& ErrorsFound() { return C.errorsFound_; }
  bool& Aborted() { return C.aborted_; }
  std::vector<std::vector<std::int32_t>>& PassLists() { return C.passLists_; }
  const std::vector<std::int32_t>*& PassList() { return C.passList_; }
  std::array<double, 4>& PassExtent() { return C.passExtent_; }
  double& OriginY() { return C.originY_; }
  double& OriginX() { return C.originX_; }
  static double NoOrigin() { return TCrossCompute::kCrossNoOrigin; }

  std::unique_ptr<TCrossRecords>& PolyFile() { return C.polyFile_; }
  std::unique_ptr<TCrossIndex>& PolyIndex() { return C.polyIndex_; }
  std::unique_ptr<TCrossRecords>& VertexFile() { return C.vertexFile_; }
  std::unique_ptr<TCrossIndex>& NodeIndex() { return C.nodeIndex_; }
  std::unique_ptr<TCrossRecords>& SlabFile() { return C.slabFile_; }
  std::unique_ptr<TCrossRecords>& TrapFile() { return C.trapFile_; }
  std::unique_ptr<TCrossRecords>& AreaFile() { return C.areaFile_; }
  std::unique_ptr<TCrossIndex>& ComboIndex() { return C.comboIndex_; }

  std::int32_t& NodeCount() { return C.nodeCount_; }
  std::int32_t& PolyCount() { return C.polyCount_; }
  std::vector<std::int32_t>& HeaderRecords() { return C.headerRecords_; }
  std::vector<TCrossNode>& Nodes() { return C.nodes_; }
  std::vector<std::uint8_t>& TrapBuffer() { return C.trapBuffer_; }
  std::int32_t& TrapBuffered() { return C.trapBuffered_; }
  std::int32_t& TrapWritten() { return C.trapWritten_; }
  std::size_t& TrapKeepBytes() { return C.trapKeepBytes_; }
  bool TrapKeptAll() const { return C.trapKeptAll_; }

  // Polygon record RecNo of "prz1" (a failed read fails the test).
  TCrossPoly Poly(std::int32_t RecNo) {
    TCrossPoly p;
    std::vector<std::uint8_t> bytes(kCrossPolyRecSize);
    EXPECT_TRUE(C.polyFile_ && C.polyFile_->Read(RecNo, bytes.data())) << RecNo;
    DecodeCrossPoly(bytes.data(), p);
    return p;
  }
};

// --- Small bases made of polygons ------------------------------------------------------

// A vertex: X the northing, Y the easting.
struct CrossPt {
  double X = 0;
  double Y = 0;
};
using CrossRing = std::vector<CrossPt>;  // open: the first vertex is not repeated

// One parcel of a base: its number, its ring and its parcel point (the mean
// of its corners when not given; a second base takes a parcel by it).
struct CrossLot {
  std::string Number;
  CrossRing Ring;
  std::optional<CrossPt> Point = std::nullopt;
};

// A scratch folder holding the main base ("main") and any second bases
// ("second1", ...), and a temporary folder of its own ("tmp", TMPDIR while
// the fixture lives) so that a test sees every temporary file a run makes.
class CrossBases {
 public:
  CrossBases() {
    platform::EnsureApplication();
    const char* old = ::getenv("TMPDIR");
    if (old != nullptr) oldTmp_ = old;
    tmp_ = dir_ / "tmp";
    std::filesystem::create_directories(tmp_);
    ::setenv("TMPDIR", tmp_.c_str(), 1);
    mainDir_ = dir_ / "main";
    std::filesystem::create_directories(mainDir_);
    base_ = MakeSmallBase(mainDir_);
    EXPECT_EQ(base_->Error, 0);
    lots_ = std::make_unique<TLotsService>(*base_);
  }
  ~CrossBases() {
    lots_.reset();
    base_.reset();
    if (oldTmp_) {
      ::setenv("TMPDIR", oldTmp_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  CrossBases(const CrossBases&) = delete;
  CrossBases& operator=(const CrossBases&) = delete;

  // Adds a parcel to the main base and to the chosen list; its record number.
  std::int32_t MainLot(const std::string& Number, const CrossRing& Ring) {
    const std::int32_t recNo = PutLot(*base_, Number, Ring);
    chosen_.push_back(recNo);
    return recNo;
  }
  // Adds a parcel to the main base without choosing it.
  std::int32_t UnchosenLot(const std::string& Number, const CrossRing& Ring) {
    return PutLot(*base_, Number, Ring);
  }
  // Makes a second parcels base of Lots in a folder of its own (closed again,
  // as the run opens it itself) and its descriptor.
  std::unique_ptr<TLRekBaz> SecondBase(const std::vector<CrossLot>& Lots, const std::string& Empty = "Brak",
                                       double Marg = 0, bool Decode = false) {
    const std::string path = dir_ / ("second" + std::to_string(++secondBases_));
    std::filesystem::create_directories(path);
    {
      std::unique_ptr<TDataBase> base = MakeSmallBase(path);
      EXPECT_EQ(base->Error, 0);
      for (const CrossLot& lot : Lots) PutLot(*base, lot.Number, lot.Ring, lot.Point);
    }
    auto item = std::make_unique<TLRekBaz>();
    item->Text = path;
    item->Path = path;
    item->Empty = CrossEmptyName(Empty);
    item->Marg = Marg;
    item->Decode = Decode;
    return item;
  }

  // The main base as the run takes it.
  TCrossMain Main(int Decimals = 2, std::int32_t Zone = 0) {
    TCrossMain main;
    main.Base = base_.get();
    main.Lots = lots_.get();
    main.LotRecNos = chosen_;
    main.Zone = Zone;
    main.Decimals = Decimals;
    return main;
  }

  // The files left in the temporary folder (the private one made in tmp).
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(platform::TempFolder(), ec))
      names.push_back(entry.path().filename().string());
    return names;
  }

  const ScratchFolder& Dir() const { return dir_; }
  const std::string& TempDir() const { return tmp_; }
  std::string Output() const { return dir_ / "PrzBaz.txt"; }
  std::string Report() const { return dir_ / "Raport.txt"; }
  TDataBase& Base() { return *base_; }
  TLotsService& Lots() { return *lots_; }
  std::vector<std::int32_t>& Chosen() { return chosen_; }

  // The lines of a text file written by the run (CR LF ends, code page
  // 1250 bytes as they are); empty when the file is missing.
  static std::vector<std::string> Lines(const std::string& File) {
    const std::string text = ScratchFolder::Get(File);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find("\r\n", at);
      if (end == std::string::npos) {
        lines.push_back(text.substr(at));
        break;
      }
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }

 private:
  std::int32_t PutLot(TDataBase& Base, const std::string& Number, const CrossRing& Ring,
                      std::optional<CrossPt> Point = std::nullopt) {
    const std::string prefix = std::to_string(++points_);
    std::vector<std::uint32_t> recs;
    for (std::size_t i = 0; i < Ring.size(); ++i) {
      recs.push_back(static_cast<std::uint32_t>(
          PutSmallPoint(Base, prefix + "-" + std::to_string(i + 1), Ring[i].X, Ring[i].Y)));
    }
    if (!recs.empty()) recs.push_back(recs.front());
    const std::int32_t recNo = PutSmallLot(Base, Number, recs);
    // The parcel point: given, or the mean of the corners.
    if (!Point && !Ring.empty()) {
      CrossPt mean;
      for (const CrossPt& p : Ring) {
        mean.X += p.X / static_cast<double>(Ring.size());
        mean.Y += p.Y / static_cast<double>(Ring.size());
      }
      Point = mean;
    }
    if (Point && recNo > 0) {
      TLotRecord lot;
      Base.LockFiles(true);
      EXPECT_TRUE(ReadLotRecord(Base.Lots, recNo, lot)) << Number;
      lot.X = Point->X;
      lot.Y = Point->Y;
      EXPECT_TRUE(WriteLotRecord(Base.Lots, recNo, lot)) << Number;
      EXPECT_TRUE(Base.UnlockFiles(true));
    }
    return recNo;
  }

  ScratchFolder dir_;
  std::string tmp_;
  std::string mainDir_;
  std::optional<std::string> oldTmp_;
  std::unique_ptr<TDataBase> base_;
  std::unique_ptr<TLotsService> lots_;
  std::vector<std::int32_t> chosen_;
  int secondBases_ = 0;
  int points_ = 0;
};

// A rectangle from (X0, Y0) to (X1, Y1), anticlockwise on the map.
inline CrossRing CrossRect(double X0, double Y0, double X1, double Y1) {
  return {{X0, Y0}, {X0, Y1}, {X1, Y1}, {X1, Y0}};
}

// The second bases as the run takes them (the descriptors stay the caller's).
inline TLotsDB::TCrossBaseList CrossBaseList(std::vector<std::unique_ptr<TLRekBaz>> Items) {
  TLotsDB::TCrossBaseList list;
  for (auto& item : Items) list.push_back(std::move(item));
  return list;
}
