// The print canvas: the surface layers, objects and the sheet frame draw on
// when a map is printed. It is a default canvas with printed output's own
// rules: pen widths in millimetres of paper, three palettes, a polygonal
// print region, lines cut under texts and symbols, mirrored arcs and stroke
// texts, thick lines drawn by the device, and the print job's document calls.
//
// A print job has a canvas only while it runs: until BeginDocument binds the
// job's canvas (and after the job ends) the print canvas draws on a small
// scratch bitmap of its own. It never shares its buffer or pen with another
// canvas.
//
// Threads: the print run's thread (the GUI thread) only. The canvas owns its
// scratch bitmap, buffer, pen and occluder list; the window dimensions, the
// configuration, the printer, the canvas bound by BindCanvas and the print
// region are not owned and must outlive their use.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "drawing/drawparams.h"
#include "drawing/pen.h"
#include "drawing/realcanvas.h"
#include "foundation/geometry/realgeom.h"
#include "objects/libraries/styledcanvas.h"
#include "printing/run/printdims.h"

class TKonfiguracja;
class TObject;
class TRealPolygon;
class TTextBoundsList;

namespace platform {
class TBitmap;
class TCanvas;
class TPrinter;
}  // namespace platform

// Bits of the print flags.
enum TPrintFlag : std::uint8_t {
  pfPrintColors = 0x01,  // "Dla wyrysu": the sublayers' print colours
  pfMonochrome = 0x02,   // "Monochrom.": everything black
  pfOcclusion = 0x04,    // "Przesłanianie": lines cut under texts
};

// The widest printed pen, in device pixels.
inline constexpr std::int32_t kMaxPrintPenWidth = 16384;

// The pen of a print canvas: a width per index in device pixels (the print
// thicknesses of a sublayer) and a colour that overrides every colour asked
// for (the palettes). Owned and used by its canvas.
class TPrintPenI : public TPenI {
public:
  using TPenI::TPenI;

  // ForcedColor when it is not -1, else C, then the base's colour rules.
  void SetColor(std::uint32_t C) override;
  // Widths[I]; an index outside the table gives one pixel.
  void SetWidthByIndex(int I) override;
  // Widths[I] := W (pixels); an index outside the table is ignored.
  void SetIndexedWidth(int I, int W) override;

  std::array<std::int32_t, 3> Widths{};
  // -1: none.
  std::int64_t ForcedColor = -1;
};

// Drawing parameters handed out by a print canvas: texts are measured in the
// second typeface, as they print.
class TPrintDrawParams : public TDrawParams {
public:
  using TDrawParams::TDrawParams;
  std::uint8_t GetKroj() const override;
};

// The same for a turned source view.
class TPrintSkrDrawParams : public TSkrDrawParams {
public:
  using TSkrDrawParams::TSkrDrawParams;
  std::uint8_t GetKroj() const override;
};

// Holds the scratch bitmap so that it exists before the canvas is made on it.
struct TPrintScratch {
  TPrintScratch();
  ~TPrintScratch();
  std::unique_ptr<platform::TBitmap> Scratch;
};

class TPrintRealcanvas : private TPrintScratch, public TDefRealCanvas {
public:
  // The canvas on its scratch bitmap with Konfiguracja's display settings;
  // Dims's scale divisor := the setting "Skala" * 0.001. Printer may be null
  // (a canvas that only draws on what BindCanvas binds, as the previews and
  // tests do).
  TPrintRealcanvas(TPrintWindowDimImp& Dims, TKonfiguracja& Konfiguracja,
                   platform::TPrinter* Printer);
  ~TPrintRealcanvas() override;

  // Overridden drawing steps.
  // 2: the second typeface, always.
  std::uint8_t GetKroj() const override;
  // In divisor mode the configuration's scale, else 1.
  double GetCfgScale() const override;
  // True.
  bool IsPrinting() const override;
  // Mirrored output: segments about the same centre, so that the arc runs
  // the mirrored way; otherwise the base.
  void Arc(const TRealEnds& Ends, const TRealPoint& Centre, double R) override;
  // Mirrored output: every glyph mirrored about the text's anchor.
  TFixedMatrix GetTextDeviceTransform(const TVectorChar& Strokes, const TRealPoint& Origin,
                                      float Angle) override;
  // No marks on paper.
  void DrawTextOriginMark(const TRealPoint& P) override;
  void DrawLineEndMark(const TPoint& D) override;
  // A TPrintPenI from the platform pen that allows every width.
  std::unique_ptr<TPenI> CreatePenState() override;
  // Clears csThickEmulation and answers false: the device draws thick lines.
  bool SetThickEmulation(bool On) override;
  // Whether the print region contains P (true without a region).
  bool PointInOutputArea(const TRealPoint& P) override;
  // Cut to the print region while region clipping is active, and under the
  // occluders while occlusion applies; inside a symbol the base line.
  void Line(double X1, double Y1, double X2, double Y2) override;
  // With region clipping active only when the anchor lies in the region.
  void VectorTextOut(std::string_view Text, std::uint8_t Mode, const TRealPoint& Origin, float Angle,
                     const TRealPoint& ConnectTo) override;
  void VectorFractionOut(const TRealPoint& Origin, std::string_view Upper, std::string_view Lower,
                         float Angle, std::uint8_t Mode, const TRealPoint& ConnectTo) override;
  // With region clipping active only when P lies in the region.
  void DrawSymbol(TObject* Symbol, const TRealPoint& P, double Angle) override;
  // A TPrintSkrDrawParams when the dimensions are turned, else a
  // TPrintDrawParams, with every value of the canvas.
  std::unique_ptr<TDrawParams> CreateDrawParams() override;
  // The three widths in millimetres of paper (world lengths in divisor
  // mode) as pixels: nearest(v * mean scale), at most kMaxPrintPenWidth;
  // negative and non-finite widths give 0.
  void SetPrintPenWidths(const std::array<float, 3>& W) override;
  // The pen's width I.
  void SelectPrintPen(int I) override;
  // Monochrome: black; print colours: Colour, black when negative; screen
  // palette: the colours asked for.
  void SetPrintColor(std::uint32_t Colour) override;
  // With occlusion on: a new occluder list collected under Root.
  void PrepareOcclusion(TObject* Root) override;
  // csOcclusion := occlusion is on and some occluder applies to Sublayer.
  void UpdateOcclusion(TObject* Sublayer) override;

  // The device set-up; nothing here.
  virtual void SetupDevice();
  // Starts the print job and binds its canvas, locked until the job ends.
  // Raises EPrintError with the platform's text when the job cannot start.
  virtual void BeginDocument();
  // Draws what is buffered, ends the job and goes back to the scratch
  // bitmap. Raises EPrintError when the job cannot be finished.
  virtual void EndDocument();
  // Drops what is buffered, ends the job without finishing it and goes
  // back to the scratch bitmap.
  virtual void AbortDocument();
  // Draws what is buffered, then the next page. Raises EPrintError.
  virtual void NewPage();

  // C becomes the canvas drawn on (the pen applied, the brush hollow); null
  // binds the scratch bitmap. What is buffered is drawn first.
  void BindCanvas(platform::TCanvas* C);

  void SetPrintColors(bool On);
  bool GetPrintColors() const { return (PrintFlags & pfPrintColors) != 0; }
  void SetMonochrome(bool On);
  bool GetMonochrome() const { return (PrintFlags & pfMonochrome) != 0; }
  // False switches occlusion on, true off.
  void SetNoOcclusion(bool Off);
  // Region may be null; at least 3 points switch region clipping on.
  void SetClipRegion(const TRealPolygon* Region);
  const TRealPolygon* GetClipRegion() const { return region_; }
  void SetArcsAsSegments(bool On);
  // In divisor mode the scale divisor, else 1.
  double GetPrintScale() const;
  void SetPrintScale(double Value);
  // The world centre of the area.
  void SetReferencePoint(const TRealPoint& P);
  // The map page at Page: its set-up on the bound canvas, then region
  // clipping on when a region is present.
  void BeginHandleOutput(const TPageOffset& Page);
  // The frame page at Page: its set-up, then region clipping off.
  void EndHandleOutput(const TPageOffset& Page, int Anchor);
  // The pen widths (0.1 * Size, 0, 0) and the pen's width 0.
  void ResetPenWidths();
  bool IsMirrored() const;

  TPrintWindowDimImp& PrintDims() const { return dims_; }
  TPrintPenI& PrintPen() const;
  platform::TPrinter* Printer() const { return printer_; }

  // TPrintFlag bits.
  std::uint8_t PrintFlags = 0;

private:
  // Cuts the world segment and sends each piece through the occluders or
  // straight to the device.
  void DrawPiece(const TRealPoint& A, const TRealPoint& B);

  TPrintWindowDimImp& dims_;
  platform::TPrinter* printer_ = nullptr;
  const TRealPolygon* region_ = nullptr;
  std::unique_ptr<TTextBoundsList> occluders_;
  bool canvasLocked_ = false;
};

// What a print canvas reads of its printer: dots per inch each way and the
// printable area in device pixels.
struct TPrinterGeometry {
  double DpiX = 0.0;
  double DpiY = 0.0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

// The print canvas of a printer: the device's resolution and printable area
// from Geometry.
class TPrintRealCanvasPr : public TPrintRealcanvas {
public:
  TPrintRealCanvasPr(TPrintWindowDimImp& Dims, TKonfiguracja& Konfiguracja, platform::TPrinter& Printer,
                     const TPrinterGeometry& Geometry);

  // Resolution (DpiY / 25.4, DpiX / 25.4) pixels a millimetre, divisor mode
  // on, the client size the printable area.
  void SetupDevice() override;

private:
  TPrinterGeometry geometry_;
};
