// Where the save system reads and writes its texts: a replaceable provider,
// by default the runtime's key/value store.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/reflection/fields.hpp"
#include "platform/scene/resources.hpp"
#include "platform/store/key_value_store.hpp"

namespace Loomwork::Core {

class IDataProvider : public Platform::DataAsset {
public:
    // A group of writes kept or undone together. A provider without
    // transactions hands out one whose writes are already applied.
    class Transaction {
    public:
        virtual ~Transaction() = default;
        virtual void Commit() {}
    };

    std::string title;
    std::string description;

    virtual std::string GetString(const std::string& key, const std::string& defaultValue) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual void DeleteAll() = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual bool HasKey(const std::string& key) = 0;

    // Numbers as text in the current culture; a missing key or a text that is
    // not a number of the type gives `defaultValue`.
    virtual float GetFloat(const std::string& key, float defaultValue);
    virtual int GetInt(const std::string& key, int defaultValue);
    virtual void SetFloat(const std::string& key, float value);
    virtual void SetInt(const std::string& key, int value);

    // Writes until Commit() are kept together; undone when the scope ends
    // without it (for providers that support it).
    virtual std::unique_ptr<Transaction> BeginTransaction();
    // Reads until the scope ends see one state of the store and take no write
    // lock (for providers that support it).
    virtual std::unique_ptr<Transaction> BeginReadTransaction();

    // The stored keys starting with `prefix`, in ascending order; nullopt for
    // a provider that cannot list its keys (the default).
    virtual std::optional<std::vector<std::string>> KeysWithPrefix(const std::string& prefix);

    static void Fields(Platform::FieldList<IDataProvider>& f);
};

// Every operation goes straight to the runtime's KeyValueStore. Without a
// store, reads give their defaults and writes throw StoreError.
class DataProviderDefault : public IDataProvider {
public:
    std::string GetString(const std::string& key, const std::string& defaultValue) override;
    void SetString(const std::string& key, const std::string& value) override;
    void DeleteAll() override;
    void DeleteKey(const std::string& key) override;
    bool HasKey(const std::string& key) override;
    float GetFloat(const std::string& key, float defaultValue) override;
    int GetInt(const std::string& key, int defaultValue) override;
    void SetFloat(const std::string& key, float value) override;
    void SetInt(const std::string& key, int value) override;
    std::unique_ptr<Transaction> BeginTransaction() override;
    std::unique_ptr<Transaction> BeginReadTransaction() override;
    std::optional<std::vector<std::string>> KeysWithPrefix(const std::string& prefix) override;

private:
    static Platform::KeyValueStore* Store();
    static Platform::KeyValueStore& WritableStore();
};

}  // namespace Loomwork::Core
