#pragma once

// Every attribute key the module, the substitute host and mp3host exchange, spelled once: a typo in a key is
// a silent change of behaviour, as the list simply lacks the value.
namespace attribute_keys {

// The PCM format, in the writer's source description, the settings' stored description and the reader's.
inline constexpr const char* kAudioSampleRate = "AudioSampleRate";      // float, Hz
inline constexpr const char* kAudioChannels = "AudioChannels";          // integer, channels
inline constexpr const char* kAudioByteOrder = "AudioByteOrder";        // integer, 0 = the machine's order
inline constexpr const char* kAudioFrameFormat = "AudioFrameFormat";    // integer, 0 = interleaved
inline constexpr const char* kAudioSampleFormat = "AudioSampleFormat";  // integer, 2 = 32-bit float
inline constexpr const char* kAudioFrameSize = "AudioFrameSize";        // integer, bytes of one interleaved frame
inline constexpr const char* kAudioSampleSize = "AudioSampleSize";      // integer, bits of one sample
inline constexpr const char* kAudioBitRate = "AudioBitRate";            // float, bits per second
inline constexpr const char* kAudioInfo = "AudioInfo";                  // 8-bit text, e.g. "128 kbps"
inline constexpr const char* kMediaFrameCount = "MediaFrameCount";      // integer, sample frames of the stream

// The encoder's choices.
inline constexpr const char* kAddID3v1Tag = "Add ID3v1 Tag";                        // integer, 1 = write one
inline constexpr const char* kMP3Export = "MP3 Export";                             // integer, 1 = from the settings
inline constexpr const char* kHighQualityMode = "Harwendale MP3 HighQuality Mode";  // integer, 1 = on
inline constexpr const char* kEncodingMode = "Harwendale MP3 Encoding Mode";        // integer, 0 CBR, 1 VBR, 2 ABR
inline constexpr const char* kVbrQuality = "Harwendale MP3 VBR Quality";            // float, 0 (best) to 9.999
inline constexpr const char* kEncoderThreads = "Harwendale MP3 Encoder Threads";    // integer, threads, 0 = all cores
inline constexpr const char* kGaplessImport = "Harwendale MP3 Gapless Import";      // integer, 1 = trim
inline constexpr const char* kDecoderThreads = "Harwendale MP3 Decoder Threads";    // integer, threads, 0 = all cores

// The tag, as media attributes.
inline constexpr const char* kMediaTrackTitle = "MediaTrackTitle";    // text (8- or 16-bit)
inline constexpr const char* kMediaArtist = "MediaArtist";            // text (8- or 16-bit)
inline constexpr const char* kMediaAlbum = "MediaAlbum";              // text (8- or 16-bit)
inline constexpr const char* kMediaComment = "MediaComment";          // text (8- or 16-bit)
inline constexpr const char* kMediaGenre = "MediaGenre";              // text, the genre's name
inline constexpr const char* kMediaReleaseDate = "MediaReleaseDate";  // object, the host's date (IMediaDate)
inline constexpr const char* kMediaTrackNumber = "MediaTrackNumber";  // integer, track number

}  // namespace attribute_keys
