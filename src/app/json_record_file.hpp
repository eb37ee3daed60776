#pragma once
// Typed state files: the JSON file store carrying records of the record codec.
#include <expected>
#include <optional>
#include <string_view>

#include "app/json_file_store.hpp"
#include "app/record_codec.hpp"

namespace qlm::app {

// None when the file does not exist; invalid when it is not the record's JSON form.
template <typename T>
[[nodiscard]] std::expected<std::optional<T>, StoreError> read_json_file(const JsonFileStore& store,
                                                                         std::string_view name) {
  auto bytes = store.read_bytes(name);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return std::optional<T>{};
  auto record = decode_json<T>(**bytes);
  if (!record) return std::unexpected(StoreError::invalid);
  return std::optional<T>(std::move(*record));
}

template <typename T>
[[nodiscard]] std::expected<void, StoreError> write_json_file(const JsonFileStore& store,
                                                              std::string_view name, const T& record,
                                                              Layout layout = Layout::compact) {
  auto text = encode_json(record, layout);
  if (!text) return std::unexpected(StoreError::serialization);
  return store.write_bytes(name, *text);
}

inline bool json_file_exists(const JsonFileStore& store, std::string_view name) { return store.exists(name); }

[[nodiscard]] inline std::expected<void, StoreError> remove_json_file(const JsonFileStore& store,
                                                                      std::string_view name) {
  return store.remove(name);
}

}  // namespace qlm::app
