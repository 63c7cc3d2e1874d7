/*
 * Reads and writes saved values through a replaceable provider. The base class builds its number
 * methods on the string methods, formatting and parsing text in the current culture, so a provider
 * has to supply only the five pure virtual methods. The default provider bypasses that text route
 * and passes its calls to the store of the current runtime, which it looks up again for each call.
 * Reads accept a missing runtime or store, while writes go through one helper that throws.
 */
#include "core/data_provider.hpp"

#include "platform/base/culture.hpp"
#include "platform/scene/register.hpp"
#include "platform/scene/runtime.hpp"

namespace Loomwork::Core {

using Platform::KeyValueStore;
using Platform::Runtime;

namespace {
// The invariant culture stands in when no runtime is current, so numbers can still be converted
// outside a running scene.
const Platform::Culture& CurrentCulture() {
    Runtime* rt = Runtime::Current();
    return rt ? rt->culture() : Platform::Culture::Invariant();
}
}  // namespace

float IDataProvider::GetFloat(const std::string& key, float defaultValue) {
    // A missing key and unreadable text end the same way: the parse yields no value and value_or
    // supplies the default.
    return CurrentCulture().ParseFloat(GetString(key, "")).value_or(defaultValue);
}

int IDataProvider::GetInt(const std::string& key, int defaultValue) {
    return CurrentCulture().ParseInt(GetString(key, "")).value_or(defaultValue);
}

void IDataProvider::SetFloat(const std::string& key, float value) {
    SetString(key, CurrentCulture().FormatGeneral(value));
}

void IDataProvider::SetInt(const std::string& key, int value) { SetString(key, CurrentCulture().FormatInteger(value)); }

std::unique_ptr<IDataProvider::Transaction> IDataProvider::BeginTransaction() {
    return std::make_unique<Transaction>();
}

std::unique_ptr<IDataProvider::Transaction> IDataProvider::BeginReadTransaction() {
    return std::make_unique<Transaction>();
}

std::optional<std::vector<std::string>> IDataProvider::KeysWithPrefix(const std::string&) { return std::nullopt; }

void IDataProvider::Fields(Platform::FieldList<IDataProvider>& f) {
    LOOMWORK_FIELD(f, title);
    LOOMWORK_FIELD(f, description);
}

// Null has two causes here, no current runtime or a runtime without a store, and callers treat
// both alike.
KeyValueStore* DataProviderDefault::Store() {
    Runtime* rt = Runtime::Current();
    return rt ? rt->store() : nullptr;
}

KeyValueStore& DataProviderDefault::WritableStore() {
    KeyValueStore* store = Store();
    if (!store) throw Platform::StoreError("no key/value store is open to save into");
    return *store;
}

std::string DataProviderDefault::GetString(const std::string& key, const std::string& defaultValue) {
    KeyValueStore* store = Store();
    return store ? store->GetString(key, defaultValue) : defaultValue;
}

void DataProviderDefault::SetString(const std::string& key, const std::string& value) {
    WritableStore().SetString(key, value);
}

void DataProviderDefault::DeleteAll() { WritableStore().DeleteAll(); }

void DataProviderDefault::DeleteKey(const std::string& key) { WritableStore().DeleteKey(key); }

bool DataProviderDefault::HasKey(const std::string& key) {
    KeyValueStore* store = Store();
    // The null test must come first; without a store each key counts as absent.
    return store && store->HasKey(key);
}

// Replaces the text route of the base class with the store's own number method, so the culture
// lookup above plays no part in this call.
float DataProviderDefault::GetFloat(const std::string& key, float defaultValue) {
    KeyValueStore* store = Store();
    return store ? store->GetFloat(key, defaultValue) : defaultValue;
}

int DataProviderDefault::GetInt(const std::string& key, int defaultValue) {
    KeyValueStore* store = Store();
    return store ? store->GetInt(key, defaultValue) : defaultValue;
}

void DataProviderDefault::SetFloat(const std::string& key, float value) { WritableStore().SetFloat(key, value); }

void DataProviderDefault::SetInt(const std::string& key, int value) { WritableStore().SetInt(key, value); }

namespace {
// Adapts the store's transaction to the provider's interface. It owns the moved-in scope, so
// destroying this object also ends the store's transaction.
class StoreTransaction final : public IDataProvider::Transaction {
public:
    explicit StoreTransaction(KeyValueStore::Transaction transaction) : scope(std::move(transaction)) {}
    void Commit() override { scope.Commit(); }

private:
    KeyValueStore::Transaction scope;
};
}  // namespace

std::unique_ptr<IDataProvider::Transaction> DataProviderDefault::BeginTransaction() {
    // WritableStore() runs before the object is made, so without a store this throws and no
    // transaction is handed out.
    return std::make_unique<StoreTransaction>(WritableStore().BeginTransaction());
}

std::unique_ptr<IDataProvider::Transaction> DataProviderDefault::BeginReadTransaction() {
    // Without a store every read gives its default: nothing to hold together.
    KeyValueStore* store = Store();
    if (!store) return std::make_unique<Transaction>();
    return std::make_unique<StoreTransaction>(store->BeginReadTransaction());
}

std::optional<std::vector<std::string>> DataProviderDefault::KeysWithPrefix(const std::string& prefix) {
    KeyValueStore* store = Store();
    // An empty list, not nullopt: without a store there are no keys, whereas nullopt would say
    // that this provider cannot list them.
    return store ? store->KeysWithPrefix(prefix) : std::vector<std::string>{};
}

}  // namespace Loomwork::Core
