/*
 * Turns points, parcels, layer elements and objects into the tagged texts that filter plug-ins
 * read. Each record function tests the bits of a mask, adds the items asked for to a TTaggedText,
 * and closes the text with Finish. The builder handles conversion to code page 1250, number and
 * date formats, cutting and the size limit. Lookups that need other data, such as user names,
 * documents and areas, go through the caller's services, and a missing service has a defined
 * fallback.
 */
#include "cadastre/filters/recordtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cadbase/files/basefiles.h"
#include "foundation/storage/real48.h"
#include "platform/files/codepage.h"

namespace recordtext_impl {

// A text being built: items that would not fit whole, with the closing bar,
// into kFilterTextRoom bytes are left out.
class TTaggedText {
 public:
  // Keeps a reference, so Services must outlive the builder.
  explicit TTaggedText(const TRecordTextServices& Services) : services_(Services) {}

  // Appends "|[Tag]Value" (Value in code page 1250), the whole item cut to
  // Cut bytes when Cut is not 0.
  void Add(const char* Tag, std::string_view Value, std::size_t Cut = 0) {
    std::string item = "|[";
    item += Tag;
    item += ']';
    item += Value;
    // The cut counts the tag too: "|[Num]" takes 6 bytes, so a cut of 25 leaves 19 for the number.
    // The value is already in a single-byte code page, so no character is split.
    if (Cut != 0 && item.size() > Cut) item.resize(Cut);
    // The 1 reserves the bar that Finish adds. A skipped item does not stop the text: a shorter
    // one after it may still fit.
    if (text_.size() + item.size() + 1 > kFilterTextRoom) return;
    text_ += item;
  }
  void AddText(const char* Tag, const std::string& Utf8, std::size_t Cut = 0) {
    Add(Tag, platform::Utf8ToCp1250(Utf8), Cut);
  }
  void AddReal(const char* Tag, double Value) { Add(Tag, FilterRealText(Value, services_.Decimals)); }
  void AddInt(const char* Tag, long long Value) { Add(Tag, std::to_string(Value)); }
  void AddBool(const char* Tag, bool Value) { Add(Tag, Value ? "T" : "N"); }
  void AddDate(const char* Tag, TPackedDateTime Value) { Add(Tag, FilterDateTimeText(Value)); }
  void AddUser(const char* Tag, std::uint16_t User) {
    // Without the service the user's number stands in for the name, so the item is still written.
    AddText(Tag, services_.UserName ? services_.UserName(User) : std::to_string(User));
  }
  // The survey document's designation; left out without the service or
  // when the document cannot be read.
  void AddDocument(const char* Tag, std::uint32_t Document) {
    if (!services_.Document) return;
    std::string name;
    if (!services_.Document(Document, name)) return;
    AddText(Tag, name, 31);
  }

  // Call once, as the last step: the text is moved out of the builder. With no items the result is
  // just "|".
  std::string Finish() {
    text_ += '|';
    return std::move(text_);
  }

 private:
  const TRecordTextServices& services_;
  std::string text_;
};

// Unpacks 7 bits of years since 1980, 4 bits of month and 5 of day: 44, 3 and 15 give
// "2024.03.15". A zero value gives "1980.00.00". The field widths keep the result at 10
// characters.
std::string DateText(TPackedDateTime Value) {
  char out[16];
  std::snprintf(out, sizeof out, "%04u.%02u.%02u", 1980u + (Value >> 25), (Value >> 21) & 0xFu, (Value >> 16) & 0x1Fu);
  return out;
}

// Converts first, so that each letter is one byte and can be replaced in place. The cast to
// unsigned char keeps letters above 127 from becoming negative.
std::string UpperText(const std::string& Utf8) {
  std::string text = platform::Utf8ToCp1250(Utf8);
  for (char& c : text) c = static_cast<char>(platform::UpperCp1250(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace recordtext_impl

using recordtext_impl::DateText;
using recordtext_impl::TTaggedText;
using recordtext_impl::UpperText;

// The low 16 bits hold 5 bits of hours, 6 of minutes and 5 of seconds halved, so a stored 15 is
// written as 30. Two spaces separate date and time.
std::string FilterDateTimeText(TPackedDateTime Value) {
  char out[32];
  std::snprintf(out, sizeof out, "%s  %02u.%02u.%02u", DateText(Value).c_str(), (Value >> 11) & 0x1Fu,
                (Value >> 5) & 0x3Fu, (Value & 0x1Fu) * 2u);
  return out;
}

// Writes fixed notation with a decimal point whatever the locale: 2.5 with 2 decimals gives
// "2.50". Infinity and NaN are written as zero. The largest double has 309 digits before the
// point, so with sign, point and 6 decimals it fits into the 400 bytes.
std::string FilterRealText(double Value, int Decimals) {
  Decimals = std::clamp(Decimals, 0, 6);
  if (!std::isfinite(Value)) Value = 0;
  char out[400];
  const auto result = std::to_chars(out, out + sizeof out, Value, std::chars_format::fixed, Decimals);
  if (result.ec != std::errc()) return "0";
  return std::string(out, result.ptr);
}

// The mask bits belong to the record kind: 0x40 asks for Stb here but for Ref in LotRecordText, so
// a mask must not be carried from one function to the other.
std::string PointRecordText(const TPointRecord& Point, std::uint32_t Mask, const TRecordTextServices& Services) {
  TTaggedText text(Services);
  if (Mask & 0x1) text.AddText("Num", Point.Number, 25);
  if (Mask & 0x2) text.AddReal("Wpx", Point.X);
  if (Mask & 0x4) text.AddReal("Wpy", Point.Y);
  if (Mask & 0x8) text.AddReal("Wnx", Point.NumberX);
  if (Mask & 0x10) text.AddReal("Wny", Point.NumberY);
  // The sign is a separate flag, written as Ref: -5 gives Alg 5 and Ref T.
  if (Mask & 0x20) text.AddInt("Alg", std::abs(static_cast<int>(Point.Justification)));
  if (Mask & 0x40) text.AddBool("Stb", Point.Stabilised != 0);
  if (Mask & 0x80) text.AddInt("Fea", Point.Feature);
  if (Mask & 0x100) text.AddInt("Lts", Point.LinkCount);
  if (Mask & 0x200) text.AddDocument("Opr", Point.Document);
  if (Mask & 0x400) text.AddDate("CDT", Point.Created);
  if (Mask & 0x800) text.AddUser("CId", Point.CreatedBy);
  if (Mask & 0x1000) text.AddDate("MDT", Point.Modified);
  if (Mask & 0x2000) text.AddUser("MId", Point.ModifiedBy);
  if (Mask & 0x4000) text.AddDate("DDT", Point.Archived);
  if (Mask & 0x8000) text.AddUser("DId", Point.ArchivedBy);
  if (Mask & 0x10000) text.AddBool("Ref", Point.Justification < 0);
  // Without the service the item is written as 0, not left out.
  if (Mask & 0x20000) text.AddInt("Osn", Services.ControlClass ? Services.ControlClass(Point.Feature) : 0);
  return text.Finish();
}

std::string LotRecordText(const TLotRecord& Lot, std::uint32_t Mask, const TRecordTextServices& Services) {
  TTaggedText text(Services);
  if (Mask & 0x1) text.AddText("Num", Lot.Number, 31);
  if (Mask & 0x2) text.AddReal("Wpx", Lot.X);
  if (Mask & 0x4) text.AddReal("Wpy", Lot.Y);
  if (Mask & 0x8) text.AddReal("Wnx", Lot.NumberX);
  if (Mask & 0x10) text.AddReal("Wny", Lot.NumberY);
  if (Mask & 0x20) text.AddInt("Alg", std::abs(static_cast<int>(Lot.Justification)));
  if (Mask & 0x40) text.AddBool("Ref", Lot.Justification < 0);
  if (Mask & 0x80) text.AddInt("Con", Lot.RingCount);
  if (Mask & 0x100) text.AddDocument("Opr", Lot.Document);
  if (Mask & 0x200) text.AddDate("CDT", Lot.Created);
  if (Mask & 0x400) text.AddUser("CId", Lot.CreatedBy);
  if (Mask & 0x800) text.AddDate("MDT", Lot.Modified);
  if (Mask & 0x1000) text.AddUser("MId", Lot.ModifiedBy);
  if (Mask & 0x2000) text.AddDate("DDT", Lot.Archived);
  if (Mask & 0x4000) text.AddUser("DId", Lot.ArchivedBy);
  if (Mask & 0x8000) {
    // A ring that cannot be read gives the area 0.
    double area = 0;
    // Also covers a missing service. The reset drops whatever a failed call may have left in area.
    if (!Services.LotArea || !Services.LotArea(Lot, area)) area = 0;
    text.AddReal("Are", area);
  }
  return text.Finish();
}

std::string ElementRecordText(const TElementDescription& E, std::uint32_t Mask, const TRecordTextServices& Services) {
  TTaggedText text(Services);
  // Written whatever the mask, and first, so that a plug-in can tell a line from a text before
  // reading the rest. Bits that apply to the other kind of element are ignored below.
  text.Add("LEl", E.LineLayer ? "T" : "N");
  const bool line = E.LineLayer;
  const bool txt = E.TextLayer;
  if (Mask & 0x1) text.AddText("Grp", E.Catalogue);
  if (Mask & 0x2) text.AddText("LNm", E.LayerName);
  if (Mask & 0x4) text.AddInt("SLN", E.SublayerNumber);
  if (Mask & 0x8) text.AddText("SNm", E.SublayerName);
  if ((Mask & 0x10) && line) text.AddInt("LTp", E.LineKind);
  if ((Mask & 0x20) && txt) text.AddInt("TTp", E.TextKind);
  if ((Mask & 0x40) && line) text.AddInt("Thk", E.Thickness);
  if (Mask & 0x80) text.AddDocument("Opr", E.Document);
  // One bit asks for a pair of items here, as with the other coordinate pairs. This point is
  // written for lines and texts alike, the second end for lines only.
  if (Mask & 0x100) {
    text.AddReal("Wx1", E.X1);
    text.AddReal("Wy1", E.Y1);
  }
  if ((Mask & 0x200) && line) {
    text.AddReal("Wx2", E.X2);
    text.AddReal("Wy2", E.Y2);
  }
  if ((Mask & 0x400) && line) text.AddReal("Rad", E.Radius);
  if ((Mask & 0x800) && line) text.AddInt("LNo", E.StyleNumber);
  if ((Mask & 0x1000) && line) text.AddReal("Scl", E.Scale);
  if ((Mask & 0x2000) && line) {
    text.AddReal("Wz1", E.Z1);
    text.AddReal("Wz2", E.Z2);
  }
  if ((Mask & 0x4000) && txt) text.AddText("Txt", E.Text);
  if ((Mask & 0x8000) && txt) text.AddReal("Hgt", E.Height);
  if ((Mask & 0x10000) && txt) text.AddReal("Arc", E.Angle);
  if ((Mask & 0x20000) && txt) text.AddInt("Alg", E.Justification & 0x0F);
  // The high four bits are written in place, not shifted down: 0x35 gives TSp 48, while Alg gives
  // 5.
  if ((Mask & 0x40000) && txt) text.AddInt("TSp", E.Justification & 0xF0);
  if ((Mask & 0x80000) && txt) {
    text.AddReal("Wnx", E.RefX);
    text.AddReal("Wny", E.RefY);
  }
  if (Mask & 0x100000) text.AddDate("CDT", E.Created);
  if (Mask & 0x200000) text.AddDate("MDT", E.Modified);
  if (Mask & 0x400000) text.AddUser("CId", E.CreatedBy);
  if (Mask & 0x800000) text.AddUser("MId", E.ModifiedBy);
  return text.Finish();
}

// Items follow the order of the code, not of the bits: Len comes after Are and Vol although its
// bit is lower.
std::string ObjectRecordText(const TObjectDescription& O, std::uint32_t Mask, const TRecordTextServices& Services) {
  TTaggedText text(Services);
  if (Mask & 0x1) text.AddBool("Anc", O.Parent > 0);
  if (Mask & 0x2) {
    std::string type = UpperText(O.TypeText);
    // Drops the first character of the type: "xabc" gives "ABC". A type of one character or none
    // gives an empty value. The view points into type, which is why that is a named local.
    text.Add("OTp", type.size() > 1 ? std::string_view(type).substr(1) : std::string_view());
  }
  if (Mask & 0x4) text.Add("Cod", UpperText(O.Code));
  if (Mask & 0x8) text.AddText("ID ", O.Ident, 30);
  // Date alone, whereas CDT and MDT of the other record kinds also carry the time.
  if (Mask & 0x10) text.Add("CDT", DateText(O.Created));
  if (Mask & 0x20) text.Add("MDT", DateText(O.Modified));
  if (Mask & 0x40) text.AddInt("Frm", O.Form);
  if (Mask & 0x80) text.AddUser("Prs", O.User);
  if (Mask & 0x100) text.AddInt("ObT", O.TypeNumber);
  if (Mask & 0x200) text.AddInt("Kub", O.VolumeKind);
  // Any of the three attribute bits needs the layout worked out, since a value's place depends on
  // those before it. Layout 4 puts two numbers into At1 and At2 and the text into At3; layout 6
  // puts the text into At1.
  if (Mask & 0x1C00) {
    // The three attribute values by the layout: 'n' a number, 't' the text.
    static const char* const kLayouts[] = {"", "n", "nn", "nnn", "nnt", "nt", "t"};
    // An unknown layout counts as empty: the requested items are still written, without values.
    const char* layout = O.AttributeLayout <= 6 ? kLayouts[O.AttributeLayout] : "";
    std::string values[3];
    int number = 0;
    for (int i = 0; i < 3 && layout[i] != 0; ++i) {
      if (layout[i] == 'n') {
        values[i] = FilterRealText(Real48ToDouble(O.Numbers[number++].data()), Services.Decimals);
      } else {
        values[i] = platform::Utf8ToCp1250(O.Text);
      }
    }
    if (Mask & 0x400) text.Add("At1", values[0]);
    if (Mask & 0x800) text.Add("At2", values[1]);
    if (Mask & 0x1000) text.Add("At3", values[2]);
  }
  if (Mask & 0x4000) text.AddReal("Are", O.ElementsRead ? O.Area : 0);
  // Area times factor, so 200 with a factor of 3 gives 600; 0 when the elements were not read.
  if (Mask & 0x8000) text.AddReal("Vol", O.ElementsRead ? O.Area * O.VolumeFactor : 0);
  if (Mask & 0x2000) {
    // The length is the perimeter only when area or volume is asked for too and the elements were
    // read. Mask 0x2000 alone gives LineLength, 0x6000 gives Perimeter.
    const bool outline = (Mask & 0xC000) != 0 && O.ElementsRead;
    text.AddReal("Len", outline ? O.Perimeter : O.LineLength);
  }
  return text.Finish();
}

// Buffer must have kFilterTextRoom bytes and one more for the zero. A longer text is cut, which
// can lose its closing bar. The same pointer is returned for use in a call.
char* CopyFilterText(const std::string& Text, char* Buffer) {
  const std::size_t n = std::min(Text.size(), kFilterTextRoom);
  std::memcpy(Buffer, Text.data(), n);
  Buffer[n] = 0;
  return Buffer;
}
