// What the topographic objects install at start: the objects manager of
// every cadastral view (through the view's registry of per-view parts),
// with the view's map, the main form's interface programs and the object
// information window as its neighbours, and the provider of the base
// intersection's area objects (the manager of the group's view). The program calls it once before
// its first document window; tests that need the real manager call it in
// their set-up. GUI thread only.
#pragma once

void InstallTopoObjects();
