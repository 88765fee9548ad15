// The template side of the DXF export: the copier (extents replaced, the
// LAYER table's count raised by the entries appended only, template layers
// not written again, long lines copied whole, the end of the file before
// ENTITIES), the definitions merge (LTYPE count and entries, BLOCK
// definitions with the template's block names, a template without an LTYPE
// table still getting its blocks, a count that is no integer) and the line
// splitting of sources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/dxf/dxftemplate.h"
#include "foundation/errors.h"

namespace dxftemplate_test {

// Each line gets its own CR LF, the last one included, so the section texts below can be joined
// with + and still split into whole lines.
std::string Lines(std::initializer_list<std::string> L) {
  std::string S;
  for (const std::string& Line : L) {
    S += Line;
    S += "\r\n";
  }
  return S;
}

// Eighty characters, so a copier with a shorter line buffer would cut or split it. The expected
// texts use the same constant, which makes any such loss a mismatch.
const std::string kLongValue(80, 'x');

// $EXTMIN carries only the groups 10 and 20 while $EXTMAX has a 30 as well. The copier has to
// replace the X and Y values and leave that Z alone.
std::string Header() {
  return Lines({"  0", "SECTION", "  2", "HEADER", "  9", "$PROJECTNAME", "  1", kLongValue, "  9", "$EXTMIN", " 10",
                "0.0", " 20", "0.0", "  9", "$EXTMAX", " 10", "100.0", " 20", "100.0", " 30", "0.0", "  0",
                "ENDSEC"});
}

// Group 70 occurs twice here: first as the table's count of entries, then as the flags of the
// CONTINUOUS entry. Only the first may change when an entry is appended.
std::string LtypeTable() {
  return Lines({"  0", "TABLE", "  2", "LTYPE", " 70", "     1", "  0", "LTYPE", "  2", "CONTINUOUS", " 70", "    64",
                "  3", "Solid line", " 72", "    65", " 73", "     0", " 40", "0.0", "  0", "ENDTAB"});
}

// The count of 2 covers the layers 0 and RZEKI. RZEKI is also in the layer list of the copy test,
// which makes it the duplicate that must not be written again.
std::string LayerTable() {
  return Lines({"  0", "TABLE", "  2", "LAYER", " 70", "     2", "  0", "LAYER", "  2", "0", " 70", "     0", " 62",
                "     7", "  6", "CONTINUOUS", "  0", "LAYER", "  2", "RZEKI", " 70", "     0", " 62", "     5", "  6",
                "CONTINUOUS", "  0", "ENDTAB"});
}

// Without the LTYPE table the section still holds the LAYER table, so a merge must pass over one
// table and go on to BLOCKS.
std::string Tables(bool WithLtype) {
  return Lines({"  0", "SECTION", "  2", "TABLES"}) + (WithLtype ? LtypeTable() : "") + LayerTable() +
         Lines({"  0", "ENDSEC"});
}

// The block's name is the value of its group 2, STUDNIA; the 0 under group 8 is its layer and must
// not be taken for the name.
std::string Blocks() {
  return Lines({"  0", "SECTION", "  2", "BLOCKS", "  0", "BLOCK", "  8", "0", "  2", "STUDNIA", " 70", "    64", " 10",
                "0.0", " 20", "0.0", "  0", "ENDBLK", "  8", "0", "  0", "ENDSEC"});
}

// Kept apart from kTail because the copier's output stops right after the ENTITIES line, while the
// merge copies the tail too.
const std::string kEntities = Lines({"  0", "SECTION", "  2", "ENTITIES"});
const std::string kTail = Lines({"  0", "LINE", "  8", "0", "  0", "ENDSEC", "  0", "EOF"});

std::string Template(bool WithLtype = true) { return Header() + Tables(WithLtype) + Blocks() + kEntities + kTail; }

TEST(DxfTemplateTest, CopyReplacesExtentsAndAppendsNewLayersOnly) {
  std::vector<TRdxf> Layers{{"DROGI", 1, true}, {"RZEKI", 5, true}, {"OPISY", 7, true}};
  TDxfStringSource Source(Template());
  // Marking compares the list with the template's LAYER table and clears Write for the names found
  // there, here RZEKI only.
  MarkDxfTemplateLayers(Source, Layers);
  EXPECT_TRUE(Layers[0].Write);
  EXPECT_FALSE(Layers[1].Write);
  EXPECT_TRUE(Layers[2].Write);
  // Marking has read through the source, so it must be set back to its start before the copy reads
  // it again.
  Source.Rewind();
  TDxfStringSink Out;
  // Extents left at their defaults give the wide limits expected below, -99999.00 and 9999999.00.
  TDxfExtents Extents;
  ASSERT_TRUE(CopyDxfTemplate(Source, Out, Extents, 2, Layers));
  // The count goes from 2 to 4 in the same field of six characters, and the new entries stand in
  // list order just before ENDTAB. The text ends with kEntities, so nothing of kTail may be
  // copied.
  const std::string Expected =
      Lines({"  0", "SECTION", "  2", "HEADER", "  9", "$PROJECTNAME", "  1", kLongValue, "  9", "$EXTMIN", " 10",
             "-99999.00", " 20", "-99999.00", "  9", "$EXTMAX", " 10", "9999999.00", " 20", "9999999.00", " 30", "0.0",
             "  0", "ENDSEC", "  0", "SECTION", "  2", "TABLES"}) +
      LtypeTable() +
      // The count raised by the two entries appended, not by three.
      Lines({"  0", "TABLE", "  2", "LAYER", " 70", "     4", "  0", "LAYER", "  2", "0", " 70", "     0", " 62",
             "     7", "  6", "CONTINUOUS", "  0", "LAYER", "  2", "RZEKI", " 70", "     0", " 62", "     5", "  6",
             "CONTINUOUS", "  0", "LAYER", "  2", "DROGI", " 70", "     0", " 62", "     1", "  6", "CONTINUOUS", "  0",
             "LAYER", "  2", "OPISY", " 70", "     0", " 62", "     7", "  6", "CONTINUOUS", "  0", "ENDTAB", "  0",
             "ENDSEC"}) +
      Blocks() + kEntities;
  EXPECT_EQ(Out.Text, Expected);
}

TEST(DxfTemplateTest, CopyWithAreaExtentsAndNoLayers) {
  std::vector<TRdxf> Layers;
  TDxfStringSource Source(Template());
  TDxfStringSink Out;
  // With no decimals the four values are rounded into a field of four characters: 9.5 gives "
  // 10", 19.5 gives "  20", 101.25 gives " 101" and 201.0 gives " 201".
  TDxfExtents Extents{9.5, 19.5, 101.25, 201.0};
  ASSERT_TRUE(CopyDxfTemplate(Source, Out, Extents, 0, Layers));
  EXPECT_NE(Out.Text.find(Lines({"$EXTMIN", " 10", "  10", " 20", "  20", "  9", "$EXTMAX", " 10", " 101", " 20",
                                 " 201", " 30", "0.0"})),
            std::string::npos)
      << Out.Text;
  // With nothing to append the count stays at 2. The LAYER line after it tells this group 70 from
  // the one in the LTYPE table.
  EXPECT_NE(Out.Text.find(Lines({" 70", "     2", "  0", "LAYER"})), std::string::npos);
  EXPECT_TRUE(Out.Text.ends_with(kEntities));
}

TEST(DxfTemplateTest, CopyFailsWithoutEntities) {
  // The offset 9 in the third case is the seven characters of $EXTMIN and its CR LF. The last case
  // shows that the bare word ENTITIES, without the SECTION lines before it, is not accepted.
  const std::string Cases[] = {
      "",
      Header() + Tables(true),
      Header().substr(0, Header().find("$EXTMIN") + 9) + Lines({" 10", "0.0"}),  // ends inside the extents
      Lines({"ENTITIES"}),
  };
  for (const std::string& Text : Cases) {
    std::vector<TRdxf> Layers{{"DROGI", 1, true}};
    TDxfStringSource Source(Text);
    TDxfStringSink Out;
    EXPECT_FALSE(CopyDxfTemplate(Source, Out, TDxfExtents{}, 2, Layers)) << Text;
  }
}

TEST(DxfTemplateTest, SourcesSplitLinesOfEveryEnding) {
  // CR LF and a lone LF are mixed on purpose. The empty line must come back as a line of its own,
  // and the last one counts although no line end follows it.
  TDxfStringSource Source("a\r\nb\nc\r\n\r\nlast");
  std::vector<std::string> Got;
  std::string Line;
  while (Source.GetLine(Line)) Got.push_back(Line);
  EXPECT_EQ(Got, (std::vector<std::string>{"a", "b", "c", "", "last"}));
  // One character over the limit is an error here and not a cut, since a shortened value would
  // silently change the drawing.
  TDxfStringSource Long(std::string(kMaxDxfLine + 1, 'y'));
  EXPECT_THROW(Long.GetLine(Line), EInOutError);
}

// The merge with recorders of what it asks to write.
struct MergeRun {
  // The names given to the counting callback are kept apart from those given to the writing one,
  // so a test can check that both were told the same.
  std::vector<std::string> countedWith;
  std::vector<std::string> lineTypesSeen;
  std::vector<std::string> blocksSeen;
  // The counters tell a callback that was never called from one that was called with an empty
  // list.
  int lineTypeCalls = 0;
  int blockCalls = 0;
  std::string output;

  // The parameters hide the helpers Lines() and Blocks() inside this method. output is set only
  // after the merge returns, so it keeps its old value when the merge throws.
  void Run(const std::string& Template, bool Lines, bool Blocks) {
    TDxfMergeDefinitions Defs;
    Defs.LineTypes = Lines;
    Defs.Blocks = Blocks;
    // Returns how many entries WriteLineTypes will append, not the new total: 1 in the table plus
    // 1 here gives 2. The two callbacks must agree, or the count written would not match the
    // entries.
    Defs.CountLineTypes = [this](const std::vector<std::string>& Existing) {
      countedWith = Existing;
      return std::int64_t{1};
    };
    Defs.WriteLineTypes = [this](TDxfWriter& W, const std::vector<std::string>& Existing) {
      ++lineTypeCalls;
      lineTypesSeen = Existing;
      W.LineTypeEntry("KRESKA", {1.0f, -1.0f});
    };
    Defs.WriteBlocks = [this](TDxfWriter& W, const std::vector<std::string>& Existing) {
      ++blockCalls;
      blocksSeen = Existing;
      W.BlockBegin("DRZEWO");
      W.BlockEnd();
    };
    TDxfStringSource Source(Template);
    TDxfStringSink Out;
    MergeDxfDefinitions(Source, Out, Defs);
    output = Out.Text;
  }
};

TEST(DxfTemplateTest, MergeAddsLineTypesAndBlocks) {
  MergeRun R;
  R.Run(Template(), true, true);
  EXPECT_EQ(R.lineTypeCalls, 1);
  EXPECT_EQ(R.lineTypesSeen, (std::vector<std::string>{"CONTINUOUS"}));
  // The count grows by the one entry appended.
  EXPECT_EQ(R.countedWith, (std::vector<std::string>{"CONTINUOUS"}));
  EXPECT_EQ(R.blocksSeen, (std::vector<std::string>{"STUDNIA"}));
  // The expected entries come from the writer itself, so this test checks where they are placed;
  // their exact text is not its concern.
  TDxfStringSink Ltype;
  TDxfWriter(Ltype).LineTypeEntry("KRESKA", {1.0f, -1.0f});
  TDxfStringSink Block;
  TDxfWriter(Block).BlockBegin("DRZEWO");
  TDxfWriter(Block).BlockEnd();
  // The new count is written as a plain "2" without padding. The line type goes in before ENDTAB
  // and the block before the ENDSEC of BLOCKS, while header, layers and tail stay as they were.
  const std::string Expected =
      Header() + Lines({"  0", "SECTION", "  2", "TABLES"}) +
      Lines({"  0", "TABLE", "  2", "LTYPE", " 70", "2", "  0", "LTYPE", "  2", "CONTINUOUS", " 70", "    64", "  3",
             "Solid line", " 72", "    65", " 73", "     0", " 40", "0.0"}) +
      Ltype.Text + Lines({"  0", "ENDTAB"}) + LayerTable() + Lines({"  0", "ENDSEC"}) +
      Lines({"  0", "SECTION", "  2", "BLOCKS", "  0", "BLOCK", "  8", "0", "  2", "STUDNIA", " 70", "    64", " 10",
             "0.0", " 20", "0.0", "  0", "ENDBLK", "  8", "0"}) +
      Block.Text + Lines({"  0", "ENDSEC"}) + kEntities + kTail;
  EXPECT_EQ(R.output, Expected);

  // Only one of the two, or neither: the rest copied unchanged.
  MergeRun Blocks;
  Blocks.Run(Template(), false, true);
  EXPECT_EQ(Blocks.lineTypeCalls, 0);
  EXPECT_EQ(Blocks.blockCalls, 1);
  EXPECT_NE(Blocks.output.find(LtypeTable()), std::string::npos);
  MergeRun Neither;
  Neither.Run(Template(), false, false);
  // With both switches off the output must equal the template byte for byte, the padded count
  // included.
  EXPECT_EQ(Neither.output, Template());
}

TEST(DxfTemplateTest, MergeFindsBlocksWithoutAnLtypeTable) {
  MergeRun R;
  R.Run(Template(false), true, true);
  // Line types were asked for, but without a table there is no place for them, so the callback is
  // not called and the merge goes on to the blocks.
  EXPECT_EQ(R.lineTypeCalls, 0);
  EXPECT_EQ(R.blockCalls, 1);
  EXPECT_NE(R.output.find("DRZEWO"), std::string::npos);
  EXPECT_TRUE(R.output.ends_with(kEntities + kTail));
}

TEST(DxfTemplateTest, LineTypeNamesOfTheTemplate) {
  TDxfStringSource Source(Template());
  EXPECT_EQ(DxfTemplateLineTypes(Source), (std::vector<std::string>{"CONTINUOUS"}));
  // Handles and subclass markers between the entries; the table's own name
  // and the layers' names are not taken.
  TDxfStringSource Newer(Lines({"  0", "SECTION", "  2", "TABLES", "  0", "TABLE", "  2", "LTYPE", "  5", "5", "100",
                                "AcDbSymbolTable", " 70", "2", "  0", "LTYPE", "  5", "14", "  2", "ByBlock", "  0",
                                "LTYPE", "  2", " Kreski ", "  0", "ENDTAB", "  0", "TABLE", "  2", "LAYER", "  0",
                                "LAYER", "  2", "DROGI", "  0", "ENDTAB"}));
  // ByBlock keeps its case and " Kreski " loses its outer blanks. The text ends after the last
  // ENDTAB, without ENDSEC or EOF, and the names are still returned.
  EXPECT_EQ(DxfTemplateLineTypes(Newer), (std::vector<std::string>{"ByBlock", "Kreski"}));
  // The text breaks off after a group code that has no value; the result is an empty list and not
  // an exception.
  TDxfStringSource None(Lines({"  0", "SECTION", "  2", "TABLES", "  0", "ENDSEC"}) + "  0");
  EXPECT_TRUE(DxfTemplateLineTypes(None).empty());
}

TEST(DxfTemplateTest, MergeRefusesACountThatIsNoInteger) {
  std::string Text = Template();
  // The first run of five blanks and a 1 in the template is the LTYPE count, so just that line
  // becomes a word.
  Text.replace(Text.find("     1"), 6, "  jeden");
  MergeRun R;
  EXPECT_THROW(R.Run(Text, true, false), EConvertError);
  // Without line definitions the count is not read.
  EXPECT_NO_THROW(R.Run(Text, false, true));
}

}  // namespace dxftemplate_test
