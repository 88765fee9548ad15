// The creator of a new database set ("Kreator nowej bazy"): the form that
// asks for the set's name and folder and for each of its three optional
// parts (a parcel base, a contour base, a layer catalogue), and the work done
// after it: the parts made on disk and the matching nodes added to the tree
// of the database-configuration window.
//
// GUI thread only. The form is owned by whoever makes it; RunCreator makes
// and frees its own. The services are the caller's.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cadbase/files/basefiles.h"
#include "cadbase/files/numbers.h"
#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
class TCheckBox;
class TComponent;
class TEdit;
class TGroupBox;
class TLabel;
class TOpenDialog;
class TTreeNode;
class TTreeView;
}  // namespace platform
class TIntegerEdit;
class TOpenEditButton;

// Makes empty cadastral base files (parcels, points, their indexes and
// links) in a folder, the cadastral database's creation. Without one the
// creator's two base groups start unticked and disabled.
class TLotsBaseFactory {
 public:
  virtual ~TLotsBaseFactory() = default;
  // Creates the files in Dir (which exists) with the two formats; false
  // and the reason in Error on failure.
  virtual bool Create(const std::string& Dir, bool Contours, const TNumberFormat& LotFormat,
                      const TNumberFormat& PointFormat, std::string& Error) = 0;
};

// What the creator needs of the program.
struct TCreatorServices {
  TLotsBaseFactory* Bases = nullptr;  // none: the base groups are disabled
  std::string ProgramFolder;          // where "kody_u.wzr", "cechy.wzr" and "Warstwy" lie
  std::string TemplateLayerFolder;    // the setting; empty: "Warstwy" of ProgramFolder
};

// Shows the creator over Owner; when it closes with "OK" and a part is
// ticked, adds the new set(s) under Root of Tree (selecting the first), makes
// the parts on disk and returns true (the configuration changed). False,
// with nothing changed, otherwise.
bool RunCreator(platform::TComponent* Owner, platform::TTreeView& Tree, platform::TTreeNode* Root,
                const TCreatorServices& Services);

// The base factory of the program: a new parcel base made in shared mode by
// user 0, without a lock manager or reservation service, and closed again
// at once. Its Error names the base's error code.
TLotsBaseFactory& ProgramBaseFactory();

// The services of the running program: its folder, the template-layer
// folder of the main settings, and the program's base factory.
TCreatorServices CreatorServicesOfProgram();

// The creator form "Kreator nowej bazy": the set's name and data folder,
// and for each of the three parts whether to make it, its name and folder,
// and for the two bases the widths of the parcel and point numbers.
//
// The names of the parts follow the set's name, and their folders the data
// folder, until the user types into them (or picks a folder for them).
// Changing one width of a format makes the others add up to the format's
// sum again (BalanceFormat). "OK" closes the form only when every ticked
// part has a folder and a usable name and the set has a name.
class TCreatorWnd : public platform::TForm {
 public:
  static constexpr int kLotSum = 22;    // sum of the parcel-number widths
  static constexpr int kPointSum = 16;  // sum of the point-number widths
  // The limits of one width: those a base accepts when it opens.
  static constexpr int kLotMax = static_cast<int>(MaxLotFormatWidth);
  static constexpr int kPointMax = static_cast<int>(MaxPointFormatWidth);

  // Without BasesAvailable the groups "Działki" and "Kontury
  // klasyfikacyjne" start unticked and cannot be ticked.
  explicit TCreatorWnd(bool BasesAvailable);
  // Stores the dialog's folder as the one the next creator starts in.
  ~TCreatorWnd() override;

  // The formats as chosen: the default while the default box is ticked,
  // else the four widths.
  TNumberFormat LotsLotFormat() const;
  TNumberFormat LotsPointFormat() const;
  TNumberFormat LandLotFormat() const;
  TNumberFormat LandPointFormat() const;

  // The handlers (public, as the tests press them).
  void LotsCreateClick();
  void LandCreateClick();
  void LayerCreateClick();
  void UpdateFormatEdits();
  void DefFormatClick(platform::TCheckBox& Box);
  void BaseNameChange();
  void DirChange();
  // Changed's group of four widths made to add up to Sum again: the other
  // three, the last first, take the difference while it fits their range,
  // else drop to their minimum.
  void BalanceFormat(const std::array<TIntegerEdit*, 4>& Edits, TIntegerEdit* Changed, int Sum);

  // The folder the next creator's dialog starts in (one run).
  static const std::string& RememberedFolder();
  static void SetRememberedFolder(std::string Folder);

  platform::TLabel* BaseNameLabel = nullptr;
  platform::TEdit* BaseName = nullptr;
  platform::TLabel* DirLabel = nullptr;
  platform::TEdit* Dir = nullptr;
  TOpenEditButton* BaseOE = nullptr;

  platform::TGroupBox* LotsBox = nullptr;
  platform::TCheckBox* LotsCreate = nullptr;
  platform::TEdit* LotsBaseName = nullptr;
  platform::TEdit* LotsDir = nullptr;
  TOpenEditButton* LotsOE = nullptr;
  platform::TCheckBox* DefLFormat = nullptr;
  TIntegerEdit *F11 = nullptr, *F12 = nullptr, *F13 = nullptr, *F14 = nullptr;
  platform::TCheckBox* DefPFormat = nullptr;
  TIntegerEdit *F21 = nullptr, *F22 = nullptr, *F23 = nullptr, *F24 = nullptr;

  platform::TGroupBox* LandBox = nullptr;
  platform::TCheckBox* LandCreate = nullptr;
  platform::TEdit* LandBaseName = nullptr;
  platform::TEdit* LandDir = nullptr;
  TOpenEditButton* LandOE = nullptr;
  platform::TCheckBox* DefLLFormat = nullptr;
  TIntegerEdit *F31 = nullptr, *F32 = nullptr, *F33 = nullptr, *F34 = nullptr;
  platform::TCheckBox* DefLPFormat = nullptr;
  TIntegerEdit *F41 = nullptr, *F42 = nullptr, *F43 = nullptr, *F44 = nullptr;

  platform::TGroupBox* LayerBox = nullptr;
  platform::TCheckBox* LayerCreate = nullptr;
  platform::TCheckBox* LayerCopy = nullptr;
  platform::TEdit* LayerBaseName = nullptr;
  platform::TEdit* LayerDir = nullptr;
  TOpenEditButton* LayerOE = nullptr;

  platform::TBitBtn* BitBtn1 = nullptr;
  platform::TBitBtn* BitBtn2 = nullptr;
  platform::TOpenDialog* OpenDialog = nullptr;

 private:
  // A name or folder edit that follows the set's name or data folder until
  // the user changes it.
  struct TFollower {
    platform::TEdit* Edit = nullptr;
    bool Typed = false;
  };
  struct TFormatRow {
    platform::TCheckBox* Default = nullptr;
    platform::TCheckBox* Create = nullptr;
    std::array<TIntegerEdit*, 4> Edits{};
    TNumberFormat Defaults{};
    int Sum = 0;
  };

  // A part's "Tworzyć bazę" box (returned), name, folder and picker.
  platform::TCheckBox* BuildGroup(platform::TGroupBox& Box, const std::string& Prefix, int Top, TFollower& Name,
                                  TFollower& Folder, TOpenEditButton*& Picker);
  platform::TCheckBox* BuildFormatRow(platform::TGroupBox& Box, const std::string& Name,
                                      const std::string& Text, int Top, int FirstEdit, int Max,
                                      const TNumberFormat& Defaults, std::array<TIntegerEdit*, 4>& Edits);
  void Follow(TFollower& Target, const std::string& Text);
  TNumberFormat FormatOf(const TFormatRow& Row) const;
  // The form's answer to "OK": false (the form stays, with a message and
  // the focus on the edit concerned) when something is missing.
  bool CheckBeforeClose();

  TFollower lotsName_, landName_, layerName_;
  TFollower lotsDir_, landDir_, layerDir_;
  std::array<TFormatRow, 4> rows_{};
  bool basesAvailable_ = true;
  bool FBalancing = false;
  bool following_ = false;
};
