/*
 * Checks the byte patches that stand in for an oversized ID3v2 tag, both where they fall and what
 * the file looks like once they are laid over it. CraftedTag builds the tag, PatchesOf collects
 * the patches through a read callback, and Applied joins them with the untouched bytes into the
 * view the RIFF and FORM test walks. The files are strings in memory, so offsets can be worked out
 * from the lengths of the parts.
 */
#include "cli/tags/bounded_tag_patches.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/id3v2_builder.h"

namespace {

using namespace id3v2test;

std::string CraftedTag() {
    // 100000 times "(1)" makes 300000 bytes of genre, far more than the 5000-byte limit the patch
    // is held to below.
    std::string genre;
    for (int i = 0; i < 100000; ++i) genre += "(1)";
    return Text(Tag(3, 0, Cat({Frame(3, "TIT2", Latin1("Crafted")), Frame(3, "TCON", Latin1(genre))})));
}

std::vector<cli::FilePatch> PatchesOf(const std::string& file) {
    return cli::BoundedTagPatches(
        [&](int64_t offset, size_t byteCount) {
            // substr throws when the offset lies beyond the end, so a read there gives an empty
            // string instead.
            return offset < int64_t(file.size()) ? file.substr(size_t(offset), byteCount) : std::string();
        },
        int64_t(file.size()));
}

std::string Applied(const std::string& file, const std::vector<cli::FilePatch>& patches) {
    std::string view;
    int64_t at = 0;
    // The patches must come in ascending order and not overlap: a patch that starts before `at`
    // would make the size_t count wrap.
    for (const cli::FilePatch& patch : patches) {
        view += file.substr(size_t(at), size_t(patch.offset - at)) + patch.bytes;
        at = patch.offset + patch.oldByteCount;
    }
    return view + file.substr(size_t(at));
}

// TagLib looks for an MP3 file's tag through junk until the first frame it trusts; the bound goes where it looks.
TEST(BoundedTagPatches, FindTheTagWhereTagLibFindsIt) {
    const std::string tag = CraftedTag(), audio = Text(SilentAudio(4));
    const std::string junk(1000, 'j');

    const auto afterJunk = PatchesOf(junk + tag + audio);
    ASSERT_EQ(afterJunk.size(), 1u);
    EXPECT_EQ(afterJunk[0].offset, 1000);
    // One patch replaces the tag as a whole, header included.
    EXPECT_EQ(afterJunk[0].oldByteCount, int64_t(tag.size()));
    EXPECT_LT(afterJunk[0].bytes.size(), 5000u);

    EXPECT_EQ(PatchesOf(tag + audio).size(), 1u);
    // Behind the first frames TagLib reads no tag.
    EXPECT_TRUE(PatchesOf(audio + tag + audio).empty());
    EXPECT_TRUE(PatchesOf(junk + audio).empty());
}

// A WAV or AIFF file's chunk sizes and the file's size follow the bounded tag, so TagLib walks the same chunks.
TEST(BoundedTagPatches, KeepTheChunksOfRiffAndFormFiles) {
    const std::string tag = CraftedTag();
    for (const bool bigEndian : {false, true}) {
        auto number = [&](uint32_t value) {
            const Bytes bytes = BigEndian(value, 4);
            return bigEndian ? Text(bytes) : std::string(bytes.rbegin(), bytes.rend());
        };
        // The size 3 leaves out the zero byte that pads "abc" to an even length, so this chunk
        // takes 4 + 4 + 4 = 12 bytes and the tag's chunk starts at 24.
        const std::string before = std::string("data") + number(3) + "abc" + '\0';
        const std::string after = std::string("LIST") + number(4) + "INFO";
        const std::string padding = tag.size() % 2 ? std::string(1, '\0') : std::string();
        const std::string body = std::string(bigEndian ? "AIFF" : "WAVE") + before + (bigEndian ? "ID3 " : "id3 ") +
                                 number(uint32_t(tag.size())) + tag + padding + after;
        const std::string file = std::string(bigEndian ? "FORM" : "RIFF") + number(uint32_t(body.size())) + body;

        const std::string view = Applied(file, PatchesOf(file));
        ASSERT_LT(view.size(), 6000u);
        // The outer size counts what follows its own eight bytes, so it has to shrink with the
        // tag.
        EXPECT_EQ(view.substr(4, 4), number(uint32_t(view.size() - 8)));
        const size_t chunk = 12 + before.size();
        const std::string boundedSize = view.substr(chunk + 4, 4);
        const uint32_t size = bigEndian ? (uint8_t(boundedSize[0]) << 24 | uint8_t(boundedSize[1]) << 16 |
                                           uint8_t(boundedSize[2]) << 8 | uint8_t(boundedSize[3]))
                                        : (uint8_t(boundedSize[3]) << 24 | uint8_t(boundedSize[2]) << 16 |
                                           uint8_t(boundedSize[1]) << 8 | uint8_t(boundedSize[0]));
        EXPECT_EQ(view.compare(chunk + 8, 3, "ID3"), 0);
        // The bounded tag may be odd in length where the old one was even, so the pad byte is
        // worked out anew from the size read back.
        EXPECT_EQ(view.substr(chunk + 8 + size + size % 2), after) << bigEndian;
    }
}

}  // namespace
