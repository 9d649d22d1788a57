#pragma once
#include <atomic>
#include <cstdint>
#include <type_traits>

#include "plugin/plugin_factory.h"

// Makes a new object holding one reference, or null.
using ObjectCreator = IUnknownBase* (*)(void* context);

struct ClassEntry {
    ClassRecordEx record;
    ClassRecordWide wideRecord;  // derived from `record` when the class is added
    ObjectCreator creator;
    void* context;
};
static_assert(std::is_trivially_copyable_v<ClassEntry>, "the class array grows with realloc");

class PluginFactory final : public IPluginFactory3 {
public:
    // Called by the destructor with the factory that ends, so that whoever hands it out forgets it.
    using DestroyedNotice = void (*)(const PluginFactory* factory);

    explicit PluginFactory(const FactoryRecord& record, DestroyedNotice destroyed = nullptr);
    virtual ~PluginFactory();
    PluginFactory(const PluginFactory&) = delete;
    PluginFactory& operator=(const PluginFactory&) = delete;

    tresult QueryInterface(const InterfaceId& id, void** object) override;
    int32_t AddRef() override;
    int32_t Release() override;
    tresult GetFactoryRecord(FactoryRecord* record) override;
    int32_t GetClassCount() override;
    tresult GetClassRecord(int32_t index, ClassRecord* record) override;
    tresult CreateObject(const InterfaceId& classId, const InterfaceId& id, void** object) override;
    tresult GetClassRecordEx(int32_t index, ClassRecordEx* record) override;
    tresult GetClassRecordWide(int32_t index, ClassRecordWide* record) override;
    tresult ReservedOperation(void* ignored) override;

    bool AddClass(const ClassRecordEx* record, ObjectCreator creator, void* context);

private:
    static constexpr int32_t kGrowth = 10;  // entries added whenever the array is full

    const ClassEntry* EntryAt(int32_t index) const;

    std::atomic<int32_t> refCount_{1};
    FactoryRecord record_;
    DestroyedNotice destroyed_;
    ClassEntry* entries_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
};

// Widens the 7-bit texts of a class record into its 16-bit form.
ClassRecordWide MakeWideRecord(const ClassRecordEx& record);
