// "Filtrowanie działek" (TFilterLotsWnd): the window in which a record
// filter is chosen for the parcels or, captioned "Filtrowanie obiektów",
// for the topographic objects a hatching answer names. Entry 0 is "Bez
// filtru"; when the logged-in user has the right to use filter plug-ins the
// loaded record filters of the kind follow (parcels: kind bit 1, objects:
// kind bit 4), in load order, by their descriptions. The window starts on
// the entry last chosen in it during the program run (one value for both
// kinds, 0 at start, never written to the settings) and remembers its
// entry when it goes, confirmed or not.
//
// Enter confirms, Escape cancels; Alt+F reaches the list.
//
// GUI thread only. Whoever makes the window owns it (MakeForm); it owns its
// controls. The descriptors listed are the program's (FilterDescrs()) and
// outlive the window.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gui/forms/forms.h"

class TFilterDescr;
namespace platform {
class TBitBtn;
class TComboBox;
class TLabel;
}  // namespace platform

inline constexpr char kFilterLotsCaption[] = "Filtrowanie działek";
inline constexpr char kFilterObjectsCaption[] = "Filtrowanie obiektów";
inline constexpr char kNoFilterText[] = "Bez filtru";

// The entry last chosen in a filter choice window, kept for the run.
int& LastFilterLotsIndex();

// Whether the logged-in user may use filter plug-ins (right 4).
bool FilterPluginsAllowed();

// The descriptors of Kind a filter list offers after "Bez filtru" (none
// without Allowed), in load order.
std::vector<TFilterDescr*> ListedFilters(std::uint32_t Kind, bool Allowed);

class TFilterLotsWnd : public platform::TForm {
 public:
  // ForLots: record filters of parcels, else of objects. Allowed: the
  // right to use filter plug-ins.
  TFilterLotsWnd(bool ForLots, bool Allowed);
  // The right taken from the logged-in user.
  explicit TFilterLotsWnd(bool ForLots);
  // Remembers the chosen entry.
  ~TFilterLotsWnd() override;

  // The descriptor of the chosen entry; null for "Bez filtru".
  TFilterDescr* SelectedFilter() const;

  platform::TLabel* FiltersLabel = nullptr;
  platform::TComboBox* Filters = nullptr;  // "Filtry:"
  platform::TBitBtn* BitBtn1 = nullptr;    // OK
  platform::TBitBtn* BitBtn2 = nullptr;    // "Anuluj"

 private:
  std::vector<TFilterDescr*> listed_;  // entry i + 1
};
