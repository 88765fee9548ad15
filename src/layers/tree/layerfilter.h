// The layer model's side of a layer-element filter: for each object it
// fills the attribute record the chosen filter needs, asks the decision
// side (TLayerFilterI::Match, which the application shell implements with
// the filter window and the filter plug-in) whether the object passes, and
// gives a passing object the filter's colour.
//
// Attributes filled, by the bits of the field mask the decision asked for
// (fields not asked for keep the values of the previous object):
//
// | field                                       | mask bits        |
// |---------------------------------------------|------------------|
// | identifier                                  | always           |
// | start point X, Y, Z                         | 0x100 or 0x2000  |
// | end point X, Y, Z                           | 0x200 or 0x2000  |
// | linear kind, sub-kind, radius, style, scale | 0x1C50, linears  |
// | text kind, text, height, angle, justif.,    | 0xFC020,         |
// | decorations                                 | non-linears      |
// | reference point (anchor plus the offsets)   | 0x80000 with the |
// |                                             | text fields      |
//
// The element's place in the tree (catalogue, layer and sublayer names,
// the sublayer's number and kind) is set once per sublayer (SetSublayer,
// which ApplyFilter calls) whatever the mask. Without a sublayer the
// names are empty and the layer kind is that of the element (a linear
// element on a line layer, any other on a text layer). The elements hold
// no dates or users of their creation and change: those items of a filter
// text keep their zero values.
//
// GUI thread only, like the tree it walks. The filter owns nothing it is
// given; whoever makes it owns it.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/geometry/realgeom.h"
#include "layers/tree/walkers.h"

class TEGraphObj;

// The attributes of one element that a filter decides on.
struct TLayerFilterRecord {
  // The survey document the element is stamped with (0: none).
  std::uint32_t Ident = 0;
  // Where the element lies: its sublayer's kind, the names (UTF-8) of the
  // catalogue holding its layer, of the layer and of the sublayer, and the
  // sublayer's number.
  bool LineLayer = false;
  bool TextLayer = false;
  std::string Catalogue;
  std::string LayerName;
  std::uint16_t SublayerNumber = 0;
  std::string SublayerName;
  TPointRec Start;
  TPointRec End;
  // Linear objects.
  std::uint8_t LinearKind = 0;     // kind byte bits 0-2
  std::uint8_t LinearSubKind = 0;  // kind byte bits 3-4: the thickness class
  double Radius = 0.0;
  std::uint16_t StyleNumber = 0;
  std::uint32_t StyleScale = 0;    // the stored multiplier word (x 1000)
  // Texts and symbols.
  std::uint8_t TextKind = 0;
  std::string Text;
  float Height = 0.0f;
  float Angle = 0.0f;
  std::uint8_t Justification = 0;  // text flags bits 0-3
  std::uint8_t Decorations = 0;    // text flags bits 4-7
  double RefX = 0.0;
  double RefY = 0.0;
};

// Field-mask bits.
inline constexpr std::uint32_t kFilterStartPoint = 0x100;
inline constexpr std::uint32_t kFilterEndPoint = 0x200;
inline constexpr std::uint32_t kFilterBothPoints = 0x2000;
inline constexpr std::uint32_t kFilterLinearFields = 0x1C50;
inline constexpr std::uint32_t kFilterTextFields = 0xFC020;
inline constexpr std::uint32_t kFilterRefPoint = 0x80000;
inline constexpr std::uint32_t kFilterKindBits = 0xF;
inline constexpr std::uint32_t kFilterFlagBits = 0xF00000;

class TLayerFiltrI : public TLayerFilterI {
 public:
  // Shows the filter window (Edit); false when it was cancelled, and the
  // filter must then be freed without being used.
  bool Start();

  // Fills the record from Obj, asks Match, and colours a passing object.
  bool Test(TEGraphObj& Obj);
  // The same decision, without colouring.
  bool Apply(TEGraphObj& Obj);
  using TLayerFilterI::Apply;

  // The field mask asks for any of the bits 0x1 to 0x8.
  bool GetKind() const { return (FieldMask & kFilterKindBits) != 0; }
  // The field mask asks for any of the bits 0x100000 to 0x800000.
  bool GetFlag() const { return (FieldMask & kFilterFlagBits) != 0; }

  // TLayerFilterI, walk side: the text and line kinds Edit chose; the
  // objects of the sublayer tested one by one.
  std::uint32_t GetKindMask() const override;
  bool ApplyFilter(TPodwarstwa& Sublayer) override;

  const TLayerFilterRecord& Record() const { return record_; }
  // The sublayer whose elements are tested next (null: none known): fills
  // the record's place in the tree. The sublayer must outlive its tests.
  void SetSublayer(TPodwarstwa* Sublayer);
  // Fills the record as the field mask asks.
  void FillRecord(const TEGraphObj& Obj);

  std::uint32_t FieldMask = 0;
  int Kind = 0;

 private:
  TLayerFilterRecord record_;
  bool sublayerKnown_ = false;
};
