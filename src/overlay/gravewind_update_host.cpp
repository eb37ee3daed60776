#include "overlay/gravewind_update_host.hpp"

#include <cerrno>

#include "app/event_table.hpp"
#include "app/json_record_file.hpp"
#include "app/log_writer.hpp"
#include "game_modules/account_ticket_issuer.hpp"
#include "game_modules/module_session.hpp"
#include "game_modules/modules_state.hpp"
#include "launch/adapters/adapter_records.hpp"
#include "launch/game_folder/quiet_game_folder.hpp"
#include "launch/graphics/display_choice.hpp"
#include "launch/process/game_jobs.hpp"
#include "launch/process/game_processes.hpp"
#include "launch/process/running_game.hpp"
#include "overlay/channel_policy.hpp"
#include "overlay/feed_source.hpp"
#include "overlay/policy_source.hpp"
#include "overlay/state_folder.hpp"
#include "platform/file_at.hpp"
#include "platform/folder_trust.hpp"
#include "platform/free_space.hpp"
#include "qlm-adopted-feed/keys.hpp"

namespace qlm::overlay {
namespace {

constexpr std::string_view kGameId = "gravewind";
// The overlay apply's entry in the history's staged entries.
constexpr std::string_view kHistoryTag = "overlay-apply";

class GravewindUpdateHost final : public GameUpdateHost {
 public:
  GravewindUpdateHost(fw::App& app, std::shared_ptr<UpdateSettings> prefs,
                      std::shared_ptr<downloads::DownloadManager> downloads,
                      std::filesystem::path state_folder, bool state_resolved)
      : app_(app.link()),
        prefs_(std::move(prefs)),
        downloads_(std::move(downloads)),
        state_folder_(std::move(state_folder)),
        state_resolved_(state_resolved) {}

  // The folder the play flow would use without asking (an untrusted one too: the controller
  // checks its trust itself).
  std::optional<std::filesystem::path> game_folder() override {
    if (!state_resolved_) return std::nullopt;
    return launch::resolve_game_folder();
  }

  bool game_folder_trusted(const std::filesystem::path& folder) override {
    return game_folder_passes_trust(folder);
  }

  // The play flow's records first, then its game jobs, then the process list; a list that
  // cannot be read counts as a running game.
  bool game_busy() override {
    if (launch::running_game_pid().load() != 0 || launch::adapter_launch_state().pid() != 0) return true;
    if (launch::job_has_active_processes()) return true;
    const auto running = launch::is_game_process_running();
    return !running || *running;
  }

  std::int64_t now_unix() override { return wall_clock_seconds(); }

  feed::ChannelCode channel_from_policy() override {
    const auto news = news_base();
    if (!news) {
      app::launcher_log("channel: no base; stable");
      return feed::kChannelStable;
    }
    auto session = state<game_modules::ModuleSession>();
    if (!session) {
      app::launcher_log("channel: the module session state is not managed; stable");
      return feed::kChannelStable;
    }
    const auto social = social_base(*news);
    if (!social) return feed::kChannelStable;
    const auto source = policy_source(*news);
    if (!source) {
      app::launcher_log("channel: the pinned base is not acceptable for the policy client; stable");
      return feed::kChannelStable;
    }
    PolicyLookup lookup{cache_, *session, *social,
                        [source](const game_modules::ModuleCredential& credential) -> PolicyAnswer {
                          auto channel = fetch_policy_channel(*source, credential);
                          if (channel) return *channel;
                          return std::unexpected(channel.error() == PolicyFailure::unauthorized
                                                     ? PolicyAnswerFailure::unauthorized
                                                     : PolicyAnswerFailure::other);
                        },
                        state_folder_};
    return resolve_channel_policy(lookup, std::chrono::steady_clock::now());
  }

  std::optional<feed::ChannelCode> confirmed_channel() override {
    const std::int64_t now = wall_clock_seconds();
    auto session = state<game_modules::ModuleSession>();
    if (!session) return std::nullopt;
    const auto binding = session->current_module_credential();
    if (!binding) {
      cache_.clear();
      return std::nullopt;
    }
    return read_channel_record(state_folder_, binding->account_id, now);
  }

  void forget_channel() override {
    cache_.clear();
    (void)app::remove_json_file(app::JsonFileStore(state_folder_), kChannelFile);
  }

  bool renew_feed_session(feed::ChannelCode channel) override {
    if (channel == feed::kChannelStable) return false;
    const auto news = news_base();
    if (!news) return false;
    const auto social = social_base(*news);
    auto session = state<game_modules::ModuleSession>();
    if (!social || !session) return false;
    const auto bearer = feed_bearer(channel, *session, *social);
    if (!bearer) return false;
    auto renewed = session->renew_module_credential(*social, kGameId, *bearer);
    if (!renewed) {
      app::launcher_log("feed: renewing the module session failed (code " + renewed.error().code + ")");
      return false;
    }
    return true;
  }

  bool consent_outdated() override {
    auto account = state<qlmid::QlmId>();
    if (!account) return false;
    return game_modules::AccountTicketIssuer(account).module_consent_outdated();
  }

  std::shared_ptr<FeedSource> feed_sources(feed::ChannelCode channel) override {
    const auto news = news_base();
    if (!news) {
      app::launcher_log("sources: no base");
      return nullptr;
    }
    std::optional<game_modules::ModuleCredential> credential;
    if (channel == feed::kChannelBeta || channel == feed::kChannelDev) {
      const auto social = social_base(*news);
      auto session = state<game_modules::ModuleSession>();
      if (social && session) credential = feed_bearer(channel, *session, *social);
    }
    auto source = feed_source(*news, channel, std::move(credential));
    if (!source) {
      app::launcher_log("sources: the pinned base is not acceptable for the feed client");
      return nullptr;
    }
    return std::shared_ptr<FeedSource>(std::move(source));
  }

  const feed::KeyTable* key_table() override {
    const auto& table = feed::trusted_keys();
    return table ? &*table : nullptr;
  }

  bool dlss_chosen() override {
    if (prefs_->dlss_override.load()) return true;
    const auto path = launch::dlss_choice_path();
    return path && launch::load_dlss_choice(*path);
  }

  bool auto_update_allowed() override { return prefs_->auto_update.load(); }
  std::uint64_t speed_limit() override { return prefs_->speed_limit.load(); }

  std::optional<std::uint64_t> free_space(const std::filesystem::path& folder) override {
    const auto free = platform::free_disk_space(folder);
    if (!free.ok) return std::nullopt;
    return free.bytes;
  }

  std::optional<servers::ChangeGate::Permit> take_change_gate() override {
    return servers::change_gate().try_acquire();
  }

  void notify_changed() override {
    (void)app_->with([](fw::App& app) { app.emit(app::kGameUpdateChangedEvent, fw::Json(nullptr)); });
    if (!downloads_) return;
    downloads_->sample_download_graph(std::chrono::steady_clock::now());
    downloads_->advance_download_queue();
  }

  bool queue_turn() override {
    return !downloads_ ||
           downloads_->download_turn_granted({std::string(kGameId), downloads::OperationKind::update});
  }

  void stage_history(const HistorySummary& summary) override {
    if (!downloads_) return;
    downloads::HistoryExtras extras;
    extras.sequence = summary.sequence;
    extras.files = summary.files;
    extras.channel = summary.channel;
    downloads_->history().stage(kHistoryTag, kGameId, summary.kind, summary.bytes, summary.completed_at,
                                summary.version, std::move(extras));
  }

  std::optional<HistorySummary> staged_history() override {
    if (!downloads_) return std::nullopt;
    auto staged = downloads_->history().staged(kHistoryTag);
    if (!staged) return std::nullopt;
    return HistorySummary{staged->kind.value,           staged->bytes,
                          staged->version.value_or(""), staged->sequence.value_or(0),
                          staged->channel.value_or(""), staged->files,
                          staged->completed_at};
  }

  void settle_history(bool completed) override {
    if (downloads_) downloads_->history().settle(kHistoryTag, completed);
  }

  bool prerelease_signed_off() override { return true; }

 private:
  // The scheduler's thread may ask after the application is gone: it then finds no base, no
  // session and no account, and tells nobody of a change.
  std::optional<std::string> news_base() {
    return app_->read([](fw::App& app) { return game_modules::pinned_news_base(app); });
  }
  std::optional<std::string> social_base(const std::string& news) {
    return app_->read([&news](fw::App& app) { return game_modules::pinned_social_base(app, news); });
  }
  template <class T>
  std::shared_ptr<T> state() {
    return app_->read([](fw::App& app) { return app.states().get<T>(); });
  }

  const std::shared_ptr<fw::AppLink> app_;
  std::shared_ptr<UpdateSettings> prefs_;
  std::shared_ptr<downloads::DownloadManager> downloads_;
  std::filesystem::path state_folder_;
  bool state_resolved_;
  PolicyCache cache_;
};

}  // namespace

bool game_folder_passes_trust(const std::filesystem::path& folder) {
  std::vector<std::string> present;
  for (const char* name : {"qlm-start.exe", "qlm-start.json"}) {
    // An entry of that name in any form (a link or a folder too) goes to the check.
    const auto info = platform::entry_info(folder / name);
    if (info || info.error() != std::errc::no_such_file_or_directory) present.emplace_back(name);
  }
  return platform::folder_is_trusted(folder, present) == platform::TrustState::trusted;
}

std::shared_ptr<GameUpdateHost> new_gravewind_update_host(
    fw::App& app, std::shared_ptr<UpdateSettings> prefs,
    std::shared_ptr<downloads::DownloadManager> downloads, std::filesystem::path state_folder,
    bool state_resolved) {
  return std::make_shared<GravewindUpdateHost>(app, std::move(prefs), std::move(downloads),
                                               std::move(state_folder), state_resolved);
}

}  // namespace qlm::overlay
