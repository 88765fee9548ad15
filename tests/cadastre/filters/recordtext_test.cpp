// The tagged texts of points, parcels, topographic objects and layer
// elements: items, their order and formats, the cuts, the items left out
// without a service, and the 1025-byte buffer never overrun.
#include "cadastre/filters/recordtext.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cadbase/files/basefiles.h"
#include "foundation/storage/real48.h"

namespace recordtext_test {

// 2024-03-05 14:07:32 packed.
constexpr TPackedDateTime kDate = (44u << 25) | (3u << 21) | (5u << 16) | (14u << 11) | (7u << 5) | 16u;

// Gives each test its own services, whose answers depend on the argument, so that one record field
// chooses the path a case takes. The tests then set single members to null to check the fallbacks.
TRecordTextServices AllServices() {
  TRecordTextServices s;
  // User 3 has a letter outside ASCII, which makes the conversion to code page 1250 visible. Other
  // numbers give plain names such as U4.
  s.UserName = [](std::uint16_t N) { return N == 3 ? std::string("Łukasz") : "U" + std::to_string(N); };
  s.Document = [](std::uint32_t N, std::string& Name) {
    // Answering false for document 0 makes the Opr item disappear from the text. This is why the
    // full-mask tests below expect no Opr among their tags.
    if (N == 0) return false;
    // Document 7 gives 40 letters, longer than the item can hold, so the cut at 31 shows.
    Name = N == 7 ? std::string(40, 'D') : "P.1/" + std::to_string(N);
    return true;
  };
  s.ControlClass = [](std::uint8_t F) { return F == 5 ? 2 : 0; };
  s.LotArea = [](const TLotRecord& L, double& Area) {
    // The area is written even when the answer is false. A parcel with no rings must still come
    // out as 0.00, which shows that the answer decides and not the value left in Area.
    Area = 100.0;
    return L.RingCount != 0;
  };
  return s;
}

// The tags of a text, in order.
std::vector<std::string> Tags(const std::string& Text) {
  std::vector<std::string> tags;
  // Neighbouring items share one bar, so the search resumes one character after the bar just
  // found. An attribute without a value, as in "|[At1]|[At2]|", therefore still gives both tags,
  // and the text "|" gives none.
  for (std::size_t at = Text.find("|["); at != std::string::npos; at = Text.find("|[", at + 1))
    tags.push_back(Text.substr(at + 2, 3));
  return tags;
}

// The cut lengths count the opening bar and the tag: "|[Num]" is 6 characters, so an item of 25
// leaves 19 for the number and an item of 31 leaves 25 for the document name.
TEST(RecordTexts, PointItemsAndFormats) {
  const struct {
    const char* name;
    std::function<void(TPointRecord&, TRecordTextServices&)> fill;
    std::uint32_t mask;
    std::string expected;
  } cases[] = {
      {"mask 0", nullptr, 0, "|"},
      {"number of 19 is whole: item of 25", [](TPointRecord& p, TRecordTextServices&) { p.Number = std::string(19, '9'); },
       0x1, "|[Num]" + std::string(19, '9') + "|"},
      {"longer number cut at 25", [](TPointRecord& p, TRecordTextServices&) { p.Number = std::string(30, '9'); }, 0x1,
       "|[Num]" + std::string(19, '9') + "|"},
      {"justification -3", [](TPointRecord& p, TRecordTextServices&) { p.Justification = -3; }, 0x20 | 0x10000,
       "|[Alg]3|[Ref]T|"},
      {"justification 4", [](TPointRecord& p, TRecordTextServices&) { p.Justification = 4; }, 0x20 | 0x10000,
       "|[Alg]4|[Ref]N|"},
      {"unset dates", nullptr, 0x400 | 0x1000 | 0x4000,
       "|[CDT]1980.00.00  00.00.00|[MDT]1980.00.00  00.00.00|[DDT]1980.00.00  00.00.00|"},
      {"a date", [](TPointRecord& p, TRecordTextServices&) { p.Created = kDate; }, 0x400, "|[CDT]2024.03.05  14.07.32|"},
      {"12.5 with 2 decimals", [](TPointRecord& p, TRecordTextServices&) { p.X = 12.5; }, 0x2, "|[Wpx]12.50|"},
      {"3 decimals, negative",
       [](TPointRecord& p, TRecordTextServices& s) {
         p.Y = -0.25;
         s.Decimals = 3;
       },
       0x4, "|[Wpy]-0.250|"},
      {"decimals above 6 are 6",
       [](TPointRecord& p, TRecordTextServices& s) {
         p.NumberX = 1;
         s.Decimals = 9;
       },
       0x8, "|[Wnx]1.000000|"},
      {"users by name in code page 1250",
       [](TPointRecord& p, TRecordTextServices&) {
         p.CreatedBy = 3;
         p.ModifiedBy = 4;
       },
       0x800 | 0x2000, "|[CId]\xA3ukasz|[MId]U4|"},
      {"survey document", [](TPointRecord& p, TRecordTextServices&) { p.Document = 12; }, 0x200, "|[Opr]P.1/12|"},
      {"survey document cut at 31", [](TPointRecord& p, TRecordTextServices&) { p.Document = 7; }, 0x200,
       "|[Opr]" + std::string(25, 'D') + "|"},
      {"survey document unreadable: left out", nullptr, 0x201, "|[Num]1-1|"},
      {"no survey-document service: left out",
       [](TPointRecord& p, TRecordTextServices& s) {
         // The document is one the service could name, so only the missing service can explain the
         // absent item.
         p.Document = 12;
         s.Document = nullptr;
       },
       0x201, "|[Num]1-1|"},
      {"control class from the table", [](TPointRecord& p, TRecordTextServices&) { p.Feature = 5; }, 0x80 | 0x20000,
       "|[Fea]5|[Osn]2|"},
      {"no class table: class 0",
       [](TPointRecord& p, TRecordTextServices& s) {
         // Feature 5 has class 2 in the table, so the expected 0 can only come from the missing
         // service. Unlike Opr, this item is kept with a default value.
         p.Feature = 5;
         s.ControlClass = nullptr;
       },
       0x20000, "|[Osn]0|"},
      {"stabilised, links", [](TPointRecord& p, TRecordTextServices&) {
         p.Stabilised = 1;
         p.LinkCount = 6;
       },
       0x40 | 0x100, "|[Stb]T|[Lts]6|"},
  };
  for (const auto& c : cases) {
    // Record and services are made anew for each case, so a fill that clears a service or changes
    // the decimals cannot affect the next one.
    TPointRecord point;
    point.Number = "1-1";
    TRecordTextServices services = AllServices();
    if (c.fill) c.fill(point, services);
    EXPECT_EQ(PointRecordText(point, c.mask, services), c.expected) << c.name;
  }
  TPointRecord point;
  // With every bit set, the order of the items is checked apart from their values. Ref and Osn
  // come last, matching their bits 0x10000 and 0x20000.
  EXPECT_EQ(Tags(PointRecordText(point, 0xFFFFFFFF, AllServices())),
            (std::vector<std::string>{"Num", "Wpx", "Wpy", "Wnx", "Wny", "Alg", "Stb", "Fea", "Lts", "CDT", "CId",
                                      "MDT", "MId", "DDT", "DId", "Ref", "Osn"}));
}

// The mask bits have other meanings here than for points: 0x40 asks for Ref where a point gives
// Stb, and 0x8000 asks for the area. A mask made for one kind of record cannot be reused for
// another.
TEST(RecordTexts, ParcelItemsAndFormats) {
  const struct {
    const char* name;
    std::function<void(TLotRecord&, TRecordTextServices&)> fill;
    std::uint32_t mask;
    std::string expected;
  } cases[] = {
      {"mask 0", nullptr, 0, "|"},
      {"number of 25 is whole: item of 31", [](TLotRecord& l, TRecordTextServices&) { l.Number = std::string(25, '7'); },
       0x1, "|[Num]" + std::string(25, '7') + "|"},
      {"justification -3", [](TLotRecord& l, TRecordTextServices&) { l.Justification = -3; }, 0x20 | 0x40,
       "|[Alg]3|[Ref]T|"},
      {"ring count as stored", [](TLotRecord& l, TRecordTextServices&) { l.RingCount = 4; }, 0x80, "|[Con]4|"},
      {"area of the ring", [](TLotRecord& l, TRecordTextServices&) { l.RingCount = 4; }, 0x8000, "|[Are]100.00|"},
      {"ring unreadable: area 0", nullptr, 0x8000, "|[Are]0.00|"},
      {"no parcels service: area 0",
       [](TLotRecord& l, TRecordTextServices& s) {
         // With four rings the service would answer 100.00, so 0.00 shows the fallback for a
         // missing service.
         l.RingCount = 4;
         s.LotArea = nullptr;
       },
       0x8000, "|[Are]0.00|"},
      {"survey document cut at 31", [](TLotRecord& l, TRecordTextServices&) { l.Document = 7; }, 0x100,
       "|[Opr]" + std::string(25, 'D') + "|"},
      {"never changed", nullptr, 0x800 | 0x1000, "|[MDT]1980.00.00  00.00.00|[MId]U0|"},
      {"reference point", [](TLotRecord& l, TRecordTextServices&) {
         l.X = 12.5;
         // A large value checks that coordinates are written in fixed notation, not with an
         // exponent.
         l.Y = 1e6;
       },
       0x6, "|[Wpx]12.50|[Wpy]1000000.00|"},
  };
  for (const auto& c : cases) {
    TLotRecord lot;
    lot.Number = "2-1";
    TRecordTextServices services = AllServices();
    if (c.fill) c.fill(lot, services);
    EXPECT_EQ(LotRecordText(lot, c.mask, services), c.expected) << c.name;
  }
  TLotRecord lot;
  EXPECT_EQ(Tags(LotRecordText(lot, 0xFFFFFFFF, AllServices())),
            (std::vector<std::string>{"Num", "Wpx", "Wpy", "Wnx", "Wny", "Alg", "Ref", "Con", "CDT", "CId", "MDT",
                                      "MId", "DDT", "DId", "Are"}));
}

// The LEl item is written even for mask 0, unlike the other kinds of record, whose text is then a
// single bar. Bit 0x100 gives both coordinates of the first point and 0x200 those of the second,
// which only a line has.
TEST(RecordTexts, ElementItemsByTheLayerKind) {
  TElementDescription line;
  line.LineLayer = true;
  line.LayerName = "Drogi";
  line.X1 = 1;
  line.Y1 = 2;
  line.X2 = 3;
  line.Y2 = 4;
  // Set so that the line case, whose mask includes the text bit 0x4000, shows that a line layer
  // drops the text even when there is one.
  line.Text = "ignored";
  TElementDescription text;
  text.TextLayer = true;
  // In the expected bytes the letter d is written \x64, because a plain d after \xF3 would be read
  // as a further hex digit of that escape.
  text.Text = "Źródło";
  // One byte feeds two items: the low half of 0x53 gives Alg 3, and the high half, kept in place
  // as 0x50, gives TSp 80.
  text.Justification = 0x53;
  text.RefX = 5;
  text.RefY = 6;
  text.Thickness = 2;
  const TRecordTextServices services = AllServices();
  const struct {
    const char* name;
    const TElementDescription& element;
    std::uint32_t mask;
    std::string expected;
  } cases[] = {
      {"line, mask 0", line, 0, "|[LEl]T|"},
      {"text, mask 0", text, 0, "|[LEl]N|"},
      {"line: both points, no text items", line, 0x2 | 0x100 | 0x200 | 0x4000,
       "|[LEl]T|[LNm]Drogi|[Wx1]1.00|[Wy1]2.00|[Wx2]3.00|[Wy2]4.00|"},
      {"text: first point only, text items", text, 0x40 | 0x100 | 0x200 | 0x4000 | 0x20000 | 0x40000 | 0x80000,
       "|[LEl]N|[Wx1]0.00|[Wy1]0.00|[Txt]\x8Fr\xF3\x64\xB3o|[Alg]3|[TSp]80|[Wnx]5.00|[Wny]6.00|"},
      {"dates and users last", line, 0xF00000,
       "|[LEl]T|[CDT]1980.00.00  00.00.00|[MDT]1980.00.00  00.00.00|[CId]U0|[MId]U0|"},
  };
  for (const auto& c : cases) EXPECT_EQ(ElementRecordText(c.element, c.mask, services), c.expected) << c.name;
}

// Len is the exception to the order of the bits: 0x2000 is below Are (0x4000) and Vol (0x8000),
// yet it is written after them, since its value depends on whether the area was asked for.
TEST(RecordTexts, ObjectAttributesByLayoutAndLengthLast) {
  TObjectDescription o;
  o.Parent = 4;
  // The first letter is dropped and the rest put in capitals, giving BUDYNEK, while the code keeps
  // all its letters.
  o.TypeText = "abudynek";
  o.Code = "bub";
  o.Ident = std::string(40, 'I');
  // An object's CDT shows only the date, though the packed value also holds 14:07:32; points show
  // both.
  o.Created = kDate;
  o.AttributeLayout = 5;
  const TReal48Bytes number = DoubleToReal48(12.5);
  // The attribute is stored as the six raw bytes of a Real48, so the number is copied in as bytes
  // and must be decoded to give 12.50.
  std::memcpy(o.Numbers[0].data(), number.data(), 6);
  o.Text = "żółty";
  o.ElementsRead = true;
  o.Area = 50;
  o.Perimeter = 30;
  // Differs from the perimeter so that the expected Len tells which was used: 30 together with the
  // area of read elements, 99 when Len is asked for alone or the elements could not be read.
  o.LineLength = 99;
  // The volume is the area times this factor, 50 * 3 = 150.
  o.VolumeFactor = 3;
  const TRecordTextServices services = AllServices();
  const struct {
    const char* name;
    std::uint8_t layout;
    bool read;
    std::uint32_t mask;
    std::string expected;
  } cases[] = {
      {"mask 0", 5, true, 0, "|"},
      {"header items", 5, true, 0x1 | 0x2 | 0x4 | 0x10, "|[Anc]T|[OTp]BUDYNEK|[Cod]BUB|[CDT]2024.03.05|"},
      {"ID cut at 30", 5, true, 0x8, "|[ID ]" + std::string(24, 'I') + "|"},
      {"layout 5: number, text, empty", 5, true, 0x1C00, "|[At1]12.50|[At2]\xBF\xF3\xB3ty|[At3]|"},
      {"layout 6: text", 6, true, 0x1C00, "|[At1]\xBF\xF3\xB3ty|[At2]|[At3]|"},
      {"unknown layout: three empty", 9, true, 0x1C00, "|[At1]|[At2]|[At3]|"},
      {"Len after Are and Vol: the perimeter", 5, true, 0xE000, "|[Are]50.00|[Vol]150.00|[Len]30.00|"},
      {"Len alone: the line elements", 5, true, 0x2000, "|[Len]99.00|"},
      {"elements unreadable", 5, false, 0x6000, "|[Are]0.00|[Len]99.00|"},
  };
  for (const auto& c : cases) {
    // Works on a copy, so the layout and read flag of one case do not carry over to the next.
    TObjectDescription d = o;
    d.AttributeLayout = c.layout;
    d.ElementsRead = c.read;
    EXPECT_EQ(ObjectRecordText(d, c.mask, services), c.expected) << c.name;
  }
}

// An item that would not fit whole, with the closing bar, in 1024 bytes is
// left out; later items that fit still come; the buffer keeps its zero.
TEST(RecordTexts, AnItemThatDoesNotFitTheBufferIsLeftOut) {
  auto named = [](std::size_t Length) {
    TRecordTextServices s;
    // Length is captured by value because the service is called after this lambda has returned.
    s.UserName = [Length](std::uint16_t) { return std::string(Length, 'u'); };
    return s;
  };
  TPointRecord point;
  // "|[CId]" and 1017 letters and the bar: exactly 1024.
  EXPECT_EQ(PointRecordText(point, 0x800, named(1017)).size(), 1024u);
  // One letter more makes 1025 bytes. The whole item goes, rather than its last letter, and only
  // the opening bar stays.
  EXPECT_EQ(PointRecordText(point, 0x800, named(1018)), "|");
  // Stb comes before CId, which fits; MId does not.
  EXPECT_EQ(PointRecordText(point, 0x800 | 0x2000 | 0x40, named(1000)), "|[Stb]N|[CId]" + std::string(1000, 'u') + "|");

  TElementDescription element;
  // A layer name is not shortened to fit either: its item is dropped and the coordinates after it
  // are still written.
  element.LayerName = std::string(5000, 'L');
  element.X1 = 1;
  const std::string text = ElementRecordText(element, 0x2 | 0x100, {});
  EXPECT_EQ(text, "|[LEl]N|[Wx1]1.00|[Wy1]0.00|");

  // Letters count as their code page 1250 bytes: 1017 of them fill the
  // text to 1024, and the two empty attributes after it no longer fit.
  TObjectDescription object;
  object.AttributeLayout = 6;
  // The four Polish letters take 8 bytes in UTF-8 but 4 in code page 1250. The item is 6 + 1013 +
  // 4 bytes, 1024 with the closing bar; measured in UTF-8 it would be 1028 and be left out.
  object.Text = std::string(1013, 'x') + "ąęśź";
  EXPECT_EQ(ObjectRecordText(object, 0x1C00, {}), "|[At1]" + std::string(1013, 'x') + "\xB9\xEA\x9C\x9F|");

  // The 8 extra bytes are a guard filled with z, so a write past the filter's buffer shows as a
  // changed byte.
  char buffer[kFilterTextSize + 8];
  std::memset(buffer, 'z', sizeof buffer);
  CopyFilterText(std::string(4000, 'q'), buffer);
  // Text that is too long is cut and the zero lands in the last byte of the buffer; the next check
  // reads the first guard byte.
  EXPECT_EQ(buffer[kFilterTextRoom], 0);
  EXPECT_EQ(buffer[kFilterTextSize], 'z');
  // The longest text that can be built passes through the copy without losing a byte.
  EXPECT_EQ(std::strlen(CopyFilterText(PointRecordText(point, 0x800, named(1017)), buffer)), 1024u);
}

}  // namespace recordtext_test
