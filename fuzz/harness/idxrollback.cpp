// Rollback side files of a shared index (idxrollback.h): the input is the
// side file found beside a small shared index. It is parsed, then met as a
// dead writer's leftover: a reader scans the index through it, a writer
// rolls the index back. A side file that parses leaves an index of its old
// size and removes itself; a void one changes no byte of the index but its
// change counter. Neither ever crashes or loops.
//
// Input: the side file.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "foundation/storage/btree.h"
#include "foundation/storage/idxrollback.h"
#include "foundation/storage/recordfile.h"
#include "fuzz_common.h"
#include "platform/files/files.h"

namespace {

constexpr int kKeyLength = 4;
constexpr int kKeys = 200;             // three levels of pages: root and leaves
constexpr std::int32_t kMaxSteps = 20000;  // far more than the pages can hold

// Every step of a scan, bounded; the scan may end on a damaged page.
void Scan(TIndexFile& ix) {
  ix.PathDepth = 0;
  std::string key;
  std::int32_t rec = 0;
  for (std::int32_t step = 0; step < kMaxSteps; ++step) {
    NextKey(ix, rec, key);
    if (!DBOk) return;
  }
  fuzz::Fail("a scan went on past every item the file can hold");
}

// The index every input meets, made once (one transaction, one flush).
const std::vector<std::uint8_t>& IndexImage() {
  static const std::vector<std::uint8_t> image = [] {
    const std::string path = fuzz::PathOf("made.idx");
    TIndexFile ix;
    MakeIndex(ix, nullptr, path, kKeyLength, false, false);
    fuzz::Check(ix.IsOpen, "MakeIndex");
    for (int i = 1; i <= kKeys; ++i) {
      std::string key = "k" + std::to_string(1000 + i).substr(1);
      AddKey(ix, i, key);
      fuzz::Check(DBOk, "AddKey");
    }
    CloseIndex(ix);
    return fuzz::ReadFile(path);
  }();
  return image;
}

std::vector<std::uint8_t> WithoutCounter(std::vector<std::uint8_t> bytes) {
  if (bytes.size() >= 16) bytes[14] = bytes[15] = 0;
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint16_t pageSize = IndexPageSize(kKeyLength);
  TIndexRollback parsed;
  const bool valid = ParseIndexRollback(data, size, pageSize, parsed);
  if (valid) {
    std::set<std::int32_t> pages(parsed.Pages.begin(), parsed.Pages.end());
    fuzz::Check(pages.size() == parsed.Pages.size(), "a page with two images");
    fuzz::Check(parsed.Images.size() == parsed.Pages.size() * pageSize, "images and pages differ in count");
    for (const std::int32_t n : parsed.Pages)
      fuzz::Check(n >= 1 && n < parsed.OldSize / pageSize, "a page outside the old file");
  }

  const std::vector<std::uint8_t>& before = IndexImage();
  const std::string path = fuzz::PutFile("wyc.idx", before.data(), before.size());
  DBMultiUser = true;
  const std::string side = IndexRollbackPath(path);
  fuzz::PutFile("wyc.idx.WYC", data, size);

  TIndexFile ix;
  OpenIndex(ix, nullptr, path, kKeyLength, false, true);
  fuzz::Check(ix.IsOpen, "OpenIndex");
  // A reader writes nothing.
  Scan(ix);
  CheckInvariants(ix);
  fuzz::Check(fuzz::ReadFile(path) == before, "a reader wrote the index");
  fuzz::Check(platform::FileExists(side), "a reader removed the side file");
  // A writer rolls back (or removes a void side file) before anything else.
  DBErrorCode = 0;
  LockIndexFile(ix, true, true);
  const std::uint16_t error = DBErrorCode;
  LockIndexFile(ix, false, true);
  if (error == 0) {
    fuzz::Check(!platform::FileExists(side), "the side file outlived the rollback");
    const std::vector<std::uint8_t> after = fuzz::ReadFile(path);
    if (valid)
      fuzz::Check(after.size() == static_cast<std::size_t>(parsed.OldSize), "not the old size");
    else
      fuzz::Check(WithoutCounter(after) == WithoutCounter(before), "a void side file changed the index");
  }
  Scan(ix);
  CheckInvariants(ix);
  CloseIndex(ix);
  DBMultiUser = false;
  platform::DeleteFile(side);
  return 0;
}
