// The objects manager installed for every cadastral view: the view's
// factory makes one manager with its view, notifier and information-window
// neighbours when the view is made, and the base intersection reads the
// area objects of a parcels group's view through that manager. GUI thread
// only.
#include "topo/install.h"

#include <memory>

#include "cadastre/view/ntvview.h"
#include "cadastre/view/viewparts.h"
#include "platform/gui/app/application.h"
#include "parcels/intersection/crossbases.h"
#include "shell/frame/mainformimp.h"
#include "topo/manager/crossobjects.h"
#include "topo/manager/objects.h"
#include "topo/manager/tvobjectview.h"
#include "topo/windows/objectinfo.h"

// Named, not anonymous: the unity build puts this file beside others.
namespace topoinstall {

// The neighbours of one view's manager; a base of the manager below, so
// that they are made before it and go after it.
struct TViewObjectNeighbours {
  explicit TViewObjectNeighbours(TNTvView& View) : ViewPart(View), NotifierPart(View) {}
  TTvObjectView ViewPart;
  TTvObjectNotifier NotifierPart;
  TObjectInfoWindow InfoWindowPart;
};

// The manager of a cadastral view with its neighbours, and its databases
// as the intersection sees them.
class TViewObjects final : private TViewObjectNeighbours, public TObjects {
 public:
  TViewObjects(TNTvView& View, std::uint16_t UserNumber)
      : TViewObjectNeighbours(View),
        TObjects(UserNumber, TObjectNeighbours{&ViewPart, &NotifierPart, &InfoWindowPart}, &View) {}

  TObjectsCrossObjects CrossPart{*this};
};

// The intersection's objects of a group whose view is a cadastral view with
// this manager; none for any other group.
TCrossObjects* CrossObjectsOfGroup(TLotsDB& Group) {
  auto* view = dynamic_cast<TNTvView*>(&Group.View());
  if (view == nullptr) return nullptr;
  auto* objects = dynamic_cast<TViewObjects*>(&view->Objects());
  return objects != nullptr ? &objects->CrossPart : nullptr;
}

// The logged-on user of the main form now (the view is made before its
// document window knows it).
std::uint16_t LoggedUser() {
  auto* main = dynamic_cast<TMainFormImp*>(platform::Application().MainForm());
  return main != nullptr ? main->LoggedUserNo : 0;
}

}  // namespace topoinstall

void InstallTopoObjects() {
  ViewPartFactories().Objects = [](TNTvView& View) -> std::unique_ptr<TObjectsI> {
    return std::make_unique<topoinstall::TViewObjects>(View, topoinstall::LoggedUser());
  };
  SetCrossObjectsProvider(topoinstall::CrossObjectsOfGroup);
}
