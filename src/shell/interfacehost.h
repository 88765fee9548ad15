// The run windows' view of the program (TInterfaceHostI): the main form's
// list of started programs and its endpoint, and the active document
// window's interface identifier and remembered place of run windows.
//
// GUI thread only. The main form owns its host and sets it as the program's
// host for its lifetime (SetInterfaceHost); the host holds no state of its
// own.
#pragma once

#include <string>

#include "interfaces/runwnd.h"

class TMainForm;

class TMainInterfaceHost final : public TInterfaceHostI {
 public:
  explicit TMainInterfaceHost(TMainForm& Main) : main_(Main) {}

  TProcesses& Processes() override;
  std::string MainEndpoint() override;
  std::string DefaultDatabaseId() override;
  bool RunWindowPlace(int& Left, int& Top) override;
  void RememberRunWindowPlace(int Left, int Top) override;

 private:
  TMainForm& main_;
};
