#pragma once
// The body of a module host's file answer as the download engine reads it, and the engine's
// view of a module request that failed.
#include <memory>

#include "game_modules/fetch_failure.hpp"
#include "files/file_source.hpp"
#include "platform/http/http_client.hpp"

namespace qlm::files {

std::unique_ptr<ByteReader> http_body_reader(std::unique_ptr<platform::HttpStream> stream);

// A refusal (403) is a status here; callers that renew a refused session look at it first.
FetchError fetch_error_of(const game_modules::FetchFailure& failure);

}  // namespace qlm::files
