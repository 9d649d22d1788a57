#pragma once
#include <cstdint>
#include <string>

#include "cli/gui/page_file_tag.h"
#include "cli/gui/page_options.h"
#include "cli/session/export_settings.h"

namespace cli {

// What a file's conversion is made with, as one text: a file whose last result has the recipe it
// would get now is converted already, and converting it again would make the same file.
std::string ExportRecipe(const ExportChoices& choices, int32_t plannedRateHz, const PageOptions& options,
                         const PageTag& tag);
std::string ImportRecipe(const PageOptions& options);

// "48 kHz, kept", "32 kHz, from 48 kHz": the rate an MP3 gets from a source of `sourceRateHz`.
std::string OutputRateWords(int32_t plannedRateHz, int32_t sourceRateHz);

}  // namespace cli
