/*
 * Copies a DXF template line by line and edits a few places on the way. MergeDxfDefinitions adds
 * line types and blocks, TTemplateCopier sets the extents and adds layers. Both hold the newest
 * lines back in a window until their context is known, so a count can still be changed, or entries
 * placed before an ENDTAB, ahead of the lines going out. The Write flags of the layer list link
 * the copier's two uses: MarkDxfTemplateLayers clears them, CopyDxfTemplate then counts and writes
 * what is left.
 */
#include "exchange/dxf/dxftemplate.h"

#include <array>
#include <deque>

#include "exchange/text/textnumbers.h"
#include "foundation/errors.h"
#include "platform/files/codepage.h"

namespace {

std::string_view Trim(std::string_view S) {
  const std::size_t B = S.find_first_not_of(" \t");
  if (B == std::string_view::npos) return {};
  const std::size_t E = S.find_last_not_of(" \t");
  return S.substr(B, E - B + 1);
}

}  // namespace

// Pos moves only when a line is taken, so the caller can append bytes and call again. For AB, CR,
// LF, C the first call gives "AB" and sets Pos to 4; the next returns false until AtEnd is true,
// then gives "C".
bool TDxfLineSplitter::Take(const std::string& Buffer, std::size_t& Pos, bool AtEnd, std::string& Line,
                            std::string_view FileName) {
  const std::size_t Nl = Buffer.find('\n', Pos);
  std::size_t End = Nl;
  if (Nl == std::string::npos) {
    // Raised before the line end has arrived, otherwise a file without line ends would make the
    // caller's buffer grow without limit.
    if (Buffer.size() - Pos > kMaxDxfLine)
      throw EInOutError("Zbyt długa linia w pliku: " + std::string(FileName));
    // A text that ends with a line end has no further empty line after it.
    if (!AtEnd || Pos >= Buffer.size()) return false;
    End = Buffer.size();
  }
  std::size_t Stop = End;
  if (Stop > Pos && Buffer[Stop - 1] == '\r') --Stop;
  if (Stop - Pos > kMaxDxfLine) throw EInOutError("Zbyt długa linia w pliku: " + std::string(FileName));
  Line.assign(Buffer, Pos, Stop - Pos);
  Pos = Nl == std::string::npos ? Buffer.size() : Nl + 1;
  return true;
}

bool TDxfStringSource::GetLine(std::string& Line) {
  // The whole text is present from the start, hence AtEnd is true on every call.
  return TDxfLineSplitter::Take(text_, pos_, true, Line, "<tekst>");
}

// The copier: a window of six lines, index 0 the newest, a slot holding
// nothing marked. Without an output (the first pass) it only learns the
// template's layer names.
namespace {

class TTemplateCopier {
 public:
  TTemplateCopier(TDxfSource& Source, TDxfSink* Out, const TDxfExtents& Extents, int D, std::vector<TRdxf>& Layers)
      : source_(Source), out_(Out), extents_(Extents), d_(D), layers_(Layers) {}

  bool Run() {
    std::string Line;
    for (;;) {
      // A line goes out only when it leaves the oldest slot; until then it can still be altered or
      // dropped.
      if (used_[5]) Put(slots_[5]);
      for (int I = 5; I > 0; --I) {
        slots_[static_cast<std::size_t>(I)].swap(slots_[static_cast<std::size_t>(I - 1)]);
        used_[static_cast<std::size_t>(I)] = used_[static_cast<std::size_t>(I - 1)];
      }
      if (!source_.GetLine(Line)) return false;
      slots_[0] = Line;
      used_[0] = true;

      // The section header is flushed before returning, and Source is left at the first line after
      // it.
      if (Is(3, "  0") && Is(2, "SECTION") && Is(1, "  2") && Is(0, "ENTITIES")) {
        Flush();
        return true;
      }
      // A new section turns the flag off until its name proves to be HEADER two lines later, so an
      // extents name elsewhere is left alone.
      if (Is(0, "SECTION") && Is(1, "  0")) header_ = false;
      if (Is(3, "  0") && Is(2, "SECTION") && Is(1, "  2") && Is(0, "HEADER")) header_ = true;
      // The variable's name is flushed first, then the new pairs follow it. The next four template
      // lines are dropped, so the 10 and 20 pairs must come directly after the name; a 30 pair
      // behind them is copied unchanged.
      if (header_ && Is(1, "  9") && (Is(0, "$EXTMIN") || Is(0, "$EXTMAX"))) {
        const bool Min = Is(0, "$EXTMIN");
        Flush();
        if (out_ != nullptr) {
          TDxfWriter W(*out_);
          W.Real(10, Min ? extents_.MinX : extents_.MaxX, 4, d_);
          W.Real(20, Min ? extents_.MinY : extents_.MaxY, 4, d_);
        }
        // The template's own 10 and 20 pairs.
        for (int I = 0; I < 4; ++I)
          if (!source_.GetLine(Line)) return false;
        continue;
      }
      if (Is(5, "  0") && Is(4, "TABLE") && Is(3, "  2") && Is(2, "LAYER") && Is(1, " 70")) {
        layerTable_ = true;
        std::int32_t Count = 0;
        // A count that does not read is taken as 0. With 5 in the template and 3 layers still to
        // write, the held line becomes 8.
        if (!TokenToInt(Trim(slots_[0]), Count)) Count = 0;
        std::int64_t Added = 0;
        for (const TRdxf& L : layers_)
          if (L.Write) ++Added;
        slots_[0].clear();
        AppendInteger(slots_[0], Count + Added, 6);
      }
      if (layerTable_) {
        // Only the first group 2 after a LAYER line is compared as the entry's name, byte for
        // byte.
        if (Is(1, "  0") && Is(0, "LAYER")) {
          entryName_ = true;
        } else if (entryName_ && Is(1, "  2")) {
          entryName_ = false;
          for (TRdxf& L : layers_)
            if (L.Name == slots_[0]) L.Write = false;
        }
        if (Is(1, "  0") && Is(0, "ENDTAB")) {
          // The ENDTAB pair is taken out of the window, so that Flush writes just the lines before
          // it; the pair is written anew behind the added entries.
          used_[0] = used_[1] = false;
          Flush();
          if (out_ != nullptr) {
            TDxfWriter W(*out_);
            for (TRdxf& L : layers_)
              if (L.Write) W.LayerEntry(L.Name, L.Colour);
            W.Group(0, "ENDTAB");
          }
          layerTable_ = false;
          entryName_ = false;
        }
      }
    }
  }

 private:
  bool Is(int I, std::string_view S) const {
    // An unfilled or flushed slot matches nothing, so lines already written cannot take part in a
    // later match.
    return used_[static_cast<std::size_t>(I)] && slots_[static_cast<std::size_t>(I)] == S;
  }
  void Put(const std::string& Line) {
    if (out_ != nullptr) out_->PutLine(Line);
  }
  void Flush() {
    for (int I = 5; I >= 0; --I) {
      if (!used_[static_cast<std::size_t>(I)]) continue;
      Put(slots_[static_cast<std::size_t>(I)]);
      used_[static_cast<std::size_t>(I)] = false;
    }
  }

  TDxfSource& source_;
  TDxfSink* out_;
  const TDxfExtents& extents_;
  int d_;
  std::vector<TRdxf>& layers_;
  // Six slots, because the LAYER table's count line is recognised by the five lines before it.
  std::array<std::string, 6> slots_;
  std::array<bool, 6> used_{};
  bool header_ = false;
  bool layerTable_ = false;
  bool entryName_ = false;
};

}  // namespace

// Stops behind the ENTITIES header, as the copy does, and does not rewind; Source needs a Rewind
// before CopyDxfTemplate reads the same template.
void MarkDxfTemplateLayers(TDxfSource& Source, std::vector<TRdxf>& Layers) {
  const TDxfExtents Unused;
  TTemplateCopier(Source, nullptr, Unused, 0, Layers).Run();
}

bool CopyDxfTemplate(TDxfSource& Source, TDxfSink& Out, const TDxfExtents& Extents, int D,
                     std::vector<TRdxf>& Layers) {
  return TTemplateCopier(Source, &Out, Extents, D, Layers).Run();
}

std::vector<std::string> DxfTemplateLineTypes(TDxfSource& Source) {
  std::vector<std::string> Names;
  std::string Code;
  std::string Value;
  bool AfterTable = false;  // the last pair was "0 TABLE"
  bool InLtype = false;
  // Lines are taken strictly in twos, so Source must stand at a code line; a single line left at
  // the end stops the loop.
  while (Source.GetLine(Code) && Source.GetLine(Value)) {
    const std::string_view C = Trim(Code);
    const std::string_view V = Trim(Value);
    if (InLtype) {
      // ENDSEC and EOF also end a table that lacks its ENDTAB.
      if (C == "0" && (V == "ENDTAB" || V == "ENDSEC" || V == "EOF")) break;
      if (C == "2") Names.emplace_back(V);
      continue;
    }
    if (AfterTable && C == "2" && V == "LTYPE") {
      InLtype = true;
      continue;
    }
    AfterTable = C == "0" && V == "TABLE";
  }
  return Names;
}

void MergeDxfDefinitions(TDxfSource& Source, TDxfSink& Out, const TDxfMergeDefinitions& Defs) {
  std::int64_t Added = 0;
  if (Defs.LineTypes) {
    // The count line goes out before the table's entries are reached, so the existing names have
    // to be gathered in a pass of their own.
    const std::vector<std::string> Existing = DxfTemplateLineTypes(Source);
    if (Defs.CountLineTypes) Added = Defs.CountLineTypes(Existing);
    Source.Rewind();
  }
  enum class TState { Outside, Tables, Blocks };
  TState State = TState::Outside;
  bool LtypeFound = false;
  bool CountChanged = false;
  std::vector<std::string> LineTypes;
  std::vector<std::string> Blocks;
  // Index 0 the newest line.
  std::deque<std::string> W;
  TDxfWriter Writer(Out);
  const auto Flush = [&] {
    while (!W.empty()) {
      Out.PutLine(W.back());
      W.pop_back();
    }
  };
  // Does not check I; the window's size has to be tested before each use.
  const auto T = [&](std::size_t I) { return Trim(W[I]); };
  const auto SectionOf = [&]() -> std::string_view {
    if (W.size() >= 4 && T(3) == "0" && T(2) == "SECTION" && T(1) == "2") return T(0);
    return {};
  };

  std::string Line;
  while (Source.GetLine(Line)) {
    W.push_front(Line);
    // Four lines are enough for the longest test, the start of a section or of a table.
    while (W.size() > 4) {
      Out.PutLine(W.back());
      W.pop_back();
    }
    switch (State) {
      case TState::Outside: {
        // The view points into the newest line of the window, so it must be compared before Flush.
        const std::string_view Section = SectionOf();
        if (Section == "TABLES" && Defs.LineTypes) {
          State = TState::Tables;
          LtypeFound = false;
          CountChanged = false;
        } else if (Section == "BLOCKS" && Defs.Blocks) {
          // Emptying the window here aligns it with the group pairs: from now on two lines in it
          // are a code and its value.
          Flush();
          State = TState::Blocks;
        }
        break;
      }
      case TState::Tables:
        if (!CountChanged) {
          if (W.size() >= 2 && T(1) == "0" && T(0) == "ENDSEC") {
            // The end of TABLES without an LTYPE table: the BLOCKS section
            // after it must still be found.
            State = TState::Outside;
          } else if (!LtypeFound) {
            if (W.size() >= 4 && T(3) == "0" && T(2) == "TABLE" && T(1) == "2" && T(0) == "LTYPE") LtypeFound = true;
          } else if (W.size() >= 2 && T(1) == "70") {
            std::int32_t Count = 0;
            // Raises where the copier would go on with 0.
            if (!TokenToInt(T(0), Count)) {
              const std::string Text(T(0).substr(0, 40));
              throw EConvertError("Błąd konwersji: " + platform::Cp1250ToUtf8(Text));
            }
            // A count of 3 with 2 entries added becomes 5. The Flush after it leaves the window
            // empty at a pair boundary, which the test for two lines below relies on.
            W[0] = std::to_string(static_cast<std::int64_t>(Count) + Added);
            Flush();
            CountChanged = true;
          }
        } else if (W.size() == 2) {
          // The new entries are written while the ENDTAB pair is still held, so they land before
          // it; the Flush below then writes the pair.
          if (T(1) == "0" && T(0) == "ENDTAB") {
            if (Defs.WriteLineTypes) Defs.WriteLineTypes(Writer, LineTypes);
            State = TState::Outside;
          } else if (T(1) == "2") {
            LineTypes.emplace_back(T(0));
          }
          Flush();
        }
        break;
      case TState::Blocks:
        if (W.size() == 2) {
          // New blocks go in ahead of the held ENDSEC in the same way, once the template's names
          // have been collected.
          if (T(1) == "0" && T(0) == "ENDSEC") {
            if (Defs.WriteBlocks) Defs.WriteBlocks(Writer, Blocks);
            State = TState::Outside;
          } else if (T(1) == "2") {
            Blocks.emplace_back(T(0));
          }
          Flush();
        }
        break;
    }
  }
  // Up to four lines are still held when the source ends; without this they would be missing from
  // the copy.
  Flush();
}
