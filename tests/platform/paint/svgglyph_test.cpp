// The button pictures of the platform: the icon theme's drawings looked up
// by name in the data folders, SVG drawings rendered into glyphs and
// image-list images, the tree view's node images and the speed button's
// glyph.
#include "platform/paint/svgglyph.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "common/env_value.h"
#include "common/scratch_folder.h"
#include "platform/gui/app/application.h"
#include "platform/gui/controls/controls_grids.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/paint/imagelist.h"

namespace {

using platform::TColor;

// A red square on the middle of a 16-pixel drawing.
const std::string kSquare =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">"
    "<rect x=\"4\" y=\"4\" width=\"8\" height=\"8\" fill=\"#ff0000\"/></svg>";
// The same drawing reaching the bottom-left corner.
const std::string kFull =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" viewBox=\"0 0 16 16\">"
    "<rect x=\"0\" y=\"0\" width=\"16\" height=\"16\" fill=\"#0000ff\"/></svg>";

// Makes the missing parent folders first, as opening a stream does not create them. The stream is
// a temporary, closed at the end of its statement, so the whole text is in the file when this
// returns.
void WriteFile(const std::filesystem::path& Path, const std::string& Text) {
  std::filesystem::create_directories(Path.parent_path());
  std::ofstream(Path, std::ios::binary) << Text;
}

TEST(ThemeIcons, TheDataFoldersAreSearchedInTurnAndANameStaysOneFileName) {
  ScratchFolder first, second;
  // The two files of this name hold different drawings, so the text returned tells which folder
  // served it. The first data folder has its copy under scalable/places, not in the front folder
  // scalable/actions, and must still win.
  WriteFile(std::filesystem::path(second.Path()) / "icons/Adwaita/symbolic/actions/mine-symbolic.svg", kFull);
  WriteFile(std::filesystem::path(first.Path()) / "icons/Adwaita/scalable/places/mine-symbolic.svg", kSquare);
  WriteFile(std::filesystem::path(first.Path()) / "secret.svg", kSquare);
  WriteFile(std::filesystem::path(first.Path()) / "icons/Adwaita/scalable/actions/huge.svg",
            std::string(300 * 1024, ' '));
  // Only the second path ends in a slash, so both spellings are tried; the last lookup of the test
  // is served from that folder.
  EnvValue dirs("XDG_DATA_DIRS", first.Path() + ":" + second.Path() + "/");
  EXPECT_EQ(platform::ThemeIconData("mine-symbolic"), kSquare);  // the first folder wins
  ASSERT_FALSE(platform::ThemeIconFolders().empty());
  EXPECT_EQ(platform::ThemeIconFolders().front(), first.Path() + "/icons/Adwaita/scalable/actions");
  // None of these names may yield data. Asking for "absent" here, before its file exists, matters
  // for the end of the test: it shows that a failed lookup is not remembered.
  for (const char* name : {"", "../../../secret", "actions/mine-symbolic", ".hidden", "absent", "huge"})
    EXPECT_EQ(platform::ThemeIconData(name), "") << name;
  // A picture written later into a folder already searched is found.
  WriteFile(std::filesystem::path(second.Path()) / "icons/Adwaita/symbolic/actions/absent.svg", kFull);
  EXPECT_EQ(platform::ThemeIconData("absent"), kFull);
}

TEST(ThemeIcons, WithoutDataFoldersTheSystemsAreSearched) {
  EnvValue dirs("XDG_DATA_DIRS", "");
  const auto folders = platform::ThemeIconFolders();
  // Calling front() on an empty vector is undefined, so this check must stop the test first.
  ASSERT_FALSE(folders.empty());
  EXPECT_EQ(folders.front(), "/usr/local/share/icons/Adwaita/scalable/actions");
  // The theme the program's packages install.
  EXPECT_NE(platform::ThemeIconData("zoom-in-symbolic").find("<svg"), std::string::npos);
}

TEST(SvgGlyph, RendersOverTheColourBehindWithTheCornerKept) {
  platform::EnsureApplication();
  const TColor behind = 0x00C8D0D4;
  auto square = platform::SvgBitmap(kSquare, 16, 16, behind);
  ASSERT_NE(square, nullptr);
  // Drawn at its own size, the square covers pixels 4 to 11 each way: (8, 8) lies inside it and
  // (1, 1) outside, where the background shows.
  EXPECT_EQ(square->Pixel(8, 8), platform::RGB(255, 0, 0));
  EXPECT_EQ(square->Pixel(1, 1), behind);
  // A drawing over the corner still leaves the corner the transparent colour.
  auto full = platform::SvgBitmap(kFull, 20, 20, behind);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->Width(), 20);
  EXPECT_EQ(full->Pixel(10, 10), platform::RGB(0, 0, 255));
  // Row 19 is the last of 20, so this is the bottom-left pixel. The drawing fills the whole area
  // and would make it blue if the corner were not put back.
  EXPECT_EQ(full->Pixel(0, 19), behind);
  // Sides 0 and 257 are refused even with a valid drawing, and text that is no SVG gives null
  // rather than a blank bitmap.
  for (const auto& [svg, side] : {std::pair<std::string, int>{"no drawing", 16}, {kSquare, 0}, {kSquare, 257}, {"", 16}})
    EXPECT_EQ(platform::SvgBitmap(svg, side, side, behind), nullptr) << svg << " " << side;
}

TEST(SvgGlyph, ImageListComposesDrawingsWithTransparency) {
  platform::EnsureApplication();
  platform::TImageList list(32, 16);
  // Each entry gives drawing, position, size and opacity. The second is shifted by 16, so its
  // square covers x 20 to 27 and is probed at 24; half of 255 is 127.5, hence an alpha near 128.
  const int index = list.AddSvg({{kSquare, 0, 0, 16, 16, 1.0}, {kSquare, 16, 0, 16, 16, 0.5}});
  ASSERT_EQ(index, 0);
  EXPECT_EQ(list.Alpha(index, 8, 8), 255);
  EXPECT_EQ(list.Pixel(index, 8, 8), platform::RGB(255, 0, 0));
  EXPECT_NEAR(list.Alpha(index, 24, 8), 128, 2);
  EXPECT_EQ(list.Alpha(index, 1, 1), 0);
  // A fully transparent pixel answers with this value in place of a colour.
  EXPECT_EQ(list.Pixel(index, 1, 1), 0xFFFFFFFFu);
  // One unreadable drawing refuses the whole image, though the other is valid. Nothing is added,
  // so the count stays 1 and the next image gets index 1.
  EXPECT_EQ(list.AddSvg({{kSquare}, {"no drawing"}}), -1);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.AddSvg({}), 1);  // an empty image
  EXPECT_EQ(list.Alpha(1, 8, 8), 0);
  EXPECT_NE(list.NativeImage(1), nullptr);
  // Images 0 and 1 exist by now; index 2 is one past the end and gives null.
  EXPECT_EQ(list.NativeImage(2), nullptr);
}

TEST(SvgGlyph, TreeNodesKeepTheirImageIndexWithOrWithoutImages) {
  platform::EnsureApplication();
  // Declared before the tree, so it is destroyed after it: the tree keeps a pointer to this very
  // list.
  platform::TImageList list(16, 16);
  list.AddSvg({{kSquare}});
  platform::TTreeView tree;
  platform::TTreeNode* node = tree.Add(nullptr, "a");
  // Set while the tree has no list yet, so an index must be accepted before there are images to
  // match it.
  node->SetImageIndex(0);
  tree.SetImages(&list);
  EXPECT_EQ(tree.Images(), &list);
  node->SetImageIndex(5);  // no such image: none shown, the index kept
  EXPECT_EQ(node->ImageIndex(), 5);
  tree.SetShowStateImages(false);
  tree.SetImages(nullptr);
  EXPECT_EQ(node->ImageIndex(), 5);
}

TEST(SvgGlyph, SpeedButtonKeepsACopyAndItsCaption) {
  platform::EnsureApplication();
  platform::TSpeedButton button;
  button.SetCaption("C");
  EXPECT_EQ(button.Glyph(), nullptr);
  {
    // The bitmap dies with this block. The pixel read after it can only come from the button's own
    // copy.
    auto glyph = platform::SvgBitmap(kSquare, 16, 16, 0x00C8D0D4);
    button.SetGlyph(glyph.get());
  }
  ASSERT_NE(button.Glyph(), nullptr);
  EXPECT_EQ(button.Glyph()->Pixel(8, 8), platform::RGB(255, 0, 0));
  EXPECT_EQ(button.Caption(), "C");
  // Null takes the glyph away again.
  button.SetGlyph(nullptr);
  EXPECT_EQ(button.Glyph(), nullptr);
}

}  // namespace
