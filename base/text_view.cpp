/*
 * Views text it does not own: the constructors work out a length, pack it with the width into one
 * word, and the getters answer from that word and the pointer. Comparing and number reading never
 * touch the viewed units; they work on temporary strings, which supply the terminating 0 that the
 * text itself may lack. Texts of unlike width are widened before they are compared, and wide text
 * is narrowed before a number is read. Running out of memory for a temporary is caught here, so it
 * reaches the caller as an ordinary result.
 */
#include "base/text_view.h"

#include <cinttypes>
#include <cstdio>
#include <new>
#include <string>

#include "base/platform/platform.h"
#include "base/text_units.h"

using text_units::LengthBefore0;

// Table pointer, text pointer, then the 32-bit word of length, width and reserved bit.
static_assert(sizeof(TextView) == 3 * sizeof(void*));

namespace {

template <class Char>
uint32_t ViewLength(const Char* text, int32_t count) {
    // A null text has length 0 even with a positive count, so the length never promises units that
    // cannot be read.
    if (!text) return 0;
    // A given count is taken without looking for a 0, so the view may hold zeros inside; only the
    // low 30 bits are kept.
    if (count >= 0) return static_cast<uint32_t>(count) & TextView::kMaxLength;
    return static_cast<uint32_t>(LengthBefore0(text, TextView::kMaxLength));
}

template <class Char>
int32_t CompareExact(const std::basic_string<Char>& a, const std::basic_string<Char>& b, bool unitDifference) {
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        if (a[i] == b[i]) continue;
        if (unitDifference) return static_cast<int32_t>(a[i]) - static_cast<int32_t>(b[i]);
        // Compared as unsigned bytes, so 0xE9 sorts after 'z' (0x7A) even where char is signed.
        return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    // With equal beginnings the shorter text comes first: "ab" against "abc" gives -1.
    return a.size() < b.size() ? -1 : 1;
}

int32_t Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// Reads at `text`, then (with `scan`) one character further each time, until a
// number is read or the text ends.
template <class Number>
bool ReadNumber(const std::string& text, size_t start, bool scan, const char* format, Number& out) {
    // With `scan`, "ab12" from 0 fails at 'a' and 'b', then gives 12 at index 2; without it the
    // failure at 'a' ends the search. A 0 inside the text ends it too.
    for (size_t at = start; at < text.size() && text[at] != 0; ++at) {
        Number number{};
        if (std::sscanf(text.c_str() + at, format, &number) == 1) {
            out = number;
            return true;
        }
        if (!scan) return false;
    }
    return false;
}

}  // namespace

TextView::TextView(const char* text, int32_t count) { SetText(text, ViewLength(text, count), false); }

TextView::TextView(const char16_t* text, int32_t count) { SetText(text, ViewLength(text, count), true); }

uint32_t TextView::GetLength() const { return Length(); }

// The pointer is the viewed text itself, with no 0 added, so a caller must stop at GetLength().
const char* TextView::GetText8() { return (!IsWide() && text_) ? Text8() : ""; }

const char16_t* TextView::GetText16() { return (IsWide() && text_) ? Text16() : u""; }

const char16_t* TextView::GetText() { return GetText16(); }

const void* TextView::GetBuffer() const { return text_; }

char TextView::GetChar8(uint32_t index) {
    if (IsWide() || !text_ || index >= Length()) return 0;
    return Text8()[index];
}

char16_t TextView::GetChar16(uint32_t index) {
    if (!IsWide() || !text_ || index >= Length()) return 0;
    return Text16()[index];
}

int32_t TextView::Compare(const TextView& other, bool ignoreCase) const {
    // Emptiness is settled before width, so two empty texts are equal even when one is wide.
    if (other.IsEmpty()) return IsEmpty() ? 0 : 1;
    if (IsEmpty()) return -1;
    try {
        if (!IsWide() && !other.IsWide()) {
            const std::string a(Text8(), LengthBefore0(Text8(), Length()));
            const std::string b(other.Text8(), LengthBefore0(other.Text8(), other.Length()));
            if (ignoreCase) return platform::CompareNoCase8(a.c_str(), b.c_str());
            return CompareExact(a, b, false);
        }
        auto wide = [](const TextView& view) {
            if (view.IsWide()) return std::u16string(view.Text16(), LengthBefore0(view.Text16(), view.Length()));
            return text_units::WidenForComparing(view.Text8(), LengthBefore0(view.Text8(), view.Length()));
        };
        const std::u16string a = wide(*this);
        const std::u16string b = wide(other);
        if (ignoreCase) return platform::CompareNoCase16(a.c_str(), b.c_str());
        return CompareExact(a, b, true);
    } catch (const std::bad_alloc&) {
        // Without memory for the copies only the lengths decide. Both are below 2^30, so the
        // subtraction cannot overflow.
        return Sign(static_cast<int>(Length()) - static_cast<int>(other.Length()));
    }
}

bool TextView::ScanInt32(int32_t& out, uint32_t start, bool scan) const {
    if (IsEmpty() || start >= Length()) return false;
    try {
        int64_t number = 0;
        bool read = false;
        if (IsWide()) {
            // Narrowing begins at `start`, so reading begins at 0 here, while the 8-bit branch
            // copies the whole text and passes `start` on.
            const std::string narrow = text_units::NarrowForReading(Text16() + start, Length() - start);
            read = ReadNumber(narrow, 0, scan, "%" SCNd64, number);
        } else {
            const std::string copy(Text8(), Length());
            read = ReadNumber(copy, start, scan, "%" SCNd64, number);
        }
        // Going through unsigned types keeps the low 32 bits: 4294967297 is stored as 1.
        if (read) out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(number)));
        return read;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TextView::ScanFloat(double& out, uint32_t start, bool scan) const {
    if (IsEmpty() || start >= Length()) return false;
    try {
        std::string copy;
        if (IsWide()) {
            std::u16string wide(Text16(), Length());
            const size_t comma = wide.find(u',', start);
            // Only the first comma changes, and only in the copy: "1,5,3" reads as 1.5, and
            // "1,234.5" as 1.234.
            if (comma != std::u16string::npos) wide[comma] = u'.';
            copy = text_units::NarrowForReading(wide.data(), wide.size());
        } else {
            copy.assign(Text8(), Length());
            const size_t comma = copy.find(',', start);
            if (comma != std::string::npos) copy[comma] = '.';
        }
        return ReadNumber(copy, start, scan, "%lf", out);
    } catch (const std::bad_alloc&) {
        return false;
    }
}
