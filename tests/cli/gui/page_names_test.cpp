/*
 * Checks how a name sent by the browser becomes the name of a download, and how that name is put
 * into a response header. A name loses its folders and its short extension, has unfit bytes
 * replaced, and gets the product's extension; one form keeps valid UTF-8, the other is plain
 * ASCII. The header then carries both forms. A last test covers messages, where the path of a
 * working file is replaced by the user's own name for it.
 */
#include "cli/gui/page_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One name as the client sends it, with the two names expected from it. Both tables below use it,
// and each row goes through both functions.
struct NameCase {
    const char* clientName;
    const char* downloadName;  // with ".mp3"
    const char* plainName;
};

TEST(DownloadNames, KeepThePagesNameWithoutFoldersAndExtensionInUtf8AndInPlainAscii) {
    // Folders end at a slash or a backslash, and only the last extension is dropped, so
    // "take.2.wav" keeps its ".2". The plain form puts one underscore for each byte, not for each
    // character: the two bytes of an accented e become "__" and a four-byte character "____". A
    // name that is nothing but an extension, ".wav", has nothing left and becomes "sound".
    const NameCase cases[] = {
        {"song.wav", "song.mp3", "song.mp3"},
        {"Song.WAV", "Song.mp3", "Song.mp3"},
        {"music/live/song.flac", "song.mp3", "song.mp3"},
        {"C:\\music\\song.aiff", "song.mp3", "song.mp3"},
        {"no extension", "no extension.mp3", "no extension.mp3"},
        {"take.2.wav", "take.2.mp3", "take.2.mp3"},
        {"song.notplainext", "song.notplainext.mp3", "song.notplainext.mp3"},  // longer than 8: no extension
        {"a b-c_d.wav", "a b-c_d.mp3", "a b-c_d.mp3"},
        {"caf\xC3\xA9.wav", "caf\xC3\xA9.mp3", "caf__.mp3"},
        {"\xE2\x99\xAA note.wav", "\xE2\x99\xAA note.mp3", "___ note.mp3"},
        {"\xF0\x9F\x8E\xB5.wav", "\xF0\x9F\x8E\xB5.mp3", "____.mp3"},
        // Separators and characters that file systems refuse, and controls, become "_".
        {"a:b*c?d<e>f|g\"h.wav", "a_b_c_d_e_f_g_h.mp3", "a_b_c_d_e_f_g_h.mp3"},
        {"tab\there\x7F.wav", "tab_here_.mp3", "tab_here_.mp3"},
        // Dots and spaces in front would hide the file or lose it; nothing left is "sound".
        {"..hidden.wav", "hidden.mp3", "hidden.mp3"},
        {" . song.wav", "song.mp3", "song.mp3"},
        {".wav", "sound.mp3", "sound.mp3"},
        {"", "sound.mp3", "sound.mp3"},
        {"folder/", "sound.mp3", "sound.mp3"},
        {"\xC3\xA9", "\xC3\xA9.mp3", "__.mp3"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.clientName);
        EXPECT_EQ(cli::DownloadName(c.clientName, ".mp3"), c.downloadName);
        EXPECT_EQ(cli::PlainDownloadName(c.clientName, ".mp3"), c.plainName);
    }
}

TEST(DownloadNames, ReplaceEachByteOfABrokenUtf8SequenceAndKeepWhatFollows) {
    // The first name is split into two literals because a hex escape takes every hex digit that
    // follows: joined, the "b" of "byte" would become part of \xFF. Each byte of a broken sequence
    // gives one underscore, so the three bytes E0 80 AF give three. In the last row the valid
    // character stays in the UTF-8 name and only the lone C3 after it is replaced.
    const NameCase cases[] = {
        {"bad\xFF"
         "byte.wav",
         "bad_byte.mp3", "bad_byte.mp3"},
        {"lone\x80.wav", "lone_.mp3", "lone_.mp3"},                 // a continuation byte alone
        {"cut\xE2\x82.wav", "cut__.mp3", "cut__.mp3"},              // cut short by the extension
        {"cut\xE2\x82", "cut__.mp3", "cut__.mp3"},                  // cut short by the end
        {"over\xC0\xAF.wav", "over__.mp3", "over__.mp3"},           // overlong "/"
        {"over\xE0\x80\xAF.wav", "over___.mp3", "over___.mp3"},     // overlong in three bytes
        {"sur\xED\xA0\x80.wav", "sur___.mp3", "sur___.mp3"},        // a surrogate
        {"big\xF4\x90\x80\x80.wav", "big____.mp3", "big____.mp3"},  // above U+10FFFF
        {"x\xF5\x80\x80y.wav", "x___y.mp3", "x___y.mp3"},           // F5 to FF start nothing
        {"x\xFE\x80\x80y.wav", "x___y.mp3", "x___y.mp3"},
        {"last\xF4\x8F\xBF\xBF.wav", "last\xF4\x8F\xBF\xBF.mp3", "last____.mp3"},  // U+10FFFF itself
        {"\xC3\xA9\xC3.wav", "\xC3\xA9_.mp3", "___.mp3"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.clientName);
        EXPECT_EQ(cli::DownloadName(c.clientName, ".mp3"), c.downloadName);
        EXPECT_EQ(cli::PlainDownloadName(c.clientName, ".mp3"), c.plainName);
    }
}

TEST(DownloadNames, TakeTheProductsExtension) {
    // The input's own extension goes and the given one is added, so the result is not
    // "song.mp3.wav".
    EXPECT_EQ(cli::DownloadName("song.mp3", ".wav"), "song.wav");
    EXPECT_EQ(cli::PlainDownloadName("song.mp3", ".wav"), "song.wav");
}

TEST(PlainExtension, IsAShortAlphanumericExtensionInLowerCaseOrNothing) {
    // Eight characters after the dot are the limit: "abcdefgh" counts as an extension, "abcdefghi"
    // does not. A dot in a folder's name, as in "dir.d/file", starts no extension, and neither
    // does one with nothing after it.
    const std::pair<const char*, const char*> cases[] = {
        {"song.wav", ".wav"},
        {"SONG.WAV", ".wav"},
        {"a.Mp3", ".mp3"},
        {"a.b.flac", ".flac"},
        {"a.abcdefgh", ".abcdefgh"},
        {"a.abcdefghi", ""},
        {"song", ""},
        {"song.", ""},
        {"a.w-v", ""},
        {"a.w\xC3\xA4v", ""},
        {"dir.d/file", ""},
        {".wav", ".wav"},
        {"", ""},
    };
    for (const auto& [name, extension] : cases) EXPECT_EQ(cli::PlainExtension(name), extension) << name;
}

TEST(ContentDisposition, OffersThePlainNameAndThePercentEncodedUtf8Name) {
    // The plain name goes between the quotes just as it is given, which suits the names from
    // PlainDownloadName, where a quote has already become an underscore. The UTF-8 name is encoded
    // byte by byte: a space gives %20 and the two bytes of an accented e give %C3%A9.
    const struct {
        const char* name;
        const char* plainName;
        const char* header;
    } cases[] = {
        {"song.mp3", "song.mp3", "attachment; filename=\"song.mp3\"; filename*=UTF-8''song.mp3"},
        {"caf\xC3\xA9 (2).mp3", "caf__ (2).mp3",
         "attachment; filename=\"caf__ (2).mp3\"; filename*=UTF-8''caf%C3%A9%20%282%29.mp3"},
        // The characters an RFC 5987 value takes as they are, and some it does not.
        {"!#$&+-.^_`|~", "x", "attachment; filename=\"x\"; filename*=UTF-8''!#$&+-.^_`|~"},
        {"%'*\"/\\;,=", "x", "attachment; filename=\"x\"; filename*=UTF-8''%25%27%2A%22%2F%5C%3B%2C%3D"},
        {"\xF0\x9F\x8E\xB5", "____", "attachment; filename=\"____\"; filename*=UTF-8''%F0%9F%8E%B5"},
        {"", "", "attachment; filename=\"\"; filename*=UTF-8''"},
    };
    for (const auto& c : cases) EXPECT_EQ(cli::ContentDisposition(c.name, c.plainName), c.header) << c.name;
}

TEST(InUserNames, PutsTheUsersNameWhereverTheWorkFoldersPathStands) {
    // The search must go on behind the inserted name: with path "a" and name "aa", looking again
    // at the replacement would never end. An empty path would match at every position, so it
    // leaves the message alone.
    const struct {
        const char* message;
        const char* path;
        const char* clientName;
        const char* said;
    } cases[] = {
        {"/w/in-1.wav: not a sound file", "/w/in-1.wav", "song.wav", "song.wav: not a sound file"},
        {"/w/in-1 and /w/in-1", "/w/in-1", "a", "a and a"},
        {"nothing of it", "/w/in-1", "song.wav", "nothing of it"},
        {"a name that holds the path", "a", "aa", "aa naame thaat holds the paath"},
        {"kept as it is", "", "song.wav", "kept as it is"},
    };
    for (const auto& c : cases) EXPECT_EQ(cli::InUserNames(c.message, c.path, c.clientName), c.said) << c.message;
}

}  // namespace
