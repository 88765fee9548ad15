// What an objects database and its manager ask of the neighbours that live
// elsewhere or come later: the map view the objects are shown on, the
// running interface programs and object interfaces to be told about an
// activation, and the object information window. Each is a small interface
// with a null implementation that does nothing; the manager of a cadastral
// view installs the real ones (topo/manager/tvobjectview.h for the view),
// the tests fakes.
//
// GUI thread only. The manager does not own the neighbours it is given; the
// null implementations are program-wide objects without state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/geometry/realgeom.h"

class IScaleCorrection;
class TEGraphObj;
class TObjectDatabase;
struct TRecDescrC;
class TRecShowC;
class TWarstwaOgolna;
struct TObjectRecord;

// The map view of the manager, as marking, picking and finding use it.
class TObjectViewI {
 public:
  virtual ~TObjectViewI() = default;
  // Redraws Sublayer after the colour of Object, one of its objects,
  // changed. Null: nothing.
  virtual void RedrawSublayer(TEGraphObj& Object, TWarstwaOgolna& Sublayer) = 0;
  // Empties the view's current marker set, the crosses of marked objects.
  virtual void PrepareMarkers() = 0;
  // Adds a cross at (X, Y) to the current marker set.
  virtual void AddMarker(double X, double Y) = 0;
  // Redraws the current marker set.
  virtual void RedrawMarkers() = 0;
  // The visible map rectangle becomes R; the view redraws.
  virtual void SetWindow(const TRealRect& R) = 0;
  // The current tool's hint ("short|long"; empty clears it).
  virtual void SetToolHint(const std::string& Hint) = 0;
  // The projection parameter of corrected lengths (null: uncorrected).
  virtual const IScaleCorrection* ScaleCorrection() const = 0;
};

// The outside programs told about an activation.
class TObjectNotifierI {
 public:
  virtual ~TObjectNotifierI() = default;
  // The main form's CanRunInterface button is down. Null: false.
  virtual bool CanRunInterface() const = 0;
  // Every running interface program is told that something changed.
  virtual void NotifyAllChanged() = 0;
  // The record's interfaces of kind 3 are told about the object just read
  // (the real notifier hands it to NotifyObjectInterfaces of
  // topo/exchanges.h, without messages).
  virtual void NotifyObjectInterfaces(TObjectDatabase& Database, const TObjectRecord& Record) = 0;
};

// The object information window, shown modally.
class TObjectInfoWindowI {
 public:
  virtual ~TObjectInfoWindowI() = default;
  virtual void Show(const std::vector<std::unique_ptr<TRecShowC>>& Parts, const TRecDescrC& Description,
                    const TObjectRecord& Record, TObjectDatabase& Database) = 0;
};

class TNullObjectView final : public TObjectViewI {
 public:
  void RedrawSublayer(TEGraphObj&, TWarstwaOgolna&) override {}
  void PrepareMarkers() override {}
  void AddMarker(double, double) override {}
  void RedrawMarkers() override {}
  void SetWindow(const TRealRect&) override {}
  void SetToolHint(const std::string&) override {}
  const IScaleCorrection* ScaleCorrection() const override { return nullptr; }
};

class TNullObjectNotifier final : public TObjectNotifierI {
 public:
  bool CanRunInterface() const override { return false; }
  void NotifyAllChanged() override {}
  void NotifyObjectInterfaces(TObjectDatabase&, const TObjectRecord&) override {}
};

class TNullObjectInfoWindow final : public TObjectInfoWindowI {
 public:
  void Show(const std::vector<std::unique_ptr<TRecShowC>>&, const TRecDescrC&, const TObjectRecord&,
            TObjectDatabase&) override {}
};

// The program-wide null neighbours.
TObjectViewI& NullObjectView();
TObjectNotifierI& NullObjectNotifier();
TObjectInfoWindowI& NullObjectInfoWindow();
