// The layer plug-ins of the plug-in container tests and the screen check: one
// source built as one shared object per variant (LAYERPLUGIN_<variant>):
//   nostart   exports no TvDllStart;
//   layers    a plug-in with a menu, a group of two layers that draw a
//             figure and answer a search with a point, and point and line
//             tools started from its menu;
//   refuse    the same, refusing to close;
//   nullstart a start that gives no plug-in;
//   throwstart a start that raises.
// Texts are code page 1250 bytes.
//
// When LAYERPLUGIN_TRACE names a file, the library appends "load <variant>"
// and "unload <variant>" to it when it is loaded and unloaded. The tests read
// what the plug-in saw through the exported LayerPlugin* functions (the
// library opened a second time is the same library). The counters are
// atomic: the layers draw on the view's redraw thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "layers/tvplugin.h"

namespace {

#if defined(LAYERPLUGIN_nostart)
const char kVariant[] = "nostart";
#elif defined(LAYERPLUGIN_layers)
const char kVariant[] = "layers";
#define HAS_PLUGIN 1
#elif defined(LAYERPLUGIN_refuse)
const char kVariant[] = "refuse";
#define HAS_PLUGIN 1
#define REFUSES_CLOSE 1
#elif defined(LAYERPLUGIN_nullstart)
const char kVariant[] = "nullstart";
#elif defined(LAYERPLUGIN_throwstart)
const char kVariant[] = "throwstart";
#else
#error "no LAYERPLUGIN_<variant> defined"
#endif

void Trace(const char* What) {
  const char* file = std::getenv("LAYERPLUGIN_TRACE");
  if (file == nullptr || *file == '\0') return;
  if (std::FILE* f = std::fopen(file, "a")) {
    std::fprintf(f, "%s %s\n", What, kVariant);
    std::fclose(f);
  }
}

__attribute__((constructor)) void Loaded() { Trace("load"); }
__attribute__((destructor)) void Unloaded() { Trace("unload"); }

#if defined(HAS_PLUGIN)

// Menu ids.
constexpr std::int32_t kPointItem = 2;
constexpr std::int32_t kLineItem = 3;
constexpr std::int32_t kPointData = 7;
constexpr std::int32_t kLineData = 8;
// The figure's colour, 0x00BBGGRR: magenta.
constexpr std::uint32_t kFigureColour = 0x00FF00FF;

// What the plug-in saw, GUI-thread events one a line.
std::string g_log;
std::atomic<int> g_draws{0};
std::atomic<int> g_drawing{0};
std::atomic<int> g_slowDrawMs{0};
std::atomic<int> g_layersAlive{0};
IExternalContainer* g_container = nullptr;
// The points the point tool gave, drawn as crosses by the first layer (read
// on the redraw thread).
std::mutex g_pointsLock;
std::vector<TvRealPoint> g_points;

void Log(const std::string& Line) { g_log += Line + "\n"; }
std::string Num(double V) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", V);
  return buffer;
}

// --- A layer ---

struct TLayer {
  IExternalWarstwa Base;
  std::atomic<std::uint32_t> Refs;
  int Index;
};

std::uint32_t LayerAddRef(IExternalWarstwa* Self) { return ++reinterpret_cast<TLayer*>(Self)->Refs; }
std::uint32_t LayerRelease(IExternalWarstwa* Self) {
  auto* layer = reinterpret_cast<TLayer*>(Self);
  const std::uint32_t left = --layer->Refs;
  if (left == 0) {
    delete layer;
    --g_layersAlive;
  }
  return left;
}
std::int32_t LayerQueryInterface(IExternalWarstwa*, const void*, void** Object) {
  if (Object != nullptr) *Object = nullptr;
  return TV_E_NOINTERFACE;
}
void LayerGetExtent(IExternalWarstwa*, TvRealRect* Extent) { *Extent = TvRealRect{0, 0, 0, 0}; }
void LayerPrepareCanvas(IExternalWarstwa*, const TvCanvasOutput* Canvas) {
  Canvas->SetPen(Canvas->Canvas, kFigureColour, 3, 0);
}
// A frame around the middle of the part drawn and its two diagonals (the
// first layer), or a circle in it (the second).
void LayerDraw(IExternalWarstwa* Self, const TvCanvasOutput* Canvas) {
  ++g_drawing;
  const int index = reinterpret_cast<TLayer*>(Self)->Index;
  const TvRealRect& w = Canvas->Window;
  const double x1 = w.Left + (w.Right - w.Left) / 4, x2 = w.Right - (w.Right - w.Left) / 4;
  const double y1 = w.Top + (w.Bottom - w.Top) / 4, y2 = w.Bottom - (w.Bottom - w.Top) / 4;
  const int slow = g_slowDrawMs.load();
  for (int step = 0; step < (slow > 0 ? slow : 1); ++step) {
    if (index == 0) {
      Canvas->MoveTo(Canvas->Canvas, x1, y1);
      Canvas->LineTo(Canvas->Canvas, x2, y1);
      Canvas->LineTo(Canvas->Canvas, x2, y2);
      Canvas->LineTo(Canvas->Canvas, x1, y2);
      Canvas->LineTo(Canvas->Canvas, x1, y1);
      Canvas->LineTo(Canvas->Canvas, x2, y2);
      Canvas->MoveTo(Canvas->Canvas, x1, y2);
      Canvas->LineTo(Canvas->Canvas, x2, y1);
      const double arm = (w.Right - w.Left) / 40;
      std::lock_guard<std::mutex> lock(g_pointsLock);
      for (const TvRealPoint& p : g_points) {
        Canvas->MoveTo(Canvas->Canvas, p.X - arm, p.Y - arm);
        Canvas->LineTo(Canvas->Canvas, p.X + arm, p.Y + arm);
        Canvas->MoveTo(Canvas->Canvas, p.X - arm, p.Y + arm);
        Canvas->LineTo(Canvas->Canvas, p.X + arm, p.Y - arm);
      }
    } else {
      Canvas->Arc(Canvas->Canvas, (x1 + x2) / 2, (y1 + y2) / 2, (x2 - x1) / 8, 0, 7);
    }
    if (slow > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ++g_draws;
  --g_drawing;
}
// A point at the searched point, as a line layer's record.
std::int32_t LayerSearch(IExternalWarstwa*, TvRealPoint Point, double, const TvSearchData*, unsigned char* Record) {
  std::memset(Record, 0, TV_SAVE_RECORD_BUFFER);
  Record[2] = 2;
  Record[3] = 0;
  std::memcpy(Record + 12, &Point.X, 8);
  std::memcpy(Record + 20, &Point.Y, 8);
  std::memcpy(Record + 28, &Point.X, 8);
  std::memcpy(Record + 36, &Point.Y, 8);
  return 1;
}
std::uint32_t LayerGetColor(IExternalWarstwa*) { return kFigureColour; }

const IExternalWarstwaVtbl kLayerTable = {LayerQueryInterface, LayerAddRef,  LayerRelease,
                                          LayerGetExtent,      LayerPrepareCanvas, LayerDraw,
                                          LayerSearch,         LayerSearch,  LayerGetColor};

TLayer* NewLayer(int Index) {
  ++g_layersAlive;
  return new TLayer{{&kLayerTable}, {1}, Index};
}

// --- The plug-in ---

struct TPlugin {
  IExternalPlugin Base;
  std::atomic<std::uint32_t> Refs;
  TLayer* Layers[2];
};

std::uint32_t PluginAddRef(IExternalPlugin* Self) { return ++reinterpret_cast<TPlugin*>(Self)->Refs; }
std::uint32_t PluginRelease(IExternalPlugin* Self) {
  auto* plugin = reinterpret_cast<TPlugin*>(Self);
  const std::uint32_t left = --plugin->Refs;
  if (left == 0) {
    Log("freed");
    delete plugin;
  }
  return left;
}
std::int32_t PluginQueryInterface(IExternalPlugin*, const void*, void** Object) {
  if (Object != nullptr) *Object = nullptr;
  return TV_E_NOINTERFACE;
}
std::int32_t PluginCanClose(IExternalPlugin*) {
  Log("canclose");
#if defined(REFUSES_CLOSE)
  return 0;
#else
  return 1;
#endif
}
void PluginInitialize(IExternalPlugin*) {
  Log("initialize");
  // "Wtyczka &testowa"
  g_container->Vtbl->SetMenu(g_container, "Wtyczka &testowa", "Warstwy wtyczki testowej");
}
std::int32_t PluginActivate(IExternalPlugin* Self) {
  Log("activate");
  auto* plugin = reinterpret_cast<TPlugin*>(Self);
  IExternalContainer* c = g_container;
  c->Vtbl->SetGrupaWarstw(c, "Wtyczka");
  for (int i = 0; i < 2; ++i) {
    plugin->Layers[i] = NewLayer(i);
    c->Vtbl->AddWarstwa(c, &plugin->Layers[i]->Base, i == 0 ? "Figura" : "Ko\xB3o");  // "Koło"
  }
  c->Vtbl->SetMenuItem(c, kPointItem, "&Punkt", "Wska\xBF punkt", 0);  // "Wskaż punkt"
  c->Vtbl->SetMenuItem(c, kLineItem, "&Linia", nullptr, 0);
  return 1;
}
void PluginDeactivate(IExternalPlugin*) { Log("deactivate"); }
void PluginAfterDeactivate(IExternalPlugin* Self) {
  Log("afterdeactivate");
  {
    std::lock_guard<std::mutex> lock(g_pointsLock);
    g_points.clear();
  }
  auto* plugin = reinterpret_cast<TPlugin*>(Self);
  for (TLayer*& layer : plugin->Layers) {
    if (layer != nullptr) LayerRelease(&layer->Base);
    layer = nullptr;
  }
}
void PluginMenuCommand(IExternalPlugin*, std::int32_t Id) {
  Log("menu " + std::to_string(Id));
  IExternalContainer* c = g_container;
  if (Id == kPointItem) c->Vtbl->CreatePointTool(c, "Wska\xBF punkt wtyczki", kPointData);
  if (Id == kLineItem) c->Vtbl->CreateLineTool(c, "Wska\xBF lini\xEA wtyczki", kLineData);
}
void PluginToolEvent(IExternalPlugin* Self, const TvPointEntry* A, const TvPointEntry* B, std::int32_t Data,
                     std::int32_t End) {
  Log("tool " + std::to_string(Data) + " " + Num(A->Point.X) + "," + Num(A->Point.Y) + " " + Num(B->Point.X) +
      "," + Num(B->Point.Y) + (End != 0 ? " end" : ""));
  // A point of the point tool is marked on the first layer at once.
  auto* plugin = reinterpret_cast<TPlugin*>(Self);
  if (End != 0 || Data != kPointData || plugin->Layers[0] == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(g_pointsLock);
    g_points.push_back(A->Point);
  }
  g_container->Vtbl->RedrawWarstwa(g_container, &plugin->Layers[0]->Base, 1);
}
void PluginDone(IExternalPlugin*) { Log("done"); }

const IExternalPluginVtbl kPluginTable = {PluginQueryInterface, PluginAddRef,      PluginRelease,
                                          PluginCanClose,       PluginInitialize,  PluginActivate,
                                          PluginDeactivate,     PluginAfterDeactivate, PluginMenuCommand,
                                          PluginToolEvent,      PluginDone};

#endif

}  // namespace

extern "C" {

#if !defined(LAYERPLUGIN_nostart)
__attribute__((visibility("default"))) void TvDllStart(IExternalPlugin** Plugin, IExternalContainer* Container) {
#if defined(HAS_PLUGIN)
  g_container = Container;
  *Plugin = &(new TPlugin{{&kPluginTable}, {1}, {nullptr, nullptr}})->Base;
#elif defined(LAYERPLUGIN_nullstart)
  (void)Container;
  *Plugin = nullptr;
#else
  (void)Plugin;
  (void)Container;
  throw std::runtime_error("wtyczka odmawia startu");
#endif
}
#else
// A library of the folder that is no layer plug-in.
__attribute__((visibility("default"))) int LayerPluginOther() { return 1; }
#endif

#if defined(HAS_PLUGIN)
__attribute__((visibility("default"))) const char* LayerPluginLog() { return g_log.c_str(); }
__attribute__((visibility("default"))) void LayerPluginClearLog() { g_log.clear(); }
__attribute__((visibility("default"))) int LayerPluginDraws() { return g_draws.load(); }
__attribute__((visibility("default"))) int LayerPluginDrawing() { return g_drawing.load(); }
__attribute__((visibility("default"))) int LayerPluginLayersAlive() { return g_layersAlive.load(); }
// Each draw takes about Ms milliseconds, drawing all the while.
__attribute__((visibility("default"))) void LayerPluginSetSlowDraw(int Ms) { g_slowDrawMs.store(Ms); }
__attribute__((visibility("default"))) IExternalContainer* LayerPluginContainer() { return g_container; }
#endif

}  // extern "C"
