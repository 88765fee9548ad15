/*
 * Picks the sections for a view: its own, or else ones built from the main form's zone and window
 * areas.
 */
#include "shell/programsections.h"

#include "shell/mainform.h"
#include "view/tvview.h"

std::unique_ptr<TSections> MakeProgramSections(const TMainForm& Main) {
  return std::make_unique<TSections>(std::string(), Main.Settings.Config.Zone, Main.WindowAreas);
}

TLocalSections& SectionsFor(const TMainForm& Main, TTvView* View, std::unique_ptr<TSections>& Temporary) {
  if (View != nullptr && View->SheetSections() != nullptr) return *View->SheetSections();
  // Built once, then reused; the caller's Temporary must outlive the returned reference.
  if (!Temporary) Temporary = MakeProgramSections(Main);
  return *Temporary;
}
