// The closed-area search of the extractions: one line sublayer read from its
// layer file into a segment table (sorted by the smallest X of each
// element) with an exact-end-point node index, and, for a point inside a
// drawing of line elements, the innermost closed outline of elements around
// it: a ray from the point towards growing Y finds the nearest element, and
// the walk goes node by node along the sharpest left turn, arcs included,
// summing the interior angles and twice the signed area. End points meet
// only when their coordinates are exactly equal. An arc without a centre
// (its chord longer than its diameter) is left out of the ray test and
// walked as its chord.
//
// Two entry layouts, by the mode the caller passes: the parcel mode keeps
// every element as its plain segment with a use counter that lives for the
// whole extraction (a segment serves at most two outlines); the building
// mode keeps the shape (line, arc, circle), the radius and the element
// number (the record's 1-based number in the layer file).
//
// The segment table grows with what the layer file yields (a stale header
// count loses nothing) and the node index is sized from the number of
// entries loaded. The probe sequences of the node index (and of the
// extractions' number and point indexes) come from a generator object of
// the index (TProbeSequence), never from a process-wide generator.
//
// TLayersExtractor is the base of the extractions (the building areas and
// outlines, the layers-to-parcels extraction); it runs without a view, over
// the layer-file interface. Threads: one thread uses an extractor at a time
// (the GUI thread in the program). The extractor owns its tables and its
// error report; the layer store, the layer file and the owner group are
// the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exchange/text/elemhash.h"

class TExchangeOutFile;
class TLayerStore;
class TLotsDB;
class TWarstwaFile;

// The two entry layouts of the segment table.
enum class TSearchMode : std::uint8_t {
  Parcel,    // plain segments with use counters
  Building,  // shaped elements with their element numbers
};

// Result codes of the search and of the extractions' report lines.
inline constexpr int kAreaFound = 0;
inline constexpr int kNoContinuation = 3;        // no element continues the outline at a node
inline constexpr int kOverlappingElements = 6;   // an element leaves a node back along the current edge
inline constexpr int kNoCrossing = 7;            // no element crosses the ray
inline constexpr int kAngleSumMismatch = 11;     // the angles do not fit a ring around the point
inline constexpr int kElementUsedThrice = 20;    // building mode: an element used a third time
inline constexpr int kSegmentOfThreeLots = 21;   // parcel mode: a segment used by a third outline
inline constexpr int kBadLotNumber = 100;
inline constexpr int kRepeatedLotNumber = 101;
inline constexpr int kRepeatedPointNumber = 102;
inline constexpr int kBadPointNumber = 103;
inline constexpr int kPointElsewhere = 104;
inline constexpr int kNoPointNumber = 105;
inline constexpr int kReservedPointNumber = 106;
inline constexpr int kOutOfMemory = 110;
inline constexpr int kJustificationOrPointer = 111;

// The sublayer number that takes the records of every sublayer.
inline constexpr int kAllSublayers = 65535;

// The report text of a result code (UTF-8); empty for any other code.
std::string ExtractionMessage(int Code);

// One entry of the segment table. In parcel mode Kind is always a line and
// R 0 (arcs and circles are taken as the segment of their two stored
// points); Element is the record's 1-based number in either mode.
struct TSegment {
  double X1 = 0, Y1 = 0;  // first stored point (a circle's centre)
  double X2 = 0, Y2 = 0;  // second stored point (zeros for a circle)
  double R = 0;           // stored radius (signed for arcs), 0 for lines
  std::uint8_t Kind = 0;  // stored kind modulo 8: 0 line, 1 arc, 2 circle
  std::uint32_t Element = 0;
  std::uint16_t Uses = 0;  // parcel mode: outlines that used the segment
};

// Open-addressing slots of 1-based entry numbers (-1 empty). The probe
// sequence of a key is its home slot, then the slots drawn by a
// TProbeSequence seeded with the home slot, so that inserting and
// enumerating at one key visit the same slots in the same order. Nothing is
// checked for duplicates. Sized by the caller so that it never fills (at
// least one slot more than the entries it will hold); a full index raises
// EInternalError rather than loop.
class TEntryIndex {
 public:
  // Slots, each empty.
  void Allocate(std::size_t Slots);
  // Every slot empty again.
  void Empty();
  void Free();
  std::size_t Slots() const { return slots_.size(); }

  // Puts Entry into the first empty slot of the sequence of Home.
  void Insert(std::uint32_t Home, std::int32_t Entry);

  // One enumeration of the slots of a key: each Next gives the entry of the
  // next slot of the sequence, -1 once an empty slot is met (and from then
  // on). The index must not change while a cursor walks it.
  class TCursor {
   public:
    TCursor(const TEntryIndex& Index, std::uint32_t Home);
    std::int32_t Next();

   private:
    const TEntryIndex& index_;
    TProbeSequence probe_;
    std::uint32_t slot_;
    std::size_t visited_ = 0;
    bool first_ = true;
    bool ended_ = false;
  };

 private:
  std::vector<std::int32_t> slots_;
};

class TLayersExtractor {
 public:
  TLayersExtractor();
  ~TLayersExtractor();
  TLayersExtractor(const TLayersExtractor&) = delete;
  TLayersExtractor& operator=(const TLayersExtractor&) = delete;

  // Reads the line elements of a sublayer (kAllSublayers: of every
  // sublayer) from an open layer file into the segment table, sorts them,
  // and fills the node index. Records whose two points are equal, and
  // damaged records (RecordFitsLayer), are not loaded. Layer-file errors
  // raise. The caller opens and closes the layer file around it.
  void LoadSegments(TLayerStore& Store, TWarstwaFile* Layer, TSearchMode Mode, int Sublayer);

  // Searches the outline around (X, Y) in the table loaded in Mode; the
  // result code (kAreaFound when found). Area is the outline's area when
  // found. In parcel mode every vertex walked goes to WriteVertex (the
  // ring closed, first = last, when found); when Collect is set the
  // element numbers of the outline are appended to Elements in walking
  // order.
  int FindClosedAreas(double& Area, TSearchMode Mode, double X, double Y, bool Collect,
                      std::vector<std::uint32_t>& Elements);

  // The error report: created (emptied) at Path, false when it cannot be.
  bool CreateErrorReport(const std::string& Path);
  // Flushes and closes it; write failures raise EInOutError. Nothing
  // happens when none is open.
  void CloseErrorReport();
  // Closes it without raising (a path that already fails).
  void AbandonErrorReport() noexcept;
  // Appends the message of Code and the line end as one line; sets the
  // error flag.
  void WriteErrorMessage(int Code);
  // One report line of a text in error: the text right-aligned in 15
  // code-page characters (longer texts whole), " X:", X, " Y:", Y (each
  // right-aligned in 4 with Decimals decimals), two blanks, the message.
  void WriteErrorLine(const std::string& Text, double X, double Y, int Code);
  // Appends Line (UTF-8) and the line end; sets the error flag.
  void WriteReportLine(const std::string& Line);

  // The segment table: entries 1 .. SegmentCount() after loading.
  std::size_t SegmentCount() const { return segments_.size(); }
  const TSegment& Segment(std::size_t Entry) const { return segments_[Entry - 1]; }
  void FreeSegments();
  // The largest X-extent of the loaded segments.
  double LargestExtent() const { return largestExtent_; }

  // The home slot of an exact point among Slots slots:
  // |round(frac(X·0.01)·10000) + round(frac(Y·0.01)·100000000)| mod Slots
  // (frac keeps the sign, halves round to even).
  static std::uint32_t NodeHome(double X, double Y, std::size_t Slots);
  // Node-index slots for Entries entries loaded: ⌊(Entries + 100) × 2.4⌋.
  static std::size_t NodeSlotsFor(std::size_t Entries);

  // Parcel extraction only: the parcels group of the base.
  TLotsDB* Owner = nullptr;
  // Set whenever a line is written to the error report.
  bool ErrorFlag = false;
  // Decimals of the coordinates in the report lines.
  int Decimals = 2;
  // Parcel mode: where the walk writes the outline's vertices (the parcel
  // extraction's vertex work file; none drops them).
  std::function<void(double X, double Y)> WriteVertex;

 private:
  struct TSearch;

  // Entries lo..hi (1-based) that the ray may cross at X; empty when lo > hi.
  void CandidateRange(double X, std::size_t& Lo, std::size_t& Hi) const;
  double Key(const TSegment& S, TSearchMode Mode) const;
  void SortSegments(TSearchMode Mode);

  std::vector<TSegment> segments_;
  TEntryIndex nodes_;
  std::vector<double> keys_;
  double largestExtent_ = 0;
  std::unique_ptr<TExchangeOutFile> report_;
};
