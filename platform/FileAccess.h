#pragma once
// How every data file of the program is read and replaced, free of Qt so that the device layer
// and the profile code share it.
//
// Reads take regular files only: a pipe, a device or a folder where a data file belongs is
// refused without waiting on it, and nothing beyond a cap is read. A file that exists but cannot
// be read (no permission, say, after a run as another user) is told apart from a missing one, is
// reported, and is never replaced: a write over it is refused, so that what it holds is not lost.
// Writes go through a temporary file beside the target that is flushed and renamed over it; a
// link at the target is replaced, never followed. A write that fails is reported with its reason.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace q9 {

enum class FileStatus {
    Ok,
    Missing,    // nothing at the path
    Unreadable, // exists, cannot be opened or read (`error` says why)
    NotAFile,   // a folder, pipe, device or socket
    TooLarge,   // more than the cap
};

struct FileContent {
    FileStatus status = FileStatus::Missing;
    int error = 0; // errno, for Unreadable
    std::string bytes;
};

FileContent ReadRegularFile(const std::filesystem::path& path, std::size_t cap);

// Replaces the file whole with `bytes`. 0 when written; else the reason (an errno value), the old
// file untouched. EACCES without trying when the file exists and cannot be read.
int ReplaceFile(const std::filesystem::path& path, const std::string& bytes);

// What a listener is told: a file left alone because it cannot be read, or a write that failed.
struct FileProblem {
    enum Kind { CannotRead, CannotWrite };
    Kind kind = CannotRead;
    std::filesystem::path path;
    int error = 0;
};
// Called on the thread that met the problem: a file that cannot be read once until it is read
// again, every failed write. One listener (the program's window); none in tools and tests that do not set it.
void SetFileProblemListener(std::function<void(const FileProblem&)> listener);

// The system's text for an errno value.
std::string ErrorText(int error);

} // namespace q9
