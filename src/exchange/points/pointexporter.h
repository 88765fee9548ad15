// The spot-height exporter of the sublayer exporter family
// (exchange/sublayer/exporter.h): writes the texts of one text sublayer as
// "X Y text" lines (exchange/points/pointlist.h), so that a spot-height
// list can be written out and read back. A text with a reference point is
// written at its label (the point plus the stored offset); symbols are not
// written, nor a text that gives no token to read back. The walk, the
// area, the progress and the output file, deleted when the export fails,
// are the base's.
//
// Threads: GUI thread. An exporter serves one export and is freed by its
// creator; it owns its output file. The target's registry and layer, the
// area and the window interface are the caller's and must outlive it.
#pragma once

#include <string_view>

#include "exchange/sublayer/exporter.h"

class TPikietySubLayerExporter : public TSubLayerExporter {
 public:
  using TSubLayerExporter::TSubLayerExporter;

  void WriteText(const ObjectSaveRecord& Rec) override;
  void WriteText2(const ObjectSaveRecord& Rec) override;
  // Writes nothing.
  void WriteSymbol(const ObjectSaveRecord& Rec) override;

 private:
  // One line; none for a text the list could not read back.
  void WritePoint(double X, double Y, std::string_view Text);
};
