// The sheet frame ("formatka"): a text template of pens, lines, texts in the
// stroke font and in platform fonts, pictures, the frame line, the print
// margins and print options, read by TFormatka::LoadFromFile and drawn
// around a printed map extract in millimetres of paper. Texts may hold
// fields, "@name;default@": those whose name begins with "~" are filled
// from the predefined parameters the print dialog supplies, the others get
// a row of the window "Parametry formatki" (FillParamsGrid, ReadParamsGrid).
// The file format is described in docs/formats.md.
//
// Threads: the GUI thread (the print dialog and the print run) only; the
// typeface that type-3 lines hand on is one value for the program's run.
// Ownership: a TFormatka owns its pens, its objects, its frame and the rows
// it remembers for the parameters grid; a picture object owns its picture;
// a pen's line style belongs to the line-style library. The predefined
// parameters own their values.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/containers/sortedlist.h"
#include "foundation/geometry/realgeom.h"
#include "objects/kinds/layerline.h"
#include "objects/kinds/texts.h"
#include "printing/run/printrun.h"

class TLine;
class TRealCanvas;

namespace platform {
class TPicture;
class TStringGrid;
}  // namespace platform

// A template pen: number, width in millimetres, line style (none: the
// canvas's plain line) and colour (0x00BBGGRR).
class TPisak : public TObject {
public:
  std::int32_t Number = 0;
  float Width = 0.0f;
  const TLine* Style = nullptr;
  std::uint32_t Colour = 0;

  // Makes this pen the canvas's: colour and print colour, widths (Width,
  // 0, 0) millimetres with index 0, and its line style as style source.
  void Select(TRealCanvas& Canvas) const;
};

// The pens of a template by number (unsigned order); a second pen of a
// number already present is dropped, the first definition stays.
class TPisakList : public TSortedList {
public:
  // Adds Pen unless its number is present; true when added.
  bool AddPisak(std::unique_ptr<TPisak> Pen);
  // The pen of Number, or null.
  const TPisak* FindPen(std::int32_t Number) const;

  const void* KeyOf(const TObject* Item) const override;
  int Compare(const void* Key1, const void* Key2) const override;
};

// The frame line: pen, size along X and along Y in millimetres (0 until the
// parameters are filled) and anchor 1..9.
struct TRamka {
  const TPisak* Pen = nullptr;
  double Width = 0.0;
  double Height = 0.0;
  int Anchor = 1;

  // The rectangle of the frame's size with its anchor point at the origin:
  // X from -Width*(2-v)/2 to Width*v/2, Y from -Height*h/2 to Height*(2-h)/2.
  TRealRect Rect() const;
  void Draw(TRealCanvas& Canvas) const;
};

// One field of a template text: its name, its default and the positions of
// its opening and closing at-signs in the template text (bytes from 0).
struct TFormatkaField {
  std::string Name;
  std::string Default;
  std::size_t Open = 0;
  std::size_t Close = 0;
};

// The field operations of the template's objects. The base has no fields:
// ExpandFields answers an empty name and RestoreFields does nothing.
class TFormatkaObj {
public:
  virtual ~TFormatkaObj() = default;
  // The next field of the text after the last one answered; an empty name
  // when there is none more (the next scan starts at the beginning again).
  virtual TFormatkaField ExpandFields() { return {}; }
  // Puts Value in the place of Field and rebuilds the shown text.
  virtual void RestoreFields(const TFormatkaField& Field, const std::string& Value);
};

// A straight line of the template.
class TFLinia : public TLinia, public TFormatkaObj {
public:
  TFLinia(const TPisak& Pen, const TRealPoint& A, const TRealPoint& B) : TLinia(A, B), Pen(&Pen) {}
  std::unique_ptr<TEGraphObj> CreateNew() const override;
  // Its pen, then the segment in the pen's line style.
  void Draw(TRealCanvas& Canvas) const override;
  const TPisak* Pen;
};

// A text of the template in the stroke font, drawn in its pen's colour.
// Flags: justification in the low four bits, 0x10 underline, 0x40 overline,
// 0x80 italic. Text is the shown text, Template the text as read.
class TFNapis : public TWysKatNapis, public TFormatkaObj {
public:
  TFNapis(const TPisak& Pen, const TRealPoint& Position, double Height, float Angle, std::uint8_t Flags,
          std::string Template);
  std::unique_ptr<TEGraphObj> CreateNew() const override;
  void Draw(TRealCanvas& Canvas) const override;
  // Nothing: the pen gives the colour.
  void ApplyColor(TRealCanvas& Canvas) const override;
  TFormatkaField ExpandFields() override;
  void RestoreFields(const TFormatkaField& Field, const std::string& Value) override;

  const TPisak* Pen;
  std::string Template;

protected:
  // Selects the pen and sets italic from 0x80.
  void PrepareCanvas(TRealCanvas& Canvas) const;

private:
  std::size_t scan_ = 0;
  // Opening at-sign -> (closing at-sign, latest value).
  std::map<std::size_t, std::pair<std::size_t, std::string>> values_;
};

// A text of the template in a platform font of typeface Face (empty: the
// system's default).
class TFWndNapis : public TFNapis {
public:
  TFWndNapis(const TPisak& Pen, const TRealPoint& Position, double Height, float Angle, std::uint8_t Flags,
             std::string Template, std::string Face);
  std::unique_ptr<TEGraphObj> CreateNew() const override;
  void Draw(TRealCanvas& Canvas) const override;
  std::string Face;
};

// A picture of the template: top-left corner (X, Y), sizes along X and Y in
// millimetres (0: the picture's own size on paper).
class TFMetafile : public TEGraphObj, public TFormatkaObj {
public:
  TFMetafile(const TRealPoint& Position, double SizeX, double SizeY, std::unique_ptr<platform::TPicture> Picture);
  ~TFMetafile() override;
  std::unique_ptr<TEGraphObj> CreateNew() const override;
  // The picture's device rectangle; nothing when it lies outside the page.
  void Draw(TRealCanvas& Canvas) const override;
  void Transform(const TAffineMatrix& M) override;
  void Move(const TRealPoint& D) override;
  TRealRect GetBounds() const override;

  // The size vector in the template plane: the given one, or the picture's
  // own size (down along -X, across along +Y).
  TRealPoint SizeVector() const;

  TRealPoint Position;
  double SizeX = 0.0;
  double SizeY = 0.0;
  std::unique_ptr<platform::TPicture> Picture;
};

// One predefined parameter: a text, an integer or a real.
class TPreDefParam {
public:
  enum TKind { pkText = 0, pkInteger = 1, pkReal = 2 };
  TKind Kind = pkText;
  std::string Text;
  std::int64_t Integer = 0;
  double Real = 0.0;
};

// The predefined parameters the print dialog supplies ("MMSize.x",
// "MMSize.y", "X1", "Y1", "X2", "Y2", "G", "S"), names compared without
// regard to letter case; the first of equal names is found.
class TPreDefParams {
public:
  void Add(const std::string& Name, const std::string& Text);
  void Add(const std::string& Name, std::int64_t Integer);
  void Add(const std::string& Name, double Real);
  // The parameter of Name, or null.
  const TPreDefParam* Find(const std::string& Name) const;
  // The text of a field name after its "~": the name, optionally followed
  // by ",width,decimals" (both integers; a width alone raises
  // EConvertError). A text unchanged, an integer in decimal, a real with
  // the decimals right-aligned in width (without them: rounded, no
  // padding); with a width only the last width characters are kept. An
  // unknown name gives an empty text.
  std::string FieldText(const std::string& Spec) const;

private:
  std::vector<std::pair<std::string, std::unique_ptr<TPreDefParam>>> items_;
};

// Bits of the options' present set.
enum TFormatkaOption : std::uint16_t {
  foObciecie = 0x001,
  foOdbicie = 0x002,
  foOdGory = 0x004,
  foTylkoFormatka = 0x008,
  foPrzeslanianie = 0x010,
  foRegion = 0x020,
  foDokladnyPodglad = 0x040,
  foPaleta = 0x080,
  foSkala = 0x100,
  foKorekta = 0x200,
  foRozmiar = 0x400,
};

// The print options of type-7 lines (all zero when none is given).
struct TFormatkaOptions {
  std::uint16_t Present = 0;
  // Bit n: the switch of present bit 1 << n (n 0..6).
  std::uint8_t Values = 0;
  // 0 "EKRANOWA", 1 "DLA_WYRYSU", 2 "MONOCHROMATYCZNA".
  std::uint32_t Palette = 0;
  // "SKALA" * 0.001: map units per millimetre of paper; above 0 when present.
  double Scale = 0.0;
  // "KOREKTAXY"; above 0 when present.
  double CorrectionX = 0.0;
  double CorrectionY = 0.0;
  // "ROZMIAR_WYRYSU" in millimetres; never negative.
  double SizeX = 0.0;
  double SizeY = 0.0;
};

class TFormatka : public TPrintFrameI {
public:
  // Reads FileName (code page 1250) for a print at Scale map units per
  // millimetre whose area measures Size millimetres on paper (along X,
  // along Y). Raises EFormatkaError or EConvertError on a bad file; nothing
  // is kept then. A picture named by a relative path is looked for beside
  // the template.
  static std::unique_ptr<TFormatka> LoadFromFile(const std::string& FileName, double Scale,
                                                 const TRealPoint& Size);
  ~TFormatka() override;
  TFormatka(const TFormatka&) = delete;
  TFormatka& operator=(const TFormatka&) = delete;

  // The print frame interface.
  bool HasMargins() const override { return hasMargins_; }
  // Top, left, bottom, right.
  std::array<double, 4> Margins() const override { return margins_; }
  int AnchorCode() const override { return anchor_; }
  // The frame's rectangle and every object's bounds; a text as the square
  // about its anchor that any typeface's text of its height and length
  // stays in. False for a frame that draws nothing.
  bool DrawnParts(std::vector<TRealRect>& Parts) const override;
  // The frame and every object in file order, in millimetres of paper.
  void Draw(TRealCanvas& Canvas) override;

  bool Anchored() const { return anchored_; }
  const TFormatkaOptions& Options() const { return options_; }
  const TPisakList& Pens() const { return pens_; }
  const std::vector<std::unique_ptr<TEGraphObj>>& Objects() const { return objects_; }
  const TRamka* Frame() const { return frame_.get(); }

  // Fills the grid of "Parametry formatki" (two columns) from the fields of
  // the texts: predefined fields are filled at once, every other field gets
  // a row prefilled from Params ("~" default), LastValues (same row) or its
  // default. Answers the rows used, the heading included (1: no user field).
  int FillParamsGrid(platform::TStringGrid& Grid, TPreDefParams& Params,
                     const std::vector<std::string>& LastValues);
  // Puts the values of the grid's rows into their fields and keeps them in
  // LastValues (an empty entry for the heading first).
  void ReadParamsGrid(const platform::TStringGrid& Grid, std::vector<std::string>& LastValues);

  // The typeface type-3 lines hand on to later ones; for tests.
  static void ResetLastTypeface();

private:
  struct TGridRow {
    TFormatkaObj* Object;
    TFormatkaField Field;
  };

  TFormatka() = default;
  void ReadLine(const std::string& Line, const std::string& Folder);
  void ReadOption(const class TSplitLine& L);
  const TPisak& PenOf(std::int32_t Number) const;

  TPisakList pens_;
  std::vector<std::unique_ptr<TEGraphObj>> objects_;
  std::array<double, 4> margins_{};
  bool hasMargins_ = false;
  int anchor_ = 1;
  bool anchored_ = false;
  std::unique_ptr<TRamka> frame_;
  TFormatkaOptions options_;
  std::vector<std::unique_ptr<TGridRow>> rows_;
};
