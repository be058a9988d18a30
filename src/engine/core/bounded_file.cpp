/*
 * Loads a whole file into memory under a hard size limit. Type and size are checked through the
 * open descriptor rather than the path, so the checks and the reads concern the same file. Reading
 * goes on to the end of the file or one byte past the limit, and `text` is assigned only on
 * success.
 */
#include "engine/core/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace engine {

namespace {

// Closes a descriptor on every way out.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    // A copy would close the same descriptor twice.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int Get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

bool ReadBoundedFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& text,
                     std::string& error) {
    // Non-blocking, so that opening a FIFO with no writer returns at once; refused below.
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) {
        error = std::string("cannot read the file: ") + std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        error = std::string("cannot read the file: ") + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "not a regular file";
        return false;
    }
    // Refuses a large file before any memory is set aside for it.
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        error = "larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    std::string content;
    content.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (true) {
        // There must be room before each read: a request for zero bytes would return 0 and pass
        // for the end of the file.
        if (done == content.size()) {
            // The file may have grown since: read on, up to the limit.
            if (content.size() >= maxBytes + 1) {
                break;
            }
            // The extra byte tells a full file from one too large: with a limit of 100, a 101st
            // byte proves the excess.
            content.resize(std::min(maxBytes + 1, content.size() + 4096));
        }
        const ssize_t got = ::read(fd.Get(), content.data() + done, content.size() - done);
        if (got < 0) {
            // A signal interrupted the read before any data came; try again.
            if (errno == EINTR) {
                continue;
            }
            error = std::string("cannot read the file: ") + std::strerror(errno);
            return false;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    if (done > maxBytes) {
        error = "larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    // Cuts off the unfilled tail, left by the last growth or by a file that shrank meanwhile.
    content.resize(done);
    text = std::move(content);
    return true;
}

}  // namespace engine
