/*
 * Gives the writers a single seekable descriptor, whichever kind of target was planned. A
 * successful Create sets exactly one of file_ and scratch_, and Descriptor and Commit branch on
 * which one it is.
 */
#include "cli/files/output_file.h"

#include <unistd.h>

#include "cli/files/input_file.h"
#include "cli/files/scratch_file.h"
#include "cli/files/write_fully.h"

namespace cli {

std::unique_ptr<OutputFile> OutputFile::Create(const Conversion& conversion, std::string& error) {
    std::unique_ptr<OutputFile> output(new OutputFile());
    output->replaceExisting_ = conversion.replaceExisting;
    if (conversion.target == InputFile::kStandardStream) {
        output->scratch_ = CreateScratchFile(error);
        if (output->scratch_ < 0) return nullptr;
    } else {
        output->file_ = AtomicOutput::Create(conversion.target, error);
        if (!output->file_) return nullptr;
    }
    return output;
}

OutputFile::~OutputFile() {
    // For a file target scratch_ stays -1, so nothing is closed here and the descriptor is left to
    // file_.
    if (scratch_ >= 0) close(scratch_);
}

int OutputFile::Descriptor() const { return file_ ? file_->Descriptor() : scratch_; }

bool OutputFile::Commit(std::string& error) {
    if (file_) return file_->Commit(replaceExisting_, error);
    return CopyWhole(scratch_, STDOUT_FILENO, "standard output", error);
}

}  // namespace cli
