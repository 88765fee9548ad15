// The windows of the multi-layer exchange: "Eksport wielu warstw"
// (TMultiLayerExportWnd) and "Import z wielu warstw" (TMultiLayerImportWnd,
// built on it). Both list the layer catalogues of the active document that
// hold line or text layers, to be checked, take an optional
// layers-description file and the kind of exchange ("podstawowy", "do
// modyfikacji", "modyfikujący" and, for the export, "stan na dzień", which
// asks for the date in "Podaj datę", preset with the date remembered for
// the run).
//
// At OK the window builds its layer descriptors (multilayer/eidescr.h):
// from the description file's lines against the checked catalogues, or,
// without a file, one per layer of the checked catalogues; "Nie można
// otworzyć pliku z opisem warstw" or "Błąd w pliku: ..." keep the window
// open. No catalogue checked and no file gives an empty list, and the
// window closes.
//
// Each window only collects and checks the choices; the functions below run
// the exchange from a window closed with OK. Their exporter's and
// importer's errors reach the caller.
//
// GUI thread only. Whoever makes a window owns it and keeps it until the
// exchange has run. The window owns its controls, its area and its
// descriptors; the view and its layer nodes are the caller's and outlive
// it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "exchange/windows/areachoice.h"
#include "foundation/text/datetime.h"
#include "platform/gui/forms/forms.h"

class TClip;
class TEIDescr;
class TGrupaWarstw;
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
class TRadioGroup;
}  // namespace platform

class TMultiLayerExportWnd : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Eksport wielu warstw";
  static constexpr int kHelpContext = 4023;
  static constexpr char kNoDescrFile[] = "Nie można otworzyć pliku z opisem warstw";
  static constexpr char kDescrDialog[] = "Podaj nazwę pliku z opisem warstw";
  static constexpr char kExportDialog[] = "Podaj nazwę pliku gdzie będą eksportowane dane";
  static constexpr char kDefaultExportFile[] = "Warstwy";

  // The list shows View's catalogues with line or text layers, in tree
  // order.
  explicit TMultiLayerExportWnd(TTvView& View);
  ~TMultiLayerExportWnd() override;

  // The choices. The descriptors are the window's (built at OK).
  const std::vector<std::unique_ptr<TEIDescr>>& Descriptors() const { return descriptors_; }
  std::vector<TEIDescr*> DescriptorList() const;
  // The area while "Eksport z podanego obszaru" is checked; null otherwise.
  const TClip* Area() const;
  bool DosCompatible() const;
  std::string ExportFileName() const;
  // ExportMainType's index: kExchangeBasic ... kExchangeOnDate
  // (multilayer/multiexporter.h).
  int ExchangeType() const;
  // The date of "stan na dzień" (0: none).
  TPackedDateTime Date() const { return date_; }
  // The checked catalogues, in list order.
  std::vector<TKatalogWarstw*> CheckedCatalogues() const;

  void FromAreaClick();
  // "Zmień" beside the export file: the save dialog.
  void Button2Click();
  // A kind of exchange chosen.
  void ExportMainTypeClick();
  // OK: builds the descriptors; the window closes when they were built.
  void OkClick();
  // The descriptors from the description file or the checked catalogues;
  // false when the window is to stay open (the message was shown).
  bool BuildDescriptors();

  TExportAreaChoice& AreaChoice() { return area_; }

  // The catalogues' column and the choices' column.
  platform::TPanel* LeftPanel = nullptr;
  platform::TPanel* RightPanel = nullptr;
  platform::TLabel* ListLabel = nullptr;
  platform::TListBox* List = nullptr;
  platform::TLabel* DescrFileLabel = nullptr;
  platform::TEdit* DescrFile = nullptr;
  TOpenEditButton* DescrBtn = nullptr;
  platform::TLabel* ExportFileLabel = nullptr;
  platform::TEdit* ExportFile = nullptr;
  platform::TButton* Button2 = nullptr;
  platform::TCheckBox* FromArea = nullptr;
  platform::TCheckBox* OldFormat = nullptr;
  platform::TRadioGroup* ExportMainType = nullptr;
  platform::TBitBtn* HelpButton = nullptr;
  platform::TButton* OkButton = nullptr;
  platform::TButton* CancelButton = nullptr;

 protected:
  // The import builds on the same window (Import: no export controls).
  TMultiLayerExportWnd(TTvView& View, bool Import);

 protected:
  // The buttons under everything else (the most derived window places them
  // after its own controls, so that Tab follows the screen).
  void PlaceButtons(int Top);

 private:
  void FillList(TGrupaWarstw& Group);
  // Reads the description file's lines into descriptors; the last result.
  int DescriptorsFromFile(const std::string& FileName, const std::vector<TKatalogWarstw*>& Checked);
  int DescriptorsFromCatalogues(const std::vector<TKatalogWarstw*>& Checked);

  std::vector<std::unique_ptr<TEIDescr>> descriptors_;
  TExportAreaChoice area_;
  TPackedDateTime date_ = 0;
  int lastType_ = 0;
  bool typeClick_ = false;
  bool import_ = false;
};

class TMultiLayerImportWnd : public TMultiLayerExportWnd {
 public:
  static constexpr char kCaption[] = "Import z wielu warstw";
  static constexpr int kHelpContext = 4033;
  static constexpr char kImportDialog[] = "Podaj nazwę importowanego pliku";
  static constexpr char kReportDialog[] = "Podaj nazwę pliku do zapisania raportu";
  static constexpr char kDefaultReport[] = "WarImp";
  static constexpr char kNoFile[] = "Nie podano nazwy importowanego pliku";

  // DocumentsOpen: the survey-document base is open ("Importuj operaty"
  // enabled).
  TMultiLayerImportWnd(TTvView& View, bool DocumentsOpen);

  std::string ImportFileName() const;
  std::string ReportFileName() const;
  bool SkipExisting() const;
  bool UpdateExisting() const;
  // "Import w celu przeglądnięcia modyfikacji" (only "modyfikujący").
  bool ViewModifications() const;
  bool TakeDocuments() const;

  void ImpBtnClick();
  void RapBtnClick();
  void CheckElemClick();
  // A kind of import chosen: "Import w celu przeglądnięcia modyfikacji"
  // follows it.
  void ImportTypeClick();

  platform::TLabel* ImportFileLabel = nullptr;
  platform::TEdit* ImportFile = nullptr;
  platform::TButton* ImpBtn = nullptr;
  platform::TLabel* RaportFileLabel = nullptr;
  platform::TEdit* RaportFile = nullptr;
  platform::TButton* RapBtn = nullptr;
  platform::TCheckBox* CheckElem = nullptr;
  platform::TCheckBox* OverwriteElem = nullptr;
  platform::TCheckBox* ViewModify = nullptr;
  platform::TCheckBox* ImpOperat = nullptr;
};

// "Eksport z wielu warstw do formatu tekstowego" (TMultiLayerExporter): the
// descriptors, the area or none, the DOS-compatible variant, the export
// file, the decimals, the kind of export, the date, the document service.
void ExportManyLayers(const TMultiLayerExportWnd& Window, const TExchangeRunContext& Context);
// "Import dla wielu warstw z formatu tekstowego" (TMultiLayerImporter): the
// descriptors, the import and report files, the two boxes, the active
// document, the rounding multiplier, the kind of import, "view
// modifications", the objects manager, the document service, "Importuj
// operaty". False: the caller shows the report (Window.ReportFileName()).
bool ImportManyLayers(const TMultiLayerImportWnd& Window, const TExchangeRunContext& Context);
