/*
 * Gives a host object its lifetime and its answer to interface queries. The count starts at one
 * for the creator, and the Release that brings it to zero deletes the object, so it must live on
 * the heap. Queries for the base or the object's own identifier are answered here; others go to
 * QueryMore.
 */
#pragma once
#include <atomic>
#include <cstdint>

#include "base/identifiers.h"
#include "base/unknown.h"

namespace apphost {

// Reference counting and the query for one interface, for the host's own objects.
template <class Interface>
class HostObject : public Interface {
public:
    explicit HostObject(const InterfaceId& id) : id_(id) {}
    virtual ~HostObject() = default;
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;

    tresult QueryInterface(const InterfaceId& id, void** object) override {
        if (id == kIUnknownBaseId || id == id_) return AnswerQuery(static_cast<Interface*>(this), object);
        return QueryMore(id, object);
    }
    int32_t AddRef() override { return refCount_.fetch_add(1) + 1; }
    int32_t Release() override {
        // The result comes from the atomic step itself, because after the subtraction another
        // thread may delete the object and the member could no longer be read.
        const int32_t count = refCount_.fetch_sub(1) - 1;
        if (count == 0) delete this;
        return count;
    }
    int32_t RefCount() const { return refCount_.load(); }

protected:
    // Further interfaces of a derived object.
    virtual tresult QueryMore(const InterfaceId&, void** object) { return RefuseQuery(object); }

private:
    InterfaceId id_;
    std::atomic<int32_t> refCount_{1};
};

}  // namespace apphost
