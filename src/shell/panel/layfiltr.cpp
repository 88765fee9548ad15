/*
 * Lets the user choose a fill filter plug-in and a marking colour, then decides for each element
 * whether it passes and in which colour. Edit runs the modal window, copies the choice out of it
 * and opens the plug-in; Match then queries that plug-in for each record, and Apply, or the
 * destructor, closes it. The last colour and list index live in file-level variables that each
 * window reads when built and writes back when destroyed. The block variant reuses all of this
 * with a smaller window and turns a failed start into EAbort.
 */
#include "shell/panel/layfiltr.h"

#include <algorithm>
#include <utility>

#include "foundation/errors.h"
#include "foundation/users/users.h"
#include "layers/tree/treehost.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "view/blocks/blockfilter.h"

using namespace platform;

namespace {

// What the last window was left with, for the rest of the run.
constexpr std::uint32_t kStartColour = 255;  // red
std::uint32_t lastColour = kStartColour;
int lastIndex = 0;

constexpr std::uint32_t kLineLayersBit = 1u << 30;
constexpr std::uint32_t kTextLayersBit = 1u << 31;

}  // namespace

// The list is a function-local static, so it exists from the first call on, whichever source file
// asks first. Callers get a reference and fill the one shared list through it.
std::vector<TFillFilterDescr*>& FillFilterPlugins() {
  static std::vector<TFillFilterDescr*> plugins;
  return plugins;
}

TLayerMarkWnd::TLayerMarkWnd(bool MayUsePlugins, const std::vector<TFillFilterDescr*>& Plugins) {
  SetCaption("Zaznaczanie elementów na warstwach");
  SetBorderStyle(TFormBorderStyle::Dialog);
  SetPosition(TPosition::ScreenCenter);
  SetClientWidth(420);
  SetClientHeight(144);

  Label1 = Create<TLabel>(this, "Label1");
  Label1->SetBounds(12, 16, 44, 16);
  Label1->SetCaption("&Filtry:");
  Filters = Create<TComboBox>(this, "Filters");
  Filters->SetStyle(TComboBoxStyle::DropDownList);
  Filters->SetBounds(64, 12, 344, 21);
  Label1->SetFocusControl(Filters);

  ColorPanel = Create<TPanel>(this, "ColorPanel");
  ColorPanel->SetBevelOuter(TBevelCut::Lowered);
  ColorPanel->SetBounds(64, 48, 56, 25);
  ChangeColor = Create<TButton>(this, "ChangeColor");
  ChangeColor->SetCaption("&Zmień kolor");
  ChangeColor->SetBounds(128, 48, 96, 25);
  Mark = Create<TCheckBox>(this, "Mark");
  Mark->SetCaption("&Dodatkowe oznaczenie");
  Mark->SetBounds(240, 52, 168, 17);

  BitBtn1 = Create<TBitBtn>(this, "BitBtn1");
  BitBtn1->SetKind(TBitBtnKind::OK);
  BitBtn1->SetBounds(124, 104, 80, 27);
  BitBtn2 = Create<TBitBtn>(this, "BitBtn2");
  BitBtn2->SetKind(TBitBtnKind::Cancel);
  BitBtn2->SetBounds(216, 104, 80, 27);
  ColorDialog = Create<TColorDialog>(this, "ColorDialog");
  ColorDialog->SetFullOpen(true);

  // The panel's own colour is the stored choice: it seeds the colour dialog and changes only when
  // that dialog is accepted.
  ChangeColor->OnClick = [this](TComponent&) {
    ColorDialog->SetColor(ColorPanel->Color());
    if (ColorDialog->Execute()) ColorPanel->SetColor(ColorDialog->Color());
  };

  ColorPanel->SetColor(lastColour);
  Filters->Items().Add("Bez filtru");
  if (MayUsePlugins) {
    for (TFillFilterDescr* plugin : Plugins) {
      // Null entries and plug-ins without the fill filter bit are left out: a kind word of 0x401
      // is listed, 0x200 is not.
      if (plugin == nullptr || (plugin->KindWord() & TFillFilterDescr::kFillFilterKind) == 0) continue;
      // Both lists must grow together. Item 0 is "Bez filtru", so the plug-in at listed_[i] is
      // always item i + 1.
      listed_.push_back(plugin);
      Filters->Items().Add(plugin->Description());
    }
  }
  // The list may be shorter than the last time (another user's rights).
  Filters->SetItemIndex(lastIndex <= static_cast<int>(listed_.size()) ? lastIndex : 0);
  SetActiveControl(Filters);
}

// Runs however the window was closed, so a cancelled window also leaves its colour and index for
// the next one. An index of -1 (nothing selected) is stored as 0.
TLayerMarkWnd::~TLayerMarkWnd() {
  lastColour = ColorPanel->Color();
  lastIndex = std::max(Filters->ItemIndex(), 0);
}

TFillFilterDescr* TLayerMarkWnd::SelectedPlugin() const {
  const int index = Filters->ItemIndex();
  // Item 0 and the -1 of an empty selection both mean no plug-in. With three plug-ins listed,
  // indexes 1 to 3 map to listed_[0] to listed_[2].
  if (index < 1 || index > static_cast<int>(listed_.size())) return nullptr;
  return listed_[static_cast<size_t>(index - 1)];
}

std::uint32_t TLayerMarkWnd::MarkColour() const { return ColorPanel->Color(); }

void TLayerMarkWnd::ResetRemembered() {
  lastColour = kStartColour;
  lastIndex = 0;
}

TLayerFiltr::TLayerFiltr(bool MayUsePlugins, std::vector<TFillFilterDescr*> Plugins)
    : mayUsePlugins_(MayUsePlugins), plugins_(std::move(Plugins)) {}

// In a destructor the call resolves to this class's own Apply, which does nothing when no plug-in
// is open.
TLayerFiltr::~TLayerFiltr() { Apply(); }

std::unique_ptr<TLayerMarkWnd> TLayerFiltr::CreateDialog() {
  return MakeForm<TLayerMarkWnd>(mayUsePlugins_, plugins_);
}

// Returns false when the window is cancelled or the plug-in refuses to open. On true, FieldMask
// and Kind tell the caller which attributes and which layer kinds the filter needs.
bool TLayerFiltr::Edit(std::uint32_t& FieldMask, int& Kind) {
  {
    // The inner block destroys the window before the plug-in is opened, so everything needed later
    // has to be copied out here.
    std::unique_ptr<TLayerMarkWnd> dialog = CreateDialog();
    if (dialog->ShowModal() != mrOk) return false;
    filter_ = dialog->SelectedPlugin();
    colour_ = dialog->MarkColour();
    mark_ = dialog->Mark->Checked();
  }
  // Entries of an earlier plug-in must not survive, since Match searches this table by key.
  table_.fill(TFilterClass{});
  count_ = 0;
  // Without a plug-in no attributes are needed, and both text and line layers are taken.
  if (filter_ == nullptr) {
    FieldMask = 0;
    Kind = static_cast<int>(kMaskText | kMaskLine);
    return true;
  }
  std::int32_t count = kFilterTableRoom;
  if (!filter_->OpenFillFilter(table_, count)) return false;
  // Set only after a successful open, so Apply never closes a plug-in that refused.
  opened_ = true;
  // The descriptor keeps the plug-in's answer within the room it was given.
  count_ = count;
  FieldMask = filter_->GetFilterInfo();
  // The two top bits become layer kinds but also stay in FieldMask. For example, 0x40000003 gives
  // kMaskLine alone, and with neither bit set Kind is 0.
  Kind = ((FieldMask & kLineLayersBit) != 0 ? static_cast<int>(kMaskLine) : 0) +
         ((FieldMask & kTextLayersBit) != 0 ? static_cast<int>(kMaskText) : 0);
  // With "Dodatkowe oznaczenie" the view of the active document would
  // prepare its current marker set here; the view keeps none yet.
  return true;
}

bool TLayerFiltr::Match(const TLayerFilterRecord& Record, std::uint32_t& Colour) {
  // The chosen colour is the default. It stands when there is no plug-in, when the key is negative
  // and when the key is not in the table.
  Colour = colour_;
  if (filter_ == nullptr) return true;
  std::int32_t key = -1;
  if (!filter_->PassFillFilter(filter_->ElementRecordText(Record), key)) return false;
  if (key >= 0) {
    // Only the filled entries are searched, and the first hit wins: with entries (7, 255) and (7,
    // 128), key 7 gives 255.
    for (int i = 0; i < count_; ++i) {
      if (table_[static_cast<size_t>(i)].Key == key) {
        Colour = table_[static_cast<size_t>(i)].Colour;
        break;
      }
    }
  }
  return true;
}

void TLayerFiltr::Apply() {
  if (!opened_) return;
  // Cleared before the call, so a second Apply, or the destructor after an explicit one, does not
  // close the plug-in again.
  opened_ = false;
  filter_->CloseFillFilter();
}

// The base constructor has already built and filled all controls; here they are only rearranged.
// The colour controls are hidden, not removed, because Edit and the base destructor still read
// them.
TLayerMarkToBlock::TLayerMarkToBlock(bool MayUsePlugins, const std::vector<TFillFilterDescr*>& Plugins)
    : TLayerMarkWnd(MayUsePlugins, Plugins) {
  SetCaption("Filtr");
  SetClientWidth(264);
  SetClientHeight(84);
  Filters->SetBounds(64, 12, 188, 21);
  ColorPanel->SetVisible(false);
  ChangeColor->SetVisible(false);
  Mark->SetVisible(false);
  BitBtn1->SetBounds(40, 48, 80, 27);
  BitBtn2->SetBounds(144, 48, 80, 27);
}

TLayerFiltrBlock::TLayerFiltrBlock(bool MayUsePlugins, std::vector<TFillFilterDescr*> Plugins)
    : TLayerFiltr(MayUsePlugins, std::move(Plugins)) {}

std::unique_ptr<TLayerFiltrBlock> TLayerFiltrBlock::Create(bool MayUsePlugins,
                                                           std::vector<TFillFilterDescr*> Plugins) {
  // The constructor is protected, which rules out std::make_unique. Start comes after
  // construction, when the virtual CreateDialog already resolves to the block window.
  std::unique_ptr<TLayerFiltrBlock> filter(new TLayerFiltrBlock(MayUsePlugins, std::move(Plugins)));
  if (!filter->Start()) throw EAbort();
  return filter;
}

std::unique_ptr<TLayerMarkWnd> TLayerFiltrBlock::CreateDialog() {
  return MakeForm<TLayerMarkToBlock>(MayUsePlugins(), Plugins());
}

void InstallLayerFiltrBlock() {
  // The user's right and the plug-in list are read each time a filter is made, not at
  // installation, so later changes to either take effect.
  SetLayerFiltrBlockMaker([]() -> std::unique_ptr<TLayerFiltrI> {
    return TLayerFiltrBlock::Create(UserManager().UserHasRight(LayerTreeHost().LoggedUser, kRightFilterPlugins),
                                    FillFilterPlugins());
  });
}
