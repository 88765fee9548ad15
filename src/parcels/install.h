// What the parcel and point operations install at start: the point, parcel
// and editor command objects of every main parcels group (through the
// group's makers). The program calls it once before its first document
// window; tests that need the real command objects call it in their set-up.
// GUI thread only.
#pragma once

void InstallParcelOperations();
