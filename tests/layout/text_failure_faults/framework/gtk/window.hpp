// A fixture of the text-failure check: the framework's GTK backend keeps its texts too.
#include <expected>
#include <string>

[[nodiscard]] std::expected<int, std::string> create_gtk_window();
