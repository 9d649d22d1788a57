#pragma once
#include <cstddef>
#include <utility>

#include "base/unknown.h"

// Holds one reference to an interface and releases it on destruction.
// Creation operations return a +1 reference: take it with Adopt. A borrowed
// pointer that is kept gets its own reference: take it with Retain.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    RefPtr(const RefPtr& other) : ptr_(other.ptr_) {
        if (ptr_) ptr_->AddRef();
    }
    RefPtr(RefPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    ~RefPtr() { Reset(); }

    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(ptr_, other.ptr_);
        return *this;
    }

    static RefPtr Adopt(T* ptr) {
        RefPtr holder;
        holder.ptr_ = ptr;
        return holder;
    }
    static RefPtr Retain(T* ptr) {
        if (ptr) ptr->AddRef();
        return Adopt(ptr);
    }

    // Asks `object` for interface `id`; null when it does not answer.
    template <class Source>
    static RefPtr Query(Source* object, const InterfaceId& id) {
        RefPtr holder;
        if (object) {
            void* out = nullptr;
            if (object->QueryInterface(id, &out) == kResultOk) holder.ptr_ = static_cast<T*>(out);
        }
        return holder;
    }

    void Reset() {
        if (T* old = std::exchange(ptr_, nullptr)) old->Release();
    }
    [[nodiscard]] T* Detach() { return std::exchange(ptr_, nullptr); }

    // Releases what is held, then hands out the address for an out parameter.
    T** Put() {
        Reset();
        return &ptr_;
    }

    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    friend bool operator==(const RefPtr& holder, std::nullptr_t) { return holder.ptr_ == nullptr; }

private:
    T* ptr_ = nullptr;
};
