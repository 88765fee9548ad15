// The tagged texts that describe a record to a filter plug-in: a row of
// items "|[Tag]value" holding the fields the plug-in's field mask asks for,
// closed by "|". Texts are code page 1250 bytes (the plug-in's), never
// longer than kFilterTextRoom bytes, so that they fit with their zero into
// the plug-in's 1025-byte buffer: an item that would not fit whole is left
// out, and the closing bar always fits.
//
// The builders take what they need as arguments (TRecordTextServices), not
// a group, so every caller (the loading service's group, the objects
// database, the hatched areas, the layer marking) can use them.
//
// Free functions without state; any thread may call them, provided the
// services it passes may be called from that thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/text/datetime.h"

struct TLotRecord;
struct TPointRecord;

// The room of a tagged text: 1024 bytes and the terminating zero.
inline constexpr std::size_t kFilterTextSize = 1025;
inline constexpr std::size_t kFilterTextRoom = kFilterTextSize - 1;

// What the builders take of the document and its base. A service left
// empty is one the caller does not have.
struct TRecordTextServices {
  // "Ilość cyfr po przecinku" (0 to 6; other values are clamped).
  int Decimals = 2;
  // The user name (UTF-8) of a stored user number; empty: the number.
  std::function<std::string(std::uint16_t)> UserName;
  // The designation (UTF-8) of the survey document with the stored
  // number; false when it cannot be read. Empty: no survey-document
  // service, the Opr item is left out.
  std::function<bool(std::uint32_t, std::string&)> Document;
  // The control-network class of a feature code from the base's class
  // table; empty: the base has none (class 0).
  std::function<int(std::uint8_t)> ControlClass;
  // The plain area of a parcel's ring (the parcels service); false when the
  // ring cannot be read (the Are item then carries 0). Empty: 0.
  std::function<bool(const TLotRecord&, double&)> LotArea;
};

// A graphic element of a layer as the layer marking describes it.
struct TElementDescription {
  bool LineLayer = false;  // the element belongs to a line layer
  bool TextLayer = false;  // ... to a text layer
  std::string Catalogue;   // UTF-8: the layer catalogue holding the layer
  std::string LayerName;
  std::int32_t SublayerNumber = 0;
  std::string SublayerName;
  std::int32_t LineKind = 0;
  std::int32_t TextKind = 0;
  std::int32_t Thickness = 0;
  std::uint32_t Document = 0;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  double Radius = 0;
  std::int32_t StyleNumber = 0;
  double Scale = 0;
  double Z1 = 0, Z2 = 0;
  std::string Text;
  double Height = 0;
  double Angle = 0;
  std::uint8_t Justification = 0;  // the text's justification byte
  double RefX = 0, RefY = 0;       // the text's second position
  TPackedDateTime Created = 0;
  TPackedDateTime Modified = 0;
  std::uint16_t CreatedBy = 0;
  std::uint16_t ModifiedBy = 0;
};

// A topographic object as its database describes it: the fields of its
// record and what its elements gave.
struct TObjectDescription {
  std::int32_t Parent = 0;
  std::string TypeText;  // UTF-8
  std::string Code;
  std::string Ident;
  TPackedDateTime Created = 0;  // only the date is written
  TPackedDateTime Modified = 0;
  std::int32_t Form = 0;
  std::uint16_t User = 0;
  std::int32_t TypeNumber = 0;
  std::int32_t VolumeKind = 0;
  // The attributes by their layout byte: 1 number; 2 number, number;
  // 3 number, number, number; 4 number, number, text; 5 number, text;
  // 6 text; any other layout three empty values. Numbers[i] is the i-th
  // number of the layout as its stored 6-byte real, Text the text.
  std::uint8_t AttributeLayout = 0;
  std::array<std::uint8_t, 6> Numbers[3] = {};
  std::string Text;
  bool ElementsRead = false;  // the object's elements could be read
  double Area = 0;            // of the outline
  double Perimeter = 0;       // of the outline, computed with the area
  double LineLength = 0;      // summed length of the line elements
  double VolumeFactor = 0;    // the attribute the volume kind names; 0: none
};

// The numbers of a packed date-time as the texts write them:
// "YYYY.MM.DD  hh.mm.ss"; 0 is "1980.00.00  00.00.00".
std::string FilterDateTimeText(TPackedDateTime Value);
// A real number in fixed notation with Decimals (0 to 6) and a point.
std::string FilterRealText(double Value, int Decimals);

std::string PointRecordText(const TPointRecord& Point, std::uint32_t Mask, const TRecordTextServices& Services);
std::string LotRecordText(const TLotRecord& Lot, std::uint32_t Mask, const TRecordTextServices& Services);
std::string ElementRecordText(const TElementDescription& Element, std::uint32_t Mask,
                              const TRecordTextServices& Services);
std::string ObjectRecordText(const TObjectDescription& Object, std::uint32_t Mask,
                             const TRecordTextServices& Services);

// Copies a text into a caller's buffer of kFilterTextSize bytes (cut at
// kFilterTextRoom, always zero-terminated) and returns the buffer.
char* CopyFilterText(const std::string& Text, char* Buffer);
