#pragma once
#include <cstdint>

// A handler's note that one of its writers refused more than two channels: the writer sets it, the handler
// reports and clears it. Apart from both, so that the writer needs nothing of the handler but this.
class SurroundRefusal {
public:
    void Note() { refused_ = 1; }
    void Clear() { refused_ = 0; }
    bool IsNoted() const { return refused_ == 1; }

private:
    int32_t refused_ = 0;
};
