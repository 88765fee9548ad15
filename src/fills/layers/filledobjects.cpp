/*
 * Builds the tree of hatched-area sets from an ini section and looks after loading, saving and
 * removing them. LoadFillFiles reads just the file headers; polygons come later, when Draw finds
 * visible sets not loaded and calls NeedLoad, and LoadVisibleInWindow then loads those the window
 * overlaps. Sets leave through CloseAreaWindows, which shuts their windows and has SetGoes drop
 * the raw pointers before a set is freed. Methods that the redraw thread reaches take
 * childrenLock_ shared, while the others walk the children on the GUI thread.
 */
#include "fills/layers/filledobjects.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "drawing/realcanvas.h"
#include "fills/layers/filledarea.h"
#include "fills/windows/editfilledarea.h"
#include "foundation/storage/fileopener.h"
#include "foundation/text/textutil.h"
#include "platform/files/codepage.h"
#include "platform/files/inifile.h"
#include "platform/files/paths.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/forms/forms.h"

namespace {

// The key prefix of the fill directories in a set's section.
constexpr std::string_view kFillKey = "Szrafury";

// The first eight characters are the prefix in any case (a shorter key is
// never one).
bool IsFillKey(std::string_view Key) {
  return Key.size() >= kFillKey.size() && SameTextAscii(Key.substr(0, kFillKey.size()), kFillKey);
}

// The bytes at the beginning of a fill file whose header is read by the
// scan: the header with its largest length read.
constexpr std::size_t kScanHeaderLength = 160;

// The header of the fill file Name when it begins with the magic; false
// when it does not or cannot be read.
bool ScanFillFile(const std::string& Name, TFillHeader& Header) {
  try {
    platform::File f = FileOpener().FileOpen(Name, fmOpenRead | fmShareDenyWrite);
    if (!f.IsOpen()) return false;
    std::string bytes(kScanHeaderLength, '\0');
    const std::int64_t got = f.ReadAt(0, bytes.data(), bytes.size());
    // A file shorter than the 160 bytes is judged on what it has: 100 bytes read give a span of
    // 100, not one padded with zeros. Fewer than 8 are refused before the magic is looked at.
    if (got < 8) return false;
    bytes.resize(static_cast<std::size_t>(got));
    const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!HasFillMagic(span)) return false;
    Header = ReadFillHeader(span);
    return true;
  } catch (const std::exception&) {
    // A header that is refused or cannot be read just leaves its file out, so one bad file does
    // not end the scan of a directory.
    return false;
  }
}

// The sets of a group (its children that are sets).
std::vector<TFilledArea*> SetsOf(const TGrupaWarstw& Group) {
  // A snapshot of plain pointers, so a caller may take a set out of the group while walking the
  // result. The group still owns the sets, and a pointer is dead once its set is removed.
  std::vector<TFilledArea*> sets;
  for (int i = 0; i < Group.GetCount(); ++i)
    if (auto* set = dynamic_cast<TFilledArea*>(Group.GetItem(i))) sets.push_back(set);
  return sets;
}

// Whether any child of Group is visible (GUI thread); a group without
// children answers its own flag, so that the layer panel shows an empty
// group as it was last shown or hidden (visible from the start).
bool AnyChildVisible(const TGrupaWarstw& Group) {
  if (Group.GetCount() == 0) return Group.HasFlag(kNodeVisible);
  for (int i = 0; i < Group.GetCount(); ++i)
    if (Group.GetItem(i)->IsVisible()) return true;
  return false;
}

// From the last set of Group to the first: unloaded when the discard is
// confirmed (the set asks itself).
void UnloadSets(TGrupaWarstw& Group) {
  // Goes backwards because Unload removes a set that has no file: when set 2 of 0 to 2 goes, 1 and
  // 0 keep their places. Forwards, the set after a removed one would be skipped.
  for (int i = Group.GetCount() - 1; i >= 0; --i) {
    // The count is read again each time, as unloading can run window code and more than one child
    // may have gone.
    if (i >= Group.GetCount()) continue;
    if (auto* set = dynamic_cast<TFilledArea*>(Group.GetItem(i))) set->Unload();
  }
}

}  // namespace

// Brings a directory to one spelling, so that plain comparison works: "c:/Mapy/szr" becomes
// "C:\MAPY\SZR\". An empty text stays empty. LoadFillFiles stores this form in the group and
// SaveToFile looks for it, so both have to use this function.
std::string FillDirectoryKey(std::string_view Directory) {
  std::string key = platform::UpperCase(Directory);
  for (char& c : key)
    if (c == '/') c = '\\';
  if (!key.empty() && key.back() != '\\') key += '\\';
  return key;
}

// --- TFilledAreasGroup ---

TFilledAreasGroup::TFilledAreasGroup(std::string Directory, std::string Caption)
    : TGrupaWarstw(std::move(Caption)), Directory(std::move(Directory)) {
  // A group without children answers this flag in AnyChildVisible, so it starts out visible.
  SetFlag(kNodeVisible);
}

bool TFilledAreasGroup::AnyModified() const {
  for (TFilledArea* set : SetsOf(*this))
    if (set->Modified) return true;
  return false;
}

bool TFilledAreasGroup::AnyLoaded() const {
  for (TFilledArea* set : SetsOf(*this))
    if (set->Loaded) return true;
  return false;
}

bool TFilledAreasGroup::AnyVisibleNotLoaded() const {
  // Locked because TFilledObjects::Draw comes here on the redraw thread. The loop reads children_
  // directly and, of each set, just the two atomic flags.
  std::shared_lock lock(childrenLock_);
  for (const auto& c : children_)
    if (auto* set = dynamic_cast<const TFilledArea*>(c.get()); set != nullptr && set->Visible && !set->Loaded)
      return true;
  return false;
}

bool TFilledAreasGroup::IsVisible() const { return AnyChildVisible(*this); }

bool TFilledAreasGroup::IsLoaded() const { return true; }
bool TFilledAreasGroup::IsShown() const { return true; }

int TFilledAreasGroup::GetImageIndex() const {
  // One loaded set is enough for the loaded picture: a visible group with one set of five loaded
  // gives 28, with none loaded 30.
  const bool loaded = AnyLoaded();
  if (IsVisible()) return loaded ? 28 : 30;
  return loaded ? 29 : 31;
}

std::uint32_t TFilledAreasGroup::GetTypeMask() { return kMaskFilledArea; }

// The group itself stays in the tree. The owner's extent is recalculated once, after the last set
// has been asked.
void TFilledAreasGroup::Unload() {
  UnloadSets(*this);
  if (Owner != nullptr) Owner->RecalcExtent();
}

std::string TFilledAreasGroup::GetSortName() const { return "1" + Name; }

// SetGoes needs the set alive, so it comes before the removal. The set is freed when the local
// pointer goes out of scope, and the caller's reference is dead after the return.
void TFilledAreasGroup::RemoveArea(TFilledArea& Set) {
  if (auto* objects = dynamic_cast<TFilledObjects*>(Owner)) objects->SetGoes(Set);
  std::unique_ptr<TWarstwaOgolna> taken = RemoveChild(&Set);
}

// --- TLegend ---

TLegend::TLegend(TFilledArea& Set, std::unique_ptr<platform::TForm> Window) : Set(&Set), Window(std::move(Window)) {}

TLegend::~TLegend() = default;

// --- TFilledObjects ---

TFilledObjects::TFilledObjects() : TGrupaWarstw("Szrafury") { SetFlag(kNodeVisible); }

// The legends point to sets that the base class frees after this body, so they must go first.
TFilledObjects::~TFilledObjects() {
  while (!Legends.empty()) Legends.pop_back();
}

void TFilledObjects::LoadFillFiles(const platform::TIniFile& Ini, std::string_view Section) {
  for (const std::string& key : Ini.ReadSection(Section)) {
    if (!IsFillKey(key)) continue;
    const std::string value = Ini.ReadString(Section, key, "");
    const std::size_t comma = value.find(',');
    // Without a comma the position is npos and the whole value is the directory.
    const std::string directory = FillDirectoryKey(value.substr(0, comma));
    std::string caption;
    // The caption lies between the first and second comma: for "C:\A,Lasy,1" the commas are at 4
    // and 9, and 9 - 4 - 1 takes the 4 characters "Lasy". Without a second comma the count becomes
    // huge and substr stops at the end of the value.
    if (comma != std::string::npos) caption = value.substr(comma + 1, value.find(',', comma + 1) - comma - 1);
    auto made = std::make_unique<TFilledAreasGroup>(directory, caption);
    TFilledAreasGroup& group = *made;
    // Added before the search, so a directory without a fill file still shows as an empty group.
    // The reference taken above stays good because the tree owns the same object.
    AddChild(std::move(made));

    TSearchRec search;
    const std::string mask = directory + "*.tvs";
    for (int r = FileOpener().FindFirst(mask, faReadOnly | faHidden | faArchive, search); r == 0;
         r = FileOpener().FindNext(mask, search)) {
      const std::string name = directory + search.Name;
      TFillHeader header;
      if (!ScanFillFile(name, header)) continue;
      auto set = std::make_unique<TFilledArea>(header.Title);
      set->HasFile = true;
      set->FileName = name;
      // The header's extent stands in until the polygons are read; without it LoadInWindow could
      // not tell whether the set touches the view.
      set->Extent = header.Extent;
      AddArea(std::move(set), group);
    }
    TFileOpener::FindClose(search);
  }
}

void TFilledObjects::AddArea(std::unique_ptr<TFilledArea> Set, TGrupaWarstw& Group) {
  // Set before the set enters the tree, because its caption and its sort name are both built from
  // Name.
  Set->Name = Set->Title;
  Group.AddChild(std::move(Set));
}

void TFilledObjects::CloseLegends(TFilledArea& Set) {
  // Counting down keeps the places still to be visited unchanged when an entry is erased. The
  // second test of i guards against closing a window having shortened the list further.
  for (std::size_t i = Legends.size(); i-- > 0;)
    if (i < Legends.size() && Legends[i]->Set == &Set) Legends.erase(Legends.begin() + static_cast<std::ptrdiff_t>(i));
}

// The one way out for a set, whether it is emptied or removed. With Remove false, a set that has a
// file is emptied and stays in the tree; otherwise it is taken out and freed. No question is asked
// here: TFilledArea::Unload does that first, and SaveToFile calls it for a set whose file has just
// been replaced.
void TFilledObjects::CloseAreaWindows(TFilledArea& Set, bool Remove) {
  if (!Set.Loaded && !Remove) return;
  // The windows refer to the set, so they close while its polygons still exist.
  CloseLegends(Set);
  CloseEditWindow(Set);
  // Kept now, because Set may be freed before the owner's extent is recalculated.
  TGrupaWarstw* owner = Set.Owner;
  if (Set.HasFile && !Remove) {
    Set.Empty();
  } else if (Set.Owner == this) {
    SetGoes(Set);
    std::unique_ptr<TWarstwaOgolna> taken = RemoveChild(&Set);
  } else if (auto* group = dynamic_cast<TFilledAreasGroup*>(Set.Owner)) {
    group->RemoveArea(Set);
  }
  // The extent of what is left in the tree (Set may be gone).
  if (owner != nullptr) owner->RecalcExtent();
  FillWindowList();
}

// Asks at the first changed set or group and then stops, so many changed sets bring up one
// question. Answer is only ever turned to false; a refusal given earlier by someone else is kept.
void TFilledObjects::CanClose(bool& Answer) {
  for (int i = 0; i < GetCount(); ++i) {
    TWarstwaOgolna* child = GetItem(i);
    auto* group = dynamic_cast<TFilledAreasGroup*>(child);
    auto* set = dynamic_cast<TFilledArea*>(child);
    if ((group != nullptr && group->AnyModified()) || (set != nullptr && set->Modified)) {
      if (platform::MessageBox("W szrafurach dokonano zmian, które nie zostały zapisane. Kontynuować ?", "",
                               platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
        Answer = false;
      return;
    }
  }
}

bool TFilledObjects::SaveToFile(std::span<TFilledArea* const> Sets, const std::string& FileName,
                                std::string_view Title, bool UnifyPalettes, bool InPlace) {
  // Copies: the name and the title may be fields of a set that goes below.
  const std::string fileName = FileName;
  const std::string title(Title);
  TExtent extent;
  // The tree is changed only after the writing has succeeded. A failed save leaves the old sets,
  // with their edits, where they were.
  if (!WriteSets(Sets, fileName, title, UnifyPalettes, InPlace, &extent)) return false;
  if (InPlace) return true;

  const std::string directory = FillDirectoryKey(platform::ExtractFileDir(fileName));
  TFilledAreasGroup* group = nullptr;
  for (int i = 0; i < GetCount() && group == nullptr; ++i)
    if (auto* g = dynamic_cast<TFilledAreasGroup*>(GetItem(i)); g != nullptr && g->Directory == directory) group = g;
  // A directory that is not configured: the file is shown from the next
  // build on.
  if (group == nullptr) return true;

  // Both names go through the same normalising, so a difference in case or separators does not
  // hide the set that showed the overwritten file.
  const std::string written = platform::UpperCase(platform::NormalizeSeparators(fileName));
  for (TFilledArea* old : SetsOf(*group)) {
    if (!old->HasFile || platform::UpperCase(platform::NormalizeSeparators(old->FileName)) != written) continue;
    // Looked up while old still exists. A changed set that was not among those written would lose
    // its edits if it were simply replaced.
    const bool wasWritten = std::find(Sets.begin(), Sets.end(), old) != Sets.end();
    if (old->Modified && !wasWritten) {
      // Its edits were not written: it stays, as a set without a file.
      std::unique_ptr<TWarstwaOgolna> taken = group->RemoveChild(old);
      // The set moves under another parent, so the nodes made for its old place go first.
      old->NodeState.FreeTreeNodes();
      // Without a file, and with Modified still set, a later Unload asks before it removes the set
      // instead of emptying it as if it could be read again.
      old->HasFile = false;
      old->FileName.clear();
      old->Rewritten = false;
      // RemoveChild hands back a base pointer; releasing it into the set's own type passes the
      // ownership on to AddArea without a moment in which two pointers own it.
      std::unique_ptr<TFilledArea> kept(static_cast<TFilledArea*>(taken.release()));
      AddArea(std::move(kept), *this);
    } else {
      CloseAreaWindows(*old, true);
    }
    break;
  }
  // The entry for the written file starts not loaded, with the extent WriteSets gave. Its polygons
  // are read from the new file when they are first needed.
  auto set = std::make_unique<TFilledArea>(title);
  set->FileName = fileName;
  set->HasFile = true;
  set->Extent = extent;
  AddArea(std::move(set), *group);
  FillWindowList();
  return true;
}

void TFilledObjects::FillWindowList() {
  if (RefillWindow) RefillWindow();
}

// Must run before a set is freed. An address left in loadedForDrawing_ could be given to a new
// set, which LoadVisibleInWindow would then pass over.
void TFilledObjects::SetGoes(TFilledArea& Set) {
  loadedForDrawing_.erase(&Set);
  if (ForgetActive) ForgetActive(Set);
}

bool TFilledObjects::LoadVisibleInWindow(const TRealRect& Window, TCancel* Cancel) {
  // The sets are gathered first and loaded afterwards, so refilling the window's list during a
  // load does not disturb the walk.
  std::vector<TFilledArea*> sets = SetsOf(*this);
  for (int i = 0; i < GetCount(); ++i)
    if (auto* group = dynamic_cast<TFilledAreasGroup*>(GetItem(i)))
      for (TFilledArea* set : SetsOf(*group)) sets.push_back(set);
  bool loaded = false;
  for (TFilledArea* set : sets) {
    // Drawing loads a set once. If the user unloads it later, its entry in loadedForDrawing_
    // remains and the next redraw does not bring it back.
    if (!set->Visible || set->Loaded || loadedForDrawing_.contains(set)) continue;
    set->LoadInWindow(Window, Cancel);
    // A set outside the window, or one whose file failed, is not recorded and is tried again next
    // time.
    if (!set->Loaded) continue;
    loadedForDrawing_.insert(set);
    loaded = true;
  }
  return loaded;
}

bool TFilledObjects::IsVisible() const { return AnyChildVisible(*this); }

bool TFilledObjects::IsLoaded() const { return true; }
bool TFilledObjects::IsShown() const { return true; }

bool TFilledObjects::AnyVisibleNotLoaded() const {
  std::shared_lock lock(childrenLock_);
  for (const auto& c : children_) {
    if (auto* set = dynamic_cast<const TFilledArea*>(c.get())) {
      if (set->Visible && !set->Loaded) return true;
    } else if (auto* group = dynamic_cast<const TFilledAreasGroup*>(c.get())) {
      if (group->AnyVisibleNotLoaded()) return true;
    }
  }
  return false;
}

void TFilledObjects::Draw(TRealCanvas& Canvas) {
  {
    // The lock ends with this block, because AnyVisibleNotLoaded takes it again and a
    // std::shared_mutex must not be locked twice by one thread.
    std::shared_lock lock(childrenLock_);
    if (children_.empty()) return;
  }
  // The tests run from cheap to costly, and the tree is walked only when no request is pending.
  // The exchange comes last: it raises the flag just when there is something to load, and of two
  // drawings at once a single one calls NeedLoad.
  if (NeedLoad && !LoadQueued.load() && AnyVisibleNotLoaded() && !LoadQueued.exchange(true)) NeedLoad();
  Canvas.FlushLines();
  TGrupaWarstw::Draw(Canvas);
  Canvas.ApplyPen();
}

int TFilledObjects::GetImageIndex() const {
  bool loaded = false;
  for (const auto& c : children_) {
    if (auto* group = dynamic_cast<const TFilledAreasGroup*>(c.get())) loaded = loaded || group->AnyLoaded();
    else if (auto* set = dynamic_cast<const TFilledArea*>(c.get())) loaded = loaded || set->Loaded;
  }
  if (IsVisible()) return loaded ? 21 : 23;
  return loaded ? 22 : 24;
}

std::uint32_t TFilledObjects::GetTypeMask() { return kMaskFilledArea; }

void TFilledObjects::Unload() {
  // Backwards with the count read again, as in UnloadSets, since sets directly under this layer
  // may be removed on the way. Directory groups stay and only their sets are unloaded.
  for (int i = GetCount() - 1; i >= 0; --i) {
    if (i >= GetCount()) continue;
    TWarstwaOgolna* child = GetItem(i);
    if (auto* group = dynamic_cast<TFilledAreasGroup*>(child)) UnloadSets(*group);
    else if (auto* set = dynamic_cast<TFilledArea*>(child)) set->Unload();
  }
  if (Owner != nullptr) Owner->RecalcExtent();
}

// A fixed character below the digits and letters, so this layer sorts ahead of names that begin
// with those, whatever its caption.
std::string TFilledObjects::GetSortName() const { return std::string(1, '\x01'); }
