#pragma once
// Downloads one image: https only (plain http only to a loopback host, for
// tests), redirects under the same rule, a time-out and a size cap.

#include <optional>
#include <string>

#include <QImage>

namespace RemoteImage {

constexpr long kTimeoutSeconds = 15;
constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;
// A small file may still claim a huge picture; decoding stops past this.
constexpr int kMaxDecodeMegabytes = 64;

// Whether a fetch may go to this address at all.
bool allowed(const std::string& url);
// The decoded image, or none on any failure. Blocks; call it off the GUI thread.
std::optional<QImage> fetch(const std::string& url);

}  // namespace RemoteImage
