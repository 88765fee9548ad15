// The colour settings window "Ustawienia kolorów": the colours in which a
// parcels group draws what its next loading brings in (boundary connections,
// points, point numbers, parcel numbers), so that successive selections can
// be told apart on the map.
//
// The group's colour choice is eight bytes: the current colour index of the
// four kinds (connections, points, point numbers, parcel numbers), then their
// default indexes. The window edits the current ones in place; a confirmed
// "Zmień" takes a new entry of the colour table's free range. Closed other
// than with OK, it puts the eight bytes back as they were when it opened; the
// table's entries handed out meanwhile stay used.
//
// GUI thread only. Whoever makes the window owns it; it owns its controls.
// The colour table and the choice are the group's and outlive the window.
// The group's drawing passes read the table on the redraw thread under the
// group's model lock held shared: every entry the window takes is written
// with that lock held exclusively (TModelLock::TStyleHold, which leaves the
// model's generation as it is).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/gui/forms/forms.h"

class TColorMng;
class TModelLock;

namespace platform {
class TButton;
class TCheckBox;
class TColorDialog;
class TPanel;
}  // namespace platform

class TColorsWnd : public platform::TForm {
public:
  // The four kinds, as the tags of their check boxes and buttons.
  static constexpr int kConnections = 0;
  static constexpr int kPoints = 1;
  static constexpr int kPointNumbers = 2;
  static constexpr int kLotNumbers = 3;

  // Lock: the model lock of the group whose table Table is; null only for a
  // table no drawing pass reads.
  TColorsWnd(TColorMng& Table, std::span<std::uint8_t, 8> Choice, TModelLock* Lock = nullptr);
  // Not closed with OK: the choice as it was when the window opened.
  ~TColorsWnd() override;

  platform::TCheckBox* ConDefault = nullptr;
  platform::TPanel* ConColor = nullptr;
  platform::TButton* Connection = nullptr;
  platform::TCheckBox* PointDefault = nullptr;
  platform::TPanel* PointColor = nullptr;
  platform::TButton* Point = nullptr;
  platform::TCheckBox* NPointDefault = nullptr;
  platform::TPanel* NPointColor = nullptr;
  platform::TButton* NPoint = nullptr;
  platform::TCheckBox* LotDefault = nullptr;
  platform::TPanel* LotColor = nullptr;
  platform::TButton* Lot = nullptr;
  platform::TButton* OkButton = nullptr;
  platform::TButton* CancelButton = nullptr;

  // "Zmień" of kind Kind: the full colour dialog from the kind's colour; a
  // confirmed colour becomes a new table entry and the kind's current index
  // ("Dalsze zmiany kolorów są niemożliwe" when the free range is used up).
  void ConnectionClick(int Kind);
  // "Domyślny" ticked for kind Kind: its current index becomes its default.
  void ConDefaultClick(int Kind);

private:
  // The check box (ticked and disabled on the default) and the colour panel
  // of kind Kind as the choice stands.
  void ShowKind(int Kind);

  TColorMng& table_;
  TModelLock* lock_ = nullptr;
  std::span<std::uint8_t, 8> choice_;
  std::array<std::uint8_t, 8> opened_{};
  std::array<platform::TCheckBox*, 4> defaults_{};
  std::array<platform::TPanel*, 4> colours_{};
  platform::TColorDialog* dialog_ = nullptr;
  // Set while the window ticks the check boxes itself.
  bool showing_ = false;
};
