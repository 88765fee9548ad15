/*
 * Shows the picker of the view's objects manager with the fill fields added below it, then turns
 * the user's choices into one FillObjects call. The window itself only gathers values and, when
 * destroyed, stores the colour and filter entry in FillDialogMemory. FillObjectsFromDialog
 * controls the sequence: open the manager, run the dialog, read its controls while it still
 * exists, build the object sources, fill the set.
 */
#include "fills/windows/fillobjects.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "cadastre/filters/filterdescr.h"
#include "cadastre/view/ntvview.h"
#include "fills/layers/filledarea.h"
#include "fills/sources/fillbyfilter.h"
#include "fills/sources/fillbyobjects.h"
#include "fills/windows/filterlotswnd.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_std.h"

using namespace platform;

namespace fillobjects {
// Where the picker's fields end and its buttons stood.
constexpr int kPartTop = 136;
}  // namespace fillobjects

// Part is built without buttons, because the picker already brings its own OK and Cancel, which
// are moved below the added fields. With kPartTop 136 and kFieldsHeight 128 the buttons land at
// 268 and the client height becomes 305.
TFillObjects::TFillObjects(TObjects& Objects, bool Allowed)
    : TActiveObjectWnd(Objects, true, true, true),
      Part(*this, fillobjects::kPartTop, TOLVIKA_FILL_OBJECTS, FillDialogMemory().ObjectsFilter, Allowed, false) {
  SetCaption(kFillObjectsCaption);
  SetHelpContext(kFillLotsHelpContext);
  HelpBtn->SetVisible(false);
  // The picker's buttons under the fill's fields (the tab order follows
  // the places).
  const int top = fillobjects::kPartTop + TFillDialogPart::kFieldsHeight + 4;
  OkBtn->SetTop(top);
  CancelBtn->SetTop(top);
  // Only widens: a picker already wider than 380 keeps its width.
  SetClientWidth(std::max(ClientWidth(), 380));
  SetClientHeight(top + 37);
}

TFillObjects::~TFillObjects() {
  FillDialogMemory().Colour = Part.Colour();
  // A list with nothing chosen has index -1, which is stored as 0, the "Bez filtru" entry.
  FillDialogMemory().ObjectsFilter = std::max(Part.Filters->ItemIndex(), 0);
}

bool FillObjectsFromDialog(TNTvView& View, TFilledArea& Set) {
  TObjects* objects = OpenObjectsManager(View.Objects());
  if (objects == nullptr) return false;
  auto dialog = MakeForm<TFillObjects>(*objects, FilterPluginsAllowed());
  if (dialog->ShowModal() != mrOk) return false;
  if (!dialog->Part.TitleText().empty()) Set.SetTitle(dialog->Part.TitleText());

  TFilterDescr* descr = dialog->Part.SelectedFilter();
  // filter points into this optional, so plugin is declared before the closing scope below and is
  // destroyed after it. Without a chosen filter it stays empty and filter is null.
  std::optional<TPluginFillFilter> plugin;
  if (descr != nullptr) plugin.emplace(*descr);
  TFillFilterI* filter = plugin ? &*plugin : nullptr;
  TRecordTextServices services;
  if (descr != nullptr) services.UserName = descr->Services.UserName;
  const std::vector<std::unique_ptr<TObjectsFillSourceI>> owned = ObjectFillSources(*objects, services);
  // Borrowed pointers in the order of owned, which has to stay alive until FillObjects returns.
  std::vector<TObjectsFillSourceI*> sources;
  for (const auto& source : owned) sources.push_back(source.get());
  const TObjectsFillChoice choice{dialog->Names->Text(), dialog->Codes->Text(), dialog->Types->Text(),
                                  dialog->ID->Text()};
  const std::int32_t style = dialog->Part.Style();
  const std::uint32_t colour = dialog->Part.Colour();
  // Closed last, after the cursor is back, on every way out.
  TFillFilterScope closing(filter);
  THourGlassScope hourglass;
  return FillObjects(sources, choice, filter, style, colour, Set);
}
