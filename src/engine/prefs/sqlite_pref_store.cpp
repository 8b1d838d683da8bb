#include "engine/prefs/sqlite_pref_store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/prefs/saved_data_sync.h"

namespace wf {

namespace fs = std::filesystem;

namespace {

// A key or text as JSON, with bytes that are not UTF-8 replaced (a file may hold anything).
std::string jsonText(const nlohmann::json& j) {
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

constexpr const char* kFileName = "prefs.db";
// Files SQLite keeps beside the database; they travel with it when it is kept aside.
constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};
constexpr int kBusyTimeoutMs = 2000;

// Why a file could not be used. Unreadable files are kept aside; anything else (a lock, a
// permission, an I/O error) says nothing about the data, so the file is left alone.
enum class Outcome { kOk, kUnreadable, kFailed };

struct Failure {
  Outcome outcome = Outcome::kOk;
  std::string why;
};

Outcome classify(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? Outcome::kUnreadable
                                                               : Outcome::kFailed;
}

Failure sqliteFailure(sqlite3* db, int rc) {
  std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return {classify(rc), why};
}

StmtPtr prepare(sqlite3* db, const char* sql, int& rc) {
  sqlite3_stmt* raw = nullptr;
  rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
  return StmtPtr(raw);
}

std::string columnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  int bytes = sqlite3_column_bytes(stmt, column);
  return text ? std::string(text, static_cast<size_t>(bytes)) : std::string();
}

const char* typeName(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "integer";
    case SQLITE_FLOAT:
      return "real";
    case SQLITE_TEXT:
      return "text";
    case SQLITE_BLOB:
      return "blob";
    default:
      return "null";
  }
}

// Runs a statement that returns rows, handing each to `row`. Returns the failure, if any.
template <typename RowFn>
Failure query(sqlite3* db, const char* sql, RowFn&& row) {
  int rc = 0;
  StmtPtr stmt = prepare(db, sql, rc);
  if (rc != SQLITE_OK) return sqliteFailure(db, rc);
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
    row(stmt.get());
  if (rc != SQLITE_DONE) return sqliteFailure(db, rc);
  return {};
}

Failure exec(sqlite3* db, const char* sql) {
  return query(db, sql, [](sqlite3_stmt*) {});
}

bool sameType(const std::string& a, const char* b) {
  return sqlite3_stricmp(a.c_str(), b) == 0;
}

// The table is usable when it has key, kind and value columns, whatever else it declares (no
// NOT NULL, an extra column, another affinity for the value): the rows are read and written
// through those three. Without them it is someone else's data.
bool tableHasOurColumns(sqlite3* db, Failure& failure) {
  bool key = false, kind = false, value = false;
  failure = query(db, "PRAGMA table_info(prefs)", [&](sqlite3_stmt* s) {
    std::string name = columnText(s, 1);
    key = key || sameType(name, "key");
    kind = kind || sameType(name, "kind");
    value = value || sameType(name, "value");
  });
  return failure.outcome == Outcome::kOk && key && kind && value;
}

// A whole number stored in any form a table's affinity may have turned it into.
bool storedWhole(sqlite3_stmt* s, int column, sqlite3_int64& out) {
  switch (sqlite3_column_type(s, column)) {
    case SQLITE_INTEGER:
      out = sqlite3_column_int64(s, column);
      return true;
    case SQLITE_FLOAT: {
      double d = sqlite3_column_double(s, column);
      if (!(std::fabs(d) < 9.0e15) || d != std::floor(d)) return false;
      out = static_cast<sqlite3_int64>(d);
      return true;
    }
    case SQLITE_TEXT: {
      std::string text = columnText(s, column);
      char* end = nullptr;
      errno = 0;
      long long v = std::strtoll(text.c_str(), &end, 10);
      if (text.empty() || errno != 0 || *end != '\0') return false;
      out = v;
      return true;
    }
    default:
      return false;
  }
}

// A number stored in any form (a REAL, an INTEGER, or a TEXT under a text affinity).
bool storedNumber(sqlite3_stmt* s, int column, double& out) {
  switch (sqlite3_column_type(s, column)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      out = sqlite3_column_double(s, column);
      return true;
    case SQLITE_TEXT: {
      std::string text = columnText(s, column);
      char* end = nullptr;
      out = std::strtod(text.c_str(), &end);
      return !text.empty() && *end == '\0';
    }
    default:
      return false;
  }
}

// Converts one stored row; false when its kind and value do not fit together. Kinds are read
// in any letter case.
bool decodeRow(sqlite3_stmt* s, PrefValue& out) {
  std::string kind = columnText(s, 1);
  int type = sqlite3_column_type(s, 2);
  if (sameType(kind, "int")) {
    sqlite3_int64 v = 0;
    if (!storedWhole(s, 2, v)) return false;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(v);
    return true;
  }
  if (sameType(kind, "float")) {
    if (type == SQLITE_NULL) {  // SQLite stores a NaN as NULL
      out = std::numeric_limits<float>::quiet_NaN();
      return true;
    }
    double v = 0;
    if (!storedNumber(s, 2, v)) return false;
    if (std::isfinite(v) && std::fabs(v) > FLT_MAX) return false;
    out = static_cast<float>(v);
    return true;
  }
  if (sameType(kind, "string") && type != SQLITE_NULL && type != SQLITE_BLOB) {
    out = columnText(s, 2);
    return true;
  }
  return false;
}

struct Opened {
  DbPtr db;
  std::vector<PrefEntry> rows;
  std::vector<std::string> skipped;  // rows that could not be used, described for the report
  Failure failure;
};

// Opens the file, checks it, creates the table in an empty database and loads every row.
Opened openAndLoad(const fs::path& file) {
  Opened result;
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  result.db.reset(raw);
  if (rc != SQLITE_OK) {
    result.failure = sqliteFailure(raw, rc);
    result.failure.outcome = Outcome::kFailed;
    return result;
  }
  sqlite3* db = raw;
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);

  // The first read of the schema is where a file that is not a database shows itself.
  bool hasTable = false, hasOthers = false;
  Failure& f = result.failure;
  f = query(db, "SELECT type, name FROM sqlite_master", [&](sqlite3_stmt* s) {
    std::string name = columnText(s, 1);
    if (name == "prefs") {
      hasTable = columnText(s, 0) == "table";
      if (!hasTable) hasOthers = true;
    } else if (name.rfind("sqlite_autoindex_prefs", 0) != 0) {
      hasOthers = true;
    }
  });
  if (f.outcome != Outcome::kOk) return result;

  std::string integrity;
  f = query(db, "PRAGMA integrity_check", [&](sqlite3_stmt* s) {
    if (integrity.empty()) integrity = columnText(s, 0);
  });
  if (f.outcome != Outcome::kOk) return result;
  if (integrity != "ok") {
    f = {Outcome::kUnreadable, "integrity check failed: " + integrity};
    return result;
  }

  if (!hasTable) {
    if (hasOthers) {
      f = {Outcome::kUnreadable, "it holds other tables and no prefs table"};
      return result;
    }
    f = exec(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value)");
    if (f.outcome != Outcome::kOk) {
      f.outcome = Outcome::kFailed;
      return result;
    }
  }
  if (!tableHasOurColumns(db, f)) {
    if (f.outcome == Outcome::kOk) {
      f = {Outcome::kUnreadable, "the prefs table has no key, kind and value columns"};
    }
    return result;
  }
  f = exec(db, "PRAGMA synchronous=FULL");
  if (f.outcome != Outcome::kOk) return result;

  f = query(db, "SELECT key, kind, value FROM prefs ORDER BY key", [&](sqlite3_stmt* s) {
    PrefValue value;
    if (decodeRow(s, value)) {
      result.rows.push_back({columnText(s, 0), std::move(value)});
    } else {
      result.skipped.push_back("\"" + columnText(s, 0) + "\" (kind '" + columnText(s, 1) +
                               "' with a " + typeName(sqlite3_column_type(s, 2)) + " value)");
    }
  });
  return result;
}

std::string timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Moves `from` to `to` unless `to` exists: a kept file is never replaced.
std::error_code moveNoReplace(const fs::path& from, const fs::path& to) {
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) != 0) return {errno, std::generic_category()};
    return {};
  }
  if (errno == EEXIST) return std::make_error_code(std::errc::file_exists);
  // Some filesystems have no hard links; there the check and the rename are two steps.
  std::error_code ec;
  if (fs::exists(to, ec)) return std::make_error_code(std::errc::file_exists);
  fs::rename(from, to, ec);
  return ec;
}

// Keeps `file` (and the files SQLite keeps beside it) under a new unique name.
std::error_code keepAside(const fs::path& file, fs::path& kept) {
  std::string base = file.string() + ".corrupt-" + timestamp();
  std::error_code ec;
  for (int n = 1;; ++n) {
    kept = n == 1 ? base : base + "-" + std::to_string(n);
    bool taken = false;
    for (const char* suffix : kCompanions)
      taken = taken || fs::exists(kept.string() + suffix, ec);
    if (taken) continue;
    ec = moveNoReplace(file, kept);
    if (ec != std::errc::file_exists) break;
  }
  if (ec) return ec;
  for (const char* suffix : kCompanions) {
    fs::path companion = file.string() + suffix;
    if (!fs::exists(companion, ec)) continue;
    // A journal left beside a fresh file would be played back into it: stop if it cannot move.
    if ((ec = moveNoReplace(companion, kept.string() + suffix))) return ec;
  }
  return {};
}

}  // namespace

struct SqlitePrefStore::Impl {
  fs::path file;
  Report report;
  DbPtr db;  // declared before the statements, so it closes after they are finalized
  StmtPtr begin, commit, rollback, upsert, remove;
  std::set<std::string, std::less<>> unsaved;  // keys whose last write did not reach the disk

  // Steps a statement that returns no rows and readies it for reuse.
  bool run(sqlite3_stmt* stmt, std::string& error) {
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE && error.empty()) error = sqlite3_errmsg(db.get());
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE;
  }

  bool write(std::string_view key, const PrefValue* value, std::string& error) {
    auto bindText = [](sqlite3_stmt* s, int index, std::string_view text) {
      return sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()),
                               SQLITE_TRANSIENT);
    };
    if (int rc = bindText(remove.get(), 1, key); rc != SQLITE_OK) {
      error = sqlite3_errmsg(db.get());
      sqlite3_clear_bindings(remove.get());
      return false;
    }
    if (!run(remove.get(), error)) return false;
    if (!value) return true;
    sqlite3_stmt* s = upsert.get();
    int rc = bindText(s, 1, key);
    if (value) {
      if (const int* i = std::get_if<int>(value)) {
        if (rc == SQLITE_OK) rc = bindText(s, 2, "int");
        if (rc == SQLITE_OK) rc = sqlite3_bind_int(s, 3, *i);
      } else if (const float* f = std::get_if<float>(value)) {
        if (rc == SQLITE_OK) rc = bindText(s, 2, "float");
        if (rc == SQLITE_OK) rc = sqlite3_bind_double(s, 3, static_cast<double>(*f));
      } else {
        if (rc == SQLITE_OK) rc = bindText(s, 2, "string");
        if (rc == SQLITE_OK) rc = bindText(s, 3, std::get<std::string>(*value));
      }
    }
    if (rc != SQLITE_OK) {
      error = sqlite3_errmsg(db.get());
      sqlite3_clear_bindings(s);
      return false;
    }
    return run(s, error);
  }
};

std::unique_ptr<SqlitePrefStore> SqlitePrefStore::open(const fs::path& dataDir, Report report) {
  if (!report) report = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  if (ec) {
    report("prefs: cannot create the data directory " + dataDir.string() + ": " + ec.message() +
           "; progress cannot be saved");
    return nullptr;
  }
  fs::path file = dataDir / kFileName;
  // A file this call creates and cannot finish (a full disk) is removed again, so a failure
  // leaves the directory as it found it.
  auto existing = [&] {
    std::vector<fs::path> found;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      fs::path p = file.string() + suffix;
      if (fs::exists(p, ec)) found.push_back(p);
    }
    return found;
  };
  auto removeCreated = [&](const std::vector<fs::path>& before) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      fs::path p = file.string() + suffix;
      if (std::find(before.begin(), before.end(), p) == before.end()) fs::remove(p, ec);
    }
  };
  const std::vector<fs::path> before = existing();

  Opened opened = openAndLoad(file);
  if (opened.failure.outcome == Outcome::kUnreadable) {
    opened.db.reset();  // closed before it moves
    fs::path kept;
    if (std::error_code moveError = keepAside(file, kept)) {
      report("prefs: " + file.string() + " cannot be read (" + opened.failure.why +
             ") and cannot be moved aside (" + moveError.message() +
             "); it was left untouched and progress cannot be saved");
      return nullptr;
    }
    const std::string unreadable = opened.failure.why;
    opened = openAndLoad(file);
    if (opened.failure.outcome != Outcome::kOk) {
      // No fresh store can be made: the unreadable file goes back where it was.
      opened.db.reset();
      removeCreated({});
      std::error_code back = moveNoReplace(kept, file);
      for (const char* suffix : kCompanions) {
        if (!back && fs::exists(kept.string() + suffix, ec))
          back = moveNoReplace(kept.string() + suffix, file.string() + suffix);
      }
      report("prefs: " + file.string() + " cannot be read (" + unreadable +
             ") and no fresh store can be made beside it (" + opened.failure.why + "); " +
             (back ? "it stays kept as " + kept.string() + " (" + back.message() + ")"
                   : std::string("it was left untouched")) +
             " and progress cannot be saved");
      return nullptr;
    }
    report("prefs: " + file.string() + " cannot be read (" + unreadable + "); it was kept as " +
           kept.string() + " and a fresh store is used");
  }
  if (opened.failure.outcome != Outcome::kOk) {
    opened.db.reset();
    removeCreated(before);
    report("prefs: cannot open " + file.string() + ": " + opened.failure.why +
           (before.empty() ? "; nothing was left behind" : "; it was left untouched") +
           " and progress cannot be saved");
    return nullptr;
  }
  for (const std::string& row : opened.skipped) {
    report("prefs: ignoring the entry " + row + " in " + file.string() +
           "; it stays in the file until the key is written again");
  }

  auto impl = std::make_unique<Impl>();
  impl->file = file;
  impl->report = std::move(report);
  impl->db = std::move(opened.db);
  sqlite3* db = impl->db.get();
  int rc = SQLITE_OK;
  // IMMEDIATE takes the write lock up front, so a busy file fails at BEGIN rather than halfway.
  std::pair<StmtPtr*, const char*> statements[] = {
      {&impl->begin, "BEGIN IMMEDIATE"},
      {&impl->commit, "COMMIT"},
      {&impl->rollback, "ROLLBACK"},
      // Remove, then insert: a table without a unique key (an older or hand-made layout) must
      // not collect a second row for the key.
      {&impl->upsert, "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)"},
      {&impl->remove, "DELETE FROM prefs WHERE key = ?1"},
  };
  for (auto& [stmt, sql] : statements) {
    *stmt = prepare(db, sql, rc);
    if (rc != SQLITE_OK) {
      impl->report("prefs: cannot prepare the statements of " + file.string() + ": " +
                   sqlite3_errmsg(db));
      return nullptr;
    }
  }

  auto store = std::make_unique<SqlitePrefStore>(PassKey{}, std::move(impl));
  for (PrefEntry& row : opened.rows)
    store->cache(std::move(row.key), std::move(row.value));
  return store;
}

SqlitePrefStore::SqlitePrefStore(PassKey, std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SqlitePrefStore::~SqlitePrefStore() = default;

const fs::path& SqlitePrefStore::file() const {
  return impl_->file;
}

bool SqlitePrefStore::persist(std::string_view key) {
  Impl& impl = *impl_;
  if (impl.unsaved.find(key) == impl.unsaved.end()) impl.unsaved.emplace(key);

  // The keys of earlier failed writes go in the same transaction, so the file never holds a later
  // write without the earlier ones.
  std::string error;
  bool ok = impl.run(impl.begin.get(), error);
  for (auto it = impl.unsaved.begin(); ok && it != impl.unsaved.end(); ++it) {
    ok = impl.write(*it, cached(*it), error);
  }
  ok = ok && impl.run(impl.commit.get(), error);
  if (ok) {
    // The log file's record of what reached the disk: a crash test checks every such line.
    for (const std::string& saved : impl.unsaved) {
      const PrefValue* value = cached(saved);
      std::string text = "absent";
      if (value) {
        text = std::visit([](const auto& v) { return jsonText(nlohmann::json(v)); }, *value);
      }
      log::toFileOnly("prefs: saved " + jsonText(saved) + " = " + text);
    }
    impl.unsaved.clear();
    syncSavedData();
    return true;
  }
  if (!sqlite3_get_autocommit(impl.db.get())) {
    std::string ignored;
    impl.run(impl.rollback.get(), ignored);
  }
  std::string others;
  if (impl.unsaved.size() > 1) {
    size_t earlier = impl.unsaved.size() - 1;
    others =
        " (with " + std::to_string(earlier) + " earlier unsaved key" + (earlier > 1 ? "s)" : ")");
  }
  impl.report("prefs: cannot save \"" + std::string(key) + "\"" + others + " to " +
              impl.file.string() + ": " + error + "; the value is kept for this run only");
  return false;
}

}  // namespace wf
