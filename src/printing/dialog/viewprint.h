// The map view's print commands: the whole data extent, a rectangle pointed
// on the map with the print-area tool, or a rectangle the user gives by
// coordinates, a sheet designation or a named area. Each makes the dialog
// "Drukuj" with a print canvas container of the view, tells it the area,
// shows it and, on OK, prints the view page by page as the dialog says.
//
// Threads: the GUI thread only. The view must outlive the commands (the
// print-area tool it gets owns its dialog; the view owns the tool). The
// area asker is not owned.
#pragma once

#include <string>

#include "foundation/geometry/realgeom.h"

class TTvView;

// How the print of a given area asks the user for it.
class TPrintAreaAskI {
public:
  virtual ~TPrintAreaAskI() = default;
  // Rect := the area, Ident := the text of the designation or identifier
  // the user chose (the frame's "G"); false when the user cancels.
  virtual bool AskPrintArea(TTvView& View, TRealRect& Rect, std::string& Ident) = 0;
};

// The data extent, with an empty title.
void CmdPrintAll(TTvView& View);
// The print-area tool on View with a dialog of its own: every completed
// rectangle opens the dialog for it and prints on OK; the tool then ends.
void CmdPrint(TTvView& View);
// Asks Asker for the area (the view's tool is reset first), then PrintRect
// with the area and the identifier as title.
void CmdPrintByCoordinates(TTvView& View, TPrintAreaAskI& Asker);
// The dialog for Rect (its size taken signed, as pointed; the window
// normalised), printing on OK.
void PrintRect(TTvView& View, const TRealRect& Rect, const std::string& Title);
