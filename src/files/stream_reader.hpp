#pragma once
// The body of a file answer as the download engine reads it.
#include <memory>

#include "files/file_source.hpp"
#include "platform/http/http_client.hpp"

namespace qlm::files {

std::unique_ptr<ByteReader> http_body_reader(std::unique_ptr<platform::HttpStream> stream);

}  // namespace qlm::files
