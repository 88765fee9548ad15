/*
 * Keeps the drawing parameters it is given and passes each line to the canvas unclipped, since
 * NothingApplies is true whatever was collected.
 */
#include "printing/occlusion.h"

#include "drawing/drawparams.h"

// The groups are not built yet: nothing is masked.
struct TTextBoundsList::TImpl {
  std::unique_ptr<TDrawParams> Params;
};

TTextBoundsList::TTextBoundsList(std::unique_ptr<TDrawParams> Params) : impl_(std::make_unique<TImpl>()) {
  impl_->Params = std::move(Params);
}

// Defined here, where TImpl is complete and can be deleted.
TTextBoundsList::~TTextBoundsList() = default;

void TTextBoundsList::Collect(TObject*) {}

void TTextBoundsList::SelectSublayer(TObject*) {}

bool TTextBoundsList::NothingApplies() const { return true; }

void TTextBoundsList::DrawClippedLine(const TRealEnds& Seg, TRealCanvas& Canvas) { Canvas.LineOrDot(Seg); }

void InstallPrintClipFactory() {}
