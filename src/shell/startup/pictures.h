// The pictures built into the program (cmake/embed.cmake): the splash
// window's picture, the program icon and the glyphs of the main frame's mode
// buttons, each the bytes of a PNG file; and which picture each other
// button of the frame's toolbars and of the layer panel shows.
// Read-only data; any thread.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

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

// The picture reference (controls/toolbars/toolpictures.h: "theme:NAME" or
// an own drawing) of the button named Name, for the buttons of the frame's
// toolbars without modes, the cadastral buttons and the layer panel's
// buttons; null for a button without one (the mode buttons take
// ModeGlyphPicture, "Inter" the picture of its picking mode).
const char* ButtonPictureRef(std::string_view Name);
// Every button name with its reference, in the table's order.
const std::vector<std::pair<const char*, const char*>>& ButtonPictureTable();
