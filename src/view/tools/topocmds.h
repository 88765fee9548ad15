// The parameter windows of the view's line clean-up commands, and the values
// they keep between openings (TTvView::CmdConnectPolylines and
// TTvView::CmdBuildTopology, topocmds.cpp):
//
//   TConnectPolyLineD - "Połącz łamaną": the largest distance between two
//                       ends to be joined and the way of joining them.
//   TDCTopologiaD     - "Topologia": the largest distance an end may be
//                       moved, whether crossings split the lines and whether
//                       crossings close together are averaged.
//
// The distance fields take only digits, the full stop and Backspace (no
// minus sign, no comma, no exponent). OK parses the distance; a text that is
// no number is told in a "Błąd" box and the window stays open. Accepted
// values become the kept values, which live while the program runs and are
// never written to a file.
//
// GUI thread only. Each window owns its controls; the kept values are one
// program-wide object owned by topocmds.cpp.
#pragma once

#include <cstdint>

#include "platform/gui/forms/forms.h"

namespace platform {
class TBitBtn;
class TCheckBox;
class TEdit;
class TLabel;
class TRadioGroup;
}  // namespace platform

// The messages of the OK checks.
inline constexpr const char* kTopoErrorCaption = "Błąd";
inline constexpr const char* kTopoDistanceNotNumber = "Odległość musi być liczbą.";
inline constexpr const char* kTopoDistanceNotPositive = "Odległość musi być większa od zera.";
// The refusals of a block the commands must not change.
inline constexpr const char* kTopoReadOnlyMember = "Blok zawiera elementy z warstwy tylko do odczytu";
inline constexpr const char* kTopoObjectMember = "Blok zawiera elementy należące do obiektów";
// The cancel window of the topology build.
inline constexpr const char* kTopoCancelCaption = "Budowa topologii";
inline constexpr const char* kTopoCancelText = "Budowa topologii...";
inline constexpr std::uint32_t kTopoCancelDelay = 2000;

// The join types of "Połącz łamaną" (the radio group's indices).
inline constexpr int kJoinByAverage = 0;
inline constexpr int kJoinAtCrossing = 1;
inline constexpr int kJoinStar = 2;

// What the two windows keep between openings.
struct TTopologyValues {
  double JoinDistance = 0.0;
  int JoinType = kJoinByAverage;
  double TopologyDistance = 0.02;
  bool Split = true;
  bool Average = true;
};

// The program-wide kept values (as at start until a window accepts some).
TTopologyValues& TopologyValues();

class TConnectPolyLineD : public platform::TForm {
public:
  TConnectPolyLineD();
  ~TConnectPolyLineD() override;

private:
  void FormCreate();
  void BitBtn1Click();

  platform::TLabel* label1_ = nullptr;
  platform::TEdit* radiusE_ = nullptr;
  platform::TRadioGroup* connectType_ = nullptr;
  platform::TBitBtn* bitBtn1_ = nullptr;
  platform::TBitBtn* bitBtn2_ = nullptr;
};

class TDCTopologiaD : public platform::TForm {
public:
  TDCTopologiaD();
  ~TDCTopologiaD() override;

private:
  void FormCreate();
  void BitBtn1Click();

  platform::TLabel* label1_ = nullptr;
  platform::TEdit* radiusE_ = nullptr;
  platform::TLabel* unitL_ = nullptr;
  platform::TCheckBox* breakCB_ = nullptr;
  platform::TCheckBox* avCB_ = nullptr;
  platform::TBitBtn* bitBtn1_ = nullptr;
  platform::TBitBtn* bitBtn2_ = nullptr;
  platform::TBitBtn* bitBtn3_ = nullptr;
};
