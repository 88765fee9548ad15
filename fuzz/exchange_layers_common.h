// What the layer exchange harnesses share: an exchange user interface that
// shows nothing, and a small layer database made anew in a folder of the
// harness's own (a line layer DROGI of three sublayers, one of them a
// special-line sublayer, and a text layer OPISY of two, in one catalogue
// that "baza.ini" names). One thread, as every harness.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "exchange/sublayer/exchangeui.h"
#include "fuzz_common.h"
#include "layer_common.h"
#include "layers/store/layerapi.h"
#include "layers/store/layerfiles.h"
#include "objects/saverecord.h"

namespace fuzz {

class TQuietExchangeUi final : public TExchangeUi {
 public:
  void Error(const std::string&) override {}
  void ProgressStart(const std::string&, std::int64_t) override {}
  void ProgressPosition(std::int64_t) override {}
  void ProgressEnd() noexcept override {}
};

// A layer file Name of Kind (1 lines, 0 texts) in Dir with Sublayers
// sublayers (the third of a line layer a special-line one) and Records.
inline void MakeScratchLayerFile(const std::string& Dir, int Kind, const std::string& Name, int Sublayers,
                                 const std::vector<ObjectSaveRecord>& Records) {
  FuzzBase base;
  TMainWarstwaHeader h;
  h.Kind = static_cast<std::uint32_t>(Kind);
  h.Slots = 4;
  std::unique_ptr<TNewTextLinWarstwaFile> f;
  if (Kind == 1)
    f = TNewLinWarstwaFile::CreateNew(&base, Dir, h, Name);
  else
    f = TNewTextWarstwaFile::CreateNew(&base, Dir, h, Name);
  std::uint8_t mode = kOpenWrite;
  Check(f->Open(mode) == 0, "the scratch layer file opens");
  for (int i = 0; i < Sublayers; ++i) {
    TWarstwaHeader sh;
    if (Kind == 1 && i == 2) sh.Type = 4 | (1u << 16);
    f->WritePodwarstwaHeader(sh, i);
  }
  for (const ObjectSaveRecord& r : Records) f->AddRecord(r);
  Check(f->Close() == 0, "the scratch layer file closes");
}

inline ObjectSaveRecord ScratchLine(double X1, double Y1, double X2, double Y2, std::uint8_t Sublayer) {
  ObjectSaveRecord r;
  r.SetSublayer(Sublayer);
  r.SetPoint1(TPointRec{X1, Y1, 1.5});
  r.SetPoint2(TPointRec{X2, Y2, 2.5});
  return r;
}

// The database made anew in the harness folder Folder: its catalogue in
// Folder "/kat", "baza.ini" in Folder.
inline void MakeScratchLayerDatabase(const std::string& Folder) {
  namespace fs = std::filesystem;
  const std::string dir = PathOf(Folder + "/kat") + "/";
  std::error_code ec;
  fs::remove_all(PathOf(Folder), ec);
  fs::create_directories(dir);
  MakeScratchLayerFile(dir, 1, "DROGI---.--l", 3,
                       {ScratchLine(1, 2, 3, 4, 0), ScratchLine(10, 20, 30, 40, 1), ScratchLine(5, 5, 6, 6, 2)});
  ObjectSaveRecord text;
  text.SetKindByte(kTextKindText);
  text.SetAnchor(TRealPoint{100, 200});
  text.SetText("Ala");
  text.SetHeight(2.5f);
  text.SetTextFlags(5);
  MakeScratchLayerFile(dir, 0, "OPISY---.--t", 2, {text});
  std::ofstream(dir + "baza.cnf", std::ios::binary) << "12 L DROGI\n4 T OPISY\n";
  std::ofstream(PathOf(Folder + "/baza.ini"), std::ios::binary)
      << "[baza]\nGmina=Gmina\n[Gmina]\nKat1=" << dir << "\n";
}

}  // namespace fuzz
