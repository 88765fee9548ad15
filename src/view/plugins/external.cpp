/*
 * Connects plug-in libraries to a map view through two C function tables, one for each direction.
 * A call from a plug-in enters a C function of kContainerTable, is traced back to its container by
 * FromInterface and runs there under Guarded, which turns a C++ exception into a refusal value and
 * a stored text. Redraw requests travel as posted messages and come back through
 * TExternalManager::HandleMessage, while menu clicks and tool points go out through the plug-in's
 * own table. The flags, the node and the tool link form the state of one activation, and
 * Deactivate undoes them in a fixed order. The library has to stay loaded until the last call
 * through the plug-in's table has returned.
 */
#include "view/plugins/external.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <exception>
#include <span>
#include <utility>

#include "foundation/errors.h"
#include "foundation/threads/cancel.h"
#include "layers/tree/externallayer.h"
#include "layers/tree/layernode.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "objects/saverecord.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/files/sharedlib.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_custom.h"
#include "platform/gui/controls/controls_menus.h"
#include "platform/gui/app/messages.h"
#include "view/snap/latch.h"
#include "view/core/tvview.h"
#include "view/core/viewwalkers.h"

namespace {

constexpr std::uint32_t kInterfaceMagic = 0x54764578;  // "TvEx"
constexpr std::int32_t kCloseItemId = 1;
constexpr const char* kCloseCaption = "Zamknij";
constexpr const char* kSeparator = "-";
constexpr const char* kPluginEntry = TV_DLL_START;
constexpr const char* kPluginMask = "*.so";
constexpr const char* kUnknownError = "Nieznany błąd";
constexpr const char* kSearchCaption = "Wyszukiwanie";
constexpr std::uint32_t kLongCancelDelay = 2000;

// A text of the plug-in (code page 1250, null for none).
std::string TextOf(const char* Text) { return Text != nullptr ? platform::Cp1250ToUtf8(Text) : std::string(); }

// The tools a container installs: snapping point and line tools that carry
// the link to their container.
class TExternalPointKrzyz : public TLWskPunktKrzyz {
public:
  // The link is kept here beside the copies held by the callbacks, so that LinkOf can tell whose
  // tool it is without running it.
  TExternalPointKrzyz(std::shared_ptr<TExternalToolLink> L, TKrzyzPointEvent OnPoint, std::string Hint)
      : TLWskPunktKrzyz(0, std::move(OnPoint), std::move(Hint)), Link(std::move(L)) {}
  std::shared_ptr<TExternalToolLink> Link;
};

class TExternalLineKrzyz : public TLWskLineKrzyz {
public:
  TExternalLineKrzyz(std::shared_ptr<TExternalToolLink> L, TKrzyzPointEvent OnPoint, std::string Hint)
      : TLWskLineKrzyz(0, std::move(OnPoint), std::move(Hint)), Link(std::move(L)) {}
  std::shared_ptr<TExternalToolLink> Link;
};

// A null Tool fails both casts, so a view without a tool gives null, just as a tool of another
// kind does.
const TExternalToolLink* LinkOf(const TKrzyz* Tool) {
  if (const auto* point = dynamic_cast<const TExternalPointKrzyz*>(Tool)) return point->Link.get();
  if (const auto* line = dynamic_cast<const TExternalLineKrzyz*>(Tool)) return line->Link.get();
  return nullptr;
}

TvPointEntry EntryOf(const TLatchEntry& Entry) {
  TvPointEntry out{};
  out.Point = TvRealPoint{Entry.X, Entry.Y};
  // The bits of Z are carried over unchanged, not converted as a number. The cast compiles only
  // while Z is exactly as wide as the 32-bit Word.
  out.Word = std::bit_cast<std::int32_t>(Entry.Z);
  return out;
}

// The sublayer of the view's tree whose address is Handle, found by
// comparing addresses only (a handle whose node went is never followed).
TPodwarstwa* SublayerAt(TWarstwaOgolna& Node, const void* Handle) {
  // The address compared is that of the TWarstwaOgolna base, the same one FindWarstwa hands out. A
  // matching node that is no sublayer gives null.
  if (static_cast<const void*>(&Node) == Handle) return dynamic_cast<TPodwarstwa*>(&Node);
  if (auto* group = dynamic_cast<TGrupaWarstw*>(&Node)) {
    for (int i = 0; i < group->GetCount(); ++i)
      if (TPodwarstwa* found = SublayerAt(*group->GetItem(i), Handle)) return found;
  }
  return nullptr;
}

// --- The C table ---------------------------------------------------------------

// Runs Body on the container of Self, stopping every C++ error: the
// reason is kept for LastError and Refused is answered.
template <class R, class F>
R Guarded(IExternalContainer* Self, R Refused, F&& Body) {
  // An interface that is not recognised is refused without a stored reason, since there is no
  // container to keep it. Otherwise Refused is returned only after an exception, and a call that
  // succeeds leaves an earlier error text in place.
  TExternalContainer* container = TExternalContainer::FromInterface(Self);
  if (container == nullptr) return Refused;
  try {
    return Body(*container);
  } catch (const std::exception& e) {
    container->SetLastError(e.what());
  } catch (...) {
    container->SetLastError(kUnknownError);
  }
  return Refused;
}
// Guarded needs a result type, so the body is wrapped to return a 0 that nobody reads. The plug-in
// can learn of a failure here only through LastError.
template <class F>
void GuardedVoid(IExternalContainer* Self, F&& Body) {
  Guarded(Self, 0, [&](TExternalContainer& C) {
    Body(C);
    return 0;
  });
}

// No other interface is offered, and the out pointer is cleared so that the caller is not left
// with an old value.
std::int32_t CQueryInterface(IExternalContainer*, const void*, void** Object) {
  if (Object != nullptr) *Object = nullptr;
  return TV_E_NOINTERFACE;
}
// References are not counted: the manager owns the container, and a plug-in can neither prolong
// its life nor end it through AddRef and Release.
std::uint32_t CAddRef(IExternalContainer*) { return 0; }
std::uint32_t CRelease(IExternalContainer*) { return 0; }
void CRedraw(IExternalContainer* Self) {
  GuardedVoid(Self, [](TExternalContainer& C) { C.Redraw(); });
}
void CPostRedraw(IExternalContainer* Self) {
  GuardedVoid(Self, [](TExternalContainer& C) { C.PostRedraw(); });
}
void CHandleViewMessage(IExternalContainer* Self, IExternalWarstwa* Layer) {
  GuardedVoid(Self, [&](TExternalContainer& C) { C.HandleViewMessage(Layer); });
}
// Three answers are possible: 1 when the message was posted, 0 when the request came too soon, -1
// when the call was refused.
std::int32_t CRedrawWarstwa(IExternalContainer* Self, IExternalWarstwa* Layer, std::int32_t Force) {
  return Guarded(Self, -1,
                 [&](TExternalContainer& C) { return C.RedrawWarstwa(Layer, Force != 0) ? 1 : 0; });
}
void CSetMenu(IExternalContainer* Self, const char* Caption, const char* Hint) {
  GuardedVoid(Self, [&](TExternalContainer& C) { C.SetMenu(Caption, Hint); });
}
std::int32_t CSetMenuItem(IExternalContainer* Self, std::int32_t Id, const char* Caption, const char* Hint,
                          std::int32_t Flags) {
  return Guarded(Self, -1, [&](TExternalContainer& C) {
    C.SetMenuItem(Id, Caption, Hint, Flags);
    return 0;
  });
}
void CStop(IExternalContainer* Self) {
  GuardedVoid(Self, [](TExternalContainer& C) { C.Stop(); });
}
std::int32_t CSetGrupaWarstw(IExternalContainer* Self, const char* Name) {
  return Guarded(Self, -1, [&](TExternalContainer& C) {
    C.SetGrupaWarstw(Name);
    return 0;
  });
}
std::int32_t CAddWarstwa(IExternalContainer* Self, IExternalWarstwa* Layer, const char* Name) {
  return Guarded(Self, -1, [&](TExternalContainer& C) {
    C.AddWarstwa(Layer, Name);
    return 0;
  });
}
void* CCreatePointTool(IExternalContainer* Self, const char* Hint, std::int32_t Data) {
  return Guarded(Self, static_cast<void*>(nullptr),
                 [&](TExternalContainer& C) { return C.CreatePointTool(Hint, Data); });
}
void* CCreateLineTool(IExternalContainer* Self, const char* Hint, std::int32_t Data) {
  return Guarded(Self, static_cast<void*>(nullptr),
                 [&](TExternalContainer& C) { return C.CreateLineTool(Hint, Data); });
}
// Works on the caller's two points in place and answers 1 for a visible part, 0 for none and -1
// for a null argument. The container is used only to keep the error text.
std::int32_t CClipSegment(IExternalContainer* Self, TvRealPoint* Segment, const TvRealRect* Rect) {
  return Guarded(Self, -1, [&](TExternalContainer&) {
    if (Segment == nullptr || Rect == nullptr) throw EInternalError("TExternalContainer.ClipSegment");
    return TExternalContainer::ClipSegment(Segment, *Rect) ? 1 : 0;
  });
}
void CWaitForHandle(IExternalContainer* Self, std::int32_t Handle) {
  GuardedVoid(Self, [&](TExternalContainer& C) { C.WaitForHandle(Handle); });
}
void* CFindWarstwa(IExternalContainer* Self, const char* Path, const char* Name) {
  return Guarded(Self, static_cast<void*>(nullptr),
                 [&](TExternalContainer& C) { return C.FindWarstwa(Path, Name); });
}
std::int32_t CAddObject(IExternalContainer* Self, void* Sublayer, const unsigned char* Record) {
  return Guarded(Self, -1, [&](TExternalContainer& C) {
    C.AddObject(Sublayer, Record);
    return 0;
  });
}
// Does not go through Guarded, so asking for the reason never replaces it.
const char* CLastError(IExternalContainer* Self) {
  TExternalContainer* container = TExternalContainer::FromInterface(Self);
  return container != nullptr ? container->LastErrorCp1250() : nullptr;
}

// The entries are matched to the slots by position, so their order must follow the declaration of
// IExternalContainerVtbl. The address of this table is also what FromInterface uses to recognise
// an interface.
const IExternalContainerVtbl kContainerTable = {
    CQueryInterface, CAddRef,         CRelease,        CRedraw,        CPostRedraw,
    CHandleViewMessage, CRedrawWarstwa, CSetMenu,     CSetMenuItem,   CStop,
    CSetGrupaWarstw, CAddWarstwa,     CCreatePointTool, CCreateLineTool, CClipSegment,
    CWaitForHandle,  CFindWarstwa,    CAddObject,      CLastError,
};

}  // namespace

std::uint32_t SteadyTicks() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// --- TExternalContainer ---------------------------------------------------------

TExternalContainer::TExternalContainer(TvDllStartProc Start, std::unique_ptr<platform::TSharedLibrary> Library,
                                       TTvView& View, platform::TMenuItem* ParentItem, TExternalTicks Ticks)
    : view_(View),
      parentItem_(ParentItem),
      menuItem_(ParentItem),
      library_(std::move(Library)),
      ticks_(Ticks ? std::move(Ticks) : TExternalTicks(SteadyTicks)),
      toolLink_(std::make_shared<TExternalToolLink>()) {
  // The interface is complete before Start receives it, because the plug-in may call back through
  // it at once.
  iface_.Base.Vtbl = &kContainerTable;
  iface_.Magic = kInterfaceMagic;
  iface_.Owner = this;
  toolLink_->Container = this;
  viewWindow_ = View.Handle();
  // The first request is never held back.
  lastPost_.store(ticks_() - static_cast<std::uint32_t>(kExternalRedrawInterval));
  // Thrown ahead of the try block: the plug-in has not run yet, so there is nothing to take back.
  if (Start == nullptr) throw EInternalError("TExternalContainer.Create");
  try {
    IExternalPlugin* plugin = nullptr;
    Start(&plugin, Interface());
    if (plugin == nullptr || plugin->Vtbl == nullptr)
      throw ETvError("Wtyczka " + platform::ExtractFileName(LibraryPath()) + " nie podała swojego interfejsu");
    // The reference the start handed over is the one kept.
    plugin_ = plugin;
    // plugin_ is set before Initialize runs, so callbacks made from inside it already find the
    // plug-in.
    plugin_->Vtbl->Initialize(plugin_);
  } catch (...) {
    // No destructor runs: what the plug-in made by now is taken back here.
    if (node_ != nullptr) RemoveNode();
    // The menu item goes first and the plug-in's reference after it, both while the library is
    // still loaded. Done is not called on this path.
    RemoveMenu();
    ReleasePlugin();
    iface_.Magic = 0;
    throw;
  }
}

TExternalContainer::~TExternalContainer() {
  // Cut before anything else, so a tool installed earlier that ends from here on finds a null
  // Container and sends no ToolEvent.
  toolLink_->Container = nullptr;
  try {
    // A node can exist without an activation, because AddWarstwa and SetGrupaWarstw also work from
    // Initialize. It then has to leave the view by itself.
    if (Active()) Deactivate();
    else if (node_ != nullptr) RemoveNode();
  } catch (...) {
    // Going anyway; the user hears why.
    try {
      // An exception leaving a destructor would terminate the program, so it is reported here, and
      // a failure of the report itself is swallowed.
      platform::Application().HandleException(std::current_exception());
    } catch (...) {
    }
  }
  // Done has to come before the release, as the reference may be the last one holding the
  // plug-in's object. Both calls run code of the library.
  if (plugin_ != nullptr) plugin_->Vtbl->Done(plugin_);
  ReleasePlugin();
  RemoveMenu();
  // With the magic cleared, calls that the library makes while it is being unloaded find no
  // container.
  iface_.Magic = 0;
  // The library goes last (a member), after everything of it was let go.
}

TExternalContainer* TExternalContainer::FromInterface(IExternalContainer* Self) {
  // The table pointer is tested first because it belongs to every IExternalContainer. Magic and
  // Owner lie behind Base and may be read only once the table shows that the struct is a
  // TInterface.
  if (Self == nullptr || Self->Vtbl != &kContainerTable) return nullptr;
  auto* iface = reinterpret_cast<TInterface*>(Self);
  return iface->Magic == kInterfaceMagic ? iface->Owner : nullptr;
}

const std::string& TExternalContainer::LibraryPath() const {
  static const std::string none;
  return library_ ? library_->Path() : none;
}

std::string TExternalContainer::LastError() const {
  std::lock_guard<std::mutex> lock(errorLock_);
  return lastError_;
}

const char* TExternalContainer::LastErrorCp1250() {
  std::lock_guard<std::mutex> lock(errorLock_);
  // The pointer leads into the container's own string and holds only until the next SetLastError.
  // Null means that no error was stored.
  return lastError_.empty() ? nullptr : lastErrorCp1250_.c_str();
}

void TExternalContainer::SetLastError(const std::string& Text) {
  // Both forms of the text change under one lock, so a reader never sees the UTF-8 text of one
  // error with the code page text of another.
  std::lock_guard<std::mutex> lock(errorLock_);
  lastError_ = Text;
  lastErrorCp1250_ = platform::Utf8ToCp1250(Text);
}

void TExternalContainer::ReleasePlugin() {
  if (plugin_ == nullptr) return;
  // The member is cleared before Release runs, so ToolPoint and ToolEnded send nothing more, and a
  // second ReleasePlugin does nothing.
  IExternalPlugin* plugin = std::exchange(plugin_, nullptr);
  plugin->Vtbl->Release(plugin);
}

void TExternalContainer::RemoveMenu() {
  if (!MenuCreated()) return;
  // menuItem_ falls back to the parent item, its value before SetMenu, and the flag and the ids
  // are reset with it. A later SetMenu would therefore start afresh.
  platform::TMenuItem* own = std::exchange(menuItem_, parentItem_);
  flags_ &= static_cast<std::uint8_t>(~kMenuCreated);
  itemIds_.clear();
  // The parent frees the item with its sub-items.
  const int index = parentItem_->IndexOf(own);
  if (index >= 0) parentItem_->Delete(index);
}

void TExternalContainer::RemoveNode() {
  // The redraw thread may be drawing the node: it is stopped and waited for.
  view_.WaitForRedraw(true);
  // node_ is emptied before the view gives the node up, so no method meets a pointer to a node
  // that is going. The returned owner frees the node at the end of this function.
  TWarstwaOgolna* node = std::exchange(node_, nullptr);
  std::unique_ptr<TWarstwaOgolna> owned = view_.RemoveWarstwa(node);
}

// --- Redraw requests ---

void TExternalContainer::Redraw() { view_.StartRedraw(); }

void TExternalContainer::PostRedraw() {
  platform::PostMessage(viewWindow_, kMsgPluginRequest, 0, 0);
  // Counts as a post for the interval too, so unforced RedrawWarstwa calls are held back for the
  // next 1000 ms.
  lastPost_.store(ticks_());
}

bool TExternalContainer::RedrawWarstwa(IExternalWarstwa* Layer, bool Force) {
  const std::uint32_t now = ticks_();
  // The unsigned subtraction stays correct when the clock wraps. With the last post at 0xFFFFFF00
  // and now at 500 the difference is 756, so the request is dropped; at 744 it is 1000 and the
  // request is posted. One lastPost_ serves the whole container, so a post for one layer also
  // holds back its other layers.
  if (!Force && static_cast<std::int32_t>(now - lastPost_.load()) < kExternalRedrawInterval) return false;
  // The layer travels first and the container second, whereas HandleMessage takes them the other
  // way round.
  platform::PostMessage(viewWindow_, kMsgPluginRequest, reinterpret_cast<std::uintptr_t>(Layer),
                        reinterpret_cast<std::intptr_t>(this));
  lastPost_.store(now);
  return true;
}

void TExternalContainer::HandleViewMessage(IExternalWarstwa* Layer) {
  // The message arrives some time after it was posted, and the node may have been removed in
  // between. The request is then dropped.
  if (node_ == nullptr) return;
  auto* group = dynamic_cast<TExternalGrupaWarstw*>(node_);
  if (Layer == nullptr || group == nullptr) {
    view_.QueueRedraw(node_);
    return;
  }
  // A layer that the group does not hold is ignored rather than widened to a redraw of the whole
  // group.
  if (TExternalWarstwa* child = group->FindByInterface(Layer)) view_.QueueRedraw(child);
}

// --- The menu ---

void TExternalContainer::SetMenu(const char* Caption, const char* Hint) {
  if (!MenuCreated()) {
    if (parentItem_ == nullptr) throw EInternalError("TExternalContainer.SetMenu");
    // On this first call a null caption gives an item with an empty text. Only later calls treat
    // null as "leave it".
    menuItem_ = parentItem_->Add(TextOf(Caption));
    // The handler keeps a bare pointer to the container, so the item must be deleted before the
    // container goes, which RemoveMenu does.
    menuItem_->OnClick = [this](platform::TComponent&) { TopItemClick(); };
    flags_ |= kMenuCreated;
  } else if (Caption != nullptr) {
    menuItem_->SetCaption(TextOf(Caption));
  }
  if (Hint != nullptr) menuItem_->SetHint(TextOf(Hint));
}

void TExternalContainer::SetMenuItem(std::int32_t Id, const char* Caption, const char* Hint, std::int32_t Flags) {
  if (!MenuCreated()) throw EInternalError("TExternalContainer.SetMenuItem");
  // Each new sub-item and its id are appended together. itemIds_ must stay in step with the menu,
  // since an id's position serves as the index of its sub-item.
  const auto addItem = [this](std::int32_t ItemId, const std::string& Text) {
    platform::TMenuItem* item = menuItem_->Add(Text);
    item->OnClick = [this, ItemId](platform::TComponent&) { ItemClick(ItemId); };
    itemIds_.push_back(ItemId);
    return item;
  };
  // An empty menu is the state after SetMenu and again after Deactivate, so the closing item is
  // made anew in each activation.
  if (menuItem_->Count() == 0) {
    itemIds_.clear();
    addItem(kCloseItemId, kCloseCaption);
  }
  // Id 1 is found here as well, so a plug-in can change the text and the check of the closing
  // item, but ItemClick still treats it as the request to stop.
  const auto at = std::find(itemIds_.begin(), itemIds_.end(), Id);
  if (at != itemIds_.end()) {
    platform::TMenuItem* item = menuItem_->Items(static_cast<int>(at - itemIds_.begin()));
    if (Caption != nullptr) item->SetCaption(TextOf(Caption));
    if (Hint != nullptr) item->SetHint(TextOf(Hint));
    // The check is set on each call, even when both texts are null: Flags 3 checks the item, Flags
    // 2 clears it.
    item->SetChecked((Flags & 1) != 0);
    return;
  }
  std::string caption = TextOf(Caption);
  if (Id == kCloseItemId && Caption == nullptr) caption = kCloseCaption;
  platform::TMenuItem* item = addItem(Id, caption);
  if (Hint != nullptr) item->SetHint(TextOf(Hint));
  item->SetChecked((Flags & 1) != 0);
  // Just before the last sub-item, so that "Zamknij" stays last.
  const int last = menuItem_->Count() - 1;
  // With ids 5 and 1 in place, adding 7 gives 5, 1, 7. The last index is 2, so the item moves to
  // index 1, and the rotation swaps the last two ids to 5, 7, 1.
  menuItem_->Insert(last - 1, item);
  std::rotate(itemIds_.end() - 2, itemIds_.end() - 1, itemIds_.end());
}

void TExternalContainer::TopItemClick() {
  if (!Active()) {
    // A zero answer leaves the item unchecked and the plug-in inactive, so the next click tries
    // again. While Activate itself runs, Active() is still false.
    if (plugin_->Vtbl->Activate(plugin_) != 0) {
      menuItem_->SetChecked(true);
      flags_ |= kActive;
    }
    return;
  }
  // With sub-items present the closing item does the stopping. Without them a click on this item
  // is the user's only way to end the plug-in.
  if (menuItem_->Count() == 0) Stop();
}

void TExternalContainer::ItemClick(std::int32_t Id) {
  // The closing id is handled here and never reaches the plug-in's MenuCommand.
  if (Id == kCloseItemId) {
    Stop();
    return;
  }
  plugin_->Vtbl->MenuCommand(plugin_, Id);
}

// --- Start and stop ---

void TExternalContainer::Stop() {
  // The plug-in may refuse, and then nothing has changed yet. Reset and the destructor call
  // Deactivate without this question.
  if (plugin_->Vtbl->CanClose(plugin_) == 0) return;
  Deactivate();
  view_.StartRedraw();
}

void TExternalContainer::Deactivate() {
  // A tool of the plug-in ends while the plug-in is still active (it hears
  // the end), and none of its tools reaches this container afterwards. (A
  // view that is going frees its tool itself.)
  if (!view_.Destroying()) EndOwnTool();
  toolLink_->Container = nullptr;
  // A fresh link serves the tools of the next activation. Putting the container back into the old
  // one would bring tools from before the stop to life again.
  toolLink_ = std::make_shared<TExternalToolLink>();
  toolLink_->Container = this;
  // Called while the layers are still in the view; AfterDeactivate follows once the node has been
  // removed.
  plugin_->Vtbl->Deactivate(plugin_);
  if (MenuCreated()) {
    while (menuItem_->Count() > 0) menuItem_->Delete(menuItem_->Count() - 1);
    itemIds_.clear();
  }
  RemoveNode();
  plugin_->Vtbl->AfterDeactivate(plugin_);
  // The plug-in's own item stays, unchecked and without sub-items, so that a click can activate it
  // again.
  if (MenuCreated()) menuItem_->SetChecked(false);
  // Cleared last, so Active() remains true during both callbacks.
  flags_ &= static_cast<std::uint8_t>(~kActive);
}

// An inactive plug-in is not asked and never blocks closing.
bool TExternalContainer::CanClose() { return !Active() || plugin_->Vtbl->CanClose(plugin_) != 0; }

void TExternalContainer::Reset() {
  if (Active()) Deactivate();
  // A layer added before any activation goes with the tree as well.
  else if (node_ != nullptr) RemoveNode();
}

// --- Layers ---

void TExternalContainer::SetGrupaWarstw(const char* Name) {
  if (node_ != nullptr) throw EInternalError("TExternalContainer.SetGrupaWarstw");
  auto group = std::make_unique<TExternalGrupaWarstw>(TextOf(Name));
  // The address is taken before ownership moves to the view, and node_ is set only after
  // AddWarstwa returns. If that call throws, node_ stays null.
  TWarstwaOgolna* node = group.get();
  view_.AddWarstwa(std::move(group));
  node_ = node;
}

void TExternalContainer::AddWarstwa(IExternalWarstwa* Layer, const char* Name) {
  if (Layer == nullptr || Layer->Vtbl == nullptr) throw EInternalError("TExternalContainer.AddWarstwa");
  auto* group = dynamic_cast<TExternalGrupaWarstw*>(node_);
  // Three cases: without a node the layer becomes the node, with a group it becomes a child, and
  // beside a single layer it is refused.
  if (node_ != nullptr && group == nullptr) throw EInternalError("TExternalContainer.AddWarstwa");
  auto layer = std::make_unique<TExternalWarstwa>(Layer, TextOf(Name));
  TWarstwaOgolna* node = layer.get();
  if (group == nullptr) {
    view_.AddWarstwa(std::move(layer));
    node_ = node;
  } else {
    // The redraw thread reads the group's children under its lock, which
    // AddChild takes.
    group->AddChild(std::move(layer));
  }
  view_.QueueRedraw(node);
}

// --- Tools ---

namespace {

// Installs a point or line tool of a plug-in as the view's tool: each point
// and the tool's end reach the plug-in's container while it is there.
template <class TTool>
void* InstallPluginTool(TTvView& View, const std::shared_ptr<TExternalToolLink>& Link, bool Line,
                        const char* Hint, std::int32_t Data) {
  // The callbacks hold the link by shared pointer, not the container, so the null test inside them
  // still works when the tool outlives the container.
  auto tool = std::make_unique<TTool>(
      Link,
      [Link, Line, Data](TKrzyz* Sender) {
        if (Link->Container != nullptr) Link->Container->ToolPoint(Line, Data, Sender);
        return false;
      },
      TextOf(Hint));
  tool->OnFinish = [Link, Data](TKrzyz*, std::int32_t) {
    if (Link->Container != nullptr) Link->Container->ToolEnded(Data);
  };
  void* handle = tool.get();
  View.SetKrzyz(std::move(tool));
  return handle;
}

}  // namespace

void* TExternalContainer::CreatePointTool(const char* Hint, std::int32_t Data) {
  return InstallPluginTool<TExternalPointKrzyz>(view_, toolLink_, false, Hint, Data);
}

void* TExternalContainer::CreateLineTool(const char* Hint, std::int32_t Data) {
  return InstallPluginTool<TExternalLineKrzyz>(view_, toolLink_, true, Hint, Data);
}

void TExternalContainer::ToolPoint(bool Line, std::int32_t Data, TKrzyz* Tool) {
  auto* latch = dynamic_cast<TLatchKrzyz*>(Tool);
  // plugin_ is null while Start runs and after ReleasePlugin; a point entered then is dropped.
  if (latch == nullptr || plugin_ == nullptr) return;
  TLatchEntry last;
  latch->GetPrevEntry(last);
  TvPointEntry a{};
  TvPointEntry b{};
  if (Line) {
    // The start of the line and its last point.
    a = EntryOf(latch->Entries[0]);
    b = EntryOf(last);
  } else {
    // The point and the tool's step (the sight's half-size).
    a = EntryOf(last);
    const TRealPoint step = latch->GetCelownikSize();
    // Only Point is filled, so for a point tool the Word of the second entry is always 0.
    b.Point = TvRealPoint{step.X, step.Y};
  }
  // The last argument tells the two kinds of event apart: 0 for an entered point, 1 for the end of
  // the tool, sent by ToolEnded.
  plugin_->Vtbl->ToolEvent(plugin_, &a, &b, Data, 0);
}

void TExternalContainer::ToolEnded(std::int32_t Data) {
  if (plugin_ == nullptr) return;
  // The plug-in gets pointers to zeroed entries rather than null, so it can read both arguments in
  // either kind of event.
  const TvPointEntry none{};
  plugin_->Vtbl->ToolEvent(plugin_, &none, &none, Data, 1);
}

void TExternalContainer::EndOwnTool() {
  const TExternalToolLink* link = LinkOf(view_.Krzyz());
  // Comparing with the current link leaves alone the tools of other containers and those from an
  // earlier activation.
  if (link != nullptr && link == toolLink_.get()) view_.ResetKrzyz();
}

// --- Geometry, waiting, sublayers ---

bool TExternalContainer::ClipSegment(TvRealPoint* Segment, const TvRealRect& Rect) {
  // The borders are sorted first, so a rectangle with its sides given in either order works.
  const double left = std::min(Rect.Left, Rect.Right);
  const double right = std::max(Rect.Left, Rect.Right);
  const double low = std::min(Rect.Top, Rect.Bottom);
  const double high = std::max(Rect.Top, Rect.Bottom);
  // One bit for each border an end lies beyond, so a corner region has two: with borders 0 and 10
  // the point (15, 15) gets 2 + 8 = 10.
  enum : unsigned { kLeft = 1, kRight = 2, kLow = 4, kHigh = 8 };
  const auto code = [&](const TvRealPoint& P) {
    unsigned c = 0;
    if (P.X < left) c |= kLeft;
    else if (P.X > right) c |= kRight;
    if (P.Y < low) c |= kLow;
    else if (P.Y > high) c |= kHigh;
    return c;
  };
  TvRealPoint& a = Segment[0];
  TvRealPoint& b = Segment[1];
  unsigned ca = code(a);
  unsigned cb = code(b);
  // Every round moves one end onto a border line; four rounds per end at
  // most (a non-finite coordinate never settles and is refused).
  for (int round = 0; round < 8; ++round) {
    if ((ca | cb) == 0) return true;
    // Both ends lie beyond the same border, so nothing is visible. Ends moved in earlier rounds
    // are not restored, so Segment may have changed although the answer is false.
    if ((ca & cb) != 0) return false;
    // With borders 0 and 10, (5, -5) to (15, 15) has the codes 4 and 10. The first end moves to
    // (7.5, 0), the second to (12.5, 10), which is still too far right, and then to (10, 5). Both
    // codes are now 0 and the next round answers true.
    const unsigned out = ca != 0 ? ca : cb;
    TvRealPoint p{};
    if ((out & kHigh) != 0) {
      // The other end cannot lie beyond this border too, or the test above would have returned.
      // For finite input the two Y values therefore differ and the division is defined. The same
      // holds for the other three borders.
      p.X = a.X + (b.X - a.X) * (high - a.Y) / (b.Y - a.Y);
      p.Y = high;
    } else if ((out & kLow) != 0) {
      p.X = a.X + (b.X - a.X) * (low - a.Y) / (b.Y - a.Y);
      p.Y = low;
    } else if ((out & kRight) != 0) {
      p.Y = a.Y + (b.Y - a.Y) * (right - a.X) / (b.X - a.X);
      p.X = right;
    } else {
      p.Y = a.Y + (b.Y - a.Y) * (left - a.X) / (b.X - a.X);
      p.X = left;
    }
    // Tells which end was chosen: if ca was 0, out is the nonzero cb and cannot equal it. Two
    // equal nonzero codes have already been refused.
    if (out == ca) {
      a = p;
      ca = code(a);
    } else {
      b = p;
      cb = code(b);
    }
  }
  return (ca | cb) == 0;
}

void TExternalContainer::WaitForHandle(std::int32_t Handle) { platform::WaitForHandlePumpingPaint(Handle); }

void* TExternalContainer::FindWarstwa(const char* Path, const char* Name) {
  std::string pattern = TextOf(Path);
  const std::string name = TextOf(Name);
  // The separator is added only where it is missing: "A" and "B" give "A\B", and so does "A\" with
  // "B". An empty path gives the name alone.
  if (!name.empty()) pattern += (pattern.empty() || pattern.back() == '\\' ? "" : "\\") + name;
  if (pattern.empty() || view_.Root() == nullptr) return nullptr;
  TCancel cancel(kLongCancelDelay, kSearchCaption);
  TViewTreeActions actions(view_);
  // The tree's names are compared in upper case.
  TFindWarstwaPath finder(kMaskText | kMaskLine, platform::UpperCase(pattern), &actions, &cancel);
  finder.Execute(*view_.Root());
  // Nothing found and a node that is not a sublayer both end as null.
  auto* sublayer = dynamic_cast<TPodwarstwa*>(finder.FoundNode);
  if (sublayer == nullptr) return nullptr;
  // Converted to the base class before it becomes a void pointer, because SublayerAt compares base
  // addresses.
  void* handle = static_cast<TWarstwaOgolna*>(sublayer);
  if (std::find(sublayerHandles_.begin(), sublayerHandles_.end(), handle) == sublayerHandles_.end())
    sublayerHandles_.push_back(handle);
  return handle;
}

void TExternalContainer::AddObject(void* Sublayer, const unsigned char* Record) {
  if (Record == nullptr) throw EInternalError("TExternalContainer.AddObject");
  TPodwarstwa* target = nullptr;
  if (Sublayer != nullptr) {
    // Only a handle this container gave out, and only while its sublayer is
    // still in the view's tree.
    const bool known =
        std::find(sublayerHandles_.begin(), sublayerHandles_.end(), Sublayer) != sublayerHandles_.end();
    if (known && view_.Root() != nullptr) target = SublayerAt(*view_.Root(), Sublayer);
    if (target == nullptr) throw EInternalError("TExternalContainer.AddObject: Nieznana podwarstwa");
  }
  // The pointer comes without a length, so the plug-in must supply at least
  // ObjectSaveRecord::kSize readable bytes.
  ObjectSaveRecord record =
      ObjectSaveRecord::FromBytes(std::span<const std::uint8_t>(Record, ObjectSaveRecord::kSize));
  // A new object.
  record.SetLong(kRecIndex, 0xFFFFFFFFu);
  view_.AddToWarstwa(target, record);
}

// --- TExternalManager -------------------------------------------------------------

TExternalManager::TExternalManager(TTvView& View, platform::TMenuItem* MenuItem, std::string PluginFolder,
                                   TExternalTicks Ticks)
    : menuItem_(MenuItem) {
  // Added before any plug-in starts, as the containers add their own items to the same parent.
  if (menuItem_ != nullptr) separator_ = menuItem_->Add(kSeparator);
  if (PluginFolder.empty()) return;  // never the current folder
  std::vector<platform::FolderEntry> entries;
  // A folder that cannot be listed leaves the manager without containers, but the separator stays.
  if (!platform::ListFolder(PluginFolder, kPluginMask, entries)) return;
  for (const platform::FolderEntry& entry : entries) {
    const std::string path = platform::JoinPath(PluginFolder, entry.name);
    // Regular files only: a pipe or a device would hang the loader.
    if (entry.isDirectory || !platform::FileExists(path)) continue;
    auto library = platform::TSharedLibrary::Load(path);
    if (library == nullptr) continue;
    auto start = library->Entry<void(IExternalPlugin**, IExternalContainer*)>(kPluginEntry);
    if (start == nullptr) continue;  // the library is unloaded here
    try {
      // The start function lies inside the library, so ownership of the library moves into the
      // container along with it. Ticks is copied, because the next plug-in needs it too.
      containers_.push_back(std::make_unique<TExternalContainer>(start, std::move(library), View, menuItem_, Ticks));
    } catch (const std::exception& e) {
      // Shown as the application shows any error; the library is unloaded.
      platform::Application().HandleException(
          std::make_exception_ptr(ETvError("Nie uruchomiono wtyczki " + entry.name + ": " + e.what())));
    } catch (...) {
      platform::Application().HandleException(
          std::make_exception_ptr(ETvError("Nie uruchomiono wtyczki " + entry.name)));
    }
  }
}

TExternalManager::~TExternalManager() {
  while (!containers_.empty()) containers_.pop_back();
  if (menuItem_ != nullptr && separator_ != nullptr) {
    // Looked up only now, since the containers have just removed their own items and may have
    // shifted the positions.
    const int index = menuItem_->IndexOf(separator_);
    if (index >= 0) menuItem_->Delete(index);
  }
}

void TExternalManager::ResetAll() {
  // The containers and their libraries stay, so each plug-in can be activated again on the new
  // layers.
  for (auto& container : containers_) container->Reset();
}

bool TExternalManager::CanClose() {
  for (auto& container : containers_)
    if (!container->CanClose()) return false;
  // The loop ends at the first refusal, so later plug-ins are not asked. Those that agreed earlier
  // stay active, because nothing is deactivated here.
  return true;
}

// The value from the message is only compared with the live containers and never followed itself,
// so a message that outlived its container is dropped.
void TExternalManager::HandleMessage(std::intptr_t Container, std::uintptr_t Layer) {
  for (auto& container : containers_)
    if (reinterpret_cast<std::intptr_t>(container.get()) == Container) {
      container->HandleViewMessage(reinterpret_cast<IExternalWarstwa*>(Layer));
      return;
    }
}
