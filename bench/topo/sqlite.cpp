// SQLite's side, holding the same rows like for like:
//   objects(n INTEGER PRIMARY KEY, idkey, code, rec)   the 75-byte object
//                    record images by object number, with the OBIEKTY.2
//                    and OBIEKTY.3 keys as columns;
//   elements(n INTEGER PRIMARY KEY, owner, rec)        the 67-byte element
//                    record images by record number;
//   entries(layer, id, element)                        one row per element
//                    entry of a record, as ELEMENTY.2 has one key each;
// and the four indexes: objects_id(idkey), objects_code(code),
// elements_owner(owner), entries_key(layer, id, element) (covering, as
// ELEMENTY.2 holds the record number beside the key). SQLite runs in its
// default locking and durability, its page cache as large as our indexes'
// process-wide cache (TOLVIKA_BENCH_SQLITE_CACHE_MIB sets another size, as
// in the parcel-base benchmark). Each read workload is one read transaction
// (BEGIN ... COMMIT) of prepared statements; keys are made inside the
// timing as ours are, and the records are decoded with the store's own
// record functions.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/sqlitedb.h"
#include "topo/common.h"

namespace topobench {

namespace {

// An INTEGER PRIMARY KEY is SQLite's own row number, so fetching a row by n needs no separate
// index.
constexpr char kTables[] =
    "CREATE TABLE objects(n INTEGER PRIMARY KEY, idkey BLOB NOT NULL, code BLOB NOT NULL, rec BLOB NOT NULL);"
    "CREATE TABLE elements(n INTEGER PRIMARY KEY, owner INTEGER NOT NULL, rec BLOB NOT NULL);"
    "CREATE TABLE entries(layer INTEGER NOT NULL, id INTEGER NOT NULL, element INTEGER NOT NULL);";
// Kept apart from the tables because Rebuild runs this text alone. An index added or renamed here
// must be changed in kDropIndexes too, or the next CREATE meets an index that still exists.
constexpr char kIndexes[] =
    "CREATE INDEX objects_id ON objects(idkey);"
    "CREATE INDEX objects_code ON objects(code);"
    "CREATE INDEX elements_owner ON elements(owner);"
    "CREATE INDEX entries_key ON entries(layer, id, element);";
constexpr char kDropIndexes[] =
    "DROP INDEX objects_id; DROP INDEX objects_code; DROP INDEX elements_owner; DROP INDEX entries_key;";

using benchsqlite::Db;

// SQLITE_STATIC makes SQLite keep the pointer without copying the bytes. The string must stay
// alive and unchanged until the statement has been stepped, so callers pass named strings and not
// temporaries.
void BindBlob(sqlite3_stmt* s, int i, const std::string& bytes) {
  sqlite3_bind_blob(s, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
}

// The size is checked before decoding because the decoder gets a bare pointer with no length; a
// NULL or short column has another size and is refused. Decoding happens at once, as the blob
// pointer is good only until the next step or reset.
bool ColumnObject(sqlite3_stmt* s, int column, TObjectRecord& r) {
  if (sqlite3_column_bytes(s, column) != ObjectRecSize) return false;
  DecodeObjectRecord(static_cast<const std::uint8_t*>(sqlite3_column_blob(s, column)), r);
  return true;
}

bool ColumnElements(sqlite3_stmt* s, int column, TObjectElementRecord& r) {
  if (sqlite3_column_bytes(s, column) != ElementRecSize) return false;
  DecodeElementRecord(static_cast<const std::uint8_t*>(sqlite3_column_blob(s, column)), r);
  return true;
}

std::string Path(int n) { return ScratchPath("objects_" + std::to_string(n) + ".db"); }

// The same rows as our files hold, in one transaction; the element records
// numbered and chained as AddElements numbers and chains them.
std::string BuildOnce(const TTopoData& d, const std::string& path) {
  std::error_code ec;
  // A rollback journal left beside a deleted database could be taken by SQLite as belonging to the
  // new one and played back into it, so both files go.
  for (const char* tail : {"", "-journal"}) std::filesystem::remove(path + tail, ec);
  Db db(path);
  // The indexes exist before the first row, so the inserts keep them up to date; that cost falls
  // in the untimed build.
  if (!db.Exec(kTables) || !db.Exec(kIndexes)) return std::string("schema: ") + db.Message();
  sqlite3_stmt* object = db.Prepare("INSERT INTO objects(n, idkey, code, rec) VALUES(?1, ?2, ?3, ?4)");
  sqlite3_stmt* element = db.Prepare("INSERT INTO elements(n, owner, rec) VALUES(?1, ?2, ?3)");
  sqlite3_stmt* entry = db.Prepare("INSERT INTO entries(layer, id, element) VALUES(?1, ?2, ?3)");
  // Without this BEGIN every INSERT would be a transaction of its own, with its own wait for the
  // disk.
  if (!db.Prepared() || !db.Exec("BEGIN"))
    return std::string("prepare: ") + db.Message();
  // Runs one INSERT and resets it, since a statement that has been stepped must be reset before
  // new values can be bound. The result is taken before the reset.
  auto done = [](sqlite3_stmt* s) {
    const bool ok = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_reset(s);
    return ok;
  };
  // Runs on over all objects and is not restarted for each, which gives the same numbers as
  // FirstRecord.
  std::int32_t rec = 1;
  for (int i = 0; i < d.Objects; ++i) {
    TObjectRecord r = d.Record(i);
    std::string image(ObjectRecSize, '\0');
    if (!EncodeObjectRecord(r, reinterpret_cast<std::uint8_t*>(image.data()))) return "object does not encode";
    sqlite3_bind_int(object, 1, i + 1);
    // The lookups build their key with ObjectIdKey from code, base type and identifier, so it must
    // agree byte for byte with the one stored here.
    const std::string idKey = ObjectRecordIdKey(r), codeKey = ObjectCodeKey(r);
    BindBlob(object, 2, idKey);
    BindBlob(object, 3, codeKey);
    BindBlob(object, 4, image);
    if (!done(object)) return std::string("object: ") + db.Message();
    const std::vector<TElementEntry> entries = d.Entries(i);
    const std::uint8_t kind = d.ElementKind(i);
    // Cuts the entries into records of eight. Object 3 has 40 entries, so at takes 0, 8, 16, 24
    // and 32 and makes five records; a complex object has two sub-objects and six elements, which
    // fill one.
    for (std::size_t at = 0; at < entries.size(); at += ElementEntriesPerRecord, ++rec) {
      TObjectElementRecord e;
      e.Owner = i + 1;
      const bool last = at + ElementEntriesPerRecord >= entries.size();
      // The first record of a chain or outline carries the kind ElementKind gives, and the
      // following ones the matching "next" kind. A list keeps its kind throughout.
      e.Kind = at == 0 || kind == ElementList ? kind
                                              : (kind == ElementChainFirst ? ElementChainNext : ElementOutlineNext);
      e.Count = static_cast<std::uint8_t>(std::min<std::size_t>(ElementEntriesPerRecord, entries.size() - at));
      for (int k = 0; k < e.Count; ++k) e.Entries[static_cast<std::size_t>(k)] = entries[at + static_cast<std::size_t>(k)];
      // Next holds the number of the following record, and 0 ends the chain. Object 1 has records
      // 2 to 5, whose Next values are 3, 4, 5 and 0; a list record is not chained and gets 0.
      e.Next = kind != ElementList && !last ? rec + 1 : 0;
      std::string bytes(ElementRecSize, '\0');
      EncodeElementRecord(e, reinterpret_cast<std::uint8_t*>(bytes.data()));
      sqlite3_bind_int(element, 1, rec);
      sqlite3_bind_int(element, 2, i + 1);
      BindBlob(element, 3, bytes);
      if (!done(element)) return std::string("element: ") + db.Message();
      // Sub-object entries get rows here as well, under SubObjectLayer, not just the layer
      // elements.
      for (int k = 0; k < e.Count; ++k) {
        sqlite3_bind_int(entry, 1, e.Entries[static_cast<std::size_t>(k)].Layer);
        // The identifier is an unsigned 32-bit number; the 64-bit bind keeps values above
        // 2,147,483,647 positive.
        sqlite3_bind_int64(entry, 2, e.Entries[static_cast<std::size_t>(k)].Id);
        sqlite3_bind_int(entry, 3, rec);
        if (!done(entry)) return std::string("entry: ") + db.Message();
      }
    }
  }
  if (!db.Exec("COMMIT")) return std::string("COMMIT: ") + db.Message();
  if (!db.Close()) return "close failed";
  // After the loop rec is one past the last number used, hence the subtraction.
  return rec - 1 == d.ElementRecords ? "" : "other element record count";
}

// One build per size in a run. A failed build is remembered like a good one, so the reason is
// printed once and later workloads are just skipped.
bool Ready(benchmark::State& state, int n) {
  static std::map<int, bool> built;
  auto it = built.find(n);
  if (it == built.end()) {
    const std::string why = BuildOnce(Data(n), Path(n));
    if (!why.empty()) std::fprintf(stderr, "SQLite, %d objects: %s\n", n, why.c_str());
    it = built.emplace(n, why.empty()).first;
  }
  if (!it->second) state.SkipWithError("database not built");
  return it->second;
}

void FindById(benchmark::State& state, int n) {
  if (!Ready(state, n)) return;
  const TTopoData& d = Data(n);
  Db db(Path(n));
  // The index is not declared unique, so the order and the limit settle which row would be
  // returned if several shared a key: the lowest number.
  sqlite3_stmt* find = db.Prepare("SELECT n, rec FROM objects WHERE idkey = ?1 ORDER BY n LIMIT 1");
  if (find == nullptr) return state.SkipWithError("prepare failed");
  for (auto _ : state) {
    // A plain BEGIN takes no lock yet; the first SELECT takes the shared lock, which is then held
    // to the COMMIT. The result is not tested here because, had it failed, the COMMIT would fail
    // too for want of an open transaction.
    db.Exec("BEGIN");
    int right = 0;
    for (const int i : d.ObjectProbes) {
      const std::string key = ObjectIdKey(d.Code(i), d.BaseType(i), d.Id(i));
      BindBlob(find, 1, key);
      TObjectRecord r;
      // Result columns count from 0, so rec is column 1, while bound parameters count from 1. A
      // missing row stops the chain before anything is decoded.
      right += sqlite3_step(find) == SQLITE_ROW && ColumnObject(find, 1, r) && r.Identifier == d.Id(i) &&
               r.Code == d.Code(i);
      // The SELECT still stands on its row after one step, and the next bind would be refused
      // without this reset.
      sqlite3_reset(find);
    }
    // COMMIT comes first in the condition, so the transaction is ended even when the count is
    // wrong.
    if (!db.Exec("COMMIT") || right != kProbes) {
      state.SkipWithError("SELECT missed or misread objects");
      break;
    }
  }
}

void FindElements(benchmark::State& state, int n) {
  if (!Ready(state, n)) return;
  const TTopoData& d = Data(n);
  Db db(Path(n));
  // Follows the same path as our side: the entry gives the element record number, that record its
  // owner, and the owner the object. Both joins after the first table go by primary key.
  sqlite3_stmt* find = db.Prepare(
      "SELECT e.rec, o.rec FROM entries k JOIN elements e ON e.n = k.element JOIN objects o ON o.n = e.owner"
      " WHERE k.layer = ?1 AND k.id = ?2 ORDER BY k.element LIMIT 1");
  if (find == nullptr) return state.SkipWithError("prepare failed");
  for (auto _ : state) {
    db.Exec("BEGIN");
    int right = 0;
    for (const auto& p : d.ElementProbes) {
      sqlite3_bind_int(find, 1, p.Layer);
      sqlite3_bind_int64(find, 2, p.Id);
      TObjectElementRecord e;
      TObjectRecord owner;
      right += sqlite3_step(find) == SQLITE_ROW && ColumnElements(find, 0, e) && ColumnObject(find, 1, owner) &&
               owner.Identifier == d.Id(p.Owner);
      sqlite3_reset(find);
    }
    if (!db.Exec("COMMIT") || right != kProbes) {
      state.SkipWithError("SELECT missed elements or their owners");
      break;
    }
  }
}

void ReadObjects(benchmark::State& state, int n) {
  if (!Ready(state, n)) return;
  const TTopoData& d = Data(n);
  Db db(Path(n));
  sqlite3_stmt* object = db.Prepare("SELECT rec FROM objects WHERE n = ?1");
  // The order by n matters to the check below: it puts the object's first record in front, and in
  // a chain that one alone has the kind ElementKind returns.
  sqlite3_stmt* elements = db.Prepare("SELECT rec FROM elements WHERE owner = ?1 ORDER BY n");
  if (object == nullptr || elements == nullptr) return state.SkipWithError("prepare failed");
  for (auto _ : state) {
    db.Exec("BEGIN");
    int right = 0;
    std::vector<TObjectElementRecord> records;
    for (const int i : d.ObjectProbes) {
      sqlite3_bind_int(object, 1, i + 1);
      TObjectRecord r;
      // The row is decoded into r and judged before the reset, which gives up the column data.
      const bool found = sqlite3_step(object) == SQLITE_ROW && ColumnObject(object, 0, r) && r.Identifier == d.Id(i);
      sqlite3_reset(object);
      if (!found) continue;
      records.clear();
      sqlite3_bind_int(elements, 1, i + 1);
      while (sqlite3_step(elements) == SQLITE_ROW) {
        TObjectElementRecord e;
        // An undecodable record ends the loop early, and the short count then fails the comparison
        // with RecordsOf.
        if (!ColumnElements(elements, 0, e)) break;
        records.push_back(e);
      }
      sqlite3_reset(elements);
      // RecordsOf is at least 1, so an empty list already fails the size test and front() is not
      // reached.
      right += static_cast<int>(records.size()) == d.RecordsOf(i) && records.front().Kind == d.ElementKind(i);
    }
    if (!db.Exec("COMMIT") || right != kProbes) {
      state.SkipWithError("objects read with other element records");
      break;
    }
  }
}

void SelectByCode(benchmark::State& state, int n) {
  if (!Ready(state, n)) return;
  const TTopoData& d = Data(n);
  Db db(Path(n));
  sqlite3_stmt* walk = db.Prepare("SELECT n, rec FROM objects WHERE code = ?1 ORDER BY code, n");
  if (walk == nullptr) return state.SkipWithError("prepare failed");
  for (auto _ : state) {
    db.Exec("BEGIN");
    int found = 0;
    for (const char* code : kWalkCodes) {
      // ObjectCodeKey takes a whole record, so an otherwise blank one carries the code.
      TObjectRecord probe;
      probe.Code = code;
      const std::string key = ObjectCodeKey(probe);
      BindBlob(walk, 1, key);
      while (sqlite3_step(walk) == SQLITE_ROW) {
        TObjectRecord r;
        if (!ColumnObject(walk, 1, r) || r.Code != code) break;
        ++found;
      }
      // The same statement serves both codes, so it is reset before the second key is bound. The
      // key bound before has gone out of scope by then, but is not read again.
      sqlite3_reset(walk);
    }
    if (!db.Exec("COMMIT") || found != d.WalkCount) {
      state.SkipWithError("the walk found another count");
      break;
    }
  }
}

void Rebuild(benchmark::State& state, int n) {
  if (!Ready(state, n)) return;
  Db db(Path(n));
  for (auto _ : state) {
    state.PauseTiming();
    // Dropping the old indexes is preparation and stays outside the timing, as deleting the index
    // files does on our side.
    const bool dropped = db.Exec(kDropIndexes);
    state.ResumeTiming();
    // Each step runs only if the one before succeeded. The single transaction makes the four
    // indexes one commit, and that commit is part of the measured time.
    const bool made = dropped && db.Exec("BEGIN") && db.Exec(kIndexes) && db.Exec("COMMIT");
    if (!made) {
      state.SkipWithError((std::string("CREATE INDEX failed: ") + db.Message()).c_str());
      break;
    }
  }
}

}  // namespace

// Registered before main() runs.
[[maybe_unused]] const bool kSqliteRegistered = [] {
  // The functions bear the same names as those of our side; the unnamed namespaces keep them
  // apart. The keys must be those of kWorkloads, as each name is looked up on both sides.
  SqliteSide() = {{"find-id", FindById},
                  {"find-element", FindElements},
                  {"read-objects", ReadObjects},
                  {"select-code", SelectByCode},
                  {"rebuild", Rebuild}};
  return true;
}();

}  // namespace topobench
