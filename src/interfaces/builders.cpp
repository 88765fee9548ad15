/*
 * Gathers items picked in the view and hands them over as a query file for a run window or, with
 * mode_ set, as a call into a library. BeginQuery opens the query and installs a tool; PickDone
 * passes each pick to AddItemsAt, which fills items_, and FinishQuery leads to RunQuery. With
 * collecting_ set, picks pile up until FinishSelection; otherwise a successful pick runs at once
 * and a new query opens. A tool's end closes an unsent file query, so code that swaps tools first
 * sets ignoreNextToolEnd_ or sent_.
 */
#include "interfaces/builders.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <utility>

#include "controls/toolbars/toolbarbutton.h"
#include "foundation/containers/object.h"
#include "foundation/geometry/clip.h"
#include "interfaces/interfdescr.h"
#include "interfaces/interfindescr.h"
#include "interfaces/processes.h"
#include "interfaces/protocol.h"
#include "interfaces/runwnd.h"
#include "layers/tree/layertree.h"
#include "platform/files/codepage.h"
#include "platform/gui/app/application.h"
#include "platform/gui/forms/dialogs.h"
#include "view/tools/hinttools.h"
#include "view/tools/krzyzconf.h"
#include "view/tools/pointtools.h"
#include "view/markers/search.h"
#include "view/core/tvview.h"

namespace {

constexpr const char* kErrorCaption = "Błąd";
constexpr const char* kCannotWriteQueryText = "Nie można zapisać pliku zapytania dla interfejsu:\n";
constexpr const char* kQueryExtension = ".n";

constexpr const char* kLotsAreaPrompt =
    "Wskaż obszar z działkami, które chcesz dodać do listy zapytań dla interfejsu";
constexpr const char* kLotsPointPrompt =
    "Wskaż numer lub punkt należący do działki, którą chcesz dodać do listy zapytań dla interfejsu";
constexpr const char* kPointsAreaPrompt =
    "Wskaż obszar z punktami, które chcesz dodać do listy zapytań dla interfejsu";
constexpr const char* kPointsPointPrompt = "Wskaż punkt, który chcesz dodać do listy zapytań dla interfejsu";
constexpr const char* kTextsAreaPrompt =
    "Wskaż obszar z tekstami, które chcesz dodać do listy zapytań dla interfejsu";
constexpr const char* kTextsPointPrompt = "Wskaż tekst, który chcesz dodać do listy zapytań dla interfejsu";

// Marks a picking tool with the builder it belongs to (the tool's Data,
// freed with it).
class TPickingMark : public TObject {
 public:
  // Owner is an identity tag: PickingToolInstalled compares its address and nothing here follows
  // it, so it neither owns the builder nor keeps it alive.
  explicit TPickingMark(const TInterfaceQAsk* Owner) : Owner(Owner) {}
  const TInterfaceQAsk* Owner;
};

// The view owns the tool once SetKrzyz has taken it, so the returned pointer is only borrowed.
// Installing it can end the previous tool, which may reach ToolFinished before this function
// returns.
template <class T>
TKrzyz* StartTool(TTvView& View, TToolbarButton* Button, const std::string& Prompt, TKrzyzPointEvent OnPoint) {
  auto tool = std::make_unique<T>(View.Status(), std::move(OnPoint), Prompt);
  T* made = tool.get();
  // Set before the tool is installed, so that its activation presses it.
  made->Button = Button;
  View.SetKrzyz(std::move(tool));
  return made;
}

void Release(TToolbarButton& Button) { Button.SetDown(false); }

bool IsSeparator(char C) { return C == '\\' || C == '/'; }

std::string_view Trimmed(std::string_view Text) {
  while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) Text.remove_prefix(1);
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t')) Text.remove_suffix(1);
  return Text;
}

}  // namespace

// --- Starters -----------------------------------------------------------------------

TKrzyz* StartRectKrzyz(TTvView& View, TToolbarButton* Button, const std::string& Prompt, TKrzyzPointEvent OnPoint) {
  return StartTool<TRectKrzyz>(View, Button, Prompt, std::move(OnPoint));
}

TKrzyz* StartWskKoloKrzyz(TTvView& View, TToolbarButton* Button, const std::string& Prompt,
                          TKrzyzPointEvent OnPoint) {
  return StartTool<TWskKoloKrzyz>(View, Button, Prompt, std::move(OnPoint));
}

TKrzyz* StartWskKoloPunktKrzyz(TTvView& View, TToolbarButton* Button, const std::string& Prompt,
                               TKrzyzPointEvent OnPoint) {
  return StartTool<TWskKoloPunktKrzyz>(View, Button, Prompt, std::move(OnPoint));
}

// --- Items --------------------------------------------------------------------------

TQueryItemKey::TQueryItemKey(std::string_view Item) : Folded(platform::UpperCase(Item)), Collation(Folded) {}

// Collation decides first; the folded bytes break ties, so two keys compare as 0 only when their
// folded texts are identical. Without the tie-break, different items that collate alike would
// count as duplicates.
int CompareQueryItemKeys(const TQueryItemKey& A, const TQueryItemKey& B) {
  const int order = A.Collation.Compare(B.Collation);
  if (order != 0) return order;
  const int bytes = A.Folded.compare(B.Folded);
  return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}

// False means the key was already there, and the spelling added first stays. After "12a", adding
// "12A" changes nothing, because both fold to the same key.
bool TQueryItems::Add(const std::string& Item) {
  return items_.insert(TEntry{TQueryItemKey(Item), Item}).second;
}

void TQueryItems::Clear() { items_.clear(); }

std::size_t TQueryItems::Count() const { return items_.size(); }

std::vector<std::string> TQueryItems::Items() const {
  std::vector<std::string> items;
  items.reserve(items_.size());
  for (const TEntry& entry : items_) items.push_back(entry.Item);
  return items;
}

// The entry searched for carries an empty text because the key alone decides a match.
bool TQueryItems::Contains(const std::string& Item) const {
  return items_.find(TEntry{TQueryItemKey(Item), std::string()}) != items_.end();
}

// The part up to the first separator is dropped, and the last separator after it splits name from
// number: "x\abc\5" gives node "ABC" and layer 5. With "x\abc" there is no number and Layer keeps
// its default; without any separator the whole filter stays at its defaults.
TTextFilter ParseLibraryTextFilter(std::string_view Buffer) {
  TTextFilter filter;
  const auto prefixEnd = std::find_if(Buffer.begin(), Buffer.end(), IsSeparator);
  if (prefixEnd == Buffer.end()) return filter;
  std::string_view rest = Buffer.substr(static_cast<std::size_t>(prefixEnd - Buffer.begin()) + 1);
  std::string_view name = rest;
  std::string_view number;
  const auto last = std::find_if(rest.rbegin(), rest.rend(), IsSeparator);
  if (last != rest.rend()) {
    // Turns the reverse iterator into a forward index: in "abc\5" the separator is found 4 steps
    // before rend, so the index is 3.
    const std::size_t at = static_cast<std::size_t>(rest.rend() - last) - 1;
    name = rest.substr(0, at);
    number = Trimmed(rest.substr(at + 1));
  }
  name = Trimmed(name);
  // A name of "*" leaves Node at its default instead of being taken as a literal name.
  if (name != "*") filter.Node = platform::UpperCase(name);
  std::int32_t value = 0;
  const char* end = number.data() + number.size();
  const auto parsed = std::from_chars(number.data(), end, value);
  // The number must be used up entirely and be non-negative, so "5a", "-1" and a value too large
  // for 32 bits all leave Layer at its default.
  if (!number.empty() && parsed.ec == std::errc() && parsed.ptr == end && value >= 0) filter.Layer = value;
  return filter;
}

// --- TInterfaceQAsk -----------------------------------------------------------------

TInterfaceQAsk::TInterfaceQAsk(TInterfaceAskHostI& Host) : host_(Host) {}

TInterfaceQAsk::~TInterfaceQAsk() {
  // The picking tool must not call a builder that is gone.
  if (PickingToolInstalled()) {
    TKrzyz* tool = host_.View().Krzyz();
    tool->OnPoint = nullptr;
    tool->OnFinish = nullptr;
  }
  if (!sent_) CloseQuery(true);
}

// Follows the state of the Inter button. Released, it resets the tool, and ToolFinished then
// closes an unsent file query; pressed, it opens a query whose picks are collected. collecting_ is
// set only after BeginQuery succeeds, so a failed start does not leave the builder collecting.
void TInterfaceQAsk::StartSelection(bool DllMode) {
  TToolbarButton& inter = host_.InterButton();
  if (!inter.Down()) {
    mode_ = DllMode;
    host_.View().ResetKrzyz();
    return;
  }
  if (PickingToolInstalled() && !collecting_) {
    // Inter pressed while InterFinish runs the interface at each pick: the
    // open query, not handed over, is dropped, and the end of its tool is
    // the new query's start, which must not touch the new query's files.
    if (!sent_) CloseQuery(true);
    ignoreNextToolEnd_ = true;
  }
  mode_ = DllMode;
  if (BeginQuery(inter)) collecting_ = true;
}

// The button has two uses: while a collection runs it sends what was gathered and pops up again;
// otherwise, held down, it starts a query that is run at each successful pick. Released, it resets
// the tool.
void TInterfaceQAsk::FinishSelection(bool DllMode) {
  mode_ = DllMode;
  if (collecting_) {
    Release(host_.InterFinishButton());
    FinishQuery();
  } else if (host_.InterFinishButton().Down()) {
    BeginQuery(host_.InterFinishButton());
  } else {
    host_.View().ResetKrzyz();
  }
}

// Swaps between area and point picking without losing the open query or the items gathered so far.
// If Inter is not down, only area_ changes and counts from the next StartPicking.
void TInterfaceQAsk::RestartSelection(bool Area) {
  area_ = Area;
  if (!host_.InterButton().Down()) return;
  // Set only when this builder's tool is there to be ended, and cleared after the reset, so that
  // the flag cannot swallow the end of the tool installed next.
  ignoreNextToolEnd_ = PickingToolInstalled();
  host_.View().ResetKrzyz();
  ignoreNextToolEnd_ = false;
  StartPicking(host_.InterButton());
}

// Returns true with a tool installed and an empty item list. On failure both buttons are released
// and false is returned; the user gets a message here only if a query was chosen but its files
// could not be created.
bool TInterfaceQAsk::BeginQuery(TToolbarButton& Button) {
  dataDir_.clear();
  databaseId_.clear();
  if (!mode_) {
    library_ = nullptr;
    const TInterfaceQDescr* chosen = host_.ChosenQuery();
    TExchangeFiles files;
    if (chosen == nullptr || !CreateExchangeFiles(kQueryExtension, files)) {
      if (chosen != nullptr) platform::MessageBox(kCannotCreateExchangeText, kErrorCaption, platform::MB_ICONERROR);
      Release(host_.InterButton());
      Release(Button);
      EndStrayTool();
      return false;
    }
    // The description is copied, so a later change of the choice in the host does not affect the
    // query in progress.
    descr_ = std::make_unique<TInterfaceQDescr>(*chosen);
    queryName_ = files.Query;
    answerName_ = files.Answer;
    queryOpen_ = true;
    queryLines_ = {PickingQueryHeader(descr_->ItemKind, descr_->Option), answerName_};
  } else {
    descr_.reset();
    library_ = host_.ChosenLibrary();
    std::string filter;
    if (library_ == nullptr || !library_->CallOpenInterf(host_.View().Baza(), filter)) {
      library_ = nullptr;
      // The reset precedes clearing the flag, so a pending ignore still swallows the old tool's
      // end. ToolFinished may therefore not release anything, and the buttons are released
      // explicitly below.
      host_.View().ResetKrzyz();
      ignoreNextToolEnd_ = false;
      Release(host_.InterFinishButton());
      Release(host_.InterButton());
      return false;
    }
    dllBuffer_ = std::move(filter);
  }
  sent_ = false;
  items_.Clear();
  BeginItems(Button);
  return true;
}

// The flag is cleared first, so that ToolFinished does its full work for the tool ended here
// instead of returning early.
void TInterfaceQAsk::EndStrayTool() {
  ignoreNextToolEnd_ = false;
  if (PickingToolInstalled()) host_.View().ResetKrzyz();
}

bool TInterfaceQAsk::PickDone(TKrzyz* Tool) {
  if (auto* circle = dynamic_cast<TWskKoloKrzyz*>(Tool)) {
    TRealPoint point;
    circle->GetPoint(point);
    AddItemsAt(point, circle->GetCelownikSize(), nullptr);
  } else if (auto* rect = dynamic_cast<TZoomKrzyz*>(Tool)) {
    // The clip lives on this stack frame, so AddItemsAt may use it only during the call. A
    // non-null clip is what marks an area pick; the corner and the zero step merely fill the other
    // parameters.
    const TRectClip clip(rect->X1, rect->Y1, rect->X2, rect->Y2);
    AddItemsAt(TRealPoint{rect->X1, rect->Y1}, TRealPoint{0, 0}, &clip);
  }
  return false;
}

// The ignore flag covers exactly one end and is used up by it. Otherwise the tool's button is
// released, collecting stops, and a file query not yet sent is dropped along with its files.
void TInterfaceQAsk::ToolFinished(TKrzyz* Tool, std::int32_t /*Result*/) {
  if (ignoreNextToolEnd_) {
    ignoreNextToolEnd_ = false;
    return;
  }
  if (Tool != nullptr)
    if (auto* button = dynamic_cast<TToolbarButton*>(Tool->Button)) Release(*button);
  host_.Processes().NotifyAllChanged();
  collecting_ = false;
  if (!mode_ && !sent_) CloseQuery(true);
}

void TInterfaceQAsk::FinishQuery() {
  if (!mode_)
    for (const std::string& item : items_.Items()) WriteLine(item);
  RunQuery();
}

// Sends the query by file or library, then either ends the collection or opens the next query.
// Exceptions are shown and stopped here, so the state after the try block is settled even when the
// run fails.
void TInterfaceQAsk::RunQuery() {
  const bool collecting = collecting_;
  if (collecting) {
    // The end of the picking tool closes the query, which is kept as sent.
    sent_ = true;
    host_.View().ResetKrzyz();
    // ToolFinished cleared the flag during the reset; it is put back so the builder still counts
    // as collecting until the run is over.
    collecting_ = true;
  }
  try {
    if (!mode_) {
      if (queryOpen_ && descr_ != nullptr) {
        // From here the run window owns the files.
        queryOpen_ = false;
        const std::vector<std::string> lines = std::move(queryLines_);
        queryLines_.clear();
        if (!WriteExchangeFile(queryName_, lines)) {
          // queryOpen_ is already false, so CloseQuery would no longer erase these files; a failed
          // write has to do it itself.
          EraseExchangeFile(queryName_);
          EraseExchangeFile(answerName_);
          platform::MessageBox(kCannotWriteQueryText + queryName_, kErrorCaption, platform::MB_ICONERROR);
        } else {
          auto* window = CreateRunWnd<TInterfaceQRunWnd>(host_.RunWindowOwner(), queryName_, answerName_,
                                                         databaseId_, *descr_);
          window->RunProgram();
        }
      }
    } else if (library_ != nullptr) {
      // The id found with the picked items takes precedence; the host's id stands in when the
      // picks gave none.
      const std::string id = databaseId_.empty() ? host_.InterfaceId() : databaseId_;
      library_->CallInterfAction(id, dataDir_, items_.Items());
    }
  } catch (const std::exception& error) {
    platform::Application().ShowException(error);
  }
  if (!collecting) {
    // Run at each pick: the next pick starts a new query.
    ignoreNextToolEnd_ = true;
    BeginQuery(host_.InterFinishButton());
  } else {
    collecting_ = false;
  }
}

// Lines are only held in memory; the file's text is written in one go by RunQuery. Without an open
// query the line is dropped.
void TInterfaceQAsk::WriteLine(const std::string& Line) {
  if (queryOpen_) queryLines_.push_back(Line);
}

void TInterfaceQAsk::Signal(bool Found) const { PlaySignal(KrzyzConf(), Found ? kSignalOk : kSignalError); }

// Does nothing once queryOpen_ is false, so repeated calls are harmless and files already passed
// to a run window are left alone.
void TInterfaceQAsk::CloseQuery(bool Delete) {
  if (!queryOpen_ || !Delete) return;
  queryOpen_ = false;
  queryLines_.clear();
  EraseExchangeFile(queryName_);
  EraseExchangeFile(answerName_);
}

// The callbacks capture this, which is why the destructor detaches them from a tool that is still
// installed. The mark is what lets PickingToolInstalled recognise the tool later.
void TInterfaceQAsk::AdoptTool(TKrzyz* Tool) {
  if (Tool == nullptr) return;
  Tool->OnFinish = [this](TKrzyz* Sender, std::int32_t Result) { ToolFinished(Sender, Result); };
  Tool->Data = std::make_unique<TPickingMark>(this);
}

TKrzyzPointEvent TInterfaceQAsk::PickEvent() {
  return [this](TKrzyz* Sender) { return PickDone(Sender); };
}

bool TInterfaceQAsk::PickingToolInstalled() const {
  const TKrzyz* tool = host_.View().Krzyz();
  if (tool == nullptr) return false;
  const auto* mark = dynamic_cast<const TPickingMark*>(tool->Data.get());
  return mark != nullptr && mark->Owner == this;
}

// --- Parcels ------------------------------------------------------------------------

void TInterfaceQLAsk::BeginItems(TToolbarButton& Button) {
  // Null means no base is chosen yet; the first successful pick decides it.
  source_ = nullptr;
  // The parcel clicked in an earlier query is not this query's.
  lastLot_.clear();
  StartPicking(Button);
}

void TInterfaceQLAsk::StartPicking(TToolbarButton& Button) {
  TTvView& view = Host().View();
  AdoptTool(area_ ? StartRectKrzyz(view, &Button, kLotsAreaPrompt, PickEvent())
                  : StartWskKoloPunktKrzyz(view, &Button, kLotsPointPrompt, PickEvent()));
}

// The first pick tries the main, extra and contour bases in that order and settles on the first
// with a hit. Later picks of the query search that base alone, so its items, data directory and id
// belong together.
bool TInterfaceQLAsk::AddItemsAt(const TRealPoint& Point, const TRealPoint& Step, const TClip* Clip) {
  bool found = false;
  if (source_ == nullptr) {
    std::vector<TInterfaceLotsBaseI*> bases{Host().MainLots()};
    for (TInterfaceLotsBaseI* base : Host().ExtraLots()) bases.push_back(base);
    for (TInterfaceLotsBaseI* base : Host().ContourLots()) bases.push_back(base);
    for (TInterfaceLotsBaseI* base : bases) {
      if (base != nullptr && FindItems(*base, Point, Step, Clip)) {
        found = true;
        break;
      }
    }
    // These lines must precede the items, so they are added on the first hit, before FinishQuery
    // can write anything.
    if (found && source_ != nullptr) {
      dataDir_ = source_->InterfaceDataDir();
      databaseId_ = source_->InterfaceId();
      if (!mode_) {
        WriteLine(DataLine(dataDir_));
        WriteLine(std::string(kSectionEnd));
      }
    }
  } else {
    found = FindItems(*source_, Point, Step, Clip);
  }
  if (collecting_) Signal(found);
  if (found && !collecting_) FinishQuery();
  return found;
}

bool TInterfaceQLAsk::FindItems(TInterfaceLotsBaseI& Base, const TRealPoint& Point, const TRealPoint& Step,
                                const TClip* Clip) {
  platform::THourGlassScope hourglass;
  bool found = false;
  if (Clip != nullptr) {
    lastLot_.clear();
    const std::size_t before = items_.Count();
    for (const std::string& lot : Base.LotsInClip(*Clip)) items_.Add(lot);
    if (TWarstwaOgolna* numbers = Base.LotNumbersNode()) {
      std::vector<std::string> texts;
      Host().View().Search().CollectTextsInClipIn(*Clip, *numbers, texts);
      for (const std::string& text : texts) items_.Add(text);
    }
    // Only newly added items count: with 12 and 13 listed, an area over both reports nothing
    // found, while one over 13 and 14 reports a hit.
    found = items_.Count() > before;
  } else {
    std::string number;
    if (Base.LotAtPosition(Point, Step, number)) {
      found = true;
      lastLot_ = number;
      items_.Add(number);
      if (WithNeighbours) {
        // For a ring A, B, C, A the loop visits A, B and C and adds the parcels at each. Writing
        // the bound as i + 1 also keeps an empty ring from underflowing. The clicked parcel turns
        // up again and is ignored as a duplicate.
        const std::vector<std::string> ring = Base.LotRing(number);
        // The ring repeats its first point at the end.
        for (std::size_t i = 0; i + 1 < ring.size(); ++i)
          for (const std::string& lot : Base.PointLots(ring[i])) items_.Add(lot);
      }
    } else if (TWarstwaOgolna* numbers = Base.LotNumbersNode()) {
      // A hit on a number's text alone gives no clicked parcel, so nothing leads the list and no
      // neighbours are added.
      lastLot_.clear();
      std::string text;
      Host().View().Search().FindTextAtIn(Point, Step, text, *numbers);
      if (!text.empty()) {
        found = true;
        items_.Add(text);
      }
    }
  }
  if (found) source_ = &Base;
  return found;
}

// With 10, 11 and 12 listed and 11 clicked last, the file gets 11, 10, 12. Comparing in upper case
// keeps the leading parcel from being written twice under another spelling. A library gets the
// items in list order instead.
void TInterfaceQLAsk::FinishQuery() {
  if (!mode_) {
    // The clicked parcel leads; the others follow in their order.
    std::string folded;
    if (!lastLot_.empty() && items_.Contains(lastLot_)) {
      WriteLine(lastLot_);
      folded = platform::UpperCase(lastLot_);
    }
    for (const std::string& item : items_.Items())
      if (folded.empty() || platform::UpperCase(item) != folded) WriteLine(item);
  }
  RunQuery();
}

// --- Points -------------------------------------------------------------------------

void TInterfaceQPAsk::StartPicking(TToolbarButton& Button) {
  TTvView& view = Host().View();
  AdoptTool(area_ ? StartRectKrzyz(view, &Button, kPointsAreaPrompt, PickEvent())
                  : StartWskKoloKrzyz(view, &Button, kPointsPointPrompt, PickEvent()));
}

bool TInterfaceQPAsk::FindItems(TInterfaceLotsBaseI& Base, const TRealPoint& Point, const TRealPoint& Step,
                                const TClip* Clip) {
  platform::THourGlassScope hourglass;
  bool found = false;
  if (Clip != nullptr) {
    const std::vector<std::string> points = Base.PointsInClip(*Clip);
    for (const std::string& point : points) items_.Add(point);
    // Points already listed still count as found, unlike parcels in an area.
    found = !points.empty();
  } else {
    // The search area reaches one step to each side: X 100 with a step of 2 spans 98 to 102.
    const TRealRect extent = RealRect(Point.X - Step.X, Point.Y - Step.Y, Point.X + Step.X, Point.Y + Step.Y);
    std::string number;
    if (Base.PickPoint(extent, Point, number)) {
      found = true;
      items_.Add(number);
    }
  }
  if (found) source_ = &Base;
  return found;
}

// --- Texts of layers ----------------------------------------------------------------

void TInterfaceQLayerAsk::BeginItems(TToolbarButton& Button) {
  // The data directory comes from the host rather than from a picked base, so the section can be
  // closed before the first pick.
  if (!mode_) {
    WriteLine(DataLine(Host().InterfaceDataDir()));
    WriteLine(std::string(kSectionEnd));
  }
  StartPicking(Button);
  source_ = Host().ChosenIndex();
}

void TInterfaceQLayerAsk::StartPicking(TToolbarButton& Button) {
  TTvView& view = Host().View();
  AdoptTool(area_ ? StartRectKrzyz(view, &Button, kTextsAreaPrompt, PickEvent())
                  : StartWskKoloKrzyz(view, &Button, kTextsPointPrompt, PickEvent()));
}

// In library mode the filter is parsed from the library's text; otherwise it comes from the query
// description, where any negative sublayer number becomes -1. Without a description the defaults
// stay.
TTextFilter TInterfaceQLayerAsk::Filter() const {
  if (mode_) return ParseLibraryTextFilter(LibraryFilter());
  TTextFilter filter;
  if (const TInterfaceQDescr* descr = QueryDescr()) {
    filter.Node = platform::UpperCase(descr->LayerName);
    filter.Layer = descr->SublayerNo < 0 ? -1 : descr->SublayerNo;
  }
  return filter;
}

// A single text counts as found even if already listed, while an area must add something new. The
// inner block ends the hourglass before the query is run.
bool TInterfaceQLayerAsk::AddItemsAt(const TRealPoint& Point, const TRealPoint& Step, const TClip* Clip) {
  const TTextFilter filter = Filter();
  bool found = false;
  {
    platform::THourGlassScope hourglass;
    TSearch& search = Host().View().Search();
    if (Clip == nullptr) {
      TTextAtResult result;
      search.FindTextAt(Point, Step, result, filter.Layer, filter.Node);
      if (!result.Text.empty()) {
        found = true;
        items_.Add(result.Text);
        databaseId_ = result.Catalogue != nullptr ? result.Catalogue->DatabaseId : std::string();
      }
    } else {
      std::vector<std::string> texts;
      search.CollectTextsInClip(*Clip, filter.Node, filter.Layer, texts);
      const std::size_t before = items_.Count();
      for (const std::string& text : texts) items_.Add(text);
      found = items_.Count() > before;
      // An area may span several catalogues, so no single id is kept and a library call falls back
      // to the host's.
      databaseId_.clear();
    }
  }
  if (collecting_) Signal(found);
  // Set before FinishQuery, because RunQuery passes it to the library.
  dataDir_ = Host().InterfaceDataDir();
  if (found && !collecting_) FinishQuery();
  return found;
}

void TInterfaceQLayerAsk::FinishQuery() { TInterfaceQAsk::FinishQuery(); }
