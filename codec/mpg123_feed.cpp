/*
 * Drives one libmpg123 handle in feed mode and turns its result codes into outcomes the decoder
 * can act on. Open sets the flags and opens the feed; after that, Feed hands over a frame's bytes
 * and DecodeFrame fetches its samples. Failures pass through Succeeded or are stored by
 * DecodeFrame directly, so the last library code can be read afterwards. The feed owns the handle
 * and releases it when destroyed.
 */
#include "codec/mpg123_feed.h"

#include <mpg123.h>

#include <new>

namespace codec {
namespace {

// Bounds the loop in DecodeFrame, where each format notice uses up one attempt.
constexpr int32_t kNewFormatRetryCount = 3;

// The static makes this run once per process, even with several threads; a failure is remembered
// and not tried again.
bool LibraryReady() {
    static const bool ready = mpg123_init() == MPG123_OK;
    return ready;
}

}  // namespace

// Keeps the library's types out of the header. The handle stays null until Open creates it, which
// the destructor has to allow for.
struct Mpg123Feed::Library {
    mpg123_handle* handle = nullptr;
};

std::unique_ptr<Mpg123Feed> Mpg123Feed::Open(int32_t& errorCode) {
    errorCode = 0;
    if (!LibraryReady()) return nullptr;
    auto* library = new (std::nothrow) Library;
    if (!library) return nullptr;
    std::unique_ptr<Mpg123Feed> feed(new (std::nothrow) Mpg123Feed(library));
    // No feed has taken ownership yet, so the struct is freed here; from this point on, the feed's
    // destructor does it on each return.
    if (!feed) {
        delete library;
        return nullptr;
    }
    int error = MPG123_OK;
    library->handle = mpg123_new(nullptr, &error);
    if (!library->handle) {
        errorCode = error;
        return nullptr;
    }
    // The chain stops at the first failure, so `lastErrorCode_` holds the code of the step that
    // failed. The flags are set before the feed is opened.
    const bool configured =
        feed->Succeeded(mpg123_param(library->handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_NO_READAHEAD, 0)) &&
        feed->Succeeded(
            mpg123_param(library->handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS | MPG123_IGNORE_INFOFRAME, 0)) &&
        feed->Succeeded(mpg123_open_feed(library->handle));
    if (!configured) {
        errorCode = feed->lastErrorCode_;
        return nullptr;
    }
    return feed;
}

Mpg123Feed::~Mpg123Feed() {
    if (library_->handle) {
        mpg123_close(library_->handle);
        mpg123_delete(library_->handle);
    }
    delete library_;
}

// A success leaves the stored code alone, so it tells about the last failure, not the last call.
bool Mpg123Feed::Succeeded(int result) {
    if (result == MPG123_OK) return true;
    lastErrorCode_ = result;
    return false;
}

const char* Mpg123Feed::ErrorText(int32_t errorCode) { return mpg123_plain_strerror(errorCode); }

std::string Mpg123Feed::LibraryVersion() {
#if defined(MP3_HAVE_MPG123_DISTVERSION)
    unsigned int major = 0, minor = 0, patch = 0;
    const char* version = mpg123_distversion(&major, &minor, &patch);
    return version ? version : "";
#else
    // Before 1.32 the library has no version query: its build-time version stands in.
    return MP3_MPG123_VERSION;
#endif
}

bool Mpg123Feed::Reopen() {
    mpg123_close(library_->handle);
    return Succeeded(mpg123_open_feed(library_->handle));
}

bool Mpg123Feed::AllowReadAhead(bool allow) {
    // The flag forbids reading ahead, so allowing it means removing the flag.
    return Succeeded(
        mpg123_param(library_->handle, allow ? MPG123_REMOVE_FLAGS : MPG123_ADD_FLAGS, MPG123_NO_READAHEAD, 0));
}

bool Mpg123Feed::FixOutputFormat(int32_t sampleRate, int32_t channelCount) {
    // Clearing the accepted formats first leaves just the one added next; otherwise formats
    // accepted earlier would remain possible outputs. A channel count other than 1 asks for
    // stereo.
    return Succeeded(mpg123_format_none(library_->handle)) &&
           Succeeded(mpg123_format(library_->handle, sampleRate, channelCount == 1 ? MPG123_MONO : MPG123_STEREO,
                                   MPG123_ENC_FLOAT_32));
}

bool Mpg123Feed::Feed(const uint8_t* bytes, int32_t byteCount) {
    // An empty piece succeeds without a library call, and a negative count can't turn into a huge
    // size.
    return byteCount <= 0 || Succeeded(mpg123_feed(library_->handle, bytes, static_cast<size_t>(byteCount)));
}

Mpg123Feed::Frame Mpg123Feed::DecodeFrame(int32_t channelCount) {
    // Starts out as kFatal, so the early returns that set no outcome report a fatal failure.
    Frame frame;
    for (int32_t attempt = 0; attempt < kNewFormatRetryCount; ++attempt) {
        off_t frameNumber = 0;
        unsigned char* audio = nullptr;
        size_t audioByteCount = 0;
        const int result = mpg123_decode_frame(library_->handle, &frameNumber, &audio, &audioByteCount);
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int formatChannels = 0, encoding = 0;
            // The host was told one interleaving: any other output would be misread.
            if (!Succeeded(mpg123_getformat(library_->handle, &rate, &formatChannels, &encoding))) return frame;
            if (formatChannels != channelCount || encoding != MPG123_ENC_FLOAT_32) {
                frame.outcome = Frame::Outcome::kOtherFormat;
                return frame;
            }
            // A format notice brings no samples; the next attempt decodes the frame itself.
            continue;
        }
        if (result == MPG123_NEED_MORE) {  // a header frame the library keeps to itself
            frame.outcome = Frame::Outcome::kNoAudio;
            return frame;
        }
        if (result == MPG123_ERR) {
            // MPG123_ERR says only that something failed; the handle holds the actual reason.
            lastErrorCode_ = mpg123_errcode(library_->handle);
            return frame;
        }
        // The remaining codes are themselves the reason and are reported as a warning, not as
        // fatal.
        if (result != MPG123_OK) {
            lastErrorCode_ = result;
            frame.outcome = Frame::Outcome::kWarning;
            return frame;
        }
        frame.outcome = Frame::Outcome::kAudio;
        frame.audio = audio;
        frame.audioByteCount = audioByteCount;
        return frame;
    }
    // Three format notices in a row end here, without samples but without an error.
    frame.outcome = Frame::Outcome::kNoAudio;
    return frame;
}

}  // namespace codec
