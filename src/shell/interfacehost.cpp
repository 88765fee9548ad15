/*
 * Answers the run windows from the main form's present state, looking up the active document anew
 * at each call, so a remembered place belongs to one document window.
 */
#include "shell/interfacehost.h"

#include "platform/gui/dragframe.h"
#include "shell/mainform.h"
#include "shell/nmdichild.h"

using namespace platform;

namespace {

// A closed window is hidden before it is freed, so a hidden one counts as no document.
TNMDIChild* ActiveDocumentWindow(TMainForm& Main) {
  auto* document = dynamic_cast<TNMDIChild*>(Main.ActiveMDIChild());
  return document != nullptr && document->Visible() ? document : nullptr;
}

}  // namespace

TProcesses& TMainInterfaceHost::Processes() { return *main_.Processes; }

std::string TMainInterfaceHost::MainEndpoint() {
  return main_.Endpoint != nullptr && main_.Endpoint->Listening() ? main_.Endpoint->Path() : std::string();
}

std::string TMainInterfaceHost::DefaultDatabaseId() {
  TNMDIChild* document = ActiveDocumentWindow(main_);
  return document != nullptr ? document->InterfaceId : std::string();
}

// On false, Left and Top stay as the caller set them.
bool TMainInterfaceHost::RunWindowPlace(int& Left, int& Top) {
  TNMDIChild* document = ActiveDocumentWindow(main_);
  if (document == nullptr) return false;
  // Left alone marks a place not yet remembered; the document's client corner then serves, in
  // screen coordinates.
  if (document->AnswerWindowPos.Left == TNMDIChild::kAnswerUnplaced) {
    const TGdiPoint origin = ClientToScreen(*document, 0, 0);
    Left = origin.X;
    Top = origin.Y;
  } else {
    Left = document->AnswerWindowPos.Left;
    Top = document->AnswerWindowPos.Top;
  }
  return true;
}

void TMainInterfaceHost::RememberRunWindowPlace(int Left, int Top) {
  // With no active document the place is dropped.
  if (TNMDIChild* document = ActiveDocumentWindow(main_)) {
    document->AnswerWindowPos.Left = Left;
    document->AnswerWindowPos.Top = Top;
  }
}
