// "Przeniesienie warstw do postaci działek": parcels and points of the main
// parcels base built from drawn layers. The window TLayersToLotsWnd chooses
// the text sublayer of the parcel numbers, the text sublayer of the point
// numbers (or a first point number for new points) and the line sublayer of
// the connections, with the feature and stabilisation of the points added.
// The extraction itself belongs to the layer exchange above this library:
// it installs itself at start (SetLayersToLotsExtraction); while none is
// installed the command is not offered (LayersToLotsOffered false, the menu
// item disabled) and does nothing.
//
// The command holds the lock manager's guard and the base's write
// transaction for the extraction's whole run and releases them on every way
// out, an exception of the extraction included.
//
// GUI thread only. The window owns its controls; the view, its sublayers,
// the settings and the point service are the caller's and outlive it. The
// installed extraction is kept until replaced.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cadastre/dialogs/lotstolayers.h"

class TLotsDB;
class TMyComboBox;
class TPointsService;
class TPodwarstwaLiniowa;
class TPodwarstwaTextowa;
class TTvView;
struct TConfig;
namespace platform {
class TCheckBox;
class TEdit;
class TLabel;
}  // namespace platform

// What the extraction is given: the group whose base gets the parcels, the
// three sublayers (PointNumbers may be null: new points are numbered from
// FirstPoint), the active survey document, the feature code (0..99) and
// stabilisation of the points added, the first point number as typed
// (empty with a point-number sublayer) and the error report to write.
struct TLayersToLotsJob {
  TLotsDB* Group = nullptr;
  TPodwarstwaTextowa* LotNumbers = nullptr;
  TPodwarstwaTextowa* PointNumbers = nullptr;
  TPodwarstwaLiniowa* Connections = nullptr;
  std::int32_t Operat = 0;
  std::int32_t Feature = 0;
  bool Stab = false;
  std::string FirstPoint;
  std::string ReportFile;
};

// The extraction, run with the guard and the write transaction held; true
// when it wrote errors into the job's report file.
using TLayersToLotsExtraction = std::function<bool(const TLayersToLotsJob& Job)>;
// Installs the extraction (an empty one removes it).
void SetLayersToLotsExtraction(TLayersToLotsExtraction Extraction);

inline constexpr char kLayersToLotsNoLayers[] = "Nie została określona przynajmniej jedna z warstw";
inline constexpr char kLayersToLotsBadPoint[] = "Błędny numer punktu początkowego";
inline constexpr char kLayersToLotsBadFeature[] = "Błędny numer cechy";
inline constexpr char kLayersToLotsReportTitle[] = "Podaj nazwę pliku raportem o błędach";
inline constexpr char kLayersToLotsReportName[] = "WarBledy.rap";
inline constexpr char kLayersToLotsErrors[] = "Wykryto błędy. Wyświetlić plik z raportem ?";
inline constexpr char kLayersToLotsErrorsCaption[] = "Przeniesienie nie może zostać przeprowadzone";

// The layer-choosing window of the dump to layers with only its tree and its
// parcel-number, point-number and connection choices, and the options of the
// points added. OK is refused (said, the window stays) unless the parcel
// numbers and the connections are chosen and either the point numbers are
// or a first point number is typed; a first point number must be a valid
// point number of the base (with "-0" appended when it holds no "-"), the
// feature an integer 0..99.
class TLayersToLotsWnd : public TLotsToLayersWnd {
 public:
  static constexpr char kCaption[] = "Przeniesienie warstw do postaci działek";
  static constexpr int kHelpContext = 3314;

  // The tree shows View's layers; Points: the base whose point numbers and
  // features the window knows.
  TLayersToLotsWnd(TTvView& View, TConfig& Settings, TPointsService& Points);

  platform::TLabel* FirstPointLabel = nullptr;
  platform::TEdit* FirstPoint = nullptr;
  platform::TLabel* FeatureLabel = nullptr;
  TMyComboBox* Feature = nullptr;
  platform::TCheckBox* Stab = nullptr;

  // The feature as an integer 0..99; false when the text is none.
  bool FeatureCode(std::int32_t& Code) const;

 private:
  // The checks of OK, in their order; false after the message.
  bool Confirmable();

  TPointsService& points_;
};

// The command on Group of View (Settings: the view's document settings):
// the window, the report file, the sublayers' changes saved, the extraction
// under the guard and the write transaction, and the offer of the report
// when it found errors. Nothing while no extraction is installed.
void RunLayersToLots(TTvView& View, TConfig& Settings, TLotsDB& Group);
