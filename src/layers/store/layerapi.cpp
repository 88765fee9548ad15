/*
 * Keeps the open databases in a list sorted by name and passes layer calls on to the file object,
 * once that object is known to belong to one of them. Calls that answer with codes go through
 * Check, which remembers the last good handle of each thread; calls that raise go through Require,
 * which searches every time. CloseBase and DeleteWarstwa renew the generation before they destroy
 * anything, or Check could accept a dead address. The DBInt functions wrap these calls and turn
 * error codes into exceptions.
 */
#include "layers/store/layerapi.h"

#include <algorithm>

#include "foundation/errors.h"
#include "foundation/storage/fileopener.h"
#include "foundation/text/filenames.h"
#include "foundation/text/textutil.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerfiles.h"
#include "platform/files/codepage.h"
#include "platform/files/inifile.h"

namespace {

constexpr const char* kBazaSection = "baza";

// A layer name becomes a file name in its catalogue: a path separator would
// put the file elsewhere.
bool IsFileNameSafe(std::string_view name) {
  // The length 3 keeps the zero character in the set; without it the literal would end there. A
  // zero inside a name would cut the path short.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// The order of bases_. Case is ignored for ASCII letters only, and bytes are compared unsigned, so
// those from 128 up sort after ASCII. A text that begins the other comes first: "mapa" before
// "MAPA2".
bool LessText(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char x = UpperAscii(a[i]), y = UpperAscii(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return a.size() < b.size();
}

// Generations for the registries' handle checks, never given twice in a
// run: a registry made where a freed one was does not take its checks.
std::uint64_t NextGeneration() {
  // Relaxed order is enough, as only uniqueness matters. Counting from 1 leaves 0 to the empty
  // TCheckedHandle, which so matches no registry.
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

// The last handle Check accepted in a thread. The address alone proves nothing, since a new object
// may get it once the old one is freed; store and generation must match too.
struct TCheckedHandle {
  const TLayerStore* store = nullptr;
  std::uint64_t generation = 0;
  const TWarstwaFile* layer = nullptr;
};

}  // namespace

TLayerStore::TLayerStore(std::string iniPath) : generation_(NextGeneration()), iniPath_(std::move(iniPath)) {}

TLayerStore::~TLayerStore() = default;

// The result is eight characters, a dot, two characters and the kind letter, filled up with "-".
// For kind 0, "DROGI" gives "DROGI---.--t", "ABCDEFGHI" gives "ABCDEFGH.I-t" and "ABCDEFGHIJKL"
// gives "ABCDEFGH.IJt". Names that agree in their first ten characters share one file name.
std::string TLayerStore::MakeFileName(std::string_view name, int kind) {
  // Counted in characters, as the name is stored in code page 1250: a
  // Polish letter is one character of the twelve, and a cut never splits one.
  static constexpr std::string_view kPad = "--------.--";
  const std::size_t length = platform::Cp1250Length(name);
  std::string out;
  if (length <= 8) {
    // kPad already holds the dot, so dropping its first length characters leaves the right
    // filling: "---.--" for 5, ".--" for 8.
    out = std::string(name) + std::string(kPad.substr(length));
  } else {
    const std::string head = platform::TruncateCp1250(name, 8);
    const std::string tail = platform::TruncateCp1250(name.substr(head.size()), 2);
    out = head + "." + tail;
    if (length == 9) out += '-';
  }
  out += kind == 0 ? 't' : 'l';
  return out;
}

// --- Databases ---------------------------------------------------------------

int TLayerStore::InitBases(TBazaDat& dat) {
  platform::TIniFile ini(iniPath_);
  baseNames_ = ini.ReadSection(kBazaSection);
  // One before the first name, because ReloadBases steps forward before it reads. The names are a
  // snapshot of the section.
  basePos_ = -1;
  listing_ = true;
  return ReloadBases(dat);
}

// Steps the listing begun by InitBases. The call after the last name gives kDBEnd and drops the
// list; further calls give kDBNothing until InitBases runs again.
int TLayerStore::ReloadBases(TBazaDat& dat) {
  if (!listing_) return kDBNothing;
  ++basePos_;
  if (basePos_ < 0 || static_cast<std::size_t>(basePos_) >= baseNames_.size()) {
    listing_ = false;
    baseNames_.clear();
    return kDBEnd;
  }
  dat.Name = baseNames_[static_cast<std::size_t>(basePos_)];
  GetBaseNames(dat.Name, dat.Caption);
  return kDBOk;
}

void TLayerStore::GetBaseNames(const std::string& name, std::string& caption) {
  platform::TIniFile ini(iniPath_);
  caption = ini.ReadString(kBazaSection, name, "");
  if (caption.empty()) caption = name;
}

// Answers with the base's place in bases_, which shifts when a base before it is opened or closed.
// The handle stays good until CloseBase, since the list holds pointers to the bases.
int TLayerStore::OpenBase(std::uint16_t user, const std::string& name, TBaza*& handle) {
  platform::TIniFile ini(iniPath_);
  if (StringsIndexOf(ini.ReadSection(kBazaSection), name, -1) < 0) return kDBUnknownBase;
  // upper_bound puts the new base after those of equal name; opening a name twice gives two
  // separate TBaza objects.
  auto at = std::upper_bound(bases_.begin(), bases_.end(), name,
                             [](const std::string& n, const auto& line) {
                               return LessText(n, line.first);
                             });
  at = bases_.insert(at, {name, std::make_unique<TBaza>(user, iniPath_)});
  handle = at->second.get();
  return static_cast<int>(at - bases_.begin());
}

TBaza* TLayerStore::FindBase(const TBaza* handle) const {
  for (const auto& line : bases_)
    if (line.second.get() == handle) return line.second.get();
  return nullptr;
}

void TLayerStore::GetBaseName(TBaza* handle, std::string& name) {
  for (const auto& line : bases_) {
    if (line.second.get() == handle) {
      name = line.first;
      return;
    }
  }
  throw EInvalidHandle("");
}

int TLayerStore::CloseBase(TBaza* handle) {
  const auto it = std::find_if(bases_.begin(), bases_.end(),
                               [handle](const auto& line) { return line.second.get() == handle; });
  if (it == bases_.end()) return kDBNoBase;
  // The base leaves the list and the remembered checks are voided before it is destroyed, so the
  // store no longer finds it while its destructor runs.
  std::unique_ptr<TBaza> closing = std::move(it->second);
  bases_.erase(it);
  HandlesDie();
  closing.reset();
  return kDBOk;
}

// Changes only the user of the base, whatever the name suggests.
int TLayerStore::SetWarstwaFlags(TBaza* handle, std::uint16_t user) {
  TBaza* base = FindBase(handle);
  if (base == nullptr) return kDBNoBase;
  base->SetUser(user);
  return kDBOk;
}

// Starts the listing of a base's headers, which GetWzorceList continues one entry at a time.
// FirstHeader also gets the base's name.
int TLayerStore::GetWarstwyList(TAllWarstwaHeader& entry, TBaza* handle) {
  for (const auto& line : bases_)
    if (line.second.get() == handle) return handle->FirstHeader(entry, line.first);
  return kDBNoBase;
}

int TLayerStore::GetWzorceList(TAllWarstwaHeader& entry, TBaza* handle) {
  TBaza* base = FindBase(handle);
  if (base == nullptr) return kDBNoBase;
  return base->NextHeader(entry);
}

std::vector<std::string> TLayerStore::PassedOver(TBaza* handle) const {
  const TBaza* base = FindBase(handle);
  return base != nullptr ? base->PassedOver() : std::vector<std::string>();
}

void TLayerStore::OpenSymbols(const std::string* catalogue, std::string& fileName) {
  for (const auto& line : bases_) {
    if (line.second->HasCatalogue(catalogue)) {
      fileName = ReadKatalogSymbols(*catalogue);
      return;
    }
  }
  throw EInternalError("TBazaList.ReadKatalogHeader");
}

// The new file belongs to the base that has the catalogue; the caller gets a pointer it does not
// own. A catalogue no open base knows gives null, not an exception.
TNewTextLinWarstwaFile* TLayerStore::CreateWarstwa(const std::string* catalogue,
                                                   const std::string& name,
                                                   const TMainWarstwaHeader& h) {
  for (const auto& line : bases_) {
    TBaza& base = *line.second;
    if (!base.HasCatalogue(catalogue)) continue;
    // The right and the name are both tested before CreateNew, so these refusals create no file.
    if (base.Base().IsReadOnly()) throw EAccessViolation("Baza tylko do odczytu");
    const int kind = h.Kind == 0 ? 0 : 1;
    const std::string fileName = MakeFileName(name, kind);
    if (!IsFileNameSafe(name))
      throw EDBWarstwaCreate(FormatMessage("Nie można utworzyć pliku %s", fileName.c_str()));
    std::unique_ptr<TNewTextLinWarstwaFile> file;
    if (kind == 0)
      file = TNewTextWarstwaFile::CreateNew(&base.Base(), *catalogue, h, fileName);
    else
      file = TNewLinWarstwaFile::CreateNew(&base.Base(), *catalogue, h, fileName);
    TNewTextLinWarstwaFile* raw = file.get();
    base.AddFile(std::move(file), catalogue);
    return raw;
  }
  return nullptr;
}

void TLayerStore::ReleaseNumberLists() {
  for (const auto& line : bases_) line.second->ReleaseNumberList();
}

// --- Layer files -------------------------------------------------------------

TBaza* TLayerStore::Owner(const TWarstwaFile* layer) const {
  if (layer == nullptr) return nullptr;
  for (const auto& line : bases_)
    if (line.second->Owns(layer)) return line.second.get();
  return nullptr;
}

// A fresh number makes every thread's remembered handle fail the comparison in Check. Layers that
// still live are simply searched for once more.
void TLayerStore::HandlesDie() { generation_.store(NextGeneration(), std::memory_order_release); }

// The shortcut spares the search through the bases when a thread reads record after record from
// one layer. There is one entry per thread, so alternating between two layers searches each time.
// Refused handles are not remembered.
int TLayerStore::Check(const TWarstwaFile* layer) const {
  if (bases_.empty()) return kDBNoBase;
  thread_local TCheckedHandle last;
  // Read before the search: if HandlesDie runs meanwhile, the entry stored below carries the old
  // number and is not believed later.
  const std::uint64_t generation = generation_.load(std::memory_order_acquire);
  if (layer != nullptr && last.layer == layer && last.store == this && last.generation == generation)
    return kDBOk;
  if (Owner(layer) == nullptr) return kDBBadHandle;
  last = TCheckedHandle{this, generation, layer};
  return kDBOk;
}

// The raising counterpart of Check, which also finds the owning base. Callers that ignore the
// result want only the exceptions, raised before the layer is touched.
TBaza& TLayerStore::Require(const TWarstwaFile* layer) const {
  if (bases_.empty()) throw ENotLoggedIn();
  TBaza* base = Owner(layer);
  if (base == nullptr) throw EInvalidHandle("Błędny uchwyt");
  return *base;
}

int TLayerStore::OpenWarstwa(TWarstwaFile* layer, bool readOnly) {
  std::uint8_t mode = readOnly ? kOpenRead : kOpenWrite;
  return OpenWarstwa2(layer, mode);
}

int TLayerStore::OpenWarstwa2(TWarstwaFile* layer, std::uint8_t& mode) {
  // The test comes before the first use of layer, because the pointer may be stale. The reading
  // calls below keep the same order.
  if (const int c = Check(layer); c != kDBOk) return c;
  return layer->Open(mode);
}

int TLayerStore::CloseWarstwa(TWarstwaFile* layer) {
  if (const int c = Check(layer); c != kDBOk) return c;
  return layer->Close();
}

int TLayerStore::SeekFirst(TWarstwaFile* layer, TLayerRect rect, ObjectSaveRecord& rec) {
  if (const int c = Check(layer); c != kDBOk) return c;
  return layer->SeekFirst(rect, rec);
}

int TLayerStore::ReadNext(TWarstwaFile* layer, ObjectSaveRecord& rec) {
  if (const int c = Check(layer); c != kDBOk) return c;
  return layer->ReadNext(rec);
}

int TLayerStore::ReadCurrent(TWarstwaFile* layer, ObjectSaveRecord& rec) {
  if (const int c = Check(layer); c != kDBOk) return c;
  return layer->ReadCurrent(rec);
}

int TLayerStore::ReadRecord(TWarstwaFile* layer, ObjectSaveRecord& rec) {
  if (const int c = Check(layer); c != kDBOk) return c;
  return layer->ReadRecord(rec);
}

int TLayerStore::SeekRecord(TWarstwaFile* layer, TWarQuery* query, ObjectSaveRecord& rec) {
  if (const int c = Check(layer); c != kDBOk) return c;
  return layer->SeekRecord(query, rec);
}

int TLayerStore::ReadRecordAtSeek(TWarstwaFile* layer, ObjectSaveRecord& rec) {
  if (const int c = Check(layer); c != kDBOk) return c;
  return layer->ReadRecordAtSeek(rec);
}

int TLayerStore::ReadRecordAt(TWarstwaFile* layer, std::int64_t n, ObjectSaveRecord& rec) {
  if (const int c = Check(layer); c != kDBOk) return c;
  return layer->ReadRecordAt(n, rec);
}

void TLayerStore::ReadPodwarstwaHeader(TWarstwaFile* layer, int i, TWarstwaHeader& h) {
  // From here a bad handle raises, since these functions have no result code to give back.
  Require(layer);
  layer->ReadPodwarstwaHeader(h, i);
}

void TLayerStore::WritePodwarstwaHeader(TWarstwaFile* layer, int i,
                                        const TWarstwaHeader& h) {
  Require(layer);
  layer->WritePodwarstwaHeader(h, i);
}

void TLayerStore::ReadWarstwaHeader(TWarstwaFile* layer, TMainWarstwaHeader& h) {
  Require(layer);
  layer->ReadWarstwaHeader(h);
}

void TLayerStore::WriteWarstwaHeader(TWarstwaFile* layer, const TMainWarstwaHeader& h) {
  Require(layer);
  layer->WriteWarstwaHeader(h);
}

void TLayerStore::WriteRecord(TWarstwaFile* layer, std::int64_t n,
                              const ObjectSaveRecord& rec) {
  Require(layer);
  layer->WriteRecord(n, rec);
}

std::int64_t TLayerStore::AddRecord(TWarstwaFile* layer, const ObjectSaveRecord& rec) {
  Require(layer);
  return layer->AddRecord(rec);
}

void TLayerStore::BeginBulkAdd(TWarstwaFile* layer) {
  Require(layer);
  layer->BeginBulkAdd();
}

void TLayerStore::EndBulkAdd(TWarstwaFile* layer) {
  Require(layer);
  layer->EndBulkAdd();
}

// If BeginBulkAdd raises, the scope was never constructed and its destructor does not run, so no
// EndBulkAdd follows a failed start.
TBulkAddScope::TBulkAddScope(TLayerStore& store, TWarstwaFile* layer) : store_(store), layer_(layer) {
  store_.BeginBulkAdd(layer_);
}

TBulkAddScope::~TBulkAddScope() { Abandon(); }

void TBulkAddScope::End() {
  if (!open_) return;
  // Cleared before the call, so that an EndBulkAdd that raises is not repeated by the destructor.
  open_ = false;
  store_.EndBulkAdd(layer_);
}

// An exception escaping a destructor would end the program, so it stops here. Code that must learn
// of a failed EndBulkAdd calls End itself.
void TBulkAddScope::Abandon() noexcept {
  try {
    End();
  } catch (...) {
    // The failure is in Dropped; the error that left the scope is reported.
  }
}

void TLayerStore::MoveToArch(TWarstwaFile* layer, std::int64_t n, std::uint32_t ident) {
  Require(layer);
  layer->MoveToArch(n, ident);
}

void TLayerStore::FixHeader(TWarstwaFile* layer) {
  Require(layer);
  layer->FixHeader();
}

void TLayerStore::GetUserIDs(TWarstwaFile* layer, std::int64_t n, TUserIDs& ids) {
  Require(layer);
  layer->GetUserIDs(n, ids);
}

void TLayerStore::Statystyka(TWarstwaFile* layer, TDBStatystykaList& list) {
  Require(layer);
  layer->Statystyka(list);
}

void TLayerStore::DeleteWarstwa(TWarstwaFile* layer) {
  TBaza& base = Require(layer);
  if (base.Base().IsReadOnly()) throw EAccessViolation("Warstwa tylko do odczytu");
  if (layer->IsOpen()) throw EInternalError("Warstwa otwarta");
  const std::string path = layer->Path();
  // A file that stays on disk must keep its object: the layer is not gone.
  if (!FileOpener().DeleteFile(path))
    throw EDBWarstwaError(FormatMessage("Nie można usunąć pliku %s", path.c_str()));
  // A later layer may get the address of the removed object, so remembered checks are voided
  // first.
  HandlesDie();
  base.RemoveFile(layer);
}

void TLayerStore::RenameWarstwa(TWarstwaFile* layer, const std::string& name) {
  TBaza& base = Require(layer);
  if (base.Base().IsReadOnly()) throw EAccessViolation("Warstwa tylko do odczytu");
  if (layer->IsOpen()) throw EInternalError("Warstwa otwarta");
  const std::string old = layer->FileName();
  if (!IsFileNameSafe(name)) throw EDBWarstwaError("Zmiana nazwy nie powiodła się");
  // The kind letter is the last character of both names.
  std::string fresh = MakeFileName(name, 0);
  // MakeFileName was given kind 0 and ended in "t"; the old letter is put back. For old
  // "DROGI---.--l" and name "RZEKI", "RZEKI---.--t" becomes "RZEKI---.--l".
  if (!old.empty()) fresh.back() = old.back();
  // Must precede the existence test, which would find the layer's own file and refuse a name that
  // changes nothing.
  if (fresh == old) return;
  const std::string* directory = base.DirectoryOf(layer);
  const std::string dir = directory != nullptr ? *directory : std::string();
  // The system's rename replaces an existing file: another layer of that
  // name would be lost, so the rename is refused.
  if (FileOpener().FileExists(dir + fresh) || !FileOpener().RenameFile(dir + old, dir + fresh))
    throw EDBWarstwaError("Zmiana nazwy nie powiodła się");
  layer->SetFileName(fresh);
}

std::int32_t TLayerStore::GetWarstwaNumber(TWarstwaFile* layer) {
  TBaza& base = Require(layer);
  // The key is made from the kind and the file name, not from a stored full name, so a name cut by
  // MakeFileName counts in its cut form.
  const std::string key = LayerNumberKey(layer->Kind(), OldLayerFileToName(layer->FileName()));
  return base.GetLayerNumber(base.DirectoryOf(layer), key);
}

ILayerBase* TLayerStore::LayerBase(const TWarstwaFile* layer) const {
  TBaza* base = Owner(layer);
  return base != nullptr ? &base->Base() : nullptr;
}

// --- Whole-file maintenance --------------------------------------------------

void TLayerStore::UpdateIndex(TWarstwaFile* layer, ICancelCheck* cancel) {
  // Tested ahead of Require so that the exception carries an empty message; Require would raise it
  // with "Nie wlogowany".
  if (bases_.empty()) throw ENotLoggedIn("");
  Require(layer);
  layer->UpdateIndex(cancel);
}

void TLayerStore::DeleteOldArch(TWarstwaFile* layer, std::uint32_t date,
                                ICancelCheck* cancel) {
  Require(layer);
  layer->DeleteOldArch(date, cancel);
}

void TLayerStore::AddPodwarstwaHeaderSpace(TWarstwaFile* layer, int count) {
  Require(layer);
  layer->AddPodwarstwaHeaderSpace(count);
}

void TLayerStore::MovePodwarstwa(TWarstwaFile* layer, int source, int target) {
  Require(layer);
  // A negative target means there is none: source 2 with target 5 is moved, source 2 with target
  // -1 is cleaned.
  if (target >= 0) layer->MovePodwarstwa(source, target);
  else layer->CleanPodwarstwa(source);
}

void TLayerStore::DeleteLastPodwarstwa(TWarstwaFile* layer) {
  Require(layer);
  layer->DeleteLastPodwarstwa();
}

void TLayerStore::CleanWarstwa(TWarstwaFile* layer, const std::string& backupDirectory) {
  Require(layer);
  layer->CleanWarstwa(backupDirectory);
}

void TLayerStore::TransformWarstwa(TWarstwaFile* layer, const TAffineMatrix& m,
                                   const std::string& target, ICancelCheck* cancel) {
  Require(layer);
  if (target.empty()) throw EInternalError("DBDll.TransformWarstwa");
  layer->TransformWarstwa(m, target, cancel);
}

// --- Checked calls -----------------------------------------------------------

namespace DBInt {

namespace {
// Callers still have to test for the negative codes that pass: a listing ends with kDBEnd (-2) as
// a return value, while kDBBadHandle (-6) raises EInvalidHandle.
int Checked(int code) {
  CheckDBResult(code);
  return code;
}
}  // namespace

int InitBases(TLayerStore& s, TBazaDat& dat) { return Checked(s.InitBases(dat)); }
// A checked listing must stop at kDBEnd: one call more gets kDBNothing (-1), which raises
// EDBError.
int ReloadBases(TLayerStore& s, TBazaDat& dat) { return Checked(s.ReloadBases(dat)); }
// The place in the list is dropped. The result is never null, as an unknown name raises
// EBadBaseId.
TBaza* OpenBase(TLayerStore& s, std::uint16_t user, const std::string& name) {
  TBaza* handle = nullptr;
  Checked(s.OpenBase(user, name, handle));
  return handle;
}
std::string GetBaseName(TLayerStore& s, TBaza* handle) {
  std::string name;
  s.GetBaseName(handle, name);
  // An unknown handle has already raised in the store; this catches an open base with an empty
  // name and raises ENotLoggedIn.
  if (name.empty()) CheckDBResult(kDBNoBase);
  return name;
}
int CloseBase(TLayerStore& s, TBaza* handle) { return Checked(s.CloseBase(handle)); }
int GetWarstwyList(TLayerStore& s, TAllWarstwaHeader& entry, TBaza* handle) {
  return Checked(s.GetWarstwyList(entry, handle));
}
int GetWzorceList(TLayerStore& s, TAllWarstwaHeader& entry, TBaza* handle) {
  return Checked(s.GetWzorceList(entry, handle));
}
int OpenWarstwa(TLayerStore& s, TWarstwaFile* layer, bool readOnly) {
  return Checked(s.OpenWarstwa(layer, readOnly));
}
int OpenWarstwa2(TLayerStore& s, TWarstwaFile* layer, std::uint8_t& mode) {
  return Checked(s.OpenWarstwa2(layer, mode));
}
int CloseWarstwa(TLayerStore& s, TWarstwaFile* layer) {
  return Checked(s.CloseWarstwa(layer));
}
int SeekFirst(TLayerStore& s, TWarstwaFile* layer, TLayerRect rect, ObjectSaveRecord& rec) {
  return Checked(s.SeekFirst(layer, rect, rec));
}
int ReadNext(TLayerStore& s, TWarstwaFile* layer, ObjectSaveRecord& rec) {
  return Checked(s.ReadNext(layer, rec));
}
int ReadCurrent(TLayerStore& s, TWarstwaFile* layer, ObjectSaveRecord& rec) {
  return Checked(s.ReadCurrent(layer, rec));
}
int ReadRecord(TLayerStore& s, TWarstwaFile* layer, ObjectSaveRecord& rec) {
  return Checked(s.ReadRecord(layer, rec));
}
int SeekRecord(TLayerStore& s, TWarstwaFile* layer, TWarQuery* query,
               ObjectSaveRecord& rec) {
  return Checked(s.SeekRecord(layer, query, rec));
}
int ReadRecordAtSeek(TLayerStore& s, TWarstwaFile* layer, ObjectSaveRecord& rec) {
  return Checked(s.ReadRecordAtSeek(layer, rec));
}
int ReadRecordAt(TLayerStore& s, TWarstwaFile* layer, std::int64_t n,
                 ObjectSaveRecord& rec) {
  return Checked(s.ReadRecordAt(layer, n, rec));
}

// The store's functions wrapped from here on raise by themselves and return nothing, so there is
// no code to check.
void UpdateIndex(TLayerStore& s, TWarstwaFile* layer, ICancelCheck* cancel) {
  s.UpdateIndex(layer, cancel);
}
void DeleteOldArch(TLayerStore& s, TWarstwaFile* layer, std::uint32_t date,
                   ICancelCheck* cancel) {
  s.DeleteOldArch(layer, date, cancel);
}
void AddPodwarstwaHeaderSpace(TLayerStore& s, TWarstwaFile* layer, int count) {
  s.AddPodwarstwaHeaderSpace(layer, count);
}
void MovePodwarstwa(TLayerStore& s, TWarstwaFile* layer, int source, int target) {
  s.MovePodwarstwa(layer, source, target);
}
void DeleteLastPodwarstwa(TLayerStore& s, TWarstwaFile* layer) {
  s.DeleteLastPodwarstwa(layer);
}
void CleanWarstwa(TLayerStore& s, TWarstwaFile* layer, const std::string& backupDirectory) {
  s.CleanWarstwa(layer, backupDirectory);
}
void TransformWarstwa(TLayerStore& s, TWarstwaFile* layer, const TAffineMatrix& m,
                      const std::string& target, ICancelCheck* cancel) {
  s.TransformWarstwa(layer, m, target, cancel);
}

}  // namespace DBInt
