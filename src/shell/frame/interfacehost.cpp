/*
 * Answers the questions that run windows and query builders ask about the program by reading the
 * main form or a document window afresh on each call. The main form's host goes through the active
 * document window and falls back to an empty string or false when there is none. The document's
 * host is bound to one window, active or not, and fetches its parcels bases, toolbar buttons and
 * interface choice through that window. Remembered run window places are stored in the document,
 * so each document keeps its own.
 */
#include "shell/frame/interfacehost.h"

#include "controls/toolbars/toolbarbutton.h"
#include "interfaces/processes.h"
#include "platform/gui/controls/controls.h"
#include "platform/gui/forms/dragframe.h"
#include "shell/document/cadastral.h"
#include "shell/frame/mainform.h"
#include "shell/document/nmdichild.h"

using namespace platform;

namespace {

// A closed document stays hidden until it is freed and may still be the active child, so a hidden
// one counts as none.
TNMDIChild* ActiveDocumentWindow(TMainForm& Main) {
  auto* document = dynamic_cast<TNMDIChild*>(Main.ActiveMDIChild());
  return document != nullptr && document->Visible() ? document : nullptr;
}

}  // namespace

// Dereferenced unchecked: the form makes the list before it sets this host, and withdraws the host
// before freeing the list.
TProcesses& TMainInterfaceHost::Processes() { return *main_.Processes; }

std::string TMainInterfaceHost::MainEndpoint() {
  return main_.Endpoint != nullptr && main_.Endpoint->Listening() ? main_.Endpoint->Path() : std::string();
}

std::string TMainInterfaceHost::DefaultDatabaseId() {
  TNMDIChild* document = ActiveDocumentWindow(main_);
  return document != nullptr ? document->InterfaceId : std::string();
}

// On false, Left and Top are left untouched, so the caller needs a place of its own.
bool TMainInterfaceHost::RunWindowPlace(int& Left, int& Top) {
  TNMDIChild* document = ActiveDocumentWindow(main_);
  if (document == nullptr) return false;
  // Left alone marks a place not yet remembered; the run window then starts at the document's
  // client origin in screen coordinates.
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
  if (TNMDIChild* document = ActiveDocumentWindow(main_)) {
    document->AnswerWindowPos.Left = Left;
    document->AnswerWindowPos.Top = Top;
  }
}

// --- A document window's query builders ---------------------------------------------------

namespace {

// The bases of Lots that the builders can search.
std::vector<TInterfaceLotsBaseI*> Searchable(const std::vector<TLotsDBI*>& Lots) {
  // Null entries and those without an interface base are skipped, so positions need not match
  // Lots: three entries with one null give at most two bases.
  std::vector<TInterfaceLotsBaseI*> bases;
  for (TLotsDBI* lots : Lots)
    if (lots != nullptr)
      if (TInterfaceLotsBaseI* base = lots->InterfaceBase()) bases.push_back(base);
  return bases;
}

// The interface buttons exist with the main form's cadastral toolbars; a
// frame without them has no interface to run, so the builders are never
// started there. The idle button below only keeps the references valid.
TToolbarButton& IdleButton() {
  // Never freed, so references stay valid until the process ends; both button getters share this
  // one object.
  static TToolbarButton* button = new TToolbarButton();
  return *button;
}

}  // namespace

TTvView& TDocumentAskHost::View() { return document_.View(); }

std::string TDocumentAskHost::InterfaceDataDir() {
  std::string dir = document_.InterfaceDataDir;
  // An empty directory must stay empty, since adding the separator would turn it into the root;
  // "a/b" becomes "a/b/", and "a/b/" is unchanged.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

std::string TDocumentAskHost::InterfaceId() { return document_.InterfaceId; }

TInterfaceLotsBaseI* TDocumentAskHost::MainLots() {
  TLotsDBI* main = document_.Cadastral().LotsDB();
  return main != nullptr ? main->InterfaceBase() : nullptr;
}

std::vector<TInterfaceLotsBaseI*> TDocumentAskHost::ExtraLots() {
  return Searchable(document_.Cadastral().ExtraLots());
}

std::vector<TInterfaceLotsBaseI*> TDocumentAskHost::ContourLots() {
  return Searchable(document_.Cadastral().ContourLots());
}

TToolbarButton& TDocumentAskHost::InterButton() {
  TCadastralToolsI* tools = document_.Tools();
  return tools != nullptr && tools->InterButton() != nullptr ? *tools->InterButton() : IdleButton();
}

TToolbarButton& TDocumentAskHost::InterFinishButton() {
  TCadastralToolsI* tools = document_.Tools();
  return tools != nullptr && tools->InterFinishButton() != nullptr ? *tools->InterFinishButton() : IdleButton();
}

const TInterfaceQDescr* TDocumentAskHost::ChosenQuery() {
  const TInterfaceChoice* choice = document_.ChosenInterfaceChoice();
  return choice != nullptr ? choice->Query : nullptr;
}

const TInterfInDescr* TDocumentAskHost::ChosenLibrary() {
  const TInterfaceChoice* choice = document_.ChosenInterfaceChoice();
  return choice != nullptr ? choice->Dll : nullptr;
}

// Gives -1 when there are no tools or no list.
int TDocumentAskHost::ChosenIndex() {
  TCadastralToolsI* tools = document_.Tools();
  return tools != nullptr && tools->InterfacesList() != nullptr ? tools->InterfacesList()->ItemIndex() : -1;
}

TProcesses& TDocumentAskHost::Processes() {
  // The main form makes its list at construction and keeps it to its end;
  // a window outliving it (only while the main form is destroyed) tells an
  // empty list.
  static TProcesses* none = new TProcesses();
  return document_.Main().Processes != nullptr ? *document_.Main().Processes : *none;
}

// The main form is named as owner, so ownership does not tie a run window to the document's
// lifetime.
TComponent& TDocumentAskHost::RunWindowOwner() { return document_.Main(); }
