// Placeholder: replaced by the sheet sections.
#include "view/sections.h"

// Answers the sheet-section queries of the view's grid with fixed results: false, zero or an
// emptied output. TSections passes its queries on to TLocalSections, and the view owns the
// sections object that the grid asks.
TLocalSections::TLocalSections(std::string FileName) : fileName_(std::move(FileName)) {}
TLocalSections::~TLocalSections() = default;
bool TLocalSections::LoadFromFile() { return false; }
// Name is emptied even on failure, so a caller reusing one string, as WalkNames does, cannot see
// an earlier name.
bool TLocalSections::GetSectionName(double, double, double, std::string& Name) const {
  Name.clear();
  return false;
}
bool TLocalSections::GetSectionExtent(std::string_view, TExtent&) const { return false; }
// A scale of 500 gives 0, which DrawKind and RunSearch take as no division to walk.
double TLocalSections::NormalizeScale(double) const { return 0; }
void TLocalSections::ListScales(std::vector<std::string>& Strings) const { Strings.clear(); }
double TLocalSections::GetScaleAt(std::int32_t) const { return 0; }
// The grid record stays untouched, which ApplyScale relies on.
bool TLocalSections::GetSheetGrid(double, TSheetGrid&) const { return false; }
bool TLocalSections::GetCrossSizes(double, double&, double&) const { return false; }

TSections::TSections(std::string FileName, std::int32_t Zone, const TIdentList* NamedAreas)
    : TLocalSections(std::move(FileName)), zone_(Zone), namedAreas_(NamedAreas) {}
TSections::TSections(std::string FileName, std::int32_t Zone, const std::vector<TIdent>&)
    : TLocalSections(std::move(FileName)), zone_(Zone) {}
TSections::~TSections() = default;
bool TSections::GetSectionName(double X, double Y, double Scale, std::string& Name) const {
  // The qualified call is needed: unqualified, it would recurse into this method.
  return TLocalSections::GetSectionName(X, Y, Scale, Name);
}
bool TSections::GetSectionExtent(std::string_view Name, TExtent& Extent) const {
  return TLocalSections::GetSectionExtent(Name, Extent);
}
double TSections::NormalizeScale(double Scale) const { return TLocalSections::NormalizeScale(Scale); }
void TSections::ListScales(std::vector<std::string>& Strings) const { TLocalSections::ListScales(Strings); }
double TSections::GetScaleAt(std::int32_t Index) const { return TLocalSections::GetScaleAt(Index); }
bool TSections::GetSheetGrid(double Scale, TSheetGrid& Grid) const {
  return TLocalSections::GetSheetGrid(Scale, Grid);
}
bool TSections::GetCrossSizes(double Scale, double& Spacing, double& Arm) const {
  return TLocalSections::GetCrossSizes(Scale, Spacing, Arm);
}

#include "view/tvview.h"

// The previous sections are destroyed here, so no grid walk may still hold them; scales already
// stored in TGGrid change only when applied again.
void TTvView::SetSheetSections(std::unique_ptr<TSections> Sections) { sheetSections_ = std::move(Sections); }
bool TTvView::ReloadSheetSections() { return false; }
