// A map view printed through the print run in tests: a view subclass that
// logs its print hooks, a layer node that draws a square with its diagonals
// (and can wait at a gate or raise), a fake sheet frame writing a text in a
// platform font, and a PDF printer with its print canvas in a scratch
// folder. GUI thread, except the node's Draw, which a redraw thread calls.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "drawing/canvascfg.h"
#include "drawing/realcanvas.h"
#include "foundation/errors.h"
#include "foundation/settings/settings.h"
#include "layers/tree/layertree.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/messages.h"
#include "platform/gui/app/responder.h"
#include "platform/paint/gdiprint.h"
#include "printing/run/printcanvas.h"
#include "printing/run/printdims.h"
#include "printing/run/printrun.h"
#include "common/scratch_folder.h"
#include "view/tools/krzyzconf.h"
#include "view/core/tvview.h"
#include "view/core/viewcfg.h"

namespace printtest {

// What happened during a run, in order, from every side.
struct TRunLog {
  std::mutex Lock;
  std::vector<std::string> Events;
  void Add(const std::string& E) {
    std::lock_guard<std::mutex> lock(Lock);
    Events.push_back(E);
  }
};

// A view that logs its print hooks with the print canvas's state.
class TTestPrintView : public TTvView {
public:
  void BeforePagePrint(platform::TCanvas* PrinterCanvas, TDefRealCanvas& PrintCanvas) override {
    Log->Add("strona");
    SeenPrinterCanvas = PrinterCanvas;
    if (OnPage) OnPage(static_cast<TPrintRealcanvas&>(PrintCanvas));
  }
  void BeforeLayersPrint(platform::TCanvas*, TDefRealCanvas&) override { Log->Add("warstwy"); }
  std::shared_ptr<TRunLog> Log = std::make_shared<TRunLog>();
  platform::TCanvas* SeenPrinterCanvas = nullptr;
  std::function<void(TPrintRealcanvas&)> OnPage;
};

// A square of Side metres from (X0, Y0) with its two diagonals, drawn with a
// pen of PenWidth device pixels. While Gate is closed a drawing on a redraw
// thread waits (bounded); Fail, when set, raises instead of drawing on the
// Nth drawing.
class TSquareNode : public TWarstwaOgolna {
public:
  TSquareNode(std::shared_ptr<TRunLog> L, double X, double Y, double S) : Log(std::move(L)), X0(X), Y0(Y), Side(S) {
    Name = "Kwadrat";
  }
  void Draw(TRealCanvas& Canvas) override {
    const int n = ++Drawings;
    Log->Add(Canvas.IsPrinting() ? "mapa" : "ekran-start");
    if (!Canvas.IsPrinting()) {
      Entered.store(true);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!Gate.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (FailAt == n) throw EPrintError("Błąd warstwy");
    Canvas.FlushLines();
    Canvas.Pen->SetWidth(PenWidth);
    const double x1 = X0 + Side, y1 = Y0 + Side;
    Canvas.Line(X0, Y0, x1, Y0);
    Canvas.Line(x1, Y0, x1, y1);
    Canvas.Line(x1, y1, X0, y1);
    Canvas.Line(X0, y1, X0, Y0);
    Canvas.Line(X0, Y0, x1, y1);
    Canvas.Line(X0, y1, x1, Y0);
    Canvas.FlushLines();
    if (!Canvas.IsPrinting()) Log->Add("ekran-koniec");
  }
  TRealRect GetObszar() override { return TRealRect{X0, Y0, X0 + Side, Y0 + Side}; }
  bool IsVisible() const override { return true; }
  bool IsLoaded() const override { return true; }
  bool IsShown() const override { return true; }
  void SetVisibleAll(bool) override {}
  void AddObject(TEGraphObj*) override {}

  std::shared_ptr<TRunLog> Log;
  std::atomic<int> Drawings{0};
  std::atomic<bool> Gate{true};
  std::atomic<bool> Entered{false};
  int FailAt = 0;
  int PenWidth = 12;
  double X0, Y0, Side;
};

// The fake sheet frame: writes Text at (10 mm, 10 mm) from its anchor in a
// platform font and logs the frame page's device origin.
class TFakeFrame : public TPrintFrameI {
public:
  explicit TFakeFrame(std::shared_ptr<TRunLog> L) : Log(std::move(L)) {}
  bool HasMargins() const override { return Margins_.has_value(); }
  std::array<double, 4> Margins() const override { return Margins_.value_or(std::array<double, 4>{}); }
  int AnchorCode() const override { return Anchor; }
  void Draw(TRealCanvas& Canvas) override {
    auto& dims = static_cast<TPrintWindowDimImp&>(*Canvas.Dims());
    Log->Add("ramka " + std::to_string(dims.DeviceOriginX) + "," + std::to_string(dims.DeviceOriginY) +
             (dims.GetDivisorMode() ? " mapa" : " mm"));
    const TPoint p = dims.WorldToDevicePt(TRealPoint{-10.0, 10.0});
    platform::TFont font;
    font.Name = "Liberation Sans";
    font.Height = -60;
    Canvas.Canvas->SetFont(font);
    Canvas.Canvas->SetBkMode(platform::TBkMode::Transparent);
    Canvas.Canvas->TextOut(p.X, p.Y, Text);
  }
  std::shared_ptr<TRunLog> Log;
  std::optional<std::array<double, 4>> Margins_;
  int Anchor = 7;
  std::string Text = "Zażółć gęślą jaźń";
};

// A view of the world with a square node, a PDF printer at Dpi and its print
// canvas at 1:Scale (the area's centre as reference point).
class PrintRunFixture : public ::testing::Test {
protected:
  void SetUp() override {
    platform::EnsureApplication();
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>(scratch / "tolvika.ini"));
    TTvViewCfg& cfg = TvViewCfgCreate();
    cfg.RozmiarX = 200;
    cfg.RozmiarY = 100;
    cfg.RefreshInterval = 20;
    KrzyzConf().Decimals = 2;
    view = std::make_unique<TTestPrintView>();
    TWindowDim& d = *view->Dims();
    d.X1 = 0;
    d.Y1 = 0;
    d.X2 = 100;
    d.Y2 = 200;
    d.SetDeviceSize(200, 100);
    auto node = std::make_unique<TSquareNode>(view->Log, 0.0, 0.0, 100.0);
    square = node.get();
    view->Root()->AddChild(std::move(node));
    konf.GetGroup(std::make_unique<TCanvasCfg>());
    frame = std::make_unique<TFakeFrame>(view->Log);
  }

  void TearDown() override {
    canvas.reset();
    printer.reset();
    view.reset();
    platform::PumpPostedMessages();
    responder.reset();
    FreeGlobalnaKonfiguracja();
  }

  // The printer (a PDF file named File) and its canvas at 1:Scale.
  void MakePrinter(const std::string& File, double Scale, int Dpi = 300) {
    platform::TPrinterSettings s;
    s.OutputFile = scratch / File;
    s.Resolution = Dpi;
    s.Title = "Mapa";
    printer = std::make_unique<platform::TPrinter>(s);
    TPrinterGeometry g{static_cast<double>(printer->DpiX()), static_cast<double>(printer->DpiY()),
                       printer->PageWidth(), printer->PageHeight()};
    canvas = std::make_unique<TPrintRealCanvasPr>(dims, konf, *printer, g);
    canvas->SetPrintScale(Scale / 1000.0);
    canvas->SetReferencePoint(TRealPoint{50.0, 50.0});
    choices.AreaSize = TRealPoint{100.0, 100.0};
  }

  std::string File(const std::string& Name) const { return scratch / Name; }

  ScratchFolder scratch;
  std::unique_ptr<platform::TScriptedResponder> responder =
      std::make_unique<platform::TScriptedResponder>([](const std::string& m) { ADD_FAILURE() << m; });
  std::unique_ptr<TTestPrintView> view;
  TSquareNode* square = nullptr;
  TKonfiguracja konf;
  TPrintWindowDim dims;
  std::unique_ptr<platform::TPrinter> printer;
  std::unique_ptr<TPrintRealCanvasPr> canvas;
  std::unique_ptr<TFakeFrame> frame;
  TPrintChoices choices;
};

}  // namespace printtest
