// The page of a headless window: the interface's page and assets, a private scheme's pages, and
// the question page; each page with the host's scripts put in before its own.
#include <strings.h>

#include "framework/app.hpp"
#include "framework/headless/answer_bytes.hpp"
#include "framework/headless/window_server.hpp"
#include "framework/scheme.hpp"

namespace qlm::fw::headless {
namespace {

// The host's scripts go into the page before any of its own: the window's init script, the bridge,
// then the host script.
void insert_host_scripts(std::string& html, bool with_init, const std::string& load) {
  const std::string key = load.empty() ? std::string() : "?load=" + load;
  std::string tags;
  if (with_init) tags += "<script src=\"/__qlm/init.js" + key + "\"></script>";
  tags += "<script src=\"/__qlm/bridge.js" + key + "\"></script>";
  auto head = html.find("<head>");
  html.insert(head == std::string::npos ? 0 : head + 6, tags);
}

}  // namespace

std::string WindowServer::page_path() const {
  const auto scheme = scheme_page();
  return scheme ? scheme->path : "/" + decl_.page;
}

std::optional<LocalSchemePage> WindowServer::scheme_page() const {
  if (!decl_.url) return std::nullopt;
  auto page = local_scheme_page(*decl_.url);
  if (!page || !app_.schemes().contains(page->scheme)) return std::nullopt;
  return page;
}

void WindowServer::serve_scheme_page(const std::string& scheme, std::string path, const std::string& query,
                                     const std::string& load, httplib::Response& res) {
  if (path.empty()) path = "/";
  SchemeRequest request{decl_.label, "GET", path, query};
  SchemeResponse answer = app_.schemes().at(scheme)(app_, request);
  std::string type = answer.header("Content-Type");
  if (type.empty()) type = "application/octet-stream";
  for (auto& [name, value] : answer.headers) {
    if (strcasecmp(name.c_str(), "Content-Type") == 0) continue;
    // This host is the page's command channel: its own origin joins the policy's connect sources.
    if (name == "Content-Security-Policy") {
      const std::string directive = "connect-src";
      if (auto at = value.find(directive); at != std::string::npos)
        value.insert(at + directive.size(), " " + origin());
    }
    res.set_header(name, value);
  }
  res.status = answer.status;
  if (type.starts_with("text/html") && answer.status == 200)
    insert_host_scripts(answer.body, !decl_.init_script.empty(), load);
  send_as_is(res, std::move(answer.body), type);
}

void WindowServer::serve_asset(const httplib::Request& req, std::string path, const std::string& load,
                               httplib::Response& res) {
  if (question_) {
    if (path != "/" && path != page_path()) {
      res.status = 404;
      return;
    }
    std::string html(question_page_html());
    insert_host_scripts(html, false, load);
    res.set_header("Content-Security-Policy", std::string(question_page_policy()));
    return send_as_is(res, std::move(html), "text/html");
  }
  if (const auto scheme = scheme_page()) {
    const auto q = req.target.find('?');
    return serve_scheme_page(scheme->scheme, path,
                             load.empty() && q != std::string::npos ? req.target.substr(q + 1) : "", load,
                             res);
  }
  // The asset set decodes the path itself, so it gets the path as sent.
  if (path == "/") path += decl_.page;
  const auto& assets = *app_.context().assets;
  auto asset = accepts_brotli(req.get_header_value("Accept-Encoding")) ? assets.serve_compressed(path)
                                                                       : assets.serve(path);
  if (!asset) {
    res.status = 404;
    return;
  }
  if (asset->csp) res.set_header("Content-Security-Policy", *asset->csp);
  // A page is never kept: it may carry the key of its load.
  if (asset->content_type != "text/html") res.set_header("Cache-Control", "no-cache");
  if (!asset->brotli.empty()) {
    res.set_header("Content-Encoding", "br");
    res.set_header("Vary", "Accept-Encoding");
    return send_as_is(res, asset->brotli, asset->content_type);
  }
  if (asset->content_type == "text/html") insert_host_scripts(asset->body, !decl_.init_script.empty(), load);
  send_as_is(res, std::move(asset->body), asset->content_type);
}

}  // namespace qlm::fw::headless
