// Shared by the sublayer exchange tests: a scratch database set "Gmina"
// with one catalogue holding a line layer (DROGI, sublayers 0 to 2) and a
// text layer (OPISY, sublayers 0 and 1) opened through the layer-file
// interface, a window interface that records its calls, a survey-document
// service that answers references by a table, and records and files made
// by hand. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/file_bytes.h"
#include "common/scratch_folder.h"
#include "exchange/sublayer/exchangetarget.h"
#include "exchange/sublayer/exchangeui.h"
#include "exchange/text/sublayertext.h"
#include "foundation/users/users.h"
#include "layers/store/bazai.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerapi.h"
#include "layers/store/layerfiles.h"
#include "layers/store/layerformat.h"
#include "shell/document/cadastral.h"

// The open flag is cleared by ProgressEnd alone, so a progress left running after an error stays
// visible to a test. Caption and maximum are those of the latest start, while errors and positions
// pile up until the recorder is replaced.
class RecordingUi : public TExchangeUi {
 public:
  void Error(const std::string& Text) override { errors.push_back(Text); }
  void ProgressStart(const std::string& Caption, std::int64_t Maximum) override {
    open = true;
    ++starts;
    caption = Caption;
    maximum = Maximum;
  }
  void ProgressPosition(std::int64_t Position) override { positions.push_back(Position); }
  void ProgressEnd() noexcept override { open = false; }

  std::vector<std::string> errors;
  bool open = false;
  int starts = 0;
  std::string caption;
  std::int64_t maximum = -1;
  std::vector<std::int64_t> positions;
};

// Documents by number: 0 is "_", others "<kind>#<designation>".
class TableOperats : public TOperatServiceI {
 public:
  void ChooseOperat() override {}
  void RefreshActiveCaption() override {}
  int GetActiveOperat() override { return 0; }
  // An unknown number reads the same as number 0, "_", so a wrong document number in a record
  // shows up in an exported file as no document.
  std::string OperatRefText(int Number) override {
    auto it = refs.find(Number);
    return it == refs.end() ? "_" : it->second;
  }
  // Looks a reference up before adding it, so the same text keeps getting the same number. New
  // ones are numbered from 100, clear of the preset 5.
  int FindOrAddOperatByRef(const std::string& Ref) override {
    if (Ref == "_") return 0;
    for (const auto& [n, r] : refs) {
      if (r == Ref) return n;
    }
    const int n = next++;
    refs[n] = Ref;
    return n;
  }
  std::map<int, std::string> refs{{5, "2#P_10"}};
  int next = 100;
};

// Builds the files on disk first, then opens the database through its ini file and picks up the
// two layers by name. The layer pointers come from the open database and are not owned here. Each
// helper opens a layer and closes it again, so none may be called while a test holds that layer
// open.
class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefaultLayerLockWait(nullptr);
    std::filesystem::create_directories(scratch_ / "kat");
    cat_ = (scratch_ / "kat") + "/";
    TUserLayerBase base(7);
    TMainWarstwaHeader h;
    h.Kind = 1;
    h.Slots = 10;
    TNewLinWarstwaFile::CreateNew(&base, cat_, h, "DROGI---.--l");
    h.Kind = 0;
    TNewTextWarstwaFile::CreateNew(&base, cat_, h, "OPISY---.--t");
    // The names in this list must match those looked for in the loop below, and the ini file must
    // lead to the folder holding it.
    Write(cat_ + "baza.cnf", "12 L DROGI\n4 T OPISY\n");
    Write(scratch_ / "baza.ini", "[baza]\nGmina=Gmina\n[Gmina]\nKat1=" + cat_ + "\n");
    store_ = std::make_unique<TLayerStore>(scratch_ / "baza.ini");
    base_ = DBInt::OpenBase(*store_, 7, "Gmina");
    TAllWarstwaHeader e;
    // The first call starts the listing and the step call continues it, until a result other than
    // kDBOk ends the loop.
    for (int r = DBInt::GetWarstwyList(*store_, e, base_); r == kDBOk; r = DBInt::GetWzorceList(*store_, e, base_)) {
      if (e.Name == "DROGI") lines_ = e.File;
      if (e.Name == "OPISY") texts_ = e.File;
    }
    // A fatal failure here keeps the test body from running with a null layer; TearDown still
    // runs.
    ASSERT_NE(lines_, nullptr);
    ASSERT_NE(texts_, nullptr);
    AddSublayers(lines_, 3);
    AddSublayers(texts_, 2);
  }
  // SetUp can stop before the store or the database exists, hence the checks. The database is
  // closed first because closing it needs the store.
  void TearDown() override {
    if (store_ && base_) DBInt::CloseBase(*store_, base_);
    store_.reset();
  }

  // Binary mode keeps "\r\n" and code page bytes exactly as the test wrote them.
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string PathOf(const std::string& name) const { return scratch_ / name; }

  // Sublayers 1 to Count - 1 after sublayer 0.
  void AddSublayers(TWarstwaFile* layer, int count) {
    DBInt::OpenWarstwa(*store_, layer, false);
    for (int i = 1; i < count; ++i) {
      TWarstwaHeader s;
      store_->WritePodwarstwaHeader(layer, i, s);
    }
    DBInt::CloseWarstwa(*store_, layer);
  }
  // Dimension field of a sublayer header (0 flat, 1 Z required, 2 Z kept).
  void SetDimension(TWarstwaFile* layer, int sublayer, int dimension) {
    DBInt::OpenWarstwa(*store_, layer, false);
    TWarstwaHeader s;
    store_->ReadPodwarstwaHeader(layer, sublayer, s);
    // The dimension occupies bits 16 and 17, so 2 becomes 0x20000. The header is read first so
    // that the other bits and fields are kept; a value above 3 would spill into the next bits.
    s.Type = (s.Type & ~0x30000u) | (static_cast<std::uint32_t>(dimension) << 16);
    store_->WritePodwarstwaHeader(layer, sublayer, s);
    DBInt::CloseWarstwa(*store_, layer);
  }
  // The element count of a sublayer header as stored, set behind the
  // file's back (a stale header).
  void PatchLiveCount(TWarstwaFile* layer, int sublayer, std::int32_t count) {
    Bytes b = ReadBytes(layer->Path());
    const auto at = static_cast<std::size_t>(layerfmt::SlotOffset(sublayer) + layerfmt::kCountersOffset);
    // The count is stored low byte first: -4 becomes FC FF FF FF. Going through unsigned keeps the
    // shift of a negative count well defined.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(count) >> (8 * i));
    WriteBytes(layer->Path(), b);
  }

  // The sublayer comes from each record itself, so one call can fill several sublayers.
  void Add(TWarstwaFile* layer, const std::vector<ObjectSaveRecord>& records) {
    DBInt::OpenWarstwa(*store_, layer, false);
    for (const auto& r : records) store_->AddRecord(layer, r);
    DBInt::CloseWarstwa(*store_, layer);
  }
  // The live records of a sublayer in file order.
  std::vector<ObjectSaveRecord> Records(TWarstwaFile* layer, int sublayer) {
    std::vector<ObjectSaveRecord> out;
    DBInt::OpenWarstwa(*store_, layer, true);
    ObjectSaveRecord r;
    // The reader fills only the fields of a record's kind: each record is
    // read into a cleared one.
    for (int rc = DBInt::ReadCurrent(*store_, layer, r); rc == kDBOk; rc = DBInt::ReadRecord(*store_, layer, r)) {
      // Reading runs through the whole layer file, so elements of the other sublayers are passed
      // over here.
      if (r.GetSublayer() == sublayer) out.push_back(r);
      r.Clear();
    }
    DBInt::CloseWarstwa(*store_, layer);
    return out;
  }

  // The mask is 0x2 | 0x8 = 10 for the line layer and 0x1 | 0x8 = 9 for the text layer. Save
  // captures the fixture, so a target must not be used after the test object is gone.
  TExchangeTarget Target(TWarstwaFile* layer, int sublayer) {
    TExchangeTarget t;
    t.Store = store_.get();
    t.Layer = layer;
    t.Number = sublayer;
    t.Linear = layer == lines_;
    t.TypeMask = t.Linear ? 0x2 | 0x8 : 0x1 | 0x8;
    t.Save = [this] { ++saves_; };
    return t;
  }

  static ObjectSaveRecord Line(double x1, double y1, double x2, double y2, int sublayer = 0, std::uint8_t kind = 8) {
    ObjectSaveRecord r;
    r.SetKindByte(kind);
    r.SetSublayer(static_cast<std::uint8_t>(sublayer));
    r.SetDouble(kRecP1X, x1);
    r.SetDouble(kRecP1Y, y1);
    r.SetDouble(kRecP2X, x2);
    r.SetDouble(kRecP2Y, y2);
    return r;
  }
  // An arc is a line record of kind 9 with a radius; the sign of the radius is passed on as given.
  static ObjectSaveRecord Arc(double x1, double y1, double x2, double y2, double r, int sublayer = 0) {
    ObjectSaveRecord rec = Line(x1, y1, x2, y2, sublayer, 9);
    rec.SetRadius(r);
    return rec;
  }
  // Height 2 and flags 7 are the same for every text made here, and expected export lines such as
  // "5 5 2 0" rely on that height.
  static ObjectSaveRecord Text(double x, double y, const std::string& text, std::uint8_t kind = kTextKindText,
                               int sublayer = 0, float angle = 0) {
    ObjectSaveRecord r;
    r.SetKindByte(kind);
    r.SetSublayer(static_cast<std::uint8_t>(sublayer));
    r.SetDouble(kRecAnchorX, x);
    r.SetDouble(kRecAnchorY, y);
    SetRecordTextBytes(r, text);
    r.SetHeight(2.0f);
    r.SetAngle(angle);
    r.SetTextFlags(7);
    return r;
  }

  // Declared first and so destroyed last, after the store that works on files inside the folder.
  ScratchFolder scratch_;
  std::string cat_;
  std::unique_ptr<TLayerStore> store_;
  TBaza* base_ = nullptr;
  TWarstwaFile* lines_ = nullptr;
  TWarstwaFile* texts_ = nullptr;
  RecordingUi ui_;
  TableOperats operats_;
  int saves_ = 0;
};
