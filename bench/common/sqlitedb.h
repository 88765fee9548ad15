// One SQLite connection of the benchmarks that compare with SQLite, set up
// alike: the page cache as large as our indexes' process-wide cache may
// grow (IndexCacheSlots pages as they sit in memory), not SQLite's default
// 2 MiB, so that both sides may keep as much of a database in memory;
// TOLVIKA_BENCH_SQLITE_CACHE_MIB sets another size (in MiB). The prepared
// statements are finalized with the connection.
//
// Benchmark thread only; the connection owns its statements.
#pragma once

#include <sqlite3.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/storage/btree.h"

namespace benchsqlite {

class Db {
 public:
  explicit Db(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
      sqlite3_close(db_);
      db_ = nullptr;
      return;
    }
    // The page cache as large as our indexes' process-wide cache may grow
    // (IndexCacheSlots pages as they sit in memory), not SQLite's default
    // 2 MiB: both sides may keep as much of the base in memory.
    // TOLVIKA_BENCH_SQLITE_CACHE_MIB sets another size (in MiB).
    const char* cache = std::getenv("TOLVIKA_BENCH_SQLITE_CACHE_MIB");
    const long long kib = cache != nullptr && std::atoi(cache) > 0
                              ? std::atoll(cache) * 1024
                              : static_cast<long long>(IndexCacheSlots) * sizeof(TIndexPage) / 1024;
    Exec(("PRAGMA cache_size=-" + std::to_string(kib)).c_str());
  }
  ~Db() { Close(); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  bool Open() const { return db_ != nullptr; }
  bool Exec(const char* sql) { return db_ != nullptr && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (db_ == nullptr || sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) {
      sqlite3_finalize(s);
      ok_ = false;
      return nullptr;
    }
    statements_.push_back(s);
    return s;
  }
  bool Prepared() const { return ok_; }
  // False when the close failed.
  bool Close() {
    for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
    statements_.clear();
    const bool closed = db_ == nullptr || sqlite3_close(db_) == SQLITE_OK;
    db_ = nullptr;
    return closed;
  }
  const char* Message() const { return db_ != nullptr ? sqlite3_errmsg(db_) : "no database"; }

 private:
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
  bool ok_ = true;
};

}  // namespace benchsqlite
