#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// libmpg123 in feed mode as the decoder drives it: one frame's bytes in, that frame's 32-bit float samples
// out. The only place that sees the library.
namespace codec {

class Mpg123Feed {
public:
    // What decoding the bytes fed so far gave.
    struct Frame {
        // kOtherFormat: the library would change the output's channels or encoding, which is fatal.
        enum class Outcome { kAudio, kNoAudio, kWarning, kFatal, kOtherFormat } outcome = Outcome::kFatal;
        const uint8_t* audio = nullptr;  // the library's buffer, valid until the next call
        size_t audioByteCount = 0;
    };

    // Quiet, no read-ahead, no gapless trimming, Info frames not ignored, the feed open. Null on failure,
    // whose library code goes to `errorCode` (0 when there is none, as for a failed initialisation).
    static std::unique_ptr<Mpg123Feed> Open(int32_t& errorCode);
    ~Mpg123Feed();
    Mpg123Feed(const Mpg123Feed&) = delete;
    Mpg123Feed& operator=(const Mpg123Feed&) = delete;

    // A fresh feed: the library forgets buffered input and decoding state.
    bool Reopen();
    // A free-format stream needs the library to read ahead for the next header.
    bool AllowReadAhead(bool allow);
    // The output keeps this rate and channel count for the whole stream, in 32-bit float.
    bool FixOutputFormat(int32_t sampleRate, int32_t channelCount);
    bool Feed(const uint8_t* bytes, int32_t byteCount);
    // Decodes the frame just fed in full.
    Frame DecodeFrame(int32_t channelCount);

    // The library's code of the last failure reported by a call above, and its text.
    int32_t LastErrorCode() const { return lastErrorCode_; }
    static const char* ErrorText(int32_t errorCode);
    // The library's version, as it tells it at run time where it can.
    static std::string LibraryVersion();

private:
    struct Library;
    explicit Mpg123Feed(Library* library) : library_(library) {}
    bool Succeeded(int result);

    Library* library_;
    int32_t lastErrorCode_ = 0;
};

}  // namespace codec
