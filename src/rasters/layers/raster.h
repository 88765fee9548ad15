// The old two-colour raster: one scanned sheet of a ".tvr" file
// (rasters/formats/tvrformat.h) held in memory as its coded levels, and its
// drawing under the vector map. TRaster holds the header and the levels and
// draws them; TModRaster, the class the raster group makes, adds the run
// encoder that writes rows, reading and saving.
//
// Drawing picks level 1, or level 2 (four times reduced) when it has at
// least as many pixels per world unit as the device; it decodes the rows it
// needs one at a time and reduces them (every ink pixel of a block kept, or
// the block's first pixel in fast display and beyond 24 columns to one) or
// magnifies them into one device bitmap for DrawMonoRaster. Beyond 250
// raster pixels to one device pixel the outline alone is drawn; beyond 250
// device pixels to one raster pixel nothing. A one-level raster draws from
// level 1 at every scale. Column positions are 32-bit: any width the file
// takes draws.
//
// Threads: built, loaded, saved and freed on the GUI thread; the view's
// redraw thread only draws (Draw), reading the header and the levels and
// writing nothing of the raster but its work fields (DeviceRect,
// SourceRect, DrawnLevel); one raster is drawn by one thread at a time (the
// view's redraw chain). A GUI-thread change of the levels or the header
// (SetImage, ReadFile again) waits for the view's redraw first. A drawing checks
// the canvas's abort flag once per device row and frees all its memory when
// it ends, by an abort too.
//
// Ownership: the raster owns its header and levels; the raster group owns
// the raster.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/geometry/intpoint.h"
#include "rasters/formats/danfile.h"
#include "rasters/formats/tvrformat.h"
#include "rasters/layers/rasterbase.h"

namespace oldfit {
struct TSkewParams;
}

class TRaster : public TRasterBase {
public:
  // Visible, unchanged; fast display as the raster default of Settings
  // (null: the defaults); commands 0x03E0 disabled. No level
  // until LoadFromFile or SetImage.
  TRaster(std::string FileName, std::uint32_t Colour, const TConfig* Settings);
  ~TRaster() override;
  TRaster(const TRaster&) = delete;
  TRaster& operator=(const TRaster&) = delete;

  // --- Layer node ---
  // The placement, normalised (left and right from X, top and bottom from Y
  // as every layer's extent).
  TRealRect GetObszar() override;
  // Paints the visible part under the map (see the head of this file).
  // Redraw thread. EAbortDraw when the canvas is aborted.
  void Draw(TRealCanvas& Canvas) override;
  // 19 visible, 20 hidden.
  int GetImageIndex() const override;

  // --- Raster operations ---
  // The sheet frame, normalised.
  TRealRect GetStoredRect() override;
  // The first 13 characters of the title.
  std::string GetName() override;
  std::string KindName() const override;
  // The colour dialog, fully open, set to the raster's colour; on OK the
  // chosen colour is the raster's and true, else false.
  bool ChangeColors() override;

  // --- Data ---
  const tvr::TTvrHeader& Header() const { return file_.Header; }
  tvr::TTvrHeader& Header() { return file_.Header; }
  // The levels held (1 or 2 once loaded).
  int LevelCount() const { return static_cast<int>(file_.Levels.size()); }
  const tvr::TTvrLevel& Level(int Index) const { return file_.Levels.at(static_cast<std::size_t>(Index)); }
  // Width and height of level 1 in pixels (0 before loading).
  std::uint32_t Width() const { return file_.Header.Width; }
  std::uint32_t Height() const { return file_.Header.Height; }
  // Decodes row Row (0 the top) of level Level (0 or 1) into Buffer, which
  // holds at least tvr::RowBytes of the level's width; the decoded length.
  // A row without coded bytes reads as a blank row.
  // EInternalError for a level or row out of range.
  std::size_t ReadRow(int Level, std::uint32_t Row, std::span<std::uint8_t> Buffer) const;
  // The first Buffer.size() bytes of the row (fewer for a shorter row).
  std::size_t ReadRowPrefix(int Level, std::uint32_t Row, std::span<std::uint8_t> Buffer) const;
  // Decodes one coded row by the raster's code table (tvr::DecodeRow).
  std::int64_t DecodeRow(std::span<const std::uint8_t> Coded, std::span<std::uint8_t> Buffer) const;

  // Work rectangles of the last drawing: the device rectangle (left, bottom,
  // right, top; bottom and top counted upward) and the source rectangle
  // (left, top, right, bottom in pixels of the level drawn).
  std::array<std::int32_t, 4> DeviceRect{};
  std::array<std::int32_t, 4> SourceRect{};
  // The level the last drawing read (0 or 1): -1 when it drew nothing or
  // the single pixel of a part smaller than a device pixel.
  int DrawnLevel = -1;

protected:
  tvr::TTvrFile file_;
};

class TModRaster : public TRaster {
public:
  TModRaster(std::string FileName, std::uint32_t Colour, const TConfig* Settings);
  ~TModRaster() override;

  // Reads the file named FileName; false after a message box (stop icon,
  // empty caption): "Nie można odczytać pliku: ", "Błędna struktura pliku: "
  // + the name, "Nie dokonano wpasowania i generalizacji", "Nie dokonano
  // generalizacji", "Brak pamięci"; the raster is then unusable. GUI thread.
  bool LoadFromFile();
  // The same without a message: the fault (tvr::TvrFaultMessage).
  tvr::TTvrFault ReadFile();

  // Asks a file name ("Podaj nazwę pliku rastra") and saves there; true
  // when written.
  bool SaveAs() override;
  // Writes the raster to Path through a temporary file in its folder: on
  // success FileName := Path, the pending fit report moved beside it as
  // "rap", Changed := false; on failure a message box ("Nie można utworzyć
  // pliku z rastrem" or the write error), false, and the old file, the
  // name and the changed flag stay.
  bool SaveToFile(const std::string& Path);

  // Replaces the image by Rows (Height rows of tvr::RowBytes(Width) bytes,
  // top row first): level 1 and the four times reduced level 2, a code
  // table chosen for them. Placement, frame and texts stay.
  void SetImage(std::uint32_t Width, std::uint32_t Height, std::span<const std::uint8_t> Rows);

  // --- Import from a graphic file and generalization (rasterimport.cpp) ---
  // Builds the raster from the two-colour graphic file Path through the
  // graphic-file library, read row by row twice (statistics, then coding),
  // reduced by Reduction percent (0 none), Invert passed to the library; with
  // FromControlFile the control file beside it gives the description and
  // placement. Then generalizes asking the degree and shows the description
  // window. Changed is set. False (the caller frees the raster) after a
  // message box (stop icon, empty caption): "Nie znaleziono pliku:
  // RasGraph.dll", "Nie można otworzyć pliku: " + Path, "Błędny plik:
  // RasGraph.dll", "Brak lub błędny plik rastra", the control file's
  // messages; or when the generalization or the description is cancelled.
  // "Różnica wysokosci: " + the missing rows is shown and the import goes
  // on, those rows empty. GUI thread.
  bool ImportGraphicFile(const std::string& Path, bool Invert, std::int32_t Reduction, bool FromControlFile);
  // Builds level 2 from level 1 (tvr::GeneralizeLevels) under a progress
  // window "Generalizacja". Degree 0: the generalization window asks it,
  // starting at the header's degree when set; Cancel answers false and
  // changes nothing. Otherwise the degree truncated (within 1 to 15).
  // GUI thread; the caller has stopped the view's redraw.
  bool Generalize(float Degree) override;

  // Appends the code of Row to Out by the raster's code table; the count.
  std::size_t EncodeRow(std::span<const std::uint8_t> Row, std::vector<std::uint8_t>& Out) const;
  const tvr::TRunEncoder& Encoder() const { return encoder_; }

  // --- Control file ".dan" (rasterdan.cpp) ---
  // Reads the control file of GraphicFile (its name with the extension
  // ".dan") into ControlRecord (tvr::ParseDanText); false after a message
  // box (stop icon, empty caption): "Nie mozna otworzyć pliku: " + the
  // control file's name, or the parse's message. GUI thread.
  bool ReadDanFile(const std::string& GraphicFile);
  // Puts ControlRecord into the header (tvr::ApplyDanRecord).
  void ApplyControlFile();
  // Writes the control file of ExportedFile from the header (tvr::DanText),
  // replacing the file whole or not at all; false after the message box
  // "Błąd podczas zapisu pliku sterującego" (stop icon, empty caption).
  // GUI thread.
  bool WriteDanFile(const std::string& ExportedFile) const;
  // The import's description record: what the last ReadDanFile read (all
  // zero before).
  tvr::TDanRecord ControlRecord;

  // --- Turns, mirror and export (rasterrotate.cpp) ---
  // Turn level 1 by 90 degrees clockwise, by 180 degrees, by 90 degrees
  // anticlockwise, or mirror it left to right (tvr::TurnQuarter,
  // tvr::TurnHalf), with the progress window "Obrót rastra"; then build
  // level 2 again by Generalize at the raster's degree (5 when not set).
  // The sheet frame stays; a quarter turn turns the placement about its
  // lower-left corner. The caller (the raster window) stops the view's
  // redraw first and marks the raster changed after. Errors propagate as
  // exceptions, the raster then unchanged when the turn itself failed.
  void Rotate90() override;
  void Rotate180() override;
  void Rotate270() override;
  void Mirror() override;
  // Writes level 1 to a graphic file through the graphic-file library: the
  // save dialog ("Podaj nazwę pliku do którego eksportować raster", one
  // filter entry per writable extension), the name by
  // tvr::ExportFileName, the rows from the top with the progress window
  // "Eksport rastra"; then asks "Utworzyć plik sterujący ?" and on yes
  // writes the control file beside the exported file. Messages (stop icon,
  // empty caption): "Nie znaleziono pliku: RasGraph.dll", "Błędny plik:
  // RasGraph.dll", "Błąd podczas otwierania pliku: " + the name, "Błąd
  // podczas zapisu eksportowanego pliku" (a row or the file's completion
  // failing: the rows after a failing one are not written). GUI thread.
  void ExportToGraphicFile() override;

  // --- Fits to the map (rasterfit.cpp) ---
  // Each fit runs the similarity fit of FitPoints with its report, chooses
  // the row scale, asks its questions (question icon, empty caption) and
  // skews level 1 in place (oldfit::Skew, progress window "Skręcenie
  // rastra", no abort): then level 1 alone, state 2, the fit kind, the mean
  // error and the placement are the new ones, and true. A cancelled or
  // declined question, a refused angle ("Zbyt duży kąt skręcenia", stop
  // icon), a failed fit or a skew error (its message, stop icon) leave the
  // image, the header and the corners as they were, and false. The caller
  // (the raster window) stops the view's redraw first and marks the raster
  // changed after. GUI thread.
  //
  // From the four CornerPixels onto the sheet frame; "Średni błąd: " + the
  // error + " m\r\nObcięcie do ramki ?" (yes, no, cancel) chooses the cut.
  // The corners become those on the new image.
  bool FitByCorners() override;
  // From the active Points (similarity whatever Option and Terrain): the
  // sheet frame becomes the points' bounding box; "... m\r\nDokonać
  // wpasowania ?" (yes, no); never cut.
  bool FitByPoints(const TPointFitList& Points, std::uint8_t Option, TOrtoLandDescr* Terrain) override;
  // The mean error of the similarity fit of the active Points with its row
  // scale; each active point gets its residual, each inactive one 0. -1
  // when it cannot be computed. Nothing of the raster changes but its fit
  // points and report.
  double ComputeFitError(const TPointFitList& Points, std::uint8_t Option);
  double ApplyFit(const TPointFitList& Points, std::uint8_t Option) override;
  // Through the precision grid's squares: "Obcięcie do ramki ?" (yes, no,
  // cancel), the squares and their report, "... m\r\nDokonać wpasowania ?"
  // (yes, no).
  bool PrecisionFit() override;
  // The row scale factor of the first PointCount fit points
  // (oldfit::RowScaleFactor, which rescales their rows when it is taken).
  bool RowScaleFactor(int PointCount, double& Factor);
  // Whether a skew by Tangent with the sheet corners Corners is taken;
  // "Zbyt duży kąt skręcenia" (stop icon) when not.
  bool CheckSkewAngle(double Tangent, const std::array<TPoint, 4>& Corners);

private:
  // Skews level 1 and puts the result in place (rasterfit.cpp).
  bool SkewInPlace(const oldfit::TSkewParams& Params, std::uint8_t FitKind, double MeanError);

  tvr::TRunEncoder encoder_;
};
