#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/gui/page_state.h"
#include "cli/gui/work_folder.h"
#include "cli/session/host_session.h"

namespace cli {

// A file larger than this is refused before its bytes are read.
inline constexpr int64_t kLargestUploadBytes = int64_t(4) << 30;
std::string UploadTooLarge(const std::string& clientName);

// The work folder's path (a name of the program's) for upload `id` of a file the page calls `clientName`.
std::string UploadPath(const WorkFolder& folder, int64_t id, const std::string& clientName);

// The uploaded file at `path` as the list shows it: an MP3 file by its name's extension, else a sound
// file with its own tags. Null with a reason in the user's names, the upload
// removed, when it cannot be read. `clientName` is only shown.
std::shared_ptr<ListedFile> ReadUpload(HostSession& host, int64_t id, const std::string& clientName,
                                       const std::string& path, std::string& error);

}  // namespace cli
