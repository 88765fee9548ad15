// What the print-area tool (printing/dialog/printtool.h) needs of its print dialog:
// the print canvas whose page geometry it draws over the map, the area it
// hands over, the dialog's choices that shape the page grid, the printout
// size a sheet frame prescribes, and the dialog run quietly for its
// settings or for loading a frame. The print dialog implements it; tests
// use a fake.
//
// GUI thread only. The tool owns the dialog it is given and links it back
// (SetTool); the link is not owned. A dialog going away while linked tells
// the tool (TPrintWskKrzyz::SetPrintDlg with nothing), which then forgets it
// without freeing it.
#pragma once

#include "foundation/geometry/realgeom.h"

class TPrintRealcanvas;
class TPrintWskKrzyz;

class TPrintAreaDialogI {
 public:
  virtual ~TPrintAreaDialogI() = default;
  virtual TPrintRealcanvas* GetPrintCanvas() const = 0;      // its print window dims: Dims()/PrintDims of the canvas
  virtual void SetAreaWindow(const TRealPoint& Size, const TRealRect& Window) = 0; // SetAreaSize + the container's SetWindow
  virtual bool Obciecie() const = 0;                         // "Obcięcie" ticked
  virtual bool FromTop() const = 0;                          // "Od góry" ticked
  virtual bool IsFrameFitted() const = 0;
  virtual TRealPoint GetFramePrintSize() const = 0;          // (vertical, horizontal) mm; (0,0) none
  virtual void SetQuiet(bool Silent, bool NoParamsWindow) = 0;
  virtual int ShowModal() = 0;                               // the dialog, modally
  virtual int RunFormatka() = 0;
  virtual void SetTool(class TPrintWskKrzyz* Tool) = 0;      // the tool link (null: detached)
};
