// The example database set: a small cadastral map of one precinct (parcels
// with their boundary points and numbers, buildings, two roads with kerbs,
// fences and ditches, a water main, spot heights, trees and other symbols)
// in a local grid, stored as the program stores it, with the definition
// files the drawing engine reads. scripts/run builds it into the folder the
// program starts in; the tools' test builds it into a scratch folder.
//
// What BuildExampleSet writes into Folder (texts in code page 1250):
//   baza.ini             section "baza" naming the database set "Przyklad",
//                        and its section: catalogues 1 and 2, their names,
//                        identifiers and file masks (relative paths, so the
//                        set is read from Folder as the current folder)
//   mapa/ewid/           catalogue 1 "Ewidencja": line layers DZIALKI,
//                        BUDYNKI, PUNKTY, text layer NUMERY; "baza.cnf",
//                        "Katalog", the catalogue's symbol library nk1.sym
//   mapa/sytuacja/       catalogue 2 "Sytuacja": line layers DROGI,
//                        SYTUACJA, UZBROJ, text layer OPISY; "baza.cnf",
//                        "Katalog", nk1.sym
//   nk1.sym, nk1l.lin    the symbol and line-style libraries
//   litt.ch1, font.ch1   the two stroke fonts (read beside the program)
//   tolvika.ini          section "Files": "SymbolDefs" and "LineDefs" set to
//                        the two libraries of Folder (other keys and
//                        sections of an existing file are kept)
//   dzialki/             the parcel base of precinct 0012 (Dzialki.dat/.idx,
//                        Punkty.dat/.idx, Polaczen.dat, PunktDz.dat), made
//                        from the geometry of layer DZIALKI: a parcel
//                        "0012-N" for each strip numbered N on layer NUMERY,
//                        "0012-N/1" and "0012-N/2" for the divided strips,
//                        "0012-N/3" for the strip the 2023 update renumbers
//                        (its "0012-N" archived), the boundary points
//                        "0012-1" ... as on NUMERY (a few moved in 2023, so
//                        that they have a history), four control points
//                        "0012-9001" ... "0012-9004"; "cechy.cnf" (point
//                        features) and "osnowy.cnf" (control classes and
//                        their symbols, which nk1.sym holds)
//   kontury/             a small classification-contour base of the same
//                        files: the contours "0012-101/RIIIa" ... of the
//                        first strips and their points; "Kody_U.ini"
//                        (the code table examples/kody_u.wzr)
//   operaty/             the survey-document base (Operat.dat, Operat.idx)
//                        made through the program's survey-document
//                        service: two or three documents of every kind
//                        (registry surveys of 2019, 2021 and 2023,
//                        transitional and base documents, field sketches,
//                        a division decision and a deed), numbered 1 ... in
//                        that order. Every record of the set is written
//                        under one of them: the layer records under the
//                        registry survey of 2019 or the update of 2023; the
//                        boundary points under the field sketch of their
//                        half of the sheet, the control points under the
//                        control network's base document, the parcels
//                        under the survey of 2019 or, divided, under the
//                        division decision; the moved points under the
//                        sketch of 2023, the renumbered parcel under the
//                        update of 2023; the contours and their points
//                        under the land classification
//   mapa/sytuacja/       also the catalogue's topographic objects database
//                        (OBIEKTY.DAN, ELEMENTY.DAN and their four indexes,
//                        written through the objects store) with its
//                        dictionaries OPISY.TXT, KODATR.TXT, KODPOCZ.TXT
//                        (written through the configuration files): the
//                        codes STAW and ZBIORNIK (base type WOD, area),
//                        WODOCIAG (UZB, polyline) and SIECWOD (UZB,
//                        complex); the pond "STAW 1" whose outline chain
//                        is its four arcs on SYTUACJA, the reservoir
//                        "ZBIORNIK 2" (its circle), the two runs of the
//                        water main "WODOCIAG LIPOWA-1" and "LIPOWA-2"
//                        (chains of their pipes on UZBROJ, in order), and
//                        the network "SIECWOD LIPOWA" holding those two
//                        as sub-objects and the manholes as its elements
//   mapa/ewid/           also the catalogue's objects database, of the
//                        same files: the codes BUDYNEK (houses) and BUDGOSP
//                        (farm buildings), base type BUD, area objects; the
//                        house "BUDYNEK 1" whose outline chain is the four
//                        walls of the first house on BUDYNKI. No code is
//                        one of "Sytuacja", so that a code names one
//                        database of the set
//   baza.ini             also, in the set's section, "Dzialki" (the parcel
//                        base, the identifier "EGIB-0012" and the layer
//                        "Ewidencja\NUMERY" of the parcel numbers),
//                        "Kontury klasyfikacyjne1" (the contour base),
//                        "Operaty" (the survey-document base, "operaty\")
//                        and "Rastry" (the raster folder, "rastry\")
//   rastry/              the raster folder: "arkusz.tvr", a scanned
//                        two-colour sheet (720 x 480, half a metre a pixel)
//                        over the lower-left quarter of the map, "orto.tvn",
//                        a true-colour JPEG orthophoto (360 x 240, two
//                        metres a pixel, two levels) of the whole map,
//                        "teren.tvn", a descriptive raster of terrain
//                        heights (64 x 64 cells of two metres, 100 to 145
//                        m, a hole without values) over X 470 to 598, Y 300
//                        to 428 from the origin, shown through the palette
//                        "Wysokosci" of "teren.rcd" beside it (blue below
//                        110 m, green to yellow up to 130 m, red above), and
//                        their catalogue "rastry.cnf" (paths relative to
//                        the set's folder); beside them, not catalogued,
//                        "skan.png", a two-colour scan (720 x 480, half a
//                        metre a pixel) of the upper-right quarter, with
//                        its control file "skan.dan" for the import
//   szrafury/            the set's fill directory ("Szrafury1" in its section,
//                        captioned "Szrafury obrębu 0012"): "grunty.tvs"
//                        ("Grunty rolne": a solid amber field and a green
//                        pattern) and "zabudowa.tvs" ("Zabudowa": an orange
//                        cross hatch and a violet outline), without
//                        companion lists
//
// The output depends on nothing but the code: fixed pseudo-random sequence,
// fixed record dates and user numbers. The bases are written through their
// points and parcels services, which stamp the time of writing; the stamps
// of each phase (the survey of 2019, the update of 2023) are then set to that
// phase's date by rewriting the records inside a write transaction.
//
// The caller's thread; the process must not use the layer files or the
// bases meanwhile.
#pragma once

#include <cstddef>
#include <string>

// The counts of what was written, for the caller's summary and the test.
struct TCadastralSummary {
  std::size_t Lots = 0;  // active parcels or contours
  std::size_t ArchivedLots = 0;
  std::size_t Points = 0;  // active points
  std::size_t ArchivedPoints = 0;
};

// The example documents in the survey-document base, and how many of them
// the run added (all of them to a new base).
struct TOperatSummary {
  std::size_t Documents = 0;
  std::size_t Added = 0;
};

// The objects database of one catalogue.
struct TObjectsSummary {
  std::size_t Objects = 0;
  std::size_t ElementRecords = 0;
  bool Kept = false;  // AddObjectsDatabase: the catalogue had one already
};

struct TExampleSetSummary {
  std::size_t Layers = 0;
  std::size_t LiveRecords = 0;
  std::size_t ArchivedRecords = 0;
  TCadastralSummary Parcels;   // dzialki/
  TCadastralSummary Contours;  // kontury/
  TOperatSummary Operats;      // operaty/
  TObjectsSummary Objects;          // mapa/sytuacja/OBIEKTY.DAN ...
  TObjectsSummary RegistryObjects;  // mapa/ewid/OBIEKTY.DAN ...
};

// Builds the set in Folder (created when missing). A folder that already
// holds "baza.ini", one of the layer files or one of the bases (the
// survey-document base "operaty" too) is refused
// with an exception and nothing is changed; any failed write raises (the
// store's exceptions, std::runtime_error for the text and definition files
// and the bases).
TExampleSetSummary BuildExampleSet(const std::string& Folder);

// Adds only the two cadastral bases and their keys in "baza.ini" to a set
// built without them (by an earlier builder), with the survey-document base
// their records are written under: the layers, libraries, fonts and
// "tolvika.ini" are not touched. That base is the one the set's key
// "Operaty" names (a relative path from Folder, as the program reads it
// there), else "operaty" of Folder; a base found there is kept with its
// documents, and an example document it lacks is added to it (the records
// take the numbers that base gives the documents); without one a new base
// is made, and the key "Operaty" is written when the set had none. Refused
// with an exception, nothing changed, when Folder holds no "baza.ini"
// naming the set "Przyklad", when the set's section names a parcel or
// contour base already, when "dzialki" or "kontury" exist, or when the
// survey-document base's path is a file. A failure later on takes back
// what was made, except documents added to a base that was kept. The
// summary counts the bases only.
TExampleSetSummary AddCadastralBases(const std::string& Folder);

// Adds only the objects databases of the catalogues named "Ewidencja" and
// "Sytuacja" (with their dictionaries OPISY.TXT, KODATR.TXT and
// KODPOCZ.TXT) to a set built without one or both, made from the elements
// the catalogues' layer files hold; the rest of the set is not touched. A
// catalogue that holds any of those files keeps it as it is (its summary
// says Kept); the other gets its database. Refused with an exception,
// nothing changed, when Folder holds no "baza.ini" naming the set
// "Przyklad" and both catalogues, when both catalogues hold such files
// already, or when a catalogue to be given a database lacks the layers it
// is made of (the first house's walls; the pond, the reservoir, the water
// main). A failure later on takes back what was made. The summary counts
// the objects databases only.
TExampleSetSummary AddObjectsDatabase(const std::string& Folder);
