/*
 * Splits an http or https address into scheme, host, port and path, and returns nothing when a
 * part is not accepted. Parse cuts off the path first, then the port, and checks what remains as
 * the host.
 */
#include "services/analytics/http_address.h"

#include <charconv>

namespace services {

std::string HttpAddress::SchemeHostPort() const {
    return scheme + "://" + host + ":" + std::to_string(port);
}

std::optional<HttpAddress> HttpAddress::Parse(std::string_view address) {
    for (const char c : address) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be
        // refused here.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '#' || c == '\\') {
            return std::nullopt;
        }
    }
    HttpAddress result;
    std::string_view rest;
    if (address.starts_with("http://")) {
        result.scheme = "http";
        result.port = 80;
        rest = address.substr(7);
    } else if (address.starts_with("https://")) {
        result.scheme = "https";
        result.port = 443;
        rest = address.substr(8);
    } else {
        return std::nullopt;
    }
    // A query may follow the host directly: "host?x=1" gives the path "/?x=1".
    const auto slash = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, slash);
    result.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    if (!result.path.starts_with("/")) {
        result.path.insert(result.path.begin(), '/');
    }
    // Only the authority is searched, so '@' may still appear in the path. Refusing '[' rules out
    // IPv6 literals.
    if (authority.empty() || authority.find('@') != std::string_view::npos ||
        authority.find('[') != std::string_view::npos) {
        return std::nullopt;
    }
    if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        int value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // from_chars stops at the first non-digit, so the end check is what refuses "80a".
        if (port.empty() || ec != std::errc{} || end != port.data() + port.size() || value < 1 ||
            value > 65535) {
            return std::nullopt;
        }
        result.port = value;
        authority = authority.substr(0, colon);
    }
    // Needed again after the port is cut off: ":8080" leaves no host.
    if (authority.empty()) {
        return std::nullopt;
    }
    for (const char c : authority) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '.';
        if (!ok) {
            return std::nullopt;
        }
    }
    result.host = std::string(authority);
    return result;
}

}  // namespace services
