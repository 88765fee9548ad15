/*
 * Walks the catalogues of one database section and turns each layer file found into an entry and a
 * layer-file object. TBaza::FirstHeader reads the section and makes the iterator; NextHeader then
 * asks it for one entry at a time, through masks and catalogues in number order. The iterator
 * keeps its place between calls and hands directories, objects and messages to the TBaza, which
 * owns them. A file whose header cannot be read is skipped, with a message if it looks like a
 * layer file, and the walk goes on.
 */
#include "layers/store/layerenum.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "foundation/storage/bytes.h"
#include "foundation/errors.h"
#include "foundation/storage/fileopener.h"
#include "foundation/text/filenames.h"
#include "foundation/text/textutil.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerfiles.h"
#include "layers/store/layerformat.h"
#include "layers/store/oldformat.h"
#include "layers/store/oldlayer.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/inifile.h"

namespace {

// Key(2, "Wzr", 3) gives "Kat2Wzr3"; an m of 0 adds no number, so Key(2) is "Kat2".
std::string Key(int n, const char* suffix = "", int m = 0) {
  std::string key = "Kat" + std::to_string(n) + suffix;
  if (m > 0) key += std::to_string(m);
  return key;
}

// The lines of a section as key and value, in file order.
std::vector<std::pair<std::string, std::string>> SectionLines(const platform::TIniFile& ini,
                                                              const std::string& section) {
  std::vector<std::pair<std::string, std::string>> lines;
  for (const std::string& line : ini.ReadSectionValues(section)) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    lines.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return lines;
}

// The shape of a layer file's name: eight characters, a dot and three (the
// last the kind letter). A catalogue's masks may select other files too
// ("*.*" takes notes.txt); only files of this shape, or that begin with the
// current format's magic, are reported when they cannot be read.
bool LayerFileShape(const std::string& name) {
  int chars = 0;
  int dotAt = -1;
  for (const char c : name) {
    // Continuation bytes are not counted, so a Polish letter in a name is one character. The test
    // needs the first dot after exactly eight characters and twelve characters in all.
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;  // inside a UTF-8 letter
    if (c == '.' && dotAt < 0) dotAt = chars;
    ++chars;
  }
  return chars == 12 && dotAt == 8;
}

constexpr char kLayerPassedOver[] = " - warstwa pominięta";

}  // namespace

std::string ShownPath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// --- The walk over the catalogues ------------------------------------------

THeaderIteratorNew::THeaderIteratorNew(TBaza& baza,
                                       std::vector<std::pair<std::string, std::string>> lines,
                                       std::string iniPath)
    : baza_(baza), lines_(std::move(lines)), iniPath_(std::move(iniPath)) {
  // The catalogue must be read before the search starts, because StartSearch puts directory_ in
  // front of the mask.
  ReadCatalogue(1);
  const std::string* first = Value(Key(1, "Wzr", 1));
  StartSearch(first != nullptr && !first->empty() ? *first : "*.*");
}

THeaderIteratorNew::~THeaderIteratorNew() = default;

// Letter case is ignored and the first matching line wins. The pointer refers into lines_, which
// does not change after construction.
const std::string* THeaderIteratorNew::Value(std::string_view key) const {
  for (const auto& [k, v] : lines_)
    if (SameTextAscii(k, key)) return &v;
  return nullptr;
}

void THeaderIteratorNew::ReadCatalogue(int n) {
  const std::string key = Key(n);
  const std::string* dir = Value(key);
  // Next calls this for a later catalogue only when its key exists, so there the error means a key
  // with an empty value.
  if (dir == nullptr || dir->empty())
    throw EDBError("Błędna pozycja w pliku '" + iniPath_ + "': " + key);
  std::string directory = *dir;
  // File names, masks and "baza.cnf" are appended directly to the directory, so it must end in a
  // separator.
  if (directory.back() != '/' && directory.back() != '\\') directory += '/';
  catalogue_ = n;
  // From here the directory is the database's shared text. Entries carry this pointer, and
  // HasCatalogue compares it by address.
  directory_ = baza_.AddCatalogue(std::move(directory));
  const std::string* name = Value(Key(n, "Nazwa"));
  catalogueName_ = name != nullptr && !name->empty() ? *name : key;
  const std::string* id = Value(Key(n, "IdBazy"));
  baseId_ = id != nullptr ? *id : std::string();
  const std::string* conf = Value(Key(n, "ObjInterfKonf"));
  objInterfKonf_ = conf != nullptr ? *conf : std::string();
  numbers_ = TNrWarstwaList::Read(*directory_ + "baza.cnf");
  noFileYet_ = true;
  // The catalogue stays in the tree, empty; the user is told why.
  if (!platform::DirectoryExists(*directory_))
    baza_.NotePassedOver("Brak katalogu " + ShownPath(*directory_) + " (" + key + " \"" + catalogueName_ +
                         "\"): jego warstwy nie zostały wczytane");
  mask_ = 1;
}

void THeaderIteratorNew::StartSearch(const std::string& mask) {
  // Releases the finished search before the next one is constructed; a plain assignment would keep
  // both alive for a moment.
  search_.reset();
  search_ = std::make_unique<TFindFileIterator>(*directory_ + mask);
}

// Each call resumes where the last one stopped: first the files of the running mask, then the next
// mask, then the next catalogue. It returns as soon as there is one entry.
int THeaderIteratorNew::Next(TAllWarstwaHeader& entry) {
  if (ended_) return kDBEnd;
  for (;;) {
    std::string name;
    while (search_ && search_->Next(name)) {
      if (name.empty()) continue;
      const char last = UpperAscii(name.back());
      // A cheap filter by the last letter before any file is opened. A name such as notes.txt
      // passes it too and is sorted out by ReadHeader.
      if (last != 'L' && last != 'T') continue;
      if (ReadHeader(name, entry) == 0) {
        noFileYet_ = false;
        return kDBOk;
      }
    }
    search_.reset();
    ++mask_;
    // Masks must be numbered without gaps: with Wzr1 and Wzr3 only, the missing Wzr2 ends the
    // catalogue.
    const std::string* mask = Value(Key(catalogue_, "Wzr", mask_));
    if (mask != nullptr && !mask->empty()) {
      StartSearch(*mask);
      continue;
    }
    // Both the flag and the entry are taken before ReadCatalogue below, which resets noFileYet_
    // and replaces the directory and catalogue names.
    const bool emptyEntry = noFileYet_;
    if (emptyEntry) {
      entry = TAllWarstwaHeader();
      entry.Directory = directory_;
      entry.CatalogueName = catalogueName_;
      entry.BaseId = baseId_;
      entry.ObjInterfKonf = objInterfKonf_;
    }
    if (Value(Key(catalogue_ + 1)) == nullptr) {
      // When the last catalogue is empty its entry is still returned now, and ended_ makes the
      // following call answer kDBEnd.
      ended_ = true;
      return emptyEntry ? kDBOk : kDBEnd;
    }
    ReadCatalogue(catalogue_ + 1);
    const std::string* first = Value(Key(catalogue_, "Wzr", 1));
    StartSearch(first != nullptr && !first->empty() ? *first : "*.*");
    // The search of the next catalogue is already running; the following call continues with it.
    if (emptyEntry) return kDBOk;
  }
}

int THeaderIteratorNew::ReadOldHeader(platform::File& file, const std::string& fileName,
                                      TAllWarstwaHeader& entry) {
  oldfmt::Header h;
  if (oldfmt::ReadHeader(file, 0, fileName, h) != 0) return kDBNothing;
  // A highest sublayer beyond the ten slots is no layer file of that format.
  if (oldfmt::StoredHighest(h) >= oldfmt::kSlots) return kDBNothing;
  const int kind = h[oldfmt::kHKind] == oldfmt::kOldKindLine ? layerfmt::kKindLine : layerfmt::kKindText;
  entry.Name = platform::TruncateCp1250(OldLayerFileToName(fileName), 10);
  // The old text is in Mazovia coding and reaches UTF-8 by way of code page 1250.
  entry.Description = platform::Cp1250ToUtf8(
      oldfmt::MazoviaToCp1250(oldfmt::StoredString(&h[oldfmt::kHDescription], 80)));
  entry.Kind = static_cast<std::uint8_t>(kind);
  entry.Highest = static_cast<std::uint8_t>(oldfmt::StoredHighest(h));
  entry.Slots = oldfmt::kSlots;
  entry.LayerNumber = static_cast<std::uint16_t>(numbers_.Number(LayerNumberKey(kind, entry.Name)));
  entry.OldValue = GetU32(&h[oldfmt::kHValue]);
  std::unique_ptr<TWarstwaFile> object;
  if (kind == layerfmt::kKindLine)
    object = std::make_unique<TLinWarstwaFile>(*directory_, fileName, entry.OldValue);
  else
    object = std::make_unique<TTxtWarstwaFile>(*directory_, fileName, entry.OldValue);
  // The object is handed over last, so a refused file leaves nothing in the database.
  entry.File = baza_.AddFile(std::move(object), directory_);
  return kDBOk;
}

int THeaderIteratorNew::ReadHeader(const std::string& fileName, TAllWarstwaHeader& entry) {
  using namespace layerfmt;
  const std::string path = *directory_ + fileName;
  int kind = 0;
  {
    // This handle serves only to tell the format and the kind; the enclosing block closes it
    // before the layer object opens the same file.
    platform::File file = FileOpener().FileOpen(path, fmOpenRead | fmShareDenyNone);
    if (!file.IsOpen())
      return PassOver(fileName, false, FormatMessage("Nie można otworzyć pliku %s", ShownPath(path).c_str()));
    std::uint8_t head[6];
    // A file shorter than six bytes also goes to the reader of the previous format.
    if (file.ReadAt(0, head, sizeof head) != static_cast<std::int64_t>(sizeof head) ||
        std::memcmp(head, kMagic, 4) != 0) {
      // Filled apart from entry, so a refused file leaves the caller's entry as it was.
      TAllWarstwaHeader old;
      old.Directory = directory_;
      old.CatalogueName = catalogueName_;
      old.BaseId = baseId_;
      old.ObjInterfKonf = objInterfKonf_;
      if (ReadOldHeader(file, fileName, old) != 0)
        return PassOver(fileName, false, ShownPath(path) + ": Błąd podczas odczytu nagłówka");
      entry = std::move(old);
      return kDBOk;
    }
    Descriptor d = DefaultDescriptor();
    if (ReadSizedBlock(file, kDescriptorOffset, d.data(), d.size()) < 0)
      return PassOver(fileName, true, ShownPath(path) + ": " + kBadFileStructure);
    // Only the two low bits are the kind: a kind word of 5 gives 1, a line layer.
    kind = static_cast<int>(GetU32(&d[kDescKind]) & 3);
  }
  // The object reads the descriptor again under the shared lock, so that a
  // writer of another workstation is waited for.
  std::unique_ptr<TNewTextLinWarstwaFile> object;
  if (kind == kKindLine)
    object = std::make_unique<TNewLinWarstwaFile>(&baza_.Base(), *directory_, fileName);
  else
    object = std::make_unique<TNewTextWarstwaFile>(&baza_.Base(), *directory_, fileName);
  TMainWarstwaHeader h;
  // A failure here becomes a message and a skipped file, so one damaged or locked file does not
  // end the walk. The object is still owned locally and is freed on return.
  try {
    std::uint8_t mode = kOpenRead;
    if (object->Open(mode) != kDBOk)
      return PassOver(fileName, true, FormatMessage("Nie można otworzyć pliku %s", ShownPath(path).c_str()));
    object->ReadWarstwaHeader(h);
    // Closed again at once: the database collects objects of many files, and the walk leaves none
    // of them open.
    object->Close();
  } catch (const EDBError& e) {
    return PassOver(fileName, true, ShownPath(path) + ": " + e.Message());
  } catch (const EInOutError& e) {
    return PassOver(fileName, true, ShownPath(path) + ": " + e.Message());
  }
  // Starting from a fresh entry clears whatever the caller's entry held from an earlier file, such
  // as OldValue.
  TAllWarstwaHeader e;
  e.Directory = directory_;
  e.Name = platform::TruncateCp1250(OldLayerFileToName(fileName), 10);
  e.Description = h.Description;
  e.Kind = static_cast<std::uint8_t>(kind);
  e.Highest = h.Highest;
  e.Slots = h.Slots;
  e.CatalogueName = catalogueName_;
  e.BaseId = baseId_;
  e.ObjInterfKonf = objInterfKonf_;
  e.LayerNumber = static_cast<std::uint16_t>(numbers_.Number(LayerNumberKey(kind, e.Name)));
  e.File = baza_.AddFile(std::move(object), directory_);
  entry = std::move(e);
  return kDBOk;
}

int THeaderIteratorNew::PassOver(const std::string& fileName, bool hasMagic, const std::string& reason) {
  if (hasMagic || LayerFileShape(fileName)) baza_.NotePassedOver(reason + kLayerPassedOver);
  return kDBNothing;
}

// --- The database ------------------------------------------------------------

namespace {

// std::less gives a total order even for addresses of unrelated objects, which the plain operator
// does not promise. AddFile and DirectoryOf must search with this same order.
bool ByFile(const std::pair<const TWarstwaFile*, const std::string*>& E, const TWarstwaFile* F) {
  return std::less<const TWarstwaFile*>{}(E.first, F);
}

}  // namespace

TBaza::TBaza(std::uint16_t user, std::string iniPath) : base_(user), iniPath_(std::move(iniPath)) {}

TBaza::~TBaza() {
  // The iterator holds a reference to this database, so it goes before the files are closed.
  iterator_.reset();
  for (auto& owned : allFiles_) {
    if (owned.file->IsOpen()) {
      // The try is inside the loop so that one failing file does not keep the rest from being
      // closed; an exception leaving a destructor would end the program.
      try {
        owned.file->Close();
      } catch (const Exception&) {
        // Freeing cannot report; a failed write-back was already lost here.
      }
    }
  }
}

int TBaza::FirstHeader(TAllWarstwaHeader& entry, const std::string& section) {
  platform::TIniFile ini(iniPath_);
  // Checked before anything is cleared, so an unknown section leaves a running walk and its lists
  // untouched.
  if (ini.ReadString(section, "Kat1", "").empty()) return kDBNoCatalogue;
  iterator_.reset();
  // Only the lists of the last walk are emptied. allFiles_ and allCatalogues_ stay, which keeps
  // the pointers in earlier entries valid.
  catalogues_.clear();
  files_.clear();
  passedOver_.clear();
  iterator_ = std::make_unique<THeaderIteratorNew>(*this, SectionLines(ini, section), iniPath_);
  return NextHeader(entry);
}

int TBaza::NextHeader(TAllWarstwaHeader& entry) {
  if (!iterator_) return kDBNothing;
  const int result = iterator_->Next(entry);
  // After the end has been reported once, further calls answer kDBNothing.
  if (result != kDBOk) iterator_.reset();
  return result;
}

bool TBaza::HasCatalogue(const std::string* directory) const {
  return std::find(catalogues_.begin(), catalogues_.end(), directory) != catalogues_.end();
}

std::int32_t TBaza::GetLayerNumber(const std::string* directory, std::string_view key) {
  if (directory == nullptr) return 0;
  if (numbersOf_ != directory) {
    // The list is read before numbersOf_ is set; if reading raises, the previous list and its
    // owner still match.
    numbers_ = TNrWarstwaList::Read(*directory + "baza.cnf");
    numbersOf_ = directory;
  }
  return numbers_.Number(key);
}

// Forgetting the directory makes the next GetLayerNumber read "baza.cnf" again, even for the same
// catalogue.
void TBaza::ReleaseNumberList() {
  numbers_ = TNrWarstwaList();
  numbersOf_ = nullptr;
}

TWarstwaFile* TBaza::AddFile(std::unique_ptr<TWarstwaFile> file,
                                       const std::string* directory) {
  TWarstwaFile* raw = file.get();
  // Inserting at the lower bound keeps directoryOf_ sorted by address, which the binary search in
  // DirectoryOf relies on.
  directoryOf_.insert(std::lower_bound(directoryOf_.begin(), directoryOf_.end(), raw, ByFile), {raw, directory});
  allFiles_.push_back(Owned{std::move(file), directory});
  files_.push_back(raw);
  return raw;
}

// Works only while every object was added with a directory that is not null.
bool TBaza::Owns(const TWarstwaFile* file) const {
  return DirectoryOf(file) != nullptr;
}

const std::string* TBaza::DirectoryOf(const TWarstwaFile* file) const {
  const auto it = std::lower_bound(directoryOf_.begin(), directoryOf_.end(), file, ByFile);
  // The lower bound may be a neighbouring object, hence the equality check. The file is compared
  // by address and never dereferenced, so null simply finds nothing.
  return it != directoryOf_.end() && it->first == file ? it->second : nullptr;
}

void TBaza::RemoveFile(TWarstwaFile* file) {
  files_.erase(std::remove(files_.begin(), files_.end(), file), files_.end());
  const auto it = std::find_if(allFiles_.begin(), allFiles_.end(),
                               [file](const Owned& f) { return f.file.get() == file; });
  if (it == allFiles_.end()) return;
  // Ownership moves to a local first, and every list forgets the object before Close runs. If
  // Close raises, the object is still freed and no list points to it.
  std::unique_ptr<TWarstwaFile> owned = std::move(it->file);
  allFiles_.erase(it);
  // The address must go from this table too, since a later object could be allocated at the same
  // place.
  std::erase_if(directoryOf_, [file](const auto& e) { return e.first == file; });
  if (owned->IsOpen()) owned->Close();
}

const std::string* TBaza::AddCatalogue(std::string directory) {
  // Each text has its own allocation, so growth of the vector moves only the owning pointers and
  // the text's address stays the same.
  allCatalogues_.push_back(std::make_unique<std::string>(std::move(directory)));
  catalogues_.push_back(allCatalogues_.back().get());
  return allCatalogues_.back().get();
}
