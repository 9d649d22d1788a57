#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

// Fixed-capacity first-in first-out buffer between differently sized blocks.
// One slot always stays free: a ring of capacity C stores at most C - 1 elements,
// so equal positions always mean empty.
template <class T>
class RingBuffer {
    static_assert(std::is_trivially_copyable_v<T>, "elements are moved with block copies");

public:
    explicit RingBuffer(int32_t capacity = 0) { Allocate(capacity); }
    virtual ~RingBuffer() { Free(); }
    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    // Drops the contents and the old storage; on failure the ring is left without storage.
    bool SetCapacity(int32_t capacity) {
        if (!ownsStorage_) return false;
        Free();
        return Allocate(capacity);
    }

    int32_t Capacity() const { return capacity_; }
    int32_t Stored() const { return capacity_ == 0 ? 0 : (write_ - read_ + capacity_) % capacity_; }
    int32_t FreeSpace() const { return capacity_ - Stored(); }

    void Clear() {
        write_ = 0;
        read_ = 0;
    }

    bool Push(const T& element) {
        if (capacity_ == 0) return false;
        const int32_t next = write_ + 1 == capacity_ ? 0 : write_ + 1;
        if (next == read_) return false;
        storage_[write_] = element;
        write_ = next;
        return true;
    }

    // Stores as many of `count` elements as fit; returns how many.
    int32_t PushMany(const T* elements, int32_t count) {
        const int32_t total = std::clamp(count, int32_t{0}, std::max(FreeSpace() - 1, int32_t{0}));
        int32_t done = 0;
        while (done < total) {
            const int32_t run = std::min(total - done, capacity_ - write_);
            std::memcpy(storage_ + write_, elements + done, static_cast<size_t>(run) * sizeof(T));
            done += run;
            write_ = (write_ + run) % capacity_;
        }
        return total;
    }

    // Copies up to `count` elements from the front without consuming them.
    int32_t Peek(T* destination, int32_t count) const {
        const int32_t total = std::clamp(count, int32_t{0}, Stored());
        int32_t position = read_;
        int32_t done = 0;
        while (done < total) {
            const int32_t run = std::min(total - done, capacity_ - position);
            std::memcpy(destination + done, storage_ + position, static_cast<size_t>(run) * sizeof(T));
            done += run;
            position = (position + run) % capacity_;
        }
        return total;
    }

    int32_t ReadMany(T* destination, int32_t count) { return Skip(Peek(destination, count)); }

    // Drops up to `count` elements from the front; returns how many were dropped.
    int32_t Skip(int32_t count) {
        if (count <= 0) return 0;
        const int32_t stored = Stored();
        if (stored < count) {
            read_ = write_;
            return stored;
        }
        read_ = (read_ + count) % capacity_;
        return count;
    }

private:
    bool Allocate(int32_t capacity) {
        write_ = 0;
        read_ = 0;
        capacity_ = 0;
        if (capacity <= 0) return capacity == 0;
        storage_ = new (std::nothrow) T[static_cast<size_t>(capacity)];
        if (!storage_) return false;
        capacity_ = capacity;
        return true;
    }

    void Free() {
        if (ownsStorage_) delete[] storage_;
        storage_ = nullptr;
        capacity_ = 0;
        write_ = 0;
        read_ = 0;
    }

    T* storage_ = nullptr;
    int32_t capacity_ = 0;  // in elements
    int32_t write_ = 0;     // next slot to fill
    int32_t read_ = 0;      // next slot to take
    bool ownsStorage_ = true;
};
