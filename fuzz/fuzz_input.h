#pragma once
// Takes the fuzzer's bytes apart into the values a target needs. Once the bytes run out every
// value is 0 (or empty), so each input stands for one fixed run.
#include <algorithm>
#include <cmath>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "apphost/attribute_list.h"
#include "apphost/host_context.h"
#include "apphost/media_date.h"
#include "apphost/preference_store.h"
#include "base/ref_ptr.h"
#include "host/attribute_value.h"

namespace fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Empty() const { return offset_ >= size_; }
    size_t Remaining() const { return size_ - offset_; }

    template <class T>
    T Take() {
        T value{};
        const size_t count = std::min(sizeof value, Remaining());
        if (count > 0) std::memcpy(&value, data_ + offset_, count);
        offset_ += count;
        return value;
    }
    bool TakeBool() { return (Take<uint8_t>() & 1) != 0; }
    // A value in [0, count), 0 for an empty range.
    uint32_t TakeIndex(uint32_t count) { return count ? Take<uint32_t>() % count : 0; }
    const uint8_t* TakeBytes(size_t count, size_t& taken) {
        taken = std::min(count, Remaining());
        const uint8_t* bytes = data_ + offset_;
        offset_ += taken;
        return bytes;
    }
    // A number that is often one of the troublesome ones.
    double TakeDouble() {
        static constexpr double kSpecial[] = {0.0,
                                              -0.0,
                                              1.0,
                                              -1.0,
                                              std::numeric_limits<double>::quiet_NaN(),
                                              std::numeric_limits<double>::infinity(),
                                              -std::numeric_limits<double>::infinity(),
                                              std::numeric_limits<double>::max(),
                                              std::numeric_limits<double>::lowest(),
                                              std::numeric_limits<double>::denorm_min(),
                                              2147483648.0,
                                              -2147483649.0,
                                              4294967296.0,
                                              1e300};
        const uint8_t selector = Take<uint8_t>();
        if (selector < std::size(kSpecial) * 8) return kSpecial[selector % std::size(kSpecial)];
        return Take<double>();
    }
    std::string TakeText8(size_t maxLength) {
        std::string text;
        const size_t length = TakeIndex(static_cast<uint32_t>(maxLength) + 1);
        for (size_t i = 0; i < length && !Empty(); ++i) {
            const char c = static_cast<char>(Take<uint8_t>());
            if (c != 0) text.push_back(c);
        }
        return text;
    }
    std::u16string TakeText16(size_t maxLength) {
        std::u16string text;
        const size_t length = TakeIndex(static_cast<uint32_t>(maxLength) + 1);
        for (size_t i = 0; i < length && !Empty(); ++i) {
            const char16_t c = Take<char16_t>();
            if (c != 0) text.push_back(c);
        }
        return text;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;
};

// A descriptor of a scratch file holding exactly these bytes, for targets that read only files; -1 when it cannot
// be written. One file serves every input of the process.
inline int FileHolding(const uint8_t* data, size_t size) {
    static std::FILE* const file = std::tmpfile();
    if (!file) return -1;
    const int descriptor = fileno(file);
    if (ftruncate(descriptor, 0) != 0 || lseek(descriptor, 0, SEEK_SET) != 0) return -1;
    for (size_t written = 0; written < size;) {
        const auto count = write(descriptor, data + written, size - written);
        if (count <= 0) return -1;
        written += static_cast<size_t>(count);
    }
    return descriptor;
}

// An attribute list as a careless or hostile host could fill it: known keys (and others) with
// values of any type, numbers at their extremes, texts of any bytes and length, and objects that
// are dates with any fields or no dates at all.
inline RefPtr<apphost::AttributeList> HostileAttributes(FuzzInput& input, const std::vector<const char*>& knownKeys,
                                                        int maxEntryCount) {
    auto list = RefPtr<apphost::AttributeList>::Adopt(new apphost::AttributeList);
    const int entryCount = static_cast<int>(input.TakeIndex(static_cast<uint32_t>(maxEntryCount) + 1));
    for (int i = 0; i < entryCount && !input.Empty(); ++i) {
        const uint32_t keyIndex = input.TakeIndex(static_cast<uint32_t>(knownKeys.size()) + 1);
        const std::string key = keyIndex < knownKeys.size() ? std::string(knownKeys[keyIndex]) : input.TakeText8(24);
        AttributeValue value = MakeEmptyAttribute();
        std::string text8;
        std::u16string text16;
        RefPtr<IUnknownBase> object;
        switch (input.TakeIndex(6)) {
            case 0: value = MakeIntegerAttribute(input.Take<int64_t>()); break;
            case 1: value = MakeFloatAttribute(input.TakeDouble()); break;
            case 2:
                text8 = input.TakeText8(300);
                value = MakeText8Attribute(text8.c_str());
                break;
            case 3:
                text16 = input.TakeText16(300);
                value = MakeText16Attribute(text16.c_str());
                break;
            case 4: {
                auto* date = new apphost::MediaDate;
                date->SetYear(input.Take<int32_t>());
                date->SetMonth(input.Take<int32_t>());
                date->SetDay(input.Take<int32_t>());
                object = RefPtr<IUnknownBase>::Adopt(static_cast<IMediaDate*>(date));
                value = MakeObjectAttribute(object.get());
                break;
            }
            default: {
                // An object that is no date.
                object = RefPtr<IUnknownBase>::Adopt(new apphost::AttributeList);
                value = MakeObjectAttribute(object.get());
                break;
            }
        }
        list->SetValue(key.c_str(), &value, 0);
    }
    return list;
}

// Preference entries as a damaged or foreign preference file could hold them: the known keys of
// `section` (and others) with values of any kind.
inline std::vector<apphost::PreferenceStore::Entry> HostilePreferences(FuzzInput& input, const char* section,
                                                                       const std::vector<const char*>& knownKeys,
                                                                       int maxEntryCount) {
    std::vector<apphost::PreferenceStore::Entry> entries;
    const int entryCount = static_cast<int>(input.TakeIndex(static_cast<uint32_t>(maxEntryCount) + 1));
    for (int i = 0; i < entryCount && !input.Empty(); ++i) {
        const uint32_t keyIndex = input.TakeIndex(static_cast<uint32_t>(knownKeys.size()) + 1);
        apphost::PreferenceStore::Entry entry;
        entry.section = section;
        entry.key = keyIndex < knownKeys.size() ? std::string(knownKeys[keyIndex]) : input.TakeText8(24);
        switch (input.TakeIndex(3)) {
            case 0: entry.value = input.Take<int32_t>(); break;
            case 1: entry.value = input.TakeDouble(); break;
            default: entry.value = input.TakeText16(300); break;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace fuzz
