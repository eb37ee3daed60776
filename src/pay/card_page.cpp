#include "pay/card_page.hpp"

#include <array>

#include "pay/card_page_files.hpp"

namespace qlm::pay {
namespace {

constexpr const char* kPermissionsPolicy =
    "camera=(), microphone=(), geolocation=(), display-capture=(), clipboard-read=(), usb=(), serial=(), "
    "hid=(), bluetooth=(), payment=(), publickey-credentials-get=(), screen-wake-lock=(), "
    "xr-spatial-tracking=()";
constexpr const char* kPlainText = "text/plain; charset=utf-8";

std::string replaced(std::string_view source, std::string_view placeholder, std::string_view value) {
  std::string out(source);
  for (auto at = out.find(placeholder); at != std::string::npos;
       at = out.find(placeholder, at + value.size()))
    out.replace(at, placeholder.size(), value);
  return out;
}

struct CardFile {
  std::string_view path;
  std::string_view type;
  std::string body;
};

// Built once from the program's text and the provider's settings.
const std::array<CardFile, 4>& card_files() {
  static const std::array<CardFile, 4> files = [] {
    const auto provider = platform::card_provider_settings();
    return std::array<CardFile, 4>{
        CardFile{"/card.html", "text/html; charset=utf-8",
                 replaced(kCardHtmlSource, "__QLM_SDK_SCRIPT__", provider.sdk_script)},
        CardFile{"/card.js", "text/javascript; charset=utf-8",
                 replaced(kCardJsSource, "__QLM_CHALLENGE_ORIGIN__", provider.site_host)},
        CardFile{"/card.css", "text/css; charset=utf-8", std::string(kCardCss)},
        CardFile{"/tokens.css", "text/css; charset=utf-8", std::string(kCardTokensCss)}};
  }();
  return files;
}

const std::string& policy() {
  static const std::string text = card_page_policy(platform::card_provider_settings());
  return text;
}

fw::SchemeResponse answer(int status, std::string_view type, std::string body) {
  fw::SchemeResponse response;
  response.status = status;
  response.headers = {{"Content-Type", std::string(type)},   {"Content-Security-Policy", policy()},
                      {"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"},
                      {"Referrer-Policy", "strict-origin"},  {"Permissions-Policy", kPermissionsPolicy}};
  response.body = std::move(body);
  return response;
}

}  // namespace

std::string card_page_policy(const platform::CardProviderSettings& p) {
  const std::string bricks = p.static_host + "/frontend-assets/op-cho-bricks/";
  const std::string frames = p.static_api + " " + p.secure_fields + " " + p.site_host;
  return "default-src 'none'; script-src 'self' " + p.sdk_script + " " + bricks +
         "; style-src 'self' 'unsafe-inline' " + p.static_host + "/frontend-assets/" +
         "; img-src 'self' data: " + p.static_host + "; font-src " + p.static_host +
         "; connect-src ipc: http://ipc.localhost " + p.api_host + " " + p.secure_fields + " " + bricks +
         "; frame-src " + frames + "; child-src " + frames +
         "; form-action 'none'; worker-src 'none'; manifest-src 'none'; media-src 'none'; object-src 'none'; "
         "base-uri 'none'; frame-ancestors 'none'";
}

fw::SchemeResponse serve_card_page(fw::App&, const fw::SchemeRequest& request) {
  return card_page_response(request);
}

fw::SchemeResponse card_page_response(const fw::SchemeRequest& request) {
  if (request.label != "card") return answer(404, kPlainText, "");
  if (request.method != "GET") return answer(405, kPlainText, "");
  const std::string_view path = request.path.empty() ? "/" : request.path;
  for (const auto& file : card_files())
    if (file.path == path) return answer(200, file.type, file.body);
  return answer(404, kPlainText, "");
}

}  // namespace qlm::pay
