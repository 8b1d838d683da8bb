/*
 * Puts the SQLite store through killed processes, damaged or foreign files, bad rows, folders it
 * cannot write to and tables laid out differently. A test prepares prefs.db or its directory
 * first, then opens the store and checks the values it returns, the files set aside next to it and
 * the lines collected in reports_. Two tests fork a child, which reports back through a pipe or
 * its exit code because its memory is not shared with the parent. Loops over cases empty the
 * directory and the reports before each one, since the counts are exact.
 */
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <map>
#include <regex>

#include "prefs_test_util.h"

namespace wf::test {
namespace {

using SqliteRecoveryTest = PrefsDirTest;

// The files kept aside in `dir`, by name, with their bytes.
std::map<std::string, std::string> keptFiles(const fs::path& dir) {
  std::map<std::string, std::string> kept;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // prefs.db itself does not pass it.
    if (name.rfind("prefs.db.corrupt-", 0) == 0) kept[name] = readBytes(entry.path());
  }
  return kept;
}

std::string garbage(std::uint32_t seed, size_t size) {
  std::string bytes(size, '\0');
  // The seed alone decides the bytes, so a failure can be repeated, and different seeds give the
  // different contents that the collision test needs. The unsigned arithmetic wraps, and the top
  // byte is taken because the low bits of such a generator repeat quickly.
  for (char& c : bytes) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

// Creates the file if it is absent, but its directory must exist. The connection is closed on
// return, so the bytes can be read or overwritten straight afterwards. A failed assertion leaves
// only this function, not the test that called it.
void runSql(const fs::path& file, const std::string& sql) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
  ASSERT_EQ(sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
}

TEST_F(SqliteRecoveryTest, WriteSurvivesSigkillRightAfterSetReturns) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    // Opened after the fork, because an SQLite connection must not be carried across one.
    auto store = SqlitePrefStore::open(dir_, {});
    char done =
        store && store->setInt("TotalCoinsEarned", 550) && store->setFloat("BuySightGun2", -0.046f)
            ? 'y'
            : 'n';
    if (write(fds[1], &done, 1) != 1) _exit(1);
    for (;;)
      pause();  // killed here, before any destructor or exit handler could flush
  }
  // The parent has to close its copy of the write end. Otherwise, if the child died without
  // writing, read would wait forever instead of seeing the end of the pipe.
  close(fds[1]);
  char done = 0;
  ssize_t got = read(fds[0], &done, 1);
  close(fds[0]);
  // The child is killed and reaped before anything is asserted, so a failed check cannot leave it
  // paused in the background.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(got, 1);
  ASSERT_EQ(done, 'y');
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  auto store = open();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->getInt("TotalCoinsEarned", 0), 550);
  EXPECT_EQ(store->getFloat("BuySightGun2", 0.0f), -0.046f);
  EXPECT_TRUE(reports_.empty()) << reports_.front();
}

struct UnreadableCase {
  const char* name;
  std::function<void(const fs::path& file)> make;
};

TEST_F(SqliteRecoveryTest, UnreadableFileIsKeptAsideAndAFreshStoreIsUsed) {
  // Each case writes a prefs.db that the store cannot use, from plain noise to a sound database
  // with the wrong tables. The last two start from a proper table and damage chosen pages of it.
  const UnreadableCase cases[] = {
      {"garbage bytes", [](const fs::path& f) { writeBytes(f, garbage(7, 5000)); }},
      {"another prefs layout",
       [](const fs::path& f) { runSql(f, "CREATE TABLE prefs(name TEXT, score INTEGER)"); }},
      {"someone else's database",
       [](const fs::path& f) {
         runSql(f, "CREATE TABLE scores(x); INSERT INTO scores VALUES(1)");
       }},
      {"damaged page",
       [](const fs::path& f) {
         runSql(f,
                "PRAGMA page_size=1024; CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind "
                "TEXT NOT NULL, value); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 "
                "FROM n WHERE i<200) INSERT INTO prefs SELECT 'k'||i, 'string', "
                "printf('%.100c', 'v') FROM n");
         std::string bytes = readBytes(f);
         ASSERT_GT(bytes.size(), 8u * 1024);
         // With pages of 1024 bytes this overwrites the fourth and fifth. The first page, with the
         // header and the schema, stays whole, so the file still looks like a database when it is
         // opened.
         std::fill(bytes.begin() + 3 * 1024, bytes.begin() + 5 * 1024, '\xa5');
         writeBytes(f, bytes);
       }},
      {"damaged free page, seen only by the integrity check",
       [](const fs::path& f) {
         // Deleting 199 of the 200 rows empties most pages. SQLite keeps them in the file on its
         // free list, and the one row left does not use them.
         runSql(f,
                "PRAGMA page_size=1024; CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind "
                "TEXT NOT NULL, value); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 "
                "FROM n WHERE i<200) INSERT INTO prefs SELECT 'k'||i, 'string', "
                "printf('%.100c', 'v') FROM n; DELETE FROM prefs WHERE key <> 'k1'");
         std::string bytes = readBytes(f);
         // The header names the first freelist trunk page (big-endian, at byte 32).
         auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
         // The bytes are read as unsigned so that values above 127 do not turn negative, and the
         // top one is widened first so that shifting it by 24 bits cannot overflow an int.
         size_t trunk = (size_t{byte(32)} << 24) | (byte(33) << 16) | (byte(34) << 8) | byte(35);
         ASSERT_GT(trunk, 1u);
         // Pages are numbered from 1, so page n starts at (n - 1) x 1024; page 5, for example,
         // starts at byte 4096.
         std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>((trunk - 1) * 1024), 1024, '\xa5');
         writeBytes(f, bytes);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    reports_.clear();
    const fs::path file = dir_ / "prefs.db";
    c.make(file);
    // Read before the store is opened, because opening moves this file aside and puts a new one in
    // its place.
    const std::string original = readBytes(file);

    auto store = open();
    ASSERT_NE(store, nullptr);
    auto kept = keptFiles(dir_);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.begin()->second, original) << "the kept file must be byte for byte the same";
    // The name ends in a date and time, with a further number allowed for when that name is
    // already taken.
    EXPECT_TRUE(std::regex_match(kept.begin()->first,
                                 std::regex(R"(prefs\.db\.corrupt-\d{8}-\d{6}(-\d+)?)")))
        << kept.begin()->first;
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find(file.string()), std::string::npos) << reports_[0];
    EXPECT_NE(reports_[0].find((dir_ / kept.begin()->first).string()), std::string::npos)
        << reports_[0];

    EXPECT_TRUE(store->entries().empty());
    ASSERT_TRUE(store->setInt("TotalCoinsEarned", 50));
    // The store is closed before the next open, so the 50 must come from the file.
    store.reset();
    store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getInt("TotalCoinsEarned", 0), 50);
    EXPECT_EQ(reports_.size(), 1u) << "the fresh store opens without complaint";
  }
}

TEST_F(SqliteRecoveryTest, SuccessiveCorruptionsKeepDistinctFiles) {
  const fs::path file = dir_ / "prefs.db";
  const std::string first = garbage(1, 3000), second = garbage(2, 3000);
  fs::create_directories(dir_);
  writeBytes(file, first);
  // The returned store is a temporary and is destroyed at the end of this statement, so nothing
  // holds the file when it is overwritten next.
  ASSERT_NE(open(), nullptr);
  writeBytes(file, second);  // within the same second, so the time stamp alone would collide
  ASSERT_NE(open(), nullptr);

  auto kept = keptFiles(dir_);
  ASSERT_EQ(kept.size(), 2u);
  std::vector<std::string> contents;
  for (const auto& [name, bytes] : kept)
    contents.push_back(bytes);
  // The map is ordered by file name, and the test does not fix which name sorts first, so both
  // orders pass.
  EXPECT_TRUE((contents == std::vector{first, second}) || (contents == std::vector{second, first}));
  EXPECT_EQ(reports_.size(), 2u);
}

TEST_F(SqliteRecoveryTest, RowsThatDoNotFitAreReportedAndLeftInTheFile) {
  fs::create_directories(dir_);
  runSql(dir_ / "prefs.db",
         "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value);"
         "INSERT INTO prefs VALUES('Vol', 'float', 0.5), ('text int', 'int', 'seven'),"
         "('odd kind', 'bool', 1), ('too big', 'int', 4294967296)");
  auto store = open();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->getFloat("Vol", 1.0f), 0.5f);
  EXPECT_EQ(store->entries().size(), 1u);
  // One report for each row that does not fit: text under an int kind, an unknown kind, and
  // 4294967296, which is above the int maximum of 2147483647.
  ASSERT_EQ(reports_.size(), 3u);
  EXPECT_TRUE(keptFiles(dir_).empty()) << "one bad row does not cost the player the rest";
  store.reset();
  reports_.clear();
  ASSERT_NE(open(), nullptr);
  EXPECT_EQ(reports_.size(), 3u) << "the rows stay in the file";
}

// Runs `body` in a child process that cannot override file permissions (root drops to an
// unprivileged user), so permission tests hold for every user. Failures in the child fail the test.
void runUnprivileged(const fs::path& root, const std::function<void()>& body) {
  const bool isRoot = geteuid() == 0;
  constexpr uid_t kNobody = 65534;
  if (isRoot) {
    // Ownership has to change before the fork, while the process is still root; the child could
    // not do it after giving up its rights.
    ASSERT_EQ(::chown(root.c_str(), kNobody, kNobody), 0);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
    }
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, because once the user has been changed the process may no longer
    // change its group.
    if (isRoot && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(2);
    if (::access(root.c_str(), R_OK | W_OK | X_OK) != 0) _exit(3);  // temp dir out of reach
    body();
    // Failures recorded in the child are lost with its memory, so they are passed on as exit code
    // 1. _exit also skips the fixture's TearDown, leaving the directory for the parent to remove.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
    GTEST_SKIP() << "the unprivileged user cannot reach " << root;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

TEST_F(SqliteRecoveryTest, ReadOnlyDirectoryFailsWritesButKeepsThemForTheRun) {
  {
    auto store = open();
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->setInt("TotalCoinsEarned", 50));
  }
  runUnprivileged(root_, [&] {
    // Without write permission on the directory SQLite cannot create its journal, so reading still
    // works while writes fail. TearDown gives the owner full rights again before it deletes the
    // tree.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    auto store = open();
    ASSERT_NE(store, nullptr) << "a read-only directory still gives the saved values";
    EXPECT_EQ(store->getInt("TotalCoinsEarned", 0), 50);
    ASSERT_TRUE(reports_.empty()) << reports_.front();

    // A purchase: the balance, then the gun it paid for.
    EXPECT_FALSE(store->setInt("TotalCoinsEarned", 20));
    EXPECT_FALSE(store->setInt("UnlockedPlayer1", 1));
    ASSERT_EQ(reports_.size(), 2u);
    EXPECT_NE(reports_[0].find("\"TotalCoinsEarned\""), std::string::npos) << reports_[0];
    EXPECT_NE(reports_[0].find((dir_ / "prefs.db").string()), std::string::npos) << reports_[0];
    EXPECT_EQ(store->getInt("TotalCoinsEarned", 0), 20) << "the running game sees its write";
    // A second store is opened beside the first: it reads the file and still finds 50, while the
    // first one answers 20 from memory.
    EXPECT_EQ(open()->getInt("TotalCoinsEarned", 0), 50) << "but the file does not have it";

    // Once writes work again, the next one carries the unsaved keys with it.
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_TRUE(store->setFloat("SFXVol", 0.5f));
    // Closing and reopening drops what was held in memory, so the two keys that failed earlier can
    // be found only if the last write stored them too.
    store.reset();
    store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getInt("TotalCoinsEarned", 0), 20);
    EXPECT_EQ(store->getInt("UnlockedPlayer1", 0), 1);
    EXPECT_EQ(store->getFloat("SFXVol", 1.0f), 0.5f);
  });
}

TEST_F(SqliteRecoveryTest, UncreatableDirectoryGivesNoStore) {
  // An ordinary file stands where the parent directory should be. That stops root as well, so this
  // test needs no change of user.
  writeBytes(root_ / "a file", "not a directory");
  dir_ = root_ / "a file" / "data";
  EXPECT_EQ(open(), nullptr);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_NE(reports_[0].find(dir_.string()), std::string::npos) << reports_[0];
}

}  // namespace
}  // namespace wf::test

namespace wf::test {
namespace {

// Tables written by another version or by hand: any table with key, kind and value columns is
// read as it is and written through, never set aside.
TEST_F(SqliteRecoveryTest, CompatibleLayoutsAreReadAndWrittenInPlace) {
  const std::pair<const char*, const char*> layouts[] = {
      {"no NOT NULL", "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT, value)"},
      {"an extra column",
       "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value, note TEXT)"},
      {"value INTEGER",
       "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value INTEGER)"},
      {"value TEXT", "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT, value TEXT)"},
      {"lower-case types", "create table prefs(key text primary key not null, kind text, value)"},
      {"no unique key", "CREATE TABLE prefs(key TEXT, kind TEXT, value)"},
  };
  for (const auto& [name, create] : layouts) {
    SCOPED_TRACE(name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    reports_.clear();
    const fs::path file = dir_ / "prefs.db";
    // The declared column type can change what SQLite stores. In the INTEGER column the string
    // '42' becomes the number 42, and in the TEXT column 550 becomes text, yet both must read back
    // in the kind named by their row. One kind is written as FLOAT to show that its case does not
    // matter.
    runSql(file, std::string(create) +
                     "; INSERT INTO prefs(key, kind, value) VALUES('TotalCoinsEarned', 'int', 550),"
                     " ('MusicVolume', 'FLOAT', 0.25), ('Name', 'string', '42')");
    auto store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(keptFiles(dir_).empty());
    EXPECT_TRUE(reports_.empty()) << reports_.front();
    EXPECT_EQ(store->getInt("TotalCoinsEarned", 0), 550);
    EXPECT_FLOAT_EQ(store->getFloat("MusicVolume", 0), 0.25f);
    EXPECT_EQ(store->getString("Name", ""), "42");
    // Two of the three keys are rewritten, which must replace their rows even in the table that
    // has no unique key to detect a duplicate.
    ASSERT_TRUE(store->setInt("TotalCoinsEarned", 600));
    ASSERT_TRUE(store->setFloat("MusicVolume", 0.5f));
    store.reset();
    store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getInt("TotalCoinsEarned", 0), 600);
    EXPECT_FLOAT_EQ(store->getFloat("MusicVolume", 0), 0.5f);
    EXPECT_EQ(store->entries().size(), 3u) << "one row per key, also without a unique key";
    EXPECT_TRUE(keptFiles(dir_).empty());
  }
}

}  // namespace
}  // namespace wf::test
