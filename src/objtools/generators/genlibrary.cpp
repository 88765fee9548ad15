/*
 * Builds the sorted table of generators that the rest of the program finds by upper-cased name. A
 * load reads the element table and headers of the definition file, turns each acceptable header
 * into a generator, collects the problems into one message and then adds the computed built-ins.
 * The program-wide library sits in a holder and is built on first use. A change of the library
 * settings moves it aside as retired, and the next GeneratorManager call loads a new one, which
 * takes over the retired one.
 */
#include "objtools/generators/genlibrary.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "drawing/canvascfg.h"
#include "foundation/containers/sortedsearch.h"
#include "foundation/errors.h"
#include "foundation/settings/settings.h"
#include "foundation/storage/bytes.h"
#include "foundation/storage/real48.h"
#include "objects/libraries/libcfg.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_strings.h"
#include "view/core/viewwalkers.h"

namespace {

constexpr char kMissingFileMessage[] = "Brak pliku z generatorami:";
constexpr char kBadFileMessage[] = "Błędny plik definicji generatorów:";
constexpr char kBadRangeMessage[] = "Błędny zakres elementów definicji generatora ";
constexpr char kBadValuesMessage[] = "Błędne współrzędne definicji generatora ";
constexpr char kZeroLengthMessage[] = "Zerowa długość bazy definicji generatora ";
constexpr char kZeroWidthMessage[] = "Zerowa szerokość definicji generatora ";
constexpr char kTooManyElementsMessage[] = "Zbyt wiele elementów definicji generatorów, pominięto generator ";
// At most this many problems are listed in the message of one load.
constexpr std::size_t kMaxListedProblems = 10;
// The scale the lookup uses when the display settings are not there.
constexpr std::int32_t kDefaultScale = 1000;

// Set when the program-wide library is freed at exit, when the settings group
// may already be gone: the libraries then leave it alone.
bool g_exiting = false;

// The destructor body runs before the members are destroyed, so g_exiting is already set when the
// libraries held here are freed and Unsubscribe leaves the settings alone.
struct TGeneratorManagerHolder {
  ~TGeneratorManagerHolder() { g_exiting = true; }
  std::unique_ptr<TGeneratorManager> Current;
  std::unique_ptr<TSymbolManagerImp> Retired;
};

TGeneratorManagerHolder& Holder() {
  static TGeneratorManagerHolder holder;
  return holder;
}

// Binary search, so Entries must be in CompareOrdinal order and Key already upper-cased. When
// nothing matches, Index is the place where Key has to be inserted; AddGenerator relies on that.
template <class TEntries>
bool FindEntry(const TEntries& Entries, const std::string& Key, std::int32_t& Index) {
  const auto compareAt = [&](std::int32_t I) {
    return platform::CompareOrdinal(Entries[static_cast<std::size_t>(I)].Name, Key);
  };
  return SearchSorted(static_cast<std::int32_t>(Entries.size()), compareAt, Index);
}

// One header as stored.
struct TGeneratorHeader {
  std::string Name;  // UTF-8, upper-cased
  std::int32_t First = 0;
  std::int16_t Count = 0;
  std::uint8_t Type = 0;
  TRealPoint P1, P2, P3;
};

TGeneratorHeader ReadGeneratorHeader(const std::uint8_t* Bytes) {
  TGeneratorHeader h;
  // The first byte of the name field is its length. It is clipped to kSymHdrNameMax so that a
  // damaged header cannot make the name run past its field.
  const std::size_t length = std::min<std::size_t>(Bytes[kGenHdrName], kSymHdrNameMax);
  h.Name = platform::UpperCase(platform::Cp1250ToUtf8(
      std::string_view(reinterpret_cast<const char*>(Bytes + kGenHdrName + 1), length)));
  h.First = GetI32(Bytes + kGenHdrFirst);
  h.Count = GetI16(Bytes + kGenHdrCount);
  h.Type = Bytes[kGenHdrType];
  // A point is two 6-byte Real48 values, X first and then Y.
  const auto point = [&](std::size_t At) {
    return TRealPoint{Real48ToDouble(Bytes + At), Real48ToDouble(Bytes + At + 6)};
  };
  h.P1 = point(kGenHdrP1);
  h.P2 = point(kGenHdrP2);
  h.P3 = point(kGenHdrP3);
  return h;
}

// A base length or width too small to divide by: no real definition comes
// near it, and its scale would throw the drawing far off the map.
bool ZeroExtent(double V) { return !(std::fabs(V) >= 1e-9); }

// The generator of a header over the element table, or an empty pointer
// and Problem set when it is refused. Type 0 and types above 5 give neither.
std::unique_ptr<TGeneratorImp> MakeGenerator(const TGeneratorHeader& H, std::span<const TElementRecord> Elements,
                                             std::string& Problem) {
  if (H.Type < kGenTypeStretched || H.Type > kGenType2PNS) return nullptr;
  // First counts from 1 in the file. The sum below is made in 64 bits so that a huge First cannot
  // overflow: First 5 with Count 3 means the indexes 4 to 6 and needs a table of at least 7
  // elements.
  const std::int64_t first = static_cast<std::int64_t>(H.First) - 1;
  if (H.Count < 0 || first < 0 || first + H.Count > static_cast<std::int64_t>(Elements.size())) {
    Problem = kBadRangeMessage + H.Name;
    return nullptr;
  }
  const auto records = Elements.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(H.Count));
  for (const TElementRecord& rec : records) {
    if (rec.Type != kElemLine && rec.Type != kElemArc && rec.Type != kElemCircle) {
      Problem = kInvalidElementType;
      return nullptr;
    }
  }
  // P3 is checked for every type, also for those that make no use of it.
  bool inRange = std::all_of(records.begin(), records.end(), ElementRecordInRange);
  for (const TRealPoint& p : {H.P1, H.P2, H.P3})
    inRange = inRange && DefinitionValueInRange(p.X) && DefinitionValueInRange(p.Y);
  if (!inRange) {
    Problem = kBadValuesMessage + H.Name;
    return nullptr;
  }
  const double length = H.P2.Y - H.P1.Y;
  const double width = H.P3.X - H.P1.X;
  // These three types divide by the base length; the other two accept a base of zero length. With
  // P1.Y = 2 and P2.Y = 12 the length is 10 and Scale becomes 0.1.
  const bool scaled = H.Type == kGenTypeStretched || H.Type == kGenType2P || H.Type == kGenType3P;
  if (scaled && ZeroExtent(length)) {
    Problem = kZeroLengthMessage + H.Name;
    return nullptr;
  }
  if (H.Type == kGenType3P && ZeroExtent(width)) {
    Problem = kZeroWidthMessage + H.Name;
    return nullptr;
  }
  std::unique_ptr<TGeneratorImp> g;
  switch (H.Type) {
    case kGenTypeStretched:
      g = std::make_unique<TGenerator>(H.Name, 1.0 / length);
      break;
    case kGenType2P:
      g = std::make_unique<TGenerator2P>(H.Name, 1.0 / length);
      break;
    case kGenType3P:
      g = std::make_unique<TGenerator3P>(H.Name, 1.0 / length, 1.0 / width);
      break;
    case kGenType1P:
      g = std::make_unique<TGenerator1P>(H.Name);
      break;
    default:
      g = std::make_unique<TGenerator2PNS>(H.Name);
      break;
  }
  // Takes the whole table with the zero-based start, not the checked subspan.
  g->AddElementRecords(Elements, static_cast<std::int32_t>(first), H.P1, H.Count);
  return g;
}

// The problems of one load as one message.
std::string JoinProblems(const std::vector<std::string>& Problems) {
  // Twelve problems give ten lines and then "(i jeszcze 2)".
  std::string text;
  for (std::size_t i = 0; i < Problems.size() && i < kMaxListedProblems; ++i) {
    if (!text.empty()) text += "\n";
    text += Problems[i];
  }
  if (Problems.size() > kMaxListedProblems)
    text += "\n(i jeszcze " + std::to_string(Problems.size() - kMaxListedProblems) + ")";
  return text;
}

// Active stays 0, as no tool takes part in a lookup by name. Without display settings the scale is
// 1000, for which the stairs' default spacing is 1000 * 0.7 * 0.001 = 0.7.
GeneratorContext LookupContext() {
  GeneratorContext ctx;
  ctx.Scale = kDefaultScale;
  if (const auto* cfg = GlobalnaKonfiguracja().FindGroup<TCanvasCfg>()) ctx.Scale = cfg->Skala;
  return ctx;
}

}  // namespace

// Keeps the retired library alive as long as this one, so generator pointers obtained from it stay
// valid after a reload.
TGeneratorManager::TGeneratorManager(std::unique_ptr<TSymbolManagerImp> Previous) {
  this->Previous = std::move(Previous);
  Load(GeneratorFileName());
  SymbolLineManagerCfg().AddChangeHandler(TConfNotify(this, &TGeneratorManager::SettingsChanged));
  subscribed_ = true;
}

TGeneratorManager::~TGeneratorManager() {
  Unsubscribe();
  Generators.clear();
}

std::unique_ptr<TGeneratorManager> TGeneratorManager::CreateFromFile(const std::string& FileName) {
  std::unique_ptr<TGeneratorManager> manager(new TGeneratorManager());
  manager->Load(FileName);
  return manager;
}

// Does nothing on a second call, so a library that was retired and unsubscribed can still be
// destroyed normally.
void TGeneratorManager::Unsubscribe() {
  if (!subscribed_ || g_exiting) return;
  subscribed_ = false;
  SymbolLineManagerCfg().RemoveChangeHandler(TConfNotify(this, &TGeneratorManager::SettingsChanged));
}

void TGeneratorManager::SettingsChanged(TParametryConf*) {
  TGeneratorManagerHolder& holder = Holder();
  // The library is moved, not freed, because this handler is running on it. Retired is empty at
  // this point: GeneratorManager passed its content to the current library when it built it.
  if (holder.Current.get() == this) holder.Retired = std::move(holder.Current);
  Unsubscribe();
}

// The file goes first: AddGenerator refuses a name already present, so a drawing named like a
// built-in replaces it.
void TGeneratorManager::Load(const std::string& FileName) {
  LoadFile(FileName);
  AddBuiltIns();
}

void TGeneratorManager::LoadFile(const std::string& FileName) {
  TDefinitionFile file;
  // A missing or bad file is shown to the user and ends just this step; Load still adds the
  // built-ins.
  try {
    const std::string bad = kBadFileMessage + FileName;
    file = ReadDefinitionFile(FileName, kGeneratorFileMagic, kGeneratorHeaderSize, kMissingFileMessage,
                              bad.c_str());
  } catch (const EWindowsIOError& error) {
    ShowLibraryError(error);
    return;
  } catch (const ETvError& error) {
    ShowLibraryError(error);
    return;
  }
  std::vector<TElementRecord> elements;
  elements.reserve(static_cast<std::size_t>(file.ElementCount));
  for (std::int64_t i = 0; i < file.ElementCount; ++i) elements.push_back(ReadElementRecord(file.Element(i)));

  std::vector<std::string> problems;
  std::int64_t made = 0;
  for (std::size_t i = 0; i < file.RecordCount; ++i) {
    const TGeneratorHeader header = ReadGeneratorHeader(file.Record(i));
    // Skipped here because MakeGenerator would return null without a problem text, which would put
    // an empty line in the message.
    if (header.Type < kGenTypeStretched || header.Type > kGenType2PNS) continue;
    // The first usable definition of a name wins. A refused one is not in the table, so a later
    // header of the same name still gets its chance.
    if (FindByName(header.Name) != nullptr) continue;
    // Headers may share ranges of the element table, so the file's size does not limit the total.
    // A negative Count is taken as 0 and left for MakeGenerator to report. The loop goes on after
    // a skip: with room for 100 elements, a generator of 150 is left out and a later one of 80
    // still fits.
    if (made + std::max<std::int64_t>(header.Count, 0) > kMaxGeneratorElements) {
      problems.push_back(kTooManyElementsMessage + header.Name);
      continue;
    }
    std::string problem;
    std::unique_ptr<TGeneratorImp> g = MakeGenerator(header, elements, problem);
    if (!g) {
      problems.push_back(std::move(problem));
      continue;
    }
    made += g->Count();
    AddGenerator(header.Name, std::move(g));
  }
  if (!problems.empty()) ShowLibraryError(ETvError(JoinProblems(problems)));
}

void TGeneratorManager::AddBuiltIns() {
  AddGenerator("SKARPA_P", std::make_unique<TSkarpaGenerator>());
  AddGenerator("SKARPA_U", std::make_unique<TSkarpaUmocniona>());
  AddGenerator("SKARPA_N", std::make_unique<TSkarpaNieumocniona>());
  AddGenerator("SCHODY", std::make_unique<TSchodyGenerator>());
  AddGenerator("TARAS1", std::make_unique<TTarasGenerator>());
  AddGenerator("TARAS2", std::make_unique<TTaras2Generator>());
}

// Inserting at the place the search found keeps the table sorted for FindEntry. On a duplicate
// name it returns false, and the generator passed in is destroyed.
bool TGeneratorManager::AddGenerator(std::string_view Name, std::unique_ptr<TGeneratorImp> Generator) {
  std::string key = platform::UpperCase(Name);
  std::int32_t at = 0;
  if (FindEntry(Generators, key, at)) return false;
  Generators.insert(Generators.begin() + at, TGeneratorEntry{std::move(key), std::move(Generator)});
  return true;
}

TGeneratorImp* TGeneratorManager::FindByName(std::string_view Name) const {
  std::int32_t at = 0;
  if (!FindEntry(Generators, platform::UpperCase(Name), at)) return nullptr;
  return Generators[static_cast<std::size_t>(at)].Generator.get();
}

// The strings carry plain pointers to the generators; the library keeps ownership.
void TGeneratorManager::FillStrings(platform::TStrings& Strings) const {
  Strings.Clear();
  for (const TGeneratorEntry& entry : Generators) Strings.Add(entry.Name, entry.Generator.get());
}

std::string GeneratorFileName() { return LibraryFilePath(SymbolLineManagerCfg().GeneratorFile); }

// A reference kept across a settings change still means the retired library; call again to get the
// current one.
TGeneratorManager& GeneratorManager() {
  TGeneratorManagerHolder& holder = Holder();
  if (!holder.Current) holder.Current = std::make_unique<TGeneratorManager>(std::move(holder.Retired));
  return *holder.Current;
}

// Frees the retired library too, so no generator pointer may be in use any more. A later
// GeneratorManager call loads the library anew.
void ReleaseGeneratorManager() {
  TGeneratorManagerHolder& holder = Holder();
  holder.Current.reset();
  holder.Retired.reset();
}

void RegisterGeneratorLookup() {
  SetGeneratorLookup([](const std::string& Name, bool HasSpacing, float Spacing) -> TGeneratorImp* {
    TGeneratorImp* g = GeneratorManager().FindByName(Name);
    // The spacing is set on the library's shared generator and stays there for whoever uses it
    // next. Generators without a spacing ignore the value.
    if (g != nullptr && HasSpacing && g->HasSpacing()) g->SetSpacing(LookupContext(), Spacing);
    return g;
  });
}
