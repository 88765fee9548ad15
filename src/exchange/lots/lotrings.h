// The parcel search of the texts-with-parcels listing: which parcel of a
// parcels base each text of a list lies on. TLotRingsBaseI is one base as
// the listing asks it; TLotsServiceRings asks a base through its parcels
// service, and ListingBases gives the bases of a cadastral view in the order
// the listing asks them.
//
// ReadAllLotRings reads the base's parcel records (Dzialki.dat) in blocks of
// a thousand inside a read transaction over the base, takes the active
// parcels only (an archived version is history, not the parcel a text
// stands on now), and for the texts within a parcel's extent reads the
// parcel's ring once and tests each text against it (the test line a hair
// to the right of the position, as the parcels service tests a point). A
// text keeps the first parcel found for it, in this base or in a base
// asked before: the main base goes first. Every value read is checked: a
// record count beyond the block, an extent that is not a number or a ring
// that cannot be read leaves the parcel out; a block that cannot be read
// raises Exception(kLotsReadErrorText) after the transaction is released.
//
// Threads: GUI thread (the bases' thread). The base objects ask services
// they do not own: the view's groups and their services must outlive them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TExchangeUi;
class TLotsService;
class TNTvView;
class TSortedList;

class TLotRingsBaseI {
 public:
  virtual ~TLotRingsBaseI() = default;
  // The base's caption (UTF-8), shown on its progress window and written
  // in brackets after the numbers it gave.
  virtual std::string Name() const = 0;
  // Gives every text of Texts (TTextElem ordered by X) that has no parcel
  // yet (Tag 0) and lies inside a parcel of this base that parcel's number
  // and Tag (not 0); answers how many texts it gave a number. Stops once
  // every text of the list has one.
  virtual std::int32_t ReadAllLotRings(TSortedList& Texts, std::int32_t Tag, TExchangeUi& Ui) = 0;
};

// A base through its parcels service; the progress window, captioned with
// the base's name, moves every 100 records.
class TLotsServiceRings : public TLotRingsBaseI {
 public:
  TLotsServiceRings(std::string Name, TLotsService& Lots) : name_(std::move(Name)), lots_(Lots) {}
  std::string Name() const override { return name_; }
  std::int32_t ReadAllLotRings(TSortedList& Texts, std::int32_t Tag, TExchangeUi& Ui) override;

 private:
  std::string name_;
  TLotsService& lots_;
};

// The search kinds of the listing.
inline constexpr int kSearchLots = 0;      // parcels: the main base, then the extra bases
inline constexpr int kSearchContours = 1;  // land-classification contours: the contour bases

// The bases of View that the listing asks for Kind, in order: for parcels
// the main base when the view has one, then the extra bases; for contours
// the contour bases. None for a null view or another kind. MainFirst tells
// whether the first one is the view's main base.
std::vector<std::unique_ptr<TLotRingsBaseI>> ListingBases(TNTvView* View, int Kind, bool& MainFirst);
