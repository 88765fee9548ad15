// The fits of a raster to the map and their reports: a similarity
// transformation by least squares from fit points (WriteFitReport), and the
// precision fit by a grid of squares, whose measured crossings are first
// regularised (ComputePrecisionFitSquares) and then fitted square by square
// (WritePrecisionFitReport, FitSquare). Each writes a plain-text report
// (code page 1250, CR LF) into the raster's report file, a temporary
// "Ras<number>.tmp" made on the first report and kept for the raster's
// lifetime; every report replaces the file's contents.
//
// A report that cannot be made changes none of the results: the caller
// learns of it, and of a write that failed, through TFitReportOutcome.
//
// GUI thread only, like the fit operations that call them. They change the
// raster's fit data in place (see fitdata.h) and own nothing.
#pragma once

#include <cstdint>
#include <string>

class TRasterBase;

// What became of a report.
struct TFitReportOutcome {
  enum class TState {
    None,        // nothing was to be written (the fit was refused)
    Written,     // the report is in the raster's report file
    NotCreated,  // the file could not be made: no report, the same results
    WriteFailed  // the file was made but not all of it written
  };
  TState State = TState::None;
  std::string ErrorText;  // NotCreated and WriteFailed: the file and the cause
};

// Fits the first N fit points of Raster (Height: the raster's height in
// pixels): the transformation from world (X, Y) to pixel (U, V),
// U = (1 + P) X - Q Y + C1, V = Q X + (1 + P) Y + C2, with R1 and R2, each
// point's residual and the mean error (sqrt(sum / (2N - 4)) for N > 2, else
// 0). False, and no report, when the points do not determine a
// transformation (all coincide) or N is not 1 to the number of fit points.
bool WriteFitReport(TRasterBase& Raster, int N, double& P, double& Q, double& C1, double& C2, double& R1,
                    double& R2, double& MeanError, std::int32_t Height, TFitReportOutcome* Outcome = nullptr);

// Regularises the measured crossings of the raster's precision grid (lines
// through its columns and rows, each crossing moved onto their
// intersection) and, unless NoBorder, computes the ring around them.
// MaxSlope: 100 when the grid's first column runs down (|dy| at least 1.1 x
// |dx| between rows 0 and 1), else the largest slope of the column lines.
// Parallel or degenerate lines end the regularisation early; the grid keeps
// what was computed. False, and the grid untouched, when the measured
// crossings leave no room for the ring (a last row or column above 49).
bool ComputePrecisionFitSquares(TRasterBase& Raster, bool NoBorder, double& MaxSlope);

// Fits every square of the regularised grid (with the ring unless
// NoBorder), writes the precision-fit report and gives the grid's size in
// pixels and the mean error of a coordinate. False, and nothing fitted or
// written, when the grid is larger than 49 measured rows or columns.
bool WritePrecisionFitReport(TRasterBase& Raster, bool NoBorder, std::int32_t& GridHeight,
                             std::int32_t& GridWidth, double& MeanError, TFitReportOutcome* Outcome = nullptr);

// Fits square K (1-based) of the raster onto the ideal square of side Side
// at (X0, Y0); with Label not 0 adds its sum of squares to Sum and, when
// Report is given, appends its line (Kx, Ky: world units per pixel). A
// square whose measured corners coincide gets no transformation (Fitted
// stays false) and adds nothing.
void FitSquare(TRasterBase& Raster, int K, double X0, double Y0, double Side, std::string* Report, double& Sum,
               double Kx, double Ky, int Label);
