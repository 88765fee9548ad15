// A parcels group for the tests of the loading service: it records what the
// service asks of it and answers with the values a test sets. A filter that
// refuses the texts a test lists. Used on the test's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cadbase/files/basefiles.h"
#include "cadbase/loading/dataservice.h"
#include "cadbase/loading/loadgroup.h"

class TFakeLoadGroup : public TLoadGroupI {
public:
  std::string GroupName() const override { return Name; }
  std::int32_t HashTableLength() const override { return HashLength; }
  bool EditingLots() const override { return Editing; }

  bool HasTextLayer() const override { return TextLayer; }
  std::string TextLayerName() const override { return "NUMERY"; }
  void LoadTextLayer(TCancel*) override { Calls.push_back("LoadTextLayer"); }
  void LoadTextLayerInWindow(const TRealRect&, TCancel*) override {
    Calls.push_back("LoadTextLayerInWindow");
  }
  void UnloadTextLayer() override { Calls.push_back("UnloadTextLayer"); }

  void SetPointsLoadedSingly(bool On) override { PointsSingly = On; }
  void SetAreaLoaded(bool On) override { AreaLoaded = On; }
  void SetArchiveState(bool On) override { ArchiveState = On; }

  std::string InterfaceDirectory() const override { return InterfaceDir; }
  std::string InterfaceId() const override { return "1"; }

  // The record's number: the filters below look at it alone.
  std::string LotTaggedText(const TLotRecord& Lot, std::int32_t) override { return Lot.Number; }
  std::string PointTaggedText(const TPointRecord& Point, std::int32_t) override {
    return Point.Number;
  }

  int RunSelectionWindow(TDataBaseService& Service, int How, bool& AnalysisOn,
                         TCancel* Cancel) override {
    Calls.push_back("RunSelectionWindow " + std::to_string(How));
    if (Window) return Window(Service, How, AnalysisOn, Cancel);
    return 1;
  }

  std::string Name = "DZIAŁKI";
  std::int32_t HashLength = 0;
  bool Editing = false;
  bool TextLayer = false;
  bool PointsSingly = false;
  bool AreaLoaded = false;
  bool ArchiveState = false;
  std::string InterfaceDir = "/tmp/";
  std::vector<std::string> Calls;
  std::function<int(TDataBaseService&, int, bool&, TCancel*)> Window;
};

// Refuses every text in Refused and counts the questions.
class TFakeFilter : public TRecordFilterI {
public:
  bool PassFilter(std::string_view TaggedText) override {
    Asked.emplace_back(TaggedText);
    return Refused.count(std::string(TaggedText)) == 0;
  }
  std::set<std::string> Refused;
  std::vector<std::string> Asked;
};

// The group's lists and colours, and a service over them in a mode.
struct TLoadedModel {
  TObjList Lots;
  TObjList Points;
  TObjList Connections;
  TIntList LotRecords;
  TIntList PointRecords;
  TColorMng Colours;
  std::uint8_t ColorIndexes[4] = {3, 4, 5, 6};
  TFakeLoadGroup Group;
};

// The number texts of the parcel (point) records a list names, in list
// order; a record that cannot be read fails the test.
inline std::vector<std::string> LotRecordNumbers(TDataBase& Base, const TIntList& RecNos) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < RecNos.Count(); ++i) {
    TLotRecord lot;
    EXPECT_TRUE(ReadLotRecord(Base.Lots, RecNos.Get(i), lot));
    out.push_back(lot.Number);
  }
  return out;
}
inline std::vector<std::string> PointRecordNumbers(TDataBase& Base, const TIntList& RecNos) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < RecNos.Count(); ++i) {
    TPointRecord point;
    EXPECT_TRUE(ReadPointRecord(Base.Points, RecNos.Get(i), point));
    out.push_back(point.Number);
  }
  return out;
}
