/*
 * Keeps game profiles in a key-value store and brings them back, under keys such as
 * "gamedata:01:name". Components register in storage; destroyed ones leave their last record there
 * and, outside a load, in data. A save gathers the records into data, then writes them, the
 * profile's key list and the profile table in one transaction. A load clears data, replays the
 * saved scenes as a coroutine and then hands each registered component its stored record. The
 * saving and IsLoading flags keep the two apart: requests that must wait go into pending, which is
 * drained when the running operation ends. OnCreate must run before scenes load, because its
 * listeners keep the scene record.
 */
#include "persistence/save_load_manager.hpp"

#include <algorithm>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "core/databases.hpp"
#include "persistence/remember.hpp"
#include "platform/base/clock.hpp"
#include "platform/base/culture.hpp"
#include "platform/diagnostics/log.hpp"
#include "platform/diagnostics/trace.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"
#include "platform/scene/scene_file.hpp"

namespace Loomwork::Core {

using Platform::Culture;
using Platform::LoadContext;
using Platform::Log;
using Platform::Runtime;
using Platform::SaveContext;

namespace {

std::string ProfileText(int profile) { return Culture::Invariant().FormatInteger(profile); }

// Reads `key` from the provider: nullopt (logged) when the store cannot be read.
std::optional<std::string> ReadText(IDataProvider& provider, const std::string& key) {
    // Callers get three outcomes to tell apart: nullopt when the provider throws, an empty text,
    // or content to parse. Only the first means that nothing is known about the key.
    try {
        return provider.GetString(key, "");
    } catch (const std::exception& e) {
        Log::Error(key + ": " + e.what());
        return std::nullopt;
    }
}

// Runs `fn`, logging what escapes it under `label`.
template <class F>
void Guarded(const std::string& label, F&& fn) {
    // Only exceptions derived from std::exception stop here; anything else thrown by fn passes
    // through to the caller.
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error(label + ": " + e.what());
    }
}

}  // namespace

// --- SavesData ---------------------------------------------------------------------

void SavesData::Profile::Fields(Platform::FieldList<Profile>& f) { LOOMWORK_FIELD(f, date); }

// The result points into entries, so it must not be kept across a call that adds or removes a
// profile.
const SavesData::Profile* SavesData::Profiles::Find(int profile) const {
    for (const auto& [number, record] : entries)
        if (number == profile) return &record;
    return nullptr;
}

// An unknown number is appended with a default record, so merely indexing a profile lists it. Use
// Find to look without adding.
SavesData::Profile& SavesData::Profiles::operator[](int profile) {
    for (auto& [number, record] : entries)
        if (number == profile) return record;
    entries.emplace_back(profile, Profile{});
    return entries.back().second;
}

bool SavesData::Profiles::Remove(int profile) {
    return std::erase_if(entries, [&](const auto& e) { return e.first == profile; }) > 0;
}

// The stored form is two parallel lists, where keys[i] belongs to values[i]: profiles 1 and 3 give
// keys [1, 3] and two records in the same order.
void SavesData::Profiles::Stored::Fields(Platform::FieldList<Stored>& f) {
    f("keys", &Stored::keys);
    f("values", &Stored::values);
}

void SavesData::Profiles::ReadField(Profiles& out, const Platform::JsonView& j, LoadContext& ctx) {
    if (!j.is_object()) ctx.Expected("a profile table {\"keys\": [...], \"values\": [...]}", j);
    Stored stored;
    Platform::ReadValue(stored, j, ctx);
    // The loop below indexes values by the position in keys, so lists of different lengths have to
    // be refused first.
    if (stored.keys.size() != stored.values.size())
        ctx.Fail(std::to_string(stored.keys.size()) + " profile numbers but " + std::to_string(stored.values.size()) +
                 " profile records");
    Profiles loaded;
    for (size_t i = 0; i < stored.keys.size(); ++i) {
        // Find and operator[] stop at the first match, so a second record under the same number
        // could never be reached; a duplicate is refused instead.
        if (loaded.Find(stored.keys[i])) {
            auto scope = ctx.Member("keys");
            auto index = ctx.Index(i);
            ctx.Fail("profile " + ProfileText(stored.keys[i]) + " is listed twice");
        }
        loaded.entries.emplace_back(stored.keys[i], std::move(stored.values[i]));
    }
    // The table is built aside and moved in last, so an exception thrown above leaves out as it
    // was.
    out = std::move(loaded);
}

void SavesData::Profiles::WriteField(const Profiles& p, SaveContext& ctx, Platform::JsonWriter& out) {
    Stored stored;
    for (const auto& [number, record] : p.entries) {
        stored.keys.push_back(number);
        stored.values.push_back(record);
    }
    Platform::WriteValue(stored, ctx, out);
}

std::string SavesData::Text(const Profiles& profiles) { return Persistence::StoredText(profiles); }

// Ends in one of three states. Empty or parsed text leaves both flags false. A store that cannot
// be read sets unreadable at once. Text that does not parse sets unreadable too, but then tries
// Rebuild, and success sets rebuilt. OnSave uses the two flags to decide whether the stored table
// may be replaced.
void SavesData::Read(IDataProvider& provider) {
    profiles = Profiles{};
    unreadable = false;
    rebuilt = false;
    const std::optional<std::string> text = ReadText(provider, SaveLoadManager::PROFILES_KEY);
    if (!text) {
        unreadable = true;
        return;
    }
    if (text->empty()) return;
    try {
        Persistence::ReadStored(profiles, *text, SaveLoadManager::PROFILES_KEY);
    } catch (const std::exception& e) {
        // Rebuild adds to whatever the table holds, so anything a failed parse left behind is
        // dropped first.
        profiles = Profiles{};
        unreadable = true;
        std::string what = e.what();
        try {
            rebuilt = Rebuild(provider);
        } catch (const std::exception& listing) {
            what += "; its key lists cannot be listed: " + std::string(listing.what());
        }
        if (!rebuilt) {
            Log::Error(what + " (the profile table is treated as empty and is not overwritten)");
            return;
        }
        std::string numbers;
        for (const auto& [number, record] : profiles) numbers += (numbers.empty() ? "" : ", ") + ProfileText(number);
        Log::Error(what + " (the profile table is rebuilt from the stored key lists: " +
                   (numbers.empty() ? std::string("no profile") : "profiles " + numbers) + ")");
    }
}

// Recovers the profile numbers from the names of the key lists, since a save writes one list per
// profile. Returns false only when the provider cannot list its keys; finding no profile still
// counts as rebuilt.
bool SavesData::Rebuild(IDataProvider& provider) {
    const std::optional<std::vector<std::string>> keys = provider.KeysWithPrefix("gamedata:");
    if (!keys) return false;
    const std::string_view suffix = ":key-references";
    std::vector<int> numbers;
    for (const std::string& key : *keys) {
        if (!key.ends_with(suffix)) continue;
        // The 9 is the length of "gamedata:". For "gamedata:01:key-references", 26 characters
        // long, the count is 26 - 9 - 15 = 2 and the middle is "01". In "gamedata:key-references"
        // the two colons are one, the count wraps round to the maximum and the middle becomes
        // "key-references", which the checks below turn away.
        const std::string_view middle = std::string_view(key).substr(9, key.size() - 9 - suffix.size());
        const std::optional<int> number = Culture::Invariant().ParseInt(middle);
        // Only a key the manager writes: "gamedata:01:..." for profile 1.
        if (number && SaveLoadManager::GetKeyName(*number, suffix.substr(1)) == key) numbers.push_back(*number);
    }
    // Indexing appends, so sorting first gives the rebuilt table ascending numbers. The records
    // get default values, because the key lists hold no dates.
    std::sort(numbers.begin(), numbers.end());
    for (int number : numbers) profiles[number];
    return true;
}

// Stamps the profile with the current time, then writes the table unless the stored one is
// unreadable and could not be rebuilt. SaveNow calls this inside its transaction and puts the old
// table back in memory if a later step throws.
void SavesData::OnSave(IDataProvider& provider, int profile) {
    profiles[profile].date = Runtime::Require().clock().Now().ToIso();
    if (unreadable && !rebuilt) {
        Log::Error(std::string(SaveLoadManager::PROFILES_KEY) + " cannot be read and is not overwritten: profile " +
                   ProfileText(profile) + " is saved but not listed in it");
        return;
    }
    Write(provider);
}

// The flags are cleared only after SetString returns: from then on the stored table is the one in
// memory, while a throw leaves them as they were.
void SavesData::Write(IDataProvider& provider) {
    provider.SetString(SaveLoadManager::PROFILES_KEY, Text(profiles));
    unreadable = false;
    rebuilt = false;
}

// The ISO form is tried first because OnSave writes it and it reads the same in every culture. The
// running culture comes next, when there is a runtime, and the invariant culture last; nullopt
// means that none could read the text.
std::optional<Platform::DateTime> SavesData::ParseDate(const std::string& text) {
    if (auto date = Platform::DateTime::ParseIso(text)) return date;
    // Older stores hold the culture's general form.
    if (Runtime* rt = Runtime::Current())
        if (auto date = rt->culture().ParseDateTime(text)) return date;
    return Culture::Invariant().ParseDateTime(text);
}

// A date that cannot be parsed counts as the minimum, and the first profile is taken whatever its
// date, so nullopt means the table is empty. The comparison is strict, so ties go to the profile
// listed first: if 1 and 2 both lack a readable date the result is 1, but if 2 has one it is 2.
std::optional<int> SavesData::LastSave() const {
    std::optional<int> result;
    Platform::DateTime best = Platform::DateTime::MinValue();
    for (const auto& [number, record] : profiles) {
        const Platform::DateTime date = ParseDate(record.date).value_or(Platform::DateTime::MinValue());
        if (!result || date > best) {
            result = number;
            best = date;
        }
    }
    return result;
}

int SavesData::GetLastSave() const { return LastSave().value_or(-1); }

// --- ScenesData ----------------------------------------------------------------------

void ScenesData::Fields(Platform::FieldList<ScenesData>& f) {
    LOOMWORK_FIELD(f, mainScene);
    LOOMWORK_FIELD(f, additiveScenes);
}

const SaveDataType& ScenesData::GetSaveDataType() { return Persistence::SaveDataTypeOf<ScenesData>(); }

void ScenesData::ResetData() {
    mainScene = Platform::SceneManager::GetActiveScene().name;
    additiveScenes.clear();
}

// The result is collected in locals because the scene listeners set up in OnCreate change
// mainScene and additiveScenes while scenes load. The record is taken by value, so the coroutine
// keeps it alive across its yields. If the main scene is unknown, the old name is kept and the
// additive scenes are still loaded.
Platform::Routine ScenesData::OnLoad(std::shared_ptr<const ScenesData> record) {
    using Platform::LoadSceneMode;
    using Platform::SceneManager;
    std::string main = mainScene;
    std::vector<std::string> additive;
    if (SceneManager::LoadScene(record->mainScene, LoadSceneMode::Single))
        main = record->mainScene;
    else
        Log::Error(std::string(UNIQUE_NAME) + ": no scene named \"" + record->mainScene +
                   "\" is registered; the open scenes stay");
    co_yield {};
    for (const std::string& name : record->additiveScenes) {
        if (!SceneManager::LoadScene(name, LoadSceneMode::Additive)) {
            Log::Error(std::string(UNIQUE_NAME) + ": no scene named \"" + name + "\" is registered; it is skipped");
            continue;
        }
        additive.push_back(name);
        co_yield {};
    }
    // Assigned last to replace whatever the listeners noted on the way; only scenes that LoadScene
    // accepted are listed.
    mainScene = std::move(main);
    additiveScenes = std::move(additive);
}

// --- KeysData ------------------------------------------------------------------------

void KeysData::Data::Fields(Platform::FieldList<Data>& f) { LOOMWORK_FIELD(f, keys); }

std::string KeysData::KeyListKey(int profile) { return SaveLoadManager::GetKeyName(profile, "key-references"); }

// Returns an empty list both for empty text and for a list that cannot be read or parsed; only
// readable tells them apart. Update does not ask and builds on the empty list, whereas Delete asks
// and then leaves the profile's keys alone.
KeysData::Data KeysData::GetCurrentKeys(IDataProvider& provider, int profile, bool* readable) const {
    if (readable) *readable = true;
    const std::string key = KeyListKey(profile);
    const std::optional<std::string> text = ReadText(provider, key);
    Data data;
    if (text && text->empty()) return data;
    try {
        // Joins the store failure to the parse failure in the handler below. ReadText has already
        // logged it, so the handler logs only when there was text.
        if (!text) throw std::runtime_error("the store could not be read");
        Persistence::ReadStored(data, *text, key);
        return data;
    } catch (const std::exception& e) {
        if (text) Log::Error(std::string(e.what()) + " (the key list is treated as empty)");
        if (readable) *readable = false;
        return Data{};
    }
}

// Merges the saved keys into the stored list, keeping its order: a list [a, b] updated with [b, c]
// becomes [a, b, c].
void KeysData::Update(IDataProvider& provider, int profile, const std::vector<std::string>& keys) const {
    Data current = GetCurrentKeys(provider, profile);
    // Views of the listed keys and of `keys`: the list is reserved first, so
    // adding to it moves none of its strings.
    current.keys.reserve(current.keys.size() + keys.size());
    std::unordered_set<std::string_view> listed(current.keys.begin(), current.keys.end());
    bool added = false;
    for (const std::string& key : keys)
        if (listed.insert(key).second) {
            current.keys.push_back(key);
            added = true;
        }
    // Keys are only added: with none new the stored list is already right.
    const std::string key = KeyListKey(profile);
    // The HasKey test makes a profile's first save write a list even when it has no records, and
    // Rebuild finds profiles by these lists.
    if (!added && provider.HasKey(key)) return;
    provider.SetString(key, Persistence::StoredText(current));
}

void KeysData::Delete(IDataProvider& provider, int profile) const {
    bool readable = true;
    const Data current = GetCurrentKeys(provider, profile, &readable);
    if (!readable) return;
    // The list is stored data and may be damaged: only the profile's own
    // keys are deleted, never another profile's or the table.
    const std::string prefix = SaveLoadManager::GetKeyName(profile, "");
    for (const std::string& key : current.keys)
        if (key.starts_with(prefix)) provider.DeleteKey(key);
    provider.DeleteKey(KeyListKey(profile));
}

// --- SaveTarget ----------------------------------------------------------------------

SaveTarget::SaveTarget(IGameSave& gameSave)
    : target(&gameSave), registeredName(gameSave.GetUniqueName()), live(dynamic_cast<Platform::Object*>(&gameSave)) {}

// The raw target pointer may outlive its component, so it is used only through this check. It also
// answers null once a final record has been captured, which makes ResetData and OnLoad do nothing
// from then on.
IGameSave* SaveTarget::Live() const { return !final && live ? target : nullptr; }

// The address alone is not enough, as a new component may be placed where a dead one was; live
// must still hold. A captured record does not matter here.
bool SaveTarget::Is(const IGameSave& gameSave) const { return live && target == &gameSave; }

std::string SaveTarget::GetUniqueName() const {
    if (final) return final->name;
    IGameSave* t = Live();
    return t ? t->GetUniqueName() : std::string();
}

// A reference has no empty value to return, so a component that went without a captured record
// throws here, where the other getters give an empty name or null.
const SaveDataType& SaveTarget::GetSaveDataType() const {
    if (final) return *final->type;
    IGameSave* t = Live();
    if (!t) throw Platform::NullReferenceError("the saving component is gone");
    return t->GetSaveDataType();
}

std::shared_ptr<SaveRecord> SaveTarget::GetSaveData() const {
    if (final) return final->record;
    IGameSave* t = Live();
    return t ? t->GetSaveData() : nullptr;
}

void SaveTarget::ResetData() const {
    if (IGameSave* t = Live()) t->ResetData();
}

void SaveTarget::OnLoad(std::shared_ptr<SaveRecord> record) const {
    if (IGameSave* t = Live()) t->OnLoad(std::move(record));
}

// Must be called while the component still exists, since its name and type are read from it here.
// Afterwards the getters answer from this copy. The type is kept by address and so has to outlive
// the target. A second call changes nothing, because Live is null by then.
void SaveTarget::Capture(std::shared_ptr<SaveRecord> record) {
    IGameSave* t = Live();
    if (!t) return;
    final = Final{t->GetUniqueName(), &t->GetSaveDataType(), std::move(record)};
}

// --- RecordMap -----------------------------------------------------------------------

const RecordMap::Entry* RecordMap::Find(const std::string& name) const {
    auto it = index.find(name);
    return it == index.end() ? nullptr : &entries[it->second];
}

// The index maps each name to a position in entries, so an entry cannot be taken out alone without
// renumbering those after it. A known name keeps its position and gets the new record and type.
void RecordMap::Set(const std::string& name, std::shared_ptr<SaveRecord> record, const SaveDataType& type) {
    // Looked up before inserting: a save replaces every record, and a failed
    // emplace would still build (and drop) a node with a copy of the name.
    if (auto it = index.find(name); it != index.end()) {
        entries[it->second].record = std::move(record);
        entries[it->second].type = &type;
        return;
    }
    index.emplace(name, entries.size());
    entries.push_back(Entry{name, std::move(record), &type});
}

void RecordMap::Clear() {
    entries.clear();
    index.clear();
}

// --- SaveLoadManager -------------------------------------------------------------------

std::string SaveLoadManager::GetKeyName(int profile, std::string_view key) {
    // Profile 1 with "key-references" gives "gamedata:01:key-references". Records already stored
    // are found only by this exact form, and Rebuild relies on the same prefix, its length and the
    // suffix, so they have to change together.
    std::string out = "gamedata:";
    out += Culture::Invariant().FormatInteger(profile, 2);
    out += ':';
    out += key;
    return out;
}

IDataProvider& SaveLoadManager::Provider() { return DatabaseGeneral::Load()->GetDataProvider(); }

void SaveLoadManager::OnCreate() {
    saves.Read(Provider());

    // Created at start-up, before any scene loads: the scene notifications
    // keep the record from here on.
    Runtime& rt = Runtime::Require();
    scenesData = std::make_shared<ScenesData>();
    scenesData->ResetData();

    rt.sceneLoaded.AddListener(
        [this](const Platform::Scene& scene, Platform::LoadSceneMode mode) {
            // A single load replaces all open scenes, so the additive list starts anew; an
            // additive load only extends it.
            if (mode == Platform::LoadSceneMode::Single) {
                scenesData->mainScene = scene.name;
                scenesData->additiveScenes = {};
            } else {
                scenesData->additiveScenes.push_back(scene.name);
            }
            // What remembers an object's active state registers even when the
            // object is inactive, and so never starts.
            for (Platform::SceneObject* root : scene.GetRootGameObjects())
                for (RememberActive* remember : root->GetComponentsInChildren<RememberActive>(true))
                    remember->RegisterInactive();
        },
        this);
    rt.sceneUnloaded.AddListener(
        [this](const Platform::Scene& scene) {
            auto& list = scenesData->additiveScenes;
            // Removes one entry per unload, so a scene opened twice stays listed once after the
            // first unload. The main scene's name is not changed here.
            if (auto it = std::find(list.begin(), list.end(), scene.name); it != list.end()) list.erase(it);
        },
        this);
}

// Rebuilds the name lookup only when entries were moved or removed, or when the count differs. It
// goes by the name given at registration, which stays the same even if the component's own name
// changes later.
void SaveLoadManager::IndexEntries() {
    if (!indexDirty && indexedCount == storage.size()) return;
    nameIndex.clear();
    for (size_t i = 0; i < storage.size(); ++i) nameIndex[storage[i].target.RegisteredName()] = i;
    indexedCount = storage.size();
    indexDirty = false;
}

// The pointer leads into storage, so registering or erasing an entry may invalidate it.
SaveLoadManager::Storage* SaveLoadManager::FindEntry(const std::string& uniqueName) {
    IndexEntries();
    auto it = nameIndex.find(uniqueName);
    if (it == nameIndex.end()) return nullptr;
    Storage& entry = storage[it->second];
    return entry.target.RegisteredName() == uniqueName ? &entry : nullptr;
}

// Being found by name is not enough: after a scene is reloaded, a new component may have
// registered under the same name. The identity test keeps the old one's destruction from
// overwriting the new one's entry.
SaveLoadManager::Storage* SaveLoadManager::EntryOf(IGameSave& gameSave) {
    Storage* entry = FindEntry(gameSave.GetUniqueName());
    return entry && entry->target.Is(gameSave) ? entry : nullptr;
}

void SaveLoadManager::EraseEntry(size_t index) {
    storage.erase(storage.begin() + static_cast<std::ptrdiff_t>(index));
    indexDirty = true;
}

// Registers a component and, unless limitOnLoad is set, gives it its state at once. A known name
// gets its target replaced rather than a second entry, so a component rebuilt with its scene takes
// over from its predecessor. Its new priority changes the order only at the next load, when
// StartLoad sorts.
void SaveLoadManager::Initialize(IGameSave* gameSave, int priority, bool limitOnLoad) {
    if (!gameSave) return;
    if (!dynamic_cast<Platform::Object*>(gameSave)) {
        Log::Error("only components can register with the save system");
        return;
    }
    const std::string key = gameSave->GetUniqueName();
    if (Storage* entry = FindEntry(key)) {
        entry->target = SaveTarget(*gameSave);
        entry->priority = priority;
    } else {
        // The lookup is extended by hand along with the count, so that registering many components
        // in a row does not rebuild it each time.
        IndexEntries();
        nameIndex[key] = storage.size();
        storage.push_back(Storage{SaveTarget(*gameSave), priority});
        indexedCount = storage.size();
    }
    if (limitOnLoad) return;

    const SaveTarget target(*gameSave);
    // A memorised record goes before the store because it may be newer: a component destroyed in a
    // scene change leaves its state in data before any save. The store is read only once a profile
    // has been loaded.
    if (const RecordMap::Entry* memorised = data.Find(key)) {
        Apply(target, memorised->record, key + " (memorised)");
        return;
    }
    if (IsProfileLoaded) LoadItem(Provider(), target, ActiveProfile);
}

void SaveLoadManager::OnDestroyIGameSave(IGameSave* gameSave) {
    if (IS_EXITING || !gameSave) return;
    // The record is taken first, while the component can still answer, and then shared by the
    // storage entry and data. The entry is captured even during a load; only the copy in data is
    // held back.
    std::shared_ptr<SaveRecord> record = gameSave->GetSaveData();
    if (Storage* entry = EntryOf(*gameSave)) entry->target.Capture(record);
    // Components that go while a load replaces the scenes must not carry
    // their old state into the loaded profile.
    if (IsLoading) return;
    data.Set(gameSave->GetUniqueName(), std::move(record), gameSave->GetSaveDataType());
}

void SaveLoadManager::Save(int profile) {
    if (saving) {
        Log::Warning("Save of profile " + ProfileText(profile) + " requested during a save is ignored", this);
        return;
    }
    // The save waits for the load to end, as the components do not yet all hold the loaded state.
    if (IsLoading) {
        pending.push_back(Pending{false, profile, {}});
        return;
    }
    SaveOrReport(profile);
}

void SaveLoadManager::SaveOrReport(int profile) {
    // Exceptions that are not std::runtime_error also leave this method. A direct call to Save
    // passes them on, while a queued save runs under Guarded in RunPending.
    try {
        SaveNow(profile);
    } catch (const NonSerializableException&) {
        throw;  // a record type the game forgot to register: the caller's fault
    } catch (const std::runtime_error& e) {
        // A store that fails (disk full, locked by another process) must not
        // stop the game: the save is reported once, and the store and the
        // profile table keep the profile's previous save.
        Log::Error("Save of profile " + ProfileText(profile) + " failed: " + e.what() +
                       " (the profile keeps its previous save)",
                   this);
    }
}

void SaveLoadManager::SaveNow(int profile) {
    // A load asked for by a save's listeners starts once the save is over.
    struct Done {
        SaveLoadManager& manager;
        // The flag is cleared first because RunPending does nothing while saving is set. Guarded
        // matters in a destructor: an exception escaping it would end the program. The transaction
        // lives in the inner try block, so it is already gone when the queued requests start.
        ~Done() {
            manager.saving = false;
            Guarded("after a save", [this] { manager.RunPending(); });
        }
    } done{*this};
    saving = true;

    IDataProvider& provider = Provider();
    // OnSave changes the table in memory before the commit, so a copy is kept to match the store
    // again if the save fails.
    const SavesData before = saves;
    size_t written = 0;
    try {
        std::unique_ptr<IDataProvider::Transaction> transaction = provider.BeginTransaction();
        saves.OnSave(provider, profile);
        // Listeners run before the records are gathered, so what they change in components is
        // still part of this save.
        onSave.Invoke(profile);
        SetCurrentProfile(profile);
        if (DatabaseGeneral::Load()->saveScenes)
            data.Set(ScenesData::UNIQUE_NAME, scenesData->GetSaveData(scenesData), ScenesData::GetSaveDataType());

        // GetSaveData runs component code that may register or remove entries, so the walk goes
        // backwards and checks the index again. If storage shrinks from 5 entries to 2 at index 4,
        // indexes 3 and 2 are skipped and the walk goes on at 1. The target is copied because
        // storage may move its entries during the call.
        for (size_t i = storage.size(); i-- > 0;) {
            if (i >= storage.size()) continue;
            const SaveTarget target = storage[i].target;
            if (!target.Present()) {
                EraseEntry(i);
                continue;
            }
            std::shared_ptr<SaveRecord> record = target.GetSaveData();
            // A null record leaves what data already holds under that name, and that older record
            // is written again below.
            if (!record) continue;
            const SaveDataType& recordType = target.GetSaveDataType();
            if (!recordType.serializable) throw NonSerializableException(recordType.name);
            data.Set(target.GetUniqueName(), std::move(record), recordType);
        }

        std::vector<std::string> keys;
        keys.reserve(data.size());
        // All of data is written, not just what live components gave, so objects destroyed since
        // the last load keep their state. Those records came through OnDestroyIGameSave, which
        // checks neither for null nor for a serializable type, hence both tests here.
        for (const RecordMap::Entry& entry : data) {
            if (!entry.record) continue;
            if (!entry.type->serializable) throw NonSerializableException(entry.type->name);
            keys.push_back(GetKeyName(profile, entry.name));
            provider.SetString(keys.back(), Persistence::RecordText(*entry.type, *entry.record));
        }
        written = keys.size();
        keysData.Update(provider, profile, keys);
        transaction->Commit();
    } catch (...) {
        saves = before;
        throw;
    }
    if (Platform::Trace::Enabled()) Platform::Trace::Emit("save", {{"profile", profile}, {"records", written}});
}

// Unlike a save, a load asked for during a save is queued, not dropped. The callback runs once the
// components have been given their records.
void SaveLoadManager::Load(int profile, std::function<void()> callback) {
    if (IsLoading || saving) {
        pending.push_back(Pending{true, profile, std::move(callback)});
        return;
    }
    StartLoad(profile, std::move(callback));
}

void SaveLoadManager::LoadLast(std::function<void()> callback) {
    // With no profile listed nothing is loaded and the callback is not called.
    if (const std::optional<int> last = saves.LastSave()) Load(*last, std::move(callback));
}

void SaveLoadManager::StartLoad(int profile, std::function<void()> callback) {
    SetCurrentProfile(profile);
    IsLoading = true;
    LoadedProfile = profile;
    // Initialize prefers data to the store, so records from earlier play would otherwise hide
    // those of the profile being loaded.
    data.Clear();
    // Destroyed components stay registered: a load that does not rebuild
    // their scene must not bring them back at the next save.
    std::erase_if(storage, [](const Storage& e) { return !e.target.Present(); });
    // Sorted by falling priority but walked from the end: priorities 1, 5, 3 become 5, 3, 1 and
    // load as 1, 3, 5. Among equals, the later entry loads first.
    std::stable_sort(storage.begin(), storage.end(),
                     [](const Storage& a, const Storage& b) { return a.priority > b.priority; });
    indexDirty = true;
    StartCoroutine(LoadRoutine(profile, std::move(callback)));
}

Platform::Routine SaveLoadManager::LoadRoutine(int profile, std::function<void()> callback) {
    std::shared_ptr<const ScenesData> scenes;
    if (DatabaseGeneral::Load()->saveScenes) {
        const std::string key = GetKeyName(profile, ScenesData::UNIQUE_NAME);
        const std::optional<std::string> text = ReadText(Provider(), key);
        if (text && !text->empty())
            Guarded(key, [&] {
                scenes = std::static_pointer_cast<const ScenesData>(
                    Persistence::ParseRecord(ScenesData::GetSaveDataType(), *text, key));
            });
    }
    // Without a usable scene record the open scenes stay and the components are loaded in them.
    // Otherwise the scenes come first, so that their components can register before the walk
    // below. The local copy keeps the scene data alive while its coroutine is suspended.
    if (scenes) {
        const std::shared_ptr<ScenesData> live = scenesData;
        co_yield live->OnLoad(scenes);
    }

    size_t loaded = 0;
    // One read transaction for all the records, rather than one per read: one
    // snapshot, and no write lock, so another process's write does not stall it.
    IDataProvider& provider = Provider();
    std::unique_ptr<IDataProvider::Transaction> reading;
    // If the transaction cannot be opened, reading stays null and the records are read without it.
    // There is no yield from here to the commit, so the transaction is not held open across a
    // suspension.
    Guarded("load", [&] { reading = provider.BeginReadTransaction(); });
    for (size_t i = storage.size(); i-- > 0;) {
        if (i >= storage.size()) continue;
        const SaveTarget target = storage[i].target;
        if (!target.Present()) {
            EraseEntry(i);
            continue;
        }
        if (target.IsDestroyed()) continue;  // answers from its last state
        try {
            // Resetting first puts a component with no stored record back to its default state
            // instead of leaving the previous profile's. A failed reset is logged and the record
            // is still tried.
            target.ResetData();
        } catch (const std::exception& e) {
            Log::Error(target.GetUniqueName() + ": " + e.what());
        }
        if (LoadItem(provider, target, profile)) ++loaded;
    }
    if (reading) Guarded("load", [&] { reading->Commit(); });
    // The read transaction ends before the callbacks, since a save they ask for opens one of its
    // own.
    reading.reset();

    // Cleared before the callbacks so that a save or load they request starts at once instead of
    // being queued. From here on, components that register late read their record from the store.
    IsLoading = false;
    IsProfileLoaded = true;
    if (callback) Guarded("load callback", callback);
    Guarded("onLoad", [&] { onLoad.Invoke(profile); });
    if (Platform::Trace::Enabled()) Platform::Trace::Emit("load", {{"profile", profile}, {"records", loaded}});
    RunPending();
}

// Runs requests in the order they came. Each is removed before it runs, because running it may add
// others. A load sets IsLoading, which stops the loop; with load 2 and save 2 queued, the save
// waits until LoadRoutine calls this again.
void SaveLoadManager::RunPending() {
    while (!pending.empty() && !IsLoading && !saving) {
        Pending next = std::move(pending.front());
        pending.erase(pending.begin());
        if (next.load)
            StartLoad(next.profile, std::move(next.callback));
        else
            Guarded("Save of profile " + ProfileText(next.profile), [&] { SaveOrReport(next.profile); });
    }
}

// True means that a record was parsed and handed over, even if the component's OnLoad then failed,
// since Apply logs that. A record that does not parse leaves the component as it was.
bool SaveLoadManager::LoadItem(IDataProvider& provider, const SaveTarget& target, int profile) {
    const std::string key = GetKeyName(profile, target.GetUniqueName());
    const std::optional<std::string> text = ReadText(provider, key);
    if (!text || text->empty()) return false;
    std::shared_ptr<SaveRecord> record;
    try {
        record = Persistence::ParseRecord(target.GetSaveDataType(), *text, key);
    } catch (const std::exception& e) {
        Log::Error(std::string(e.what()) + " (the stored record is ignored)");
        return false;
    }
    Apply(target, std::move(record), key);
    return true;
}

void SaveLoadManager::Apply(const SaveTarget& target, std::shared_ptr<SaveRecord> record, const std::string& label) {
    Guarded(label, [&] { target.OnLoad(std::move(record)); });
}

// Goes further than the clean-up in StartLoad: entries that hold only a destroyed component's last
// record are dropped too.
void SaveLoadManager::DropDestroyedEntries() {
    std::erase_if(storage, [](const Storage& e) { return !e.target.Present() || e.target.IsDestroyed(); });
    indexDirty = true;
}

void SaveLoadManager::DeleteProfile(int profile) {
    IDataProvider& provider = Provider();
    // The change is made on a copy that replaces saves only after the commit, so a failure leaves
    // the table in memory unchanged.
    SavesData after = saves;
    after.profiles.Remove(profile);
    {
        std::unique_ptr<IDataProvider::Transaction> transaction = provider.BeginTransaction();
        keysData.Delete(provider, profile);
        // An unreadable stored table stays as it is until the next save.
        if (!saves.StoredTableUnreadable()) after.Write(provider);
        transaction->Commit();
    }
    saves = std::move(after);
    // Otherwise the next save would write the deleted profile's remembered records back.
    // Components still alive stay registered.
    if (profile == ActiveProfile) {
        data.Clear();
        DropDestroyedEntries();
    }
}

// The new number is set before the event, so listeners already see it; choosing the active profile
// again raises no event.
void SaveLoadManager::SetCurrentProfile(int profile) {
    const int previous = ActiveProfile;
    ActiveProfile = profile;
    if (previous != profile) eventOnChangeProfile.Invoke(previous, profile);
}

std::optional<SavesData::Profile> SaveLoadManager::GetProfileInfo(int profile) const {
    // Returns a copy, so the caller holds no pointer into a table that saves and deletions change.
    if (const SavesData::Profile* p = saves.profiles.Find(profile)) return *p;
    return std::nullopt;
}

}  // namespace Loomwork::Core
