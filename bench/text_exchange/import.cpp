// The point import of the text-exchange benchmark (see main.cpp): the point
// file of every point read whole and imported through the import's core
// (RunPointImport), the check pass and the import pass, on the disk and on
// /dev/shm.
//
// - import-points/500000/new: into a copy of an empty base, made before each
//   import (outside the timing): every line adds its point. Checked: every
//   line counted and added, 500,000 points in the base, every 997th found
//   under its number with its line's fields.
// - import-points/500000/unchanged: into the full base, whose points all
//   equal their lines: the check pass tests each line against its stored
//   point and the import pass leaves every point alone. Checked: every line
//   counted as unchanged, Punkty.dat as large as before.
//
// The base is opened with the lock manager (the import takes its guard and
// tests the numbers against the name locks), before the timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "cadbase/database.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/pointsservice.h"
#include "parcels/text_exchange/pointimport.h"
#include "text_exchange/data.h"
#include "text_exchange/run.h"

namespace {

using textbench::Data;
using textbench::LinesPerSecond;
using textbench::Medium;
using textbench::OpenBase;
using textbench::TExchangeData;

// The import's messages, questions and progress window: counted, never
// shown; a question is answered "Tak" (stop reading), and any message or
// question means a failure.
class TQuietImportUi : public TPointImportUi {
 public:
  void Error(const std::string& Text, const std::string&) override { Note(Text); }
  void Information(const std::string& Text, const std::string&) override { Note(Text); }
  bool Ask(const std::string& Text, const std::string&) override {
    Note(Text);
    return true;
  }
  void Locked(const std::string& Message, const TObjList&) override { Note(Message); }
  void ProgressStart(const std::string&, std::int64_t) override { ++shown; }
  void ProgressPosition(std::int64_t) override {}
  void ProgressEnd() override { ++hidden; }
  void Note(const std::string& Text) {
    if (messages++ == 0) first = Text;
  }
  int messages = 0;
  std::string first;
  int shown = 0;
  int hidden = 0;
};

// What is wrong with the points of Base after an import of the point file,
// or an empty text: kPoints active points, every kProbeStep-th one found
// under its number with the fields of its line.
std::string CheckImported(const TExchangeData& data, TDataBase& Base, TPointsService& Points) {
  if (Base.PointCount() != textbench::kPoints) return "the base holds " + std::to_string(Base.PointCount()) + " points";
  for (int j = 0; j < textbench::kPoints; j += textbench::kProbeStep) {
    const TPointRecord want = textbench::PointRecord(data.d, j);
    TPointGClass found;
    if (!Points.FindPointEx(want.Number, found, true) || found.Rec.Number != want.Number)
      return "point " + want.Number + " not found";
    const TPointRecord& p = found.Rec;
    if (p.X != want.X || p.Y != want.Y || p.NumberX != want.NumberX || p.NumberY != want.NumberY ||
        p.Feature != want.Feature || p.Stabilised != want.Stabilised || p.Justification != want.Justification)
      return "point " + want.Number + " imported with other fields";
  }
  return "";
}

// The point file of every point imported, the file read whole first
// (ReadPointImportFile), then the two passes. New: into a copy of an empty
// base made before each import, so every line adds its point. Otherwise into
// the full base, whose points all equal their lines: the check pass tests
// each line against its stored point, and the import pass leaves every point
// alone (Punkty.dat must stay as it was).
void BM_ImportPoints(benchmark::State& state, Medium m, bool New) {
  TExchangeData& data = Data(state);
  if (!data.why.empty()) return;
  const textbench::TMediumFolder& folder = data.Folder(m);
  const std::string dir = New ? folder.Dir("work") : folder.Dir("base");
  const std::string file = folder.File("points.txt");
  TPointImportOptions options;
  options.Resolution = PointLineResolution(textbench::kDecimals);
  std::error_code ec;
  const auto datSize = [&dir, &ec] { return std::filesystem::file_size(dir + "Punkty.dat", ec); };
  const std::uintmax_t sizeBefore = New ? 0 : datSize();
  std::string why;
  for (auto _ : state) {
    state.PauseTiming();
    if (New) {
      std::filesystem::remove_all(dir, ec);
      std::filesystem::copy(folder.Dir("empty"), dir, std::filesystem::copy_options::recursive, ec);
      if (ec) why = "empty base not copied: " + ec.message();
    }
    std::unique_ptr<TDataBase> base = why.empty() ? OpenBase(dir, true) : nullptr;
    if (!base && why.empty()) why = "base does not open";
    if (!why.empty()) break;
    TPointsService points(*base);
    TPointImportServices services{*base, points, nullptr};
    TQuietImportUi ui;
    state.ResumeTiming();
    std::string bytes;
    bool noMemory = false;
    TPointImportResult result;
    const bool read = ReadPointImportFile(file, bytes, noMemory);
    if (read) result = RunPointImport(services, options, bytes, 0, ui);
    state.PauseTiming();
    if (!read) why = "the point file was not read";
    else if (result.Status != TPointImportStatus::Done || ui.messages != 0) why = "import failed: " + ui.first;
    else if (result.Lines != textbench::kPoints || result.Added != (New ? textbench::kPoints : 0) ||
             result.Unchanged != (New ? 0 : textbench::kPoints) || result.Modified != 0)
      why = std::to_string(result.Lines) + " lines, " + std::to_string(result.Added) + " added, " +
            std::to_string(result.Modified) + " modified, " + std::to_string(result.Unchanged) + " unchanged";
    else if (ui.shown != ui.hidden) why = "the progress window left shown";
    else why = CheckImported(data, *base, points);
    base.reset();
    if (why.empty() && !New && datSize() != sizeBefore) why = "Punkty.dat changed by an import of equal points";
    if (!why.empty()) break;
    state.ResumeTiming();
  }
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  LinesPerSecond(state, textbench::kPoints);
}

}  // namespace

BENCHMARK_CAPTURE(BM_ImportPoints, new_disk, Medium::Disk, true)
    ->Name("text_exchange/import-points/500000/new/disk")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportPoints, new_shm, Medium::Memory, true)
    ->Name("text_exchange/import-points/500000/new/shm")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportPoints, same_disk, Medium::Disk, false)
    ->Name("text_exchange/import-points/500000/unchanged/disk")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportPoints, same_shm, Medium::Memory, false)
    ->Name("text_exchange/import-points/500000/unchanged/shm")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
