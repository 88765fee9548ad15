// The cadastral map view: the view of every map-document window, a map view
// that adds the parcel bases of the attached database set. At each attach it
// reads the set's section of "baza.ini", opens the main parcels base (which
// registers this workstation in the base's lock file) and shows it as the
// main parcels group, opens the extra parcel bases and the classification-
// contour bases under a group node each, opens the survey-document base,
// makes the set's sheet sections and the sheet grid, and asks the parts that
// folders above it registered (rasters, hatched areas; viewparts.h). It
// answers the shell's cadastral questions (TCadastralViewI) and what the
// parcels groups ask of their view (TLotsViewI), takes part in closing the
// document window and makes a new parcels base on request.
//
// The attach, in order: the plain view frees the old tree (and with it the
// old groups and bases) only after its redraw has stopped, loads the set's
// layers and calls CreateLayerGroups, which adds every group before the
// attach's full redraw starts, so the redraw thread sees them complete. The
// document window then restores the layer order and runs RunAutoStartMenus.
//
// Threads: the GUI thread makes, attaches, changes and frees the view. The
// redraw thread reads InsertedNumbersShown, ScaleDenominator and
// ProjectionZone while it draws the groups. The sheet grid is changed on
// the GUI thread only after the redraw was stopped (the grid does that).
//
// Ownership: the view owns the extra and contour base entries (not their
// groups), the objects manager, the survey-document service, the parts of
// the current attach and the grid's settings record; the layer tree owns
// the main group, the two group nodes, the groups under them and the grid;
// each group owns its base. The document window and its settings copy
// outlive the view.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cadastre/group/lotsview.h"
#include "cadastre/view/viewparts.h"
#include "cadbase/files/numbers.h"
#include "shell/config/config.h"
#include "shell/document/cadastral.h"
#include "view/core/tvview.h"
#include "view/sheets/grid.h"

class TDataBase;
class TGGrid;
class TLotsDB;
class TLotsGroup;
class TNMDIChild;
class TOperatService;
class TZoneScaleCorrection;
namespace platform {
class TIniFile;
}

// One opened extra or contour base: its caption and its group (the tree's).
struct TExtraLotsDB {
  std::string Name;
  TLotsDB* Group = nullptr;
};

class TNTvView : public TTvView, public TCadastralViewI, public TLotsViewI {
 public:
  // The six files of a parcels base, in the order they are looked for.
  static constexpr const char* kBaseFiles[6] = {"Dzialki.idx", "Dzialki.dat", "Polaczen.dat",
                                                "Punkty.idx",  "Punkty.dat",  "PunktDz.dat"};

  explicit TNTvView(TViewDocumentI& Document);
  ~TNTvView() override;

  // --- The plain view's hooks ---
  void ShowRasterValueAt(const TRealPoint& Point) override;
  // Builds the cadastral part after a set was attached (see the file
  // comment); the configuration file is freed whatever a step raises.
  void CreateLayerGroups() override;
  // Frees the parts of the last attach in reverse order (the tree still
  // holds their groups); the entries of the extra and contour bases go, and
  // the view forgets the groups, nodes and grid, which the tree frees next.
  void FreeLayerGroups() override;
  bool HasParcelsGroup() const override { return mainGroup_ != nullptr; }

  // --- The steps of an attach (also run alone by the tests) ---
  // The view-wide keys of the set: the raster directory, the interface
  // directory and identifier, the projection zone.
  void ReadDatabaseSettings(const platform::TIniFile& Ini);
  // The main base of "Dzialki" (Ini null: the profile's "baza.ini" read
  // here); OpenExisting false makes a new base with the two formats (null:
  // the defaults). True when the base is open and shown.
  bool OpenLotsDatabase(const platform::TIniFile* Ini, bool OpenExisting, const TNumberFormat* LotFormat,
                        const TNumberFormat* PointFormat);
  void OpenExtraLotsDatabases(const platform::TIniFile& Ini);
  void OpenContourDatabases(const platform::TIniFile& Ini);
  void OpenOperats(const platform::TIniFile& Ini);
  void CreateSectionsForDB(const platform::TIniFile& Ini);
  void ApplySettingsToGroups();
  // The auto-start entries of the main form's visibility menus for this set.
  void RunAutoStartMenus() override;

  // --- State ---
  const std::string& RasterDir() const { return rasterDir_; }
  const std::string& InterfaceDir() const { return interfaceDir_; }
  const std::string& InterfaceBaseId() const { return interfaceBaseId_; }
  std::int32_t Zone() const { return zone_; }
  TLotsDB* MainGroup() const { return mainGroup_; }
  TDataBase* MainBase() const { return mainBase_; }
  const std::vector<TExtraLotsDB>& ExtraBases() const { return extraBases_; }
  const std::vector<TExtraLotsDB>& ContourBases() const { return contourBases_; }
  TLotsGroup* ExtraNode() const { return extraNode_; }
  TLotsGroup* ContourNode() const { return contourNode_; }
  TGGrid* Grid() const { return grid_; }
  TOperatService& OperatService() { return *operatService_; }
  // The parts of the current attach (null: the slot was empty).
  TViewPart* RasterPart() const { return rasterPart_; }
  TViewPart* FillPart() const { return fillPart_; }
  // The settings record the groups read: the document window's copy.
  TConfig& Settings();
  // The inserted parcel numbers of the number tools are drawn.
  void SetShowInsertedNumbers(bool On) { showInsertedNumbers_ = On; }

  // --- TCadastralViewI ---
  TLotsDBI* LotsDB() override;
  std::vector<TLotsDBI*> ExtraLots() override;
  std::vector<TLotsDBI*> ContourLots() override;
  std::string FailedBaseDirectory() const override { return failedBaseDir_; }
  bool NewLotsDatabase() override;
  void CanClose(bool& CanClose) override;
  void EndLotEditOnClose() override;
  void ApplySettings() override { ApplySettingsToGroups(); }
  bool InterfaceKeys(std::string& Id, std::string& DataDir) override;
  void UpdateLotTools(bool Value, int Index) override {}
  void SetContoursVisible(int Form) override {}
  void GetCoordinateTool(TToolbarButton& Button) override {}
  void AddPointToGetCoordWnd(int ScreenX, int ScreenY) override {}
  bool RasterPicking() const override { return rasterPart_ != nullptr && rasterPart_->Picking(); }
  TLNTObjectI& LotNumbers() override { return NullCadastralView().LotNumbers(); }
  TObjectsI& Objects() override;
  TOperatServiceI& Operats() override;
  // The selection window of the main group, then a redraw.
  void Selection() override;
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
  void PrintLotAreas(bool Print) override {}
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
  void ShowRasterWnd() override;
  void ShowFillWnd() override;
  void GetCoordSelect(platform::TMenuItem& Item) override {}

  // --- TLotsViewI ---
  std::int32_t ProjectionZone() const override { return zone_; }
  TOperatServiceI* SurveyDocuments() override { return &Operats(); }
  bool InsertedNumbersShown() const override { return showInsertedNumbers_; }
  double ScaleDenominator() const override;
  void SyncLotDisplayButtons(int Kind) override;
  void SyncContourButtons(int Kind) override;
  void ExtraLotsState(bool& Shown, bool& Loaded) override;
  void ContoursState(bool& Shown, bool& Loaded) override;
  TGrupaWarstw* LayerRoot() override;
  void QueueRedraw(TWarstwaOgolna* Node) override;

 private:
  // The document window when it is the cadastral one (null in bare tests).
  TNMDIChild* Window() const;
  // The path of the profile's "baza.ini" (empty: no main form).
  std::string BazaIniPath() const;
  std::uint16_t UserNumber() const;
  void OpenExtraBases(const platform::TIniFile& Ini, bool Contours);
  // Removes the cadastral nodes from the tree and frees them (the view's
  // end, after the redraw stopped).
  void FreeNodes();
  // Frees the parts in reverse order and the entries of the extra and
  // contour bases.
  void FreeParts();
  bool CreateLotsDatabase(const std::string& Dir);
  void FillGridSettings();

  class TOperatsAdapter;

  std::string rasterDir_;
  std::string interfaceDir_;
  std::string interfaceBaseId_;
  std::string failedBaseDir_;
  std::int32_t zone_ = 0;
  std::unique_ptr<TZoneScaleCorrection> zoneCorrection_;
  TDataBase* mainBase_ = nullptr;
  TLotsDB* mainGroup_ = nullptr;
  TLotsGroup* extraNode_ = nullptr;
  TLotsGroup* contourNode_ = nullptr;
  std::vector<TExtraLotsDB> extraBases_;
  std::vector<TExtraLotsDB> contourBases_;
  std::unique_ptr<TObjectsI> objects_;
  std::unique_ptr<TOperatService> operatService_;
  std::unique_ptr<TOperatsAdapter> operats_;
  TGridSettings gridSettings_;
  TGGrid* grid_ = nullptr;
  // The parts of the current attach in the order they were made.
  std::vector<std::unique_ptr<TViewPart>> parts_;
  TViewPart* rasterPart_ = nullptr;
  TViewPart* fillPart_ = nullptr;
  std::atomic<bool> showInsertedNumbers_{true};
  // The settings record of a view without a cadastral document window.
  std::unique_ptr<TConfig> ownSettings_;
};

// Installs the cadastral view as the view of every new document window.
void InstallCadastralView();
