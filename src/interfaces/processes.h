// The interface programs the program has started and that still run, told
// when the program closes (message 1107). Until the query interfaces start
// programs the list stays empty: the base is that empty list and posts
// nothing.
//
// GUI thread only. The main form owns its list; the list does not own the
// programs' windows.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/messages.h"

// The program is closing: every running interface program gets it.
inline constexpr std::uint32_t kMsgInterfaceClosing = platform::WM_USER + 83;  // 1107

class TProcesses {
 public:
  virtual ~TProcesses() = default;
  // Posts 1107 to the window of every running interface program; does not
  // wait. Base: none runs, nothing is posted.
  virtual void NotifyAllClosing() {}
  // An interface program announced itself (message 1104): Endpoint is the
  // name of its own local socket, Pid its process identifier; the program
  // started with that identifier is told through Endpoint from now on. Base:
  // none was started, nothing is recorded.
  virtual void InterfaceStarted(const std::string& Endpoint, std::int64_t Pid) {}
};
