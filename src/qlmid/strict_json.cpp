#include "qlmid/strict_json.hpp"

#include <set>
#include <string>
#include <vector>

namespace qlm::qlmid {

namespace {

constexpr std::size_t max_depth = 127;

class StrictBuilder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  nlohmann::json root;

  bool null() override { return put(nullptr); }
  bool boolean(bool value) override { return put(value); }
  bool number_integer(number_integer_t value) override { return put(value); }
  bool number_unsigned(number_unsigned_t value) override { return put(value); }
  bool number_float(number_float_t value, const string_t&) override { return put(value); }
  bool string(string_t& value) override { return put(std::move(value)); }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override { return open(nlohmann::json::object()); }
  bool key(string_t& key) override {
    Frame& frame = stack_.back();
    if (frame.value->contains(key)) {
      frame.duplicates.insert(key);
    }
    frame.pending_key = std::move(key);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(nlohmann::json::array()); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  struct Frame {
    nlohmann::json* value;
    std::string pending_key;
    std::set<std::string> duplicates;
  };
  std::vector<Frame> stack_;
  bool have_root_ = false;

  nlohmann::json* place(nlohmann::json value) {
    if (stack_.empty()) {
      root = std::move(value);
      have_root_ = true;
      return &root;
    }
    Frame& frame = stack_.back();
    if (frame.value->is_array()) {
      frame.value->push_back(std::move(value));
      return &frame.value->back();
    }
    nlohmann::json& slot = (*frame.value)[frame.pending_key];
    slot = std::move(value);
    return &slot;
  }
  bool put(nlohmann::json value) {
    place(std::move(value));
    return true;
  }
  bool open(nlohmann::json container) {
    if (stack_.size() >= max_depth) {
      return false;
    }
    nlohmann::json* placed = place(std::move(container));
    stack_.push_back(Frame{placed, {}, {}});
    return true;
  }
  bool close() {
    Frame& frame = stack_.back();
    for (const auto& key : frame.duplicates) {
      (*frame.value)[key] = nlohmann::json(nlohmann::json::value_t::discarded);
    }
    stack_.pop_back();
    return true;
  }
};

}  // namespace

std::optional<nlohmann::json> parse_reply_json(std::string_view text) {
  StrictBuilder builder;
  const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                            nlohmann::json::input_format_t::json, true);
  if (!ok) {
    return std::nullopt;
  }
  return std::move(builder.root);
}

const nlohmann::json* find_member(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) {
    return nullptr;
  }
  auto found = object.find(std::string(key));
  return found == object.end() ? nullptr : &*found;
}

}  // namespace qlm::qlmid
