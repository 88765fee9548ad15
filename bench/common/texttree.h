// A benchmark's tree of text layers: one catalogue in the view's root with
// Layers text layers "OPISY00", "OPISY01", … of PerLayer texts each, every
// text placed at random in the square [0, Extent) of map units, loaded and
// shown (and marked drawn when Drawn says so, as a redraw would leave it).
// Benchmark thread only; the view owns what is built.
#pragma once

#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "layers/store/layerfile.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "objects/libraries/styledcanvas.h"
#include "objects/kinds/texts.h"
#include "view/core/tvview.h"

// Text(layer, index) gives each text before its place is drawn from Rng;
// Added(object, text) hears of every text put in.
template <class MakeText, class Added>
void BuildTextLayers(TTvView& View, const char* CatalogueName, int Layers, int PerLayer, double Extent,
                     bool Drawn, std::mt19937_64& Rng, MakeText Text, Added Add) {
  TDefRealCanvas* canvas = View.GetCanvas();
  auto made = std::make_unique<TKatalogWarstw>(nullptr, CatalogueName, nullptr, "", "", canvas);
  TKatalogWarstw* catalogue = made.get();
  View.Root()->AddChild(std::move(made));
  std::uniform_real_distribution<double> place(0, Extent);
  TMainWarstwaHeader header;
  header.Kind = 0;
  for (int l = 0; l < Layers; ++l) {
    char name[16];
    std::snprintf(name, sizeof name, "OPISY%02d", l);
    auto layerMade = std::make_unique<TWarstwa>(nullptr, nullptr, header, name, canvas);
    TWarstwa* layer = layerMade.get();
    catalogue->AddChild(std::move(layerMade));
    TPodwarstwa* sub = layer->Sublayer(0);
    sub->ReserveObjects(PerLayer);
    for (int i = 0; i < PerLayer; ++i) {
      std::string text = Text(l, i);
      auto* obj = new TNapis(TRealPoint{place(Rng), place(Rng)}, text);
      sub->AddObject(obj);
      Add(static_cast<const TEGraphObj*>(obj), text);
    }
    sub->MarkLoaded();
    layer->SetVisible(true);
    sub->SetVisible(true);
    if (Drawn) sub->SetFlag(kNodeDrawn);
  }
}
