#include "framework/gtk/scheme_handlers.hpp"

#include <memory>
#include <utility>
#include <vector>

#include "framework/app.hpp"
#include "framework/call_body.hpp"
#include "framework/gtk/gtk_backend.hpp"
#include "framework/gtk/web_window.hpp"
#include "framework/scheme.hpp"
#include "platform/credentials/secret_text.hpp"

namespace qlm::fw::gtk {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct SchemeData {
  GtkBackend* backend;
  App* app;
  std::string scheme;
};

void respond(WebKitURISchemeRequest* request, guint status, const std::string& body, const char* type,
             const Headers& headers) {
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  if (type) webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The header set replaces the response's own, so the type goes in it too: without it a style
  // sheet sent with "nosniff" is refused.
  if (type) soup_message_headers_replace(h, "Content-Type", type);
  for (const auto& [name, value] : headers) soup_message_headers_append(h, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, h);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

std::string header(WebKitURISchemeRequest* request, const char* name) {
  SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(request);
  const char* v = h ? soup_message_headers_get_one(h, name) : nullptr;
  return v ? v : "";
}

std::string method_of(WebKitURISchemeRequest* request) {
  const char* m = webkit_uri_scheme_request_get_http_method(request);
  return m ? m : "GET";
}

// A private scheme of the application: its handler answers whole, knowing the asking window.
void serve_registered(WebKitURISchemeRequest* request, SchemeData* d) {
  auto it = d->app->schemes().find(d->scheme);
  auto window = d->backend->window_for_view(webkit_uri_scheme_request_get_web_view(request));
  const std::string label = window ? window->label() : "";
  const std::string method = method_of(request);
  const char* raw = webkit_uri_scheme_request_get_path(request);
  const std::string path = raw && *raw ? raw : "/";
  std::string query;
  if (const char* uri = webkit_uri_scheme_request_get_uri(request)) {
    std::string_view u(uri);
    const auto q = u.find('?');
    if (q != std::string_view::npos) query = std::string(u.substr(q + 1, u.find('#', q) - q - 1));
  }
  SchemeResponse answer = it->second(*d->app, SchemeRequest{label, method, path, query});
  std::string type = answer.header("Content-Type");
  Headers headers;
  for (const auto& [name, value] : answer.headers)
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") != 0) headers.emplace_back(name, value);
  respond(request, static_cast<guint>(answer.status), answer.body, type.empty() ? nullptr : type.c_str(),
          headers);
}

// Pages and assets. Each scheme's host part is ignored: the path alone names the asset.
void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  auto* d = static_cast<SchemeData*>(data);
  if (d->scheme != kPageScheme && d->app->schemes().contains(d->scheme)) return serve_registered(request, d);
  const std::string method = method_of(request);
  if (method != "GET" && method != "HEAD") return respond(request, 405, "", "text/plain", {});
  const char* raw = webkit_uri_scheme_request_get_path(request);
  std::string path = raw && *raw ? raw : "/";
  std::optional<AssetResponse> asset;
  if (d->scheme == kPageScheme) asset = d->app->context().assets->serve(path);
  if (!asset) return respond(request, 404, "", "text/plain", {{"Cache-Control", "no-store"}});
  Headers headers{{"X-Content-Type-Options", "nosniff"}};
  if (asset->csp) headers.emplace_back("Content-Security-Policy", *asset->csp);
  respond(request, 200, asset->body, asset->content_type.c_str(), headers);
}

std::string decode_command(const char* raw_path) {
  std::string path = raw_path ? raw_path : "";
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  char* decoded = g_uri_unescape_string(path.c_str(), nullptr);
  if (!decoded) return {};
  std::string out = decoded;
  g_free(decoded);
  return out;
}

// Reads the whole body, or none when it is larger than a call may be.
std::optional<std::string> read_body(WebKitURISchemeRequest* request) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  std::string body;
  if (!stream) return body;
  // The body of a page's fetch is already in memory: this read does not wait on anything.
  char chunk[64 * 1024];
  for (;;) {
    gssize n = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
    if (n <= 0) break;
    body.append(chunk, static_cast<std::size_t>(n));
    if (body.size() > kMaxCallBody) {
      g_object_unref(stream);
      return std::nullopt;
    }
  }
  g_object_unref(stream);
  return body;
}

// The command channel. The calling window is the one whose web view sent the request.
void serve_ipc(WebKitURISchemeRequest* request, gpointer data) {
  auto* d = static_cast<SchemeData*>(data);
  const std::string origin = header(request, "Origin");
  // Only the application's own pages (its assets' origin and its private schemes') may read the
  // answers.
  auto own_origin = [d](std::string_view o) {
    if (o == kPageOrigin) return true;
    for (const auto& [scheme, handler] : d->app->schemes())
      if (o == scheme + "://localhost") return true;
    return false;
  };
  Headers cors{{"Cache-Control", "no-store"}};
  if (own_origin(origin)) {
    cors.emplace_back("Access-Control-Allow-Origin", origin);
    cors.emplace_back("Vary", "Origin");
  }
  const std::string method = method_of(request);
  if (method == "OPTIONS") {
    cors.emplace_back("Access-Control-Allow-Methods", "POST");
    cors.emplace_back("Access-Control-Allow-Headers", "Content-Type");
    return respond(request, 204, "", nullptr, cors);
  }
  auto fail = [&](guint status, const std::string& text) {
    respond(request, status, Json(text).dump(-1, ' ', false, Json::error_handler_t::replace),
            "application/json", cors);
  };
  if (method != "POST") return fail(405, "commands are sent with POST");
  auto window = d->backend->window_for_view(webkit_uri_scheme_request_get_web_view(request));
  if (!window) return fail(403, "the request comes from no window of the application");

  Invocation inv;
  inv.command = decode_command(webkit_uri_scheme_request_get_path(request));
  inv.window_label = window->label();
  auto body = read_body(request);
  if (!body) return fail(413, "the request body is too large");
  auto read = read_call_body(inv, header(request, "Content-Type"), *body);
  platform::wipe_string(*body);  // it may carry a password or a code
  if (!read) return fail(400, read.error());

  // A page of any other origin, or a frame inside the page from elsewhere, is not the
  // application's own page.
  const char* page = webkit_web_view_get_uri(webkit_uri_scheme_request_get_web_view(request));
  std::string_view page_uri = page ? page : "";
  const std::string page_origin(page_uri.substr(0, page_uri.find('/', page_uri.find("://") + 3)));
  const bool local = page && own_origin(page_origin) && (origin.empty() || origin == page_origin);

  // The answer may come from any thread; the request is finished on the main thread.
  g_object_ref(request);
  auto queue = d->backend->queue();
  inv.reply = std::make_shared<Reply>([queue, request, cors](bool ok, Json value) {
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    queue->post([request, cors, ok, text = std::move(text)] {
      respond(request, ok ? 200 : 400, text, "application/json", cors);
      g_object_unref(request);
    });
  });
  d->app->invoke_from_page(std::move(inv), local);
}

void register_one(WebKitWebContext* context, const std::string& scheme,
                  WebKitURISchemeRequestCallback callback, GtkBackend& backend, App& app) {
  auto* data = new SchemeData{&backend, &app, scheme};
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), callback, data,
                                         [](gpointer p) { delete static_cast<SchemeData*>(p); });
}

}  // namespace

void register_schemes(WebKitWebContext* context, GtkBackend& backend, App& app) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Pages load their scripts and style sheets with `crossorigin`: a scheme that is not
  // CORS-enabled would have WebKit refuse those loads, leaving the page unstyled.
  register_one(context, std::string(kPageScheme), &serve_asset, backend, app);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kPageScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kPageScheme).c_str());
  for (const auto& [scheme, handler] : app.schemes()) {
    if (scheme == kPageScheme || scheme == kIpcScheme) continue;
    register_one(context, scheme, &serve_asset, backend, app);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  }
  register_one(context, std::string(kIpcScheme), &serve_ipc, backend, app);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kIpcScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kIpcScheme).c_str());
}

}  // namespace qlm::fw::gtk
