#pragma once
// A TLS content host that serves files by their SHA-256 under a path prefix ("/files/" unless
// told otherwise) from a FileShelf: whole or as one byte range, with scripted faults per file.
// It can serve the same files under further prefixes (a feed's channels) and publish documents at
// fixed paths (a feed's signed index and guard manifests; their faults are scripted replies of
// the route).
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_service.hpp"
#include "fakes/file_shelf.hpp"

namespace qlm::fakes {

class ContentHost : public FakeService {
 public:
  using FaultKind = FileShelf::FaultKind;
  using Fault = FileShelf::Fault;
  using Range = FileShelf::Range;

  static Fault drop_after(std::uint64_t bytes) { return FileShelf::drop_after(bytes); }
  static Fault stall_at(std::uint64_t bytes, std::chrono::milliseconds wait) {
    return FileShelf::stall_at(bytes, wait);
  }
  static Fault declare_longer(std::uint64_t bytes) { return FileShelf::declare_longer(bytes); }
  static Fault extra_bytes(std::uint64_t bytes) { return FileShelf::extra_bytes(bytes); }
  static Fault whole_for_range() { return FileShelf::whole_for_range(); }
  static Fault wrong_content_range() { return FileShelf::wrong_content_range(); }
  static Fault changed() { return FileShelf::changed(); }
  static Fault redirect() { return FileShelf::redirect(); }
  static Fault status(int code, std::string retry_after = {}) {
    return FileShelf::status(code, std::move(retry_after));
  }

  explicit ContentHost(std::string prefix = "/files/");
  ~ContentHost() override;

  std::string add(std::string bytes) { return shelf_.add(std::move(bytes)); }
  void add_file(const std::string& sha256, const std::filesystem::path& path) {
    shelf_.add_file(sha256, path);
  }

  // "https://127.0.0.1:PORT/files/"
  [[nodiscard]] std::string url_prefix() const;

  // The same files also under this prefix ("/overlay/beta/files/").
  void serve_under(std::string prefix);
  // GET `path` answers the bytes (200, application/octet-stream) until published anew.
  void publish(const std::string& path, std::string bytes);
  // The path answers 404 again.
  void unpublish(const std::string& path);

  void fault(const std::string& sha256, Fault fault) { shelf_.fault(sha256, std::move(fault)); }
  // Every stall, waiting or later, ends at once.
  void end_stalls() { shelf_.end_stalls(); }

  // The ranges asked for the file, one per request in order; none for a whole-file request.
  [[nodiscard]] std::vector<std::optional<Range>> ranges_asked(const std::string& sha256) const;
  [[nodiscard]] std::uint64_t bytes_sent(const std::string& sha256) const {
    return shelf_.bytes_sent(sha256);
  }

 private:
  std::string prefix_;
  FileShelf shelf_;
  std::mutex documents_mutex_;
  std::map<std::string, std::shared_ptr<std::string>> documents_;
};

}  // namespace qlm::fakes
