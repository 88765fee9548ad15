#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/files/faultinject.h"
#include "store_fixture.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* const kIndexNames[] = {ObjectIndex2Name, ObjectIndex3Name, ElementIndex1Name, ElementIndex2Name};

std::vector<std::string> AllPhases() {
  std::vector<std::string> phases;
  for (int k = 1; k <= 4; ++k) phases.push_back("Indeksowanie bazy obiektów (" + std::to_string(k) + "/4)...");
  return phases;
}

}  // namespace

// --- Opening -----------------------------------------------------------------

TEST_F(ObjectStoreTest, NeitherFileAsksAndYesMakesAnEmptyDatabaseWithFourIndexes) {
  answers_.push_back(platform::IDYES);
  auto store = Make();
  ASSERT_EQ(store->Open(), 0);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].Text, "Brak lub niepełne dane dotyczące obiektów w katalogu: " + Dir() +
                                "\r\nTworzyć nowe bazy ?");
  EXPECT_EQ(shown_[0].Caption, "");
  EXPECT_EQ(shown_[0].Flags, platform::MB_YESNO | platform::MB_ICONQUESTION);
  EXPECT_EQ(phases_, AllPhases()) << "the four phases run over no records";
  EXPECT_FALSE(store->ReadOnly);
  EXPECT_EQ(FileLen(store->ObjectFile), 1);
  EXPECT_EQ(FileLen(store->ElementFile), 1);
  for (const char* name : kIndexNames) {
    EXPECT_TRUE(platform::FileExists(PathOf(name))) << name;
    EXPECT_FALSE(platform::FileExists(PathOf(name) + ObjRebuildSuffix)) << name;
  }
  EXPECT_EQ(ReadAll(PathOf(ObjectFileName)).size(), ObjectRecSize);
  EXPECT_EQ(ReadAll(PathOf(ElementFileName)).size(), ElementRecSize);
}

TEST_F(ObjectStoreTest, DecliningTheQuestionRefusesWith12000AndMakesNothing) {
  answers_.push_back(platform::IDNO);
  auto store = Make();
  EXPECT_EQ(store->Open(), ObjErrDeclined);
  EXPECT_EQ(shown_.size(), 1u);
  EXPECT_TRUE(phases_.empty());
  EXPECT_FALSE(platform::FileExists(PathOf(ObjectFileName)));
  EXPECT_FALSE(platform::FileExists(PathOf(ElementFileName)));
}

// Mend: the record file that is still there and holds records is kept as
// OBIEKTY.DAN.bak before both are made anew, and the message says so.
TEST_F(ObjectStoreTest, OnlyTheObjectFileLeftIsKeptAsideBeforeRecreation) {
  std::string before;
  {
    auto store = Created();
    std::int32_t n = 0;
    ASSERT_TRUE(store->AddObject(Object("DOM", "~BUD", "1"), n));
    ASSERT_TRUE(store->AddObject(Object("DOM", "~BUD", "2"), n));
  }
  before = ReadAll(PathOf(ObjectFileName));
  ASSERT_EQ(before.size(), 3u * ObjectRecSize);
  folder_.Put(std::string(ObjectFileName) + ObjBackupSuffix, "older copy");
  ASSERT_TRUE(platform::DeleteFile(PathOf(ElementFileName)));

  answers_.push_back(platform::IDYES);
  auto store = Make();
  ASSERT_EQ(store->Open(), 0);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[0].Flags, platform::MB_YESNO | platform::MB_ICONQUESTION);
  const std::string backup = PathOf(ObjectFileName) + ObjBackupSuffix;
  EXPECT_EQ(shown_[1].Text, std::string(ObjMsgKeptAside) + "\r\n" + backup);
  EXPECT_EQ(shown_[1].Flags, platform::MB_OK | platform::MB_ICONINFORMATION);
  EXPECT_EQ(ReadAll(backup), before) << "the older backup is replaced by the records";
  EXPECT_EQ(FileLen(store->ObjectFile), 1);
  EXPECT_EQ(store->KeptAside(), std::vector<std::string>{backup});
}

TEST_F(ObjectStoreTest, AnEmptyRecordFileLeftIsNotKeptAside) {
  Created().reset();
  ASSERT_TRUE(platform::DeleteFile(PathOf(ObjectFileName)));
  answers_.push_back(platform::IDYES);
  auto store = Make();
  ASSERT_EQ(store->Open(), 0);
  EXPECT_EQ(shown_.size(), 1u) << "no message about a file kept";
  EXPECT_FALSE(platform::FileExists(PathOf(ElementFileName) + ObjBackupSuffix));
}

TEST_F(ObjectStoreTest, AFileThatCannotBeMovedAsideStopsTheCreation) {
  {
    auto store = Created();
    std::int32_t n = 0;
    ASSERT_TRUE(store->AddObject(Object("DOM", "~", "1"), n));
  }
  ASSERT_TRUE(platform::DeleteFile(PathOf(ElementFileName)));
  const std::string before = ReadAll(PathOf(ObjectFileName));
  answers_.push_back(platform::IDYES);
  auto store = Make();
  {
    platform::FaultPlan plan;
    plan.Op = platform::FaultOp::Rename;
    platform::FaultScope fault(plan);
    EXPECT_EQ(store->Open(), DBErrWrite);
  }
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[1].Text.rfind(ObjMsgCreateFailed, 0), 0u);
  EXPECT_EQ(shown_[1].Flags, platform::MB_OK | platform::MB_ICONERROR);
  EXPECT_EQ(ReadAll(PathOf(ObjectFileName)), before) << "the records stay";
  EXPECT_FALSE(platform::FileExists(PathOf(ElementFileName)));
}

TEST_F(ObjectStoreTest, ARecordFileOfAnotherRecordSizeIsRefusedWithItsDirectory) {
  for (const char* name : {ObjectFileName, ElementFileName}) {
    SCOPED_TRACE(name);
    Created().reset();
    // The file made anew with the record size of the other one.
    TDataFile other;
    MakeFile(other, nullptr, PathOf(name),
             std::string(name) == ObjectFileName ? ElementRecSize : ObjectRecSize, false, false);
    CloseFile(other);
    auto store = Make();
    EXPECT_EQ(store->Open(), DBErrRecSizeDiffers);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].Text, "Niezgodny format bazy obiektów w katalogu: " + Dir());
    EXPECT_EQ(shown_[0].Caption, "");
    EXPECT_EQ(shown_[0].Flags, platform::MB_OK | platform::MB_ICONERROR);
    EXPECT_TRUE(phases_.empty());
    shown_.clear();
    store.reset();
    for (const char* file : {ObjectFileName, ElementFileName}) ASSERT_TRUE(platform::DeleteFile(PathOf(file)));
  }
}

TEST_F(ObjectStoreTest, DictionaryFailureRefusesWithoutAMessageAndOpensNoIndex) {
  Created().reset();
  for (const char* name : kIndexNames) ASSERT_TRUE(platform::DeleteFile(PathOf(name)));
  auto store = Make();
  bool asked = false;
  // The dictionary reader's answer for a missing OPISY.TXT.
  EXPECT_EQ(store->Open([&] {
    asked = true;
    return platform::FileExists(PathOf("OPISY.TXT")) ? 0 : ObjErrDescriptions;
  }),
            ObjErrDescriptions);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(shown_.empty());
  EXPECT_TRUE(phases_.empty());
  EXPECT_FALSE(store->ObjectIndex2.IsOpen);
}

TEST_F(ObjectStoreTest, RecordFilesThatOnlyOpenForReadingGiveAReadOnlyDatabase) {
  Created().reset();
  platform::File holder;
  ASSERT_TRUE(holder.Open(PathOf(ElementFileName), platform::FileAccess::Read, platform::FileShare::DenyWrite));
  auto store = Opened();
  EXPECT_EQ(store->Error, 0);
  EXPECT_TRUE(store->ReadOnly);
  EXPECT_TRUE(shown_.empty());
}

// --- Writers and re-indexing ---------------------------------------------------

namespace {

TObjectRecord StoreObject(const std::string& code, const std::string& baseType, const std::string& id) {
  TObjectRecord r;
  r.Code = code;
  r.BaseType = baseType;
  r.Identifier = id;
  r.ObjectType = ObjectArea;
  r.Modified = 0x5021;
  return r;
}

// A small database: two codes of one base type, an area object with an
// outline chain of ten elements, a polyline, a complex object with two
// sub-objects.
void Fill(TObjectStore& store) {
  std::int32_t area = 0, line = 0, complex = 0, sub = 0;
  ASSERT_TRUE(store.AddObject(StoreObject("BUDMIESZK", "~BUD", "12"), area));
  std::vector<TElementEntry> outline;
  for (std::uint32_t i = 1; i <= 10; ++i) outline.push_back({3, 100 + i, static_cast<std::uint8_t>(i % 3)});
  ASSERT_TRUE(store.AddElements(area, ElementOutlineFirst, outline));
  ASSERT_TRUE(store.AddObject(StoreObject("BUDGOSP", "~BUD", "13"), line));
  const TElementEntry polyline[] = {{4, 7, 0}, {4, 8, 0}};
  ASSERT_TRUE(store.AddElements(line, ElementChainFirst, polyline));
  ASSERT_TRUE(store.AddObject(StoreObject("ZESPOL", "~", "Z1"), complex));
  std::vector<TElementEntry> parts;
  for (const char* id : {"S1", "S2"}) {
    TObjectRecord r = StoreObject("ZESPOL", "~", id);
    r.Parent = complex;
    ASSERT_TRUE(store.AddObject(r, sub));
    parts.push_back({SubObjectLayer, static_cast<std::uint32_t>(sub), 0});
    const TElementEntry own[] = {{5, static_cast<std::uint32_t>(sub * 10), 1}};
    ASSERT_TRUE(store.AddElements(sub, ElementList, own));
  }
  ASSERT_TRUE(store.AddElements(complex, ElementList, parts));
}

}  // namespace

TEST_F(ObjectStoreTest, WritersStoreChainsAndTheirKeys) {
  auto store = Created();
  Fill(*store);
  // The outline: records of 8 and 2 entries, kinds 3 then 31, linked.
  TObjectElementRecord first, second;
  ASSERT_TRUE(store->ReadElements(1, first));
  ASSERT_TRUE(store->ReadElements(2, second));
  EXPECT_EQ(first.Kind, ElementOutlineFirst);
  EXPECT_EQ(first.Count, 8);
  EXPECT_EQ(first.Next, 2);
  EXPECT_EQ(second.Kind, ElementOutlineNext);
  EXPECT_EQ(second.Count, 2);
  EXPECT_EQ(second.Next, 0);
  EXPECT_EQ(second.Entries[1].Id, 110u);
  auto idKeys = Keys(store->ObjectIndex2);
  ASSERT_EQ(idKeys.size(), 5u);
  // Sub-objects of a code without base type are keyed under the code.
  EXPECT_EQ(idKeys[0].first, std::string("ZESPOL") + std::string(5, '\0') + "S1");
  // Both codes of ~BUD share one identifier space, sorted by identifier.
  const auto bud = std::find_if(idKeys.begin(), idKeys.end(), [](auto& k) { return k.first[0] == '~'; });
  ASSERT_NE(bud, idKeys.end());
  EXPECT_EQ(bud->first, std::string("~BUD") + std::string(7, '\0') + "12");
  EXPECT_EQ(bud->second, 1);
  // Searching (0xFFFF, n) in ELEMENTY.2 finds the record holding sub-object n.
  auto refs = Keys(store->ElementIndex2);
  const auto sub = std::find_if(refs.begin(), refs.end(),
                                [](auto& k) { return k.first == ElementKey(SubObjectLayer, 4); });
  ASSERT_NE(sub, refs.end());
  TObjectElementRecord holder;
  ASSERT_TRUE(store->ReadElements(sub->second, holder));
  EXPECT_EQ(holder.Owner, 3);
  TObjectRecord o;
  EXPECT_FALSE(store->ReadObject(6, o)) << "beyond the file";
  EXPECT_FALSE(store->ReadObject(0, o));
  const TElementEntry none[1] = {};
  EXPECT_FALSE(store->AddElements(0, ElementList, none));
  EXPECT_FALSE(store->AddElements(1, 21, none));
}

// Removing an object's element records frees them with all their keys. A
// key left by a workstation killed between freeing a record and dropping
// its key may lead to a record reused by another object since: only the
// key goes, the other object's record stays.
TEST_F(ObjectStoreTest, RemovingElementRecordsSparesARecordAStaleKeyLeadsTo) {
  auto store = Created();
  const TElementEntry eight[] = {{1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {1, 4, 0},
                                 {1, 5, 0}, {1, 6, 0}, {1, 7, 0}, {1, 8, 0}};
  const TElementEntry kept[] = {{2, 9, 1}};
  const TElementEntry other[] = {{3, 10, 0}};
  ASSERT_TRUE(store->AddElements(1, ElementList, eight));
  ASSERT_TRUE(store->AddElements(1, ElementList, kept));
  // The killed workstation freed record 1 and left its keys.
  DBErrorCode = DBErrNone;
  DeleteRec(store->ElementFile, 1);
  ASSERT_EQ(DBErrorCode, DBErrNone);
  std::int32_t reused = 0;
  ASSERT_TRUE(store->AddElements(2, ElementList, other, &reused));
  ASSERT_EQ(reused, 1);

  std::vector<TElementEntry> seen;
  EXPECT_TRUE(store->RemoveElementRecords(1, [&](const TElementEntry& e) {
    seen.push_back(e);
    return true;
  }));
  EXPECT_EQ(seen, std::vector<TElementEntry>(std::begin(kept), std::end(kept)));
  TObjectElementRecord r;
  ASSERT_TRUE(store->ReadElements(1, r));
  EXPECT_EQ(r.Status, DBRecInUse);
  EXPECT_EQ(r.Owner, 2);
  ASSERT_TRUE(store->ReadElements(2, r));
  EXPECT_NE(r.Status, DBRecInUse);
  EXPECT_EQ(Keys(store->ElementIndex1),
            (std::vector<std::pair<std::string, std::int32_t>>{{ObjectNumberKey(2), 1}}));
  const auto entryKeys = Keys(store->ElementIndex2);
  EXPECT_TRUE(std::any_of(entryKeys.begin(), entryKeys.end(),
                          [](auto& k) { return k.first == ElementKey(3, 10) && k.second == 1; }));
  EXPECT_FALSE(std::any_of(entryKeys.begin(), entryKeys.end(), [](auto& k) { return k.second == 2; }));
  // An entry refused stops the removal with a failure.
  EXPECT_FALSE(store->RemoveElementRecords(2, [](const TElementEntry&) { return false; }));
}

// A change rewrites an object's record and then removes its element
// records, in one writer hold of both file groups: the hold may keep the
// rewrite back while each free mark goes to the file at once. The files as
// a workstation killed while the parts go leaves them (read when the second
// record's entry is seen, the first record freed) hold the owner as
// rewritten: its freed parts, soon another object's, are never the old
// object's. On its own and shared by workstations alike.
TEST_F(ObjectStoreTest, AnOwnersRewriteReachesTheFileBeforeItsPartsAreFreed) {
  const TElementEntry eight[] = {{1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {1, 4, 0},
                                 {1, 5, 0}, {1, 6, 0}, {1, 7, 0}, {1, 8, 0}};
  const TElementEntry last = {2, 9, 1};
  for (const bool multiUser : {false, true}) {
    SCOPED_TRACE(multiUser ? "shared" : "alone");
    for (const char* name : {ObjectFileName, ElementFileName}) platform::DeleteFile(PathOf(name));
    for (const char* name : kIndexNames) platform::DeleteFile(PathOf(name));
    auto store = Created(multiUser);
    std::int32_t number = 0;
    ASSERT_TRUE(store->AddObject(Object("DOM", "~BUD", "stary"), number));
    ASSERT_TRUE(store->AddElements(number, ElementList, eight));
    ASSERT_TRUE(store->AddElements(number, ElementList, std::span(&last, 1)));

    TObjectLockScope hold(*store, TObjectFiles::Both, true);
    ASSERT_TRUE(hold.Usable());
    std::uint8_t bytes[ObjectRecSize];
    ASSERT_TRUE(EncodeObjectRecord(Object("DOM", "~BUD", "nowy"), bytes));
    DBErrorCode = DBErrNone;
    PutRec(store->ObjectFile, number, bytes);
    ASSERT_EQ(DBErrorCode, DBErrNone);
    bool seen = false;
    TObjectElementRecord firstOnDisk;
    TObjectRecord ownerOnDisk;
    EXPECT_TRUE(store->RemoveElementRecords(number, [&](const TElementEntry& e) {
      if (!(e == last)) return true;
      seen = true;
      const std::string objects = ReadAll(PathOf(ObjectFileName));
      const std::string elements = ReadAll(PathOf(ElementFileName));
      if (objects.size() < std::size_t{ObjectRecSize} * static_cast<std::size_t>(number + 1) ||
          elements.size() < std::size_t{ElementRecSize} * 3)
        return false;
      DecodeObjectRecord(reinterpret_cast<const std::uint8_t*>(objects.data()) +
                             std::size_t{ObjectRecSize} * static_cast<std::size_t>(number),
                         ownerOnDisk);
      DecodeElementRecord(reinterpret_cast<const std::uint8_t*>(elements.data()) + ElementRecSize, firstOnDisk);
      return true;
    }));
    EXPECT_TRUE(hold.Release());
    ASSERT_TRUE(seen);
    EXPECT_EQ(firstOnDisk.Status, DBRecDeleted) << "the first record was freed";
    EXPECT_EQ(ownerOnDisk.Identifier, "nowy");
    EXPECT_TRUE(Keys(store->ElementIndex1).empty());
  }
}

// A workstation killed between appending an element record and storing its
// keys (here the key write is refused) leaves a record that belongs to no
// object: an object that later takes the number the record names gets it
// neither through the keys nor from the re-indexing, which asks nothing.
TEST_F(ObjectStoreTest, AnElementRecordLeftWithoutItsKeysIsNoLaterObjectsPart) {
  const TElementEntry own = {6, 60, 0};
  {
    auto store = Created();
    std::int32_t first = 0, later = 0;
    ASSERT_TRUE(store->AddObject(Object("DOM", "~BUD", "1"), first));
    const std::int32_t records = FileLen(store->ElementFile);
    const TElementEntry stray[] = {{5, 50, 0}};
    store->ElementIndex1.ReadOnly = true;
    EXPECT_FALSE(store->AddElements(first + 1, ElementList, stray));
    store->ElementIndex1.ReadOnly = false;
    ASSERT_EQ(FileLen(store->ElementFile), records + 1) << "the record was appended";
    ASSERT_TRUE(store->AddObject(Object("DOM", "~BUD", "2"), later));
    ASSERT_EQ(later, first + 1);
    ASSERT_TRUE(store->AddElements(later, ElementList, std::span(&own, 1)));
  }
  for (const char* name : kIndexNames) ASSERT_TRUE(platform::DeleteFile(PathOf(name)));
  auto store = Opened();
  ASSERT_EQ(store->Error, 0);
  EXPECT_EQ(phases_, AllPhases());
  EXPECT_TRUE(shown_.empty()) << "no bad record";
  const auto owners = Keys(store->ElementIndex1);
  ASSERT_EQ(owners.size(), 1u);
  EXPECT_EQ(owners[0].first, ObjectNumberKey(2));
  TObjectElementRecord r;
  ASSERT_TRUE(store->ReadElements(owners[0].second, r));
  EXPECT_EQ(r.Owner, 2);
  EXPECT_EQ(r.Count, 1);
  EXPECT_EQ(r.Entries[0], own);
  const auto entries = Keys(store->ElementIndex2);
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::int32_t>>{{ElementEntryKey(own), owners[0].second}}));
}

TEST_F(ObjectStoreTest, RebuiltIndexesEqualThoseBuiltByAddingKeyForKey) {
  std::vector<std::vector<std::pair<std::string, std::int32_t>>> added;
  {
    auto store = Created();
    Fill(*store);
    for (TIndexFile* ix : {&store->ObjectIndex2, &store->ObjectIndex3, &store->ElementIndex1, &store->ElementIndex2})
      added.push_back(Keys(*ix));
  }
  for (const char* name : kIndexNames) ASSERT_TRUE(platform::DeleteFile(PathOf(name)));
  auto store = Opened();
  ASSERT_EQ(store->Error, 0);
  EXPECT_EQ(phases_, AllPhases());
  EXPECT_TRUE(shown_.empty());
  int k = 0;
  for (TIndexFile* ix : {&store->ObjectIndex2, &store->ObjectIndex3, &store->ElementIndex1, &store->ElementIndex2}) {
    EXPECT_EQ(Keys(*ix), added[k]) << kIndexNames[k];
    EXPECT_EQ(CheckInvariants(*ix), "") << kIndexNames[k];
    ++k;
  }
}

// Deleting ELEMENTY.2 alone rebuilds phase 4/4 only: the element record of
// an object freed since is judged by its own structure and range only.
TEST_F(ObjectStoreTest, OnlyTheMissingIndexIsRebuiltWithoutTheLivenessTest) {
  {
    auto store = Created();
    Fill(*store);
    DeleteRec(store->ObjectFile, 2);  // the polyline's record, its elements stay
  }
  ASSERT_TRUE(platform::DeleteFile(PathOf(ElementIndex2Name)));
  {
    auto store = Opened();
    ASSERT_EQ(store->Error, 0);
    EXPECT_EQ(phases_, std::vector<std::string>{AllPhases()[3]});
    EXPECT_TRUE(shown_.empty()) << "no question";
    const auto keys = Keys(store->ElementIndex2);
    EXPECT_EQ(std::count_if(keys.begin(), keys.end(), [](auto& k) { return k.first == ElementKey(4, 7); }), 1);
  }
  // With an object phase in the same opening the liveness test applies.
  ASSERT_TRUE(platform::DeleteFile(PathOf(ObjectIndex3Name)));
  ASSERT_TRUE(platform::DeleteFile(PathOf(ElementIndex2Name)));
  phases_.clear();
  answers_.push_back(platform::IDYES);
  auto store = Opened();
  ASSERT_EQ(store->Error, 0);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].Text, "W bazie obiektów wykryto błędne rekordy. Usunąć je ?");
  EXPECT_EQ(shown_[0].Caption, "Baza: Sytuacja");
  const auto keys = Keys(store->ElementIndex2);
  EXPECT_EQ(std::count_if(keys.begin(), keys.end(), [](auto& k) { return k.first == ElementKey(4, 7); }), 0);
  TObjectElementRecord freed;
  ASSERT_TRUE(store->ReadElements(3, freed));
  EXPECT_EQ(freed.Status, DBRecDeleted);
}

TEST_F(ObjectStoreTest, ABlankObjectRecordIsFreedSilently) {
  {
    auto store = Created();
    Fill(*store);
    TObjectRecord blank;
    blank.Code = "";
    blank.Modified = 0;
    std::int32_t n = 0;
    ASSERT_TRUE(store->AddObject(blank, n));
    ASSERT_EQ(n, 6);
  }
  ASSERT_TRUE(platform::DeleteFile(PathOf(ObjectIndex3Name)));
  auto store = Opened();
  ASSERT_EQ(store->Error, 0);
  EXPECT_TRUE(shown_.empty());
  TObjectRecord r;
  ASSERT_TRUE(store->ReadObject(6, r));
  EXPECT_EQ(r.Status, DBRecDeleted);
  EXPECT_EQ(Keys(store->ObjectIndex3).size(), 5u);
}

// Bad records of two phases, the question asked once; an element record
// whose owner lies beyond OBIEKTY.DAN is bad too.
TEST_F(ObjectStoreTest, BadRecordsOfTwoPhasesAreAskedAboutOnce) {
  for (const int answer : {platform::IDYES, platform::IDNO}) {
    SCOPED_TRACE(answer == platform::IDYES ? "yes" : "no");
    {
      auto store = Created();
      Fill(*store);
      std::uint8_t bytes[ObjectRecSize];
      GetRec(store->ObjectFile, 2, bytes);
      bytes[51] = 250;  // data source
      PutRec(store->ObjectFile, 2, bytes);
      std::uint8_t el[ElementRecSize];
      GetRec(store->ElementFile, 5, el);
      el[1] = 99;  // owner beyond the file
      PutRec(store->ElementFile, 5, el);
    }
    ASSERT_TRUE(platform::DeleteFile(PathOf(ObjectIndex2Name)));
    ASSERT_TRUE(platform::DeleteFile(PathOf(ElementIndex1Name)));
    answers_.push_back(answer);
    auto store = Opened();
    ASSERT_EQ(store->Error, 0);
    EXPECT_EQ(shown_.size(), 1u);
    TObjectRecord object;
    TObjectElementRecord element;
    ASSERT_TRUE(store->ReadObject(2, object));
    ASSERT_TRUE(store->ReadElements(5, element));
    const bool deleted = answer == platform::IDYES;
    EXPECT_EQ(object.Status, deleted ? DBRecDeleted : DBRecInUse);
    EXPECT_EQ(element.Status, deleted ? DBRecDeleted : DBRecInUse);
    EXPECT_EQ(Keys(store->ObjectIndex2).size(), deleted ? 4u : 5u);
    const auto owners = Keys(store->ElementIndex1);
    EXPECT_EQ(std::count_if(owners.begin(), owners.end(), [](auto& k) { return k.second == 5; }), deleted ? 0 : 1);
    store.reset();
    shown_.clear();
    phases_.clear();
    for (const char* name : kIndexNames) platform::DeleteFile(PathOf(name));
    platform::DeleteFile(PathOf(ObjectFileName));
    platform::DeleteFile(PathOf(ElementFileName));
  }
}

TEST_F(ObjectStoreTest, AnIndexOfAnotherKeyLengthIsMadeAnew) {
  {
    auto store = Created();
    Fill(*store);
  }
  TIndexFile wrong;
  MakeIndex(wrong, nullptr, PathOf(ObjectIndex3Name), 20, true, false);
  CloseIndex(wrong);
  auto store = Opened();
  ASSERT_EQ(store->Error, 0);
  EXPECT_EQ(phases_, std::vector<std::string>{AllPhases()[1]});
  EXPECT_EQ(Keys(store->ObjectIndex3).size(), 5u);
}

// Locks: nested per file on the one region; the scope releases on every path.
TEST_F(ObjectStoreTest, LockScopesNestAndReleaseOnEveryPath) {
  auto store = Created(true);
  EXPECT_EQ(store->LockDepth(), 0);
  {
    TObjectLockScope both(*store, TObjectFiles::Both, false);
    ASSERT_TRUE(both.Usable());
    EXPECT_EQ(store->LockDepth(), 6);
    {
      // A second hold of a file nests in that file: the holder counts files.
      TObjectLockScope inner(*store, TObjectFiles::Elements, false);
      EXPECT_EQ(store->LockDepth(), 6);
      EXPECT_TRUE(inner.Release());
      EXPECT_EQ(store->LockDepth(), 6);
    }
    EXPECT_EQ(store->LockDepth(), 6);
  }
  EXPECT_EQ(store->LockDepth(), 0);
  try {
    TObjectLockScope scope(*store, TObjectFiles::Objects, true);
    throw std::runtime_error("a step failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(store->LockDepth(), 0);
}

// A close that cannot write what it still holds (a record file's header
// that a failed write left pending) is answered, and every file is closed
// all the same.
TEST_F(ObjectStoreTest, AFailedCloseIsAnswered) {
  auto store = Created();
  std::int32_t n = 0;
  {
    platform::FaultScope fault(platform::FaultPlan{platform::FaultOp::Write, 1, true, "OBIEKTY.DAN"});
    EXPECT_FALSE(store->AddObject(Object("DOM", "~BUD", "1"), n));
    DBErrorCode = 0;
    DBOk = true;
    EXPECT_FALSE(store->Close());
    EXPECT_NE(DBErrorCode, 0);
  }
  EXPECT_FALSE(store->ObjectFile.Handle.IsOpen());
  EXPECT_FALSE(store->ElementFile.Handle.IsOpen());
  EXPECT_FALSE(store->LockHolder.Handle.IsOpen());
}
