// Small parcel bases for the tests of the services: a base made in a
// folder and opened as a workstation opens it, and points and parcels put
// straight into its files (records, keys, rings, inline links), so that a
// test of one service does not depend on the other's writers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cadbase/files/basefiles.h"
#include "common/file_bytes.h"
#include "cadbase/database.h"
#include "cadbase/files/numbers.h"
#include "foundation/geometry/extent.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/recordfile.h"

// Makes an empty base in Dir with the default formats, then opens it shared
// as client ClientId, with the lock manager and the reservation service
// when Services is set.
inline std::unique_ptr<TDataBase> MakeSmallBase(const std::string& Dir, std::uint16_t ClientId = 7,
                                                bool Services = true) {
  TDataBase(Dir, ClientId, true, false, false, kDefaultLotNumberFormat, kDefaultPointNumberFormat);
  return std::make_unique<TDataBase>(Dir, ClientId, true, true, Services, kDefaultLotNumberFormat,
                                     kDefaultPointNumberFormat);
}

// Appends an active point (of feature Feature) and its key; its record
// number, 0 on a failure (reported to the test).
inline std::int32_t PutSmallPoint(TDataBase& Base, const std::string& Number, double X, double Y,
                                  std::uint8_t Feature = 0) {
  TPointRecord point;
  point.Number = Number;
  point.X = X;
  point.Y = Y;
  point.Feature = Feature;
  std::string key;
  EXPECT_TRUE(FormatNumberFieldEx(Number, Base.PointFormat, key)) << Number;
  std::int32_t recNo = 0;
  Base.LockFiles(true);
  EXPECT_TRUE(AddPointRecord(Base.Points, point, recNo)) << Number;
  AddKey(Base.PointIndex, recNo, key);
  EXPECT_EQ(DBErrorCode, DBErrNone) << Number;
  EXPECT_TRUE(Base.UnlockFiles(true));
  return recNo;
}

// Appends an active parcel whose ring is the points Ring (record numbers,
// the first repeated at the end by the caller), its key, and one inline
// link to it in each distinct point of the ring (points of at most four
// links only); its record number, 0 on a failure.
inline std::int32_t PutSmallLot(TDataBase& Base, const std::string& Number, const std::vector<std::uint32_t>& Ring) {
  TLotRecord lot;
  lot.Number = Number;
  ClearExtent(lot.Extent);
  lot.RingCount = static_cast<std::uint16_t>(Ring.size());
  std::string key;
  EXPECT_TRUE(FormatNumberField(Number, Base.LotFormat, key)) << Number;
  std::int32_t recNo = 0;
  Base.LockFiles(true);
  for (std::uint32_t p : Ring) {
    TPointRecord point;
    EXPECT_TRUE(ReadPointRecord(Base.Points, static_cast<std::int32_t>(p), point));
    ExtentAddPoint(lot.Extent, point.X, point.Y);
  }
  EXPECT_TRUE(AppendRing(Base.RingFile, Ring, lot.RingOffset));
  EXPECT_TRUE(AddLotRecord(Base.Lots, lot, recNo)) << Number;
  AddKey(Base.LotIndex, recNo, key);
  EXPECT_EQ(DBErrorCode, DBErrNone) << Number;
  // Every entry but the closing repeat; a corner met twice links once.
  for (std::size_t i = 0; i + 1 < Ring.size(); ++i) {
    TPointRecord point;
    const auto p = static_cast<std::int32_t>(Ring[i]);
    EXPECT_TRUE(ReadPointRecord(Base.Points, p, point));
    bool linked = false;
    for (std::uint16_t k = 0; k < point.LinkCount && k < MaxInlineLinks; ++k)
      linked = linked || point.Links[k] == static_cast<std::uint32_t>(recNo);
    if (linked) continue;
    EXPECT_LT(point.LinkCount, MaxInlineLinks) << "a small base links inline only";
    if (point.LinkCount >= MaxInlineLinks) continue;
    point.Links[point.LinkCount++] = static_cast<std::uint32_t>(recNo);
    EXPECT_TRUE(WritePointRecord(Base.Points, p, point));
  }
  EXPECT_TRUE(Base.UnlockFiles(true));
  return recNo;
}

// The six files of the base in Dir as one text (each file's name, size and
// bytes in hex), the change counter of the record files' headers left out
// (the end of every write transaction raises it): equal texts before and
// after an operation mean that it wrote nothing.
inline std::string SmallBaseFilesText(const std::string& Dir) {
  std::string all;
  for (const char* name : {LotsDataFileName, LotsIndexFileName, PointsDataFileName, PointsIndexFileName,
                           RingFileName, LinkFileName}) {
    Bytes bytes = ReadBytes(Dir + "/" + name);
    const bool records = name != std::string(RingFileName) && name != std::string(LinkFileName);
    if (records && bytes.size() >= 16) bytes[14] = bytes[15] = 0;
    all += std::string(name) + ":" + std::to_string(bytes.size()) + ":";
    for (std::uint8_t b : bytes) {
      all += "0123456789abcdef"[b >> 4];
      all += "0123456789abcdef"[b & 15];
    }
    all += "\n";
  }
  return all;
}
