// The columns of the object list (topo/database/listline.h) as the list
// window "Lista obiektów" (objectlistwnd.h) has them checked, for the list
// command, which hands them to TObjectDatabase::WriteObjectList.
//
// GUI thread only; reads the window, owns nothing.
#pragma once

#include "topo/database/listline.h"

class TObjectListWnd;

TObjectListColumns ListColumnsOf(const TObjectListWnd& Window);
