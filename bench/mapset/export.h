// Writes the objects of an opened map set to CSV files with WKT geometry, for
// loading the very same set into another program (the desktop GIS comparison
// of compare_gis.sh).
#pragma once

#include <string>

class TWarstwaOgolna;

// Walks the tree under Root and writes into Folder (made when missing), each
// row numbered from 1 in its column id:
//   segments.csv  id, wkt: LINESTRING of each segment;
//   arcs.csv      id, wkt: CIRCULARSTRING of each arc (its ends and a point
//                 of the arc between them, on the circle the program draws);
//   labels.csv    id, wkt: POINT of each text's anchor, txt, height (metres),
//                 angle (degrees, clockwise from the horizontal, as the
//                 text is drawn).
// Coordinates are east, north: the GIS's x is the map's Y (to the right) and
// its y the map's X (up). Returns the objects written per file; throws
// EInternalError when a file cannot be written.
struct TExportCounts {
  long long Segments = 0;
  long long Arcs = 0;
  long long Labels = 0;
};
TExportCounts ExportMapSet(TWarstwaOgolna& Root, const std::string& Folder);
