// The layer panel's operations on whole layers: loading, unloading,
// restoring, saving, re-indexing, the state on a date, archive purging,
// statistics, the default order, marking through a filter, emptying and the
// list of layers. The panel's buttons call these.
#include "shell/layerpanel.h"

void TWarstwyControl::FinishLoad() {}
bool TWarstwyControl::AskSaveFirst(bool) { return true; }
void TWarstwyControl::LoadAllClick() {}
void TWarstwyControl::LoadExtentClick() {}
void TWarstwyControl::LoadPickedClick() {}
bool TWarstwyControl::LoadInPickedRect(TKrzyz&) { return true; }
void TWarstwyControl::RectPickEnded() {}
void TWarstwyControl::UnloadClick() {}
void TWarstwyControl::RestoreOriginalClick() {}
void TWarstwyControl::DelSelectionsClick() {}
void TWarstwyControl::SaveClick() {}
void TWarstwyControl::SaveAllClick() {}
void TWarstwyControl::ReIndexClick() {}
void TWarstwyControl::ArchiwumClick() {}
void TWarstwyControl::DeleteArchiveClick() {}
void TWarstwyControl::StatLoadedClick() {}
void TWarstwyControl::StatAllClick() {}
void TWarstwyControl::DefaultOrderClick() {}
void TWarstwyControl::HelpClick() {}
void TWarstwyControl::MarkElementsClick() {}
void TWarstwyControl::UnmarkElementsClick() {}
void TWarstwyControl::ClearLayersClick() {}
void TWarstwyControl::ListLayersClick() {}
void TWarstwyControl::TransformClick() {}
