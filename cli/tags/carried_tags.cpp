#include "cli/tags/carried_tags.h"

#include <strings.h>
#include <sys/stat.h>
#include <taglib/id3v2tag.h>
#include <taglib/tpropertymap.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <map>
#include <set>

#include "cli/files/write_fully.h"
#include "cli/tags/id3v2_tag_changes.h"
#include "cli/tags/picture_file.h"

namespace cli {
namespace {

constexpr uint32_t kFlacMaxBlockByteCount = (1u << 24) - 1;  // a metadata block's 24-bit length
constexpr uint8_t kFlacStreamInfo = 0, kFlacPadding = 1, kFlacVorbisComment = 4, kFlacPicture = 6;
constexpr uint8_t kFlacLastBlock = 0x80;
constexpr size_t kFlacMarkerByteCount = 4;       // "fLaC"
constexpr size_t kFlacBlockHeaderByteCount = 4;  // flag and type, 24-bit length
// Left free behind the blocks, as metaflac and TagLib leave it, so that a tagger can change them in place.
constexpr int64_t kFlacPaddingByteCount = 4096;
constexpr int64_t kFlacVendorAllowance = 256;  // libFLAC's vendor string, taken over into the new block
constexpr size_t kChunkHeaderByteCount = 8;    // ID and 32-bit size, for RIFF and IFF alike
constexpr uint64_t kMaxRiffByteCount = 0xFFFFFFFFu;

bool EndsWithNoCase(const std::string& text, const char* suffix) {
    const size_t length = std::strlen(suffix);
    return text.size() >= length && strcasecmp(text.c_str() + text.size() - length, suffix) == 0;
}

void PutLittle32(std::string& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes += char((value >> (8 * i)) & 0xFF);
}
void PutBig32(std::string& bytes, uint32_t value) {
    for (int i = 3; i >= 0; --i) bytes += char((value >> (8 * i)) & 0xFF);
}
void PutBig24(std::string& bytes, uint32_t value) {
    for (int i = 2; i >= 0; --i) bytes += char((value >> (8 * i)) & 0xFF);
}
uint32_t Little32(const unsigned char* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Facts about the MP3's making, not the recording: the program that made it (the new file's maker is
// libsndfile), and iTunes' comments on its encoding (iTunSMPB's delay and padding, iTunNORM's levels).
bool IsSoftwareStamp(const std::string& key) {
    return key == "ENCODER" || key == "ENCODING" || key == "ENCODEDBY" || key.rfind("COMMENT:ITUN", 0) == 0;
}

// A Vorbis comment's field name: ASCII from space to '}' without '='.
bool IsVorbisFieldName(const std::string& key) {
    if (key.empty()) return false;
    for (const char c : key)
        if (c < 0x20 || c > 0x7D || c == '=') return false;
    return true;
}

// A key's values once each, in their order: a genre "(17)(17)(17)..." means one genre, however often it stands.
std::vector<std::string> Distinct(const std::vector<std::string>& values) {
    std::vector<std::string> distinct;
    std::set<std::string> seen;
    for (const std::string& value : values)
        if (seen.insert(value).second) distinct.push_back(value);
    return distinct;
}

// What the Vorbis comments say, in the tags' order: a track or disc "3/12" as its number and its total, as the
// Xiph recommendations and the taggers that follow them keep them.
std::vector<std::pair<std::string, std::string>> VorbisComments(const SourceTags& tags) {
    std::vector<std::pair<std::string, std::string>> comments;
    for (const auto& [key, values] : tags.properties) {
        if (IsSoftwareStamp(key) || !IsVorbisFieldName(key)) continue;
        for (const std::string& value : Distinct(values)) {
            const size_t slash = value.find('/');
            if ((key == "TRACKNUMBER" || key == "DISCNUMBER") && slash != std::string::npos) {
                comments.emplace_back(key, value.substr(0, slash));
                if (slash + 1 < value.size())
                    comments.emplace_back(key == "TRACKNUMBER" ? "TRACKTOTAL" : "DISCTOTAL", value.substr(slash + 1));
                continue;
            }
            comments.emplace_back(key, value);
        }
    }
    return comments;
}

// The comments of a Vorbis comment block, behind its vendor string: their count, then each "KEY=value".
std::string VorbisCommentList(const SourceTags& tags) {
    const auto comments = VorbisComments(tags);
    std::string list;
    PutLittle32(list, uint32_t(comments.size()));
    for (const auto& [key, value] : comments) {
        const std::string field = key + "=" + value;
        PutLittle32(list, uint32_t(field.size()));
        list += field;
    }
    return list;
}

std::string FlacBlockHeader(uint8_t type, size_t byteCount, bool last) {
    std::string header(1, char(type | (last ? kFlacLastBlock : 0)));
    PutBig24(header, uint32_t(byteCount));
    return header;
}

// FLAC picture blocks, as metaflac writes them; a picture too large for a block is left out.
std::string FlacPictureBlocks(const SourceTags& tags) {
    std::string blocks;
    for (const Picture& picture : tags.pictures) {
        std::string body;
        PutBig32(body, uint32_t(picture.type));
        PutBig32(body, uint32_t(picture.mimeType.size()));
        body += picture.mimeType;
        PutBig32(body, 0);  // no description
        const auto facts = ImageFactsOf(picture.bytes);
        PutBig32(body, facts ? uint32_t(facts->width) : 0);
        PutBig32(body, facts ? uint32_t(facts->height) : 0);
        PutBig32(body, 0);  // colour depth and palette colours: not known, as the format allows
        PutBig32(body, 0);
        PutBig32(body, uint32_t(picture.bytes.size()));
        body += picture.bytes;
        if (body.size() > kFlacMaxBlockByteCount) continue;
        blocks += FlacBlockHeader(kFlacPicture, body.size(), false) + body;
    }
    return blocks;
}

// An ID3v2.4 tag of everything: the properties TagLib maps to frames, and the pictures.
std::string ID3v2TagBytes(const SourceTags& tags) {
    try {
        TagLib::PropertyMap map;
        for (const auto& [key, values] : tags.properties) {
            if (IsSoftwareStamp(key)) continue;
            TagLib::StringList list;
            for (const std::string& value : Distinct(values)) list.append(TagLib::String(value, TagLib::String::UTF8));
            map.insert(TagLib::String(key, TagLib::String::UTF8), list);
        }
        TagLib::ID3v2::Tag tag;
        tag.setProperties(map);
        // TagLib describes lyrics by their property name; readers look for undescribed ones.
        for (TagLib::ID3v2::Frame* frame : tag.frameList("USLT"))
            if (auto* lyrics = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(frame);
                lyrics && lyrics->description() == "LYRICS")
                lyrics->setDescription(TagLib::String());
        for (const Picture& picture : tags.pictures) SetPicture(tag, picture);
        if (tag.frameList().isEmpty()) return {};
        const TagLib::ByteVector rendered = tag.render(TagLib::ID3v2::v4);
        return std::string(rendered.data(), rendered.size());
    } catch (const std::exception&) {
        return {};
    }
}

// A chunk with its header and the pad byte that keeps the next one at an even offset.
std::string Chunk(const char* id, const std::string& body, bool bigEndian) {
    std::string chunk(id, 4);
    if (bigEndian) PutBig32(chunk, uint32_t(body.size()));
    else PutLittle32(chunk, uint32_t(body.size()));
    chunk += body;
    if (body.size() % 2 != 0) chunk += '\0';
    return chunk;
}

// The first value of each property, without what a text chunk cannot hold past a zero byte.
std::map<std::string, std::string> FirstValues(const SourceTags& tags) {
    std::map<std::string, std::string> first;
    for (const auto& [key, values] : tags.properties)
        if (!values.empty() && !first.count(key)) first[key] = values.front().substr(0, values.front().find('\0'));
    return first;
}

// WAV's LIST INFO chunk of the fields players show, in UTF-8 as FFmpeg and libsndfile write it.
std::string InfoChunk(const SourceTags& tags) {
    static const std::pair<const char*, const char*> kInfoFields[] = {
        {"TITLE", "INAM"}, {"ARTIST", "IART"},  {"ALBUM", "IPRD"},       {"DATE", "ICRD"},
        {"GENRE", "IGNR"}, {"COMMENT", "ICMT"}, {"TRACKNUMBER", "ITRK"}, {"COPYRIGHT", "ICOP"},
    };
    const auto first = FirstValues(tags);
    std::string body = "INFO";
    for (const auto& [key, id] : kInfoFields) {
        const auto found = first.find(key);
        if (found == first.end()) continue;
        std::string text = found->second;
        if (std::string(key) == "TRACKNUMBER") text = text.substr(0, text.find('/'));
        if (text.empty()) continue;
        body += Chunk(id, text + '\0', false);
    }
    return body.size() > 4 ? Chunk("LIST", body, false) : std::string();
}

// AIFF's own text chunks, those libsndfile writes and FFmpeg reads: name, author, copyright, annotation.
std::string AiffTextChunks(const SourceTags& tags) {
    static const std::pair<const char*, const char*> kTextChunks[] = {
        {"TITLE", "NAME"}, {"ARTIST", "AUTH"}, {"COPYRIGHT", "(c) "}, {"COMMENT", "ANNO"}};
    const auto first = FirstValues(tags);
    std::string chunks;
    for (const auto& [key, id] : kTextChunks)
        if (const auto found = first.find(key); found != first.end() && !found->second.empty())
            chunks += Chunk(id, found->second, true);
    return chunks;
}

// The file is the import's own, which nothing else reads or writes meanwhile: its position may move.
bool ReadAt(int descriptor, int64_t offset, size_t byteCount, std::string& bytes) {
    bytes.assign(byteCount, '\0');
    if (lseek(descriptor, off_t(offset), SEEK_SET) != off_t(offset)) return false;
    size_t got = 0;
    while (got < byteCount) {
        const auto n = read(descriptor, bytes.data() + got, unsigned(std::min<size_t>(byteCount - got, 1u << 30)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += size_t(n);
    }
    return true;
}

bool WriteAt(int descriptor, int64_t offset, const std::string& bytes) {
    if (lseek(descriptor, off_t(offset), SEEK_SET) != off_t(offset)) return false;
    int failure = 0;
    if (WriteFully(descriptor, bytes.data(), bytes.size(), failure) == bytes.size()) return true;
    errno = failure;
    return false;
}

std::string SystemError() { return std::strerror(errno != 0 ? errno : EIO); }

}  // namespace

CarriedTags::CarriedTags(const std::string& typeName, const SourceTags& tags) {
    if (EndsWithNoCase(typeName, ".flac")) {
        const std::string comments = VorbisCommentList(tags);
        flacPictures_ = FlacPictureBlocks(tags);
        if (comments.size() > 4 && comments.size() + kFlacVendorAllowance <= kFlacMaxBlockByteCount)
            flacComments_ = comments;
        if (flacComments_.empty() && flacPictures_.empty()) return;
        kind_ = Kind::kFlac;
        headByteCount_ = int64_t(kFlacBlockHeaderByteCount + 4 + kFlacVendorAllowance + flacComments_.size() +
                                 flacPictures_.size() + kFlacBlockHeaderByteCount) +
                         kFlacPaddingByteCount;
    } else if (EndsWithNoCase(typeName, ".wav")) {
        const std::string id3 = ID3v2TagBytes(tags);
        chunks_ = InfoChunk(tags) + (id3.empty() ? std::string() : Chunk("id3 ", id3, false));
        if (!chunks_.empty()) kind_ = Kind::kWav;
    } else if (EndsWithNoCase(typeName, ".aif") || EndsWithNoCase(typeName, ".aiff")) {
        const std::string id3 = ID3v2TagBytes(tags);
        chunks_ = AiffTextChunks(tags) + (id3.empty() ? std::string() : Chunk("ID3 ", id3, true));
        if (!chunks_.empty()) kind_ = Kind::kAiff;
    }
}

bool CarriedTags::WriteInto(int descriptor, std::string& left, std::string& error) const {
    left.clear();
    if (kind_ == Kind::kNone) return true;
    if (kind_ == Kind::kFlac) return WriteFlac(descriptor, error);
    return AppendChunks(descriptor, left, error);
}

// libsndfile's file starts after the room left: "fLaC", STREAMINFO, then libFLAC's Vorbis comment with only its
// vendor string. The room and those blocks become "fLaC", STREAMINFO, the new comments under libFLAC's vendor,
// the pictures, and padding over the rest, so that the audio frames stay where libsndfile wrote them.
bool CarriedTags::WriteFlac(int descriptor, std::string& error) const {
    const int64_t start = headByteCount_;
    std::string bytes;
    auto broken = [&] {
        error = "the FLAC file libsndfile wrote has no metadata where it should";
        return false;
    };
    if (!ReadAt(descriptor, start, kFlacMarkerByteCount + kFlacBlockHeaderByteCount, bytes)) return broken();
    if (bytes.compare(0, 4, "fLaC") != 0 || (uint8_t(bytes[4]) & 0x7F) != kFlacStreamInfo) return broken();
    // The blocks libsndfile wrote that the new ones take the place of: STREAMINFO, and a Vorbis comment or padding
    // right behind it.
    int64_t at = start + int64_t(kFlacMarkerByteCount);
    std::string streamInfo, vendor = "mp3host";
    bool last = false;
    for (bool first = true; !last; first = false) {
        std::string header;
        if (!ReadAt(descriptor, at, kFlacBlockHeaderByteCount, header)) return broken();
        const auto* h = reinterpret_cast<const unsigned char*>(header.data());
        const uint8_t type = h[0] & 0x7F;
        const uint32_t length = uint32_t(h[1]) << 16 | uint32_t(h[2]) << 8 | h[3];
        if (!first && type != kFlacVorbisComment && type != kFlacPadding) break;
        std::string body;
        if (!ReadAt(descriptor, at + int64_t(kFlacBlockHeaderByteCount), length, body)) return broken();
        if (first) streamInfo = body;
        if (type == kFlacVorbisComment && body.size() >= 4) {
            const uint32_t vendorLength = Little32(reinterpret_cast<const unsigned char*>(body.data()));
            if (vendorLength <= kFlacVendorAllowance && 4 + vendorLength <= body.size())
                vendor = body.substr(4, vendorLength);
        }
        last = (h[0] & kFlacLastBlock) != 0;
        at += int64_t(kFlacBlockHeaderByteCount + length);
    }
    const int64_t replacedEnd = at;

    std::string head = "fLaC" + FlacBlockHeader(kFlacStreamInfo, streamInfo.size(), false) + streamInfo;
    if (!flacComments_.empty()) {
        std::string comment;
        PutLittle32(comment, uint32_t(vendor.size()));
        comment += vendor + flacComments_;
        head += FlacBlockHeader(kFlacVorbisComment, comment.size(), false) + comment;
    }
    head += flacPictures_;
    const int64_t paddingByteCount = replacedEnd - int64_t(head.size()) - int64_t(kFlacBlockHeaderByteCount);
    if (paddingByteCount < 0 || uint64_t(paddingByteCount) > kFlacMaxBlockByteCount) return broken();
    head += FlacBlockHeader(kFlacPadding, size_t(paddingByteCount), last);
    head.resize(size_t(replacedEnd), '\0');
    if (!WriteAt(descriptor, 0, head)) {
        error = SystemError();
        return false;
    }
    return true;
}

// The chunks go after libsndfile's last one, and the RIFF or FORM size counts them.
bool CarriedTags::AppendChunks(int descriptor, std::string& left, std::string& error) const {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        error = SystemError();
        return false;
    }
    const int64_t length = status.st_size;
    std::string header;
    const bool wav = kind_ == Kind::kWav;
    if (length < 12 || !ReadAt(descriptor, 0, 12, header) || header.compare(0, 4, wav ? "RIFF" : "FORM") != 0) {
        error = "the file libsndfile wrote has no " + std::string(wav ? "RIFF" : "FORM") + " header";
        return false;
    }
    // A last chunk of odd length is followed by its pad byte, which libsndfile may not have written.
    const std::string pad(size_t(length % 2), '\0');
    const uint64_t newLength = uint64_t(length) + pad.size() + chunks_.size();
    if (newLength - kChunkHeaderByteCount > kMaxRiffByteCount) {
        left = std::string("its tags (the file would be larger than ") + (wav ? "WAV" : "AIFF") + " can tell)";
        return true;
    }
    std::string size;
    if (wav) PutLittle32(size, uint32_t(newLength - kChunkHeaderByteCount));
    else PutBig32(size, uint32_t(newLength - kChunkHeaderByteCount));
    if (!WriteAt(descriptor, length, pad + chunks_) || !WriteAt(descriptor, 4, size)) {
        error = SystemError();
        return false;
    }
    return true;
}

}  // namespace cli
