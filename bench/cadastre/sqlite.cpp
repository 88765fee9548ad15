// SQLite's side, holding the same data like for like:
//   points(k, rec)   keyed by the 19-character point key, rec the 109-byte
//                    point record image;
//   lots(k, rec)     keyed by the 25-character parcel key, rec the 133-byte
//                    parcel record image;
//   rings(lot, pos, point)  a parcel's ring as entries, point keys in order,
//                    the first repeated at the end as in Polaczen.dat;
//   links(point, lot)       one entry per link of a point to a parcel;
//   archive(k, n, rec)      the archived versions a change keeps.
// Every table WITHOUT ROWID (one B-tree keyed as our index). SQLite runs in
// its default locking and durability (rollback journal, synchronous FULL,
// every sync an fsync), as our shared base flushes to disk at the end of
// each outermost write transaction. The build is one transaction; each
// lookup and ring read one prepared statement, its own read transaction as
// our lookups take their own; each change one transaction (BEGIN IMMEDIATE).
// Keys are made from the number texts inside the timing, as the services
// make them, and the records are encoded and decoded with the base's own
// record functions.
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "cadastre/common.h"
#include "common/sqlitedb.h"
#include "cadbase/files/numbers.h"
#include "cadbase/services/lotmodel.h"
#include "foundation/storage/btree.h"
#include "foundation/text/datetime.h"

namespace cadbench {

namespace {

constexpr char kSchema[] =
    "CREATE TABLE points(k TEXT PRIMARY KEY, rec BLOB NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE lots(k TEXT PRIMARY KEY, rec BLOB NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE rings(lot TEXT NOT NULL, pos INTEGER NOT NULL, point TEXT NOT NULL,"
    " PRIMARY KEY(lot, pos)) WITHOUT ROWID;"
    "CREATE TABLE links(point TEXT NOT NULL, lot TEXT NOT NULL, PRIMARY KEY(point, lot)) WITHOUT ROWID;"
    "CREATE TABLE archive(k TEXT NOT NULL, n INTEGER NOT NULL, rec BLOB NOT NULL, PRIMARY KEY(k, n))"
    " WITHOUT ROWID;";

constexpr char kRingQuery[] =
    "SELECT p.rec FROM rings r JOIN points p ON p.k = r.point WHERE r.lot = ?1 ORDER BY r.pos";

using benchsqlite::Db;

void BindText(sqlite3_stmt* s, int i, const std::string& text) {
  sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}
void BindBlob(sqlite3_stmt* s, int i, const std::uint8_t* bytes, int size) {
  sqlite3_bind_blob(s, i, bytes, size, SQLITE_STATIC);
}
// Steps a statement that returns no row and resets it.
bool Done(sqlite3_stmt* s) {
  const bool done = sqlite3_step(s) == SQLITE_DONE;
  sqlite3_reset(s);
  return done;
}
// The point record of the current row's column 0; false unless 109 bytes.
bool ColumnPoint(sqlite3_stmt* s, TPointRecord& p) {
  if (sqlite3_column_bytes(s, 0) != PointRecSize) return false;
  DecodePointRecord(static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 0)), p);
  return true;
}
bool ColumnLot(sqlite3_stmt* s, TLotRecord& l) {
  if (sqlite3_column_bytes(s, 0) != LotRecSize) return false;
  DecodeLotRecord(static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 0)), l);
  return true;
}

// Looks a point up by number; false when it is not there.
bool FindPointRow(sqlite3_stmt* find, const std::string& number, TPointRecord& p) {
  std::string key;
  if (!FormatNumberFieldEx(number, kDefaultPointNumberFormat, key)) return false;
  BindText(find, 1, key);
  const bool found = sqlite3_step(find) == SQLITE_ROW && ColumnPoint(find, p);
  sqlite3_reset(find);
  return found;
}

// The statements of a writer.
struct Writer {
  sqlite3_stmt* AddPoint;
  sqlite3_stmt* FindPoint;
  sqlite3_stmt* AddLot;
  sqlite3_stmt* AddRingEntry;
  sqlite3_stmt* AddLink;
  explicit Writer(Db& db)
      : AddPoint(db.Prepare("INSERT INTO points(k, rec) VALUES(?1, ?2)")),
        FindPoint(db.Prepare("SELECT rec FROM points WHERE k = ?1")),
        AddLot(db.Prepare("INSERT INTO lots(k, rec) VALUES(?1, ?2)")),
        AddRingEntry(db.Prepare("INSERT INTO rings(lot, pos, point) VALUES(?1, ?2, ?3)")),
        AddLink(db.Prepare("INSERT INTO links(point, lot) VALUES(?1, ?2)")) {}
};

// As AddPoint: the key, the stamps, the record image, the row.
bool InsertPoint(Writer& w, TPointRecord p, std::uint16_t client) {
  std::string key;
  if (!FormatNumberFieldEx(p.Number, kDefaultPointNumberFormat, key)) return false;
  TPackedDateTime now = 0;
  NowPackedDateTime(now);
  p.Created = p.Modified = p.Changed = now;
  p.CreatedBy = p.ModifiedBy = client;
  std::uint8_t image[PointRecSize];
  if (!EncodePointRecord(p, image)) return false;
  BindText(w.AddPoint, 1, key);
  BindBlob(w.AddPoint, 2, image, PointRecSize);
  return Done(w.AddPoint);
}

// Looks every ring number up (its point read, the extent taken from it),
// then writes the ring's entries and, for each point once, a link.
bool LookUpRing(Writer& w, const std::vector<std::string>& ring, std::vector<std::string>& keys, TExtent& extent) {
  keys.clear();
  ClearExtent(extent);
  for (const std::string& name : ring) {
    std::string key;
    TPointRecord p;
    if (!FormatNumberFieldEx(name, kDefaultPointNumberFormat, key)) return false;
    BindText(w.FindPoint, 1, key);
    const bool found = sqlite3_step(w.FindPoint) == SQLITE_ROW && ColumnPoint(w.FindPoint, p);
    sqlite3_reset(w.FindPoint);
    if (!found) return false;
    ExtentAddPoint(extent, p.X, p.Y);
    keys.push_back(std::move(key));
  }
  return true;
}

bool WriteRing(Writer& w, const std::string& lotKey, const std::vector<std::string>& keys) {
  for (std::size_t e = 0; e < keys.size(); ++e) {
    BindText(w.AddRingEntry, 1, lotKey);
    sqlite3_bind_int(w.AddRingEntry, 2, static_cast<int>(e));
    BindText(w.AddRingEntry, 3, keys[e]);
    if (!Done(w.AddRingEntry)) return false;
  }
  for (std::size_t e = 0; e + 1 < keys.size(); ++e) {
    BindText(w.AddLink, 1, keys[e]);
    BindText(w.AddLink, 2, lotKey);
    if (!Done(w.AddLink)) return false;
  }
  return true;
}

// As AddLot: the ring looked up, the ring and links, the record image, the row.
bool InsertLot(Writer& w, TLotRecord l, const std::vector<std::string>& ring, std::uint16_t client) {
  std::string key;
  if (!FormatNumberField(l.Number, kDefaultLotNumberFormat, key)) return false;
  std::vector<std::string> keys;
  if (!LookUpRing(w, ring, keys, l.Extent)) return false;
  TPackedDateTime now = 0;
  NowPackedDateTime(now);
  l.Created = l.Modified = l.Changed = now;
  l.CreatedBy = l.ModifiedBy = client;
  l.RingCount = static_cast<std::uint16_t>(keys.size());
  std::uint8_t image[LotRecSize];
  if (!EncodeLotRecord(l, image) || !WriteRing(w, key, keys)) return false;
  BindText(w.AddLot, 1, key);
  BindBlob(w.AddLot, 2, image, LotRecSize);
  return Done(w.AddLot);
}

std::string MakeEmpty(const std::string& path) {
  std::error_code ec;
  for (const char* tail : {"", "-journal"}) std::filesystem::remove(path + tail, ec);
  Db db(path);
  if (!db.Exec(kSchema)) return std::string("schema: ") + db.Message();
  return db.Close() ? "" : "close failed";
}

// Every point, then every parcel, in one transaction; the database closed.
std::string Fill(Db& db, const TBaseData& d) {
  Writer w(db);
  if (!db.Prepared()) return std::string("prepare: ") + db.Message();
  if (!db.Exec("BEGIN")) return std::string("BEGIN: ") + db.Message();
  for (const int j : d.PointOrder) {
    if (!InsertPoint(w, d.PointToAdd(j), 7)) return std::string("point: ") + db.Message();
  }
  for (const int i : d.LotOrder) {
    if (!InsertLot(w, d.LotToAdd(i), d.Ring(i), 7)) return std::string("parcel: ") + db.Message();
  }
  if (!db.Exec("COMMIT")) return std::string("COMMIT: ") + db.Message();
  return db.Close() ? "" : "close failed";
}

std::string Counted(const std::string& path, const TBaseData& d) {
  Db db(path);
  sqlite3_stmt* count = db.Prepare(
      "SELECT (SELECT count(*) FROM points), (SELECT count(*) FROM lots), (SELECT count(*) FROM rings),"
      " (SELECT count(*) FROM links)");
  if (count == nullptr || sqlite3_step(count) != SQLITE_ROW) return "count failed";
  if (sqlite3_column_int(count, 0) != d.Points || sqlite3_column_int(count, 1) != d.Lots ||
      sqlite3_column_int(count, 2) != d.Lots * kRingEntries || sqlite3_column_int(count, 3) != d.Points)
    return "database holds other counts";
  return "";
}

std::string BuildOnce(const std::string& path, const TBaseData& d) {
  std::string why = MakeEmpty(path);
  if (!why.empty()) return why;
  Db db(path);
  why = Fill(db, d);
  return why.empty() ? Counted(path, d) : why;
}

std::map<int, bool>& Built() {
  static std::map<int, bool> built;
  return built;
}

std::string LookupPath(int lots) { return ScratchPath(Medium::Disk, "base_" + std::to_string(lots) + ".db"); }

bool Ready(benchmark::State& state, int lots) {
  auto it = Built().find(lots);
  if (it == Built().end()) {
    const TBaseData& d = BaseData(lots);
    // The path is made here: the child's scratch folder must be this one.
    const std::string where = LookupPath(lots);
    const std::string why = InChild([&] { return BuildOnce(where, d); });
    if (!why.empty()) std::fprintf(stderr, "SQLite, base of %d: %s\n", lots, why.c_str());
    it = Built().emplace(lots, why.empty()).first;
  }
  if (!it->second) state.SkipWithError("database not built");
  return it->second;
}

void Build(benchmark::State& state, int lots) {
  const TBaseData& d = BaseData(lots);
  const std::string path = LookupPath(lots);
  Built().erase(lots);
  MemoryStart();
  std::string why;
  for (auto _ : state) {
    state.PauseTiming();
    why = MakeEmpty(path);
    auto db = std::make_unique<Db>(path);
    state.ResumeTiming();
    if (why.empty()) why = Fill(*db, d);
    if (!why.empty()) break;
  }
  if (why.empty()) why = Counted(path, d);
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
  } else {
    Built()[lots] = true;
  }
  state.SetItemsProcessed(state.iterations() * (d.Lots + d.Points));
  MemoryReport(state);
}

void FindPoints(benchmark::State& state, int lots) {
  const TBaseData& d = BaseData(lots);
  if (!Ready(state, lots)) return;
  MemoryStart();
  Db db(LookupPath(lots));
  sqlite3_stmt* find = db.Prepare("SELECT rec FROM points WHERE k = ?1");
  if (find == nullptr) {
    state.SkipWithError("prepare failed");
    return;
  }
  for (auto _ : state) {
    int right = 0;
    for (const int j : d.PointProbes) {
      const std::string& number = d.PointNumbers[static_cast<std::size_t>(j)];
      TPointRecord p;
      right += FindPointRow(find, number, p) && p.Number == number && p.X == d.PointX(j) && p.Y == d.PointY(j);
    }
    if (right != kLookups) {
      state.SkipWithError("SELECT missed or misread points");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
  MemoryReport(state);
}

void FindLots(benchmark::State& state, int lots) {
  const TBaseData& d = BaseData(lots);
  if (!Ready(state, lots)) return;
  MemoryStart();
  Db db(LookupPath(lots));
  sqlite3_stmt* find = db.Prepare("SELECT rec FROM lots WHERE k = ?1");
  if (find == nullptr) {
    state.SkipWithError("prepare failed");
    return;
  }
  for (auto _ : state) {
    int right = 0;
    for (const int i : d.LotProbes) {
      const std::string& number = d.LotNumbers[static_cast<std::size_t>(i)];
      std::string key;
      TLotRecord l;
      if (!FormatNumberField(number, kDefaultLotNumberFormat, key)) continue;
      BindText(find, 1, key);
      right += sqlite3_step(find) == SQLITE_ROW && ColumnLot(find, l) && l.Number == number && l.X == d.LotX(i) &&
               l.RingCount == kRingEntries;
      sqlite3_reset(find);
    }
    if (right != kLookups) {
      state.SkipWithError("SELECT missed or misread parcels");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
  MemoryReport(state);
}

void Rings(benchmark::State& state, int lots) {
  const TBaseData& d = BaseData(lots);
  if (!Ready(state, lots)) return;
  MemoryStart();
  Db db(LookupPath(lots));
  sqlite3_stmt* ring = db.Prepare(kRingQuery);
  if (ring == nullptr) {
    state.SkipWithError("prepare failed");
    return;
  }
  for (auto _ : state) {
    int right = 0;
    for (const int i : d.RingProbes) {
      BindText(ring, 1, d.LotKeys[static_cast<std::size_t>(i)]);
      int e = 0;
      bool same = true;
      // The ring's points kept as a list, as ReadLotRing fills one.
      std::vector<TPointRecord> points;
      while (same && sqlite3_step(ring) == SQLITE_ROW) {
        TPointRecord p;
        const int j = kPointsPerLot * i + e % kPointsPerLot;
        same = ColumnPoint(ring, p) && p.Number == d.PointNumbers[static_cast<std::size_t>(j)] && p.X == d.PointX(j);
        points.push_back(std::move(p));
        ++e;
      }
      sqlite3_reset(ring);
      right += same && e == kRingEntries;
    }
    if (right != kRingReads) {
      state.SkipWithError("ring query missed or misread rings");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kRingReads);
  MemoryReport(state);
}

// --- Single changes -------------------------------------------------------------------

std::string ChangePath(Medium m) { return ScratchPath(m, "changes.db"); }

bool ChangeBaseReady(benchmark::State& state, Medium m) {
  static std::map<Medium, bool> built;
  auto it = built.find(m);
  if (it == built.end()) {
    const std::string why = BuildOnce(ChangePath(m), BaseData(kChangeBaseLots));
    if (!why.empty()) std::fprintf(stderr, "SQLite, change base on %s: %s\n", MediumName(m), why.c_str());
    it = built.emplace(m, why.empty()).first;
  }
  if (!it->second) state.SkipWithError("change database not built");
  return it->second;
}

std::string NewPointNumber(int n) {
  return std::to_string(900 + n / 100000) + "." + std::to_string(1 + (n / 10000) % 10) + "-" + std::to_string(1 + n % 10000);
}

void AddPoints(benchmark::State& state, Medium m) {
  static std::map<Medium, int> next;
  if (!ChangeBaseReady(state, m)) return;
  Db db(ChangePath(m));
  Writer w(db);
  sqlite3_stmt* begin = db.Prepare("BEGIN IMMEDIATE");
  sqlite3_stmt* commit = db.Prepare("COMMIT");
  if (!db.Prepared()) {
    state.SkipWithError("prepare failed");
    return;
  }
  const int first = next[m];
  for (auto _ : state) {
    TPointRecord p;
    p.Number = NewPointNumber(next[m]++);
    p.X = 4000000.0 + next[m];
    p.Y = 7000000.0;
    if (!Done(begin) || !InsertPoint(w, p, 7) || !Done(commit)) {
      state.SkipWithError(db.Message());
      break;
    }
  }
  for (int n = first; n < next[m]; ++n) {
    TPointRecord found;
    if (!FindPointRow(w.FindPoint, NewPointNumber(n), found) || found.X != 4000000.0 + n + 1) {
      state.SkipWithError("added point not found");
      break;
    }
  }
}

// As ModifyLot's significant change: the stored record and its old ring
// with its points read, the new ring's points looked up, the old version
// archived, the record rewritten, the ring replaced, the links of the old
// ring's points removed and the new ring's added.
void ModifyLots(benchmark::State& state, Medium m) {
  static std::map<Medium, std::size_t> next;
  static int archived = 0;
  if (!ChangeBaseReady(state, m)) return;
  const TBaseData& d = BaseData(kChangeBaseLots);
  Db db(ChangePath(m));
  Writer w(db);
  sqlite3_stmt* begin = db.Prepare("BEGIN IMMEDIATE");
  sqlite3_stmt* commit = db.Prepare("COMMIT");
  sqlite3_stmt* readLot = db.Prepare("SELECT rec FROM lots WHERE k = ?1");
  sqlite3_stmt* readRing = db.Prepare(kRingQuery);
  sqlite3_stmt* archive = db.Prepare("INSERT INTO archive(k, n, rec) VALUES(?1, ?2, ?3)");
  sqlite3_stmt* rewrite = db.Prepare("UPDATE lots SET rec = ?2 WHERE k = ?1");
  sqlite3_stmt* dropRing = db.Prepare("DELETE FROM rings WHERE lot = ?1");
  sqlite3_stmt* dropLink = db.Prepare("DELETE FROM links WHERE point = ?1 AND lot = ?2");
  sqlite3_stmt* ringCount = db.Prepare("SELECT count(*) FROM rings WHERE lot = ?1");
  if (!db.Prepared()) {
    state.SkipWithError("prepare failed");
    return;
  }
  const std::size_t first = next[m];
  if (first + static_cast<std::size_t>(state.max_iterations) > d.LotOrder.size()) {
    state.SkipWithError("change base has too few parcels for the repetitions");
    return;
  }
  std::size_t k = 0;
  for (auto _ : state) {
    const int i = d.LotOrder[first + k++];
    const std::string& lotKey = d.LotKeys[static_cast<std::size_t>(i)];
    bool ok = Done(begin);
    TLotRecord stored;
    BindText(readLot, 1, lotKey);
    ok = ok && sqlite3_step(readLot) == SQLITE_ROW && ColumnLot(readLot, stored);
    sqlite3_reset(readLot);
    // The old ring with its points.
    std::vector<std::string> oldKeys;
    BindText(readRing, 1, lotKey);
    while (ok && sqlite3_step(readRing) == SQLITE_ROW) {
      TPointRecord p;
      std::string key;
      ok = ColumnPoint(readRing, p) && FormatNumberFieldEx(p.Number, kDefaultPointNumberFormat, key);
      oldKeys.push_back(std::move(key));
    }
    sqlite3_reset(readRing);
    ok = ok && oldKeys.size() == kRingEntries;
    TLotRecord changed = stored;
    std::vector<std::string> newKeys;
    ok = ok && LookUpRing(w, d.SmallerRing(i), newKeys, changed.Extent);
    TPackedDateTime now = 0;
    NowPackedDateTime(now);
    TLotRecord old = stored;
    old.Archive = RecordArchived;
    old.Archived = now;
    old.ArchivedBy = 7;
    changed.Modified = changed.Changed = now;
    changed.ModifiedBy = 7;
    changed.RingCount = static_cast<std::uint16_t>(newKeys.size());
    std::uint8_t oldImage[LotRecSize];
    std::uint8_t newImage[LotRecSize];
    ok = ok && EncodeLotRecord(old, oldImage) && EncodeLotRecord(changed, newImage);
    if (ok) {
      BindText(archive, 1, lotKey);
      sqlite3_bind_int(archive, 2, ++archived);
      BindBlob(archive, 3, oldImage, LotRecSize);
      BindText(rewrite, 1, lotKey);
      BindBlob(rewrite, 2, newImage, LotRecSize);
      BindText(dropRing, 1, lotKey);
      ok = Done(archive) && Done(rewrite) && Done(dropRing);
    }
    for (std::size_t e = 0; ok && e + 1 < oldKeys.size(); ++e) {
      BindText(dropLink, 1, oldKeys[e]);
      BindText(dropLink, 2, lotKey);
      ok = Done(dropLink);
    }
    ok = ok && WriteRing(w, lotKey, newKeys) && Done(commit);
    if (!ok) {
      state.SkipWithError(db.Message());
      break;
    }
  }
  next[m] = first + k;
  for (std::size_t c = first; c < first + k; ++c) {
    BindText(ringCount, 1, d.LotKeys[static_cast<std::size_t>(d.LotOrder[c])]);
    const bool same = sqlite3_step(ringCount) == SQLITE_ROW && sqlite3_column_int(ringCount, 0) == kRingEntries - 1;
    sqlite3_reset(ringCount);
    if (!same) {
      state.SkipWithError("changed parcel has not the new ring");
      break;
    }
  }
}

// --- Loading into the in-memory model ---------------------------------------------------
//
// The same model as ours (TMLot, TMPointG, TMConnection in TObjLists, the
// connection table THashTable sized as ours sizes it), filled from the
// tables in one read transaction: a point is found loaded by its key where
// ours looks at its record number's entry, a parcel likewise.

// The statements of the loads.
struct Loader {
  sqlite3_stmt* AllPoints;
  sqlite3_stmt* AllLots;
  sqlite3_stmt* AllRings;
  sqlite3_stmt* Ring;
  sqlite3_stmt* Point;
  sqlite3_stmt* Lot;
  sqlite3_stmt* Links;
  explicit Loader(Db& db)
      : AllPoints(db.Prepare("SELECT k, rec FROM points")),
        AllLots(db.Prepare("SELECT k, rec FROM lots")),
        AllRings(db.Prepare("SELECT lot, point FROM rings ORDER BY lot, pos")),
        Ring(db.Prepare("SELECT p.k, p.rec FROM rings r JOIN points p ON p.k = r.point WHERE r.lot = ?1"
                        " ORDER BY r.pos")),
        Point(db.Prepare("SELECT rec FROM points WHERE k = ?1")),
        Lot(db.Prepare("SELECT rec FROM lots WHERE k = ?1")),
        Links(db.Prepare("SELECT lot FROM links WHERE point = ?1")) {}
};

std::string ColumnText(sqlite3_stmt* s, int i) {
  return {reinterpret_cast<const char*>(sqlite3_column_text(s, i)), static_cast<std::size_t>(sqlite3_column_bytes(s, i))};
}

// The model and what finds its items by key.
struct SqlModel {
  explicit SqlModel(int pointRows) : Table(pointRows + pointRows * 50 / 100 + 100) {}
  TObjList Lots;
  TObjList Points;
  TObjList Connections;
  THashTable Table;
  std::unordered_map<std::string, std::int32_t> PointAt;
  std::unordered_map<std::string, std::int32_t> LotAt;
  bool Failed = false;

  // The position of the point of the current row (key column k, record
  // column k + 1), added when it is not loaded; -1 for an archived one.
  std::int32_t PointRow(sqlite3_stmt* s, int k) {
    std::string key = ColumnText(s, k);
    const auto found = PointAt.find(key);
    if (found != PointAt.end()) return found->second;
    if (sqlite3_column_bytes(s, k + 1) != PointRecSize) {
      Failed = true;
      return -1;
    }
    TPointRecord p;
    DecodePointRecord(static_cast<const std::uint8_t*>(sqlite3_column_blob(s, k + 1)), p);
    if (p.Archive != RecordActive) return -1;
    const std::int32_t at = Points.Add(std::make_unique<TMPointG>(p, Points.Count() + 1, 4, 5));
    PointAt.emplace(std::move(key), at);
    return at;
  }

  // The parcel of a record, added.
  std::int32_t AddLot(std::string key, const void* bytes, int size) {
    if (size != LotRecSize) {
      Failed = true;
      return -1;
    }
    TLotRecord l;
    DecodeLotRecord(static_cast<const std::uint8_t*>(bytes), l);
    if (l.Archive != RecordActive) return -1;
    const std::int32_t at = Lots.Add(std::make_unique<TMLot>(l, Lots.Count() + 1, 6));
    LotAt.emplace(std::move(key), at);
    return at;
  }

  // A boundary segment as the loading service adds it: the connection
  // already there between the two points gains the parcel, else a new one.
  void AddConnection(std::int32_t a, std::int32_t b, std::int32_t lot) {
    if (a > b) std::swap(a, b);
    std::int32_t slot = Table.Hash(a, b);
    for (std::int32_t v = Table.Slots.Get(slot); v != THashTable::kEmptySlot; v = Table.Slots.Get(slot)) {
      if (v >= 0) {
        auto* c = Connections.ItemAs<TMConnection>(v);
        if (c->PointLo == a && c->PointHi == b) {
          c->AddLot(lot);
          return;
        }
      }
      slot = Table.NextProbe();
    }
    const std::int32_t at = Connections.Add(std::make_unique<TMConnection>(a, b, lot, 3));
    if (!Table.Store(slot, at)) Failed = true;
  }

  // The parcel's ring with its points, bound as key.
  void LoadRing(sqlite3_stmt* ring, const std::string& key, std::int32_t lot) {
    BindText(ring, 1, key);
    std::int32_t previous = -1;
    while (sqlite3_step(ring) == SQLITE_ROW) {
      const std::int32_t p = PointRow(ring, 0);
      if (previous >= 0 && p >= 0) AddConnection(previous, p, lot);
      previous = p;
    }
    sqlite3_reset(ring);
  }

  // A parcel by key with its ring, unless it is loaded.
  void LoadLotByKey(Loader& l, const std::string& key) {
    if (LotAt.count(key) != 0) return;
    BindText(l.Lot, 1, key);
    std::int32_t lot = -1;
    if (sqlite3_step(l.Lot) == SQLITE_ROW) lot = AddLot(key, sqlite3_column_blob(l.Lot, 0), sqlite3_column_bytes(l.Lot, 0));
    sqlite3_reset(l.Lot);
    if (lot >= 0) LoadRing(l.Ring, key, lot);
  }

  // The parcels a point belongs to; false when it belongs to none.
  bool LoadLinkedLots(Loader& l, const std::string& pointKey) {
    BindText(l.Links, 1, pointKey);
    std::vector<std::string> lots;
    while (sqlite3_step(l.Links) == SQLITE_ROW) lots.push_back(ColumnText(l.Links, 0));
    sqlite3_reset(l.Links);
    for (const std::string& key : lots) LoadLotByKey(l, key);
    return !lots.empty();
  }
};

void LoadEverything(SqlModel& m, Loader& l) {
  while (sqlite3_step(l.AllPoints) == SQLITE_ROW) m.PointRow(l.AllPoints, 0);
  sqlite3_reset(l.AllPoints);
  while (sqlite3_step(l.AllLots) == SQLITE_ROW)
    m.AddLot(ColumnText(l.AllLots, 0), sqlite3_column_blob(l.AllLots, 1), sqlite3_column_bytes(l.AllLots, 1));
  sqlite3_reset(l.AllLots);
  std::string lotKey;
  std::int32_t lot = -1;
  std::int32_t previous = -1;
  while (sqlite3_step(l.AllRings) == SQLITE_ROW) {
    std::string key = ColumnText(l.AllRings, 0);
    if (key != lotKey) {
      const auto found = m.LotAt.find(key);
      lot = found != m.LotAt.end() ? found->second : -1;
      lotKey = std::move(key);
      previous = -1;
    }
    const auto point = m.PointAt.find(ColumnText(l.AllRings, 1));
    const std::int32_t p = point != m.PointAt.end() ? point->second : -1;
    if (lot >= 0 && previous >= 0 && p >= 0) m.AddConnection(previous, p, lot);
    previous = p;
  }
  sqlite3_reset(l.AllRings);
}

void LoadByStar(SqlModel& m, Loader& l) {
  while (sqlite3_step(l.AllLots) == SQLITE_ROW) {
    std::string key = ColumnText(l.AllLots, 0);
    if (m.LotAt.count(key) != 0) continue;
    const std::int32_t lot = m.AddLot(key, sqlite3_column_blob(l.AllLots, 1), sqlite3_column_bytes(l.AllLots, 1));
    if (lot >= 0) m.LoadRing(l.Ring, key, lot);
  }
  sqlite3_reset(l.AllLots);
}

void LoadRegionRows(SqlModel& m, Loader& l, const TLoadRegion& r) {
  while (sqlite3_step(l.AllPoints) == SQLITE_ROW) {
    if (sqlite3_column_bytes(l.AllPoints, 1) != PointRecSize) {
      m.Failed = true;
      break;
    }
    TPointRecord p;
    DecodePointRecord(static_cast<const std::uint8_t*>(sqlite3_column_blob(l.AllPoints, 1)), p);
    if (p.Archive != RecordActive || p.X < r.MinX || p.X > r.MaxX || p.Y < r.MinY || p.Y > r.MaxY) continue;
    // The links live in their table here (the record images keep a link
    // count of 0): a point without rows there is loaded alone.
    if (!m.LoadLinkedLots(l, ColumnText(l.AllPoints, 0))) m.PointRow(l.AllPoints, 0);
  }
  sqlite3_reset(l.AllPoints);
}

void LoadListed(SqlModel& m, Loader& l, const std::vector<std::string>& numbers) {
  for (const std::string& number : numbers) {
    std::string key;
    if (!FormatNumberFieldEx(number, kDefaultPointNumberFormat, key)) continue;
    BindText(l.Point, 1, key);
    bool found = false;
    if (sqlite3_step(l.Point) == SQLITE_ROW && m.PointAt.count(key) == 0 &&
        sqlite3_column_bytes(l.Point, 0) == PointRecSize) {
      TPointRecord p;
      DecodePointRecord(static_cast<const std::uint8_t*>(sqlite3_column_blob(l.Point, 0)), p);
      found = p.Archive == RecordActive;
      if (found) m.PointAt.emplace(key, m.Points.Add(std::make_unique<TMPointG>(p, m.Points.Count() + 1, 4, 5)));
    } else {
      found = m.PointAt.count(key) != 0;
    }
    sqlite3_reset(l.Point);
    if (found) m.LoadLinkedLots(l, key);
  }
}

void LoadModel(benchmark::State& state, int lots, LoadKind kind) {
  const TBaseData& d = BaseData(lots);
  if (!Ready(state, lots)) return;
  const TLoadCounts want = ExpectedLoad(d, kind);
  const TLoadRegion region = LoadRegion(d);
  std::vector<std::string> listed;
  for (const int j : ListedPoints(d)) listed.push_back(d.PointNumbers[static_cast<std::size_t>(j)]);
  Db db(LookupPath(lots));
  Loader l(db);
  sqlite3_stmt* begin = db.Prepare("BEGIN");
  sqlite3_stmt* commit = db.Prepare("COMMIT");
  if (!db.Prepared()) {
    state.SkipWithError("prepare failed");
    return;
  }
  MemoryStart();
  for (auto _ : state) {
    state.PauseTiming();
    auto m = std::make_unique<SqlModel>(d.Points);
    state.ResumeTiming();
    bool ok = Done(begin);
    switch (kind) {
      case LoadKind::All: LoadEverything(*m, l); break;
      case LoadKind::Star: LoadByStar(*m, l); break;
      case LoadKind::Region: LoadRegionRows(*m, l, region); break;
      case LoadKind::List: LoadListed(*m, l, listed); break;
    }
    ok = Done(commit) && ok;
    state.PauseTiming();
    const TLoadCounts got{m->Lots.Count(), m->Points.Count(), m->Connections.Count()};
    ok = ok && !m->Failed;
    m.reset();
    state.ResumeTiming();
    if (!ok || !(got == want)) {
      state.SkipWithError("load missed rows or failed");
      break;
    }
  }
  MemoryReport(state);
}

struct Registrar {
  Registrar() {
    TSides& s = SqliteSide();
    s.BySize["build"] = Build;
    s.BySize["find-point"] = FindPoints;
    s.BySize["find-lot"] = FindLots;
    s.BySize["find-lot-bracketed"] = FindLots;
    s.BySize["ring"] = Rings;
    s.BySize["load-all"] = [](benchmark::State& state, int lots) { LoadModel(state, lots, LoadKind::All); };
    s.BySize["load-star"] = [](benchmark::State& state, int lots) { LoadModel(state, lots, LoadKind::Star); };
    s.BySize["load-region"] = [](benchmark::State& state, int lots) { LoadModel(state, lots, LoadKind::Region); };
    s.BySize["load-list"] = [](benchmark::State& state, int lots) { LoadModel(state, lots, LoadKind::List); };
    s.ByMedium["add-point"] = AddPoints;
    s.ByMedium["modify-lot"] = ModifyLots;
  }
} registrar;

}  // namespace

}  // namespace cadbench
