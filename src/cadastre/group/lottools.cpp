#include "cadastre/group/lottools.h"

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsview.h"
#include "cadbase/loading/dataservice.h"
#include "layers/tree/layertree.h"
#include "controls/smallwnd.h"
#include "controls/toolbars/toolbarbutton.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace lottools {

constexpr std::size_t kPointPatternLimit = 19;
constexpr std::size_t kLotPatternLimit = 25;
constexpr char kCutPrompt[] = "Podaj obcinaną część numeru";

// A switch of the group's display flag Kind to the button's state, then a
// redraw (a full one: hidden elements must go from the picture).
void Switch(TLotsDB& Group, int Kind, const TToolbarButton& Button) {
  Group.SetOption(Kind, Button.Down());
  Group.Redraw();
}

// The cut question; the answer as the pattern to store. Cancel gives the
// empty initial text, so the pattern "-".
std::string AskCutPattern(const char* Caption, std::size_t Limit) {
  return CutPatternOf(TInputWnd::Execute(Caption, kCutPrompt, ""), Limit);
}

class TPTObject final : public TPTObjectI {
 public:
  explicit TPTObject(TLotsDB& Group) : group_(Group) {}

  void TogglePoints(TToolbarButton& Button) override { Switch(group_, kSubPoints, Button); }
  void ToggleStabilisedPoints(TToolbarButton& Button) override { Switch(group_, kSubStabilised, Button); }
  void TogglePointNumbers(TToolbarButton& Button) override { Switch(group_, kSubPointNumbers, Button); }
  void ToggleControlPointNumbers(TToolbarButton& Button) override { Switch(group_, kSubControlNumbers, Button); }
  void ShowWholePointNumbers(TToolbarButton&) override { SetForm(TLotsDBI::kWhole); }
  void ShowProperPointNumbers(TToolbarButton&) override { SetForm(TLotsDBI::kProperPart); }
  void CutPointNumbers(TToolbarButton&) override {
    // The form first: the question may be cancelled, the form stays.
    group_.SetPointNumberForm(TLotsDBI::kCut);
    group_.SetPointCutPrefix(AskCutPattern("Obcinanie numerów punktów", kPointPatternLimit));
    group_.Redraw();
  }
  // The cursor tools come with the point tools.
  void StartPointInfo(TToolbarButton&) override {}
  void StartEditPoint(TToolbarButton&) override {}
  void StartAddPoint(TToolbarButton&) override {}
  void StartMovePointNumber(TToolbarButton&) override {}
  void StartEditPointCoords(TToolbarButton&) override {}

 private:
  void SetForm(int Form) {
    group_.SetPointNumberForm(Form);
    group_.Redraw();
  }
  TLotsDB& group_;
};

class TLTObject final : public TLTObjectI {
 public:
  explicit TLTObject(TLotsDB& Group) : group_(Group) {}

  void ToggleConnections(TToolbarButton& Button) override { Switch(group_, kSubConnections, Button); }
  void ToggleLotNumbers(TToolbarButton& Button) override { Switch(group_, kSubLotNumbers, Button); }
  void ShowWholeLotNumbers(TToolbarButton&) override { SetForm(TLotsDBI::kWhole); }
  void ShowProperLotNumbers(TToolbarButton&) override { SetForm(TLotsDBI::kProperPart); }
  void CutLotNumbers(TToolbarButton&) override {
    group_.SetLotNumberForm(TLotsDBI::kCut);
    group_.SetLotCutPrefix(AskCutPattern("Obcinanie numerów działek", kLotPatternLimit));
    group_.Redraw();
  }
  void ShowContourDesignations(TToolbarButton&) override { SetForm(TLotsDBI::kDesignation); }
  // The cursor tools come with the parcel tools.
  void StartLotInfo(TToolbarButton&) override {}
  void StartMoveLotNumber(TToolbarButton&) override {}
  void StartContourInfo(TToolbarButton&) override {}

 private:
  void SetForm(int Form) {
    group_.SetLotNumberForm(Form);
    group_.Redraw();
  }
  TLotsDB& group_;
};

}  // namespace lottools

std::string CutPatternOf(std::string Answer, std::size_t Limit) {
  if (Answer.empty() || Answer.back() != '-') Answer += '-';
  // Characters, not bytes: a cut never splits a character.
  std::size_t chars = 0;
  for (std::size_t i = 0; i < Answer.size(); ++i) {
    if ((static_cast<unsigned char>(Answer[i]) & 0xC0) == 0x80) continue;
    if (chars++ == Limit) {
      Answer.resize(i);
      break;
    }
  }
  return Answer;
}

std::unique_ptr<TPTObjectI> MakePointTools(TLotsDB& Group) { return std::make_unique<lottools::TPTObject>(Group); }

std::unique_ptr<TLTObjectI> MakeLotTools(TLotsDB& Group) { return std::make_unique<lottools::TLTObject>(Group); }

void TLotsDB::LoadInArea(const TLoadExtent& Extent, bool ControlOnly, TCancel& Cancel) {
  LoadHow(ControlOnly ? kHowControlNetwork : kHowRegion, &Extent, &Cancel);
  if (ControlOnly) SetControlNetworkRead(true);
  FinishAreaLoad();
}
