#include "shell/startup/pictures.h"

extern const unsigned char tolvika_glyph16_png[];
extern const std::size_t tolvika_glyph16_png_size;
extern const unsigned char tolvika_glyph17_png[];
extern const std::size_t tolvika_glyph17_png_size;
extern const unsigned char tolvika_glyph32_png[];
extern const std::size_t tolvika_glyph32_png_size;
extern const unsigned char tolvika_glyph33_png[];
extern const std::size_t tolvika_glyph33_png_size;
extern const unsigned char tolvika_glyph34_png[];
extern const std::size_t tolvika_glyph34_png_size;
extern const unsigned char tolvika_glyph48_png[];
extern const std::size_t tolvika_glyph48_png_size;
extern const unsigned char tolvika_glyph49_png[];
extern const std::size_t tolvika_glyph49_png_size;
extern const unsigned char tolvika_glyph50_png[];
extern const std::size_t tolvika_glyph50_png_size;
extern const unsigned char tolvika_glyph51_png[];
extern const std::size_t tolvika_glyph51_png_size;
extern const unsigned char tolvika_glyph52_png[];
extern const std::size_t tolvika_glyph52_png_size;
extern const unsigned char tolvika_glyph53_png[];
extern const std::size_t tolvika_glyph53_png_size;
extern const unsigned char tolvika_glyph54_png[];
extern const std::size_t tolvika_glyph54_png_size;
extern const unsigned char tolvika_glyph80_png[];
extern const std::size_t tolvika_glyph80_png_size;
extern const unsigned char tolvika_glyph81_png[];
extern const std::size_t tolvika_glyph81_png_size;
extern const unsigned char tolvika_glyph82_png[];
extern const std::size_t tolvika_glyph82_png_size;
extern const unsigned char tolvika_glyph83_png[];
extern const std::size_t tolvika_glyph83_png_size;
extern const unsigned char tolvika_glyph84_png[];
extern const std::size_t tolvika_glyph84_png_size;
extern const unsigned char tolvika_glyph112_png[];
extern const std::size_t tolvika_glyph112_png_size;
extern const unsigned char tolvika_glyph113_png[];
extern const std::size_t tolvika_glyph113_png_size;
extern const unsigned char tolvika_glyph128_png[];
extern const std::size_t tolvika_glyph128_png_size;
extern const unsigned char tolvika_glyph129_png[];
extern const std::size_t tolvika_glyph129_png_size;
extern const unsigned char tolvika_glyph144_png[];
extern const std::size_t tolvika_glyph144_png_size;
extern const unsigned char tolvika_glyph145_png[];
extern const std::size_t tolvika_glyph145_png_size;
extern const unsigned char tolvika_glyph160_png[];
extern const std::size_t tolvika_glyph160_png_size;
extern const unsigned char tolvika_glyph161_png[];
extern const std::size_t tolvika_glyph161_png_size;

namespace {

struct TGlyphEntry {
  int Number;
  const unsigned char* Data;
  const std::size_t* Size;
};

const TGlyphEntry kGlyphs[] = {
    {16, tolvika_glyph16_png, &tolvika_glyph16_png_size},
    {17, tolvika_glyph17_png, &tolvika_glyph17_png_size},
    {32, tolvika_glyph32_png, &tolvika_glyph32_png_size},
    {33, tolvika_glyph33_png, &tolvika_glyph33_png_size},
    {34, tolvika_glyph34_png, &tolvika_glyph34_png_size},
    {48, tolvika_glyph48_png, &tolvika_glyph48_png_size},
    {49, tolvika_glyph49_png, &tolvika_glyph49_png_size},
    {50, tolvika_glyph50_png, &tolvika_glyph50_png_size},
    {51, tolvika_glyph51_png, &tolvika_glyph51_png_size},
    {52, tolvika_glyph52_png, &tolvika_glyph52_png_size},
    {53, tolvika_glyph53_png, &tolvika_glyph53_png_size},
    {54, tolvika_glyph54_png, &tolvika_glyph54_png_size},
    {80, tolvika_glyph80_png, &tolvika_glyph80_png_size},
    {81, tolvika_glyph81_png, &tolvika_glyph81_png_size},
    {82, tolvika_glyph82_png, &tolvika_glyph82_png_size},
    {83, tolvika_glyph83_png, &tolvika_glyph83_png_size},
    {84, tolvika_glyph84_png, &tolvika_glyph84_png_size},
    {112, tolvika_glyph112_png, &tolvika_glyph112_png_size},
    {113, tolvika_glyph113_png, &tolvika_glyph113_png_size},
    {128, tolvika_glyph128_png, &tolvika_glyph128_png_size},
    {129, tolvika_glyph129_png, &tolvika_glyph129_png_size},
    {144, tolvika_glyph144_png, &tolvika_glyph144_png_size},
    {145, tolvika_glyph145_png, &tolvika_glyph145_png_size},
    {160, tolvika_glyph160_png, &tolvika_glyph160_png_size},
    {161, tolvika_glyph161_png, &tolvika_glyph161_png_size}};

}  // namespace

TPictureBytes ModeGlyphPicture(int Number) {
  for (const TGlyphEntry& entry : kGlyphs)
    if (entry.Number == Number) return {entry.Data, *entry.Size};
  return {};
}
