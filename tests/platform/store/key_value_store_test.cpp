/*
 * Exercises a key-value store built on SQLite, first in memory for values, key listing and
 * transaction scopes, then on files in a scratch folder for persistence, locking, bad files and
 * crashes. Transactions are scope objects: one that ends without Commit undoes its writes, and
 * nested ones must finish from the inside out, so the blocks and declaration orders in the tests
 * are part of what is tested. Two stores opened on one path act as separate connections. Small
 * helpers fill a store, read and write raw bytes, and turn a failure to open into text, so that
 * whole messages can be compared.
 */
#include "platform/store/key_value_store.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_dir.hpp"

namespace fs = std::filesystem;
using Loomwork::Platform::KeyValueStore;
using Loomwork::Platform::StoreError;

namespace {

using Loomwork::Testing::ScratchDir;

// A file that cannot be opened gives an empty string and no error, so callers compare the result
// with content they know.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file when
// the function returns.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A closed store big enough to span many pages.
void WriteFilledStore(const std::string& path) {
    // Declared before the transaction, so the transaction is destroyed first and the store closes
    // last.
    KeyValueStore store(path);
    auto tx = store.BeginTransaction();
    // At least 200,000 bytes of values, or some 49 pages of 4096 bytes. The letter follows the
    // index: key:27 holds a hundred times "b".
    for (int i = 0; i < 2000; ++i) store.SetString("key:" + std::to_string(i), std::string(100, 'a' + i % 26));
    tx.Commit();
}

// Returns the message of a failed open. If the open succeeds it returns a marker that matches no
// expected message, so the comparison shows what happened; exceptions of other types pass through
// and fail the test.
std::string StoreErrorOf(const std::string& path) {
    try {
        KeyValueStore store(path);
    } catch (const StoreError& error) {
        return error.what();
    }
    return "(opened without error)";
}

}  // namespace

TEST(KeyValueStore, StringsRoundTripByteForByte) {
    // SQLite's name for a private database in memory, which is gone when the store closes.
    KeyValueStore store(":memory:");
    // The strings with a zero byte state their lengths, 7 and 9, because a string built from the
    // bare literal would stop at the zero.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "value"},
        {"", "empty key"},
        {"empty value", ""},
        {"unicode \xC3\xA9\xE2\x82\xAC", "\xF0\x9F\x8F\x8D text"},
        {std::string("nul\0key", 7), std::string("nul\0value", 9)},
        {"json", R"({"keys":[1,2],"values":[{"date":"01/02/2024 10:00:00"}]})"},
        {"large", std::string(1 << 20, 'z')},
    };
    // Everything is stored before anything is read, so a key cut short or folded into another one
    // would show as a wrong value or count.
    for (const auto& [key, value] : cases) store.SetString(key, value);
    for (const auto& [key, value] : cases) {
        EXPECT_EQ(store.GetString(key), value) << key;
        EXPECT_TRUE(store.HasKey(key)) << key;
    }
    store.SetString("plain", "replaced");
    EXPECT_EQ(store.GetString("plain", "default"), "replaced");
    // Replacing a value adds no entry.
    EXPECT_EQ(store.Count(), cases.size());
}

TEST(KeyValueStore, AbsentKeysGiveDefaults) {
    KeyValueStore store(":memory:");
    // Without a default the result is an empty optional, which tells an absent key from one that
    // holds an empty string.
    EXPECT_EQ(store.GetString("missing"), std::nullopt);
    EXPECT_EQ(store.GetString("missing", "fallback"), "fallback");
    EXPECT_EQ(store.GetInt("missing", -3), -3);
    EXPECT_EQ(store.GetFloat("missing", 2.5f), 2.5f);
    EXPECT_FALSE(store.HasKey("missing"));
    store.DeleteKey("missing");
    EXPECT_EQ(store.Count(), 0u);
}

TEST(KeyValueStore, NumbersReadBackBitIdentical) {
    KeyValueStore store(":memory:");
    // The default of 7 is none of the values, so a read that falls back to it cannot pass
    // unnoticed.
    for (int value : {0, 1, -1, 42, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        store.SetInt("int", value);
        EXPECT_EQ(store.GetInt("int", 7), value);
        EXPECT_EQ(store.GetString("int"), std::to_string(value));
    }
    using Limits = std::numeric_limits<float>;
    // 16777217 needs 25 bits and a float has 24, so the literal itself is already 16777216; the
    // store has to return that same float.
    for (float value :
         {0.0f, -0.0f, 0.1f, 1.0f / 3.0f, 3.14159265f, 1e-7f, 16777217.0f, Limits::max(), Limits::lowest(),
          Limits::min(), Limits::denorm_min(), Limits::infinity(), -Limits::infinity()}) {
        store.SetFloat("float", value);
        // Compares bits because -0 and 0 are equal as floats.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(store.GetFloat("float", 7.0f)), std::bit_cast<std::uint32_t>(value))
            << value;
    }
    store.SetFloat("float", Limits::quiet_NaN());
    // NaN is unequal even to itself, and only its being NaN is asked for, not its exact bits.
    EXPECT_TRUE(std::isnan(store.GetFloat("float", 7.0f)));

    // The stored text is the short invariant form, readable by other tools.
    store.SetFloat("float", 0.1f);
    EXPECT_EQ(store.GetString("float"), "0.1");
    store.SetFloat("float", 1.5e20f);
    EXPECT_EQ(store.GetString("float"), "1.5e+20");
}

TEST(KeyValueStore, TextThatIsNotANumberOfTheKindGivesTheDefault) {
    KeyValueStore store(":memory:");
    // Neither default is a number any of the texts spells, so a fallback can be told from a parsed
    // value.
    const int intDefault = -9;
    const float floatDefault = -9.5f;
    struct Case {
        std::string text;
        int asInt;
        float asFloat;
    };
    // Integers and floats are judged apart. "99999999999" is too large for an int but fine as a
    // float, and "1e50" lies beyond the largest float, about 3.4e38. Spaces, trailing letters and
    // a decimal comma spoil the whole text, not just the rest of it.
    const std::vector<Case> cases = {
        {"12", 12, 12.0f},
        {"-0", 0, -0.0f},
        {"1.5", intDefault, 1.5f},
        {"1e3", intDefault, 1000.0f},
        {"", intDefault, floatDefault},
        {"abc", intDefault, floatDefault},
        {" 3", intDefault, floatDefault},
        {"3 ", intDefault, floatDefault},
        {"3abc", intDefault, floatDefault},
        {"1,5", intDefault, floatDefault},
        {"0x10", intDefault, floatDefault},
        {"99999999999", intDefault, 99999999999.0f},
        {"1e50", intDefault, floatDefault},
    };
    for (const Case& c : cases) {
        store.SetString("n", c.text);
        EXPECT_EQ(store.GetInt("n", intDefault), c.asInt) << '"' << c.text << '"';
        EXPECT_EQ(store.GetFloat("n", floatDefault), c.asFloat) << '"' << c.text << '"';
    }
}

TEST(KeyValueStore, PrefixIsMatchedLiterallyAndSorted) {
    KeyValueStore store(":memory:");
    // clang-format off
    const std::vector<std::string> keys = {"a%b", "aXb", "a_b", "a\\b", "a\\c", "a", "ab", "b", "%", "_x",
                                           "\xFF\xFF" "tail", "\xFF", "gamedata:01:stats:1", "gamedata:010:x"};
    // clang-format on
    for (const std::string& key : keys) store.SetString(key, "v");

    using Keys = std::vector<std::string>;
    // "%" and "_" are wildcards in SQL's LIKE, so here they must match only themselves. "\xFF" is
    // the highest byte, which leaves no next byte to bound a range with. Order goes by byte value:
    // % is 0x25, X 0x58, backslash 0x5C, _ 0x5F and b 0x62.
    const std::vector<std::pair<std::string, Keys>> cases = {
        {"a%", {"a%b"}},
        {"a_", {"a_b"}},
        {"a\\", {"a\\b", "a\\c"}},
        {"%", {"%"}},
        {"_", {"_x"}},
        {"a", {"a", "a%b", "aXb", "a\\b", "a\\c", "a_b", "ab"}},
        {"\xFF",
         {"\xFF",
          "\xFF\xFF"
          "tail"}},
        {"gamedata:01:", {"gamedata:01:stats:1"}},
        {"zzz", {}},
    };
    for (const auto& [prefix, expected] : cases) EXPECT_EQ(store.KeysWithPrefix(prefix), expected) << prefix;

    Keys all = keys;
    // std::string compares chars as unsigned bytes, so the "\xFF" keys come last, and the store
    // must list them in that order.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(store.KeysWithPrefix(""), all);
}

TEST(KeyValueStore, DeleteKeyAndDeleteAll) {
    KeyValueStore store(":memory:");
    store.SetString("a", "1");
    store.SetInt("b", 2);
    store.SetFloat("c", 3.0f);
    store.DeleteKey("a");
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.Count(), 2u);
    store.DeleteAll();
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_EQ(store.KeysWithPrefix(""), std::vector<std::string>{});
    // The store stays usable after being emptied.
    store.SetString("a", "again");
    EXPECT_EQ(store.GetString("a"), "again");
}

TEST(KeyValueStore, TransactionCommitsOrRollsBackAsAWhole) {
    KeyValueStore store(":memory:");
    store.SetString("kept", "before");
    {
        auto tx = store.BeginTransaction();
        store.SetString("a", "1");
        store.SetString("kept", "changed");
        EXPECT_EQ(store.GetString("a"), "1");  // a scope reads its own writes
        tx.Commit();
    }
    EXPECT_EQ(store.GetString("a"), "1");
    EXPECT_EQ(store.GetString("kept"), "changed");

    {
        // The scope ends without Commit, so its destructor undoes all three calls, the emptying of
        // the whole store included.
        auto tx = store.BeginTransaction();
        store.SetString("b", "2");
        store.DeleteKey("a");
        store.DeleteAll();
    }  // no commit
    EXPECT_EQ(store.GetString("a"), "1");
    EXPECT_FALSE(store.HasKey("b"));

    try {
        // Unwinding destroys the scope before the handler runs, so the write is already undone
        // when the checks begin.
        auto tx = store.BeginTransaction();
        store.SetString("c", "3");
        throw std::runtime_error("save failed half way");
    } catch (const std::runtime_error&) {}
    EXPECT_FALSE(store.HasKey("c"));
    EXPECT_EQ(store.Count(), 2u);
}

TEST(KeyValueStore, NestedScopes) {
    KeyValueStore store(":memory:");
    {
        auto outer = store.BeginTransaction();
        store.SetString("outer", "1");
        {
            // Rolling back the inner scope returns "outer" to the value the enclosing scope had
            // written, not to the state before both.
            auto inner = store.BeginTransaction();
            store.SetString("inner", "rolled back");
            store.SetString("outer", "overwritten by inner");
        }
        EXPECT_EQ(store.GetString("outer"), "1");
        {
            auto inner = store.BeginTransaction();
            store.SetString("inner", "kept");
            inner.Commit();
        }
        outer.Commit();
    }
    EXPECT_EQ(store.GetString("outer"), "1");
    EXPECT_EQ(store.GetString("inner"), "kept");

    {
        auto outer = store.BeginTransaction();
        // The inner scope is declared second and so ends first. Its Commit only hands the write to
        // the outer scope, and the outer rollback then discards it.
        auto inner = store.BeginTransaction();
        store.SetString("inner", "committed inside a rolled-back scope");
        inner.Commit();
    }
    EXPECT_EQ(store.GetString("inner"), "kept");

    // Three levels deep, the middle one rolled back.
    {
        auto a = store.BeginTransaction();
        store.SetString("level", "a");
        {
            // c commits into b, and b is rolled back when the block closes, so the value falls
            // back to what a wrote.
            auto b = store.BeginTransaction();
            store.SetString("level", "b");
            auto c = store.BeginTransaction();
            store.SetString("level", "c");
            c.Commit();
        }
        a.Commit();
    }
    EXPECT_EQ(store.GetString("level"), "a");
}

TEST(KeyValueStore, TransactionMisuseIsRefused) {
    KeyValueStore store(":memory:");
    {
        auto tx = store.BeginTransaction();
        tx.Commit();
        EXPECT_THROW(tx.Commit(), std::logic_error);
    }
    {
        auto outer = store.BeginTransaction();
        auto inner = store.BeginTransaction();
        // The outer scope cannot commit while the inner one is open. The refusal harms neither:
        // both commit afterwards in the right order.
        EXPECT_THROW(outer.Commit(), std::logic_error);
        inner.Commit();
        outer.Commit();
    }
    {
        // An inner scope that outlives its outer one is rolled back with it.
        std::optional<KeyValueStore::Transaction> inner;
        {
            auto outer = store.BeginTransaction();
            // The optional is declared outside the block, which is what lets the inner scope live
            // on after the outer one has ended.
            inner.emplace(store.BeginTransaction());
            store.SetString("orphan", "x");
        }
        EXPECT_FALSE(store.HasKey("orphan"));
        EXPECT_THROW(inner->Commit(), std::logic_error);
    }
    // A moved scope is one scope; moving the store keeps it working.
    auto tx = store.BeginTransaction();
    store.SetString("moved", "yes");
    // The store moves while a scope is open on it, so the scope has to follow to the new object
    // for the Commit below to work.
    KeyValueStore movedStore = std::move(store);
    KeyValueStore::Transaction movedTx = std::move(tx);
    movedTx.Commit();
    EXPECT_EQ(movedStore.GetString("moved"), "yes");
    EXPECT_THROW(store.GetString("moved"), std::logic_error);  // NOLINT(bugprone-use-after-move)
}

TEST(KeyValueStore, FileKeepsDataAcrossReopenAndUsesWriteAheadLog) {
    // Declared before the stores, here and in the tests below, so it is destroyed after they have
    // closed their files.
    ScratchDir folder{"kv_store_test"};
    const std::string path = folder.File("store.db");
    {
        // The block closes this store before the file is opened again, so the values below come
        // from disk.
        KeyValueStore store(path);
        store.SetString("gamedata:profiles", R"({"keys":[1],"values":[{"date":"x"}]})");
        store.SetInt("int", 12);
        store.SetFloat("float", 0.25f);
        EXPECT_EQ(store.Path(), path);
    }
    KeyValueStore store(path);
    EXPECT_EQ(store.GetString("gamedata:profiles"), R"({"keys":[1],"values":[{"date":"x"}]})");
    EXPECT_EQ(store.GetInt("int", 0), 12);
    EXPECT_EQ(store.GetFloat("float", 0), 0.25f);
    // Bytes 18 and 19 of the header are 2 for a database in WAL mode.
    const std::string header = ReadBytes(path).substr(0, 20);
    EXPECT_EQ(header[18], 2);
    EXPECT_EQ(header[19], 2);
}

TEST(KeyValueStore, OtherConnectionsSeeOnlyCommittedWrites) {
    ScratchDir folder{"kv_store_test"};
    const std::string path = folder.File("store.db");
    KeyValueStore writer(path);
    KeyValueStore reader(path);
    writer.SetString("single", "1");
    EXPECT_EQ(reader.GetString("single"), "1");  // a write outside a scope commits on its own
    {
        auto tx = writer.BeginTransaction();
        writer.SetString("batch:1", "x");
        writer.SetString("batch:2", "x");
        // The two new rows stay invisible until the commit, and the reader is not held up by the
        // open write transaction.
        EXPECT_EQ(reader.Count(), 1u);
        tx.Commit();
    }
    EXPECT_EQ(reader.Count(), 3u);
}

TEST(KeyValueStore, SecondWriterWaitsForTheLockInsteadOfFailing) {
    ScratchDir folder{"kv_store_test"};
    const std::string path = folder.File("store.db");
    KeyValueStore first(path);
    KeyValueStore second(path);
    auto tx = first.BeginTransaction();
    first.SetString("first", "1");
    // The main thread is blocked in its own write while this one sleeps, so the commit has to come
    // from a second thread. It uses tx by reference and must be joined before tx goes out of
    // scope.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        tx.Commit();
    });
    // Has to wait out the 300 milliseconds until the first store lets go of the lock.
    EXPECT_NO_THROW(second.SetString("second", "2"));
    releaser.join();
    EXPECT_EQ(first.Count(), 2u);
}

// A read scope takes no write lock: while another connection holds a write
// transaction it reads the last committed state at once, as one snapshot.
TEST(KeyValueStore, AReadScopeDoesNotWaitForAnotherWriter) {
    ScratchDir folder{"kv_store_test"};
    const std::string path = folder.File("store.db");
    KeyValueStore writer(path);
    KeyValueStore reader(path);
    writer.SetString("a", "1");
    auto writing = writer.BeginTransaction();
    writer.SetString("a", "2");
    const auto start = std::chrono::steady_clock::now();
    {
        auto reading = reader.BeginReadTransaction();
        EXPECT_EQ(reader.GetString("a"), "1");
        // The commit succeeds with the read scope still open, so readers do not hold up the writer
        // either.
        writing.Commit();
        EXPECT_EQ(reader.GetString("a"), "1") << "one snapshot for the whole scope";
        reading.Commit();
    }
    // Both scopes belong to this one thread, so a reader waiting for the writer would wait for a
    // commit that cannot come until the read returns; only a timeout could end that.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(reader.GetString("a"), "2");
}

TEST(KeyValueStore, BadFilesFailAtOpenWithPathAndReason) {
    ScratchDir folder{"kv_store_test"};
    const std::string notADatabase = "player=Ana\nlevel=3\n" + std::string(5000, '#');
    WriteBytes(folder.File("notes.txt"), notADatabase);
    WriteBytes(folder.File("zeros.db"), std::string(8192, '\0'));
    WriteBytes(folder.File("blocker"), "a file where a folder should be");
    fs::create_directory(folder.File("folder.db"));

    // Other programs' databases: a kv table of another layout, and tables
    // but no kv.
    for (const auto& [file, sql] :
         {std::pair{"foreign.db", "CREATE TABLE kv(name TEXT, amount INTEGER)"},
          std::pair{"notes.db", "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('hi')"}}) {
        // Built with SQLite directly, since the store would create its own table. The handle is
        // closed before the bytes are recorded below.
        sqlite3* db = nullptr;
        sqlite3_open(folder.File(file).c_str(), &db);
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // Recorded before the store ever touches the files, to be compared with their content after
    // the refused opens.
    const std::string foreignBytes = ReadBytes(folder.File("foreign.db"));
    const std::string notesBytes = ReadBytes(folder.File("notes.db"));

    struct Case {
        std::string path;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {folder.File("missing/store.db"), "folder " + folder.File("missing") + " does not exist"},
        {folder.File("blocker/store.db"), folder.File("blocker") + " is not a folder"},
        {folder.File("folder.db"), "is a folder, not a file"},
        {folder.File("notes.txt"), "file is not a database"},
        {folder.File("zeros.db"), "file is not a database"},
        {folder.File("foreign.db"), "table kv does not have the expected layout (no such column: value)"},
        {folder.File("notes.db"), "not a Loomwork store (the database has other tables and no table kv)"},
    };
    for (const Case& c : cases) {
        const std::string message = StoreErrorOf(c.path);
        // Checks the entire message, so path, separator and reason are all fixed by this test.
        EXPECT_EQ(message, c.path + ": " + c.reason);
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
    EXPECT_THROW(KeyValueStore(""), StoreError);

    // A file that is not a store is neither changed (not even its journal
    // mode) nor joined by log files.
    EXPECT_EQ(ReadBytes(folder.File("notes.txt")), notADatabase);
    EXPECT_EQ(ReadBytes(folder.File("foreign.db")), foreignBytes);
    EXPECT_EQ(ReadBytes(folder.File("notes.db")), notesBytes);
    for (const char* file : {"notes.txt", "foreign.db", "notes.db"})
        for (const char* log : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(fs::exists(folder.File(std::string(file) + log))) << file << log;
}

// Opening reads the schema only, at a cost that does not grow with the file;
// damage further in shows when a read reaches it, as one line saying what
// the store's check found, and Check() reports it on demand.
TEST(KeyValueStore, DamageIsReportedWhenAReadReachesItOrOnCheck) {
    ScratchDir folder{"kv_store_test"};
    WriteFilledStore(folder.File("truncated.db"));
    // The file header still describes the full size, so half of the pages it refers to are gone.
    fs::resize_file(folder.File("truncated.db"), fs::file_size(folder.File("truncated.db")) / 2);
    WriteFilledStore(folder.File("corrupt.db"));
    {
        // Opened for reading and writing, because output mode alone would empty the file first.
        std::fstream file(folder.File("corrupt.db"), std::ios::binary | std::ios::in | std::ios::out);
        // Overwrites 12,288 bytes from offset 40,960 on, far behind the start of the file where
        // the schema is found.
        file.seekp(4096 * 10);
        file << std::string(4096 * 3, '\xAB');
    }
    WriteFilledStore(folder.File("sound.db"));
    // The control case: an undamaged store gives exactly one line, "ok".
    EXPECT_EQ(KeyValueStore(folder.File("sound.db")).Check(), std::vector<std::string>{"ok"});
    for (const char* name : {"truncated.db", "corrupt.db"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.File(name);
        // Lets the store be constructed inside the try block and still be used after it.
        std::optional<KeyValueStore> store;
        try {
            store.emplace(path);
        } catch (const StoreError& e) {
            // Damage on the schema's own pages shows at once.
            EXPECT_EQ(std::string(e.what()).rfind(path + ": database ", 0), 0u) << e.what();
            continue;
        }
        EXPECT_NE(store->Check(), std::vector<std::string>{"ok"});
        std::string message;
        try {
            // Reads every key and then lists them all, so that the damaged pages are reached
            // wherever they lie. The first error ends the loop.
            for (int i = 0; i < 2000; ++i) store->GetString("key:" + std::to_string(i));
            store->KeysWithPrefix("");
        } catch (const StoreError& e) {
            message = e.what();
        }
        // Searching backwards from position 0 tests for a prefix. If no read failed, the message
        // is empty and the check fails.
        EXPECT_EQ(message.rfind(path + ": database is damaged (", 0), 0u) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

TEST(KeyValueStore, UnwritableFilesAndFoldersFailAtOpen) {
    // Permission bits do not stop root, so the opens would succeed and the test would prove
    // nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
    ScratchDir folder{"kv_store_test"};
    const fs::path locked = folder.path() / "locked";
    fs::create_directory(locked);
    // Both stores must be created before the permissions are taken away below.
    WriteFilledStore((locked / "existing.db").string());
    WriteFilledStore(folder.File("readonly.db"));
    fs::permissions(folder.File("readonly.db"), fs::perms::owner_read);
    // The execute bit stays so that names inside the folder can still be looked up. Without the
    // write bit no log file can be created beside a database, which is why even the writable
    // existing.db is refused.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);

    const std::string lockedReason = "folder " + locked.string() + " is not writable";
    for (const auto& [path, reason] : std::vector<std::pair<std::string, std::string>>{
             {(locked / "new.db").string(), lockedReason},
             {(locked / "existing.db").string(), lockedReason},
             {folder.File("readonly.db"), "file is read-only"},
         }) {
        EXPECT_EQ(StoreErrorOf(path), path + ": " + reason);
    }
}

TEST(KeyValueStore, EmptyFileBecomesAStore) {
    ScratchDir folder{"kv_store_test"};
    const std::string path = folder.File("empty.db");
    // A file of no bytes is accepted as a new database, unlike the file of 8192 zero bytes in the
    // test of bad files.
    WriteBytes(path, "");
    KeyValueStore store(path);
    store.SetString("a", "1");
    EXPECT_EQ(store.GetString("a"), "1");
}

// A child writes whole batches in a loop and is killed at a varying moment.
// Every reopen must find exactly one batch: the last one the child reported
// committed, or the one after it if the kill came between commit and report.
TEST(KeyValueStore, KilledWriterLeavesExactlyOneCommittedBatch) {
    ScratchDir folder{"kv_store_test"};
    const std::string path = folder.File("crash.db");
    // Large enough, at over 120 bytes for each item, that a kill has a good chance of landing in
    // the middle of a batch.
    constexpr int BATCH = 1500;
    const std::string filler(120, '.');
    // Every item carries the number of its batch, so a mixture of two batches can be seen from the
    // values alone.
    auto valueOf = [&](int generation) { return std::to_string(generation) + filler; };

    int reported = 0;
    for (int round = 0; round < 8; ++round) {
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        // No store is open in the parent at this point, as the one from the round before closed at
        // the end of the loop body. SQLite connections must not be carried across a fork.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(report[0]);
            // Nothing may escape from the child, and it leaves by _exit, so it never returns into
            // the test framework and runs the remaining tests a second time.
            try {
                KeyValueStore store(path);
                // Continues after the last committed batch and has no end condition; only the kill
                // or an error stops it.
                for (int generation = store.GetInt("generation", 0) + 1;; ++generation) {
                    auto tx = store.BeginTransaction();
                    for (int i = 0; i < BATCH; ++i) store.SetString("item:" + std::to_string(i), valueOf(generation));
                    store.SetInt("generation", generation);
                    tx.Commit();
                    // Reported only after the commit has returned, so the file may be one batch
                    // ahead of the report but never behind it.
                    if (::write(report[1], &generation, sizeof generation) != sizeof generation) ::_exit(2);
                }
            } catch (...) {
                ::_exit(3);
            }
        }
        ::close(report[1]);
        // Waits from 40 ms in the first round to 355 ms in the eighth, so that the kills hit
        // different moments of the writing.
        std::this_thread::sleep_for(std::chrono::milliseconds(40 + round * 45));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Being ended by a signal shows that the child was still at work; an exit with 2 or 3
        // would mean that its report or the store had failed.
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer exited early with status " << WEXITSTATUS(status);
        // Drains the pipe and keeps the last number. The loop ends because the parent has closed
        // its write end and the child's went with the child; with either open, read would block
        // for ever.
        for (int generation; ::read(report[0], &generation, sizeof generation) == sizeof generation;) {
            reported = generation;
        }
        ::close(report[0]);

        KeyValueStore store(path);
        const int stored = store.GetInt("generation", 0);
        EXPECT_GE(stored, reported) << "a reported commit was lost in round " << round;
        EXPECT_LE(stored, reported + 1) << "round " << round;
        const std::vector<std::string> items = store.KeysWithPrefix("item:");
        // A kill before the very first commit leaves generation 0 and no items, which is a valid
        // outcome.
        ASSERT_EQ(items.size(), stored == 0 ? 0u : std::size_t{BATCH}) << "round " << round;
        int mixed = 0;
        for (const std::string& key : items) mixed += store.GetString(key) != valueOf(stored);
        EXPECT_EQ(mixed, 0) << "items from another batch in round " << round;
        // Takes the stored number, not the reported one. With 4 reported and 5 stored, the next
        // child may commit 6 and die before reporting it: 6 is within one of 5, but not of 4.
        reported = stored;
    }
    // Without this, a child that never got as far as a commit would pass every round.
    EXPECT_GT(reported, 0) << "the writer never committed a batch";
}
