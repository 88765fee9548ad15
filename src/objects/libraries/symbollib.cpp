/*
 * Reads symbol definition files, keeps their symbols in tables sorted by name, and lets symbols
 * draw, hit-test, clone and export themselves. Loading goes from the raw file image through the
 * header and element records to symbol objects, which are entered under their upper-cased names.
 * Plain symbols work in world units, while device symbols reroute drawing and hit tests through
 * millimetres on the output device. One holder keeps the program-wide library: a settings change
 * moves it aside, and the next request builds a new library that owns the old one, so pointers to
 * old symbols stay valid. Lookups may be handed to a catalogue's library, which is only pointed at
 * and must be forgotten before it is freed.
 */
#include "objects/libraries/symbollib.h"

#include <algorithm>
#include <utility>

#include "drawing/realcanvas.h"
#include "drawing/windowdim.h"
#include "foundation/containers/sortedsearch.h"
#include "foundation/errors.h"
#include "foundation/storage/bytes.h"
#include "foundation/storage/real48.h"
#include "objects/libraries/libcfg.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_strings.h"

namespace {

constexpr char kMissingSymbolFileMessage[] = "Brak pliku z symbolami:";
constexpr char kBadSymbolFileMessage[] = "Błędny plik definicji symboli";
constexpr char kBadRangeMessage[] = "Błędny zakres elementów definicji";
// Stays just under the largest finite double, so any real distance replaces it in std::min.
constexpr double kNoDistance = 1.7e308;
// Width given to an empty side of computed bounds.
constexpr double kMinBoundsSide = 0.01;

// A function-local static is built on first use, so the box can be set or read whatever the
// initialisation order of other files.
TLibraryErrorBox& ErrorBox() {
  static TLibraryErrorBox box;
  return box;
}

// The records [First, First + Count) of a table of Size records, or false
// when that range is empty or reaches outside the table.
bool RangeInside(std::int64_t First, std::int64_t Count, std::size_t Size) {
  // The 64-bit parameters keep the sum from overflowing for the 32-bit indexes and counts passed
  // in. With Size 5, First 3 and Count 2 pass (3 + 2 <= 5), while First 4 and Count 2 do not.
  return First >= 0 && Count > 0 && First + Count <= static_cast<std::int64_t>(Size);
}

// Set when the program-wide library is freed at exit, when the settings group
// may already be gone: the libraries then leave it alone.
bool g_symbolsExiting = false;

// The program-wide library and the one retired by the last settings change.
struct TSymbolManagerHolder {
  // A destructor's body runs before its members are destroyed, so the flag is already set when
  // Current and Retired free their libraries, and Unsubscribe then returns without touching the
  // settings.
  ~TSymbolManagerHolder() { g_symbolsExiting = true; }
  std::unique_ptr<TSymbolManager> Current;
  std::unique_ptr<TSymbolManagerImp> Retired;
};

TSymbolManagerHolder& SymbolHolder() {
  static TSymbolManagerHolder holder;
  return holder;
}

// A symbol file checked against its outer layout, and its element table.
struct TSymbolFileImage {
  TDefinitionFile File;
  std::vector<TElementRecord> Elements;
};

// Every element record is decoded once up front, because the headers refer to ranges of this one
// shared table. Errors of ReadDefinitionFile pass through to the caller.
TSymbolFileImage ReadSymbolFile(const std::string& FileName) {
  TSymbolFileImage image;
  image.File = ReadDefinitionFile(FileName, kSymbolFileMagic, kSymbolHeaderSize,
                                  kMissingSymbolFileMessage, kBadSymbolFileMessage);
  image.Elements.reserve(static_cast<std::size_t>(image.File.ElementCount));
  for (std::int64_t i = 0; i < image.File.ElementCount; ++i) {
    image.Elements.push_back(ReadElementRecord(image.File.Element(i)));
  }
  return image;
}

// Where Key is, or would go, in the sorted table of symbols; true when there.
template <class TEntries>
bool FindEntry(const TEntries& Symbols, const std::string& Key, std::int32_t& Index) {
  const auto compareAt = [&](std::int32_t I) {
    return platform::CompareOrdinal(Symbols[static_cast<std::size_t>(I)].Name, Key);
  };
  return SearchSorted(static_cast<std::int32_t>(Symbols.size()), compareAt, Index);
}

}  // namespace

// For symbols, Record(2) starts at byte 6 + 2 * 49 = 104.
const std::uint8_t* TDefinitionFile::Record(std::size_t I) const {
  return Bytes.data() + kDefinitionFileHeaderSize + I * RecordSize;
}

const std::uint8_t* TDefinitionFile::Element(std::int64_t I) const {
  return Bytes.data() + ElementOffset + static_cast<std::size_t>(I) * kElementRecordSize;
}

TDefinitionFile ReadDefinitionFile(const std::string& FileName, std::uint16_t Magic,
                                   std::size_t RecordSize, const char* MissingMessage,
                                   const char* BadMessage) {
  platform::File file;
  if (!file.Open(FileName, platform::FileAccess::Read, platform::FileShare::DenyNone)) {
    throw EWindowsIOError(MissingMessage + FileName);
  }
  const std::int64_t size = file.Size();
  if (size < 0) throw EWindowsIOError(MissingMessage + FileName);
  // The header must be known to be there before its three 16-bit fields are read below.
  if (size < static_cast<std::int64_t>(kDefinitionFileHeaderSize)) throw ETvError(BadMessage);
  TDefinitionFile image;
  image.RecordSize = RecordSize;
  image.Bytes.resize(static_cast<std::size_t>(size));
  // A short read is refused too, so everything after this line may trust the buffer to hold the
  // whole file.
  if (file.ReadAt(0, image.Bytes.data(), image.Bytes.size()) != size) {
    throw ETvError(BadMessage);
  }
  const std::uint8_t* head = image.Bytes.data();
  if (GetU16(head) != Magic) throw ETvError(BadMessage);
  image.RecordCount = GetU16(head + 2);
  image.ElementOffset = GetU16(head + 4);
  const std::size_t recordsEnd = kDefinitionFileHeaderSize + image.RecordCount * RecordSize;
  // E equal to the file size is accepted and gives an empty element table. Refusing anything
  // larger also keeps the unsigned subtraction below from wrapping.
  if (recordsEnd > image.Bytes.size() || image.ElementOffset > image.Bytes.size()) {
    throw ETvError(BadMessage);
  }
  const std::size_t tableBytes = image.Bytes.size() - image.ElementOffset;
  // The division drops a trailing remainder: 210 bytes with E = 104 leave 106 bytes, which make 3
  // records of 32 and 10 ignored bytes.
  image.ElementCount = static_cast<std::int64_t>(tableBytes / kElementRecordSize);
  return image;
}

void SetLibraryErrorBox(TLibraryErrorBox Box) { ErrorBox() = std::move(Box); }

void ShowLibraryError(const std::exception& Error) {
  if (ErrorBox()) {
    ErrorBox()(Error.what());
    return;
  }
  platform::Application().ShowException(Error);
}

// TSymbolImp

TSymbolImp::~TSymbolImp() = default;

// Null is the answer for types that are not drawable, such as the bounds records;
// AddElementFromRecord takes it as "skip this record".
std::unique_ptr<TEGraphObj> TSymbolImp::CreateElementFromRecord(const TElementRecord& Rec) const {
  switch (Rec.Type) {
    case kElemLine:
      return std::make_unique<TLLinia>(Rec);
    case kElemArc:
      return std::make_unique<TSLuk>(Rec);
    case kElemCircle:
      return std::make_unique<TSOkrag>(Rec);
    default:
      return nullptr;
  }
}

std::unique_ptr<TSymbolImp> TSymbolImp::Clone() const {
  auto copy = std::make_unique<TSymbolImp>();
  copy->CloneElementsFrom(*this);
  return copy;
}

void TSymbolImp::Hook() {}

void TSymbolImp::DrawTransformed(TRealCanvas& Canvas, const TAffineMatrix& M) const {
  for (std::int32_t i = 0; i < Count(); ++i) Element(i)->DrawTransformed(Canvas, M);
}

void TSymbolImp::DrawMoved(TRealCanvas& Canvas, const TRealPoint& D) const {
  for (std::int32_t i = 0; i < Count(); ++i) Element(i)->DrawMoved(Canvas, D);
}

// D is overwritten even when nothing is hit, so callers must look at the result before using it.
// Each element gets its own d, so a value left by an element that was not hit cannot lower the
// minimum.
bool TSymbolImp::HitDistance(const TRealPoint& P, const TRealPoint& Tol,
                             const TDrawParamsImp* Params, double& D) const {
  D = kNoDistance;
  bool hit = false;
  for (std::int32_t i = 0; i < Count(); ++i) {
    double d = kNoDistance;
    if (Element(i)->HitDistance(P, Tol, Params, d)) {
      hit = true;
      D = std::min(D, d);
    }
  }
  return hit;
}

bool TSymbolImp::AddElementFromRecord(const TElementRecord& Rec) {
  std::unique_ptr<TEGraphObj> element = CreateElementFromRecord(Rec);
  if (!element) return false;
  Add(std::move(element));
  return true;
}

void TSymbolImp::AddElementRecords(std::span<const TElementRecord> Recs, std::int32_t First,
                                   const TRealPoint& Origin, std::int32_t Count) {
  // An empty request succeeds whatever First is; a negative Count goes on to the range check and
  // is refused there.
  if (Count == 0) return;
  if (!RangeInside(First, Count, Recs.size())) throw ETvError(kBadRangeMessage);
  for (std::int32_t i = First; i < First + Count; ++i) {
    // The record is copied because the table is shared and must keep its own coordinates. Only the
    // two points move: with Origin (10, 5), a point (12, 5) becomes (2, 0), while the radius stays
    // as it is.
    TElementRecord rec = Recs[static_cast<std::size_t>(i)];
    rec.X1 -= Origin.X;
    rec.X2 -= Origin.X;
    rec.Y1 -= Origin.Y;
    rec.Y2 -= Origin.Y;
    AddElementFromRecord(rec);
  }
}

void TSymbolImp::CloneElementsFrom(const TSymbolImp& Source) {
  for (std::int32_t i = 0; i < Source.Count(); ++i) Add(Source.Element(i)->Clone());
}

void TransformGraphObjList(TObjList& List, const TAffineMatrix& M) {
  for (std::int32_t i = 0; i < List.Count(); ++i) List.ItemAs<TEGraphObj>(i)->Transform(M);
}

// TSymbol

TSymbolHeader ReadSymbolHeader(const std::uint8_t* Bytes) {
  TSymbolHeader header;
  // The length byte comes from the file, so it is capped to the space the name has: a stored 200
  // reads 12 characters and does not run into the sizes.
  const std::size_t length = std::min<std::size_t>(Bytes[kSymHdrName], kSymHdrNameMax);
  header.Name = platform::Cp1250ToUtf8(
      std::string_view(reinterpret_cast<const char*>(Bytes + kSymHdrName + 1), length));
  for (std::size_t i = 0; i < header.Sizes.size(); ++i) {
    header.Sizes[i] = Real48ToDouble(Bytes + kSymHdrSizes + 6 * i);
  }
  header.Extent = Real48ToDouble(Bytes + kSymHdrExtent);
  header.First = GetI32(Bytes + kSymHdrFirst);
  // The count is signed in the file: 0xFFFF becomes -1, which the TSymbol constructor refuses as
  // an empty range.
  header.Count = static_cast<std::int16_t>(GetU16(Bytes + kSymHdrCount));
  return header;
}

TSymbol::TSymbol(const TSymbolHeader& Header, std::span<const TElementRecord> Elements)
    : Sizes(Header.Sizes), Extent(Header.Extent) {
  // Turns the 1-based index into a 0-based one, so First 3 with Count 2 covers entries 2 and 3.
  // Widening before the subtraction avoids overflow at the lowest 32-bit value, and a stored 0
  // becomes -1, which is refused.
  const std::int64_t first = static_cast<std::int64_t>(Header.First) - 1;
  if (!RangeInside(first, Header.Count, Elements.size())) throw ETvError(kBadSymbolFileMessage);
  // Sizes and elements far out of range would make drawing step through
  // endless work or overflow device coordinates.
  if (!DefinitionValueInRange(Extent)) throw ETvError(kBadSymbolFileMessage);
  for (double size : Sizes)
    if (!DefinitionValueInRange(size)) throw ETvError(kBadSymbolFileMessage);
  bool declared = false;
  for (std::int64_t i = first; i < first + Header.Count; ++i) {
    const TElementRecord& rec = Elements[static_cast<std::size_t>(i)];
    // Only records the symbol uses are range-checked; a record of another type may hold any
    // values, since the switch below skips it.
    const bool used = rec.Type == kElemLine || rec.Type == kElemArc || rec.Type == kElemCircle ||
                      rec.Type == kElemBoundsRect || rec.Type == kElemBoundsRound;
    if (used && !ElementRecordInRange(rec)) throw ETvError(kBadSymbolFileMessage);
    switch (rec.Type) {
      case kElemLine:
        Add(std::make_unique<TSLinia>(rec));
        break;
      case kElemArc:
        Add(std::make_unique<TSLuk>(rec));
        break;
      case kElemCircle:
        Add(std::make_unique<TSOkrag>(rec));
        break;
      case kElemBoundsRect:
        // When a symbol has several bounds records, the last one decides both the kind and the
        // bounds.
        BoundsKind = TSymbolBoundsKind::Rectangle;
        Bounds = TRealRect{rec.X1, rec.Y1, rec.X2, rec.Y2};
        declared = true;
        break;
      case kElemBoundsRound:
        BoundsKind = TSymbolBoundsKind::Round;
        // For a round bound the rectangle's fields are reused: Left and Top hold the centre and
        // Right the radius. Readers should go through GetBounds, which turns them into a real
        // rectangle.
        Bounds = TRealRect{rec.X1, rec.Y1, rec.R, 0.0};
        declared = true;
        break;
      default:
        break;
    }
  }
  // A declared bound is enough by itself, so a symbol with bounds but no drawable element is
  // accepted.
  if (declared) return;
  // Without elements there is nothing to compute the bounds from.
  if (Count() == 0) throw ETvError(kBadSymbolFileMessage);
  BoundsKind = TSymbolBoundsKind::Computed;
  Bounds = Element(0)->GetBounds();
  for (std::int32_t i = 1; i < Count(); ++i) Bounds = UnionRealRect(Bounds, Element(i)->GetBounds());
  // A single vertical line at X = 2 has equal sides and gets Right = 2.01, so computed bounds do
  // not collapse to zero width; the next line does the same for the height.
  if (Bounds.Right == Bounds.Left) Bounds.Right = Bounds.Left + kMinBoundsSide;
  if (Bounds.Bottom == Bounds.Top) Bounds.Bottom = Bounds.Top + kMinBoundsSide;
}

std::unique_ptr<TSymbolImp> TSymbol::Clone() const {
  auto copy = std::make_unique<TSymbol>();
  copy->CloneElementsFrom(*this);
  copy->CopySymbolFields(*this);
  return copy;
}

bool TSymbol::IsDeviceSymbol() const { return false; }

// Copies the fields TSymbol adds to its element list. A subclass with further fields must copy
// them in its own Clone, as TDPISymbol does with Halo.
void TSymbol::CopySymbolFields(const TSymbol& Source) {
  Sizes = Source.Sizes;
  Extent = Source.Extent;
  BoundsKind = Source.BoundsKind;
  Bounds = Source.Bounds;
}

// The limits are exclusive: 1:749 takes the first size, 1:750 already the second, and 1:3500 the
// fourth.
double TSymbol::SizeForScale(double Denominator) const {
  if (Denominator < kScaleBand1) return Sizes[0];
  if (Denominator < kScaleBand2) return Sizes[1];
  if (Denominator < kScaleBand3) return Sizes[2];
  return Sizes[3];
}

TRealRect TSymbol::GetBounds() const {
  if (BoundsKind == TSymbolBoundsKind::Round) {
    // Undoes the packing of the constructor: centre (1, 2) with radius 3 gives the rectangle (-2,
    // -1, 4, 5).
    const double x = Bounds.Left, y = Bounds.Top, r = Bounds.Right;
    return TRealRect{x - r, y - r, x + r, y + r};
  }
  return Bounds;
}

std::unique_ptr<TObjList> TSymbol::GetScaledElements(std::int32_t ScaleDenominator) const {
  // The band of the export's own scale, as the map at that scale shows it.
  const double size = SizeForScale(ScaleDenominator);
  TAffineMatrix m;
  m.a = size;
  m.e = size;
  m.s = size;
  auto list = std::make_unique<TObjList>();
  for (std::int32_t i = 0; i < Count(); ++i) {
    // The transform works in place, so it is applied to a clone; the library's element is read by
    // drawing threads and must not change. The clone is dropped once its save record is taken.
    std::unique_ptr<TEGraphObj> copy = Element(i)->Clone();
    copy->Transform(m);
    ObjectSaveRecord rec;
    copy->SaveToRecord(rec);
    list->Add(std::make_unique<TExportSymbolObj>(rec));
  }
  return list;
}

// TDPISymbol

TDPISymbol::TDPISymbol(const TSymbolHeader& Header, std::span<const TElementRecord> Elements)
    : TSymbol(Header, Elements) {
  // The second size serves as the halo flag in the file, so it must be read before the next line
  // overwrites all sizes. From then on SizeForScale returns 1 for every map scale, and the
  // negative first size that marked the symbol in the file is gone.
  Halo = Sizes[1] == 1.0;
  Sizes.fill(1.0);
}

std::unique_ptr<TSymbolImp> TDPISymbol::Clone() const {
  auto copy = std::make_unique<TDPISymbol>();
  copy->CloneElementsFrom(*this);
  copy->CopySymbolFields(*this);
  copy->Halo = Halo;
  return copy;
}

bool TDPISymbol::IsDeviceSymbol() const { return true; }

namespace {

// Draws through a device canvas at the device point of P: with a halo first
// thick in the contrast colour, then always normally. The pen gets its colour
// and width back also when drawing is aborted.
template <class DrawElements>
void DrawOnDevice(TRealCanvas& Canvas, const TRealPoint& P, bool Halo, DrawElements&& Draw) {
  std::unique_ptr<TRealCanvas> device = Canvas.CreateDeviceCanvas(P);
  if (Halo) {
    // The device canvas made by the styled canvas shares its source's pen, so a colour or width
    // left behind would show in whatever is drawn next.
    TPenI& pen = *device->Pen;
    const std::uint32_t colour = pen.Color();
    auto restore = [&] {
      pen.SetColor(colour);
      pen.SetWidth(1);
    };
    pen.SetContrastColor();
    pen.SetWidth(3);
    try {
      Draw(*device);
    } catch (...) {
      restore();
      throw;
    }
    restore();
  }
  // The normal pass comes last so that it lies on top of the thick contrast pass, whose edges
  // remain visible as the halo.
  Draw(*device);
}

}  // namespace

void TDPISymbol::DrawTransformed(TRealCanvas& Canvas, const TAffineMatrix& M) const {
  // The origin of the device canvas already lies at M's translation, so leaving c and f in the
  // matrix would apply the offset twice. Scale and rotation are kept.
  TAffineMatrix local = M;
  local.c = 0.0;
  local.f = 0.0;
  DrawOnDevice(Canvas, TRealPoint{M.c, M.f}, Halo,
               [&](TRealCanvas& Device) { TSymbol::DrawTransformed(Device, local); });
}

void TDPISymbol::DrawMoved(TRealCanvas& Canvas, const TRealPoint& D) const {
  DrawOnDevice(Canvas, D, Halo,
               [&](TRealCanvas& Device) { TSymbol::DrawMoved(Device, TRealPoint{}); });
}

bool TDPISymbol::HitDistance(const TRealPoint& P, const TRealPoint& Tol,
                             const TDrawParamsImp* Params, double& D) const {
  // These early exits leave D untouched, whereas a miss in the element test further down leaves it
  // at the "no distance" value.
  if (!Params || !Params->Dims()) return false;
  const TWindowDim& dims = *Params->Dims();
  const std::array<double, 2> dpm = Params->GetDPM();
  // Written as a negated test so that a NaN resolution is refused as well as zero and negative
  // ones, before it is divided by.
  if (!(dpm[0] > 0.0 && dpm[1] > 0.0)) return false;
  // Device vectors hold device x in X and device y in Y; the symbol's X runs
  // along the device's vertical axis.
  auto toMillimetres = [&](const TRealPoint& V) {
    const TRealPoint d = dims.WorldDeltaToDeviceReal(V);
    // With 4 dots per millimetre both ways, a device vector (8, 12) becomes (3, 2) millimetres:
    // the axes swap and each is divided by its own resolution.
    return TRealPoint{d.Y / dpm[0], d.X / dpm[1]};
  };
  if (!TSymbol::HitDistance(toMillimetres(P), toMillimetres(Tol), Params, D)) return false;
  // The elements measured in millimetres; the mean resolution turns that into dots, so 0.5 mm at 4
  // dots per millimetre gives 2.
  D *= (dpm[0] + dpm[1]) / 2.0;
  return true;
}

// TSymbolManagerImp

TSymbolManagerImp::~TSymbolManagerImp() {
  // Members would otherwise be destroyed in reverse order of declaration, freeing Previous before
  // Symbols; the explicit calls fix the opposite order.
  Symbols.clear();
  Previous.reset();
}

void TSymbolManagerImp::SettingsChanged(TParametryConf*) {}

void TSymbolManagerImp::ForgetCurrent(const TSymbolManagerImp* Library) {
  // Only the addresses are compared; the library is not read through the pointer.
  if (CatalogueLibrary == Library) CatalogueLibrary = nullptr;
}

bool TSymbolManagerImp::AddSymbol(std::string_view Name, std::unique_ptr<TSymbol> Symbol) {
  std::string key = platform::UpperCase(Name);
  std::int32_t at = 0;
  // The first symbol of a name wins: on a duplicate, the one passed in is freed when the function
  // returns.
  if (FindEntry(Symbols, key, at)) return false;
  // Inserting at the found place keeps the table sorted for later searches. Entries may move in
  // memory, but the symbols are held by pointer, so TSymbol pointers handed out earlier stay
  // valid.
  Symbols.insert(Symbols.begin() + at, TEntry{std::move(key), std::move(Symbol)});
  return true;
}

TSymbol* TSymbolManagerImp::FindOwn(std::string_view Name) const {
  std::int32_t at = 0;
  if (!FindEntry(Symbols, platform::UpperCase(Name), at)) return nullptr;
  return Symbols[static_cast<std::size_t>(at)].Symbol.get();
}

// TSymbolManager

TSymbolManager::TSymbolManager(std::unique_ptr<TSymbolManagerImp> Previous) {
  // The parameter hides the member of the same name and is empty after this move, so the lines
  // below must use this->Previous.
  this->Previous = std::move(Previous);
  if (this->Previous) {
    CatalogueLibrary = this->Previous->CatalogueLibrary;
    // The catalogue pointer moves on to the new library, so libraries further down the chain hold
    // none and ForgetCatalogueLibrary need not walk it.
    this->Previous->CatalogueLibrary = nullptr;
  }
  const std::string fileName = SymbolDefsFileName();
  // File errors of the two library kinds are shown and swallowed inside, so a missing file still
  // gives a working library without symbols, and the subscription below is made.
  LoadFromFile(fileName);
  SymbolLineManagerCfg().AddChangeHandler(TConfNotify(this, &TSymbolManager::SettingsChanged));
  subscribed_ = true;
}

TSymbolManager::~TSymbolManager() { Unsubscribe(); }

std::unique_ptr<TSymbolManager> TSymbolManager::CreateFromFile(const std::string& FileName) {
  // The default constructor is private, so std::make_unique cannot reach it. subscribed_ stays
  // false, and the destructor therefore leaves the settings alone.
  std::unique_ptr<TSymbolManager> manager(new TSymbolManager());
  manager->LoadFromFile(FileName);
  return manager;
}

void TSymbolManager::Unsubscribe() {
  // Makes repeated calls harmless: a retired library unsubscribes in SettingsChanged and comes
  // here again from its destructor.
  if (!subscribed_ || g_symbolsExiting) return;
  subscribed_ = false;
  SymbolLineManagerCfg().RemoveChangeHandler(TConfNotify(this, &TSymbolManager::SettingsChanged));
}

void TSymbolManager::SettingsChanged(TParametryConf*) {
  TSymbolManagerHolder& holder = SymbolHolder();
  // Moving the pointer keeps this object alive while its own method is still running. Retired is
  // empty at this point, because SymbolManager handed its content to the current library when it
  // built it.
  if (holder.Current.get() == this) holder.Retired = std::move(holder.Current);
  Unsubscribe();
}

void TSymbolManager::LoadFromFile(const std::string& FileName) {
  // The try spans the whole loop, so the first bad symbol ends the load: if the third header is
  // refused, the first two symbols stay and the later ones are not read.
  try {
    const TSymbolFileImage image = ReadSymbolFile(FileName);
    for (std::size_t i = 0; i < image.File.RecordCount; ++i) {
      const TSymbolHeader header = ReadSymbolHeader(image.File.Record(i));
      std::unique_ptr<TSymbol> symbol;
      // A negative first size is only a marker for device symbols, and TDPISymbol replaces it with
      // 1.
      if (header.Sizes[0] < 0.0) {
        symbol = std::make_unique<TDPISymbol>(header, image.Elements);
      } else {
        symbol = std::make_unique<TSymbol>(header, image.Elements);
      }
      AddSymbol(header.Name, std::move(symbol));
    }
  } catch (const EWindowsIOError& error) {
    ShowLibraryError(error);
  } catch (const ETvError& error) {
    ShowLibraryError(error);
  }
}

// The catalogue's library replaces this one completely: a name missing there is not looked up
// here. Callers use its own table directly, so a catalogue pointer set in that library is not
// followed.
const TSymbolManagerImp& TSymbolManager::Answering() const {
  if (CatalogueLibrary && SymbolLineManagerCfg().FromBases) return *CatalogueLibrary;
  return *this;
}

TSymbol* TSymbolManager::FindByName(std::string_view Name) const { return Answering().FindOwn(Name); }

std::string TSymbolManager::GetSymbolName(const TSymbol* Symbol) const {
  // The table is sorted by name, not by address, so finding a symbol takes a full scan. A symbol
  // of a retired library is not found and gives an empty name.
  for (const TEntry& entry : Answering().Symbols) {
    if (entry.Symbol.get() == Symbol) return entry.Name;
  }
  return {};
}

void TSymbolManager::FillStrings(platform::TStrings& Strings) const {
  Strings.Clear();
  // The strings receive plain pointers; the symbols still belong to the library that answered and
  // must not be used after it is freed.
  for (const TEntry& entry : Answering().Symbols) Strings.Add(entry.Name, entry.Symbol.get());
}

void TSymbolManager::SetCatalogueLibrary(TSymbolManagerImp* Library) { CatalogueLibrary = Library; }

std::string SymbolDefsFileName() { return LibraryFilePath(SymbolLineManagerCfg().SymbolDefs); }

TSymbolManager& SymbolManager() {
  TSymbolManagerHolder& holder = SymbolHolder();
  // Handing Retired to the constructor chains the old library under the new one and empties the
  // slot for the next settings change. References taken before such a change still point to a
  // living library, but to the old one.
  if (!holder.Current) holder.Current = std::make_unique<TSymbolManager>(std::move(holder.Retired));
  return *holder.Current;
}

void ForgetCatalogueLibrary(const TSymbolManagerImp* Library) {
  TSymbolManagerHolder& holder = SymbolHolder();
  // Both slots are checked because, between a settings change and the next SymbolManager call, the
  // catalogue pointer still sits in the retired library.
  if (holder.Current) holder.Current->ForgetCurrent(Library);
  if (holder.Retired) holder.Retired->ForgetCurrent(Library);
}

void ReleaseSymbolManager() {
  TSymbolManagerHolder& holder = SymbolHolder();
  // Freeing Current frees its whole chain of Previous libraries. A library still subscribed
  // unsubscribes here, so the settings group must still exist at this call.
  holder.Current.reset();
  holder.Retired.reset();
}
