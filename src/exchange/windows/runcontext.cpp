/*
 * Turns a TExchangeRunContext into what a run needs, with fallbacks for its null pointers, and
 * wraps an import in the saving and rereading of the layers it writes to.
 */
#include "exchange/windows/runcontext.h"

#include <algorithm>

#include "exchange/sublayer/exchangeui.h"
#include "layers/tree/sublayer.h"
#include "view/core/tvview.h"
#include "shell/document/cadastral.h"

int ExchangeDecimals(int Decimals) { return std::clamp(Decimals, 0, 6); }

std::int32_t RoundingMultiplier(int Decimals) {
  std::int32_t multiplier = 1;
  // 3 decimals give 1000; the clamp stops at 6, so 1000000 is the largest result and fits 32 bits.
  for (int i = 0; i < ExchangeDecimals(Decimals); ++i) multiplier *= 10;
  return multiplier;
}

TExchangeUi& ExchangeUiOf(const TExchangeRunContext& Context, std::unique_ptr<TExchangeUi>& Own) {
  if (Context.Ui != nullptr) return *Context.Ui;
  // A later call with the same Own returns the object made here; the reference lives as long as
  // Own keeps it.
  if (Own == nullptr) Own = std::make_unique<TExchangeWindowUi>();
  return *Own;
}

std::int32_t ActiveDocumentOf(const TExchangeRunContext& Context) {
  return Context.Documents != nullptr ? Context.Documents->GetActiveOperat() : 0;
}

bool ImportIntoSublayers(TTvView* View, const std::vector<TPodwarstwa*>& Sublayers,
                         const std::function<bool()>& Import) {
  // The reread takes the objects from the file, so edits still only in memory must be there before
  // Import runs.
  for (TPodwarstwa* sublayer : Sublayers)
    if (sublayer != nullptr) sublayer->Save();
  const auto reload = [&] {
    // No drawing may walk a list while it goes.
    if (View != nullptr) View->WaitForRedraw(true);
    for (TPodwarstwa* sublayer : Sublayers)
      if (sublayer != nullptr) sublayer->ReloadFromFile();
  };
  bool succeeded = false;
  try {
    succeeded = Import();
  } catch (...) {
    // An error of this reread is swallowed, so that the throw below passes on the import's
    // exception.
    try {
      reload();
    } catch (...) {
      // The import's own error is the one the user is told.
    }
    throw;
  }
  reload();
  return succeeded;
}
