// Query builders: they collect the parcels, points or layer texts the user
// picks on the map of a document and hand them to the chosen query
// interface, into a query file run by TInterfaceQRunWnd for an interface
// program, or in one InterfAction call for an interface library.
//
// The main window's button Inter starts and stops collecting; InterFinish
// runs the interface on what was collected, or, pressed while nothing is
// collected, makes every pick run the interface at once. Each document
// window owns one builder per item kind: TInterfaceQLAsk (parcels),
// TInterfaceQPAsk (points) and TInterfaceQLayerAsk (texts of layers).
//
// The builders reach the editor through TInterfaceAskHostI (the document
// window implements it; tests use fakes) and the parcels bases through
// TInterfaceLotsBaseI, one object per base (the cadastral view implements
// it; until it exists a view has no parcels base).
//
// GUI thread only. A builder belongs to its document window and lives as
// long as it; the host outlives its builders. The bases and buttons the
// host hands out are not owned by the builders.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/geometry/realgeom.h"
#include "platform/files/collate.h"
#include "view/tools/krzyz.h"

class TClip;
class TInterfInDescr;
class TInterfaceQDescr;
class TProcesses;
class TToolbarButton;
class TTvView;
class TWarstwaOgolna;
namespace platform {
class TComponent;
}

// One parcels base as the builders search it.
class TInterfaceLotsBaseI {
 public:
  virtual ~TInterfaceLotsBaseI() = default;
  // The numbers of the parcels inside Clip.
  virtual std::vector<std::string> LotsInClip(const TClip& Clip) = 0;
  // The parcel whose boundary holds Point, Step the search tolerance; false
  // when there is none.
  virtual bool LotAtPosition(const TRealPoint& Point, const TRealPoint& Step, std::string& Number) = 0;
  // The point numbers of the parcel's boundary ring; the ring repeats its
  // first point at the end.
  virtual std::vector<std::string> LotRing(const std::string& Number) = 0;
  // The numbers of the parcels that use the point.
  virtual std::vector<std::string> PointLots(const std::string& PointNumber) = 0;
  // The numbers of the loaded points inside Clip.
  virtual std::vector<std::string> PointsInClip(const TClip& Clip) = 0;
  // The loaded point nearest to Point inside Extent; false when none.
  virtual bool PickPoint(const TRealRect& Extent, const TRealPoint& Point, std::string& Number) = 0;
  // The node of the parcel-number texts; null when the base has none.
  virtual TWarstwaOgolna* LotNumbersNode() = 0;
  // The interface data directory (with its trailing separator) and the
  // database identifier for interfaces.
  virtual std::string InterfaceDataDir() = 0;
  virtual std::string InterfaceId() = 0;
};

// What the builders need of the editor: the document's view and its
// interface keys and bases, and the main window's interface toolbar.
class TInterfaceAskHostI {
 public:
  virtual ~TInterfaceAskHostI() = default;
  // The document's map view.
  virtual TTvView& View() = 0;
  // The document's interface data directory and identifier (the database
  // set's keys; empty when not set).
  virtual std::string InterfaceDataDir() = 0;
  virtual std::string InterfaceId() = 0;
  // The parcels bases in the order they are searched: the main one (null:
  // none), the extra ones, the contour ones.
  virtual TInterfaceLotsBaseI* MainLots() = 0;
  virtual std::vector<TInterfaceLotsBaseI*> ExtraLots() = 0;
  virtual std::vector<TInterfaceLotsBaseI*> ContourLots() = 0;
  // The main window's buttons Inter (tag 401) and InterFinish (tag 402).
  virtual TToolbarButton& InterButton() = 0;
  virtual TToolbarButton& InterFinishButton() = 0;
  // The chosen entry of the interface list: a configured query interface
  // (program mode) or an interface library (library mode), null when the
  // entry is not of that sort or none is chosen; its index (-1: none).
  virtual const TInterfaceQDescr* ChosenQuery() = 0;
  virtual const TInterfInDescr* ChosenLibrary() = 0;
  virtual int ChosenIndex() = 0;
  // The list of interface programs the editor started.
  virtual TProcesses& Processes() = 0;
  // The owner of the run windows.
  virtual platform::TComponent& RunWindowOwner() = 0;
};

// Installs the view's rectangle tool, circle tool or point-and-circle tool
// with OnPoint, Button as its button and Prompt as its hint; the previous
// tool ends. Answers the new tool (owned by the view).
TKrzyz* StartRectKrzyz(TTvView& View, TToolbarButton* Button, const std::string& Prompt, TKrzyzPointEvent OnPoint);
TKrzyz* StartWskKoloKrzyz(TTvView& View, TToolbarButton* Button, const std::string& Prompt,
                          TKrzyzPointEvent OnPoint);
TKrzyz* StartWskKoloPunktKrzyz(TTvView& View, TToolbarButton* Button, const std::string& Prompt,
                               TKrzyzPointEvent OnPoint);

// An item's place among the picked items: the item upper-cased and that
// text's key in Polish order, made once per item.
struct TQueryItemKey {
  explicit TQueryItemKey(std::string_view Item);
  std::string Folded;
  platform::TLocaleKey Collation;
};
// <0, 0, >0: Polish alphabetical order without regard to letter case (texts
// the collation holds equal in the order of their upper-cased characters);
// 0 exactly when the items are equal but for letter case.
int CompareQueryItemKeys(const TQueryItemKey& A, const TQueryItemKey& B);

// The picked items: ascending in Polish alphabetical order without regard to
// letter case (CompareQueryItemKeys); an item equal to one held (letter case
// ignored) is not added, the first one stays. Inserting keeps the order in
// logarithmic time.
class TQueryItems {
 public:
  // False when an equal item is held already.
  bool Add(const std::string& Item);
  void Clear();
  std::size_t Count() const;
  // The items in their order.
  std::vector<std::string> Items() const;
  bool Contains(const std::string& Item) const;

 private:
  struct TEntry {
    TQueryItemKey Key;
    std::string Item;
  };
  struct TLess {
    bool operator()(const TEntry& A, const TEntry& B) const { return CompareQueryItemKeys(A.Key, B.Key) < 0; }
  };
  std::set<TEntry, TLess> items_;
};

// The text filter an interface library hands back from OpenInterf for
// item kind 3: "prefix\layer\number" (forward slashes count as
// backslashes; the prefix is skipped). Node: the layer name upper-cased,
// empty for the whole layer tree ("*" or no name); Layer: the number, -1
// for any layer when it is missing or not a number.
struct TTextFilter {
  std::string Node;
  std::int32_t Layer = -1;
};
TTextFilter ParseLibraryTextFilter(std::string_view Buffer);

class TInterfaceQAsk {
 public:
  explicit TInterfaceQAsk(TInterfaceAskHostI& Host);
  virtual ~TInterfaceQAsk();
  TInterfaceQAsk(const TInterfaceQAsk&) = delete;
  TInterfaceQAsk& operator=(const TInterfaceQAsk&) = delete;

  // Inter was pressed or released (its Down tells which); DllMode: the
  // chosen interface is a library.
  void StartSelection(bool DllMode);
  // InterFinish was pressed or released.
  void FinishSelection(bool DllMode);
  // The picking mode changed: Area picks by rectangle.
  void RestartSelection(bool Area);
  // Starts a new query; Button becomes the picking tool's button. False
  // when it could not be begun.
  bool BeginQuery(TToolbarButton& Button);
  // The OnPoint of the picking tools: handles one pick; false, so that the
  // tool stays for the next one.
  bool PickDone(TKrzyz* Tool);

  // Prepares the item-kind part of a new query and starts picking.
  virtual void BeginItems(TToolbarButton& Button) = 0;
  // The OnFinish of the picking tool.
  virtual void ToolFinished(TKrzyz* Tool, std::int32_t Result);
  // Writes the items and runs the interface.
  virtual void FinishQuery();
  // Installs the picking tool.
  virtual void StartPicking(TToolbarButton& Button) = 0;
  // One pick: at Point within Step, or every item inside Clip when it is
  // given (the markers of the picking menu call this too). True when
  // something was found.
  virtual bool AddItemsAt(const TRealPoint& Point, const TRealPoint& Step, const TClip* Clip) = 0;

  // State, read by the document window and the tests.
  bool Collecting() const { return collecting_; }
  bool Sent() const { return sent_; }
  bool DllMode() const { return mode_; }
  bool Area() const { return area_; }
  const TQueryItems& Items() const { return items_; }
  const std::string& QueryFileName() const { return queryName_; }
  const std::string& AnswerFileName() const { return answerName_; }
  const std::string& DataDirectory() const { return dataDir_; }
  const std::string& DatabaseId() const { return databaseId_; }

 protected:
  TInterfaceAskHostI& Host() const { return host_; }
  // Adds one line to the open query (program mode; nothing without one).
  void WriteLine(const std::string& Line);
  // Gives the sound signal of a pick (the caller asks only while
  // collecting). Virtual so that tests can hear it.
  virtual void Signal(bool Found) const;
  // The common part of FinishQuery after the items were written: the query
  // file is written in one checked write and the run window started (a
  // failed write is said, both files go and nothing runs), or the library
  // is called.
  void RunQuery();
  // Closes the query file; deletes both files when Delete is set. Nothing
  // for a query whose files were handed over.
  void CloseQuery(bool Delete);
  // The filter of a library's OpenInterf (texts: node and layer).
  const std::string& LibraryFilter() const { return dllBuffer_; }
  // The descriptor the program query was begun with (a copy), null in
  // library mode.
  const TInterfaceQDescr* QueryDescr() const { return descr_.get(); }
  // Makes Tool, just installed by a starter, this builder's picking tool:
  // its end comes to ToolFinished.
  void AdoptTool(TKrzyz* Tool);
  // The OnPoint the picking tools are given.
  TKrzyzPointEvent PickEvent();
  // Whether the view's current tool is this builder's picking tool.
  bool PickingToolInstalled() const;

  std::string dataDir_;
  std::string databaseId_;
  TQueryItems items_;
  bool area_ = false;
  bool collecting_ = false;
  bool sent_ = false;
  bool ignoreNextToolEnd_ = false;
  bool mode_ = false;

 private:
  TInterfaceAskHostI& host_;
  // A failed begin: a picking tool of this builder left from before ends
  // as the user's end (nothing is left to delete).
  void EndStrayTool();

  // The query file is made (exclusively) when the query is begun; its lines
  // are kept here and written in one checked write when it is run.
  bool queryOpen_ = false;
  std::vector<std::string> queryLines_;
  std::string queryName_, answerName_;
  std::string dllBuffer_;
  // A copy of the descriptor the query was begun with (the list may change
  // meanwhile); the library, which the main window keeps loaded.
  std::unique_ptr<TInterfaceQDescr> descr_;
  const TInterfInDescr* library_ = nullptr;
};

// Parcels.
class TInterfaceQLAsk : public TInterfaceQAsk {
 public:
  using TInterfaceQAsk::TInterfaceQAsk;

  void BeginItems(TToolbarButton& Button) override;
  void StartPicking(TToolbarButton& Button) override;
  bool AddItemsAt(const TRealPoint& Point, const TRealPoint& Step, const TClip* Clip) override;
  void FinishQuery() override;
  virtual bool FindItems(TInterfaceLotsBaseI& Base, const TRealPoint& Point, const TRealPoint& Step,
                         const TClip* Clip);

  // Picking a parcel also adds its neighbours.
  bool WithNeighbours = false;
  const std::string& LastClickedLot() const { return lastLot_; }
  TInterfaceLotsBaseI* Source() const { return source_; }

 protected:
  std::string lastLot_;
  TInterfaceLotsBaseI* source_ = nullptr;
};

// Points.
class TInterfaceQPAsk : public TInterfaceQLAsk {
 public:
  using TInterfaceQLAsk::TInterfaceQLAsk;

  void StartPicking(TToolbarButton& Button) override;
  bool FindItems(TInterfaceLotsBaseI& Base, const TRealPoint& Point, const TRealPoint& Step,
                 const TClip* Clip) override;
};

// Texts of layers.
class TInterfaceQLayerAsk : public TInterfaceQAsk {
 public:
  using TInterfaceQAsk::TInterfaceQAsk;

  void BeginItems(TToolbarButton& Button) override;
  void StartPicking(TToolbarButton& Button) override;
  bool AddItemsAt(const TRealPoint& Point, const TRealPoint& Step, const TClip* Clip) override;
  void FinishQuery() override;

  // The index of the chosen interface when the query was begun.
  int Source() const { return source_; }
  // The node and layer the texts are picked from: the library's filter, or
  // the descriptor's layer name (upper-cased) and sublayer number.
  TTextFilter Filter() const;

 private:
  int source_ = -1;
};
