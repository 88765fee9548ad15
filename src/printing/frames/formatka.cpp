/*
 * Reads a sheet frame template, a text file in code page 1250 with one numbered item per line, and
 * turns it into pens, lines, texts, pictures, margins, an outline frame and print options.
 * LoadFromFile passes each usable line to ReadLine and corrects the margins once all lines are in.
 * Objects draw with pens owned by the template and refer to them by pointer, so a pen's line has
 * to precede the lines that use it. Texts may hold fields between @ signs: FillParamsGrid fills in
 * the known ones and lists the others in a grid, and ReadParamsGrid writes the user's answers
 * back. Draw comes after these two, because the frame's size and the field values are set there.
 */
#include "printing/frames/formatka.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string_view>

#include "drawing/realcanvas.h"
#include "drawing/windowdim.h"
#include "foundation/errors.h"
#include "foundation/text/numtext.h"
#include "foundation/text/splitline.h"
#include "foundation/text/textutil.h"
#include "objects/libraries/linestylelib.h"
#include "platform/files/codepage.h"
#include "platform/files/paths.h"
#include "platform/files/smallfile.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/paint/gdi.h"
#include "platform/paint/picture.h"

namespace {

// The largest template read: far beyond any frame drawn by hand.
constexpr std::size_t kMaxTemplateBytes = 16u << 20;

// The colours of pen codes 1 to 8 (red, green, blue).
constexpr std::array<std::array<unsigned, 3>, 8> kPenColours{{{0, 0, 0},
                                                               {0, 128, 0},
                                                               {0, 0, 128},
                                                               {128, 0, 0},
                                                               {181, 108, 100},
                                                               {255, 255, 0},
                                                               {128, 0, 128},
                                                               {0, 128, 128}}};

// The typeface the last type-3 line named, for later ones that name none.
std::string& LastTypeface() {
  // One string for the whole process: it outlives a single load, and LoadFromFile does not clear
  // it. ResetLastTypeface does.
  static std::string face;
  return face;
}

[[noreturn]] void BadLine(int Type) {
  throw EFormatkaError("Błąd formatki: Błędna linia typu " + std::to_string(Type));
}

[[noreturn]] void BadParameter(const std::string& Word) {
  throw EFormatkaError("Błąd formatki: Błędny parametr " + Word);
}

// Red sits in the lowest byte, so (181, 108, 100) gives 0x646CB5. Each part is cut to 8 bits, so
// 256 counts as 0.
std::uint32_t Rgb(unsigned R, unsigned G, unsigned B) { return (R & 0xFF) | (G & 0xFF) << 8 | (B & 0xFF) << 16; }

// The steps of anchor 1..9: h 0 left .. 2 right, v 0 top .. 2 bottom.
int StepH(int Anchor) { return (Anchor - 1) % 3; }
// The anchors lie as on a numeric keypad: 1 gives h 0 and v 2 (bottom left), 5 the middle, 9 gives
// h 2 and v 0 (top right). Anchors 11 to 19 must have 10 taken off before they come here.
int StepV(int Anchor) { return 2 - (Anchor - 1) / 3; }

// Only the first letter counts: "Tak" and "t" mean yes, while an empty text or any other word
// means no.
bool StartsWithT(const std::string& S) { return !S.empty() && (S[0] == 'T' || S[0] == 't'); }

// The first of Names whose beginning Word is (at least 4 characters, case
// ignored), or -1.
int MatchWord(const std::string& Word, std::initializer_list<std::pair<const char*, int>> Names) {
  for (const auto& [name, value] : Names)
    if (SameTextPrefix(Word, name, 4)) return value;
  return -1;
}

// The last Width characters of S (UTF-8).
std::string LastChars(const std::string& S, std::size_t Width) {
  // Characters are counted by their first bytes; continuation bytes (binary 10xxxxxx) are passed
  // over, so the cut never splits a letter. "Kraków" with Width 3 has 6 characters, skips 3 and
  // gives "ków".
  std::size_t chars = 0;
  for (char c : S)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
  if (chars <= Width) return S;
  std::size_t skip = chars - Width;
  std::size_t i = 0;
  for (; i < S.size(); ++i) {
    if ((static_cast<unsigned char>(S[i]) & 0xC0) != 0x80) {
      if (skip == 0) break;
      --skip;
    }
  }
  return S.substr(i);
}

// A text that is not a whole number raises EConvertError instead of counting as 0, so a malformed
// width or number of decimals in a field ends the filling.
std::int32_t FieldInt(const std::string& S) {
  std::int32_t n = 0;
  if (!TryStrToInt(S, n)) throw EConvertError("Błąd konwersji: " + S);
  return n;
}

}  // namespace

// --- pens ---

void TPisak::Select(TRealCanvas& Canvas) const {
  // Pending lines are flushed before anything changes, so that they keep the pen they were drawn
  // with; the new settings are applied together at the end.
  Canvas.FlushLines();
  Canvas.SetPrintColor(Colour);
  Canvas.Pen->SetColor(Colour);
  Canvas.SetPrintPenWidths({Width, 0.0f, 0.0f});
  Canvas.SelectPrintPen(0);
  // A pen without a style leaves the canvas's style source as it was; TFormatka::Draw sets a
  // starting one for this case.
  if (Style != nullptr) Canvas.SetStyleSource(Style);
  Canvas.FlushAndApplyPen();
}

bool TPisakList::AddPisak(std::unique_ptr<TPisak> Pen) { return Add(std::move(Pen)) >= 0; }

// The key is the address of a 32-bit number, the same form KeyOf returns, because Compare reads
// both sides as std::int32_t. Null when no pen has the number.
const TPisak* TPisakList::FindPen(std::int32_t Number) const {
  std::int32_t index = 0;
  if (!TSortedList::Find(&Number, index)) return nullptr;
  return ItemAs<TPisak>(index);
}

const void* TPisakList::KeyOf(const TObject* Item) const { return &static_cast<const TPisak*>(Item)->Number; }

// Numbers are ordered as unsigned, so negative ones come after all the others: -1 compares as
// 4294967295. Searching and inserting both depend on this one order.
int TPisakList::Compare(const void* Key1, const void* Key2) const {
  const auto a = static_cast<std::uint32_t>(*static_cast<const std::int32_t*>(Key1));
  const auto b = static_cast<std::uint32_t>(*static_cast<const std::int32_t*>(Key2));
  return a < b ? -1 : (a > b ? 1 : 0);
}

// --- frame ---

TRealRect TRamka::Rect() const {
  // The rectangle is laid around the origin so that the anchor point falls on (0, 0). X runs
  // upwards and Y to the right, so Width is the vertical size. With Width 200 and Height 300,
  // anchor 1 gives (0, 0, 200, 300) and anchor 5 gives (-100, -150, 100, 150).
  const int h = StepH(Anchor);
  const int v = StepV(Anchor);
  return TRealRect{-Width * (2 - v) / 2, -Height * h / 2, Width * v / 2, Height * (2 - h) / 2};
}

void TRamka::Draw(TRealCanvas& Canvas) const {
  if (Pen != nullptr) Pen->Select(Canvas);
  const TRealRect r = Rect();
  Canvas.FrameRect(r.Left, r.Top, r.Right, r.Bottom);
}

// --- objects ---

void TFormatkaObj::RestoreFields(const TFormatkaField&, const std::string&) {}

// The new line shares this one's pen without owning it, so it too must not outlive the template's
// pen list.
std::unique_ptr<TEGraphObj> TFLinia::CreateNew() const {
  return std::make_unique<TFLinia>(*Pen, TRealPoint{}, TRealPoint{});
}

void TFLinia::Draw(TRealCanvas& Canvas) const {
  Pen->Select(Canvas);
  if (Pen->Style != nullptr)
    Canvas.StyledLine(P1.X, P1.Y, P2.X, P2.Y, Pen->Style);
  else
    Canvas.Line(P1.X, P1.Y, P2.X, P2.Y);
}

// The base is initialised before the members, so it copies ATemplate as its first text before the
// string is moved into Template. It gets the flags without the italic bit 0x80; the body then
// stores the full byte, which PrepareCanvas needs.
TFNapis::TFNapis(const TPisak& APen, const TRealPoint& Position, double Height, float Angle, std::uint8_t Flags,
                 std::string ATemplate)
    : TWysKatNapis(Position, ATemplate, Height, static_cast<std::uint8_t>(Flags & 0x7F), (Flags & 0x10) != 0,
                   Angle),
      Pen(&APen),
      Template(std::move(ATemplate)) {
  this->Flags = Flags;
}

std::unique_ptr<TEGraphObj> TFNapis::CreateNew() const {
  return std::make_unique<TFNapis>(*Pen, TRealPoint{}, 0.0, 0.0f, 0, std::string());
}

// Left empty so that the colour set by Pen->Select in PrepareCanvas stays in force.
void TFNapis::ApplyColor(TRealCanvas&) const {}

void TFNapis::PrepareCanvas(TRealCanvas& Canvas) const {
  Pen->Select(Canvas);
  Canvas.SetItalic((Flags & 0x80) != 0);
}

void TFNapis::Draw(TRealCanvas& Canvas) const {
  PrepareCanvas(Canvas);
  TWysKatNapis::Draw(Canvas);
}

// Returns the next field on each call and keeps its place in scan_. In "A@N;x@" it finds Open 1,
// Close 5, Name "N" and Default "x", and goes on from 6. An empty Name tells the caller to stop,
// and scan_ is then back at 0 for the next pass.
TFormatkaField TFNapis::ExpandFields() {
  TFormatkaField f;
  const std::size_t open = scan_ < Template.size() ? Template.find('@', scan_) : std::string::npos;
  const std::size_t close = open == std::string::npos ? std::string::npos : Template.find('@', open + 1);
  // A lone @ without a partner is ordinary text and ends the scan.
  if (close == std::string::npos) {
    scan_ = 0;
    return f;
  }
  const std::string inner = Template.substr(open + 1, close - open - 1);
  const std::size_t semicolon = inner.find(';');
  f.Name = inner.substr(0, semicolon);
  if (semicolon != std::string::npos) f.Default = inner.substr(semicolon + 1);
  f.Open = open;
  f.Close = close;
  scan_ = f.Name.empty() ? 0 : close + 1;
  return f;
}

// Text is rebuilt from Template with all values given so far, so field offsets stay valid however
// long the values are. For "A@N@B@M@", setting N to "12" gives "A12B@M@", and setting M to "7"
// then gives "A12B7". A field that does not lie between two @ signs of this Template is ignored.
void TFNapis::RestoreFields(const TFormatkaField& Field, const std::string& Value) {
  if (Field.Open >= Field.Close || Field.Close >= Template.size() || Template[Field.Open] != '@' ||
      Template[Field.Close] != '@')
    return;
  // Keyed by the opening offset, so a second value for the same field replaces the first. The loop
  // below needs the entries in rising order of offset.
  values_[Field.Open] = {Field.Close, Value};
  std::string shown;
  std::size_t at = 0;
  for (const auto& [open, value] : values_) {
    // An entry that begins inside a field already replaced is passed over, otherwise its part of
    // the template would be copied twice.
    if (open < at) continue;
    shown.append(Template, at, open - at);
    shown += value.second;
    at = value.first + 1;
  }
  shown.append(Template, at, std::string::npos);
  Text = std::move(shown);
}

TFWndNapis::TFWndNapis(const TPisak& APen, const TRealPoint& Position, double Height, float Angle,
                       std::uint8_t Flags, std::string ATemplate, std::string AFace)
    : TFNapis(APen, Position, Height, Angle, Flags, std::move(ATemplate)), Face(std::move(AFace)) {}

std::unique_ptr<TEGraphObj> TFWndNapis::CreateNew() const {
  return std::make_unique<TFWndNapis>(*Pen, TRealPoint{}, 0.0, 0.0f, 0, std::string(), std::string());
}

// The low four bits of Flags hold the justification, 0x10 underline and 0x40 overline; 0x80,
// italic, is handled in PrepareCanvas. A Height of 0 leaves the canvas's text size unchanged.
void TFWndNapis::Draw(TRealCanvas& Canvas) const {
  PrepareCanvas(Canvas);
  Canvas.SetJustification(static_cast<std::uint8_t>(Flags & 0x0F));
  Canvas.SetUnderline((Flags & 0x10) != 0);
  Canvas.SetOverline((Flags & 0x40) != 0);
  if (Height != 0.0f) Canvas.SetSize(Height);
  Canvas.WinTextOutRotated(Position, Text, Angle, Face);
}

TFMetafile::TFMetafile(const TRealPoint& APosition, double ASizeX, double ASizeY,
                       std::unique_ptr<platform::TPicture> APicture)
    : Position(APosition), SizeX(ASizeX), SizeY(ASizeY), Picture(std::move(APicture)) {}

TFMetafile::~TFMetafile() = default;

std::unique_ptr<TEGraphObj> TFMetafile::CreateNew() const {
  return std::make_unique<TFMetafile>(TRealPoint{}, 0.0, 0.0, nullptr);
}

// SizeX alone decides: when it is 0, both sizes come from the picture, even if SizeY was given.
// The picture measures in hundredths of a millimetre, so a height of 5000 becomes -50, negative
// because the picture hangs down.
TRealPoint TFMetafile::SizeVector() const {
  if (SizeX != 0.0 || Picture == nullptr) return TRealPoint{SizeX, SizeY};
  return TRealPoint{-Picture->HeightHmm() / 100.0, Picture->WidthHmm() / 100.0};
}

void TFMetafile::Draw(TRealCanvas& Canvas) const {
  if (Picture == nullptr) return;
  const TWindowDim& dims = *Canvas.Dims();
  const TRealPoint v = SizeVector();
  // The picture hangs down (-X) and to the right (+Y) from its corner; the
  // signs of given sizes are not taken into account.
  const TPoint a = dims.WorldToDevicePt(Position);
  const TPoint b = dims.WorldToDevicePt(TRealPoint{Position.X - std::abs(v.X), Position.Y + std::abs(v.Y)});
  // A turned or mirrored view can swap the two corners on the device, so they are put in order
  // before the width and height are tested.
  const platform::TGdiRect r{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
  if (!dims.RectVisible(GetBounds()) || r.Width() <= 0 || r.Height() <= 0) return;
  // Lines drawn earlier have to reach the canvas before the picture, or they would end up on top
  // of it.
  Canvas.FlushLines();
  Picture->Draw(*Canvas.Canvas, r);
}

// Only the corner is transformed: the picture keeps its size and stays upright whatever rotation
// or scale M holds.
void TFMetafile::Transform(const TAffineMatrix& M) { Position = AffineTransformPoint(M, Position); }

void TFMetafile::Move(const TRealPoint& D) { Position = TRealPoint{Position.X + D.X, Position.Y + D.Y}; }

TRealRect TFMetafile::GetBounds() const {
  const TRealPoint v = SizeVector();
  return TRealRect{Position.X - std::abs(v.X), Position.Y, Position.X, Position.Y + std::abs(v.Y)};
}

// --- predefined parameters ---

void TPreDefParams::Add(const std::string& Name, const std::string& Text) {
  auto p = std::make_unique<TPreDefParam>();
  p->Kind = TPreDefParam::pkText;
  p->Text = Text;
  items_.emplace_back(Name, std::move(p));
}

void TPreDefParams::Add(const std::string& Name, std::int64_t Integer) {
  auto p = std::make_unique<TPreDefParam>();
  p->Kind = TPreDefParam::pkInteger;
  p->Integer = Integer;
  items_.emplace_back(Name, std::move(p));
}

void TPreDefParams::Add(const std::string& Name, double Real) {
  auto p = std::make_unique<TPreDefParam>();
  p->Kind = TPreDefParam::pkReal;
  p->Real = Real;
  items_.emplace_back(Name, std::move(p));
}

// Names are compared without regard to case and the first match wins, so adding a name again does
// not replace its earlier value. The result belongs to this list.
const TPreDefParam* TPreDefParams::Find(const std::string& Name) const {
  const std::string key = platform::UpperCase(Name);
  for (const auto& [name, param] : items_)
    if (platform::UpperCase(name) == key) return param.get();
  return nullptr;
}

// Spec is a bare name or "name,width,decimals"; a single comma is an error. An unknown name gives
// an empty text. The width pads only finite reals, on the left, but cuts every kind to its last
// characters: the integer 12345 with width 3 gives "345". Without a width, reals are written with
// no decimals.
std::string TPreDefParams::FieldText(const std::string& Spec) const {
  std::string name = Spec;
  int width = -1;
  int decimals = -1;
  const std::size_t comma = Spec.find(',');
  if (comma != std::string::npos) {
    name = Spec.substr(0, comma);
    const std::string rest = Spec.substr(comma + 1);
    const std::size_t second = rest.find(',');
    if (second == std::string::npos) throw EConvertError("Błąd konwersji: " + Spec);
    // Widths beyond what a sheet holds are cut, so that a template cannot
    // ask for endless padding.
    width = std::clamp(FieldInt(rest.substr(0, second)), 0, 255);
    decimals = std::clamp(FieldInt(rest.substr(second + 1)), 0, 20);
  }
  const TPreDefParam* p = Find(name);
  if (p == nullptr) return {};
  std::string text;
  switch (p->Kind) {
    case TPreDefParam::pkText:
      text = p->Text;
      break;
    case TPreDefParam::pkInteger:
      text = std::to_string(p->Integer);
      break;
    case TPreDefParam::pkReal:
      if (!std::isfinite(p->Real)) {
        text = RealToTextSignificant(p->Real);
      } else if (width >= 0) {
        text = RealToStr(p->Real, decimals);
        if (text.size() < static_cast<std::size_t>(width)) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
      } else {
        text = RealToStr(p->Real, 0);
      }
      break;
  }
  if (width >= 0) text = LastChars(text, static_cast<std::size_t>(width));
  return text;
}

// --- the template ---

TFormatka::~TFormatka() = default;

void TFormatka::ResetLastTypeface() { LastTypeface().clear(); }

// Throws when the number is not defined yet, which is why pens must come first in the template.
// The reference is kept by objects, so a pen must stay in the list as long as they do.
const TPisak& TFormatka::PenOf(std::int32_t Number) const {
  const TPisak* pen = pens_.FindPen(Number);
  if (pen == nullptr) throw EFormatkaError("Błąd formatki: Pisak " + std::to_string(Number) + " niezdefiniowany");
  return *pen;
}

// Size is the printout's size, vertical in X and horizontal in Y, and Scale the scale it was
// computed for; both matter only for anchors 11 to 19. Any error in a line raises and no template
// is returned.
std::unique_ptr<TFormatka> TFormatka::LoadFromFile(const std::string& FileName, double Scale,
                                                   const TRealPoint& Size) {
  std::unique_ptr<TFormatka> f(new TFormatka);
  const std::string path = platform::ResolvePath(FileName);
  std::string bytes;
  if (platform::ReadSmallFile(path, kMaxTemplateBytes, bytes) != platform::TSmallFileRead::Read)
    throw EFormatkaError("Błąd formatki: Błąd podczas otwierania pliku " + FileName);

  // Relative picture names are taken from the template's own folder, not from the current
  // directory.
  const std::string folder = platform::ExtractFileDir(path);
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = end + 1;
    if (line.empty()) continue;
    const char c = line[0];
    // Lines that begin with neither a blank nor a digit from 0 to 7 are skipped unread, so they
    // can hold remarks. An indented line goes on to ReadLine, which checks the type itself.
    if (c != ' ' && (c < '0' || c > '7')) continue;
    f->ReadLine(platform::Cp1250ToUtf8(line), folder);
  }

  // Done after the last line because the scale option may follow the margins line. For these
  // anchors the margins are given without regard to the printout, so its size is taken off them
  // here, never below 0.
  if (f->anchor_ >= 11 && f->anchor_ <= 19) {
    f->anchored_ = true;
    double dx = Size.X;
    double dy = Size.Y;
    // A scale argument of 0 or less gives no ratio.
    if ((f->options_.Present & foSkala) != 0 && f->options_.Scale != Scale && Scale > 0.0) {
      // The size is converted to the template's own scale: with option scale 0.5 and Scale 1.0
      // both sizes are halved.
      dx *= f->options_.Scale / Scale;
      dy *= f->options_.Scale / Scale;
    }
    f->anchor_ -= 10;
    const int h = StepH(f->anchor_);
    const int v = StepV(f->anchor_);
    auto& m = f->margins_;
    // Margins run up, left, down, right, and each loses the part of the printout lying on its side
    // of the anchor, in the same shares as TRamka::Rect. Anchor 11 (bottom left) takes all of dx
    // from the first and all of dy from the last; anchor 15 takes half from each.
    m[0] = std::max(0.0, m[0] - v * dx / 2);
    m[1] = std::max(0.0, m[1] - h * dy / 2);
    m[2] = std::max(0.0, m[2] - (2 - v) * dx / 2);
    m[3] = std::max(0.0, m[3] - (2 - h) * dy / 2);
  }
  return f;
}

// Adds one item to the template. The first word is the type; word numbers below count from it as
// 0. A known type with too few words raises an error, while a type outside 0 to 7, such as 10, is
// ignored.
void TFormatka::ReadLine(const std::string& Line, const std::string& Folder) {
  if (TrimBlanks(Line).empty()) return;
  const TSplitLine L(Line);
  if (L.Count() == 0) return;
  const std::int32_t type = L.GetInt(0);
  if (type < 0 || type > 7) return;
  switch (type) {
    case 0: {
      if (L.Count() < 6) BadLine(0);
      auto pen = std::make_unique<TPisak>();
      pen->Number = L.GetInt(1);
      pen->Width = static_cast<float>(L.GetReal(2));
      pen->Style = LineManager().GetLineByName(L.GetText(4));
      const std::int32_t code = L.GetInt(5);
      // Codes 1 to 8 name a fixed colour; any other code needs three more words with red, green
      // and blue, hence at least nine words.
      if (code >= 1 && code <= 8) {
        const auto& c = kPenColours[static_cast<std::size_t>(code - 1)];
        pen->Colour = Rgb(c[0], c[1], c[2]);
      } else {
        if (L.Count() < 9) BadLine(0);
        pen->Colour = Rgb(static_cast<unsigned>(L.GetInt(6)), static_cast<unsigned>(L.GetInt(7)),
                          static_cast<unsigned>(L.GetInt(8)));
      }
      pens_.AddPisak(std::move(pen));
      break;
    }
    case 1: {
      if (L.Count() < 6) BadLine(1);
      const TPisak& pen = PenOf(L.GetInt(1));
      objects_.push_back(std::make_unique<TFLinia>(pen, TRealPoint{L.GetReal(2), L.GetReal(3)},
                                                   TRealPoint{L.GetReal(4), L.GetReal(5)}));
      break;
    }
    case 2:
    case 3: {
      if (L.Count() < 9) BadLine(2);
      const TPisak& pen = PenOf(L.GetInt(1));
      const TRealPoint p{L.GetReal(2), L.GetReal(3)};
      const double height = L.GetReal(4);
      // The template gives degrees, the text objects keep radians.
      const auto angle = static_cast<float>(L.GetReal(5) * std::numbers::pi / 180.0);
      const bool italic = StartsWithT(L.GetText(6));
      // The number in the line may use only the low seven bits; the eighth is kept for the italic
      // word. 17 with italic on gives 0x91: justification 1, underlined, italic.
      const auto flags = static_cast<std::uint8_t>((static_cast<std::uint32_t>(L.GetInt(7)) & 0x7F) |
                                                   (italic ? 0x80 : 0));
      std::string text = L.GetText(8);
      if (type == 2) {
        objects_.push_back(std::make_unique<TFNapis>(pen, p, height, angle, flags, std::move(text)));
      } else {
        // A named typeface also becomes the one for later type-3 lines, so the order of these
        // lines matters.
        if (L.Count() > 9) LastTypeface() = L.GetText(9);
        objects_.push_back(
            std::make_unique<TFWndNapis>(pen, p, height, angle, flags, std::move(text), LastTypeface()));
      }
      break;
    }
    case 4: {
      // The two sizes go together: four words leave the size to the picture, six give it, and five
      // are refused.
      if (L.Count() < 4 || (L.Count() > 4 && L.Count() < 6)) BadLine(4);
      const TRealPoint p{L.GetReal(1), L.GetReal(2)};
      const std::string name = L.GetText(3);
      double sx = 0.0;
      double sy = 0.0;
      if (L.Count() > 4) {
        sx = L.GetReal(4);
        sy = L.GetReal(5);
      }
      std::string file = platform::NormalizeSeparators(name);
      // A name that begins with a separator is absolute and stays as it is.
      if (!file.empty() && file[0] != '/') file = platform::JoinPath(Folder, file);
      std::string error;
      std::unique_ptr<platform::TPicture> picture = platform::TPicture::LoadFromFile(file, error);
      if (picture == nullptr) throw EFormatkaError("Błąd formatki: Nie można wczytać rysunku " + name + " (" + error + ")");
      objects_.push_back(std::make_unique<TFMetafile>(p, sx, sy, std::move(picture)));
      break;
    }
    case 5: {
      if (L.Count() < 6) BadLine(5);
      const std::int32_t a = L.GetInt(1);
      for (int i = 0; i < 4; ++i) margins_[static_cast<std::size_t>(i)] = L.GetReal(2 + i);
      hasMargins_ = true;
      // Anything outside 1 to 9 and 11 to 19, such as 10, becomes 1. The values above 10 are kept
      // until LoadFromFile has corrected the margins.
      anchor_ = (a >= 1 && a <= 9) || (a >= 11 && a <= 19) ? a : 1;
      // Together with the same step for type 6, this makes the order of the margins line and the
      // frame line irrelevant.
      if (frame_) frame_->Anchor = anchor_ > 10 ? anchor_ - 10 : anchor_;
      break;
    }
    case 6: {
      if (L.Count() < 2) BadLine(6);
      auto frame = std::make_unique<TRamka>();
      frame->Pen = &PenOf(L.GetInt(1));
      frame->Anchor = anchor_ > 10 ? anchor_ - 10 : anchor_;
      frame_ = std::move(frame);
      break;
    }
    case 7:
      ReadOption(L);
      break;
    default:
      break;
  }
}

// The first letter narrows the choice and MatchWord then accepts a shortened word of at least four
// characters. An unknown word raises an error. The changes are made on a copy, so options_ stays
// as it was when a value is refused.
void TFormatka::ReadOption(const TSplitLine& L) {
  if (L.Count() < 2) BadLine(7);
  const std::string word = L.GetText(1);
  const std::string up = platform::UpperCase(word);
  int option = -1;
  switch (up.empty() ? '\0' : up[0]) {
    case 'D':
      option = MatchWord(word, {{"DOKŁADNY_PODGLĄD", foDokladnyPodglad}});
      break;
    case 'K':
      option = MatchWord(word, {{"KOREKTAXY", foKorekta}});
      break;
    case 'O':
      option = MatchWord(word, {{"ODBICIE_LUSTRZANE", foOdbicie}, {"OD_GÓRY", foOdGory}, {"OBCIĘCIE", foObciecie}});
      break;
    case 'P':
      option = MatchWord(word, {{"PRZESŁANIANIE", foPrzeslanianie}, {"PALETA_KOLORÓW", foPaleta}});
      break;
    case 'R':
      option = MatchWord(word, {{"REGION", foRegion}, {"ROZMIAR_WYRYSU", foRozmiar}});
      break;
    case 'S':
      option = MatchWord(word, {{"SKALA", foSkala}});
      break;
    case 'T':
      option = MatchWord(word, {{"TYLKO_FORMATKA", foTylkoFormatka}});
      break;
    default:
      break;
  }
  if (option < 0) BadParameter(word);
  TFormatkaOptions o = options_;
  o.Present = static_cast<std::uint16_t>(o.Present | option);
  switch (option) {
    case foPaleta: {
      if (L.Count() < 3) BadLine(7);
      const std::string value = L.GetText(2);
      const std::string v = platform::UpperCase(value);
      int palette = -1;
      switch (v.empty() ? '\0' : v[0]) {
        case 'E':
          palette = MatchWord(value, {{"EKRANOWA", 0}});
          break;
        case 'D':
          palette = MatchWord(value, {{"DLA_WYRYSU", 1}});
          break;
        case 'M':
          palette = MatchWord(value, {{"MONOCHROMATYCZNA", 2}});
          break;
        default:
          break;
      }
      if (palette < 0) BadParameter(word);
      o.Palette = static_cast<std::uint32_t>(palette);
      break;
    }
    case foSkala: {
      if (L.Count() < 3) BadLine(7);
      const std::int32_t s = L.GetInt(2);
      // A scale of 0 would divide the print's scales by 0, a negative one
      // turn the print over.
      if (s <= 0) BadLine(7);
      // The file holds thousandths as a whole number: 500 gives 0.5 and 1000 gives 1.
      o.Scale = s * 0.001;
      break;
    }
    case foKorekta: {
      if (L.Count() < 4) BadLine(7);
      const double x = L.GetReal(2);
      const double y = L.GetReal(3);
      // Written as a negated comparison so that a NaN is refused as well.
      if (!(x > 0.0) || !(y > 0.0)) BadLine(7);
      o.CorrectionX = x;
      o.CorrectionY = y;
      break;
    }
    case foRozmiar: {
      if (L.Count() < 4) BadLine(7);
      const double x = L.GetReal(2);
      const double y = L.GetReal(3);
      // Unlike the correction factors, a size of 0 is accepted here.
      if (!(x >= 0.0) || !(y >= 0.0)) BadLine(7);
      o.SizeX = x;
      o.SizeY = y;
      break;
    }
    default: {
      // The seven switches: bit n of the values for present bit 1 << n.
      const bool on = StartsWithT(L.GetText(2));
      int bit = 0;
      while ((1 << bit) != option) ++bit;
      if (on)
        o.Values = static_cast<std::uint8_t>(o.Values | (1u << bit));
      else
        o.Values = static_cast<std::uint8_t>(o.Values & ~(1u << bit));
      break;
    }
  }
  options_ = o;
}

// Collects one rectangle for the frame and for each object, in template coordinates. False when
// there is nothing to draw or a bound is not finite; Parts may then be partly filled and should
// not be used. Texts are measured as they read now, so field values should be in first.
bool TFormatka::DrawnParts(std::vector<TRealRect>& Parts) const {
  // Lines as they lie: half a pen beyond a page's edge is no page of its
  // own.
  constexpr double kLineAllowance = 0.0;
  const auto add = [&Parts](TRealRect R, double Grow) {
    NormalizeRealRect(R);
    R = TRealRect{R.Left - Grow, R.Top - Grow, R.Right + Grow, R.Bottom + Grow};
    if (!std::isfinite(R.Left) || !std::isfinite(R.Top) || !std::isfinite(R.Right) || !std::isfinite(R.Bottom))
      return false;
    Parts.push_back(R);
    return true;
  };
  Parts.clear();
  if (frame_ && !add(frame_->Rect(), kLineAllowance)) return false;
  for (const auto& o : objects_) {
    if (const auto* text = dynamic_cast<const TWysNapis*>(o.get())) {
      // However justified and turned: a character is at most its height
      // wide, and two more heights for the lines above and below.
      const double h = std::fabs(static_cast<double>(text->Height));
      // The length is in bytes, so accented letters only make the estimate larger. Height 3 with 8
      // bytes reaches 30 in every direction from the text's position.
      const double reach = h * (static_cast<double>(text->Text.size()) + 2.0);
      if (!add(TRealRect{text->Position.X, text->Position.Y, text->Position.X, text->Position.Y}, reach))
        return false;
    } else if (!add(o->GetBounds(), kLineAllowance)) {
      return false;
    }
  }
  return !Parts.empty();
}

void TFormatka::Draw(TRealCanvas& Canvas) {
  // The canvas is brought to a known state first, so that settings left by earlier drawing do not
  // show in the frame. Objects are then drawn in the order of the file, over the outline, so later
  // ones cover earlier ones.
  Canvas.FlushLines();
  Canvas.LineStyleFactor = 1.0;
  // The copying pen: the black mode (0) would print every colour of the
  // frame black in the preview and on pictures.
  Canvas.Pen->SetMode(platform::pmCopy);
  if (const TLine* first = LineManager().GetLine(1)) Canvas.SetStyleSource(first);
  Canvas.SetDrawOption(doClearAll, false);
  Canvas.SetItalic(false);
  Canvas.SetUnderline(false);
  Canvas.SetOverline(false);
  Canvas.SaveCanvasState();
  if (frame_) frame_->Draw(Canvas);
  for (const auto& o : objects_) o->Draw(Canvas);
  Canvas.FlushLines();
}

// Returns the number of grid rows including the heading, so 1 means there is nothing to ask the
// user. It also gives the outline its size, which becomes 0 when a size parameter is absent or is
// not a real number.
int TFormatka::FillParamsGrid(platform::TStringGrid& Grid, TPreDefParams& Params,
                              const std::vector<std::string>& LastValues) {
  if (frame_) {
    const TPreDefParam* x = Params.Find("MMSize.x");
    const TPreDefParam* y = Params.Find("MMSize.y");
    frame_->Width = x != nullptr && x->Kind == TPreDefParam::pkReal ? x->Real : 0.0;
    frame_->Height = y != nullptr && y->Kind == TPreDefParam::pkReal ? y->Real : 0.0;
  }
  rows_.clear();
  Grid.SetRowCount(1);
  int row = 1;
  for (const auto& o : objects_) {
    auto* fo = dynamic_cast<TFormatkaObj*>(o.get());
    if (fo == nullptr) continue;
    // Every text holds fewer fields than characters: the bound ends a scan
    // that would not end.
    for (std::size_t guard = 0; guard < (1u << 20); ++guard) {
      const TFormatkaField field = fo->ExpandFields();
      if (field.Name.empty()) break;
      // A name beginning with ~ is a parameter: its value goes straight into the text and no row
      // is shown. Replacing it during the scan does no harm, because the scan runs over Template
      // and not over Text.
      if (field.Name[0] == '~') {
        fo->RestoreFields(field, Params.FieldText(field.Name.substr(1)));
        continue;
      }
      Grid.SetRowCount(row + 1);
      Grid.SetCells(0, row, field.Name);
      std::string value;
      // A default beginning with ~ takes the parameter's current value, ahead of any earlier
      // answer. Otherwise the answer given last time for the same row number is used, and the
      // template's default only when there is none.
      if (!field.Default.empty() && field.Default[0] == '~')
        value = Params.FieldText(field.Default.substr(1));
      else if (static_cast<std::size_t>(row) < LastValues.size())
        value = LastValues[static_cast<std::size_t>(row)];
      else
        value = field.Default;
      Grid.SetCells(1, row, value);
      // The grid holds a bare pointer to each entry. The entries are allocated one by one, so they
      // stay in place as rows_ grows, but they are gone after the next FillParamsGrid or with the
      // template.
      rows_.push_back(std::make_unique<TGridRow>(TGridRow{fo, field}));
      Grid.SetRowObject(row, rows_.back().get());
      ++row;
    }
  }
  return row;
}

void TFormatka::ReadParamsGrid(const platform::TStringGrid& Grid, std::vector<std::string>& LastValues) {
  LastValues.clear();
  // An empty entry stands for the heading, so that an index in LastValues equals the row number
  // FillParamsGrid looks up.
  LastValues.emplace_back();
  for (int row = 1; row < Grid.RowCount(); ++row) {
    const std::string value = Grid.ColCount() > 1 ? Grid.Cells(1, row) : std::string();
    void* object = Grid.RowObject(row);
    // Only the rows this template filled are its own.
    for (const auto& r : rows_) {
      // The grid's pointer is only compared, never followed, so a row with a foreign or null
      // object changes no text. Its value is still stored below, which keeps the row numbers in
      // step.
      if (r.get() == object) {
        r->Object->RestoreFields(r->Field, value);
        break;
      }
    }
    LastValues.push_back(value);
  }
}
