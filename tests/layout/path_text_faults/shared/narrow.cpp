// The text-path check's own fixture: one fault, and the same call where the system's own form may make it.
#include <filesystem>
#include <string>

std::string shown(const std::filesystem::path& p) { return p.filename().string(); }
