// The texts-with-parcels listing over a scratch text layer: the lines of
// both orders (widths in code-page bytes, names of other bases, texts on
// no parcel, fractions, symbols never listed), the bases asked only while
// a text has no parcel, a view without a main base, a write failure that
// leaves no file; and the parcel search over small parcel bases (archived
// versions passed over, a damaged ring, a read failure).
#include "exchange/lots/textlotsexporter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "cadbase/small_base.h"
#include "exchange/lots/lotrings.h"
#include "exchange/sublayer/exchange_fixture.h"
#include "foundation/errors.h"
#include "foundation/geometry/clip.h"
#include "platform/files/faultinject.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace textlots_test {

// A base that gives the texts inside its rectangles their numbers, and
// counts how often it was asked.
class FakeBase : public TLotRingsBaseI {
 public:
  struct TParcel {
    std::string Number;
    double MinX, MinY, MaxX, MaxY;
  };
  FakeBase(std::string Name, std::vector<TParcel> Parcels) : name_(std::move(Name)), parcels_(std::move(Parcels)) {}
  std::string Name() const override { return name_; }
  std::int32_t ReadAllLotRings(TSortedList& Texts, std::int32_t Tag, TExchangeUi&) override {
    ++Asked;
    if (Raise) throw Exception(kLotsReadErrorText);
    std::int32_t given = 0;
    for (std::int32_t i = 0; i < Texts.Count(); ++i) {
      TTextElem& t = *Texts.ItemAs<TTextElem>(i);
      if (t.Tag != 0) continue;
      for (const TParcel& p : parcels_) {
        if (t.X < p.MinX || t.X > p.MaxX || t.Y < p.MinY || t.Y > p.MaxY) continue;
        t.LotNumber = p.Number;
        t.Tag = Tag;
        ++given;
        break;
      }
    }
    return given;
  }

  int Asked = 0;
  bool Raise = false;

 private:
  std::string name_;
  std::vector<TParcel> parcels_;
};

std::string Blanks(std::size_t N) { return std::string(N, ' '); }

class TextLotsListing : public ExchangeTest {
 protected:
  std::string Listing(int SortKind, std::vector<TLotRingsBaseI*> Bases, bool MainFirst,
                      const TClip* Area = nullptr) {
    const std::string out = PathOf("lista.txt");
    TTextSubLayerAndLotsExporter e(Target(texts_, 0), Area, out, SortKind, std::move(Bases), MainFirst, ui_);
    e.Export();
    EXPECT_FALSE(ui_.open);
    return Read(out);
  }

  // The main base: "12/3" west of X 10, "12/10" north of it; the extra
  // base "Druga baza": "7" east of X 20.
  FakeBase main_{"Główna", {{"12/3", 0, 0, 10, 10}, {"12/10", 0, 10, 10, 20}}};
  FakeBase extra_{"Druga baza", {{"7", 20, 0, 30, 10}}};
};

// Code page 1250: "Łąka" and "Ogród".
const std::string kMeadow = "\xa3\xb9ka";
const std::string kGarden = "Ogr\xf3" "d";
// 47 bytes, the most a record holds; written 48 with its "|" doubled.
const std::string kLong = "Dom jednorodzinny przy ulicy Lipowej numer 14|5";

// Both orders over texts of every kind: the main base's numbers alone, the
// extra base's with its name in brackets, a text on no parcel alone or
// after 25 blanks, a text longer than its column followed at once by its
// number, a fraction and a "|" as the sublayer text format writes them,
// the position of a text with a reference point, and neither the symbol
// nor the texts of another sublayer.
TEST_F(TextLotsListing, BothOrdersOverEveryKindOfText) {
  ASSERT_EQ(kLong.size(), 47u);
  const std::string longListed = "Dom jednorodzinny przy ulicy Lipowej numer 14||5";
  ObjectSaveRecord fraction = Text(5, 15, std::string("12\0" "10", 5), kTextKindFraction);
  // Its anchor lies on no parcel, its reference point in the extra base.
  ObjectSaveRecord moved = Text(50, 50, kMeadow, kTextKindRefText);
  moved.SetRefOffset(TSingleVector{-25, -45});
  Add(texts_, {Text(5, 5, kGarden), Text(100, 100, "pole"), Text(6, 6, kLong), fraction, moved,
               Text(7, 7, "a|b"), Text(5, 5, "SYMBOL", kTextKindSymbol), Text(5, 5, "inna", kTextKindText, 1)});

  const std::string byText = Listing(kSortByText, {&main_, &extra_}, true);
  EXPECT_EQ(byText, "12|10" + Blanks(42) + "12/10\r\n" +
                        "a||b" + Blanks(43) + "12/3\r\n" +
                        longListed + "12/3\r\n" +
                        kGarden + Blanks(42) + "12/3\r\n" +
                        "pole\r\n" +
                        kMeadow + Blanks(43) + "7 (Druga baza)\r\n");
  EXPECT_EQ(saves_, 1);
  EXPECT_EQ(ui_.caption, kReadSublayerProgress);

  const std::string byNumber = Listing(kSortByNumber, {&main_, &extra_}, true);
  EXPECT_EQ(byNumber, Blanks(25) + "pole\r\n" +
                          "12/10" + Blanks(20) + "12|10\r\n" +
                          "12/3" + Blanks(21) + "a||b\r\n" +
                          "12/3" + Blanks(21) + longListed + "\r\n" +
                          "12/3" + Blanks(21) + kGarden + "\r\n" +
                          "7 (Druga baza)" + Blanks(31) + kMeadow + "\r\n");
}

// An empty sublayer, or an area holding no text, writes an empty file and
// asks no base; an area lists only the texts it holds.
TEST_F(TextLotsListing, EmptySublayerAndAreas) {
  EXPECT_EQ(Listing(kSortByText, {&main_}, true), "");
  Add(texts_, {Text(5, 5, "w"), Text(25, 5, "z")});
  const TRectClip none(200, 200, 300, 300);
  EXPECT_EQ(Listing(kSortByNumber, {&main_}, true, &none), "");
  EXPECT_EQ(main_.Asked, 0);
  const TRectClip west(0, 0, 10, 10);
  EXPECT_EQ(Listing(kSortByText, {&main_}, true, &west), "w" + Blanks(46) + "12/3\r\n");
}

// The bases are asked in order while some text has no parcel: all found in
// the main base, the extra bases are not asked; one left, the next base is
// asked and the one after it no more.
TEST_F(TextLotsListing, BasesAskedOnlyWhileATextHasNoParcel) {
  FakeBase third("Trzecia", {{"1", 0, 0, 100, 100}});
  Add(texts_, {Text(5, 5, "a"), Text(5, 15, "b")});
  Listing(kSortByText, {&main_, &extra_, &third}, true);
  EXPECT_EQ(main_.Asked, 1);
  EXPECT_EQ(extra_.Asked, 0);
  EXPECT_EQ(third.Asked, 0);

  Add(texts_, {Text(25, 5, "c")});
  EXPECT_EQ(Listing(kSortByText, {&main_, &extra_, &third}, true),
            "a" + Blanks(46) + "12/3\r\nb" + Blanks(46) + "12/10\r\nc" + Blanks(46) + "7 (Druga baza)\r\n");
  EXPECT_EQ(main_.Asked, 2);
  EXPECT_EQ(extra_.Asked, 1);
  EXPECT_EQ(third.Asked, 0);
}

// Without a main base the first base is named like any other; without any
// base (a view without parcel bases, or none at all) every text is listed
// without a parcel.
TEST_F(TextLotsListing, ViewWithoutMainBaseListsWithTheOthersOrNone) {
  Add(texts_, {Text(5, 5, "a"), Text(25, 5, "b")});
  EXPECT_EQ(Listing(kSortByText, {&extra_}, false), "a\r\nb" + Blanks(46) + "7 (Druga baza)\r\n");
  EXPECT_EQ(Listing(kSortByNumber, {}, false), Blanks(25) + "a\r\n" + Blanks(25) + "b\r\n");

  const std::string out = PathOf("bez.txt");
  for (const int kind : {kSearchLots, kSearchContours}) {
    TTextSubLayerAndLotsExporter e(Target(texts_, 0), nullptr, out, kind, kSortByText, nullptr, ui_);
    e.Export();
    EXPECT_EQ(Read(out), "a\r\nb\r\n") << kind;
  }
}

// A failed write, or a base that cannot be read, reaches the caller and
// leaves no file; the layer file is closed and the progress window gone.
TEST_F(TextLotsListing, FailureLeavesNoFile) {
  std::vector<ObjectSaveRecord> many;
  for (int i = 0; i < 3000; ++i) many.push_back(Text(i % 10, 5, "napis " + std::to_string(i)));
  Add(texts_, many);
  const std::string out = PathOf("przerwany.txt");
  {
    platform::FaultScope fault({platform::FaultOp::Write, 1, false, "przerwany.txt"});
    TTextSubLayerAndLotsExporter e(Target(texts_, 0), nullptr, out, kSortByText, {&main_}, true, ui_);
    EXPECT_THROW(e.Export(), EInOutError);
    EXPECT_TRUE(platform::FaultStruck());
  }
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_FALSE(ui_.open);

  main_.Raise = true;
  TTextSubLayerAndLotsExporter e(Target(texts_, 0), nullptr, out, kSortByText, {&main_}, true, ui_);
  EXPECT_THROW(e.Export(), Exception);
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(DBInt::OpenWarstwa(*store_, texts_, false), kDBOk);
  DBInt::CloseWarstwa(*store_, texts_);
}

TEST_F(TextLotsListing, OutputThatCannotBeCreatedIsTold) {
  const std::string out = PathOf("brak/x.txt");
  TTextSubLayerAndLotsExporter e(Target(texts_, 0), nullptr, out, kSortByText, {&main_}, true, ui_);
  e.Export();
  ASSERT_EQ(ui_.errors.size(), 1u);
  EXPECT_EQ(ui_.errors[0], "Nie można utworzyć pliku: " + out);
  EXPECT_EQ(saves_, 0);
  EXPECT_EQ(main_.Asked, 0);
}

// --- The parcel search over a parcel base ---------------------------------------------

int ByX(const TObject* A, const TObject* B) {
  const auto& a = *static_cast<const TTextElem*>(A);
  const auto& b = *static_cast<const TTextElem*>(B);
  if (a.X != b.X) return a.X < b.X ? -1 : 1;
  if (a.Y != b.Y) return a.Y < b.Y ? -1 : 1;
  return 0;
}

class LotRingsSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(scratch_ / "baza");
    base_ = MakeSmallBase(scratch_ / "baza", 3, false);
    ASSERT_EQ(base_->Error, 0);
    TDataBase& b = *base_;
    const auto p1 = static_cast<std::uint32_t>(PutSmallPoint(b, "1-1", 0, 0));
    const auto p2 = static_cast<std::uint32_t>(PutSmallPoint(b, "1-2", 10, 0));
    const auto p3 = static_cast<std::uint32_t>(PutSmallPoint(b, "1-3", 10, 10));
    const auto p4 = static_cast<std::uint32_t>(PutSmallPoint(b, "1-4", 0, 10));
    const auto p5 = static_cast<std::uint32_t>(PutSmallPoint(b, "1-5", 20, 0));
    const auto p6 = static_cast<std::uint32_t>(PutSmallPoint(b, "1-6", 20, 10));
    PutSmallLot(b, "5", {p1, p2, p3, p4, p1});
    // "6", archived when renumbered to "7": the old version comes first in
    // the file and is never the parcel of a text.
    const std::int32_t six = PutSmallLot(b, "6", {p2, p5, p6, p3, p2});
    TLotRecord old;
    b.LockFiles(true);
    ASSERT_TRUE(ReadLotRecord(b.Lots, six, old));
    old.Archive = RecordArchived;
    ASSERT_TRUE(WriteLotRecord(b.Lots, six, old));
    ASSERT_TRUE(b.UnlockFiles(true));
    PutSmallLot(b, "7", {p2, p5, p6, p3, p2});
    // A parcel whose ring lies beyond the ring file.
    b.LockFiles(true);
    std::int32_t recNo = 0;
    TLotRecord damaged = old;
    damaged.Number = "9";
    damaged.Archive = RecordActive;
    damaged.Extent = TExtent{100, 110, 0, 10};
    damaged.RingOffset = 1u << 20;
    ASSERT_TRUE(AddLotRecord(b.Lots, damaged, recNo));
    ASSERT_TRUE(b.UnlockFiles(true));
    lots_ = std::make_unique<TLotsService>(b);
  }

  void AddText(double X, double Y, std::int32_t Tag = 0, const std::string& Number = "") {
    auto t = std::make_unique<TTextElem>();
    t->Text = "t";
    t->X = X;
    t->Y = Y;
    t->Tag = Tag;
    t->LotNumber = Number;
    texts_.Add(std::move(t));
  }
  const TTextElem& At(std::int32_t I) const { return *texts_.ItemAs<TTextElem>(I); }

  ScratchFolder scratch_;
  std::unique_ptr<TDataBase> base_;
  std::unique_ptr<TLotsService> lots_;
  TSortedObjList texts_{100, ByX};
  RecordingUi ui_;
};

// Texts inside the active parcels get their numbers and the tag; one inside
// the damaged parcel, one on no parcel and one numbered by an earlier base
// keep what they had; the archived version never wins.
TEST_F(LotRingsSearch, GivesActiveParcelsToTextsWithoutOne) {
  AddText(5, 5);
  AddText(15, 5);
  AddText(105, 5);
  AddText(50, 50);
  AddText(16, 6, 1, "x");
  texts_.Sort();
  TLotsServiceRings rings("Baza A", *lots_);
  EXPECT_EQ(rings.ReadAllLotRings(texts_, 2, ui_), 2);
  const struct {
    const char* Number;
    std::int32_t Tag;
  } expected[] = {{"5", 2}, {"7", 2}, {"x", 1}, {"", 0}, {"", 0}};
  for (std::int32_t i = 0; i < texts_.Count(); ++i) {
    EXPECT_EQ(At(i).LotNumber, expected[i].Number) << i;
    EXPECT_EQ(At(i).Tag, expected[i].Tag) << i;
  }
  EXPECT_EQ(ui_.caption, "Baza A");
  EXPECT_EQ(ui_.maximum, 4);
  EXPECT_FALSE(ui_.open);
}

// A parcel file that cannot be read raises the read error, with the
// base's transaction released: the next search goes through.
TEST_F(LotRingsSearch, ReadFailureRaisesAndReleases) {
  AddText(5, 5);
  texts_.Sort();
  TLotsServiceRings rings("Baza A", *lots_);
  {
    platform::FaultScope fault({platform::FaultOp::Read, 1, true, "Dzialki.dat"});
    try {
      rings.ReadAllLotRings(texts_, 1, ui_);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), kLotsReadErrorText);
    }
  }
  EXPECT_FALSE(ui_.open);
  EXPECT_EQ(rings.ReadAllLotRings(texts_, 1, ui_), 1);
  EXPECT_EQ(At(0).LotNumber, "5");
}

}  // namespace textlots_test
