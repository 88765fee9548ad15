// The object list of a sublayer: a growable array of entries, each pairing a
// graphic object with four one-byte cells that place it in a coarse frame
// over the whole list, so that a drawing or a search compares bytes before it
// asks any object. Drawing also thins small objects crowding one screen cell
// (fast display). TGrObjList keeps its entries in record-number order, so a
// stored object is found by bisection; TTxtGrObjList takes its cells from the
// text extents under the running query's drawing parameters.
// TGrObjDeletedList holds the stored objects deleted since the last save.
//
// A list of many entries keeps a bucket grid over its cells, so that a query
// of a small window looks only at the entries that can lie in it: the inner
// cells form 64 x 64 buckets of 4 cells each way; an entry whose cell box
// spans at most 8 cells each way sits in the bucket of its box's lower
// corner, every other one (edge cells, large objects, lines without a start
// cell) in the wide bucket that every query looks at. A query takes the
// buckets under its window widened below by the largest span in the grid. Each bucket holds its entries'
// positions in ascending order; a query keeps of the buckets inside the
// frame only the entries whose cells meet its window (none of them lies on
// the frame's edge, so the walk would count nothing for the others) and sorts
// what it keeps back into list order. Every change of the entry array keeps the
// grid exact (an insert or a delete moves the positions after it); re-framing
// and sorting build it again. A query walks its candidates in list order, and
// InQueryWindow decides as before, so a query sees the same entries, in the
// same order, with the same edge count, as a walk over the whole list.
//
// Cell of a coordinate, t = (x - X0) / DX (or (y - Y0) / DY): 1 below the
// frame, 255 above it, trunc(t * 252) + 2 inside (2 to 254). The line form
// (IsStraightLine) holds the cells of the start and end point; the centre
// form the cells of the bounds' centre, 0, and a size cell.
//
// Threads: the GUI thread changes a list; the view's redraw thread draws it.
// One recursive lock per list guards both: a query (BeginQuery .. EndQuery,
// or TListQuery) holds it for its whole loop, and every change of the entry
// array (add, insert, put, delete, remove, clear, sort, re-framing) takes it,
// so a change waits for a running drawing and a drawing never meets an array
// that moves; the grid and the query's candidates change only under the same
// lock. A large list computes its cells and builds its grid on worker
// threads made for the call, while the caller holds the lock (each writes
// entries and counts of its own), and a load may place entries from several
// threads (BeginPlacing .. EndPlacing) while nothing else uses the list. The
// list owns its objects through FreeItem.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/memory/largepages.h"
#include "foundation/geometry/realgeom.h"

class TEGraphObj;
class TDrawParamsImp;

// 12 bytes (packed to 4): a list holds an entry per object, a million for a
// large layer. An entry's grid bucket follows from its cells (BucketOf).
struct __attribute__((packed, aligned(4))) TGrObjEntry {
  TEGraphObj* Obj = nullptr;
  std::uint8_t Cells[4] = {0, 0, 0, 0};
};
static_assert(sizeof(TGrObjEntry) == 12);

// A candidate of a query: its position in the list and a copy of its entry,
// taken while the candidates are gathered, so that a walk over them reads
// one array in order rather than the scattered entries of a large list.
struct TQueryCandidate {
  std::int32_t Pos = 0;
  TGrObjEntry Entry;
};
static_assert(sizeof(TQueryCandidate) == 16);

class TGraphObjList {
 public:
  TGraphObjList();
  // Releases the array only: FreeItem is abstract here, so a class that
  // owns its objects clears the list in its own destructor.
  virtual ~TGraphObjList();
  TGraphObjList(const TGraphObjList&) = delete;
  TGraphObjList& operator=(const TGraphObjList&) = delete;

  // --- Virtual operations ---
  // Enlarges the capacity by the growth rule of the class. Base: Delta
  // above 0 adds Delta; otherwise a quarter more above 64 entries, 16 more
  // above 8, else 4 more.
  virtual void Grow();
  // Recomputes the cells of entry Index and its place in the grid.
  void UpdateCells(int Index);
  virtual TRealRect GetItemBounds(int Index) const;
  // Lets go of Obj (taken out of the list already).
  virtual void FreeItem(TEGraphObj* Obj) = 0;
  // Appends (the base) or inserts in key order (sorted lists); the index, or
  // -1 when a sorted list refused Obj and freed it. Obj must not be null
  // (EInternalError). When adding fails with an error, Obj stays the
  // caller's.
  virtual int Add(TEGraphObj* Obj);

  // --- Entries ---
  int Count() const { return count_; }
  int Capacity() const { return static_cast<int>(items_.size()); }
  // Below Count: EListError "Pojemność listy poza zakresem (N)".
  void SetCapacity(int N);
  // 0: the default growth rule.
  void SetDelta(int D) { delta_ = D; }
  int Delta() const { return delta_; }
  // Indexes outside 0..Count-1 raise EListError (Insert takes 0..Count).
  TEGraphObj* Get(int Index) const;
  const TGrObjEntry& Entry(int Index) const;
  // Replaces the object of an entry and recomputes its cells (the old object
  // is not freed).
  void Put(int Index, TEGraphObj* Obj);
  void Insert(int Index, TEGraphObj* Obj);
  // Removes the entry without freeing its object.
  void Delete(int Index);
  // First entry from the start holding Obj, -1.
  int IndexOf(const TEGraphObj* Obj) const;
  // Searches from the end, deletes the entry; its index or -1.
  int Remove(const TEGraphObj* Obj);
  // FreeItem of every object, then Reset.
  void Clear();
  // Count 0, frame (0, 0, 1, 1), capacity 0.
  void Reset();

  // --- Frame and queries ---
  void Reframe();
  // Loading: the entries added from now on get no cells (Insert leaves them
  // zero) until FrameTo gives the list its frame, or a query re-frames it.
  void DeferCells();
  bool CellsDeferred() const { return cellsDeferred_; }
  // Frames the list to Bounds (the union of its objects' bounds, known to
  // the loader) and computes every entry's cells once.
  void FrameTo(const TRealRect& Bounds);
  // A load that places its entries itself, several threads at once: an
  // empty list makes room for N entries and defers its cells
  // (BeginPlacing, one thread); each thread puts objects at indexes below N
  // that no other thread puts (Place, without the list's lock: nothing else
  // may use the list meanwhile); EndPlacing (one thread) closes up the
  // indexes left empty, keeping the others' order, and counts the entries.
  // The list owns the objects placed from Place on.
  void BeginPlacing(int N);
  void Place(int Index, TEGraphObj* Obj) noexcept {
    items_[static_cast<std::size_t>(Index)] = TGrObjEntry{Obj, {0, 0, 0, 0}};
  }
  // The object placed at Index, or null (between Begin and EndPlacing).
  TEGraphObj* Placed(int Index) const { return items_[static_cast<std::size_t>(Index)].Obj; }
  void EndPlacing();
  // Re-frames when Bounds is narrower or lower than half the frame.
  void CheckFrame(const TRealRect& Bounds);
  // The next query re-frames.
  void InvalidateFrame();
  // Takes the lock; re-frames when more than half of the entries looked at
  // since the last query lay on the frame's edge; sets the query cells. When
  // re-framing fails, the lock is left again before the error passes on.
  void BeginQuery(const TRealRect& Window, TDrawParamsImp* Params);
  // Drops the parameters and the density grid, leaves the lock.
  void EndQuery();
  bool InQueryWindow(int Index);
  // The same for an entry the query gave (QueryEntry): it counts as
  // InQueryWindow of its position does.
  bool InQueryWindow(const TGrObjEntry& E);
  // The running query's entries a walk drawing them takes, as it takes them
  // (InQueryWindow, then DensityAccept, in list order): bit k of Chosen for
  // the k-th candidate. The density grid counts them as that walk does.
  void ChooseQueryEntries(std::vector<std::uint64_t>& Chosen);
  // The running query's cells narrowed along X to Low .. High (world X), for
  // drawing the query in bands: EntryMeetsCells(i, Q) then holds for every
  // entry of the query whose object reaches into that range (and for some
  // close to it). Both only read: the query's owner and the threads it
  // lends the query to may call them while it runs.
  using TQueryCells = std::array<std::uint8_t, 4>;
  TQueryCells QueryCellsAlongX(double Low, double High) const;
  // E is an entry the query gave (QueryEntry): drawing threads ask it for
  // every candidate.
  static bool EntryMeetsCells(const TGrObjEntry& E, const TQueryCells& Q) { return CellsMeet(E.Cells, Q.data()); }
  // The entries the running query may find, in list order: QueryCount of
  // them, the k-th at position QueryIndex(k). Every entry for which
  // InQueryWindow holds is among them.
  int QueryCount() const { return queryAll_ ? count_ : static_cast<int>(candidates_.size()); }
  int QueryIndex(int K) const { return queryAll_ ? K : candidates_[static_cast<std::size_t>(K)].Pos; }
  // The entry at QueryIndex(K), as it stands while the query runs (a copy
  // gathered with the candidates, or the list's own entry).
  const TGrObjEntry& QueryEntry(int K) const {
    return queryAll_ ? items_[static_cast<std::size_t>(K)] : candidates_[static_cast<std::size_t>(K)].Entry;
  }
  // QueryEntry(K) for draw loops: it also asks the memory early for the
  // objects of the candidates further on that meet the window. The objects
  // of a small window lie scattered over a large list, and a walk that
  // waited on each in turn would spend most of its time waiting. The
  // requests are only hints: nothing is read that the query may not read. A
  // walk over the whole list asks for nothing.
  const TGrObjEntry& QueryEntryAhead(int K) const;
  // Whether the list keeps its grid now (for tests).
  bool HasGrid() const { return gridBuilt_; }
  // Lists below this count keep no grid.
  static constexpr int kGridMinCount = 4096;
  // A list of at least so many entries computes its cells on threads when
  // it is framed (CellsOnThreads).
  static constexpr int kCellsThreadMin = 65536;
  // Fast display: the density grid of the running drawing.
  void PrepareDensity();
  bool DensityAccept(int Index);
  // The same for an entry the query gave (QueryEntry).
  bool DensityAccept(const TGrObjEntry& E);

  // The cell of T = (x - X0) / DX; not a number gives 1.
  static std::uint8_t CellOf(double T);

  // The frame, for tests and the sublayer.
  double X0() const { return x0_; }
  double Y0() const { return y0_; }
  double DX() const { return dx_; }
  double DY() const { return dy_; }
  double MinSize() const { return minSize_; }
  std::int32_t OutsideHits() const { return outsideHits_; }
  // The drawing parameters of the running query, or none.
  TDrawParamsImp* Params() const { return params_; }

  // The list's lock (recursive): queries and changes take it. Count, Get,
  // IndexOf and Find read without it: the GUI thread, the only one that
  // changes the list, may call them at any time; any other thread only
  // inside a query.
  std::recursive_mutex& Lock() const { return lock_; }

 protected:
  // Computes the cells of entry Index from its object under the frame.
  virtual void ComputeCells(int Index);
  // ComputeCells of different entries may run at once on several threads
  // (they read their objects and write their own entry only); a re-framing
  // of a large list then computes the cells on the worker threads.
  virtual bool CellsOnThreads() const { return true; }
  // Computes the cells of entry Index, whose GetItemBounds are B, as
  // ComputeCells does. Base: ComputeCells (its bounds are cheap to ask again,
  // or its cells come from the end points).
  virtual void ComputeCellsFromBounds(int Index, const TRealRect& B);
  // Whether Reframe keeps every entry's bounds from the frame's pass for the
  // cells rather than asking for them twice. Base: false.
  virtual bool KeepsBoundsWhileFraming() const { return false; }
  // Sets the frame from the bounds of all objects; with Bounds (one for each
  // entry) the cells come from them, and Bounds is emptied (its memory
  // given back) before the grid is built, so that the two are never held
  // at once.
  void SetFrame(const TRealRect& Frame, std::vector<TRealRect>* Bounds = nullptr);
  // Whether a query with drawing parameters must re-frame first (a list
  // whose cells depend on the parameters and were made without them).
  virtual bool NeedsParamFrame() const { return false; }
  // The frame a query with drawing parameters asks for when NeedsParamFrame
  // (params_ set). Base: Reframe.
  virtual void FrameUnderParams();
  // Ends a change of every entry's cells under the present frame: the grid
  // built again and the frame marked as made with or without parameters.
  void CellsRecomputed();
  void ComputeCellsOnThreads();
  // Threads for the work over every entry of a large list, and where part
  // Part of Parts ends (part -1 ends at 0).
  int PartsForThreads() const;
  int PartEnd(int Part, int Parts) const {
    return static_cast<int>(static_cast<std::int64_t>(count_) * (Part + 1) / Parts);
  }
  bool framedWithParams_ = false;

  // A list's entries, written whole when the list is sized for a load: a
  // large array in large pages (a million entries fill 12 MB).
  using TEntries = std::vector<TGrObjEntry, platform::largepages::TAllocator<TGrObjEntry>>;
  TEntries items_;  // capacity = size()
  int count_ = 0;
  int delta_ = 0;
  double x0_ = 0, y0_ = 0, dx_ = 1.0, dy_ = 1.0, minSize_ = 1.0;
  std::uint8_t query_[4] = {0, 0, 0, 0};
  std::int32_t outsideHits_ = 0;
  TDrawParamsImp* params_ = nullptr;
  // Density grid of the running drawing.
  std::vector<std::uint8_t> grid_;
  std::int32_t nx_ = 0, ny_ = 0, cellW_ = 0, cellH_ = 0, cellPixels_ = 0;
  bool enabled_ = false;
  std::int32_t maxPerCell_ = 0;
  mutable std::recursive_mutex lock_;

  // Drops the grid (the next query builds it again).
  void DropGrid();
  // The grid is not used until built again (the cells are about to change);
  // its arrays stay for that build.
  void SetGridAside();

 private:
  // How far ahead QueryEntryAhead asks for the objects; an object spans up
  // to two lines.
  static constexpr int kObjectAhead = 24;
  static constexpr int kCacheLine = 64;
  static constexpr int kGridSide = 64;
  static constexpr std::uint32_t kWideBucket = kGridSide * kGridSide;
  // The bucket of an entry with cells C (widens Span, or gridSpan_, to the
  // entry's span as needed); the same cells always give the same bucket.
  static std::uint32_t BucketOf(const std::uint8_t* C, int& Span);
  std::uint32_t BucketOf(const std::uint8_t* C) { return BucketOf(C, gridSpan_); }
  void BuildGrid();
  // The positions of bucket B: [gridStart_[B], gridStart_[B + 1]) of gridPositions_.
  std::size_t BucketSize(std::uint32_t B) const {
    return static_cast<std::size_t>(gridStart_[B + 1] - gridStart_[B]);
  }
  const std::int32_t* BucketBegin(std::uint32_t B) const { return gridPositions_.data() + gridStart_[B]; }
  const std::int32_t* BucketEnd(std::uint32_t B) const { return gridPositions_.data() + gridStart_[B + 1]; }
  // Puts position Index into bucket B, in order; takes it out of bucket B
  // (false when the bucket does not hold it).
  void GridPut(std::uint32_t B, std::int32_t Index);
  bool GridTake(std::uint32_t B, std::int32_t Index);
  // Adds Delta to every position above Index (an entry came or went).
  void GridShift(std::int32_t Index, std::int32_t Delta);
  // Entry Index joined the array (positions from Index on moved up one).
  void GridInserted(int Index);
  // Entry Index is leaving the array.
  void GridDeleted(int Index);
  // Entry Index got new cells; Before are its cells until then.
  void GridMoved(int Index, const std::uint8_t* Before);
  void GatherCandidates();
  // InQueryWindow without counting the entries on the frame's edge.
  bool CellsMeetQuery(const std::uint8_t* C) const { return CellsMeet(C, query_); }
  // Whether an entry's cells C meet the query cells Q: the centre form's
  // square meets them, or the line form's ends do not both lie beyond one
  // of their sides.
  static bool CellsMeet(const std::uint8_t* C, const std::uint8_t* Q) {
    if (C[2] == 0) {
      const int r = C[3];
      return IntervalsMeet(C[1] - r, C[1] + r, Q[1], Q[3]) && IntervalsMeet(C[0] - r, C[0] + r, Q[0], Q[2]);
    }
    return C[0] == 0 || (OutCode(C[0], C[1], Q) & OutCode(C[2], C[3], Q)) == 0;
  }
  // 1 left of, 2 right of, 4 below, 8 above the query cells.
  static int OutCode(int X, int Y, const std::uint8_t* Q) {
    return (X < Q[0] ? 1 : 0) | (X > Q[2] ? 2 : 0) | (Y < Q[1] ? 4 : 0) | (Y > Q[3] ? 8 : 0);
  }
  static bool IntervalsMeet(int Lo1, int Hi1, int Lo2, int Hi2) {
    return std::max(Lo1, Lo2) <= std::min(Hi1, Hi2);
  }

  bool cellsDeferred_ = false;
  bool gridBuilt_ = false;
  int gridSpan_ = 0;  // the largest cell span of an entry in a grid bucket
  // The buckets one after the other in one array, bucket B's positions from
  // gridStart_[B] (kWideBucket + 2 starts): filled in two passes, a count and
  // a placing, with no block per bucket; a large one in large pages.
  std::vector<std::int32_t, platform::largepages::TAllocator<std::int32_t>> gridPositions_;
  std::vector<std::int32_t> gridStart_;
  bool queryAll_ = true;
  // The running query's candidates in list order, and their sorting space.
  // Both keep their memory between queries, up to kKeptCandidates.
  std::vector<TQueryCandidate> candidates_;
  std::vector<TQueryCandidate> sortScratch_;
  static constexpr std::size_t kKeptCandidates = 65536;
};

// Sorts positions, each in 0..Limit-1, in ascending order, through Scratch
// (any thread, on its own vectors): the candidates of a window. Those are a
// few thousand to a quarter of a million positions of a list of up to
// millions; a radix sort by digits of 11 bits, least significant first, takes
// two or three passes over them, far less than a comparison sort.
void SortPositions(std::vector<std::int32_t>& V, std::vector<std::int32_t>& Scratch, std::int32_t Limit);
// The same for candidates, by their positions (Pos); candidates of equal
// position keep their order.
void SortPositions(std::vector<TQueryCandidate>& V, std::vector<TQueryCandidate>& Scratch, std::int32_t Limit);

// Holds a query of a list for one scope (BeginQuery .. EndQuery).
class TListQuery {
 public:
  TListQuery(TGraphObjList& List, const TRealRect& Window, TDrawParamsImp* Params) : list_(List) {
    list_.BeginQuery(Window, Params);
  }
  ~TListQuery() { list_.EndQuery(); }
  TListQuery(const TListQuery&) = delete;
  TListQuery& operator=(const TListQuery&) = delete;

 private:
  TGraphObjList& list_;
};

class TGraphSortedList : public TGraphObjList {
 public:
  bool AllowDuplicates = false;

  // Sorted insert; a key already present without AllowDuplicates frees Obj
  // (FreeItem) and answers -1.
  int Add(TEGraphObj* Obj) override;
  virtual std::uint32_t GetKey(const TEGraphObj* Obj) const;
  virtual int Compare(std::uint32_t A, std::uint32_t B) const = 0;
  // Bisection: Index is the first entry whose key is not below Key.
  bool Find(std::uint32_t Key, int& Index) const;
  // Quicksort by key (after objects were appended unsorted).
  void Sort();
};

// The list of a sublayer: key is the record number (0 for a new object).
class TGrObjList : public TGraphSortedList {
 public:
  TGrObjList() = default;
  // Clear: every object is let go through FreeItem.
  ~TGrObjList() override;
  // Doubles while Delta exceeds the capacity, then adds Delta; where that
  // gives nothing (an empty array, Delta 0) it grows as the base does
  // without a step.
  void Grow() override;
  // UnmarkInList, then FreeGraphObj.
  void FreeItem(TEGraphObj* Obj) override;
  std::uint32_t GetKey(const TEGraphObj* Obj) const override;
  int Compare(std::uint32_t A, std::uint32_t B) const override;
};

// The list of a text sublayer: cells and bounds from the text extents under
// the running query's parameters.
class TTxtGrObjList : public TGrObjList {
 public:
  TRealRect GetItemBounds(int Index) const override;

 protected:
  void ComputeCells(int Index) override;
  // A re-framing without parameters takes the start points (cheap) on the
  // calling thread; under parameters see FrameUnderParams.
  bool CellsOnThreads() const override { return false; }
  void ComputeCellsFromBounds(int Index, const TRealRect& B) override;
  // Text extents cost a measurement of the text: a frame under parameters
  // takes each only once.
  bool KeepsBoundsWhileFraming() const override { return params_ != nullptr; }
  // A list framed without parameters (a load) holds the largest size for
  // every text: the first query with parameters frames it to the extents.
  bool NeedsParamFrame() const override { return !framedWithParams_; }
  // A text's cells are its extent's centre and half size, and the centre is
  // all that must lie within the frame: while every centre under the
  // parameters lies within the frame the list has, only the cells are made
  // anew (each text measured once, no bounds kept: the frame of a million
  // texts' bounds would be 32 MB); at the first centre outside it the list
  // is framed anew to the extents. A large list is measured in runs on the
  // worker threads (an extent is asked of its text and the parameters only,
  // which every thread may read at once).
  void FrameUnderParams() override;
};

// Stored objects deleted since the last save; owns them as TGrObjList does.
class TGrObjDeletedList {
 public:
  TGrObjDeletedList() { items_.reserve(64); }
  ~TGrObjDeletedList();
  TGrObjDeletedList(const TGrObjDeletedList&) = delete;
  TGrObjDeletedList& operator=(const TGrObjDeletedList&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  TEGraphObj* Get(int Index) const { return items_.at(static_cast<std::size_t>(Index)); }
  void Add(TEGraphObj* Obj) { items_.push_back(Obj); }
  // Takes the entry out without freeing its object.
  void Delete(int Index);
  // Frees every object (unless something else holds it), then empties.
  void Clear();

 private:
  std::vector<TEGraphObj*> items_;
};
