/*
 * Walks the layer tree and loads, unloads, restores, unticks or describes the ticked nodes. Each
 * walker's Update passes an unticked node's walk on through Node.Walk and acts on a ticked one
 * through a virtual step, LoadNode or Operate, which the derived walkers replace. Changed nodes
 * are reported to the panel, if there is one. The description writer gathers text during the walk
 * and puts it in its file only in Close.
 */
#include "shell/panel/panelwalkers.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "foundation/errors.h"
#include "foundation/threads/cancel.h"
#include "layers/store/layerquery.h"
#include "layers/tree/sublayer.h"
#include "layers/tree/treehost.h"
#include "platform/files/codepage.h"
#include "platform/files/textfile.h"

namespace {

void UntickWhenConfigured(TWarstwaOgolna& Node) {
  if (Node.GetStateBit0() && WarContCfg().UsuwajSelekcje) Node.NodeState.SetTicked(false);
}

}  // namespace

TLoadSelectedAll::TLoadSelectedAll(TLayerPanelI* APanel)
    : TUpdateWarstwaI(kWalkAllKinds), Panel(APanel),
      cancel_(std::make_unique<TCancel>(kCancelDelay, kCancelCaption)) {}

// Defined here because the header only declares TCancel, and unique_ptr needs the complete type to
// delete it.
TLoadSelectedAll::~TLoadSelectedAll() = default;

void TLoadSelectedAll::LoadNode(TWarstwaOgolna& Node) { Node.Load(nullptr, cancel_.get()); }

void TLoadSelectedAll::Update(TWarstwaOgolna& Node) {
  if (!Node.GetStateBit0()) {
    Node.Walk(*this);
    // A postponed redraw is claimed by the nearest unticked node above. With ticked sublayers A, B
    // and C under an unticked group, A sets the flag, B and C are reported at once, then the group
    // is reported once.
    if (deferred_) {
      deferred_ = false;
      if (Panel != nullptr) Panel->NodeChanged(&Node, true);
    }
  } else {
    LoadNode(Node);
    if (dynamic_cast<TPodwarstwa*>(&Node) != nullptr && !deferred_) deferred_ = true;
    else if (Panel != nullptr) Panel->NodeChanged(&Node, true);
  }
  // Must stay last, since the tick decides the branch above.
  UntickWhenConfigured(Node);
}

void TLoadSelectedRect::LoadNode(TWarstwaOgolna& Node) { Node.LoadInWindow(Rect, Cancel()); }

TLoadSelectedQuery::TLoadSelectedQuery(TLayerPanelI* APanel, std::unique_ptr<TWarQuery> Query)
    : TLoadSelectedAll(APanel), query_(std::move(Query)) {}

TLoadSelectedQuery::~TLoadSelectedQuery() = default;

void TLoadSelectedQuery::LoadNode(TWarstwaOgolna& Node) { Node.Load(query_.get(), Cancel()); }

void TUsunSelected::Update(TWarstwaOgolna& Node) {
  if (!Node.GetStateBit0()) Node.Walk(*this);
  else if (Operate(Node) && Panel != nullptr) Panel->NodeChanged(&Node, false);
  UntickWhenConfigured(Node);
}

bool TUsunSelected::Operate(TWarstwaOgolna& Node) {
  Node.Unload();
  return true;
}

bool TPrzywrocPierwotneSelected::Operate(TWarstwaOgolna& Node) { return Node.RestoreOriginal(); }

// Unticks whatever "UsuwajSelekcje" says, and walks below ticked nodes too.
void TDelSelections::Update(TWarstwaOgolna& Node) {
  Node.Walk(*this);
  if (Node.GetStateBit0()) Node.NodeState.SetTicked(false);
}

TPrintParams::TPrintParams(std::string FileName) : TUsunSelected(nullptr), fileName_(std::move(FileName)) {
  // Creating the file up front makes a bad path fail before the walk; any earlier content is lost
  // at this point.
  const int fd = ::open(fileName_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw EInOutError("Nie można utworzyć pliku " + fileName_ + ": " + std::strerror(errno), errno);
  if (::close(fd) != 0) throw EInOutError("Nie można utworzyć pliku " + fileName_ + ": " + std::strerror(errno), errno);
}

TPrintParams::~TPrintParams() {
  // A caller that did not close (an error on the way) keeps what was written
  // so far; a failure here has no one left to tell.
  if (closed_) return;
  try {
    Close();
  } catch (const std::exception&) {
  }
}

void TPrintParams::Describe(TWarstwaOgolna& Node) { Node.Describe(text_, 0); }

bool TPrintParams::Operate(TWarstwaOgolna& Node) {
  Describe(Node);
  // False means the node is unchanged, so nothing is reported to the panel.
  return false;
}

void TPrintParams::Close() {
  // Set before writing, so that after a failed write the destructor does not try again.
  closed_ = true;
  std::uint32_t code = 0;
  if (!platform::ReplaceFileContent(fileName_, platform::Utf8ToCp1250(text_), ".lista", std::nullopt, code))
    throw EInOutError("Nie można zapisać pliku " + fileName_ + ": " + std::strerror(static_cast<int>(code)),
                      static_cast<int>(code));
}
