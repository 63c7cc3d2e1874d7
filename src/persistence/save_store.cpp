/*
 * Reads and deletes the profiles held in a store file, using the key layout of the save manager
 * but refusing what it cannot parse. Opening first probes the file through its own read-only
 * SQLite handle and only then hands the path to the key-value store. Listing, reading and deleting
 * all combine two sources, the profile table and a scan of the keys under the profile's prefix, so
 * a profile known to only one of them is still found. Failures surface as SaveStoreError, except a
 * record that is not JSON, which is returned with its problem attached.
 */
#include "persistence/save_store.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "persistence/save_load_manager.hpp"
#include "platform/base/culture.hpp"
#include "platform/scene/scene_file.hpp"

namespace Loomwork::Persistence {

using Core::KeysData;
using Core::SaveLoadManager;
using Core::SavesData;

namespace {

std::string ProfileName(int profile) { return Platform::Culture::Invariant().FormatInteger(profile, 2); }

// Whether the file is an SQLite database holding the table kv, looked at
// read-only so a foreign file is never touched.
void CheckIsStore(const std::string& path) {
    // With an error_code these queries return false on failure instead of throwing
    // filesystem_error, so such a path is also reported as a SaveStoreError.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) throw SaveStoreError(path + ": no such file");
    if (!std::filesystem::is_regular_file(path, ec)) throw SaveStoreError(path + ": not a file");
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // SQLite usually hands out a handle even when opening fails, and it must still be closed. The
    // handle is null when none could be allocated, hence the two ways of getting the message
    // below.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    if (rc != SQLITE_OK) throw SaveStoreError(path + ": " + (db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc)));
    sqlite3_stmt* stmt = nullptr;
    const int prep = sqlite3_prepare_v2(db.get(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'kv'",
                                        -1, &stmt, nullptr);
    // Declared after `db`, so the statement is finalized first; sqlite3_close refuses to close a
    // connection that still has statements.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);
    // SQLite reads the file's header lazily: a file that is no database can pass the open and fail
    // only here.
    if (prep != SQLITE_OK) throw SaveStoreError(path + ": " + sqlite3_errmsg(db.get()));
    const int step = sqlite3_step(stmt);
    if (step == SQLITE_DONE) throw SaveStoreError(path + ": not a Loomwork store (the database has no table kv)");
    if (step != SQLITE_ROW) throw SaveStoreError(path + ": " + sqlite3_errmsg(db.get()));
}

}  // namespace

// Defined here because a nested class such as SavesData::Profiles cannot be forward-declared; the
// public header thus needs no include of the save manager.
struct SaveStore::Table {
    SavesData::Profiles profiles;
};

std::unique_ptr<Platform::KeyValueStore> SaveStore::Open(const std::string& path) {
    CheckIsStore(path);
    try {
        return std::make_unique<Platform::KeyValueStore>(path);
    } catch (const Platform::StoreError& e) {
        throw SaveStoreError(e.what());
    }
}

std::vector<std::string> SaveStore::Problems() const {
    std::vector<std::string> problems = store.Check();
    // A lone "ok" is the check's answer for a sound store, not a problem, so it becomes the empty
    // list callers expect.
    if (problems == std::vector<std::string>{"ok"}) problems.clear();
    return problems;
}

// The closing colon keeps profiles apart: "gamedata:10:" does not match the keys of profile 100,
// which start with "gamedata:100:".
std::string SaveStore::ProfilePrefix(int profile) { return SaveLoadManager::GetKeyName(profile, ""); }

void SaveStore::Fail(const std::string& what) const { throw SaveStoreError(store.Path() + ": " + what); }

SaveStore::Table SaveStore::ReadTable() const {
    Table table;
    const std::optional<std::string> text = store.GetString(SaveLoadManager::PROFILES_KEY);
    if (!text || text->empty()) return table;
    try {
        ReadStored(table.profiles, *text, SaveLoadManager::PROFILES_KEY);
    } catch (const Platform::SceneFileError& e) {
        Fail(std::string(e.what()) + " (the profile table cannot be read)");
    }
    return table;
}

std::vector<std::string> SaveStore::ReadKeyList(int profile) const {
    const std::string key = KeysData::KeyListKey(profile);
    const std::optional<std::string> text = store.GetString(key);
    if (!text || text->empty()) return {};
    KeysData::Data data;
    try {
        ReadStored(data, *text, key);
    } catch (const Platform::SceneFileError& e) {
        Fail(std::string(e.what()) + " (the key list cannot be read)");
    }
    return data.keys;
}

// Scans the store rather than trusting the key list, so keys missing from the list are included.
// The list shares the prefix and is left out, or it would count as a record.
std::vector<std::string> SaveStore::ProfileKeys(int profile) const {
    const std::string listKey = KeysData::KeyListKey(profile);
    std::vector<std::string> keys;
    for (std::string& key : store.KeysWithPrefix(ProfilePrefix(profile)))
        if (key != listKey) keys.push_back(std::move(key));
    return keys;
}

std::vector<SaveStore::Profile> SaveStore::List() const {
    std::vector<Profile> out;
    // The loop binds to a member of the returned temporary, which keeps the whole Table alive
    // until the loop ends. Going through a function that returns a reference would not extend it
    // this way.
    for (const auto& [number, record] : ReadTable().profiles)
        out.push_back(Profile{number, record.date, ProfileKeys(number).size()});
    std::sort(out.begin(), out.end(), [](const Profile& a, const Profile& b) { return a.profile < b.profile; });
    return out;
}

std::vector<SaveStore::Record> SaveStore::Records(int profile) const {
    const Table table = ReadTable();
    const std::vector<std::string> present = ProfileKeys(profile);
    if (!table.profiles.Find(profile) && present.empty()) Fail("no profile " + ProfileName(profile));
    // Listed keys first, in the order they were written; then the rest.
    std::vector<std::string> ordered;
    std::unordered_set<std::string> seen;
    const std::unordered_set<std::string> exists(present.begin(), present.end());
    // A listed key that is gone from the store is skipped and a repeated one is taken once: list
    // [b, a, b, x] with a, b and c present gives b, a, then c from the loop below.
    for (const std::string& key : ReadKeyList(profile))
        if (exists.count(key) && seen.insert(key).second) ordered.push_back(key);
    for (const std::string& key : present)
        if (seen.insert(key).second) ordered.push_back(key);

    std::vector<Record> out;
    for (const std::string& key : ordered) {
        Record record{key, store.GetString(key).value_or(""), ""};
        // The parse only tests the text and its tape is discarded. Catching per record lets one
        // damaged record be shown without hiding the others.
        try {
            Platform::JsonTape tape;
            Platform::SceneLoader::Parse(std::string_view(record.text), key, tape);
        } catch (const Platform::SceneFileError& e) {
            record.problem = e.what();
        }
        out.push_back(std::move(record));
    }
    return out;
}

size_t SaveStore::Delete(int profile) {
    Table table = ReadTable();
    ReadKeyList(profile);  // refuses an unreadable list before anything changes
    const std::vector<std::string> keys = ProfileKeys(profile);
    // Changes only the copy in memory; the stored table stays as it is until the transaction.
    const bool listed = table.profiles.Remove(profile);
    // A profile of which only the key list is left can still be deleted; the call then returns 0.
    if (!listed && keys.empty() && !store.HasKey(KeysData::KeyListKey(profile)))
        Fail("no profile " + ProfileName(profile));
    auto transaction = store.BeginTransaction();
    for (const std::string& key : keys) store.DeleteKey(key);
    store.DeleteKey(KeysData::KeyListKey(profile));
    // Skipped when the profile had no entry, since the stored table then needs no change.
    if (listed) store.SetString(SaveLoadManager::PROFILES_KEY, SavesData::Text(table.profiles));
    transaction.Commit();
    return keys.size();
}

}  // namespace Loomwork::Persistence
