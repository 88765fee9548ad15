// The print dialog "Drukuj": one printout of a map area set up by the user
// (printer, scale, corrections, sheet frame, offsets, page handling,
// palette, occlusion, region, preview). It counts the printer pages the
// area takes and sketches their grid, loads the sheet frame or runs a frame
// program, lets the user fill the frame's parameters, renders the preview on
// request and checks the page count before it closes with OK (the question
// before a large printout counts the pages the run prints: those anything
// prints on). The caller then prints with Choices().
//
// What the user chose outlives the dialog: the destructor saves it into the
// print settings record of the program's run (PrintSettings), which the
// next dialog loads. The frame's remembered parameter values and the path
// they belong to live for the run as well.
//
// GUI thread only. The dialog owns its canvas container (and so the print
// canvas), the loaded frame and its controls; the view, the print-area tool
// and the printer are not owned. The tool owns the dialog it was linked to:
// the dialog's destructor detaches the tool (SetPrintDlg(nullptr)).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/geometry/realgeom.h"
#include "platform/gui/forms/forms.h"
#include "printing/dialog/printareadialog.h"
#include "printing/run/printrun.h"

class TFormatka;
struct TFormatkaOptions;
class TPrintCanvasContainer;
class TPrintRealcanvas;
struct TPrinterGeometry;
class TTvView;

namespace platform {
class TBitBtn;
class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TGroupBox;
class TLabel;
class TMetafile;
class TPaintBox;
class TPrinter;
class TRadioGroup;
class TSpeedButton;
}  // namespace platform

// Bits of the print settings' flags (and of a frame's option values).
enum TPrintSettingsFlag : std::uint8_t {
  psfObciecie = 0x01,         // "Obcięcie"
  psfMirror = 0x02,           // "Odbicie lustrzane"
  psfFromTop = 0x04,          // "Od góry"
  psfFormOnly = 0x08,         // "Tylko form."
  psfOpaque = 0x10,           // "Przesłanianie"
  psfRegion = 0x20,           // "Region"
  psfDetailedPreview = 0x40,  // "Dokładny podgląd"
  // "Dokładny podgląd" comes from the print settings' "Dokładny podgląd"
  // instead of psfDetailedPreview (until a dialog has saved its choice).
  psfPreviewFromSettings = 0x80,
};

// The print settings one dialog hands to the next within a program run.
struct TPrintSettings {
  std::uint8_t Flags = psfPreviewFromSettings;
  // "Paleta kolorów": 0 "Ekranowa", 1 "Dla wyrysu", 2 "Monochrom.".
  std::int32_t Palette = 0;
  // The scale denominator / 1000; 0: not chosen yet (the display's scale).
  double ScaleDivisor = 0.0;
  // "Korekta X" and "Y".
  double CorrectionX = 1.0;
  double CorrectionY = 1.0;
  // "Pion." and "Poz.", millimetres.
  double OffsetV = 0.0;
  double OffsetH = 0.0;
  // "Formatka": an identifier of the print settings' list, a template or a
  // frame program.
  std::string Formatka;
  // The printout's size in millimetres (a frame's option only).
  double SizeX = 0.0;
  double SizeY = 0.0;
};

// The print settings record of the program's run.
TPrintSettings& PrintSettings();
// The record as at the program's start, and the frame's remembered
// parameter values dropped (tests begin each case with it).
void ResetPrintSettings();

class TPrintDlg : public platform::TForm, public TPrintAreaDialogI {
public:
  static constexpr int kHelpContext = 67;
  static constexpr int kPaletteHelpContext = 9;
  // Results of RunFormatka and PrintOrPreview.
  static constexpr int kDontPrint = 0;
  static constexpr int kGoOn = 1;
  static constexpr int kCancel = 2;
  // The preview's and the parameters window's "Wstecz".
  static constexpr int kBack = 21;
  // A printout of more pages is refused, as one of more pages across or down.
  static constexpr std::int64_t kMaxPages = 10000;
  static constexpr std::int64_t kMaxPagesOneWay = 32767;
  // A printout of more pages is printed only when the user confirms it.
  static constexpr std::int64_t kPagesWithoutQuestion = 10;
  // A page grid beyond this many pages across or down is not sketched.
  static constexpr std::int64_t kMaxSketchPages = 1024;
  // The scale denominators a map can be printed at ("Skala").
  static constexpr double kMinScale = 1.0;
  static constexpr double kMaxScale = 1000000.0;

  // View may be null (no preview, no region); Designation is the frame
  // parameter "G".
  explicit TPrintDlg(TTvView* View, std::string Designation = {});
  // Saves the settings, frees the frame, detaches the tool, frees the
  // container.
  ~TPrintDlg() override;

  // Takes Container; one without a canvas gets the program's printer's.
  // Loads the settings record into the controls, then UpdateLayout.
  void SetCanvasContainer(std::unique_ptr<TPrintCanvasContainer> Container);
  // The area's world size (dX, dY, signed), then UpdateLayout.
  void SetAreaSize(const TRealPoint& Size);
  TPrintRealcanvas* GetPrintCanvas() const override;
  // The container's world window (the zero rectangle without one).
  TRealRect GetAreaWindow() const;
  // Loads the frame "Formatka" names (running a frame program first), lets
  // the user fill its parameters (with the preview after each OK) unless
  // no parameters window is wanted. kGoOn, kCancel, or the parameters
  // window's result (kBack). Raises EFormatkaError for a bad template.
  int RunFormatka() override;
  // The preview when one is wanted: kGoOn (print; also without preview),
  // kDontPrint, kCancel, or kBack from the preview's "Wstecz".
  int PrintOrPreview();
  // The page counts (the corrections applied, the frame's margins counted,
  // the offsets not) and the sketch of the page grid. Nothing without a
  // canvas.
  void UpdateLayout();
  // The frame's printout size in millimetres (vertical, horizontal), (0, 0)
  // without a frame or size.
  TRealPoint GetFramePrintSize() const override;
  // Whether the loaded frame places its margins around the area.
  bool IsFrameFitted() const override;
  // The options of Mask (TFormatkaOption bits) into the controls.
  void ApplyFrameOptions(const TFormatkaOptions& Options, std::uint16_t Mask);
  void SaveSettings(TPrintSettings& Settings) const;
  void LoadSettings(const TPrintSettings& Settings);
  // What the print run is to do. The region is the view's polygon marker's
  // polygon (not a copy: the run copies it); with "Region" ticked and the
  // marker gone EPrintError "Brak markera typu wielokąt" is raised.
  TPrintChoices Choices() const;

  // The print-area tool's view of the dialog.
  void SetAreaWindow(const TRealPoint& Size, const TRealRect& Window) override;
  bool Obciecie() const override;
  bool FromTop() const override;
  void SetQuiet(bool Silent, bool NoParamsWindow) override;
  int ShowModal() override;
  void SetTool(TPrintWskKrzyz* Tool) override;

  // Event handlers.
  void FormCreate();
  void FormShow();
  void FormHide();
  void OKBtnClick();
  void SetupBtnClick();
  void SpeedButton1Click();
  void BitBtn1Click();
  void BitBtn2Click();
  void AllClick();
  void FromTopClick();
  void PrintColorsClick();
  void SkalaEChange();
  // "Formatka" left or changed: a template named anew is loaded without
  // questions, so that the page count takes its margins. True when it has
  // just put in place the frame "Formatka" names (none for an empty text).
  bool FrameChosen();

  // What the last UpdateLayout counted.
  std::int64_t PagesAcross() const { return across_; }
  std::int64_t PagesDown() const { return down_; }
  // The pages the print run prints of them: one with "Obcięcie", else the
  // pages of the grid anything prints on (TPageInk).
  std::int64_t PagesPrinted() const { return printed_; }
  // How many times the pages that print were worked out (for tests: the
  // last result is kept while everything it depends on stays the same).
  int PageInkCounts() const { return inkCounts_; }
  // The sketch of the page grid, or null before the first one.
  const platform::TMetafile* Sketch() const { return sketch_.get(); }
  TFormatka* Frame() const { return frame_.get(); }
  TPrintCanvasContainer* Container() const { return container_.get(); }
  const std::string& Designation() const { return designation_; }
  double CorrectionX() const { return correctionX_; }
  double CorrectionY() const { return correctionY_; }
  double OffsetV() const { return offsetV_; }
  double OffsetH() const { return offsetH_; }
  // What "Formatka" stands for: the full path of a template shown by its
  // file name, else the text as typed (a list identifier or a path).
  std::string FrameText() const;
  // Puts a frame text into "Formatka": a path shows as its file name (the
  // field is narrow), with the path kept behind it and in the field's hint.
  void SetFrameText(const std::string& Text);

  platform::TLabel* PrinterLabel = nullptr;  // "Drukarka:"
  platform::TLabel* PrinterName = nullptr;
  platform::TSpeedButton* SpeedButton1 = nullptr;  // "Domyślne": the printer's defaults
  platform::TLabel* SkalaLabel = nullptr;
  platform::TComboBox* SkalaE = nullptr;
  platform::TEdit* AdjX = nullptr;
  platform::TEdit* AdjY = nullptr;
  platform::TComboBox* Formatka = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;  // "Zmień"
  platform::TBitBtn* BitBtn2 = nullptr;  // "Wyczyść" (hidden)
  platform::TEdit* OfsX = nullptr;       // "Pion."
  platform::TEdit* OfsY = nullptr;       // "Poz."
  platform::TCheckBox* ObciecieCheck = nullptr;  // "Obcięcie"
  platform::TCheckBox* Mirror = nullptr;
  platform::TCheckBox* FromTopCheck = nullptr;  // "Od góry"
  platform::TCheckBox* DetailedPreview = nullptr;
  platform::TCheckBox* FormOnly = nullptr;
  platform::TCheckBox* Opaque = nullptr;
  platform::TCheckBox* ClippingPolygon = nullptr;  // "Region"
  platform::TRadioGroup* PrintColors = nullptr;
  platform::TGroupBox* Preview = nullptr;  // "Podgląd"
  platform::TPaintBox* PreviewImage = nullptr;
  platform::TLabel* PagesLabel = nullptr;  // the page count under the sketch ("Strony: 1 x 1")
  platform::TButton* OKBtn = nullptr;
  platform::TButton* CancelBtn = nullptr;
  platform::TButton* SetupBtn = nullptr;  // "&Drukarka"
  platform::TBitBtn* BitBtn3 = nullptr;   // "&Pomoc"

private:
  void BuildControls();
  // "Region" enabled only while the view has a polygon marker with a
  // polygon, unticked while disabled.
  void UpdateRegion();
  // RunFormatka's first part: the frame "Formatka" names freed and loaded
  // anew (a frame program run first), its options applied. kGoOn (no frame
  // for an empty text) or kCancel (the program answered no template);
  // raises as RunFormatka does.
  int LoadFormatka();
  // RunFormatka's second part, for the frame LoadFormatka put in place:
  // unless no parameters window is wanted, the window and the preview after
  // each OK. kGoOn, kCancel or the window's result.
  int FillFormatka();
  // RunFormatka without questions, its parameters window or its preview;
  // false when the frame did not load (then none is loaded; the error shown
  // when ShowErrors).
  bool LoadFrameQuietly(bool ShowErrors);
  // The printer's name beside "Drukarka:".
  void ShowPrinterName();
  // The printer the canvas prints on (the program's without a canvas).
  platform::TPrinter& CurrentPrinter() const;
  // A new printer canvas after the printer changed, keeping the scale and
  // the palette; then FormCreate.
  void PrinterChanged();
  // The area's size on paper in millimetres (vertical, horizontal).
  TRealPoint AreaOnPaper() const;
  // The canvas's scale divisor (0 without a canvas).
  double ScaleDivisor() const;
  // Draws the sketch of the page grid into a new metafile.
  void DrawSketch(std::int64_t AreaW, std::int64_t AreaH, std::int64_t PageW, std::int64_t PageH);
  // The page-outline picture of the preview, from the recording's window
  // dims; null when the grid passes kMaxSketchPages.
  std::unique_ptr<platform::TMetafile> PageOutline(const TPrintCanvasContainer& Clone,
                                                   const platform::TMetafile& Printout,
                                                   const TPrinterGeometry& Page, double Aspect) const;

  TTvView* view_ = nullptr;
  std::unique_ptr<TPrintCanvasContainer> container_;
  TRealPoint areaSize_{};
  double offsetV_ = 0.0;
  double offsetH_ = 0.0;
  std::unique_ptr<TFormatka> frame_;
  // The area's size on paper the frame was loaded for (its parameters
  // "MMSize.x" and "MMSize.y").
  TRealPoint framePaper_{};
  // The scale divisor frame_ was laid out for.
  double frameDivisor_ = 0;
  std::string lastFrameText_;
  // The path behind the file name "Formatka" shows (empty when it shows a
  // text as typed).
  std::string framePath_;
  std::string designation_;
  double correctionX_ = 1.0;
  double correctionY_ = 1.0;
  std::int64_t across_ = 1;
  std::int64_t down_ = 1;
  std::int64_t printed_ = 1;
  // The pages that print as last worked out, with what they were worked
  // out from: kept while that stays the same (a key of the scale that does
  // not change it, "Obcięcie", the printer's name shown again).
  std::optional<TPageInk> ink_;
  int inkCounts_ = 0;
  TPrintWskKrzyz* tool_ = nullptr;
  bool silent_ = false;
  bool previewWanted_ = false;
  bool noParamsWindow_ = false;
  std::unique_ptr<platform::TMetafile> sketch_;
};
