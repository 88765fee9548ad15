// The objects manager's commands of the menu "&Obiekty" that work on many
// objects at once: the object list written to a text file and the area
// objects made from the building extraction's file. GUI thread only.
#include "topo/manager/objects.h"

void TObjects::ListObjectsToFile() {}

void TObjects::MakeAreaObjects() {}
