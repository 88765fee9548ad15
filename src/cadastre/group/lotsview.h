// What a parcels group and its sublayers ask of the cadastral view that holds
// them: the projection zone, the survey-document service, the switch of the
// inserted parcel numbers, the display buttons the sublayers keep in step,
// the state of the extra and contour bases shown by their group nodes, the
// root of the layer tree (where the number text layer is found), the scale
// the view shows and a redraw. The cadastral view implements it; the tests
// use a fake.
//
// GUI thread, except InsertedNumbersShown and ScaleDenominator, which the
// redraw thread reads while it draws. Nothing returned is owned by the
// caller.
#pragma once

#include <cstdint>

class TCadastralToolsI;
class TGrupaWarstw;
class TOperatServiceI;
class TWarstwaOgolna;

class TLotsViewI {
 public:
  virtual ~TLotsViewI() = default;

  // The view's projection zone.
  virtual std::int32_t ProjectionZone() const = 0;
  // The view's survey-document service (the main base's group takes it);
  // null: none.
  virtual TOperatServiceI* SurveyDocuments() = 0;
  // Whether the parcel numbers placed by the number tools are drawn. Any
  // thread.
  virtual bool InsertedNumbersShown() const = 0;
  // The scale denominator the view shows at (its configured scale times
  // 1000). Any thread.
  virtual double ScaleDenominator() const = 0;
  // The display buttons of a main or extra base, and of a contours base,
  // set from the group's shown flag of sublayer Kind (0..5).
  virtual void SyncLotDisplayButtons(int Kind) = 0;
  virtual void SyncContourButtons(int Kind) = 0;
  // Whether any group of the extra bases (of the contour bases) is shown,
  // and whether any has something loaded.
  virtual void ExtraLotsState(bool& Shown, bool& Loaded) = 0;
  virtual void ContoursState(bool& Shown, bool& Loaded) = 0;
  // The root of the view's layer tree; null while it has none.
  virtual TGrupaWarstw* LayerRoot() = 0;
  // Queues a redraw of Node (null: of the whole view). Never waits.
  virtual void QueueRedraw(TWarstwaOgolna* Node) = 0;
  // Tool button enabling: the main form's cadastral toolbars while the
  // view's document window is the active one (they are shared by every
  // document, and another's must not be touched); null otherwise. GUI
  // thread.
  virtual TCadastralToolsI* ActiveTools() { return nullptr; }
  // Display switches of the point and parcel toolbars: the groups of the
  // extra parcel bases queued for drawing over the picture. GUI thread.
  virtual void QueueExtraLotsRedraws() {}
};

// The view of a group that has no window (benchmarks, fuzz harnesses):
// projection zone 2, no survey documents, the map at 1:ScaleDenominator,
// no layer tree, nothing drawn or switched. Any thread that owns the group.
class TNullLotsView final : public TLotsViewI {
 public:
  explicit TNullLotsView(double ScaleDenominator = 1000.0) : scale_(ScaleDenominator) {}
  std::int32_t ProjectionZone() const override { return 2; }
  TOperatServiceI* SurveyDocuments() override { return nullptr; }
  bool InsertedNumbersShown() const override { return false; }
  double ScaleDenominator() const override { return scale_; }
  void SyncLotDisplayButtons(int) override {}
  void SyncContourButtons(int) override {}
  void ExtraLotsState(bool& Shown, bool& Loaded) override { Shown = Loaded = false; }
  void ContoursState(bool& Shown, bool& Loaded) override { Shown = Loaded = false; }
  TGrupaWarstw* LayerRoot() override { return nullptr; }
  void QueueRedraw(TWarstwaOgolna*) override {}

 private:
  double scale_;
};
