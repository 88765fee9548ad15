/*
 * Checks TransformBase, which writes a base moved by an affine matrix into another folder and
 * copies the side files next to it. The fixture builds a small source base in one scratch folder
 * and offers a second folder as the target. The tests run the transform and then compare its
 * result or exception, the message boxes kept by the scripted responder, and the files found in
 * the target. Faults armed on renames make chosen copies fail, and have to be disarmed before the
 * next run.
 */
#include "cadastre/group/basetransform.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cadbase/database.h"
#include "cadbase/files/basefiles.h"
#include "cadbase/small_base.h"
#include "common/fail.h"
#include "common/scratch_folder.h"
#include "foundation/errors.h"
#include "foundation/geometry/realgeom.h"
#include "foundation/storage/recordfile.h"
#include "foundation/threads/cancel.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"

// The transform of a small base into a target folder, its messages
// answered by the responder.

namespace {

constexpr char kCaption[] = "Transformacja współrzędnych";
const char* const kRecordFiles[] = {LotsDataFileName, PointsDataFileName, RingFileName, LinkFileName};

// Side files with code-page bytes and line ends of every kind, so that a
// copy that converts anything shows.
struct SideFile {
  const char* Name;
  // A std::string and not a char pointer, because one of the contents holds a zero byte.
  std::string Bytes;
};
// The order matters: tests pick entries by index (0, 2 and 3), and the failed-copy cases count on
// the files being put in place in this order. The explicit length 19 covers the 17 bytes up to the
// last line feed plus the zero byte and 0xFF; without it the string would end at the zero.
const std::vector<SideFile> kSideFiles = {
    {"Kody_U.ini", "[Ustawienia]\r\nZast\xB9p /=\"_\r\n[Kontury klasyfikacyjne]\r\nR=I,II,IIIa\r\n"},
    {"cechy.cnf", std::string("1=Kamie\xF1\r\n2=S\xB3up\n\x00\xFF", 19)},
    {"osnowy.cnf", "[Klasy]\r\n1=ROG\r\n"},
    {"okno.inf", "Arkusz1 100.5 200 300 400.25\r\n"},
};

// A cancel that cancels at its first check.
class CancelAtOnce : public TCancel {
 public:
  CancelAtOnce() : TCancel(2000, kCaption) {}
  // The flag is set before the inherited check runs, so the first call already finds the operation
  // cancelled and throws.
  void CheckCanceled() override {
    SetCanceled();
    TCancel::CheckCanceled();
  }
};

class BaseTransform : public ::testing::Test {
 public:
  void SetUp() override {
    platform::EnsureApplication();
    base = MakeSmallBase(dir.Path());
    ASSERT_EQ(base->Error, 0);
    const std::int32_t p1 = PutSmallPoint(*base, "1-1", 10, 20);
    const std::int32_t p2 = PutSmallPoint(*base, "1-2", 30, 20);
    const std::int32_t p3 = PutSmallPoint(*base, "1-3", 30, 50);
    // Record numbers start at 1 in a fresh base; the test that reads point record 3 as "1-3"
    // relies on it.
    ASSERT_EQ(p1, 1);
    // The ring is closed by repeating its first point, so a triangle takes four entries.
    PutSmallLot(*base, "1-1", {std::uint32_t(p1), std::uint32_t(p2), std::uint32_t(p3), std::uint32_t(p1)});
    // The base read its side files at the opening: these come after.
    for (const SideFile& file : kSideFiles) dir.Put(file.Name, file.Bytes);
  }
  // The fault is armed through a free function, outside the fixture, so it could outlive a test
  // that ended before its own disarm.
  void TearDown() override { platform::DisarmFault(); }

  bool Transform(const std::string& Target, bool MayExport = true) {
    // A new cancel for every call, so that no state passes from one transform to the next.
    TCancel cancel(2000, kCaption);
    return TransformBase(*base, shift, Target, cancel, MayExport);
  }

  // The base in the target, opened as a workstation opens it.
  std::unique_ptr<TDataBase> OpenTarget() {
    auto copy = std::make_unique<TDataBase>(target.Path(), 7, true, true, false, kDefaultLotNumberFormat,
                                            kDefaultPointNumberFormat);
    // EXPECT and not ASSERT, since ASSERT can only be used in a function returning void.
    EXPECT_EQ(copy->Error, 0);
    return copy;
  }

  ScratchFolder dir;
  ScratchFolder target;
  std::unique_ptr<TDataBase> base;
  // Only the two offsets are set, so the move is a plain shift: X grows by 1000 and Y falls by
  // 500, which takes (30, 50) to (1030, -450).
  TAffineMatrix shift = [] {
    TAffineMatrix m;
    m.c = 1000;
    m.f = -500;
    return m;
  }();
  platform::TScriptedResponder responder{Fail};
};

TEST_F(BaseTransform, WithoutTheExportRightTellsSoAndWritesNothing) {
  responder.AnswerMessageBox(platform::IDOK);
  EXPECT_FALSE(Transform(target.Path(), false));
  ASSERT_EQ(responder.Shown().size(), 1u);
  EXPECT_EQ(responder.Shown()[0].text, "Użytkownik nie posiada prawa eksportu");
  EXPECT_EQ(responder.Shown()[0].caption, "");
  EXPECT_EQ(responder.Shown()[0].flags, platform::MB_OK | platform::MB_ICONERROR);
  // The right has to be checked before the first file is created, so not even a partial one may
  // appear.
  EXPECT_TRUE(FolderNames(target.Path()).empty());
}

// The target written with and without its closing separator; files of an
// earlier copy there are replaced.
TEST_F(BaseTransform, WritesTheMovedBaseAndCopiesTheSideFilesByteForByte) {
  // The second round writes over the complete base left by the first, so replacing existing record
  // files is covered too.
  for (const std::string& written : {target.Path(), target.Path() + "/"}) {
    SCOPED_TRACE(written);
    target.Put("okno.inf", "stare okno\r\n");
    target.Put(PointsDataFileName, "stary plik");
    EXPECT_TRUE(Transform(written));
    EXPECT_TRUE(responder.Shown().empty());
    for (const SideFile& file : kSideFiles)
      EXPECT_EQ(ScratchFolder::Get(target / file.Name), file.Bytes) << file.Name;

    // Owned inside the loop body, so the opened copy is destroyed before the next round writes
    // over its files.
    auto copy = OpenTarget();
    ASSERT_EQ(copy->PointCount(), 3);
    copy->LockFiles(false);
    TPointRecord point;
    ASSERT_TRUE(ReadPointRecord(copy->Points, 3, point));
    EXPECT_EQ(point.Number, "1-3");
    EXPECT_EQ(point.X, 1030);
    EXPECT_EQ(point.Y, -450);
    TLotRecord lot;
    ASSERT_TRUE(ReadLotRecord(copy->Lots, 1, lot));
    // The X range comes first, then the Y range: 10..30 becomes 1010..1030, and 20..50 becomes
    // -480..-450.
    EXPECT_EQ(lot.Extent, (TExtent{1010, 1030, -480, -450}));
    EXPECT_TRUE(copy->UnlockFiles(false));
  }
}

TEST_F(BaseTransform, MissingSideFilesAreSkippedSilently) {
  ASSERT_TRUE(platform::DeleteFile(dir / "cechy.cnf"));
  ASSERT_TRUE(platform::DeleteFile(dir / "okno.inf"));
  EXPECT_TRUE(Transform(target.Path()));
  EXPECT_TRUE(responder.Shown().empty());
  EXPECT_EQ(ScratchFolder::Get(target / "Kody_U.ini"), kSideFiles[0].Bytes);
  EXPECT_EQ(ScratchFolder::Get(target / "osnowy.cnf"), kSideFiles[2].Bytes);
  EXPECT_FALSE(platform::FileExists(target / "cechy.cnf"));
  EXPECT_FALSE(platform::FileExists(target / "okno.inf"));
  for (const char* name : kRecordFiles) EXPECT_TRUE(platform::FileExists(target / name)) << name;
}

// The second side copy into the target cannot be put in place: that file
// is named, the target keeps its earlier one whole, the others are copied.
TEST_F(BaseTransform, FailedCopiesAreNamedInOneMessage) {
  struct Case {
    std::uint32_t Nth;
    std::uint32_t Times;
    const char* Text;
  };
  // Nth and Times select renames: {2, 1} strikes the second alone, {2, 3} strikes the second,
  // third and fourth, which leaves Kody_U.ini as the only side file copied.
  const Case cases[] = {
      {2, 1, "Nie udało się skopiować plików: cechy.cnf"},
      {2, 3, "Nie udało się skopiować plików: cechy.cnf, osnowy.cnf, okno.inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // Put back in each round, because the first one leaves new contents in osnowy.cnf and
    // okno.inf.
    target.Put("cechy.cnf", "stare cechy");
    target.Put("osnowy.cnf", "stare osnowy");
    target.Put("okno.inf", "stare okno");
    // The responder keeps the boxes of earlier rounds, so this round's box is the one at this
    // index.
    const std::size_t before = responder.Shown().size();
    responder.AnswerMessageBox(platform::IDOK);
    platform::FaultPlan plan;
    plan.Op = platform::FaultOp::Rename;
    plan.PathContains = target.Path();
    plan.Nth = c.Nth;
    plan.Times = c.Times;
    platform::ArmFault(plan);
    EXPECT_FALSE(Transform(target.Path()));
    // Shows that the armed fault was really met, so the false result is not due to some other
    // cause.
    EXPECT_TRUE(platform::FaultStruck());
    platform::DisarmFault();
    ASSERT_EQ(responder.Shown().size(), before + 1);
    EXPECT_EQ(responder.Shown()[before].text, c.Text);
    EXPECT_EQ(responder.Shown()[before].caption, "Błąd");
    EXPECT_EQ(responder.Shown()[before].flags, platform::MB_OK | platform::MB_ICONERROR);
    EXPECT_EQ(ScratchFolder::Get(target / "Kody_U.ini"), kSideFiles[0].Bytes);
    EXPECT_EQ(ScratchFolder::Get(target / "cechy.cnf"), "stare cechy");
    if (c.Times == 1) {
      EXPECT_EQ(ScratchFolder::Get(target / "osnowy.cnf"), kSideFiles[2].Bytes);
      EXPECT_EQ(ScratchFolder::Get(target / "okno.inf"), kSideFiles[3].Bytes);
    } else {
      EXPECT_EQ(ScratchFolder::Get(target / "osnowy.cnf"), "stare osnowy");
      EXPECT_EQ(ScratchFolder::Get(target / "okno.inf"), "stare okno");
    }
    // A copy whose rename failed must also remove its temporary file.
    for (const std::string& name : FolderNames(target.Path()))
      EXPECT_EQ(platform::ExtractFileExt(name) == ".tmp", false) << "left in the target: " << name;
  }
}

// A conversion that fails or is cancelled reaches the caller with its
// error (shown by the program's error handler; a cancel is silent), and no
// side file is copied.
TEST_F(BaseTransform, FailedOrCancelledConversionCopiesNothing) {
  {
    SCOPED_TRACE("the base's own folder");
    target.Put("okno.inf", "stare okno");
    TCancel cancel(2000, kCaption);
    // Caught by hand because the message is compared as well; ECanceled has its own handler ahead
    // of Exception, so a cancel cannot pass for the conversion error.
    try {
      // The closing separator makes the target differ in spelling from the path the base was
      // opened with, yet it is the same folder.
      TransformBase(*base, shift, dir.Path() + "/", cancel, true);
      ADD_FAILURE() << "converted into the base itself";
    } catch (const ECanceled&) {
      ADD_FAILURE() << "cancelled";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), "Nie można utworzyć nowej bazy działek");
    }
    for (const SideFile& file : kSideFiles)
      EXPECT_EQ(ScratchFolder::Get(dir / file.Name), file.Bytes) << file.Name;
  }
  {
    SCOPED_TRACE("cancelled");
    CancelAtOnce cancel;
    EXPECT_THROW(TransformBase(*base, shift, target.Path(), cancel, true), ECanceled);
    // okno.inf is the file put by the block above; finding it alone shows that the cancelled run
    // left no record files behind.
    EXPECT_EQ(FolderNames(target.Path()), std::vector<std::string>{"okno.inf"});
    EXPECT_EQ(ScratchFolder::Get(target / "okno.inf"), "stare okno");
  }
  EXPECT_TRUE(responder.Shown().empty());
}

}  // namespace
