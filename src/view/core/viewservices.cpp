// The view's element tools (activating by a picked element, the highlight
// test), the typed test rotation, and the small services over the layer
// tree, the base and the settings that the document window, the layer
// panel and the import call. GUI thread only.
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>

#include "foundation/settings/settings.h"
#include "foundation/text/numtext.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerapi.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "objects/grobj.h"
#include "platform/gui/forms/dialogs.h"
#include "view/tools/krzyzconf.h"
#include "view/tools/pointtools.h"
#include "view/markers/search.h"
#include "view/core/tvview.h"
#include "view/core/viewhost.h"

namespace {

// The highlight index is a two-bit field of the colour word; one step of it.
constexpr std::uint32_t kHighlightStep = 0x08000000;

// Empties a search hit when the scope ends (an element read from a file for
// the hit goes with it).
class TClearedHit {
public:
  TClearedHit() = default;
  ~TClearedHit() { ClearSearchHit(Hit); }
  TClearedHit(const TClearedHit&) = delete;
  TClearedHit& operator=(const TClearedHit&) = delete;
  TSearchHit Hit;
};

}  // namespace

void TTvView::CmdTestRotation() {
  std::string text = "45";
  double degrees = 0.0;
  for (;;) {
    // Cancelling ends the command: the box would otherwise come back for
    // ever with a text that does not read.
    if (!platform::InputQuery(kTestRotationCaption, kTestRotationPrompt, text)) return;
    if (TryStrToReal(text, degrees) && std::isfinite(degrees)) break;
  }
  PrepareWindowChange();
  dims_->SetAngle(degrees * std::numbers::pi / 180.0);
  if (root_) root_->UpdateShownFlag();
  StartRedraw();
  AfterWindowChange();
}

void TTvView::CmdActivateByElement() {
  auto tool = std::make_unique<TWskKoloKrzyz>(0, [this](TKrzyz* Sender) {
    auto* tool = static_cast<TWskKoloKrzyz*>(Sender);
    TRealPoint at;
    tool->GetPoint(at);
    TSearch& s = Search();
    s.Reset();
    s.SearchKind = TSearch::kNearest;
    s.TypeMask = kMaskText | kMaskLine;
    TClearedHit found;
    s.Run(at, tool->GetCelownikSize(), found.Hit);
    if (found.Hit.Sublayer == nullptr) return false;
    SetActivePodwarstwa(found.Hit.Sublayer);
    return true;
  });
  // The status line says what the click on the map is for.
  tool->SetHint("Wskaż element, którego podwarstwa ma zostać aktywna");
  SetKrzyz(std::move(tool));
}

void TTvView::CmdCycleHighlight() {
  SetKrzyz(std::make_unique<TWskKoloKrzyz>(status_, [this](TKrzyz* Sender) {
    auto* tool = static_cast<TWskKoloKrzyz*>(Sender);
    TRealPoint at;
    tool->GetPoint(at);
    TSearch& s = Search();
    s.Reset();
    TClearedHit found;
    s.Run(at, tool->GetCelownikSize(), found.Hit);
    if (found.Hit.Sublayer != nullptr && found.Hit.Object != nullptr) {
      TEGraphObj& object = *found.Hit.Object;
      // Adding a step inside the field wraps from 3 back to 0.
      object.SetHighlightIndex((object.GetHighlightIndex() + kHighlightStep) & kColourHighlightMask);
      RedrawPodwarstwa(TGrObjItem{&object, found.Hit.Sublayer});
    }
    return false;
  }));
}

void TTvView::SaveAll() {
  if (root_) root_->Save();
}

std::string TTvView::GetBaseName() const { return root_ ? root_->Name : std::string(); }

int TTvView::SetBaseOptions(std::uint16_t Value) {
  if (store_ == nullptr || baseHandle_ == nullptr) return kDBNoBase;
  return store_->SetWarstwaFlags(baseHandle_, Value);
}

std::uint32_t TTvView::GetTypeMaskEx() const { return root_ ? root_->GetTypeMaskEx() : 0; }

void TTvView::WalkWarstwy(TUpdateWarstwa& Updater) {
  if (root_) Updater.Execute(*root_);
}

void TTvView::WalkWarstwy(TDoSearch& Search) {
  if (root_) Search.Check(*root_);
}

void TTvView::ForgetActiveWarstwa(const TWarstwaOgolna* Node) {
  if (Node != nullptr && ActiveNode == Node) ActiveNode = nullptr;
}

bool TTvView::ActiveLayerPriority() const {
  return krzyzConf_ != nullptr ? krzyzConf_->ActivePriority : ::KrzyzConf().ActivePriority;
}

bool TTvView::ConfigDialog() {
  const TConfigDialogClass maker = ViewServices().LocalConfigDialog();
  if (!maker || !localConfig_) return false;
  return localConfig_->ShowDialog(maker);
}

void TTvView::ShowDataExtent() {
  TRealRect r{};
  GetDataExtent(r);
  DataExtentShown(r);
}
