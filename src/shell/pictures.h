// The pictures built into the program (cmake/embed.cmake): the splash
// window's picture and the program icon, each the bytes of a PNG file.
// Read-only data; any thread.
#pragma once

#include <cstddef>

extern const unsigned char tolvika_winieta_png[];
extern const std::size_t tolvika_winieta_png_size;
extern const unsigned char tolvika_icon_png[];
extern const std::size_t tolvika_icon_png_size;
