// Keeping the desktop's screen saver off while the program asks for it: the
// screen-saver service of the desktop on the session bus
// (org.freedesktop.ScreenSaver, methods Inhibit and UnInhibit) when the bus
// has one; without a bus or without the service nothing happens and the
// screen saver behaves as the desktop decides.
//
// One inhibitor holds at most one inhibition; Release (and the destructor)
// gives it back. Tests point an inhibitor at a bus and a service name of
// their own.
//
// Threads: one inhibitor is used from one thread (the GUI thread in the
// program); it owns its bus connection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

inline constexpr char kScreenSaverService[] = "org.freedesktop.ScreenSaver";
inline constexpr char kScreenSaverPath[] = "/org/freedesktop/ScreenSaver";
inline constexpr char kScreenSaverInterface[] = "org.freedesktop.ScreenSaver";
// The name the service is told as the asking application.
inline constexpr char kScreenSaverApplication[] = "Tolvika";

class TScreenSaverInhibitor {
 public:
  // BusAddress: the bus to use (empty: the session bus, SessionBusAddress());
  // Service: the well-known name of the screen-saver service.
  explicit TScreenSaverInhibitor(std::string BusAddress = {}, std::string Service = kScreenSaverService);
  ~TScreenSaverInhibitor();
  TScreenSaverInhibitor(const TScreenSaverInhibitor&) = delete;
  TScreenSaverInhibitor& operator=(const TScreenSaverInhibitor&) = delete;

  // Asks the service to keep the screen saver off, telling it Reason. True
  // when the screen saver is held off now (also when it already was);
  // false when there is no bus, no service or the service refused: then
  // nothing is held.
  bool Inhibit(const std::string& Reason);
  // Gives the inhibition back; nothing when none is held. The service
  // drops it by itself when the program's connection ends.
  void Release();
  bool Inhibited() const { return inhibited_; }

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
  std::string busAddress_;
  std::string service_;
  std::uint32_t cookie_ = 0;
  bool inhibited_ = false;
};

}  // namespace platform
