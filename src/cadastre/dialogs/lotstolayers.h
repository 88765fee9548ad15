// "Zrzut zaznaczonych działek na warstwy": where a dump of the chosen
// parcels to layers puts parcel numbers, point numbers, connections and
// point symbols, and how. A layer-tree form over the active document's
// view: each choose button takes the sublayer selected in the tree when it
// is of the kind its target needs (a text sublayer; a line sublayer for the
// connections), else nothing changes; the panel under the button shows the
// chosen one as "layer \ sublayer". Seven check boxes give the flags.
//
// "Obcinanie połączeń" can be ticked only while a sublayer for the point
// symbols is chosen and all six point-symbol settings hold a symbol; it is
// unticked whenever it is disabled. It is evaluated again after a choice of
// the point-symbol sublayer and after "Konfiguracja symboli punktów", which
// shows the point symbol dialog.
//
// The dialog checks nothing on OK: the caller takes the four sublayers
// (each may be none) and the flags. The reverse transfer, from layers to
// parcels, builds its window on this one.
//
// GUI thread only. Whoever makes the dialog owns it; it owns its controls.
// The view, its layer nodes (the chosen sublayers among them) and the
// settings records are the caller's and outlive the dialog; the tree gives
// the nodes back to the view when the dialog goes.
#pragma once

#include <string>

#include "layerui/treeform.h"

struct TConfig;
class TPodwarstwa;
class TPodwarstwaLiniowa;
class TPodwarstwaTextowa;
namespace platform {
class TBitBtn;
class TButton;
class TCheckBox;
class TLabel;
class TPanel;
}  // namespace platform

class TLotsToLayersWnd : public TWarstwyTreeForm {
public:
  static constexpr char kCaption[] = "Zrzut zaznaczonych działek na warstwy";
  static constexpr int kHelpContext = 3313;
  // The choose buttons, as their tags.
  static constexpr int kLotNumbers = 0;
  static constexpr int kPointNumbers = 1;
  static constexpr int kConnections = 2;
  static constexpr int kPointSymbols = 3;

  // The tree shows View's layers. Settings and MainSettings: the records the
  // point symbol dialog reads and writes (TConfigPointsSymbolWnd).
  TLotsToLayersWnd(TTvView& View, TConfig& Settings, TConfig* MainSettings);

  // The chosen sublayers; none until chosen.
  TPodwarstwaTextowa* LotNumbersSub = nullptr;
  TPodwarstwaTextowa* PointNumbersSub = nullptr;
  TPodwarstwaLiniowa* ConnectionsSub = nullptr;
  TPodwarstwaTextowa* PointSymbolsSub = nullptr;

  platform::TPanel* LeftPanel = nullptr;
  platform::TPanel* RightPanel = nullptr;
  platform::TButton* LotsNumberButton = nullptr;
  platform::TPanel* LotsNumberLayer = nullptr;
  platform::TButton* PointsNumberButton = nullptr;
  platform::TPanel* PointsNumberLayer = nullptr;
  platform::TButton* ConnectionsButton = nullptr;
  platform::TPanel* ConnectionsLayer = nullptr;
  platform::TButton* PointsButton = nullptr;
  platform::TPanel* PointsLayer = nullptr;
  platform::TCheckBox* CutLotNumbers = nullptr;
  platform::TCheckBox* CutPointNumbers = nullptr;
  platform::TCheckBox* CutLandLotNumbers = nullptr;
  platform::TCheckBox* MoveAllConnections = nullptr;
  platform::TLabel* MoveAllConnectionsLabel = nullptr;
  platform::TCheckBox* ChangePointsCoord = nullptr;
  platform::TLabel* ChangePointsCoordLabel = nullptr;
  platform::TCheckBox* CutConnections = nullptr;
  platform::TCheckBox* DefLineType = nullptr;
  platform::TButton* SymbolsButton = nullptr;
  platform::TBitBtn* HelpButton = nullptr;
  platform::TButton* OkButton = nullptr;
  platform::TButton* CancelButton = nullptr;

  // Choose button Target (kLotNumbers ... kPointSymbols) pressed.
  void ChooseClick(int Target);
  // "Konfiguracja symboli punktów".
  void SymbolsClick();

  // How a panel shows a sublayer: its layer's name, " \ ", its own name.
  static std::string SublayerCaption(const TPodwarstwa& Sublayer);

protected:
  // "Obcinanie połączeń" enabled as the choice and the settings allow,
  // unticked when disabled.
  void UpdateCutConnections();

private:
  TConfig& settings_;
  TConfig* mainSettings_;
};
