/*
 * Forwards what an objects manager asks for to a real map view, its document window and main form,
 * or the exchanges. The notifier looks its window up afresh on each call instead of keeping it,
 * and a missing window counts as button up and nobody to tell.
 */
#include "topo/manager/tvobjectview.h"

#include "cadastre/view/ntvview.h"
#include "controls/toolbars/toolbarbutton.h"
#include "interfaces/processes.h"
#include "shell/document/nmdichild.h"
#include "shell/frame/mainform.h"
#include "topo/exchanges.h"
#include "topo/manager/objects.h"
#include "view/core/tvview.h"
#include "view/tools/hinttools.h"

void TTvObjectView::RedrawSublayer(TEGraphObj& Object, TWarstwaOgolna& Sublayer) {
  view_.RedrawPodwarstwa(TGrObjItem{&Object, &Sublayer});
}

void TTvObjectView::PrepareMarkers() { view_.ClearLastViewMarker(); }

void TTvObjectView::AddMarker(double X, double Y) { view_.AddToLastViewMarker(X, Y); }

void TTvObjectView::RedrawMarkers() { view_.ShowLastViewMarker(); }

void TTvObjectView::SetWindow(const TRealRect& R) { view_.SetWindow(RealRect(R.Left, R.Top, R.Right, R.Bottom)); }

void TTvObjectView::SetToolHint(const std::string& Hint) {
  // The cast gives null when there is no current tool or it is no THintKrzyz; the hint is then
  // dropped.
  if (auto* tool = dynamic_cast<THintKrzyz*>(view_.Krzyz())) tool->SetHint(Hint);
}

const IScaleCorrection* TTvObjectView::ScaleCorrection() const { return view_.DistanceParam; }

bool TTvObjectNotifier::CanRunInterface() const {
  TNMDIChild* window = view_.Window();
  TCadastralToolsI* tools = window != nullptr ? window->Tools() : nullptr;
  const TToolbarButton* button = tools != nullptr ? tools->ObjectButton(kCanRunInterfaceButton) : nullptr;
  return button != nullptr && button->Down();
}

void TTvObjectNotifier::NotifyAllChanged() {
  TNMDIChild* window = view_.Window();
  if (window != nullptr && window->Main().Processes != nullptr) window->Main().Processes->NotifyAllChanged();
}

// The body needs the leading :: because the plain name would find this two-argument method first
// and the call would not compile.
void TTvObjectNotifier::NotifyObjectInterfaces(TObjectDatabase& Database, const TObjectRecord& Record) {
  ::NotifyObjectInterfaces(Database, Record, false);
}
