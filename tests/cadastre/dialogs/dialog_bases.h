// Three parcels groups for the lists of bases of the cadastral view's
// dialogs: a main base, an extra parcel base "Dodatkowa Wschód" and a
// classification-contour base "Kontury", each over an empty base of its own
// in a scratch folder. AllBases() is the view's list with all three.
//
// The test's thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cadastre/dialogs/baselist.h"
#include "cadastre/group/lots_fixture.h"

struct DialogBases {
  DialogBases() {
    platform::EnsureApplication();
    Main = Make(MainDir, kLotsMain, "Baza główna zestawu");
    Extra = Make(ExtraDir, kLotsExtra, "Dodatkowa Wschód");
    Contours = Make(ContoursDir, kLotsContours, "Kontury");
  }

  std::unique_ptr<TLotsDB> Make(const ScratchFolder& Dir, std::int32_t Kind, const std::string& Name) {
    return std::make_unique<TLotsDB>(MakeSmallBase(Dir.Path(), 7), Kind, "", "ID", View, Config, Name, "");
  }

  TLotsBaseList AllBases() const { return LotsBaseList(Main.get(), {Extra.get()}, {Contours.get()}); }

  ScratchFolder MainDir, ExtraDir, ContoursDir;
  TConfig Config;
  TFakeLotsView View;
  std::unique_ptr<TLotsDB> Main, Extra, Contours;
};
