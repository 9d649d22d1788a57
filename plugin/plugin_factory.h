/*
 * Sets out the contract by which a host lists and makes the module's classes. The host gets a
 * factory from the exported function, asks it for the class count, reads a record per index and
 * hands the classId found there to CreateObject. The records cross the module border as raw bytes,
 * so the static_asserts pin sizes and offsets and a moved field stops the build. The three factory
 * interfaces form one inheritance chain, which keeps the earlier slots in place for hosts that use
 * just an older version.
 */
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/unknown.h"

// Fixed-layout records shared with the host; 8-bit texts are NUL-padded.
struct FactoryRecord {
    char vendor[64];
    char url[256];
    char email[128];
    int32_t flags;
};
static_assert(sizeof(FactoryRecord) == 452);
static_assert(offsetof(FactoryRecord, url) == 64);
static_assert(offsetof(FactoryRecord, email) == 320);
static_assert(offsetof(FactoryRecord, flags) == 448);

struct ClassRecord {
    // The id takes 16 bytes, which puts cardinality at 16, category at 20 and name at 52; the two
    // longer records start with the same 52 bytes.
    InterfaceId classId;
    int32_t cardinality;
    char category[32];
    char name[64];
};
static_assert(sizeof(ClassRecord) == 116);
static_assert(offsetof(ClassRecord, cardinality) == 16);
static_assert(offsetof(ClassRecord, category) == 20);
static_assert(offsetof(ClassRecord, name) == 52);

struct ClassRecordEx {
    InterfaceId classId;
    int32_t cardinality;
    char category[32];
    char name[64];
    uint32_t classFlags;
    char subCategories[128];
    char vendor[64];
    char version[64];
    char sdkVersion[64];
};
static_assert(sizeof(ClassRecordEx) == 440);
static_assert(offsetof(ClassRecordEx, cardinality) == 16);
static_assert(offsetof(ClassRecordEx, category) == 20);
static_assert(offsetof(ClassRecordEx, name) == 52);
static_assert(offsetof(ClassRecordEx, classFlags) == 116);
static_assert(offsetof(ClassRecordEx, subCategories) == 120);
static_assert(offsetof(ClassRecordEx, vendor) == 248);
static_assert(offsetof(ClassRecordEx, version) == 312);
static_assert(offsetof(ClassRecordEx, sdkVersion) == 376);

// The fields of ClassRecordEx, but with name, vendor, version and sdkVersion in 16-bit units: name
// grows from 64 to 128 bytes, so classFlags moves from 116 to 180. The category texts stay 8-bit.
struct ClassRecordWide {
    InterfaceId classId;
    int32_t cardinality;
    char category[32];
    char16_t name[64];
    uint32_t classFlags;
    char subCategories[128];
    char16_t vendor[64];
    char16_t version[64];
    char16_t sdkVersion[64];
};
static_assert(sizeof(ClassRecordWide) == 696);
static_assert(offsetof(ClassRecordWide, cardinality) == 16);
static_assert(offsetof(ClassRecordWide, category) == 20);
static_assert(offsetof(ClassRecordWide, name) == 52);
static_assert(offsetof(ClassRecordWide, classFlags) == 180);
static_assert(offsetof(ClassRecordWide, subCategories) == 184);
static_assert(offsetof(ClassRecordWide, vendor) == 312);
static_assert(offsetof(ClassRecordWide, version) == 440);
static_assert(offsetof(ClassRecordWide, sdkVersion) == 568);

// The class factory in its three versions; each adds slots to the one before.
class IPluginFactory : public IUnknownBase {
public:
    virtual tresult GetFactoryRecord(FactoryRecord* record) = 0;                                         // slot 3
    virtual int32_t GetClassCount() = 0;                                                                 // slot 4
    virtual tresult GetClassRecord(int32_t index, ClassRecord* record) = 0;                              // slot 5
    virtual tresult CreateObject(const InterfaceId& classId, const InterfaceId& id, void** object) = 0;  // slot 6

protected:
    // Protected and not virtual: a host cannot delete through the interface, and the destructor
    // takes no table slot, which would shift the slots that follow.
    ~IPluginFactory() = default;
};

class IPluginFactory2 : public IPluginFactory {
public:
    virtual tresult GetClassRecordEx(int32_t index, ClassRecordEx* record) = 0;  // slot 7

protected:
    ~IPluginFactory2() = default;
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    virtual tresult GetClassRecordWide(int32_t index, ClassRecordWide* record) = 0;  // slot 8
    virtual tresult ReservedOperation(void* ignored) = 0;                            // slot 9

protected:
    ~IPluginFactory3() = default;
};

// The module's exported entry points.
extern "C" {
using GetPluginFactoryFunction = IPluginFactory* (*)();
using InitDllFunction = bool (*)();
using ExitDllFunction = bool (*)();
}
