#pragma once

#include <filesystem>

namespace services {

// One game per data folder: holds an exclusive lock on the folder's "beltbay.lock" for its life.
// A second game on the same folder cannot take it, and says so instead of playing on with saves
// that overwrite each other. The lock is the kernel's (flock), so a killed game leaves none behind.
class DataDirLock {
  public:
    static constexpr const char* kFileName = "beltbay.lock";

    explicit DataDirLock(const std::filesystem::path& dir);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    // True when this object holds the lock.
    bool Held() const { return fd_ >= 0; }
    // True when the lock could not be taken because another process holds it.
    bool HeldElsewhere() const { return held_elsewhere_; }

  private:
    int fd_ = -1;
    bool held_elsewhere_ = false;
};

}  // namespace services
