// The point-number reservation service of a parcel base, as the base sees
// it: the base owns one when it is opened with its services, and the point
// windows ask it whether a point number is reserved for another survey job
// or still free. TNullReservationService keeps no files: nothing is reserved,
// and a number is free when its key is not in Punkty.idx.
//
// One thread (the GUI thread) uses a service. The base owns the service; the
// service does not own the base it was made for.
#pragma once

#include <functional>
#include <memory>
#include <string>

class TDataBase;

class TReservationService {
public:
  virtual ~TReservationService() = default;
  // Opens or makes the reservation files; IsOpen tells the result.
  virtual void OpenFiles(bool Exclusive) = 0;
  virtual bool IsOpen() const = 0;
  // For a key (at most 19 characters): false when reservations are not in
  // use or the key is not reserved; for a reserved key true when AnyJob is
  // set or no survey job is current, else true only when the reservation
  // belongs to another job than the current one.
  virtual bool IsReservedForOther(const std::string& Key, bool AnyJob) = 0;
  // True when the key is reserved for no job and is not in Punkty.idx.
  virtual bool IsNumberAvailable(const std::string& Key) = 0;
};

// Makes the service of a base: (directory, base, shared, read-only).
using TReservationFactory = std::function<std::unique_ptr<TReservationService>(
    const std::string& Directory, TDataBase& Base, bool Shared, bool ReadOnly)>;

class TNullReservationService : public TReservationService {
public:
  explicit TNullReservationService(TDataBase& Base) : Base_(Base) {}
  void OpenFiles(bool) override { Open_ = true; }
  bool IsOpen() const override { return Open_; }
  bool IsReservedForOther(const std::string&, bool) override { return false; }
  // Looks the key up in Punkty.idx inside a read transaction of the points.
  bool IsNumberAvailable(const std::string& Key) override;

private:
  TDataBase& Base_;
  bool Open_ = false;
};

// The factory of the null service.
TReservationFactory NullReservationFactory();
