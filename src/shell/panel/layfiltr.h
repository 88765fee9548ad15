// The layer element filter of the application shell: the window
// "Zaznaczanie elementów na warstwach" (TLayerMarkWnd), in which the user
// picks a filter plug-in or none, the marking colour and whether the
// elements also get a marker, and TLayerFiltr, the decision side of the
// layer model's filter (layers/tree/layerfilter.h): it opens the chosen
// plug-in's fill filter with the colour table, answers for each element
// whether it passes and with which colour, and closes the plug-in.
//
// Filter plug-ins are reached through TFillFilterDescr; the main form's list
// of them is FillFilterPlugins() (filled by the plug-in loader; tests put
// their own descriptors in it).
//
// TLayerMarkToBlock and TLayerFiltrBlock serve the block commands: a window
// that only chooses the filter, and a filter whose making shows it and
// aborts silently when it is cancelled.
//
// GUI thread only. A filter does not own the descriptors; whoever makes a
// filter or a window owns it; the window owns its controls.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "layers/tree/layerfilter.h"
#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
class TButton;
class TCheckBox;
class TColorDialog;
class TComboBox;
class TLabel;
class TPanel;
}  // namespace platform

// One entry of a plug-in's colour table: three 32-bit words.
struct TFilterClass {
  std::int32_t Key = 0;
  std::uint32_t Colour = 0;
  std::uint32_t Extra = 0;  // not used here
};

// The colour table: room for 1001 entries, of which a plug-in may fill 983.
inline constexpr int kFilterTableSize = 1001;
inline constexpr int kFilterTableRoom = 983;
using TFilterTable = std::array<TFilterClass, kFilterTableSize>;

// A filter plug-in as the layer filter uses it. Its answers are input from
// outside code and are checked as such.
class TFillFilterDescr {
 public:
  // The plug-in offers a fill filter.
  static constexpr std::uint32_t kFillFilterKind = 0x400;

  virtual ~TFillFilterDescr() = default;
  virtual std::string Description() const = 0;
  virtual std::uint32_t KindWord() const = 0;
  // Fills up to Count entries of Table (Count comes in as the room) and
  // answers in Count how many it filled, 0 to the room: a descriptor keeps
  // its plug-in's answer within it for every caller. False refuses.
  virtual bool OpenFillFilter(TFilterTable& Table, std::int32_t& Count) = 0;
  // The attributes the filter needs (the field mask of layerfilter.h), with
  // bit 30 for line layers and bit 31 for text layers.
  virtual std::uint32_t GetFilterInfo() = 0;
  // The element's record as the tagged text the plug-in reads.
  virtual std::string ElementRecordText(const TLayerFilterRecord& Record) = 0;
  // Whether the element passes, and its class key.
  virtual bool PassFillFilter(const std::string& RecordText, std::int32_t& ClassKey) = 0;
  virtual void CloseFillFilter() = 0;
};

// The main form's filter plug-ins, in load order.
std::vector<TFillFilterDescr*>& FillFilterPlugins();

// The right a user needs to use filter plug-ins.
inline constexpr std::uint32_t kRightFilterPlugins = 4;

class TLayerMarkWnd : public platform::TForm {
 public:
  // Plugins: offered when MayUsePlugins, those with a fill filter only.
  TLayerMarkWnd(bool MayUsePlugins, const std::vector<TFillFilterDescr*>& Plugins);
  // Remembers the colour and the list index for the next window.
  ~TLayerMarkWnd() override;

  // The plug-in of the selected item, nullptr for "Bez filtru".
  TFillFilterDescr* SelectedPlugin() const;
  std::uint32_t MarkColour() const;

  // Back to the values of program start (red, "Bez filtru").
  static void ResetRemembered();

  platform::TLabel* Label1 = nullptr;
  platform::TComboBox* Filters = nullptr;
  platform::TPanel* ColorPanel = nullptr;
  platform::TButton* ChangeColor = nullptr;
  platform::TCheckBox* Mark = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;
  platform::TBitBtn* BitBtn2 = nullptr;
  platform::TColorDialog* ColorDialog = nullptr;

 private:
  std::vector<TFillFilterDescr*> listed_;  // item i + 1
};

class TLayerFiltr : public TLayerFiltrI {
 public:
  TLayerFiltr(bool MayUsePlugins, std::vector<TFillFilterDescr*> Plugins);
  // Apply.
  ~TLayerFiltr() override;

  // Makes the filter window; a descendant may make a descendant of it.
  virtual std::unique_ptr<TLayerMarkWnd> CreateDialog();

  bool Edit(std::uint32_t& FieldMask, int& Kind) override;
  bool Match(const TLayerFilterRecord& Record, std::uint32_t& Colour) override;
  // Closes the plug-in opened by Edit (once).
  void Apply() override;
  using TLayerFiltrI::Apply;
  bool MarkOption() const override { return mark_; }

  TFillFilterDescr* Filter() const { return filter_; }
  std::uint32_t Colour() const { return colour_; }
  // Entries the plug-in filled, at most kFilterTableRoom.
  int Count() const { return count_; }

 protected:
  bool MayUsePlugins() const { return mayUsePlugins_; }
  const std::vector<TFillFilterDescr*>& Plugins() const { return plugins_; }

 private:
  bool mayUsePlugins_;
  std::vector<TFillFilterDescr*> plugins_;
  TFillFilterDescr* filter_ = nullptr;
  bool opened_ = false;
  TFilterTable table_{};
  int count_ = 0;
  std::uint32_t colour_ = 0;
  bool mark_ = false;
};

// The filter window of the block commands: only the choice of the filter
// ("Bez filtru" or a plug-in), under the caption "Filtr". The colour and the
// marking option are hidden; the choice is remembered with the marking
// window's, and its colour is left as that window left it.
class TLayerMarkToBlock : public TLayerMarkWnd {
 public:
  TLayerMarkToBlock(bool MayUsePlugins, const std::vector<TFillFilterDescr*>& Plugins);
};

// The layer filter with which elements are selected into a block or taken
// out of it: TLayerFiltr with the block's filter window.
class TLayerFiltrBlock : public TLayerFiltr {
 public:
  // Makes the filter and shows its window (Start); a cancelled window, or a
  // plug-in that refuses to open, raises EAbort, which ends the calling
  // command without a message.
  static std::unique_ptr<TLayerFiltrBlock> Create(bool MayUsePlugins, std::vector<TFillFilterDescr*> Plugins);

  std::unique_ptr<TLayerMarkWnd> CreateDialog() override;

 protected:
  TLayerFiltrBlock(bool MayUsePlugins, std::vector<TFillFilterDescr*> Plugins);
};

// Makes TLayerFiltrBlock the block filter of the view's commands
// (view/blocks/blockfilter.h), with the logged-on user's right to the filter
// plug-ins and the program's plug-ins (program start).
void InstallLayerFiltrBlock();
