/*
 * Builds one line of text by appending the chosen columns in a fixed order. A column left out adds
 * nothing, not even blanks, so the later ones move left. Area and volume come ready computed from
 * the caller, while the record's field type decides which parameters are numbers and which one is
 * the text.
 */
#include "topo/database/listline.h"

#include <algorithm>
#include <cstdio>

#include "platform/files/codepage.h"
#include "topo/store/dictlines.h"
#include "topo/store/objrecords.h"

namespace {

// Text followed by blanks up to Width characters (nothing cut).
std::string ListPadded(std::string Text, std::size_t Width) {
  // Counts characters, not bytes: a Polish letter takes two bytes in UTF-8 but one place in the
  // column.
  const std::size_t length = platform::Cp1250Length(Text);
  if (length < Width) Text.append(Width - length, ' ');
  return Text;
}

std::string ListFixed(double Value, int Width, int Decimals) {
  // The largest double has 309 digits before the point, so with 6 decimals it still fits the
  // buffer. Width is a minimum; a longer number widens the line.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%*.*f", Width, std::clamp(Decimals, 0, 6), Value);
  return buffer;
}

}  // namespace

std::string ObjectListLine(const TObjectRecord& Record, const TObjectListColumns& Columns,
                           const TRecDescrC* Description, const TObjectListMeasures& Measures, int Decimals) {
  std::string line;
  if (Columns.Code) line += ListPadded(Record.Code, 12);
  // The test for empty is needed because substr(1) throws on an empty string.
  if (Columns.BaseType) line += ListPadded(Record.BaseType.empty() ? "" : Record.BaseType.substr(1), 5);
  if (Columns.Identifier) line += ListPadded(Record.Identifier, 25);
  if (Columns.Source) line += std::to_string(Record.Source) + " ";
  if (Columns.Created) line += ObjectDateToStr(Record.Created) + std::string(11, ' ');
  if (Columns.Modified) line += ObjectDateToStr(Record.Modified) + std::string(11, ' ');
  if (Columns.ObjectType) line += std::to_string(Record.ObjectType) + " ";

  const std::string blank16(16, ' ');
  const bool area = Record.ObjectType == ObjectArea;
  if (Columns.Area) {
    if (!area)
      line += blank16;
    else if (!Measures.AreaKnown)
      line += std::string(16, '*');
    else
      line += ListFixed(Measures.Area, 16, Decimals);
    line += " ";
  }
  if (Columns.Volume) {
    if (!area)
      line += blank16;
    else if (!Measures.AreaKnown)
      line += std::string(16, '*');
    else if (Measures.VolumeKnown)
      line += ListFixed(Measures.Volume, 16, Decimals);
    else
      line += blank16;
    line += " ";
  }

  std::string names[3];
  if (Columns.ParamNames && !Record.Identifier.empty() && Description != nullptr)
    for (int i = 0; i < 3; ++i) names[i] = platform::TruncateCp1250(Description->ValueNames[i] + ":", 13);
  const std::uint8_t type = Record.FieldType;
  const auto number = [&](int i) { return names[i] + ListFixed(Record.Values[static_cast<std::size_t>(i)], 12, Decimals) + " "; };
  const auto text = [&](int i, std::size_t Width) {
    return names[i] + platform::TruncateCp1250(Record.Text, Width) + " ";
  };
  // The text takes the place after the last number: type 4 writes values 1 and 2, then the text as
  // parameter 3. Type 0 writes none.
  if (Columns.Param1) {
    if (type >= 1 && type <= 5)
      line += number(0);
    else if (type == 6)
      line += text(0, ValueText6Length);
  }
  if (Columns.Param2) {
    if (type >= 2 && type <= 4)
      line += number(1);
    else if (type == 5)
      line += text(1, ValueText5Length);
  }
  if (Columns.Param3) {
    if (type == 3)
      line += number(2);
    else if (type == 4)
      line += text(2, ValueText4Length);
  }
  return line;
}
