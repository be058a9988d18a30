#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace services {

// Where the configuration document lives: an http:// or https:// address split into the parts
// the HTTP client needs.
struct ConfigAddress {
    bool https = false;
    std::string host;  // without the brackets of an IPv6 literal
    int port = 0;      // 80 or 443 when the address names none
    std::string path;  // path and query, "/" when the address has none

    // "scheme://host:port", safe for log lines (no path or query, which may carry a token).
    std::string Origin() const;
};

// nullopt for anything but a well-formed http/https address: other schemes, user names or
// passwords in the address, an empty host, a bad port, spaces or control characters.
std::optional<ConfigAddress> ParseConfigAddress(std::string_view url);

}  // namespace services
