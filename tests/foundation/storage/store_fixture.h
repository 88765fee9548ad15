// Shared by the tests of the stored files (record files, index files): a
// file's bytes in memory with little-endian fields in them, and a fixture
// giving each test its own scratch folder and the record layer's globals in
// their initial state. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/storage/btree.h"
#include "foundation/storage/bytes.h"
#include "foundation/storage/recordfile.h"
#include "common/file_bytes.h"
#include "common/scratch_folder.h"


inline void PatchI32(Bytes& bytes, std::size_t offset, std::int32_t value) {
  PutI32(bytes.data() + offset, value);
}

inline std::int32_t I32At(const Bytes& bytes, std::size_t offset) { return GetI32(bytes.data() + offset); }

// Bytes of a record or index file with the header's change counter masked:
// every writer transaction counts, a failed or rolled-back one too.
inline Bytes Masked(Bytes bytes) {
  if (bytes.size() >= 16) bytes[14] = bytes[15] = 0;
  return bytes;
}

// Every item of an index in order through NextKey, as "key/rec"; stops at
// the first error word.
inline std::vector<std::string> ScanIndex(TIndexFile& ix) {
  std::vector<std::string> items;
  ix.PathDepth = 0;
  std::int32_t rec = 0;
  std::string key;
  for (NextKey(ix, rec, key); DBOk; NextKey(ix, rec, key))
    items.push_back(key + "/" + std::to_string(rec));
  return items;
}

class StoreFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DBMultiUser = false;
    DBErrorCode = 0;
    DBOk = true;
  }
  void TearDown() override {
    DBMultiUser = false;
    DBWaitCursor = nullptr;
  }
  std::string PathOf(const std::string& name) const { return scratch_ / name; }

  ScratchFolder scratch_;
};
