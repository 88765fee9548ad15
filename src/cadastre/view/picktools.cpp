// The cadastral view's starters of the common picking tools and the drawing
// of a number while it is moved. GUI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "cadastre/group/lotsdb.h"
#include "cadastre/group/lotsdraw.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/services/lotmodel.h"
#include "drawing/canvastext.h"
#include "drawing/realcanvas.h"
#include "objects/libraries/styledcanvas.h"
#include "view/snap/latch.h"
#include "view/tools/hinttools.h"
#include "view/tools/pointtools.h"
#include "view/tools/texttools.h"

namespace picktools {

// The tool with its Data and prompt, installed on View: the view owns it
// from then on; the tool is answered for its caller's further settings.
template <class T>
T* Install(TTvView& View, std::unique_ptr<T> Tool, std::uint32_t Data, const std::string& Prompt) {
  Tool->Extra = Data;
  Tool->SetHint(Prompt);
  T* installed = Tool.get();
  View.SetKrzyz(std::move(Tool));
  return installed;
}

// The leader of a number with a reference line: from the end of its rule
// line that its justification puts nearest (the canvas's choice).
constexpr std::uint8_t kLeaderByJustification = 1;

}  // namespace picktools

TWskPunktKrzyz* TNTvView::StartWskPunktKrzyz(std::uint32_t Data, TKrzyzPointEvent OnPoint,
                                             const std::string& Prompt) {
  return picktools::Install(*this, std::make_unique<TWskPunktKrzyz>(Status(), std::move(OnPoint)), Data, Prompt);
}

std::unique_ptr<TLWskPunktKrzyz> TNTvView::StartLWskPunktKrzyz(std::uint32_t Data, bool ReturnOnly,
                                                               TKrzyzPointEvent OnPoint, const std::string& Prompt) {
  auto tool = std::make_unique<TLWskPunktKrzyz>(Status(), std::move(OnPoint));
  if (!ReturnOnly) {
    picktools::Install(*this, std::move(tool), Data, Prompt);
    return nullptr;
  }
  tool->Extra = Data;
  tool->SetHint(Prompt);
  return tool;
}

TTwoShot* TNTvView::StartTwoShot(std::uint32_t Data, TKrzyzPointEvent OnPoint, TShotSearchEvent Search,
                                 const std::string& Prompt) {
  return picktools::Install(*this, std::make_unique<TTwoShot>(Status(), std::move(OnPoint), std::move(Search)),
                            Data, Prompt);
}

TChainShot* TNTvView::StartChainShot(std::uint32_t Data, TKrzyzPointEvent OnPoint, TShotSearchEvent Search,
                                     const std::string& Prompt) {
  return picktools::Install(*this, std::make_unique<TChainShot>(Status(), std::move(OnPoint), std::move(Search)),
                            Data, Prompt);
}

TWskKoloKrzyz* TNTvView::StartWskKoloKrzyz(std::uint32_t Data, TKrzyzPointEvent OnPoint,
                                           const std::string& Prompt) {
  return picktools::Install(*this, std::make_unique<TWskKoloKrzyz>(Status(), std::move(OnPoint)), Data, Prompt);
}

TWskKoloPunktKrzyz* TNTvView::StartWskKoloPunktKrzyz(std::uint32_t Data, TKrzyzPointEvent OnPoint,
                                                     const std::string& Prompt) {
  return picktools::Install(*this, std::make_unique<TWskKoloPunktKrzyz>(Status(), std::move(OnPoint)), Data,
                            Prompt);
}

TMoveNapisKrzyz* TNTvView::StartMoveNapisKrzyz(std::uint32_t Data, float Size, std::uint16_t FontNumber,
                                               const TTextStyleParams& Style, TKrzyzPointEvent OnPoint,
                                               TNapisSearchEvent Search, TKrzyzFinishEvent OnFinish,
                                               const std::string& Prompt) {
  auto tool = std::make_unique<TMoveNapisKrzyz>(Status(), std::move(OnPoint), std::move(Search), Size, FontNumber,
                                                Style);
  tool->OnFinish = std::move(OnFinish);
  return picktools::Install(*this, std::move(tool), Data, Prompt);
}

std::unique_ptr<TWskNapisKrzyz> TNTvView::StartWskNapisKrzyz(const std::string& Text, std::uint8_t TextFlag,
                                                             std::uint8_t Flag4, float Size, std::uint16_t FontNumber,
                                                             const TTextStyleParams& Style, double TargetX,
                                                             double TargetY, TKrzyzPointEvent OnPoint,
                                                             TKrzyzFinishEvent OnFinish, const std::string& Prompt) {
  auto tool = std::make_unique<TWskNapisKrzyz>(Status(), std::move(OnPoint), Text, TextFlag, Flag4, Size, FontNumber,
                                               Style, TargetX, TargetY);
  tool->OnFinish = std::move(OnFinish);
  tool->SetHint(Prompt);
  return tool;
}

std::unique_ptr<TZoomRect> TNTvView::StartZoomRect(bool ReturnOnly, TKrzyzPointEvent OnPoint,
                                                   const std::string& Prompt) {
  auto tool = std::make_unique<TZoomRect>(Status(), std::move(OnPoint));
  tool->SetHint(Prompt);
  if (ReturnOnly) return tool;
  SetKrzyz(std::move(tool));
  return nullptr;
}

TRectKrzyz* TNTvView::StartRectKrzyz(std::uint32_t Data, TKrzyzPointEvent OnPoint, const std::string& Prompt) {
  return picktools::Install(*this, std::make_unique<TRectKrzyz>(Status(), std::move(OnPoint)), Data, Prompt);
}

void TNTvView::PaintLotNumber(TRealCanvas& Canvas, const TLotsDB& Group, bool IsPoint, double X, double Y,
                              double NumberX, double NumberY, const std::string& Text, std::uint32_t Colour,
                              double Height, std::int8_t Justification, std::uint8_t Underline, std::uint8_t Italic,
                              const TTextStyleParams& Style) {
  Canvas.SetDrawOption(doUpright, true);
  Canvas.Pen->SetColor(Colour);
  // Copy: the tool surface inverts whatever the pen's mode, and any other
  // canvas shows the colour.
  Canvas.Pen->SetMode(platform::pmCopy);
  Canvas.Pen->SetWidth(1);
  Canvas.SetSize(Height);
  Canvas.SetJustification(JustificationOf(Justification));
  Canvas.SetUnderline(Underline != 0);
  Canvas.SetItalic(Italic != 0);
  Canvas.SetScaleAnchors(Style);

  // The display names leave their text alone for a mode they do not know:
  // such a mode shows the number whole.
  std::string shown = Text;
  if (IsPoint)
    PointDisplayName(Group, Text, shown);
  else
    LotDisplayName(Group, Text, shown);
  if (shown.empty()) return;

  if (Justification < 0)
    Canvas.VectorTextOut(shown, picktools::kLeaderByJustification, TRealPoint{NumberX, NumberY}, 0,
                         TRealPoint{X, Y});
  else
    Canvas.VectorTextOut(shown, lmNone, TRealPoint{NumberX, NumberY}, 0, TRealPoint{0, 0});
}

void TNTvView::DrawLotNumber(const TLotsDB& Group, bool IsPoint, double X, double Y, double NumberX, double NumberY,
                             const std::string& Text, std::uint32_t Colour, double Height, std::int8_t Justification,
                             std::uint8_t Underline, std::uint8_t Italic, const TTextStyleParams& Style) {
  TXORCanvas* canvas = GetXorCanvas();
  PaintLotNumber(*canvas, Group, IsPoint, X, Y, NumberX, NumberY, Text, Colour, Height, Justification, Underline,
                 Italic, Style);
  canvas->FlushLines();
  // A repaint draws the tools' figures again: a number drawn as one of
  // them must not ask for yet another repaint from inside it.
  if (Krzyz() != nullptr && (Krzyz()->Flags & TKrzyz::kRepainting) != 0) return;
  InvalidateAll();
}
