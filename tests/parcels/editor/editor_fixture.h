// The parcel editor's test fixture: a small parcels base loaded into a main
// group with a fake edit toolbar and a fake map view, and the editor over
// it. Shared by the editor's test files.
//
// GUI thread only. The fixture owns the scratch folder, the group, its view
// and the editor; the fake map view is the editor's.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cadastre/group/lots_fixture.h"
#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsview.h"
#include "cadastre/view/example_window.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/database.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/locks/lockmanager.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/services/pointsservice.h"
#include "cadbase/small_base.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "controls/toolbars/toolbar.h"
#include "controls/toolbars/toolbarbutton.h"
#include "foundation/containers/objlist.h"
#include "foundation/users/users.h"
#include "parcels/editor/editset.h"
#include "parcels/editor/etobject.h"
#include "platform/files/faultinject.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "shell/config/config.h"
#include "shell/document/cadastral.h"

namespace editor_fixture {

using namespace platform;

// The edit toolbar of the main form as the editor sees it: its 21 buttons
// (the switch, 313, by no index), toggles where the toolbar has them.
class TFakeEditTools final : public TCadastralToolsI {
 public:
  TFakeEditTools() {
    for (int i = 0; i < 21; ++i) {
      buttons_[static_cast<std::size_t>(i)] = std::make_unique<TToolbarButton>();
      TToolbarButton& b = *buttons_[static_cast<std::size_t>(i)];
      b.SetTag(301 + i);
      b.SetEnabled(false);
    }
    for (int tag : {306, 307, 310, 311, 312, 315, 318, 319, 321}) Button(tag).SetGroupIndex(1);
    Button(313).SetGroupIndex(9);
    Button(313).SetAllowAllUp(true);
  }
  TToolbarButton& Button(int Tag) const { return *buttons_[static_cast<std::size_t>(Tag - 301)]; }
  // "301 302 ..." as 1 (enabled) and 0, in tag order without the switch.
  std::string Enabled() const {
    std::string text;
    for (int tag = 301; tag <= 321; ++tag) {
      if (tag == 313) continue;
      text += Button(tag).Enabled() ? '1' : '0';
      if (tag == 305 || tag == 310 || tag == 316) text += ' ';
    }
    return text;
  }

  TToolbarButton* PointButton(int) const override { return nullptr; }
  TToolbarButton* LotButton(int) const override { return nullptr; }
  TToolbarButton* LotEditButton(int Index) const override {
    return Index >= 1 && Index <= 21 && Index != 13 ? buttons_[static_cast<std::size_t>(Index - 1)].get() : nullptr;
  }
  TToolbarButton* LandButton(int) const override { return nullptr; }
  TToolbarButton* ObjectButton(int) const override { return nullptr; }
  TToolbarButton* CoordButton(int) const override { return nullptr; }
  TToolbarButton* LotNameButton(int) const override { return nullptr; }
  TToolbarButton* DscrRasterButton() const override { return nullptr; }
  void SetDscrRasterEditEnabled(bool) override {}
  std::string DscrRasterReferenceText() const override { return ""; }
  void ShowDscrRasterValues(const std::string&, const std::string&) override {}
  TToolbar* CadToolbar(TCadToolbar) const override { return nullptr; }
  void ButtonClick(TToolbarButton&) override {}
  void UpdateSpeedButtons(bool) override {}
  void UpdateUserMenus(bool) override {}
  void ArrangeToolbars() override {}
  TComboBox* InterfacesList() const override { return nullptr; }
  TToolbarButton* InterButton() const override { return nullptr; }
  TToolbarButton* InterFinishButton() const override { return nullptr; }
  void SetInterGlyph(int) override {}
  void SetSelObjectGlyph(int) override {}
  void SetActiveOperatCaption(const std::string&) override {}

 private:
  std::array<std::unique_ptr<TToolbarButton>, 21> buttons_;
};

// The group's view: the fake toolbar while Active.
class TEditLotsView final : public TFakeLotsView {
 public:
  TCadastralToolsI* ActiveTools() override { return Active ? &Tools : nullptr; }

  bool Active = true;
  TFakeEditTools Tools;
};

// What the editor asked of its map view.
class TFakeEditView final : public TEditViewI {
 public:
  void SetDefaultTool() override { ++DefaultTools; }
  void ClearRightClickHook() override { ++HookClears; }
  TRealCanvas* BeginDraw() override {
    ++Draws;
    return nullptr;
  }
  void EndDraw() override {}
  void RedrawAll() override { ++Redraws; }
  std::uint32_t BackgroundColour() const override { return 0xFFFFFF; }
  void SetBusy(bool Busy) override { BusyNow = Busy; }

  int DefaultTools = 0, HookClears = 0, Draws = 0, Redraws = 0;
  bool BusyNow = false;
};

// A small base loaded into a main group, the editor over it:
//
//   1-4 --- 1-3 --- 1-6 --- 1-8
//    | 2-1   |  2-2  |  2-3  |        1-9 alone at (50, 50)
//   1-1 --- 1-2 --- 1-5 --- 1-7
//
// 2-1 and 2-2 share the connection 1-2 / 1-3, 2-2 and 2-3 the connection
// 1-5 / 1-6: ten connections in all.
class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    auto base = MakeSmallBase(dir_.Path(), 7);
    ASSERT_EQ(base->Error, 0);
    const struct {
      const char* Number;
      double X, Y;
    } points[] = {{"1-1", 0, 0},   {"1-2", 10, 0},  {"1-3", 10, 10}, {"1-4", 0, 10}, {"1-5", 20, 0},
                  {"1-6", 20, 10}, {"1-7", 30, 0},  {"1-8", 30, 10}, {"1-9", 50, 50}};
    for (const auto& p : points) recNos_[p.Number] = PutSmallPoint(*base, p.Number, p.X, p.Y);
    PutSmallLot(*base, "2-1", Ring({"1-1", "1-2", "1-3", "1-4", "1-1"}));
    PutSmallLot(*base, "2-2", Ring({"1-2", "1-5", "1-6", "1-3", "1-2"}));
    PutSmallLot(*base, "2-3", Ring({"1-5", "1-7", "1-8", "1-6", "1-5"}));
    group_ = std::make_unique<TLotsDB>(std::move(base), kLotsMain, "", "ID", view_, config_, "Główna baza", "");
    group_->Load(nullptr, nullptr);
    ASSERT_TRUE(group_->HasLists());
    ASSERT_EQ(Points().Count(), 9);
    ASSERT_EQ(Lots().Count(), 3);
    ASSERT_EQ(Connections().Count(), 10);
    auto fake = std::make_unique<TFakeEditView>();
    fake_ = fake.get();
    editor_ = std::make_unique<TETObject>(*group_, std::move(fake));
  }
  void TearDown() override {
    editor_.reset();
    group_.reset();
  }

  std::vector<std::uint32_t> Ring(const std::vector<std::string>& Numbers) const {
    std::vector<std::uint32_t> ring;
    for (const std::string& n : Numbers) ring.push_back(static_cast<std::uint32_t>(recNos_.at(n)));
    return ring;
  }
  TObjList& Points() const { return *group_->LoadedPoints(); }
  TObjList& Lots() const { return *group_->LoadedLots(); }
  TObjList& Connections() const { return *group_->LoadedConnections(); }
  TMPointG& Point(std::int32_t I) const { return *Points().ItemAs<TMPointG>(I); }
  TMLot& Lot(std::int32_t I) const { return *Lots().ItemAs<TMLot>(I); }
  TMConnection& Connection(std::int32_t I) const { return *Connections().ItemAs<TMConnection>(I); }
  std::int32_t PointIndex(const std::string& Number) const {
    for (std::int32_t i = 0; i < Points().Count(); ++i)
      if (Point(i).Number == Number) return i;
    return -1;
  }
  std::int32_t LotIndex(const std::string& Number) const {
    for (std::int32_t i = 0; i < Lots().Count(); ++i)
      if (Lot(i).Number == Number) return i;
    return -1;
  }
  THashTable& Table() const { return *group_->Service().ConnectionTable; }
  // The slot of the table that holds connection Index (-1: none).
  std::int32_t SlotOf(std::int32_t Index) const {
    for (std::int32_t s = 0; s < Table().Slots.Count(); ++s)
      if (Table().Slots.Get(s) == Index) return s;
    return -1;
  }
  // Every parcel and point of the group in the edit set, as locking leaves
  // them.
  void MarkAll() {
    editor_->AdjustEditSets();
    std::unique_lock lock(group_->Lock());
    for (std::int32_t i = 0; i < Points().Count(); ++i) {
      editor_->EditPoints.Put(i, 1);
      Point(i).State = PointStateFor(editor_->Degree(i));
    }
    for (std::int32_t i = 0; i < Lots().Count(); ++i) {
      editor_->EditLots.Put(i, 1);
      Lot(i).State = 1;
    }
  }
  // Names this workstation holds, as another workstation finds them.
  std::vector<std::string> HeldLots(const std::vector<std::string>& Names) {
    TLockManager peer(dir_.Path(), 9);
    TObjList found;
    EXPECT_TRUE(peer.FindLockedLots(Names, found));
    std::vector<std::string> held;
    for (std::int32_t i = 0; i < found.Count(); ++i)
      held.push_back(Names[static_cast<std::size_t>(found.ItemAs<TErrorElem>(i)->Index)]);
    return held;
  }
  std::vector<std::string> HeldPoints(const std::vector<std::string>& Names) {
    TLockManager peer(dir_.Path(), 9);
    TObjList found;
    EXPECT_TRUE(peer.FindLockedPoints(Names, found));
    std::vector<std::string> held;
    for (std::int32_t i = 0; i < found.Count(); ++i)
      held.push_back(Names[static_cast<std::size_t>(found.ItemAs<TErrorElem>(i)->Index)]);
    return held;
  }
  void LockNames() {
    TObjList conflicts;
    ASSERT_TRUE(group_->LotsService().LockLotName("2-1", conflicts));
    ASSERT_TRUE(group_->PointsService().LockPointName("1-1", conflicts, nullptr));
    ASSERT_EQ(HeldLots({"2-1"}), std::vector<std::string>{"2-1"});
    ASSERT_EQ(HeldPoints({"1-1"}), std::vector<std::string>{"1-1"});
  }

  ScratchFolder dir_;
  TConfig config_;
  TEditLotsView view_;
  std::map<std::string, std::int32_t> recNos_;
  std::unique_ptr<TLotsDB> group_;
  TFakeEditView* fake_ = nullptr;
  std::unique_ptr<TETObject> editor_;
};

// The example set's map window on the real main form, its main parcels
// group loaded and the editor over it: for the tools driven as the toolbar
// and the mouse drive them. The frame owns the window, the group and the
// editor; the members only point into them.
class EditorWindowTest : public ExampleWindowTest {
 protected:
  void TearDown() override {
    if (editor != nullptr) {
      editor->Modified = false;
      editor->ReleaseLocks(false);
    }
    ExampleWindowTest::TearDown();
  }

  // The example set opened in a new window and its parcels loaded; with
  // LockAll every parcel locked for editing. The editor (null after a
  // failed check).
  TETObject* OpenEditor(bool LockAll) {
    TNMDIChild* window = OpenExample();
    EXPECT_NE(window, nullptr);
    if (window == nullptr) return nullptr;
    view = &ViewOf(*window);
    group = view->MainGroup();
    EXPECT_NE(group, nullptr);
    if (group == nullptr) return nullptr;
    group->Load(nullptr, nullptr);
    EXPECT_TRUE(group->HasLists());
    if (!group->HasLists()) return nullptr;
    editor = dynamic_cast<TETObject*>(&group->Editor());
    EXPECT_NE(editor, nullptr);
    if (editor != nullptr && LockAll) {
      TToolbarButton all;
      editor->LockSelectedLots(all);
    }
    return editor;
  }

  TNTvView* view = nullptr;
  TLotsDB* group = nullptr;
  TETObject* editor = nullptr;
};

}  // namespace editor_fixture
