#pragma once
#include <cstddef>
#include <string>

// UTF-8 read by one rule: no overlong forms, no surrogates, nothing above U+10FFFF.
namespace utf8 {

// Bytes of the well-formed sequence that starts at `at` (1 to 4), or 0 where none starts there: a stray
// continuation byte, an overlong form, a surrogate, a code point above U+10FFFF, a sequence cut short, or
// `at` at or past the end.
size_t SequenceLength(const char* text, size_t byteCount, size_t at);

// What a malformed sequence does: fail the whole conversion, or become one U+FFFD in place of its lead byte
// and the continuation bytes that followed it (at most as many as the lead announced).
enum class Malformed { kFail, kReplace };

// Appends the text as UTF-16. With kFail, false at the first malformed sequence and `out` as it was.
bool AppendUtf16(const char* bytes, size_t byteCount, std::u16string& out, Malformed mode);

}  // namespace utf8
