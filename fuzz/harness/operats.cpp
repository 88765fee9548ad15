// The survey-document base of a database set (cadbase/operats/operatservice.h)
// over a hostile Operat.dat and Operat.idx: opened (or indexed anew), listed
// (the export of every kind), searched by the reference texts of its first
// documents, a document added twice, listed again, and opened once more.
// A damaged record file or index must end as a refused open, a failed
// search or add, or the export's own error: never a crash, another raise, a
// sanitizer report or an endless walk.
//
// Oracles: an open that fails shows one of the base's messages; a base
// indexed anew by the open has a sound index in which every key names a
// record of the file whose kind and designation make that key, and every
// document of kind 1 to 5 is found under a record of its own kind and
// designation; an index sound at the opening is sound after the add; an add
// of a document not stored yet answers a number (always, over a sound
// index) that reads back as that document, is found under that number,
// gives the same number again and after the base is opened anew.
//
// Input: one choice byte (bits 0-1 Operat.idx: 0 the input's bytes, 1
// missing and made anew by the open, 2 keys listed by the input; bit 2 the
// data file's record size as given, not put right), then Operat.dat behind a
// u16 length, then the rest: the index's bytes, or its entries (i32 record
// number, a length byte, the key's code page 1250 bytes).
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cadbase/operats/operatfiles.h"
#include "cadbase/operats/operatservice.h"
#include "foundation/errors.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/bytes.h"
#include "foundation/storage/recordfile.h"
#include "fuzz_common.h"
#include "platform/files/codepage.h"
#include "store_common.h"

namespace {

constexpr int kMaxIndexEntries = 2048;
// Documents whose reference texts are searched for.
constexpr std::int32_t kSearched = 12;
const char kAddedRef[] = "3#Fuzz_1";

bool KnownMessage(const std::string& Text) {
  static const char* const known[] = {
      "Nie można utworzyć bazy operat", "Nie można zaindeksować bazy operat", "Błąd podczas zapisu na dysk",
      "Nieodpowiedni format plików bazy operat", "Błąd przy otwieraniu bazy operat"};
  return std::any_of(std::begin(known), std::end(known), [&](const char* k) { return Text == k; });
}

// Makes Operat.idx of the listed entries (an entry cut short ends the list).
void ListedIndex(const std::uint8_t* Bytes, std::size_t Size) {
  TIndexFile index;
  MakeIndex(index, nullptr, fuzz::PathOf(OperatIndexFileName), OperatKeyLength, false, false);
  fuzz::Check(index.IsOpen, fuzz::Describe("an index could not be made"));
  std::size_t at = 0;
  for (int n = 0; n < kMaxIndexEntries && at + 5 <= Size; ++n) {
    const auto recNo = static_cast<std::int32_t>(GetU32(Bytes + at));
    const std::size_t length = std::min<std::size_t>(Bytes[at + 4], Size - at - 5);
    std::string key = platform::TruncateCp1250(
        platform::Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(Bytes + at + 5), length)),
        OperatKeyLength);
    at += 5 + length;
    AddKey(index, recNo, key);
  }
  CloseIndex(index);
}

// Every key of a sound index names a record of the file that makes it.
void CheckKeysNameTheirRecords(TOperatService& Service) {
  std::string key;
  std::int32_t recNo = 0;
  Service.Index.PathDepth = 0;
  const std::int64_t limit = std::int64_t{FileLen(Service.Index)} * IndexPageItems + 1;
  NextKey(Service.Index, recNo, key);
  for (std::int64_t steps = 0; DBOk && DBErrorCode == DBErrNone; ++steps) {
    fuzz::Check(steps < limit, "the index walk does not end");
    fuzz::Check(recNo >= 1 && recNo < Service.RecordCount(), "a key names no record of the file");
    std::array<std::uint8_t, OperatRecSize> bytes{};
    GetRec(Service.Data, recNo, bytes.data());
    fuzz::Check(DBErrorCode == DBErrNone, fuzz::Describe("a record a key names cannot be read"));
    TOperatRec record;
    DecodeOperatRec(bytes.data(), record);
    fuzz::Check(bytes[0] != DBRecDeleted, "a key names a free record");
    fuzz::Check(MakeOperatKey(record.Kind, record.Base) == key, "a key is not its record's");
    NextKey(Service.Index, recNo, key);
  }
}

// Every document of kind 1 to 5 whose reference text reads back is found
// under a document of its kind and designation.
void CheckDocumentsAreFound(TOperatService& Service) {
  const std::int32_t last = std::min(Service.RecordCount() - 1, kSearched);
  for (std::int32_t n = 1; n <= last; ++n) {
    TOperatRec record;
    if (!Service.ReadOperat(n, record)) continue;
    std::uint8_t kind = 0;
    std::string designation;
    if (!ParseOperatRef(Service.OperatRefText(n), kind, designation) || designation != record.Base) continue;
    const std::int32_t found = Service.FindOperatByRef(Service.OperatRefText(n));
    fuzz::Check(found >= 1, "a stored document is not found");
    TOperatRec other;
    fuzz::Check(Service.ReadOperat(found, other), "a document found does not read");
    fuzz::Check(other.Kind == record.Kind && other.Base == record.Base, "another document is found");
  }
}

void Export(TOperatService& Service) {
  try {
    Service.ExportOperats(fuzz::PathOf("Operaty.txt"), {1, 2, 3, 4, 5});
  } catch (const Exception& e) {
    fuzz::Check(e.Message() == "Błąd podczas eksportu", "the export raised " + e.Message());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ResetEngine(true);
  fuzz::Choices choices(data, size);
  const std::uint8_t choice = choices.Byte();
  const int indexKind = choice & 3;
  const std::size_t wanted = choices.Word();
  const std::size_t dataSize = std::min<std::size_t>(wanted, choices.RestSize());
  const std::uint8_t* rest = choices.Rest();

  std::vector<std::uint8_t> dataFile(rest, rest + dataSize);
  if ((choice & 4) == 0) {
    if (dataFile.size() < OperatRecSize) dataFile.resize(OperatRecSize);
    PutU16(dataFile.data() + 12, OperatRecSize);
  }
  fuzz::RemoveFile(OperatIndexFileName);
  fuzz::RemoveFile("Operaty.txt");
  fuzz::PutFile(OperatDataFileName, dataFile.data(), dataFile.size());
  const std::uint8_t* indexBytes = rest + dataSize;
  const std::size_t indexSize = choices.RestSize() - dataSize;
  if (indexKind == 0 || indexKind == 3) fuzz::PutFile(OperatIndexFileName, indexBytes, indexSize);
  if (indexKind == 2) ListedIndex(indexBytes, indexSize);

  std::vector<std::string> shown;
  TOperatHooks hooks;
  hooks.MessageBox = [&shown](const std::string& Text, const std::string&, unsigned) {
    shown.push_back(Text);
    return 1;
  };
  auto service = std::make_unique<TOperatService>(hooks);
  service->Open(fuzz::Scratch());
  if (!service->Opened) {
    fuzz::Check(shown.size() == 1 && KnownMessage(shown[0]), "a failed open without its message");
    return 0;
  }
  fuzz::Check(shown.empty(), "an open base with a message");
  const bool sound = CheckInvariants(service->Index).empty();
  if (indexKind == 1) {
    fuzz::Check(sound, "an index made anew is not sound");
    CheckKeysNameTheirRecords(*service);
    CheckDocumentsAreFound(*service);
  }
  Export(*service);

  // A hostile index may hold the added document's key already, naming anything.
  const bool stored = service->FindOperatByRef(kAddedRef) != -1;
  const std::int32_t added = service->FindOrAddOperatByRef(kAddedRef);
  if (sound && !stored) fuzz::Check(added >= 1, "a sound base refused the add");
  if (sound) fuzz::Check(CheckInvariants(service->Index).empty(), "the add broke the index");
  if (added >= 1 && !stored) {
    TOperatRec record;
    fuzz::Check(service->ReadOperat(added, record) && record.Kind == 3 && record.Base == "Fuzz 1" &&
                    record.Descr.empty() && record.Remark.empty(),
                "the added document does not read back");
    fuzz::Check(service->OperatRefText(added) == kAddedRef, "the added document's reference differs");
    fuzz::Check(service->FindOperatByRef(kAddedRef) == added, "the added document is not found");
    fuzz::Check(service->FindOrAddOperatByRef(kAddedRef) == added, "a second add made another document");
  }
  Export(*service);

  service->Close();
  service->Open(fuzz::Scratch());
  if (added >= 1 && !stored) {
    fuzz::Check(service->Opened, "the base does not open again after an add");
    fuzz::Check(service->FindOperatByRef(kAddedRef) == added, "the added document is lost on opening again");
  }
  return 0;
}
