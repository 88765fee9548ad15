// The old raster's import from a graphic file and its generalization
// (declared in raster.h): the windows and the library around the plain
// passes of rasters/formats/tvrimport.h and tvrgeneralize.h.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "platform/files/files.h"
#include "platform/files/system.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/formats/tvrgeneralize.h"
#include "rasters/formats/tvrimport.h"
#include "rasters/graphfiles/graphlibrary.h"
#include "rasters/layers/raster.h"
#include "rasters/windows/generalizationwnd.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace rasterimport {

// The constant false lets a caller show the message and fail in one statement, return Stop(...).
bool Stop(const std::string& Text) {
  platform::MessageBox(Text, "", platform::MB_OK | platform::MB_ICONERROR);
  return false;
}

// The library's two-colour reading as the import's row source.
class TLibraryRows final : public tvr::TImportRowSource {
public:
  // Keeps only a reference, so the library must outlive this object.
  explicit TLibraryRows(graphfiles::TGraphLibrary& Library) : library_(Library) {}
  bool GetLine(std::int32_t Row, std::span<std::uint8_t> Buffer) override { return library_.GetLine(Row, Buffer); }

private:
  graphfiles::TGraphLibrary& library_;
};

// The graphic file's modification day as a date word; 0 when unknown.
std::uint16_t FileDateWord(const std::string& Path) {
  // A negative time means that the day could not be read.
  const std::int64_t seconds = platform::FileModificationTime(Path);
  if (seconds < 0) return 0;
  const platform::LocalTime t = platform::ToLocalTime(seconds);
  if (t.year == 0) return 0;
  // Year within the century from bit 9, month in bits 5 to 8, day in bits 0 to 4. 15 March 2024
  // gives 24 * 512 + 3 * 32 + 15 = 12399. The largest year, 99, still fits 16 bits.
  return static_cast<std::uint16_t>(((t.year % 100) << 9) | ((t.month & 0x0F) << 5) | (t.day & 0x1F));
}

}  // namespace rasterimport

// The rows go into a separate TTvrFile, which replaces file_ only when all of them are read; the
// earlier returns leave the present levels alone. True needs both the generalization and the
// description to be accepted.
bool TModRaster::ImportGraphicFile(const std::string& Path, bool Invert, std::int32_t Reduction,
                                   bool FromControlFile) {
  using namespace rasterimport;
  std::unique_ptr<graphfiles::TGraphLibrary> library = graphfiles::LoadGraphLibrary();
  if (!library) return Stop("Nie znaleziono pliku: RasGraph.dll");
  Changed = true;
  (void)FromControlFile;

  {
    // Opened only to give an unreadable path its own message. The block closes the handle again
    // before the library opens the same file.
    platform::File file;
    if (!file.Open(Path, platform::FileAccess::Read, platform::FileShare::DenyNone))
      return Stop("Nie można otworzyć pliku: " + Path);
  }
  const std::uint16_t date = FileDateWord(Path);
  using graphfiles::TGraphEntry;
  // The entries are checked before the first call, CloseGraphFile included, because the closer
  // below calls it on each way out.
  if (!library->HasEntry(TGraphEntry::OpenGraphFile) || !library->HasEntry(TGraphEntry::GetLine) ||
      !library->HasEntry(TGraphEntry::CloseGraphFile))
    return Stop("Błędny plik: RasGraph.dll");

  tvr::TTvrFile imported;
  {
    std::int32_t width = 0, height = 0;
    std::uint8_t order = 1;
    if (!library->OpenGraphFile(Path, Invert, width, height, order)) return Stop("Brak lub błędny plik rastra");
    // From here the file is closed whatever happens.
    struct TCloser {
      graphfiles::TGraphLibrary& Library;
      ~TCloser() { Library.CloseGraphFile(); }
    } closer{*library};
    // The library has just filled in width, height and order, so they are checked before they size
    // the progress window or drive the import.
    const tvr::TImportInput input{width, height, order, Reduction, date};
    if (!tvr::ImportInputValid(input)) return Stop("Brak lub błędny plik rastra");
    auto progress = platform::MakeForm<TProgressWnd>("Analiza pliku wejściowego", height);
    progress->Show();
    tvr::TImportProgress steps;
    steps.Phase = [&](const std::string& Caption, std::int32_t Maximum) { progress->Reset(Caption, Maximum); };
    steps.Step = [&](std::int32_t Position) { progress->Bar->SetPosition(Position); };
    TLibraryRows rows(*library);
    tvr::ImportRows(rows, input, steps,
                    [](std::int32_t Difference) { Stop("Różnica wysokosci: " + std::to_string(Difference)); },
                    imported);
  }
  file_ = std::move(imported);
  // The encoder is built from the new header's codes and must be replaced together with file_,
  // before Generalize uses it.
  encoder_ = tvr::MakeEncoder(file_.Header.Codes, file_.Header.Escape);
  // Degree 0 makes Generalize ask the user. A refusal ends the import with false, with the
  // imported raster already in file_.
  if (!Generalize(0)) return false;
  return EditDescription();
}

// Degree 0 asks, offering the header's degree first; another value is used without a question, as
// the turns do. False means there is no level 1 or the question was refused.
bool TModRaster::Generalize(float Degree) {
  if (file_.Levels.empty()) return false;
  std::int32_t degree = 0;
  if (Degree == 0) {
    degree = file_.Header.Generalization;
    if (!AskGeneralizationDegree(degree)) return false;
  } else {
    // Held to 1 to 15 and cut to a whole number: 0.5 gives 1, 7.9 gives 7 and 20 gives 15.
    degree = static_cast<std::int32_t>(std::trunc(std::clamp(Degree, 1.0f, 15.0f)));
  }
  const std::uint32_t rows = file_.Levels[0].Height;
  auto progress = platform::MakeForm<TProgressWnd>("Generalizacja", static_cast<std::int32_t>(rows));
  progress->Show();
  tvr::GeneralizeLevels(file_, encoder_, degree,
                        [&](std::uint32_t Row) { progress->Bar->SetPosition(static_cast<std::int32_t>(Row)); });
  return true;
}
