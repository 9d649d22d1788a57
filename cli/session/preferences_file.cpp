#include "cli/session/preferences_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/console/text_convert.h"
#include "cli/files/atomic_output.h"
#include "cli/files/write_fully.h"

namespace cli {

namespace {

bool ValueFromJson(const nlohmann::json& json, apphost::PreferenceStore::Value& value) {
    if (json.is_number_integer()) {
        const auto number = json.get<int64_t>();
        if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max()) return false;
        value = int32_t(number);
        return true;
    }
    if (json.is_number_float()) {
        value = json.get<double>();
        return true;
    }
    if (json.is_string()) {
        value = Utf16FromUtf8(json.get<std::string>());
        return true;
    }
    return false;
}

}  // namespace

bool PreferencesFile::Load(apphost::PreferenceStore& store, std::string& error) {
    store.Replace({});
    std::ifstream file(path_, std::ios::binary);
    if (!file) {
        if (errno == ENOENT) return true;
        loadFailed_ = true;
        error = "cannot read preferences " + path_ + ": " + std::strerror(errno);
        return false;
    }
    std::stringstream content;
    content << file.rdbuf();
    const nlohmann::json json = nlohmann::json::parse(content.str(), nullptr, false);
    std::vector<apphost::PreferenceStore::Entry> entries;
    bool understood = json.is_object();
    if (understood) {
        for (const auto& [section, keys] : json.items()) {
            if (!keys.is_object()) {
                understood = false;
                break;
            }
            for (const auto& [key, stored] : keys.items()) {
                apphost::PreferenceStore::Entry entry{section, key, int32_t(0)};
                if (!ValueFromJson(stored, entry.value)) {
                    understood = false;
                    break;
                }
                entries.push_back(std::move(entry));
            }
        }
    }
    if (!understood) {
        loadFailed_ = true;
        error = "ignoring preferences " + path_ + ": not a preference file of this program (left as it is)";
        return false;
    }
    store.Replace(std::move(entries));
    return true;
}

bool PreferencesFile::Save(const apphost::PreferenceStore& store, std::string& error) {
    if (loadFailed_) return true;
    nlohmann::json json = nlohmann::json::object();
    for (const auto& entry : store.Entries()) {
        nlohmann::json& slot = json[entry.section][entry.key];
        if (const auto* integer = std::get_if<int32_t>(&entry.value)) slot = *integer;
        else if (const auto* number = std::get_if<double>(&entry.value)) slot = *number;
        else slot = Utf8FromUtf16(std::get<std::u16string>(entry.value));
    }
    const std::filesystem::path target(path_);
    std::error_code folderError;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), folderError);
    auto output = AtomicOutput::Create(path_, error);
    if (!output) return false;
    // Saved after the run, also when a signal ended it (as it ends mp3host gui).
    output->KeepThroughInterruption();
    const std::string text = json.dump(2) + "\n";
    int failure = 0;
    if (WriteFully(output->Descriptor(), text.data(), text.size(), failure) < text.size()) {
        error = "cannot write preferences " + path_ + ": " + std::strerror(failure);
        return false;
    }
    return output->Commit(true, error);
}

}  // namespace cli
