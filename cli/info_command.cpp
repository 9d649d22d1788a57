/*
 * Opens one MP3 through Mp3Source and prints the attribute list its reader filled, as indented
 * JSON or as padded text columns. Both forms take each value through AttributeJson, so they agree
 * on what an attribute is; the text form then flattens that value with AttributeText and adds a
 * duration worked out from the source's frame count and rate.
 */
#include "cli/info_command.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/mp3_source.h"
#include "cli/run_options.h"
#include "cli/text_convert.h"
#include "host/media_date.h"

namespace cli {
namespace {

// One attribute as JSON: numbers, texts, and a date object as its year.
nlohmann::ordered_json AttributeJson(const apphost::AttributeList& list, const std::string& key) {
    switch (list.Type(key)) {
        case AttributeValue::kInteger: return *list.Integer(key);
        case AttributeValue::kFloat: return *list.Float(key);
        case AttributeValue::kText8:
        case AttributeValue::kText16: return Utf8FromUtf16(*list.Text(key));
        case AttributeValue::kObject: {
            // A date that gives its year becomes {"year": 2019}. An object without the date
            // interface, or whose GetYear fails, falls through to the "(object)" placeholder.
            if (auto date = RefPtr<IMediaDateFields>::Query(list.Object(key), kIMediaDateFieldsId)) {
                int32_t year = 0;
                if (date->GetYear(&year) == kResultOk) return nlohmann::ordered_json{{"year", year}};
            }
            return "(object)";
        }
        default: return nullptr;
    }
}

std::string AttributeText(const nlohmann::ordered_json& value) {
    // Taken out with get because dump would put quotes and escapes around the text.
    if (value.is_string()) return value.get<std::string>();
    if (value.is_object() && value.contains("year")) return "year " + value["year"].dump();
    return value.dump();
}

}  // namespace

int RunInfo(HostSession& session, const std::string& path, bool asJson) {
    std::string error;
    auto source = Mp3Source::Open(session, path, error);
    if (!source) {
        PrintError(error);
        return kExitFailure;
    }
    const apphost::AttributeList& list = source->Attributes();
    if (asJson) {
        nlohmann::ordered_json json;
        json["file"] = path;
        nlohmann::ordered_json attributes = nlohmann::ordered_json::object();
        for (const std::string& key : list.Keys()) attributes[key] = AttributeJson(list, key);
        json["attributes"] = attributes;
        std::printf("%s\n", json.dump(2).c_str());
        return kExitSuccess;
    }
    std::printf("%-20s %s\n", "file", path.c_str());
    for (const std::string& key : list.Keys())
        std::printf("%-20s %s\n", key.c_str(), AttributeText(AttributeJson(list, key)).c_str());
    // The length in seconds is frames over rate: 441000 frames at 44100 Hz print as 10.000 s. The
    // text form alone shows it.
    const double seconds = source->SampleRate() > 0 ? double(source->FrameCount()) / source->SampleRate() : 0.0;
    std::printf("%-20s %.3f s\n", "duration", seconds);
    return kExitSuccess;
}

}  // namespace cli
