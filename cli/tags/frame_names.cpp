/*
 * Turns an ID3v2 frame ID into a few plain words by looking it up in a fixed table. Each row pairs
 * a four-letter ID with its words and, where there is one, the three-letter ID of ID3v2.2, so a
 * single scan serves old and new tags. An ID without a row comes back unchanged, which lets a
 * caller print the result without checking whether the lookup succeeded.
 */
#include "cli/tags/frame_names.h"

#include <array>
#include <string_view>
#include <utility>

namespace cli {
namespace {

// The frames of ID3v2.3 and 2.4 with the 2.2 ID where it had one, named as taggers (kid3, Mp3tag, mutagen's
// docs) name them.
struct FrameName {
    // The views point at string literals, which live as long as the program, so the rows own
    // nothing and can be built at compile time. An empty id22 marks a frame without a 2.2 form.
    std::string_view id, id22, words;
};
// The array's size is deduced from its rows, so a row can be added without changing a count. The
// rows are sorted by ID for the reader; the lookup does not depend on it. Words may repeat, as
// "date" does for TDAT and TDRC and "grouping" for GRP1 and TIT1, so they cannot be turned back
// into an ID.
constexpr std::array kFrameNames = {
    FrameName{"AENC", "CRA", "audio encryption"},
    FrameName{"APIC", "PIC", "picture"},
    FrameName{"ASPI", "", "seek index"},
    FrameName{"CHAP", "", "chapter"},
    FrameName{"COMM", "COM", "comment"},
    FrameName{"COMR", "", "commercial"},
    FrameName{"CTOC", "", "table of contents"},
    FrameName{"ENCR", "", "encryption method"},
    FrameName{"EQU2", "", "equalisation"},
    FrameName{"EQUA", "EQU", "equalisation"},
    FrameName{"ETCO", "ETC", "event timing"},
    FrameName{"GEOB", "GEO", "object"},
    FrameName{"GRID", "", "group"},
    FrameName{"GRP1", "GP1", "grouping"},
    FrameName{"IPLS", "IPL", "involved people"},
    FrameName{"LINK", "LNK", "linked information"},
    FrameName{"MCDI", "MCI", "CD identifier"},
    FrameName{"MLLT", "MLL", "location table"},
    FrameName{"MVIN", "MVI", "movement number"},
    FrameName{"MVNM", "MVN", "movement"},
    FrameName{"OWNE", "", "ownership"},
    FrameName{"PCNT", "CNT", "play count"},
    FrameName{"PCST", "", "podcast"},
    FrameName{"POPM", "POP", "rating"},
    FrameName{"POSS", "", "position"},
    FrameName{"PRIV", "", "private"},
    FrameName{"RBUF", "BUF", "buffer size"},
    FrameName{"RVA2", "", "volume adjustment"},
    FrameName{"RVAD", "RVA", "volume adjustment"},
    FrameName{"RVRB", "REV", "reverb"},
    FrameName{"SEEK", "", "seek"},
    FrameName{"SIGN", "", "signature"},
    FrameName{"SYLT", "SLT", "synchronised lyrics"},
    FrameName{"SYTC", "STC", "tempo codes"},
    FrameName{"TALB", "TAL", "album"},
    FrameName{"TBPM", "TBP", "bpm"},
    FrameName{"TCAT", "", "podcast category"},
    FrameName{"TCMP", "TCP", "compilation"},
    FrameName{"TCOM", "TCM", "composer"},
    FrameName{"TCON", "TCO", "genre"},
    FrameName{"TCOP", "TCR", "copyright"},
    FrameName{"TDAT", "TDA", "date"},
    FrameName{"TDEN", "", "encoding time"},
    FrameName{"TDES", "", "podcast description"},
    FrameName{"TDLY", "TDY", "playlist delay"},
    FrameName{"TDOR", "", "original date"},
    FrameName{"TDRC", "", "date"},
    FrameName{"TDRL", "", "release date"},
    FrameName{"TDTG", "", "tagging time"},
    FrameName{"TENC", "TEN", "encoded by"},
    FrameName{"TEXT", "TXT", "lyricist"},
    FrameName{"TFLT", "TFT", "file type"},
    FrameName{"TGID", "", "podcast identifier"},
    FrameName{"TIME", "TIM", "time"},
    FrameName{"TIPL", "", "involved people"},
    FrameName{"TIT1", "TT1", "grouping"},
    FrameName{"TIT2", "TT2", "title"},
    FrameName{"TIT3", "TT3", "subtitle"},
    FrameName{"TKEY", "TKE", "initial key"},
    FrameName{"TKWD", "", "podcast keywords"},
    FrameName{"TLAN", "TLA", "language"},
    FrameName{"TLEN", "TLE", "length"},
    FrameName{"TMCL", "", "musicians"},
    FrameName{"TMED", "TMT", "media"},
    FrameName{"TMOO", "", "mood"},
    FrameName{"TOAL", "TOT", "original album"},
    FrameName{"TOFN", "TOF", "original file name"},
    FrameName{"TOLY", "TOL", "original lyricist"},
    FrameName{"TOPE", "TOA", "original artist"},
    FrameName{"TORY", "TOR", "original year"},
    FrameName{"TOWN", "", "file owner"},
    FrameName{"TPE1", "TP1", "artist"},
    FrameName{"TPE2", "TP2", "album artist"},
    FrameName{"TPE3", "TP3", "conductor"},
    FrameName{"TPE4", "TP4", "remixed by"},
    FrameName{"TPOS", "TPA", "disc"},
    FrameName{"TPRO", "", "produced"},
    FrameName{"TPUB", "TPB", "publisher"},
    FrameName{"TRCK", "TRK", "track"},
    FrameName{"TRDA", "TRD", "recording dates"},
    FrameName{"TRSN", "", "radio station"},
    FrameName{"TRSO", "", "station owner"},
    FrameName{"TSIZ", "TSI", "size"},
    FrameName{"TSO2", "TS2", "album artist sort"},
    FrameName{"TSOA", "TSA", "album sort"},
    FrameName{"TSOC", "TSC", "composer sort"},
    FrameName{"TSOP", "TSP", "artist sort"},
    FrameName{"TSOT", "TST", "title sort"},
    FrameName{"TSRC", "TRC", "ISRC"},
    FrameName{"TSSE", "TSS", "encoder settings"},
    FrameName{"TSST", "", "set subtitle"},
    FrameName{"TXXX", "TXX", "text"},
    FrameName{"TYER", "TYE", "year"},
    FrameName{"UFID", "UFI", "unique file identifier"},
    FrameName{"USER", "", "terms of use"},
    FrameName{"USLT", "ULT", "lyrics"},
    FrameName{"WCOM", "WCM", "commercial link"},
    FrameName{"WCOP", "WCP", "copyright link"},
    FrameName{"WFED", "", "podcast feed"},
    FrameName{"WOAF", "WAF", "file link"},
    FrameName{"WOAR", "WAR", "artist link"},
    FrameName{"WOAS", "WAS", "source link"},
    FrameName{"WORS", "", "radio station link"},
    FrameName{"WPAY", "", "payment link"},
    FrameName{"WPUB", "WPB", "publisher link"},
    FrameName{"WXXX", "WXX", "link"},
};

}  // namespace

// Comparison is exact and sensitive to case: "TPE2" matches a row's id and "TP2" the same row's
// id22, both giving "album artist", while "tpe2" comes back as it is.
std::string FrameNameInWords(const std::string& frameId) {
    // The first matching row wins, so an ID should appear once in the table. The check for an
    // empty id22 matters for an empty frameId: without it that would equal the blank id22 of ASPI
    // and come back as "seek index".
    for (const FrameName& name : kFrameNames)
        if (frameId == name.id || (!name.id22.empty() && frameId == name.id22)) return std::string(name.words);
    // Private or unknown IDs end here and stay readable as themselves; an empty ID gives an empty
    // string.
    return frameId;
}

}  // namespace cli
