// The windows of the exports of one sublayer, over the layer tree of the
// active document: "Eksport warstw" (TLayerExportWnd, both text forms),
// "Eksport pikiet" (TExportPikietWnd) and "Eksport tekstów z działkami na
// których teksty się znajdują" (TExportTextAndLotWnd). "Wybierz
// podwarstwę" takes the sublayer selected in the tree when it is of a kind
// the window exports (other nodes are ignored); "Eksport z podanego
// obszaru" chooses an area (areachoice.h). OK without a chosen sublayer is
// refused with "Nie wybrano warstwy" and the window stays.
//
// Each window only collects and checks the choices; the functions below run
// the export from a window closed with OK, into the file the document
// window's export dialog gave. Their exporters' errors reach the caller.
//
// GUI thread only. Whoever makes a window owns it and keeps it until the
// export has run (the functions read its choices). The window owns its
// controls and its area; the view and its layer nodes (the chosen sublayer
// among them) are the caller's and outlive it.
#pragma once

#include <string>

#include "exchange/windows/areachoice.h"
#include "layerui/treeform.h"

class TClip;
class TPodwarstwa;
class TPodwarstwaTextowa;
struct TExchangeRunContext;
namespace platform {
class TButton;
class TCheckBox;
class TLabel;
class TRadioGroup;
}  // namespace platform

// The two text forms of a sublayer exchange: "formatu tekstowego" (the
// numbers-only form) and "formatu tekstowego 2" (the current form).
enum class TTextExchangeForm { NumbersOnly, Current };

class TLayerExportWnd : public TWarstwyTreeForm {
 public:
  static constexpr char kCaption[] = "Eksport warstw";
  static constexpr char kNoLayer[] = "Nie wybrano warstwy";
  static constexpr int kHelpNumbersOnly = 4021;
  static constexpr int kHelpCurrent = 4022;

  // The tree shows View's layers. The numbers-only form hides "Format
  // zgodny z Tolviką w wersji DOS-owej".
  TLayerExportWnd(TTvView& View, TTextExchangeForm Form);
  ~TLayerExportWnd() override;

  // The choices.
  TTextExchangeForm Form() const { return form_; }
  TPodwarstwa* Sublayer() const { return sublayer_; }
  // The area while "Eksport z podanego obszaru" is checked; null otherwise.
  const TClip* Area() const;
  // "Format zgodny z Tolviką w wersji DOS-owej" (never in the numbers-only
  // form).
  bool DosCompatible() const;

  // "Wybierz podwarstwę": the selected node when Accepts takes it.
  void SelectLayerClick();
  // "Eksport z podanego obszaru" clicked.
  void FromAreaClick();
  // OK: closes only with a chosen sublayer.
  void OkClick();

  TExportAreaChoice& AreaChoice() { return area_; }

  // The tree's column and the choices' column.
  platform::TPanel* LeftPanel = nullptr;
  platform::TPanel* RightPanel = nullptr;
  platform::TLabel* LayerLabel = nullptr;
  platform::TPanel* LayerName = nullptr;
  platform::TButton* SelectLayer = nullptr;
  platform::TCheckBox* FromArea = nullptr;
  platform::TCheckBox* OldFormat = nullptr;
  platform::TBitBtn* HelpButton = nullptr;
  platform::TButton* OkButton = nullptr;
  platform::TButton* CancelButton = nullptr;

  // How LayerName shows a sublayer: the layer's name, " \ ", its own name.
  static std::string SublayerCaption(const TPodwarstwa& Sublayer);

 protected:
  // What differs between the windows built on this one.
  struct TTexts {
    const char* Caption;
    const char* LayerLabel;
    const char* SelectCaption;
    int HelpContext;
  };
  // Everything but the buttons, which the most derived window places under
  // its own controls (so that Tab follows the screen); DosOption: the
  // window offers "Format zgodny z Tolviką w wersji DOS-owej".
  TLayerExportWnd(TTvView& View, TTextExchangeForm Form, const TTexts& Texts, bool DosOption);
  // The sublayers the window exports: here line and text sublayers.
  virtual bool Accepts(const TPodwarstwa& Sublayer) const;
  // The right column's next free row.
  int NextTop() const { return nextTop_; }
  void SetNextTop(int Top) { nextTop_ = Top; }
  // The help, OK and cancel buttons under everything else.
  void PlaceButtons();

 private:
  TTextExchangeForm form_;
  bool dosOption_;
  int nextTop_ = 0;
  TPodwarstwa* sublayer_ = nullptr;
  TExportAreaChoice area_;
};

class TExportPikietWnd : public TLayerExportWnd {
 public:
  static constexpr char kCaption[] = "Eksport pikiet";
  static constexpr int kHelpContext = 4025;

  explicit TExportPikietWnd(TTvView& View);

  TPodwarstwaTextowa* TextSublayer() const;

 protected:
  bool Accepts(const TPodwarstwa& Sublayer) const override;
};

class TExportTextAndLotWnd : public TLayerExportWnd {
 public:
  static constexpr char kCaption[] = "Eksport tekstów z działkami na których teksty się znajdują";
  static constexpr int kHelpContext = 4026;
  // SearchType's items.
  static constexpr int kSearchParcels = 0;   // "działkach"
  static constexpr int kSearchContours = 1;  // "konturach klasyfikacyjnych"
  // SortType's items.
  static constexpr int kSortTexts = 0;    // "tekstów"
  static constexpr int kSortNumbers = 1;  // "numerów działek (konturów)"

  explicit TExportTextAndLotWnd(TTvView& View);

  TPodwarstwaTextowa* TextSublayer() const;
  int SearchIn() const;
  int SortBy() const;

  platform::TRadioGroup* SearchType = nullptr;
  platform::TRadioGroup* SortType = nullptr;

 protected:
  bool Accepts(const TPodwarstwa& Sublayer) const override;
};

// "Eksport do formatu tekstowego" (TSubLayerExporter) or "Eksport do
// formatu tekstowego 2" (TSubLayerExporter2), as the window's form says:
// the chosen sublayer, the area or none, the DOS-compatible variant (the
// current form), FileName, the decimals and the document service.
void ExportSublayer(const TLayerExportWnd& Window, const std::string& FileName, const TExchangeRunContext& Context);
// "Eksport pikiet" (TPikietySubLayerExporter): the chosen sublayer, the
// area or none, FileName, the decimals.
void ExportSpotHeights(const TExportPikietWnd& Window, const std::string& FileName,
                       const TExchangeRunContext& Context);
// "Eksport tekstów z działkami na których leżą" (TTextSubLayerAndLotsExporter):
// the chosen sublayer, the area or none, FileName, where to search, how to
// sort, the view.
void ExportTextsWithParcels(const TExportTextAndLotWnd& Window, const std::string& FileName,
                            const TExchangeRunContext& Context);
