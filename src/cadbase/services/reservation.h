// The point-number reservation service of a parcel base, as the base sees
// it: the base owns one when it is opened with its services, and the point
// windows ask it whether a point number is reserved for another survey job
// or still free. TNullReservationService keeps no files: nothing is reserved,
// and a number is free when its key is not in Punkty.idx. The store with
// files is TReservationStore (reservationstore.h).
//
// IsNumberAvailable is the free-number test (reserved for no job and not a
// point of the base).
//
// A service that cannot answer (its files exist but could not be opened, or
// the engine failed during a test) answers "reserved" and "not free", and
// CannotCheck() tells the callers so: they refuse the number with
// kReservationCheckFailedText (caption kReservationCaption, stop icon)
// instead of kReservedNumberText, and loops that step through numbers stop.
//
// One thread (the GUI thread) uses a service. The base owns the service; the
// service does not own the base it was made for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TDataBase;

class TReservationService {
public:
  virtual ~TReservationService() = default;
  // Opens the reservation files, offering to make them when both are
  // missing and AskToCreate is set; IsOpen tells the result.
  virtual void OpenFiles(bool AskToCreate) = 0;
  virtual bool IsOpen() const = 0;
  // For a key (at most 19 characters): false when reservations are not in
  // use or the key is not reserved; for a reserved key true when AnyJob is
  // set or no survey job is current, else true only when the reservation
  // belongs to another job than the current one.
  virtual bool IsReservedForOther(const std::string& Key, bool AnyJob) = 0;
  // True when the key is reserved for no job and is not in Punkty.idx.
  virtual bool IsNumberAvailable(const std::string& Key) = 0;
  // The last answer could not be checked (files not openable, engine error).
  virtual bool CannotCheck() const { return false; }
  // The engine error kept by the service, 0 when none.
  virtual std::int32_t KeptError() const { return 0; }
};

inline constexpr char kReservationCaption[] = "Rezerwacja";
inline constexpr char kReservedNumberText[] = "Punkt o takim numerze jest zarezerwowany";
inline constexpr char kReservationCheckFailedText[] =
    "Nie można otworzyć plików rezerwacji numerów punktów. Numer nie może zostać sprawdzony";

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
