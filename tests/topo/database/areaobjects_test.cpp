// Area objects and their building parents made from the area file.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>

#include "foundation/users/users.h"
#include "topo/database/areaobjects.h"
#include "topo/database/objectdb_fixture.h"
#include "topo/store/areafile.h"

namespace areaobjects_test {

// "OBRYS": identifiers in upper case, base type ~OB, volume kind 2, rights
// group 1, field type 4; "BUDYNEK": base type ~BU, volume kind 5, rights
// group 2, field type 9 (none as stored).
constexpr char kDescriptions[] =
    "\"OBRYS\",3,\"Obrys\",\"OB\",0,0,2,1,4,\"\",\"\",\"\"\r\n"
    "\"BUDYNEK\",1,\"Budynek\",\"BU\",0,0,5,2,9,\"\",\"\",\"\"\r\n"
    "\"INNE\",0,\"Inne\",\"OB\",0,0,0,1,0,\"\",\"\",\"\"\r\n";

// 4712 is 0x1268, so its low and high bytes differ (0x68 and 0x12) and a record with the two
// swapped would belong to another user number.
constexpr std::uint16_t kUser = 4712;

// A user of the program's user manager with the object rights groups of
// Groups; gone with the scope.
class ScopedUser {
 public:
  // Builds the raw user record by hand: everything zero except the number and one bit for each
  // group, then hands the user to the program's user manager. An empty list gives a user without
  // any object rights group.
  explicit ScopedUser(std::initializer_list<std::uint8_t> Groups) {
    TUserC::Record r{};
    // The number lies in the record low byte first: 0x68 at the offset, 0x12 after it.
    r[kUserIdOffset] = kUser & 0xFF;
    r[kUserIdOffset + 1] = kUser >> 8;
    // Group g is bit g % 8 of byte g / 8. Group 1 sets 0x02 in the first byte; group 9 would set
    // the same bit in the second.
    for (const std::uint8_t g : Groups) r[kUserObjectRightsOffset + g / 8] |= static_cast<std::uint8_t>(1u << (g % 8));
    user_ = new TUserC(r);
    UserManager().Add(user_);
  }
  // Takes out the same pointer the constructor added, so a later test does not meet this user.
  // Copying is deleted because two copies would each remove it.
  ~ScopedUser() { UserManager().Remove(user_); }
  ScopedUser(const ScopedUser&) = delete;
  ScopedUser& operator=(const ScopedUser&) = delete;

 private:
  TUserC* user_;
};

// An object there before the transfer; Parent names another of them.
struct Existing {
  // An empty Parent means none. Otherwise it must name an entry earlier in the list, as Make looks
  // it up among the objects already added.
  std::string Code, Identifier, Parent;
};

// One row of the table test. Name also becomes part of the test's name, an empty Building asks for
// no parents, and After lists the lines of Dump in record order, objects from Before included.
struct TransferCase {
  const char* Name;
  std::string Building;
  std::vector<Existing> Before;
  std::string File;
  std::vector<std::string> After;
};

class AreaObjectsTest : public ObjectDbTest {
 protected:
  // The descriptions are written in the constructor, so they are in the scratch folder before a
  // test body calls Open.
  AreaObjectsTest() { scratch.Put("OPISY.TXT", kDescriptions); }

  // Adds the objects in list order, so their record numbers follow it. Any code other than OBRYS
  // becomes a complex of base type ~BU. A parent is stored only in the child's record and gets no
  // element record here, which is why such parents show no "k" part in the expected dumps.
  void Make(const std::vector<Existing>& Objects) {
    std::map<std::string, std::int32_t> numbers;
    for (const Existing& e : Objects) {
      const bool outline = e.Code == "OBRYS";
      // at() throws for a parent not yet added, so a misordered table row fails instead of quietly
      // storing parent 0.
      const std::int32_t n = AddObject(e.Code, outline ? "~OB" : "~BU", e.Identifier,
                                       outline ? ObjectArea : ObjectComplex,
                                       e.Parent.empty() ? 0 : numbers.at(e.Parent));
      numbers[e.Identifier] = n;
    }
  }

  // Runs the transfer with data source 3 and outline code OBRYS; the test of the record fields
  // relies on that 3.
  TAreaTransferResult Run(TObjectDatabase& Db, const std::string& File, const std::string& Building) {
    TTextLineSource lines(File);
    return Db.CreateObjectsFromFile(lines, kLineLayer, 3, Building, "OBRYS");
  }

  // Each object in record order: code, identifier, type, "^" and its
  // parent's identifier, and its element records in file order as kind and
  // entries (a sub-object as "@" and its identifier).
  std::vector<std::string> Dump(TObjectDatabase& Db) {
    std::vector<std::string> dump;
    TObjectStore& store = Db.Store();
    // Object numbers start at 1 and RecCount is one more than the last of them, so a file without
    // objects has RecCount 1.
    for (std::int32_t n = 1; n <= store.ObjectFile.RecCount - 1; ++n) {
      TObjectRecord r;
      if (!store.ReadObject(n, r)) break;
      std::string line = r.Code + " " + r.Identifier + " " + std::to_string(r.ObjectType);
      TObjectRecord parent;
      if (r.Parent != 0 && store.ReadObject(r.Parent, parent)) line += " ^" + parent.Identifier;
      // Scans the whole element file for each object and picks records by owner. This is slow but
      // follows no links between records, so the dump shows what was stored even if such links
      // were wrong.
      for (std::int32_t e = 1; e <= store.ElementFile.RecCount - 1; ++e) {
        TObjectElementRecord rec;
        if (!store.ReadElements(e, rec) || rec.Owner != n) continue;
        line += " k" + std::to_string(rec.Kind) + ":";
        for (int i = 0; i < rec.Count; ++i) {
          const TElementEntry& entry = rec.Entries[static_cast<std::size_t>(i)];
          TObjectRecord sub;
          if (i > 0) line += ",";
          // In the sub-object layer an entry's Id is an object number, shown by that object's
          // identifier; in other layers it is the element's own number. The parent 7,2 thus shows
          // as "k1:@7,2/1,@7,2/2".
          if (entry.Layer == SubObjectLayer && store.ReadObject(static_cast<std::int32_t>(entry.Id), sub))
            line += "@" + sub.Identifier;
          else
            line += std::to_string(entry.Id);
        }
      }
      dump.push_back(line);
    }
    return dump;
  }
};

class AreaFileTable : public AreaObjectsTest, public ::testing::WithParamInterface<TransferCase> {};


TEST_P(AreaFileTable, ObjectsMade) {
  const TransferCase& c = GetParam();
  // The earlier objects are added before Open, so the database under test finds them already in
  // its files.
  Make(c.Before);
  TObjectDatabase& db = Open();
  // No answer is scripted, and whatever the responder reports becomes a test failure: these
  // transfers should run without asking anything.
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  const TAreaTransferResult result = Run(db, c.File, c.Building);
  EXPECT_EQ(result.End, TAreaTransferEnd::Done);
  EXPECT_EQ(Dump(db), c.After);
  // Each lock taken during the transfer must have been given back.
  EXPECT_EQ(db.LockDepth(), 0);
  // The indexes know every object written.
  for (std::int32_t n = 1; n < db.Store().ObjectFile.RecCount; ++n) {
    TObjectRecord r;
    ASSERT_TRUE(db.ReadObjectRecord(n, r));
    std::string key = IndexKey(ObjectRecordIdKey(r));
    std::int32_t found = 0;
    // Looks up the key built from the record just read. It must be found and also lead back to
    // record n, as a key pointing at another record would be an index error too.
    FindKey(db.Store().ObjectIndex2, found, key);
    EXPECT_TRUE(IndexFound() && found == n) << r.Identifier;
  }
}

// In the file text an identifier line is followed by element numbers up to -1, and -2 ends the
// file. With a building code the part before the slash names the parent: 7,2/1 and 7,2/2 share
// 7,2, while 7,3 without a slash becomes member 7,3/1. Parents are expected after all the areas.
// Nine elements take two records, eight entries and then one. Areas that already exist are left as
// they were, and a parent without new members is not made.
INSTANTIATE_TEST_SUITE_P(
    Files, AreaFileTable,
    ::testing::Values(
        TransferCase{"three elements, no building code", "", {}, "a1\r\n10\r\n11\r\n12\r\n-1\r\n-2\r\n",
                     {"OBRYS A1 3 k3:10,11,12"}},
        TransferCase{"nine elements", "", {}, "B\n1\n2\n3\n4\n5\n6\n7\n8\n9\n-1\n-2\n",
                     {"OBRYS B 3 k31:1,2,3,4,5,6,7,8 k3:9"}},
        TransferCase{"groups under parents",
                     "BUDYNEK",
                     {},
                     "7,2/1\n10\n-1\n7,2/2\n11\n-1\n7,3\n12\n-1\n-2\n",
                     {"OBRYS 7,2/1 3 ^7,2 k3:10", "OBRYS 7,2/2 3 ^7,2 k3:11", "OBRYS 7,3/1 3 ^7,3 k3:12",
                      "BUDYNEK 7,2 1 k1:@7,2/1,@7,2/2", "BUDYNEK 7,3 1 k1:@7,3/1"}},
        TransferCase{"a range cut to its last number",
                     "BUDYNEK",
                     {},
                     "123,45-6\n5\n-1\n-2\n",
                     {"OBRYS 123,6/1 3 ^123,6 k3:5", "BUDYNEK 123,6 1 k1:@123,6/1"}},
        TransferCase{"a line without separator", "BUDYNEK", {}, "X1\n5\n-1\n8;1/1\n6\n-1\n-2\n",
                     {"OBRYS 8;1/1 3 ^8;1 k3:6", "BUDYNEK 8;1 1 k1:@8;1/1"}},
        TransferCase{"an identifier that exists", "", {{"OBRYS", "A1", ""}}, "a1\n10\n-1\nA2\n11\n-1\n-2\n",
                     {"OBRYS A1 3", "OBRYS A2 3 k3:11"}},
        TransferCase{"an area without elements", "", {}, "E\n-1\nF\n3\n-1\n-2\n", {"OBRYS E 3", "OBRYS F 3 k3:3"}},
        TransferCase{"a member with another parent",
                     "BUDYNEK",
                     {{"BUDYNEK", "INNY", ""}, {"OBRYS", "9,1/2", "INNY"}},
                     "9,1/1\n10\n-1\n-2\n",
                     {"BUDYNEK INNY 1", "OBRYS 9,1/2 3 ^INNY", "OBRYS 9,1/1 3 ^9,1 k3:10", "BUDYNEK 9,1 1 k1:@9,1/1"}},
        TransferCase{"no member left for the parent",
                     "BUDYNEK",
                     {{"BUDYNEK", "INNY", ""}, {"OBRYS", "6,1/1", "INNY"}},
                     "6,1/1\n1\n-1\n-2\n",
                     {"BUDYNEK INNY 1", "OBRYS 6,1/1 3 ^INNY"}},
        TransferCase{"a parent that exists",
                     "BUDYNEK",
                     {{"BUDYNEK", "5,1", ""}},
                     "5,1/1\n1\n-1\n-2\n",
                     {"BUDYNEK 5,1 1", "OBRYS 5,1/1 3 k3:1"}}),
    [](const ::testing::TestParamInfo<TransferCase>& Info) {
      std::string name;
      // Test names may hold only letters, digits and underscores, so "a1, b" would become "a1__b";
      // two names differing only in punctuation would clash. The cast is needed because isalnum is
      // undefined for negative char values.
      for (const char ch : std::string(Info.param.Name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST_F(AreaObjectsTest, SameFileTwiceCreatesNothingTheSecondTime) {
  TObjectDatabase& db = Open();
  const std::string file = "7,2/1\n10\n-1\n7,2/2\n11\n-1\n-2\n";
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  const TAreaTransferResult first = Run(db, file, "BUDYNEK");
  EXPECT_EQ(first.Areas, 2);
  // Both areas have 7,2 before the slash, so they share one parent.
  EXPECT_EQ(first.Parents, 1);
  const std::vector<std::string> before = Dump(db);
  const TAreaTransferResult second = Run(db, file, "BUDYNEK");
  EXPECT_EQ(second.End, TAreaTransferEnd::Done);
  EXPECT_EQ(second.Areas, 0);
  EXPECT_EQ(second.Parents, 0);
  // Comparing whole dumps also shows that the second run added no element records to the existing
  // objects.
  EXPECT_EQ(Dump(db), before);

  // The records carry the descriptions' fields, the data source and the
  // user.
  TObjectRecord area, parent;
  ASSERT_TRUE(db.ReadObjectRecord(1, area));
  // The two areas took records 1 and 2, so the parent is record 3.
  ASSERT_TRUE(db.ReadObjectRecord(3, parent));
  EXPECT_EQ(area.BaseType, "~OB");
  EXPECT_EQ(area.FieldType, 4);
  EXPECT_EQ(area.VolumeKind, 2);
  EXPECT_EQ(area.Source, 3);
  EXPECT_EQ(area.User, objects->UserNumber);
  EXPECT_NE(area.Created, 0);
  EXPECT_EQ(area.Modified, area.Created);
  EXPECT_EQ(parent.BaseType, "~BU");
  EXPECT_EQ(parent.ObjectType, ObjectComplex);
  // The description of BUDYNEK has field type 9 and volume kind 5, yet both are expected as 0 in
  // the parent's record.
  EXPECT_EQ(parent.FieldType, 0);
  EXPECT_EQ(parent.VolumeKind, 0);
  EXPECT_EQ(parent.Source, 3);
  EXPECT_EQ(parent.Created, area.Created);
}

TEST_F(AreaObjectsTest, MissingDescriptionOrRightStopsBeforeWriting) {
  // Group 1 covers OBRYS but not BUDYNEK, which needs group 2; this is what the third case relies
  // on.
  ScopedUser user({1});
  objects->UserNumber = kUser;
  TObjectDatabase& db = Open();
  const struct {
    std::string outline, building, message;
  } cases[] = {
      {"BRAK", "", "Brak opisu dla: BRAK"},
      {"OBRYS", "BRAK", "Brak opisu dla: BRAK"},
      {"OBRYS", "BUDYNEK", std::string(kNoCodeRightPrefix) + "BUDYNEK"},
  };
  for (const auto& c : cases) {
    platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    responder.AnswerMessageBox(platform::IDOK);
    TTextLineSource lines("7,1/1\n1\n-1\n-2\n");
    const TAreaTransferResult result = db.CreateObjectsFromFile(lines, kLineLayer, 0, c.building, c.outline);
    EXPECT_EQ(result.End, TAreaTransferEnd::Refused) << c.message;
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, c.message);
    EXPECT_EQ(responder.Shown()[0].caption, "");
    // RecCount 1 means no object was written, not even the area whose own code was allowed.
    EXPECT_EQ(db.Store().ObjectFile.RecCount, 1) << c.message;
  }
  // With the right of group 1 alone the outline code is allowed.
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  // A new source is needed, since each transfer reads its lines from the start.
  TTextLineSource lines("7,1/1\n1\n-1\n-2\n");
  EXPECT_EQ(db.CreateObjectsFromFile(lines, kLineLayer, 0, "", "OBRYS").Areas, 1);
  EXPECT_EQ(db.LockDepth(), 0);
}

TEST_F(AreaObjectsTest, TransferOfAFileFindsCatalogueAndLayer) {
  // Opened for its effect: TransferAreaFile is given only objects and must find the database
  // there.
  TObjectDatabase& db = Open();
  (void)db;
  const struct {
    const char* name;
    std::string file;  // "" : no file at all
    TAreaTransferEnd end;
    std::string message;
    std::int32_t areas;
  } cases[] = {
      {"no file", "", TAreaTransferEnd::CannotOpen, kCannotOpenInputText, 0},
      {"no backslash", "Sytuacja L\r\nA\r\n1\r\n-1\r\n", TAreaTransferEnd::BadHeader, kBadLayerLineText, 0},
      {"unknown catalogue", "Inny\\L\r\n", TAreaTransferEnd::NoDatabase,
       std::string(kNoCataloguePrefix) + "INNY" + kNoCatalogueSuffix, 0},
      {"a text layer", "Sytuacja\\T\r\n", TAreaTransferEnd::NoLayer,
       std::string(kNoLineLayerPrefix) + "T" + kNoLineLayerSuffix, 0},
      {"lower case names", "sytuacja\\l\r\na\r\n1\r\n-1\r\n-2\r\n", TAreaTransferEnd::Done, "", 1},
  };
  for (const auto& c : cases) {
    const std::string path = scratch / "Obj.txt";
    // Clears the file left by the case before, so that an empty text really means a missing file.
    // The result is ignored because there may be nothing to remove.
    std::remove(path.c_str());
    if (!c.file.empty()) scratch.Put("Obj.txt", c.file);
    platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
    // Only cases with an expected message get an answer scripted, so the successful one must show
    // no box.
    if (!c.message.empty()) responder.AnswerMessageBox(platform::IDOK);
    const TAreaTransferResult result = TransferAreaFile(*objects, path, "obrys", "", 2);
    EXPECT_EQ(result.End, c.end) << c.name;
    EXPECT_EQ(result.Areas, c.areas) << c.name;
    std::vector<std::string> shown;
    for (const auto& m : responder.Shown()) shown.push_back(m.text);
    // The whole list is compared, so a second message would fail the case as well.
    EXPECT_EQ(shown, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message}) << c.name;
  }
  // All cases share one database, so this single object also proves that the four failed transfers
  // wrote nothing.
  EXPECT_EQ(Dump(*objects->Databases.front()), std::vector<std::string>{"OBRYS A 3 k3:1"});
}

}  // namespace areaobjects_test
