#include "exchange/lots/textlotsexporter.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "cadbase/services/lotmodel.h"
#include "exchange/sublayer/exchangefile.h"
#include "exchange/sublayer/exchangeui.h"
#include "exchange/sublayer/sessions.h"
#include "exchange/text/sublayertext.h"
#include "foundation/geometry/clip.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerapi.h"
#include "objects/saverecord.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace textlots_listing {

constexpr std::int32_t kTextsGrowStep = 1000;
constexpr std::int64_t kSublayerProgressStep = 100;
// Kinds of a text record (bits 0-2 of its kind byte) that are texts; 4 is a
// symbol, the rest hold nothing to list.
constexpr std::uint8_t kKindBits = 0x07;
constexpr std::uint8_t kLastTextKind = 3;

// Column widths of the two orders.
constexpr std::size_t kTextColumn = 47;
constexpr std::size_t kNumberColumn = 25;
constexpr std::size_t kNumberAndBaseColumn = 45;

int ByX(const TObject* A, const TObject* B) {
  const auto& a = *static_cast<const TTextElem*>(A);
  const auto& b = *static_cast<const TTextElem*>(B);
  if (a.X != b.X) return a.X < b.X ? -1 : 1;
  if (a.Y != b.Y) return a.Y < b.Y ? -1 : 1;
  return 0;
}

// Case-insensitive comparison of code-page texts, Polish letters included,
// then byte order, so that the order is the same on every run.
int CompareCodePageText(std::string_view A, std::string_view B) {
  const std::size_t n = std::min(A.size(), B.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char a = platform::UpperCp1250(static_cast<unsigned char>(A[i]));
    const unsigned char b = platform::UpperCp1250(static_cast<unsigned char>(B[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  if (A.size() != B.size()) return A.size() < B.size() ? -1 : 1;
  const int exact = A.compare(B);
  return exact < 0 ? -1 : exact > 0 ? 1 : 0;
}

int CompareNumbers(const std::string& A, const std::string& B) {
  const int text = platform::CompareText(A, B);
  if (text != 0) return text;
  return platform::CompareOrdinal(A, B);
}

// By text, then by number, then by place.
int ByText(const TObject* A, const TObject* B) {
  const auto& a = *static_cast<const TTextElem*>(A);
  const auto& b = *static_cast<const TTextElem*>(B);
  if (const int c = CompareCodePageText(a.Text, b.Text); c != 0) return c;
  if (const int c = CompareNumbers(a.LotNumber, b.LotNumber); c != 0) return c;
  return ByX(A, B);
}

// Texts without a parcel first, then one group per base in the order asked
// (the tag), each by number; then by text and place.
int ByNumber(const TObject* A, const TObject* B) {
  const auto& a = *static_cast<const TTextElem*>(A);
  const auto& b = *static_cast<const TTextElem*>(B);
  if (a.Tag != b.Tag) return a.Tag < b.Tag ? -1 : 1;
  if (const int c = CompareNumbers(a.LotNumber, b.LotNumber); c != 0) return c;
  if (const int c = CompareCodePageText(a.Text, b.Text); c != 0) return c;
  return ByX(A, B);
}

// The text of a record as the sublayer text format writes it: a line break
// (code 0, also between the parts of a fraction) as "|", a "|" as "||".
std::string ListedText(std::string_view Bytes) {
  std::string out;
  out.reserve(Bytes.size() * 2);
  for (const char c : Bytes) {
    if (c == '\0') {
      out += '|';
    } else if (c == '|') {
      out += "||";
    } else {
      out += c;
    }
  }
  return out;
}

// Value left-aligned in a column of Width code-page bytes; a longer value is
// kept whole.
std::string Padded(std::string Value, std::size_t Width) {
  if (Value.size() < Width) Value.append(Width - Value.size(), ' ');
  return Value;
}

}  // namespace textlots_listing

using namespace textlots_listing;

TTextSubLayerAndLotsExporter::TTextSubLayerAndLotsExporter(const TExchangeTarget& Sublayer, const TClip* Area,
                                                           const std::string& FileName, int SearchKind, int SortKind,
                                                           TNTvView* View, TExchangeUi& Ui)
    : Sublayer(Sublayer),
      Area(Area),
      FileName(FileName),
      View(View),
      SearchKind(SearchKind),
      SortKind(SortKind),
      Texts(kTextsGrowStep, ByX),
      ui_(Ui) {}

TTextSubLayerAndLotsExporter::TTextSubLayerAndLotsExporter(const TExchangeTarget& Sublayer, const TClip* Area,
                                                           const std::string& FileName, int SortKind,
                                                           std::vector<TLotRingsBaseI*> Bases, bool MainFirst,
                                                           TExchangeUi& Ui)
    : TTextSubLayerAndLotsExporter(Sublayer, Area, FileName, kSearchLots, SortKind, nullptr, Ui) {
  givenBases_ = std::move(Bases);
  givenMainFirst_ = MainFirst;
  basesGiven_ = true;
}

TTextSubLayerAndLotsExporter::~TTextSubLayerAndLotsExporter() = default;

void TTextSubLayerAndLotsExporter::ReadSublayer() {
  Texts.Clear();
  Texts.CompareFunc = ByX;
  if (Sublayer.Save) Sublayer.Save();
  TLayerStore& store = *Sublayer.Store;
  TLayerSession layer(store, Sublayer.Layer);
  layer.Open(true);
  TWarstwaHeader header;
  store.ReadPodwarstwaHeader(Sublayer.Layer, Sublayer.Number, header);
  TProgressSession progress(ui_, kReadSublayerProgress, std::max<std::int64_t>(header.Live, 0));

  ObjectSaveRecord rec;
  int rc = kDBOk;
  if (Area != nullptr) {
    const TRealRect b = Area->GetBounds();
    const TLayerRect r{std::min(b.Left, b.Right), std::min(b.Top, b.Bottom), std::max(b.Left, b.Right),
                       std::max(b.Top, b.Bottom)};
    rc = DBInt::SeekFirst(store, Sublayer.Layer, r, rec);
  } else {
    rc = DBInt::ReadCurrent(store, Sublayer.Layer, rec);
  }
  std::int64_t seen = 0;
  while (rc == kDBOk) {
    if (rec.GetSublayer() == static_cast<std::uint8_t>(Sublayer.Number) &&
        (Area == nullptr || Area->AcceptsRecord(rec, Sublayer.TypeMask))) {
      if (++seen % kSublayerProgressStep == 0) ui_.ProgressPosition(seen);
      // A line sublayer holds no texts; of a text sublayer, symbols are
      // never listed.
      if (!Sublayer.Linear && (rec.GetKindByte() & kKindBits) <= kLastTextKind)
        Texts.Add(std::make_unique<TTextElem>(ListedText(RecordTextBytes(rec)), rec));
    }
    // The reader fills only the fields of a record's kind.
    rec.Clear();
    rc = Area != nullptr ? DBInt::ReadNext(store, Sublayer.Layer, rec) : DBInt::ReadRecord(store, Sublayer.Layer, rec);
  }
  layer.Close();
  Texts.Sort();
}

void TTextSubLayerAndLotsExporter::Export() {
  TExchangeOutFile out(FileName);
  if (!out.Create()) {
    ui_.Error(kCannotCreateFile + FileName);
    return;
  }
  try {
    ReadSublayer();

    // The bases in the order asked; a text's tag is 1 + the place of the
    // base that gave its number.
    std::vector<std::unique_ptr<TLotRingsBaseI>> owned;
    std::vector<TLotRingsBaseI*> bases = givenBases_;
    bool mainFirst = givenMainFirst_;
    if (!basesGiven_) {
      owned = ListingBases(View, SearchKind, mainFirst);
      bases.clear();
      for (const auto& base : owned) bases.push_back(base.get());
    }
    std::vector<std::string> names;
    std::int64_t assigned = 0;
    for (std::size_t i = 0; i < bases.size(); ++i) {
      names.push_back(platform::Utf8ToCp1250(bases[i]->Name()));
      if (assigned >= Texts.Count()) continue;
      assigned += std::max(bases[i]->ReadAllLotRings(Texts, static_cast<std::int32_t>(i + 1), ui_), 0);
    }

    Texts.CompareFunc = SortKind == kSortByNumber ? ByNumber : ByText;
    Texts.Sort();
    std::string line;
    for (std::int32_t i = 0; i < Texts.Count(); ++i) {
      const TTextElem& t = *Texts.ItemAs<TTextElem>(i);
      const auto base = static_cast<std::size_t>(t.Tag);
      const bool found = base >= 1 && base <= names.size();
      const bool main = found && base == 1 && mainFirst;
      const std::string number = found ? platform::Utf8ToCp1250(t.LotNumber) : std::string();
      const std::string named = found && !main ? " (" + names[base - 1] + ")" : std::string();
      if (SortKind == kSortByNumber) {
        if (!found) {
          line = Padded({}, kNumberColumn) + t.Text;
        } else if (main) {
          line = Padded(number, kNumberColumn) + t.Text;
        } else {
          line = Padded(number + named, kNumberAndBaseColumn) + t.Text;
        }
      } else {
        line = found ? Padded(t.Text, kTextColumn) + number + named : t.Text;
      }
      out.WriteLine(line);
    }
    out.Close();
  } catch (...) {
    // A partial listing must not pass for a whole one.
    out.Abandon();
    platform::DeleteFile(FileName);
    throw;
  }
}
