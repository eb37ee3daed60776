// A fixture of the text-failure check: the framework keeps its framework texts.
#include <expected>
#include <functional>
#include <string>

using SetupFn = std::function<std::expected<void, std::string>(int)>;
