// A fixture of the text-failure check: failures typed as text above the frame floor.
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/coded_error.hpp"

namespace qlm::app {
using namespace std;
using Reason = std::string;

[[nodiscard]] std::expected<int, std::string> spelled_in_full();
[[nodiscard]] expected<int, string> spelled_without_std();
using AliasedResult = std::expected<std::optional<std::map<int, std::string>>, std::string>;
inline std::function<std::expected<bool, std::string>(int)> held_in_a_function;
[[nodiscard]] std::expected<
    std::optional<std::map<std::string, std::vector<std::pair<std::string, std::uint64_t>>>>, std::string>
split_over_lines();
[[nodiscard]] std::expected<void, Reason> through_an_alias();

// A comment may name std::expected<int, std::string>.
[[nodiscard]] std::expected<std::string, CodedError> fine_coded();
[[nodiscard]] std::expected<int, CodedError> fine_with_a_text_argument(std::map<int, std::string> names);
[[nodiscard]] std::expected<int, std::string_view> fine_view_is_no_text();
std::unexpected<std::string> fine_unexpected_alone();
}  // namespace qlm::app
