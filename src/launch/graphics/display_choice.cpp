#include "launch/graphics/display_choice.hpp"

#include "app/app_data_dir.hpp"
#include "app/path_text.hpp"
#include "platform/atomic_file.hpp"
#include "platform/plain_file.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::launch {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> choice_path(std::string_view name) {
  auto dir = app::app_data_dir();
  if (!dir) return std::nullopt;
  return *dir / platform::utf8_path(name);
}

// The file's bytes when it is a plain file of at most 4 KiB; a link is never followed.
std::optional<std::string> read_small_file(const fs::path& path) {
  auto bytes = platform::read_plain_file(path, kChoiceFileMaxBytes);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

template <class R>
std::optional<R> load_choice(const fs::path& path) {
  auto bytes = read_small_file(path);
  if (!bytes) return std::nullopt;
  auto record = app::decode_json<R>(*bytes);
  if (!record || record->version != 1) return std::nullopt;
  return *record;
}

template <class R>
ChoiceResult save_choice(const fs::path& path, const R& record) {
  auto text = app::encode_json(record, app::Layout::indented);
  if (!text) return std::unexpected(settings_failure(app::path_text(path) + ": " + text.error().message));
  if (auto w = platform::write_file_atomically(path, *text); !w) {
    return std::unexpected(settings_failure(app::path_text(path) + ": " + w.error()));
  }
  return {};
}

}  // namespace

std::optional<fs::path> video_choice_path() { return choice_path(kVideoChoiceFile); }
std::optional<fs::path> dlss_choice_path() { return choice_path(kDlssChoiceFile); }

std::optional<DisplayMode> load_display_choice(const fs::path& path) {
  auto c = load_choice<DisplayChoice>(path);
  if (!c) return std::nullopt;
  return c->display_mode;
}

bool load_dlss_choice(const fs::path& path) {
  auto c = load_choice<DlssChoice>(path);
  return c && c->dlss;
}

DisplayMode read_display_choice() {
  auto path = video_choice_path();
  if (!path) return DisplayMode::borderless;
  return load_display_choice(*path).value_or(DisplayMode::borderless);
}

ChoiceResult save_display_choice(const fs::path& path, DisplayMode mode) {
  return save_choice(path, DisplayChoice{1, mode});
}

ChoiceResult save_dlss_choice(const fs::path& path, bool dlss) {
  return save_choice(path, DlssChoice{1, dlss});
}

ChoiceResult remove_choice_file(const fs::path& path) {
  std::error_code ec;
  if (fs::remove(path, ec) || !ec) return {};
  return std::unexpected(settings_failure(app::path_text(path) + ": " + ec.message()));
}

std::expected<ChoiceSave, app::CodedError> prepare_choice_save(std::optional<DisplayMode> mode,
                                                               std::optional<bool> dlss) {
  ChoiceSave plan;
  if (mode) {
    auto path = video_choice_path();
    if (!path) return std::unexpected(app::CodedError{app::format_coded_error(kSettingsFailed)});
    plan.video = ChoiceSave::Video{*path, load_display_choice(*path), *mode};
  }
  if (dlss) {
    auto path = dlss_choice_path();
    if (!path) return std::unexpected(app::CodedError{app::format_coded_error(kSettingsFailed)});
    plan.dlss = ChoiceSave::Dlss{*path, *dlss};
  }
  return plan;
}

ChoiceResult commit_choices(const ChoiceSave& plan, const WriteSet& written) {
  std::optional<app::CodedError> failure;
  bool video_written = false;
  if (plan.video) {
    if (auto s = save_display_choice(plan.video->path, plan.video->next); !s)
      failure = s.error();
    else
      video_written = true;
  }
  if (!failure && plan.dlss) {
    if (auto s = save_dlss_choice(plan.dlss->path, plan.dlss->next); !s) {
      failure = s.error();
      if (video_written) {
        const auto back = plan.video->previous ? save_display_choice(plan.video->path, *plan.video->previous)
                                               : remove_choice_file(plan.video->path);
        if (!back) failure = app::CodedError{app::format_coded_error(kVideoPartial)};
      }
    }
  }
  if (!failure) return {};
  if (auto undo = undo_settings_writes(written); !undo) return std::unexpected(undo.error());
  const bool partial = failure->text == kVideoPartial;
  return std::unexpected(app::CodedError{app::format_coded_error(partial ? kVideoPartial : kSettingsFailed)});
}

}  // namespace qlm::launch
