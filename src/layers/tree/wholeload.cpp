// A layer's whole load in steps, and the loading of a set's layers on
// several threads: each layer file read by a thread of its own, a large one
// in runs of its packets on several.
//
// A file read in runs is read twice: first every run counts the records of
// each sublayer it holds, then, with the lists made as large as the counts
// say and every run's first index known, every run reads its records again
// and puts the objects it makes straight at their places. So no run keeps
// its objects aside until the runs before it have finished, and the lists
// get no more memory than one thread's reading gives them.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "foundation/containers/slabpool.h"
#include "foundation/errors.h"
#include "foundation/threads/parts.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerapi.h"
#include "layers/store/layerfile.h"
#include "layers/tree/layertree.h"
#include "layers/tree/objectlist.h"
#include "layers/tree/sublayer.h"
#include "objects/grobj.h"
#include "objects/saverecord.h"

namespace {

std::atomic<int> g_minPacketsPerRun{TWarstwa::kMinPacketsPerRun};

}  // namespace

void TWarstwa::SetMinPacketsPerRun(int N) { g_minPacketsPerRun.store(std::max(N, 1)); }

void TWarstwa::BeginWholeLoad(int Runs) {
  wholeLoad_ = TReadRun{};
  runs_.clear();
  runSublayers_.clear();
  placing_.clear();
  if (HasFlag(kNodeWalking) && HasFlag(kNodeWalkDone)) {
    wholeLoad_.Skipped = true;
    return;
  }
  SelectSymbols();
  OpenForReading();
  try {
    wholeLoad_.Expected = StoredLiveRecords();
    if (!PlanRuns(Runs)) ReserveForWholeLoad();
  } catch (...) {
    // Kept for EndWholeLoad, which closes the file and raises it.
    wholeLoad_.Error = std::current_exception();
    runs_.clear();
  }
}

bool TWarstwa::PlanRuns(int Runs) {
  if (Runs < 2 || GetCount() == 0) return false;
  auto* file = dynamic_cast<TNewTextLinWarstwaFile*>(FileHandle);
  if (file == nullptr) return false;
  std::vector<TPodwarstwa*> sublayers;
  for (int i = 0; i < GetCount(); ++i) {
    TPodwarstwa* sublayer = Sublayer(i);
    // Objects already in a list (a window loaded before) are looked up by
    // record number as each record comes: one thread's work.
    if (sublayer == nullptr || (sublayer->Objects() != nullptr && sublayer->Objects()->Count() > 0))
      return false;
    sublayers.push_back(sublayer);
  }
  const std::int64_t packets = file->StartLiveRuns();
  const std::int64_t runs = std::min<std::int64_t>(Runs, packets / g_minPacketsPerRun.load());
  if (runs < 2) return false;
  runSublayers_ = std::move(sublayers);
  placing_.assign(runSublayers_.size(), 0);
  runs_.resize(static_cast<std::size_t>(runs));
  for (std::int64_t r = 0; r < runs; ++r) {
    TPacketRun& run = runs_[static_cast<std::size_t>(r)];
    run.First = packets * r / runs;
    run.End = packets * (r + 1) / runs;
    run.Counted.assign(runSublayers_.size(), 0);
    run.At.assign(runSublayers_.size(), 0);
    run.Filled.assign(runSublayers_.size(), 0);
    run.Bounds.assign(runSublayers_.size(), TRealRect{});
    run.Bounded.assign(runSublayers_.size(), 0);
  }
  return true;
}

int TWarstwa::RunSublayer(const ObjectSaveRecord& Rec) const {
  // A record naming a sublayer the layer lacks goes to sublayer 0, as
  // AddRecordToSublayer sends it.
  const int sublayer = Rec.GetSublayer();
  return sublayer >= 0 && sublayer < static_cast<int>(runSublayers_.size()) ? sublayer : 0;
}

void TWarstwa::CountWholeLoadRun(int Run) noexcept {
  TPacketRun& run = runs_[static_cast<std::size_t>(Run)];
  const bool line = Kind == 1;
  try {
    TNewTextLinWarstwaFile::TLiveRun live(*static_cast<TNewTextLinWarstwaFile*>(FileHandle), run.First,
                                           run.End);
    ObjectSaveRecord rec;
    int rc;
    while ((rc = live.Next(rec)) == kDBOk)
      if (RecordFitsLayer(rec, line)) ++run.Counted[static_cast<std::size_t>(RunSublayer(rec))];
    run.CountError = rc == kDBNothing;
  } catch (...) {
    // No buffer for the run: counted as a read error there.
    run.CountError = true;
  }
}

void TWarstwa::PlaceWholeLoadRuns() noexcept {
  try {
    for (std::size_t s = 0; s < runSublayers_.size(); ++s) {
      std::int64_t total = 0;
      for (TPacketRun& run : runs_) {
        run.At[s] = total;
        total += run.Counted[s];
      }
      if (total == 0) continue;
      if (total > std::numeric_limits<int>::max()) throw EOutOfMemory("Lista obiektów jest pełna");
      runSublayers_[s]->BeginPlacing(static_cast<int>(total));
      placing_[s] = 1;
    }
  } catch (...) {
    // Nothing is read then; EndWholeLoad raises it.
    wholeLoad_.Error = std::current_exception();
  }
}

void TWarstwa::FillWholeLoadRun(int Run) noexcept {
  TPacketRun& run = runs_[static_cast<std::size_t>(Run)];
  if (wholeLoad_.Error) return;
  const bool line = Kind == 1;
  // The runs of one file make objects of the same few sizes at once.
  TSlabPool::TThreadCache slots(GraphObjPool());
  std::optional<TNewTextLinWarstwaFile::TLiveRun> live;
  try {
    live.emplace(*static_cast<TNewTextLinWarstwaFile*>(FileHandle), run.First, run.End);
    ObjectSaveRecord rec;
    int rc;
    // As ReadRecords reads: a record the layer cannot hold is counted as
    // damaged, every other one is accepted, whether or not its kind makes
    // an object.
    while ((rc = live->Next(rec)) == kDBOk) {
      if (!RecordFitsLayer(rec, line)) {
        ++run.Read.Damaged;
        continue;
      }
      const auto s = static_cast<std::size_t>(RunSublayer(rec));
      if (run.Filled[s] == run.Counted[s]) {
        // The file grew between the count and now: no room for it.
        run.Overflow = true;
        continue;
      }
      TPodwarstwa* sublayer = runSublayers_[s];
      std::unique_ptr<TEGraphObj> obj = sublayer->CreateObjectFromRecord(rec);
      const std::int64_t index = run.At[s] + run.Filled[s];
      ++run.Filled[s];
      ++run.Read.Accepted;
      if (!obj) continue;  // an empty index, closed up at the end
      const TRealRect b = obj->GetBounds();
      run.Bounds[s] = run.Bounded[s] ? UnionRealRect(run.Bounds[s], b) : b;
      run.Bounded[s] = 1;
      sublayer->PlaceLoaded(static_cast<int>(index), std::move(obj));
    }
    run.Read.ReadError = rc == kDBNothing;
    run.EndedEarly = live->EndedEarly();
  } catch (...) {
    run.Read.Error = std::current_exception();
  }
  if (live) run.Read.Damaged += live->Damaged();
}

void TWarstwa::MergeRuns() noexcept {
  // One thread's reading stops at the first read error, error, or end of
  // the file's records: the runs after the first run that met one are let
  // go, so that the layer holds what that reading would hold.
  std::size_t kept = runs_.size();
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    const TPacketRun& run = runs_[r];
    if (run.CountError || run.Read.ReadError || run.Read.Error || run.EndedEarly) {
      kept = r + 1;
      break;
    }
  }
  TReadRun& out = wholeLoad_;
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    TPacketRun& run = runs_[r];
    if (r >= kept) {
      for (std::size_t s = 0; s < runSublayers_.size(); ++s)
        for (std::int64_t i = 0; i < run.Filled[s]; ++i)
          runSublayers_[s]->TakePlaced(static_cast<int>(run.At[s] + i)).reset();
      continue;
    }
    out.Accepted += run.Read.Accepted;
    out.Damaged += run.Read.Damaged;
    out.ReadError = out.ReadError || run.CountError || run.Read.ReadError;
    if (!out.Error) out.Error = run.Read.Error;
  }
  for (std::size_t s = 0; s < runSublayers_.size(); ++s) {
    if (!placing_[s]) continue;
    bool bounded = false;
    TRealRect bounds{};
    for (std::size_t r = 0; r < kept; ++r) {
      const TPacketRun& run = runs_[r];
      if (!run.Bounded[s]) continue;
      bounds = bounded ? UnionRealRect(bounds, run.Bounds[s]) : run.Bounds[s];
      bounded = true;
    }
    try {
      runSublayers_[s]->EndPlacing(bounded ? &bounds : nullptr);
    } catch (...) {
      if (!out.Error) out.Error = std::current_exception();
    }
  }
  runs_.clear();
  runSublayers_.clear();
  placing_.clear();
}

void TWarstwa::ReadWholeLoad(TCancel* Cancel) noexcept {
  if (wholeLoad_.Skipped || wholeLoad_.Error) return;
  // Layers read at once on several threads may make objects of one size.
  TSlabPool::TThreadCache slots(GraphObjPool());
  ReadRecords(
      Cancel,
      [this](ObjectSaveRecord& rec, bool first) {
        return first ? DBInt::ReadCurrent(*Store, FileHandle, rec) : DBInt::ReadRecord(*Store, FileHandle, rec);
      },
      wholeLoad_);
}

void TWarstwa::FrameWholeLoad() noexcept {
  if (wholeLoad_.Skipped) return;
  if (!runs_.empty()) MergeRuns();
  // A load that went wrong is framed where EndWholeLoad raises its error.
  if (wholeLoad_.Error) return;
  try {
    for (int i = 0; i < GetCount(); ++i) Sublayer(i)->FrameLoaded();
  } catch (...) {
    // Memory refused: a list left unframed is framed by EndWholeLoad, which
    // raises what it meets there; one framed without its grid builds it at
    // its first query.
  }
}

void TWarstwa::EndWholeLoad() {
  if (wholeLoad_.Skipped) return;
  if (!runs_.empty()) MergeRuns();
  TReadRun run = std::exchange(wholeLoad_, TReadRun{});
  FinishReading(true, run, &run.Expected);
  FinishLoad();
}

std::vector<TWarstwa*> LayersBelow(TWarstwaOgolna& Node) {
  std::vector<TWarstwa*> layers;
  const std::function<void(TWarstwaOgolna&)> collect = [&](TWarstwaOgolna& N) {
    if (auto* layer = dynamic_cast<TWarstwa*>(&N)) {
      layers.push_back(layer);
    } else if (auto* group = dynamic_cast<TGrupaWarstw*>(&N)) {
      for (int i = 0; i < group->GetCount(); ++i) collect(*group->GetItem(i));
    }
  };
  collect(Node);
  return layers;
}

namespace {

// The reading of a batch of begun layers on up to Threads threads, the
// calling thread one of them: a job reads a layer whole, or counts or
// fills one run of a layer read in runs. A layer's fills are queued (at
// the front, so that the large file goes on at once) when its last count
// ends, after its runs were placed on that thread. The thread that ends a
// layer's reading (its whole read, or its last fill) frames its lists
// there, while the other threads still read: the GUI thread's end of the
// load is left little to do.
class TBatchReading {
 public:
  void Read(const std::vector<TWarstwa*>& Layers, int Threads) {
    // The large files' counts first, so that their fills, the longest
    // work, start early; the files read whole fill the gaps.
    for (TWarstwa* layer : Layers) {
      const int runs = layer->WholeLoadRuns();
      if (runs > 0) countsLeft_[layer] = runs;
      for (int r = 0; r < runs; ++r) jobs_.push_back({layer, TStep::Count, r});
    }
    for (TWarstwa* layer : Layers)
      if (layer->WholeLoadRuns() == 0) jobs_.push_back({layer, TStep::Whole, 0});
    pending_ = static_cast<int>(jobs_.size());
    // Work raises nothing: each job keeps its own errors for EndWholeLoad.
    // A worker no thread could be made for finds the queue empty.
    RunInParts(std::min<int>(std::max(Threads, 1), static_cast<int>(jobs_.size())), [this](int) { Work(); });
  }

 private:
  enum class TStep { Whole, Count, Fill };
  struct TJob {
    TWarstwa* Layer;
    TStep Step;
    int Run;
  };

  void Work() {
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
      ready_.wait(lock, [this] { return !jobs_.empty() || pending_ == 0; });
      if (jobs_.empty()) return;
      const TJob job = jobs_.front();
      jobs_.pop_front();
      lock.unlock();
      switch (job.Step) {
        case TStep::Whole:
          job.Layer->ReadWholeLoad();
          job.Layer->FrameWholeLoad();
          break;
        case TStep::Count:
          job.Layer->CountWholeLoadRun(job.Run);
          break;
        case TStep::Fill:
          job.Layer->FillWholeLoadRun(job.Run);
          break;
      }
      lock.lock();
      if (job.Step == TStep::Count && --countsLeft_[job.Layer] == 0) {
        lock.unlock();
        job.Layer->PlaceWholeLoadRuns();
        lock.lock();
        const int runs = job.Layer->WholeLoadRuns();
        for (int r = runs - 1; r >= 0; --r) jobs_.push_front({job.Layer, TStep::Fill, r});
        pending_ += runs;
        fillsLeft_[job.Layer] = runs;
      } else if (job.Step == TStep::Fill && --fillsLeft_[job.Layer] == 0) {
        lock.unlock();
        job.Layer->FrameWholeLoad();
        lock.lock();
      }
      --pending_;
      ready_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<TJob> jobs_;
  int pending_ = 0;  // jobs queued or running
  std::map<TWarstwa*, int> countsLeft_;
  std::map<TWarstwa*, int> fillsLeft_;
};

}  // namespace

void LoadWholeLayers(const std::vector<TWarstwa*>& Layers, int Threads,
                     const std::function<void(TWarstwa&)>& Loaded,
                     const std::function<void(TWarstwa&, const std::exception&)>& Failed) {
  // A batch at a time: each layer holds its file open from Begin to End,
  // and a set may have more layers than the process may open files. A
  // batch holds more layers than threads, so that a thread that has ended
  // its work takes the next layer while the others still read, and the
  // GUI thread ends the batch's layers once for all of them.
  constexpr int kLayersAtOnce = 16;
  // A large file in twice as many runs as threads: a thread held up (by
  // a layer read whole, or by another process on its core) leaves the
  // others runs to take, and the last run ends sooner after the others.
  constexpr int kRunsPerThread = 2;
  const std::size_t batch = static_cast<std::size_t>(std::max(Threads, kLayersAtOnce));
  for (std::size_t first = 0; first < Layers.size(); first += batch) {
    std::vector<TWarstwa*> begun;
    for (std::size_t i = first; i < std::min(first + batch, Layers.size()); ++i) {
      try {
        Layers[i]->BeginWholeLoad(Threads < 2 ? 1 : kRunsPerThread * Threads);
        begun.push_back(Layers[i]);
      } catch (const std::exception& error) {
        Failed(*Layers[i], error);
      }
    }
    TBatchReading().Read(begun, Threads);
    for (TWarstwa* layer : begun) {
      try {
        layer->EndWholeLoad();
      } catch (const std::exception& error) {
        Failed(*layer, error);
        continue;
      }
      Loaded(*layer);
    }
  }
}
