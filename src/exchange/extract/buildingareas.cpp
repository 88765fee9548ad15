/*
 * Runs the closed-area search once for each accepted text of a sublayer and writes either an area
 * line or a list of element numbers. The line sublayer is first loaded into the segment table
 * inherited from TLayersExtractor, and its session is closed before the texts are read. Each
 * search then works on that table in memory, so loading must precede the loop and the table is
 * freed only after it. Failed searches go to the error report, whose fate depends on their count.
 */
#include "exchange/extract/buildingareas.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "exchange/sublayer/exchangefile.h"
#include "exchange/sublayer/exchangeui.h"
#include "exchange/sublayer/sessions.h"
#include "exchange/text/sublayertext.h"
#include "exchange/text/textnumbers.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerapi.h"
#include "objects/saverecord.h"
#include "platform/files/codepage.h"
#include "platform/files/files.h"
#include "platform/gui/app/application.h"

namespace buildingareas {

constexpr std::size_t kTextWidth = 30;
constexpr int kAreaWidth = 15;
constexpr std::int64_t kProgressStep = 100;
// Kinds modulo 8 that are texts (4 is a symbol).
constexpr std::uint8_t kLastTextKind = 3;
constexpr char kOutlineEnd[] = "-1";
constexpr char kListEnd[] = "-2";

}  // namespace buildingareas

bool TAreaBuildingExtractor::Execute(const TExchangeTarget& Texts, const TExchangeTarget& Lines,
                                     const std::string& LinesTitle, bool Outlines, int D,
                                     const std::string& ErrorFile, const std::string& OutputFile,
                                     const std::string& Exclusion) {
  using namespace buildingareas;
  TExchangeOutFile out(OutputFile);
  if (!out.Create()) {
    ui_.Error(kCannotCreateOutput);
    return true;
  }
  if (!CreateErrorReport(ErrorFile)) {
    out.Abandon();
    ui_.Error(kCannotCreateReport);
    return true;
  }
  // WriteErrorLine formats its coordinates with the same Decimals, so this must be set before the
  // first search can fail.
  Decimals = std::clamp(D, 0, kExchangeMaxDecimals);
  if (Lines.Save) Lines.Save();
  if (Texts.Save) Texts.Save();

  TLayerStore& store = *Texts.Store;
  {
    const platform::THourGlassScope hourGlass;
    TLayerSession lines(*Lines.Store, Lines.Layer);
    lines.Open(true);
    LoadSegments(*Lines.Store, Lines.Layer, TSearchMode::Building, Lines.Number);
    lines.Close();
  }
  if (Outlines) out.WriteLine(platform::Utf8ToCp1250(LinesTitle));

  // The record's text is compared as code page 1250 bytes, so the exclusion has to be in that
  // encoding too.
  const std::string exclusion = platform::Utf8ToCp1250(Exclusion);
  std::int64_t failures = 0;
  {
    TLayerSession layer(store, Texts.Layer);
    layer.Open(true);
    TWarstwaHeader header;
    store.ReadPodwarstwaHeader(Texts.Layer, Texts.Number, header);
    TProgressSession progress(ui_, kBuildingProgress, std::max<std::int64_t>(header.Live, 0));
    std::vector<std::uint32_t> elements;
    std::int64_t seen = 0;
    ObjectSaveRecord rec;
    for (int rc = DBInt::ReadCurrent(store, Texts.Layer, rec); rc == kDBOk;
         rc = DBInt::ReadRecord(store, Texts.Layer, rec)) {
      if (rec.GetSublayer() == static_cast<std::uint8_t>(Texts.Number) && rec.GetKindByte() % 8 <= kLastTextKind) {
        // Excluded texts count as well, because seen advances before the exclusion test.
        if (++seen % kProgressStep == 0) ui_.ProgressPosition(seen);
        const std::string text(RecordTextBytes(rec));
        if (exclusion.empty() || text.find(exclusion) == std::string::npos) {
          // The text's own position, whether or not it has a pointer.
          const double x = rec.GetDouble(kRecAnchorX);
          const double y = rec.GetDouble(kRecAnchorY);
          // FindClosedAreas only appends, and a failed walk may leave a partial list, so the list
          // is emptied for each text.
          elements.clear();
          double area = 0;
          const int code = FindClosedAreas(area, TSearchMode::Building, x, y, Outlines, elements);
          if (code != kAreaFound) {
            // WriteErrorLine expects UTF-8 and converts back to the code page itself.
            WriteErrorLine(platform::Cp1250ToUtf8(text), x, y, code);
            ++failures;
          } else if (!Outlines) {
            std::string line = text;
            // A text "12" gets 28 blanks in front; one longer than 30 bytes is kept whole and
            // pushes the area to the right.
            if (line.size() < kTextWidth) line.insert(0, kTextWidth - line.size(), ' ');
            line += ' ';
            AppendFixed(line, area, kAreaWidth, Decimals);
            out.WriteLine(line);
          } else if (!elements.empty()) {
            out.WriteLine(text);
            // The walk stops on returning to its start element, so that element's number comes
            // last in the list.
            for (const std::uint32_t element : elements) {
              std::string number;
              AppendInteger(number, element, 0);
              out.WriteLine(number);
            }
            out.WriteLine(kOutlineEnd);
          }
        }
      }
      rec.Clear();
    }
    if (Outlines) out.WriteLine(kListEnd);
    layer.Close();
  }
  out.Close();
  CloseErrorReport();
  FreeSegments();
  // With failures the closed report stays on disk for the user.
  if (failures != 0) return false;
  // Nothing failed: no error file is left behind (a failure to delete it
  // changes nothing of the result).
  (void)platform::DeleteFile(ErrorFile);
  return true;
}
