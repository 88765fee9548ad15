// The parcel browser of the main parcel base: its record cursor over
// Dzialki.idx (TLotBrowserManager: the current parcels in key order with
// their areas and point counts, the search, the edit of a parcel's number
// and the delete, with the name locks of the base) and its windows
// ("Przeglądarka działek": TLotViewer with three columns, TLotViewerC with
// the corrected area as well, for a view with a projection zone).
// "Informacja o elemencie" opens the short information window of the current
// parcel, which the parcel operations install (SetInfoWindow).
//
// The edit takes the lock manager's guard before it reads the ring and
// keeps it until the parcel is written, the service's write transaction
// inside it: the order of every other writer of the base. A write the service reports as
// failed is told ("Nieudana operacja dyskowa") and leaves the list as it
// was.
//
// GUI thread only. The window owns its manager and its navigator and frees
// them when it is freed; the manager owns its parcels service. The base and
// the loading service are the caller's and outlive the window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "cadastre/windows/lotwnd.h"
#include "platform/gui/forms/forms.h"
#include "ui/viewer.h"

class TDataBase;
class TDataBaseService;
class TLotsDB;
class TLotsService;
class TNavigator;
class TObjList;
struct TLotRecord;
namespace platform {
class TButton;
class TCheckBox;
}  // namespace platform

// The user right that lets the parcel browser delete.
inline constexpr std::uint32_t kRightDeleteLots = 0x1000;

// What the parcel browser takes of the map document.
struct TLotBrowserContext {
  // "Ilość cyfr po przecinku" (0 to 6).
  int Decimals = 2;
  // The view's projection zone (0: none: no corrected area column).
  std::int32_t Zone = 0;
  // The active survey document (0: none); empty: none.
  std::function<std::uint32_t()> ActiveOperat;
  // The land-code check of a contour number (may be empty).
  TLandCodeCheck CheckLandCode;
  // The parcels group of the browsed base, for the information window of a
  // parcel; null: "Informacja o elemencie" does nothing.
  TLotsDB* Group = nullptr;
};

class TLotBrowserManager : public TViewerManager {
 public:
  static constexpr char kDeleteQuestion[] = "Usunąć działkę ?";
  static constexpr char kCannotDelete[] = "Nie można usunąć działki";
  static constexpr char kCannotEdit[] = "Nie można edytować tej działki";
  static constexpr char kTooManyLocks[] = "Zbyt dużo działek do zablokowania";
  static constexpr char kExists[] = "Działka o takim numerze już istnieje";
  static constexpr char kNumberHeld[] = "Działka o takim numerze została wcześniej zablokowana";

  // The information window of a parcel of the browsed base (modal), Group
  // the context's parcels group. The parcel operations install it at start;
  // empty: the information button does nothing. GUI thread.
  using TInfoWindow = std::function<void(const TLotRecord& Lot, TLotsDB& Group)>;
  static void SetInfoWindow(TInfoWindow Show);

  // Browses the parcels of Base on Grid (HeaderRows title rows). Read-only
  // when the base is or its user lacks the right 256; the Delete key also
  // needs kRightDeleteLots. Loading (may be null): the parcels group's
  // loading service, told to refresh its counts after an edit.
  TLotBrowserManager(TViewer* Grid, std::int32_t HeaderRows, TDataBaseService* Loading, TDataBase& Base,
                     TLotBrowserContext Context);
  ~TLotBrowserManager() override;

  TLotsService& Service() { return *service_; }
  // The area cells computed (else blank); the window's "CalculateArea".
  bool ShowAreas = true;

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
  // The installed information window with the current parcel.
  void ShowRecord(void* Record) override;
  void DeleteRecord(void* Record) override;
  bool EditRecord(void* Record) override;
  void GetKey(const void* Record, TViewerKey& Key) override;

 private:
  void* Take(bool Found, const TLotRecord& Lot);
  TLotRecord Decode(const void* Record) const;
  std::uint32_t ActiveOperat() const;
  // One write of the new number inside the guard and the transaction:
  // the service's result, or -1 when the ring could not be read.
  int WriteNumber(TLotRecord& New, const TLotRecord& Old, bool UnderOperat, TObjList& Conflicts);

  TDataBase& base_;
  TDataBaseService* loading_;
  TLotBrowserContext context_;
  std::unique_ptr<TLotsService> service_;
};

class TLotViewer : public platform::TForm {
 public:
  static constexpr char kCaption[] = "Przeglądarka działek";
  static constexpr int kHelpContext = 332;
  static constexpr int kDataRows = 10;

  TLotViewer(TDataBase& Base, TDataBaseService* Loading, TLotBrowserContext Context);
  ~TLotViewer() override;

  TViewer* Browser = nullptr;
  platform::TCheckBox* Confirmation = nullptr;
  platform::TCheckBox* CalculateArea = nullptr;
  platform::TButton* OkBtn = nullptr;
  platform::TButton* HelpBtn = nullptr;
  TNavigator* Navigator = nullptr;

  TLotBrowserManager* Manager() const { return manager_.get(); }
  void ConfirmationClick();
  void CalculateAreaClick();

 protected:
  // Corrected: the window of a view with a projection zone (four columns).
  TLotViewer(TDataBase& Base, TDataBaseService* Loading, TLotBrowserContext Context, bool Corrected);

 private:
  std::unique_ptr<TLotBrowserManager> manager_;
};

// The parcel browser of a view with corrected areas.
class TLotViewerC : public TLotViewer {
 public:
  TLotViewerC(TDataBase& Base, TDataBaseService* Loading, TLotBrowserContext Context)
      : TLotViewer(Base, Loading, std::move(Context), true) {}
};
