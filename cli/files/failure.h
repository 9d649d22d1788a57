#pragma once
#include <string>
#include <utility>

namespace cli {

// What kept an input or an output from being used. Decisions look at the kind; the sentence beside it is for
// the user, and nothing searches it.
enum class FailureKind {
    kNone,
    kInterrupted,  // a signal asked the program to stop while it waited, read or wrote
    kUnreadable,   // the system refused to open or read it (its own words are in the sentence)
    kNotAFile,     // a folder where a file is needed
    kTooLong,      // a pipe longer than can be kept in a temporary file to be read
    kNotMp3,       // the module's reader refused the stream
    kNoReader,     // the module made no reader
    kUnwritable,   // an output or a temporary file could not be made, written or put in place
    kRefused,      // the inputs and the output do not fit together as given
};

struct Failure {
    FailureKind kind = FailureKind::kNone;
    std::string message;  // one line, naming the file

    bool Failed() const { return kind != FailureKind::kNone; }
    // A command line that cannot be followed as given, before any file is touched, rather than a file that failed.
    bool IsUsageError() const { return kind == FailureKind::kRefused; }
    // False, so that a function that fails can end with `return failure.Set(...)`.
    bool Set(FailureKind failureKind, std::string sentence) {
        kind = failureKind;
        message = std::move(sentence);
        return false;
    }
};

}  // namespace cli
