// A large map printed into a PDF file through the print run, against the
// same lines drawn with the toolkit's plain painter into a PDF file with the
// same page grid.
//
// The map: one catalogue of 200 layers, 300 m across and 420 m up: 199 line
// layers holding 1,000,000 segments between them (random, up to 5 m each
// way) and a text layer of 20,000 stroke texts ("Dz. 123/4", 1.25 m high,
// turned at random). Its text sublayer masks "*": with occlusion on, its
// 20,000 texts cut the lines of every sublayer of the catalogue.
//
// Cases, each run with one iteration and timed from the start of the job to
// the closed, checked-complete file:
//   - BM_PrintRun/0: PrintWindow at 1:500 onto A4 portrait at 600 dpi,
//     offsets 0: nine pages (3 x 3), a PDF file through the platform printer;
//   - BM_PrintRun/1: the same with occlusion on;
//   - BM_PreviewRun: the same nine pages' area recorded by the preview canvas
//     instead of printed: PrintWindow onto a TPreviewRealCanvas with the PDF
//     printer as reference device, the whole area in one recording, timed
//     to the completed recording;
//   - BM_PlainPainter: the same lines and the texts' strokes with QPainter
//     onto a QPdfWriter of the same paper and resolution, per page a clip to
//     the page and a translation to its place in the grid; each page draws
//     the lines whose boxes meet it, per sublayer with the pen the print
//     uses.
// The plain painter gets the lines in device pixels of the whole area,
// captured before timing by drawing the tree once through a print canvas
// whose single page covers the whole area (as bench/canvas gives its plain
// painter device pixels): the same pixels the print run draws, page by
// page.
//
// Each case checks its file: pdfinfo must count nine pages, and the file must
// hold at least a megabyte; a failed check fails the case. The preview's
// recording must have the area's extent and not be empty. Counters: pages,
// pdf_MiB (the file's size), peak_MiB (growth of the process's peak resident
// size over the timed part, from the resident size after the data were built;
// meaningful with one case alone in its process) and, for the plain
// painter, the lines and polylines it drew.
//
// The tree is built once per process. GUI thread only.
#include <benchmark/benchmark.h>

#include <QColor>
#include <QLine>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <QTransform>
#include <QVector>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/canvascfg.h"
#include "drawing/pen.h"
#include "drawing/strokefont.h"
#include "foundation/errors.h"
#include "foundation/settings/settings.h"
#include "layers/store/layerfile.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "common/benchmain.h"
#include "common/examplefolder.h"
#include "mkexamples/exampleset.h"
#include "objects/layerobjects.h"
#include "objects/libraries/linestylelib.h"
#include "objects/saverecord.h"
#include "objects/libraries/symbollib.h"
#include "platform/gui/app/messages.h"
#include "platform/paint/gdiprint.h"
#include "printing/preview/metacanvas.h"
#include "printing/run/occlusion.h"
#include "printing/run/printcanvas.h"
#include "printing/run/printdims.h"
#include "printing/run/printrun.h"
#include "view/tools/krzyzconf.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// World units are metres: X up the paper, Y to the right.
constexpr double kAreaX = 420.0;
constexpr double kAreaY = 300.0;
constexpr int kLineLayers = 199;
constexpr int kSegments = 1'000'000;
constexpr int kTexts = 20'000;
constexpr double kReach = 5.0;
constexpr float kTextHeight = 1.25f;
constexpr double kScaleDivisor = 0.5;  // 1:500
constexpr int kPages = 9;
constexpr std::uintmax_t kMinPdfBytes = 1u << 20;

long StatusKiB(const std::string& Field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, Field.size(), Field) == 0 && line.size() > Field.size() && line[Field.size()] == ':')
      return std::atol(line.c_str() + Field.size() + 1);
  return 0;
}

// The growth of the peak resident size from Start() on: freed memory goes
// back to the system first, then the peak is reset to the resident size.
class TPeakMemory {
public:
  void Start() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    base_ = StatusKiB("VmRSS");
  }
  double GrowthMiB() const { return static_cast<double>(StatusKiB("VmHWM") - base_) / 1024.0; }

private:
  long base_ = 0;
};

std::string Run(const std::string& Command) {
  std::string out;
  FILE* pipe = ::popen(Command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// The page count pdfinfo reads in File, or -1.
int PdfPages(const fs::path& File) {
  std::istringstream lines(Run("pdfinfo '" + File.string() + "' 2>/dev/null"));
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("Pages:", 0) == 0) return std::atoi(line.c_str() + 6);
  return -1;
}

// Checks the file a case wrote and sets its counters; false (the case
// failed) when it is not a nine-page PDF of some size.
bool CheckPdf(benchmark::State& State, const fs::path& File) {
  std::error_code ec;
  const std::uintmax_t bytes = fs::file_size(File, ec);
  const int pages = PdfPages(File);
  State.counters["pages"] = pages;
  State.counters["pdf_MiB"] = ec ? 0.0 : static_cast<double>(bytes) / (1024.0 * 1024.0);
  if (pages != kPages) {
    State.SkipWithError(("pdfinfo counts " + std::to_string(pages) + " pages in " + File.string()).c_str());
    return false;
  }
  if (ec || bytes < kMinPdfBytes) {
    State.SkipWithError(("the file is too small: " + File.string()).c_str());
    return false;
  }
  return true;
}

// What a capture canvas draws, in device pixels of the whole area, with the
// pen of each run of lines.
struct TBatch {
  std::uint32_t Color = 0;
  std::int32_t Width = 0;
  QVector<QLine> Lines;        // parts of two points
  std::vector<QPolygon> Polylines;  // longer parts
  std::vector<QRect> PolylineBoxes;
};

// A line buffer that keeps what would be drawn instead of drawing it, with
// the pen of the platform canvas it would be drawn on (a pen change is
// announced after the buffer is emptied with the old pen).
class TCaptureBuffer : public TListaWektorow {
public:
  TCaptureBuffer(platform::TCanvas* Canvas, std::vector<TBatch>& Out)
      : TListaWektorow(Canvas, 5120, 0, 0), out_(Out) {}

  void Overflow() override {
    if (PartCount() == 0) return;
    const platform::TPen pen = Canvas()->Pen();
    const std::int32_t width = pen.Width;
    const std::uint32_t colour = pen.Color;
    if (out_.empty() || out_.back().Color != colour || out_.back().Width != width)
      out_.push_back(TBatch{colour, width, {}, {}, {}});
    TBatch& b = out_.back();
    std::int32_t p = 0;
    for (std::int32_t part = 0; part < PartCount(); ++part) {
      const std::int32_t n = Part(part);
      if (n == 2) {
        const TPoint a = Point(p), c = Point(p + 1);
        b.Lines.push_back(QLine(a.X, a.Y, c.X, c.Y));
      } else if (n > 2) {
        QPolygon poly;
        poly.reserve(n);
        for (std::int32_t k = 0; k < n; ++k) {
          const TPoint q = Point(p + k);
          poly << QPoint(q.X, q.Y);
        }
        b.PolylineBoxes.push_back(poly.boundingRect());
        b.Polylines.push_back(std::move(poly));
      }
      p += n;
    }
    Clear();
  }

private:
  std::vector<TBatch>& out_;
};

// A print canvas without a printer whose buffer is a TCaptureBuffer.
class TCaptureCanvas : public TPrintRealcanvas {
public:
  TCaptureCanvas(TPrintWindowDimImp& Dims, TKonfiguracja& Konfiguracja, std::vector<TBatch>& Out)
      : TPrintRealcanvas(Dims, Konfiguracja, nullptr), capture_(Canvas, Out) {
    Lines = &capture_;
  }

private:
  TCaptureBuffer capture_;
};

// One text of the map about P.
ObjectSaveRecord TextRecord(const TRealPoint& P, std::mt19937_64& Rng) {
  std::uniform_int_distribution<int> number(1, 999), part(1, 20);
  std::uniform_real_distribution<double> turn(0, 6.283185307179586);
  ObjectSaveRecord rec;
  rec.SetKindByte(kTextKindText);
  rec.SetAnchor(P);
  rec.SetText("Dz. " + std::to_string(number(Rng)) + "/" + std::to_string(part(Rng)));
  rec.SetHeight(kTextHeight);
  rec.SetAngle(static_cast<float>(turn(Rng)));
  return rec;
}

ObjectSaveRecord LineRecord(std::mt19937_64& Rng) {
  std::uniform_real_distribution<double> x(0, kAreaX), y(0, kAreaY), d(-kReach, kReach);
  const double x1 = x(Rng), y1 = y(Rng);
  ObjectSaveRecord rec;
  rec.SetLineKind(kLineKindLine);
  rec.SetDouble(kRecP1X, x1);
  rec.SetDouble(kRecP1Y, y1);
  rec.SetDouble(kRecP2X, std::clamp(x1 + d(Rng), 0.0, kAreaX));
  rec.SetDouble(kRecP2Y, std::clamp(y1 + d(Rng), 0.0, kAreaY));
  return rec;
}

// The settings, the example set's fonts, the view with the map, and the
// capture of what its print draws.
class TBench {
public:
  TBench() {
    RegisterLayerObjectClasses();
    InstallPrintClipFactory();
    TTvViewCfg& cfg = TvViewCfgCreate();
    cfg.RozmiarX = 200;
    cfg.RozmiarY = 100;
    KrzyzConf();
    konf_.GetGroup(std::make_unique<TCanvasCfg>());
    view_ = std::make_unique<TTvView>();
    BuildTree();
    Show();
    Capture();
  }

  ~TBench() { view_.reset(); }

  TTvView& View() { return *view_; }
  TKonfiguracja& Konfiguracja() { return konf_; }
  const std::vector<TBatch>& Batches() const { return batches_; }
  fs::path File(const std::string& Name) const { return folder_.Folder() / Name; }
  int PageWidth() const { return pageWidth_; }
  int PageHeight() const { return pageHeight_; }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }

  // A print canvas at 1:500 about the area's centre, on Printer.
  std::unique_ptr<TPrintRealCanvasPr> MakeCanvas(TPrintWindowDim& Dims, platform::TPrinter& Printer) {
    const TPrinterGeometry g{static_cast<double>(Printer.DpiX()), static_cast<double>(Printer.DpiY()),
                             Printer.PageWidth(), Printer.PageHeight()};
    auto canvas = std::make_unique<TPrintRealCanvasPr>(Dims, konf_, Printer, g);
    canvas->SetPrintScale(kScaleDivisor);
    canvas->SetReferencePoint(TRealPoint{kAreaX / 2, kAreaY / 2});
    return canvas;
  }

  static TPrintChoices Choices(bool Occlusion) {
    TPrintChoices c;
    c.AreaSize = TRealPoint{kAreaX, kAreaY};
    c.Occlusion = Occlusion;
    return c;
  }

  static platform::TPrinterSettings PdfSettings(const fs::path& File) {
    platform::TPrinterSettings s;
    s.OutputFile = File.string();
    s.Title = "Mapa";
    s.Resolution = platform::kPdfResolution;
    return s;
  }

private:
  // The map shown in the view, as it is before a user prints it: a window
  // of about one printed page drawn onto the view's canvas. The object lists
  // frame their entries and build their grids on their first drawing; a
  // shown map has done so.
  void Show() {
    TWindowDim& d = *view_->Dims();
    d.X1 = kAreaX / 3;
    d.Y1 = kAreaY / 3;
    d.X2 = 2 * kAreaX / 3;
    d.Y2 = 2 * kAreaY / 3;
    d.SetDeviceSize(200, 100);
    TDefRealCanvas& c = *view_->GetCanvas();
    c.ApplyPen();
    c.ClearLines();
    view_->Root()->Draw(c);
    c.FlushLines();
  }

  void BuildTree() {
    TBazaWarstw& root = *view_->Root();
    TRealCanvas* viewCanvas = view_->GetCanvas();
    auto catalogue = std::make_unique<TKatalogWarstw>(nullptr, "Katalog", nullptr, "", "", viewCanvas);
    TKatalogWarstw* cat = catalogue.get();
    root.AddChild(std::move(catalogue));

    std::mt19937_64 rng(20261219);
    std::uint32_t colour = 0x202020;
    TMainWarstwaHeader lineHeader;
    lineHeader.Kind = 1;
    for (int l = 0; l < kLineLayers; ++l) {
      char name[16];
      std::snprintf(name, sizeof name, "L%03d", l + 1);
      auto layer = std::make_unique<TWarstwa>(nullptr, nullptr, lineHeader, name, viewCanvas);
      auto* sub = dynamic_cast<TPodwarstwaLiniowa*>(layer->Sublayer(0));
      if (sub == nullptr) throw EInternalError("bench_print: a line layer has no line sublayer");
      // Plain solid lines: line style 1 of the library, as a header naming
      // it gives (without a style the lines would print dotted).
      sub->LineStyle = TPodwarstwaLiniowa::StyleOf(1);
      sub->HeaderLineStyle = sub->LineStyle;
      sub->PenStyle = TPodwarstwaLiniowa::PenStyleOf(1);
      const int count = static_cast<int>(static_cast<long long>(kSegments) * (l + 1) / kLineLayers -
                                         static_cast<long long>(kSegments) * l / kLineLayers);
      sub->Colour = colour;
      colour = (colour * 7 + 0x101010) & 0x7F7F7F;
      Fill(*sub, count, [&] { return LineRecord(rng); });
      layer->SetVisible(true);
      cat->AddChild(std::move(layer));
    }
    TMainWarstwaHeader textHeader;
    textHeader.Kind = 0;
    auto texts = std::make_unique<TWarstwa>(nullptr, nullptr, textHeader, "OPISY", viewCanvas);
    auto* sub = dynamic_cast<TPodwarstwaTextowa*>(texts->Sublayer(0));
    if (sub == nullptr) throw EInternalError("bench_print: the text layer has no text sublayer");
    sub->Colour = 0x000080;
    sub->MaskedLayer.assign(1, '*');  // "*": every sublayer of the catalogue
    std::uniform_real_distribution<double> x(0, kAreaX), y(0, kAreaY);
    Fill(*sub, kTexts, [&] { return TextRecord(TRealPoint{x(rng), y(rng)}, rng); });
    texts->SetVisible(true);
    cat->AddChild(std::move(texts));
  }

  template <class F>
  static void Fill(TPodwarstwa& Sub, int Count, F&& Record) {
    Sub.ReserveObjects(Count);
    for (int i = 0; i < Count; ++i) {
      std::unique_ptr<TEGraphObj> obj = Sub.CreateObjectFromRecord(Record());
      if (!obj) throw EInternalError("bench_print: no object for a record");
      Sub.AddObject(obj.release());
    }
    Sub.MarkLoaded();
    Sub.SetVisible(true);
  }

  // The tree drawn once through a print canvas whose one page is the whole
  // area, as the print run draws it without occlusion: the device pixels of
  // the whole area, which the pages of the grid show translated.
  void Capture() {
    platform::TPrinter printer(PdfSettings(File("miara.pdf")));
    pageWidth_ = printer.PageWidth();
    pageHeight_ = printer.PageHeight();
    TPrintWindowDim dims;
    TCaptureCanvas canvas(dims, konf_, batches_);
    dims.SetScales(printer.DpiY() / 25.4, printer.DpiX() / 25.4);
    dims.SetDivisorMode(true);
    canvas.SetPrintScale(kScaleDivisor);
    canvas.SetReferencePoint(TRealPoint{kAreaX / 2, kAreaY / 2});
    canvas.SetNoOcclusion(true);
    dims.SetMargins(0, 0, 0, 0);
    dims.SetAreaExtent(TRealPoint{kAreaX, kAreaY});
    const TPrintExtent total = dims.GetTotalExtent();
    dims.Width = static_cast<std::int32_t>(total.Width);
    dims.Height = static_cast<std::int32_t>(total.Height);
    canvas.BeginHandleOutput(TPageOffset{0, 0});
    canvas.ApplyPen();
    canvas.ClearLines();
    view_->Root()->Draw(canvas);
    canvas.FlushLines();
    columns_ = static_cast<int>((total.Width + pageWidth_ - 1) / pageWidth_);
    rows_ = static_cast<int>((total.Height + pageHeight_ - 1) / pageHeight_);
    if (columns_ * rows_ != kPages)
      throw EInternalError("bench_print: the area does not take nine pages");
  }

  TExampleSetFolder folder_{"tolvika-print-bench-"};
  TKonfiguracja konf_;
  std::unique_ptr<TTvView> view_;
  std::vector<TBatch> batches_;
  int pageWidth_ = 0;
  int pageHeight_ = 0;
  int columns_ = 0;
  int rows_ = 0;
};

std::unique_ptr<TBench> g_bench;

TBench& Bench() {
  if (!g_bench) g_bench = std::make_unique<TBench>();
  return *g_bench;
}

// Best seconds of each case, for the ratios printed at the end.
std::map<std::string, double> g_best;

void KeepBest(const std::string& Name, double Seconds) {
  auto it = g_best.find(Name);
  if (it == g_best.end() || Seconds < it->second) g_best[Name] = Seconds;
}

void BM_PrintRun(benchmark::State& State) {
  TBench& b = Bench();
  const bool occlusion = State.range(0) != 0;
  const fs::path file = b.File(occlusion ? "druk-przeslanianie.pdf" : "druk.pdf");
  TPeakMemory memory;
  bool ok = true;
  for (auto _ : State) {
    std::error_code ec;
    fs::remove(file, ec);
    platform::TPrinter printer(TBench::PdfSettings(file));
    TPrintWindowDim dims;
    std::unique_ptr<TPrintRealCanvasPr> canvas = b.MakeCanvas(dims, printer);
    const TPrintChoices choices = TBench::Choices(occlusion);
    memory.Start();
    const Clock::time_point t0 = Clock::now();
    PrintWindow(b.View(), *canvas, choices);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    State.SetIterationTime(s);
    State.counters["peak_MiB"] = memory.GrowthMiB();
    KeepBest(occlusion ? "print/occlusion" : "print", s);
    ok = CheckPdf(State, file) && ok;
    if (!ok) break;
  }
}

void BM_PlainPainter(benchmark::State& State) {
  TBench& b = Bench();
  const fs::path file = b.File("zwykly.pdf");
  const int w = b.PageWidth();
  const int h = b.PageHeight();
  TPeakMemory memory;
  double lines = 0, polylines = 0;
  for (auto _ : State) {
    std::error_code ec;
    fs::remove(file, ec);
    QVector<QLine> page;
    memory.Start();
    const Clock::time_point t0 = Clock::now();
    {
      QPdfWriter writer(QString::fromStdString(file.string()));
      writer.setResolution(platform::kPdfResolution);
      writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
      writer.setTitle("Mapa");
      QPainter painter(&writer);
      lines = polylines = 0;
      for (int row = 0; row < b.Rows(); ++row) {
        for (int column = 0; column < b.Columns(); ++column) {
          if (row != 0 || column != 0) writer.newPage();
          const int px = column * w, py = row * h;
          const QRect box(px, py, w, h);
          painter.setTransform(QTransform());
          painter.setClipRect(QRect(0, 0, w, h));
          painter.setTransform(QTransform::fromTranslate(-px, -py));
          for (const TBatch& batch : b.Batches()) {
            QPen pen(QColor(batch.Color & 0xFF, (batch.Color >> 8) & 0xFF, (batch.Color >> 16) & 0xFF));
            if (batch.Width <= 1) {
              pen.setWidth(0);
              pen.setCosmetic(true);
              pen.setCapStyle(Qt::FlatCap);
              pen.setJoinStyle(Qt::MiterJoin);
            } else {
              pen.setWidth(batch.Width);
              pen.setCapStyle(Qt::RoundCap);
              pen.setJoinStyle(Qt::RoundJoin);
            }
            painter.setPen(pen);
            page.clear();
            for (const QLine& l : batch.Lines) {
              if (std::max(l.x1(), l.x2()) < px || std::min(l.x1(), l.x2()) >= px + w ||
                  std::max(l.y1(), l.y2()) < py || std::min(l.y1(), l.y2()) >= py + h)
                continue;
              page.push_back(l);
            }
            if (!page.isEmpty()) painter.drawLines(page);
            lines += page.size();
            for (std::size_t i = 0; i < batch.Polylines.size(); ++i) {
              if (!batch.PolylineBoxes[i].intersects(box)) continue;
              painter.drawPolyline(batch.Polylines[i]);
              ++polylines;
            }
          }
        }
      }
      painter.end();
    }
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    State.SetIterationTime(s);
    State.counters["peak_MiB"] = memory.GrowthMiB();
    KeepBest("plain", s);
    if (!CheckPdf(State, file)) break;
  }
  State.counters["lines"] = lines;
  State.counters["polylines"] = polylines;
}

void BM_PreviewRun(benchmark::State& State) {
  TBench& b = Bench();
  TPeakMemory memory;
  for (auto _ : State) {
    platform::TPrinter printer(TBench::PdfSettings(b.File("podglad.pdf")));
    TMetafileWindowDim dims;
    TPreviewRealCanvas canvas(dims, TPrinterGeometry{static_cast<double>(printer.DpiX()),
                                                     static_cast<double>(printer.DpiY()),
                                                     printer.PageWidth(), printer.PageHeight()},
                              b.Konfiguracja());
    canvas.SetPrintScale(kScaleDivisor);
    dims.Recalc(TRealRect{0.0, 0.0, kAreaX, kAreaY});
    canvas.SetReferencePoint(TRealPoint{kAreaX / 2, kAreaY / 2});
    const TPrintChoices choices = TBench::Choices(false);
    memory.Start();
    const Clock::time_point t0 = Clock::now();
    PrintWindow(b.View(), canvas, choices);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    State.SetIterationTime(s);
    State.counters["peak_MiB"] = memory.GrowthMiB();
    KeepBest("preview", s);
    const TPrintExtent total = dims.GetTotalExtent();
    if (canvas.Metafile().Empty() || canvas.Metafile().Width() != total.Width ||
        canvas.Metafile().Height() != total.Height) {
      State.SkipWithError("the recording does not hold the area");
      break;
    }
    State.counters["width_px"] = total.Width;
    State.counters["height_px"] = total.Height;
  }
}

BENCHMARK(BM_PlainPainter)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_PrintRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_PreviewRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void Ratio(const char* What, const std::string& A, const std::string& B, const char* Target) {
  if (!g_best.count(A) || !g_best.count(B)) return;
  std::printf("%s: %.0f ms / %.0f ms = %.2f (%s)\n", What, g_best[A] * 1e3, g_best[B] * 1e3, g_best[A] / g_best[B],
              Target);
}

}  // namespace

int main(int argc, char** argv) {
  if (const int code = benchmain::RunBenchmarks(argc, argv); code != 0) return code;
  g_bench.reset();
  Ratio("Print run / plain painter", "print", "plain", "target below 1.5");
  Ratio("Print run with occlusion / without", "print/occlusion", "print", "at most 3");
  Ratio("Preview recording / print run", "preview", "print", "target below 2");
  return 0;
}
