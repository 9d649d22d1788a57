#pragma once
#include <string>

#include "apphost/preference_store.h"

namespace cli {

// The host's preference store kept between runs in a JSON file:
// { "section": { "key": 128, "key2": 44100.0, "key3": "text" } }. Integers,
// floating-point numbers (written with a decimal point) and texts keep their kind.
class PreferencesFile {
public:
    explicit PreferencesFile(std::string path) : path_(std::move(path)) {}

    // Fills the store; a missing file is an empty store. A file that cannot be
    // read or understood leaves the store empty, returns false and is never
    // overwritten by Save, so that nothing the user has is lost.
    bool Load(apphost::PreferenceStore& store, std::string& error);
    // Writes a temporary file beside the target and renames it over the target.
    bool Save(const apphost::PreferenceStore& store, std::string& error);

private:
    std::string path_;
    bool loadFailed_ = false;
};

}  // namespace cli
