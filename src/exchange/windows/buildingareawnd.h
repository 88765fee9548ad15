// The window of the two building commands of the document window, over the
// layer tree of the active document: "Obliczanie powierzchni budynków"
// (the areas, output "Pow.txt") and "Budowa obiektów" (the element lists,
// output "Obj.txt"). Two flat buttons take the node selected in the tree
// when it is a line sublayer and a text sublayer respectively (other nodes
// are ignored); OK without both is refused with "Nie wybrano podwarstwy
// tekstowej lub liniowej" and the window stays. Both save dialogs open in
// one folder shared for the run.
//
// BuildingAreas runs the extraction from a window closed with OK.
//
// GUI thread only. Whoever makes the window owns it and keeps it until the
// run; it owns its controls; the view and its layer nodes are the caller's.
#pragma once

#include <string>

#include "layerui/treeform.h"

class TPodwarstwa;
class TPodwarstwaLiniowa;
class TPodwarstwaTextowa;
struct TExchangeRunContext;
namespace platform {
class TButton;
class TEdit;
class TLabel;
}  // namespace platform

class TBuildingAreaWnd : public TWarstwyTreeForm {
 public:
  static constexpr char kAreasCaption[] = "Obliczanie powierzchni budynków";
  static constexpr char kOutlinesCaption[] = "Budowa obiektów";
  static constexpr int kAreasHelp = 4041;
  static constexpr int kOutlinesHelp = 55;
  static constexpr char kAreasFile[] = "Pow.txt";
  static constexpr char kOutlinesFile[] = "Obj.txt";
  static constexpr char kErrorsFile[] = "Bledy.txt";
  static constexpr char kDefaultExclusion[] = "#";
  static constexpr char kNoSublayers[] = "Nie wybrano podwarstwy tekstowej lub liniowej";
  static constexpr char kOutFileDialog[] = "Podaj nazwę pliku wynikowego";
  static constexpr char kErrorFileDialog[] = "Podaj nazwę pliku gdzie będą zapisywane błędy";

  // Outlines: "Budowa obiektów"; otherwise the building areas.
  TBuildingAreaWnd(TTvView& View, bool Outlines);
  ~TBuildingAreaWnd() override;

  bool Outlines() const { return outlines_; }
  TPodwarstwaLiniowa* LineSublayer() const { return lineSublayer_; }
  TPodwarstwaTextowa* TextSublayer() const { return textSublayer_; }
  // The exclusion character (UTF-8) taken at OK; empty for none.
  const std::string& Exclusion() const { return exclusion_; }
  std::string OutFileName() const;
  std::string ErrorFileName() const;

  void LineLayerBtnClick();
  void TextLayerBtnClick();
  void OutFileBtnClick();
  void ErrorFileBtnClick();
  // OK: closes only with both sublayers chosen.
  void FormClose();

  platform::TPanel* LeftPanel = nullptr;
  platform::TPanel* RightPanel = nullptr;
  platform::TLabel* LineLayerLabel = nullptr;
  platform::TPanel* LineLayerName = nullptr;
  platform::TSpeedButton* LineLayerBtn = nullptr;
  platform::TLabel* TextLayerLabel = nullptr;
  platform::TPanel* TextLayerName = nullptr;
  platform::TSpeedButton* TextLayerBtn = nullptr;
  platform::TLabel* OutSignLabel = nullptr;
  platform::TEdit* OutSign = nullptr;
  platform::TLabel* OutFileLabel = nullptr;
  platform::TEdit* OutFile = nullptr;
  platform::TButton* OutFileBtn = nullptr;
  platform::TLabel* ErrorFileLabel = nullptr;
  platform::TEdit* ErrorFile = nullptr;
  platform::TButton* ErrorFileBtn = nullptr;
  platform::TBitBtn* HelpButton = nullptr;
  platform::TButton* OkButton = nullptr;
  platform::TButton* CancelButton = nullptr;

 private:
  bool outlines_;
  TPodwarstwaLiniowa* lineSublayer_ = nullptr;
  TPodwarstwaTextowa* textSublayer_ = nullptr;
  std::string exclusion_;
};

// The building extraction of the window's choices (TAreaBuildingExtractor
// with the context's decimals and window interface); false when a text
// failed (its line is in Window.ErrorFileName()). Its errors reach the
// caller.
bool BuildingAreas(const TBuildingAreaWnd& Window, const TExchangeRunContext& Context);
