#include "ui/navigator.h"

#include "ui/viewer.h"

using namespace platform;

namespace navigator {
namespace {

// The buttons' captions until their pictures exist.
constexpr std::array<const char*, kNavigatorActions> kCaptions = {"|<", "<<", "<", ">", ">>", ">|",
                                                                  "?",  "+",  "-", "E", "i",  "R"};
constexpr std::array<const char*, kNavigatorActions> kNames = {
    "NavFirst", "NavPageUp", "NavLineUp", "NavLineDown", "NavPageDown", "NavLast",
    "NavSearch", "NavInsert", "NavDelete", "NavEdit",    "NavInfo",     "NavRefresh"};

}  // namespace
}  // namespace navigator

TNavigator* TNavigator::Make(TWinControl& Owner, std::uint32_t Actions, TViewerManager& Manager, TViewer& Grid) {
  auto* bar = Owner.Create<TNavigator>(&Owner, "Navigator", Actions, Manager, Grid);
  bar->Build();
  return bar;
}

TNavigator::TNavigator(std::uint32_t Actions, TViewerManager& Manager, TViewer& Grid)
    : actions_(Actions & ((1u << kNavigatorActions) - 1)), manager_(Manager), grid_(Grid) {}

void TNavigator::Build() {
  SetBevelOuter(TBevelCut::None);
  SetCaption("");
  int chosen = 0;
  for (int a = 0; a < kNavigatorActions; ++a)
    if (actions_ & (1u << a)) ++chosen;
  const int width = grid_.Width();
  const int buttonWidth = chosen > 0 ? width / chosen : width;
  SetBounds(grid_.Left(), grid_.Top() + grid_.Height() + 10, width, 25);
  int left = 0;
  for (int a = 0; a < kNavigatorActions; ++a) {
    if (!(actions_ & (1u << a))) continue;
    auto* b = Create<TSpeedButton>(this, navigator::kNames[static_cast<std::size_t>(a)]);
    b->SetBounds(left, 0, buttonWidth, 25);
    b->SetCaption(navigator::kCaptions[static_cast<std::size_t>(a)]);
    b->SetHint(kNavigatorHints[static_cast<std::size_t>(a)]);
    b->SetShowHint(true);
    b->SetTag(a);
    b->OnClick = [this, a](TComponent&) { Run(a); };
    buttons_[static_cast<std::size_t>(a)] = b;
    left += buttonWidth;
  }
  SetWidth(chosen > 0 ? left : width);
}

TSpeedButton* TNavigator::Button(int Action) const {
  if (Action < 0 || Action >= kNavigatorActions) return nullptr;
  return buttons_[static_cast<std::size_t>(Action)];
}

void TNavigator::Run(int Action) {
  switch (Action) {
    case nbFirst: manager_.First(); break;
    case nbPageUp: manager_.ScrollPageUp(); break;
    case nbLineUp: manager_.ScrollLineUp(); break;
    case nbLineDown: manager_.ScrollLineDown(); break;
    case nbPageDown: manager_.ScrollPageDown(); break;
    case nbLast: manager_.Last(); break;
    case nbSearch: manager_.Find(); break;
    case nbInsert:
      if (!manager_.ReadOnly) manager_.AddRecords();
      break;
    case nbDelete:
      if (!manager_.ReadOnly) manager_.DeleteCurrent();
      break;
    case nbEdit:
      if (!manager_.ReadOnly) manager_.EditCurrent();
      break;
    case nbInfo: manager_.ShowCurrent(); break;
    case nbRefresh: manager_.Refresh(); break;
    default: return;
  }
  if (grid_.CanFocus()) grid_.SetFocus();
}
