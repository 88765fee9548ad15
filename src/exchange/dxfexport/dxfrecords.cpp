/*
 * Turns the element records of layer files into DXF entities, one record at a time. SetLayer comes
 * before the records of a layer, since its name is kept and reused for the entities that follow.
 * The low three bits of a record's kind byte choose the entity; a linear or symbol record gives
 * one at most, while a text may be split into several texts and lines. Line types and blocks are
 * resolved alike: the output's own definitions first, then the transcription table, then the
 * program's name or nothing.
 */
#include "exchange/dxfexport/dxfrecords.h"

#include <array>

#include "exchange/dxf/letters.h"
#include "exchange/dxf/namefiles.h"
#include "exchange/text/sublayertext.h"
#include "foundation/text/numtext.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "objects/libraries/linestylelib.h"
#include "objects/saverecord.h"
#include "platform/files/codepage.h"

namespace {

// Strips spaces only, not tabs; a blank name gives an empty view. The result points into the
// characters of S, which must outlive it.
std::string_view TrimBlanks(std::string_view S) {
  const std::size_t B = S.find_first_not_of(' ');
  if (B == std::string_view::npos) return {};
  const std::size_t E = S.find_last_not_of(' ');
  return S.substr(B, E - B + 1);
}

// Parts equal to a freshly made record count as unfilled and are not written.
bool IsCleared(const ObjectSaveRecord& Rec) { return Rec.Bytes() == ObjectSaveRecord().Bytes(); }

TDxfMapPoint Point1(const ObjectSaveRecord& Rec) {
  const TPointRec P = Rec.GetPoint1();
  return TDxfMapPoint{P.X, P.Y};
}

TDxfMapPoint Point2(const ObjectSaveRecord& Rec) {
  const TPointRec P = Rec.GetPoint2();
  return TDxfMapPoint{P.X, P.Y};
}

}  // namespace

TPodwarstwa* DxfSublayerOf(TWarstwa& Layer, int Number) {
  for (int I = 0; I < Layer.GetCount(); ++I) {
    TPodwarstwa* S = Layer.Sublayer(I);
    if (S != nullptr && S->Number == Number) return S;
  }
  return nullptr;
}

TDxfRecordWriter::TDxfRecordWriter(TDxfSink& Out, const TDxfRecordOptions& Options, const TStrSOList& Symbols,
                                   const TStrSOList& LineTypes)
    : out_(Out), options_(Options), symbols_(Symbols), lineTypes_(LineTypes) {
  if (options_.Decimals < 0) options_.Decimals = 0;
  if (options_.Decimals > 6) options_.Decimals = 6;
}

void TDxfRecordWriter::SetLayer(std::string_view Name) { layer_ = platform::Utf8ToCp1250(Name); }

void TDxfRecordWriter::AddBlockName(std::string_view Utf8Name) { blocks_.insert(platform::UpperCase(Utf8Name)); }

bool TDxfRecordWriter::HasBlock(std::string_view Utf8Name) const {
  return blocks_.count(platform::UpperCase(Utf8Name)) != 0;
}

// The record's own style wins. Number 0, or one the library lacks, falls back to the line style of
// the record's sublayer; with no Layer, as for symbol elements, there is no fallback.
const TLine* TDxfRecordWriter::StyleOf(const ObjectSaveRecord& Rec, TWarstwa* Layer) const {
  const std::uint16_t Number = Rec.GetStyleNumber();
  if (Number > 0)
    if (const TLine* Style = LineManager().GetLine(Number)) return Style;
  if (Layer == nullptr) return nullptr;
  const auto* Sublayer = dynamic_cast<TPodwarstwaLiniowa*>(DxfSublayerOf(*Layer, Rec.GetSublayer()));
  return Sublayer != nullptr ? Sublayer->LineStyle : nullptr;
}

std::string TDxfRecordWriter::LineTypeOf(const ObjectSaveRecord& Rec, TWarstwa* Layer) const {
  const TLine* Style = StyleOf(Rec, Layer);
  if (Style == nullptr) return {};
  const std::string Name(TrimBlanks(Style->Name));
  if (options_.LineDefinitions) return Name;
  // With export off no name is written. Otherwise a table entry gives its Value, and a name not in
  // the table is dropped or kept by EliminateLineTypes.
  if (!options_.ExportLineTypes) return {};
  if (const TTransEntry* Entry = FindTrans(lineTypes_, Name)) return Entry->Value;
  return options_.EliminateLineTypes ? std::string() : Name;
}

std::string TDxfRecordWriter::BlockOf(const ObjectSaveRecord& Rec) const {
  const std::string Name = platform::Cp1250ToUtf8(RecordTextBytes(Rec));
  // Only names registered by AddBlockName are used, so that no INSERT refers to a block the output
  // does not define.
  if (options_.SymbolDefinitions) return HasBlock(Name) ? Name : std::string();
  if (!options_.ExportSymbols) return {};
  if (const TTransEntry* Entry = FindTrans(symbols_, Name)) return Entry->Value;
  return options_.EliminateSymbols ? std::string() : Name;
}

std::string TDxfRecordWriter::DxfTextOf(const ObjectSaveRecord& Rec, int Letters) {
  std::string Escaped;
  for (const char C : RecordTextBytes(Rec)) {
    if (C == '\0')
      Escaped += '|';
    else if (C == '|')
      Escaped += "||";
    else
      Escaped += C;
  }
  // The limit counts escaped bytes: 50 bars have become 100 by now and are cut to 94.
  if (Escaped.size() > 94) Escaped.resize(94);
  if (Letters == kDxfLettersCp1250) return Escaped;
  return platform::Utf8ToCp1250(ToDxfLetters(platform::Cp1250ToUtf8(Escaped), Letters));
}

void TDxfRecordWriter::WriteLineRecord(const ObjectSaveRecord& Rec, TWarstwa* Layer, bool Decoration) {
  // Decoration lines of a text come without Layer but belong on the current DXF layer, while
  // symbol elements go to layer 0. Both use the block coordinate format, and only the record's own
  // style number can give them a line type.
  const bool OnLayer = Layer != nullptr || Decoration;
  const std::string LineType = platform::Utf8ToCp1250(LineTypeOf(Rec, Layer));
  const TDxfCoordFormat F = Layer != nullptr ? DxfLayerFormat(options_.Decimals) : DxfBlockFormat(options_.Decimals);
  out_.Line(OnLayer ? std::string_view(layer_) : std::string_view("0"), LineType, Point1(Rec), Point2(Rec),
            Rec.GetPoint1().Z, Rec.GetPoint2().Z, ThreeD, F);
}

void TDxfRecordWriter::WriteLinear(const ObjectSaveRecord& Rec, TWarstwa* Layer) {
  const std::string_view LayerName = Layer != nullptr ? std::string_view(layer_) : std::string_view("0");
  // Higher bits of the byte do not matter here: 18 & 7 is 2, a circle.
  switch (Rec.GetKindByte() & 7) {
    case 0:
      WriteLineRecord(Rec, Layer, false);
      break;
    case 1:
      out_.Arc(LayerName, platform::Utf8ToCp1250(LineTypeOf(Rec, Layer)), Point1(Rec), Point2(Rec), Rec.GetRadius());
      break;
    case 2:
      out_.Circle(LayerName, platform::Utf8ToCp1250(LineTypeOf(Rec, Layer)), Point1(Rec), Rec.GetRadius(),
                  Layer != nullptr ? DxfLayerFormat(options_.Decimals) : DxfBlockFormat(options_.Decimals));
      break;
    default:
      break;
  }
}

void TDxfRecordWriter::WriteSimpleText(const ObjectSaveRecord& Rec, TPodwarstwa* Sublayer) {
  auto* Texts = dynamic_cast<TPodwarstwaTextowa*>(Sublayer);
  TDxfText T;
  T.At = Point1(Rec);
  double H = Rec.GetHeight();
  int J = Rec.GetTextFlags() & 0x0F;
  if (Texts != nullptr) {
    if (Texts->IsConstantHeight()) H = Texts->Height;
    // The multiplier for the map scale applies to the sublayer's constant height as well as to the
    // record's own: height 2 with an interpolated 1.5 gives 3.
    H *= InterpolateByCodeRange(TScaleAnchors{Texts->Multipliers[0], Texts->Multipliers[1], Texts->Multipliers[2],
                                              Texts->Multipliers[3]},
                                options_.Scale);
    if (Texts->IsJustificationFixed()) J = Texts->Justification & 0x0F;
    T.Italic = Texts->IsItalic();
  }
  T.Height = H;
  // Record flags of 21 are 16 + 5, an underlined text with justification 5 unless the sublayer
  // fixes another; 0 is written as 7.
  T.Justification = J == 0 ? 7 : J;
  T.Angle = Rec.GetAngle();
  T.Underline = (Rec.GetTextFlags() & 16) != 0;
  T.Text = DxfTextOf(Rec, options_.Letters);
  out_.Text(layer_, T, options_.Decimals);
}

void TDxfRecordWriter::WriteText(const ObjectSaveRecord& Rec, TWarstwa& Layer) {
  const std::uint8_t KindByte = Rec.GetKindByte();
  const int Kind = KindByte & 7;
  if (Kind == 4) {
    const std::string Block = BlockOf(Rec);
    if (Block.empty()) return;
    // A block of the output is named as its definition names it (the
    // definitions are written unrecoded); a block of the other drawing's
    // naming, through the transcription, in the letters standard.
    const std::string Name = options_.SymbolDefinitions ? Block : ToDxfLetters(Block, options_.Letters);
    out_.Insert(layer_, platform::Utf8ToCp1250(Name), Point1(Rec), Rec.GetAngle(), options_.Decimals);
    return;
  }
  if (Kind > 3) return;
  TPodwarstwa* Sublayer = DxfSublayerOf(Layer, Rec.GetSublayer());
  const bool Second = (KindByte & 16) != 0;
  const bool Reference = Kind == 1 || Kind == 3;
  const std::uint8_t Flags = Rec.GetTextFlags();
  auto* Texts = dynamic_cast<TPodwarstwaTextowa*>(Sublayer);
  // Splitting needs a text sublayer and a second text, a reference point or an overline. An
  // underline alone takes the simple path, where the text carries it as a flag.
  if (!(Second || Reference || (Flags & 64) != 0) || Texts == nullptr) {
    WriteSimpleText(Rec, Sublayer);
    return;
  }
  std::array<ObjectSaveRecord, 4> Parts;
  Texts->ExportTexts(options_.Scale, Rec, Parts);
  // ExportTexts fills fixed places: 2 the main text, 3 the second text, 0 the reference line, 1
  // the decoration line. Kind byte 17 is 16 + 1, so it can give both a second text and a reference
  // line.
  if (!IsCleared(Parts[2])) WriteSimpleText(Parts[2], Sublayer);
  if (Second && !IsCleared(Parts[3])) WriteSimpleText(Parts[3], Sublayer);
  if (Reference && !IsCleared(Parts[0])) WriteLineRecord(Parts[0], nullptr, true);
  if ((Flags & (16 | 64)) != 0 && !IsCleared(Parts[1])) WriteLineRecord(Parts[1], nullptr, true);
}
