/*
 * Implements reference counting, interface queries and change messages for the library objects. An
 * object starts with one reference, and the Release that drops the last one ends its life through
 * Destroy. Observer and change calls go to the global ChangeDispatcher while it is set. Without it
 * observers are ignored, and a message ends in the object's own ChangeSignalled.
 */
#include "base/fobject.h"

#include <cstring>

#include "base/identifiers.h"

IChangeDispatcher* ChangeDispatcher = nullptr;

const FUID& ModuleIdentity() {
    // A function-local static is filled on first use, so a static initialiser in another file may
    // call this at any time.
    static const FUID identity = [] {
        FUID fresh;
        fresh.Generate();  // stays empty when the generator fails
        return fresh;
    }();
    return identity;
}

namespace {
// Filled during static initialisation, before any object exists.
[[maybe_unused]] const bool kModuleIdentityReady = (ModuleIdentity(), true);
}  // namespace

tresult FObject::QueryInterface(const InterfaceId& id, void** object) {
    // An identity the generator could not fill names nothing, so it is not answered.
    const FUID& identity = ModuleIdentity();
    if (id == kIUnknownBaseId || id == kIChangeReceiverId || (identity.IsValid() && id == identity.Id()))
        return AnswerQuery(static_cast<IChangeReceiver*>(this), object);
    return RefuseQuery(object);
}

int32_t FObject::AddRef() { return refCount_.fetch_add(1) + 1; }

int32_t FObject::Release() {
    const int32_t count = refCount_.fetch_sub(1) - 1;
    if (count != 0) return count;
    // With the count at -1000, an AddRef and Release pair in a destructor goes to -999 and back,
    // so Destroy is not entered twice.
    refCount_.store(kDestroyingCount);
    Destroy(kDeleteFlag);
    return 0;
}

void FObject::ReceiveChange(IUnknownBase*, int32_t) {}

void FObject::Destroy(uint32_t flags) {
    if (flags & kDeleteFlag) delete this;
    else this->~FObject();
}

bool FObject::IsClass(const char* name) { return IsClassOrBase(name, false); }

const char* FObject::GetClassName() { return "FObject"; }

bool FObject::IsClassOrBase(const char* name, bool) { return name && std::strcmp(name, "FObject") == 0; }

void FObject::AttachObserver(IUnknownBase* observer) {
    if (ChangeDispatcher) ChangeDispatcher->AddObserver(this, observer);
}

void FObject::DetachObserver(IUnknownBase* observer) {
    if (ChangeDispatcher) ChangeDispatcher->RemoveObserver(this, observer);
}

void FObject::SignalChange(int32_t message) {
    if (ChangeDispatcher) ChangeDispatcher->Signal(this, message);
    else ChangeSignalled(message);
}

// Without a dispatcher nothing is queued: the message is delivered before this returns.
void FObject::QueueChange(int32_t message) {
    if (ChangeDispatcher) ChangeDispatcher->Queue(this, message);
    else ChangeSignalled(message);
}

void FObject::ChangeSignalled(int32_t) {}

bool FObject::IsSameObject(IUnknownBase* other) { return other == static_cast<IUnknownBase*>(this); }
