#pragma once
// The release feed fetched through the `curl` program: found in the absolute
// folders of PATH and started from that path with an argument list, HTTPS
// only (redirects too), standard input the null device. Blocking: runs on a
// background thread.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ui/base/error.h"

namespace nuvoterminal::updates {

// curl's arguments for the feed at `address`.
std::vector<std::string> curl_arguments(std::string_view address);

// More than any release document; a feed that sends more is not read.
inline constexpr std::size_t kMaxFeed = std::size_t{1} << 20;

// What curl printed for the feed at `address`; errors "updates: curl did not
// start" (over the system's error), "updates: curl did not end" (over why it
// was stopped: more than kMaxFeed bytes) and "updates: curl failed: {its message}".
ui::Result<std::string> fetch(std::string_view address);

}  // namespace nuvoterminal::updates
