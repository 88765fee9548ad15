// What the toolbar tests of the point and parcel command objects set up
// around the real main form: the program's list of working cursor tools
// replaced for one test, and an editor in every main group that counts how
// often the display asks it to refresh its buttons.
//
// Test thread only (the GUI thread of the tests). Each holder puts back what
// it replaced when it goes; a group made while a holder lives keeps its
// editor, which shares the count and may outlive the holder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "parcels/tools/lottools.h"
#include "controls/toolbars/toolbarbutton.h"
#include "platform/gui/controls/controls_menus.h"
#include "shell/document/cadastral.h"
#include "shell/document/nmdichild.h"

namespace toolbuttons {

// The cursor-tool tags in the order of the enabled-state texts of the tests:
// InfoPoint, PointEdit, AddPoint, MovePointName, PointEditWsp, InfoLot,
// MoveLotName, InfoLand.
inline const std::vector<int> kToolTags{108, 109, 110, 111, 112, 206, 207, 258};

// The program's list of working tools replaced for one test.
class TWorkingTools {
 public:
  explicit TWorkingTools(std::vector<int> Tags) : saved_(WorkingLotTools()) { SetWorkingLotTools(std::move(Tags)); }
  ~TWorkingTools() { SetWorkingLotTools(saved_); }
  TWorkingTools(const TWorkingTools&) = delete;
  TWorkingTools& operator=(const TWorkingTools&) = delete;

 private:
  std::vector<int> saved_;
};

// An editor that does nothing but count the refreshes of its buttons.
class TCountingEditor final : public TETObjectI {
 public:
  explicit TCountingEditor(std::shared_ptr<int> Updates) : updates_(std::move(Updates)) {}
  void LockSelectedLots(TToolbarButton&) override {}
  void StartLockLotsByRect(TToolbarButton&) override {}
  void ReleaseLocks(TToolbarButton&) override {}
  void CloseLots(TToolbarButton&) override {}
  void StartAddLot(TToolbarButton&) override {}
  void StartDeleteLot(TToolbarButton&) override {}
  void StartMoveLotNumber(TToolbarButton&) override {}
  void AddConnectionsByNumbers(TToolbarButton&) override {}
  void DeleteConnectionsByNumbers(TToolbarButton&) override {}
  void StartAddConnection(TToolbarButton&) override {}
  void StartDeleteConnection(TToolbarButton&) override {}
  void StartAddConnectionChain(TToolbarButton&) override {}
  void StartCheckArea(TToolbarButton&) override {}
  void StartModifyConnection(TToolbarButton&) override {}
  void RemoveConnection(TToolbarButton&) override {}
  void LockLotsInSelectionWindow(TToolbarButton&) override {}
  void StartLockLot(TToolbarButton&) override {}
  void StartSplitConnection(TToolbarButton&) override {}
  void ShowDivideLotWnd(TToolbarButton&) override {}
  void StartReplaceLot(TToolbarButton&) override {}
  void UpdateEditButtons() override { ++*updates_; }

 private:
  std::shared_ptr<int> updates_;
};

// Main groups made while it lives get a counting editor; Updates gives the
// count over all of them.
class TEditorCounter {
 public:
  TEditorCounter() : saved_(TLotsDB::CommandMakers()) {
    TLotsDB::TCommandMakers makers = saved_;
    makers.Editor = [count = count_](TLotsDB&) -> std::unique_ptr<TETObjectI> {
      return std::make_unique<TCountingEditor>(count);
    };
    TLotsDB::SetCommandMakers(std::move(makers));
  }
  ~TEditorCounter() { TLotsDB::SetCommandMakers(saved_); }
  TEditorCounter(const TEditorCounter&) = delete;
  TEditorCounter& operator=(const TEditorCounter&) = delete;

  int Updates() const { return *count_; }

 private:
  std::shared_ptr<int> count_ = std::make_shared<int>(0);
  TLotsDB::TCommandMakers saved_;
};

// The button of a point (1xx), parcel (20x) or contour (25x) toolbar tag.
inline TToolbarButton* ToolbarButton(TCadastralToolsI& Tools, int Tag) {
  if (Tag < 200) return Tools.PointButton(Tag - 100);
  if (Tag < 250) return Tools.LotButton(Tag - 200);
  return Tools.LandButton(Tag - 250);
}

// The enabled states of the buttons of Tags in their order, as 1 and 0
// separated by blanks: readable in a failure.
inline std::string EnabledText(TCadastralToolsI& Tools, const std::vector<int>& Tags) {
  std::string text;
  for (int tag : Tags) {
    if (!text.empty()) text += ' ';
    text += ToolbarButton(Tools, tag)->Enabled() ? '1' : '0';
  }
  return text;
}

// The active window's menu twins of the buttons of Tags enabled as the
// buttons are.
inline void ExpectTwinsFollow(TCadastralToolsI& Tools, const std::vector<int>& Tags) {
  TNMDIChild* window = ActiveNMDIChild();
  ASSERT_NE(window, nullptr);
  for (int tag : Tags)
    if (platform::TMenuItem* twin = window->Twin(tag)) {
      EXPECT_EQ(twin->Enabled(), ToolbarButton(Tools, tag)->Enabled()) << tag;
    }
}

}  // namespace toolbuttons
