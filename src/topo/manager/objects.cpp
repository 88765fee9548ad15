#include "topo/manager/objects.h"

#include <algorithm>

#include "topo/database/colourmode.h"
#include "topo/database/objectdb.h"
#include "topo/edit/compose.h"
#include "topo/edit/composeview.h"

// Built on the first call and kept until program exit, so a manager may hold its address.
TObjectViewI& NullObjectView() {
  static TNullObjectView view;
  return view;
}

TObjectNotifierI& NullObjectNotifier() {
  static TNullObjectNotifier notifier;
  return notifier;
}

TObjectInfoWindowI& NullObjectInfoWindow() {
  static TNullObjectInfoWindow window;
  return window;
}

TObjects::TObjects(std::uint16_t UserNumber, const TObjectNeighbours& Neighbours, TNTvView* MapView)
    : UserNumber(UserNumber),
      mapView_(MapView),
      view_(Neighbours.View != nullptr ? Neighbours.View : &NullObjectView()),
      notifier_(Neighbours.Notifier != nullptr ? Neighbours.Notifier : &NullObjectNotifier()),
      infoWindow_(Neighbours.InfoWindow != nullptr ? Neighbours.InfoWindow : &NullObjectInfoWindow()) {
  DetachedSubObjects.reserve(30);
  ShownParts.reserve(50);
  SubElements.reserve(100);
}

TObjects::~TObjects() {
  // A tool installed by the manager does nothing from here on.
  alive_.reset();
  // A running edit lets its records go before the files close.
  if (Opened) EndObjectEdit();
  ForgetDatabases();
}

void TObjects::AddHistory(TObjectDatabase* Database) {
  if (History.size() >= kHistoryLimit) {
    if (HistoryPosition < kHistoryHalf) {
      History.pop_back();
    } else {
      // Erasing the front shifts the later entries down, so the position follows: from 999 it
      // becomes 998, and the new entry lands at 999.
      History.erase(History.begin());
      --HistoryPosition;
    }
  }
  // The position stays within the list: a new entry goes at most at its end.
  const std::size_t at = static_cast<std::size_t>(std::clamp<std::int32_t>(
      HistoryPosition + 1, 0, static_cast<std::int32_t>(History.size())));
  History.insert(History.begin() + static_cast<std::ptrdiff_t>(at),
                 std::make_unique<THistory>(Database, ActiveObject));
  HistoryPosition = static_cast<std::int32_t>(at);
}

void TObjects::UnmarkShownElements() {
  if (CurrentDatabase != nullptr) {
    for (const auto& part : ShownParts) {
      if (!part->IsSubObject()) {
        CurrentDatabase->MarkElement(kColourModeNormal, part->Layer, part->Identifier, false);
        continue;
      }
      const auto owner = static_cast<std::int32_t>(part->Identifier);
      // The predicate runs once per element and repaints it before the entry is destroyed.
      std::erase_if(SubElements, [&](const std::unique_ptr<TSubElement>& e) {
        if (e->SubObject != owner) return false;
        CurrentDatabase->MarkElement(kColourModeNormal, e->Layer, e->Identifier, false);
        return true;
      });
    }
  }
  // The list is emptied even without a current database, when nothing is repainted.
  ShownParts.clear();
}

bool TObjects::GetActiveObjectRecord(TObjectRecord& Record) const {
  if (ActiveObject == -1) return false;
  Record = ActiveRecord;
  return true;
}

// Unmarking comes first and relies on CurrentDatabase still being the one that painted the object.
void TObjects::Deactivate() {
  if (ActiveObject != -1) UnmarkShownElements();
  ActiveObject = -1;
}
