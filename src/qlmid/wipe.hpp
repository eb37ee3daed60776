#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "app/json_tree.hpp"

namespace qlm::qlmid {

// Zeros the whole buffer of the text (capacity, not only length) and empties it.
void wipe_text(std::string& text) noexcept;

// Wipes every string inside the value (object keys are kept); other values are left as they are.
void wipe_json_value(nlohmann::json& value) noexcept;

// The same for a parsed tree: string values and the source texts of numbers.
void wipe_json_tree(app::JsonNode& node) noexcept;

// A request body that may hold secrets (a card token, an e-mail address, a password): whatever
// it held is wiped when it is replaced or released, in every copy.
class WipedJson : public std::optional<nlohmann::json> {
 public:
  using Base = std::optional<nlohmann::json>;
  WipedJson() = default;
  WipedJson(const WipedJson&) = default;
  WipedJson(WipedJson&&) = default;
  WipedJson(nlohmann::json value) : Base(std::move(value)) {}  // NOLINT: a body is set like the value
  WipedJson(Base value) : Base(std::move(value)) {}            // NOLINT: or like an optional one
  WipedJson& operator=(const WipedJson& other) {
    if (this != &other) {
      wipe();
      Base::operator=(static_cast<const Base&>(other));
    }
    return *this;
  }
  WipedJson& operator=(WipedJson&& other) noexcept {
    if (this != &other) {
      wipe();
      Base::operator=(std::move(static_cast<Base&>(other)));
      other.Base::reset();
    }
    return *this;
  }
  WipedJson& operator=(nlohmann::json value) {
    wipe();
    Base::operator=(std::move(value));
    return *this;
  }
  WipedJson& operator=(Base value) {
    wipe();
    Base::operator=(std::move(value));
    return *this;
  }
  ~WipedJson() { wipe(); }
  void reset() noexcept {
    wipe();
    Base::reset();
  }

 private:
  void wipe() noexcept {
    if (has_value()) wipe_json_value(**this);
  }
};

}  // namespace qlm::qlmid
