#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// An expected record built field by field at its offset, independent of the
// structs under test, so a comparison checks the layout as well as the values.
class RecordBytes {
public:
    explicit RecordBytes(size_t byteCount) : bytes_(byteCount, 0) {}

    RecordBytes& Text8(size_t offset, const std::string& text) {
        std::memcpy(bytes_.data() + offset, text.data(), text.size());
        return *this;
    }
    RecordBytes& Text16(size_t offset, const std::string& asciiText) {
        for (size_t i = 0; i < asciiText.size(); ++i) bytes_[offset + 2 * i] = static_cast<uint8_t>(asciiText[i]);
        return *this;
    }
    RecordBytes& Int32(size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
        return *this;
    }
    RecordBytes& Raw(size_t offset, const std::vector<uint8_t>& raw) {
        std::memcpy(bytes_.data() + offset, raw.data(), raw.size());
        return *this;
    }

    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

template <class Record>
std::vector<uint8_t> BytesOf(const Record& record) {
    const auto* p = reinterpret_cast<const uint8_t*>(&record);
    return std::vector<uint8_t>(p, p + sizeof record);
}

// Fills a record with a pattern that no operation writes, to see what was left alone.
template <class Record>
void Scribble(Record& record) {
    std::memset(&record, 0xCC, sizeof record);
}
