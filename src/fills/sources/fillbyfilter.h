// What the fills of a hatched-area set from the databases share: the fill
// filter a fill may run its records through, the start of a fill (the
// filter's palette, then the dialog's colour and fill style in their slots)
// and the slots of one record.
//
// Inside a set made by a fill, colour slot 1000 holds the dialog's colour
// and style slot 31 the dialog's fill style; every polygon uses them unless
// the filter gives it others. The filter's answers are outside input and are
// checked before they reach the set: the palette count is kept within the
// 983 entries the filter was given room for, a palette index above 999 ends
// the fill with "Indeks palety kolorów przekroczył maksymalną wartość", and
// a record's colour slot outside 0 to 1000 or style slot outside 0 to 31 is
// taken as the dialog's slot (1000, 31).
//
// GUI thread only (the plug-ins are called from it). A filter object does
// not own its descriptor; the fills do not own the filter or the set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TFilledArea;
class TFilterDescr;

// The dialog's slots of a set made by a fill.
inline constexpr std::int32_t kFillDialogColourSlot = 1000;
inline constexpr std::int32_t kFillDialogStyleSlot = 31;
// The palette a fill filter is handed: room for 1001 entries, of which it
// may fill 983; an index above 999 is refused.
inline constexpr std::int32_t kFillPaletteSize = 1001;
inline constexpr std::int32_t kFillPaletteRoom = 983;
inline constexpr std::int32_t kFillPaletteMaxIndex = 999;
inline constexpr char kFillPaletteIndexText[] = "Indeks palety kolorów przekroczył maksymalną wartość";

// One palette entry a fill filter filled.
struct TFilterPaletteEntry {
  std::int64_t Index = 0;  // the colour slot, as the filter gave it
  std::uint32_t Colour = 0;
  std::optional<std::string> Description;  // UTF-8
};

// A fill filter as the fills call it.
class TFillFilterI {
 public:
  virtual ~TFillFilterI() = default;
  // Opens the filter with a zero-filled palette and the count 983: false
  // when it refused; else Entries holds the entries of the count it
  // answered (kept within 0 to 983).
  virtual bool OpenFill(std::vector<TFilterPaletteEntry>& Entries) = 0;
  // Asks the filter's description, kind and mask again; answers the mask
  // the record texts are to be built with.
  virtual std::uint32_t FilterInfo() = 0;
  // Colour and Style come in holding the defaults; false refuses the
  // record.
  virtual bool PassFill(std::string_view Text, std::int32_t& Colour, std::int32_t& Style) = 0;
  virtual void CloseFill() = 0;
  // The mask the last FilterInfo answered.
  std::uint32_t Mask = 0;
};

// A fill filter plug-in of the program's descriptors.
class TPluginFillFilter : public TFillFilterI {
 public:
  explicit TPluginFillFilter(TFilterDescr& Descr) : descr_(Descr) {}
  TFilterDescr& Descr() const { return descr_; }

  bool OpenFill(std::vector<TFilterPaletteEntry>& Entries) override;
  std::uint32_t FilterInfo() override;
  bool PassFill(std::string_view Text, std::int32_t& Colour, std::int32_t& Style) override;
  void CloseFill() override;

 private:
  TFilterDescr& descr_;
};

// The first step of a fill: with Filter, opens it and writes its palette
// into Set (each entry's colour into the slot of its index, with its
// description when it has one), then asks its mask (FilterInfo); then,
// with or without a filter, slot 1000 takes Colour and style slot 31 Style.
// False when the filter refused (no message) or an entry's index is above
// 999 (the message, caption "Błąd"); the caller closes the filter either
// way.
bool StartFill(TFilledArea& Set, TFillFilterI* Filter, std::uint32_t Colour, std::int32_t Style);

// The slots of one record: 1000 and 31, or with Filter what it answers for
// Text. A colour slot 0 to 15 takes its standard colour, a style slot 0 to
// 30 its own fill style; anything outside 0 to 1000 and 0 to 31 is the
// dialog's slot. False when the filter refused the record.
bool RecordSlots(TFilledArea& Set, TFillFilterI* Filter, std::string_view Text, std::uint16_t& ColourSlot,
                 std::uint16_t& StyleSlot);

// The filter of a fill, closed when the fill ends on whatever path (also
// after a refusal to open).
class TFillFilterScope {
 public:
  explicit TFillFilterScope(TFillFilterI* Filter) : filter_(Filter) {}
  ~TFillFilterScope() {
    if (filter_ != nullptr) filter_->CloseFill();
  }
  TFillFilterScope(const TFillFilterScope&) = delete;
  TFillFilterScope& operator=(const TFillFilterScope&) = delete;

 private:
  TFillFilterI* filter_;
};
