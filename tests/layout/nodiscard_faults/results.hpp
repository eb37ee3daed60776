// A fixture of the nodiscard check: results named by an alias, which hold in every file.
#pragma once
#include <expected>
#include <string>

using Loaded = std::expected<std::string, int>;
template <class T>
using Maybe = std::expected<T, int>;
