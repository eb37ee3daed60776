// The addresses that open a headless window's page without its token, once each, and the keys
// its page's host scripts carry for one load.
#include "framework/headless/headless_backend.hpp"
#include "framework/headless/window_server.hpp"
#include "framework/random_token.hpp"

namespace qlm::fw::headless {

std::string WindowServer::one_time_address(bool offered) {
  return origin() + "/?qlm_open=" + codes_.add(backend_.open_code_lifetime(), offered);
}

std::string WindowServer::ready_address() {
  return origin() + "/?qlm_open=" + codes_.ready(backend_.open_code_lifetime());
}

std::optional<std::chrono::steady_clock::time_point> WindowServer::ready_expiry() {
  return codes_.ready_expiry();
}

bool WindowServer::open_with_code(const httplib::Request& req, httplib::Response& res) {
  if (req.method != "GET" || req.path != "/" || !req.has_param("qlm_open")) return false;
  // Only a navigation the player made (an address opened from outside any page) spends it: no
  // page, frame or script of another window can.
  const std::string site = req.get_header_value("Sec-Fetch-Site");
  const std::string dest = req.get_header_value("Sec-Fetch-Dest");
  const std::string origin = req.get_header_value("Origin");
  const bool to_document =
      (dest.empty() || dest == "document") && (origin.empty() || origin == this->origin());
  const bool navigation = (site.empty() || site == "none") && to_document;
  // An address the main page offers is opened from a link there: a top-level navigation of the
  // same site that the player's own click started.
  const bool from_offer = site == "same-site" && dest == "document" && origin.empty() &&
                          req.get_header_value("Sec-Fetch-Mode") == "navigate" &&
                          req.get_header_value("Sec-Fetch-User") == "?1";
  const auto spent = codes_.spend(req.get_param_value("qlm_open"), navigation, from_offer);
  if (!spent.valid) {
    res.status = 403;
    res.body.clear();
    return true;
  }
  if (spent.was_ready) backend_.ready_address_used(decl_.label);
  // The page is answered here, at this address: no redirect, so the key of its scripts reaches
  // nobody else, and the address it was opened with no longer opens it.
  const auto scheme = scheme_page();
  if (scheme) {
    serve_scheme_page(scheme->scheme, scheme->path, std::string(), spent.load, res);
  } else {
    serve_asset(req, "/" + decl_.page, spent.load, res);
  }
  return true;
}

bool WindowServer::script_granted(const httplib::Request& req, OpenCodes::Script which) {
  if (has_token(req)) return true;
  const std::string load = req.get_param_value("load");
  if (load.empty()) return false;
  // Fetched by the page's own script tag, nothing else.
  const std::string site = req.get_header_value("Sec-Fetch-Site");
  const std::string dest = req.get_header_value("Sec-Fetch-Dest");
  if (!(site.empty() || site == "same-origin") || !(dest.empty() || dest == "script")) return false;
  return codes_.take_script(load, which);
}

void WindowServer::serve_load(httplib::Response& res) {
  res.set_content(Json{{"load", codes_.add_load(true)}}.dump(), "application/json");
}

}  // namespace qlm::fw::headless
