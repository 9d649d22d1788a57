/*
 * Keeps an array of registered classes, answers the host's questions about them by index and
 * creates objects by class id. AddClass copies a record and derives its wide form at once, so the
 * getters only copy out. The factory starts with one reference and deletes itself when the last is
 * released. The count is atomic but the array has no lock, so registration must not overlap with
 * other calls.
 */
#include "module/plugin_factory.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "base/bounded_copy.h"
#include "base/identifiers.h"

ClassRecordWide MakeWideRecord(const ClassRecordEx& record) {
    ClassRecordWide wide;
    std::memset(&wide, 0, sizeof wide);
    wide.classId = record.classId;
    wide.cardinality = record.cardinality;
    wide.classFlags = record.classFlags;
    // The 8-bit fields need not be terminated; each wide field is as long as its source, so the copy stays inside.
    static_assert(sizeof record.name == std::size(wide.name) && sizeof record.vendor == std::size(wide.vendor) &&
                  sizeof record.version == std::size(wide.version) &&
                  sizeof record.sdkVersion == std::size(wide.sdkVersion));
    BoundedCopy(wide.category, record.category);
    BoundedCopy(wide.subCategories, record.subCategories);
    BoundedCopy(wide.name, record.name);
    BoundedCopy(wide.vendor, record.vendor);
    BoundedCopy(wide.version, record.version);
    BoundedCopy(wide.sdkVersion, record.sdkVersion);
    return wide;
}

PluginFactory::PluginFactory(const FactoryRecord& record, DestroyedNotice destroyed)
    : record_(record), destroyed_(destroyed) {}

PluginFactory::~PluginFactory() {
    // The notice goes out first, so the holder of the pointer drops it before the array is freed.
    if (destroyed_) destroyed_(this);
    std::free(entries_);
}

tresult PluginFactory::QueryInterface(const InterfaceId& id, void** object) {
    if (id == kIPluginFactoryId || id == kIPluginFactory2Id || id == kIPluginFactory3Id || id == kIUnknownBaseId)
        return AnswerQuery(static_cast<IPluginFactory3*>(this), object);
    return RefuseQuery(object);
}

int32_t PluginFactory::AddRef() { return refCount_.fetch_add(1) + 1; }

int32_t PluginFactory::Release() {
    // fetch_sub returns the value before the subtraction, so 1 becomes 0 here. The result is held
    // in a local because no member may be read after the delete.
    const int32_t count = refCount_.fetch_sub(1) - 1;
    if (count == 0) delete this;
    return count;
}

tresult PluginFactory::GetFactoryRecord(FactoryRecord* record) {
    if (record) *record = record_;
    return kResultOk;
}

int32_t PluginFactory::GetClassCount() { return count_; }

const ClassEntry* PluginFactory::EntryAt(int32_t index) const {
    if (index < 0 || index >= count_) return nullptr;
    // The pointer is good only until the next AddClass, which may move the array.
    return &entries_[index];
}

tresult PluginFactory::GetClassRecord(int32_t index, ClassRecord* record) {
    const ClassEntry* entry = EntryAt(index);
    if (!record || !entry) return kInvalidArgument;
    // Copies just the leading part of the extended record, which relies on ClassRecordEx starting
    // with the same layout as ClassRecord.
    std::memcpy(record, &entry->record, sizeof *record);
    return kResultOk;
}

tresult PluginFactory::GetClassRecordEx(int32_t index, ClassRecordEx* record) {
    const ClassEntry* entry = EntryAt(index);
    if (!record || !entry) return kInvalidArgument;
    *record = entry->record;
    return kResultOk;
}

tresult PluginFactory::GetClassRecordWide(int32_t index, ClassRecordWide* record) {
    const ClassEntry* entry = EntryAt(index);
    if (!record || !entry) return kInvalidArgument;
    *record = entry->wideRecord;
    return kResultOk;
}

tresult PluginFactory::ReservedOperation(void*) { return kNotImplemented; }

tresult PluginFactory::CreateObject(const InterfaceId& classId, const InterfaceId& id, void** object) {
    if (!object) return kInvalidArgument;
    // The first entry with the id decides; a failed creator or a refused interface ends the
    // search, and both leave a null object and kNoInterface. The created object starts at one
    // reference, a successful query makes it two, and Release leaves the caller's one. After a
    // refusal Release drops the last one.
    for (int32_t i = 0; i < count_; ++i) {
        const ClassEntry& entry = entries_[i];
        if (!(entry.wideRecord.classId == classId)) continue;
        IUnknownBase* created = entry.creator(entry.context);
        if (!created) break;
        const tresult answer = created->QueryInterface(id, object);
        created->Release();  // the query's reference, if any, is the caller's
        if (answer == kResultOk) return kResultOk;
        break;
    }
    *object = nullptr;
    return kNoInterface;
}

bool PluginFactory::AddClass(const ClassRecordEx* record, ObjectCreator creator, void* context) {
    if (!record || !creator) return false;
    if (count_ == capacity_) {
        const int32_t grown = capacity_ + kGrowth;
        // Capacity goes 0, 10, 20 and so on; the first call passes null, which realloc treats as a
        // plain allocation. The result is kept apart from entries_ because a failed realloc leaves
        // the old array valid, and the factory goes on with it.
        void* storage = std::realloc(entries_, sizeof(ClassEntry) * static_cast<size_t>(grown));
        if (!storage) return false;
        entries_ = static_cast<ClassEntry*>(storage);
        capacity_ = grown;
    }
    entries_[count_] = ClassEntry{*record, MakeWideRecord(*record), creator, context};
    ++count_;
    return true;
}
