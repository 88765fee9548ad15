// Record file workloads: append, read and rewrite of 1,000,000 records of 109
// bytes in a record file and in an SQLite table (one table, prepared
// statements, one transaction for appends and rewrites).
//
// In the shared mode appends and rewrites run inside one writer hold, as a
// caller's batch does (a writer hold of its own per record would flush the
// file each time), while every read is its own reader transaction: a region
// byte locked and released and the header re-read per record. SQLite's reads
// are likewise one statement each, each its own read transaction, and its
// shared mode keeps its normal durability. The single-user record file never
// flushes to disk (only a shared writer hold does), so single-user SQLite runs
// with exclusive locking, no syncs and its journal in memory.
//
// Every result is checked: each record read back must hold the bytes written,
// the file after an append or rewrite must hold every record as written (read
// back outside the timing), and the error word is looked at before the close
// (which clears it).
//
// TOLVIKA_BENCH_RECORDS overrides the record count (for a quick run).
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "common.h"
#include "foundation/storage/recordfile.h"

namespace storebench {

namespace {

constexpr std::uint16_t kRecSize = 109;

enum class Op { Append, Read, Rewrite };

const char* OpName(Op o) { return o == Op::Append ? "append" : o == Op::Read ? "read" : "rewrite"; }

int RecordCount() {
  const char* text = std::getenv("TOLVIKA_BENCH_RECORDS");
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 ? n : 1000000;
}

void FillRecord(std::vector<std::uint8_t>& r, std::int32_t n, std::uint8_t salt) {
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(n * 31 + i + salt);
  r[0] = DBRecInUse;
}

// Each operation has files of its own: a read or a rewrite runs on a file
// built for it before timing, so that it can run alone (filtered) and reads
// exactly what was appended.
std::string RecordFileName(Mode m, Op o) {
  return ScratchPath(std::string("records_") + ModeName(m) + "_" + OpName(o) + ".dat");
}

// Whether the file holds exactly records 1 .. count as FillRecord made them
// with the given salt (read back through a descriptor of its own, after the
// writer's close, so that nothing kept back in memory is counted).
bool FileHolds(Mode mode, Op op, int count, std::uint8_t salt) {
  TDataFile file;
  OpenFile(file, nullptr, RecordFileName(mode, op), kRecSize, false, false, false);
  bool same = file.IsOpen && FileLen(file) == count + 1;
  constexpr std::int32_t kBlock = 1000;
  std::vector<std::uint8_t> block(static_cast<std::size_t>(kBlock) * kRecSize);
  std::vector<std::uint8_t> expected(kRecSize);
  for (std::int32_t first = 1; same && first <= count; first += kBlock) {
    const std::int32_t want = std::min(kBlock, count - first + 1);
    same = GetRecBlock(file, first, want, block.data()) == want;
    for (std::int32_t i = 0; same && i < want; ++i) {
      FillRecord(expected, first + i, salt);
      same = std::equal(expected.begin(), expected.end(), block.begin() + static_cast<std::ptrdiff_t>(i) * kRecSize);
    }
  }
  CloseFile(file);
  return same && DBErrorCode == 0;
}
std::string SqliteName(Mode m, Op o) {
  return ScratchPath(std::string("records_") + ModeName(m) + "_" + OpName(o) + ".sqlite");
}

// Appends records 1 .. count (FillRecord, salt 0) to an open record file in
// one writer hold; the count of records that went wrong.
std::int32_t AppendRecords(TDataFile& file, int count) {
  std::vector<std::uint8_t> r(kRecSize);
  std::int32_t wrong = 0;
  LockDataFile(file, true, true);
  for (std::int32_t n = 1; n <= count; ++n) {
    FillRecord(r, n, 0);
    std::int32_t recNo = 0;
    AddRec(file, recNo, r.data());
    wrong += !DBOk || recNo != n;
  }
  LockDataFile(file, false, true);
  return wrong;
}

// The record file a read or a rewrite starts from: every record appended,
// made once per process and operation, before any timing.
bool RecordsOursReady(Mode mode, Op op, int count) {
  static std::map<std::pair<Mode, Op>, bool> built;
  auto it = built.find({mode, op});
  if (it == built.end()) {
    DBMultiUser = mode == Mode::Shared;
    TDataFile file;
    MakeFile(file, nullptr, RecordFileName(mode, op), kRecSize, DBMultiUser, false);
    bool sound = file.IsOpen && AppendRecords(file, count) == 0 && DBErrorCode == 0;
    CloseFile(file);
    sound = sound && DBErrorCode == 0 && FileHolds(mode, op, count, 0);
    it = built.emplace(std::make_pair(mode, op), sound).first;
  }
  return it->second;
}

void RunRecordFile(benchmark::State& state, Mode mode, Op op) {
  const int count = RecordCount();
  const bool shared = mode == Mode::Shared;
  DBMultiUser = shared;
  std::vector<std::uint8_t> r(kRecSize);
  std::vector<std::uint8_t> expected(kRecSize);
  MemoryStart();
  for (auto _ : state) {
    state.PauseTiming();
    if (op != Op::Append && !RecordsOursReady(mode, op, count)) {
      state.SkipWithError("record file not built");
      break;
    }
    DBMultiUser = shared;
    TDataFile file;
    if (op == Op::Append)
      MakeFile(file, nullptr, RecordFileName(mode, op), kRecSize, shared, false);
    else
      OpenFile(file, nullptr, RecordFileName(mode, op), kRecSize, shared, false, false);
    if (!file.IsOpen) {
      state.SkipWithError("record file not open");
      break;
    }
    state.ResumeTiming();
    std::int32_t wrong = 0;
    switch (op) {
      case Op::Append:
        wrong += AppendRecords(file, count);
        break;
      case Op::Read:
        for (std::int32_t n = 1; n <= count; ++n) {
          GetRec(file, n, r.data());
          FillRecord(expected, n, 0);
          wrong += !DBOk || r != expected;
        }
        break;
      case Op::Rewrite:
        LockDataFile(file, true, true);
        for (std::int32_t n = 1; n <= count; ++n) {
          FillRecord(r, n, 1);
          PutRec(file, n, r.data());
          wrong += !DBOk;
        }
        LockDataFile(file, false, true);
        break;
    }
    const std::uint16_t error = DBErrorCode;
    CloseFile(file);
    const std::uint16_t closeError = DBErrorCode;
    if (op != Op::Read) {
      state.PauseTiming();
      wrong += !FileHolds(mode, op, count, op == Op::Append ? 0 : 1);
      state.ResumeTiming();
    }
    if (error != 0 || closeError != 0 || wrong != 0) {
      state.SkipWithError("record file error or wrong record");
      break;
    }
  }
  state.counters["records"] = count;
  MemoryReport(state);
}

bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Opens the SQLite file of a workload with the mode's settings; null (and
// the handle closed) when that fails.
sqlite3* OpenRecordsSqlite(Mode mode, Op op) {
  sqlite3* db = nullptr;
  if (sqlite3_open(SqliteName(mode, op).c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  if (mode == Mode::SingleUser &&
      !Exec(db, "PRAGMA locking_mode=EXCLUSIVE; PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY")) {
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

// Makes the table "rec" and prepares the insert into it, as our side makes
// its file before timing; null (nothing prepared) when either fails.
sqlite3_stmt* PrepareInsert(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  if (!Exec(db, "CREATE TABLE rec(id INTEGER PRIMARY KEY, data BLOB NOT NULL)")) return nullptr;
  if (sqlite3_prepare_v2(db, "INSERT INTO rec(id, data) VALUES(?1, ?2)", -1, &stmt, nullptr) != SQLITE_OK) return nullptr;
  return stmt;
}

// Inserts records 1 .. count (FillRecord, salt 0) with the prepared insert
// in one transaction (the caller finalizes it); the count of statements
// that went wrong.
std::int32_t InsertRecords(sqlite3* db, sqlite3_stmt* stmt, int count) {
  std::vector<std::uint8_t> r(kRecSize);
  std::int32_t wrong = !Exec(db, "BEGIN");
  for (std::int32_t n = 1; n <= count; ++n) {
    sqlite3_bind_int(stmt, 1, n);
    FillRecord(r, n, 0);
    sqlite3_bind_blob(stmt, 2, r.data(), kRecSize, SQLITE_STATIC);
    wrong += sqlite3_step(stmt) != SQLITE_DONE || sqlite3_changes(db) != 1;
    sqlite3_reset(stmt);
  }
  wrong += !Exec(db, "COMMIT");
  return wrong;
}

// The SQLite file a read or a rewrite starts from, made once per process
// and operation before any timing.
bool RecordsSqliteReady(Mode mode, Op op, int count) {
  static std::map<std::pair<Mode, Op>, bool> built;
  auto it = built.find({mode, op});
  if (it == built.end()) {
    std::remove(SqliteName(mode, op).c_str());
    sqlite3* db = OpenRecordsSqlite(mode, op);
    sqlite3_stmt* insert = db != nullptr ? PrepareInsert(db) : nullptr;
    bool sound = insert != nullptr && InsertRecords(db, insert, count) == 0;
    sqlite3_finalize(insert);
    if (db != nullptr) sound = sqlite3_close(db) == SQLITE_OK && sound;
    it = built.emplace(std::make_pair(mode, op), sound).first;
  }
  return it->second;
}

void RunSqlite(benchmark::State& state, Mode mode, Op op) {
  const int count = RecordCount();
  std::vector<std::uint8_t> r(kRecSize);
  std::vector<std::uint8_t> expected(kRecSize);
  MemoryStart();
  for (auto _ : state) {
    state.PauseTiming();
    if (op != Op::Append && !RecordsSqliteReady(mode, op, count)) {
      state.SkipWithError("sqlite file not built");
      break;
    }
    if (op == Op::Append) std::remove(SqliteName(mode, op).c_str());
    sqlite3* db = OpenRecordsSqlite(mode, op);
    if (db == nullptr) {
      state.SkipWithError("sqlite not open or pragmas refused");
      break;
    }
    sqlite3_stmt* stmt = nullptr;
    if (op != Op::Append) {
      const char* sql = op == Op::Read ? "SELECT data FROM rec WHERE id = ?1" : "UPDATE rec SET data = ?2 WHERE id = ?1";
      sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    } else {
      stmt = PrepareInsert(db);
    }
    if (stmt == nullptr) {
      sqlite3_close(db);
      state.SkipWithError("sqlite statement not prepared");
      break;
    }
    state.ResumeTiming();
    std::int32_t wrong = 0;
    if (op == Op::Append) {
      wrong += InsertRecords(db, stmt, count);
    } else {
      const bool batch = op == Op::Rewrite;
      if (batch) wrong += !Exec(db, "BEGIN");
      for (std::int32_t n = 1; n <= count; ++n) {
        sqlite3_bind_int(stmt, 1, n);
        if (batch) {
          FillRecord(r, n, 1);
          sqlite3_bind_blob(stmt, 2, r.data(), kRecSize, SQLITE_STATIC);
        }
        const int rc = sqlite3_step(stmt);
        if (batch) {
          wrong += rc != SQLITE_DONE || sqlite3_changes(db) != 1;
        } else if (rc != SQLITE_ROW || sqlite3_column_bytes(stmt, 0) != kRecSize) {
          ++wrong;
        } else {
          const auto* got = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, 0));
          FillRecord(expected, n, 0);
          wrong += !std::equal(expected.begin(), expected.end(), got);
        }
        sqlite3_reset(stmt);
      }
      if (batch) wrong += !Exec(db, "COMMIT");
    }
    sqlite3_finalize(stmt);
    wrong += sqlite3_close(db) != SQLITE_OK;
    if (wrong != 0) {
      state.SkipWithError("sqlite error or wrong record");
      break;
    }
  }
  state.counters["records"] = count;
  MemoryReport(state);
}

}  // namespace

void RegisterRecordWorkloads(Mode mode) {
  const std::string note =
      std::to_string(RecordCount()) + " records of " + std::to_string(kRecSize) + " bytes";
  for (const Op op : {Op::Append, Op::Read, Op::Rewrite}) {
    RegisterPair(
        "records", mode, OpName(op), note, 1,
        [mode, op](benchmark::State& s) { RunRecordFile(s, mode, op); },
        [mode, op](benchmark::State& s) { RunSqlite(s, mode, op); });
  }
}

}  // namespace storebench
