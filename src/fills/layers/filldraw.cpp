// The drawing of a hatched-area set.
#include "fills/layers/filledarea.h"

void TFilledArea::Draw(TRealCanvas& Canvas) { (void)Canvas; }
