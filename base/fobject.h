#pragma once
#include <atomic>
#include <cstdint>

#include "base/fuid.h"
#include "base/unknown.h"

// Receives change messages; FObject's third base slot.
class IChangeReceiver : public IUnknownBase {
public:
    virtual void ReceiveChange(IUnknownBase* sender, int32_t message) = 0;  // slot 3

protected:
    ~IChangeReceiver() = default;
};

// The dispatcher FObject forwards observer calls to when one is installed.
class IChangeDispatcher : public IUnknownBase {
public:
    virtual void AddObserver(IUnknownBase* subject, IUnknownBase* observer) = 0;     // slot 3
    virtual void RemoveObserver(IUnknownBase* subject, IUnknownBase* observer) = 0;  // slot 4
    virtual void Signal(IUnknownBase* subject, int32_t message) = 0;                 // slot 5
    virtual void Queue(IUnknownBase* subject, int32_t message) = 0;                  // slot 6

protected:
    ~IChangeDispatcher() = default;
};

// No part of the module installs a dispatcher, so observers are no-ops and
// signals end in the object's own ChangeSignalled.
extern IChangeDispatcher* ChangeDispatcher;

// A fresh identifier per load of the module: only this instance's objects answer it.
const FUID& ModuleIdentity();

// Base of the module's reference-counted library objects. Its table has fourteen
// slots. Slot 4 is the one-slot destructor of the host's ABI (a delete flag);
// this compiler's own two destructor slots follow slot 13, and Destroy goes
// through them, so a derived class only declares its destructor as usual.
class FObject : public IChangeReceiver {
public:
    static constexpr uint32_t kDeleteFlag = 1;  // bit 0 of Destroy's flags frees the memory

    FObject() = default;
    FObject(const FObject&) = delete;
    FObject& operator=(const FObject&) = delete;

    tresult QueryInterface(const InterfaceId& id, void** object) override;  // slot 0
    int32_t AddRef() override;                                              // slot 1
    int32_t Release() override;                                             // slot 2
    void ReceiveChange(IUnknownBase* sender, int32_t message) override;     // slot 3
    virtual void Destroy(uint32_t flags);                                   // slot 4
    virtual bool IsClass(const char* name);                                 // slot 5
    virtual const char* GetClassName();                                     // slot 6
    virtual bool IsClassOrBase(const char* name, bool includeBases);        // slot 7
    virtual void AttachObserver(IUnknownBase* observer);                    // slot 8
    virtual void DetachObserver(IUnknownBase* observer);                    // slot 9
    virtual void SignalChange(int32_t message);                             // slot 10
    virtual void QueueChange(int32_t message);                              // slot 11
    virtual void ChangeSignalled(int32_t message);                          // slot 12
    virtual bool IsSameObject(IUnknownBase* other);                         // slot 13

    int32_t RefCount() const { return refCount_.load(); }

protected:
    virtual ~FObject() = default;  // after slot 13; reached through Destroy

private:
    // Release parks the count here so that references taken during destruction never reach 0 again.
    static constexpr int32_t kDestroyingCount = -1000;

    std::atomic<int32_t> refCount_{1};
};
