// What the hatched areas install at start: the hatched-areas part of every
// cadastral view (through the view's registry of per-view parts). At every
// attach of a database set the part makes the view's group layer
// "Szrafury" from the set's fill directories in "baza.ini", adds it to the
// view's tree, loads the visible sets the view's window needs when the map
// is drawn, answers the view's close query, and shows the view's manager
// window "Szrafury" ("Mapa → Szrafury"; one per view, made on first use and
// freed when it closes or before the group goes). It also lists the
// manager's sources again after the configuration window's OK
// (ConfigFileServices().RefreshHatchedAreas), and installs the fill-style
// picker of the raster windows (rasterstylepicker.h). The program calls it once
// before its first document window; tests that need the part call it in
// their set-up. GUI thread only.
#pragma once

class TFillWnd;
class TNTvView;

void InstallFills();

// The open manager window of View (null: none, or the view has no
// hatched-areas part).
TFillWnd* FillWindowOf(TNTvView& View);
