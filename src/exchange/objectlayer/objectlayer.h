// The element lines of the topographic objects database's exchange file:
// one element a line, the object number, a blank, the element's sublayer
// number, a blank, then the current-form fields of the element
// (exchange/text/sublayertext.h) as in the multi-layer file. The objects
// database writes and reads its own file and calls these two classes, one
// of each per layer, for the element lines.
//
// TObjectLayerExporter writes one element record as one line into the
// caller's open file, and names the layer's import code (22 a line layer
// whose every sublayer has Z, 23 another line layer, 121 a text layer).
// TObjectLayerImporter parses a line (ParseElement: the checking pass) or
// parses it and adds the element to its layer, or finds it there with skip
// existing (AddElem: the importing pass); the codes of the old layer codes
// 12, 13 and 111 (no sublayer number, every element in sublayer 0) are read
// too. Problems are written to the caller's report file with the codes of
// the sublayer importers, and a line whose parsing counted an error adds
// and matches nothing.
//
// The importer holds its layer file open for writing from its creation to
// its destruction (a failure to close then is not raised); a stale sublayer
// header raises EHashTableOverflow from the constructor, the file closed.
//
// Threads: GUI thread. Each object serves one layer of one export or one
// pass of an import; the layer, the files, the document service and the
// window interface are the caller's.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/multilayer/sublayerhashes.h"
#include "exchange/sublayer/exporter.h"
#include "exchange/sublayer/importer.h"
#include "exchange/text/multilayerlines.h"
#include "foundation/geometry/extent.h"

class TLayerSession;
class TWarstwa;

class TObjectLayerExporter : public TSubLayerExporter2 {
 public:
  // Reads the layer's headers (its file opened for reading and closed) to
  // learn whether it is written with Z.
  TObjectLayerExporter(TWarstwa& Layer, bool DosCompatible, TExchangeOutFile& Output, int Decimals,
                       TOperatServiceI* DocumentService, TExchangeUi& Ui);

  // "22", "23" or "121".
  std::string ImportModeText() const;
  // Writes the element line of Rec for object ObjectNumber.
  void WriteElement(std::int32_t ObjectNumber, const ObjectSaveRecord& Rec);
  // The element prefix, whatever the kind.
  std::string KindPrefix(int Kind) override;

 private:
  std::string prefix_;
  bool lineLayer_;
};

class TObjectLayerImporter : public TSubLayerImporter2 {
 public:
  // ImportCode: the layer's code in the objects database's file. Report:
  // the caller's open report file. Extent and LineCounts: what the caller's
  // checking pass found (the bounding box of the lines and the element
  // lines per sublayer), used with skip existing to fill the element hashes.
  // PrePass: the checking pass (document references are not looked up).
  TObjectLayerImporter(TWarstwa& Layer, std::int32_t ImportCode, TExchangeOutFile& Report, bool SkipExisting,
                       bool UpdateExisting, const TExtent& Extent, const std::vector<std::int64_t>& LineCounts,
                       std::int32_t ActiveDocument, std::int32_t RoundingMultiplier, TOperatServiceI* DocumentService,
                       bool TakeDocuments, bool PrePass, TExchangeUi& Ui);
  ~TObjectLayerImporter() override;

  bool ParseLinear(std::string_view Line, ObjectSaveRecord& Rec) override;
  bool ParseText(std::string_view Line, ObjectSaveRecord& Rec) override;

  // Parses Line into Rec (cleared first, its identifier the active
  // document) and ObjectNumber; true while no error has been counted by
  // this importer.
  bool ParseElement(std::string_view Line, ObjectSaveRecord& Rec, std::int32_t& ObjectNumber);
  // ParseElement, then, unless the line counted an error, adds the element
  // to the layer file or, with skip existing, finds it there (and with
  // update existing overwrites it). ElementIndex: the index added, found or
  // overwritten; -1 when the line counted an error. Returns what
  // ParseElement returned.
  bool AddElem(std::string_view Line, ObjectSaveRecord& Rec, std::int32_t& ObjectNumber,
               std::int32_t& ElementIndex);

  int SublayerCount() const { return sublayerCount_; }

 private:
  // Parses the line after the object number into Rec.
  bool ParseFields(std::string_view Line, ObjectSaveRecord& Rec);
  void Report(int Code, std::string_view Line);

  TWarstwa& layer_;
  TExchangeOutFile& reportOut_;
  TLayerCode code_;
  int sublayerCount_ = 0;
  TSublayerZ zOf_{};
  std::unique_ptr<TLayerSession> session_;
  TSublayerHashes hashes_;
  // What the line parsed last gave.
  std::int32_t objectNumber_ = 0;
  std::int32_t lineSublayer_ = 0;
};
