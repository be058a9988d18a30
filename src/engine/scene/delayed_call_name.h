#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine {

// The name of a delayed call (Component::Invoke), kept inside the call's record so that making
// one never allocates, whatever the name. Up to kKept characters are kept as they are; a longer
// name keeps its first kKept characters with its length and a hash of the whole, which tell it
// apart from every other name the game could give.
class DelayedCallName {
  public:
    static constexpr std::size_t kKept = 47;

    DelayedCallName() = default;
    explicit DelayedCallName(std::string_view name)
        : m_length(name.size()),
          m_hash(Hash(name)),
          m_kept(static_cast<std::uint8_t>(std::min(name.size(), kKept))) {
        std::copy_n(name.data(), m_kept, m_text);
    }

    bool operator==(std::string_view name) const {
        return name.size() == m_length && name.substr(0, m_kept) == std::string_view(m_text, m_kept) &&
               (m_length <= kKept || Hash(name) == m_hash);
    }

  private:
    static std::uint64_t Hash(std::string_view name) {
        std::uint64_t h = 14695981039346656037ull;  // FNV-1a
        for (const char c : name) {
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
        return h;
    }

    std::size_t m_length = 0;
    std::uint64_t m_hash = 0;
    std::uint8_t m_kept = 0;
    char m_text[kKept] = {};
};

}  // namespace engine
