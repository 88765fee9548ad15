// Multi-layer files (exchange/multilayer/multiimporter.h) against a small
// scratch database made anew for every input: one catalogue with the line
// layer DROGI (sublayers 0 and 1 flat, 2 demanding Z, one element each) and
// the text layer OPISY (two sublayers, one text). The input's
// layers-description lines are made into descriptors (eidescr.h); the
// input's multi-layer file (header, layer blocks, element lines) is
// imported with the import type and options the choice byte gives. Every
// step must end normally or with an error of the program; and
// - the layer database stamps with its own user again after the import,
//   whatever ended it (an import "do modyfikacji" stamps with 65534 while
//   it runs);
// - an import that counted errors left every layer as it was (the same
//   live records), and a finished one changed the live records by the
//   elements it added less those it archived;
// - every layer file opens again, and an export of the described layers
//   (basic, or modifying with bit 7) ends normally, each of its element
//   lines parsing without an error under its block's layer code.
//
// Input: a choice byte (bits 0-1 the import type, 3 as 0; bit 2 skip
// existing; bit 3 update existing; bit 4 review of modifications; bit 5
// document references taken; bit 6 the answer yes to every question; bit 7
// the export after the import modifying), then the description lines as a
// part (u16 length and bytes, one description a line), then the file.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/multilayer/eidescr.h"
#include "exchange/multilayer/multiexporter.h"
#include "exchange/multilayer/multiimporter.h"
#include "exchange/sublayer/exchangeui.h"
#include "exchange/text/elemhash.h"
#include "exchange/text/multilayerlines.h"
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
#include "platform/files/codepage.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kUser = 9;

void MakeDatabase() { fuzz::MakeScratchLayerDatabase("multi"); }

std::vector<TWarstwa*> Layers(TBazaWarstw& Root) {
  std::vector<TWarstwa*> layers;
  for (int i = 0; i < Root.GetCount(); ++i)
    if (auto* c = dynamic_cast<TKatalogWarstw*>(Root.GetItem(i)))
      for (int j = 0; j < c->GetCount(); ++j)
        if (auto* l = dynamic_cast<TWarstwa*>(c->GetItem(j))) layers.push_back(l);
  return layers;
}

std::int64_t LiveRecords(TLayerStore& Store, TWarstwa& L) {
  fuzz::Check(DBInt::OpenWarstwa(Store, L.FileHandle, true) == kDBOk, "a layer file opens after the import");
  ObjectSaveRecord rec;
  std::int64_t n = 0;
  int rc = DBInt::ReadCurrent(Store, L.FileHandle, rec);
  for (; rc == kDBOk; rc = DBInt::ReadRecord(Store, L.FileHandle, rec)) ++n;
  DBInt::CloseWarstwa(Store, L.FileHandle);
  return n;
}

std::int64_t AllLive(TLayerStore& Store, TBazaWarstw& Root) {
  std::int64_t n = 0;
  for (TWarstwa* l : Layers(Root)) n += LiveRecords(Store, *l);
  return n;
}

// Every element line of an exported file parses under its block's code.
void CheckExport(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::string line;
  bool modifying = false, inBlock = false, started = false;
  TLayerCode code;
  TSublayerZ none{};
  while (std::getline(in, line)) {
    fuzz::Check(!line.empty() && line.back() == '\r', "exported lines end with CR LF");
    line.pop_back();
    if (!started) {
      int type = 0;
      if (ReadExportTypeLine(line, type)) modifying = type == kExchangeModifying;
      started = line == kBlocksStart;
      continue;
    }
    if (!inBlock) {
      std::string name;
      std::int32_t c = 0;
      fuzz::Check(ParseLayerLine(line, name, c), "an exported layer line reads back: " + line);
      code = DecodeLayerCode(modifying ? (c & ~kModifyingCodeBit) : c);
      fuzz::Check(code.Valid && code.NewFormat, "an exported layer code is valid: " + line);
      inBlock = true;
      continue;
    }
    if (line == kBlockEnd) {
      inBlock = false;
      continue;
    }
    TExchangeCursor cursor(line);
    bool removed = false;
    if (modifying) fuzz::Check(ReadArchiveMark(cursor, removed), "an exported line has its archive mark");
    ObjectSaveRecord rec;
    std::int32_t sublayer = 0;
    TParseResult result;
    const int rc = ParseElementFields(cursor, code, TParseContext{false, true}, none, 0, rec, sublayer, result);
    fuzz::Check(rc == kParseOk, "an exported element line reads back (" + std::to_string(rc) + "): " + line);
  }
  fuzz::Check(!inBlock, "the export ends its last block");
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
  const std::vector<std::uint8_t> descr = in.Part();
  const std::string file = fuzz::PutFile("multi.txt", in.Rest(), in.RestSize());
  int importType = choice & 3;
  if (importType == 3) importType = kExchangeBasic;

  MakeDatabase();
  TLayerStore store(fuzz::PathOf("multi/baza.ini"));
  TBaza* baza = DBInt::OpenBase(store, kUser, "Gmina");
  std::unique_ptr<TBazaWarstw> root = BuildLayerTree(store, baza, "Gmina", nullptr);
  std::vector<TKatalogWarstw*> catalogues;
  for (int i = 0; i < root->GetCount(); ++i)
    if (auto* c = dynamic_cast<TKatalogWarstw*>(root->GetItem(i))) catalogues.push_back(c);
  const std::vector<TWarstwa*> layers = Layers(*root);
  fuzz::Check(layers.size() == 2, "the scratch database has its two layers");
  ILayerBase* base = store.LayerBase(layers[0]->FileHandle);

  // The description lines, at most eight descriptors.
  std::vector<std::unique_ptr<TEIDescr>> owned;
  std::vector<TEIDescr*> descriptors;
  const std::string text = platform::Cp1250ToUtf8(std::string_view(reinterpret_cast<const char*>(descr.data()), descr.size()));
  std::size_t from = 0;
  while (from <= text.size() && owned.size() < 8) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    int result = -1;
    try {
      auto d = TEIDescr::Create(std::string_view(text).substr(from, end - from), catalogues, result, true);
      fuzz::Check((d != nullptr) == (result == kDescrFound), "a descriptor is made exactly when found");
      fuzz::Check(result >= kDescrFound && result <= kDescrMissingQuiet, "a description result is one of five");
      if (d) {
        fuzz::Check(d->Map.size() == static_cast<std::size_t>(d->SublayerCount), "a map has an entry per sublayer");
        for (std::int32_t n : d->Map) fuzz::Check(n >= -1 && n <= 255, "a sublayer's number in a file is 0 to 255");
        descriptors.push_back(d.get());
        owned.push_back(std::move(d));
      }
    } catch (const Exception&) {
    }
    from = end + 1;
  }

  const std::int64_t before = AllLive(store, *root);
  fuzz::TQuietExchangeUi ui;
  bool finished = false;
  int errors = 0;
  std::int64_t added = 0, archived = 0;
  {
    TMultiLayerImporter importer(descriptors, file, fuzz::PathOf("WarImp"), (choice & 4) != 0, (choice & 8) != 0, 0,
                                 100, importType, (choice & 16) != 0, nullptr, nullptr, (choice & 32) != 0, ui);
    const int answer = (choice & 64) != 0 ? 6 : 7;  // yes or no
    importer.Ask = [answer](const std::string&, const std::string&, unsigned) { return answer; };
    try {
      importer.Import();
      finished = true;
    } catch (const Exception&) {
      // A layer-file failure or a stale header count (EHashTableOverflow).
    }
    errors = importer.ErrorCount();
    added = importer.Added();
    archived = importer.Archived();
  }
  fuzz::Check(base->UserNumber() == kUser, "the database stamps with its own user after the import");
  const std::int64_t after = AllLive(store, *root);
  if (errors > 0) fuzz::Check(after == before, "an import with errors leaves the layers as they were");
  if (finished && errors == 0)
    fuzz::Check(after == before + added - archived, "a finished import changes the layers by what it added and archived");

  if (!descriptors.empty()) {
    const std::string out = fuzz::PathOf("eksport.txt");
    TMultiLayerExporter exporter(descriptors, nullptr, false, out, 2,
                                 (choice & 128) != 0 ? kExchangeModifying : kExchangeBasic, 0, nullptr, ui);
    exporter.Export();
    CheckExport(out);
  }
  root.reset();
  ReleaseLineManager();
  ReleaseSymbolManager();
  return 0;
}
