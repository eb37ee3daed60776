/*
 * Turns a path into text with forward slashes between its parts.
 */
#include <filesystem>
#include <string>

std::string shown(const std::filesystem::path& p) { return p.generic_string(); }
