// The frame of every change of a base's points and parcels: the lock
// manager's guard first (when the base has a lock manager), then the base's
// write transaction over the files the change writes; both released in the
// reverse order when the scope ends, on every path, errors included. While
// the frame stands no other workstation can check or publish a lock name or
// write the base, so a check and the write it allows see one state. On a
// damaged base the frame is refused, with the message of the base. And the
// read transaction of a reader that needs one state over several calls.
//
// GUI thread only, as the base. The scope holds references to the base,
// which must outlive it.
#pragma once

#include <cstdint>
#include <optional>

#include "cadbase/database.h"
#include "cadbase/locks/lockmanager.h"

// Result of a change of the points or parcels service whose write failed:
// what it had written was put back, and the service's Error holds the
// engine's code. Callers show kChangeWriteFailedText (caption "Błąd").
inline constexpr int kChangeWriteFailed = 5;
inline constexpr char kChangeWriteFailedText[] = "Nieudana operacja dyskowa";

// Makes the records a change just wrote to File reach the file now, so that
// a failed write shows at its own step, while the change can still be put
// back; false when it failed (the engine's word tells). Inside a write
// transaction of the caller's own the records stay kept back: the caller,
// who asked for one write of many changes, learns of a failure from the end
// of that transaction.
inline bool WrittenOut(TDataFile& File) { return InNestedHold(File) || WriteOutKeptBack(File); }

class TChangeScope {
public:
  enum class TFiles {
    Points,        // Punkty.dat, Punkty.idx
    All,           // Dzialki.dat, Punkty.dat, Dzialki.idx, Punkty.idx
    PointRecords,  // Punkty.dat alone: point records and rings, read scopes only
  };

  TChangeScope(TDataBase& Base, TFiles Files) : base_(Base), files_(Files) {
    // A damaged base takes no change: the user is told once, here.
    if (base_.RefuseDamagedWrite()) return;
    if (base_.LockManager) {
      guard_.emplace(*base_.LockManager);
      if (!guard_->IsHeld()) return;
    }
    if (files_ == TFiles::Points) {
      base_.LockPointFiles(true);
    } else {
      base_.LockFiles(true);
    }
    open_ = true;
  }
  ~TChangeScope() { End(); }
  TChangeScope(const TChangeScope&) = delete;
  TChangeScope& operator=(const TChangeScope&) = delete;

  // Whether the frame stands: false when the base is damaged (the user was
  // told; TDataBase::Damaged) or the guard could not be taken (the lock
  // manager's Error tells why); nothing may be written then.
  bool Held() const { return open_; }

  // Ends the transaction, then leaves the guard; false when either release
  // reported a failure (a write kept back by the transaction, the flush of
  // the link files: the base's Error; the guard: the lock manager's Error).
  // Once ended, later calls answer true.
  bool End() {
    bool ok = true;
    if (open_) {
      open_ = false;
      ok = files_ == TFiles::Points ? base_.UnlockPointFiles(true) : base_.UnlockFiles(true);
    }
    if (guard_) ok = guard_->Leave() && ok;
    return ok;
  }

private:
  TDataBase& base_;
  TFiles files_;
  std::optional<TLockGuard> guard_;  // taken first, left last
  bool open_ = false;
};

// A read transaction over the point files or all four files of the base
// for a scope; End answers whether its release went through (the base's
// Error tells why not). Once ended, later calls answer true.
class TReadScope {
public:
  TReadScope(TDataBase& Base, TChangeScope::TFiles Files) : base_(Base), files_(Files) {
    switch (files_) {
      case TChangeScope::TFiles::Points: base_.LockPointFiles(false); break;
      case TChangeScope::TFiles::All: base_.LockFiles(false); break;
      case TChangeScope::TFiles::PointRecords: base_.LockPointRecords(false); break;
    }
  }
  ~TReadScope() { End(); }
  TReadScope(const TReadScope&) = delete;
  TReadScope& operator=(const TReadScope&) = delete;

  bool End() {
    if (!open_) return true;
    open_ = false;
    switch (files_) {
      case TChangeScope::TFiles::Points: return base_.UnlockPointFiles(false);
      case TChangeScope::TFiles::All: return base_.UnlockFiles(false);
      case TChangeScope::TFiles::PointRecords: return base_.UnlockPointRecords(false);
    }
    return true;
  }

private:
  TDataBase& base_;
  TChangeScope::TFiles files_;
  bool open_ = true;
};
