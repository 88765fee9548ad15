// The runs of the point-list exchanges: the spot heights out, the texts or
// symbols and the spot heights in.
#include <memory>
#include <optional>

#include "exchange/points/pointexporter.h"
#include "exchange/points/pointimporters.h"
#include "exchange/sublayer/exchangeui.h"
#include "exchange/windows/layerexportwnd.h"
#include "exchange/windows/layerimportwnd.h"
#include "exchange/windows/runcontext.h"
#include "layers/tree/sublayer.h"

// Exports one text sublayer. Errors thrown by the exporter are not caught here and reach the
// caller.
void ExportSpotHeights(const TExportPikietWnd& Window, const std::string& FileName,
                       const TExchangeRunContext& Context) {
  TPodwarstwaTextowa* sublayer = Window.TextSublayer();
  // With no sublayer chosen nothing is created, so no file is touched.
  if (sublayer == nullptr) return;
  // Stands before the exporter so that it is destroyed after it.
  std::unique_ptr<TExchangeUi> ownUi;
  TPikietySubLayerExporter exporter(ExchangeTargetOf(*sublayer), Window.Area(), FileName,
                                    ExchangeDecimals(Context.Decimals), ExchangeUiOf(Context, ownUi));
  exporter.Export();
}

bool ImportTextsOrSymbols(const TImportTextWnd& Window, const TExchangeRunContext& Context) {
  TPodwarstwaTextowa* sublayer = Window.TextSublayer();
  // No sublayer means nothing to import, and that is not reported as a failure.
  if (sublayer == nullptr) return true;
  std::unique_ptr<TExchangeUi> ownUi;
  TExchangeUi& ui = ExchangeUiOf(Context, ownUi);
  // Two heights go in: the sublayer's own, and the one chosen in the window for the texts.
  TTextSubLayerImporter importer(ExchangeTargetOf(*sublayer), sublayer->Height, Window.ImportFileName(),
                                 Window.Justification(), Window.Height(), Window.Underline(), Window.AsSymbols(),
                                 Window.AddMissingSymbols(), Window.SkipExisting(), Window.UpdateExisting(),
                                 ActiveDocumentOf(Context), RoundingMultiplier(Context.Decimals), ui);
  // The import runs within this call, with the one sublayer named as the one it may change.
  return ImportIntoSublayers(Context.View, {sublayer}, [&] { return importer.Import(); });
}

bool ImportSpotHeights(const TImportPikietWnd& Window, const TExchangeRunContext& Context) {
  TPodwarstwaTextowa* texts = Window.TextSublayer();
  TPodwarstwaTextowa* symbols = Window.SymbolSublayer();
  // One of the two is enough: a list can bring in texts alone, symbols alone or both.
  if (texts == nullptr && symbols == nullptr) return true;
  // ExchangeTargetOf takes a reference, so it is called only for a sublayer that is there; an
  // empty optional tells the importer that the other kind is absent.
  std::optional<TExchangeTarget> textTarget;
  if (texts != nullptr) textTarget = ExchangeTargetOf(*texts);
  std::optional<TExchangeTarget> symbolTarget;
  if (symbols != nullptr) symbolTarget = ExchangeTargetOf(*symbols);
  std::unique_ptr<TExchangeUi> ownUi;
  TExchangeUi& ui = ExchangeUiOf(Context, ownUi);
  // Without a text sublayer its height is given as 0.0, beside the empty target.
  TPikietySubLayerImporter importer(textTarget, texts != nullptr ? texts->Height : 0.0, symbolTarget,
                                    Window.ImportFileName(), Window.ShiftX(), Window.ShiftY(), Window.Justification(),
                                    Window.Height(), Window.Underline(), Window.SymbolText(), Window.SymbolSize(),
                                    Window.SkipExisting(), Window.UpdateExisting(), ActiveDocumentOf(Context),
                                    RoundingMultiplier(Context.Decimals), ui);
  // Both pointers are passed as they are, so one entry may be null.
  return ImportIntoSublayers(Context.View, {texts, symbols}, [&] { return importer.Import(); });
}
