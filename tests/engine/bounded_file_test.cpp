// Files from outside the game: only regular files, only up to the limit, never a blocking open.
#include "engine/core/bounded_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

class BoundedFileTest : public ::testing::Test {
  protected:
    BoundedFileTest() {
        // A random number in the folder name keeps runs at the same time apart.
        std::random_device seed;
        dir = fs::temp_directory_path() / ("beltbay-bounded-" + std::to_string(seed()));
        fs::create_directories(dir);
    }
    ~BoundedFileTest() override {
        // The overload with an error code does not throw for a failed removal, which would end the
        // program from a destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Returns the path, so that a file can be made inside the call or the table row that uses it.
    fs::path Write(const char* name, const std::string& content) {
        const fs::path file = dir / name;
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }
    fs::path dir;
};

TEST_F(BoundedFileTest, ReadsARegularFileUpToTheLimit) {
    std::string text;
    std::string error;
    // Ten bytes against a limit of ten: the limit itself is still allowed, and "eleven" below is
    // one byte over.
    EXPECT_TRUE(engine::ReadBoundedFile(Write("ten", "0123456789"), 10, text, error)) << error;
    EXPECT_EQ(text, "0123456789");
    EXPECT_TRUE(engine::ReadBoundedFile(Write("empty", ""), 10, text, error)) << error;
    // The text still held the ten digits before this read, so an empty file must clear it.
    EXPECT_EQ(text, "");
}

TEST_F(BoundedFileTest, RefusesWhatIsNotAReadableRegularFileOfFittingSize) {
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directories(dir / "folder");
    struct Case {
        fs::path file;
        const char* reason;
    };
    const Case cases[] = {
        {Write("eleven", "01234567890"), "larger than 10 bytes"},
        {dir / "fifo", "not a regular file"},  // opening it must not wait for a writer
        {dir / "folder", "not a regular file"},
        {dir / "missing", "cannot read the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        // A marker to show that a refused read leaves the caller's text as it was.
        std::string text = "untouched";
        std::string error;
        EXPECT_FALSE(engine::ReadBoundedFile(c.file, 10, text, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(text, "untouched");
    }
}

}  // namespace
