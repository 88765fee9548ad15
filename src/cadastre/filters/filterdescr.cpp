/*
 * Wraps loaded plug-in libraries as filter descriptors and registers them for the windows that
 * offer filters. A descriptor is made by asking the plug-in for its kind and then looking up the
 * entry points that kind needs. In use, a filter is opened, given one record text after another,
 * and closed. Two other lists hold raw pointers to the descriptors, so installing and releasing
 * must keep all the lists in step.
 */
#include "cadastre/filters/filterdescr.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "cadastre/load/selwindow.h"
#include "foundation/users/users.h"
#include "platform/files/codepage.h"
#include "platform/files/sharedlib.h"
#include "platform/gui/forms/dialogs.h"

namespace filterdescr_impl {

constexpr char kPaletteIndexMessage[] = "Indeks palety kolorów przekroczył maksymalną wartość";
// The index is unsigned, so a plug-in that writes -1 is also above this limit.
constexpr std::uint32_t kMaxPaletteIndex = 999;

// A text with its zero in a buffer of the plug-in's size.
struct TTextBuffer {
  // The copy supplies the terminating zero, which a string_view does not promise. A longer text is
  // cut to the room, which leaves one byte for the zero.
  explicit TTextBuffer(std::string_view Text) {
    const std::size_t n = std::min(Text.size(), kFilterTextRoom);
    std::memcpy(Bytes.data(), Text.data(), n);
    Bytes[n] = 0;
  }
  std::array<char, kFilterTextSize> Bytes{};
};

std::vector<TSelFilterDescr>& SelectionFilterList() {
  static std::vector<TSelFilterDescr> filters;
  return filters;
}

}  // namespace filterdescr_impl

using namespace filterdescr_impl;

// The legend entry as filterplugin.h documents it for plug-in authors.
static_assert(sizeof(TolvikaFilterLegendEntry) == 16 && offsetof(TolvikaFilterLegendEntry, Description) == 8);

// The library is kept by reference and must outlive the descriptor. Success goes out through Ok:
// kind 0x100 needs GetFilterInfo and the three fill entry points, kind 0x101 needs all seven.
// Pointers of a kind that was not asked for stay null, which the methods below test for.
TFilterDescr::TFilterDescr(TFilterLibrary& Library, std::string Description, std::uint32_t Kind,
                           std::uint32_t FieldMask, bool& Ok)
    : library_(Library), description_(std::move(Description)), kind_(Kind), mask_(FieldMask) {
  const platform::TSharedLibrary& lib = Library.Library();
  getFilterInfo_ = lib.Entry<TolvikaGetFilterInfo>("GetFilterInfo");
  Ok = getFilterInfo_ != nullptr;
  if ((kind_ & kRecordKinds) != 0) {
    openFilter_ = lib.Entry<TolvikaOpenFilter>("OpenFilter");
    closeFilter_ = lib.Entry<TolvikaCloseFilter>("CloseFilter");
    passFilter_ = lib.Entry<TolvikaPassFilter>("PassFilter");
    Ok = Ok && openFilter_ != nullptr && closeFilter_ != nullptr && passFilter_ != nullptr;
  }
  if ((kind_ & kFillKinds) != 0) {
    openFillFilter_ = lib.Entry<TolvikaOpenFillFilter>("OpenFillFilter");
    closeFillFilter_ = lib.Entry<TolvikaCloseFillFilter>("CloseFillFilter");
    passFillFilter_ = lib.Entry<TolvikaPassFillFilter>("PassFillFilter");
    Ok = Ok && openFillFilter_ != nullptr && closeFillFilter_ != nullptr && passFillFilter_ != nullptr;
  }
}

// The kind must be known before the constructor can decide which entry points are required, so
// GetFilterInfo is called here first. A plug-in that leaves the kind at 0 still gets a descriptor,
// but no kind-based list offers it.
std::unique_ptr<TFilterDescr> TFilterDescr::Create(TFilterLibrary& Library) {
  auto* info = Library.Library().Entry<TolvikaGetFilterInfo>("GetFilterInfo");
  if (info == nullptr) return nullptr;
  std::array<char, kFilterTextSize> buffer{};
  std::uint32_t kind = 0;
  std::uint32_t mask = 0;
  info(buffer.data(), &kind, &mask);
  bool ok = false;
  auto descr = std::make_unique<TFilterDescr>(Library, platform::TextOfBuffer(buffer.data(), buffer.size()), kind,
                                              mask, ok);
  if (!ok) return nullptr;
  return descr;
}

std::uint32_t TFilterDescr::GetFilterInfo() {
  std::array<char, kFilterTextSize> buffer{};
  // The plug-in may leave a value untouched, so the current ones go in and survive.
  std::uint32_t kind = kind_;
  std::uint32_t mask = mask_;
  getFilterInfo_(buffer.data(), &kind, &mask);
  description_ = platform::TextOfBuffer(buffer.data(), buffer.size());
  kind_ = kind;
  mask_ = mask;
  return mask_;
}

// On every failure Count is 0 and Table is unchanged, because the whole legend is checked before
// anything is copied. Unlike OpenFilter, this does not refresh the mask.
bool TFilterDescr::OpenFillFilter(TFilterTable& Table, std::int32_t& Count) {
  Count = 0;
  if (openFillFilter_ == nullptr) return false;
  std::array<TolvikaFilterLegendEntry, TOLVIKA_FILTER_LEGEND_SIZE> legend{};
  std::int32_t count = TOLVIKA_FILTER_LEGEND_ROOM;
  if (openFillFilter_(legend.data(), &count) == 0) return false;
  // The count is the plug-in's answer: never past the room it was given.
  count = std::clamp<std::int32_t>(count, 0, TOLVIKA_FILTER_LEGEND_ROOM);
  for (std::int32_t i = 0; i < count; ++i) {
    if (legend[static_cast<std::size_t>(i)].PaletteIndex > kMaxPaletteIndex) {
      platform::MessageBox(kPaletteIndexMessage, "Błąd", platform::MB_OK | platform::MB_ICONERROR);
      // The plug-in has already opened successfully, so it is closed here; the caller sees a
      // refusal.
      closeFillFilter_();
      return false;
    }
  }
  // Clears what an earlier filter left, so that entries past count hold defaults.
  Table.fill(TFilterClass{});
  for (std::int32_t i = 0; i < count; ++i) {
    const TolvikaFilterLegendEntry& entry = legend[static_cast<std::size_t>(i)];
    Table[static_cast<std::size_t>(i)].Key = static_cast<std::int32_t>(entry.PaletteIndex);
    Table[static_cast<std::size_t>(i)].Colour = entry.Colour;
  }
  Count = count;
  return true;
}

// Dates and users are not taken from the record and stay at the defaults of TElementDescription.
std::string TFilterDescr::ElementRecordText(const TLayerFilterRecord& Record) {
  // The layer marking's record carries the element's own fields and its
  // place in the tree (the kind of its sublayer among them).
  TElementDescription e;
  e.LineLayer = Record.LineLayer;
  e.TextLayer = Record.TextLayer;
  e.Catalogue = Record.Catalogue;
  e.LayerName = Record.LayerName;
  e.SublayerNumber = Record.SublayerNumber;
  e.SublayerName = Record.SublayerName;
  e.Thickness = Record.LinearSubKind;
  e.Document = Record.Ident;
  e.X1 = Record.Start.X;
  e.Y1 = Record.Start.Y;
  e.Z1 = Record.Start.Z;
  e.X2 = Record.End.X;
  e.Y2 = Record.End.Y;
  e.Z2 = Record.End.Z;
  e.LineKind = Record.LinearKind;
  e.Radius = Record.Radius;
  e.StyleNumber = Record.StyleNumber;
  // The record holds thousandths: 1500 becomes 1.5.
  e.Scale = Record.StyleScale / 1000.0;
  e.TextKind = Record.TextKind;
  e.Text = Record.Text;
  e.Height = Record.Height;
  e.Angle = Record.Angle;
  // Packs two values into one byte, alignment in the low four bits and decorations in the high
  // four: 5 and 3 give 0x35. ElementRecordText splits them again into the items Alg and TSp.
  e.Justification = static_cast<std::uint8_t>((Record.Justification & 0x0F) | (Record.Decorations << 4));
  e.RefX = Record.RefX;
  e.RefY = Record.RefY;
  // The :: is needed because this method hides the free function of the same name.
  return ::ElementRecordText(e, mask_, Services);
}

// For callers that need no style: it starts at 0 and the plug-in's answer is dropped.
bool TFilterDescr::PassFillFilter(const std::string& RecordText, std::int32_t& ClassKey) {
  std::int32_t style = 0;
  return PassFillFilter(std::string_view(RecordText), ClassKey, style);
}

bool TFilterDescr::PassFillFilter(std::string_view RecordText, std::int32_t& ColourIndex, std::int32_t& Style) {
  if (passFillFilter_ == nullptr) return false;
  TTextBuffer text(RecordText);
  return passFillFilter_(text.Bytes.data(), &ColourIndex, &Style) != 0;
}

void TFilterDescr::CloseFillFilter() {
  if (closeFillFilter_ != nullptr) closeFillFilter_();
}

bool TFilterDescr::OpenFilter() {
  // After a refusal the old mask stays and the plug-in is not closed here.
  if (openFilter_ == nullptr || openFilter_() == 0) return false;
  GetFilterInfo();
  return true;
}

bool TFilterDescr::PassFilter(std::string_view TaggedText) {
  // Without the entry point every record passes, whereas PassFillFilter lets none through.
  if (passFilter_ == nullptr) return true;
  TTextBuffer text(TaggedText);
  return passFilter_(text.Bytes.data()) != 0;
}

void TFilterDescr::CloseFilter() {
  if (closeFilter_ != nullptr) closeFilter_();
}

std::vector<std::unique_ptr<TFilterDescr>>& FilterDescrs() {
  static std::vector<std::unique_ptr<TFilterDescr>> descrs;
  return descrs;
}

// Releasing first makes a repeated call replace the old set instead of adding to it.
void InstallFilterDescrs(const std::vector<std::unique_ptr<TFilterLibrary>>& Libraries) {
  ReleaseFilterDescrs();
  for (const auto& library : Libraries) {
    if (library == nullptr) continue;
    std::unique_ptr<TFilterDescr> descr = TFilterDescr::Create(*library);
    if (descr == nullptr) continue;
    descr->Services.UserName = [](std::uint16_t Id) { return UserManager().GetUserName(Id); };
    if ((descr->KindWord() & TFilterDescr::kFillKinds) != 0) FillFilterPlugins().push_back(descr.get());
    if ((descr->KindWord() & (TOLVIKA_FILTER_LOTS | TOLVIKA_FILTER_POINTS)) != 0) {
      // The callbacks capture the plain pointer because descr is moved from below. Moving the
      // unique_ptr does not move the object, so this pointer and the one in FillFilterPlugins stay
      // valid until ReleaseFilterDescrs.
      TFilterDescr* d = descr.get();
      TSelFilterDescr sel;
      // A copy made at installation; a description changed by a later GetFilterInfo does not reach
      // this list.
      sel.Name = d->Description();
      sel.Kinds = d->KindWord() & (TOLVIKA_FILTER_LOTS | TOLVIKA_FILTER_POINTS);
      sel.Open = [d] { return d->OpenFilter(); };
      sel.Close = [d] { d->CloseFilter(); };
      sel.Filter = d;
      SelectionFilterList().push_back(std::move(sel));
    }
    FilterDescrs().push_back(std::move(descr));
  }
}

const std::vector<TSelFilterDescr>& SelectionFilters() { return SelectionFilterList(); }

// The raw pointers go first and the descriptors last, so that no list is left pointing at a freed
// object. Entries of FillFilterPlugins that are not from FilterDescrs stay.
void ReleaseFilterDescrs() {
  auto& fill = FillFilterPlugins();
  for (const auto& descr : FilterDescrs()) {
    fill.erase(std::remove(fill.begin(), fill.end(), descr.get()), fill.end());
  }
  SelectionFilterList().clear();
  FilterDescrs().clear();
}

// With several bits in KindBit a filter matches when it has at least one of them. The pointers are
// valid until the descriptors are released.
std::vector<TFilterDescr*> FiltersOfKind(std::uint32_t KindBit) {
  std::vector<TFilterDescr*> result;
  for (const auto& descr : FilterDescrs()) {
    if ((descr->KindWord() & KindBit) != 0) result.push_back(descr.get());
  }
  return result;
}
