// mp3host's own tag arithmetic on any bytes: the Latin-1 form of a text, the fields of an ID3v1 block, a
// genre given as text, and the splice that keeps unchanged ID3v2 frames. A spliced tag must be whole: its
// header's size is what follows it.
#include <cstdint>
#include <cstring>
#include <string>

#include "cli/tags/genre_choice.h"
#include "cli/tags/id3v1_block_edit.h"
#include "cli/tags/id3v2_frame_splice.h"
#include "cli/tags/latin1_text.h"
#include "fuzz/fuzz_input.h"

namespace {

std::string TakeText(fuzz::FuzzInput& input) {
    size_t taken = 0;
    const uint8_t* bytes = input.TakeBytes(input.Take<uint16_t>(), taken);
    return std::string(reinterpret_cast<const char*>(bytes), taken);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::string original = TakeText(input), rendered = TakeText(input), changed = TakeText(input);

    const cli::Latin1Text latin1 = cli::ToLatin1(original);
    const cli::Latin1Text back = cli::ToLatin1(cli::Utf8FromLatin1(latin1.bytes));
    if (!back.exact || back.bytes != latin1.bytes) __builtin_trap();
    cli::ChooseGenre(rendered);

    cli::ID3v1Block block{};
    std::memcpy(block.data(), changed.data(), std::min(changed.size(), block.size()));
    const cli::TagFields fields = cli::FieldsOfID3v1Block(block);
    const cli::ID3v1Block again = cli::WithLatin1Texts(block, fields);
    if (std::memcmp(again.data(), block.data(), 3) != 0) __builtin_trap();

    const std::string spliced = cli::KeepUntouchedFrames(original, rendered, changed);
    if (spliced != changed) {
        if (spliced.size() < 10 || spliced.compare(0, 3, "ID3") != 0) __builtin_trap();
        const auto* header = reinterpret_cast<const unsigned char*>(spliced.data());
        const size_t declared =
            (size_t(header[6]) << 21) | (size_t(header[7]) << 14) | (size_t(header[8]) << 7) | header[9];
        if (declared != spliced.size() - 10) __builtin_trap();
    }
    return 0;
}
