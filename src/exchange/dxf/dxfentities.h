// The element builders of the DXF import: the values of one entity's
// groups, and the builder that turns the entities of the ENTITIES section
// into element records of line layers (LINE, ARC, CIRCLE, POLYLINE with its
// VERTEXes and bulges, SOLID, 3DFACE) and of text layers (TEXT, ATTRIB,
// INSERT as a symbol) and hands them to a sink. The sink tells which target
// (descriptor and sublayer) a DXF layer goes to and stores the records; the
// builders need no layer file, so they are tested over a sink of their own.
//
// Axes and angles: a record's X (north) comes from DXF Y (groups 20 to 23),
// its Y (east) from DXF X (10 to 13); DXF degrees d of a text or symbol are
// stored as (360 - d) / 360 * 2 pi radians.
//
// Every entity starts from cleared values (numbers 0, texts empty, the layer
// "0") and every record from a cleared record, so that nothing of an entity
// reaches the next one; what lives from entity to entity is the explicit
// state: the polyline (previous and first vertex, bulge, closed flag, its
// target) from POLYLINE to SEQEND and the attributes-pending flag with the
// layer of the INSERT.
//
// Threads: any thread; one builder is used by one thread. The builder refers
// to its options' tables and to its sink, which are the caller's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "objects/saverecord.h"

class TDxfEntityReader;
class TStrSOList;

// The values of one entity's groups.
struct TDxfEntityValues {
  double X[4] = {};  // 10 to 13 (DXF X)
  double Y[4] = {};  // 20 to 23 (DXF Y)
  double Z[4] = {};  // 30 to 33
  double Height = 0;   // 40
  double Bulge = 0;    // 42
  double Angle = 0;    // 50
  double EndAngle = 0; // 51
  double Follow = 0;   // 66
  double Flags = 0;    // 70
  double HAlign = 0;   // 72
  double VAlign = 0;   // 73
  std::string Text;      // 1, the bytes as read
  std::string Block;     // 2, trimmed, UTF-8
  std::string LineType;  // 6, trimmed, upper case, UTF-8
  std::string Layer = "0";  // 8, trimmed, upper case, UTF-8
  // Everything back to the start of an entity.
  void Reset() { *this = TDxfEntityValues{}; }
  // Takes one group; a number that does not read reads as 0; codes not kept
  // are ignored.
  void Take(int Code, const std::string& Value);
};

// Where an accepted entity goes: the descriptor's position and the target
// sublayer, with what a text sublayer gives its texts.
struct TDxfTarget {
  std::int32_t Descriptor = -1;
  int Sublayer = 0;
  double TextHeight = 0;       // the text sublayer's height
  bool FreeJustification = true;  // the sublayer leaves the justification to its texts
  std::uint8_t Justification = 7; // the sublayer's justification byte (0 counts as 7)
};

class TDxfElementSink {
 public:
  virtual ~TDxfElementSink() = default;
  // The target of an entity on the DXF layer Layer (upper case, UTF-8) in
  // its role; false drops the entity (no descriptor with a layer of that
  // kind, or no sublayer of the number).
  virtual bool Target(std::string_view Layer, bool Linear, TDxfTarget& Target) = 0;
  // One built record; may raise (the write errors of the store).
  virtual void Store(const TDxfTarget& Target, bool Linear, const ObjectSaveRecord& Rec) = 0;
};

struct TDxfImportOptions {
  std::int32_t Scale = 1000;       // map scale denominator
  int Letters = 4;                 // the letters standard of the file's texts
  bool ImportJustification = true; // "Import justyfikacji"
  bool ImportAttributes = true;    // "Import tekstów z atrybutów"
  bool EliminateSymbols = false;   // "Eliminacja symboli"
  std::int32_t ActiveDocument = 0; // the identifier word of every record
  // Transcriptions for import (keys the DXF names, upper case); none: empty.
  const TStrSOList* Symbols = nullptr;
  const TStrSOList* LineTypes = nullptr;
  // The number of the line style of a name (compared without regard to
  // case), 0 for none; none: every name gives 0.
  std::function<int(std::string_view)> StyleByName;
};

// Keypad justification and point of a TEXT placed by its alignment (groups
// 72 and 73) for a target sublayer; what the import stores with import
// justification on. Angle in radians; Width the estimated width per unit
// height (DxfTextWidth of the decoded text).
struct TDxfPlacedText {
  double X = 0;
  double Y = 0;
  std::uint8_t Flags = 1;
};
TDxfPlacedText DxfPlaceText(double AlignX, double AlignY, int HAlign, int VAlign, double Angle, double Height,
                            double Width, const TDxfTarget& Target);

// An arc record (kind 1) from a DXF centre (e, n), radius and angles in
// degrees: the points and the signed radius.
void DxfArcRecord(double E, double N, double R, double StartDeg, double EndDeg, ObjectSaveRecord& Rec);
// A segment P1 -> P2 (map order) with a bulge: an arc record when the bulge
// is not 0 and the chord not empty, else a line; points, kind and radius.
void DxfBulgeRecord(const TPointRec& P1, const TPointRec& P2, double Bulge, ObjectSaveRecord& Rec);

class TDxfEntityBuilder {
 public:
  TDxfEntityBuilder(const TDxfImportOptions& Options, TDxfElementSink& Sink);

  // Reads the entities of Reader to its end (after FindEntities).
  void ReadEntities(TDxfEntityReader& Reader);
  // One entity of type Type (trimmed) with its values.
  void Entity(std::string_view Type, const TDxfEntityValues& V);

 private:
  void Linear(std::string_view Type, const TDxfEntityValues& V);
  void Textual(std::string_view Type, const TDxfEntityValues& V);
  void Vertex(double X, double Y, double Z, double Bulge, int Style);
  void Face(const TDxfEntityValues& V, int Style);
  int StyleOf(const std::string& LineType) const;
  void StartRecord();
  void Put(bool Linear);

  TDxfImportOptions options_;
  TDxfElementSink& sink_;
  ObjectSaveRecord rec_;
  TDxfTarget target_;
  // The polyline.
  TDxfTarget polyTarget_;
  bool polyActive_ = false;
  bool hasPrevious_ = false;
  bool closed_ = false;
  TPointRec previous_{};
  TPointRec first_{};
  double previousBulge_ = 0;
  int previousStyle_ = 0;
  // The attributes of an INSERT.
  bool attributesPending_ = false;
  std::string insertLayer_ = "0";
};
