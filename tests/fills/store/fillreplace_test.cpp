/*
 * Checks that a fill file and its companion are replaced together or not at all. The tests put
 * files into a scratch folder, call ReplaceFillFiles and compare the folder's contents by name and
 * bytes. For the failures, a fault plan makes one chosen file operation fail during the call.
 */
#include "fills/store/fillreplace.h"

#include <gtest/gtest.h>

#include "common/file_bytes.h"
#include "common/scratch_folder.h"
#include "platform/files/faultinject.h"

namespace {

using platform::FaultOp;

TEST(FillReplace, BothFilesTakeTheirPlace) {
  ScratchFolder dir;
  const std::string fill = dir.Put("a.tvs", "old fill");
  dir.Put("a.dfa", "old dfa");
  ASSERT_TRUE(ReplaceFillFiles(fill, "new fill", TDfaReplacement{dir / "a.dfa", "new dfa"}));
  // The whole folder is compared, so a temporary file left behind fails the test too.
  EXPECT_EQ(FolderBytes(dir.Path()),
            (std::map<std::string, Bytes>{{"a.dfa", Bytes{'n', 'e', 'w', ' ', 'd', 'f', 'a'}},
                                          {"a.tvs", Bytes{'n', 'e', 'w', ' ', 'f', 'i', 'l', 'l'}}}));
  // In place: the companion is not touched; a new file is made.
  ASSERT_TRUE(ReplaceFillFiles(dir / "b.tvs", "b", std::nullopt));
  EXPECT_EQ(ScratchFolder::Get(dir / "b.tvs"), "b");
  EXPECT_EQ(ScratchFolder::Get(dir / "a.dfa"), "new dfa");
}

TEST(FillReplace, AFailureLeavesTheOldFilesByteForByte) {
  // Each failure in turn: writing either temporary file, flushing it, and
  // renaming the fill file or, after it, the companion.
  struct Case {
    const char* Name;
    FaultOp Op;
    std::uint32_t Nth;
    // Matched as a part of the path. The targets end in /a.tvs and /a.dfa, which do not contain
    // "/tvs" or "/dfa", so the temporary files are the ones hit.
    const char* Path;
  };
  const Case cases[] = {
      {"fill write", FaultOp::Write, 1, "/tvs"},
      {"companion write", FaultOp::Write, 1, "/dfa"},
      {"fill flush", FaultOp::Flush, 1, "/tvs"},
      {"companion flush", FaultOp::Flush, 1, "/dfa"},
      {"fill rename", FaultOp::Rename, 1, "/tvs"},
      {"companion rename", FaultOp::Rename, 1, "/dfa"},
  };
  // When the companion's rename fails, the fill file is already in place: its old bytes must come
  // back, or the new file must go if there was none.
  for (bool oldFiles : {true, false}) {
    for (const Case& c : cases) {
      ScratchFolder dir;
      if (oldFiles) {
        dir.Put("a.tvs", "old fill");
        dir.Put("a.dfa", "old dfa");
      }
      const auto before = FolderBytes(dir.Path());
      platform::FaultPlan plan;
      plan.Op = c.Op;
      plan.Nth = c.Nth;
      plan.PathContains = c.Path;
      bool done = true;
      {
        // The fault lasts only for this block, so the folder is read afterwards without it.
        platform::FaultScope fault(plan);
        done = ReplaceFillFiles(dir / "a.tvs", "new fill", TDfaReplacement{dir / "a.dfa", "new dfa"});
        // Without this check a plan that matched no operation would go unnoticed as the cause.
        EXPECT_TRUE(platform::FaultStruck()) << c.Name;
      }
      EXPECT_FALSE(done) << c.Name;
      EXPECT_EQ(FolderBytes(dir.Path()), before) << c.Name << (oldFiles ? " over old files" : " as new files");
    }
  }
}

}  // namespace
