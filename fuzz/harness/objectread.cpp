// Objects read from a topographic objects database of hostile record files:
// OBIEKTY.DAN and ELEMENTY.DAN of any bytes without their indexes, opened
// by an objects database (the indexes rebuilt from the records, bad records
// kept or freed as the answer says), then every object read as the active
// object with its elements and sub-objects, its outline and its length
// asked for, the elements of its records picked, and all objects walked by
// code. The catalogue has no layers, so nothing is painted: what is walked
// is the element chains, their next-record links and the sub-objects, which
// may loop in any way. Nothing may crash, raise, report to a sanitizer or
// walk without end; and
// - a read reports only the two statuses, and a top read shows the
//   structure message exactly when it reports a structure error;
// - the shown parts of an object are no more than the entries its element
//   records can hold;
// - every walk releases its locks.
//
// Input: one choice byte (bit 0 answer yes to the bad-records question,
// bit 1 multi-user, bit 2 show one level of sub-objects instead of all),
// then two parts, each a u16 length and its bytes: OBIEKTY.DAN and
// ELEMENTY.DAN.
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/geometry/polygon.h"
#include "foundation/storage/bytes.h"
#include "fuzz_common.h"
#include "layers/tree/layertree.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "store_common.h"
#include "topo/database/colourmode.h"
#include "topo/database/objectdb.h"
#include "topo/manager/objects.h"

namespace {

// Objects read at most, so that one input stays quick.
constexpr std::int32_t kMaxObjects = 64;

// The record file's bytes with its record size put right, so that opening
// goes on to the records.
std::vector<std::uint8_t> WithRecordSize(std::vector<std::uint8_t> Bytes, std::uint16_t RecSize) {
  if (Bytes.size() < DBHeaderSize) Bytes.resize(DBHeaderSize);
  PutU16(Bytes.data() + 12, RecSize);
  return Bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::EnsureApplication();
  fuzz::Choices in(data, size);
  const std::uint8_t choice = in.Byte();
  const auto parts = fuzz::TakeParts<2>(in);

  fuzz::EmptyScratch();
  fuzz::ResetEngine(false);
  const auto objectBytes = WithRecordSize(parts[0], ObjectRecSize);
  const auto elementBytes = WithRecordSize(parts[1], ElementRecSize);
  fuzz::PutFile(ObjectFileName, objectBytes.data(), objectBytes.size());
  fuzz::PutFile(ElementFileName, elementBytes.data(), elementBytes.size());
  fuzz::PutFile("OPISY.TXT", "\"BUD\",2,\"Budynek\",\"XY\",0,0,0,1,0,\"\",\"\",\"\"\r\n");

  std::vector<std::string> messages;
  TObjectStoreNeighbours neighbours;
  neighbours.MessageBox = [&](const std::string& text, const std::string&, unsigned) {
    messages.push_back(text);
    if (text == ObjMsgBadRecords) return (choice & 1) != 0 ? platform::IDYES : platform::IDNO;
    return platform::IDOK;
  };
  const std::string directory = fuzz::Scratch() + "/";
  TKatalogWarstw catalogue(nullptr, "Sytuacja", &directory, "", "", nullptr);
  TObjects objects(1);
  objects.SubObjectLevel = (choice & 4) != 0 ? 2 : 0;
  {
    TObjectDatabase db(objects, catalogue, (choice & 2) != 0, neighbours);
    if (db.ErrorWord() > 0) return 0;
    const std::int32_t count = std::min(FileLen(db.Store().ObjectFile), kMaxObjects + 1);
    const std::int32_t elementRecords = FileLen(db.Store().ElementFile);
    for (std::int32_t n = 1; n < count; ++n) {
      messages.clear();
      const TReadStatus status = db.ReadObject(n, kColourModeHighlight1, 0, 0, true);
      fuzz::Check(status == TReadStatus::Done || status == TReadStatus::StructureError, "a read's status");
      const bool shown = std::find(messages.begin(), messages.end(), ObjMsgStructure) != messages.end();
      fuzz::Check(shown == (status == TReadStatus::StructureError), "the structure message and the status differ");
      fuzz::Check(objects.ShownParts.size() <=
                      static_cast<std::size_t>(std::max(elementRecords, 0)) * ElementEntriesPerRecord,
                  "more shown parts than entries");
      fuzz::Check(objects.CurrentDatabase == nullptr || objects.CurrentDatabase == &db, "a current database");
      std::vector<std::pair<std::int32_t, std::uint32_t>> picks;
      for (const auto& part : objects.ShownParts)
        if (!part->IsSubObject() && picks.size() < 2) picks.emplace_back(part->Layer, part->Identifier);
      TObjectRecord rec;
      TRealPointsList points;
      db.GetObjectElements(n, rec, (n & 1) != 0, points);
      db.ObjectElementsLength(n, rec);
      for (const auto& [layer, id] : picks) {
        db.PickObjectByElement(layer, id);
        db.PickObjectByElement(layer, id);
      }
      objects.Deactivate();
    }
    std::int32_t visited = 0;
    db.SelectObjects("", "", "*", true, true, [&](std::int32_t n) {
      if (++visited <= kMaxObjects) db.ReadObject(n, kColourModeHighlight2, 0, 0, false);
    });
    fuzz::Check(db.LockDepth() == 0, "a walk kept its locks");
  }
  return 0;
}
