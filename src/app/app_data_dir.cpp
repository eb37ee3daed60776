#include "app/app_data_dir.hpp"

#include <system_error>

#include "platform/data_folders.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::app {

[[nodiscard]] std::expected<std::filesystem::path, CodedError> app_data_dir() {
  constexpr std::string_view kCode = "CORE_INSTALL_CONFIG_FAILED";
  auto roaming = platform::roaming_data_dir();
  if (!roaming) return std::unexpected(core_error_with_detail(kCode, {}, roaming.error().message));
  std::filesystem::path folder = *roaming / platform::utf8_path(kApplicationIdentifier);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(core_error_with_detail(kCode, {}, ec));
  return folder;
}

}  // namespace qlm::app
