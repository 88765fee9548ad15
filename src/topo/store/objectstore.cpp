#include "topo/store/objectstore.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "foundation/storage/fileopener.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"

namespace {

constexpr std::int32_t kReindexProgressStep = 100;

// Runs a step when the scope ends, on every path.
template <typename F>
class TStoreScopeExit {
public:
  explicit TStoreScopeExit(F f) : f_(std::move(f)) {}
  ~TStoreScopeExit() { f_(); }
  TStoreScopeExit(const TStoreScopeExit&) = delete;
  TStoreScopeExit& operator=(const TStoreScopeExit&) = delete;

private:
  F f_;
};

std::string WithTrailingSeparator(const std::string& Directory) {
  if (Directory.empty() || Directory.back() == '/' || Directory.back() == '\\') return Directory;
  return Directory + "/";
}

// Closes one hold; false when the release reported a failure. The word is
// cleared so that what the release reports is its own; an earlier failure
// nobody has looked at yet stays in it.
template <typename TFile, typename TUnlock>
bool CloseStoreHold(TFile& File, bool Write, TUnlock Unlock) {
  const std::uint16_t before = DBErrorCode;
  DBErrorCode = DBErrNone;
  Unlock(File, false, Write);
  const std::uint16_t failure = DBErrorCode;
  DBErrorCode = before != DBErrNone ? before : failure;
  return failure == DBErrNone;
}

bool CloseDataHold(TDataFile& File, bool Write) { return CloseStoreHold(File, Write, LockDataFile); }
bool CloseIndexHold(TIndexFile& Index, bool Write) { return CloseStoreHold(Index, Write, LockIndexFile); }

// Records the file holds now, header included: its length as the file says
// (another descriptor of the store may have appended), else as last read.
std::int32_t RecordsNow(const TDataFile& File) {
  const std::int64_t size = File.Handle.IsOpen() ? File.Handle.Size() : -1;
  if (size < 0 || File.RecSize == 0) return File.RecCount;
  return static_cast<std::int32_t>(size / File.RecSize);
}

// The index, its file name and key length of a re-indexing phase (1 to 4).
struct TPhaseIndex {
  const char* Name;
  int KeyLength;
  bool Objects;  // scans OBIEKTY.DAN, else ELEMENTY.DAN
};

constexpr TPhaseIndex kPhases[4] = {
    {ObjectIndex2Name, ObjectIdKeyLength, true},
    {ObjectIndex3Name, ObjectCodeKeyLength, true},
    {ElementIndex1Name, ObjectNumberKeyLength, false},
    {ElementIndex2Name, ElementKeyLength, false},
};

}  // namespace

TObjectStore::TObjectStore(const std::string& Directory, std::string CatalogName, bool IsMultiUser,
                           TObjectStoreNeighbours Neighbours)
    : MultiUser(IsMultiUser), Directory_(WithTrailingSeparator(Directory)),
      CatalogName_(std::move(CatalogName)), Neighbours_(std::move(Neighbours)) {}

TObjectStore::~TObjectStore() { Close(); }

bool TObjectStore::Close() {
  // Every file is closed whatever an earlier close answered; the first
  // failure (a header or index page that did not reach the disk) is the
  // answer, kept in DBErrorCode.
  std::uint16_t first = DBErrNone;
  const auto keep = [&first] {
    if (first == DBErrNone) first = DBErrorCode;
  };
  if (ElementFile.IsOpen || ElementFile.Handle.IsOpen()) {
    CloseFile(ElementFile);
    keep();
  }
  for (TIndexFile* index : {&ObjectIndex2, &ObjectIndex3, &ElementIndex1, &ElementIndex2})
    if (index->IsOpen || index->Handle.IsOpen()) {
      CloseIndex(*index);
      keep();
    }
  if (ObjectFile.IsOpen || ObjectFile.Handle.IsOpen()) {
    CloseFile(ObjectFile);
    keep();
  }
  if (LockHolder.IsOpen || LockHolder.Handle.IsOpen()) {
    CloseFileHandle(LockHolder);
    keep();
  }
  DBErrorCode = first;
  return first == DBErrNone;
}

std::string TObjectStore::ShownDirectory() const { return StripAccountMark(Directory_); }

int TObjectStore::Message(const std::string& Text, const std::string& Caption, unsigned Flags) {
  return ShowBaseMessage(Neighbours_.MessageBox, Text, Caption, Flags);
}

void TObjectStore::KeepEngineError() {
  if (Error == 0 && DBErrorCode != DBErrNone) Error = DBErrorCode;
}

std::int32_t TObjectStore::Open(const std::function<std::int32_t()>& ReadDictionaries) {
  CheckAndOpen();
  if (Error > 0) return Error;
  if (ReadDictionaries) Error = ReadDictionaries();
  if (Error > 0) return Error;
  return OpenIndexes();
}

std::int32_t TObjectStore::CheckAndOpen() {
  Close();
  Error = 0;
  ReadOnly = false;
  KeptAside_.clear();
  if (MultiUser) DBMultiUser = true;
  const std::string objectPath = PathOf(ObjectFileName);
  const std::string elementPath = PathOf(ElementFileName);
  const bool hasObjects = FileOpener().FileExists(objectPath);
  const bool hasElements = FileOpener().FileExists(elementPath);
  const auto refuse = [this] {
    Error = DBErrorCode != DBErrNone ? DBErrorCode : DBErrOpen;
    Message(ObjMsgBadFormat + ShownDirectory(), "", platform::MB_OK | platform::MB_ICONERROR);
    return Error;
  };
  DBErrorCode = DBErrNone;
  if (hasObjects) {
    OpenFileShared(LockHolder, objectPath, ObjectRecSize);
    if (DBErrorCode != DBErrNone) return refuse();
    OpenFile(ObjectFile, &LockHolder, objectPath, ObjectRecSize, MultiUser, false, false);
    if (DBErrorCode != DBErrNone) return refuse();
  }
  if (hasElements) {
    // Without an object file there is no lock holder yet: the element file
    // is opened alone, only to check it, and closed again below.
    OpenFile(ElementFile, hasObjects ? &LockHolder : nullptr, elementPath, ElementRecSize, MultiUser,
             false, false);
    if (DBErrorCode != DBErrNone) return refuse();
  }
  if (hasObjects && hasElements) {
    ReadOnly = ObjectFile.ReadOnly || ElementFile.ReadOnly;
    return Error;
  }

  const bool objectsHeld = hasObjects && FileLen(ObjectFile) > 1;
  const bool elementsHeld = hasElements && FileLen(ElementFile) > 1;
  Close();
  if (Message(ObjMsgMissing + ShownDirectory() + "\r\n" + ObjMsgCreate, "",
              platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES) {
    Error = ObjErrDeclined;
    return Error;
  }
  if (!MoveAsideBeforeCreation(objectsHeld, elementsHeld)) return Error;
  CreateFiles();
  if (Error > 0) {
    Message(ObjMsgCreateFailed, "", platform::MB_OK | platform::MB_ICONERROR);
    return Error;
  }
  ReadOnly = false;
  if (!KeptAside_.empty()) {
    std::string text = ObjMsgKeptAside;
    for (const std::string& path : KeptAside_) text += "\r\n" + path;
    Message(text, "", platform::MB_OK | platform::MB_ICONINFORMATION);
  }
  return Error;
}

bool TObjectStore::MoveAsideBeforeCreation(bool ObjectsHeld, bool ElementsHeld) {
  for (const auto& [held, name] : {std::pair{ObjectsHeld, ObjectFileName}, std::pair{ElementsHeld, ElementFileName}}) {
    if (!held) continue;
    const std::string from = PathOf(name);
    const std::string to = from + ObjBackupSuffix;
    if (!FileOpener().RenameFile(from, to)) {
      // Nothing is made anew: the records stay where they are.
      Error = DBErrWrite;
      Message(std::string(ObjMsgCreateFailed) + "\r\nNie można przenieść pliku " + StripAccountMark(from) +
                  " do " + StripAccountMark(to),
              "", platform::MB_OK | platform::MB_ICONERROR);
      return false;
    }
    KeptAside_.push_back(StripAccountMark(to));
  }
  return true;
}

std::int32_t TObjectStore::CreateFiles() {
  Close();
  Error = 0;
  const std::string objectPath = PathOf(ObjectFileName);
  MakeFile(ObjectFile, nullptr, objectPath, ObjectRecSize, MultiUser, false);
  KeepEngineError();
  if (ObjectFile.Handle.IsOpen()) {
    CloseFile(ObjectFile);
    KeepEngineError();
  }
  OpenFileShared(LockHolder, objectPath, ObjectRecSize);
  KeepEngineError();
  OpenFile(ObjectFile, &LockHolder, objectPath, ObjectRecSize, MultiUser, false, false);
  KeepEngineError();
  MakeFile(ElementFile, &LockHolder, PathOf(ElementFileName), ElementRecSize, MultiUser, false);
  KeepEngineError();
  if (Error > 0) return Error;
  // The indexes of the files replaced go, so that OpenIndexes makes them
  // anew; one that stays would name records of the old files.
  for (const TPhaseIndex& phase : kPhases) {
    const std::string path = PathOf(phase.Name);
    if (FileOpener().FileExists(path) && !FileOpener().DeleteFile(path) && Error == 0) Error = DBErrWrite;
  }
  return Error;
}

std::int32_t TObjectStore::OpenIndexes() {
  QuestionAsked_ = false;
  DeleteBad_ = false;
  Live_.clear();
  TIndexFile* indexes[4] = {&ObjectIndex2, &ObjectIndex3, &ElementIndex1, &ElementIndex2};
  for (int k = 1; k <= 4; ++k) {
    const TPhaseIndex& phase = kPhases[k - 1];
    OpenIndex(*indexes[k - 1], &LockHolder, PathOf(phase.Name), phase.KeyLength, true, MultiUser);
    if (DBErrorCode == DBErrNone) continue;
    if (!Reindex(k)) break;
  }
  Live_.clear();
  Live_.shrink_to_fit();
  return Error;
}

bool TObjectStore::ReindexObjects2() { return Reindex(1); }
bool TObjectStore::ReindexObjects3() { return Reindex(2); }
bool TObjectStore::ReindexElements1() { return Reindex(3); }
bool TObjectStore::ReindexElements2() { return Reindex(4); }

bool TObjectStore::Reindex(int Phase) {
  const TPhaseIndex& phase = kPhases[Phase - 1];
  TIndexFile* indexes[4] = {&ObjectIndex2, &ObjectIndex3, &ElementIndex1, &ElementIndex2};
  TIndexFile& index = *indexes[Phase - 1];
  TDataFile& data = phase.Objects ? ObjectFile : ElementFile;
  const std::string path = PathOf(phase.Name);
  const std::string temp = path + ObjRebuildSuffix;
  if (index.IsOpen || index.Handle.IsOpen()) CloseIndex(index);

  auto wnd = platform::MakeForm<TProgressWnd>(
      "Indeksowanie bazy obiektów (" + std::to_string(Phase) + "/4)...", FileLen(data));
  wnd->Show();
  if (Neighbours_.ProgressShown) Neighbours_.ProgressShown(*wnd);

  // Another workstation may be rebuilding the same index: decide under the
  // writer hold of the scanned file, and make the index only when it is
  // still missing once the hold is granted.
  DBErrorCode = DBErrNone;
  LockDataFile(data, true, true);
  bool dataHeld = true;
  bool indexHeld = false;
  bool built = false;
  TStoreScopeExit release([&] {
    if (indexHeld && !CloseIndexHold(index, true)) KeepEngineError();
    if (!built && (index.IsOpen || index.Handle.IsOpen())) EraseIndex(index);
    if (dataHeld && !CloseDataHold(data, true)) KeepEngineError();
  });
  if (DBErrorCode != DBErrNone) {
    KeepEngineError();
    return false;
  }
  OpenIndex(index, &LockHolder, path, phase.KeyLength, true, MultiUser);
  if (DBErrorCode == DBErrNone) {
    built = true;  // made whole by another workstation meanwhile
    return true;
  }
  MakeIndex(index, &LockHolder, temp, phase.KeyLength, true, MultiUser);
  if (DBErrorCode != DBErrNone) {
    KeepEngineError();
    return false;
  }
  LockIndexFile(index, true, true);
  indexHeld = true;
  if (DBErrorCode != DBErrNone || !RunPhase(Phase, index, *wnd)) {
    KeepEngineError();
    return false;
  }
  indexHeld = false;
  if (!CloseIndexHold(index, true)) {
    KeepEngineError();
    return false;
  }
  // Its pages reach the disk before the index takes its name.
  DBErrorCode = DBErrNone;
  CloseIndex(index);
  if (DBErrorCode != DBErrNone) {
    KeepEngineError();
    FileOpener().DeleteFile(temp);
    return false;
  }
  if (!FileOpener().RenameFile(temp, path)) {
    if (Error == 0) Error = DBErrWrite;
    FileOpener().DeleteFile(temp);
    return false;
  }
  built = true;
  dataHeld = false;
  if (!CloseDataHold(data, true)) {
    KeepEngineError();
    return false;
  }
  wnd.reset();
  OpenIndex(index, &LockHolder, path, phase.KeyLength, true, MultiUser);
  KeepEngineError();
  return Error <= 0;
}

bool TObjectStore::DeleteBadRecords() {
  if (!QuestionAsked_) {
    QuestionAsked_ = true;
    DeleteBad_ = Message(ObjMsgBadRecords, "Baza: " + CatalogName_,
                         platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES;
  }
  return DeleteBad_;
}

bool TObjectStore::RunPhase(int Phase, TIndexFile& Index, TProgressWnd& Wnd) {
  const bool objects = kPhases[Phase - 1].Objects;
  TDataFile& data = objects ? ObjectFile : ElementFile;
  const std::int32_t count = FileLen(data);
  std::uint8_t bytes[ObjectRecSize > ElementRecSize ? ObjectRecSize : ElementRecSize];
  TObjectRecord object;
  TObjectElementRecord element;
  std::string key;
  const auto fail = [this] {
    KeepEngineError();
    if (Error == 0) Error = DBErrRead;
    return false;
  };
  const auto free = [&](std::int32_t n) {
    DBErrorCode = DBErrNone;
    DeleteRec(data, n);
    return DBErrorCode == DBErrNone;
  };
  const auto add = [&](std::int32_t n, const std::string& keyBytes) {
    key = IndexKey(keyBytes);
    AddKey(Index, n, key);
    // An item already there (one element listed twice in a record) is no
    // failure: only the error word tells one.
    return DBErrorCode == DBErrNone;
  };
  if (objects && Live_.empty()) Live_.assign(static_cast<std::size_t>(RecordsNow(ObjectFile)), false);
  const std::int32_t objectRecords = objects ? 0 : RecordsNow(ObjectFile);

  for (std::int32_t n = 1; n < count; ++n) {
    if (n % kReindexProgressStep == 0) Wnd.Bar->SetPosition(n);
    DBErrorCode = DBErrNone;
    GetRec(data, n, bytes);
    if (DBErrorCode != DBErrNone) return fail();
    // A record another workstation holds locked (status 2) is in use: it
    // is being edited, and is indexed as it reads.
    if (objects) {
      DecodeObjectRecord(bytes, object);
      if (IsBlankObjectRecord(object)) {
        if (!free(n)) return fail();
        continue;
      }
      if (object.Status != DBRecInUse && object.Status != DBRecLockedElsewhere) continue;
      if (IsBadObjectRecord(object) && DeleteBadRecords()) {
        if (!free(n)) return fail();
        continue;
      }
      if (!add(n, Phase == 1 ? ObjectRecordIdKey(object) : ObjectCodeKey(object))) return fail();
      if (static_cast<std::size_t>(n) < Live_.size()) Live_[static_cast<std::size_t>(n)] = true;
      continue;
    }
    DecodeElementRecord(bytes, element);
    if (element.Status != DBRecInUse && element.Status != DBRecLockedElsewhere) continue;
    // An owner appended after the object phases ran is not judged by them.
    const bool dead = element.Owner >= 1 && static_cast<std::size_t>(element.Owner) < Live_.size() &&
                      !Live_[static_cast<std::size_t>(element.Owner)];
    const bool bad = IsBadElementRecord(element) || element.Owner < 1 || element.Owner >= objectRecords || dead;
    if (bad && DeleteBadRecords()) {
      if (!free(n)) return fail();
      continue;
    }
    if (Phase == 3) {
      if (!add(n, ObjectNumberKey(static_cast<std::uint32_t>(element.Owner)))) return fail();
      continue;
    }
    const int entries = element.Count < ElementEntriesPerRecord ? element.Count : ElementEntriesPerRecord;
    for (int i = 0; i < entries; ++i)
      if (!add(n, ElementEntryKey(element.Entries[i]))) return fail();
  }
  Wnd.Bar->SetPosition(count);
  return true;
}

// --- Locks ---------------------------------------------------------------------

bool TObjectStore::LockObjectFiles(bool Write) {
  DBErrorCode = DBErrNone;
  LockDataFile(ObjectFile, true, Write);
  std::uint16_t failure = DBErrorCode;
  LockIndexFile(ObjectIndex2, true, Write);
  if (failure == DBErrNone) failure = DBErrorCode;
  LockIndexFile(ObjectIndex3, true, Write);
  if (failure == DBErrNone) failure = DBErrorCode;
  DBErrorCode = failure;
  return failure == DBErrNone;
}

bool TObjectStore::UnlockObjectFiles(bool Write) {
  bool ok = CloseIndexHold(ObjectIndex3, Write);
  ok = CloseIndexHold(ObjectIndex2, Write) && ok;
  return CloseDataHold(ObjectFile, Write) && ok;
}

bool TObjectStore::LockElementFiles(bool Write) {
  DBErrorCode = DBErrNone;
  LockDataFile(ElementFile, true, Write);
  std::uint16_t failure = DBErrorCode;
  LockIndexFile(ElementIndex1, true, Write);
  if (failure == DBErrNone) failure = DBErrorCode;
  LockIndexFile(ElementIndex2, true, Write);
  if (failure == DBErrNone) failure = DBErrorCode;
  DBErrorCode = failure;
  return failure == DBErrNone;
}

bool TObjectStore::UnlockElementFiles(bool Write) {
  bool ok = CloseIndexHold(ElementIndex2, Write);
  ok = CloseIndexHold(ElementIndex1, Write) && ok;
  return CloseDataHold(ElementFile, Write) && ok;
}

TObjectLockScope::TObjectLockScope(TObjectStore& Store, TObjectFiles Files, bool Write)
    : Store_(Store), Files_(Files), Write_(Write) {
  if (Files_ != TObjectFiles::Elements) Usable_ = Store_.LockObjectFiles(Write_);
  if (Files_ != TObjectFiles::Objects) Usable_ = Store_.LockElementFiles(Write_) && Usable_;
}

TObjectLockScope::~TObjectLockScope() {
  if (!Held_) return;
  try {
    Release();
  } catch (...) {
    // A release on the way of another exception: that one goes on.
  }
}

bool TObjectLockScope::Release() {
  if (!Held_) return true;
  Held_ = false;
  bool ok = true;
  if (Files_ != TObjectFiles::Objects) ok = Store_.UnlockElementFiles(Write_);
  if (Files_ != TObjectFiles::Elements) ok = Store_.UnlockObjectFiles(Write_) && ok;
  return ok;
}

// --- Records -------------------------------------------------------------------

bool TObjectStore::ReadObject(std::int32_t Number, TObjectRecord& R) {
  std::uint8_t bytes[ObjectRecSize];
  DBErrorCode = DBErrNone;
  if (Number < 1) {
    DBErrorCode = DBErrRead;
    return false;
  }
  GetRec(ObjectFile, Number, bytes);
  if (DBErrorCode != DBErrNone) return false;
  DecodeObjectRecord(bytes, R);
  return true;
}

bool TObjectStore::ReadElements(std::int32_t RecNo, TObjectElementRecord& R) {
  std::uint8_t bytes[ElementRecSize];
  DBErrorCode = DBErrNone;
  if (RecNo < 1) {
    DBErrorCode = DBErrRead;
    return false;
  }
  GetRec(ElementFile, RecNo, bytes);
  if (DBErrorCode != DBErrNone) return false;
  DecodeElementRecord(bytes, R);
  return true;
}

bool TObjectStore::AddObject(const TObjectRecord& R, std::int32_t& Number) {
  std::uint8_t bytes[ObjectRecSize];
  TObjectRecord stored = R;
  stored.Status = DBRecInUse;
  if (!EncodeObjectRecord(stored, bytes)) return false;
  TObjectLockScope lock(*this, TObjectFiles::Objects, true);
  if (!lock.Usable()) return false;
  std::int32_t n = 0;
  AddRecInUse(ObjectFile, n, bytes);
  bool ok = DBErrorCode == DBErrNone;
  std::string key;
  if (ok) {
    key = IndexKey(ObjectRecordIdKey(stored));
    AddKey(ObjectIndex2, n, key);
    ok = DBErrorCode == DBErrNone;
  }
  if (ok) {
    key = IndexKey(ObjectCodeKey(stored));
    AddKey(ObjectIndex3, n, key);
    ok = DBErrorCode == DBErrNone;
  }
  ok = lock.Release() && ok;
  if (ok) Number = n;
  return ok;
}

bool TObjectStore::AppendElementRecord(const TObjectElementRecord& R, std::int32_t& Number) {
  // The record is appended marked free and put in use only once its keys
  // are stored. A workstation killed (or a key write failing) in between
  // leaves a record off the free list that is nobody's: the re-indexing
  // passes over it, where a record in use without its keys would be given
  // to whichever object later takes the owner's number.
  TObjectElementRecord stored = R;
  stored.Status = DBRecDeleted;
  std::uint8_t bytes[ElementRecSize];
  EncodeElementRecord(stored, bytes);
  std::int32_t n = 0;
  DBErrorCode = DBErrNone;
  AddRec(ElementFile, n, bytes);
  if (DBErrorCode != DBErrNone) return false;
  Number = n;
  std::string key = IndexKey(ObjectNumberKey(static_cast<std::uint32_t>(R.Owner)));
  AddKey(ElementIndex1, n, key);
  const int count = std::min<int>(R.Count, ElementEntriesPerRecord);
  for (int i = 0; DBErrorCode == DBErrNone && i < count; ++i) {
    key = IndexKey(ElementEntryKey(R.Entries[static_cast<std::size_t>(i)]));
    AddKey(ElementIndex2, n, key);
  }
  if (DBErrorCode != DBErrNone) return false;
  PutRecInUse(ElementFile, n, bytes);
  return DBErrorCode == DBErrNone;
}

bool TObjectStore::AddElements(std::int32_t Owner, std::uint8_t Kind, std::span<const TElementEntry> Entries,
                               std::int32_t* First) {
  if (Owner < 1 || Entries.empty() ||
      (Kind != ElementList && Kind != ElementChainFirst && Kind != ElementOutlineFirst))
    return false;
  const bool chain = Kind != ElementList;
  const std::uint8_t nextKind = Kind == ElementChainFirst ? ElementChainNext : ElementOutlineNext;
  TObjectLockScope lock(*this, TObjectFiles::Elements, true);
  if (!lock.Usable()) return false;
  bool ok = true;
  TObjectElementRecord previous;
  std::int32_t previousNo = 0;
  for (std::size_t at = 0; ok && at < Entries.size(); at += ElementEntriesPerRecord) {
    TObjectElementRecord r;
    r.Owner = Owner;
    r.Kind = chain && at > 0 ? nextKind : Kind;
    const std::size_t count = std::min<std::size_t>(ElementEntriesPerRecord, Entries.size() - at);
    r.Count = static_cast<std::uint8_t>(count);
    for (std::size_t i = 0; i < count; ++i) r.Entries[i] = Entries[at + i];
    std::int32_t n = 0;
    ok = AppendElementRecord(r, n);
    if (ok && at == 0 && First) *First = n;
    if (ok && chain && previousNo > 0) {
      // The record before in the chain now names this one.
      previous.Next = n;
      std::uint8_t bytes[ElementRecSize];
      EncodeElementRecord(previous, bytes);
      PutRec(ElementFile, previousNo, bytes);
      ok = DBErrorCode == DBErrNone;
    }
    previous = r;
    previous.Status = DBRecInUse;
    previousNo = n;
  }
  return lock.Release() && ok;
}

bool TObjectStore::WriteElementRecords(std::int32_t Owner, std::uint8_t ObjectType,
                                       std::span<const TElementEntry> Entries, std::int32_t* Head) {
  if (Head) *Head = 0;
  if (Owner < 1 || Entries.empty()) return false;
  const std::vector<TObjectElementRecord> records = PackElementRecords(Owner, ObjectType, Entries);
  TObjectLockScope lock(*this, TObjectFiles::Elements, true);
  if (!lock.Usable()) return false;
  bool ok = true;
  std::int32_t previousNo = 0;
  for (std::size_t i = 0; ok && i < records.size(); ++i) {
    TObjectElementRecord r = records[i];
    // A chain runs from the head, written last, back to the first record.
    if (r.Kind != ElementList) r.Next = previousNo;
    ok = AppendElementRecord(r, previousNo);
  }
  if (ok && Head) *Head = previousNo;
  return lock.Release() && ok;
}

bool TObjectStore::RemoveElementRecords(std::int32_t Owner,
                                        const std::function<bool(const TElementEntry&)>& Entry) {
  TObjectLockScope lock(*this, TObjectFiles::Elements, true);
  if (!lock.Usable()) return false;
  const std::string ownerKey = IndexKey(ObjectNumberKey(static_cast<std::uint32_t>(Owner)));
  const auto engineOk = [] { return DBErrorCode == DBErrNone; };
  bool ok = true;
  bool done = false;
  // Each round drops one key; the index cannot hold more keys than the
  // element file has records.
  for (std::int32_t round = 0; ok && !done && round <= ElementFile.RecCount; ++round) {
    std::int32_t recNo = 0;
    std::string key = ownerKey;
    DBErrorCode = DBErrNone;
    FindKey(ElementIndex1, recNo, key);
    ok = engineOk();
    done = ok && !DBOk;
    if (!ok || done) break;
    TObjectElementRecord rec;
    ok = ReadElements(recNo, rec);
    const bool owned = ok && rec.Status == DBRecInUse && rec.Owner == Owner;
    for (int i = 0; owned && ok && i < std::min<int>(rec.Count, ElementEntriesPerRecord); ++i) {
      const TElementEntry& e = rec.Entries[static_cast<std::size_t>(i)];
      std::int32_t entryRec = recNo;
      key = IndexKey(ElementEntryKey(e));
      DeleteKey(ElementIndex2, entryRec, key);
      ok = engineOk() && (!Entry || Entry(e));
    }
    // The free mark goes to the file at once, while the caller's rewrite of
    // the owner (and what the entry test wrote) may still be kept back in
    // its hold on the object file: that goes first. A workstation killed
    // part way then leaves the owner as rewritten, never its old record
    // with parts already freed and handed to other objects.
    if (owned && ok) ok = WriteOutKeptBack(ObjectFile);
    if (owned && ok) {
      DeleteRec(ElementFile, recNo);
      ok = engineOk();
    }
    if (ok) {
      key = ownerKey;
      DeleteKey(ElementIndex1, recNo, key);
      ok = engineOk() && DBOk;
    }
  }
  return lock.Release() && ok && done;
}

std::vector<TObjectElementRecord> PackElementRecords(std::int32_t Owner, std::uint8_t ObjectType,
                                                     std::span<const TElementEntry> Entries) {
  std::uint8_t head = ElementList;
  std::uint8_t next = ElementList;
  if (ObjectType == ObjectPolyline) {
    head = ElementChainFirst;
    next = ElementChainNext;
  } else if (ObjectType == ObjectArea) {
    head = ElementOutlineFirst;
    next = ElementOutlineNext;
  }
  std::vector<TObjectElementRecord> records;
  for (std::size_t at = 0; at < Entries.size(); at += ElementEntriesPerRecord) {
    TObjectElementRecord r;
    r.Owner = Owner;
    const std::size_t count = std::min<std::size_t>(ElementEntriesPerRecord, Entries.size() - at);
    r.Kind = at + count == Entries.size() ? head : next;
    r.Count = static_cast<std::uint8_t>(count);
    for (std::size_t i = 0; i < count; ++i) r.Entries[i] = Entries[at + i];
    records.push_back(r);
  }
  return records;
}
