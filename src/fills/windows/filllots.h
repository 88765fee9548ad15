// The fills of the hatched-areas manager from the view's databases: the
// sources "(Działki)", "(Dodatkowe działki)", "(Kontury klasyfikacyjne)"
// and "(Obiekty)" of its source list, each listed only when the view has
// what it fills, and their dialogs:
//
// - "Szrafura działek" (TFillLots): a fill filter of parcels ("Bez filtru"
//   or a plug-in), the set's title, the colour and the fill style every
//   polygon gets unless the filter gives it others;
// - "Szrafura dodatkowych działek" / "Szrafura konturów klasyfikacyjnych"
//   (TFillExtraLots): the same with "Dotyczy wszystkich baz" or one base of
//   the list.
//
// The colour is remembered from one dialog to the next (shared with
// "Szrafura obiektów", red at start), and so is the filter entry of the
// parcel dialogs, for the program run only (never in the settings); a
// dialog stores both when it goes, confirmed or not. Enter confirms, Escape
// cancels; every control has its Alt letter.
//
// The fills themselves are plain code over the set (fills/sources/); here
// they are given the dialogs' values, under the hourglass cursor, with the
// chosen filter closed on every way out.
//
// GUI thread only. Whoever makes a dialog owns it (MakeForm); it owns its
// controls. The view, its bases and the filter descriptors outlive the
// dialogs and the fills.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/forms/forms.h"

class TFilledArea;
class TFilterDescr;
class TLotsDB;
class TNTvView;
class TStyleView;
struct TExtraLotsDB;
namespace platform {
class TBitBtn;
class TButton;
class TCheckBox;
class TColorDialog;
class TComboBox;
class TEdit;
class TLabel;
class TPanel;
class TStrings;
}  // namespace platform

// The database sources of the manager's list and their values.
inline constexpr char kFillSourceLots[] = "(Działki)";
inline constexpr char kFillSourceExtraLots[] = "(Dodatkowe działki)";
inline constexpr char kFillSourceContours[] = "(Kontury klasyfikacyjne)";
inline constexpr char kFillSourceObjects[] = "(Obiekty)";
inline constexpr std::intptr_t kFillSourceLotsCode = -1;
inline constexpr std::intptr_t kFillSourceExtraLotsCode = -2;
inline constexpr std::intptr_t kFillSourceContoursCode = -3;
inline constexpr std::intptr_t kFillSourceObjectsCode = -4;

// The manager's message when a fill made no polygon.
inline constexpr char kNothingFilledText[] = "Nie zaszrafurowano żadnego obszaru";

inline constexpr char kFillLotsCaption[] = "Szrafura działek";
inline constexpr char kFillExtraLotsCaption[] = "Szrafura dodatkowych działek";
inline constexpr char kFillContoursCaption[] = "Szrafura konturów klasyfikacyjnych";
inline constexpr int kFillLotsHelpContext = 642;

// The values the fill dialogs remember for the run: the colour (shared by
// the three, 0x00BBGGRR), the filter entry of the parcel dialogs and that
// of the objects dialog.
struct TFillDialogMemory {
  std::uint32_t Colour = 0x0000FF;  // red
  int LotsFilter = 0;
  int ObjectsFilter = 0;
};
TFillDialogMemory& FillDialogMemory();

// Adds to Items the database sources View has: "(Działki)" with a main
// parcel base, "(Dodatkowe działki)" with an extra base,
// "(Kontury klasyfikacyjne)" with a contour base, "(Obiekty)" while its
// objects databases are open (nothing without a view).
void AddDatabaseSources(platform::TStrings& Items, TNTvView* View);

// The source of Code (-1 to -4) into Set: its dialog, then the fill. False
// when the dialog was cancelled or the fill failed (a message already
// shown where there is one); the caller drops the set then, and when the
// set has no polygon.
bool FillSetFromDatabase(std::intptr_t Code, TNTvView& View, TFilledArea& Set);

// The shared part of the three fill dialogs: "Filtry:", "Tytuł:", the
// colour panel with "Zmień kolor", the style sample with "Zmień styl", OK,
// "Anuluj" and "Pomoc" (with Buttons), placed from Top down on Form, the
// filter list offering the plug-ins of FilterKind when Allowed and starting
// on RememberedFilter (entry 0 when the list is shorter).
class TFillDialogPart {
 public:
  TFillDialogPart(platform::TForm& Form, int Top, std::uint32_t FilterKind, int RememberedFilter, bool Allowed,
                  bool Buttons = true);

  // The filter of the chosen entry; null for "Bez filtru".
  TFilterDescr* SelectedFilter() const;
  std::uint32_t Colour() const;
  std::int32_t Style() const;
  // The set's title: the typed one, or empty to keep the source text.
  std::string TitleText() const;
  // "Zmień kolor" and "Zmień styl".
  void ChangeColorClick();
  void ChangeStyleClick();

  platform::TLabel* FiltersLabel = nullptr;
  platform::TComboBox* Filters = nullptr;
  platform::TLabel* TitleLabel = nullptr;
  platform::TEdit* Title = nullptr;
  platform::TPanel* ColorPanel = nullptr;
  platform::TButton* ChangeColor = nullptr;
  platform::TPanel* StylePanel = nullptr;
  TStyleView* StyleSample = nullptr;
  platform::TButton* ChangeStyle = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;  // OK (none without Buttons)
  platform::TBitBtn* BitBtn2 = nullptr;  // "Anuluj"
  platform::TBitBtn* BitBtn3 = nullptr;  // "Pomoc"
  platform::TColorDialog* ColorDialog = nullptr;
  // The height the part takes, with and without the buttons.
  static constexpr int kHeight = 160;
  static constexpr int kFieldsHeight = 128;

 private:
  std::vector<TFilterDescr*> listed_;  // entry i + 1
};

class TFillLots : public platform::TForm {
 public:
  // Allowed: the right to use filter plug-ins.
  explicit TFillLots(bool Allowed);
  // Remembers the colour and the filter entry.
  ~TFillLots() override;

  TFillDialogPart Part;

 protected:
  // Room above the shared part (TFillExtraLots' base choice).
  TFillLots(bool Allowed, int Top);
};

class TFillExtraLots : public TFillLots {
 public:
  // Bases: listed in List by name (in order); Contours: the caption of the
  // contour bases.
  TFillExtraLots(bool Allowed, const std::vector<TExtraLotsDB>& Bases, bool Contours);

  // FillAll checked: disabled, nothing chosen in List.
  void FillAllClick();
  // A base chosen: FillAll enabled and unchecked.
  void ListChange();
  // The base chosen in List (null: none).
  TLotsDB* SelectedBase() const;

  platform::TCheckBox* FillAll = nullptr;  // "Dotyczy wszystkich baz"
  platform::TLabel* ListLabel = nullptr;
  platform::TComboBox* List = nullptr;
};
