/* The interface between the map view and its layer plug-ins.
 *
 * A plug-in is a shared object ("*.so") in the program's plug-in folder that
 * exports TvDllStart with the C calling convention. Each interface is a
 * structure whose first member points at a table of C functions; every
 * function takes the interface itself first. The first three functions of
 * every table are QueryInterface, AddRef and Release, in the manner of
 * reference-counted component objects: whoever stores an interface holds a
 * reference to it. The container's own interface counts nothing (its AddRef
 * and Release answer 0) and lives as long as the view keeps the plug-in.
 *
 * Texts are zero-terminated in code page 1250; a missing text is a null
 * pointer. Booleans are 32-bit integers, 0 false and anything else true.
 *
 * Threads: the program calls a plug-in on its GUI thread, except
 * IExternalWarstwa's PrepareCanvas and Draw, which run on the view's redraw
 * thread. The container may be called from the GUI thread only, and
 * PostRedraw and RedrawWarstwa also from any other thread of the plug-in.
 *
 * This header is plain C (C99) and C++.
 */
#ifndef TOLVIKA_TVPLUGIN_H
#define TOLVIKA_TVPLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The answer of a QueryInterface that knows no such interface. */
#define TV_E_NOINTERFACE ((int32_t)0x80004002u)
/* The size of the buffer a search answer's save record is written into; the
 * record itself takes the first TV_SAVE_RECORD_SIZE bytes. */
#define TV_SAVE_RECORD_SIZE 122
#define TV_SAVE_RECORD_BUFFER 124

typedef struct TvRealPoint {
  double X;
  double Y;
} TvRealPoint;

/* Left and Right bound X, Top and Bottom bound Y, the smaller first (map
 * units: X grows upwards, Y to the right). */
typedef struct TvRealRect {
  double Left;
  double Top;
  double Right;
  double Bottom;
} TvRealRect;

/* A point entered by a tool: the point and a 32-bit word (20 bytes, no
 * padding). */
#pragma pack(push, 4)
typedef struct TvPointEntry {
  TvRealPoint Point;
  int32_t Word;
} TvPointEntry;
#pragma pack(pop)

/* Drawing on the view's canvas in map units, handed to PrepareCanvas and
 * Draw. Canvas is the program's; pass it back as the first argument. Valid
 * only during the call it is given to. */
typedef struct TvCanvasOutput {
  void* Canvas;
  /* Pen: colour 0x00BBGGRR, width in pixels (0 thinnest), style 0 solid,
   * 1 dashed, 2 dotted. */
  void (*SetPen)(void* Canvas, uint32_t Color, int32_t Width, int32_t Style);
  void (*MoveTo)(void* Canvas, double X, double Y);
  void (*LineTo)(void* Canvas, double X, double Y);
  /* The arc of the circle (CX, CY, Radius) from StartAngle by Sweep
   * (radians). The point at angle A is (CX + Radius cos A, CY + Radius sin A):
   * angles grow from the X axis towards the Y axis, which on the screen (X up,
   * Y to the right) turns clockwise, as azimuths do; a negative Sweep turns
   * the other way, a Sweep of 2 pi or more either way is the full circle. */
  void (*Arc)(void* Canvas, double CX, double CY, double Radius, double StartAngle, double Sweep);
  /* Text with its lower-left corner at (X, Y), Height in map units, in the
   * pen's colour. Angle in radians: 0 reads along the Y axis (to the right on
   * the screen), and it grows the way the arc angles grow (clockwise on the
   * screen), as the angles of the map's own texts do. */
  void (*TextOut)(void* Canvas, double X, double Y, double Height, double Angle, const char* Text);
  /* Map point to device pixels. */
  void (*WorldToDevice)(void* Canvas, double X, double Y, int32_t* DX, int32_t* DY);
  /* The part of the map being drawn and the device pixels per map unit. */
  TvRealRect Window;
  double Scale;
} TvCanvasOutput;

/* A search: the point searched at, its tolerance (map units) and the device
 * pixels per map unit of the view that searches. */
typedef struct TvSearchData {
  TvRealPoint Point;
  double Tolerance;
  double Scale;
} TvSearchData;

typedef struct IExternalWarstwa IExternalWarstwa;
typedef struct IExternalPlugin IExternalPlugin;
typedef struct IExternalContainer IExternalContainer;

/* A layer of the plug-in, made by the plug-in. */
typedef struct IExternalWarstwaVtbl {
  int32_t (*QueryInterface)(IExternalWarstwa* Self, const void* Iid, void** Object);
  uint32_t (*AddRef)(IExternalWarstwa* Self);
  uint32_t (*Release)(IExternalWarstwa* Self);
  void (*GetExtent)(IExternalWarstwa* Self, TvRealRect* Extent);
  void (*PrepareCanvas)(IExternalWarstwa* Self, const TvCanvasOutput* Canvas);
  void (*Draw)(IExternalWarstwa* Self, const TvCanvasOutput* Canvas);
  /* Non-zero when an object lies within Tolerance of Point; the object's
   * save record is then written into Record (TV_SAVE_RECORD_BUFFER bytes). */
  int32_t (*SearchNearest)(IExternalWarstwa* Self, TvRealPoint Point, double Tolerance,
                           const TvSearchData* Data, unsigned char* Record);
  int32_t (*SearchPoint)(IExternalWarstwa* Self, TvRealPoint Point, double Tolerance,
                         const TvSearchData* Data, unsigned char* Record);
  /* The layer's colour, 0x00BBGGRR. */
  uint32_t (*GetColor)(IExternalWarstwa* Self);
} IExternalWarstwaVtbl;
struct IExternalWarstwa {
  const IExternalWarstwaVtbl* Vtbl;
};

/* The plug-in, made by the plug-in in TvDllStart. */
typedef struct IExternalPluginVtbl {
  int32_t (*QueryInterface)(IExternalPlugin* Self, const void* Iid, void** Object);
  uint32_t (*AddRef)(IExternalPlugin* Self);
  uint32_t (*Release)(IExternalPlugin* Self);
  int32_t (*CanClose)(IExternalPlugin* Self);
  void (*Initialize)(IExternalPlugin* Self);
  int32_t (*Activate)(IExternalPlugin* Self);
  void (*Deactivate)(IExternalPlugin* Self);
  void (*AfterDeactivate)(IExternalPlugin* Self);
  void (*MenuCommand)(IExternalPlugin* Self, int32_t Id);
  /* A point tool passes its last entry (the point just entered) and its step
   * (Word 0); a line tool the start of the line and the last point. At the
   * tool's end both entries are zero and End is 1. */
  void (*ToolEvent)(IExternalPlugin* Self, const TvPointEntry* A, const TvPointEntry* B, int32_t Data,
                    int32_t End);
  void (*Done)(IExternalPlugin* Self);
} IExternalPluginVtbl;
struct IExternalPlugin {
  const IExternalPluginVtbl* Vtbl;
};

/* The program's side, one per loaded plug-in. Misuse (SetMenuItem before
 * SetMenu, a second SetGrupaWarstw, a second AddWarstwa without a group, an
 * AddObject without a fitting sublayer) is refused: the call answers -1
 * where it has a result, and the reason is kept for LastError. */
typedef struct IExternalContainerVtbl {
  int32_t (*QueryInterface)(IExternalContainer* Self, const void* Iid, void** Object);
  uint32_t (*AddRef)(IExternalContainer* Self);
  uint32_t (*Release)(IExternalContainer* Self);
  void (*Redraw)(IExternalContainer* Self);
  void (*PostRedraw)(IExternalContainer* Self);
  void (*HandleViewMessage)(IExternalContainer* Self, IExternalWarstwa* Layer);
  int32_t (*RedrawWarstwa)(IExternalContainer* Self, IExternalWarstwa* Layer, int32_t Force);
  void (*SetMenu)(IExternalContainer* Self, const char* Caption, const char* Hint);
  int32_t (*SetMenuItem)(IExternalContainer* Self, int32_t Id, const char* Caption, const char* Hint,
                         int32_t Flags);
  void (*Stop)(IExternalContainer* Self);
  int32_t (*SetGrupaWarstw)(IExternalContainer* Self, const char* Name);
  int32_t (*AddWarstwa)(IExternalContainer* Self, IExternalWarstwa* Layer, const char* Name);
  /* The tool made, as an opaque handle (null when none could be made). */
  void* (*CreatePointTool)(IExternalContainer* Self, const char* Hint, int32_t Data);
  void* (*CreateLineTool)(IExternalContainer* Self, const char* Hint, int32_t Data);
  /* Clips Segment[0]-Segment[1] to Rect in place; non-zero when a part of it
   * is inside. */
  int32_t (*ClipSegment)(IExternalContainer* Self, TvRealPoint* Segment, const TvRealRect* Rect);
  /* Waits until the file descriptor is readable (a pipe or an eventfd the
   * plug-in signals), serving the view's redraw meanwhile, then closes it. */
  void (*WaitForHandle)(IExternalContainer* Self, int32_t Handle);
  /* The sublayer found by path and name (Name may be null), as an opaque
   * handle for AddObject, or null. */
  void* (*FindWarstwa)(IExternalContainer* Self, const char* Path, const char* Name);
  /* Adds the object of the save record (TV_SAVE_RECORD_SIZE bytes) to the
   * sublayer (null: the active line or text sublayer by the record's layer
   * kind); 0 on success, -1 refused. */
  int32_t (*AddObject)(IExternalContainer* Self, void* Sublayer, const unsigned char* Record);
  /* The reason of the last refused call (Polish, code page 1250), or null;
   * valid until the next call. */
  const char* (*LastError)(IExternalContainer* Self);
} IExternalContainerVtbl;
struct IExternalContainer {
  const IExternalContainerVtbl* Vtbl;
};

/* The entry every layer plug-in exports: fills *Plugin with its plug-in
 * (holding one reference the program takes over) and may keep Container for
 * the plug-in's life. */
typedef void (*TvDllStartProc)(IExternalPlugin** Plugin, IExternalContainer* Container);
#define TV_DLL_START "TvDllStart"

#ifdef __cplusplus
}
#endif

#endif
