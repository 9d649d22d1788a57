#pragma once
#include <cstddef>

// Copies characters up to the terminating 0 or the field's size, whichever comes
// first, and zero-fills the rest; a text as long as the field is not terminated.
template <class Char, size_t N, class Source>
void BoundedCopy(Char (&field)[N], const Source* text) {
    size_t i = 0;
    if (text) {
        for (; i < N && text[i] != 0; ++i) field[i] = static_cast<Char>(text[i]);
    }
    for (; i < N; ++i) field[i] = 0;
}
