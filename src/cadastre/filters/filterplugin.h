/* The entry points of a filter plug-in, for plug-in authors and for the
   program's descriptor (filterdescr.h). A filter plug-in is a Linux shared
   object ("*.so") in the program's plug-in folder; it decides, record by
   record, whether a point, a parcel, a topographic object or a graphic
   element of a layer takes part in an operation (a record filter), or it
   chooses the fill of a hatched parcel or object or of a marked layer
   element (a fill filter). Records reach it as tagged texts: "|[Tag]value"
   items and a closing "|", code page 1250, zero-terminated, at most 1024
   bytes and the zero.

   Plain C: every entry point has the C calling convention and is exported
   under its name (declare them extern "C" in C++). A Boolean result is an
   int32_t: 0 false, any other value true. Every call comes from the
   program's GUI thread; texts the program passes are valid only during the
   call. */
#ifndef TOLVIKA_FILTERPLUGIN_H
#define TOLVIKA_FILTERPLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The description buffer of GetFilterInfo and the room of a tagged text,
   the terminating zero included. */
#define TOLVIKA_FILTER_TEXT_SIZE 1025

/* Kind bits: the uses a filter serves. The low byte: record filters
   (OpenFilter, PassFilter, CloseFilter required); the second byte: fill
   filters (OpenFillFilter, PassFillFilter, CloseFillFilter required). */
#define TOLVIKA_FILTER_LOTS 0x1u          /* choosing parcels; parcel text */
#define TOLVIKA_FILTER_POINTS 0x2u        /* choosing points; point text */
#define TOLVIKA_FILTER_OBJECTS 0x4u       /* marking objects; object text */
#define TOLVIKA_FILTER_OBJECT_EXPORT 0x8u /* export of objects; object text */
#define TOLVIKA_FILL_LOTS 0x100u          /* hatching of parcels */
#define TOLVIKA_FILL_OBJECTS 0x200u       /* hatching of objects */
#define TOLVIKA_FILL_ELEMENTS 0x400u      /* colour marking of layer elements */

/* One legend entry a fill filter fills. On Linux (64-bit) it is 16 bytes:
   offset 0 the palette index (0 to 999), offset 4 the colour value,
   offset 8 a pointer-sized field (8 bytes) with the address of a
   zero-terminated code page 1250 description, or a null pointer. The
   address must stay valid until CloseFillFilter. */
typedef struct TolvikaFilterLegendEntry {
  uint32_t PaletteIndex;
  uint32_t Colour;
  const char *Description;
} TolvikaFilterLegendEntry;

/* The legend table OpenFillFilter gets: zero-filled room for 1001 entries,
   of which at most 983 are read. */
#define TOLVIKA_FILTER_LEGEND_SIZE 1001
#define TOLVIKA_FILTER_LEGEND_ROOM 983

/* Every filter. Description: 1025-byte buffer for the text listed in the
   windows; Kind and FieldMask come in holding the values the program knows
   (0 at loading) and go out as the filter's kind bits and the items it wants
   in its texts. Called at loading, and again after every successful
   OpenFilter and OpenFillFilter, so a filter may change its mask when it is
   opened. */
typedef void TolvikaGetFilterInfo(char *Description, uint32_t *Kind, uint32_t *FieldMask);

/* Record filters. OpenFilter: 0 refuses the filter. PassFilter: non-zero
   lets the record described by Text take part. */
typedef int32_t TolvikaOpenFilter(void);
typedef int32_t TolvikaPassFilter(const char *Text);
typedef void TolvikaCloseFilter(void);

/* Fill filters. OpenFillFilter: Count comes in as 983 and goes out as the
   number of entries filled (the program reads at most 983, a negative count
   as none); 0 refuses the filter. A palette index above 999 in a filled
   entry ends the operation. PassFillFilter: ColourIndex and Style come in
   holding the caller's defaults; non-zero lets the record through with the
   values left in them. */
typedef int32_t TolvikaOpenFillFilter(TolvikaFilterLegendEntry *Legend, int32_t *Count);
typedef int32_t TolvikaPassFillFilter(const char *Text, int32_t *ColourIndex, int32_t *Style);
typedef void TolvikaCloseFillFilter(void);

#ifdef __cplusplus
}
#endif

#endif
