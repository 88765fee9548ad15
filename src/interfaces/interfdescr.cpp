#include "interfaces/interfdescr.h"

#include "foundation/text/numtext.h"

namespace {

const std::string& Field(const std::vector<std::string>& Fields, std::size_t Index) {
  static const std::string empty;
  return Index < Fields.size() ? Fields[Index] : empty;
}

std::int32_t IntField(const std::vector<std::string>& Fields, std::size_t Index,
                      std::int32_t Default) {
  std::int32_t n = 0;
  return TryStrToInt(Field(Fields, Index), n) ? n : Default;
}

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
  if (ItemKind == 3) {
    LayerName = Field(Fields, 8);
    SublayerNo = IntField(Fields, 9, -1);
  }
}

std::unique_ptr<TInterfaceDescr> TInterfaceQDescr::Clone() const {
  return std::make_unique<TInterfaceQDescr>(*this);
}
