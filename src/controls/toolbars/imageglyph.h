// A toolbar button's glyph taken from an image list by index: the button
// shows image Index of the list, transparent where the list's image is.
//
// GUI thread only. The button takes its own copy; the list is not kept.
#pragma once

#include "controls/toolbars/toolbarbutton.h"
#include "platform/paint/imagelist.h"

// False, and the glyph left as it was, for an index the list does not hold.
bool SetGlyphFromImageList(TToolbarButton& Button, const platform::TImageList& List, int Index);
