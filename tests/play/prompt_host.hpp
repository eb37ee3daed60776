#pragma once
// A hosted application whose native prompts take scripted answers, recording the title of every
// prompt it was asked.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/prompt_slot.hpp"
#include "framework/hosted_app.hpp"
#include "support/temp_folder.hpp"

namespace qlm::test {

class PromptHost {
 public:
  PromptHost(const std::filesystem::path& folder, const std::string& answers,
             std::vector<fw::CommandDecl> table = {}, fw::SetupFn extra = nullptr) {
    app::native_prompt_slot().reset_for_tests();
    write_file(folder / "prompts.json", answers);
    fw::headless::HeadlessOptions options;
    options.prompts = folder / "prompts.json";
    host_ = std::make_unique<HostedApp>(std::move(table), options, [this, extra](fw::App& app) {
      app.set_log_sink([this](std::string_view line) {
        std::lock_guard lock(mutex_);
        if (line.starts_with("headless prompt: ")) prompts_.emplace_back(line.substr(17));
      });
      return extra ? extra(app) : std::expected<void, std::string>{};
    });
  }
  fw::App& app() { return host_->app(); }
  HostedApp& hosted() { return *host_; }
  std::vector<std::string> prompts() {
    std::lock_guard lock(mutex_);
    return prompts_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> prompts_;
  std::unique_ptr<HostedApp> host_;
};

}  // namespace qlm::test
