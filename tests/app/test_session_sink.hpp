#pragma once
// A game session log stand-in for tests: installed once per test process, steered per test.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/session_log_hook.hpp"

namespace qlm::test {

class TestSessionSink : public app::SessionLogSink {
 public:
  static TestSessionSink& instance() {
    static TestSessionSink sink;
    static bool installed = app::install_session_log_sink(&sink);
    (void)installed;
    return sink;
  }
  bool is_launch_code(std::string_view code) const override {
    return code.starts_with("CORE_LAUNCH_") || code.starts_with("CORE_GUARD_") ||
           code.starts_with("CORE_PROTECT_");
  }
  std::optional<std::filesystem::path> session_log_path() const override {
    std::lock_guard g(mu_);
    return folder_;
  }
  void append_session_log(const std::filesystem::path& folder, std::string_view text) const override {
    std::lock_guard g(mu_);
    lines_.push_back(folder.string() + "|" + std::string(text));
  }
  void open(std::optional<std::filesystem::path> folder) {
    std::lock_guard g(mu_);
    folder_ = std::move(folder);
    lines_.clear();
  }
  std::vector<std::string> lines() const {
    std::lock_guard g(mu_);
    return lines_;
  }

 private:
  mutable std::mutex mu_;
  std::optional<std::filesystem::path> folder_;
  mutable std::vector<std::string> lines_;
};

}  // namespace qlm::test
