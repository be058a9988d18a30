#include "game/rules/number_handler.h"

#include <cstring>

#include "engine/core/log.h"

namespace game {

namespace {

// Suffix of each scale c (amount / 1000^c).
constexpr const char* kSuffix[12] = {"", "K", "M", "B", "T", "Qa", "Qi", "Sx", "Sp", "Oc", "No", "Dc"};
constexpr std::size_t kSuffixLength[12] = {0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2};

// Room in front of the digits for leading zeros (a scale of up to 33 digits) and a carry digit.
constexpr std::size_t kFrontRoom = 40;
// Room after the text for the separator and the suffix.
constexpr std::size_t kBackRoom = 8;

// Renders the first `written` of the `count` digits of an amount, scaled down by 1000^scale and
// rounded half away from zero to `decimals` places, trailing zeros dropped, then the suffix.
// `written` covers every digit up to and including the first one past the kept places; kFrontRoom
// bytes before digits and kBackRoom bytes after the written ones must be writable. Returns the
// start of the text and sets its length.
const char* Render(char* digits, std::size_t written, std::size_t count, int scale, int decimals,
                   std::size_t& length) {
    auto intLength = static_cast<std::ptrdiff_t>(count) - 3 * scale;
    char* p = digits;
    auto n = static_cast<std::ptrdiff_t>(written);
    if (intLength < 1) {
        // Below one unit of the scale: lead with "0" and the zeros after the separator.
        const std::ptrdiff_t pad = 1 - intLength;
        p -= pad;
        std::memset(p, '0', static_cast<std::size_t>(pad));
        n += pad;
        intLength = 1;
    }
    const std::ptrdiff_t keep = intLength + decimals;
    if (keep < n && p[keep] >= '5') {
        std::ptrdiff_t i = keep - 1;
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
    std::ptrdiff_t fraction = decimals;
    while (fraction > 0 && p[intLength + fraction - 1] == '0') {
        --fraction;
    }
    // Open a gap for the separator by moving the integer part one place to the front.
    char* text = p;
    std::ptrdiff_t end = intLength;
    if (fraction > 0) {
        --text;
        for (std::ptrdiff_t i = 0; i < intLength; ++i) {
            text[i] = p[i];
        }
        text[intLength] = '.';
        end = intLength + 1 + fraction;
    }
    std::memcpy(text + end, kSuffix[scale], kSuffixLength[scale]);
    length = static_cast<std::size_t>(end) + kSuffixLength[scale];
    return text;
}

bool ParseThreshold(const std::vector<std::string>& texts, const char* field, std::size_t index,
                    BigInteger& out) {
    if (index >= texts.size()) {
        engine::log::Error(
            "NumberHandler: display threshold {}[{}] is missing; it and the thresholds after it "
            "are not set",
            field, index);
        return false;
    }
    if (!BigInteger::TryParse(texts[index], out)) {
        engine::log::Error(
            "NumberHandler: display threshold {}[{}] is not a plain decimal integer; it and the "
            "thresholds after it are not set",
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
    } tiers[] = {{&rngQuintillion, "rngQuintillion", &m_Quintillion.get()},
                 {&rngSextillion, "rngSextillion", &m_Sextillion.get()},
                 {&rngSeptillion, "rngSeptillion", &m_Septillion.get()},
                 {&rngOctillion, "rngOctillion", &m_Octillion.get()},
                 {&rngNonillion, "rngNonillion", &m_Nonillion.get()}};
    for (const auto& tier : tiers) {
        for (std::size_t k = 0; k < 3; ++k) {
            if (!ParseThreshold(*tier.texts, tier.field, k, (*tier.thresholds)[k])) {
                return;
            }
        }
    }
}

void NumberHandler::ResetThresholds() {
    for (auto* tier : {&m_Quintillion.get(), &m_Sextillion.get(), &m_Septillion.get(), &m_Octillion.get(),
                       &m_Nonillion.get()}) {
        tier->fill(BigInteger());
    }
}

std::string NumberHandler::GetString(const BigInteger& num) {
    std::string text;
    GetString(num, text);
    return text;
}

void NumberHandler::GetString(const BigInteger& num, std::string& out) {
    if (num < 1000) {  // zero and every negative amount too: never abbreviated
        out.clear();
        num.AppendTo(out);
        return;
    }
    const BigInteger::DecimalDigits digits(num);
    const std::size_t count = digits.Count();
    int scale;
    int decimals;
    if (count <= 18) {
        // Below 10^18 the ladder changes pattern at every power of ten: 4 digits is 1.###K, 5 is
        // ##.##K, 6 is ###.#K, 7 is 1.###M and so on.
        scale = static_cast<int>((count - 1) / 3);
        decimals = 3 - static_cast<int>((count - 1) % 3);
    } else {
        // The configured tiers, tried in order; the first upper bound above num wins.
        const std::array<BigInteger, 3>* tiers[] = {&m_Quintillion.get(), &m_Sextillion.get(),
                                                    &m_Septillion.get(), &m_Octillion.get(),
                                                    &m_Nonillion.get()};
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
    // Digits up to the first one past the kept decimals decide the text.
    const std::ptrdiff_t needed = static_cast<std::ptrdiff_t>(count) - 3 * scale + decimals + 1;
    const std::size_t wanted = needed > 0 ? static_cast<std::size_t>(needed) : 0;
    char inlineBuffer[kFrontRoom + BigInteger::kInlineDigits + kBackRoom];
    std::string heapBuffer;
    char* buffer = inlineBuffer;
    if (wanted > BigInteger::kInlineDigits) {
        heapBuffer.resize(kFrontRoom + wanted + kBackRoom);
        buffer = heapBuffer.data();
    }
    const std::size_t written = digits.WriteLeading(buffer + kFrontRoom, wanted);
    std::size_t length = 0;
    const char* text = Render(buffer + kFrontRoom, written, count, scale, decimals, length);
    out.assign(text, length);
}

}  // namespace game
