// What the document window's exchange commands give the functions that run
// an export or an import from the choices of a closed exchange window:
// the number of decimals, the view's survey-document service, the view and
// its objects manager, and the windows the exchange shows.
//
// GUI thread only. A plain value; it owns nothing: the service, the view,
// the objects manager and the window interface are the command's and
// outlive the run.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>
#include <memory>
#include <string>

class TExchangeUi;
class TObjectsI;
class TOperatServiceI;
class TPodwarstwa;
class TTvView;

struct TExchangeRunContext {
  // "Ilość cyfr po przecinku" of the document window (0 to 6; more counts
  // as 6): the decimals of every export and, as a power of ten, the
  // rounding multiplier of every import.
  int Decimals = 2;
  // The view's survey-document service: the document references of the
  // current-form exchange and the active document stamped by the imports
  // (asked of it when an import starts). Null: none ("_", document 0).
  TOperatServiceI* Documents = nullptr;
  // The active document's view (the texts-with-parcels listing reads its
  // parcels bases). Null: none.
  TTvView* View = nullptr;
  // The view's topographic objects manager, asked by the multi-layer import
  // whether a removed element may be archived. Null: every one may.
  TObjectsI* Objects = nullptr;
  // "Standard polskich liter w DXF" of the document window (0 to 2; other
  // values count as 0): the letters standard of the DXF export.
  int DxfLetters = 0;
  // Message boxes and the progress window. Null: the program's windows.
  TExchangeUi* Ui = nullptr;
  // The questions of the multi-layer import (text, caption, message-box
  // flags; the answer's ID). Empty: the platform's message box.
  std::function<int(const std::string&, const std::string&, unsigned)> Ask;
};

// The decimals as the commands use them: 0 to 6.
int ExchangeDecimals(int Decimals);
// 10 to the power of the decimals (1 to 1000000).
std::int32_t RoundingMultiplier(int Decimals);

// The context's window interface, or Own made as the program's windows.
TExchangeUi& ExchangeUiOf(const TExchangeRunContext& Context, std::unique_ptr<TExchangeUi>& Own);
// The active survey document of an import: asked of the service (which may
// ask the user to choose one); 0 without a service.
std::int32_t ActiveDocumentOf(const TExchangeRunContext& Context);

// Runs Import, which writes into the layer files of Sublayers (null ones
// are skipped): their unsaved changes are saved first, and each loaded one
// reads its objects from its file again afterwards, also when Import
// raised (what it wrote by then is in the file), so that the map shows
// what came in; a redraw of View (when not null) is stopped before the
// objects go. Import's error reaches the caller; a failed reread after an
// import that ended normally is raised too.
bool ImportIntoSublayers(TTvView* View, const std::vector<TPodwarstwa*>& Sublayers,
                         const std::function<bool()>& Import);
