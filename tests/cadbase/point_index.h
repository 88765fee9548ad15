// The record numbers under the keys of a base's point index, for the tests
// and their peer process that check what an index holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cadbase/database.h"

// In key order, walked inside a read transaction; at most MaxKeys.
inline std::vector<std::int32_t> PointIndexRecords(TDataBase& Base, std::int32_t MaxKeys = 10000000) {
  std::vector<std::int32_t> records;
  Base.LockPointFiles(false);
  std::int32_t recNo = 0;
  std::string key;
  for (std::int32_t steps = 0; steps < MaxKeys; ++steps) {
    NextKey(Base.PointIndex, recNo, key);
    if (!DBOk) break;
    records.push_back(recNo);
  }
  Base.UnlockPointFiles(false);
  return records;
}
