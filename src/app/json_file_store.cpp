#include "app/json_file_store.hpp"

#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qlm::app {
namespace {

// Names are plain file names inside the store's folder.
bool is_plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

}  // namespace

StoreError::StoreError(Kind k, std::string text)
    : kind(k), message(text.empty() ? std::string(store_error_name(k)) : std::move(text)) {}

std::string_view store_error_name(StoreError::Kind e) {
    switch (e) {
        case StoreError::io: return "io";
        case StoreError::invalid: return "invalid";
        case StoreError::serialization: return "serialization";
    }
    return "io";
}

std::expected<std::optional<std::string>, StoreError> JsonFileStore::read_bytes(std::string_view name) const {
    if (!is_plain_name(name)) return std::unexpected(StoreError::invalid);
    const std::filesystem::path path = folder_ / std::string(name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return std::optional<std::string>{};
        return std::unexpected(StoreError::io);
    }
    // Only a regular file is read: a FIFO or device would block or never end.
    if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kJsonFileMaxBytes)
        return std::unexpected(StoreError::invalid);

    // O_NOFOLLOW: a link swapped in after the check is not followed.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0) return std::unexpected(errno == ELOOP ? StoreError::invalid : StoreError::io);
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) return std::unexpected(StoreError::io);
    if (!S_ISREG(opened.st_mode)) return std::unexpected(StoreError::invalid);

    std::string data;
    data.resize(static_cast<std::size_t>(opened.st_size) + 1);
    std::size_t got = 0;
    while (true) {
        if (got == data.size()) {
            if (data.size() > kJsonFileMaxBytes) return std::unexpected(StoreError::invalid);  // it grew
            data.resize(std::min<std::size_t>(data.size() * 2 + 1, kJsonFileMaxBytes + 1));
        }
        const ssize_t n = ::read(fd.get(), data.data() + got, data.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(StoreError::io);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > kJsonFileMaxBytes) return std::unexpected(StoreError::invalid);
    data.resize(got);
    return std::optional<std::string>(std::move(data));
}

std::expected<void, StoreError> JsonFileStore::write_bytes(std::string_view name, std::string_view bytes) const {
    if (!is_plain_name(name)) return std::unexpected(StoreError::invalid);
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) return std::unexpected(StoreError(StoreError::io, "cannot create " + folder_.filename().string() + ": " + ec.message()));
    if (auto written = platform::write_file_atomically(folder_ / std::string(name), bytes); !written)
        return std::unexpected(StoreError(StoreError::io, std::move(written.error())));
    return {};
}

bool JsonFileStore::exists(std::string_view name) const {
    if (!is_plain_name(name)) return false;
    struct stat st {};
    return ::stat((folder_ / std::string(name)).c_str(), &st) == 0;
}

std::expected<void, StoreError> JsonFileStore::set_aside(std::string_view name) const {
    if (!is_plain_name(name)) return std::unexpected(StoreError::invalid);
    const std::string from(name);
    const std::string to = from + ".bad";
    Fd folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        if (errno == ENOENT) return {};
        return std::unexpected(StoreError::io);
    }
    if (::renameat(folder.get(), from.c_str(), folder.get(), to.c_str()) != 0) {
        if (errno == ENOENT) return {};
        return std::unexpected(StoreError::io);
    }
    (void)::fsync(folder.get());  // the move outlives a crash, as the store's writes do
    return {};
}

std::expected<void, StoreError> JsonFileStore::remove(std::string_view name) const {
    if (!is_plain_name(name)) return std::unexpected(StoreError::invalid);
    if (::unlink((folder_ / std::string(name)).c_str()) != 0 && errno != ENOENT)
        return std::unexpected(StoreError::io);
    return {};
}

}  // namespace qlm::app
