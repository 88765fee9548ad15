// What the loading service of a parcels base asks of the parcels group that
// owns it, and of a record filter. The group (in the cadastral library) and
// the tests' fakes implement these; the service only calls them.
//
// GUI thread only, as the service. Neither interface owns anything the
// service gives it; the group outlives its service.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "foundation/geometry/realgeom.h"

class TCancel;
class TDataBaseService;
struct TLotRecord;
struct TPointRecord;

// The lock of a group's loaded model: a shared mutex (std::unique_lock and
// std::shared_lock take it as they take one) that counts its exclusive
// holds. Every exclusive hold may change the model, so a reader that keeps
// something derived from the model (the group's search indexes) keeps the
// generation it was made at and makes it again once the generation moved
// on. The generation only changes under the exclusive hold, so it is stable
// for as long as anyone holds the lock shared.
//
// Any thread; the owner of the model owns its lock.
class TModelLock {
public:
  void lock() {
    mutex_.lock();
    generation_.fetch_add(1, std::memory_order_relaxed);
  }
  bool try_lock() {
    if (!mutex_.try_lock()) return false;
    generation_.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  void unlock() { mutex_.unlock(); }
  void lock_shared() { mutex_.lock_shared(); }
  bool try_lock_shared() { return mutex_.try_lock_shared(); }
  void unlock_shared() { mutex_.unlock_shared(); }

  // How many exclusive holds began so far.
  std::uint64_t Generation() const { return generation_.load(std::memory_order_relaxed); }

  // An exclusive hold for a change of how the model is shown (flags,
  // colours, styles), not of the model itself: readers wait as for lock(),
  // but the generation stays, so what was derived from the model stays too.
  class TStyleHold {
  public:
    explicit TStyleHold(TModelLock& Lock) : lock_(Lock) { lock_.mutex_.lock(); }
    ~TStyleHold() { lock_.mutex_.unlock(); }
    TStyleHold(const TStyleHold&) = delete;
    TStyleHold& operator=(const TStyleHold&) = delete;

  private:
    TModelLock& lock_;
  };

private:
  std::shared_mutex mutex_;
  std::atomic<std::uint64_t> generation_{0};
};

// A filter plug-in as the loading service uses it: one question per record,
// put as the record's tagged text.
class TRecordFilterI {
public:
  virtual ~TRecordFilterI() = default;
  // Whether the record described by TaggedText takes part.
  virtual bool PassFilter(std::string_view TaggedText) = 0;
};

class TLoadGroupI {
public:
  virtual ~TLoadGroupI() = default;

  // The group's name, shown in the cancel windows of its loads.
  virtual std::string GroupName() const = 0;
  // The document's "Długość tablicy mieszającej" (section "Działki"): the
  // connection table's capacity less 100, 0 for the size from the point count.
  virtual std::int32_t HashTableLength() const = 0;
  // Whether the group's parcels are being edited (the parcel editor holds
  // edit states that refer to the loaded lists).
  virtual bool EditingLots() const = 0;

  // The number-text layer attached to the group: whether there is one, its
  // name, and its whole load, its load in an extent and its unload.
  virtual bool HasTextLayer() const = 0;
  virtual std::string TextLayerName() const = 0;
  virtual void LoadTextLayer(TCancel* Cancel) = 0;
  virtual void LoadTextLayerInWindow(const TRealRect& Extent, TCancel* Cancel) = 0;
  virtual void UnloadTextLayer() = 0;

  // The group's flags: points loaded one by one, an area loaded, the base
  // shown as at a past date.
  virtual void SetPointsLoadedSingly(bool On) = 0;
  virtual void SetAreaLoaded(bool On) = 0;
  virtual void SetArchiveState(bool On) = 0;

  // Where the query interfaces of the group work ("\"-terminated), and the
  // identifier text the group gives them.
  virtual std::string InterfaceDirectory() const = 0;
  virtual std::string InterfaceId() const = 0;

  // The tagged texts of a parcel and a point record, put to the filters.
  virtual std::string LotTaggedText(const TLotRecord& Lot, std::int32_t RecNo) = 0;
  virtual std::string PointTaggedText(const TPointRecord& Point, std::int32_t RecNo) = 0;

  // The selection window over Service, for SelectAndLoad's How 0 (shown
  // modally; its result, AnalysisOn := its adjacency-analysis box), 2 (its
  // "remove everything", not shown) and 3 (its "load everything" with
  // Cancel, not shown). The answer is the window's modal result for How 0
  // and 0 otherwise.
  virtual int RunSelectionWindow(TDataBaseService& Service, int How, bool& AnalysisOn,
                                 TCancel* Cancel) = 0;

  // The lock a drawing thread reads the loaded lists under: the service
  // holds it exclusively while it adds, replaces, changes or removes a
  // listed item (never while it waits for anything else). Null: nobody
  // else reads the lists.
  virtual TModelLock* ModelLock() { return nullptr; }
};

// A group with nothing beside its base: no text layer, no selection window,
// no interfaces, the connection table sized from the point count, the
// record's number as its tagged text. What the programs without a map (the
// benchmarks, the fuzz harnesses) load with.
class TBareLoadGroup : public TLoadGroupI {
public:
  std::string GroupName() const override { return "DZIAŁKI"; }
  std::int32_t HashTableLength() const override { return 0; }
  bool EditingLots() const override { return false; }
  bool HasTextLayer() const override { return false; }
  std::string TextLayerName() const override { return {}; }
  void LoadTextLayer(TCancel*) override {}
  void LoadTextLayerInWindow(const TRealRect&, TCancel*) override {}
  void UnloadTextLayer() override {}
  void SetPointsLoadedSingly(bool) override {}
  void SetAreaLoaded(bool) override {}
  void SetArchiveState(bool) override {}
  std::string InterfaceDirectory() const override { return {}; }
  std::string InterfaceId() const override { return {}; }
  std::string LotTaggedText(const TLotRecord& Lot, std::int32_t) override;
  std::string PointTaggedText(const TPointRecord& Point, std::int32_t) override;
  int RunSelectionWindow(TDataBaseService&, int, bool&, TCancel*) override { return 0; }
};
