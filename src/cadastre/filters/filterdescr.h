// TFilterDescr: one filter plug-in of the plug-in folder, over the library
// the main form keeps loaded for it (TFilterLibrary, interfaces/plugins.h).
// It looks up the seven entry points of filterplugin.h, serves as a fill
// filter for the layer marking and the hatching (TFillFilterDescr) and as a
// record filter for the loading service (TRecordFilterI), and checks the
// plug-in's answers as outside input: the legend count is kept within the
// room of 983 entries (a negative one is none), a palette index above 999
// ends the operation with a message, and texts handed over always fit the
// 1025-byte buffer.
//
// FilterDescrs() holds the program's descriptors, made at start from the
// main form's filter libraries (InstallFilterDescrs), which also lists those
// of a fill kind in FillFilterPlugins(); ReleaseFilterDescrs empties both
// before the main form frees the libraries.
//
// GUI thread only. A descriptor does not own its library (the main form's
// plug-in list does and outlives it); FilterDescrs() owns the descriptors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cadastre/filters/filterplugin.h"
#include "cadastre/filters/recordtext.h"
#include "cadbase/loading/loadgroup.h"
#include "interfaces/plugins.h"
#include "shell/panel/layfiltr.h"

struct TSelFilterDescr;

class TFilterDescr : public TFillFilterDescr, public TRecordFilterI {
 public:
  // The kind's record-filter byte and fill-filter byte.
  static constexpr std::uint32_t kRecordKinds = 0xFF;
  static constexpr std::uint32_t kFillKinds = 0xFF00;

  // Stores the four values and looks up the entry points the kind calls
  // for; Ok is true only when GetFilterInfo and every one of them exist.
  TFilterDescr(TFilterLibrary& Library, std::string Description, std::uint32_t Kind, std::uint32_t FieldMask,
               bool& Ok);
  // Asks the library's GetFilterInfo once; nullptr when the library does not
  // export it or lacks an entry point its kind calls for.
  static std::unique_ptr<TFilterDescr> Create(TFilterLibrary& Library);

  TFilterLibrary& Library() const { return library_; }
  std::uint32_t FieldMask() const { return mask_; }

  // TFillFilterDescr. Description is UTF-8.
  std::string Description() const override { return description_; }
  std::uint32_t KindWord() const override { return kind_; }
  // Calls GetFilterInfo again; stores the description, kind and mask and
  // answers the mask.
  std::uint32_t GetFilterInfo() override;
  // Opens the fill filter with a zero-filled legend; Count comes in as the
  // room and goes out as the entries filled (0 to 983). False when the
  // plug-in refused, or when an entry's palette index is above 999 (then
  // after the message "Indeks palety kolorów przekroczył maksymalną
  // wartość" and CloseFillFilter). Table entry i gets the palette index as
  // its key and the colour.
  bool OpenFillFilter(TFilterTable& Table, std::int32_t& Count) override;
  // The layer marking's element text, built with the current mask.
  std::string ElementRecordText(const TLayerFilterRecord& Record) override;
  bool PassFillFilter(const std::string& RecordText, std::int32_t& ClassKey) override;
  // The same with the style; both come in holding the caller's defaults.
  bool PassFillFilter(std::string_view RecordText, std::int32_t& ColourIndex, std::int32_t& Style);
  void CloseFillFilter() override;

  // The record filter. OpenFilter false refuses the filter; after true the
  // mask has been refreshed.
  bool OpenFilter();
  bool PassFilter(std::string_view TaggedText) override;
  void CloseFilter();

  // The services of the texts built with the descriptor alone (the layer
  // marking's element texts). A parcels group builds its loads' texts with
  // its own services (its decimals, class table, survey documents and
  // areas) and takes only the user names from here.
  TRecordTextServices Services;

 private:
  TFilterLibrary& library_;
  std::string description_;
  std::uint32_t kind_ = 0;
  std::uint32_t mask_ = 0;
  TolvikaGetFilterInfo* getFilterInfo_ = nullptr;
  TolvikaOpenFilter* openFilter_ = nullptr;
  TolvikaCloseFilter* closeFilter_ = nullptr;
  TolvikaPassFilter* passFilter_ = nullptr;
  TolvikaOpenFillFilter* openFillFilter_ = nullptr;
  TolvikaCloseFillFilter* closeFillFilter_ = nullptr;
  TolvikaPassFillFilter* passFillFilter_ = nullptr;
};

// The program's filter descriptors, in load order.
std::vector<std::unique_ptr<TFilterDescr>>& FilterDescrs();
// Makes the descriptors of the libraries (those that are not complete are
// left out) and lists those with a fill kind in FillFilterPlugins().
void InstallFilterDescrs(const std::vector<std::unique_ptr<TFilterLibrary>>& Libraries);
// Empties FillFilterPlugins() of the descriptors and frees them.
void ReleaseFilterDescrs();

// The record filters of parcels and points as the selection window offers
// them (its Open opens the filter and refreshes its mask), remade by
// InstallFilterDescrs; TSelFilterDescr::Filter is the descriptor.
const std::vector<TSelFilterDescr>& SelectionFilters();

// The filters a window offers under its kind bit, in load order ("Bez
// filtru" is the window's own first item).
std::vector<TFilterDescr*> FiltersOfKind(std::uint32_t KindBit);
