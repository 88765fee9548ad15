#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cadbase/files/basefiles.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/loading/fake_group.h"
#include "cadbase/small_base.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "foundation/text/datetime.h"
#include "foundation/threads/cancel.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"

namespace namewalk_tests {

using Texts = std::vector<std::string>;

// The parcels of the scene in the order of their keys: the own number is
// right-aligned in its field, so shorter numbers come first, and numbers
// with a precinct after every number without one.
const Texts kLotsInKeyOrder = {"11",   "12",   "12/1",   "13",      "14",    "15",
                               "15/2", "16",   "120",    "125",     "129",   "130",
                               "1200", "1299", "12.5-7", "12.88-1", "13.1-1"};

// A small base whose parcels are kLotsInKeyOrder, each a triangle of points
// "9-<k>" of its own (11 has 9-1 to 9-3, 12 has 9-4 to 9-6) except 16,
// which lies beside 12 over its segment 9-5 / 9-6; isolated points 12, 13,
// 15 and 20. A loading service over a fake group in Mode. Without WithLots
// the base stays empty and Start makes the service later.
struct TNameScene {
  explicit TNameScene(std::int32_t Mode = kModeLayer, bool WithLots = true) {
    platform::EnsureApplication();
    Base = MakeSmallBase(Dir.Path(), 7);
    EXPECT_EQ(Base->Error, 0);
    if (!WithLots) return;
    for (const std::string& number : kLotsInKeyOrder) {
      if (number == "16") continue;
      PutTriangle(number);
    }
    const std::int32_t apex = NewPoint();
    PutSmallLot(*Base, "16", Ring({Ring12[1], apex, Ring12[2], Ring12[1]}));
    for (const char* number : {"12", "13", "15", "20"}) {
      P[number] = PutSmallPoint(*Base, number, 100 + static_cast<double>(P.size()), 100);
    }
    Start(Mode);
  }

  // The service over the base as it stands, with its tables and choice.
  void Start(std::int32_t Mode) {
    Service =
        std::make_unique<TDataBaseService>(*Base, Model.Colours, Model.ColorIndexes, Model.Group);
    Service->Attach(Model.Lots, Model.Points, Model.Connections, Model.LotRecords,
                    Model.PointRecords, Mode);
    Service->PrepareTables();
    Service->ResetChoice();
  }

  std::int32_t NewPoint() {
    const std::string number = "9-" + std::to_string(P.size() + 1);
    const double k = static_cast<double>(P.size());
    P[number] = PutSmallPoint(*Base, number, k, k * k);
    return P[number];
  }
  static std::vector<std::uint32_t> Ring(const std::vector<std::int32_t>& Points) {
    return std::vector<std::uint32_t>(Points.begin(), Points.end());
  }
  void PutTriangle(const std::string& Number) {
    const std::vector<std::int32_t> corners = {NewPoint(), NewPoint(), NewPoint()};
    if (Number == "12") Ring12 = corners;
    PutSmallLot(*Base, Number, Ring({corners[0], corners[1], corners[2], corners[0]}));
  }

  bool Parse(const std::string& Name, bool IsLot = true, bool Neighbours = false) {
    return Service->ParseName(Name, IsLot, Cancel, Neighbours);
  }

  // The parcels and points taken, by number, in the order taken.
  Texts Lots() { return LotRecordNumbers(*Base, Model.LotRecords); }
  Texts Points() { return PointRecordNumbers(*Base, Model.PointRecords); }

  ScratchFolder Dir;
  std::unique_ptr<TDataBase> Base;
  TLoadedModel Model;
  std::unique_ptr<TDataBaseService> Service;
  std::unique_ptr<TCancel> Cancel;
  std::map<std::string, std::int32_t> P;
  std::vector<std::int32_t> Ring12;
};

Texts Slice(const std::string& From, const std::string& To) {
  const auto from = std::find(kLotsInKeyOrder.begin(), kLotsInKeyOrder.end(), From);
  const auto to = std::find(kLotsInKeyOrder.begin(), kLotsInKeyOrder.end(), To);
  return Texts(from, to + 1);
}

struct TWalkCase {
  const char* name;
  Texts lots;
};

TEST(NameExpressions, RangesAndPrefixesLoadTheirParcelsInKeyOrder) {
  const TWalkCase cases[] = {
      // Both ends and what lies between; 15/2 is above the key of 15.
      {"12:15", Slice("12", "15")},
      {"11:11", {"11"}},
      // A high end that is no parcel: up to the last key below it.
      {"14:127", Slice("14", "125")},
      // A low end below every key, a high end above every key.
      {"0:11", {"11"}},
      {"1200:99.99-999999", Slice("1200", "13.1-1")},
      // The prefix itself, then every longer number it begins.
      {"12*", {"12", "12/1", "120", "125", "129", "1200", "1299"}},
      {"13*", {"13", "130"}},
      {"12.*", {"12.5-7", "12.88-1"}},
      {"1.*", {}},
      {"*", kLotsInKeyOrder},
      {"14", {"14"}},
      {"12.88-1", {"12.88-1"}},
  };
  for (const TWalkCase& c : cases) {
    for (const std::int32_t mode : {kModeLayer, kModeLotChoice}) {
      TNameScene scene(mode);
      platform::TScriptedResponder responder(Fail);
      scene.Service->ShowMessages = false;
      EXPECT_EQ(scene.Parse(c.name), !c.lots.empty()) << c.name;
      EXPECT_EQ(scene.Service->ErrorCode, 0) << c.name;
      EXPECT_EQ(scene.Lots(), c.lots) << c.name << " in mode " << mode;
      EXPECT_TRUE(responder.Shown().empty()) << c.name;
    }
  }
}

TEST(NameExpressions, NeighboursGoOneLevelFurtherExceptForTheWholeBase) {
  platform::TScriptedResponder responder(Fail);
  TNameScene with;
  ASSERT_TRUE(with.Parse("12", true, true));
  EXPECT_EQ(with.Lots(), (Texts{"12", "16"}));

  TNameScene without;
  ASSERT_TRUE(without.Parse("12"));
  EXPECT_EQ(without.Lots(), Texts{"12"});

  // The lone asterisk walks the keys alone: the same parcels in the same
  // order, the same points and connections.
  TNameScene all;
  TNameScene allWithNeighbours;
  ASSERT_TRUE(all.Parse("*"));
  ASSERT_TRUE(allWithNeighbours.Parse("*", true, true));
  EXPECT_EQ(all.Lots(), kLotsInKeyOrder);
  EXPECT_EQ(allWithNeighbours.Lots(), all.Lots());
  EXPECT_EQ(allWithNeighbours.Points(), all.Points());
  EXPECT_EQ(allWithNeighbours.Model.Connections.Count(), all.Model.Connections.Count());
}

TEST(NameExpressions, PointsComeAloneInPointChoiceAndWithTheirParcelsOnTheMap) {
  platform::TScriptedResponder responder(Fail);
  // On the map a point brings its parcels, and they their points.
  TNameScene layer(kModeLayer);
  ASSERT_TRUE(layer.Parse("9-4", false));
  EXPECT_EQ(layer.Points(), (Texts{"9-4", "9-5", "9-6"}));
  EXPECT_EQ(layer.Lots(), Texts{"12"});

  TNameScene choice(kModePointChoice);
  ASSERT_TRUE(choice.Parse("9-4", false));
  EXPECT_EQ(choice.Points(), Texts{"9-4"});
  EXPECT_TRUE(choice.Lots().empty());

  TNameScene range(kModePointChoice);
  ASSERT_TRUE(range.Parse("12:15", false));
  EXPECT_EQ(range.Points(), (Texts{"12", "13", "15"}));
  ASSERT_TRUE(range.Parse("2*", false));
  EXPECT_EQ(range.Points(), (Texts{"12", "13", "15", "20"}));
}

struct TMessageCase {
  const char* name;
  bool isLot;
  const char* text;
  const char* caption;
  unsigned flags;
};

TEST(NameExpressions, MessagesGoToLastMessageAndAreShownOnlyWhenAsked) {
  const unsigned stop = platform::MB_OK | platform::MB_ICONERROR;
  const unsigned information = platform::MB_OK | platform::MB_ICONINFORMATION;
  const TMessageCase cases[] = {
      {"12*5", true, "Nieprawidłowa nazwa: 12*5", "Błąd", stop},
      {"*1", false, "Nieprawidłowa nazwa: *1", "Błąd", stop},
      {"1.2.3", true, "Nieprawidłowy format nazwy: 1.2.3", "Błąd", stop},
      {"17", true, "Działki nie znaleziono: 17", "Błąd", stop},
      {"99", false, "Punktu nie znaleziono: 99", "Błąd", stop},
      {"1.2.3:15", true, "Nieprawidłowy format nazwy 1.2.3", "Błąd", stop},
      {"12:7.7.7", false, "Nieprawidłowy format nazwy 7.7.7", "Błąd", stop},
      {"15:12", true, "Elementów przedziału nie znaleziono: 15:12", "Błąd", information},
      {"21:29", false, "Elementów przedziału nie znaleziono: 21:29", "Błąd", information},
      // Every range of the prefix finds nothing: only the final message.
      {"17*", true, "Elementów nie znaleziono 17*", "", information},
      {"77.*", true, "Elementów nie znaleziono 77.*", "", information},
      {"3*", false, "Elementów nie znaleziono 3*", "", information},
  };
  for (const TMessageCase& c : cases) {
    {
      TNameScene scene;
      platform::TScriptedResponder responder(Fail);
      responder.AnswerMessageBox(platform::IDOK);
      scene.Cancel = std::make_unique<TCancel>(2000, "Ładowanie działek");
      EXPECT_FALSE(scene.Parse(c.name, c.isLot)) << c.name;
      EXPECT_EQ(scene.Service->LastMessage, c.text);
      ASSERT_EQ(responder.Shown().size(), 1u) << c.name;
      EXPECT_EQ(responder.Shown()[0].text, c.text);
      EXPECT_EQ(responder.Shown()[0].caption, c.caption) << c.name;
      EXPECT_EQ(responder.Shown()[0].flags, c.flags) << c.name;
      // The cancel window was freed, not to hide the box.
      EXPECT_EQ(scene.Cancel.get(), nullptr) << c.name;
      EXPECT_TRUE(scene.Lots().empty()) << c.name;
      EXPECT_TRUE(scene.Points().empty()) << c.name;
    }
    {
      TNameScene scene;
      platform::TScriptedResponder responder(Fail);
      scene.Service->ShowMessages = false;
      scene.Service->LastMessage = "poprzedni";
      scene.Cancel = std::make_unique<TCancel>(2000, "Ładowanie działek");
      EXPECT_FALSE(scene.Parse(c.name, c.isLot)) << c.name;
      EXPECT_EQ(scene.Service->LastMessage, c.text);
      EXPECT_TRUE(responder.Shown().empty()) << c.name;
      EXPECT_NE(scene.Cancel.get(), nullptr) << c.name;
    }
  }
}

TEST(NameExpressions, TheWholeOfAnEmptyBaseIsNothingWithoutAMessage) {
  TNameScene scene(kModeLayer, false);
  scene.Start(kModeLayer);
  platform::TScriptedResponder responder(Fail);
  EXPECT_FALSE(scene.Parse("*"));
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_EQ(scene.Service->ErrorCode, 0);
}

TEST(NameExpressions, CancellingStopsTheWalkAfterTheRecordAtHand) {
  for (const char* name : {"*", "12:15", "12*", "12.*"}) {
    TNameScene scene;
    platform::TScriptedResponder responder(Fail);
    scene.Cancel = std::make_unique<TCancel>(2000, "Ładowanie działek");
    scene.Cancel->SetCanceled();
    EXPECT_TRUE(scene.Parse(name)) << name;
    EXPECT_EQ(scene.Lots().size(), 1u) << name;
    EXPECT_NE(scene.Cancel.get(), nullptr);
  }
}

TPackedDateTime Date(std::uint16_t Year, std::uint16_t Month, std::uint16_t Day) {
  TPackedDateTime date = 0;
  PackDateTime(date, TDateTimeRec{Year, Month, Day, 12, 0, 0});
  return date;
}

// A base with parcels of several dates around 10 May 2020: 12 current since
// before it; 13 archived on 15 May (valid then) and its current version made
// that day; 14 archived on 5 May; 15 made on 11 May. Archived versions are
// not in the index.
struct TDatedScene : TNameScene {
  TDatedScene() : TNameScene(kModeLayer, false) {
    Put("12", Date(2020, 5, 1), 0, RecordActive);
    Archived13 = Put("13", Date(2020, 4, 1), Date(2020, 5, 15), RecordArchived);
    Current13 = Put("13", Date(2020, 5, 15), 0, RecordActive);
    Put("14", Date(2020, 4, 1), Date(2020, 5, 5), RecordArchived);
    Put("15", Date(2020, 5, 11), 0, RecordActive);
    Start(kModeLayer);
  }

  std::int32_t Put(const std::string& Number, TPackedDateTime Created, TPackedDateTime Archived,
                   std::uint8_t Archive) {
    const std::vector<std::int32_t> corners = {NewPoint(), NewPoint(), NewPoint()};
    const std::vector<std::uint32_t> ring = Ring({corners[0], corners[1], corners[2], corners[0]});
    TLotRecord lot;
    lot.Number = Number;
    lot.Archive = Archive;
    // A version is valid from its last significant change to its archiving.
    lot.Created = Created;
    lot.Changed = Created;
    lot.Archived = Archived;
    lot.RingCount = static_cast<std::uint16_t>(ring.size());
    std::int32_t recNo = 0;
    Base->LockFiles(true);
    EXPECT_TRUE(AppendRing(Base->RingFile, ring, lot.RingOffset));
    EXPECT_TRUE(AddLotRecord(Base->Lots, lot, recNo));
    if (Archive == RecordActive) {
      std::string key;
      EXPECT_TRUE(FormatNumberField(Number, Base->LotFormat, key));
      AddKey(Base->LotIndex, recNo, key);
    }
    EXPECT_TRUE(Base->UnlockFiles(true));
    return recNo;
  }

  std::int32_t Archived13 = 0;
  std::int32_t Current13 = 0;
};

TEST(NameExpressions, AtAnArchiveDateTheRecordsValidThenAreLoaded) {
  struct TDateCase {
    const char* name;
    Texts lots;
    bool result;
  };
  const TDateCase atDate[] = {
      {"*", {"12", "13"}, true},
      {"12:15", {"12", "13"}, true},
      {"1*", {"12", "13"}, true},
      {"13", {"13"}, true},
      // No record valid then: nothing, and no message.
      {"14", {}, true},
      {"15", {}, true},
  };
  for (const TDateCase& c : atDate) {
    TDatedScene scene;
    platform::TScriptedResponder responder(Fail);
    scene.Service->ArchiveDate = Date(2020, 5, 10);
    EXPECT_EQ(scene.Parse(c.name), c.result) << c.name;
    Texts lots = scene.Lots();
    std::sort(lots.begin(), lots.end());
    EXPECT_EQ(lots, c.lots) << c.name;
    EXPECT_EQ(scene.Service->ErrorCode, 0) << c.name;
    EXPECT_TRUE(responder.Shown().empty()) << c.name;
    // 13 as it stood then: the archived version.
    for (std::int32_t i = 0; i < scene.Model.LotRecords.Count(); ++i)
      EXPECT_NE(scene.Model.LotRecords.Get(i), scene.Current13) << c.name;
  }

  // The current state through the index: the archived versions are not there.
  TDatedScene now;
  platform::TScriptedResponder responder(Fail);
  now.Service->ShowMessages = false;
  ASSERT_TRUE(now.Parse("*"));
  EXPECT_EQ(now.Lots(), (Texts{"12", "13", "15"}));
  EXPECT_EQ(now.Model.LotRecords.Get(1), now.Current13);
  EXPECT_FALSE(now.Parse("14"));
  EXPECT_EQ(now.Service->LastMessage, "Działki nie znaleziono: 14");
}

}  // namespace namewalk_tests
