// The pictures built into the program (cmake/embed.cmake): the splash
// window's picture, the program icon and the glyphs of the main frame's mode
// buttons, each the bytes of a PNG file.
// Read-only data; any thread.
#pragma once

#include <cstddef>

extern const unsigned char tolvika_winieta_png[];
extern const std::size_t tolvika_winieta_png_size;
extern const unsigned char tolvika_icon_png[];
extern const std::size_t tolvika_icon_png_size;

// The bytes of a mode button's glyph by its picture number (16, 17, 32 ...
// 161); Data null for a number without a glyph.
struct TPictureBytes {
  const unsigned char* Data = nullptr;
  std::size_t Size = 0;
};
TPictureBytes ModeGlyphPicture(int Number);
