#include "printing/dialog/viewprint.h"

#include <memory>
#include <utility>

#include "platform/gui/forms/forms.h"
#include "printing/run/printcontainer.h"
#include "printing/dialog/printdlg.h"
#include "printing/run/printrun.h"
#include "printing/dialog/printtool.h"
#include "foundation/settings/settings.h"
#include "view/core/tvview.h"

namespace {

// A dialog over View with a print canvas container of the view's window
// and local settings.
std::unique_ptr<TPrintDlg> MakePrintDialog(TTvView& View, const std::string& Title) {
  auto dialog = platform::MakeForm<TPrintDlg>(&View, Title);
  dialog->SetCanvasContainer(std::make_unique<TPrintCanvasContainer>(*View.Dims(), *View.LocalConfig()));
  return dialog;
}

// The area as pointed (its size signed, from the first corner to the
// second) and its window with the corners in order; the dialog for it and,
// on OK, the print.
void PrintArea(TTvView& View, TPrintDlg& Dialog, const TRealRect& Rect) {
  const TRealPoint size{Rect.Right - Rect.Left, Rect.Bottom - Rect.Top};
  TRealRect window = Rect;
  NormalizeRealRect(window);
  Dialog.SetAreaWindow(size, window);
  if (Dialog.ShowModal() != platform::mrOk) return;
  // The choices are read before anything prints: a region whose polygon
  // marker has gone is refused here.
  const TPrintChoices choices = Dialog.Choices();
  PrintWindow(View, *Dialog.GetPrintCanvas(), choices);
}

}  // namespace

void PrintRect(TTvView& View, const TRealRect& Rect, const std::string& Title) {
  std::unique_ptr<TPrintDlg> dialog = MakePrintDialog(View, Title);
  PrintArea(View, *dialog, Rect);
}

void CmdPrintAll(TTvView& View) {
  TRealRect extent{};
  View.GetDataExtent(extent);
  PrintRect(View, extent, std::string{});
}

void CmdPrint(TTvView& View) {
  std::unique_ptr<TPrintDlg> made = MakePrintDialog(View, std::string{});
  TPrintDlg* dialog = made.get();
  TTvView* view = &View;
  auto tool = std::make_unique<TPrintWskKrzyz>(View.Status(), [view, dialog](TKrzyz* Sender) {
    auto* own = static_cast<TPrintWskKrzyz*>(Sender);
    TRealPoint p1{};
    TRealPoint p2{};
    own->GetFirstSegment(p1, p2);
    // The tool ends after the rectangle, printed or not, and frees the
    // dialog with itself.
    PrintArea(*view, *dialog, TRealRect{p1.X, p1.Y, p2.X, p2.Y});
    return true;
  });
  tool->SetPrintDlg(std::move(made));
  View.SetKrzyz(std::move(tool));
}

void CmdPrintByCoordinates(TTvView& View, TPrintAreaAskI& Asker) {
  View.ResetKrzyz();
  TRealRect rect{};
  std::string ident;
  if (!Asker.AskPrintArea(View, rect, ident)) return;
  PrintRect(View, rect, ident);
}
