#pragma once

#include <charconv>
#include <cstddef>
#include <string_view>

namespace engine {

// A short text put together in place (event names, log keys): no heap. What would pass the
// capacity is cut off.
template <std::size_t Capacity>
class FixedText {
  public:
    FixedText() = default;
    FixedText(std::string_view text) { *this << text; }                 // NOLINT: a short text stands for it
    FixedText(const char* text) : FixedText(std::string_view(text)) {}  // NOLINT: as above

    FixedText& operator<<(std::string_view text) {
        const std::size_t n = text.size() < Capacity - m_size ? text.size() : Capacity - m_size;
        text.copy(m_text + m_size, n);
        m_size += n;
        return *this;
    }
    FixedText& operator<<(char c) { return *this << std::string_view(&c, 1); }
    FixedText& operator<<(long long number) {
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, number);
        return *this << std::string_view(digits, static_cast<std::size_t>(result.ptr - digits));
    }
    FixedText& operator<<(int number) { return *this << static_cast<long long>(number); }

    std::string_view view() const { return {m_text, m_size}; }
    operator std::string_view() const { return view(); }  // NOLINT: reads as the text it holds
    friend bool operator==(const FixedText& a, std::string_view b) { return a.view() == b; }

  private:
    char m_text[Capacity];
    std::size_t m_size = 0;
};

}  // namespace engine
