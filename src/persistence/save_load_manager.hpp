// Saving and loading the game state in numbered profiles.
//
// Stored layout, every value compact JSON:
//   "gamedata:profiles"                the profile table {"keys":[1,3],"values":[{"date":"..."},...]}
//   "gamedata:{0:D2}:key-references"   the keys written for one profile {"keys":[...]}
//   "gamedata:{0:D2}:{1}"              the record of the component named {1}
// {0:D2} is the profile number with at least two digits: 01, 12, 123, -01.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/data_provider.hpp"
#include "core/singleton.hpp"
#include "persistence/game_save.hpp"
#include "platform/base/date_time.hpp"
#include "platform/scene/event_hook.hpp"
#include "platform/scene/routine.hpp"

namespace Loomwork::Core {

using Persistence::IGameSave;
using Persistence::SaveDataType;
using Persistence::SaveRecord;

class SaveLoadManager;

// The profile table: each profile's date of last save, as text in the
// culture-independent form yyyy-MM-ddTHH:mm:ss[.fff], so that it reads the
// same under every culture.
class SavesData {
public:
    struct Profile {
        std::string date;
        static void Fields(Platform::FieldList<Profile>& f);
    };

    // Profile number to record, in insertion order; stored as the parallel
    // arrays "keys" and "values".
    class Profiles {
    public:
        const Profile* Find(int profile) const;
        Profile& operator[](int profile);
        bool Remove(int profile);
        size_t size() const { return entries.size(); }
        auto begin() const { return entries.begin(); }
        auto end() const { return entries.end(); }

        // The stored form.
        struct Stored {
            std::vector<int> keys;
            std::vector<Profile> values;
            static void Fields(Platform::FieldList<Stored>& f);
        };
        // Read and written as Stored; arrays of unequal length and a profile
        // listed twice are rejected.
        static void ReadField(Profiles& out, const Platform::JsonView& j, Platform::LoadContext& ctx);
        static void WriteField(const Profiles& p, Platform::SaveContext& ctx, Platform::JsonWriter& out);
        static void CopyField(Profiles& out, const Profiles& p, Platform::CopyContext&) { out = p; }

    private:
        std::vector<std::pair<int, Profile>> entries;
    };

    Profiles profiles;

    // Replaces the table with the stored one. A stored table that cannot be
    // read is logged and rebuilt from the profiles' stored key lists (their
    // dates unknown), so that the next save, which writes the table, keeps
    // every profile. A provider that cannot list its keys leaves it empty.
    void Read(IDataProvider& provider);
    // Stamps `profile` with the current local date and time and writes the
    // table; a stored table that could be neither read nor rebuilt is not
    // overwritten (logged instead), since that would drop the other profiles.
    void OnSave(IDataProvider& provider, int profile);
    void Write(IDataProvider& provider);
    // The profile saved last (ties keep the earlier in table order); -1 when
    // the table is empty. Dates that cannot be read count as the earliest.
    int GetLastSave() const;
    std::optional<int> LastSave() const;
    // Whether the stored table could not be read and has not been rewritten since.
    bool StoredTableUnreadable() const { return unreadable; }
    // Whether the table could not be read and was rebuilt from the key lists.
    bool Rebuilt() const { return rebuilt; }

    // Reads a stored date in the form written, or in the general form of the
    // current culture, then of the invariant one, which older stores hold.
    static std::optional<Platform::DateTime> ParseDate(const std::string& text);
    static std::string Text(const Profiles& profiles);

private:
    // The profiles that have a stored key list, by number; false when the
    // provider cannot list its keys.
    bool Rebuild(IDataProvider& provider);

    bool unreadable = false;
    bool rebuilt = false;
};

// The scenes open at a save: the scene last loaded in single mode and those
// loaded on top of it, in load order.
class ScenesData : public SaveRecord {
public:
    std::string mainScene;
    std::vector<std::string> additiveScenes;

    static constexpr const char* UNIQUE_NAME = "scenes-data";

    std::string GetUniqueName() const { return UNIQUE_NAME; }
    static const SaveDataType& GetSaveDataType();
    // The live record itself.
    std::shared_ptr<SaveRecord> GetSaveData(const std::shared_ptr<ScenesData>& self) const { return self; }
    void ResetData();
    // Loads `record`'s main scene in single mode, then each additive scene,
    // one frame each, and adopts the record. Names that are not registered
    // scenes are logged and skipped.
    Platform::Routine OnLoad(std::shared_ptr<const ScenesData> record);

    static void Fields(Platform::FieldList<ScenesData>& f);
};

// The per-profile lists of keys written, so a profile can be deleted whole.
class KeysData {
public:
    struct Data : SaveRecord {
        std::vector<std::string> keys;
        static void Fields(Platform::FieldList<Data>& f);
    };

    static std::string KeyListKey(int profile);
    // The stored list, or an empty one when there is none (or it cannot be
    // read: logged). `readable` reports which.
    Data GetCurrentKeys(IDataProvider& provider, int profile, bool* readable = nullptr) const;
    // Adds the keys not listed yet, in order, and stores the list.
    void Update(IDataProvider& provider, int profile, const std::vector<std::string>& keys) const;
    // Deletes every listed key of the profile (one starting with its
    // "gamedata:{0:D2}:" prefix; others are left) and the list itself. An
    // unreadable list is logged and kept, as are the keys it may name.
    void Delete(IDataProvider& provider, int profile) const;
};

// One registered component as the manager sees it: the live component, and
// once it reported its destruction, the name, type and record it had then.
// It never reaches a component after that report or after it is freed.
class SaveTarget {
public:
    SaveTarget() = default;
    explicit SaveTarget(IGameSave& gameSave);

    // False once the component is gone without having reported its destruction.
    bool Present() const { return final.has_value() || static_cast<bool>(live); }
    bool IsDestroyed() const { return final.has_value(); }
    bool Is(const IGameSave& gameSave) const;
    // The unique name the component had when it registered.
    const std::string& RegisteredName() const { return registeredName; }

    std::string GetUniqueName() const;
    const SaveDataType& GetSaveDataType() const;
    std::shared_ptr<SaveRecord> GetSaveData() const;
    // Ignored once destroyed.
    void ResetData() const;
    void OnLoad(std::shared_ptr<SaveRecord> record) const;

    // Keeps what the component answers at its destruction.
    void Capture(std::shared_ptr<SaveRecord> record);

private:
    IGameSave* Live() const;

    IGameSave* target = nullptr;  // valid only while `live` is
    std::string registeredName;
    Platform::Ref<Platform::Object> live;
    struct Final {
        std::string name;
        const SaveDataType* type = nullptr;
        std::shared_ptr<SaveRecord> record;
    };
    std::optional<Final> final;
};

// Records by unique name, in insertion order; replacing one keeps its place.
// Each keeps the type it is written as; an absent record stands for "nothing
// to store" and is never written.
class RecordMap {
public:
    struct Entry {
        std::string name;
        std::shared_ptr<SaveRecord> record;
        const SaveDataType* type = nullptr;
    };

    const Entry* Find(const std::string& name) const;
    bool Contains(const std::string& name) const { return index.count(name) > 0; }
    void Set(const std::string& name, std::shared_ptr<SaveRecord> record, const SaveDataType& type);
    void Clear();
    size_t size() const { return entries.size(); }
    auto begin() const { return entries.begin(); }
    auto end() const { return entries.end(); }

private:
    std::vector<Entry> entries;
    std::unordered_map<std::string, size_t> index;
};

class SaveLoadManager : public Singleton<SaveLoadManager> {
public:
    enum class Priority { High = 0, Normal = 50, Low = 100 };

    struct Storage {
        SaveTarget target;
        int priority = static_cast<int>(Priority::Normal);
    };

    // Saving a record whose type is not a registered record.
    class NonSerializableException : public std::runtime_error {
    public:
        explicit NonSerializableException(const std::string& typeName)
            : std::runtime_error("Unable to serialize: " + typeName + ". Add [System.Serializable]") {}
    };

    using ProfileEvent = Platform::EventHook<int, int>;

    static inline bool IsLoading = false;
    static inline bool IsProfileLoaded = false;
    static inline int ActiveProfile = 0;
    static inline int LoadedProfile = 0;

    // The registered components, in registration order; see Initialize. An
    // entry outlives its component's destruction (answering from the state it
    // reported then, also through loads) until a component of the same name
    // takes it over or the active profile is deleted.
    std::vector<Storage> storage;
    // Records held in memory: memorised at destruction or collected by the last save.
    RecordMap data;
    std::shared_ptr<ScenesData> scenesData;
    KeysData keysData;
    // Invoked with the profile at the start of every save and the very end of every load.
    Platform::EventHook<int> onSave;
    Platform::EventHook<int> onLoad;
    // (previous profile, new profile), when the active profile changes.
    ProfileEvent eventOnChangeProfile;

    const SavesData& savesData() const { return saves; }

    // Fetches the instance, which creates it (and reads the profile table).
    // Runs at application start, before any scene logic.
    static void InitializeOnLoad() { Instance(); }

    void OnCreate() override;

    // Registers a component. An entry with the same unique name is taken
    // over. Unless `limitOnLoad`, a record memorised for the name is applied
    // at once, or else, once a profile has been loaded, the stored record.
    void Initialize(IGameSave* gameSave, int priority = static_cast<int>(Priority::Normal), bool limitOnLoad = false);
    // Called by a registered component when it is destroyed: its entry keeps
    // answering from the state reported now, and outside a load the record
    // is memorised for a component of the same name that registers later.
    void OnDestroyIGameSave(IGameSave* gameSave);

    // Stamps the profile's date in the table, tells onSave, and writes every
    // record into `profile`, all in one store transaction: if any part fails,
    // the store and the table keep the profile's previous state. A failure of
    // the store (or of what onSave runs) is logged once, naming the store and
    // the reason, and the call returns as usual, so the game goes on; a
    // record type that cannot be serialised raises NonSerializableException.
    // Requested during a load, it runs when the load ends; requested from
    // inside a save, it is ignored with a warning.
    void Save(int profile);
    // Reloads the saved scenes (over frames), then resets every registered
    // component and applies its stored record; calls `callback`, then onLoad.
    // Requested during a load or a save, it starts when that one ends.
    void Load(int profile, std::function<void()> callback = {});
    // Loads the profile saved last; with no profile nothing happens and
    // `callback` is not called.
    void LoadLast(std::function<void()> callback = {});
    // Deletes the profile's keys and its key list, and rewrites the profile
    // table, in one transaction.
    void DeleteProfile(int profile);
    void SetCurrentProfile(int profile);
    int GetCurrentProfile() const { return ActiveProfile; }
    int GetSavesCount() const { return static_cast<int>(saves.profiles.size()); }
    std::optional<SavesData::Profile> GetProfileInfo(int profile) const;

    static std::string GetKeyName(int profile, std::string_view key);
    static constexpr const char* PROFILES_KEY = "gamedata:profiles";

    // The provider of the general settings.
    static IDataProvider& Provider();

private:
    struct Pending {
        bool load = false;
        int profile = 0;
        std::function<void()> callback;
    };

    void SaveNow(int profile);
    void SaveOrReport(int profile);
    void StartLoad(int profile, std::function<void()> callback);
    Platform::Routine LoadRoutine(int profile, std::function<void()> callback);
    void RunPending();
    // Reads and applies the stored record of one component; false when there
    // is none usable.
    bool LoadItem(IDataProvider& provider, const SaveTarget& target, int profile);
    void Apply(const SaveTarget& target, std::shared_ptr<SaveRecord> record, const std::string& label);
    void DropDestroyedEntries();
    void EraseEntry(size_t index);
    // The entry registered under `name`, through an index kept beside
    // `storage` (rebuilt after entries move or go).
    Storage* FindEntry(const std::string& name);
    Storage* EntryOf(IGameSave& gameSave);
    void IndexEntries();

    std::unordered_map<std::string, size_t> nameIndex;
    size_t indexedCount = 0;
    bool indexDirty = true;

    SavesData saves;
    std::vector<Pending> pending;
    bool saving = false;
};

}  // namespace Loomwork::Core
