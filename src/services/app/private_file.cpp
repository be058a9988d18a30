/*
 * Writes the game's files through POSIX descriptors, which give control over mode bits and
 * flushing, and reads them through a plain stream. An atomic write fills a sibling ".tmp" file and
 * lets rename publish it. OpenPrivateAppend hands its descriptor to the caller, who has to close
 * it.
 */
#include "services/app/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"

namespace services {

namespace fs = std::filesystem;

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A short write moves the view on: 10 bytes with 4 written leave 6 for the next pass.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool WritePrivateFileAtomically(const fs::path& file, std::string_view content) {
    fs::path temp = file;
    temp += ".tmp";
    // A temporary left by a crash is ours to replace.
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        engine::log::Error("cannot write {}: {}", file.string(), std::strerror(errno));
        return false;
    }
    // fchmod sets the exact mode, since the umask may have removed bits at open. fsync comes
    // before the rename, so the final name never points at data still waiting to be written.
    const bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
    const int saved_errno = errno;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
        // If ok is true, it was the rename that failed and errno is its own; otherwise close may
        // have overwritten errno, so the saved value is used.
        engine::log::Error("cannot write {}: {}", file.string(), std::strerror(ok ? errno : saved_errno));
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> ReadWholeFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    // An empty file is not an error: it gives an empty string, not nullopt.
    if (in.bad()) {
        return std::nullopt;
    }
    return std::move(content).str();
}

int OpenPrivateAppend(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        engine::log::Error("cannot open {}: {}", file.string(), std::strerror(errno));
        return -1;
    }
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        engine::log::Warn("cannot restrict {} to its owner: {}", file.string(), std::strerror(errno));
    }
    return fd;
}

}  // namespace services
