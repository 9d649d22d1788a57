#pragma once
#include <cstddef>
#include <type_traits>

// Copies characters up to the terminating 0 or the field's size, whichever comes
// first, and zero-fills the rest; a text as long as the field is not terminated.
// Bytes widen as unsigned, so a byte above 0x7F keeps its value in a wider field.
template <class Char, size_t N, class Source>
void BoundedCopy(Char (&field)[N], const Source* text) {
    size_t i = 0;
    if (text) {
        for (; i < N && text[i] != 0; ++i)
            field[i] = static_cast<Char>(static_cast<std::make_unsigned_t<Source>>(text[i]));
    }
    for (; i < N; ++i) field[i] = 0;
}
