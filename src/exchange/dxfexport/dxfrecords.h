// The DXF entity writers of the export over the element records of layer
// files: a linear record (kind 0 line, 1 arc, 2 circle) of a line layer or
// of a symbol's elements becomes a LINE, ARC or CIRCLE with its line type; a
// text record (kinds 0 to 3) one or more TEXT entities, split by its text
// sublayer (TPodwarstwaTextowa::ExportTexts) when it has a reference point,
// a second text or an overline, with its reference and decoration lines as
// LINEs; a symbol record (kind 4) an INSERT of the block its name stands for.
//
// The writer holds the export's settings (the current DXF layer, the 3D
// flag, decimals, scale, letters standard, transcription tables and their
// options, the block names of the output) and writes to a line sink in the
// bytes of the file: names and texts leave UTF-8 here, recoded by the
// letters standard where the export recodes them, then in code page 1250.
//
// Threads: GUI thread (the text sublayer measures texts with the view's
// fonts). The writer refers to its sink, tables and the layer tree, which
// are the caller's and outlive it.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/dxf/dxfwriter.h"

class ObjectSaveRecord;
class TLine;
class TPodwarstwa;
class TStrSOList;
class TWarstwa;

struct TDxfRecordOptions {
  int Decimals = 2;      // 0 to 6
  int Scale = 1000;      // the map scale denominator
  int Letters = 4;       // the letters standard: 4, 3 or 1
  bool ExportSymbols = false;
  bool EliminateSymbols = false;
  bool ExportLineTypes = false;
  bool EliminateLineTypes = false;
  bool SymbolDefinitions = false;
  bool LineDefinitions = false;
};

class TDxfRecordWriter {
 public:
  // Tables: the symbol and line-type transcriptions (TSymbolTrans,
  // TLineTrans entries keyed by the program's names).
  TDxfRecordWriter(TDxfSink& Out, const TDxfRecordOptions& Options, const TStrSOList& Symbols,
                   const TStrSOList& LineTypes);

  // The DXF layer of the entities (UTF-8), group 8.
  void SetLayer(std::string_view Name);
  bool ThreeD = false;

  // Kind 0 LINE, 1 ARC, 2 CIRCLE; nothing for other kinds. Layer: the
  // record's line layer, or none for a symbol's element (on layer "0", four
  // decimals).
  void WriteLinear(const ObjectSaveRecord& Rec, TWarstwa* Layer);
  // Kinds 0 to 3 TEXT (and LINEs), 4 INSERT; nothing for other kinds.
  void WriteText(const ObjectSaveRecord& Rec, TWarstwa& Layer);

  // The line-type name of a linear record (empty for none), in UTF-8.
  std::string LineTypeOf(const ObjectSaveRecord& Rec, TWarstwa* Layer) const;
  // The block name of a symbol record (empty for none), in UTF-8 before the
  // letters standard. The INSERT recodes it into the standard unless the
  // blocks are the output's own, whose definitions keep the library's
  // names: an INSERT then names its block exactly.
  std::string BlockOf(const ObjectSaveRecord& Rec) const;

  // The names of the BLOCKS section (compared without regard to case).
  void AddBlockName(std::string_view Utf8Name);
  bool HasBlock(std::string_view Utf8Name) const;

  // The text of a record as a DXF text: code 0 as "|", "|" doubled, at most
  // 94 characters, in code page 1250 bytes recoded into the letters
  // standard.
  static std::string DxfTextOf(const ObjectSaveRecord& Rec, int Letters);

 private:
  void WriteSimpleText(const ObjectSaveRecord& Rec, TPodwarstwa* Sublayer);
  void WriteLineRecord(const ObjectSaveRecord& Rec, TWarstwa* Layer, bool Decoration);
  const TLine* StyleOf(const ObjectSaveRecord& Rec, TWarstwa* Layer) const;

  TDxfWriter out_;
  TDxfRecordOptions options_;
  const TStrSOList& symbols_;
  const TStrSOList& lineTypes_;
  std::string layer_;  // code page 1250
  std::set<std::string> blocks_;  // upper case
};

// The sublayer of Layer whose number is Number; none when the layer lacks it.
TPodwarstwa* DxfSublayerOf(TWarstwa& Layer, int Number);
