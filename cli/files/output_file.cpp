/*
 * Gives a conversion somewhere to write and delivers the result once it is complete. Create picks
 * an AtomicOutput or, for standard output, a scratch file; the writer fills Descriptor, and Commit
 * then puts the file in place or copies the scratch file out.
 */
#include "cli/files/output_file.h"

#include <unistd.h>

#include "cli/console/interruption.h"
#include "cli/files/input_file.h"
#include "cli/files/scratch_file.h"
#include "cli/files/write_fully.h"

namespace cli {

std::unique_ptr<OutputFile> OutputFile::Create(const Conversion& conversion, Failure& failure) {
    std::unique_ptr<OutputFile> output(new OutputFile());
    output->replaceExisting_ = conversion.replaceExisting;
    std::string error;
    if (conversion.target == InputFile::kStandardStream) output->scratch_ = CreateScratchFile(error);
    else output->file_ = AtomicOutput::Create(conversion.target, error);
    // Only one of the two is ever set, so both still unset means that the creation failed, with
    // its reason in `error`.
    if (output->scratch_ < 0 && !output->file_) {
        failure.Set(FailureKind::kUnwritable, error);
        return nullptr;
    }
    return output;
}

OutputFile::~OutputFile() {
    if (scratch_ >= 0) close(scratch_);
}

int OutputFile::Descriptor() const { return file_ ? file_->Descriptor() : scratch_; }

bool OutputFile::Commit(Failure& failure) {
    std::string error;
    const bool committed =
        file_ ? file_->Commit(replaceExisting_, error) : CopyWhole(scratch_, STDOUT_FILENO, "standard output", error);
    if (committed) return true;
    // Both stop at an interruption rather than complete the file.
    return failure.Set(Interrupted() ? FailureKind::kInterrupted : FailureKind::kUnwritable, error);
}

}  // namespace cli
