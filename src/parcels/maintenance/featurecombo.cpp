#include "parcels/maintenance/featurecombo.h"

#include "cadastre/windows/pointwnd.h"

// The point window fills its feature list the same way: one fill for both.
void FillFeatureCombo(TMyComboBox& Combo, const TDataBase& Base) { FillFeatureChoices(Combo, Base); }
