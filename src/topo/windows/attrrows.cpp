#include "topo/windows/attrrows.h"

#include "parcels/windows/infownd.h"
#include "platform/files/codepage.h"
#include "topo/store/dictlines.h"
#include "topo/store/objrecords.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace attrrows {

// The width of a caption, in characters, ": " included.
constexpr std::size_t kCaptionWidth = 14;

// Per field type, the text width of each row: -1 hidden, 0 a number.
constexpr int kLayout[7][3] = {
    {-1, -1, -1}, {0, -1, -1}, {0, 0, -1}, {0, 0, 0}, {0, 0, 5}, {0, 11, -1}, {17, -1, -1},
};

}  // namespace attrrows

TAttributeRows AttributeRows(std::uint8_t FieldType, const TRecDescrC& Description, const TObjectRecord& Record,
                             int Decimals) {
  using namespace attrrows;
  TAttributeRows rows;
  if (FieldType > 6) return rows;
  int number = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int width = kLayout[FieldType][i];
    if (width < 0) continue;
    TAttributeRow& row = rows[i];
    row.Visible = true;
    row.Caption = platform::TruncateCp1250(Description.ValueNames[i] + ": ", kCaptionWidth);
    row.TextWidth = width;
    if (width == 0) {
      row.NumberIndex = number;
      row.Value = InfoRealText(Record.Values[static_cast<std::size_t>(number)], Decimals);
      ++number;
    } else {
      row.Value = Record.Text;
    }
  }
  return rows;
}

bool AnyAttributeRow(const TAttributeRows& Rows) {
  for (const TAttributeRow& r : Rows)
    if (r.Visible) return true;
  return false;
}
