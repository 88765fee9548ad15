// A small objects database and layer tree for the tests of reading,
// marking, picking and walking objects: a catalogue "Sytuacja" in a scratch
// folder with the line layer 1 and the text layer 2 (sublayer 0 each,
// loaded in memory), the dictionary "OPISY.TXT" of a few codes, and a
// manager on a fake view. Objects and element records are written through
// the store before the database opens (Open); hand-made element records
// (chains that loop, a kind-31 record first) through PutElements.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "foundation/storage/btree.h"
#include "layers/store/layerfile.h"
#include "layers/tree/layertree.h"
#include "layers/tree/sublayer.h"
#include "objects/interfaces/scalecorri.h"
#include "objects/kinds/layerline.h"
#include "objects/kinds/symbol.h"
#include "objects/kinds/texts.h"
#include "platform/gui/app/application.h"
#include "platform/gui/app/responder.h"
#include "platform/gui/forms/dialogs.h"
#include "topo/database/objectdb.h"
#include "topo/manager/objects.h"
#include "topo/store/objectstore.h"

// The fakes stand in for the view and the notifier and record the calls the database makes, while
// the fixture holds the layer tree, the object manager and the files on disk. Its constructor
// builds the tree and opens the store. A test then adds lines, objects and element records, and
// calls Open, which closes the store and hands the database to the manager. The store helpers work
// through builder, so they have to come before Open. After it, results are read from the lines
// themselves, from the manager's lists and from the fakes.
inline std::uint32_t Highlight(const TEGraphObj* Obj) { return Obj->GetHighlightIndex(); }

// A scale correction of 1000 parts per million everywhere.
class FlatCorrection : public IScaleCorrection {
 public:
  // The constant makes corrected lengths easy to predict: a length of 20 becomes 20 * (1 -
  // 1000e-6) = 19.98, wherever the line lies.
  double GetCorrectionAt(const TRealPoint&) const override { return 1000; }
};

// Nothing is drawn; calls pile up in the members until a test clears them, so a test that checks
// one step after another has to empty Redrawn in between. Redrawn holds bare pointers, compared by
// identity.
class FakeObjectView : public TObjectViewI {
 public:
  void RedrawSublayer(TEGraphObj& Object, TWarstwaOgolna&) override { Redrawn.push_back(&Object); }
  void PrepareMarkers() override { ++Prepared; }
  void AddMarker(double X, double Y) override { Markers.push_back({X, Y}); }
  void RedrawMarkers() override { ++MarkerRedraws; }
  void SetWindow(const TRealRect& R) override { Windows.push_back(R); }
  void SetToolHint(const std::string& Hint) override { Hints.push_back(Hint); }
  const IScaleCorrection* ScaleCorrection() const override { return &Correction; }

  std::vector<TEGraphObj*> Redrawn;
  int Prepared = 0;
  std::vector<TRealPoint> Markers;
  int MarkerRedraws = 0;
  std::vector<TRealRect> Windows;
  std::vector<std::string> Hints;
  FlatCorrection Correction;
};

// Down is the answer given to CanRunInterface. It starts false, so a test has to set it before it
// can expect notifications. The identifier is copied, so it outlives the record passed in.
class FakeNotifier : public TObjectNotifierI {
 public:
  bool CanRunInterface() const override { return Down; }
  void NotifyAllChanged() override { ++Changed; }
  void NotifyObjectInterfaces(TObjectDatabase&, const TObjectRecord& Record) override {
    Notified.push_back(Record.Identifier);
  }
  bool Down = false;
  int Changed = 0;
  std::vector<std::string> Notified;  // identifiers of the records told
};

class ObjectDbTest : public ::testing::Test {
 protected:
  static constexpr std::uint16_t kLineLayer = 1;
  static constexpr std::uint16_t kTextLayer = 2;

  ObjectDbTest() {
    platform::EnsureApplication();
    directory = scratch.Path() + "/";
    // Tests use BUD with the base type ~XY and ZESP with ~ZS, in line with the XY and ZS given
    // here without the tilde.
    scratch.Put("OPISY.TXT",
                "\"BUD\",2,\"Budynek\",\"XY\",0,0,0,1,0,\"\",\"\",\"\"\r\n"
                "\"GAR\",2,\"Garaż\",\"XY\",0,0,0,1,0,\"\",\"\",\"\"\r\n"
                "\"DROGA\",8,\"Droga\",\"\",0,0,0,1,0,\"\",\"\",\"\"\r\n"
                "\"ZESP\",0,\"Zespół\",\"ZS\",0,0,0,1,0,\"\",\"\",\"\"\r\n");
    auto catalogue = std::make_unique<TKatalogWarstw>(nullptr, "Sytuacja", &directory, "", "", nullptr);
    // The bare pointer is taken before the move, since the unique_ptr is null afterwards. The tree
    // under root owns the catalogue. The sublayer pointers below are taken before their moves for
    // the same reason.
    cat = catalogue.get();
    root.AddChild(std::move(catalogue));
    TMainWarstwaHeader header;
    header.Kind = 1;
    auto l = std::make_unique<TWarstwa>(nullptr, nullptr, header, "L", nullptr);
    l->LayerNumber = kLineLayer;
    lines = l->Sublayer(0);
    cat->AddChild(std::move(l));
    header.Kind = 0;
    auto t = std::make_unique<TWarstwa>(nullptr, nullptr, header, "T", nullptr);
    t->LayerNumber = kTextLayer;
    texts = t->Sublayer(0);
    cat->AddChild(std::move(t));
    // The manager receives the addresses of the two fakes, which are declared before it and so are
    // destroyed after it.
    objects = std::make_unique<TObjects>(1, TObjectNeighbours{&view, &notifier, nullptr});
    // Folder and name equal those of the catalogue, so that the database Open makes from the
    // catalogue finds what is written here. The callback answers yes to any question, so no dialog
    // waits for a user.
    builder = std::make_unique<TObjectStore>(directory, "Sytuacja", false,
                                             TObjectStoreNeighbours{[](const std::string&, const std::string&,
                                                                       unsigned) { return platform::IDYES; },
                                                                    {}});
    // A constructor cannot use the ASSERT macros, which return from the function, so a failure
    // here is reported and the test goes on.
    EXPECT_EQ(builder->Open(), 0);
  }

  ~ObjectDbTest() override {
    // The manager's databases refer to the catalogue.
    objects.reset();
  }

  // A line of the line layer with identifier Id from (Id, 0) to (Id, 10).
  TEGraphObj* Line(std::uint32_t Id) {
    // The length is 10 whatever the Id, so two such lines add 20 to the length statistics.
    auto* line = new TLinia({double(Id), 0}, {double(Id), 10});
    line->SetIndexUnchanged(Id);
    lines->AddObject(line);
    return line;
  }

  // Returns the number the store assigned, or 0 with a test failure when the add did not set one.
  // Since parts are attached separately, an object can name a later one or itself as its part,
  // which is how the tests build cycles.
  std::int32_t AddObject(const std::string& Code, const std::string& BaseType, const std::string& Ident,
                         std::uint8_t Type = ObjectComplex, std::int32_t Parent = 0) {
    TObjectRecord r;
    r.Code = Code;
    r.BaseType = BaseType;
    r.Identifier = Ident;
    r.ObjectType = Type;
    r.Parent = Parent;
    std::int32_t n = 0;
    EXPECT_TRUE(builder->AddObject(r, n));
    return n;
  }

  // Entries may be longer than one element record holds; the store spreads them. PutElements is
  // for chains that must have an exact shape.
  void AddParts(std::int32_t Owner, std::uint8_t Kind, const std::vector<TElementEntry>& Entries) {
    EXPECT_TRUE(builder->AddElements(Owner, Kind, Entries));
  }

  static TElementEntry Element(std::uint32_t Id, std::uint16_t Layer = kLineLayer) { return {Layer, Id, 0}; }
  // A sub-object is an ordinary entry with SubObjectLayer in the layer field and the object number
  // in the identifier field.
  static TElementEntry Sub(std::int32_t Number) { return {SubObjectLayer, static_cast<std::uint32_t>(Number), 0}; }

  // One element record as given, with its keys; its record number.
  std::int32_t PutElements(const TObjectElementRecord& R) {
    // Owner, Count and Next go in as given, without the store's AddElements, so Next may point
    // anywhere, even at a record that does not exist.
    std::uint8_t bytes[ElementRecSize];
    EncodeElementRecord(R, bytes);
    std::int32_t n = 0;
    // The record goes in first because both indexes refer to it by the number n set here.
    AddRecInUse(builder->ElementFile, n, bytes);
    std::string key = IndexKey(ObjectNumberKey(static_cast<std::uint32_t>(R.Owner)));
    AddKey(builder->ElementIndex1, n, key);
    // The second index has one key per entry, leading from an element to the records that hold it.
    // The second bound keeps the loop inside the Entries array when Count is larger.
    for (int i = 0; i < R.Count && i < ElementEntriesPerRecord; ++i) {
      key = IndexKey(ElementEntryKey(R.Entries[static_cast<std::size_t>(i)]));
      AddKey(builder->ElementIndex2, n, key);
    }
    EXPECT_EQ(DBErrorCode, DBErrNone);
    return n;
  }

  // Changes the link of a record already written, which a loop needs: the first record is stored
  // before the number of the second is known. The index keys stay valid because owner and entries
  // do not change.
  void SetNext(std::int32_t RecNo, std::int32_t Next) {
    TObjectElementRecord r;
    ASSERT_TRUE(builder->ReadElements(RecNo, r));
    r.Next = Next;
    std::uint8_t bytes[ElementRecSize];
    EncodeElementRecord(r, bytes);
    PutRec(builder->ElementFile, RecNo, bytes);
  }

  // Builds the record in memory only; PutElements stores it. Entries must fit into one record, as
  // they are copied by index without a bound. A Next of 0 ends the chain.
  static TObjectElementRecord Record(std::int32_t Owner, std::uint8_t Kind, const std::vector<TElementEntry>& Entries,
                               std::int32_t Next = 0) {
    TObjectElementRecord r;
    r.Owner = Owner;
    r.Kind = Kind;
    r.Count = static_cast<std::uint8_t>(Entries.size());
    for (std::size_t i = 0; i < Entries.size(); ++i) r.Entries[i] = Entries[i];
    r.Next = Next;
    return r;
  }

  // Closes the builder and opens the database for the manager.
  TObjectDatabase& Open() {
    // The store lets go of the files before the database opens them. From here on builder is null
    // and the store helpers must not be called.
    builder.reset();
    auto db = std::make_unique<TObjectDatabase>(*objects, *cat, true);
    EXPECT_EQ(db->ErrorWord(), 0);
    objects->Databases.push_back(std::move(db));
    // The local pointer was moved from, so the reference comes from the manager's list. It stays
    // valid as long as the manager keeps the database.
    return *objects->Databases.back();
  }

  // Keeps the order of ShownParts, so a comparison also checks the order in which a chain was
  // followed.
  std::vector<std::uint32_t> ShownIds() const {
    std::vector<std::uint32_t> ids;
    for (const auto& p : objects->ShownParts) ids.push_back(p->Identifier);
    return ids;
  }

  // Declaration order matters, since members are destroyed in reverse: the store and manager go
  // first, then the fakes and the layer tree, and the scratch folder last, when its files are
  // closed.
  ScratchFolder scratch;
  std::string directory;
  TBazaWarstw root{"Widok"};
  TKatalogWarstw* cat = nullptr;
  TPodwarstwa* lines = nullptr;
  TPodwarstwa* texts = nullptr;
  FakeObjectView view;
  FakeNotifier notifier;
  std::unique_ptr<TObjects> objects;
  std::unique_ptr<TObjectStore> builder;
};
