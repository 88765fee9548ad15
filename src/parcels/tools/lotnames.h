// The parcel-number tool of a cadastral view (the toolbar "Wydruk numerów
// działek i konturów", tags 341 to 346): extra parcel and contour numbers
// inserted into the map, moved and deleted, on the bases the user chose.
// An inserted number is a placement (TMLotP) kept in the list of its
// parcels group, drawn with that group's parcel numbers while the view
// shows inserted numbers; it is never written to any base and lives as long
// as its group is loaded.
//
// The view makes a new object each time it makes its layer groups (the
// maker is installed by the parcel operations) and frees it before it
// frees them. Bases: the main group, the extra parcel bases and the contour
// bases of the view, in that order. BaseList (the bases numbers are
// inserted on) exists from the first insertion or the first use of the
// base choice; EditedGroups (searched when numbers are moved, deleted or
// cleared) is filled with every base at the first insertion made before any
// choice, and takes the chosen bases it lacks at every choice (a base
// searched once stays searched, so that its numbers can still be removed).
//
// Drawing at once (an inserted number, one erased or drawn again) goes
// through the editor's view adapter (parcels/editor/editview.h): on the GUI
// thread, after a running redraw has ended.
//
// GUI thread only. The object keeps a reference to its view, which owns it;
// the group lists are not owning (the layer tree owns the groups, which
// outlive the object); the number held while it is moved is owned by the
// object until it goes back into its group's list.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/geometry/realgeom.h"
#include "platform/gui/forms/forms.h"
#include "shell/document/cadastral.h"

class TKrzyz;
class TLotsViewI;
class TLotsDB;
class TMLot;
class TMLotP;
class TNTvView;
class TWskNapisKrzyzImpl;
struct TGetNapisRes;
namespace platform {
class TBitBtn;
class TListBox;
}  // namespace platform

// One base of the view as the choice lists it.
struct TNamedBase {
  TLotsDB* Group = nullptr;
  std::string Name;
};

// The bases of View in choice order: the main group under its name, the
// extra parcel bases, the contour bases (under their display names).
std::vector<TNamedBase> ViewBases(TNTvView& View);

// "Wybierz bazy do wyszukiwań": a check list with one line per base of the
// view, ticked exactly when its group is in BaseList (a BaseList not made
// yet is made with every base). OK: BaseList := the ticked groups in line
// order; any other close leaves it. The window does not own the list.
class TSelectBaseWnd : public platform::TForm {
 public:
  TSelectBaseWnd(TNTvView& View, std::optional<std::vector<TLotsDB*>>& BaseList);
  // Called as the window closes with its result.
  void FormClose();

  platform::TListBox* List = nullptr;
  platform::TBitBtn* BitBtn1 = nullptr;
  platform::TBitBtn* BitBtn2 = nullptr;

 private:
  std::vector<TNamedBase> bases_;
  std::optional<std::vector<TLotsDB*>>& baseList_;
};

class TLNTObject final : public TLNTObjectI {
 public:
  // Sets ShowLotNamesP down exactly when the view shows inserted numbers.
  explicit TLNTObject(TNTvView& View);
  // A number still held goes back into its list.
  ~TLNTObject() override;

  void StartAddNumber(TToolbarButton& Button) override;     // 341
  void StartMoveNumber(TToolbarButton& Button) override;    // 342
  void StartDeleteNumber(TToolbarButton& Button) override;  // 343
  void ClearLists(TToolbarButton& Button) override;         // 344
  void ButtonToggled(TToolbarButton& Button) override;      // 345
  void SelectBase(TToolbarButton& Button) override;         // 346

  // AddLotNameP, MoveLotNameP and DelLotNameP enabled exactly when parcel
  // or contour numbers are shown (their buttons) and so are inserted ones.
  void UpdateButtons() override;

  // --- The steps of the tools (P: the click, Step: the pick step) ---
  // BaseList made with every base (EditedGroups taking them) when none.
  void EnsureBaseList();
  // The insertion click: the parcels under P on the chosen bases whose
  // numbers are shown; one is inserted at once, more are offered in the
  // document window's NamesPopup at the screen point (ScreenX, ScreenY).
  // Answers how many were found.
  int AddNumberAt(const TRealPoint& P, const TRealPoint& Step, int ScreenX, int ScreenY);
  // Lot's number inserted at AddPosition into Group's list and drawn.
  void InsertNumber(TLotsDB& Group, const TMLot& Lot);
  // The inserted number at P on EditedGroups (groups whose numbers are
  // shown); false when none.
  bool FindNumber(const TRealPoint& P, const TRealPoint& Step, TLotsDB*& Group, std::int32_t& Index, bool& Inner);
  void PickNumber(const TRealPoint& P, const TRealPoint& Step, TGetNapisRes& Label);
  bool PlaceNumber(TWskNapisKrzyzImpl& Tool);
  // With Result 1 the held number back at its old place; nothing held.
  void RestoreHeld(std::int32_t Result);
  void MoveRightClick(TKrzyz* Tool);
  // The deleting click: the number found erased and freed; true when one.
  bool DeleteNumberAt(const TRealPoint& P, const TRealPoint& Step);

  std::vector<TLotsDB*> Candidates;
  TRealPoint AddPosition{};
  std::int32_t HeldIndex = -1;
  TLotsDB* HeldGroup = nullptr;
  std::optional<std::vector<TLotsDB*>> BaseList;
  std::vector<TLotsDB*> EditedGroups;

 private:
  // Number N of Group drawn at once in Colour.
  void Draw(TLotsDB& Group, const TMLotP& N, std::uint32_t Colour);
  std::uint32_t ColourOf(const TLotsDB& Group, const TMLotP& N) const;
  std::uint32_t Background(TLotsDB& Group) const;
  bool HasGroup(const TLotsDB* Group);
  // The held number (there must be one) back into its group's list at its
  // old index, which owns it again; nothing held after. Its group.
  TLotsDB& PutHeldBack();

  TNTvView& view_;
  // The number held by the move tool, out of its list meanwhile.
  std::unique_ptr<TMLotP> held_;
  bool heldInner_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The view's parcel-number tool (the maker the parcel operations install).
std::unique_ptr<TLNTObjectI> MakeLotNumberTools(TNTvView& View);
// The parcel-number tool's buttons of View following the display (nothing
// for a view without one).
void UpdateLotNumberButtons(TLotsViewI& View);
