#include "cadbase/operats/operatservice.h"

#include <array>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#include "cadbase/files/basefiles.h"
#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "foundation/errors.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"

namespace {

const char kNoActiveOperat[] = "<brak aktywnego operatu>";
const char kCreateFailed[] = "Nie można utworzyć bazy operat";
const char kIndexFailed[] = "Nie można zaindeksować bazy operat";
const char kWriteFailed[] = "Błąd podczas zapisu na dysk";
const char kBadFormat[] = "Nieodpowiedni format plików bazy operat";
const char kOpenFailed[] = "Błąd przy otwieraniu bazy operat";
const char kExportFailed[] = "Błąd podczas eksportu";

// How long an open waits for another workstation to finish making or
// indexing the base, and how often it looks again.
constexpr auto kSettleTime = std::chrono::seconds(2);
constexpr auto kSettlePause = std::chrono::milliseconds(10);

constexpr std::int32_t kIndexProgressStep = 10;
constexpr std::int32_t kExportProgressStep = 50;

// Prefixes of the temporary files of a new base and of a new index.
const char kNewDataPrefix[] = "op";
const char kNewIndexPrefix[] = "oi";

std::string OperatDirectoryOf(const std::string& Directory) {
  if (Directory.empty() || Directory.back() == '/' || Directory.back() == '\\') return Directory;
  return Directory + "/";
}

// The last open failed because another handle holds the file exclusively.
bool SharingViolation() {
  return DBErrorCode == DBErrOpen && platform::LastError() == platform::kErrorSharingViolation;
}

// Closes one hold of a sequence; false when the close reported a failure.
// The error word keeps an earlier failure nobody has looked at yet.
template <typename TClose>
bool CloseOperatHold(TClose Close) {
  const std::uint16_t before = DBErrorCode;
  DBErrorCode = DBErrNone;
  Close();
  const std::uint16_t failure = DBErrorCode;
  DBErrorCode = before != DBErrNone ? before : failure;
  return failure == DBErrNone;
}

// Runs F when the scope ends, also on an exception.
template <typename F>
class TOperatScopeExit {
public:
  explicit TOperatScopeExit(F f) : f_(std::move(f)) {}
  ~TOperatScopeExit() { f_(); }
  TOperatScopeExit(const TOperatScopeExit&) = delete;
  TOperatScopeExit& operator=(const TOperatScopeExit&) = delete;

private:
  F f_;
};

bool KeyOfKind(const std::string& Key, int Kind) {
  return !Key.empty() && static_cast<unsigned char>(Key[0]) == Kind;
}

void DeleteIfThere(const std::string& Path) {
  if (!Path.empty() && platform::FileExists(Path)) platform::DeleteFile(Path);
}

}  // namespace

TOperatService::TOperatService(TOperatHooks Hooks) : Hooks_(std::move(Hooks)) {}

TOperatService::~TOperatService() { Close(); }

std::string TOperatService::PathOf(const char* Name) const { return Directory_ + Name; }

void TOperatService::ShowError(const std::string& Text) {
  ShowBaseMessage(Hooks_.MessageBox, Text, "", platform::MB_OK | platform::MB_ICONERROR);
}

void TOperatService::ShowProgress(TProgressWnd& Window) {
  if (Hooks_.Progress) Hooks_.Progress(Window);
}

// --- Opening -------------------------------------------------------------------

void TOperatService::Open(const std::string& Directory) {
  if (Opened) Close();
  Active = -1;
  // Multi-user locking stays on for the whole program.
  DBMultiUser = true;
  Directory_ = OperatDirectoryOf(Directory);
  const auto deadline = std::chrono::steady_clock::now() + kSettleTime;
  for (;;) {
    std::string busyMessage;
    if (TryOpen(busyMessage) != TStep::Busy) return;
    if (std::chrono::steady_clock::now() >= deadline) {
      ShowError(busyMessage);
      return;
    }
    std::this_thread::sleep_for(kSettlePause);
  }
}

TOperatService::TStep TOperatService::TryOpen(std::string& BusyMessage) {
  TStep step = TStep::Done;
  if (!platform::FileExists(PathOf(OperatDataFileName))) {
    step = CreateBase(BusyMessage);
  } else if (!platform::FileExists(PathOf(OperatIndexFileName))) {
    step = IndexBase(BusyMessage);
  }
  if (step != TStep::Done) return step;
  return OpenFiles(BusyMessage);
}

TOperatService::TStep TOperatService::CreateBase(std::string& BusyMessage) {
  const std::string folder = Directory_.empty() ? std::string(".") : Directory_;
  std::string dataTemp;
  std::string indexTemp;
  auto failed = [&] {
    DeleteIfThere(dataTemp);
    DeleteIfThere(indexTemp);
    ShowError(kCreateFailed);
    return TStep::Failed;
  };
  if (!platform::ForceDirectories(folder)) return failed();
  if (platform::MakeTempFile(folder, kNewDataPrefix, dataTemp) == 0) return failed();
  if (platform::MakeTempFile(folder, kNewIndexPrefix, indexTemp) == 0) return failed();

  TDataFile data;
  MakeFile(data, nullptr, dataTemp, OperatRecSize, true, false);
  bool made = DBErrorCode == DBErrNone;
  CloseFile(data);
  made = made && DBErrorCode == DBErrNone;
  if (made) {
    TIndexFile index;
    MakeIndex(index, nullptr, indexTemp, OperatKeyLength, false, true);
    made = DBErrorCode == DBErrNone;
    CloseIndex(index);
    made = made && DBErrorCode == DBErrNone;
  }
  if (!made) return failed();

  // Held exclusively until both names are taken: nobody opens or indexes
  // the new base before its index is in place.
  platform::File guard;
  if (!guard.Open(dataTemp, platform::FileAccess::Read, platform::FileShare::Exclusive)) return failed();
  if (Hooks_.BeforeNewBasePlaced) Hooks_.BeforeNewBasePlaced();
  if (!platform::MoveFileNoReplace(dataTemp, PathOf(OperatDataFileName))) {
    const bool lost = platform::LastError() == platform::kErrorFileExists;
    guard.Close();
    if (!lost) return failed();
    // Another workstation made the base meanwhile: open that one.
    DeleteIfThere(dataTemp);
    DeleteIfThere(indexTemp);
    BusyMessage = kCreateFailed;
    return TStep::Busy;
  }
  dataTemp.clear();
  // An index left from an earlier base does not belong to the new one; no
  // workstation can be making one while the new data file is held.
  if (!platform::RenameFile(indexTemp, PathOf(OperatIndexFileName))) return failed();
  return TStep::Done;
}

TOperatService::TStep TOperatService::IndexBase(std::string& BusyMessage) {
  // The data file alone, held exclusively for the whole pass (no anchor:
  // the share rules would refuse the exclusive open beside it).
  TDataFile data;
  OpenFile(data, nullptr, PathOf(OperatDataFileName), OperatRecSize, true, false, true);
  if (DBErrorCode != DBErrNone) {
    const bool busy = SharingViolation();
    CloseFile(data);
    if (busy) {
      BusyMessage = kIndexFailed;
      return TStep::Busy;
    }
    ShowError(kIndexFailed);
    return TStep::Failed;
  }
  // Made by another workstation before this one got the file.
  if (platform::FileExists(PathOf(OperatIndexFileName))) {
    CloseFile(data);
    return TStep::Done;
  }
  // A data file this workstation may only read cannot be indexed: the pass
  // holds it for writing and ends by writing its header. It is left as it
  // is, and no base opens without an index.
  if (data.ReadOnly) {
    CloseFile(data);
    ShowError(kIndexFailed);
    return TStep::Failed;
  }
  const std::string folder = Directory_.empty() ? std::string(".") : Directory_;
  std::string temp;
  TStep step = TStep::Failed;
  if (platform::MakeTempFile(folder, kNewIndexPrefix, temp) != 0) {
    TIndexFile index;
    MakeIndex(index, &data, temp, OperatKeyLength, false, true);
    if (DBErrorCode == DBErrNone) {
      step = RunIndexPass(data, index);
    } else {
      CloseIndex(index);
      ShowError(kIndexFailed);
    }
  } else {
    ShowError(kIndexFailed);
  }
  // The new index takes its name only after a whole pass, and only while
  // the data file is still held.
  if (step == TStep::Done && !platform::MoveFileNoReplace(temp, PathOf(OperatIndexFileName)) &&
      platform::LastError() != platform::kErrorFileExists) {
    ShowError(kIndexFailed);
    step = TStep::Failed;
  }
  DeleteIfThere(temp);
  CloseFile(data);
  return step;
}

TOperatService::TStep TOperatService::RunIndexPass(TDataFile& File, TIndexFile& NewIndex) {
  bool ok = true;
  {
    auto wnd = platform::MakeForm<TProgressWnd>("Indeksowanie bazy operat...", FileLen(File));
    wnd->Show();
    ShowProgress(*wnd);
    LockIndexFile(NewIndex, true, true);
    LockDataFile(File, true, true);
    TOperatScopeExit done([&] {
      ok = CloseOperatHold([&] { LockIndexFile(NewIndex, false, true); }) && ok;
      ok = CloseOperatHold([&] { LockDataFile(File, false, true); }) && ok;
      wnd.reset();
    });
    TOperatRec record;
    std::string key;
    ok = ForEachRecordImage(File, [&](std::int32_t RecNo, const std::uint8_t* Bytes) {
      if (RecNo % kIndexProgressStep == 0) {
        wnd->Bar->SetPosition(RecNo);
        ShowProgress(*wnd);
      }
      // A record that cannot be read ends the pass: an index without it
      // would be taken for a whole one.
      if (Bytes == nullptr) return false;
      if (Bytes[0] == DBRecDeleted) return true;
      DecodeOperatRec(Bytes, record);
      key = MakeOperatKey(record.Kind, record.Base);
      AddKey(NewIndex, RecNo, key);
      return DBErrorCode == DBErrNone;
    });
  }
  CloseIndex(NewIndex);
  ok = ok && DBErrorCode == DBErrNone;
  if (ok) return TStep::Done;
  ShowError(kWriteFailed);
  return TStep::Failed;
}

TOperatService::TStep TOperatService::OpenFiles(std::string& BusyMessage) {
  const std::string dataPath = PathOf(OperatDataFileName);
  bool busy = false;
  OpenFileShared(Anchor, dataPath, OperatRecSize);
  std::uint16_t error = DBErrorCode;
  busy = SharingViolation();
  if (error == DBErrNone) {
    OpenFile(Data, &Anchor, dataPath, OperatRecSize, true, false, false);
    error = DBErrorCode;
    busy = SharingViolation();
    OpenIndex(Index, &Anchor, PathOf(OperatIndexFileName), OperatKeyLength, false, true);
    if (DBErrorCode != DBErrNone) {
      error = DBErrorCode;
      busy = false;
    }
  }
  if (error == DBErrNone) {
    ReadOnly = Data.ReadOnly || Index.ReadOnly;
    Opened = true;
    return TStep::Done;
  }
  CloseFiles();
  if (busy) {
    BusyMessage = kOpenFailed;
    return TStep::Busy;
  }
  ShowError(error == DBErrRecSizeDiffers || error == DBErrPageSizeDiffers ? kBadFormat : kOpenFailed);
  return TStep::Failed;
}

void TOperatService::CloseFiles() {
  CloseIndex(Index);
  CloseFile(Data);
  CloseFileHandle(Anchor);
}

void TOperatService::Close() {
  if (!Opened) return;
  CloseFiles();
  Opened = false;
}

// --- Sequences -----------------------------------------------------------------

void TOperatService::LockFiles(bool Write) {
  LockIndexFile(Index, true, Write);
  LockDataFile(Data, true, Write);
}

bool TOperatService::UnlockFiles(bool Write) {
  bool ok = CloseOperatHold([&] { LockIndexFile(Index, false, Write); });
  return CloseOperatHold([&] { LockDataFile(Data, false, Write); }) && ok;
}

// --- Documents -----------------------------------------------------------------

bool TOperatService::ReadOperat(std::int32_t Number, TOperatRec& Record) {
  if (!Opened || Number < 1) return false;
  std::array<std::uint8_t, OperatRecSize> bytes{};
  DBErrorCode = DBErrNone;
  GetRec(Data, Number, bytes.data());
  if (DBErrorCode != DBErrNone || bytes[0] == DBRecDeleted) return false;
  DecodeOperatRec(bytes.data(), Record);
  return true;
}

void TOperatService::RefreshActiveCaption() {
  std::string caption = kNoActiveOperat;
  TOperatRec record;
  if (Opened && Active > 0 && ReadOperat(Active, record)) caption = record.Base;
  if (Hooks_.ActiveCaption) Hooks_.ActiveCaption(caption);
}

void TOperatService::ChooseOperat() {
  if (!Opened) return;
  if (Hooks_.ChooseWindow) Hooks_.ChooseWindow(*this);
  // Showing the window settles the question for this opening.
  if (Active < 0) Active = 0;
}

std::int32_t TOperatService::GetActiveOperat() {
  if (!Opened) return 0;
  if (Active < 0) ChooseOperat();
  return Active < 0 ? 0 : Active;
}

void TOperatService::SetActiveOperat(std::int32_t Number) {
  if (!Opened) return;
  Active = Number;
  RefreshActiveCaption();
}

void TOperatService::ShowOperatInfo(std::int32_t Number, const TOperatRec* Record) {
  if (!Hooks_.InfoWindow) return;
  if (Record != nullptr) {
    Hooks_.InfoWindow(*this, Number, *Record);
    return;
  }
  TOperatRec record;
  if (ReadOperat(Number, record)) Hooks_.InfoWindow(*this, Number, record);
}

std::string TOperatService::OperatRefText(std::int32_t Number) {
  TOperatRec record;
  if (!ReadOperat(Number, record)) return "_";
  return FormatOperatRef(record);
}

std::int32_t TOperatService::FindOperatByRef(const std::string& Ref) {
  std::uint8_t kind = 0;
  std::string designation;
  if (!Opened || !ParseOperatRef(Ref, kind, designation)) return 0;
  std::string key = MakeOperatKey(kind, designation);
  std::int32_t recNo = 0;
  FindKey(Index, recNo, key);
  return DBOk && DBErrorCode == DBErrNone && recNo > 0 ? recNo : -1;
}

std::int32_t TOperatService::FindOrAddOperatByRef(const std::string& Ref) {
  std::uint8_t kind = 0;
  std::string designation;
  if (!Opened || !ParseOperatRef(Ref, kind, designation)) return 0;
  if (ReadOnly) return FindInReadOnlyBase(Ref);
  TOperatRec record;
  record.Kind = kind;
  record.Base = designation;
  std::int32_t number = 0;
  bool existing = false;
  if (FindOrAddUnderHolds(record, MakeOperatKey(kind, designation), number, existing) == TOperatWrite::Done)
    return number;
  ShowError(kWriteFailed);
  return 0;
}

TOperatService::TOperatWrite TOperatService::FindOrAddUnderHolds(const TOperatRec& Record, const std::string& Key,
                                                                 std::int32_t& Number, bool& Existing) {
  Number = 0;
  Existing = false;
  TOperatWrite result = TOperatWrite::Done;
  bool indexHeld = true;
  bool dataHeld = true;
  LockFiles(true);
  // Only an exception leaves a hold open here.
  TOperatScopeExit release([&] {
    if (indexHeld) CloseOperatHold([&] { LockIndexFile(Index, false, true); });
    if (dataHeld) CloseOperatHold([&] { LockDataFile(Data, false, true); });
  });
  bool added = false;
  {
    std::string found = Key;
    std::int32_t recNo = 0;
    DBErrorCode = DBErrNone;
    FindKey(Index, recNo, found);
    if (DBErrorCode != DBErrNone) {
      result = TOperatWrite::Failed;
    } else if (DBOk && recNo > 0) {
      Existing = true;
      Number = recNo;
    } else {
      // Not there, or a damaged index naming record 0 under the key, whose
      // add then fails and frees the new record again.
      std::string newKey = Key;
      Number = AddOperat(Record, newKey);
      added = Number > 0;
      if (!added) result = TOperatWrite::Failed;
    }
  }
  // The index is released first: its pages and header are written while
  // the data file's hold, bound to the same anchor, still keeps the
  // sequence exclusive. A new key that could not be written is taken back
  // with its record before any other workstation can see either.
  indexHeld = false;
  bool ended = CloseOperatHold([&] { LockIndexFile(Index, false, true); });
  if (!ended && added) {
    RemoveOperat(Number, Key);
    Number = 0;
  }
  // Once the data file is released other workstations may find the new
  // document: a failure from here on takes nothing back; it is reported,
  // and the number is not answered.
  dataHeld = false;
  ended = CloseOperatHold([&] { LockDataFile(Data, false, true); }) && ended;
  if (!ended) result = TOperatWrite::Failed;
  if (result == TOperatWrite::Failed) Number = 0;
  return result;
}

std::int32_t TOperatService::FindInReadOnlyBase(const std::string& Ref) {
  LockFiles(false);
  std::int32_t found = 0;
  {
    TOperatScopeExit release([&] {
      if (!UnlockFiles(false)) found = 0;
    });
    found = FindOperatByRef(Ref);
  }
  if (found > 0) return found;
  ShowError(kWriteFailed);
  return 0;
}

std::int32_t TOperatService::AddOperat(const TOperatRec& Record, std::string& Key) {
  TOperatRec record = Record;
  record.Status = 0;
  std::array<std::uint8_t, OperatRecSize> bytes{};
  EncodeOperatRec(record, bytes.data());
  std::int32_t recNo = 0;
  DBErrorCode = DBErrNone;
  AddRecInUse(Data, recNo, bytes.data());
  if (DBErrorCode != DBErrNone || recNo < 1) return 0;
  // The record reaches the file before a key names it; when it cannot, the
  // engine keeps nothing of it.
  if (!WriteOutKeptBack(Data)) return 0;
  AddKey(Index, recNo, Key);
  if (DBOk && DBErrorCode == DBErrNone) return recNo;
  // No key names the record: it is freed again rather than left where no
  // search finds it.
  DeleteRec(Data, recNo);
  return 0;
}

void TOperatService::RemoveOperat(std::int32_t Number, std::string Key) {
  // Each index operation here is a hold of its own on the index, nested in
  // the data file's hold on the anchor: the key's removal is written when
  // DeleteKey ends, and a failure to write it is its error word.
  std::string found = Key;
  std::int32_t recNo = 0;
  FindKey(Index, recNo, found);
  // An index that cannot be searched may still name the record on disk.
  if (DBErrorCode != DBErrNone) return;
  if (DBOk && recNo == Number) {
    DeleteKey(Index, recNo, Key);
    // A removal that did not reach the file may leave the key there: the
    // record it names stays in use.
    if (!DBOk || DBErrorCode != DBErrNone) return;
  }
  DeleteRec(Data, Number);
}

// --- Documents added and changed in the window ------------------------------------

TOperatService::TOperatWrite TOperatService::AddDocument(const TOperatRec& Record, std::int32_t& Number) {
  Number = 0;
  if (!Opened || ReadOnly) return TOperatWrite::Failed;
  bool existing = false;
  const TOperatWrite result = FindOrAddUnderHolds(Record, MakeOperatKey(Record.Kind, Record.Base), Number, existing);
  if (result != TOperatWrite::Done || !existing) return result;
  Number = 0;
  return TOperatWrite::Duplicate;
}

TOperatService::TOperatWrite TOperatService::ModifyDocument(std::int32_t Number, const std::string& OldKey,
                                                            const TOperatRec& Record) {
  if (!Opened || ReadOnly || Number < 1) return TOperatWrite::Failed;
  const std::string newKey = MakeOperatKey(Record.Kind, Record.Base);
  bool indexHeld = true;
  bool dataHeld = true;
  LockFiles(true);
  TOperatScopeExit release([&] {
    if (indexHeld) CloseOperatHold([&] { LockIndexFile(Index, false, true); });
    if (dataHeld) CloseOperatHold([&] { LockDataFile(Data, false, true); });
  });
  std::array<std::uint8_t, OperatRecSize> oldBytes{};
  bool changed = false;
  TOperatWrite result = RewriteOperat(Number, OldKey, newKey, Record, oldBytes.data(), changed);
  indexHeld = false;
  const bool indexEnded = CloseOperatHold([&] { LockIndexFile(Index, false, true); });
  if (!indexEnded && changed) {
    // The index's pages did not all reach the file: the key moves are
    // undone as far as they can be and the old record goes back, while the
    // data file still keeps the sequence.
    std::string back = newKey;
    std::int32_t recNo = Number;
    if (newKey != OldKey) {
      DeleteKey(Index, recNo, back);
      std::string old = OldKey;
      AddKey(Index, Number, old);
    }
    DBErrorCode = DBErrNone;
    PutRec(Data, Number, oldBytes.data());
    result = TOperatWrite::Failed;
  }
  dataHeld = false;
  const bool dataEnded = CloseOperatHold([&] { LockDataFile(Data, false, true); });
  if (!indexEnded || !dataEnded) result = TOperatWrite::Failed;
  return result;
}

TOperatService::TOperatWrite TOperatService::RewriteOperat(std::int32_t Number, const std::string& OldKey,
                                                           const std::string& NewKey, const TOperatRec& Record,
                                                           std::uint8_t* OldBytes, bool& Changed) {
  Changed = false;
  std::int32_t recNo = 0;
  DBErrorCode = DBErrNone;
  if (NewKey != OldKey) {
    std::string found = NewKey;
    FindKey(Index, recNo, found);
    if (DBErrorCode != DBErrNone) return TOperatWrite::Failed;
    if (DBOk) return TOperatWrite::Duplicate;
  }
  GetRec(Data, Number, OldBytes);
  if (DBErrorCode != DBErrNone) return TOperatWrite::Failed;
  // The old key must still name this document.
  std::string old = OldKey;
  recNo = 0;
  FindKey(Index, recNo, old);
  if (DBErrorCode != DBErrNone || !DBOk || recNo != Number) return TOperatWrite::Failed;
  old = OldKey;
  DeleteKey(Index, recNo, old);
  if (DBErrorCode != DBErrNone || !DBOk) return TOperatWrite::Failed;
  std::string added = NewKey;
  AddKey(Index, Number, added);
  if (DBErrorCode != DBErrNone || !DBOk) {
    // The old key goes back; the record was not touched.
    DBErrorCode = DBErrNone;
    old = OldKey;
    AddKey(Index, Number, old);
    return TOperatWrite::Failed;
  }
  std::array<std::uint8_t, OperatRecSize> bytes{};
  TOperatRec record = Record;
  record.Status = 0;
  EncodeOperatRec(record, bytes.data());
  PutRec(Data, Number, bytes.data());
  if (DBErrorCode == DBErrNone && WriteOutKeptBack(Data)) {
    Changed = true;
    return TOperatWrite::Done;
  }
  // The record keeps its old bytes: its old key goes back.
  DBErrorCode = DBErrNone;
  added = NewKey;
  std::int32_t gone = Number;
  DeleteKey(Index, gone, added);
  old = OldKey;
  AddKey(Index, Number, old);
  return TOperatWrite::Failed;
}

// --- Export --------------------------------------------------------------------

void TOperatService::ExportOperats(const std::string& FileName, const std::set<int>& Kinds) {
  if (!Opened) return;
  bool failed = false;
  {
    platform::File out;
    if (!out.Open(FileName, platform::FileAccess::Write, platform::FileShare::DenyWrite,
                  platform::FileCreation::CreateAlways)) {
      ShowError("Nie można utworzyć pliku: " + FileName);
      return;
    }
    std::uint64_t offset = 0;
    auto writeLine = [&](std::string Line) {
      Line += "\r\n";
      if (out.WriteAt(offset, Line.data(), Line.size()) != static_cast<std::int64_t>(Line.size())) {
        failed = true;
        return false;
      }
      offset += Line.size();
      return true;
    };

    auto wnd = platform::MakeForm<TProgressWnd>("", RecordCount());
    wnd->Show();
    ShowProgress(*wnd);
    LockFiles(false);
    TOperatScopeExit done([&] {
      UnlockFiles(false);
      wnd.reset();
    });
    // A damaged index cannot make the walk longer than its pages can hold.
    const std::int64_t stepLimit = std::int64_t{FileLen(Index)} * IndexPageItems + 1;
    std::int64_t steps = 0;
    std::int32_t counter = 0;
    std::array<std::uint8_t, OperatRecSize> bytes{};
    TOperatRec record;
    for (int kind = OperatMinKind; kind <= OperatMaxKind && !failed; ++kind) {
      if (Kinds.count(kind) == 0) continue;
      std::string key = MakeOperatKey(static_cast<std::uint8_t>(kind), "");
      std::int32_t recNo = 0;
      SearchKey(Index, recNo, key);
      if (DBErrorCode != DBErrNone) {
        failed = true;
        break;
      }
      if (!DBOk || !KeyOfKind(key, kind)) continue;
      const std::string name = OperatKindNames[static_cast<std::size_t>(kind - 1)];
      if (!writeLine("****") || !writeLine(platform::Utf8ToCp1250(name)) || !writeLine("**")) break;
      wnd->SetCaption(name);
      ShowProgress(*wnd);
      while (!failed) {
        if (++steps > stepLimit) {
          failed = true;
          break;
        }
        ++counter;
        if (counter % kExportProgressStep == 0) {
          wnd->Bar->SetPosition(counter);
          ShowProgress(*wnd);
        }
        DBErrorCode = DBErrNone;
        if (recNo >= 1) GetRec(Data, recNo, bytes.data());
        if (recNo < 1 || DBErrorCode != DBErrNone) {
          failed = true;
          break;
        }
        DecodeOperatRec(bytes.data(), record);
        if (!writeLine(OperatExportLine(record))) break;
        NextKey(Index, recNo, key);
        if (DBErrorCode != DBErrNone) {
          failed = true;
          break;
        }
        if (!DBOk || !KeyOfKind(key, kind)) break;
      }
    }
    // What the system still holds of the file must reach it too.
    if (!failed && (!out.Flush() || !out.Close())) failed = true;
  }
  if (failed) throw Exception(kExportFailed);
}
