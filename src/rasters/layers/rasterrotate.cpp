// The old raster's turns, mirror and export to a graphic file (raster.h).
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "controls/progressbar.h"
#include "controls/smallwnd.h"
#include "platform/gui/forms/dialogs.h"
#include "rasters/formats/tvrrotate.h"
#include "rasters/graphfiles/graphlibrary.h"
#include "rasters/layers/raster.h"

namespace {

constexpr char kTurnCaption[] = "Obrót rastra";
constexpr char kExportCaption[] = "Eksport rastra";
constexpr char kExportTitle[] = "Podaj nazwę pliku do którego eksportować raster";
constexpr char kNoLibrary[] = "Nie znaleziono pliku: RasGraph.dll";
constexpr char kBadLibrary[] = "Błędny plik: RasGraph.dll";
constexpr char kCannotOpen[] = "Błąd podczas otwierania pliku: ";
constexpr char kWriteFailed[] = "Błąd podczas zapisu eksportowanego pliku";
constexpr char kControlFileQuestion[] = "Utworzyć plik sterujący ?";
// The degree a raster without one is generalized with.
constexpr std::uint8_t kDefaultDegree = 5;

void ShowStop(const std::string& Text) { platform::MessageBox(Text, "", platform::MB_OK | platform::MB_ICONERROR); }

// Runs Turn under the progress window "Obrót rastra" of Maximum steps.
void RunTurn(std::uint32_t Maximum, const std::function<void(const tvr::TTurnProgress&)>& Turn) {
  const auto progress = platform::MakeForm<TProgressWnd>(kTurnCaption, static_cast<std::int32_t>(Maximum));
  progress->Show();
  Turn([&](std::uint32_t At) { progress->Bar->SetPosition(static_cast<std::int32_t>(At)); });
}

// Level 2 of a turned raster, at its degree (5 when not set), without a
// question.
void GeneralizeTurned(TModRaster& Raster) {
  if (Raster.Header().Generalization == 0) Raster.Header().Generalization = kDefaultDegree;
  Raster.Generalize(static_cast<float>(Raster.Header().Generalization));
}

// Closes the library's open file once, at the latest when it goes out of
// scope (an exception while the rows are written); Close answers whether
// the file was completed.
class TOpenGraphFile {
public:
  explicit TOpenGraphFile(graphfiles::TGraphLibrary& Library) : library_(Library) {}
  ~TOpenGraphFile() {
    if (open_) library_.CloseGraphFile();
  }
  TOpenGraphFile(const TOpenGraphFile&) = delete;
  TOpenGraphFile& operator=(const TOpenGraphFile&) = delete;
  bool Close() {
    open_ = false;
    return library_.CloseGraphFile();
  }

private:
  graphfiles::TGraphLibrary& library_;
  bool open_ = true;
};

}  // namespace

void TModRaster::Rotate90() {
  RunTurn(static_cast<std::uint32_t>(tvr::RowBytes(Width())),
          [&](const tvr::TTurnProgress& Progress) { tvr::TurnQuarter(file_, false, Progress); });
  GeneralizeTurned(*this);
}

void TModRaster::Rotate180() {
  RunTurn(Height(), [&](const tvr::TTurnProgress& Progress) { tvr::TurnHalf(file_, false, Progress); });
  GeneralizeTurned(*this);
}

void TModRaster::Rotate270() {
  RunTurn(static_cast<std::uint32_t>(tvr::RowBytes(Width())),
          [&](const tvr::TTurnProgress& Progress) { tvr::TurnQuarter(file_, true, Progress); });
  GeneralizeTurned(*this);
}

void TModRaster::Mirror() {
  RunTurn(Height(), [&](const tvr::TTurnProgress& Progress) { tvr::TurnHalf(file_, true, Progress); });
  GeneralizeTurned(*this);
}

void TModRaster::ExportToGraphicFile() {
  using graphfiles::TGraphEntry;
  const std::unique_ptr<graphfiles::TGraphLibrary> library = graphfiles::LoadGraphLibrary();
  if (!library) return ShowStop(kNoLibrary);
  for (const TGraphEntry entry :
       {TGraphEntry::GetWriteGraphInfo, TGraphEntry::OpenWriteGraphFile, TGraphEntry::WriteLine,
        TGraphEntry::CloseGraphFile})
    if (!library->HasEntry(entry)) return ShowStop(kBadLibrary);
  // One filter entry per extension, described by the extension itself. A
  // library that writes no format is as good as a broken one.
  const std::vector<std::string> extensions = tvr::SplitExtensions(library->GetWriteGraphInfo());
  if (extensions.empty()) return ShowStop(kBadLibrary);
  std::string filter;
  for (const std::string& e : extensions) filter += (filter.empty() ? "" : "|") + e + "|*." + e;

  platform::TSaveDialog dialog;
  dialog.SetOptions(platform::ofHideReadOnly | platform::ofPathMustExist);
  dialog.SetFilter(filter);
  dialog.SetTitle(kExportTitle);
  if (!dialog.Execute() || dialog.FileName().empty()) return;
  const int index = dialog.FilterIndex();
  const std::string& extension =
      extensions[index >= 1 && static_cast<std::size_t>(index) <= extensions.size() ? index - 1 : 0];
  const std::string name = tvr::ExportFileName(dialog.FileName(), extension);

  const std::uint32_t w = Width(), h = Height();
  if (!library->OpenWriteGraphFile(name, 1, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h),
                                   Header().Resolution))
    return ShowStop(kCannotOpen + name);
  {
    TOpenGraphFile file(*library);
    const auto progress = platform::MakeForm<TProgressWnd>(kExportCaption, static_cast<std::int32_t>(h));
    progress->Show();
    std::vector<std::uint8_t> row(tvr::RowBytes(w));
    bool written = true;
    for (std::uint32_t r = 0; r < h && written; ++r) {
      if (r % tvr::kProgressStep == 0) progress->Bar->SetPosition(static_cast<std::int32_t>(r));
      const std::size_t length = ReadRow(0, r, row);
      written = library->WriteLine(std::span<const std::uint8_t>(row.data(), length));
      if (!written) ShowStop(kWriteFailed);
    }
    // The file is whole only once the library completed it: a failed close
    // is a failed write.
    if (!file.Close() && written) ShowStop(kWriteFailed);
  }
  if (platform::MessageBox(kControlFileQuestion, "", platform::MB_YESNO | platform::MB_ICONQUESTION) ==
      platform::IDYES)
    WriteDanFile(name);
}
