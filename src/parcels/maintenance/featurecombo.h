// The feature choice list of the maintenance windows: a TMyComboBox whose
// field holds a feature code (0..99) and whose drop-down describes it.
// First, for every code whose control-network class in the base's class
// table is 1..4, the code followed by " - Osnowa klasy I", " - Osnowa klasy
// II", " - Osnowa klasy III" or " - Osnowa pomiarowa"; then, for every code
// with a name in the base's feature table, the code, " - " and the name.
// Choosing a line puts the code into the field.
//
// GUI thread only. The combo box and the base are the caller's; the fill
// copies what it needs and keeps no reference to either.
#pragma once

class TDataBase;
class TMyComboBox;

// Appends the lines described above to Combo's items; the field's text stays
// what it was (adding items selects none).
void FillFeatureCombo(TMyComboBox& Combo, const TDataBase& Base);
