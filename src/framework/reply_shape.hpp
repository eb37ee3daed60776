#pragma once
// The shape of a command's reply, declared with the command and exported with it, so the
// interface's reply types come from the core's declaration. A shape is a small JSON description:
//   {"type":"unknown"|"null"|"boolean"|"text"|"number"}
//   {"type":"texts","values":["a","b"]}                 one of these strings
//   {"type":"list","of":SHAPE}    {"type":"nullable","of":SHAPE}    {"type":"map","of":SHAPE}
//   {"type":"record","fields":[{"key":"k","shape":SHAPE,"optional":false}, ...], "name":"N"}
//   {"type":"one_of","of":[SHAPE, ...]}
// A record of the codec gets its shape from its field list (`app::shape_of<T>()`); the helpers
// here describe plain values and the replies a body builds by hand.
#include <initializer_list>
#include <string_view>
#include <vector>

#include "framework/json.hpp"

namespace qlm::fw::reply {

Json unknown();  // a reply the interface reads without a declared shape
Json null();     // the call answers null: it only reports that it was done
Json boolean();
Json text();
Json number();
Json texts(std::initializer_list<std::string_view> values);
Json texts(const std::vector<std::string_view>& values);
Json list(Json of);
Json nullable(Json of);
Json map(Json of);  // an object whose keys are data, each value of one shape
Json one_of(std::vector<Json> shapes);

struct Member {
  std::string_view key;
  Json shape;
  bool optional = false;  // the key may be left out
};
// A record of the codec carries its name: the interface names its type after it.
Json record(std::vector<Member> members, std::string_view name = {});
inline Member opt(std::string_view key, Json shape) { return {key, std::move(shape), true}; }

}  // namespace qlm::fw::reply
