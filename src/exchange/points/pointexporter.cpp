#include "exchange/points/pointexporter.h"

#include "exchange/points/pointlist.h"
#include "exchange/text/sublayertext.h"
#include "objects/saverecord.h"

namespace {

// The text a line carries: the stored text up to a line end, which a
// damaged record could hold and which would split the line.
std::string_view LineText(const ObjectSaveRecord& Rec) {
  std::string_view Text = RecordTextBytes(Rec);
  const std::size_t End = Text.find_first_of("\r\n");
  return End == std::string_view::npos ? Text : Text.substr(0, End);
}

}  // namespace

void TPikietySubLayerExporter::WriteText(const ObjectSaveRecord& Rec) {
  WritePoint(Rec.GetDouble(kRecAnchorX), Rec.GetDouble(kRecAnchorY), LineText(Rec));
}

void TPikietySubLayerExporter::WriteText2(const ObjectSaveRecord& Rec) {
  const TSingleVector Offset = Rec.GetRefOffset();
  WritePoint(Rec.GetDouble(kRecAnchorX) + Offset.X, Rec.GetDouble(kRecAnchorY) + Offset.Y, LineText(Rec));
}

void TPikietySubLayerExporter::WriteSymbol(const ObjectSaveRecord&) {}

void TPikietySubLayerExporter::WritePoint(double X, double Y, std::string_view Text) {
  WriteSpotHeightLine(line_, X, Y, Text, decimals_);
  // A text that gives no token (empty, or nothing a token can begin with)
  // would make a line the importer refuses, and with it the whole list:
  // such a text is left out.
  TPointLine Check;
  if (!ParseSpotHeightLine(line_, Check)) {
    line_.clear();
    return;
  }
  EmitLine();
}
