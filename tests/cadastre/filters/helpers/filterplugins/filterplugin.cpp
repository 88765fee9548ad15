// The test filter plug-ins of the filter tests: one source built as one
// shared object per variant (FILTERPLUGIN_<variant> defined).
//
// - recfilter: a record filter of parcels and points (kind 3); refuses a
//   record whose text holds the text set by FilterTestRefuse;
// - fillfilter: a fill filter of parcels and layer elements (kind 0x500);
//   its OpenFillFilter fills the entries and answers the count set by
//   FilterTestLegend;
// - noinfo: the record entries without GetFilterInfo;
// - nofill: GetFilterInfo and the record entries, declaring a fill kind too
//   (kind 0x401) without the fill entries;
// - objfilter: a record filter of topographic objects (kind 4) for the
//   objects marking, refusing as recfilter does.
//
// FilterTestReset returns to the state at loading. Every filter answers the
// mask FilterTestSetMask gave (0 at first) and, once opened, the mask
// FilterTestSetOpenMask gave; its open refuses while FilterTestSetOpen(0)
// holds. FilterTestFillAnswer sets the colour index and style the fill
// filter answers (7 and 2 until then). FilterTestLastText answers the last
// text it was passed, FilterTestTexts every text passed since the reset
// (each followed by a line feed), FilterTestCalls the calls so far as
// letters (I info, O open, P pass, C close, F fill open, Q fill pass, E fill
// close).
//
// A program run on a real screen cannot call those: there the state at
// loading comes from the environment, FILTERPLUGIN_<variant>_MASK (a
// number, also the mask once opened) and FILTERPLUGIN_<variant>_REFUSE (the
// text refused), e.g. FILTERPLUGIN_recfilter_REFUSE. Unset, they leave the
// state above.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cadastre/filters/filterplugin.h"

namespace {

#if defined(FILTERPLUGIN_recfilter)
#define FILTERPLUGIN_VARIANT "recfilter"
const char kDescription[] = "Filtr dzia\xB3\x65k testowy";  // "Filtr działek testowy"
const std::uint32_t kKind = 0x3;
#define HAS_INFO 1
#define HAS_RECORD 1
#elif defined(FILTERPLUGIN_fillfilter)
#define FILTERPLUGIN_VARIANT "fillfilter"
const char kDescription[] = "Wype\xB3nienie testowe";  // "Wypełnienie testowe"
const std::uint32_t kKind = 0x500;
#define HAS_INFO 1
#define HAS_FILL 1
#elif defined(FILTERPLUGIN_noinfo)
#define FILTERPLUGIN_VARIANT "noinfo"
#define HAS_RECORD 1
#elif defined(FILTERPLUGIN_nofill)
#define FILTERPLUGIN_VARIANT "nofill"
const char kDescription[] = "Bez wype\xB3nienia";
const std::uint32_t kKind = 0x401;
#define HAS_INFO 1
#define HAS_RECORD 1
#elif defined(FILTERPLUGIN_objfilter)
#define FILTERPLUGIN_VARIANT "objfilter"
const char kDescription[] = "Filtr obiekt\xF3w testowy";  // "Filtr obiektów testowy"
const std::uint32_t kKind = 0x4;
#define HAS_INFO 1
#define HAS_RECORD 1
#else
#error "no FILTERPLUGIN_<variant> defined"
#endif

std::uint32_t gMask = 0;
std::uint32_t gOpenMask = 0;
bool gOpened = false;
std::int32_t gOpenAnswer = 1;
std::string gRefuse;
std::string gLastText;
std::string gTexts;
std::string gCalls;
std::int32_t gFilled = 0;
std::int32_t gAnswerCount = 0;
std::uint32_t gFirstIndex = 0;
std::int32_t gFillColour = 7;
std::int32_t gFillStyle = 2;

// Every text kept for FilterTestTexts, up to a megabyte (a long load through
// the plug-in, as in the benchmarks, would only grow it).
[[maybe_unused]] void KeepText() {
  if (gTexts.size() < (1u << 20)) gTexts += gLastText + '\n';
}

// The environment's value of FILTERPLUGIN_<variant>_<Name>, or null.
const char* VariantSetting(const char* Name) {
  const std::string key = std::string("FILTERPLUGIN_" FILTERPLUGIN_VARIANT "_") + Name;
  return std::getenv(key.c_str());
}

// The masks and the refused text as the environment sets them.
void LoadState() {
  if (const char* mask = VariantSetting("MASK"))
    gMask = gOpenMask = static_cast<std::uint32_t>(std::strtoul(mask, nullptr, 0));
  if (const char* refuse = VariantSetting("REFUSE")) gRefuse = refuse;
}

// At loading, after the state above is made.
[[maybe_unused]] const bool gStateLoaded = (LoadState(), true);

}  // namespace

extern "C" {

// Back to the state at loading.
__attribute__((visibility("default"))) void FilterTestReset() {
  gMask = gOpenMask = 0;
  gOpened = false;
  gOpenAnswer = 1;
  gRefuse.clear();
  gLastText.clear();
  gTexts.clear();
  gCalls.clear();
  gFilled = gAnswerCount = 0;
  gFirstIndex = 0;
  gFillColour = 7;
  gFillStyle = 2;
  LoadState();
}

__attribute__((visibility("default"))) void FilterTestSetMask(std::uint32_t Mask) { gMask = Mask; }
__attribute__((visibility("default"))) void FilterTestSetOpenMask(std::uint32_t Mask) { gOpenMask = Mask; }
__attribute__((visibility("default"))) void FilterTestSetOpen(std::int32_t Answer) { gOpenAnswer = Answer; }
__attribute__((visibility("default"))) void FilterTestRefuse(const char* Text) { gRefuse = Text; }
__attribute__((visibility("default"))) const char* FilterTestLastText() { return gLastText.c_str(); }
__attribute__((visibility("default"))) const char* FilterTestTexts() { return gTexts.c_str(); }
__attribute__((visibility("default"))) const char* FilterTestCalls() { return gCalls.c_str(); }
// Filled entries, the count answered, the palette index of the first entry.
__attribute__((visibility("default"))) void FilterTestLegend(std::int32_t Filled, std::int32_t Count,
                                                             std::uint32_t FirstIndex) {
  gFilled = Filled;
  gAnswerCount = Count;
  gFirstIndex = FirstIndex;
}

// The colour index and style PassFillFilter answers.
__attribute__((visibility("default"))) void FilterTestFillAnswer(std::int32_t Colour, std::int32_t Style) {
  gFillColour = Colour;
  gFillStyle = Style;
}

#if defined(HAS_INFO)
__attribute__((visibility("default"))) void GetFilterInfo(char* Description, std::uint32_t* Kind,
                                                          std::uint32_t* FieldMask) {
  gCalls += 'I';
  std::strcpy(Description, kDescription);
  *Kind = kKind;
  *FieldMask = gOpened ? gOpenMask : gMask;
}
#endif

#if defined(HAS_RECORD)
__attribute__((visibility("default"))) std::int32_t OpenFilter(void) {
  gCalls += 'O';
  gOpened = gOpenAnswer != 0;
  return gOpenAnswer;
}
__attribute__((visibility("default"))) std::int32_t PassFilter(const char* Text) {
  gCalls += 'P';
  gLastText = Text;
  KeepText();
  return gRefuse.empty() || gLastText.find(gRefuse) == std::string::npos ? 1 : 0;
}
__attribute__((visibility("default"))) void CloseFilter(void) {
  gCalls += 'C';
  gOpened = false;
}
#endif

#if defined(HAS_FILL)
__attribute__((visibility("default"))) std::int32_t OpenFillFilter(TolvikaFilterLegendEntry* Legend,
                                                                   std::int32_t* Count) {
  gCalls += 'F';
  if (gOpenAnswer == 0) return 0;
  gOpened = true;
  for (std::int32_t i = 0; i < gFilled && i < TOLVIKA_FILTER_LEGEND_SIZE; ++i) {
    Legend[i].PaletteIndex = i == 0 ? gFirstIndex : static_cast<std::uint32_t>(i);
    Legend[i].Colour = 0x100u + static_cast<std::uint32_t>(i);
    Legend[i].Description = "opis";
  }
  *Count = gAnswerCount;
  return 1;
}
// Lets through a text holding "[Num]", with colour index 7 and style 2 (or
// those FilterTestFillAnswer set).
__attribute__((visibility("default"))) std::int32_t PassFillFilter(const char* Text, std::int32_t* ColourIndex,
                                                                   std::int32_t* Style) {
  gCalls += 'Q';
  gLastText = Text;
  KeepText();
  if (std::strstr(Text, "[LEl]") == nullptr && std::strstr(Text, "[Num]") == nullptr) return 0;
  *ColourIndex = gFillColour;
  *Style = gFillStyle;
  return 1;
}
__attribute__((visibility("default"))) void CloseFillFilter(void) {
  gCalls += 'E';
  gOpened = false;
}
#endif
}
