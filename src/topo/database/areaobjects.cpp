// Area objects and their building parents made from the area file of the
// building-area extraction.
#include "topo/database/areaobjects.h"

#include <algorithm>

#include "controls/smallwnd.h"
#include "controls/progressbar.h"
#include "foundation/errors.h"
#include "foundation/storage/btree.h"
#include "foundation/storage/fileopener.h"
#include "foundation/text/datetime.h"
#include "foundation/users/users.h"
#include "layers/tree/layertree.h"
#include "platform/files/codepage.h"
#include "platform/gui/forms/dialogs.h"
#include "topo/database/objectdb.h"
#include "topo/manager/objects.h"
#include "topo/store/areafile.h"

namespace {

void AreaStop(const std::string& Text) {
  platform::MessageBox(Text, "", platform::MB_OK | platform::MB_ICONERROR);
}

std::uint16_t AreaToday() {
  TPackedDateTime now{};
  NowPackedDateTime(now);
  return ObjectDateFromPacked(now);
}

// The separator of an area identifier: its first ",", else its first ";".
std::size_t AreaSeparator(const std::string& Identifier) {
  // In "5;3,34" the separator is the "," although the ";" comes earlier.
  const std::size_t comma = Identifier.find(',');
  return comma != std::string::npos ? comma : Identifier.find(';');
}

// The group of an area identifier: its text up to and including its last
// "/" after the separator; the whole text when there is none.
std::string AreaGroup(const std::string& Identifier) {
  // "5,34/1" and "5,34/2" both give "5,34/". "7/2,5" gives itself, since its only slash stands
  // before the separator.
  const std::size_t separator = AreaSeparator(Identifier);
  if (separator == std::string::npos) return Identifier;
  const std::size_t slash = Identifier.rfind('/');
  if (slash == std::string::npos || slash < separator) return Identifier;
  return Identifier.substr(0, slash + 1);
}

// The identifier of the parent of an area: the text before its last "/"
// when that is the last of ",", "/" and ";"; its whole identifier when that
// is "," or ";"; nothing ("") when it has none of them.
std::string ParentIdentifier(const std::string& Identifier) {
  // "5,34/1" gives "5,34", while "5,34" gives itself, so an area without a slash has a parent of
  // the same identifier. "534" gives "" and gets no parent.
  const std::size_t last = Identifier.find_last_of(",/;");
  if (last == std::string::npos) return {};
  return Identifier[last] == '/' ? Identifier.substr(0, last) : Identifier;
}

// An identifier in its stored form for a description.
std::string StoredIdentifier(const std::string& Identifier, const TRecDescrC& Description) {
  // Apply this before looking up a name, so that the lookup uses the same text as the record. Bit
  // 0x01 of the description's KindFlags selects upper case.
  std::string stored = platform::TruncateCp1250(Identifier, IdentifierLength);
  if (Description.KindFlags & 0x01) stored = platform::UpperCase(stored);
  return stored;
}

// One index entry of the outline code's part of OBIEKTY.2 as the parents
// are made from: its object, whether it has the outline code, and its
// identifier.
struct TAreaEntry {
  std::int32_t Number = 0;
  bool Outline = false;
  std::string Identifier;
};

}  // namespace

// Works in two passes under one lock scope. The first makes an area object from each usable entry
// of the file; the second, run only with a building code, walks a copy of the index, makes one
// parent per group of areas and links both ways. The descriptions and rights are checked before
// anything is locked or written.
TAreaTransferResult TObjectDatabase::CreateObjectsFromFile(TLineSourceI& Lines, std::int32_t LayerNumber,
                                                           std::uint8_t DataSource, const std::string& BuildingCode,
                                                           const std::string& OutlineCode) {
  TAreaTransferResult result;
  // An empty building code means areas only: no building description is looked up, identifiers are
  // taken as they are read and the second pass is skipped.
  const bool buildings = !BuildingCode.empty();
  TRecDescrC outline;
  TRecDescrC building;
  if (!FindDescription(outline, OutlineCode)) {
    ShowStop(kNoDescriptionText + OutlineCode);
    result.End = TAreaTransferEnd::Refused;
    return result;
  }
  if (buildings && !FindDescription(building, BuildingCode)) {
    ShowStop(kNoDescriptionText + BuildingCode);
    result.End = TAreaTransferEnd::Refused;
    return result;
  }
  for (const TRecDescrC* d : {&outline, buildings ? &building : nullptr}) {
    if (d == nullptr || UserManager().UserHasObjectRight(owner_.UserNumber, d->Rights)) continue;
    ShowStop(kNoCodeRightPrefix + d->Code);
    result.End = TAreaTransferEnd::Refused;
    return result;
  }

  auto progress = platform::MakeForm<TProgressWnd>(kCreatingObjectsCaption + OutlineCode, 0);
  progress->Bar->SetVisible(false);
  progress->Show();
  TObjectLockScope locks(store_, TObjectFiles::Both, true);
  // Gives up the locks and the progress window before the message, so that neither is held while
  // the user reads it. The counts reached so far stay in the result.
  const auto fail = [&] {
    locks.Release();
    progress.reset();
    ShowStop(ObjMsgStructure);
    result.End = TAreaTransferEnd::Failed;
    return result;
  };
  if (!locks.Usable()) return fail();

  const std::uint16_t today = AreaToday();
  // Both kinds of object are built here. A field type above 6 becomes 0, and a volume kind is kept
  // only for an area and only up to 3.
  const auto newRecord = [&](const TRecDescrC& Description, const std::string& Code, const std::string& Identifier,
                             std::uint8_t Type) {
    TObjectRecord r;
    r.BaseType = Description.BaseType;
    r.Identifier = Identifier;
    r.Code = Code;
    r.Created = r.Modified = today;
    r.Source = DataSource;
    r.User = owner_.UserNumber;
    r.ObjectType = Type;
    r.FieldType = Description.FieldType <= 6 ? Description.FieldType : 0;
    r.VolumeKind = Type == ObjectArea && Description.VolumeKind <= 3 ? Description.VolumeKind : 0;
    return r;
  };
  // Looks the record's key up in the second object index. IndexFound reports on the last index
  // call, so nothing may come between the two.
  const auto nameTaken = [&](const TObjectRecord& R) {
    std::string key = IndexKey(ObjectRecordIdKey(R));
    std::int32_t found = 0;
    FindKey(store_.ObjectIndex2, found, key);
    return IndexFound();
  };
  // Appends R; 0 when it cannot be stored as it is (its texts do not fit),
  // -1 when the engine failed.
  const auto append = [&](const TObjectRecord& R) -> std::int32_t {
    std::int32_t number = 0;
    // Cleared first, so that after a refused record a code still at DBErrNone means that the
    // record did not fit, not that the engine failed.
    DBErrorCode = DBErrNone;
    if (store_.AddObject(R, number)) return number;
    return DBErrorCode == DBErrNone ? 0 : -1;
  };

  // The areas.
  TAreaFileReader reader(Lines);
  TAreaFileEntry area;
  while (reader.Next(area)) {
    std::string identifier = area.ObjectLine;
    if (buildings) {
      const std::size_t separator = AreaSeparator(identifier);
      // Without a separator there is no place to look for a building part, so the entry is
      // skipped.
      if (separator == std::string::npos) continue;
      // Only a slash after the separator counts. "5,34" becomes "5,34/1", which gives it the group
      // "5,34/" and the parent identifier "5,34".
      if (identifier.find('/', separator) == std::string::npos) identifier += "/1";
      const std::size_t dash = identifier.rfind('-');
      // Removes what stands between the separator and the last dash, with the dash: in "5,12-34/1"
      // the separator is at 1 and the dash at 4, so 3 characters go from position 2 and "5,34/1"
      // is left.
      if (dash != std::string::npos && dash > separator) identifier.erase(separator + 1, dash - separator);
    }
    identifier = StoredIdentifier(identifier, outline);
    if (identifier.empty()) continue;
    const TObjectRecord record = newRecord(outline, OutlineCode, identifier, ObjectArea);
    // A name already in the index is passed over and its object stays as it is.
    if (nameTaken(record)) continue;
    const std::int32_t number = append(record);
    if (number < 0) return fail();
    // A record that does not fit costs only this entry; the run goes on with the next one.
    if (number == 0) continue;
    ++result.Areas;
    // The object is already stored and counted here; an entry that was not ended or has no
    // elements just gets no element records.
    if (!area.Ended || area.Elements.empty()) continue;
    std::vector<TElementEntry> entries;
    entries.reserve(area.Elements.size());
    for (const std::uint32_t id : area.Elements)
      entries.push_back(TElementEntry{static_cast<std::uint16_t>(LayerNumber), id, 0});
    if (!store_.WriteElementRecords(number, ObjectArea, entries)) return fail();
  }

  // The parents, over the part of OBIEKTY.2 from the outline code's prefix
  // to the end as it was before any parent was added.
  if (buildings) {
    progress->SetCaption(kCreatingObjectsCaption + BuildingCode);
    // The entries are copied before the first parent is added, because adding objects while
    // stepping through the index would change what is being walked.
    std::vector<TAreaEntry> index;
    // Thirty zero bytes stand for the lowest identifier, so the search starts at the front of the
    // outline code's keys.
    std::string key = IndexKey(ObjectIdKey(OutlineCode, outline.BaseType, std::string(30, '\0')));
    std::int32_t recNo = 0;
    SearchKey(store_.ObjectIndex2, recNo, key);
    // The round limit ends the walk after at most RecCount + 1 entries, even if the index chain
    // runs in a circle.
    for (std::int32_t round = 0; IndexFound() && round <= store_.ObjectFile.RecCount; ++round) {
      TObjectRecord r;
      TAreaEntry entry;
      entry.Number = recNo;
      // An unreadable record stays in the list with Outline false: it gets no parent and ends any
      // group that reaches it.
      if (store_.ReadObject(recNo, r)) {
        entry.Outline = r.Code == OutlineCode;
        entry.Identifier = r.Identifier;
      }
      index.push_back(std::move(entry));
      NextKey(store_.ObjectIndex2, recNo, key);
    }
    // The walk stops both at the end of the index and on an error; only the error code tells them
    // apart.
    if (DBErrorCode != DBErrNone) return fail();

    std::size_t at = 0;
    while (at < index.size()) {
      const TAreaEntry& first = index[at];
      const std::string parentId = first.Outline ? ParentIdentifier(first.Identifier) : std::string();
      TObjectRecord parent = newRecord(building, BuildingCode, StoredIdentifier(parentId, building), ObjectComplex);
      // An existing parent is neither changed nor given further members. Moving on by one entry is
      // enough, as the next one is tested in the same way.
      if (parentId.empty() || nameTaken(parent)) {
        ++at;
        continue;
      }
      // The group: the entries from this one on with the outline code and
      // the same group. A member that already has a parent keeps it and is
      // not listed under this one.
      const std::string group = AreaGroup(first.Identifier);
      // The first entry always matches itself, because a non-empty parentId implies Outline. So
      // end passes at, and the outer loop advances.
      std::size_t end = at;
      std::vector<std::int32_t> members;
      for (; end < index.size() && index[end].Outline && AreaGroup(index[end].Identifier) == group; ++end) {
        TObjectRecord member;
        if (!store_.ReadObject(index[end].Number, member)) return fail();
        // Parent 0 means that the area belongs to no object yet.
        if (member.Parent == 0) members.push_back(index[end].Number);
      }
      at = end;
      // With all members already placed, no empty parent is made.
      if (members.empty()) continue;
      const std::int32_t number = append(parent);
      if (number < 0) return fail();
      if (number == 0) continue;
      ++result.Parents;
      std::vector<TElementEntry> entries;
      for (const std::int32_t m : members) {
        // The link is kept on both sides: the member's record takes the parent's number here, and
        // the parent later gets an element entry with SubObjectLayer and the member's record
        // number. The record is read again so that only its Parent changes.
        TObjectRecord member;
        std::uint8_t bytes[ObjectRecSize];
        if (!store_.ReadObject(m, member)) return fail();
        member.Parent = number;
        if (!EncodeObjectRecord(member, bytes)) return fail();
        PutRec(store_.ObjectFile, m, bytes);
        // PutRec's outcome is read from DBErrorCode, so it must be tested before the next database
        // call.
        if (DBErrorCode != DBErrNone) return fail();
        entries.push_back(TElementEntry{SubObjectLayer, static_cast<std::uint32_t>(m), 0});
      }
      if (!store_.WriteElementRecords(number, ObjectComplex, entries)) return fail();
    }
  }
  // Releasing the locks can fail too, and then the run counts as failed although both passes came
  // to their end.
  if (!locks.Release()) {
    progress.reset();
    ShowStop(ObjMsgStructure);
    result.End = TAreaTransferEnd::Failed;
  }
  return result;
}

TAreaTransferResult TransferAreaFile(TObjects& Objects, const std::string& Path, const std::string& OutlineCode,
                                     const std::string& BuildingCode, std::uint8_t DataSource) {
  TAreaTransferResult result;
  TTextFile file(Path);
  try {
    FileOpener().ResetText(file);
  } catch (const EInOutError&) {
    AreaStop(kCannotOpenInputText);
    result.End = TAreaTransferEnd::CannotOpen;
    return result;
  }
  try {
    std::string header;
    file.ReadLn(header);
    // The whole line is upper-cased once, so both of its parts can be compared with upper-cased
    // names below.
    header = platform::UpperCase(header);
    // The first backslash divides the line; any further one belongs to the layer name.
    const std::size_t backslash = header.find('\\');
    if (backslash == std::string::npos) {
      AreaStop(kBadLayerLineText);
      result.End = TAreaTransferEnd::BadHeader;
      return result;
    }
    const std::string catalogue = header.substr(0, backslash);
    const std::string layer = platform::TruncateCp1250(header.substr(backslash + 1), 1000);
    TObjectDatabase* database = nullptr;
    for (const auto& db : Objects.Databases)
      if (platform::UpperCase(db->Catalogue().Name) == catalogue) {
        database = db.get();
        break;
      }
    if (database == nullptr) {
      AreaStop(kNoCataloguePrefix + catalogue + kNoCatalogueSuffix);
      result.End = TAreaTransferEnd::NoDatabase;
      return result;
    }
    TKatalogWarstw& cat = database->Catalogue();
    std::int32_t layerNumber = 0;
    for (int i = 0; i < cat.GetCount(); ++i) {
      TWarstwaOgolna* child = cat.GetItem(i);
      if (child == nullptr || (child->GetTypeMask() & 0x02) == 0 || platform::UpperCase(child->Name) != layer)
        continue;
      layerNumber = child->GetLayerNumber();
      break;
    }
    // Zero covers both cases: no line layer of that name, and one without a layer number.
    if (layerNumber == 0) {
      AreaStop(kNoLineLayerPrefix + layer + kNoLineLayerSuffix);
      result.End = TAreaTransferEnd::NoLayer;
      return result;
    }
    // The header line has been consumed, so the source continues with the second line of the same
    // open file.
    TTextFileLineSource lines(file);
    result = database->CreateObjectsFromFile(lines, layerNumber, DataSource, platform::UpperCase(BuildingCode),
                                             platform::UpperCase(OutlineCode));
  } catch (const EInOutError& e) {
    // Reached by read errors in the header line as well as in the areas after it.
    AreaStop(e.Message());
    result.End = TAreaTransferEnd::Failed;
  }
  return result;
}
