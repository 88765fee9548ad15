// The answers of outside hatching interfaces (fills/sources/fillanswer.h)
// read into sets over a fake environment: a parcels base whose every number
// is loaded and found (a ring of as many points as the number's length), an
// other base that opens or fails by the choice byte, a filter choice that
// chooses, cancels or takes none, objects that are found. The reading ends
// without a crash; a set made has a polygon, and every polygon's colour and
// style slots lie within the set and are in use.
//
// Input: a choice byte (bits 0-1: the answer kind forced into line 1, 0 for
// the file's own; bits 2-3: the filter choice; bit 4: the other base fails;
// bit 5: only loaded parcels), then the answer file.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fills/layers/filledarea.h"
#include "fills/sources/fillanswer.h"
#include "fuzz_common.h"

namespace {

class TFilter : public TAnswerFilterI {};

class TLots : public TAnswerLotsI {
 public:
  bool AnyLoaded() override { return true; }
  bool IsLoaded(const std::string& Number) override { return !Number.empty(); }
  bool ReadLot(const std::string& Number, TAnswerFilterI*, std::vector<TFillPoint>& Ring,
               TPolygonExtent& Extent) override {
    for (std::size_t i = 0; i < Number.size(); ++i) Ring.push_back({static_cast<double>(i), 1.0});
    Extent = {0, static_cast<double>(Number.size()), 1, 1};
    return true;
  }
};

class TEnv : public TAnswerEnvI {
 public:
  explicit TEnv(std::uint8_t Choice) : choice_(Choice) {}
  void Say(const std::string&, const std::string&, bool) override {}
  TAnswerLotsI* ChosenBase() override { return &lots_; }
  bool OnlyLoadedLots() override { return (choice_ & 0x20) != 0; }
  std::unique_ptr<TAnswerLotsI> OpenBase(const std::string&, std::int32_t& Error) override {
    if ((choice_ & 0x10) != 0) {
      Error = 1003;
      return nullptr;
    }
    return std::make_unique<TLots>();
  }
  bool ChooseFilter(bool, const std::string&, std::unique_ptr<TAnswerFilterI>& Filter) override {
    const int c = (choice_ >> 2) & 3;
    if (c == 0) return false;
    if (c == 2) Filter = std::make_unique<TFilter>();
    return true;
  }
  TObjectInterface ObjectInterface(const std::string&) override { return TObjectInterface::Ready; }
  bool FilterObjectAnswers() override { return false; }
  void FillObject(const std::string&, const std::string&, TAnswerFilterI*, std::int32_t Colour, std::int32_t Style,
                  TFilledArea& Set) override {
    fuzz::Check(Colour >= 0 && Colour < kFillColourSlots && Style >= 0, "an object given a slot outside the set");
    Set.SetColor(Colour, 0x123456);
    Set.SetStyleSlot(Style, Style);
    Set.AddPolygon(static_cast<std::uint16_t>(Colour), static_cast<std::uint16_t>(Style > 31 ? 0 : Style),
                   {0, 1, 0, 1}, {{0, 0}, {1, 1}});
  }

 private:
  std::uint8_t choice_;
  TLots lots_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t choice = data[0];
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((choice & 3) != 0) bytes = "0 " + std::to_string(choice & 3) + "\n" + bytes;
  TEnv env(choice);
  TAnswerReader reader(bytes, env);
  const std::unique_ptr<TFilledArea> set = reader.Read("fuzz", (choice & 0x40) != 0);
  if (set == nullptr) return 0;
  fuzz::Check(!set->Polygons.empty(), "a set made without a polygon");
  for (const auto& p : set->Polygons) {
    fuzz::Check(p->ColourSlot < kFillColourSlots && p->StyleSlot < kFillStyleSlots, "a polygon's slot outside the set");
    fuzz::Check(p->ColourSlot >= 16 || set->ColourSlots[p->ColourSlot].Colour >= 0,
                "a standard colour slot left unused");
    fuzz::Check(set->StyleSlots[p->StyleSlot] >= 0, "a polygon's style slot unused");
  }
  return 0;
}
