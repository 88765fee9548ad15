/*
 * Checks the binary users file from both sides: TUserManager, which loads it and answers questions
 * about rights and logons, and TUsersFileEditor, which builds, changes and saves it. Files are
 * made either by the editor or byte by byte with MakeFile and RawRecord, so that reading and
 * writing are also tested apart from each other. A file is a 15-byte header followed by records of
 * 205 bytes, and its check value must be computed after every other byte is in place. The tests
 * write in a scratch folder and compare error codes, decoded fields and raw bytes.
 */
#include "foundation/users/users.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "foundation/errors.h"
#include "foundation/storage/bytes.h"
#include "platform/files/codepage.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/responder.h"
#include "foundation/storage/store_fixture.h"

namespace fs = std::filesystem;

namespace {

// The header's user count and check value, in place.
void SetCount(Bytes& b, std::uint16_t n) { PutU16(b.data() + 12, n); }
// Has to be the last step of a change, because the value covers the count and the records. Storing
// it does not upset it, as bytes 8 to 11 are left out of the calculation.
void Reseal(Bytes& b) { PutU32(b.data() + 8, UsersFileCheckValue(b)); }

class UsersTest : public ::testing::Test {
 protected:
  // Gtest builds a new fixture for each test, so the many files called "users.dat" do not meet.
  std::string Path(const std::string& name) const { return scratch_ / name; }

  // A hand-made file: header with count n and the given records, the check
  // value computed over the result.
  static Bytes MakeFile(std::uint16_t n, const std::vector<TUserC::Record>& records) {
    // Bytes 0 and 1 are the magic, 8 to 11 the check value, 12 and 13 the count; the others stay
    // zero.
    Bytes image(15, 0);
    image[0] = 0x55;
    image[1] = 0x46;
    // The count is not compared with records.size(), so a test can claim fewer or more records
    // than the file holds.
    SetCount(image, n);
    for (const auto& r : records) image.insert(image.end(), r.begin(), r.end());
    Reseal(image);
    return image;
  }

  // A record made by hand: id, rights and the logon name.
  static TUserC::Record RawRecord(std::uint16_t id, std::uint32_t rights, const std::string& logon,
                                  const std::string& fullName = {}) {
    // Fields left at zero mean no password, no account and no object rights. The names are copied
    // as raw bytes, so callers give them in code page 1250, and their lengths are not checked: a
    // full name has 50 bytes from 19 on, a logon name 15 from 70 on.
    TUserC::Record r{};
    PutU16(r.data(), id);
    PutU32(r.data() + 2, rights);
    r[18] = static_cast<std::uint8_t>(fullName.size());
    std::copy(fullName.begin(), fullName.end(), r.begin() + 19);
    r[69] = static_cast<std::uint8_t>(logon.size());
    std::copy(logon.begin(), logon.end(), r.begin() + 70);
    return r;
  }

  ScratchFolder scratch_;
};

TEST_F(UsersTest, RecordBytesMatchTheLayout) {
  TUserData user;
  user.Id = 0x1234;
  user.Rights = 0x04010003;
  user.FullName = "Łukasz Żak";
  user.LogonName = "lzak";
  user.AccountName = "geodeta";
  // 0x81 has bits 0 and 7 set, which are object rights 0 and 7. Bit 7 of the last byte is right 31
  // * 8 + 7 = 255.
  user.ObjectRights[0] = 0x81;
  user.ObjectRights[31] = 0x80;
  const TUserC::Record r = EncodeUserRecord(user);

  EXPECT_EQ(r[0], 0x34);
  EXPECT_EQ(r[1], 0x12);
  // The low byte comes first, so 0x04010003 is stored as 03 00 01 04.
  EXPECT_EQ((Bytes{r[2], r[3], r[4], r[5]}), (Bytes{0x03, 0x00, 0x01, 0x04}));
  EXPECT_EQ(r[6], 0) << "no password set";
  // Ten characters take ten bytes here, though the same name is twelve bytes in UTF-8; the length
  // byte counts the converted text.
  const Bytes fullName = {10, 0xA3, 'u', 'k', 'a', 's', 'z', ' ', 0xAF, 'a', 'k'};
  EXPECT_EQ(Bytes(r.begin() + 18, r.begin() + 29), fullName) << "length byte, then code page 1250";
  EXPECT_EQ(Bytes(r.begin() + 69, r.begin() + 74), (Bytes{4, 'l', 'z', 'a', 'k'}));
  EXPECT_EQ(Bytes(r.begin() + 85, r.begin() + 93), (Bytes{7, 'g', 'e', 'o', 'd', 'e', 't', 'a'}));
  // The 32 bytes of object rights run from 106 to 137, so index 31 lands on 106 + 31 = 137.
  EXPECT_EQ(r[106], 0x81);
  EXPECT_EQ(r[137], 0x80);
  // The rest of the record belongs to the password and has to be zero while none is set.
  EXPECT_TRUE(std::all_of(r.begin() + 138, r.end(), [](std::uint8_t b) { return b == 0; }));

  // Decoding the same bytes checks the other direction, including rights 1 and 254, the neighbours
  // of set bits.
  const TUserC back(r);
  EXPECT_EQ(back.Id(), 0x1234);
  EXPECT_EQ(back.Rights(), 0x04010003u);
  EXPECT_EQ(back.FullName(), "Łukasz Żak");
  EXPECT_EQ(back.LogonName(), "lzak");
  EXPECT_EQ(back.AccountName(), "geodeta");
  EXPECT_TRUE(back.HasObjectRight(0));
  EXPECT_FALSE(back.HasObjectRight(1));
  EXPECT_TRUE(back.HasObjectRight(7));
  EXPECT_TRUE(back.HasObjectRight(255));
  EXPECT_FALSE(back.HasObjectRight(254));
}

TEST_F(UsersTest, HeaderBytesAndCheckValue) {
  // The check value skips bytes 8 to 11: "12345678" ???? "9" is CRC-32("123456789").
  Bytes probe = {'1', '2', '3', '4', '5', '6', '7', '8', 0xEE, 0xEE, 0xEE, 0xEE, '9'};
  // The four 0xEE bytes would change the result if they were counted, so this also proves that the
  // gap is skipped and not read as zeros.
  EXPECT_EQ(UsersFileCheckValue(probe), 0xCBF43926u);

  TUsersFileEditor editor;
  editor.New();
  editor.AddUser(7, "anna", "Anna Nowak");
  editor.AddUser(8, "jan", "");
  const Bytes image = editor.Image();
  ASSERT_EQ(image.size(), 15u + 2 * 205);
  // The comparison stops before byte 8, where the check value begins; that is compared on its own
  // below.
  EXPECT_EQ((Bytes(image.begin(), image.begin() + 8)), (Bytes{0x55, 0x46, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(image[12], 2);
  EXPECT_EQ(image[13], 0);
  EXPECT_EQ(image[14], 0);
  EXPECT_EQ(GetU32(image.data() + 8), UsersFileCheckValue(image));
  EXPECT_EQ(image[15], 7);
  // The second record starts right after the first, at 15 + 205 = 220, and its id's low byte is
  // its first byte.
  EXPECT_EQ(image[15 + 205], 8);
}

TEST_F(UsersTest, LoadsHandMadeFile) {
  const std::string path = Path("users.dat");
  // Written without the editor, so a mistake shared by saving and loading cannot hide here.
  WriteBytes(path, MakeFile(2, {RawRecord(5, 1, "ewa", "Ewa Lis"), RawRecord(9, 0x10000, "ola")}));
  TUserManager users;
  ASSERT_EQ(users.Load(path), kUsersOk);
  EXPECT_TRUE(users.Loaded);
  ASSERT_EQ(users.Count(), 2);
  EXPECT_EQ(users.User(0)->Id(), 5);
  EXPECT_EQ(users.User(1)->LogonName(), "ola");
  EXPECT_EQ(users.Header[0], 0x55);
  EXPECT_EQ(users.Header[12], 2);
}

// Each case damages a valid three-record file whose header says 2.
struct DamageCase {
  const char* what;
  // Gets the finished, valid image. A case that is to reach a test behind the check value has to
  // call Reseal after its change; one that leaves it out is stopped by the check value, or by the
  // magic before it.
  void (*damage)(Bytes& image);
  int expected;
  // The number of users after the load, 0 whenever a code other than kUsersOk is expected.
  std::int32_t users;
};

// Offsets are 15 for the header, 205 for each record passed over and then the field: 15 + 205 + 85
// is the account length of the second record. The swapped magic is not resealed and still gives
// kUsersWrongFile, so the magic is judged before the check value. The check value covers records
// beyond the count too, but once resealed their contents are not examined. Lengths 16, 51 and 21
// are each one more than the field holds.
const DamageCase kDamageCases[] = {
    {"count 2 of 3 records", [](Bytes&) {}, kUsersOk, 2},
    {"count 3 of 3 records", [](Bytes& b) { SetCount(b, 3); Reseal(b); }, kUsersOk, 3},
    {"count 4 of 3 records", [](Bytes& b) { SetCount(b, 4); Reseal(b); }, kUsersFileDamaged, 0},
    {"count 0", [](Bytes& b) { SetCount(b, 0); Reseal(b); }, kUsersFileDamaged, 0},
    {"wrong magic", [](Bytes& b) { b[0] = 0x46; b[1] = 0x55; }, kUsersWrongFile, 0},
    {"wrong check value", [](Bytes& b) { b[8] ^= 1; }, kUsersFileDamaged, 0},
    {"a name byte changed", [](Bytes& b) { b[15 + 70] = 'X'; }, kUsersFileDamaged, 0},
    {"an ignored record changed", [](Bytes& b) { b[15 + 2 * 205 + 100] = 1; }, kUsersFileDamaged, 0},
    {"truncated inside a record", [](Bytes& b) { b.resize(b.size() - 1); }, kUsersFileDamaged, 0},
    {"truncated to the header", [](Bytes& b) { b.resize(15); }, kUsersFileDamaged, 0},
    {"shorter than the header", [](Bytes& b) { b.resize(14); }, kUsersFileDamaged, 0},
    {"one byte", [](Bytes& b) { b.resize(1); }, kUsersWrongFile, 0},
    {"empty", [](Bytes& b) { b.clear(); }, kUsersWrongFile, 0},
    {"logon name longer than its field",
     [](Bytes& b) { b[15 + 69] = 16; Reseal(b); }, kUsersFileDamaged, 0},
    {"full name longer than its field",
     [](Bytes& b) { b[15 + 18] = 51; Reseal(b); }, kUsersFileDamaged, 0},
    {"account longer than its field",
     [](Bytes& b) { b[15 + 205 + 85] = 21; Reseal(b); }, kUsersFileDamaged, 0},
    {"unknown password form", [](Bytes& b) { b[15 + 6] = 3; Reseal(b); }, kUsersFileDamaged, 0},
    // Form 2 seals the bound account's password: it needs the account, and
    // the packed hash has exactly one form.
    {"sealed account password without an account", [](Bytes& b) { b[15 + 6] = 2; Reseal(b); }, kUsersFileDamaged, 0},
    {"sealed account password",
     [](Bytes& b) { b[15 + 6] = 2; b[15 + 85] = 1; b[15 + 86] = 'k'; Reseal(b); }, kUsersOk, 2},
    {"bits set past the packed hash",
     [](Bytes& b) { b[15 + 6] = 2; b[15 + 85] = 1; b[15 + 86] = 'k'; b[15 + 186] = 1; Reseal(b); },
     kUsersFileDamaged, 0},
    {"password form without a hash", [](Bytes& b) { b[15 + 6] = 1; Reseal(b); }, kUsersFileDamaged, 0},
    // A record the editor would refuse to write loaded, and the editor could
    // never save the file again.
    {"control character in a logon name",
     [](Bytes& b) { b[15 + 205 + 70] = '\t'; Reseal(b); }, kUsersFileDamaged, 0},
    {"carriage return in a full name",
     [](Bytes& b) { b[15 + 18] = 2; b[15 + 19] = 'x'; b[15 + 20] = '\r'; Reseal(b); }, kUsersFileDamaged, 0},
    {"control character in an account",
     [](Bytes& b) { b[15 + 85] = 1; b[15 + 86] = 0x1F; Reseal(b); }, kUsersFileDamaged, 0},
    {"control character past a name's length counts for nothing",
     [](Bytes& b) { b[15 + 71] = '\n'; Reseal(b); }, kUsersOk, 2},
    {"C1 code of code page 1250 in a name",
     [](Bytes& b) { b[15 + 70] = 0x81; Reseal(b); }, kUsersOk, 2},
    {"empty logon name", [](Bytes& b) { b[15 + 69] = 0; Reseal(b); }, kUsersFileDamaged, 0},
    // The editor finds a user by his number: two users cannot share one.
    {"two records with one number", [](Bytes& b) { b[15 + 205] = 1; Reseal(b); }, kUsersFileDamaged, 0},
    {"an ignored record repeating a number", [](Bytes& b) { b[15 + 2 * 205] = 1; Reseal(b); }, kUsersOk, 2},
};

TEST_F(UsersTest, DamagedFilesGiveTheirCodeAndNoUsers) {
  const std::string path = Path("users.dat");
  for (const DamageCase& c : kDamageCases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so that one case's damage does not carry over to the next.
    Bytes image = MakeFile(2, {RawRecord(1, 1, "a"), RawRecord(2, 1, "b"), RawRecord(3, 1, "c")});
    c.damage(image);
    WriteBytes(path, image);
    TUserManager users;
    EXPECT_EQ(users.Load(path), c.expected);
    EXPECT_EQ(users.Count(), c.users);
    // Loaded has to agree with the code: true for kUsersOk and false for each kind of damage.
    EXPECT_EQ(users.Loaded, c.expected == kUsersOk);
  }
}

TEST_F(UsersTest, EditorRefusesToLoadARecordItCouldNotSaveAgain) {
  const std::string path = Path("users.dat");
  // Byte 7 is a control character inside the name's length, which is what makes the record
  // unacceptable; the file is otherwise valid and sealed.
  TUserC::Record bad = RawRecord(2, 1, "be\x07ta");
  WriteBytes(path, MakeFile(2, {RawRecord(1, 1, "adam"), bad}));
  const Bytes before = ReadBytes(path);
  TUsersFileEditor editor;
  EXPECT_EQ(editor.Load(path), kUsersFileDamaged);
  // The good first record is not kept either: a refused file leaves the editor without users.
  EXPECT_TRUE(editor.Users().empty());
  EXPECT_EQ(UsersFileErrorText(kUsersFileDamaged), "Plik z użytkownikami uległ zniszczeniu");
  EXPECT_EQ(ReadBytes(path), before);

  // Every file that loads can be written back byte for byte.
  WriteBytes(path, MakeFile(2, {RawRecord(1, 1, "adam", "Adam \xA3" "ak"), RawRecord(2, 1, "\x81x")}));
  // The full name's literal above is in two pieces because the a after \xA3 is itself a hex digit
  // and would be read as part of the escape. Byte 0x81 has no character in code page 1250 and
  // still has to survive the way through the editor.
  ASSERT_EQ(editor.Load(path), kUsersOk);
  EXPECT_EQ(editor.Image(), ReadBytes(path));
}

TEST_F(UsersTest, MissingFileAndMessages) {
  TUserManager users;
  // A file that does not exist has its own code, apart from those for a file that is there but
  // cannot be used.
  EXPECT_EQ(users.Load(Path("none.dat")), kUsersFileMissing);
  EXPECT_FALSE(users.Loaded);
  EXPECT_EQ(UsersFileErrorText(0), "");
  EXPECT_EQ(UsersFileErrorText(1), "Brak pliku z użytkownikami");
  EXPECT_EQ(UsersFileErrorText(2), "Nie można utworzyć pliku z użytkownikami");
  EXPECT_EQ(UsersFileErrorText(3), "Nie można otworzyć pliku z użytkownikami");
  EXPECT_EQ(UsersFileErrorText(4), "Niewłaściwy plik z użytkownikami");
  EXPECT_EQ(UsersFileErrorText(5), "Plik z użytkownikami jest aktualnie modyfikowany przez inną osobę");
  EXPECT_EQ(UsersFileErrorText(6), "Plik z użytkownikami uległ zniszczeniu");
  // 7 lies past the last code and, like 0 for success, gives an empty text.
  EXPECT_EQ(UsersFileErrorText(7), "");
}

TEST_F(UsersTest, ShowUsersFileErrorUsesTheStopIconAndAnEmptyCaption) {
  platform::EnsureApplication();
  platform::TScriptedResponder responder([](const std::string& m) { ADD_FAILURE() << m; });
  for (int code = -1; code <= 7; ++code) {
    // Answers are queued just for the codes that show a box; the count of six below would give
    // away a box for -1, 0 or 7.
    if (code >= 1 && code <= 6) responder.AnswerMessageBox(platform::IDOK);
    ShowUsersFileError(code);
  }
  ASSERT_EQ(responder.Shown().size(), 6u) << "0, 7 and -1 show nothing";
  for (int code = 1; code <= 6; ++code) {
    // Codes start at 1 and the list at 0, and the boxes were shown in the order of the codes.
    const platform::TShownModal& shown = responder.Shown()[code - 1];
    EXPECT_EQ(shown.text, UsersFileErrorText(code));
    EXPECT_EQ(shown.caption, "");
    // In the message box flags the icon sits in bits 4 to 7 and the buttons in bits 0 to 3, so
    // each is masked out before it is compared.
    EXPECT_EQ(shown.flags & 0xF0, platform::MB_ICONERROR);
    EXPECT_EQ(shown.flags & 0xF, platform::MB_OK);
  }
}

// Header holds the first 14 bytes as read, also when the load then fails.
TEST_F(UsersTest, HeaderHoldsTheBytesReadAlsoWhenTheLoadFails) {
  const std::string path = Path("users.dat");
  struct Case {
    const char* what;
    void (*damage)(Bytes&);
    int expected;
  };
  const Case cases[] = {
      {"wrong magic", [](Bytes& b) { b[0] = 0x46; b[1] = 0x55; }, kUsersWrongFile},
      {"count above the records", [](Bytes& b) { b[12] = 9; }, kUsersFileDamaged},
      {"wrong check value", [](Bytes& b) { b[8] ^= 1; }, kUsersFileDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes image = MakeFile(1, {RawRecord(1, 1, "a")});
    c.damage(image);
    WriteBytes(path, image);
    TUserManager users;
    EXPECT_EQ(users.Load(path), c.expected);
    // Compared with the damaged image, not the valid one: Header shows what was in the file. The
    // 15th header byte is not part of it.
    EXPECT_EQ(Bytes(users.Header.begin(), users.Header.end()), Bytes(image.begin(), image.begin() + 14));
  }
}

TEST_F(UsersTest, NamesOfIds) {
  const std::string path = Path("users.dat");
  // The record with id 65535 has a full name of its own, to show that the fixed name for that id
  // wins over the file.
  WriteBytes(path, MakeFile(3, {RawRecord(65535, 1, "konw", "Ktoś"), RawRecord(4, 1, "jan", "Jan Kos"),
                                RawRecord(6, 1, "ola", "")}));
  TUserManager users;
  ASSERT_EQ(users.Load(path), kUsersOk);
  // Ids 0 and 65534 have no record here, yet get a fixed name; an ordinary id without a record,
  // such as 5 below, gives an empty one.
  EXPECT_EQ(users.GetUserName(0), "Użytkownik nieznany");
  EXPECT_EQ(users.GetUserName(65534), "Użytkownik pierwotny");
  EXPECT_EQ(users.GetUserName(65535), "Konwerter") << "even with a record of that id";
  EXPECT_EQ(users.GetUserName(4), "Jan Kos");
  EXPECT_EQ(users.GetUserName(6), "ola") << "logon name when the full name is empty";
  EXPECT_EQ(users.GetUserName(5), "");
  EXPECT_EQ(users.FindUser(5), nullptr);
  EXPECT_EQ(users.FindUser(4)->LogonName(), "jan");
}

TEST_F(UsersTest, RightsBits) {
  const std::string path = Path("users.dat");
  TUsersFileEditor editor;
  editor.New();
  editor.AddUser(3, "kasia", "");
  // One bit in each of the four bytes, so that a byte lost or swapped on the way to the file shows
  // up.
  editor.SetRights(3, 0x1 | 0x100 | 0x40000 | 0x4000000);
  editor.SetObjectRight(3, 0, true);
  // 0 is the first right, 200 the lowest bit of byte 25, and 255 the last; setting 255 and
  // clearing it again must leave nothing behind.
  editor.SetObjectRight(3, 200, true);
  editor.SetObjectRight(3, 255, true);
  editor.SetObjectRight(3, 255, false);
  ASSERT_EQ(editor.Save(path), kUsersOk);

  TUserManager users;
  ASSERT_EQ(users.Load(path), kUsersOk);
  for (std::uint32_t mask : {0x1u, 0x100u, 0x40000u, 0x4000000u}) EXPECT_TRUE(users.UserHasRight(3, mask)) << mask;
  // Bits that were not set, taken from the same four bytes as those that were.
  for (std::uint32_t mask : {0x2u, 0x4u, 0x200u, 0x1000u, 0x10000u, 0x20000u, 0x1000000u, 0x2000000u})
    EXPECT_FALSE(users.UserHasRight(3, mask)) << mask;
  EXPECT_TRUE(users.UserHasObjectRight(3, 0));
  EXPECT_TRUE(users.UserHasObjectRight(3, 200));
  EXPECT_FALSE(users.UserHasObjectRight(3, 1));
  EXPECT_FALSE(users.UserHasObjectRight(3, 255));
  // An id without a record passes both tests.
  EXPECT_TRUE(users.UserHasRight(0, 0x10000));
  // The result is true although nobody set anything for 77, so a caller cannot take it as proof
  // that the user exists.
  EXPECT_TRUE(users.UserHasRight(77, 0x2));
  EXPECT_TRUE(users.UserHasObjectRight(77, 5));
}

// A logon succeeds only with the exact name, the right password and right 1 together. Each of the
// three users lacks a different thing or nothing, so a refusal can be traced to one cause.
TEST_F(UsersTest, LogonCheck) {
  const std::string path = Path("users.dat");
  TUsersFileEditor editor;
  editor.New();
  editor.AddUser(10, "marek", "Marek bez logowania");
  editor.SetPassword(10, "tajne");  // right 1 missing
  editor.AddUser(11, "ewa", "");
  editor.SetRights(11, kRightLogon);
  editor.SetPassword(11, "Hasło1");
  editor.AddUser(12, "bez", "");
  editor.SetRights(12, kRightLogon);  // no password set
  ASSERT_EQ(editor.Save(path), kUsersOk);

  const Bytes image = ReadBytes(path);
  const std::string text(image.begin(), image.end());
  EXPECT_EQ(text.find("tajne"), std::string::npos) << "no password in plain form";
  // The name and password texts are kept in code page 1250, so the search uses that form of the
  // non-ASCII password.
  EXPECT_EQ(text.find(platform::Utf8ToCp1250("Hasło1")), std::string::npos);
  EXPECT_EQ(image[15 + 6], kPasswordYescrypt);

  TUserManager users;
  ASSERT_EQ(users.Load(path), kUsersOk);
  // The user's id is the result and 0 means refused; the two cannot be confused, as the editor
  // takes no user with id 0.
  EXPECT_EQ(users.CheckLogon("ewa", "Hasło1"), 11);
  EXPECT_EQ(users.CheckLogon("ewa", "hasło1"), 0);
  EXPECT_EQ(users.CheckLogon("ewa", "Hasło"), 0);
  EXPECT_EQ(users.CheckLogon("ewa", ""), 0);
  EXPECT_EQ(users.CheckLogon("Ewa", "Hasło1"), 0) << "names are case-sensitive";
  // The password is correct here, which leaves the missing right as the reason.
  EXPECT_EQ(users.CheckLogon("marek", "tajne"), 0) << "right 1 missing";
  EXPECT_EQ(users.CheckLogon("bez", ""), 0) << "no password set";
}

TEST_F(UsersTest, LogonSearchGoesOnPastARefusedUser) {
  // Two records with one logon name (made by hand, the editor refuses it):
  // the first lacks right 1, the second has it.
  TUsersFileEditor editor;
  editor.New();
  editor.AddUser(20, "x", "");
  editor.SetPassword(20, "pw");
  // The editor is used only to get a record with a real password hash, which is then cut out from
  // behind the 15-byte header.
  const Bytes single = editor.Image();
  TUserC::Record first{}, second{};
  std::copy_n(single.begin() + 15, 205, first.begin());
  second = first;
  // The numbers have to differ, since a file with two equal ids is refused as damaged. The copied
  // hash still fits the password, so it does not depend on the id.
  second[0] = 21;
  second[2] = 1;  // right 1
  const std::string path = Path("users.dat");
  WriteBytes(path, MakeFile(2, {first, second}));
  TUserManager users;
  ASSERT_EQ(users.Load(path), kUsersOk);
  // The first record matches the name and password but has no right 1; a search that stopped there
  // would return 0.
  EXPECT_EQ(users.CheckLogon("x", "pw"), 21);
}

TEST_F(UsersTest, EditorRefusesBadInputAndChangesNothing) {
  TUsersFileEditor editor;
  editor.New();
  editor.AddUser(1, "adam", "Adam");
  // 0, 65534 and 65535 are the ids for which GetUserName has fixed names, so the editor does not
  // give them to users.
  EXPECT_THROW(editor.AddUser(0, "a", ""), ETvError);
  EXPECT_THROW(editor.AddUser(65534, "a", ""), ETvError);
  EXPECT_THROW(editor.AddUser(65535, "a", ""), ETvError);
  EXPECT_THROW(editor.AddUser(1, "inny", ""), ETvError) << "duplicate id";
  EXPECT_THROW(editor.AddUser(2, "adam", ""), ETvError) << "duplicate logon name";
  EXPECT_THROW(editor.AddUser(2, "", ""), ETvError);
  EXPECT_THROW(editor.AddUser(2, "abcdefghijklmnop", ""), ETvError) << "16 characters";
  EXPECT_THROW(editor.AddUser(2, "a", std::string(51, 'x')), ETvError);
  // The euro sign does exist in code page 1250; what cannot be converted is the end, two bytes of
  // a three-byte UTF-8 character.
  EXPECT_THROW(editor.AddUser(2, "a€b\xE2\x82", ""), ETvError) << "not code page 1250";
  // Valid UTF-8 this time, but the code page has no such characters.
  EXPECT_THROW(editor.AddUser(2, "日本", ""), ETvError);
  EXPECT_THROW(editor.SetAccount(1, std::string(21, 'k')), ETvError);
  EXPECT_THROW(editor.SetRights(9, 1), ETvError) << "no such user";
  // Checked after all the refusals together: none may have added a user or altered the one that
  // was there.
  ASSERT_EQ(editor.Users().size(), 1u);
  EXPECT_EQ(editor.Users()[0].LogonName, "adam");
  EXPECT_EQ(editor.Users()[0].AccountName, "");

  // Nine Polish letters and six digits are 24 bytes in UTF-8 but 15 after conversion, so the limit
  // applies to the converted name. The full name is exactly at its limit of 50.
  editor.AddUser(2, "ąęśćźżółń123456", std::string(50, 'x'));  // 15 code-page bytes fit
  editor.DeleteUser(1);
  ASSERT_EQ(editor.Users().size(), 1u);
  editor.DeleteUser(2);
  // Deleting the last user is allowed; it is making the file that fails, in line with the loader,
  // which takes a count of 0 as damage.
  EXPECT_THROW(editor.Image(), ETvError) << "a file holds at least one user";
}

TEST_F(UsersTest, EditorRoundTripAndAtomicSave) {
  const std::string path = Path("users.dat");
  TUsersFileEditor editor;
  editor.New();
  editor.AddUser(1, "adam", "Adam Ślęzak");
  editor.SetAccount(1, "nobody");
  editor.SetRights(1, 0x10001);
  editor.AddUser(2, "beata", "");
  ASSERT_EQ(editor.Save(path), kUsersOk);
  // Kept to compare with the second editor's image: loading has to keep every byte, the check
  // value included.
  const Bytes first = ReadBytes(path);

  TUsersFileEditor again;
  ASSERT_EQ(again.Load(path), kUsersOk);
  ASSERT_EQ(again.Users().size(), 2u);
  EXPECT_EQ(again.Users()[0].FullName, "Adam Ślęzak");
  EXPECT_EQ(again.Users()[0].AccountName, "nobody");
  EXPECT_EQ(again.Image(), first) << "load and image give the same bytes";

  // A change made after a load, saved over the same path, to see that the old file is really
  // replaced.
  again.SetRights(2, 0x2);
  ASSERT_EQ(again.Save(path), kUsersOk);
  TUserManager users;
  ASSERT_EQ(users.Load(path), kUsersOk);
  EXPECT_TRUE(users.UserHasRight(2, 0x2));
  // No temporary file is left beside it.
  int entries = 0;
  for (const auto& e : fs::directory_iterator(scratch_.Path())) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 1);

  // The parent folder does not exist; Save reports this as a code and does not throw as the
  // refused edits do.
  EXPECT_EQ(editor.Save(Path("no/such/folder/users.dat")), kUsersCannotCreate);
}

// The bound account's password is kept sealed with the logon password:
// nothing of it shows in the file, only the logon password opens it, and a
// change of the logon password or of the account drops it.
TEST_F(UsersTest, AccountPasswordSealedWithTheLogonPassword) {
  const std::string path = Path("users.dat");
  const std::string secret = "Konto-1żółw";
  TUsersFileEditor editor;
  editor.New();
  editor.AddUser(1, "adam", "Adam");
  editor.SetRights(1, kRightLogon);
  // The refusals go through the conditions one at a time: first an account must be bound, then a
  // logon password set, then the right one given, and the account password may have at most 28
  // bytes.
  EXPECT_THROW(editor.SetAccountPassword(1, "tajne", secret), ETvError) << "no account bound";
  editor.SetAccount(1, "geodeta");
  EXPECT_THROW(editor.SetAccountPassword(1, "tajne", secret), ETvError) << "no logon password";
  // The result tells whether a sealed account password was dropped. There is none yet, so it is
  // false; the change to "nowe" further down returns true.
  EXPECT_FALSE(editor.SetPassword(1, "tajne"));
  EXPECT_THROW(editor.SetAccountPassword(1, "zle", secret), ETvError) << "a wrong logon password";
  EXPECT_THROW(editor.SetAccountPassword(1, "tajne", std::string(29, 'x')), ETvError) << "too long";
  EXPECT_FALSE(editor.Find(1)->HasAccountPassword) << "refusals change nothing";
  editor.SetAccountPassword(1, "tajne", secret);
  const Bytes sealedOnce = editor.Image();
  // The same call with the same values, made only to show that the bytes differ from the first
  // sealing.
  editor.SetAccountPassword(1, "tajne", secret);
  ASSERT_EQ(editor.Save(path), kUsersOk);
  const Bytes image = ReadBytes(path);
  EXPECT_NE(image, sealedOnce) << "each seal takes a fresh salt";
  EXPECT_EQ(image[15 + 6], kPasswordWithAccount);
  EXPECT_EQ(std::search(image.begin(), image.end(), secret.begin(), secret.end()), image.end());

  TUserManager users;
  ASSERT_EQ(users.Load(path), kUsersOk);
  const TUserC& user = *users.User(0);
  EXPECT_TRUE(user.HasAccountPassword());
  // The ordinary logon has to go on working once the record holds the sealed password as well.
  EXPECT_EQ(users.CheckLogon("adam", "tajne"), 1);
  EXPECT_EQ(users.CheckLogon("adam", "zle"), 0);
  // Starts with a text so that the check below proves a failed opening empties the output and does
  // not leave an old value in it.
  std::string opened = "stale";
  EXPECT_FALSE(user.AccountPassword("zle", opened));
  EXPECT_EQ(opened, "");
  ASSERT_TRUE(user.AccountPassword("tajne", opened));
  EXPECT_EQ(opened, secret);
  // A sealed byte of the length or the password changed opens to another
  // password, never to this one (the sealed bytes run 7-17, 187-204).
  for (std::size_t at : {std::size_t{7}, std::size_t{17}, std::size_t{187}}) {
    // A copy is damaged each time, so only one byte differs from the good record in each round.
    TUserC::Record r = user.Bytes();
    r[at] ^= 0x40;
    std::string other;
    // Either outcome will do, a refusal or another text; only getting the secret back is wrong.
    // The two ranges hold 11 + 18 = 29 bytes, which fits a length byte and the 28 bytes of the
    // longest password.
    EXPECT_FALSE(TUserC(r).AccountPassword("tajne", other) && other == secret) << at;
  }

  TUsersFileEditor again;
  ASSERT_EQ(again.Load(path), kUsersOk);
  EXPECT_EQ(again.Image(), image) << "a sealed record is written back byte for byte";
  // Setting the account to the value it already has must not count as a change.
  again.SetAccount(1, "geodeta");
  EXPECT_TRUE(again.Find(1)->HasAccountPassword) << "the same account keeps it";
  EXPECT_TRUE(again.SetPassword(1, "nowe")) << "a new logon password drops it";
  EXPECT_FALSE(again.Find(1)->HasAccountPassword);
  EXPECT_EQ(again.Image()[15 + 6], kPasswordYescrypt);
  // Sealed again under the new logon password, so that the change of account below has something
  // to drop.
  again.SetAccountPassword(1, "nowe", secret);
  again.SetAccount(1, "inne");
  EXPECT_FALSE(again.Find(1)->HasAccountPassword) << "another account drops it";
  // Going back to the first account does not bring the dropped password back; it has to be sealed
  // again, here so that ClearPassword can be seen to remove it too.
  again.SetAccount(1, "geodeta");
  again.SetAccountPassword(1, "nowe", secret);
  again.ClearPassword(1);
  EXPECT_FALSE(again.Find(1)->HasAccountPassword);
}

// Files of the forms before the sealed password read and save as they were.
TEST_F(UsersTest, RecordsWithoutASealedPasswordKeepTheirBytes) {
  const std::string path = Path("users.dat");
  TUserC::Record hashed = RawRecord(1, 1, "ewa", "Ewa");
  hashed[6] = kPasswordYescrypt;
  // 22 + 1 + 43 = 66 characters, filling bytes 138 to 203. The letters are filler and no password
  // is checked against them: the load has to accept the form and keep the text as it is.
  const std::string field = std::string(22, 'S') + "$" + std::string(43, 'h');
  std::copy(field.begin(), field.end(), hashed.begin() + 138);
  // An account is bound on purpose, so that it is the password's form and not a missing account
  // that leaves HasAccountPassword false.
  hashed[85] = 3;
  std::copy_n("abc", 3, hashed.begin() + 86);
  const Bytes old = MakeFile(2, {hashed, RawRecord(2, 0, "jan")});
  WriteBytes(path, old);
  TUsersFileEditor editor;
  ASSERT_EQ(editor.Load(path), kUsersOk);
  EXPECT_EQ(editor.Find(1)->PasswordHash, field);
  EXPECT_FALSE(editor.Find(1)->HasAccountPassword);
  // Saved without any change over the file it was loaded from, which must come out with the same
  // bytes.
  ASSERT_EQ(editor.Save(path), kUsersOk);
  EXPECT_EQ(ReadBytes(path), old);
  TUserManager users;
  ASSERT_EQ(users.Load(path), kUsersOk);
  // As with a wrong password, the output has to be emptied when the record has no sealed password
  // at all.
  std::string none = "stale";
  EXPECT_FALSE(users.User(0)->AccountPassword("x", none));
  EXPECT_EQ(none, "");
}

TEST_F(UsersTest, SaveRefusesAFileChangedByAnotherEditor) {
  const std::string path = Path("users.dat");
  TUsersFileEditor setup;
  setup.New();
  setup.AddUser(1, "adam", "");
  ASSERT_EQ(setup.Save(path), kUsersOk);

  TUsersFileEditor a, b;
  ASSERT_EQ(a.Load(path), kUsersOk);
  // Both editors now start from the same file, so the save of a makes the state known to b out of
  // date.
  ASSERT_EQ(b.Load(path), kUsersOk);
  a.AddUser(2, "beata", "");
  ASSERT_EQ(a.Save(path), kUsersOk);
  b.AddUser(3, "cezary", "");
  const Bytes before = ReadBytes(path);
  // Without this refusal b would write its own list, with adam and cezary, and the beata saved by
  // a would be lost.
  EXPECT_EQ(b.Save(path), kUsersModifiedByOther);
  EXPECT_EQ(ReadBytes(path), before);
  // a saves again on top of its own save.
  a.SetRights(2, 1);
  // A save has to renew what the editor compares the file with; otherwise a would take its own
  // earlier save for another person's change.
  EXPECT_EQ(a.Save(path), kUsersOk);
}

TEST_F(UsersTest, UsersFileNamedBySwitchFileElseProfile) {
  const std::string sysDir = Path("sys");
  fs::create_directory(sysDir);
  const char* old = getenv("TOLVIKA_SYSDIR");
  // Copied before setenv, which may make the pointer from getenv useless. After that, old only
  // tells whether the variable was set at all.
  const std::string saved = old ? old : "";
  setenv("TOLVIKA_SYSDIR", sysDir.c_str(), 1);

  const std::string profile = Path("tolvika.ini");
  // The ini object is a temporary that ends with this statement, before FindUsersFile reads the
  // file.
  platform::TIniFile(profile).WriteString("Różności", "Użytkownicy", Path("profil.dat"));
  // The folder named by the variable is still empty here, so the profile's key is what counts.
  TUsersFileLocation location = FindUsersFile(profile);
  EXPECT_EQ(location.FileName, Path("profil.dat"));
  EXPECT_FALSE(location.FromSwitchFile);

  platform::TIniFile(sysDir + "/TvUsr.ini").WriteString("Logowanie", "Użytkownicy", Path("wspolny.dat"));
  location = FindUsersFile(profile);
  // Both files name a users file by now, and the profile was not changed: the switch file goes
  // first.
  EXPECT_EQ(location.FileName, Path("wspolny.dat"));
  EXPECT_TRUE(location.FromSwitchFile);

  // A variable that was not set is removed, not set to an empty text, so later tests find the
  // environment as it was. The checks above are EXPECT, so a failed one still gets here.
  if (old) setenv("TOLVIKA_SYSDIR", saved.c_str(), 1); else unsetenv("TOLVIKA_SYSDIR");
}

}  // namespace
