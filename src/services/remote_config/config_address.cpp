/*
 * Splits the text of an http or https address into scheme, host, port and path, and gives up with
 * nullopt at the first part that breaks the form. Unwanted bytes are refused over the whole text
 * first; then the text is cut from the left, and the authority is split again into host and port.
 * The pieces are views into the caller's text until they are copied into the result. Origin()
 * joins scheme, host and port again, putting back the brackets that parsing took off.
 */
#include "services/remote_config/config_address.h"

#include <cctype>

namespace services {

namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

bool IsHostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_';
}

}  // namespace

std::string ConfigAddress::Origin() const {
    const bool ipv6 = host.find(':') != std::string::npos;
    return std::string(https ? "https://" : "http://") + (ipv6 ? "[" + host + "]" : host) + ":" +
           std::to_string(port);
}

std::optional<ConfigAddress> ParseConfigAddress(std::string_view url) {
    for (const char c : url) {
        // Without the cast, bytes from 0x80 up could be negative and would count as control
        // characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) {
            return std::nullopt;  // would change the request line
        }
    }
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) {
        return std::nullopt;
    }
    ConfigAddress address;
    const std::string_view scheme = url.substr(0, scheme_end);
    if (EqualsIgnoreCase(scheme, "https")) {
        address.https = true;
    } else if (!EqualsIgnoreCase(scheme, "http")) {
        return std::nullopt;
    }
    std::string_view rest = url.substr(scheme_end + 3);
    if (const auto fragment = rest.find('#'); fragment != std::string_view::npos) {
        rest = rest.substr(0, fragment);
    }
    const auto authority_end = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, authority_end);
    const std::string_view path = authority_end == std::string_view::npos ? "" : rest.substr(authority_end);
    // Only the authority is searched; an '@' in the path or query is allowed.
    if (authority.find('@') != std::string_view::npos) {
        return std::nullopt;  // credentials do not belong in the address
    }

    std::string_view host;
    std::string_view port_text;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                return std::nullopt;
            }
            port_text = after.substr(1);
            if (port_text.empty()) {
                return std::nullopt;
            }
        }
        for (const char c : host) {
            if (std::isxdigit(static_cast<unsigned char>(c)) == 0 && c != ':' && c != '.') {
                return std::nullopt;
            }
        }
    } else {
        // An IPv6 address without brackets fails here: "::1" leaves an empty host, and "fe80::1"
        // leaves the port text ":1", which is not all digits.
        const auto colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string_view::npos) {
            port_text = authority.substr(colon + 1);
            if (port_text.empty()) {
                return std::nullopt;
            }
        }
        for (const char c : host) {
            if (!IsHostChar(c)) {
                return std::nullopt;
            }
        }
    }
    if (host.empty()) {
        return std::nullopt;
    }
    address.host = std::string(host);

    if (port_text.empty()) {
        address.port = address.https ? 443 : 80;
    } else {
        // Five digits reach at most 99999, so the sum below cannot overflow and the range check
        // catches the rest.
        if (port_text.size() > 5) {
            return std::nullopt;
        }
        int port = 0;
        for (const char c : port_text) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            port = port * 10 + (c - '0');
        }
        if (port < 1 || port > 65535) {
            return std::nullopt;
        }
        address.port = port;
    }

    if (path.empty()) {
        address.path = "/";
    } else if (path.front() == '?') {
        address.path = "/" + std::string(path);
    } else {
        address.path = std::string(path);
    }
    return address;
}

}  // namespace services
