// The input script (--script): parsed, and when it reads, played into an input for a few seconds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/input/input.h"
#include "engine/input/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::InputScript script;
    std::string error;
    if (!script.Parse(text, error)) {
        if (error.empty()) {
            std::abort();
        }
        return 0;
    }
    engine::Input input;
    for (int frame = 0; frame < 120; ++frame) {
        script.Feed(frame / 30.0, input);
    }
    return 0;
}
