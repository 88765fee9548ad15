/*
 * Lays out a row of speed buttons under a record grid and turns a click into one call on the
 * grid's manager. Make creates the bar through its owner and then builds the buttons. One action
 * number ties the parts together: it picks the bit in the set, the picture, the caption, the hint
 * and the slot in buttons_. The click handler carries that number to Run, which calls the manager
 * and then returns the focus to the grid.
 */
#include "ui/navigator.h"

#include <cstddef>
#include <memory>

#include "platform/paint/gdiimage.h"
#include "ui/viewer.h"

using namespace platform;

// The buttons' pictures, by action (src/ui/pictures, built in).
#define TOLVIKA_NAV_GLYPH(n)                   \
  extern const unsigned char tolvika_nav##n##_png[]; \
  extern const std::size_t tolvika_nav##n##_png_size;
TOLVIKA_NAV_GLYPH(0)
TOLVIKA_NAV_GLYPH(1)
TOLVIKA_NAV_GLYPH(2)
TOLVIKA_NAV_GLYPH(3)
TOLVIKA_NAV_GLYPH(4)
TOLVIKA_NAV_GLYPH(5)
TOLVIKA_NAV_GLYPH(6)
TOLVIKA_NAV_GLYPH(7)
TOLVIKA_NAV_GLYPH(8)
TOLVIKA_NAV_GLYPH(9)
TOLVIKA_NAV_GLYPH(10)
TOLVIKA_NAV_GLYPH(11)
#undef TOLVIKA_NAV_GLYPH

namespace navigator {
namespace {

struct TGlyphBytes {
  const unsigned char* Data;
  const std::size_t* Size;
};
// Indexed by action number, so the order must match TNavigatorAction. Sizes are held by address
// because an extern value is no constant here, while its address is.
const TGlyphBytes kGlyphs[kNavigatorActions] = {
    {tolvika_nav0_png, &tolvika_nav0_png_size},   {tolvika_nav1_png, &tolvika_nav1_png_size},
    {tolvika_nav2_png, &tolvika_nav2_png_size},   {tolvika_nav3_png, &tolvika_nav3_png_size},
    {tolvika_nav4_png, &tolvika_nav4_png_size},   {tolvika_nav5_png, &tolvika_nav5_png_size},
    {tolvika_nav6_png, &tolvika_nav6_png_size},   {tolvika_nav7_png, &tolvika_nav7_png_size},
    {tolvika_nav8_png, &tolvika_nav8_png_size},   {tolvika_nav9_png, &tolvika_nav9_png_size},
    {tolvika_nav10_png, &tolvika_nav10_png_size}, {tolvika_nav11_png, &tolvika_nav11_png_size}};

// The captions: what the buttons say when their picture cannot be made (and
// the button's text besides the picture).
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

// Bits from 12 up are dropped: the mask is 0xFFF, so a set of 0x1003 becomes 0x003.
TNavigator::TNavigator(std::uint32_t Actions, TViewerManager& Manager, TViewer& Grid)
    : actions_(Actions & ((1u << kNavigatorActions) - 1)), manager_(Manager), grid_(Grid) {}

void TNavigator::Build() {
  SetBevelOuter(TBevelCut::None);
  SetCaption("");
  int chosen = 0;
  for (int a = 0; a < kNavigatorActions; ++a)
    if (actions_ & (1u << a)) ++chosen;
  const int width = grid_.Width();
  // Whole pixels only: 12 buttons on a grid 500 wide get 41 each, 492 together.
  const int buttonWidth = chosen > 0 ? width / chosen : width;
  SetBounds(grid_.Left(), grid_.Top() + grid_.Height() + 10, width, 25);
  int left = 0;
  for (int a = 0; a < kNavigatorActions; ++a) {
    if (!(actions_ & (1u << a))) continue;
    auto* b = Create<TSpeedButton>(this, navigator::kNames[static_cast<std::size_t>(a)]);
    b->SetBounds(left, 0, buttonWidth, 25);
    b->SetCaption(navigator::kCaptions[static_cast<std::size_t>(a)]);
    const navigator::TGlyphBytes& glyph = navigator::kGlyphs[a];
    if (std::unique_ptr<TBitmap> picture = BitmapFromData(glyph.Data, *glyph.Size)) b->SetGlyph(picture.get());
    b->SetHint(kNavigatorHints[static_cast<std::size_t>(a)]);
    b->SetShowHint(true);
    b->SetTag(a);
    // The number is captured by value, since the loop variable moves on before a click comes.
    b->OnClick = [this, a](TComponent&) { Run(a); };
    buttons_[static_cast<std::size_t>(a)] = b;
    left += buttonWidth;
  }
  // Trims the bar to its buttons (492 in the example above), so the division leaves no bare strip;
  // without buttons it keeps the grid's width.
  SetWidth(chosen > 0 ? left : width);
}

TSpeedButton* TNavigator::Button(int Action) const {
  // An action that was not chosen also gives null, as its slot in buttons_ was never filled.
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
      // ReadOnly is asked at each click, not when the bar is made, so a later change of it counts;
      // the focus goes to the grid either way.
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
