#pragma once
// The update check: whether the maker's web service names a newer version
// of this configurator than the one running.

#include <cstddef>
#include <string>
#include <string_view>

namespace vireon {

// The number of a version text such as "VER. 1.004" (1004): what follows
// the first blank, trimmed, without the point after its first digit; -1
// when fewer than five characters remain or they are no number.
int Conv_Version(std::string_view text);

// Whether the body of the service's reply names a version at all ("VER.
// 1.004", "VER. 0.000" for none newer); an error page or any other text does
// not.
bool reply_names_version(std::string_view reply);

// True when `reply` names a version newer than the variant's own. Partner
// editions have no own version and never get one.
bool Check_Version(int variant, std::string_view reply);

// The body of a raw HTTP response when its status is 200, else empty. Only
// the first `max_body` bytes of the body are kept.
std::string http_reply_body(std::string_view response, std::size_t max_body);

// The request the check sends: an HTTP/1.0 GET of `path` on `host`.
std::string http_get_request(std::string_view host, std::string_view path);

}  // namespace vireon
