// Shared by the multi-layer and object-layer exchange tests: a scratch
// database of its own folder with one catalogue "kat" (and, when asked, a
// second "kat2" holding another DROGI), the line layer DROGI (number 12:
// sublayers 0 and 1 flat, sublayer 2 demanding Z) and the text layer OPISY
// (number 4, sublayers 0 and 1), a layer store with the database open for
// a user, and the view's tree over it; small records made in one call and
// the stored records read back. Test thread only; each database owns its
// store and tree.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "layers/store/bazai.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerapi.h"
#include "layers/store/layerfiles.h"
#include "layers/tree/layertree.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "objects/saverecord.h"

namespace multilayer_fixture {

// The layer files are made through a base of their own; the store stamps
// through the database's base afterwards.
class TMakerBase : public ILayerBase {
 public:
  std::uint16_t UserNumber() const override { return 1; }
  bool IsReadOnly() const override { return false; }
  bool CanExport() const override { return true; }
};

inline void WriteFile(const std::string& Path, const std::string& Text) {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  out << Text;
}

inline std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TScratchDatabase {
 public:
  TScratchDatabase(const std::string& Folder, std::uint16_t User, bool SecondCatalogue = false) : folder_(Folder) {
    // The sublayers look their line styles up in the program's library,
    // which the scratch folder does not have.
    SetLibraryErrorBox([this](const std::string& Text) { LibraryErrors.push_back(Text); });
    MakeCatalogue("kat", true);
    std::string ini = "[baza]\nGmina=Gmina\n[Gmina]\nKat1=" + folder_ + "/kat/\n";
    if (SecondCatalogue) {
      MakeCatalogue("kat2", false);
      ini += "Kat2=" + folder_ + "/kat2/\n";
    }
    WriteFile(folder_ + "/baza.ini", ini);
    store_ = std::make_unique<TLayerStore>(folder_ + "/baza.ini");
    baza_ = DBInt::OpenBase(*store_, User, "Gmina");
    root_ = BuildLayerTree(*store_, baza_, "Baza", nullptr);
  }
  ~TScratchDatabase() {
    root_.reset();
    store_.reset();
    ReleaseLineManager();
    ReleaseSymbolManager();
    SetLibraryErrorBox(nullptr);
  }

  std::vector<std::string> LibraryErrors;

  TLayerStore& Store() { return *store_; }
  TBazaWarstw& Root() { return *root_; }
  std::vector<TKatalogWarstw*> Catalogues() const {
    std::vector<TKatalogWarstw*> list;
    for (int i = 0; i < root_->GetCount(); ++i)
      if (auto* c = dynamic_cast<TKatalogWarstw*>(root_->GetItem(i))) list.push_back(c);
    return list;
  }
  TWarstwa& Layer(const std::string& Name, int Catalogue = 0) const {
    TKatalogWarstw* c = Catalogues().at(static_cast<std::size_t>(Catalogue));
    for (int j = 0; j < c->GetCount(); ++j)
      if (c->GetItem(j)->Name == Name) return dynamic_cast<TWarstwa&>(*c->GetItem(j));
    throw std::runtime_error("no layer " + Name);
  }
  TWarstwa& Drogi() const { return Layer("DROGI"); }
  TWarstwa& Opisy() const { return Layer("OPISY"); }
  // The base that stamps the records of the database's layer files.
  ILayerBase& Base() const { return *store_->LayerBase(Drogi().FileHandle); }

  // Appends Rec to the layer's file (stamped with the base's user); its index.
  std::int64_t Add(TWarstwa& L, const ObjectSaveRecord& Rec) {
    EXPECT_EQ(DBInt::OpenWarstwa(*store_, L.FileHandle, false), kDBOk);
    const std::int64_t n = store_->AddRecord(L.FileHandle, Rec);
    DBInt::CloseWarstwa(*store_, L.FileHandle);
    return n;
  }
  void Rewrite(TWarstwa& L, std::int64_t N, const ObjectSaveRecord& Rec) {
    EXPECT_EQ(DBInt::OpenWarstwa(*store_, L.FileHandle, false), kDBOk);
    store_->WriteRecord(L.FileHandle, N, Rec);
    DBInt::CloseWarstwa(*store_, L.FileHandle);
  }
  void Archive(TWarstwa& L, std::int64_t N) {
    EXPECT_EQ(DBInt::OpenWarstwa(*store_, L.FileHandle, false), kDBOk);
    store_->MoveToArch(L.FileHandle, N, 0);
    DBInt::CloseWarstwa(*store_, L.FileHandle);
  }
  // The live records of the layer's file in file order.
  std::vector<ObjectSaveRecord> Live(TWarstwa& L) {
    std::vector<ObjectSaveRecord> list;
    EXPECT_EQ(DBInt::OpenWarstwa(*store_, L.FileHandle, true), kDBOk);
    ObjectSaveRecord rec;
    for (int r = DBInt::ReadCurrent(*store_, L.FileHandle, rec); r == kDBOk;
         r = DBInt::ReadRecord(*store_, L.FileHandle, rec))
      list.push_back(rec);
    DBInt::CloseWarstwa(*store_, L.FileHandle);
    return list;
  }
  TUserIDs UsersOf(TWarstwa& L, std::int64_t N) {
    TUserIDs ids;
    EXPECT_EQ(DBInt::OpenWarstwa(*store_, L.FileHandle, true), kDBOk);
    store_->GetUserIDs(L.FileHandle, N, ids);
    DBInt::CloseWarstwa(*store_, L.FileHandle);
    return ids;
  }
  TWarstwaHeader Header(TWarstwa& L, int Sublayer) {
    TWarstwaHeader h;
    EXPECT_EQ(DBInt::OpenWarstwa(*store_, L.FileHandle, true), kDBOk);
    store_->ReadPodwarstwaHeader(L.FileHandle, Sublayer, h);
    DBInt::CloseWarstwa(*store_, L.FileHandle);
    return h;
  }

 private:
  void MakeCatalogue(const std::string& Name, bool WithTexts) {
    const std::string dir = folder_ + "/" + Name + "/";
    std::filesystem::create_directories(dir);
    std::vector<TWarstwaHeader> lines(3);
    lines[2].Type = 4 | (1u << 16);  // sublayer 2 demands Z
    MakeFile(dir, 1, "DROGI---.--l", lines);
    std::string cnf = "12 L DROGI\n";
    if (WithTexts) {
      MakeFile(dir, 0, "OPISY---.--t", std::vector<TWarstwaHeader>(2));
      cnf += "4 T OPISY\n";
    }
    WriteFile(dir + "baza.cnf", cnf);
  }
  void MakeFile(const std::string& Dir, int Kind, const std::string& Name, const std::vector<TWarstwaHeader>& Headers) {
    TMainWarstwaHeader h;
    h.Kind = static_cast<std::uint32_t>(Kind);
    h.Slots = 10;
    std::unique_ptr<TNewTextLinWarstwaFile> f;
    if (Kind == 1)
      f = TNewLinWarstwaFile::CreateNew(&maker_, Dir, h, Name);
    else
      f = TNewTextWarstwaFile::CreateNew(&maker_, Dir, h, Name);
    std::uint8_t mode = kOpenWrite;
    ASSERT_EQ(f->Open(mode), 0);
    for (std::size_t i = 0; i < Headers.size(); ++i) f->WritePodwarstwaHeader(Headers[i], static_cast<int>(i));
    ASSERT_EQ(f->Close(), 0);
  }

  std::string folder_;
  TMakerBase maker_;
  std::unique_ptr<TLayerStore> store_;
  TBaza* baza_ = nullptr;
  std::unique_ptr<TBazaWarstw> root_;
};

// A line (kind 0), arc (1) or circle (2) of Sublayer.
inline ObjectSaveRecord Linear(std::uint8_t Kind, double X1, double Y1, double X2, double Y2, double R = 0,
                               std::uint8_t Sublayer = 0) {
  ObjectSaveRecord r;
  r.SetKindByte(Kind);
  r.SetSublayer(Sublayer);
  r.SetDouble(kRecP1X, X1);
  r.SetDouble(kRecP1Y, Y1);
  r.SetDouble(kRecP2X, X2);
  r.SetDouble(kRecP2Y, Y2);
  r.SetDouble(kRecRadius, R);
  return r;
}

inline ObjectSaveRecord Text(double X, double Y, const std::string& Content, std::uint8_t Sublayer = 0,
                             std::uint8_t Flags = 5) {
  ObjectSaveRecord r;
  r.SetKindByte(kTextKindText);
  r.SetSublayer(Sublayer);
  r.SetAnchor(TRealPoint{X, Y});
  r.SetText(Content);
  r.SetHeight(2.5f);
  r.SetAngle(0.5f);
  r.SetTextFlags(Flags);
  return r;
}

}  // namespace multilayer_fixture
