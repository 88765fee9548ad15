/*
 * Keeps the program's users: reads and writes a binary file of fixed-size records, checks logon
 * passwords with yescrypt and unseals the account password a record may carry. ReadUsersFile
 * checks the file and its records before TUserManager, which answers logon and rights questions,
 * or TUsersFileEditor takes them over. The editor holds users decoded as TUserData; Save turns
 * them back into bytes through Image and EncodeUserRecord. Reading and writing share the offsets,
 * the packing of hashes and the check value, so a change of format must touch both. The account
 * password's key comes from the logon password and the record's salt, so these change together.
 */
#include "foundation/users/users.h"

#include <crypt.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

#include "foundation/errors.h"
#include "foundation/storage/bytes.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/accountproto.h"
#include "platform/files/inifile.h"
#include "platform/files/paths.h"
#include "platform/files/system.h"
#include "platform/files/textfile.h"
#include "platform/gui/forms/dialogs.h"

namespace {

// The crypt() setting every stored hash follows: yescrypt at cost 5.
constexpr std::string_view kHashSetting = "$y$j9T$";
// Must agree with the cost written into kHashSetting; NewHashField refuses a setting whose prefix
// differs.
constexpr unsigned long kHashCost = 5;
// A stored hash field is 22 salt characters, a '$' and 43 hash characters, 66 in all. The setting
// before them is the same for every user and is not stored.
constexpr std::size_t kSaltLength = 22;
constexpr std::size_t kHashLength = kHashSetting.size() + kUserPasswordSize;  // 73

// The check value takes header bytes 8 to 11, and the 16-bit record count follows at 12.
constexpr std::size_t kCheckOffset = 8;
constexpr std::size_t kCountOffset = 12;
// The file is checksummed in pieces of this size, so records past the count need not be held in
// memory.
constexpr std::size_t kChunk = 65536;

// The common reflected CRC-32, fed in as many pieces as the caller likes: the state carries over
// between calls of Add, and Value does not disturb it.
class Crc32 {
 public:
  Crc32() {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      // One bit of the index per round: a set low bit shifts and mixes in the polynomial, a clear
      // one only shifts.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table_[i] = c;
    }
  }
  void Add(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) crc_ = table_[(crc_ ^ data[i]) & 0xFF] ^ (crc_ >> 8);
  }
  std::uint32_t Value() const { return crc_ ^ 0xFFFFFFFFu; }

 private:
  std::uint32_t table_[256];
  std::uint32_t crc_ = 0xFFFFFFFFu;
};

// A length-prefixed field: the text in UTF-8.
std::string ShortString(const TUserC::Record& r, std::size_t offset) {
  // The byte at offset is the length and the text starts one byte later. The length is not checked
  // here; ValidRecord has done that for loaded records, and EncodeUserRecord for built ones.
  const std::size_t length = r[offset];
  return platform::Cp1250ToUtf8(
      std::string_view(reinterpret_cast<const char*>(r.data() + offset + 1), length));
}

// The same 64 characters as kCryptAlphabet; a character accepted here but absent there would be
// packed as zero.
bool IsCryptChar(std::uint8_t c) {
  return c == '.' || c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

bool ValidHashField(const std::uint8_t* p) {
  for (std::size_t i = 0; i < kUserPasswordSize; ++i) {
    // Position 22 must hold the '$' between salt and hash, and the other 65 positions a crypt
    // character. HashFieldOf's callers cut the salt out by position and rely on this.
    if (i == kSaltLength ? p[i] != '$' : !IsCryptChar(p[i])) return false;
  }
  return true;
}

// The crypt alphabet in the order of its 6-bit values.
constexpr std::string_view kCryptAlphabet =
    "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kPackedChars = kUserPasswordSize - 1;  // the '$' at 22 is implied

// The 6-bit value of a character: '.' is 0, '/' is 1, '0' is 2 and 'z' is 63. Anything outside the
// alphabet gives -1.
int CryptValue(char c) {
  const std::size_t at = kCryptAlphabet.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Crypt characters as 6-bit values, the first in the highest bits of the
// first byte; the bits past the last character stay zero.
std::vector<std::uint8_t> PackCryptText(std::string_view text) {
  // Rounded up to whole bytes: 65 characters are 390 bits and need 49 bytes, 43 characters are 258
  // bits and need 33.
  std::vector<std::uint8_t> out((text.size() * 6 + 7) / 8, 0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int v = std::max(CryptValue(text[i]), 0);
    for (int b = 0; b < 6; ++b) {
      if ((v >> (5 - b)) & 1) {
        // Bits are numbered from the top of the first byte. Character 1 starts at bit 6, so its
        // two highest bits end byte 0 and the other four open byte 1.
        const std::size_t bit = i * 6 + static_cast<std::size_t>(b);
        out[bit / 8] |= static_cast<std::uint8_t>(0x80u >> (bit % 8));
      }
    }
  }
  return out;
}

// The inverse of PackCryptText. The number of characters must be passed in, because the packed
// bytes do not tell padding from a final '.'.
std::string UnpackCryptText(const std::uint8_t* packed, std::size_t chars) {
  std::string text(chars, '.');
  for (std::size_t i = 0; i < chars; ++i) {
    int v = 0;
    for (int b = 0; b < 6; ++b) {
      const std::size_t bit = i * 6 + static_cast<std::size_t>(b);
      v = (v << 1) | ((packed[bit / 8] >> (7 - bit % 8)) & 1);
    }
    text[i] = kCryptAlphabet[static_cast<std::size_t>(v)];
  }
  return text;
}

// Form 2: the 66-character hash field without its '$', packed.
bool ValidPackedHash(const TUserC::Record& r) {
  // The two bits past the 65th character are zero, so that the field has
  // exactly one form and a loaded record is written back byte for byte.
  const std::size_t bits = kPackedChars * 6;
  // 65 characters take 390 bits, and 390 % 8 is 6, so the last byte has six used bits and the mask
  // 0xFF >> 6 = 0x03 picks the two spare ones.
  const std::uint8_t last = r[kUserPasswordOffset + kUserPackedHashSize - 1];
  return (last & static_cast<std::uint8_t>(0xFFu >> (bits % 8))) == 0;
}

// Gives the 66-character field whichever way the record stores it, so password checks and the
// editor need not know about packing. A record without a password gives an empty string.
std::string HashFieldOf(const TUserC::Record& r) {
  switch (r[kUserPasswordFormOffset]) {
    case kPasswordYescrypt:
      return std::string(reinterpret_cast<const char*>(r.data() + kUserPasswordOffset), kUserPasswordSize);
    case kPasswordWithAccount: {
      const std::string text = UnpackCryptText(r.data() + kUserPasswordOffset, kPackedChars);
      // Puts back the '$' that packing left out, between the 22 salt characters and the 43 hash
      // characters.
      return text.substr(0, kSaltLength) + "$" + text.substr(kSaltLength);
    }
    default:
      return {};
  }
}

// The bytes of the sealed account password, in their order in the record.
constexpr std::pair<std::size_t, std::size_t> kSecretParts[] = {
    {kUserSecretFirstOffset, kUserSecretFirstSize},
    {kUserPasswordOffset + kUserPackedHashSize, kUserPasswordSize - kUserPackedHashSize},
    {kUserRecordSize - 1, 1}};

// Gathers the scattered pieces into one block. PutSecret walks the same table, so the order of
// kSecretParts is part of the file format, and the sizes in it must add up to the size of Secret.
TUserData::Secret SecretOf(const TUserC::Record& r) {
  TUserData::Secret secret{};
  std::size_t k = 0;
  for (const auto& [offset, size] : kSecretParts)
    for (std::size_t i = 0; i < size; ++i) secret[k++] = r[offset + i];
  return secret;
}

void PutSecret(TUserC::Record& r, const TUserData::Secret& secret) {
  std::size_t k = 0;
  for (const auto& [offset, size] : kSecretParts)
    for (std::size_t i = 0; i < size; ++i) r[offset + i] = secret[k++];
}

// Whether the code-page bytes of a name are free of control characters,
// which the editor never writes into a name.
bool NameCharsAllowed(const std::uint8_t* text, std::size_t length) {
  return std::none_of(text, text + length, [](std::uint8_t c) { return c < 0x20; });
}

// A name field: its length fits, and it holds what the editor would write.
bool ValidNameField(const TUserC::Record& r, std::size_t offset, std::size_t max) {
  // The length is tested first, since NameCharsAllowed reads as many bytes as it says and could
  // otherwise run past the field.
  return r[offset] <= max && NameCharsAllowed(r.data() + offset + 1, r[offset]);
}

// Invariants 4 to 7 of one record: a loaded record can always be saved again.
bool ValidRecord(const TUserC::Record& r) {
  if (!ValidNameField(r, kUserFullNameOffset, kUserFullNameMax)) return false;
  if (!ValidNameField(r, kUserLogonNameOffset, kUserLogonNameMax)) return false;
  if (r[kUserLogonNameOffset] == 0) return false;  // the editor refuses an empty logon name
  if (!ValidNameField(r, kUserAccountOffset, kUserAccountMax)) return false;
  // An unknown form makes the record invalid, so later code meets just the three forms handled
  // here.
  switch (r[kUserPasswordFormOffset]) {
    case kPasswordNone:
      return true;
    case kPasswordYescrypt:
      return ValidHashField(r.data() + kUserPasswordOffset);
    case kPasswordWithAccount:
      // A sealed account password belongs to a bound account.
      return ValidPackedHash(r) && r[kUserAccountOffset] != 0;
    default:
      return false;
  }
}

// Reads and checks a users file; the records on success. Never raises.
int ReadUsersFile(std::string_view fileName, std::array<std::uint8_t, kUsersHeaderRead>& header,
                  std::vector<TUserC::Record>& records, std::uint32_t* checkValue = nullptr) {
  records.clear();
  if (!platform::FileExists(fileName)) return kUsersFileMissing;
  platform::File file;
  if (!file.Open(fileName, platform::FileAccess::Read, platform::FileShare::DenyNone))
    return kUsersCannotOpen;

  // Starts as zeros, so a file shorter than the header leaves defined bytes behind for the tests
  // below.
  std::array<std::uint8_t, kUsersHeaderSize> head{};
  const std::int64_t got = file.ReadAt(0, head.data(), kUsersHeaderRead);
  // The header goes to the caller before any check, so it is filled in for a wrong or damaged file
  // too.
  std::copy_n(head.begin(), kUsersHeaderRead, header.begin());
  if (got < 2 || GetU16(head.data()) != kUsersFileMagic) return kUsersWrongFile;

  const std::int64_t size = file.Size();
  // What follows the header must be a whole number of records; a file cut off in the middle of one
  // is damaged.
  if (size < static_cast<std::int64_t>(kUsersHeaderSize) ||
      (size - static_cast<std::int64_t>(kUsersHeaderSize)) % kUserRecordSize != 0)
    return kUsersFileDamaged;
  const std::int64_t k = (size - static_cast<std::int64_t>(kUsersHeaderSize)) / kUserRecordSize;
  const std::uint16_t n = GetU16(head.data() + kCountOffset);
  // The file may hold more records than the count says but never fewer, and a count of zero is
  // refused. Image keeps to this by refusing an empty user list.
  if (n == 0 || k < n) return kUsersFileDamaged;

  // The check value covers every byte but itself, records past the n-th too.
  std::vector<std::uint8_t> kept;
  kept.reserve(kUsersHeaderSize + static_cast<std::size_t>(n) * kUserRecordSize);
  Crc32 crc;
  std::vector<std::uint8_t> chunk(kChunk);
  for (std::uint64_t offset = 0; offset < static_cast<std::uint64_t>(size);) {
    // The last piece may be shorter than kChunk. A read that then gives less than asked means the
    // file shrank or failed under way, and counts as damage.
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, static_cast<std::uint64_t>(size) - offset));
    if (file.ReadAt(offset, chunk.data(), want) != static_cast<std::int64_t>(want))
      return kUsersFileDamaged;
    for (std::size_t i = 0; i < want; ++i) {
      const std::uint64_t at = offset + i;
      // Bytes 8 to 11 hold the check value itself. UsersFileCheckValue leaves out the same four,
      // and both must agree or saved files would not load.
      if (at >= kCheckOffset && at < kCheckOffset + 4) continue;
      crc.Add(&chunk[i], 1);
    }
    const std::size_t keepLimit = kUsersHeaderSize + static_cast<std::size_t>(n) * kUserRecordSize;
    if (offset < keepLimit) {
      // Just the header and the first n records are kept. In the piece that crosses keepLimit the
      // part before it is taken; later pieces go into the checksum alone.
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(want, keepLimit - offset));
      kept.insert(kept.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(take));
    }
    offset += want;
  }
  // The records are looked at only after the whole file has matched its check value.
  if (crc.Value() != GetU32(head.data() + kCheckOffset)) return kUsersFileDamaged;

  records.resize(n);
  // One flag for each value a 16-bit id can have, so no id read from a record can index past the
  // end.
  std::vector<bool> seen(0x10000, false);  // numbers taken: the editor finds a user by it
  for (std::size_t i = 0; i < n; ++i) {
    std::copy_n(kept.begin() + static_cast<std::ptrdiff_t>(kUsersHeaderSize + i * kUserRecordSize),
                kUserRecordSize, records[i].begin());
    const std::uint16_t id = GetU16(records[i].data() + kUserIdOffset);
    // One bad record or repeated id rejects the whole file; the caller gets an empty list, not the
    // records read so far.
    if (!ValidRecord(records[i]) || seen[id]) {
      records.clear();
      return kUsersFileDamaged;
    }
    seen[id] = true;
  }
  if (checkValue) *checkValue = crc.Value();
  return kUsersOk;
}

// The crypt() output of password under setting, empty on failure.
std::string Crypt(std::string_view password, const std::string& setting) {
  // crypt_data is tens of kilobytes, so it goes on the heap; a block for each call also keeps
  // calls from sharing state.
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  const std::string pass(password);
  const char* out = crypt_rn(pass.c_str(), setting.c_str(), data.get(), sizeof(crypt_data));
  std::string result = out ? out : "";
  std::memset(data.get(), 0, sizeof(crypt_data));
  return result;
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
  // Differences are gathered over the common length instead of stopping at the first one, so the
  // time taken does not show where two hashes part. Unequal lengths are unequal whatever the bytes
  // are.
  unsigned diff = a.size() == b.size() ? 0u : 1u;
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
  return diff == 0;
}

// The key that seals a user's account password: a second yescrypt of his
// logon password (behind a fixed prefix, so that it is no stored hash) with
// the record's salt, its 43 characters as 6-bit values. Empty when crypt
// fails.
constexpr std::string_view kSealPrefix = "tolvika-konto:";

// Sealing and unsealing both call this and must pass the same salt, or the keys differ. The result
// has either kUserSecretSize bytes or none, which is what the callers test for.
std::vector<std::uint8_t> SealKey(std::string_view logonPassword, std::string_view salt) {
  std::string input(kSealPrefix);
  input += logonPassword;
  std::string out = Crypt(input, std::string(kHashSetting) + std::string(salt));
  ::explicit_bzero(input.data(), input.size());
  std::vector<std::uint8_t> key;
  if (out.size() == kHashLength) {
    // Skips the 7 setting characters, the 22 of the salt and the '$', leaving the 43 hash
    // characters from position 30 on.
    key = PackCryptText(std::string_view(out).substr(kHashSetting.size() + kSaltLength + 1));
    key.resize(kUserSecretSize);
  }
  ::explicit_bzero(out.data(), out.size());
  return key;
}

// Checks a name for a field and gives its code-page form.
std::string FieldText(std::string_view text, std::size_t max, const char* what) {
  const std::string cp = platform::Utf8ToCp1250(text);
  // A character the code page lacks does not survive the way there and back, so comparing the
  // round trip with the input finds it. Text that is not proper UTF-8 fails likewise if it comes
  // back changed.
  if (platform::Cp1250ToUtf8(cp) != text)
    throw ETvError(FormatMessage("%s zawiera znaki, których nie można zapisać w pliku z użytkownikami",
                                 what));
  // The limit counts code-page bytes, one for each character, and not the UTF-8 bytes of text:
  // "Żak" is 3 here although it has 4 bytes in UTF-8.
  if (cp.size() > max)
    throw ETvError(FormatMessage("%s jest za długa (najwyżej %zu znaków)", what, max));
  if (!NameCharsAllowed(reinterpret_cast<const std::uint8_t*>(cp.data()), cp.size()))
    throw ETvError(FormatMessage("%s zawiera niedozwolone znaki", what));
  return cp;
}

// Expects text that FieldText has passed: the length must fit both the single length byte and the
// field, and neither is checked again here.
void PutShortString(TUserC::Record& r, std::size_t offset, const std::string& cp) {
  r[offset] = static_cast<std::uint8_t>(cp.size());
  std::memcpy(r.data() + offset + 1, cp.data(), cp.size());
}

}  // namespace

// Codes without a text, kUsersOk among them, give an empty string, and ShowUsersFileError then
// shows no box.
std::string UsersFileErrorText(int code) {
  switch (code) {
    case kUsersFileMissing:
      return "Brak pliku z użytkownikami";
    case kUsersCannotCreate:
      return "Nie można utworzyć pliku z użytkownikami";
    case kUsersCannotOpen:
      return "Nie można otworzyć pliku z użytkownikami";
    case kUsersWrongFile:
      return "Niewłaściwy plik z użytkownikami";
    case kUsersModifiedByOther:
      return "Plik z użytkownikami jest aktualnie modyfikowany przez inną osobę";
    case kUsersFileDamaged:
      return "Plik z użytkownikami uległ zniszczeniu";
    default:
      return {};
  }
}

void ShowUsersFileError(int code) {
  const std::string text = UsersFileErrorText(code);
  if (text.empty()) return;
  platform::MessageBox(text, "", platform::MB_OK | platform::MB_ICONERROR);
}

// The check value of a complete file image, leaving out the four bytes where it is stored. What
// those bytes hold has no effect, so it can be computed before or after they are filled in.
std::uint32_t UsersFileCheckValue(const std::vector<std::uint8_t>& image) {
  Crc32 crc;
  // An image shorter than 8 bytes is summed as far as it goes.
  const std::size_t split = std::min(image.size(), kCheckOffset);
  crc.Add(image.data(), split);
  if (image.size() > kCheckOffset + 4)
    crc.Add(image.data() + kCheckOffset + 4, image.size() - kCheckOffset - 4);
  return crc.Value();
}

// TUserC

std::uint16_t TUserC::Id() const { return GetU16(record_.data() + kUserIdOffset); }
std::uint32_t TUserC::Rights() const { return GetU32(record_.data() + kUserRightsOffset); }
std::string TUserC::FullName() const { return ShortString(record_, kUserFullNameOffset); }
std::string TUserC::LogonName() const { return ShortString(record_, kUserLogonNameOffset); }
std::string TUserC::AccountName() const { return ShortString(record_, kUserAccountOffset); }

bool TUserC::HasObjectRight(std::uint8_t group) const {
  // One bit for each group, lowest bit first: group 19 is bit 3 of byte 2.
  return (record_[kUserObjectRightsOffset + group / 8] >> (group % 8)) & 1;
}

// Hashes the given password with the record's own salt and compares the result with the stored
// field. A record without a password matches nothing, not even an empty password.
bool TUserC::CheckPassword(std::string_view password) const {
  const std::string field = HashFieldOf(record_);
  if (field.size() != kUserPasswordSize) return false;
  const std::string_view stored(field);
  const std::string setting = std::string(kHashSetting) + std::string(stored.substr(0, kSaltLength));
  const std::string computed = Crypt(password, setting);
  if (computed.size() != kHashLength) return false;
  // The computed text starts with the 7 setting characters, which the stored field lacks, so they
  // are cut off before comparing.
  return ConstantTimeEqual(std::string_view(computed).substr(kHashSetting.size()), stored);
}

bool TUserC::HasAccountPassword() const {
  return record_[kUserPasswordFormOffset] == kPasswordWithAccount;
}

// Gives back the account password sealed in the record. It returns false and leaves password empty
// when there is none, the logon password is wrong or crypt fails.
bool TUserC::AccountPassword(std::string_view logonPassword, std::string& password) const {
  password.clear();
  // The logon password is checked first because unsealing has no check of its own: a wrong key
  // would just give other bytes.
  if (!HasAccountPassword() || !CheckPassword(logonPassword)) return false;
  const std::string field = HashFieldOf(record_);
  std::vector<std::uint8_t> key = SealKey(logonPassword, std::string_view(field).substr(0, kSaltLength));
  if (key.size() != kUserSecretSize) return false;
  TUserData::Secret plain = SecretOf(record_);
  // Sealing is an XOR with the key, so applying the same key again restores the plain block.
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] ^= key[i];
  // The plain block is a length byte, the password and random filler. The length is tested before
  // it is used, so the copy stays within the block.
  const std::size_t length = plain[0];
  const bool ok = length <= kUserAccountPasswordMax;
  if (ok) password.assign(reinterpret_cast<const char*>(plain.data() + 1), length);
  ::explicit_bzero(plain.data(), plain.size());
  ::explicit_bzero(key.data(), key.size());
  return ok;
}

// TUserManager

int TUserManager::Load(std::string_view fileName) {
  std::vector<TUserC::Record> records;
  std::array<std::uint8_t, kUsersHeaderRead> header{};
  const int code = ReadUsersFile(fileName, header, records);
  // Header is also kept for a wrong or damaged file. It is left alone when the file was missing or
  // could not be opened, as nothing was read then.
  if (code != kUsersFileMissing && code != kUsersCannotOpen) Header = header;
  if (code != kUsersOk) return code;
  // Reached only when the whole file was accepted, so a failed load adds no user. Each new object
  // is handed over to the manager.
  for (const TUserC::Record& r : records) Add(std::make_unique<TUserC>(r));
  Loaded = true;
  return kUsersOk;
}

// Returns the id of the first user with this exact name, the logon right and a matching password,
// or 0 if there is none. Loading rejects repeated ids but not repeated names, so the search goes
// on after a failed match.
std::uint16_t TUserManager::CheckLogon(std::string_view name, std::string_view password) const {
  for (std::int32_t i = 0; i < Count(); ++i) {
    const TUserC* user = User(i);
    if (user->LogonName() != name) continue;
    if (!user->HasRight(kRightLogon)) continue;
    if (user->CheckPassword(password)) return user->Id();
  }
  return 0;
}

TUserC* TUserManager::FindUser(std::uint16_t id) const {
  for (std::int32_t i = 0; i < Count(); ++i) {
    if (User(i)->Id() == id) return User(i);
  }
  return nullptr;
}

// The three reserved ids have fixed names and are not looked up; AddUser refuses them, so the
// editor cannot create a user with one. An id nobody has gives an empty string.
std::string TUserManager::GetUserName(std::uint16_t id) const {
  switch (id) {
    case kUserIdUnknown:
      return "Użytkownik nieznany";
    case kUserIdOriginal:
      return "Użytkownik pierwotny";
    case kUserIdConverter:
      return "Konwerter";
    default:
      break;
  }
  const TUserC* user = FindUser(id);
  if (!user) return {};
  std::string name = user->FullName();
  // The full name may be empty, and then the logon name stands in; loaded records always have one.
  return name.empty() ? user->LogonName() : name;
}

bool TUserManager::UserHasRight(std::uint16_t id, std::uint32_t mask) const {
  const TUserC* user = FindUser(id);
  // An id without a record counts as having the right. That is also the answer for every id while
  // no users are loaded.
  return user == nullptr || user->HasRight(mask);
}

bool TUserManager::UserHasObjectRight(std::uint16_t id, std::uint8_t group) const {
  const TUserC* user = FindUser(id);
  return user == nullptr || user->HasObjectRight(group);
}

void WipePassword(std::string& text) { accountproto::WipeText(text); }

TUserManager& UserManager() {
  // Created on first use and shared by the whole program; LoadUsers fills this one object.
  static TUserManager manager;
  return manager;
}

// The switch file in the system configuration folder goes first, and the profile is asked only
// when that file names no users file. An empty FileName in the result means neither names one.
TUsersFileLocation FindUsersFile(std::string_view profileIni) {
  TUsersFileLocation location;
  const std::string folder = platform::SystemConfigFolder();
  const std::string switchPath =
      platform::ResolvePath(platform::JoinPath(folder, platform::kUsersSwitchFileName));
  // A switch file that is there but cannot be read must not let the profile
  // choose: it stands as the users file, whose loading then fails with the
  // open error and ends the program as an unreadable users file does.
  struct stat st;
  // lstat also succeeds for a symbolic link whose target is gone, so such a link counts as a
  // switch file that cannot be read, not as a missing one.
  if (::lstat(switchPath.c_str(), &st) == 0) {
    platform::File probe;
    if (!probe.Open(switchPath, platform::FileAccess::Read, platform::FileShare::DenyNone)) {
      location.FileName = switchPath;
      location.FromSwitchFile = true;
      return location;
    }
  }
  const platform::TIniFile switchFile(switchPath);
  location.FileName = switchFile.ReadString("Logowanie", "Użytkownicy", "");
  if (!location.FileName.empty()) {
    // A relative name is taken from the switch file's folder, not from the
    // current folder that whoever starts the program chooses.
    if (platform::NormalizeSeparators(location.FileName).front() != '/')
      location.FileName = platform::JoinPath(folder, location.FileName);
    location.FromSwitchFile = true;
    return location;
  }
  const platform::TIniFile profile(profileIni);
  location.FileName = profile.ReadString("Różności", "Użytkownicy", "");
  return location;
}

int LoadUsers(std::string_view profileIni) {
  const TUsersFileLocation location = FindUsersFile(profileIni);
  // No users file configured is a success too, but nothing is loaded and Loaded is not set, so
  // kUsersOk alone does not mean there are users.
  if (location.FileName.empty()) return kUsersOk;
  return UserManager().Load(location.FileName);
}

// Records and the editor

TUserC::Record EncodeUserRecord(const TUserData& user) {
  // Starts as zeros, so the unused ends of the name fields and the password area of a user without
  // a password are the same each time.
  TUserC::Record r{};
  PutU16(r.data() + kUserIdOffset, user.Id);
  PutU32(r.data() + kUserRightsOffset, user.Rights);
  PutShortString(r, kUserFullNameOffset, FieldText(user.FullName, kUserFullNameMax, "Pełna nazwa"));
  PutShortString(r, kUserLogonNameOffset,
                 FieldText(user.LogonName, kUserLogonNameMax, "Nazwa użytkownika"));
  PutShortString(r, kUserAccountOffset, FieldText(user.AccountName, kUserAccountMax, "Nazwa konta"));
  std::copy(user.ObjectRights.begin(), user.ObjectRights.end(), r.begin() + kUserObjectRightsOffset);
  if (!user.PasswordHash.empty()) {
    // The hash is checked again before it is written, because ReadUsersFile would reject the whole
    // file for one malformed field.
    if (user.PasswordHash.size() != kUserPasswordSize ||
        !ValidHashField(reinterpret_cast<const std::uint8_t*>(user.PasswordHash.data())))
      throw EInternalError("EncodeUserRecord: niewłaściwy skrót hasła");
    if (user.HasAccountPassword) {
      if (user.AccountName.empty()) throw EInternalError("EncodeUserRecord: hasło konta bez konta");
      r[kUserPasswordFormOffset] = kPasswordWithAccount;
      const std::vector<std::uint8_t> packed =
          PackCryptText(user.PasswordHash.substr(0, kSaltLength) + user.PasswordHash.substr(kSaltLength + 1));
      std::copy(packed.begin(), packed.end(), r.begin() + kUserPasswordOffset);
      PutSecret(r, user.AccountSecret);
    } else {
      r[kUserPasswordFormOffset] = kPasswordYescrypt;
      std::memcpy(r.data() + kUserPasswordOffset, user.PasswordHash.data(), kUserPasswordSize);
    }
  } else if (user.HasAccountPassword) {
    // The key for the account password needs the salt in the hash field, so the one cannot be
    // stored without the other.
    throw EInternalError("EncodeUserRecord: hasło konta bez hasła użytkownika");
  }
  return r;
}

void TUsersFileEditor::New() {
  users_.clear();
  haveBase_ = false;
  basePath_.clear();
  baseCheck_ = 0;
}

int TUsersFileEditor::Load(std::string_view fileName) {
  // Clears first, so after a failed load the editor is empty and has no base file.
  New();
  std::vector<TUserC::Record> records;
  std::array<std::uint8_t, kUsersHeaderRead> header{};
  std::uint32_t check = 0;
  const int code = ReadUsersFile(fileName, header, records, &check);
  if (code != kUsersOk) return code;
  for (const TUserC::Record& r : records) {
    const TUserC user(r);
    TUserData data;
    data.Id = user.Id();
    data.FullName = user.FullName();
    data.LogonName = user.LogonName();
    data.AccountName = user.AccountName();
    data.Rights = user.Rights();
    std::copy_n(r.begin() + kUserObjectRightsOffset, kUserObjectRightsSize, data.ObjectRights.begin());
    // Kept in the 66-character form whatever the record used; EncodeUserRecord picks the stored
    // form again from HasAccountPassword.
    data.PasswordHash = HashFieldOf(r);
    if (user.HasAccountPassword()) {
      data.HasAccountPassword = true;
      data.AccountSecret = SecretOf(r);
    }
    users_.push_back(std::move(data));
  }
  haveBase_ = true;
  // The resolved path and the check value let Save tell whether it is overwriting the file loaded
  // here and whether that has changed since.
  basePath_ = platform::ResolvePath(fileName);
  baseCheck_ = check;
  return kUsersOk;
}

const TUserData* TUsersFileEditor::Find(std::uint16_t id) const {
  for (const TUserData& u : users_) {
    if (u.Id == id) return &u;
  }
  return nullptr;
}

// Throws for an unknown id, which the setters below rely on. The reference is into users_, so
// adding or deleting a user can make it invalid.
TUserData& TUsersFileEditor::Get(std::uint16_t id) {
  for (TUserData& u : users_) {
    if (u.Id == id) return u;
  }
  throw ETvError(FormatMessage("Brak użytkownika o numerze %u", static_cast<unsigned>(id)));
}

void TUsersFileEditor::AddUser(std::uint16_t id, std::string_view logonName, std::string_view fullName) {
  if (id == kUserIdUnknown || id == kUserIdOriginal || id == kUserIdConverter)
    throw ETvError(FormatMessage("Numer użytkownika %u jest zastrzeżony", static_cast<unsigned>(id)));
  if (Find(id)) throw ETvError(FormatMessage("Użytkownik o numerze %u już istnieje", static_cast<unsigned>(id)));
  // The count in the file has 16 bits, so 65535 users are the most it can state.
  if (users_.size() >= 0xFFFF) throw ETvError("Za dużo użytkowników");
  TUserData user;
  user.Id = id;
  users_.push_back(user);
  try {
    // SetNames looks the user up by id, so he must be in the list already. If a name is refused he
    // is taken out again, and the list is as it was.
    SetNames(id, logonName, fullName);
  } catch (...) {
    users_.pop_back();
    throw;
  }
}

void TUsersFileEditor::DeleteUser(std::uint16_t id) {
  // Called for its exception: without it, deleting an unknown id would silently do nothing.
  Get(id);
  users_.erase(std::remove_if(users_.begin(), users_.end(),
                              [id](const TUserData& u) { return u.Id == id; }),
               users_.end());
}

void TUsersFileEditor::SetNames(std::uint16_t id, std::string_view logonName, std::string_view fullName) {
  TUserData& user = Get(id);
  if (logonName.empty()) throw ETvError("Nazwa użytkownika nie może być pusta");
  // FieldText is called here for its checks, and its result is dropped. Both names and the search
  // for duplicates come before either name is changed, so a refusal leaves the user as he was.
  FieldText(logonName, kUserLogonNameMax, "Nazwa użytkownika");
  FieldText(fullName, kUserFullNameMax, "Pełna nazwa");
  for (const TUserData& other : users_) {
    // Skipping the user's own id lets him keep his logon name while the full name changes.
    if (other.Id != id && other.LogonName == logonName)
      throw ETvError("Użytkownik o tej nazwie już istnieje");
  }
  user.LogonName = logonName;
  user.FullName = fullName;
}

void TUsersFileEditor::SetAccount(std::uint16_t id, std::string_view account) {
  TUserData& user = Get(id);
  // Checked before anything is cleared, so a refused name keeps the old account and its password.
  FieldText(account, kUserAccountMax, "Nazwa konta");
  // The sealed password was that of the account bound before.
  if (user.AccountName != account) ClearAccountPassword(id);
  user.AccountName = account;
}

namespace {

// A new hash field (66 characters) of password with a fresh salt.
std::string NewHashField(std::string_view password) {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // With no random bytes passed in, the library draws the salt itself. The prefix must equal
  // kHashSetting because only what follows it is stored, and CheckPassword puts that constant back
  // in front.
  if (!crypt_gensalt_rn("$y$", kHashCost, nullptr, 0, setting, sizeof setting) ||
      std::string_view(setting).substr(0, kHashSetting.size()) != kHashSetting)
    throw ETvError("Nie można zaszyfrować hasła");
  const std::string hash = Crypt(password, setting);
  if (hash.size() != kHashLength || std::string_view(hash).substr(0, kHashSetting.size()) != kHashSetting)
    throw ETvError("Nie można zaszyfrować hasła");
  return hash.substr(kHashSetting.size());
}

}  // namespace

// Returns true when a sealed account password was lost by the change, so the caller can ask for it
// again. If hashing fails it throws before the user is touched.
bool TUsersFileEditor::SetPassword(std::uint16_t id, std::string_view password) {
  TUserData& user = Get(id);
  user.PasswordHash = NewHashField(password);
  // The account password was sealed with the old logon password.
  const bool dropped = user.HasAccountPassword;
  ClearAccountPassword(id);
  return dropped;
}

void TUsersFileEditor::ClearPassword(std::uint16_t id) {
  Get(id).PasswordHash.clear();
  // EncodeUserRecord refuses an account password without a logon password, so both go.
  ClearAccountPassword(id);
}

void TUsersFileEditor::SetAccountPassword(std::uint16_t id, std::string_view logonPassword,
                                          std::string_view accountPassword) {
  TUserData& user = Get(id);
  // An empty account password means removing the stored one.
  if (accountPassword.empty()) {
    ClearAccountPassword(id);
    return;
  }
  if (user.AccountName.empty()) throw ETvError("Użytkownik nie ma przypisanego konta systemu");
  if (user.PasswordHash.empty()) throw ETvError("Użytkownik nie ma hasła logowania");
  if (accountPassword.size() > kUserAccountPasswordMax)
    throw ETvError(FormatMessage("Hasło konta jest za długie (najwyżej %zu bajtów)", kUserAccountPasswordMax));
  if (accountPassword.find('\0') != std::string_view::npos)
    throw ETvError("Hasło konta zawiera niedozwolone znaki");
  // The user is encoded into a temporary record so that the check is the very one used at logon.
  // The logon password must be right, as it is about to be hashed again and gives the key.
  if (!TUserC(EncodeUserRecord(user)).CheckPassword(logonPassword))
    throw ETvError("Niewłaściwe hasło logowania użytkownika");
  // A fresh salt gives a fresh key: no two sealed passwords share one.
  const std::string field = NewHashField(logonPassword);
  std::vector<std::uint8_t> key = SealKey(logonPassword, std::string_view(field).substr(0, kSaltLength));
  if (key.size() != kUserSecretSize) throw ETvError("Nie można zaszyfrować hasła");
  TUserData::Secret plain{};
  // The bytes past the password are random, so that its length does not show.
  std::random_device random;
  for (std::uint8_t& b : plain) b = static_cast<std::uint8_t>(random());
  // For an 8-byte password, byte 0 becomes 8, bytes 1 to 8 hold the text and the rest stay random.
  plain[0] = static_cast<std::uint8_t>(accountPassword.size());
  std::memcpy(plain.data() + 1, accountPassword.data(), accountPassword.size());
  for (std::size_t i = 0; i < plain.size(); ++i) user.AccountSecret[i] = plain[i] ^ key[i];
  ::explicit_bzero(plain.data(), plain.size());
  ::explicit_bzero(key.data(), key.size());
  // The new hash field carries the salt the key was made with, so it has to replace the old one
  // together with the secret; with the old salt the secret could not be unsealed.
  user.PasswordHash = field;
  user.HasAccountPassword = true;
}

void TUsersFileEditor::ClearAccountPassword(std::uint16_t id) {
  TUserData& user = Get(id);
  user.HasAccountPassword = false;
  // Takes away the sealed bytes as well as the flag, so that none linger in the editor.
  user.AccountSecret.fill(0);
}

void TUsersFileEditor::SetRights(std::uint16_t id, std::uint32_t mask) { Get(id).Rights = mask; }

void TUsersFileEditor::SetObjectRight(std::uint16_t id, std::uint8_t group, bool granted) {
  // The layout HasObjectRight reads: group 10 is bit 2 of byte 1, mask 0x04. The other groups in
  // the byte keep their state.
  std::uint8_t& byte = Get(id).ObjectRights[group / 8];
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << (group % 8));
  byte = granted ? static_cast<std::uint8_t>(byte | bit) : static_cast<std::uint8_t>(byte & ~bit);
}

// Builds the complete file in memory. It throws for an empty list or a user that cannot be
// encoded, so no partial image comes out.
std::vector<std::uint8_t> TUsersFileEditor::Image() const {
  if (users_.empty()) throw ETvError("Plik z użytkownikami musi zawierać co najmniej jednego użytkownika");
  std::vector<std::uint8_t> image(kUsersHeaderSize + users_.size() * kUserRecordSize, 0);
  PutU16(image.data(), kUsersFileMagic);
  PutU16(image.data() + kCountOffset, static_cast<std::uint16_t>(users_.size()));
  for (std::size_t i = 0; i < users_.size(); ++i) {
    const TUserC::Record r = EncodeUserRecord(users_[i]);
    std::copy(r.begin(), r.end(), image.begin() + static_cast<std::ptrdiff_t>(kUsersHeaderSize + i * kUserRecordSize));
  }
  // Done last, since the value covers the header and all records.
  PutU32(image.data() + kCheckOffset, UsersFileCheckValue(image));
  return image;
}

int TUsersFileEditor::Save(std::string_view fileName) {
  // Built before the disk is touched, so bad data throws while the old file is still whole.
  const std::vector<std::uint8_t> image = Image();
  const std::string path = platform::ResolvePath(fileName);

  // A lock on the first byte of the file on disk keeps two editors apart;
  // readers are not held up by it.
  const bool checkBase = haveBase_ && basePath_ == path;
  platform::File guard;
  if (guard.Open(path, platform::FileAccess::ReadWrite, platform::FileShare::DenyNone)) {
    // Failing to get the lock is taken as another editor at work. The guard lives until the
    // function returns, so the lock is asked for before the comparison and outlasts the
    // replacement.
    if (!guard.LockRange(0, 1)) return kUsersModifiedByOther;
    if (checkBase) {
      std::array<std::uint8_t, kUsersHeaderRead> header{};
      std::vector<TUserC::Record> records;
      std::uint32_t check = 0;
      // A different check value, or a file that no longer reads properly, means someone changed it
      // since it was loaded; saving would discard that work.
      if (ReadUsersFile(path, header, records, &check) != kUsersOk || check != baseCheck_)
        return kUsersModifiedByOther;
    }
  } else if (checkBase) {
    // The base file can no longer be opened for writing, which is reported as a change by others.
    // Without a base the save goes on and may create the file.
    return kUsersModifiedByOther;
  }

  // Written beside the old file and renamed over it, keeping its mode,
  // owner and group (a file only the office's group may read stays so).
  std::uint32_t code = 0;
  if (!platform::ReplaceSharedFile(
          path, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()), "usr", code))
    return kUsersCannotCreate;
  // The saved image becomes the new base, so a second save from the same editor does not take its
  // own first one for someone else's change.
  haveBase_ = true;
  basePath_ = path;
  baseCheck_ = UsersFileCheckValue(image);
  return kUsersOk;
}
