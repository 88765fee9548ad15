#include "parcels/tools/lottools.h"

#include <algorithm>
#include <utility>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsview.h"
#include "cadbase/loading/dataservice.h"
#include "layers/tree/layertree.h"
#include "controls/smallwnd.h"
#include "controls/toolbars/toolbarbutton.h"
// Point tools
#include "parcels/tools/pointops.h"
// Parcel cursor tools and the parcel-number tool
#include "parcels/tools/lotnames.h"
#include "parcels/tools/lotnumtools.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace lottools {

constexpr std::size_t kPointPatternLimit = 19;
constexpr std::size_t kLotPatternLimit = 25;
constexpr char kCutPrompt[] = "Podaj obcinaną część numeru";

// The cursor tools the program has (see the header).
std::vector<int>& WorkingTools() {
  static std::vector<int> tags;
  return tags;
}

bool Works(int Tag) {
  const std::vector<int>& tags = WorkingTools();
  return std::find(tags.begin(), tags.end(), Tag) != tags.end();
}

bool Down(const TToolbarButton* Button) { return Button != nullptr && Button->Down(); }

// A cursor-tool button enabled by its rule, and only while its tool exists.
void Enable(TToolbarButton* Button, bool Rule) {
  if (Button != nullptr) Button->SetEnabled(Rule && Works(static_cast<int>(Button->Tag())));
}

// The full redraw of the view: a display form changed, or elements were
// hidden and must go from the picture.
void RedrawAll(TLotsDB& Group) { Group.View().QueueRedraw(nullptr); }

// A switch of the group's display flag Kind to the button's state: the
// object's tool buttons follow, then the editor's where points or
// connections or parcel numbers come and go (the parcel-number tool, not in
// the program yet, keeps its buttons as they are), the group marked changed
// in the layer tree (the toolbar's dispatch brings the document's menu items
// into line with the buttons after every display command); shown elements are
// drawn over the picture (each extra group, whose flag the toolbar set
// before, and this group), hidden ones need a full redraw.
template <class TObject>
void Switch(TLotsDB& Group, TObject& Object, int Kind, const TToolbarButton& Button) {
  const bool on = Button.Down();
  Group.SetOption(Kind, on);
  Object.UpdateButtons();
  if (Kind != kSubPointNumbers && Kind != kSubControlNumbers) Group.Editor().UpdateEditButtons();
  TLotsViewI& view = Group.View();
  Group.Redraw();
  if (on) {
    view.QueueExtraLotsRedraws();
    view.QueueRedraw(&Group);
  } else {
    RedrawAll(Group);
  }
}

// The cut question; the answer as the pattern to store. Cancel gives the
// empty initial text, so the pattern "-".
std::string AskCutPattern(const char* Caption, std::size_t Limit) {
  return CutPatternOf(TInputWnd::Execute(Caption, kCutPrompt, ""), Limit);
}

class TPTObject final : public TPTObjectI {
 public:
  explicit TPTObject(TLotsDB& Group) : group_(Group) { UpdateButtons(); }

  void TogglePoints(TToolbarButton& Button) override { Switch(group_, *this, kSubPoints, Button); }
  void ToggleStabilisedPoints(TToolbarButton& Button) override { Switch(group_, *this, kSubStabilised, Button); }
  void TogglePointNumbers(TToolbarButton& Button) override { Switch(group_, *this, kSubPointNumbers, Button); }
  void ToggleControlPointNumbers(TToolbarButton& Button) override {
    Switch(group_, *this, kSubControlNumbers, Button);
  }
  void ShowWholePointNumbers(TToolbarButton&) override { SetForm(TLotsDBI::kWhole); }
  void ShowProperPointNumbers(TToolbarButton&) override { SetForm(TLotsDBI::kProperPart); }
  void CutPointNumbers(TToolbarButton&) override {
    // The form first: the question may be cancelled, the form stays.
    group_.SetPointNumberForm(TLotsDBI::kCut);
    group_.SetPointCutPrefix(AskCutPattern("Obcinanie numerów punktów", kPointPatternLimit));
    RedrawAll(group_);
  }
  // Point tools (pointops.h); moving a number comes with the number tools.
  void StartPointInfo(TToolbarButton& Button) override { pointTools_.StartPointInfo(Button); }
  void StartEditPoint(TToolbarButton& Button) override { pointTools_.StartEditPoint(Button); }
  void StartAddPoint(TToolbarButton& Button) override { pointTools_.StartAddPoint(Button); }
  // Point number moving (lotnumtools.h).
  void StartMovePointNumber(TToolbarButton& Button) override { pointNumbers_.StartMovePointNumber(Button); }
  void StartEditPointCoords(TToolbarButton& Button) override { pointTools_.StartEditPointCoords(Button); }

  // Moving a number needs numbers shown; the information tool some points
  // shown on the map (the display buttons also count the extra bases'
  // points); editing a point, or its coordinates, some points of this base
  // shown; adding a point every point of this base shown.
  void UpdateButtons() override {
    TCadastralToolsI* tools = group_.View().ActiveTools();
    if (tools == nullptr) return;
    const bool points = group_.Option(TLotsDBI::kPoints);
    const bool stabilised = group_.Option(TLotsDBI::kStabilisedPoints);
    const bool numbers =
        group_.Option(TLotsDBI::kPointNumbers) || group_.Option(TLotsDBI::kControlPointNumbers);
    Enable(tools->PointButton(11), numbers);                                                   // MovePointName
    Enable(tools->PointButton(8), Down(tools->PointButton(1)) || Down(tools->PointButton(2)));  // InfoPoint
    Enable(tools->PointButton(9), points || stabilised);                                       // PointEdit
    Enable(tools->PointButton(12), points || stabilised);                                      // PointEditWsp
    Enable(tools->PointButton(10), points && stabilised);                                      // AddPoint
  }

 private:
  void SetForm(int Form) {
    group_.SetPointNumberForm(Form);
    RedrawAll(group_);
  }
  TLotsDB& group_;
  // Point tools: their state and options, for the life of the group.
  TPointTools pointTools_{group_};
  // Point number moving: the point tools' write option and settings window.
  TPointNumberTools pointNumbers_{group_, pointTools_.WriteOnDisk,
                                  [this](TKrzyz* Tool) { pointTools_.NumberSettings(Tool); }};
};

class TLTObject final : public TLTObjectI {
 public:
  explicit TLTObject(TLotsDB& Group) : group_(Group) { UpdateButtons(); }

  void ToggleConnections(TToolbarButton& Button) override { Switch(group_, *this, kSubConnections, Button); }
  void ToggleLotNumbers(TToolbarButton& Button) override { Switch(group_, *this, kSubLotNumbers, Button); }
  void ShowWholeLotNumbers(TToolbarButton&) override { SetForm(TLotsDBI::kWhole); }
  void ShowProperLotNumbers(TToolbarButton&) override { SetForm(TLotsDBI::kProperPart); }
  void CutLotNumbers(TToolbarButton&) override {
    group_.SetLotNumberForm(TLotsDBI::kCut);
    group_.SetLotCutPrefix(AskCutPattern("Obcinanie numerów działek", kLotPatternLimit));
    RedrawAll(group_);
  }
  void ShowContourDesignations(TToolbarButton&) override { SetForm(TLotsDBI::kDesignation); }
  // Parcel cursor tools (lotnumtools.h).
  void StartLotInfo(TToolbarButton& Button) override { cursorTools_.StartLotInfo(Button); }
  void StartMoveLotNumber(TToolbarButton& Button) override { cursorTools_.StartMoveLotNumber(Button); }
  void StartContourInfo(TToolbarButton& Button) override { cursorTools_.StartContourInfo(Button); }

  // Moving a parcel number needs this base's parcel numbers shown; the
  // parcel information some connections shown on the map (the button counts
  // the extra bases too); the contour information the contours' connections
  // shown (that button is down only while the view has contour bases).
  void UpdateButtons() override {
    TCadastralToolsI* tools = group_.View().ActiveTools();
    if (tools == nullptr) return;
    Enable(tools->LotButton(7), group_.Option(TLotsDBI::kLotNumbers));  // MoveLotName
    Enable(tools->LotButton(6), Down(tools->LotButton(1)));              // InfoLot
    Enable(tools->LandButton(8), Down(tools->LandButton(1)));            // InfoLand
    // Parcel-number tool: its buttons follow the parcel numbers too.
    UpdateLotNumberButtons(group_.View());
  }

 private:
  void SetForm(int Form) {
    group_.SetLotNumberForm(Form);
    RedrawAll(group_);
  }
  TLotsDB& group_;
  // Parcel cursor tools (lotnumtools.h).
  TLotTools cursorTools_{group_};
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

const std::vector<int>& WorkingLotTools() { return lottools::WorkingTools(); }

void SetWorkingLotTools(std::vector<int> Tags) { lottools::WorkingTools() = std::move(Tags); }

void AddWorkingLotTools(const std::vector<int>& Tags) {
  for (int tag : Tags)
    if (!lottools::Works(tag)) lottools::WorkingTools().push_back(tag);
}

std::unique_ptr<TPTObjectI> MakePointTools(TLotsDB& Group) { return std::make_unique<lottools::TPTObject>(Group); }

std::unique_ptr<TLTObjectI> MakeLotTools(TLotsDB& Group) { return std::make_unique<lottools::TLTObject>(Group); }
