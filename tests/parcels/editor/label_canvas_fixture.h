// The parcel editor's small base with a label canvas of 200 x 200 pixels
// over (0, 0, 100, 100) and a square stroke font, so that parcel and point
// numbers are hit by their labels. Shared by the tests of the editor's and
// the toolbars' number tools.
//
// GUI thread only. The fixture owns the canvas, its bitmap and the font
// folder; the group only borrows the canvas until TearDown.
#pragma once

#include <memory>

#include "common/scratch_folder.h"
#include "common/square_font.h"
#include "drawing/canvascfg.h"
#include "drawing/strokefont.h"
#include "drawing/windowdim.h"
#include "objects/libraries/styledcanvas.h"
#include "parcels/editor/editor_fixture.h"
#include "platform/paint/gdiimage.h"

namespace editor_fixture {

class LabelCanvasFixture : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    if (HasFatalFailure()) return;
    PutSquareFont(fonts_);
    dims_.SetWorldRect(TRealRect{0, 0, 100, 100});
    dims_.SetDeviceSize(200, 200);
    konf_.GetGroup(std::make_unique<TCanvasCfg>())->Skala = 1000;
    canvas_ = std::make_unique<TDefRealCanvas>(&bitmap_.Canvas(), konf_, &dims_);
    group_->SetLabelCanvas(canvas_.get());
  }
  void TearDown() override {
    if (group_) group_->SetLabelCanvas(nullptr);
    FontManager().SetFolder("");
    EditorFixture::TearDown();
  }

  ScratchFolder fonts_;
  TKonfiguracja konf_;
  TWindowDim dims_;
  TBitmap bitmap_{200, 200};
  std::unique_ptr<TDefRealCanvas> canvas_;
};

}  // namespace editor_fixture
