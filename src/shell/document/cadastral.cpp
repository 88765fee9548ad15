#include "shell/document/cadastral.h"

#include <utility>

#include "interfaces/interfdescr.h"
#include "interfaces/interfindescr.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/forms.h"
#include "view/core/tvview.h"

namespace {

class TNullLotNumbers final : public TLNTObjectI {
 public:
  void StartAddNumber(TToolbarButton&) override {}
  void StartMoveNumber(TToolbarButton&) override {}
  void StartDeleteNumber(TToolbarButton&) override {}
  void ClearLists(TToolbarButton&) override {}
  void ButtonToggled(TToolbarButton&) override {}
  void SelectBase(TToolbarButton&) override {}
};

class TNullObjects final : public TObjectsI {
 public:
  void OpenDatabases(TToolbarButton&) override {}
  void PickActiveObject(TToolbarButton&) override {}
  void ShowActiveObjectInfo(TToolbarButton&) override {}
  void NextHistoryObject(TToolbarButton&) override {}
  void PrevHistoryObject(TToolbarButton&) override {}
  void AskSubObjectLevel(TToolbarButton&) override {}
  void DeactivateObject(TToolbarButton&) override {}
  void FindObjectDialog(TToolbarButton&) override {}
  void ShowMarkObjectWnd(TToolbarButton&) override {}
  void ShowIntMarkObjectWnd(TToolbarButton&) override {}
  void PickAreaObjectInside(TToolbarButton&) override {}
  void ActivateParent(TToolbarButton&) override {}
  void EditObjectButton(TToolbarButton&) override {}
  void DeleteActiveObject(TToolbarButton&) override {}
  void AddObjectButton(TToolbarButton&) override {}
  void CanRunInterfaceClick(TToolbarButton&) override {}
  void RunInterfaceSelection(TToolbarButton&) override {}
  void RefreshObjectInfo(bool) override {}
  void UpdateMenu(int, int) override {}
  void SetInterfaceSelectionMode(platform::TMenuItem&) override {}
  void EditObjectCommand(platform::TMenuItem&) override {}
  void ListObjectsToFile() override {}
  void ExportObjects() override {}
  void ImportObjects() override {}
  void MakeAreaObjects() override {}
  void ConfigureDatabase() override {}
  // As the plain view: every element free, no objects, no active object.
  bool DatabasesOpen() const override { return false; }
  bool IsElementFree(TKatalogWarstw*, std::int32_t, std::uint32_t) override { return true; }
  bool LayerHasObjectElements(TKatalogWarstw*, std::int32_t) override { return false; }
  // Keys and Catalogue are left as the caller passed them, so only the false result tells that
  // there is nothing to read.
  bool ListActiveObjectElements(std::vector<std::pair<std::int32_t, std::uint32_t>>&, TKatalogWarstw*&) override {
    return false;
  }
  void CloseDatabases(bool) override {}
  void DocumentActivationChanged(bool) override {}
};

class TNullOperats final : public TOperatServiceI {
 public:
  void ChooseOperat() override {}
  void RefreshActiveCaption() override {}
  // 0 and "_" are the answers the interface reserves for a closed document base.
  int GetActiveOperat() override { return 0; }
  std::string OperatRefText(int) override { return "_"; }
  int FindOrAddOperatByRef(const std::string&) override { return 0; }
};

class TNullCadastralView final : public TCadastralViewI {
 public:
  // Null here is what marks a view without parcels, so callers must test it before using the base.
  TLotsDBI* LotsDB() override { return nullptr; }
  std::vector<TLotsDBI*> ExtraLots() override { return {}; }
  std::vector<TLotsDBI*> ContourLots() override { return {}; }
  std::string FailedBaseDirectory() const override { return {}; }
  bool NewLotsDatabase() override { return false; }
  void CanClose(bool&) override {}
  void EndLotEditOnClose() override {}
  void ApplySettings() override {}
  void UpdateLotTools(bool, int) override {}
  void SetContoursVisible(int) override {}
  void GetCoordinateTool(TToolbarButton&) override {}
  void AddPointToGetCoordWnd(int, int) override {}
  bool RasterPicking() const override { return false; }
  TLNTObjectI& LotNumbers() override { return lotNumbers_; }
  TObjectsI& Objects() override { return objects_; }
  TOperatServiceI& Operats() override { return operats_; }
  void Selection() override {}
  void SelectionByMouse() override {}
  void ShowPointViewer() override {}
  void ShowLotViewer() override {}
  void ExportPoints() override {}
  void ExportLots() override {}
  void ImportPoints() override {}
  void ImportLots() override {}
  void SmallAngles() override {}
  void ReadOsnowa() override {}
  void PrintPointCoords() override {}
  void PrintLotAreas(bool) override {}
  void PrintLotsPoints() override {}
  void CrossCompute() override {}
  void LotsToLayers() override {}
  void LayersToLots() override {}
  void ModifyLandCodes() override {}
  void DeleteIsolatedPoints() override {}
  void ChangeNumbers() override {}
  void DeleteArchive() override {}
  void NearPointsList() override {}
  void PointUnification() override {}
  void LotsControl() override {}
  void ShowReservations() override {}
  void SelectExtraLots() override {}
  void SelectExtraLotsByMouse() override {}
  void ReadExtraOsnowaByMouse() override {}
  void SelectContoursByMouse() override {}
  void ShowRasterWnd() override {}
  void ShowFillWnd() override {}
  void GetCoordSelect(platform::TMenuItem&) override {}

 private:
  // These hold no data, so sharing them among all views mixes nothing up.
  TNullLotNumbers lotNumbers_;
  TNullObjects objects_;
  TNullOperats operats_;
};

// A static inside the function is built on first call, so it is ready even for a call made during
// static initialisation.
TCadastralSource& Source() {
  static TCadastralSource source;
  return source;
}

std::function<void(std::uint32_t)>& JpegSink() {
  static std::function<void(std::uint32_t)> sink;
  return sink;
}

}  // namespace

TCadastralViewI& NullCadastralView() {
  static TNullCadastralView view;
  return view;
}

TCadastralViewI& CadastralOf(TTvView* View) {
  if (Source()) {
    if (TCadastralViewI* given = Source()(View)) return *given;
    return NullCadastralView();
  }
  if (auto* cadastral = dynamic_cast<TCadastralViewI*>(View)) return *cadastral;
  return NullCadastralView();
}

void SetCadastralSource(TCadastralSource NewSource) { Source() = std::move(NewSource); }

// Each value has its own byte, so none can spill into the next. Quality 75, Priority 2 and
// smoothing on give 75 + 512 + 65536 = 66123.
std::uint32_t PackJpegDefaults(std::uint8_t Quality, std::uint8_t Priority, bool Smoothing) {
  return static_cast<std::uint32_t>(Quality) | (static_cast<std::uint32_t>(Priority) << 8) |
         (static_cast<std::uint32_t>(Smoothing ? 1 : 0) << 16);
}

// Nothing is remembered: values passed before a sink is installed are lost, so the sink has to be
// set first.
void InitJpeg(std::uint8_t Quality, std::uint8_t Priority, bool Smoothing) {
  if (JpegSink()) JpegSink()(PackJpegDefaults(Quality, Priority, Smoothing));
}

void SetJpegDefaultsSink(std::function<void(std::uint32_t Packed)> Sink) { JpegSink() = std::move(Sink); }

TCadastralToolsI* CadastralToolsOf(platform::TForm* Frame) { return dynamic_cast<TCadastralToolsI*>(Frame); }

TCadastralWindowI* CadastralWindowOf(platform::TForm* Child) { return dynamic_cast<TCadastralWindowI*>(Child); }

// Query is tested before Dll and wins if both are set. With neither, 0 lies outside 1 to 3, which
// makes Runnable false.
int TInterfaceChoice::Kind() const {
  if (Query != nullptr) return Query->ItemKind;
  if (Dll != nullptr) return Dll->ItemKind;
  return 0;
}

// A choice with neither pointer set also answers true, so this alone doesn't show that there is an
// interface to run.
bool TInterfaceChoice::ReturnsInformation() const {
  if (Query != nullptr) return Query->Wait;
  return true;
}

// The const_casts are there only to reach Items() on a const list; nothing is changed. The cast of
// the item object is unchecked, so the list must hold TInterfaceChoice objects only. The result is
// borrowed and must not be deleted by the caller.
const TInterfaceChoice* ChosenInterface(const platform::TComboBox& List) {
  const int index = List.ItemIndex();
  if (index < 0 || index >= const_cast<platform::TComboBox&>(List).Items().Count()) return nullptr;
  return static_cast<const TInterfaceChoice*>(const_cast<platform::TComboBox&>(List).Items().Objects(index));
}
