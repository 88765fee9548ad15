/*
 * Saves a recorded drawing as SVG, PDF and PNG and checks what comes out. Each successful save
 * starts from a finished recording: RecordScene fills a fresh TMetafile, SaveMetafileToFile writes
 * it into the test's own scratch folder, and other code (the picture loader, the PDF helpers, the
 * bitmap decoder) reads the result back. Refusals and failures are judged by the false return, the
 * Polish message in the error string and, in some tests, LastError. Folder listings are compared
 * whole, so a stray temporary file fails a test just as a missing result does.
 */
#include "platform/paint/metafilesave.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/pdf_pages.h"
#include "common/scratch_folder.h"
#include "platform/files/faultinject.h"
#include "platform/files/files.h"
#include "platform/gui/app/application.h"
#include "platform/paint/gdiimage.h"
#include "platform/paint/picture.h"
#include "common/unprivileged_child.h"

using namespace platform;

namespace {

// A recording 400 by 200 dots at 10 a millimetre (40 by 20 mm): its left
// half black, a text in its right half.
void RecordScene(TMetafile& meta) {
  // A fatal assertion here leaves only this helper, not the test that called it; it also needs the
  // function to return void.
  ASSERT_TRUE(meta.SetSize(400, 200));
  TCanvas& c = meta.BeginRecording();
  c.FillRect(TGdiRect{0, 0, 200, 200}, TBrush{clBlack});
  TFont font;
  font.Name = "Liberation Sans";
  font.Height = -24;
  c.SetFont(font);
  c.SetBkMode(TBkMode::Transparent);
  c.TextOut(210, 80, "Skala 1:500");
  meta.EndRecording();
}

// A pixel is dark when its three channels average below 128: black sums to 0 and white to 765,
// against a threshold of 384. Smoothed text edges therefore count only when they are nearer to
// black.
bool Dark(TColor c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 128; }

TEST(MetafileSave, SvgHasThePhysicalSizeAndDrawsTheRecording) {
  ScratchFolder dir;
  TMetafile meta(0, 0);
  RecordScene(meta);
  const std::string file = dir / "podglad.svg";
  std::string error;
  ASSERT_TRUE(SaveMetafileToFile(meta, file, TPictureFileFormat::Svg, error)) << error;
  EXPECT_TRUE(error.empty());
  const std::string svg = ScratchFolder::Get(file);
  EXPECT_NE(svg.find("width=\"40mm\" height=\"20mm\""), std::string::npos) << svg.substr(0, 400);
  EXPECT_NE(svg.find("viewBox=\"0 0 400 200\""), std::string::npos);
  // The text made in memory and the file must be byte for byte the same, so a change to one path
  // alone shows up here.
  EXPECT_EQ(MetafileToSvg(meta), svg);

  // The toolkit's renderer reads it back: black on the left, white at the
  // right edge, some dark text pixels in the right half.
  std::string why;
  std::unique_ptr<TPicture> picture = TPicture::LoadFromFile(file, why);
  ASSERT_NE(picture, nullptr) << why;
  // The bitmap has the same 400 by 200 size as the viewBox, so the pixels probed below are the
  // recording's own coordinates.
  TBitmap shown(400, 200);
  ASSERT_TRUE(picture->Draw(shown.Canvas(), TGdiRect{0, 0, 400, 200}));
  EXPECT_TRUE(Dark(shown.Pixel(20, 20)));
  EXPECT_TRUE(Dark(shown.Pixel(190, 180)));
  EXPECT_EQ(shown.Pixel(395, 5), clWhite);
  // The window counted runs over x 205 to 399 and y 50 to 109. It starts 5 dots right of the black
  // half, whose edge would otherwise add dark pixels and let the test pass without any text.
  int text = 0;
  for (int y = 50; y < 110; ++y)
    for (int x = 205; x < 400; ++x) text += Dark(shown.Pixel(x, y)) ? 1 : 0;
  EXPECT_GT(text, 100);
  EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"podglad.svg"});
}

TEST(MetafileSave, PdfIsOnePageOfThePhysicalSizeWithItsText) {
  ScratchFolder dir;
  TMetafile meta(0, 0);
  RecordScene(meta);
  // A landscape page of 40 by 20 mm, and the same turned upright (the
  // file measures its pages in whole points).
  struct Case {
    int W, H;
    const char* Size;
  };
  // Sizes are in hundredths of a millimetre: 4000 is 40 mm, 40 / 25.4 * 72 = 113.4 points, shown
  // as 113, and 2000 gives 56.7, shown as 57. The second pass saves over the first one's file.
  for (const Case& c : {Case{4000, 2000, "113 x 57 pts"}, Case{2000, 4000, "57 x 113 pts"}}) {
    SCOPED_TRACE(c.Size);
    meta.SetPhysicalSize(c.W, c.H);
    const std::string file = dir / "podglad.pdf";
    std::string error;
    ASSERT_TRUE(SaveMetafileToFile(meta, file, TPictureFileFormat::Pdf, error)) << error;
    EXPECT_EQ(pdftest::Pages(file), 1);
    EXPECT_EQ(pdftest::Info(file, "Page size"), c.Size);
    EXPECT_NE(pdftest::Text(file).find("Skala 1:500"), std::string::npos) << pdftest::Text(file);
  }
  // Drawn over the whole page: at 10 dots a millimetre the black half on
  // the left, paper at the right edge.
  meta.SetPhysicalSize(4000, 2000);
  const std::string file = dir / "podglad.pdf";
  std::string error;
  ASSERT_TRUE(SaveMetafileToFile(meta, file, TPictureFileFormat::Pdf, error)) << error;
  // 254 dots an inch are 10 a millimetre, so 40 mm come to 400 dots. The width check allows 2 dots
  // of play because a page rounded to 113 points would give only 398.6.
  const pdftest::TGreyPage page = pdftest::Render(file, 1, 254, dir / "strona");
  EXPECT_NEAR(page.Width, 400, 2);
  EXPECT_TRUE(page.Dark(100, 100));
  EXPECT_TRUE(page.Dark(190, 190));
  EXPECT_FALSE(page.Dark(page.Width - 5, 5));
  // The page image made for the check lies in the same folder; it has to go before the listing,
  // which accepts nothing but the PDF.
  std::filesystem::remove(dir / "strona-1.pgm");
  EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"podglad.pdf"});
}

TEST(MetafileSave, AReadOnlyFolderIsReportedAndGetsNoFile) {
  ScratchFolder dir;
  TMetafile meta(0, 0);
  RecordScene(meta);
  const std::string file = dir / "podglad.svg";
  // Mode 0555 leaves reading and searching but no writing, so the folder can still be listed at
  // the end while no file can be created in it.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
  EnsureApplication();
  // In a child that is no superuser, for whom the folder's bits hold.
  EXPECT_EQ(RunUnprivileged([&] {
              // The child answers with a number that names the failed check: 1 for a save that
              // went through, 2 for the wrong LastError, 3 for the wrong message, 0 when all three
              // hold.
              std::string error;
              if (SaveMetafileToFile(meta, file, TPictureFileFormat::Svg, error)) return 1;
              if (LastError() != kErrorAccessDenied) return 2;
              return error == "Nie można utworzyć pliku \"" + file + "\": Odmowa dostępu" ? 0 : 3;
            }),
            0);
  EXPECT_TRUE(FolderNames(dir.Path()).empty());
}

TEST(MetafileSave, AFailedWriteKeepsTheEarlierFileAndLeavesNoTemporary) {
  ScratchFolder dir;
  TMetafile meta(0, 0);
  RecordScene(meta);
  // The earlier file has to exist before the failing saves, as its unchanged content is what each
  // pass compares with.
  const std::string file = dir.Put("podglad.pdf", "poprzedni");
  struct Case {
    FaultOp Op;
    // Null where only the start of the message is checked and not the reason after it.
    const char* Why;
  };
  for (const Case& c : {Case{FaultOp::Write, "Brak miejsca na dysku"}, Case{FaultOp::Flush, nullptr},
                        Case{FaultOp::Rename, "Odmowa dostępu"}}) {
    SCOPED_TRACE(static_cast<int>(c.Op));
    std::string error;
    {
      // The fault lasts only to the end of this block, so the checks below read and list the
      // folder with file operations working normally again.
      FaultScope fault(FaultPlan{c.Op, 1, false, dir.Path(), 1});
      EXPECT_FALSE(SaveMetafileToFile(meta, file, TPictureFileFormat::Pdf, error));
    }
    // rfind with position 0 can match only at the very start, so this asks whether the message
    // begins with the text; the reason follows it.
    EXPECT_EQ(error.rfind("Nie można zapisać pliku \"" + file + "\": ", 0), 0u) << error;
    if (c.Why != nullptr) {
      EXPECT_NE(error.find(c.Why), std::string::npos) << error;
    }
    // In the Rename case the failure comes at the last step, and the old content must still be
    // there: new bytes may take the final name only through that rename.
    EXPECT_EQ(ScratchFolder::Get(file), "poprzedni");
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"podglad.pdf"});
  }
}

TEST(MetafileSave, ARecordingWithNothingToShowIsRefused) {
  ScratchFolder dir;
  TMetafile empty(0, 0);
  // This one has a size, unlike the first, but its recording is left open throughout the loop;
  // EndRecording comes only after the checks.
  TMetafile recording(100, 100);
  recording.BeginRecording();
  for (TMetafile* meta : {&empty, &recording}) {
    std::string error;
    // Both passes expect the same code, so without this reset the value left by the first could
    // satisfy the check in the second.
    SetLastError(0);
    EXPECT_FALSE(SaveMetafileToFile(*meta, dir / "nic.svg", TPictureFileFormat::Svg, error));
    EXPECT_EQ(LastError(), kErrorInvalidParameter);
    EXPECT_EQ(error, "Nie można zapisać pliku \"" + (dir / "nic.svg") + "\": rysunek jest pusty");
    EXPECT_TRUE(MetafileToSvg(*meta).empty());
    EXPECT_TRUE(MetafileToPng(*meta).empty());
  }
  recording.EndRecording();
  EXPECT_TRUE(FolderNames(dir.Path()).empty());
}

TEST(MetafileSave, PngIsTheRecordingOnWhiteKeptWithinItsLimit) {
  TMetafile meta(0, 0);
  RecordScene(meta);
  const std::string png = MetafileToPng(meta);
  std::unique_ptr<TBitmap> image = BitmapFromData(png.data(), png.size());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Width(), 400);
  EXPECT_EQ(image->Height(), 200);
  EXPECT_EQ(image->Pixel(100, 100), clBlack);
  EXPECT_EQ(image->Pixel(395, 5), clWhite);

  // A frame larger than the limit is scaled down to it, its shape kept.
  TMetafile large(kMaxPictureImageSide * 2, kMaxPictureImageSide);
  // The frame is two limits wide and one high, and the black square covers exactly its left half.
  large.BeginRecording().FillRect(TGdiRect{0, 0, kMaxPictureImageSide, kMaxPictureImageSide}, TBrush{clBlack});
  large.EndRecording();
  const std::string scaled = MetafileToPng(large);
  image = BitmapFromData(scaled.data(), scaled.size());
  ASSERT_NE(image, nullptr);
  // Halving brings the width of twice the limit down to the limit, and the height must shrink by
  // the same factor, to half the limit.
  EXPECT_EQ(image->Width(), kMaxPictureImageSide);
  EXPECT_EQ(image->Height(), kMaxPictureImageSide / 2);
  // After scaling, the black ends at half the limit. The two probes stand 10 pixels to either side
  // of that edge, clear of any blending by the scaling.
  EXPECT_EQ(image->Pixel(kMaxPictureImageSide / 2 - 10, 10), clBlack);
  EXPECT_EQ(image->Pixel(kMaxPictureImageSide / 2 + 10, 10), clWhite);
}

}  // namespace
