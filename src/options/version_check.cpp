#include "options/version_check.h"

#include <cctype>

#include "core/variants.h"

namespace vireon {
namespace {

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

int Conv_Version(std::string_view text) {
    const auto blank = text.find(' ');
    const std::string_view version =
        trim(blank == std::string_view::npos ? text : text.substr(blank + 1));
    if (version.size() < 5) return -1;
    int n = 0;
    for (const char c : {version[0], version[2], version[3], version[4]}) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

bool reply_names_version(std::string_view reply) {
    return Conv_Version(trim(reply)) != -1;
}

bool Check_Version(int variant, std::string_view reply) {
    if (!is_own_edition(variant)) return false;
    std::string upper(trim(reply));
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (upper.empty() || upper == "VER. 0.000") return false;
    const int own = Conv_Version(vireon::variant(variant).version_text);
    const int offered = Conv_Version(trim(reply));
    return own != -1 && offered != -1 && offered > own;
}

std::string http_reply_body(std::string_view response, std::size_t max_body) {
    // "HTTP/1.x 200 ..." on the first line.
    const auto line_end = response.find("\r\n");
    const std::string_view status = response.substr(0, line_end);
    if (!status.starts_with("HTTP/")) return {};
    const auto space = status.find(' ');
    if (space == std::string_view::npos || status.substr(space + 1, 3) != "200") return {};
    if (status.size() > space + 4 && status[space + 4] != ' ') return {};
    const auto head_end = response.find("\r\n\r\n");
    if (head_end == std::string_view::npos) return {};
    return std::string(response.substr(head_end + 4, max_body));
}

std::string http_get_request(std::string_view host, std::string_view path) {
    return "GET " + std::string(path) + " HTTP/1.0\r\nHost: " + std::string(host) +
           "\r\nUser-Agent: Vireon\r\nConnection: close\r\n\r\n";
}

}  // namespace vireon
