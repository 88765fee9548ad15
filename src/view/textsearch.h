// The searches of the texts of a view's layer tree.
//
// GUI thread only.
#pragma once

class TTvView;
class TViewMarkerI;

// "Szukaj": the user types a text and may choose a place in the tree. On
// OK, Marker is cleared and gets a point at every matching text; true.
// Cancelled: false, Marker as it was.
bool SearchTextIntoMarker(TTvView& View, TViewMarkerI& Marker);
