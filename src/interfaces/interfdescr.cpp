/*
 * Converts interface descriptors between objects and the comma-separated values of two INI
 * sections, one for query interfaces and one for the others. Reading takes the non-empty values of
 * a section, splits each into fields and hands these to a descriptor constructor, which picks them
 * by position and puts defaults where a number cannot be read. Writing runs the other way:
 * InterfaceQLine and InterfaceLine build the text, and both sections are then replaced as a whole.
 * The field order in the constructors and in the line builders must therefore stay the same.
 */
#include "interfaces/interfdescr.h"

#include <string>

#include "foundation/containers/objlist.h"
#include "foundation/text/numtext.h"
#include "foundation/text/textsplit.h"
#include "platform/files/inifile.h"

namespace {

// An index past the end gives a static empty string, so the returned reference stays valid and
// short lines need no length checks in the constructors. Otherwise the reference lives only as
// long as Fields.
const std::string& Field(const std::vector<std::string>& Fields, std::size_t Index) {
  static const std::string empty;
  return Index < Fields.size() ? Fields[Index] : empty;
}

// Default stands in whenever TryStrToInt refuses the text, so a malformed number does not stop the
// reading.
std::int32_t IntField(const std::vector<std::string>& Fields, std::size_t Index,
                      std::int32_t Default) {
  std::int32_t n = 0;
  return TryStrToInt(Field(Fields, Index), n) ? n : Default;
}

// The fields of one section value: at least MinCount, a trailing empty
// field dropped.
std::vector<std::string> SplitFields(std::string_view Value, std::int32_t MinCount) {
  TStrList list;
  SplitText(Value, list, MinCount, true);
  std::vector<std::string> fields;
  fields.reserve(static_cast<std::size_t>(list.Count()));
  for (std::int32_t i = 0; i < list.Count(); ++i) fields.push_back(list.Get(i));
  return fields;
}

// Every non-empty value of a section, in key order.
std::vector<std::string> SectionValues(const platform::TIniFile& Ini, std::string_view Section) {
  std::vector<std::string> values;
  for (const std::string& key : Ini.ReadSection(Section)) {
    std::string value = Ini.ReadString(Section, key, "");
    if (!value.empty()) values.push_back(std::move(value));
  }
  return values;
}

const char* Flag(bool Value) { return Value ? "1" : "0"; }

}  // namespace

TInterfaceDescr::TInterfaceDescr(const std::vector<std::string>& Fields)
    : Kind(IntField(Fields, 0, 0)),
      Name(Field(Fields, 1)),
      Program(Field(Fields, 2)),
      FilterParcelAnswers(Field(Fields, 3) == "1"),
      ChooseParcelBase(Field(Fields, 4) == "1") {}

std::unique_ptr<TInterfaceDescr> TInterfaceDescr::Clone() const {
  return std::make_unique<TInterfaceDescr>(*this);
}

TInterfaceQDescr::TInterfaceQDescr() = default;

// Field 0 goes to ItemKind here, while the base type's own constructor puts it in Kind.
TInterfaceQDescr::TInterfaceQDescr(const std::vector<std::string>& Fields) {
  ItemKind = IntField(Fields, 0, 0);
  Name = Field(Fields, 1);
  Program = Field(Fields, 2);
  Option = IntField(Fields, 3, 1);
  // True when the low byte of the number is not zero.
  Wait = (IntField(Fields, 4, 1) & 0xFF) != 0;
  FontName = Field(Fields, 5).empty() ? std::string("Courier New") : Field(Fields, 5);
  FontSize = IntField(Fields, 6, 10);
  FontCharset = IntField(Fields, 7, 238);
  // Fields 8 and 9 count only for item kind 3; for other kinds they are ignored, and
  // InterfaceQLine leaves them out again.
  if (ItemKind == 3) {
    LayerName = Field(Fields, 8);
    SublayerNo = IntField(Fields, 9, -1);
  }
}

// Overridden so that a copy made through the base type keeps the query fields too.
std::unique_ptr<TInterfaceDescr> TInterfaceQDescr::Clone() const {
  return std::make_unique<TInterfaceQDescr>(*this);
}

// Wait comes out as 0 or 1 whatever number was read: 5 is written back as 1, and so is 257, while
// 256 has a zero low byte and becomes 0.
std::string InterfaceQLine(const TInterfaceQDescr& Descr) {
  std::string line = std::to_string(Descr.ItemKind) + "," + Descr.Name + "," + Descr.Program + "," +
                     std::to_string(Descr.Option) + "," + Flag(Descr.Wait) + "," + Descr.FontName + "," +
                     std::to_string(Descr.FontSize) + "," + std::to_string(Descr.FontCharset);
  if (Descr.ItemKind == 3) line += "," + Descr.LayerName + "," + std::to_string(Descr.SublayerNo);
  return line;
}

std::string InterfaceLine(const TInterfaceDescr& Descr) {
  return std::to_string(Descr.Kind) + "," + Descr.Name + "," + Descr.Program + "," +
         Flag(Descr.FilterParcelAnswers) + "," + Flag(Descr.ChooseParcelBase);
}

// Clearing the lists destroys the old descriptors, so pointers into them must not be used after
// this call.
void ReadInterfaceSections(const platform::TIniFile& Ini, TInterfaceQList& Query,
                           TInterfaceList& Other) {
  Query.clear();
  Other.clear();
  for (const std::string& value : SectionValues(Ini, kQueryInterfacesSection))
    Query.push_back(std::make_unique<TInterfaceQDescr>(SplitFields(value, 10)));
  for (const std::string& value : SectionValues(Ini, kOtherInterfacesSection))
    Other.push_back(std::make_unique<TInterfaceDescr>(SplitFields(value, 5)));
}

// The lists must hold no null pointers, as each entry is dereferenced.
void WriteInterfaceSections(platform::TIniFile& Ini, const TInterfaceQList& Query,
                            const TInterfaceList& Other) {
  // Every line is made and checked first, so that a text the file cannot
  // hold leaves both sections as they were instead of half written.
  std::vector<std::string> queryLines;
  std::vector<std::string> otherLines;
  for (const auto& descr : Query) queryLines.push_back(InterfaceQLine(*descr));
  for (const auto& descr : Other) otherLines.push_back(InterfaceLine(*descr));
  for (const auto* lines : {&queryLines, &otherLines})
    for (const std::string& line : *lines)
      if (line.find_first_of("\r\n") != std::string::npos)
        throw platform::EIniFileError("Nazwa lub program interfejsu zawiera znak końca wiersza: " +
                                      line.substr(0, line.find_first_of("\r\n")));
  // Erasing first removes surplus keys: when five entries shrink to three, keys 4 and 5 would
  // otherwise remain and be read back.
  Ini.EraseSection(kQueryInterfacesSection);
  Ini.EraseSection(kOtherInterfacesSection);
  // Keys are numbered afresh from 1 in list order, whatever keys the values had when they were
  // read.
  for (std::size_t i = 0; i < queryLines.size(); ++i)
    Ini.WriteString(kQueryInterfacesSection, std::to_string(i + 1), queryLines[i]);
  for (std::size_t i = 0; i < otherLines.size(); ++i)
    Ini.WriteString(kOtherInterfacesSection, std::to_string(i + 1), otherLines[i]);
}
