// "Eksport warstw do formatu DXF" (TLayerDXFExportWnd): the window of the
// command "Eksport do formatu DXF". It lists the layer catalogues of the
// active document that hold line or text layers, to be checked, and takes
// an optional DXF layers-description file, the output file ("Warstwy.DXF"),
// the primary DXF file whose header and tables are copied ("dane.DXF"), the
// scale, and how symbols and line types are carried into DXF: their
// definitions written into the file (which greys the other options of
// their kind), or their names through a transcription file, with the
// names the file lacks left out ("Eliminacja ...") or kept.
//
// At OK the window builds its DXF layer descriptors (dxflayers/dxfeidescr.h)
// from the description file's lines (or from the temporary description
// lines the DXF import window keeps, when the file field shows
// "<ustawienia tymczasowe>"), or, without a file, one per layer of the
// checked catalogues; "Nie można otworzyć pliku z opisem warstw" and
// "Błąd w pliku: ..." keep the window open.
//
// GUI thread only. Whoever makes the window owns it and keeps it until the
// export has run. The window owns its controls, its area and its
// descriptors; the view and its layer nodes are the caller's and outlive
// it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exchange/windows/areachoice.h"
#include "platform/gui/forms/forms.h"

class TClip;
class TDXFEIDescr;
class TGrupaWarstw;
class TIntegerEdit;
class TKatalogWarstw;
class TOpenEditButton;
class TTvView;
struct TExchangeRunContext;
namespace platform {
class TBitBtn;
class TButton;
class TCheckBox;
class TEdit;
class TLabel;
class TListBox;
class TPanel;
}  // namespace platform

class TLayerDXFExportWnd : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Eksport warstw do formatu DXF";
  static constexpr int kHelpContext = 4024;
  static constexpr char kTemporary[] = "<ustawienia tymczasowe>";
  static constexpr char kNoDescrFile[] = "Nie można otworzyć pliku z opisem warstw";
  static constexpr char kDescrDialog[] = "Podaj nazwę pliku z opisem warstw";
  static constexpr char kExportDialog[] = "Podaj nazwę pliku gdzie będą eksportowane dane";
  static constexpr char kPrimaryDialog[] = "Podaj nazwę pierwotnego pliku DXF";
  static constexpr char kPrimaryFilter[] = "Pliki DXF|*.dxf|Wszystkie pliki (*.*)|*.*";
  static constexpr char kSymDialog[] = "Podaj nazwę pliku z opisem transkrypcji nazw symboli";
  static constexpr char kLineDialog[] = "Podaj nazwę pliku z opisem transkrypcji typów linii";
  static constexpr char kDefaultExportFile[] = "Warstwy.DXF";
  static constexpr char kDefaultPrimaryFile[] = "dane.DXF";
  static constexpr std::int32_t kDefaultScale = 1000;

  // The list shows View's catalogues with line or text layers, in tree
  // order.
  explicit TLayerDXFExportWnd(TTvView& View);
  ~TLayerDXFExportWnd() override;

  // The descriptors built at OK (the window's).
  const std::vector<std::unique_ptr<TDXFEIDescr>>& Descriptors() const { return descriptors_; }
  std::vector<TDXFEIDescr*> DescriptorList() const;
  // The description lines used when DescrFile shows "<ustawienia
  // tymczasowe>" (the DXF import window fills them).
  std::vector<std::string> TemporaryLines;

  // The choices.
  const TClip* Area() const;
  std::string ExportFileName() const;
  std::string PrimaryFileName() const;
  std::string SymFileName() const;
  std::string LineFileName() const;
  // The scale's denominator; the default when the field holds no integer.
  std::int32_t ScaleValue() const;
  bool ExportSymbols() const;
  bool EliminateSymbols() const;
  bool ExportLines() const;
  bool EliminateLines() const;
  bool ExportSymbolsDefinitions() const;
  bool ExportLinesDefinitions() const;
  std::vector<TKatalogWarstw*> CheckedCatalogues() const;

  void FromAreaClick();
  // "Zmień" beside the output file and beside the primary file.
  void Button2Click();
  void PrimaryFileBtnClick();
  // The definition boxes grey the options of their kind.
  void ExportSymbolsDefClick();
  void ExportLinesDefClick();
  // OK: builds the descriptors; the window closes when they were built.
  void OkClick();
  // False when the window is to stay open (the message was shown).
  bool BuildDescriptors();

  TExportAreaChoice& AreaChoice() { return area_; }

  platform::TPanel* LeftPanel = nullptr;
  platform::TPanel* RightPanel = nullptr;
  platform::TLabel* ListLabel = nullptr;
  platform::TListBox* List = nullptr;
  platform::TLabel* DescrFileLabel = nullptr;
  platform::TEdit* DescrFile = nullptr;
  TOpenEditButton* DescrOE = nullptr;
  platform::TLabel* ExportFileLabel = nullptr;
  platform::TEdit* ExportFile = nullptr;
  platform::TButton* Button2 = nullptr;
  platform::TLabel* PrimaryFileLabel = nullptr;
  platform::TEdit* PrimaryFile = nullptr;
  platform::TButton* PrimaryFileBtn = nullptr;
  platform::TLabel* ScaleLabel = nullptr;
  TIntegerEdit* Scale = nullptr;
  platform::TCheckBox* ExportSymbolsDef = nullptr;
  platform::TCheckBox* ExportLinesDef = nullptr;
  platform::TCheckBox* ExportSymbol = nullptr;
  platform::TLabel* SymFileLabel = nullptr;
  platform::TEdit* SymFile = nullptr;
  TOpenEditButton* SymOE = nullptr;
  platform::TCheckBox* EliminationSymbol = nullptr;
  platform::TCheckBox* ExportLine = nullptr;
  platform::TLabel* LineFileLabel = nullptr;
  platform::TEdit* LineFile = nullptr;
  TOpenEditButton* LineOE = nullptr;
  platform::TCheckBox* EliminationLine = nullptr;
  platform::TCheckBox* FromArea = nullptr;
  platform::TBitBtn* HelpButton = nullptr;
  platform::TButton* OkButton = nullptr;
  platform::TButton* CancelButton = nullptr;

 private:
  void FillList(TGrupaWarstw& Group);
  // The descriptors from lines (the file's or the temporary ones); the last
  // status. Source names the lines in the message of a bad line (empty:
  // the temporary lines).
  int DescriptorsFromFile(const std::string& FileName, const std::vector<TKatalogWarstw*>& Checked);
  int DescriptorsFromLines(const std::vector<std::string>& Lines, const std::vector<TKatalogWarstw*>& Checked);
  // One line; false when the reading ends (the message was shown).
  bool TakeLine(const std::string& Line, const std::string& FileName, const std::vector<TKatalogWarstw*>& Checked,
                int& Status, int& Quiet);
  int DescriptorsFromCatalogues(const std::vector<TKatalogWarstw*>& Checked);

  std::vector<std::unique_ptr<TDXFEIDescr>> descriptors_;
  TExportAreaChoice area_;
};

// "Eksport warstw do formatu DXF" (TDXFLayerExporter) from a window closed
// with OK: its descriptors, the area while "Eksport z podanego obszaru" is
// checked, the output, primary and transcription files, the symbol and
// line options, the scale, the context's decimals and the letters standard
// of its setting. The exporter's errors reach the caller.
void ExportLayersToDxf(const TLayerDXFExportWnd& Window, const TExchangeRunContext& Context);
