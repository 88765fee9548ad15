// The attribute rows of an object's descriptive part, as the windows that
// show or fill an object's record lay them out: up to three rows, each a
// caption (the field name of the code's description followed by ": ", at
// most 14 characters) and a value that is a number or a text of a fixed
// width, chosen by the description's field type:
//
//   field type  row 1       row 2       row 3
//   0           (no rows: the attribute panel is hidden)
//   1           number      -           -
//   2           number      number      -
//   3           number      number      number
//   4           number      number      text (5)
//   5           number      text (11)   -
//   6           text (17)   -           -
//
// A number row shows the record's value with the given decimals, a text
// row the record's text as stored. Plain values: any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct TObjectRecord;
struct TRecDescrC;

// One row of the attribute panel.
struct TAttributeRow {
  bool Visible = false;
  std::string Caption;
  // 0 for a number row; else the characters a text row holds.
  int TextWidth = 0;
  // The record's value: which of its numbers (NumberIndex), or its text.
  int NumberIndex = -1;
  std::string Value;
};

using TAttributeRows = std::array<TAttributeRow, 3>;

// The rows of FieldType with the captions of Description and the values of
// Record (numbers with Decimals). A field type above 6 gives no rows, as 0.
TAttributeRows AttributeRows(std::uint8_t FieldType, const TRecDescrC& Description, const TObjectRecord& Record,
                             int Decimals);

// Whether any row of Rows shows (false: the panel is hidden).
bool AnyAttributeRow(const TAttributeRows& Rows);
