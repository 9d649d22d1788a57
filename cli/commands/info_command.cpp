/*
 * Shows what is known about MP3 files as a text summary, a raw list of attributes or one JSON
 * object per file. InfoOfFile first scans the frames and tags through the input's descriptor, then
 * hands the input to Mp3Source for the reader's view, and gathers both in a Summary. The text and
 * JSON writers take their values from that Summary and share StreamBitRate, TagRows and
 * FileTagList, so both outputs follow the same choices. RunInfo takes the files one after the
 * other and turns their results into one exit code.
 */
#include "cli/commands/info_command.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

#include "cli/console/interruption.h"
#include "cli/console/json_lines.h"
#include "cli/console/standard_streams.h"
#include "cli/console/text_convert.h"
#include "cli/convert/batch.h"
#include "cli/files/mpeg_stream_facts.h"
#include "cli/files/output_targets.h"
#include "cli/session/mp3_source.h"
#include "cli/tags/file_tags.h"
#include "cli/tags/frame_names.h"
#include "cli/tags/replay_gain_frames.h"
#include "cli/tags/tag_fields.h"
#include "host/attribute_keys.h"
#include "host/media_date.h"

namespace cli {
namespace {

using Json = nlohmann::ordered_json;

// One attribute as JSON: numbers, texts, and a date object as its year.
Json AttributeJson(const apphost::AttributeList& list, const std::string& key) {
    // Integer, Float and Text are dereferenced unchecked, relying on Type having just named the
    // kind of value held.
    switch (list.Type(key)) {
        case AttributeValue::kInteger: return *list.Integer(key);
        case AttributeValue::kFloat: return *list.Float(key);
        case AttributeValue::kText8:
        // nlohmann's dump throws by default on a string that is not valid UTF-8, hence ValidUtf8
        // here and around the other texts from files.
        case AttributeValue::kText16: return ValidUtf8(Utf8FromUtf16(*list.Text(key)));
        case AttributeValue::kObject: {
            // An object without the date interface, or whose GetYear fails, ends up as "(object)".
            if (auto date = RefPtr<IMediaDateFields>::Query(list.Object(key), kIMediaDateFieldsId)) {
                int32_t year = 0;
                if (date->GetYear(&year) == kResultOk) return Json{{"year", year}};
            }
            return "(object)";
        }
        default: return nullptr;
    }
}

// A string is taken out directly, because dump would add quotes and escapes. The object
// {"year":1999} becomes "year 1999"; numbers and null print as JSON writes them.
std::string AttributeText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_object() && value.contains("year")) return "year " + value["year"].dump();
    return value.dump();
}

// Holds two views of one file: facts, fileTags and replayGain are read from the file itself, while
// the rates, counts, announcedKbps and tag come from the module's reader. They can differ, and the
// writers choose between them.
struct Summary {
    // Can be empty, so each use tests it first.
    std::optional<MpegStreamFacts> facts;
    double seconds = 0;
    int64_t frameCount = 0;
    int32_t sampleRate = 0, channelCount = 0;
    std::optional<int32_t> announcedKbps;  // the reader's, in its "AudioInfo"
    // Decides whether the JSON's "tag" is an object or null.
    bool hasTag = false;
    TagFields tag;     // as the module's reader publishes it: ID3v2 over ID3v1
    Mp3Tags fileTags;  // each tag as it stands in the file
    ReplayGainTexts replayGain;
};

// "ID3v2.4", "ID3v1": the file's tags, the one that readers take first first.
std::vector<std::pair<std::string, TagFields>> FileTagList(const Mp3Tags& tags) {
    // Callers compare the label with "ID3v1" to tell which entry the ID3v2 extras belong to, so
    // that text must stay the same here and there.
    std::vector<std::pair<std::string, TagFields>> list;
    if (tags.id3v2) list.emplace_back("ID3v2." + std::to_string(tags.id3v2Version), *tags.id3v2);
    if (tags.id3v1) list.emplace_back("ID3v1", *tags.id3v1);
    return list;
}

std::string FormatLine(const Summary& s) {
    // Without frame facts the line falls back on the reader's figures, such as "44100 Hz, 2 ch".
    if (!s.facts) return std::to_string(s.sampleRate) + " Hz, " + std::to_string(s.channelCount) + " ch";
    // Indexed by the layer number: 3 gives "III". The mask keeps the index within the four
    // entries.
    static const char* const kLayers[] = {"", "I", "II", "III"};
    return s.facts->version + " Layer " + kLayers[s.facts->layer & 3] + ", " + std::to_string(s.sampleRate) + " Hz, " +
           s.facts->channelMode;
}

// The one bit rate of a stream: the reader's figure, which a host shows, where it measures the whole stream (a
// constant rate, or a header that counts the frames); otherwise the reader knows only the first frame, and the
// frames' average stands in.
struct BitRate {
    int32_t kbps = 0;
    bool averageOfFrames = false;  // not the reader's figure
};
// With a variable rate, no header that counts the frames, an announced 128 and a frame average of
// 190, the result is 190 with averageOfFrames set. With such a header the announced figure is
// returned instead. Nothing is returned when the reader's figure is missing or rejected and the
// stream is free format, has no audio frames or has no facts.
std::optional<BitRate> StreamBitRate(const Summary& s) {
    const bool readerKnowsOnlyTheFirstFrame = s.facts && s.facts->variableBitRate && !s.facts->headerCountsFrames;
    if (s.announcedKbps && !readerKnowsOnlyTheFirstFrame) return BitRate{*s.announcedKbps, false};
    if (s.facts && !s.facts->freeFormat && s.facts->audioFrameCount > 0) return BitRate{s.facts->bitRateKbps, true};
    return std::nullopt;
}

std::string BitRateLine(const Summary& s) {
    const auto rate = StreamBitRate(s);
    // No figure can still mean a known format: free format is told apart from a rate that is
    // simply unknown.
    if (!rate) return s.facts && s.facts->freeFormat ? "free format" : "unknown";
    std::string line = std::to_string(rate->kbps) + " kbit/s ";
    if (s.facts && s.facts->freeFormat) return line + "free format";
    line += s.facts && s.facts->variableBitRate ? "VBR (average)" : "CBR";
    // Both conditions hold only when StreamBitRate passed over the reader's figure, so the line
    // explains why it differs from what a host shows.
    if (rate->averageOfFrames && s.announcedKbps)
        line += ", of the frames (no header counts them: the reader announces the first frame's " +
                std::to_string(*s.announcedKbps) + " kbit/s)";
    return line;
}

// The tag's fields that hold something, in the order a tag editor shows them.
std::vector<std::pair<std::string, std::string>> TagRows(const TagFields& tag) {
    // Empty texts are left out, as are a year or track of zero or less. The row names double as
    // JSON keys in TagJson and are matched by AddExtraRows, so renaming one affects all three.
    std::vector<std::pair<std::string, std::string>> rows;
    auto text = [&](const char* name, const std::optional<std::string>& value) {
        if (value && !value->empty()) rows.emplace_back(name, *value);
    };
    text("title", tag.title);
    text("artist", tag.artist);
    text("album", tag.album);
    if (tag.year && *tag.year > 0) rows.emplace_back("year", std::to_string(*tag.year));
    if (tag.track && *tag.track > 0) rows.emplace_back("track", std::to_string(*tag.track));
    text("genre", tag.genre);
    text("comment", tag.comment);
    return rows;
}

Json TagJson(const TagFields& fields) {
    Json tag = Json::object();
    for (const auto& [field, value] : TagRows(fields)) {
        const bool number = field == "year" || field == "track";
        // stoi gets back what TagRows wrote with to_string. The rows must not have been through
        // AddExtraRows, which may put "3/12" in place of "3"; stoi would silently stop at the
        // slash.
        tag[field] = number ? Json(std::stoi(value)) : Json(ValidUtf8(value));
    }
    return tag;
}

std::string PictureLine(const PictureFacts& picture) {
    std::string line = picture.typeName + ", " + picture.mimeType;
    // A width of zero counts as unknown size and leaves out the dimensions. A full line reads like
    // "type, image/jpeg, 600x600 pixels, 48213 bytes", then the description in quotes if there is
    // one.
    if (picture.width > 0)
        line += ", " + std::to_string(picture.width) + "x" + std::to_string(picture.height) + " pixels";
    line += ", " + std::to_string(picture.byteCount) + " bytes";
    if (!picture.description.empty()) line += ", \"" + picture.description + "\"";
    return line;
}

std::string FrameText(const FrameRow& frame) {
    return frame.description.empty() ? frame.text : frame.description + ": " + frame.text;
}

// The ID3v2 tag's fields with their whole texts (a date, a track with its total), then its other frames.
void AddExtraRows(const ID3v2Extras& extras, std::vector<std::pair<std::string, std::string>>& rows) {
    // Bound by reference so that the assignments change the rows in place: "2004" may become
    // "2004-05-01" and "3" become "3/12". Only rows that TagRows made are changed; a date without
    // a year row adds none.
    for (auto& [field, value] : rows) {
        if (field == "year" && extras.date) value = *extras.date;
        if (field == "track" && extras.track) value = *extras.track;
    }
    if (extras.disc) rows.emplace_back("disc", *extras.disc);
    for (const PictureFacts& picture : extras.pictures) rows.emplace_back("picture", PictureLine(picture));
    if (extras.lyrics) rows.emplace_back("lyrics", *extras.lyrics);
    for (const FrameRow& frame : extras.otherFrames) rows.emplace_back(FrameNameInWords(frame.id), FrameText(frame));
}

// Unlike AddExtraRows, this leaves the numeric "year" and "track" alone and puts the whole texts
// beside them under "date" and "track_text", so a program reading the JSON keeps plain numbers.
// Keys without a value are left out rather than set to null.
void AddExtrasJson(const ID3v2Extras& extras, Json& tag) {
    if (extras.date) tag["date"] = ValidUtf8(*extras.date);
    if (extras.track) tag["track_text"] = ValidUtf8(*extras.track);
    if (extras.disc) tag["disc"] = ValidUtf8(*extras.disc);
    if (!extras.pictures.empty()) {
        Json pictures = Json::array();
        for (const PictureFacts& p : extras.pictures) {
            Json picture = {{"type", p.typeName}, {"mime_type", ValidUtf8(p.mimeType)}, {"bytes", p.byteCount}};
            // The width decides for both dimensions, as in PictureLine.
            if (p.width > 0) picture["width"] = p.width, picture["height"] = p.height;
            if (!p.description.empty()) picture["description"] = ValidUtf8(p.description);
            pictures.push_back(picture);
        }
        tag["pictures"] = pictures;
    }
    if (extras.lyrics) tag["lyrics"] = ValidUtf8(*extras.lyrics);
    if (!extras.otherFrames.empty()) {
        Json frames = Json::array();
        for (const FrameRow& f : extras.otherFrames) {
            Json frame = {{"id", ValidUtf8(f.id)}, {"name", FrameNameInWords(ValidUtf8(f.id))}};
            if (!f.description.empty()) frame["description"] = ValidUtf8(f.description);
            frame["text"] = ValidUtf8(f.text);
            frames.push_back(frame);
        }
        tag["frames"] = frames;
    }
}

void PrintSummary(const std::string& name, const Summary& s) {
    PrintText(stdout, "%-10s %s\n", "file", name.c_str());
    PrintText(stdout, "%-10s %s\n", "format", FormatLine(s).c_str());
    PrintText(stdout, "%-10s %s\n", "bit rate", BitRateLine(s).c_str());
    PrintText(stdout, "%-10s %.3f s (%lld frames)\n", "duration", s.seconds, (long long)s.frameCount);
    // Version and settings are skipped when empty, but delay and padding are printed whenever
    // encoder facts exist, even as zeros.
    if (s.facts && s.facts->encoder) {
        const EncoderFacts& encoder = *s.facts->encoder;
        if (!encoder.version.empty()) PrintText(stdout, "%-10s %s\n", "encoder", encoder.version.c_str());
        if (!encoder.settings.empty()) PrintText(stdout, "%-10s %s\n", "settings", encoder.settings.c_str());
        PrintText(stdout, "%-10s encoder delay %d samples, padding %d samples\n", "gapless", encoder.delaySamples,
                  encoder.paddingSamples);
    }
    const auto tags = FileTagList(s.fileTags);
    // With neither tag in the file the summary ends here, before the ReplayGain rows.
    if (tags.empty()) {
        PrintText(stdout, "%-10s %s\n", "tag", "none");
        return;
    }
    for (const auto& [kind, fields] : tags) {
        PrintText(stdout, "%-10s %s\n", "tag", kind.c_str());
        auto rows = TagRows(fields);
        // The extras come from the ID3v2 tag alone, so the ID3v1 rows stay as TagRows made them.
        if (kind != "ID3v1") AddExtraRows(s.fileTags.id3v2Extras, rows);
        for (const auto& [field, value] : rows) PrintText(stdout, "  %-8s %s\n", field.c_str(), value.c_str());
    }
    // "track -6.52 dB, peak 0.988831", as far as the tag has them.
    auto replayGainRow = [](const char* which, const std::optional<std::string>& gain,
                            const std::optional<std::string>& peak, const std::optional<std::string>& range) {
        // A range by itself prints no row. With a peak but no gain the comma is dropped, giving
        // "track peak 0.988831"; the range can always start with a comma because one of the other
        // two precedes it.
        if (!gain && !peak) return;
        std::string row = which;
        if (gain) row += " " + *gain;
        if (peak) row += std::string(gain ? "," : "") + " peak " + *peak;
        if (range) row += ", range " + *range;
        PrintText(stdout, "%-10s %s\n", "replaygain", row.c_str());
    };
    replayGainRow("track", s.replayGain.trackGain, s.replayGain.trackPeak, s.replayGain.trackRange);
    replayGainRow("album", s.replayGain.albumGain, s.replayGain.albumPeak, s.replayGain.albumRange);
    if (s.replayGain.referenceLoudness)
        PrintText(stdout, "%-10s reference %s\n", "replaygain", s.replayGain.referenceLoudness->c_str());
}

Json ReplayGainJson(const ReplayGainTexts& texts) {
    // Null means that the file has no ReplayGain values at all; otherwise the object has just the
    // keys that are present. The values stay texts as they were read, unit included.
    if (!texts.Any()) return nullptr;
    Json json = Json::object();
    auto put = [&](const char* key, const std::optional<std::string>& text) {
        if (text) json[key] = ValidUtf8(*text);
    };
    put("track_gain", texts.trackGain);
    put("track_peak", texts.trackPeak);
    put("album_gain", texts.albumGain);
    put("album_peak", texts.albumPeak);
    put("reference_loudness", texts.referenceLoudness);
    put("track_range", texts.trackRange);
    put("album_range", texts.albumRange);
    return json;
}

Json SummaryJson(const Summary& s) {
    // Starts as null and becomes an object with the first key assigned. The sample rate, channels,
    // frames and duration are always set; the keys from the frame scan depend on facts.
    Json format;
    if (s.facts) {
        format["version"] = s.facts->version;
        format["layer"] = s.facts->layer;
        format["channel_mode"] = s.facts->channelMode;
        format["vbr"] = s.facts->variableBitRate;
    }
    if (const auto rate = StreamBitRate(s)) {
        format["bit_rate_kbps"] = rate->kbps;
        // Marks a rate that is the frames' average; without this key the figure is the reader's.
        if (rate->averageOfFrames) format["bit_rate_of"] = "frames";
    }
    if (s.facts && s.facts->encoder) {
        const EncoderFacts& e = *s.facts->encoder;
        Json encoder = {{"version", ValidUtf8(e.version)}};
        if (!e.settings.empty()) encoder["settings"] = e.settings;
        if (!e.method.empty()) encoder["method"] = e.method;
        if (e.lowpassHz > 0) encoder["lowpass_hz"] = e.lowpassHz;
        encoder["delay_samples"] = e.delaySamples;
        encoder["padding_samples"] = e.paddingSamples;
        format["encoder"] = encoder;
    }
    format["sample_rate"] = s.sampleRate;
    format["channels"] = s.channelCount;
    format["frames"] = s.frameCount;
    format["duration_s"] = s.seconds;
    return format;
}

// Reports one file and returns its exit code. Any failure to open ends here through fail, so the
// caller can go on with the next file.
int InfoOfFile(HostSession& session, const std::string& path, const InfoRequest& request, const RunOptions& options) {
    Failure failure;
    // With --json a file that cannot be read is an object too, so each file given has its line.
    auto fail = [&] {
        // Read through a reference when fail is called, so it is the message of whichever step
        // failed last.
        const std::string& error = failure.message;
        if (request.asJson)
            PrintJsonLine({{"file", ValidUtf8(path)}, {"error", ValidUtf8(error)}, {"status", "failed"}});
        PrintError(error);
        return kExitFailure;
    };
    std::shared_ptr<InputFile> input = InputFile::Open(path, failure, options.spoolLimitBytes);
    if (!input) return fail();
    Summary summary;
    // These three reads need the descriptor and must come before the move into Mp3Source::Open,
    // which leaves input empty. From then on the name comes from source->Input().
    summary.facts = ScanMpegStream(input->Descriptor());
    summary.fileTags = ReadMp3Tags(input->Descriptor(), input->Name());
    summary.replayGain = ReadReplayGainFrames(input->Descriptor(), input->Name());
    auto source = Mp3Source::Open(session, std::move(input), failure, request.gapless);
    if (!source) return fail();
    // A reference into what source provides, so source has to outlive each use of list below.
    const apphost::AttributeList& list = source->Attributes();
    summary.sampleRate = source->SampleRate();
    summary.channelCount = source->ChannelCount();
    summary.frameCount = source->FrameCount();
    // The test avoids a division by zero. 441000 frames at 44100 Hz give 10 seconds.
    summary.seconds = summary.sampleRate > 0 ? double(summary.frameCount) / summary.sampleRate : 0.0;
    if (const auto info = list.Text(attribute_keys::kAudioInfo)) {
        // "128 kbps"
        const std::string text = Utf8FromUtf16(*info);
        char* end = nullptr;
        const long kbps = std::strtol(text.c_str(), &end, 10);
        // strtol stops at the first character that is no digit, so "128 kbps" gives 128. If end
        // did not move, the text has no number. The limits drop zero and negative figures and keep
        // the value well within int32_t.
        if (end != text.c_str() && kbps > 0 && kbps < 100000) summary.announcedKbps = int32_t(kbps);
    }
    summary.hasTag = list.Has(attribute_keys::kMediaTrackTitle);
    summary.tag = TagFieldsFromMediaAttributes(list);
    const std::string damage = summary.facts ? summary.facts->Damage() : std::string();

    // JSON takes precedence when rawAttributes is set too.
    if (request.asJson) {
        Json json;
        json["file"] = ValidUtf8(source->Input().Name());
        json["format"] = SummaryJson(summary);
        // "tag" is the reader's merged view, while "tags" below lists each tag as it stands in the
        // file, under labels such as "ID3v2.4".
        json["tag"] = summary.hasTag ? TagJson(summary.tag) : Json(nullptr);
        Json tags = Json::object();
        for (const auto& [kind, fields] : FileTagList(summary.fileTags)) {
            tags[kind] = TagJson(fields);
            if (kind != "ID3v1") AddExtrasJson(summary.fileTags.id3v2Extras, tags[kind]);
        }
        json["tags"] = tags;
        json["replay_gain"] = ReplayGainJson(summary.replayGain);
        Json attributes = Json::object();
        for (const std::string& key : source->PublishedKeys()) attributes[key] = AttributeJson(list, key);
        json["attributes"] = attributes;
        if (!damage.empty()) json["damage"] = damage;
        // Follows the exit code below: a damaged file is "done" without strict and "failed" with
        // it.
        json["status"] = damage.empty() || !options.strict ? "done" : "failed";
        PrintJsonLine(json);
    } else if (request.rawAttributes) {
        PrintText(stdout, "%-20s %s\n", "file", source->Input().Name().c_str());
        for (const std::string& key : source->PublishedKeys())
            PrintText(stdout, "%-20s %s\n", key.c_str(), AttributeText(AttributeJson(list, key)).c_str());
        PrintText(stdout, "%-20s %.3f s\n", "duration", summary.seconds);
    } else {
        PrintSummary(source->Input().Name(), summary);
    }
    // Damage is told after the file's details, which are shown in either case. Strict decides
    // whether it is an error that counts as a failure or just a warning.
    if (damage.empty()) return kExitSuccess;
    if (options.strict) {
        PrintError(source->Input().Name() + ": " + damage);
        return kExitFailure;
    }
    PrintWarning(source->Input().Name() + ": " + damage);
    return kExitSuccess;
}

}  // namespace

int RunInfo(HostSession& session, const InfoRequest& request, const RunOptions& options) {
    std::vector<std::string> files;
    Failure failure;
    // A failure to list the inputs ends the whole run before any file is shown, unlike a failure
    // in a single file.
    if (!ListInputFiles(request.paths, {".mp3"}, files, failure)) {
        PrintError(failure.message);
        return kExitFailure;
    }
    size_t failed = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        // Tested before each file and once more after the loop, so an interruption during the last
        // file is reported as such and not as a count of failures.
        if (Interrupted()) return ReportInterruption();
        // The blank line parts the text reports. JSON output goes without it, to stay one object
        // per line.
        if (i > 0 && !request.asJson) PrintText(stdout, "\n");
        if (InfoOfFile(session, files[i], request, options) != kExitSuccess) ++failed;
    }
    if (Interrupted()) return ReportInterruption();
    // A single file has already printed its own error, so the count is added just for several: "2
    // of 5 files failed".
    if (files.size() > 1 && failed > 0)
        PrintError(std::to_string(failed) + " of " + std::to_string(files.size()) + " files failed");
    return failed > 0 ? kExitFailure : kExitSuccess;
}

}  // namespace cli
