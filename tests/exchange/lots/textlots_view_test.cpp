// The texts-with-parcels listing in a document window of the example set:
// the parcel numbers of layer Ewidencja\NUMERY found in the main base (the
// renumbered strip by its active parcel, not its archived predecessor) and
// in the contour base; and a set without a main parcels base, with no base
// at all or with an extra base only.
#include "exchange/lots/textlotsexporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "cadastre/group/lotsdb.h"
#include "cadastre/view/example_window.h"
#include "exchange/lots/lotrings.h"
#include "exchange/sublayer/exchange_fixture.h"
#include "layers/tree/layertree.h"
#include "platform/files/codepage.h"
#include "platform/files/inifile.h"

namespace textlots_view_test {

// The lines of a listing without their CR LF.
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < Text.size()) {
    const std::size_t end = Text.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF";
    if (end == std::string::npos) break;
    lines.push_back(Text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// "101" or "105|1": a parcel number written on the map.
bool IsParcelText(const std::string& Text) {
  if (Text.empty()) return false;
  const std::size_t bar = Text.find('|');
  const auto digits = [](const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  };
  if (bar == std::string::npos) return digits(Text);
  return digits(Text.substr(0, bar)) && digits(Text.substr(bar + 1));
}

class TextLotsView : public TExampleFrame {
 protected:
  void SetUp() override { SetUpFrame(true); }
  void TearDown() override { TearDownFrame(); }

  // Sublayer 0 ("Nr działek") of Ewidencja\NUMERY.
  static TExchangeTarget Numbers(TNTvView& View) {
    TExchangeTarget t;
    for (int i = 0; i < View.Root()->GetCount(); ++i) {
      auto* c = dynamic_cast<TKatalogWarstw*>(View.Root()->GetItem(i));
      if (c == nullptr || c->Name != "Ewidencja") continue;
      for (int j = 0; j < c->GetCount(); ++j)
        if (auto* l = dynamic_cast<TWarstwa*>(c->GetItem(j)); l != nullptr && l->Name == "NUMERY") {
          t.Store = l->Store;
          t.Layer = l->FileHandle;
        }
    }
    EXPECT_NE(t.Layer, nullptr);
    t.Linear = false;
    t.TypeMask = 0x1 | 0x8;
    return t;
  }

  std::string Listing(TNTvView& View, int SearchKind, int SortKind) {
    const std::string out = scratch_ / "lista.txt";
    TTextSubLayerAndLotsExporter e(Numbers(View), nullptr, out, SearchKind, SortKind, &View, ui_);
    e.Export();
    EXPECT_TRUE(ui_.errors.empty());
    EXPECT_FALSE(ui_.open);
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  RecordingUi ui_;
};

// Every parcel number on the map lies on the parcel of that number of
// precinct 0012, the fraction "N/3" of the renumbered strip too; the
// contour numbers carry the contour base's name.
TEST_F(TextLotsView, ParcelNumbersOfTheExampleSet) {
  TNMDIChild* window = OpenExample();
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  ASSERT_NE(view.MainGroup(), nullptr);

  int numbered = 0;
  bool renumbered = false;
  for (const std::string& line : Lines(Listing(view, kSearchLots, kSortByText))) {
    const std::string text = line.substr(0, std::min<std::size_t>(line.size(), 47));
    const std::size_t end = text.find_last_not_of(' ');
    const std::string trimmed = text.substr(0, end + 1);
    if (!IsParcelText(trimmed)) continue;
    ASSERT_GT(line.size(), 47u) << "no parcel for " << trimmed;
    std::string expected = "0012-" + trimmed;
    std::replace(expected.begin(), expected.end(), '|', '/');
    EXPECT_EQ(line.substr(47), expected) << trimmed;
    ++numbered;
    renumbered = renumbered || trimmed.ends_with("|3");
  }
  EXPECT_GE(numbered, 10);
  EXPECT_TRUE(renumbered);

  // By contour: numbers of the contour base, after the texts on none.
  const std::string name = " (" + platform::Utf8ToCp1250(view.ContourBases().at(0).Group->Name) + ")";
  int contours = 0;
  bool numberSeen = false;
  for (const std::string& line : Lines(Listing(view, kSearchContours, kSortByNumber))) {
    if (line.starts_with(std::string(25, ' '))) {
      EXPECT_FALSE(numberSeen) << "a text without a contour after one with";
      continue;
    }
    numberSeen = true;
    ASSERT_GE(line.size(), 45u);
    const std::string number = line.substr(0, line.find_last_not_of(' ', 44) + 1);
    EXPECT_TRUE(number.starts_with("0012-")) << line;
    EXPECT_TRUE(number.ends_with(name)) << line;
    ++contours;
  }
  EXPECT_GE(contours, 1);
}

// A set without a parcels base: the search asks nothing and every text is
// listed without a parcel; with an extra base only, its numbers carry its
// name.
TEST_F(TextLotsView, SetWithoutMainParcelsBase) {
  WriteSet("Bez", {{"Dodatkowe dzialki1", "dzialki\\,,Dodatkowa"}});
  TNMDIChild* window = Open("Bez");
  ASSERT_NE(window, nullptr);
  TNTvView& view = ViewOf(*window);
  ASSERT_EQ(view.MainGroup(), nullptr);
  bool mainFirst = true;
  EXPECT_TRUE(ListingBases(&view, kSearchLots, mainFirst).empty());
  EXPECT_FALSE(mainFirst);
  const std::vector<std::string> alone = Lines(Listing(view, kSearchLots, kSortByText));
  ASSERT_FALSE(alone.empty());
  for (const std::string& line : alone) EXPECT_LE(line.size(), 47u) << line;

  // The extra bases of the set, opened without a main base.
  view.OpenExtraLotsDatabases(platform::TIniFile("baza.ini"));
  ASSERT_EQ(view.ExtraBases().size(), 1u);
  EXPECT_EQ(ListingBases(&view, kSearchLots, mainFirst).size(), 1u);
  EXPECT_FALSE(mainFirst);
  int numbered = 0;
  for (const std::string& line : Lines(Listing(view, kSearchLots, kSortByText))) {
    if (line.size() <= 47) continue;
    EXPECT_TRUE(line.substr(47).starts_with("0012-")) << line;
    EXPECT_TRUE(line.ends_with(" (Dodatkowa)")) << line;
    ++numbered;
  }
  EXPECT_GE(numbered, 10);
  EXPECT_EQ(Lines(Listing(view, kSearchLots, kSortByText)).size(), alone.size());
}

}  // namespace textlots_view_test
