#include "game/core/number_handler.h"

#include <cstring>

#include "engine/core/log.h"

namespace game {

std::array<BigInteger, 3> NumberHandler::m_Quintillion;
std::array<BigInteger, 3> NumberHandler::m_Sextillion;
std::array<BigInteger, 3> NumberHandler::m_Septillion;
std::array<BigInteger, 3> NumberHandler::m_Octillion;
std::array<BigInteger, 3> NumberHandler::m_Nonillion;

namespace {

// Suffix of each scale c (amount / 1000^c).
constexpr const char* kSuffix[12] = {"", "K", "M", "B", "T", "Qa", "Qi", "Sx", "Sp", "Oc", "No", "Dc"};
constexpr std::size_t kSuffixLength[12] = {0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2};

// Room in front of the digits for leading zeros (a scale of up to 33 digits) and a carry digit.
constexpr std::size_t kFrontRoom = 40;

// Writes digits[0, n) / 10^(3 scale), rounded half away from zero to at most `decimals` places with
// trailing zeros dropped, then the suffix. kFrontRoom bytes in front of digits must be writable.
void Render(char* digits, std::size_t n, int scale, int decimals, std::string& out) {
    const auto shift = static_cast<std::ptrdiff_t>(3 * scale);
    auto intLength = static_cast<std::ptrdiff_t>(n) - shift;
    char* p = digits;
    if (intLength < 1) {
        // Below one unit of the scale: lead with "0" and the zeros after the separator.
        const std::ptrdiff_t pad = 1 - intLength;
        p -= pad;
        std::memset(p, '0', static_cast<std::size_t>(pad));
        n += static_cast<std::size_t>(pad);
        intLength = 1;
    }
    const auto keep = static_cast<std::size_t>(intLength + decimals);
    if (keep < n && p[keep] >= '5') {
        std::ptrdiff_t i = static_cast<std::ptrdiff_t>(keep) - 1;
        while (i >= 0 && p[i] == '9') {
            p[i--] = '0';
        }
        if (i < 0) {
            *--p = '1';
            ++intLength;
        } else {
            ++p[i];
        }
    }
    auto fraction = static_cast<std::size_t>(decimals);
    while (fraction > 0 && p[intLength + static_cast<std::ptrdiff_t>(fraction) - 1] == '0') {
        --fraction;
    }
    out.append(p, static_cast<std::size_t>(intLength));
    if (fraction > 0) {
        out.push_back('.');
        out.append(p + intLength, fraction);
    }
    out.append(kSuffix[scale], kSuffixLength[scale]);
}

bool ParseThreshold(const std::vector<std::string>& texts, const char* field, std::size_t index,
                    BigInteger& out) {
    if (index >= texts.size()) {
        engine::log::Error(
            "NumberHandler: display threshold {}[{}] is missing; it and the thresholds "
            "after it stay unset",
            field, index);
        return false;
    }
    if (!BigInteger::TryParse(texts[index], out)) {
        engine::log::Error(
            "NumberHandler: display threshold {}[{}] is not a plain decimal integer; it "
            "and the thresholds after it stay unset",
            field, index);
        return false;
    }
    return true;
}

}  // namespace

void NumberHandler::OnCreated() {
    const struct {
        const std::vector<std::string>* texts;
        const char* field;
        std::array<BigInteger, 3>* thresholds;
    } tiers[] = {{&rngQuintillion, "rngQuintillion", &m_Quintillion},
                 {&rngSextillion, "rngSextillion", &m_Sextillion},
                 {&rngSeptillion, "rngSeptillion", &m_Septillion},
                 {&rngOctillion, "rngOctillion", &m_Octillion},
                 {&rngNonillion, "rngNonillion", &m_Nonillion}};
    for (const auto& tier : tiers) {
        for (std::size_t k = 0; k < 3; ++k) {
            if (!ParseThreshold(*tier.texts, tier.field, k, (*tier.thresholds)[k])) {
                return;
            }
        }
    }
}

void NumberHandler::ResetThresholds() {
    for (auto* tier : {&m_Quintillion, &m_Sextillion, &m_Septillion, &m_Octillion, &m_Nonillion}) {
        tier->fill(BigInteger());
    }
}

std::string NumberHandler::GetString(const BigInteger& num) {
    std::string text;
    GetString(num, text);
    return text;
}

void NumberHandler::GetString(const BigInteger& num, std::string& out) {
    out.clear();
    if (num < 1000) {  // zero and every negative amount too: never abbreviated
        num.AppendTo(out);
        return;
    }
    char inlineBuffer[kFrontRoom + BigInteger::kInlineDigits];
    std::string heapBuffer;
    char* digits = inlineBuffer + kFrontRoom;
    std::size_t capacity = BigInteger::kInlineDigits;
    if (num.DigitCountBound() > capacity) {
        capacity = num.DigitCountBound();
        heapBuffer.resize(kFrontRoom + capacity);
        digits = heapBuffer.data() + kFrontRoom;
    }
    const std::size_t n = num.WriteMagnitudeDigits(digits, capacity);

    int scale;
    int decimals;
    if (n <= 18) {
        // Below 10^18 the ladder changes pattern at every power of ten: 4 digits is 1.###K, 5 is
        // ##.##K, 6 is ###.#K, 7 is 1.###M and so on.
        scale = static_cast<int>((n - 1) / 3);
        decimals = 3 - static_cast<int>((n - 1) % 3);
    } else {
        // The configured tiers, tried in order; the first upper bound above num wins.
        const std::array<BigInteger, 3>* tiers[] = {&m_Quintillion, &m_Sextillion, &m_Septillion,
                                                    &m_Octillion, &m_Nonillion};
        scale = 11;
        decimals = 2;
        for (int t = 0; t < 5 && scale == 11; ++t) {
            for (int k = 0; k < 3; ++k) {
                if (num < (*tiers[t])[static_cast<std::size_t>(k)]) {
                    scale = 6 + t;
                    decimals = 3 - k;
                    break;
                }
            }
        }
    }
    Render(digits, n, scale, decimals, out);
}

}  // namespace game
