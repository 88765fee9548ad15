// The program's main form (offscreen) with the example set, whose sets open
// in document windows of the cadastral view: the fixtures of the tests that
// need the real view, its number text layer "Ewidencja\NUMERY" and its
// markers.
//
// Test thread only (the GUI thread of the tests).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cadastre/view/ntvview.h"
#include "common/env_value.h"
#include "common/example_set_folder.h"
#include "common/scratch_folder.h"
#include "foundation/settings/settings.h"
#include "objects/libraries/linestylelib.h"
#include "objects/libraries/symbollib.h"
#include "platform/files/inifile.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/messages.h"
#include "shell/config/configwnd.h"
#include "shell/document/nmdichild.h"
#include "shell/frame/mainform.h"

// The main form and the example set in a scratch folder. SetUpFrame makes
// them (with the frame's own part of the creation when FrameCreate: the view
// services and the point markers every view gets, without the program's
// profile and users); TearDownFrame frees everything in reverse order, and
// runs FrameGone once the frame and its posted messages are gone.
class TExampleFrame : public ::testing::Test {
 public:
  // Keys and values of a set's section.
  using TEntries = std::vector<std::pair<std::string, std::string>>;

 protected:
  void SetUpFrame(bool FrameCreate) {
    // Every view saves its layer order into the user's registry.
    config_.emplace("XDG_CONFIG_HOME", scratch_ / "config");
    exampleSet_.emplace(scratch_ / "set");
    {
      platform::TIniFile settings("tolvika.ini");
      settings.WriteInteger("Okno", "RozmiarX", 300);
      settings.WriteInteger("Okno", "RozmiarY", 200);
      settings.UpdateFile();
    }
    SetGlobalnaKonfiguracja(std::make_unique<TGlobalnaKonfiguracja>("tolvika.ini"));
    savedServices_ = ConfigFileServices();
    InstallCadastralView();
    frame = platform::MakeForm<TMainForm>();
    if (FrameCreate) frame->TMainFormImp::FormCreate();
    frame->BazaFile = "baza.ini";
    frame->ProfileIni = "tolvika.ini";
    platform::Application().SetMainForm(frame.get());
    frame->Show();
    platform::Application().ProcessMessages();
  }
  void TearDownFrame() {
    platform::Application().SetMainForm(nullptr);
    frame.reset();
    platform::PumpPostedMessages();
    FrameGone();
    SetViewFactory({});
    ViewPartFactories() = {};
    SetConfigFileServices(savedServices_);
    ReleaseSymbolManager();
    ReleaseLineManager();
    FreeGlobalnaKonfiguracja();
    exampleSet_.reset();
    config_.reset();
  }
  virtual void FrameGone() {}

  // A base folder of the scratch folder (not made).
  std::string Dir(const std::string& Name) const { return scratch_ / ("bazy/" + Name); }

  // Set Name in "baza.ini" (written anew): the example set's layer
  // catalogues, then Entries in their order.
  static void WriteSet(const std::string& Name, const TEntries& Entries) {
    platform::TIniFile ini("baza.ini");
    ini.EraseSection(Name);
    ini.WriteString("baza", Name, "Zestaw " + Name);
    for (const std::string& key : ini.ReadSection("Przyklad"))
      if (key.starts_with("Kat")) ini.WriteString(Name, key, ini.ReadString("Przyklad", key, ""));
    for (const auto& [key, value] : Entries) ini.WriteString(Name, key, value);
    ini.UpdateFile();
  }

  // Set Name opened in a new document window (or in Into).
  TNMDIChild* Open(const std::string& Name, TNMDIChild* Into = nullptr) {
    EXPECT_TRUE(frame->OpenDatabaseSet(Name, Into)) << Name;
    platform::Application().ProcessMessages();
    return Into != nullptr ? Into : ActiveNMDIChild();
  }
  // The example set in a new document window (null: it did not open).
  TNMDIChild* OpenExample() {
    EXPECT_TRUE(frame->OpenDatabaseSet("Przyklad", nullptr));
    platform::Application().ProcessMessages();
    platform::PumpPostedMessages();
    return ActiveNMDIChild();
  }

  static TNTvView& ViewOf(TNMDIChild& Window) { return dynamic_cast<TNTvView&>(Window.View()); }

  static void Close(TNMDIChild* Window) {
    Window->Close();
    platform::Application().ProcessMessages();
    platform::PumpPostedMessages();
  }

  ScratchFolder scratch_;
  std::optional<EnvValue> config_;
  std::optional<ExampleSetFolder> exampleSet_;
  TConfigFileServices savedServices_;
  std::unique_ptr<TMainForm> frame;
};

// The example frame with the frame's own part of the creation.
class ExampleWindowTest : public TExampleFrame {
 protected:
  void SetUp() override { SetUpFrame(true); }
  void TearDown() override { TearDownFrame(); }
};
