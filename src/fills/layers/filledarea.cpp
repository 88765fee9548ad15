/*
 * Keeps a set's slots, polygons and flags, and moves them between the fill file, the edit calls
 * and the drawing. On loading, the bytes from ReadFileBytes are parsed into locals first and put
 * in place under the exclusive drawLock_, so a refused file never leaves half-read slots or
 * polygons behind. Loaded and Visible gate Draw, while Modified, HasFile and Rewritten decide what
 * Unload and RestoreOriginal do. Extent outlives the polygons: LoadInWindow tests it while the set
 * is not loaded, so it must not be recalculated from an empty list then.
 */
#include "fills/layers/filledarea.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "fills/layers/filledobjects.h"
#include "fills/windows/editfilledarea.h"
#include "foundation/errors.h"
#include "foundation/storage/fileopener.h"
#include "foundation/threads/cancel.h"
#include "layers/tree/treehost.h"
#include "platform/files/codepage.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/forms/dialogs.h"

namespace {

// A string field of capacity N of an object record at P.
std::string RecordText(std::span<const std::uint8_t> record, std::size_t at, std::size_t n) {
  // The length byte is cut to the capacity, so a damaged record cannot carry the read into the
  // next field: a byte of 200 at place 5 with capacity 4 still gives just bytes 6 to 9. The
  // record's own length is the caller's to check; the furthest byte AddPolygon asks for is 46,
  // well inside its 75.
  const std::size_t len = std::min<std::size_t>(record[at], n);
  return platform::Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(record.data() + at + 1), len));
}

// The set's file whole, through the file opener (a marked name under the
// bound account); false when it cannot be opened or read.
bool ReadFileBytes(const std::string& name, std::string& bytes) {
  try {
    platform::File f = FileOpener().FileOpen(name, fmOpenRead | fmShareDenyWrite);
    if (!f.IsOpen()) return false;
    return ReadWholeFile(f, bytes);
  } catch (const Exception&) {
    return false;
  }
}

// A view, not a copy: the string has to outlive the span and stay unchanged while it is used.
std::span<const std::uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

// --- TFilledPolygon ---

TFilledPolygon::TFilledPolygon(std::uint16_t ColourSlot, std::uint16_t StyleSlot, const TPolygonExtent& Extent,
                               std::vector<TFillPoint> Points, std::string Description)
    : ColourSlot(ColourSlot),
      StyleSlot(StyleSlot),
      Extent(Extent),
      Points(std::move(Points)),
      Description(std::move(Description)) {}

// The separator is looked for before the leading blank, so a text that has both counts as an
// object. "bud", the character 1 and "17" give kind 1 with First "bud" and Second "17"; " abc"
// gives kind 2 with "abc"; "12/3" gives kind 0 and is passed on uncut. An empty text keeps the
// default dkNone, and returning early also protects the look at the first character.
TDescriptionParts TFilledPolygon::SplitDescription() const {
  TDescriptionParts r;
  if (Description.empty()) return r;
  const std::size_t sep = Description.find('\x01');
  if (sep != std::string::npos) {
    r.Kind = dkObject;
    r.First = Description.substr(0, sep);
    r.Second = platform::TruncateCp1250(std::string_view(Description).substr(sep + 1),
                                        kFillPolygonDescriptionLength);
  } else if (Description[0] == ' ') {
    r.Kind = dkOther;
    r.Second = platform::TruncateCp1250(std::string_view(Description).substr(1), kFillPolygonDescriptionLength);
  } else {
    r.Kind = dkParcel;
    r.Second = Description;
  }
  return r;
}

// The extent test is a cheap way out before the walk over the edges. For a ring X, Y of (0,0),
// (10,0), (10,10), (0,10), (0,0) and the point 5, 5, the edge at Y 0 is crossed but not beyond the
// point, the one at Y 10 is, and the single flip answers true.
bool TFilledPolygon::ContainsPoint(double X, double Y) const {
  if (Y < Extent.MinY || Y > Extent.MaxY || X < Extent.MinX || X > Extent.MaxX) return false;
  // Moved off the point's own northing, so that an edge ending exactly there
  // is never counted twice.
  const double x = X + 0.00012345;
  bool inside = false;
  for (std::size_t k = 1; k < Points.size(); ++k) {
    const TFillPoint& a = Points[k - 1];
    const TFillPoint& b = Points[k];
    // Both ends must lie strictly on opposite sides of x. Edges of constant X are therefore
    // skipped, and b.X - a.X below cannot be zero.
    if ((a.X > x && b.X < x) || (a.X < x && b.X > x)) {
      const double y = a.Y + (x - a.X) * (b.Y - a.Y) / (b.X - a.X);
      if (y > Y) inside = !inside;
    }
  }
  return inside;
}

// --- TFilledArea ---

TFilledArea::TFilledArea(std::string Title) : Title(std::move(Title)) { StyleSlots.fill(-1); }

TFilledArea::~TFilledArea() {
  // An edit window still open lets go of the set.
  if (EditWindow != nullptr) CloseEditWindow(*this);
}

// No lock is needed, as Draw does not read the title. TFilledObjects::AddArea copies Title into
// Name when the set enters the tree, so a later change here does not reach the caption.
void TFilledArea::SetTitle(std::string Text) { Title = std::move(Text); }

bool TFilledArea::SetColor(int Slot, std::int32_t Colour) {
  if (Slot < 0 || Slot >= kFillColourSlots) return false;
  std::unique_lock lock(drawLock_);
  ColourSlots[static_cast<std::size_t>(Slot)].Colour = Colour;
  return true;
}

bool TFilledArea::SetColorDescription(int Slot, std::string Text) {
  if (Slot < 0 || Slot >= kFillColourSlots) return false;
  std::unique_lock lock(drawLock_);
  ColourSlots[static_cast<std::size_t>(Slot)].Description = std::move(Text);
  return true;
}

bool TFilledArea::SetStyleSlot(int Slot, std::int32_t Style) {
  if (Slot < 0) return false;
  // Out-of-range values are replaced rather than refused: slot 40 with style 35 stores style 1 in
  // slot 0. Only a negative slot is turned down, before this point.
  if (Slot >= kFillStyleSlots) Slot = 0;
  if (Style > 30) Style = 1;
  if (Style < 0) Style = -1;
  std::unique_lock lock(drawLock_);
  StyleSlots[static_cast<std::size_t>(Slot)] = Style;
  return true;
}

// The new polygon is appended last, so it is drawn over the earlier ones and found first by
// FindPolygonAt. Extent is not brought up to date here; GetObszar does that when it is asked.
TFilledPolygon& TFilledArea::AddPolygon(std::uint16_t ColourSlot, std::uint16_t StyleSlot,
                                        const TPolygonExtent& Extent, std::vector<TFillPoint> Points,
                                        std::span<const std::uint8_t> ObjectRecord,
                                        const std::optional<std::string>& Description) {
  std::string text;
  if (Description) {
    text = *Description;
  } else if (!ObjectRecord.empty()) {
    // Checked before any field is read and before the list is touched, so a short record throws
    // with the set unchanged.
    if (ObjectRecord.size() < kObjectRecordLength)
      throw EInternalError("TFilledArea.AddPolygon: za krótki rekord obiektu");
    const std::string kind = RecordText(ObjectRecord, 5, 4);
    if (kind == "~")
      text = RecordText(ObjectRecord, 35, 11);
    else
      text = kind + '\x01' + RecordText(ObjectRecord, 10, 24);
  }
  auto polygon = std::make_unique<TFilledPolygon>(ColourSlot, StyleSlot, Extent, std::move(Points), std::move(text));
  TFilledPolygon& added = *polygon;
  // The polygon is complete by now, so the lock covers just the append. The reference handed back
  // stays good when the vector grows, because the vector moves the owning pointers and not the
  // polygons.
  std::unique_lock lock(drawLock_);
  Polygons.push_back(std::move(polygon));
  return added;
}

void TFilledArea::ClearPalette() {
  std::unique_lock lock(drawLock_);
  for (TFillColourSlot& s : ColourSlots) s = TFillColourSlot{};
  StyleSlots.fill(-1);
}

void TFilledArea::RecalcExtent() {
  if (Polygons.empty()) {
    Extent = TExtent{};
    return;
  }
  // Gathered in a local that starts as an empty extent. Starting from zeros would draw the origin
  // into the union. The fields are named one by one because a polygon's extent has Y first and the
  // tree's has X first.
  TExtent e;
  ClearExtent(e);
  for (const auto& p : Polygons)
    UnionExtent(e, TExtent{p->Extent.MinX, p->Extent.MaxX, p->Extent.MinY, p->Extent.MaxY});
  Extent = e;
}

// Walks against the order of drawing, so of two overlapping polygons the upper one is found. The
// set still owns the result, which is good until the list is emptied or replaced. Reading without
// the lock is fine on the GUI thread, the one that changes the list.
TFilledPolygon* TFilledArea::FindPolygonAt(double X, double Y) const {
  for (auto it = Polygons.rbegin(); it != Polygons.rend(); ++it)
    if ((*it)->ContainsPoint(X, Y)) return it->get();
  return nullptr;
}

bool TFilledArea::ConfirmDeleteArea() {
  if (!Modified) return true;
  return platform::MessageBox("Usuwana szrafura: " + Title + " nie została zapisana. Usunąć ?", "",
                              platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES;
}

std::string TFilledArea::GetDfaFileName() const { return HasFile ? DfaFileName(FileName) : std::string(); }

// The casts give null for an absent owner as well, so a set outside a group layer needs no test of
// its own.
TFilledObjects* TFilledArea::GetFilledObjects() const {
  if (auto* group = dynamic_cast<TFilledObjects*>(Owner)) return group;
  if (dynamic_cast<TFilledAreasGroup*>(Owner) != nullptr) return dynamic_cast<TFilledObjects*>(Owner->Owner);
  return nullptr;
}

void TFilledArea::ReadHeader(std::span<const std::uint8_t> Bytes) {
  // Both parsing steps fill locals before the lock is taken. An exception from either leaves the
  // slots as they were, which ReloadPalette relies on when it answers false.
  const TFillHeader header = ReadFillHeader(Bytes);
  std::vector<TFillPaletteEntry> palette;
  std::vector<std::int32_t> styles;
  ReadFillTables(Bytes, header, palette, styles);
  std::unique_lock lock(drawLock_);
  // Cleared first because the file's tables may be shorter than the slots: a palette of 3 entries
  // fills slots 0 to 2 and leaves 3 to 1000 at -1.
  for (TFillColourSlot& s : ColourSlots) s = TFillColourSlot{};
  StyleSlots.fill(-1);
  for (std::size_t k = 0; k < palette.size(); ++k) {
    ColourSlots[k].Colour = static_cast<std::int32_t>(palette[k].Colour);
    ColourSlots[k].Description = std::move(palette[k].Description);
  }
  std::copy(styles.begin(), styles.end(), StyleSlots.begin());
}

bool TFilledArea::ReloadPalette() {
  std::string bytes;
  if (!HasFile || !ReadFileBytes(FileName, bytes)) return false;
  try {
    ReadHeader(AsBytes(bytes));
  } catch (const EFillFileError&) {
    return false;
  }
  return true;
}

// The slots, Extent and the file fields stay, so that LoadInWindow can still judge the set and
// Load can read it again. Clearing Modified drops the edits without a question; asking is up to
// the caller.
void TFilledArea::Empty() {
  {
    std::unique_lock lock(drawLock_);
    Polygons.clear();
  }
  Loaded = false;
  Modified = false;
}

// --- The layer tree's operations ---

TRealRect TFilledArea::GetObszar() {
  // RecalcExtent must not run for a set that is not loaded: without polygons it would zero the
  // extent taken from the file's header, and LoadInWindow would then compare the window with
  // nothing but the origin.
  if (!Visible || !Loaded) return TRealRect{};
  RecalcExtent();
  return RealRect(Extent.MinX, Extent.MinY, Extent.MaxX, Extent.MaxY);
}

bool TFilledArea::IsVisible() const { return Visible; }

void TFilledArea::SetVisible(bool B) {
  // The exchange stores and compares in one step; setting the same value again tells nobody and
  // does not refill the list.
  if (Visible.exchange(B) == B) return;
  if (Owner != nullptr) Owner->ChildStateChanged(B, true);
  if (TFilledObjects* group = GetFilledObjects()) group->FillWindowList();
}

bool TFilledArea::IsLoaded() const { return true; }

platform::TTreeNode* TFilledArea::AddTreeNode(platform::TTreeView& Items, platform::TTreeNode* Parent) {
  TWarstwaOgolna* self = this;
  platform::TTreeNode* item = Items.AddChild(Parent, Name, self);
  NodeState.AttachTreeNode(item);
  return item;
}

void TFilledArea::ShowInfo(TLayerInfo& Panel) { Panel.Page = TLayerInfo::TPage::FilledArea; }

int TFilledArea::GetImageIndex() const {
  if (Visible) return Loaded ? 21 : 23;
  return Loaded ? 22 : 24;
}

void TFilledArea::SetVisibleAll(bool) { throw ENotImplemented("TFilledArea.SetVisibleAll"); }
void TFilledArea::AddObject(TEGraphObj*) { throw ENotImplemented("TFilledArea.AddObject"); }

std::uint32_t TFilledArea::GetTypeMask() { return kMaskFilledArea; }

void TFilledArea::Unload() {
  if (!ConfirmDeleteArea()) return;
  // With Remove false the group layer empties a set that has a file and frees one that has none.
  // This object may therefore be gone after the call, and no member may be touched behind it.
  // Without a group layer, a set lacking a file is left as it is.
  if (TFilledObjects* group = GetFilledObjects())
    group->CloseAreaWindows(*this, false);
  else if (HasFile && Loaded)
    Empty();
}

void TFilledArea::Load(TWarQuery*, TCancel* Cancel) {
  if (Loaded) return;
  if (Cancel != nullptr) Cancel->SetMessage(Name);
  std::string bytes;
  TFillFileContent content;
  bool read = ReadFileBytes(FileName, bytes);
  if (read) {
    try {
      // The whole file is parsed before ReadHeader changes the slots, so a file with bad polygons
      // does not bring in its palette.
      ReadFillFile(AsBytes(bytes), content);
      ReadHeader(AsBytes(bytes));
    } catch (const EFillFileError&) {
      read = false;
    }
  }
  if (!read) {
    // Nothing of a file that cannot be read is kept or shown.
    Empty();
    return;
  }
  // The file's bytes are released before the polygons are built, which keeps the peak of memory
  // down for large files.
  bytes = std::string();
  {
    std::vector<std::unique_ptr<TFilledPolygon>> polygons;
    polygons.reserve(content.Polygons.size());
    for (TFillPolygonRecord& r : content.Polygons)
      polygons.push_back(std::make_unique<TFilledPolygon>(r.PaletteIndex, r.StyleIndex, r.Extent,
                                                          std::move(r.Points), std::move(r.Description)));
    std::unique_lock lock(drawLock_);
    Polygons = std::move(polygons);
  }
  // Set after the slots and the polygons are in place. Draw tests this flag first, so it skips the
  // set until then.
  Loaded = true;
  Rewritten = false;
  Modified = false;
  if (Owner != nullptr) Owner->ExtendExtent(*this);
  if (TFilledObjects* group = GetFilledObjects()) group->FillWindowList();
  Interfaces.clear();
  std::string companion;
  // The set counts as loaded already; a missing or refused companion costs just the interfaces.
  if (ReadFileBytes(GetDfaFileName(), companion)) {
    try {
      Interfaces = ReadDfaInterfaces(companion);
    } catch (const std::exception&) {
      Interfaces.clear();
    }
  }
}

void TFilledArea::LoadInWindow(const TRealRect& Window, TCancel* Cancel) {
  if (Loaded) return;
  TExtent mine = Extent;
  if (ExtentsOverlap(mine, MakeExtent(Window.Left, Window.Top, Window.Right, Window.Bottom))) Load(nullptr, Cancel);
}

// The digit puts sets behind the directory groups, whose sort names begin with "1".
std::string TFilledArea::GetSortName() const { return "2" + Name; }

bool TFilledArea::RestoreOriginal() {
  if (!Loaded || !HasFile || !ConfirmDeleteArea()) return false;
  // The edit window closes first, since the reload replaces the polygons. Loaded must be false
  // before the call, or Load would return at once. If the file cannot be read, Load empties the
  // set and the answer is still true.
  if (Rewritten || Modified) {
    CloseEditWindow(*this);
    Loaded = false;
    Load(nullptr, nullptr);
  } else {
    ReloadPalette();
  }
  return true;
}
