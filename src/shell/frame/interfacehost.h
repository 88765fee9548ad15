// The run windows' view of the program (TInterfaceHostI): the main form's
// list of started programs and its endpoint, and the active document
// window's interface identifier and remembered place of run windows. And a
// document window's side for its query builders (TInterfaceAskHostI): its
// view, interface keys and parcels bases, the main form's interface buttons
// and chosen interface.
//
// GUI thread only. The main form owns its host and sets it as the program's
// host for its lifetime (SetInterfaceHost); a document window owns the host
// of its builders. Neither holds state of its own.
#pragma once

#include <string>

#include "interfaces/builders.h"
#include "interfaces/runwnd.h"

class TMainForm;
class TNMDIChild;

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

class TDocumentAskHost final : public TInterfaceAskHostI {
 public:
  explicit TDocumentAskHost(TNMDIChild& Document) : document_(Document) {}

  TTvView& View() override;
  // The set's data directory with its trailing separator (empty stays
  // empty).
  std::string InterfaceDataDir() override;
  std::string InterfaceId() override;
  TInterfaceLotsBaseI* MainLots() override;
  std::vector<TInterfaceLotsBaseI*> ExtraLots() override;
  std::vector<TInterfaceLotsBaseI*> ContourLots() override;
  TToolbarButton& InterButton() override;
  TToolbarButton& InterFinishButton() override;
  const TInterfaceQDescr* ChosenQuery() override;
  const TInterfInDescr* ChosenLibrary() override;
  int ChosenIndex() override;
  TProcesses& Processes() override;
  platform::TComponent& RunWindowOwner() override;

 private:
  TNMDIChild& document_;
};
