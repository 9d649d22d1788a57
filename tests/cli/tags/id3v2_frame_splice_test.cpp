/*
 * Checks that a tag written after an edit takes back the file's own bytes for frames the edit did
 * not touch. KeepUntouchedFrames gets three tags: the file's, TagLib's rendering before the
 * change, and its rendering after. A frame that is the same in both renderings was not edited, so
 * the file's version replaces it; if the tags cannot be matched up, the changed rendering is
 * returned as it is.
 */
#include "cli/tags/id3v2_frame_splice.h"

#include <gtest/gtest.h>

#include "tests/support/id3v2_builder.h"

namespace cli {
namespace {

using namespace id3v2test;

std::string Of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// As TagLib renders a file's 2.4 TCON "(17)" as "17" and every text in its own way.
const Bytes kFileGenre = Frame(4, "TCON", Latin1("(17)")), kRenderedGenre = Frame(4, "TCON", Latin1("17"));
// The same title in two encodings: UTF-16 with a byte order mark in the file, UTF-8 as rendered.
const Bytes kFileTitle = Frame(4, "TIT2", Text(1, Ascii(std::string("\xFF\xFEO\0l\0d\0", 8)))),
            kRenderedTitle = Frame(4, "TIT2", Utf8("Old"));
// The length 9 keeps the zero byte that separates the description "note" from the value "kept".
const std::string kNote("note\0kept", 9);
const Bytes kFileNote = Frame(4, "TXXX", Latin1(kNote)), kRenderedNote = Frame(4, "TXXX", Utf8(kNote));

TEST(ID3v2FrameSplice, FramesRenderedAsTheyWereKeepTheFilesBytesChangedAndNewOnesTagLibs) {
    const std::string file = Of(Tag(4, 0, Cat({kFileGenre, kFileTitle, kFileNote}), 100));
    const std::string rendered = Of(Tag(4, 0, Cat({kRenderedGenre, kRenderedTitle, kRenderedNote}), 1024));
    const Bytes newTitle = Frame(4, "TIT2", Utf8("New")), picture = Frame(4, "APIC", Ascii("...."));
    // The title has moved behind the note, so frames must be paired by ID and not by position. The
    // result follows this tag's order and padding.
    const std::string changed = Of(Tag(4, 0, Cat({kRenderedGenre, kRenderedNote, newTitle, picture}), 1024));
    EXPECT_EQ(KeepUntouchedFrames(file, rendered, changed),
              Of(Tag(4, 0, Cat({kFileGenre, kFileNote, newTitle, picture}), 1024)));
}

TEST(ID3v2FrameSplice, TagLibsRenderingStandsWhereTheFramesCannotBePaired) {
    const std::string rendered = Of(Tag(4, 0, Cat({kRenderedGenre, kRenderedTitle}), 10));
    // Each row breaks one condition for pairing. In the overrun row, 18 bytes leave the 10-byte
    // tag header and only 8 of the frame header's 10.
    const struct {
        const char* name;
        std::string file;
        std::string changed;
    } cases[] = {
        // TagLib merged or dropped a frame: the k-th of an ID is no longer the k-th of the file.
        {"counts differ", Of(Tag(4, 0, Cat({kFileGenre, kFileGenre}))), rendered},
        {"another version", Of(Tag(3, 0, Cat({Frame(3, "TCON", Latin1("(17)"))}))), rendered},
        {"unsynchronised as a whole", Of(Tag(4, 0x80, Cat({kFileGenre, kFileTitle}))), rendered},
        {"frames overrun the tag", Of(Tag(4, 0, Cat({Frame(4, "TCON", Latin1("(17)"))}))).substr(0, 18), rendered},
        {"footer rendered", Of(Tag(4, 0, Cat({kFileGenre, kFileTitle}))), Of(Tag(4, 0x10, Cat({kRenderedGenre})))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeepUntouchedFrames(c.file, rendered, c.changed), c.changed);
    }
}

}  // namespace
}  // namespace cli
