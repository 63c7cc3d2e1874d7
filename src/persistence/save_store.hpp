// The saved profiles of a store file as the command line shows and deletes
// them: the same layout the save manager writes, read strictly, so a damaged
// store is reported instead of being repaired or overwritten.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/store/key_value_store.hpp"

namespace Loomwork::Persistence {

// A one-line message for the user: the file, the key and what is wrong.
class SaveStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SaveStore {
public:
    struct Profile {
        int profile = 0;
        std::string date;    // as stored
        size_t records = 0;  // keys of the profile, its key list aside
    };
    struct Record {
        std::string key;
        std::string text;     // as stored
        std::string problem;  // empty when the text is JSON
    };

    // Opens an existing store. A missing file, a file that is not a
    // database and a database without the store's table are refused, and
    // the file is left as it was.
    static std::unique_ptr<Platform::KeyValueStore> Open(const std::string& path);

    explicit SaveStore(Platform::KeyValueStore& kv) : store(kv) {}

    // The profiles of the table, by number.
    std::vector<Profile> List() const;
    // The profile's records: those of its key list in order, then any other
    // key of the profile. Refuses a profile that is neither in the table nor
    // has keys.
    std::vector<Record> Records(int profile) const;
    // Deletes every key of the profile and its entry in the table, in one
    // transaction; returns the number of records deleted. A table or key list
    // that cannot be read refuses the deletion.
    size_t Delete(int profile);

    // What the store's full check finds (every page read): empty for a sound
    // store, else one problem a line.
    std::vector<std::string> Problems() const;

    // "gamedata:01:" for profile 1.
    static std::string ProfilePrefix(int profile);

private:
    struct Table;
    Table ReadTable() const;
    std::vector<std::string> ReadKeyList(int profile) const;
    std::vector<std::string> ProfileKeys(int profile) const;
    [[noreturn]] void Fail(const std::string& what) const;

    Platform::KeyValueStore& store;
};

}  // namespace Loomwork::Persistence
