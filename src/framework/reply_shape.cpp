#include "framework/reply_shape.hpp"

#include <utility>

namespace qlm::fw::reply {
namespace {

Json of_type(std::string_view type) { return Json{{"type", type}}; }

Json wrap(std::string_view type, Json of) {
  Json out = of_type(type);
  out["of"] = std::move(of);
  return out;
}

}  // namespace

Json unknown() { return of_type("unknown"); }
Json null() { return of_type("null"); }
Json boolean() { return of_type("boolean"); }
Json text() { return of_type("text"); }
Json number() { return of_type("number"); }

Json texts(const std::vector<std::string_view>& values) {
  Json out = of_type("texts");
  out["values"] = Json::array();
  for (const auto v : values) out["values"].push_back(v);
  return out;
}
Json texts(std::initializer_list<std::string_view> values) { return texts(std::vector(values)); }

Json list(Json of) { return wrap("list", std::move(of)); }
Json nullable(Json of) { return wrap("nullable", std::move(of)); }
Json map(Json of) { return wrap("map", std::move(of)); }

Json one_of(std::vector<Json> shapes) {
  Json out = of_type("one_of");
  out["of"] = Json::array();
  for (auto& s : shapes) out["of"].push_back(std::move(s));
  return out;
}

Json record(std::vector<Member> members, std::string_view name) {
  Json out = of_type("record");
  out["fields"] = Json::array();
  for (auto& m : members)
    out["fields"].push_back(Json{{"key", m.key}, {"shape", std::move(m.shape)}, {"optional", m.optional}});
  if (!name.empty()) out["name"] = name;
  return out;
}

}  // namespace qlm::fw::reply
