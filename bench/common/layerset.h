// A scratch layer set for the exchange benchmarks: one catalogue of layer
// files made in a folder of its own ("baza.ini" with one database "B" and
// its catalogue "kat"), each layer file written from records through the
// layer-file interface inside a bulk-add scope, then the database opened
// in a layer store and, when asked, the view's layer tree built over it.
// Nothing of it is timed; the benchmarks time what runs over it.
//
// Benchmark thread only; the set owns its store and tree and deletes its
// folder when it goes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "exchange/sublayer/exchangetarget.h"
#include "exchange/sublayer/exchangeui.h"
#include "layers/store/bazai.h"
#include "layers/store/dberrors.h"
#include "layers/store/layerapi.h"
#include "layers/store/layerfile.h"
#include "layers/store/layerfiles.h"
#include "layers/tree/layertree.h"
#include "objects/saverecord.h"

namespace benchlayers {

// Nothing shown: the benchmarks have no windows. Errors are kept.
class TQuietUi : public TExchangeUi {
 public:
  void Error(const std::string& Text) override { errors.push_back(Text); }
  void ProgressStart(const std::string&, std::int64_t) override {}
  void ProgressPosition(std::int64_t) override {}
  void ProgressEnd() noexcept override {}
  std::vector<std::string> errors;
};

// The base that stamps the records while the files are made.
class TMakerBase : public ILayerBase {
 public:
  std::uint16_t UserNumber() const override { return 1; }
  bool IsReadOnly() const override { return false; }
  bool CanExport() const override { return true; }
};

// One layer file to make: its number and name in the catalogue, line or
// text, and the colours of its sublayers (one header each).
struct TLayerSpec {
  int Number = 1;
  std::string Name;
  bool Linear = true;
  std::vector<std::uint32_t> Colours{0};
};

class TLayerSet {
 public:
  // The folder is emptied and made.
  explicit TLayerSet(const std::filesystem::path& Root) : root_(Root) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "kat");
  }
  ~TLayerSet() {
    tree_.reset();
    if (store_ && baza_) DBInt::CloseBase(*store_, baza_);
    store_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TLayerSet(const TLayerSet&) = delete;
  TLayerSet& operator=(const TLayerSet&) = delete;

  // Makes the layer file of Spec, empty; before Open.
  void Make(const TLayerSpec& Spec) {
    const std::string dir = Catalogue();
    const std::string file = FileName(Spec);
    TMainWarstwaHeader h;
    h.Kind = Spec.Linear ? 1 : 0;
    h.Slots = 10;
    std::unique_ptr<TNewTextLinWarstwaFile> f;
    if (Spec.Linear)
      f = TNewLinWarstwaFile::CreateNew(&maker_, dir, h, file);
    else
      f = TNewTextWarstwaFile::CreateNew(&maker_, dir, h, file);
    std::uint8_t mode = kOpenWrite;
    if (f->Open(mode) != 0) throw std::runtime_error("cannot open " + file);
    for (std::size_t i = 0; i < Spec.Colours.size(); ++i) {
      TWarstwaHeader s;
      s.Colour = Spec.Colours[i];
      f->WritePodwarstwaHeader(s, static_cast<int>(i));
    }
    if (f->Close() != 0) throw std::runtime_error("cannot close " + file);
    cnf_ += std::to_string(Spec.Number) + (Spec.Linear ? " L " : " T ") + Spec.Name + "\n";
  }

  // Opens the database of the layers made (and builds the tree when
  // Tree is set).
  void Open(bool Tree) {
    std::ofstream(Catalogue() + "baza.cnf") << cnf_;
    std::ofstream((root_ / "baza.ini").string()) << "[baza]\nB=B\n[B]\nKat1=" << Catalogue() << "\n";
    store_ = std::make_unique<TLayerStore>((root_ / "baza.ini").string());
    baza_ = DBInt::OpenBase(*store_, 1, "B");
    if (baza_ == nullptr) throw std::runtime_error("the scratch database does not open");
    if (Tree) tree_ = BuildLayerTree(*store_, baza_, "Baza", nullptr);
  }

  // The open layer file of a layer by its name.
  TWarstwaFile* File(const std::string& Name) {
    TAllWarstwaHeader e;
    for (int r = DBInt::GetWarstwyList(*store_, e, baza_); r == kDBOk; r = DBInt::GetWzorceList(*store_, e, baza_))
      if (e.Name == Name) return e.File;
    throw std::runtime_error("no layer " + Name);
  }
  // The tree's layer of that name (after Open(true)).
  TWarstwa& Layer(const std::string& Name) {
    for (int i = 0; i < tree_->GetCount(); ++i)
      if (auto* c = dynamic_cast<TKatalogWarstw*>(tree_->GetItem(i)))
        for (int j = 0; j < c->GetCount(); ++j)
          if (c->GetItem(j)->Name == Name) return dynamic_cast<TWarstwa&>(*c->GetItem(j));
    throw std::runtime_error("no layer " + Name);
  }

  // Appends Records to the layer's file inside one bulk-add scope.
  template <class Generator>
  void Fill(const std::string& Name, std::int64_t Count, Generator Make) {
    TWarstwaFile* f = File(Name);
    if (DBInt::OpenWarstwa(*store_, f, false) != kDBOk) throw std::runtime_error("cannot open " + Name);
    {
      TBulkAddScope bulk(*store_, f);
      for (std::int64_t i = 0; i < Count; ++i) store_->AddRecord(f, Make(i));
      bulk.End();
    }
    DBInt::CloseWarstwa(*store_, f);
  }

  // The target of sublayer Number of a layer (no area is used with it:
  // the type mask takes every kind).
  TExchangeTarget Target(const std::string& Name, bool Linear, int Number = 0) {
    TExchangeTarget t;
    t.Store = store_.get();
    t.Layer = File(Name);
    t.Number = Number;
    t.Linear = Linear;
    t.TypeMask = Linear ? 0xF : 0xFF;
    return t;
  }

  TLayerStore& Store() { return *store_; }
  std::string Catalogue() const { return (root_ / "kat").string() + "/"; }
  const std::filesystem::path& Root() const { return root_; }

 private:
  static std::string FileName(const TLayerSpec& Spec) {
    std::string n = Spec.Name;
    while (n.size() < 8) n += '-';
    return n + (Spec.Linear ? ".--l" : ".--t");
  }

  std::filesystem::path root_;
  std::string cnf_;
  TMakerBase maker_;
  std::unique_ptr<TLayerStore> store_;
  TBaza* baza_ = nullptr;
  std::unique_ptr<TBazaWarstw> tree_;
};

}  // namespace benchlayers
