// The preference store on disk: one SQLite database, prefs.db, in the data directory.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/prefs/pref_store.h"

namespace wf {

// Table prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value) with kind 'int' (INTEGER),
// 'float' (REAL; NaN is stored as NULL) or 'string' (TEXT). Every set call is one transaction with
// synchronous FULL, committed before it returns, so a write survives the process being killed.
//
// A write that fails (read-only directory, full disk) returns false and is reported; the in-memory
// copy keeps the value, and the key is written again with the next write that succeeds, so keys
// written together (balance, then purchase) reach the disk together.
//
// A file that cannot be read (not a database, corrupt, a layout we cannot use) is reported, kept
// aside as prefs.db.corrupt-YYYYMMDD-HHMMSS (a suffix -2, -3... keeps names unique), and a fresh
// store replaces it. A single row whose kind and value do not fit is reported and ignored (it stays
// in the file until its key is written again). Nothing the player saved is silently deleted or
// overwritten.
class SqlitePrefStore final : public PrefStore {
  struct Impl;
  struct PassKey {
    explicit PassKey() = default;
  };

 public:
  // Receives one line per problem: what failed, the file, and what was done about it.
  using Report = std::function<void(const std::string&)>;

  // Opens <dataDir>/prefs.db, creating the directory and the file when needed. An empty `report`
  // writes to stderr. Returns nullptr (reported) only when no usable store can be had there: the
  // directory cannot be created, the file cannot be opened or moved aside, or a fresh one cannot
  // be made.
  static std::unique_ptr<SqlitePrefStore> open(const std::filesystem::path& dataDir, Report report);

  SqlitePrefStore(PassKey, std::unique_ptr<Impl> impl);
  ~SqlitePrefStore() override;

  const std::filesystem::path& file() const;

 protected:
  bool persist(std::string_view key) override;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace wf
