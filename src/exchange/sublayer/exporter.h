// The sublayer exporters: TSubLayerExporter writes the elements of one
// sublayer to a text file in the numbers-only form, TSubLayerExporter2 in
// the current form, full or DOS-compatible (exchange/text/sublayertext.h).
// They are the base of the exporter family (the multi-layer and object-layer
// exporters derive from TSubLayerExporter2): the virtual operations are
// ExportLinear and ExportText (the dispatch on the kind), the six writers
// (one line each), Export and KindPrefix.
//
// Export saves the sublayer's pending changes, opens its layer file for
// reading, streams its records (the rectangle query of an area's bounds, or
// every record), writes those of the sublayer that the area accepts, and
// closes the layer file and the output file on every path, the progress
// window too. A failure (a write, the layer-file interface) ends the export
// with its error raised to the caller and the output file deleted, so that
// a partial file is never taken for a whole one. An output file that cannot
// be created is told in a stop box and nothing else happens.
//
// Threads: GUI thread. An exporter serves one export and is freed by its
// creator; it owns its output file. The target's registry and layer, the
// area, the document service and the window interface are the caller's and
// must outlive it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "exchange/sublayer/exchangetarget.h"

class ObjectSaveRecord;
class TClip;
class TExchangeOutFile;
class TExchangeUi;
class TOperatServiceI;

inline constexpr char kExportProgress[] = "Eksport trwa...";

class TSubLayerExporter {
 public:
  // FileName "*": no output file of its own (a derived class supplies it
  // through SetOutput). Area: none for the whole sublayer.
  TSubLayerExporter(const TExchangeTarget& Sublayer, const TClip* Area, const std::string& FileName, int Decimals,
                    TExchangeUi& Ui);
  virtual ~TSubLayerExporter();
  TSubLayerExporter(const TSubLayerExporter&) = delete;
  TSubLayerExporter& operator=(const TSubLayerExporter&) = delete;

  // Dispatch on the low three bits of the kind byte: 0 WriteLine, 1
  // WriteArc, 2 WriteCircle; texts 0 and 2 WriteText, 1 and 3 WriteText2,
  // 4 WriteSymbol; other kinds write nothing.
  virtual void ExportLinear(const ObjectSaveRecord& Rec);
  virtual void ExportText(const ObjectSaveRecord& Rec);
  virtual void WriteLine(const ObjectSaveRecord& Rec);
  virtual void WriteCircle(const ObjectSaveRecord& Rec);
  virtual void WriteArc(const ObjectSaveRecord& Rec);
  virtual void WriteText(const ObjectSaveRecord& Rec);
  // Calls WriteText: the numbers-only form has no reference point.
  virtual void WriteText2(const ObjectSaveRecord& Rec);
  virtual void WriteSymbol(const ObjectSaveRecord& Rec);
  virtual void Export();
  // The text that begins a current-form line of Kind (0 line, 1 arc, 2
  // circle, 255 texts and symbols): none here.
  virtual std::string KindPrefix(int Kind);

  // Elements written by the last Export.
  std::int64_t Written() const { return written_; }

 protected:
  // Writes line_ with CR LF to the output and empties it.
  void EmitLine();
  // The output a derived class supplies (FileName "*"); not owned.
  void SetOutput(TExchangeOutFile* Out) { out_ = Out; }
  TExchangeOutFile* Output() const { return out_; }

  int decimals_;
  TExchangeTarget sublayer_;
  const TClip* area_;
  bool threeD_ = false;
  TExchangeUi& ui_;
  // The line being built by a writer.
  std::string line_;

 private:
  std::unique_ptr<TExchangeOutFile> ownOut_;
  TExchangeOutFile* out_ = nullptr;
  std::int64_t written_ = 0;
};

class TSubLayerExporter2 : public TSubLayerExporter {
 public:
  // DocumentService: gives the reference of each element's document; none
  // writes "_".
  TSubLayerExporter2(const TExchangeTarget& Sublayer, const TClip* Area, bool DosCompatible,
                     const std::string& FileName, int Decimals, TOperatServiceI* DocumentService, TExchangeUi& Ui);

  void WriteLine(const ObjectSaveRecord& Rec) override;
  void WriteCircle(const ObjectSaveRecord& Rec) override;
  void WriteArc(const ObjectSaveRecord& Rec) override;
  void WriteText(const ObjectSaveRecord& Rec) override;
  void WriteText2(const ObjectSaveRecord& Rec) override;
  void WriteSymbol(const ObjectSaveRecord& Rec) override;
  // "3 " for a line of a three-dimensional export, else "0 "; "1 " and "2 "
  // for arcs and circles; nothing for the rest.
  std::string KindPrefix(int Kind) override;

 protected:
  // The document reference of the record's identifier word ("_" without a
  // service); empty in the DOS-compatible variant, which writes none.
  std::string DocRef(const ObjectSaveRecord& Rec);

  bool dos_;
  TOperatServiceI* documents_;
};
