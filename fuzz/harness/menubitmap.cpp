// The icons of the user-menu editor: a picture file imported into a menu
// (TAVMenu::ImportBitmap: the project's own BMP decoding, the bytes kept for
// the menu file) and an icon file named by a menu (TAVMenu::AddBitmap, read
// through LoadBitmapFromFile and converted to the bitmap's rows here).
// Oracles: a picture is refused with the Polish error or becomes an icon
// with a bitmap of a size above 0; an imported icon keeps the file's bytes,
// writes them into the menu file's text and they decode again.
//
// Input: the picture file.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "fuzz_common.h"
#include "platform/paint/bmpdecode.h"
#include "platform/paint/gdiimage.h"
#include "ui/usermenu.h"

namespace {

std::vector<std::uint8_t> HexBytes(const std::string& Text) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < Text.size();) {
    if (Text[i] == ' ' || Text[i] == '\r' || Text[i] == '\n') {
      ++i;
      continue;
    }
    fuzz::Check(i + 1 < Text.size(), "an icon's text ends inside a byte");
    out.push_back(static_cast<std::uint8_t>(std::stoi(Text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

void CheckIcon(const TMenuBitmap* Icon) {
  fuzz::Check(Icon != nullptr && Icon->Bitmap() != nullptr, "an icon without a bitmap");
  fuzz::Check(Icon->Bitmap()->Width() > 0 && Icon->Bitmap()->Height() > 0, "an icon of no size");
}

bool IsPictureError(const ETvError& Error) {
  return std::string(Error.what()).rfind("Niepoprawny plik z obrazem: ", 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::PutFile("ikona.bmp", data, size);
  TVMenu menu;
  menu.Folder = fuzz::Scratch() + "/";

  try {
    const TMenuBitmap* icon = menu.ImportBitmap(path);
    CheckIcon(icon);
    const auto* imported = dynamic_cast<const TInBitmap*>(icon);
    fuzz::Check(imported != nullptr, "an import that is no imported icon");
    fuzz::Check(imported->Data() == std::vector<std::uint8_t>(data, data + size),
                "an imported icon does not keep the file's bytes");
    std::string text;
    imported->SaveToFile(text);
    const std::vector<std::uint8_t> back = HexBytes(text);
    fuzz::Check(back == imported->Data(), "an imported icon does not write its bytes");
    fuzz::Check(platform::DecodeBmpImage(back.data(), back.size()) != nullptr, "the written bytes do not decode");
  } catch (const ETvError& error) {
    fuzz::Check(IsPictureError(error), std::string("an import refused with another error: ") + error.what());
  }

  try {
    CheckIcon(menu.AddBitmap("ikona.bmp"));
  } catch (const ETvError& error) {
    fuzz::Check(IsPictureError(error), std::string("an icon file refused with another error: ") + error.what());
  }
  return 0;
}
