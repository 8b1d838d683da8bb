/*
 * Checks that preference stores keep each value with its kind and key, in memory and in SQLite.
 * One shared routine runs against both stores, and the SQLite tests then close the store and open
 * it again, so that what they compare has come from the file. Whole contents are compared through
 * entries(), which lists them in key order. The last test goes round the store and reads the table
 * with SQLite itself, to fix the format on disk.
 */
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <variant>

#include "engine/prefs/pref_store.h"
#include "prefs_test_util.h"

namespace wf::test {
namespace {

// Same kind and same bits (so -0.0f differs from 0.0f); any NaN matches any NaN.
::testing::AssertionResult sameEntries(const std::vector<PrefEntry>& got,
                                       const std::vector<PrefEntry>& want) {
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure() << got.size() << " entries, expected " << want.size();
  }
  for (size_t i = 0; i < got.size(); ++i) {
    const PrefValue& a = got[i].value;
    const PrefValue& b = want[i].value;
    // The index tells which kind the variant holds, so int 1 and float 1.0f differ. It must match
    // before std::get<float> is used on both sides, as that throws for another kind.
    bool same = got[i].key == want[i].key && a.index() == b.index();
    if (same && std::holds_alternative<float>(a)) {
      float fa = std::get<float>(a), fb = std::get<float>(b);
      // Plain == would call 0.0f and -0.0f equal and a NaN different from itself, so floats are
      // compared by their bits.
      same = (std::isnan(fa) && std::isnan(fb)) ||
             std::bit_cast<std::uint32_t>(fa) == std::bit_cast<std::uint32_t>(fb);
    } else if (same) {
      same = a == b;
    }
    if (!same)
      return ::testing::AssertionFailure() << "entry " << i << " \"" << want[i].key << "\"";
  }
  return ::testing::AssertionSuccess();
}

// The behaviour every store shares: absent defaults, kinds, case-sensitive keys, deletes.
void checkKindsAndDefaults(PrefStore& store) {
  // The store must be empty on entry, since these first checks expect defaults. On return it holds
  // exactly two entries, which the reopening test looks for again.
  EXPECT_EQ(store.getInt("SelectedLevel", 0), 0);
  EXPECT_EQ(store.getInt("Achieve", -1), -1);
  EXPECT_EQ(store.getFloat("Vol", 1.0f), 1.0f);
  EXPECT_EQ(store.getString("Name", "none"), "none");
  EXPECT_FALSE(store.hasKey("Game Type"));

  ASSERT_TRUE(store.setInt("Game Type", 2));
  EXPECT_EQ(store.getInt("Game Type", 0), 2);
  EXPECT_EQ(store.getFloat("Game Type", 0.5f), 0.5f) << "an int key reads as absent for floats";
  EXPECT_EQ(store.getString("Game Type", "none"), "none");
  // Near misses of the written key: other case, no space, a trailing space, and only its
  // beginning.
  for (const char* other : {"game type", "GameType", "Game Type ", "Game"}) {
    EXPECT_FALSE(store.hasKey(other)) << other;
  }
  ASSERT_TRUE(store.setInt("game type", 1));
  EXPECT_EQ(store.getInt("Game Type", 0), 2);
  EXPECT_EQ(store.getInt("game type", 0), 1);

  ASSERT_TRUE(store.setFloat("Game Type", -0.046f));  // another kind replaces the kind
  EXPECT_EQ(store.getInt("Game Type", 7), 7);
  EXPECT_EQ(store.getFloat("Game Type", 0.0f), -0.046f);
  // The same change in the other direction: the later int wins and the earlier string is gone, not
  // kept beside it.
  ASSERT_TRUE(store.setString("BuySightGun1", "x"));
  ASSERT_TRUE(store.setInt("BuySightGun1", 3));
  EXPECT_EQ(store.getString("BuySightGun1", "none"), "none");

  ASSERT_TRUE(store.deleteKey("BuySightGun1"));
  EXPECT_FALSE(store.hasKey("BuySightGun1"));
  EXPECT_EQ(store.getInt("BuySightGun1", 27), 27);
  // Deleting a key that is absent counts as success.
  EXPECT_TRUE(store.deleteKey("never written"));

  // Keys sort by byte value, so the capital G comes before the small g.
  EXPECT_TRUE(sameEntries(store.entries(), {{"Game Type", -0.046f}, {"game type", 1}}));
}

TEST(MemoryPrefStoreTest, KindsDefaultsAndKeys) {
  MemoryPrefStore store;
  checkKindsAndDefaults(store);
}

using SqlitePrefStoreTest = PrefsDirTest;

TEST_F(SqlitePrefStoreTest, KindsDefaultsAndKeysSurviveReopening) {
  dir_ = root_ / "not" / "yet" / "there";  // open creates the directories
  {
    // The inner block destroys the first store, so the second one has to read everything from the
    // file.
    auto store = open();
    ASSERT_NE(store, nullptr);
    checkKindsAndDefaults(*store);
  }
  auto store = open();
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(sameEntries(store->entries(), {{"Game Type", -0.046f}, {"game type", 1}}));
  // The message is evaluated only when the check fails, so front() is never called on an empty
  // list.
  EXPECT_TRUE(reports_.empty()) << reports_.front();
}

TEST_F(SqlitePrefStoreTest, ValuesRoundTripExactly) {
  const std::string injection = "a'); DROP TABLE prefs;--";
  // The type of each literal picks the kind that is written. The values sit at the edges of their
  // kinds, and the string with a nul gives its length, 3, because it would otherwise end after the
  // first letter. Quotes and SQL appear both as a key and as a value, to show that neither is read
  // as part of a statement.
  std::vector<PrefEntry> cases = {
      {"TotalCoinsEarned", 550},
      {"Achieve", -1},
      {"int min", std::numeric_limits<int>::min()},
      {"int max", std::numeric_limits<int>::max()},
      {"BuySightGun2", -0.046f},
      {"BarrelPowerFieldGun1", 3.1f},
      {"float max", std::numeric_limits<float>::max()},
      {"float denormal", std::numeric_limits<float>::denorm_min()},
      {"negative zero", -0.0f},
      {"infinity", -std::numeric_limits<float>::infinity()},
      {"not a number", std::numeric_limits<float>::quiet_NaN()},
      {"empty string", std::string()},
      {"unicode", std::string("Zo\xc3\xab \xe6\xbc\xa2\xe5\xad\x97 \xf0\x9f\x94\xab")},
      {"embedded nul", std::string("a\0b", 3)},
      {injection, std::string("'); DELETE FROM prefs; --\"")},
      {"", 42},
      {"Unicode key \xc3\xa9", 1.5f},
  };
  {
    auto store = open();
    ASSERT_NE(store, nullptr);
    for (const auto& c : cases) {
      bool ok = std::visit(
          [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // T is known at compile time, so each instance keeps just the one setter that fits its
            // kind.
            if constexpr (std::is_same_v<T, int>) return store->setInt(c.key, v);
            if constexpr (std::is_same_v<T, float>) return store->setFloat(c.key, v);
            if constexpr (std::is_same_v<T, std::string>) return store->setString(c.key, v);
          },
          c.value);
      EXPECT_TRUE(ok) << c.key;
    }
  }
  // The cases are listed by theme but entries() returns them by key, so they are sorted the same
  // way; the empty key comes first.
  std::sort(cases.begin(), cases.end(),
            [](const PrefEntry& a, const PrefEntry& b) { return a.key < b.key; });
  auto store = open();
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(sameEntries(store->entries(), cases));
  EXPECT_TRUE(reports_.empty()) << reports_.front();
}

// Other tools read prefs.db directly: the table and the stored SQLite types are part of the deal.
TEST_F(SqlitePrefStoreTest, FileHoldsTheAgreedTable) {
  {
    auto store = open();
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->setInt("Game Type", 1));
    ASSERT_TRUE(store->setFloat("Vol", 0.25f));
    ASSERT_TRUE(store->setString("name", "x"));
    // The same key is written with two kinds; the listing below must show one row for it, holding
    // text.
    ASSERT_TRUE(store->setInt("kind changes", 1));
    ASSERT_TRUE(store->setString("kind changes", "now text"));
  }
  // Opened read-only, so this check can neither create a missing file nor alter the one it
  // inspects.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2((dir_ / "prefs.db").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
  // Turns each row into one string with its columns joined by "|". A NULL is spelled out, which
  // keeps it apart from an empty string.
  auto rows = [&](const char* sql) {
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db.get(), sql, -1, &stmt, nullptr), SQLITE_OK) << sql;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        // SQLite owns this text and may free it at the next step, so it is copied into the row at
        // once.
        const unsigned char* text = sqlite3_column_text(stmt, i);
        row += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
      }
      out.push_back(row);
    }
    sqlite3_finalize(stmt);
    return out;
  };
  // The value column has no declared type, which shows as the empty field in "value||0|0". Without
  // one, SQLite stores integers, reals and text as they are given, and the typeof check below
  // relies on that.
  EXPECT_EQ(rows("SELECT name, type, \"notnull\", pk FROM pragma_table_info('prefs')"),
            (std::vector<std::string>{"key|TEXT|1|1", "kind|TEXT|1|0", "value||0|0"}));
  EXPECT_EQ(rows("SELECT key, kind, typeof(value) FROM prefs ORDER BY key"),
            (std::vector<std::string>{"Game Type|int|integer", "Vol|float|real",
                                      "kind changes|string|text", "name|string|text"}));
}

}  // namespace
}  // namespace wf::test
