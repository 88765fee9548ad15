// "Szrafura obiektów" (TFillObjects): the objects picker of the view's
// objects manager ("Nazwa bazy:", "Kod obiektu:", "Typ bazy:",
// "Identyfikator:"; its help button hidden) with a fill filter of objects,
// the set's title, the colour and the fill style, as in the parcel fill
// dialogs (filllots.h). The colour is the one the three fill dialogs share;
// the filter entry is this dialog's own; both are remembered when the
// dialog goes, confirmed or not. Enter confirms, Escape cancels; every
// control has its own Alt letter.
//
// FillObjectsFromDialog shows it and fills the set (the source "(Obiekty)"
// of the hatched-areas manager).
//
// GUI thread only. Whoever makes the dialog owns it (MakeForm); it owns its
// controls. The manager, its databases and the filter descriptors outlive
// the dialog and the fill.
#pragma once

#include "fills/windows/filllots.h"
#include "topo/windows/activeobjwnd.h"

class TFilledArea;
class TNTvView;
class TObjects;

inline constexpr char kFillObjectsCaption[] = "Szrafura obiektów";

class TFillObjects : public TActiveObjectWnd {
 public:
  // Allowed: the right to use filter plug-ins.
  TFillObjects(TObjects& Objects, bool Allowed);
  // Remembers the colour and the filter entry.
  ~TFillObjects() override;

  TFillDialogPart Part;
};

// The source "(Obiekty)": the dialog over the view's objects manager, then
// the fill of Set. False when the databases are closed, the dialog was
// cancelled or the fill failed.
bool FillObjectsFromDialog(TNTvView& View, TFilledArea& Set);
