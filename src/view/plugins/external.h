// The plug-in layers of a map view: every shared object ("*.so") of the
// plug-in folder that exports TvDllStart (layers/tvplugin.h) gets a container
// that is the only thing the plug-in talks to. The container hands the
// plug-in its C interface (IExternalContainer) and keeps the plug-in's
// (IExternalPlugin); it gives the plug-in a menu of its own under the
// document window's layer menu, puts the plug-in's layers (nodes of
// layers/tree/externallayer.h) into the view's tree, asks the view for
// redraws with message 1033, installs snapping point and line tools whose
// points it hands to the plug-in, and adds the objects the plug-in describes
// to the view's sublayers. The manager loads the plug-ins of one view and
// keeps their containers.
//
// The C functions of the container call its C++ members and stop every C++
// error there: a refused call answers -1 where it has a result, and the
// reason is kept for LastError. Sublayer handles the container gave out are
// checked against the view's tree before they are used.
//
// Threads: GUI thread, except PostRedraw and RedrawWarstwa, which any thread
// of the plug-in may call (they only post a message to the view). The manager
// owns its containers; a container owns its plug-in's library, the reference
// to the plug-in, its own menu item and sub-items (through the parent item)
// and the plug-in's node while it is in the view. The view and the menu item
// are not owned and must outlive the manager.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "layers/tvplugin.h"

namespace platform {
class TMenuItem;
class TSharedLibrary;
}  // namespace platform
class TExternalContainer;
class TKrzyz;
class TTvView;
class TWarstwaOgolna;

// Milliseconds of a steady clock as a 32-bit count that wraps (the redraw
// requests compare their signed difference). Any thread.
using TExternalTicks = std::function<std::uint32_t()>;
std::uint32_t SteadyTicks();

// Redraw requests of one layer closer than this are dropped unless forced.
inline constexpr std::int32_t kExternalRedrawInterval = 1000;

// What the tools a container made reach it through: cut when the container
// deactivates or goes, so that a tool outliving it does nothing.
struct TExternalToolLink {
  TExternalContainer* Container = nullptr;
};

class TExternalContainer {
public:
  // Starts the plug-in (Start fills its interface) and initialises it; the
  // plug-in may call back from Initialize on. Raises when the plug-in gives
  // no interface; whatever it made by then is taken back. Ticks: the clock
  // of the redraw requests (none: SteadyTicks).
  TExternalContainer(TvDllStartProc Start, std::unique_ptr<platform::TSharedLibrary> Library, TTvView& View,
                     platform::TMenuItem* ParentItem, TExternalTicks Ticks = {});
  // Deactivates an active plug-in, calls Done, releases the plug-in, takes
  // its menu item away and frees its library.
  ~TExternalContainer();
  TExternalContainer(const TExternalContainer&) = delete;
  TExternalContainer& operator=(const TExternalContainer&) = delete;

  // The C table given to the plug-in.
  IExternalContainer* Interface() { return &iface_.Base; }
  // The container behind an interface this program made, or null.
  static TExternalContainer* FromInterface(IExternalContainer* Self);

  // --- The operations of IExternalContainer (EInternalError on misuse) ---
  // A full redraw of the view at once.
  void Redraw();
  // Any thread: posts 1033 (0, 0) to the view.
  void PostRedraw();
  // The plug-in's node (Layer null or the node not a group), else the
  // group's child of Layer, queued for drawing.
  void HandleViewMessage(IExternalWarstwa* Layer);
  // Any thread: posts 1033 (Layer, this container) when Force or at least
  // kExternalRedrawInterval ms passed since the last post; true when posted.
  bool RedrawWarstwa(IExternalWarstwa* Layer, bool Force);
  // The plug-in's own item under the parent item (made by the first call);
  // caption and hint set (a null one leaves its text).
  void SetMenu(const char* Caption, const char* Hint);
  // "TExternalContainer.SetMenuItem" without SetMenu. The first sub-item
  // brings "Zamknij" (id 1), which stays last; an item with Id gets the
  // texts given and its check from bit 0 of Flags, else a new one is made.
  void SetMenuItem(std::int32_t Id, const char* Caption, const char* Hint, std::int32_t Flags);
  // Deactivates and redraws the whole view when the plug-in agrees.
  void Stop();
  // "TExternalContainer.SetGrupaWarstw" when the plug-in has a node.
  void SetGrupaWarstw(const char* Name);
  // The layer as the plug-in's node, or as a child of its group; queued for
  // drawing. "TExternalContainer.AddWarstwa" beside a single layer.
  void AddWarstwa(IExternalWarstwa* Layer, const char* Name);
  // Snapping point and line tools installed as the view's tool; every
  // entered point, and the tool's end, goes to ToolEvent with Data. The
  // handle only names the tool.
  void* CreatePointTool(const char* Hint, std::int32_t Data);
  void* CreateLineTool(const char* Hint, std::int32_t Data);
  // Cohen-Sutherland: Segment[0]-Segment[1] clipped to Rect in place; true
  // when a part of it lies inside (its ends moved onto the border).
  static bool ClipSegment(TvRealPoint* Segment, const TvRealRect& Rect);
  // Waits, serving only the view's painting, until the descriptor is
  // readable, then closes it.
  void WaitForHandle(std::int32_t Handle);
  // The sublayer at Path\Name (Name may be null), as a handle for
  // AddObject, or null.
  void* FindWarstwa(const char* Path, const char* Name);
  // The object of the save record added to the sublayer of a handle from
  // FindWarstwa (null: the active line or text sublayer by the record's
  // kind). "TExternalContainer.AddObject" for a handle that names no
  // sublayer of the view (any more); the view's errors otherwise.
  void AddObject(void* Sublayer, const unsigned char* Record);

  // --- The menu and the life of the plug-in ---
  void TopItemClick();
  void ItemClick(std::int32_t Id);
  void Deactivate();
  // False only when active and the plug-in refuses.
  bool CanClose();
  // Deactivates an active plug-in without asking.
  void Reset();

  bool Active() const { return (flags_ & kActive) != 0; }
  bool MenuCreated() const { return (flags_ & kMenuCreated) != 0; }
  // The plug-in's own item once SetMenu made it, else the parent item.
  platform::TMenuItem* MenuItem() const { return menuItem_; }
  // The plug-in's node in the view (a layer or a group), or null.
  TWarstwaOgolna* Node() const { return node_; }
  const std::string& LibraryPath() const;

  // The reason of the last refused call (UTF-8), empty when none; and the
  // same in code page 1250 for the plug-in.
  std::string LastError() const;
  const char* LastErrorCp1250();
  void SetLastError(const std::string& Text);

private:
  static constexpr std::uint8_t kMenuCreated = 0x01;
  static constexpr std::uint8_t kActive = 0x02;

  // The C table; Base first, so that the plug-in's pointer is the struct's.
  struct TInterface {
    IExternalContainer Base;
    std::uint32_t Magic;
    TExternalContainer* Owner;
  };

public:
  // The tools' callbacks: an entered point (Line: of a line tool) and the
  // tool's end, handed to the plug-in's ToolEvent.
  void ToolPoint(bool Line, std::int32_t Data, TKrzyz* Tool);
  void ToolEnded(std::int32_t Data);

private:
  // The plug-in's node leaves the view (the redraw stopped first) and goes.
  void RemoveNode();
  // The view's current tool ends when it is one of this container's.
  void EndOwnTool();
  // Takes the plug-in's item and sub-items away (construction failed, or
  // the container goes).
  void RemoveMenu();
  void ReleasePlugin();

  TInterface iface_;
  std::uint8_t flags_ = 0;
  TTvView& view_;
  IExternalPlugin* plugin_ = nullptr;
  platform::TMenuItem* parentItem_;
  platform::TMenuItem* menuItem_;
  // The sub-items' ids, in the sub-items' order.
  std::vector<std::int32_t> itemIds_;
  // The plug-in's node; the view's tree owns it while it is there.
  TWarstwaOgolna* node_ = nullptr;
  std::unique_ptr<platform::TSharedLibrary> library_;
  TExternalTicks ticks_;
  // The view's window handle (PostMessage from any thread).
  std::uint32_t viewWindow_ = 0;
  std::atomic<std::uint32_t> lastPost_;
  std::shared_ptr<TExternalToolLink> toolLink_;
  // The handles FindWarstwa gave out (compared, never followed).
  std::vector<const void*> sublayerHandles_;
  mutable std::mutex errorLock_;
  std::string lastError_;
  std::string lastErrorCp1250_;
};

class TExternalManager {
public:
  // Adds the separator "-" to MenuItem, then loads every regular file
  // "*.so" of PluginFolder by its full path, in name order: one without
  // TvDllStart is unloaded at once, one that does not load is passed over;
  // a container whose start fails is reported to the user (the library is
  // unloaded). An empty folder name loads nothing.
  TExternalManager(TTvView& View, platform::TMenuItem* MenuItem, std::string PluginFolder,
                   TExternalTicks Ticks = {});
  // Frees the containers (last first) and takes the separator away.
  ~TExternalManager();
  TExternalManager(const TExternalManager&) = delete;
  TExternalManager& operator=(const TExternalManager&) = delete;

  // The view's layer base is replaced: every active plug-in is deactivated.
  void ResetAll();
  // Before the document closes: false when an active plug-in refuses.
  bool CanClose();
  // Message 1033 of the view for Container (a value no container of this
  // manager has is dropped) with the layer interface Layer.
  void HandleMessage(std::intptr_t Container, std::uintptr_t Layer);

  int Count() const { return static_cast<int>(containers_.size()); }
  TExternalContainer& Container(int Index) const { return *containers_.at(static_cast<std::size_t>(Index)); }
  platform::TMenuItem* Separator() const { return separator_; }

private:
  platform::TMenuItem* menuItem_;
  platform::TMenuItem* separator_ = nullptr;
  std::vector<std::unique_ptr<TExternalContainer>> containers_;
};
