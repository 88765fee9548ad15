// The status lamp a raster drawing turns green when it shows a raster at
// full resolution (one raster pixel to at least one device pixel, on
// screen). The program installs the lamp's sink; without one nothing
// happens. The sink is called on the redraw thread and must only post to
// the GUI thread.
#pragma once

// Installs Sink (null: none) for the whole program; GUI thread, before the
// views draw.
void SetRasterLampSink(void (*Sink)());
// Tells the installed sink, if any. Any thread.
void ShowRasterLampGreen();
