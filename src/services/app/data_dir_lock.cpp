/*
 * Takes a non-blocking flock on a file in the data folder; the open descriptor in fd_ is what
 * keeps the lock until the destructor closes it.
 */
#include "services/app/data_dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/log.h"

namespace services {

DataDirLock::DataDirLock(const std::filesystem::path& dir) {
    const std::filesystem::path file = dir / kFileName;
    // O_CREAT makes the file but not its folder, which must already exist.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        engine::log::Warn(
            "data folder: cannot open its lock file {} ({}); a second game would not be noticed",
            file.string(), std::strerror(errno));
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is read first, because the logging and close calls below may change it.
        held_elsewhere_ = errno == EWOULDBLOCK;
        if (!held_elsewhere_) {
            engine::log::Warn("data folder: cannot lock {} ({})", file.string(), std::strerror(errno));
        }
        ::close(fd);
        return;
    }
    fd_ = fd;
}

DataDirLock::~DataDirLock() {
    if (fd_ >= 0) {
        ::close(fd_);  // releases the lock
    }
}

}  // namespace services
