// The composition commands' view (TComposeViewI) over the manager's
// cadastral map view: the pick tools of the view, its element and
// closed-area searches, the document window's edit menus as the view's
// right-click menu, the main form's EditObject or AddObject button, the
// sub-object choice window and the stop message box.
//
// GUI thread only. It owns nothing: the manager, its map view and the
// view's window must outlive it. A manager without a map view makes every
// call do nothing (no tool, nothing found).
#pragma once

#include "topo/edit/compose.h"

class TObjects;
class TToolbarButton;

class TMapComposeView final : public TComposeViewI {
 public:
  explicit TMapComposeView(TObjects& Owner) : owner_(Owner) {}

  void StartTool(bool PointTool, const std::string& Prompt,
                 std::function<void(const TRealPoint& Point, const TRealPoint& Tolerance)> Click,
                 std::function<void()> Finish) override;
  void SetCommandButtonDown(bool Down) override;
  void SetEditMenu(TEditMenu Menu) override;
  bool FindElement(const TRealPoint& Point, const TRealPoint& Tolerance, const THitFilter& Filter,
                   TObiektResult& Hit) override;
  void FindClosedOutline(const TRealPoint& Point, const std::string& Progress, const THitFilter& Filter,
                         bool SingleSublayer, TClosedOutline& Outline) override;
  std::int32_t ChooseSubObject(TObjectDatabase& Database, std::vector<TRecObjC> Candidates,
                               bool AddMode) override;
  void ShowStop(const std::string& Text) override;

 private:
  TObjects& owner_;
  // The button pressed for the command, released when its tool ends.
  TToolbarButton* button_ = nullptr;
};
