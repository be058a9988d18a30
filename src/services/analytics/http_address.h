#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace services {

// An http:// or https:// address split the way the HTTP client wants it. Addresses with user
// credentials, fragments, spaces or control characters are refused.
struct HttpAddress {
    std::string scheme;  // "http" or "https"
    std::string host;
    int port = 0;
    std::string path;  // starts with '/', query included

    std::string SchemeHostPort() const;

    static std::optional<HttpAddress> Parse(std::string_view address);
};

}  // namespace services
