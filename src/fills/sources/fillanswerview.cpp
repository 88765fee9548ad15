/*
 * Serves the reading of an interface answer with parcels, filters and topographic objects taken
 * from a cadastral view. Parcel lookups go through one of two adapters, one over a base of the
 * view and one over a base opened for the answer, and both build their polygons with the same
 * helper. Objects take another path: the database fills a sink that passes each polygon on to the
 * hatched-area set. The interface of an object answer has to be resolved before its objects are
 * filled, because that step remembers the database the later calls use.
 */
#include "fills/sources/fillanswerview.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "cadastre/filters/filterdescr.h"
#include "cadastre/group/lotsdb.h"
#include "cadastre/view/ntvview.h"
#include "cadbase/database.h"
#include "cadbase/files/numbers.h"
#include "cadbase/services/lotmodel.h"
#include "cadbase/services/lotsservice.h"
#include "fills/layers/filledarea.h"
#include "fills/sources/fillbylots.h"
#include "fills/sources/fillbyobjects.h"
#include "fills/windows/filterlotswnd.h"
#include "platform/gui/controls/controls_std.h"
#include "platform/gui/forms/dialogs.h"
#include "platform/gui/app/application.h"
#include "shell/config/config.h"
#include "shell/frame/mainformimp.h"
#include "topo/database/fillsink.h"
#include "topo/store/objrecords.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace fillanswerview {

// A parcel's ring in the fill polygon's order and its extent with the axes
// exchanged.
bool LotPolygon(TLotsService& Lots, const TLotRecord& Lot, std::vector<TFillPoint>& Ring, TPolygonExtent& Extent) {
  // The points are read into a local list first, so a ring that cannot be read leaves Ring and
  // Extent as they were.
  TObjList points;
  if (!Lots.ReadLotRing(Lot, kRingCoords, points)) return false;
  Ring.clear();
  Ring.reserve(static_cast<std::size_t>(points.Count()));
  for (std::int32_t i = 0; i < points.Count(); ++i) {
    const auto* p = points.ItemAs<TPointGCoord>(i);
    // A base point with X 100 and Y 200 becomes {200, 100}. The extent below must exchange its
    // axes in the same way, or it would not enclose the ring.
    Ring.push_back({p->Y, p->X});
  }
  Extent = {Lot.Extent.MinY, Lot.Extent.MaxY, Lot.Extent.MinX, Lot.Extent.MaxX};
  return true;
}

// The chosen base of the view with its loaded parcels (the record numbers
// gathered once per reading) and its record texts for the filters.
class TGroupLots : public TAnswerLotsI {
 public:
  // The loaded parcels are a snapshot taken here: parcels loaded into the view later are not seen
  // by this object.
  explicit TGroupLots(TLotsDB& Group) : group_(Group), source_(Group) {
    for (std::int32_t recNo : source_.LoadedLots()) loaded_.insert(recNo);
  }
  bool AnyLoaded() override { return !loaded_.empty(); }
  bool IsLoaded(const std::string& Number) override {
    const std::int32_t recNo = group_.LotsService().FindLot(Number);
    // A negative record number means the parcel was not found.
    return recNo >= 0 && loaded_.count(recNo) != 0;
  }
  bool ReadLot(const std::string& Number, TAnswerFilterI* Filter, std::vector<TFillPoint>& Ring,
               TPolygonExtent& Extent) override {
    TLotClass lot;
    if (!group_.LotsService().FindLotEx(Number, lot, true)) return false;
    // A null Filter gives a null cast, and the parcel then passes untested. Otherwise the record
    // text is built with the filter's own field mask before the filter judges it.
    if (auto* filter = dynamic_cast<TAnswerRecordFilter*>(Filter))
      if (!filter->Descr().PassFilter(source_.LotText(lot.Rec, filter->Mask()))) return false;
    return LotPolygon(group_.LotsService(), lot.Rec, Ring, Extent);
  }

 private:
  TLotsDB& group_;
  TLotsDBFillSource source_;
  std::set<std::int32_t> loaded_;
};

// Another base, opened read-only for one answer.
class TOtherLots : public TAnswerLotsI {
 public:
  explicit TOtherLots(std::unique_ptr<TDataBase> Base) : base_(std::move(Base)), lots_(*base_) {}
  bool AnyLoaded() override { return false; }
  bool IsLoaded(const std::string&) override { return false; }
  bool ReadLot(const std::string& Number, TAnswerFilterI*, std::vector<TFillPoint>& Ring,
               TPolygonExtent& Extent) override {
    TLotClass lot;
    // The order matters: lot.Rec is filled by the search, so the ring is read only after the
    // parcel was found.
    return lots_.FindLotEx(Number, lot, true) && LotPolygon(lots_, lot.Rec, Ring, Extent);
  }

 private:
  // Must stay declared before lots_, which is built over *base_ and has to be destroyed before it.
  std::unique_ptr<TDataBase> base_;
  TLotsService lots_;
};

// The set as the database's fill sees it: each polygon described by the
// object's base type (its code when it has none) and identifier.
class TSetSink : public TObjectFillSinkI {
 public:
  explicit TSetSink(TFilledArea& Set) : set_(Set) {}
  void SetEntryValue(std::int32_t Index, std::uint32_t Colour) override {
    set_.SetColor(Index, static_cast<std::int32_t>(Colour));
  }
  void SetColorStyle(std::int32_t Index, std::int32_t Style) override { set_.SetStyleSlot(Index, Style); }
  void AddPolygon(std::int32_t ColourIndex, std::int32_t StyleIndex, const TObjectRecord& Top,
                  std::vector<double> Points, std::int32_t Count, const TExtent& Extent) override {
    std::vector<TFillPoint> points;
    // Points holds two numbers for each point, and the smaller of both counts is used. With Count
    // 5 and 8 numbers, 4 points are read; a negative Count gives none.
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(Count, 0)), Points.size() / 2);
    points.reserve(n);
    for (std::size_t i = 0; i < n; ++i) points.push_back({Points[2 * i], Points[2 * i + 1]});
    // The description joins this text and the identifier with a byte of value 1, so type "AB" and
    // identifier "7" stay separable.
    const std::string kind = Top.BaseType == NoBaseType ? Top.Code : Top.BaseType;
    // A style at or beyond kFillStyleSlots falls back to slot 0. The colour index is only narrowed
    // to 16 bits here, so its range has to be checked by the caller.
    set_.AddPolygon(static_cast<std::uint16_t>(ColourIndex),
                    static_cast<std::uint16_t>(StyleIndex >= kFillStyleSlots ? 0 : StyleIndex),
                    TPolygonExtent{Extent.MinY, Extent.MaxY, Extent.MinX, Extent.MaxX}, std::move(points), {},
                    kind + "\x01" + Top.Identifier);
  }

 private:
  TFilledArea& set_;
};

// The user of the program's main form (0 without one).
std::uint16_t LoggedUser() {
  // The cast gives null both when there is no main form and when it is of another class.
  auto* main = dynamic_cast<TMainFormImp*>(platform::Application().MainForm());
  return main != nullptr ? main->LoggedUserNo : 0;
}

}  // namespace fillanswerview

using namespace fillanswerview;

// The object exists even when the filter refused to open, so the caller must look at Opened before
// using it. The mask is asked for only after a successful opening and otherwise stays 0.
TAnswerRecordFilter::TAnswerRecordFilter(TFilterDescr& Descr, bool& Opened) : descr_(Descr) {
  open_ = Opened = descr_.OpenFilter();
  if (open_) mask_ = descr_.GetFilterInfo();
}

TAnswerRecordFilter::~TAnswerRecordFilter() {
  // Closes only what the constructor opened, so a refused filter can be freed without a matching
  // close.
  if (open_) descr_.CloseFilter();
}

TViewAnswerEnv::TViewAnswerEnv(TNTvView& View, TLotsDB* ChosenBase,
                               std::function<const TFillInterfaceEntry*(const std::string&)> FindEntry)
    : view_(View), chosen_(ChosenBase), findEntry_(std::move(FindEntry)) {}

TViewAnswerEnv::~TViewAnswerEnv() = default;

void TViewAnswerEnv::Say(const std::string& Text, const std::string& Caption, bool Stop) {
  platform::MessageBox(Text, Caption, platform::MB_OK | (Stop ? platform::MB_ICONERROR : 0u));
}

TAnswerLotsI* TViewAnswerEnv::ChosenBase() {
  if (chosen_ == nullptr) return nullptr;
  // Built at the first request and kept, so the loaded parcels are gathered once for this
  // environment. The caller gets a borrowed pointer.
  if (chosenLots_ == nullptr) chosenLots_ = std::make_unique<TGroupLots>(*chosen_);
  return chosenLots_.get();
}

bool TViewAnswerEnv::OnlyLoadedLots() { return view_.Settings().HatchChosenOnly; }

std::unique_ptr<TAnswerLotsI> TViewAnswerEnv::OpenBase(const std::string& Directory, std::int32_t& Error) {
  auto base = std::make_unique<TDataBase>(Directory, LoggedUser(), true, true, false, kDefaultLotNumberFormat,
                                          kDefaultPointNumberFormat);
  // The code is copied out first, since the early return below destroys the base.
  Error = base->Error;
  if (Error != 0) return nullptr;
  return std::make_unique<TOtherLots>(std::move(base));
}

bool TViewAnswerEnv::ChooseFilter(bool Objects, const std::string& Name, std::unique_ptr<TAnswerFilterI>& Filter) {
  auto window = platform::MakeForm<TFilterLotsWnd>(!Objects);
  // An empty name, or one the list does not hold, gives a negative index and leads to the dialog.
  // A listed name is selected without showing the window.
  const int named = Name.empty() ? -1 : window->Filters->Items().IndexOf(Name);
  if (named >= 0)
    window->Filters->SetItemIndex(named);
  else if (window->ShowModal() != platform::mrOk)
    return false;
  // No descriptor means the choice of no filter, which is a success with Filter left untouched. A
  // chosen descriptor is held by reference, so it must outlive the filter made from it.
  TFilterDescr* descr = window->SelectedFilter();
  if (descr == nullptr) return true;
  bool opened = false;
  auto filter = std::make_unique<TAnswerRecordFilter>(*descr, opened);
  if (!opened) return false;
  Filter = std::move(filter);
  return true;
}

TAnswerEnvI::TObjectInterface TViewAnswerEnv::ObjectInterface(const std::string& Name) {
  // The checks run from the general to the particular, and the first that fails decides the
  // result. The database found at the end is kept in database_ for FillObject.
  if (OpenObjectsManager(view_.Objects()) == nullptr) return TObjectInterface::DatabasesClosed;
  const TFillInterfaceEntry* entry = findEntry_ ? findEntry_(Name) : nullptr;
  if (entry == nullptr) return TObjectInterface::NotListed;
  if (!entry->Object) return TObjectInterface::NotObjectInterface;
  // The databases may have been opened anew since the entry was listed (the
  // objects configuration does so): the entry's database is the one open now
  // over its catalogue.
  database_ = FindObjectFillDatabase(view_.Objects(), entry->Directory);
  // An entry whose directory no open database has any more is reported like one that left the
  // list.
  return database_ != nullptr ? TObjectInterface::Ready : TObjectInterface::NotListed;
}

bool TViewAnswerEnv::FilterObjectAnswers() { return view_.Settings().FilterObjectAnswers; }

void TViewAnswerEnv::FillObject(const std::string& Code, const std::string& Identifier, TAnswerFilterI* Filter,
                                std::int32_t ColourSlot, std::int32_t StyleSlot, TFilledArea& Set) {
  // Nothing is added until ObjectInterface has found a database.
  if (database_ == nullptr) return;
  TSetSink sink(Set);
  FillAnswerObject(*database_, Code, Identifier, dynamic_cast<TAnswerRecordFilter*>(Filter), ColourSlot, StyleSlot,
                   sink);
}
