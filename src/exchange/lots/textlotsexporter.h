// The texts-with-parcels listing: the texts of one text sublayer written to
// a text file, each with the number of the parcel (or land-classification
// contour) it lies on, sorted by text or by number.
//
// Export creates the output file, reads the sublayer's texts (its pending
// changes saved first; with an area only the texts it accepts; symbols
// never), asks the bases one after the other while some text has no parcel
// (lotrings.h), sorts and writes one line per text in code page 1250 with
// CR LF. By text (case-insensitive, Polish letters): the text alone; with
// a parcel of the main base "%-47s%s" (text, number); of another base
// "%-47s%s (%s)" (text, number, the base's name). By number (texts without
// a parcel first, then the bases in the order asked, each by number): no
// parcel "%-25s%s" ("", text); the main base "%-25s%s" (number, text);
// another base "%-45s%s" (number " (" name ")", text). Widths count
// code-page bytes; a longer value is written whole. A text is written as
// the sublayer text format writes it: a line break as "|", a "|" as "||".
//
// A view without a main parcels base asks its extra bases only; one without
// any base lists every text without a parcel. A failure (a write, the
// layer-file interface, a base) reaches the caller as an exception with
// the output file deleted; an output file that cannot be created is told
// in a stop box and nothing else happens.
//
// Threads: GUI thread. The exporter serves one export and is freed by its
// creator; it owns its text list. The sublayer's registry and layer, the
// area, the view (and its bases), the bases given and the window interface
// are the caller's and must outlive it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exchange/lots/lotrings.h"
#include "exchange/sublayer/exchangetarget.h"
#include "foundation/containers/sortedlist.h"

class TClip;
class TExchangeUi;
class TNTvView;

// The progress window of the reading.
inline constexpr char kReadSublayerProgress[] = "Odczyt podwarstwy...";

// The sort kinds of the listing.
inline constexpr int kSortByText = 0;
inline constexpr int kSortByNumber = 1;

class TTextSubLayerAndLotsExporter {
 public:
  // SearchKind: kSearchLots or kSearchContours; SortKind: kSortByText or
  // kSortByNumber. Area: none for the whole sublayer. View: whose bases are
  // asked (null: none).
  TTextSubLayerAndLotsExporter(const TExchangeTarget& Sublayer, const TClip* Area, const std::string& FileName,
                               int SearchKind, int SortKind, TNTvView* View, TExchangeUi& Ui);
  // The bases given, asked in their order (not owned); MainFirst: the first
  // is the main base, whose numbers are written without its name.
  TTextSubLayerAndLotsExporter(const TExchangeTarget& Sublayer, const TClip* Area, const std::string& FileName,
                               int SortKind, std::vector<TLotRingsBaseI*> Bases, bool MainFirst, TExchangeUi& Ui);
  ~TTextSubLayerAndLotsExporter();
  TTextSubLayerAndLotsExporter(const TTextSubLayerAndLotsExporter&) = delete;
  TTextSubLayerAndLotsExporter& operator=(const TTextSubLayerAndLotsExporter&) = delete;

  // Writes the listing (see the file comment).
  void Export();
  // Fills Texts with the sublayer's texts, ordered by X.
  void ReadSublayer();

  TExchangeTarget Sublayer;
  const TClip* Area;
  std::string FileName;
  TNTvView* View;
  int SearchKind;
  int SortKind;
  // TTextElem: the text as written (code-page bytes), its position, the
  // number found (UTF-8) and in Tag the base that gave it (1 + its place
  // among the bases asked; 0 none).
  TSortedObjList Texts;

 private:
  TExchangeUi& ui_;
  std::vector<TLotRingsBaseI*> givenBases_;
  bool givenMainFirst_ = false;
  bool basesGiven_ = false;
};
