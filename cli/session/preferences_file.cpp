/*
 * Moves the preference store between memory and a two-level JSON object of sections and keys. Load
 * gathers entries aside and hands them to the store once the whole file is understood, so a bad
 * file never fills it in part. A failed Load sets a flag that turns Save into a no-op, so both
 * calls must go through the same object, Load first.
 */
#include "cli/session/preferences_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "cli/console/text_convert.h"
#include "cli/files/atomic_output.h"
#include "cli/files/file_system.h"
#include "cli/files/write_fully.h"

namespace cli {

namespace {

bool ValueFromJson(const nlohmann::json& json, apphost::PreferenceStore::Value& value) {
    if (json.is_number_integer()) {
        const auto number = json.get<int64_t>();
        // Integers are stored as 32 bits: 2147483647 is kept, while 2147483648 makes the whole
        // file count as not understood.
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
    // Booleans, nulls, arrays and nested objects have no counterpart in the store.
    return false;
}

// False with errno when the file cannot be opened or read.
bool ReadWhole(const std::string& path, std::string& content) {
    const int descriptor = OpenFile(path, O_RDONLY);
    if (descriptor < 0) return false;
    char buffer[1 << 14];
    ssize_t got = 0;
    // A read interrupted by a signal is tried again; the loop ends at the end of the file (0) or
    // on another error (-1).
    while ((got = read(descriptor, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0) content.append(buffer, size_t(got));
    // close may change errno, which Load needs to tell a missing file from an unreadable one.
    const int failure = errno;
    close(descriptor);
    errno = failure;
    return got == 0;
}

}  // namespace

bool PreferencesFile::Load(apphost::PreferenceStore& store, std::string& error) {
    // Emptied first, so that each failure below leaves an empty store.
    store.Replace({});
    std::string content;
    if (!ReadWhole(path_, content)) {
        // A first run has no file yet; loadFailed_ stays false, so Save may create it.
        if (errno == ENOENT) return true;
        loadFailed_ = true;
        error = "cannot read preferences " + path_ + ": " + std::strerror(errno);
        return false;
    }
    // With exceptions turned off, malformed or empty text gives a discarded value, which is no
    // object and so takes the "not understood" path.
    const nlohmann::json json = nlohmann::json::parse(content, nullptr, false);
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
                    // Leaves the inner loop only; later sections are still walked, but understood
                    // stays false and the entries are dropped.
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
    // Reports success although nothing is written: the file that could not be loaded stays
    // untouched.
    if (loadFailed_) return true;
    nlohmann::json json = nlohmann::json::object();
    for (const auto& entry : store.Entries()) {
        // Indexing creates the section and key when absent; a repeated pair would keep its last
        // value.
        nlohmann::json& slot = json[entry.section][entry.key];
        if (const auto* integer = std::get_if<int32_t>(&entry.value)) slot = *integer;
        else if (const auto* number = std::get_if<double>(&entry.value)) slot = *number;
        else slot = Utf8FromUtf16(std::get<std::u16string>(entry.value));
    }
    const std::string folder = Utf8FromPath(PathFromUtf8(path_).parent_path());
    std::string folderError;
    // A bare file name has no parent folder to make. A failure here is not reported itself;
    // creating the output decides.
    if (!folder.empty()) MakeFolders(folder, folderError);
    auto output = AtomicOutput::Create(path_, error);
    if (!output) return false;
    // Saved after the run, also when a signal ended it (as it ends mp3host gui).
    output->KeepThroughInterruption();
    const std::string text = json.dump(2) + "\n";
    int failure = 0;
    // A short count means the write failed, and returning here skips the Commit that would replace
    // the old file.
    if (WriteFully(output->Descriptor(), text.data(), text.size(), failure) < text.size()) {
        error = "cannot write preferences " + path_ + ": " + std::strerror(failure);
        return false;
    }
    return output->Commit(true, error);
}

}  // namespace cli
