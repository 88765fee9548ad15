// "Import warstw z formatu DXF" (TLayerDXFImportWnd): the window of the
// command "Import z formatu DXF", made from the DXF export window (whose
// catalogue list, layers-description field, transcription fields, scale and
// OK handling it keeps; the output file, the area and the options of the
// export are hidden). It takes the DXF file, the catalogues that receive
// the import, "Eliminacja symboli", "Import justyfikacji", the two
// "existing elements" boxes and "Import tekstów z atrybutów".
//
// Each of the three "Twórz" buttons reads the DXF file once (a light scan:
// the layers, blocks and line types its entities use, with their counts)
// and builds from it the table it edits: the symbol and line-type
// transcriptions in TSymbolTransWnd, the assignment of every DXF layer, for
// its lines and for its texts, in TDescrLayerWnd. A table starts from the
// file its field names, if any; an edited table is saved to that file, or,
// with an empty field, kept for this import only, the field then showing
// "<ustawienia tymczasowe>". Another DXF file name forgets the scan, the
// tables and the temporary settings. At OK the layer assignment (from the
// file or the temporary table) becomes the DXF layer descriptors.
//
// GUI thread only. Whoever makes the window owns it and keeps it until the
// import has run. The two transcription tables are the caller's when given
// (they must outlive the window), else the window's own; the window owns
// its controls, the DXF-layer lists and the descriptors; the view and its
// layer nodes are the caller's and outlive it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/windows/descrlayerwnd.h"
#include "exchange/windows/dxfexportwnd.h"

class TStrSOList;

class TLayerDXFImportWnd : public TLayerDXFExportWnd {
 public:
  static constexpr char kImportCaption[] = "Import warstw z formatu DXF";
  static constexpr int kImportHelpContext = 4034;
  static constexpr char kImportFileDialog[] = "Podaj nazwę importowanego pliku DXF";
  static constexpr char kNoFile[] = "Nie wybrano pliku do importu";
  static constexpr char kNoSymbols[] = "Nie znaleziono żadnych symboli";
  static constexpr char kNoLineTypes[] = "Nie znaleziono żadnych typów linii";
  static constexpr char kNoCatalogues[] = "Nie wybrano żadnych katalogów warstw";
  static constexpr char kNoElements[] = "Nie znaleziono żadnych elementów tekstowych ani liniowych";

  // The window with tables of its own (the command's).
  explicit TLayerDXFImportWnd(TTvView& View);
  // Symbols, LineTypes: the transcription tables it fills (TSymbolTrans,
  // TLineTrans keyed by the DXF names), the caller's.
  TLayerDXFImportWnd(TTvView& View, TStrSOList& Symbols, TStrSOList& LineTypes);
  ~TLayerDXFImportWnd() override;

  TStrSOList& Symbols() const { return *symbols_; }
  TStrSOList& LineTypes() const { return *lineTypes_; }
  TDxfLayerList& LinearLayers() { return linear_; }
  TDxfLayerList& TextLayers() { return texts_; }
  // Whether the current DXF file has been read.
  bool Scanned() const { return scanned_; }

  // The choices passed to the importer.
  bool ImportJustification() const;
  bool SkipExisting() const;
  bool UpdateExisting() const;
  bool ImportAttributes() const;

  // Reads the DXF file unless it has been read; false after a stop box.
  bool ScanDXF();
  // The "Twórz" buttons of the symbols, the line types and the layers.
  void CreateBtnSymClick();
  void CreateBtnLinClick();
  void CreateBtnLayClick();
  // "Zmień" beside the DXF file.
  void ImportFileBtnClick();
  // OK: the temporary assignment into description lines, then the
  // descriptors; the window stays open when they could not be built.
  void ImportOkClick();

  platform::TButton* CreateBtnLay = nullptr;
  platform::TButton* CreateBtnSym = nullptr;
  platform::TButton* CreateBtnLin = nullptr;
  platform::TCheckBox* TextCoord = nullptr;
  platform::TCheckBox* CheckElem = nullptr;
  platform::TCheckBox* OverwriteElem = nullptr;
  platform::TCheckBox* CanImportAttrib = nullptr;

 private:
  TLayerDXFImportWnd(TTvView& View, TStrSOList* Symbols, TStrSOList* LineTypes);
  void Arrange();
  // A new DXF file name: the scan, the tables and the temporary settings
  // forgotten.
  void ForgetScan();
  // The transcription table opened in its editor; LineTypes for the line
  // types.
  void EditTransTable(bool LineTypes);
  // The layer assignment started from the layers-description file.
  void ApplyDescrFile(const std::string& FileName, const std::vector<TKatalogWarstw*>& Checked);
  void FillTemporaryLines();

  TTvView& view_;
  std::unique_ptr<TStrSOList> ownSymbols_;
  std::unique_ptr<TStrSOList> ownLineTypes_;
  TStrSOList* symbols_ = nullptr;
  TStrSOList* lineTypes_ = nullptr;
  TDxfLayerList linear_;
  TDxfLayerList texts_;
  bool scanned_ = false;
};

// The transcription table Table (the import's, keyed by the DXF names,
// sorted, one entry a name) started from the transcription file FileName: every program name emptied,
// then each line of the file with two tokens gives its first token to the
// entry whose DXF name is its second. A file that cannot be opened leaves
// the names empty.
void ApplyTransFile(TStrSOList& Table, const std::string& FileName);

// "Import warstw z formatu DXF" (TDXFLayerImporter) from a window closed
// with OK: its descriptors, the DXF file, the transcription files and
// tables, the scale and the options, the context's active document,
// rounding multiplier and letters standard. The loaded sublayers of the
// described layers show what came in afterwards. False when the import
// stopped after a message; the importer's errors reach the caller.
bool ImportLayersFromDxf(const TLayerDXFImportWnd& Window, const TExchangeRunContext& Context);
