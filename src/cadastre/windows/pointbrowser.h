// The point browser of the main parcel base: its record cursor over
// Punkty.idx (TPointGBrowserManager: the current points in key order, the
// search, the adding of points with serial entry, the edit and the delete of
// a point with the name locks of the base) and its window ("Przeglądarka
// punktów", TPointViewer: the grid, the navigator and the confirmation box).
// "Informacja o elemencie" opens the short information window of the current
// point, which the parcel operations install (SetInfoWindow).
//
// A change goes through the points service, which takes the lock manager's
// guard and then the base's write transaction. A delete re-reads the point
// inside the guard, which every parcel writer takes too, so that a parcel
// another workstation has just put on the point stops it. A write the
// service reports as failed is told ("Nieudana operacja dyskowa") and leaves
// the list and the map as they were.
//
// GUI thread only. The window owns its manager and its navigator and frees
// them when it is freed; the manager owns its points service. The base and
// the loading service are the caller's and outlive the window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "cadastre/windows/pointwnd.h"
#include "platform/gui/forms/forms.h"
#include "ui/viewer.h"

struct TConfig;
class TDataBase;
class TDataBaseService;
class TLotsDB;
class TOperatServiceI;
class TNavigator;
class TPointsService;
struct TPointRecord;
namespace platform {
class TButton;
class TCheckBox;
}  // namespace platform

// The user right to change the parcel base.
inline constexpr std::uint32_t kRightModifyBase = 0x100;

// What the point browser takes of the map document.
struct TPointBrowserContext {
  // The point window's settings; Decimals also for the list.
  TEditPointOptions Options;
  // The coordinate rounding factor of the document (10 to the Decimals).
  std::int32_t Factor = 100;
  // The active survey document (0: none); empty: none.
  std::function<std::uint32_t()> ActiveOperat;
  // The map redrawn in full (the window's closing after a change of a
  // point loaded on the map); may be empty.
  std::function<void()> Redraw;
  // The parcels group of the browsed base, for the information window of a
  // point; null: "Informacja o elemencie" does nothing.
  TLotsDB* Group = nullptr;
};

// The active survey document of Documents as a browser stamps records with
// it (0: none active, or no documents).
std::function<std::uint32_t()> ActiveOperatOf(TOperatServiceI* Documents);
// The context of the point windows of a document with Settings whose
// records are stamped from Documents (may be null); no redraw.
TPointBrowserContext MakePointBrowserContext(const TConfig& Settings, TOperatServiceI* Documents);

class TPointGBrowserManager : public TViewerManager {
 public:
  static constexpr char kLinkedPoint[] = "Nie można usunąć punktu, który należy do przynajmniej jednej działki";
  static constexpr char kDeleteQuestion[] = "Usunąć punkt ?";
  static constexpr char kCannotDelete[] = "Nie można usunąć punktu";
  static constexpr char kCannotEdit[] = "Nie można edytować tego punktu";
  static constexpr char kTooManyLocks[] = "Zbyt dużo punktów do zablokowania";

  // The information window of a point of the browsed base (modal): Points
  // the browser's own points service, Group the context's parcels group.
  // The parcel operations install it at start; empty: the information
  // button does nothing. GUI thread.
  using TInfoWindow = std::function<void(const TPointRecord& Point, TPointsService& Points, TLotsDB& Group)>;
  static void SetInfoWindow(TInfoWindow Show);

  // Browses the points of Base on Grid (HeaderRows title rows). Read-only
  // when the base is or its user lacks kRightModifyBase. Loading (may be
  // null): the parcels group's loading service, told of a changed point.
  TPointGBrowserManager(TViewer* Grid, std::int32_t HeaderRows, TDataBaseService* Loading, TDataBase& Base,
                        TPointBrowserContext Context);
  ~TPointGBrowserManager() override;

  // The adding dialogue (see AddPointDialog) with the document's settings
  // and active survey document; true when a point was added.
  bool AddPoint(TPointRecord& Rec, bool Serial, bool FixedCoordinates);

  TPointsService& Service() { return *service_; }
  std::int32_t Decimals() const { return context_.Options.Decimals; }
  // An edit changed a point loaded on the map.
  bool RedrawNeeded = false;

 protected:
  void FillHeader() override;
  void BeginRead() override;
  void EndRead() override;
  void FormatRecord(const void* Record, std::vector<std::string>& Texts) override;
  void* GetFirst() override;
  void* GetLast() override;
  void* GetRelative(std::int32_t Offset) override;
  void* FindByKey(const TViewerKey& Key) override;
  bool HasNext(const TViewerKey& Key) override;
  bool HasPrev(const TViewerKey& Key) override;
  bool Search(void*& Record) override;
  // The installed information window with the current point.
  void ShowRecord(void* Record) override;
  void* AddRecord() override;
  void DeleteRecord(void* Record) override;
  bool EditRecord(void* Record) override;
  void GetKey(const void* Record, TViewerKey& Key) override;

 private:
  // The point copied into the record buffer: its address; null for none.
  void* Take(bool Found, const TPointRecord& Point);
  TPointRecord Decode(const void* Record) const;
  std::uint32_t ActiveOperat() const;

  TDataBase& base_;
  TDataBaseService* loading_;
  TPointBrowserContext context_;
  std::unique_ptr<TPointsService> service_;
};

// Parts the point and parcel browser windows share. The record grid: one
// column a width of Widths, a title row and Rows data rows, whole rows
// selected, at (8, 8) on Form and as wide as its columns. "OK" (the
// window's close, Escape too) and "Pomoc" side by side ending at Right, at
// Top. GUI thread; Form owns what is made.
TViewer* MakeBrowserGrid(platform::TForm& Form, const int* Widths, int Columns, int Rows);
void MakeOkAndHelp(platform::TForm& Form, int Right, int Top, platform::TButton*& Ok, platform::TButton*& Help);

class TPointViewer : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Przeglądarka punktów";
  static constexpr int kHelpContext = 322;
  static constexpr int kDataRows = 10;

  TPointViewer(TDataBase& Base, TDataBaseService* Loading, TPointBrowserContext Context);
  ~TPointViewer() override;

  TViewer* Browser = nullptr;
  platform::TCheckBox* Confirmation = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* HelpBtn = nullptr;
  TNavigator* Navigator = nullptr;

  TPointGBrowserManager* Manager() const { return manager_.get(); }
  void ConfirmationClick();

 private:
  std::unique_ptr<TPointGBrowserManager> manager_;
  std::function<void()> redraw_;
};
