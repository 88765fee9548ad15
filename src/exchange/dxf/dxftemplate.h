// The template side of the DXF export: a DXF drawing (the primary file)
// whose HEADER and TABLES the export copies, read through small windows of
// lines so that a template of any size keeps a few lines in memory.
//
// The definitions merge copies the template into a temporary file and adds
// the program's line types to its LTYPE table (raising the table's count)
// and its symbols to its BLOCKS section, over a window of four lines. The
// copier copies the merged (or original) template into the output up to
// the ENTITIES section header, with the drawing extents replaced in the
// HEADER and a LAYER entry added for every exported layer not yet in the
// template's LAYER table, over a window of six lines.
//
// Lines are copied whole, as bytes; comparisons of the merge are on the
// lines without surrounding blanks, those of the copier on the exact lines
// (group codes right-aligned in three characters).
//
// Threads: one thread uses the objects of one export. Sources and sinks are
// the caller's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/dxf/dxfwriter.h"

class TDxfSource {
 public:
  virtual ~TDxfSource() = default;
  // The next line without its line end (LF, CR LF or CR before LF); false at
  // the end. A failing read, or a line longer than kMaxDxfLine, raises.
  virtual bool GetLine(std::string& Line) = 0;
  // Back to the first line.
  virtual void Rewind() = 0;
};

// The longest template line read (a longer one stops the export as a
// damaged file).
inline constexpr std::size_t kMaxDxfLine = 65536;

// Splits a text into lines; for the tests and the fuzz harness. Raises as a
// file would for an overlong line.
class TDxfStringSource : public TDxfSource {
 public:
  explicit TDxfStringSource(std::string Text) : text_(std::move(Text)) {}
  bool GetLine(std::string& Line) override;
  void Rewind() override { pos_ = 0; }

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

// Splits the bytes that arrive in pieces into lines, as TDxfSource::GetLine
// delivers them; the file source of the exporter is built on it.
class TDxfLineSplitter {
 public:
  // Takes the next line out of Buffer from Pos (moved past its end): true
  // with the line; false when Buffer holds no complete line (AtEnd: the rest
  // is the last line, or nothing when empty). Raises EInOutError with
  // FileName for a line longer than kMaxDxfLine.
  static bool Take(const std::string& Buffer, std::size_t& Pos, bool AtEnd, std::string& Line,
                   std::string_view FileName);
};

// One LAYER entry to write (TRdxf): the DXF layer name (file bytes), its
// colour (an RGB colour, then the DXF colour number) and whether it is still
// to be written (cleared when the template defines the layer).
struct TRdxf {
  std::string Name;
  std::int32_t Colour = 0;
  bool Write = true;
};

// The drawing extents written into $EXTMIN and $EXTMAX (DXF axes).
struct TDxfExtents {
  double MinX = -99999.0;
  double MinY = -99999.0;
  double MaxX = 9999999.0;
  double MaxY = 9999999.0;
};

// Clears Write of every entry whose name is the name of an entry of the
// template's LAYER table. Reads Source from where it is to its end.
void MarkDxfTemplateLayers(TDxfSource& Source, std::vector<TRdxf>& Layers);

// Copies Source into Out up to and with the ENTITIES section header: the
// extents as F(4, D); the LAYER table's count raised by the entries written
// and these entries (those still to write) added before its ENDTAB. False
// when the source ends before ENTITIES (what was written stays in Out).
// Call MarkDxfTemplateLayers first (on the same template) so that the count
// tells the entries appended only.
bool CopyDxfTemplate(TDxfSource& Source, TDxfSink& Out, const TDxfExtents& Extents, int D,
                     std::vector<TRdxf>& Layers);

// What the definitions merge asks of the export.
struct TDxfMergeDefinitions {
  bool LineTypes = false;  // merge LTYPE entries
  bool Blocks = false;     // merge BLOCK definitions
  // The number of LTYPE entries WriteLineTypes will append for the names of
  // the template's LTYPE table (read in a first pass, so that the table's
  // count grows by the entries appended only).
  std::function<std::int64_t(const std::vector<std::string>& Existing)> CountLineTypes;
  // Writes the LTYPE entries of the styles whose names (upper case compared
  // without regard to case by the callee) are not in Existing.
  std::function<void(TDxfWriter& Out, const std::vector<std::string>& Existing)> WriteLineTypes;
  // Writes the BLOCK definitions of the symbols not in Existing (the block
  // names of the template, which the callee keeps for its INSERTs).
  std::function<void(TDxfWriter& Out, const std::vector<std::string>& Existing)> WriteBlocks;
};

// The names of the template's LTYPE table, read from Source's start in
// group pairs up to the table's end.
std::vector<std::string> DxfTemplateLineTypes(TDxfSource& Source);

// Copies Source into Out with the definitions merged (Source is read twice
// when line types are merged: their names first). Raises EConvertError
// when the LTYPE table's count is not an integer. A template without an
// LTYPE table gets no line types, one without a BLOCKS section no blocks;
// the TABLES section is left at its end either way, so a BLOCKS section
// after it is still found.
void MergeDxfDefinitions(TDxfSource& Source, TDxfSink& Out, const TDxfMergeDefinitions& Defs);
