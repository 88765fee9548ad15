// The DXF import (exchange/dxfimport/dxfimporter.h, exchange/dxf/dxfreader.h,
// exchange/dxf/dxfentities.h) against a small scratch database made anew
// for every input: one catalogue with the line layer DROGI (sublayers 0 and
// 1 flat, 2 demanding Z, one element each) and the text layer OPISY (two
// sublayers, one text). The input is a DXF file: first the light scan of
// the import window, then both passes of the import into DROGI (DXF layer
// "DROGI", lines and texts) and OPISY (DXF layer "0", texts). Every step
// must end normally or with an error of the program; and
// - the temporary files of the import are gone afterwards;
// - the scan's counts are positive and its names not empty;
// - every live element of a layer lies in one of the layer's sublayers,
//   and a finished import added no more elements than it read.
//
// Input: a choice byte (bit 0 skip existing; bit 1 update existing; bit 2
// import justification; bit 3 import attributes; bit 4 eliminate symbols;
// bits 5-6 the sublayer of DROGI, 3 one that does not exist), then the file.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "exchange/dxf/dxfreader.h"
#include "exchange/dxfimport/dxfimporter.h"
#include "exchange/dxflayers/dxfeidescr.h"
#include "exchange/sublayer/exchangeui.h"
#include "foundation/containers/sortedlist.h"
#include "foundation/errors.h"
#include "exchange_layers_common.h"
#include "fuzz_common.h"
#include "layer_common.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerapi.h"
#include "layers/store/layerfiles.h"
#include "layers/tree/layertree.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "objects/saverecord.h"
#include "platform/files/paths.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kUser = 9;

void MakeDatabase() { fuzz::MakeScratchLayerDatabase("dxfimp"); }

std::vector<std::string> TempFiles() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(platform::TempFolder(), ec)) {
    const std::string n = e.path().filename().string();
    if (n.starts_with("tv_i") && n.ends_with(".tmp")) names.push_back(n);
  }
  return names;
}

// The live records of a layer, each checked to lie in one of its sublayers.
std::int64_t CheckLive(TLayerStore& Store, TWarstwa& L) {
  fuzz::Check(DBInt::OpenWarstwa(Store, L.FileHandle, true) == kDBOk, "a layer file opens after the import");
  ObjectSaveRecord rec;
  std::int64_t n = 0;
  for (int rc = DBInt::ReadCurrent(Store, L.FileHandle, rec); rc == kDBOk;
       rc = DBInt::ReadRecord(Store, L.FileHandle, rec)) {
    fuzz::Check(rec.GetSublayer() < L.GetCount(), "an element lies in one of its layer's sublayers");
    ++n;
  }
  DBInt::CloseWarstwa(Store, L.FileHandle);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetDefaultLayerLockWait(nullptr);
  SetLibraryErrorBox([](const std::string&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Choices in(data, size);
  const std::uint8_t choice = in.Byte();
  const std::string file = fuzz::PutFile("import.dxf", in.Rest(), in.RestSize());

  const TDxfScanResult scan = ScanDxfFile(file, (choice & 8) != 0);
  fuzz::Check(scan.Ok() == scan.Message.empty(), "a scan fails exactly with a message");
  for (const auto* m : {&scan.LineTypes, &scan.Symbols, &scan.LinearLayers, &scan.TextLayers})
    for (const auto& [name, count] : *m) fuzz::Check(!name.empty() && count > 0, "a scanned name counts");

  MakeDatabase();
  TLayerStore store(fuzz::PathOf("dxfimp/baza.ini"));
  TBaza* baza = DBInt::OpenBase(store, kUser, "Gmina");
  std::unique_ptr<TBazaWarstw> root = BuildLayerTree(store, baza, "Gmina", nullptr);
  TWarstwa* drogi = nullptr;
  TWarstwa* opisy = nullptr;
  for (int i = 0; i < root->GetCount(); ++i)
    if (auto* c = dynamic_cast<TKatalogWarstw*>(root->GetItem(i)))
      for (int j = 0; j < c->GetCount(); ++j)
        if (auto* l = dynamic_cast<TWarstwa*>(c->GetItem(j))) (l->Name == "DROGI" ? drogi : opisy) = l;
  fuzz::Check(drogi != nullptr && opisy != nullptr, "the scratch database has its two layers");

  TDXFEIDescr d1;
  d1.Name = d1.DxfName = "DROGI";
  d1.LineLayer = drogi;
  d1.TextLayer = opisy;
  d1.Sublayer = (choice >> 5) & 3;
  TDXFEIDescr d2;
  d2.Name = "OPISY";
  d2.DxfName = "0";
  d2.TextLayer = opisy;
  d2.Sublayer = -1;

  TDxfImportSettings s;
  s.DxfFile = file;
  s.SymbolTransFile = kDxfTemporarySettings;
  s.LineTransFile = kDxfTemporarySettings;
  s.SkipExisting = (choice & 1) != 0;
  s.UpdateExisting = (choice & 2) != 0;
  s.ImportJustification = (choice & 4) != 0;
  s.ImportAttributes = (choice & 8) != 0;
  s.EliminateSymbols = (choice & 16) != 0;
  TStrSOList symbols(100);
  TStrSOList lineTypes(100);
  symbols.Add(std::make_unique<TSymbolTrans>("BLOK", "KRZ", 1).release());
  lineTypes.Add(std::make_unique<TLineTrans>("KRESKA", "7", 1).release());

  const std::vector<std::string> temps = TempFiles();
  const std::int64_t before = CheckLive(store, *drogi) + CheckLive(store, *opisy);
  fuzz::TQuietExchangeUi ui;
  bool finished = false;
  std::int64_t read = 0;
  {
    TDXFLayerImporter importer({&d1, &d2}, s, symbols, lineTypes, ui);
    try {
      finished = importer.Import();
    } catch (const Exception&) {
      // A layer-file failure or a stale header count (EHashTableOverflow).
    }
    read = importer.Read();
  }
  fuzz::Check(TempFiles() == temps, "the import's temporary files are gone");
  fuzz::Check(read == std::int64_t{d1.LineCount} + d1.TextCount + d2.TextCount, "the counts add up to the records read");
  const std::int64_t after = CheckLive(store, *drogi) + CheckLive(store, *opisy);
  if (finished) fuzz::Check(after - before <= read && after >= before, "the import adds at most what it read");
  root.reset();
  ReleaseLineManager();
  ReleaseSymbolManager();
  return 0;
}
