// Placeholder: replaced by the text search.
#include "view/textsearch.h"

bool SearchTextIntoMarker(TTvView&, TViewMarkerI&) { return false; }
