// The building extraction: for every text of a text sublayer that labels a
// building, the closed outline of line elements around it in a line
// sublayer (the closed-area search in building mode) gives either its area
// ("Obliczanie powierzchni budynków", one line per text) or the list of the
// element numbers that form it ("Budowa obiektów", for the objects
// database). Texts holding the exclusion character are passed over; a text
// whose outline is not found gets a line in the error file, which is
// deleted after a run without failures.
//
// Output of the areas: the text right-aligned in 30 code-page characters,
// a blank, the area right-aligned in 15 with D decimals. Output of the
// outlines: "catalogue\layer" of the line sublayer first, then per text
// found (a text inside a circle has no elements and writes nothing) the
// text, one line per element number in walking order and "-1"; "-2" last.
// Lines end with CR LF; texts and names are written in code page 1250.
//
// GUI thread (the program); one run per object. The extractor owns its
// files while it runs; the layer store, the layer files and the window
// interface are the caller's.
#pragma once

#include <string>

#include "exchange/extract/layersextractor.h"
#include "exchange/sublayer/exchangetarget.h"

class TExchangeUi;

inline constexpr char kBuildingProgress[] = "Szukanie zamkniętych powierzchni";
inline constexpr char kCannotCreateOutput[] = "Nie można utworzyć pliku wyjściowego";
inline constexpr char kCannotCreateReport[] = "Nie można utworzyć pliku z raportem o błądach";

class TAreaBuildingExtractor : public TLayersExtractor {
 public:
  explicit TAreaBuildingExtractor(TExchangeUi& Ui) : ui_(Ui) {}

  // Texts: the text sublayer; Lines: the line sublayer and LinesTitle the
  // first line of the outlines ("catalogue\layer", UTF-8). Outlines: the
  // element lists instead of the areas. Exclusion: one character (UTF-8),
  // empty for none. True when no text failed, and when a file could not be
  // created (its stop box was shown and nothing else happened). Layer-file
  // and write errors raise.
  bool Execute(const TExchangeTarget& Texts, const TExchangeTarget& Lines, const std::string& LinesTitle,
               bool Outlines, int D, const std::string& ErrorFile, const std::string& OutputFile,
               const std::string& Exclusion);

 private:
  TExchangeUi& ui_;
};
