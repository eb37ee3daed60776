#include "qlmid/base_address.hpp"

#include <curl/curl.h>

#include <memory>

namespace qlm::qlmid {

namespace {

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlFree>;

std::string_view trim(std::string_view text) {
    const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

Url parse(std::string_view text) {
    Url url(curl_url());
    if (!url) {
        return nullptr;
    }
    const std::string copy(text);
    if (curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return nullptr;
    }
    return url;
}

std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0) {
    char* value = nullptr;
    if (curl_url_get(url, which, &value, flags) != CURLUE_OK || value == nullptr) {
        return std::nullopt;
    }
    std::string out(value);
    curl_free(value);
    return out;
}

std::string ascii_lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool raw_has(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

} // namespace

bool is_loopback_http_origin(std::string_view text) {
    text = trim(text);
    Url url = parse(text);
    if (!url) {
        return false;
    }
    const auto scheme = part(url.get(), CURLUPART_SCHEME);
    const auto host = part(url.get(), CURLUPART_HOST);
    const auto path = part(url.get(), CURLUPART_PATH);
    if (!scheme || ascii_lower(*scheme) != "http" || !host) {
        return false;
    }
    // "?" or "#" anywhere means a query or fragment, empty ones included.
    if (part(url.get(), CURLUPART_USER) || part(url.get(), CURLUPART_PASSWORD) || raw_has(text, '?') ||
        raw_has(text, '#')) {
        return false;
    }
    if (path && *path != "/" && !path->empty()) {
        return false;
    }
    const std::string lowered = ascii_lower(*host);
    return lowered == "127.0.0.1" || lowered == "localhost";
}

std::optional<std::string> base_address_host_and_port(std::string_view text) {
    Url url = parse(trim(text));
    if (!url) {
        return std::nullopt;
    }
    auto host = part(url.get(), CURLUPART_HOST);
    if (!host || host->empty()) {
        return std::nullopt;
    }
    std::string out = ascii_lower(std::move(*host));
    if (auto port = part(url.get(), CURLUPART_PORT, CURLU_NO_DEFAULT_PORT)) {
        out += ":" + *port;
    }
    return out;
}

} // namespace qlm::qlmid
