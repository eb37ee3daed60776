#pragma once

#include <string>
#include <string_view>

namespace qlm::platform {

// Overwrites the whole allocated buffer of a string with zeros (not only its length) in a way
// the compiler may not remove, then empties it.
void wipe_string(std::string& text) noexcept;

// A text that holds a secret (token, password). Its buffer is wiped whenever it is replaced or
// dropped. It has no stream operator and no implicit conversion, so it cannot slip into a log
// line or an error detail by accident; `reveal` names every place that reads it.
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string_view text) : text_(text) {}
  explicit SecretText(std::string&& text) noexcept : text_(std::move(text)) {}
  SecretText(const SecretText& other) : text_(other.text_) {}
  SecretText(SecretText&& other) noexcept : text_(std::move(other.text_)) { wipe_string(other.text_); }
  SecretText& operator=(const SecretText& other) {
    if (this != &other) {
      wipe_string(text_);
      text_ = other.text_;
    }
    return *this;
  }
  SecretText& operator=(SecretText&& other) noexcept {
    if (this != &other) {
      wipe_string(text_);
      text_ = std::move(other.text_);
      wipe_string(other.text_);
    }
    return *this;
  }
  ~SecretText() { wipe_string(text_); }

  [[nodiscard]] std::string_view reveal() const noexcept { return text_; }
  [[nodiscard]] bool empty() const noexcept { return text_.empty(); }
  [[nodiscard]] std::size_t size() const noexcept { return text_.size(); }
  void clear() noexcept { wipe_string(text_); }

  // Same length and same bytes.
  friend bool operator==(const SecretText& a, const SecretText& b) noexcept { return a.text_ == b.text_; }

 private:
  std::string text_;
};

}  // namespace qlm::platform
