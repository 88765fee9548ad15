// The base intersection: for every chosen parcel of the main base, which
// parcels or area objects of the second bases cover which part of it, and
// how large each part is. The result file ("PrzBaz.txt" by default) holds one
// line per combination (main parcel, the covering polygon or the empty-area
// name of every second base) with its area; the report ("Raport.txt") the
// disk and base errors, the parcels that could not be used and every main
// parcel whose parts do not add up to its own area.
//
// The run works out of core, in passes (strips of the chosen parcels across
// Y). Per pass it reads both sides into eight temporary files (polygons,
// their order, vertices, nodes = distinct vertex X values, slab bounds,
// trapezoids, areas, combinations), cuts every polygon into trapezoids
// between consecutive nodes, overlays the trapezoids slab by slab, and
// writes the result lines of the pass. A second parcel base is read whole
// once a run: later passes take its parcel points from a file the first
// kept, while the base is unchanged, and read only the records in their
// window.
//
// Coordinates are geodetic: X the northing, Y the easting. Polygons are held
// as vertices (Y, X) in this order; "lower" and "upper" refer to X. All
// coordinates of a pass are reduced to a local origin (the first vertex read)
// and rounded to the document's decimals.
//
// Plain code: the window is reached only through TCrossProgress, the bases
// through the record engine and the services of cadbase, the area objects
// through crossbases.h; a test runs the whole computation without a window.
// The run is on the GUI thread and lets the application process its
// messages at every poll: the caller keeps a second run from starting
// meanwhile. TCrossCompute owns its temporary files and buffers; the main
// base, its services and the list of bases are the caller's and outlive it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "foundation/storage/recordfile.h"
#include "parcels/intersection/crossbases.h"
#include "parcels/intersection/crosstemp.h"
#include "platform/files/files.h"

class TDataBase;
struct TOpenCheck;
class TLotsService;
namespace crossgeom {
class TCrossCutter;
class TCrossPieces;
}  // namespace crossgeom

// --- Limits ------------------------------------------------------------------------------

// Passes and second bases a run takes, and the decimals of the areas and of
// the coordinates; anything beyond is refused with kCrossBadValue.
inline constexpr int kCrossMostPasses = 99;
inline constexpr std::size_t kCrossMostSecondBases = 7;
inline constexpr int kCrossMostDecimals = 6;

// --- Texts -------------------------------------------------------------------------------

inline constexpr char kCrossBadValue[] = "Niepoprawna wartość";
inline constexpr char kCrossNoReport[] = "Nie można utworzyć pliku z raportem";
inline constexpr char kCrossNoOutput[] = "Nie można utworzyć pliku wyjściowego";
inline constexpr char kCrossDiskError[] = "Błąd podczas zapisu na dysku";
inline constexpr char kCrossNoMismatch[] = "Nie wykryto niezgodności sumy powierzchni";
inline constexpr char kCrossAskReport[] = "Wykryto błędy. Wyświetlić plik z raportem ?";
inline constexpr char kCrossBadLotBase[] = "Nieodpowiedni format plików bazy działek";
inline constexpr char kCrossLotBaseOpen[] = "Błąd przy otwieraniu zewnętrznej bazy działek";
inline constexpr char kCrossPassLabel[] = "Przebieg:";
inline constexpr char kCrossDivisionLabel[] = "Wstępna analiza danych:";
inline constexpr char kCrossLotBaseLabel[] = "Odczyt bazy dodatkowej:";
inline constexpr char kCrossObjectsLabel[] = "Odczyt obiektów...";

// --- What the run tells its window ------------------------------------------------------

class TCrossProgress {
 public:
  // The progress bars.
  enum TBar { kBarPass = 2, kBarMain = 3, kBarSecond = 4, kBarCut = 5, kBarOverlay = 6 };
  virtual ~TCrossProgress() = default;
  virtual void SetBarRange(int Bar, std::int64_t Max) = 0;
  virtual void SetBarPosition(int Bar, std::int64_t Position) = 0;
  virtual void ShowBar(int Bar, bool Shown) = 0;
  // The pass label's place: "Wstępna analiza danych:" (Division) or the pass
  // label; SetPassLabel changes the latter's text and repaints it.
  virtual void ShowDivisionLabel(bool Division) = 0;
  virtual void SetPassLabel(const std::string& Text) = 0;
  // The second base's label: "Odczyt obiektów..." (Objects) or "Odczyt bazy
  // dodatkowej:".
  virtual void ShowObjectsLabel(bool Objects) = 0;
  // Lets the application process its messages; true when the user has
  // aborted the run.
  virtual bool Poll() = 0;
  // A message box with an empty caption and the stop icon.
  virtual void ShowError(const std::string& Text) = 0;
  // Asks Question (Yes, No; question icon): true for Yes.
  virtual bool Ask(const std::string& Question) = 0;
  // Shows the text file in the text editor, modally.
  virtual void ShowReport(const std::string& FileName) = 0;
};

// --- The main base -----------------------------------------------------------------------

struct TCrossMain {
  TDataBase* Base = nullptr;   // locks and its user number
  TLotsService* Lots = nullptr;
  std::vector<std::int32_t> LotRecNos;  // the chosen parcels, in their order
  std::int32_t Zone = 0;      // projection zone of the view (0: none)
  int Decimals = 2;           // "Ilość cyfr po przecinku" of the document, 0..6
};

// --- Temporary-file records --------------------------------------------------------------

// Polygon record ("prz1"): a header per base, then one per polygon. The
// vertex count takes 32 bits (a ring may have more than 65,535 points).
inline constexpr std::uint16_t kCrossPolyRecSize = 59;
struct TCrossPoly {
  std::string Name;          // at most 25 characters
  std::uint8_t Base = 0;     // base index: 1 the main base, 2.. the second bases
  double Area = 0;           // m² (header: 0)
  std::int32_t FirstVertex = -1;  // in "prz3" (header: -1)
  std::uint32_t VertexCount = 0;  // the closing repeat included (header: 0)
  double MeanY = 0, MeanX = 0;    // reduced
};
void EncodeCrossPoly(const TCrossPoly& P, std::uint8_t* Bytes);
void DecodeCrossPoly(const std::uint8_t* Bytes, TCrossPoly& P);

// Vertex record ("prz3"): Y, X reduced.
inline constexpr std::uint16_t kCrossVertexRecSize = 16;
struct TCrossVertex {
  double Y = 0, X = 0;
};

// Slab record ("prz5"): the lower and upper line of the slab ending at a node.
inline constexpr std::uint16_t kCrossSlabRecSize = 16;

// Trapezoid ("prz6"): between the lower line xl and the upper line xu of its
// slab, corners (S0, xl), (S1, xu), (S2, xu), (S3, xl); proper when S0 <= S3
// and S1 <= S2. Next chains the trapezoids of a slab, newest first. The four
// abscissae are kept in double precision: single-precision offsets would
// lose area enough in a tall slab to show as a false mismatch.
inline constexpr std::uint16_t kCrossTrapRecSize = 40;
// Trapezoid records the cutting writes in one block.
inline constexpr std::int32_t kCrossTrapBlockRecords = 2031;
// The most a pass keeps of its trapezoid records in memory for the overlay
// (8 MiB, some 200,000 trapezoids; a pass of the proposed size holds far
// fewer): a larger pass's overlay reads them from the trapezoid file.
inline constexpr std::size_t kCrossKeptTrapBytes = std::size_t{8} << 20;
struct TCrossTrap {
  std::int32_t Next = -1;
  std::uint32_t Poly = 0;    // polygon record, below 2^24
  std::uint8_t Base = 0;
  double S0 = 0, S1 = 0, S2 = 0, S3 = 0;
};
void EncodeCrossTrap(const TCrossTrap& T, std::uint8_t* Bytes);
void DecodeCrossTrap(const std::uint8_t* Bytes, TCrossTrap& T);

// Area record ("prz7"): the accumulated area of a combination (f64; the
// record engine's least record is 16 bytes, the rest is zero).
inline constexpr std::uint16_t kCrossAreaRecSize = 16;

// One node in memory: the first trapezoid of the slab ending at it, the
// Y range of the main-base trapezoids of that slab widened by 1 m, and the
// slab's lines as its first trapezoid gave them (what its "prz5" record
// holds once the cutting ends).
struct TCrossNode {
  std::int32_t First = -1;
  float MinY = 3.4e38f;
  float MaxY = -3.4e38f;
  double Lower = 0;
  double Upper = 0;
};

// --- Keys --------------------------------------------------------------------------------

// Characters of a node key at Decimals: 11, or more where the decimals need
// them (8 digits, the point, the decimals).
int CrossNodeKeyWidth(int Decimals);
// The node key of a reduced value: v + 50,000,000 in fixed point with
// Decimals decimals, right-aligned in CrossNodeKeyWidth characters.
std::string CrossNodeKey(double Value, int Decimals);
// The value of a node key, rounded again through its text.
double CrossNodeValue(const std::string& Key, int Decimals);
// V rounded to Decimals decimals through the text of a fixed-point number
// of width 11, as every reduced coordinate is.
double CrossRound(double V, int Decimals);
// Fixed point with Decimals decimals, right-aligned in Width (never cut).
std::string CrossFixed(double V, int Width, int Decimals);

// --- The computation ---------------------------------------------------------------------

class TCrossCompute {
 public:
  // The bases are TLRekBaz or TORekBaz items, base index 2, 3, ... in list
  // order.
  TCrossCompute(TCrossProgress& Window, TCrossMain Main, const TLotsDB::TCrossBaseList& Bases, int PassCount,
                bool Correction, int Precision);
  ~TCrossCompute();
  TCrossCompute(const TCrossCompute&) = delete;
  TCrossCompute& operator=(const TCrossCompute&) = delete;

  // Whether a run can take these: 1 to 99 passes, 1 to 7 second bases,
  // 0 to 6 decimals of the areas and of the coordinates.
  static bool ValidArguments(int PassCount, std::size_t SecondBases, int Precision, int Decimals);

  // The whole computation into the result file and the report. Arguments
  // that ValidArguments refuses are said with kCrossBadValue and nothing
  // runs. The temporary files of a pass are deleted whatever its outcome;
  // an exception passes on after that, the files closed.
  void Run(const std::string& OutputName, const std::string& ReportName);

  // What the last run did, for its caller and tests.
  bool ErrorsFound() const { return errorsFound_; }
  bool Aborted() const { return aborted_; }

  // A test's hook, called after each stage of a pass with the stage's number
  // (1 reading, 2 cutting, 3 overlay, 4 results): false stops the pass as an
  // abort does.
  std::function<bool(int Stage)> AfterStage;

 private:
  // Tests reach the stages and the temporary files through it.
  friend struct TCrossComputeProbe;

  // --- The run and its passes (crosscompute.cpp) ---
  bool DivideIntoPasses();
  bool ComputePass();
  bool CreateTempFiles();
  void RemoveTempFiles();
  void ReportDiskError();
  // One line (UTF-8) of the report or of the result file, code page 1250
  // with CR LF; false when the write failed. ReportLine sets ErrorsFound.
  bool ReportLine(const std::string& Line);
  bool WriteOutputLine(const std::string& Line);
  // Polls the window: true when the run goes on.
  bool PollWindow(int Bar, std::int64_t Position);
  double ReduceX(double X);
  double ReduceY(double Y);
  std::size_t BaseCount() const { return bases_.size() + 1; }

  // --- Reading (crossread.cpp) ---
  bool ReadBases();
  bool WriteBaseHeader(int BaseIndex, const std::string& Name);
  bool ReadMainBase();
  bool ReadLotBase(const TLRekBaz& Base, int BaseIndex);
  bool ReadObjects(const TORekBaz& Base, int BaseIndex);
  bool ObjectFound(const TORekBaz& Base, int BaseIndex, const TCrossObject& Object);
  // A second base's ring (X, Y points, the first repeated at the end).
  bool StoreRing(const std::vector<TRealPoint>& Ring, const std::string& Name, int BaseIndex);
  bool AddNode(double X);
  bool AddPolygonKey(std::int32_t PolyRecNo, int Kind, double MeanX);

  // --- Cutting into slabs (crossslabs.cpp) ---
  bool CutIntoSlabs();
  bool AppendTrapezoid(const TCrossTrap& Trap);
  // Writes the records waiting in the buffer as one block and keeps it
  // while the kept blocks stay within their bound; false on a disk error.
  bool WriteBufferedTrapezoids();
  bool FlushTrapezoids();

  // --- Overlay (crossoverlay.cpp) ---
  bool OverlaySlabs();

  // --- Results (crossresults.cpp) ---
  bool WriteResults();

  TCrossProgress& window_;
  TCrossMain main_;
  std::vector<const TLotsDB::TCrossBaseItem*> bases_;
  int passCount_;
  bool correction_;
  int precision_;
  int decimals_;

  platform::File report_;
  platform::File output_;
  bool errorsFound_ = false;
  bool aborted_ = false;

  // The pass lists: 1..N; a single pass uses the chosen list itself.
  std::vector<std::vector<std::int32_t>> passLists_;
  const std::vector<std::int32_t>* passList_ = nullptr;
  // Minimum Y, maximum Y, minimum X, maximum X of the pass's main vertices.
  std::array<double, 4> passExtent_{};
  // Y0, X0 of the reduction; kCrossNoOrigin when not set.
  static constexpr double kCrossNoOrigin = 1.7e308;
  double originY_ = kCrossNoOrigin;
  double originX_ = kCrossNoOrigin;

  // The temporary files of the pass ("prz1" .. "prz8").
  std::unique_ptr<TCrossRecords> polyFile_;    // prz1
  std::unique_ptr<TCrossIndex> polyIndex_;     // prz2: kind byte + node key of the mean X, duplicates
  std::unique_ptr<TCrossRecords> vertexFile_;  // prz3
  std::unique_ptr<TCrossIndex> nodeIndex_;     // prz4: node key -> slab record
  std::unique_ptr<TCrossRecords> slabFile_;    // prz5
  std::unique_ptr<TCrossRecords> trapFile_;    // prz6
  std::unique_ptr<TCrossRecords> areaFile_;    // prz7
  std::unique_ptr<TCrossIndex> comboIndex_;    // prz8: (n + 1) values of CrossKeyDigits

  std::int32_t nodeCount_ = 0;
  std::int32_t polyCount_ = 0;
  std::vector<std::int32_t> headerRecords_;  // by base index (entry 0 unused)
  std::vector<TCrossNode> nodes_;            // by node (slab record) number
  std::vector<std::uint8_t> trapBuffer_;     // trapezoid records waiting to be written
  std::int32_t trapBuffered_ = 0;
  std::int32_t trapWritten_ = 0;
  // The blocks of trapezoid records written so far, kept for the overlay's
  // chains while they hold at most trapKeepBytes_ (trapKeptAll_); past
  // that they are dropped and the overlay reads the trapezoid file.
  std::vector<std::vector<std::uint8_t>> trapKept_;
  bool trapKeptAll_ = true;
  std::size_t trapKeepBytes_ = kCrossKeptTrapBytes;

  // Reading: parcels and objects that could not be used are listed in the
  // report (crossread.cpp).
  // --- private members of the stages, added by their owners below ---
  // crossread.cpp:
  // Why a parcel or object is left out of the pass (listed in the report).
  enum class TCrossSkip { Coordinates, TooFewPoints };
  // The polygon being stored: its points as read, then reduced and closed.
  std::vector<TRealPoint> readRing_;
  std::vector<TCrossVertex> ring_;
  // Reduces Ring into ring_, closing it when its last point is not its
  // first; false (ring_ left empty) when a coordinate is not a usable number.
  bool ReduceRing(const std::vector<TRealPoint>& Ring);
  // Stores ring_ as a polygon of the base: orientation, area,
  // mean point, order key, polygon record and vertices.
  bool StorePolygon(const std::string& Name, int BaseIndex, int Kind);
  // Lists a parcel or object left out; false when the report cannot be written.
  bool ReportSkipped(const std::string& Name, int BaseIndex, TCrossSkip Why);
  // The absolute search window of a second base around the pass; false when
  // the pass has no vertices (nothing can touch it).
  bool CrossSearchWindow(double Margin, std::array<double, 4>& Window) const;
  // What a run keeps of a second parcel base between its passes, so that
  // the base is read whole once and not once a pass: for every parcel
  // record whether it could be read, whether it is archived, and its parcel
  // point, in a temporary file without a name (it lives as long as its
  // handle). A later pass uses it while the base's parcel file shows, under
  // the pass's read lock, the same header (every writer transaction of
  // another workstation moves its change count), record count and size;
  // otherwise the pass reads the base whole again and keeps it anew. Each
  // record the kept entries put in the pass's window is read afresh and
  // tested again. Memory holds one block of the entries at a time.
  struct TCrossLotScan {
    std::unique_ptr<TCrossRecords> File;
    bool Valid = false;
    TDataHeader Header;
    std::int32_t RecCount = 0;
    std::int64_t Size = -1;
  };
  std::vector<TCrossLotScan> lotScans_;  // by base index (entries 0 and 1 unused)
  // The last check at opening of each second parcel base (TOpenCheck), by
  // base index as lotScans_, dropped with them.
  std::vector<TOpenCheck> openChecks_;
  std::vector<std::uint8_t> scanBlock_;  // the block of a scan being read
  void DropLotScans();
  // crossslabs.cpp:
  // The nodes of the pass in key order, read from "prz4" once before the
  // cutting: every polygon cut and the overlay step through them here
  // instead of searching the index and reading each key's value from its
  // text again. Each node's key, value and slab record; they live for the
  // pass, as the node entries do. False (a disk error reported) when the
  // index cannot be read or names a slab record it does not have.
  bool LoadNodeOrder();
  // Frees the node order and the remembered combinations (with the
  // temporary files).
  void ForgetNodeOrder();
  std::vector<std::string> nodeKeys_;
  std::vector<double> nodeValues_;
  std::vector<std::int32_t> nodeSlabs_;
  // Writes the lines of every slab (TCrossNode) to the slab file in one
  // go; false (a disk error reported) when that fails.
  bool WriteSlabLines();
  // Cuts polygon record PolyRec at every node line above its lowest X up to
  // its highest and writes its trapezoids; false on a disk error.
  bool CutPolygon(std::int32_t PolyRec, crossgeom::TCrossCutter& Cutter);
  std::vector<std::uint8_t> cutBytes_;  // the vertex records of the polygon being cut
  // crossoverlay.cpp:
  // Trapezoid record RecNo of "prz6"; false when it cannot be read or is
  // not one of this pass.
  bool ReadTrapezoid(std::int32_t RecNo, TCrossTrap& Trap);
  // Adds the area of every final piece of a slab to its combination's area
  // record; false on a disk error.
  bool AccumulateAreas(const crossgeom::TCrossPieces& Pieces);
  // The area records of the combinations met lately, by combination key: a
  // combination goes on over the slabs of its parcel, and its later pieces
  // find their record here without a search of "prz8". It only remembers
  // what the index says: emptied when it holds kCrossComboMemory keys, and
  // with the temporary files.
  std::unordered_map<std::string, std::int32_t> comboRecs_;
  void RememberCombo(const std::string& Key, std::int32_t RecNo);
  // crossresults.cpp:
  // The names of a combination, each padded to 25 characters; a new main
  // parcel closes the group of the one before. False on a bad record.
  bool ComboText(const std::string& Key, std::string& Names);
  // The area check of the current main parcel, and of the main parcels
  // before Upto (polygon record) that no combination named.
  void CloseParcelGroup(std::int32_t Upto);
  bool groupOpen_ = false;        // a main parcel's group is open
  std::int32_t groupRec_ = -1;    // its polygon record
  TCrossPoly groupPoly_;
  double groupRest_ = 0;          // its area less the parts written
  std::int32_t nextMainRec_ = 0;  // the first main polygon record not yet checked
  // crosscompute.cpp:
  bool reportFailed_ = false;     // a report line could not be written
};
