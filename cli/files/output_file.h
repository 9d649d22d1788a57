#pragma once
#include <memory>
#include <string>

#include "cli/files/atomic_output.h"
#include "cli/files/failure.h"
#include "cli/files/output_targets.h"

namespace cli {

// Where one conversion writes: a file put in place only when complete, or for
// "-" a scratch file copied to standard output when complete (the writers seek
// back, which a pipe cannot).
class OutputFile {
public:
    // Null with the failure (the target's folder or the temporary file cannot be written).
    static std::unique_ptr<OutputFile> Create(const Conversion& conversion, Failure& failure);
    ~OutputFile();

    int Descriptor() const;
    // False with the failure; nothing is left behind then.
    bool Commit(Failure& failure);

private:
    OutputFile() = default;
    std::unique_ptr<AtomicOutput> file_;
    int scratch_ = -1;  // for standard output
    bool replaceExisting_ = false;
};

}  // namespace cli
