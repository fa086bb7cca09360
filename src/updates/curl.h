#pragma once
// The release feed fetched through the `curl` program: found in the absolute
// folders of PATH and started from that path with an argument list, HTTPS
// only (redirects too), standard input the null device. Blocking: runs on a
// background thread.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ui/base/error.h"
#include "ui/desktop/process.h"

namespace nuvoterminal::updates {

// How long a fetch may last: curl's own limit (--max-time), then a grace after
// which curl is killed, for a curl that outlives its limit (stuck where its
// timer does not reach, or not curl at all).
struct Deadline {
    std::chrono::seconds max_time{30};
    std::chrono::milliseconds grace{10'000};
};

// curl's arguments for the feed at `address`.
std::vector<std::string> curl_arguments(std::string_view address, std::chrono::seconds max_time = Deadline{}.max_time);

// More than any release document; a feed that sends more is not read.
inline constexpr std::size_t kMaxFeed = std::size_t{1} << 20;

// What curl printed for the feed at `address`; errors "updates: curl did not
// start" (over the system's error), "updates: curl did not end" (over why it
// was stopped: more than kMaxFeed bytes, the deadline passed, `stop` asked)
// and "updates: curl failed: {its message}".
ui::Result<std::string> fetch(std::string_view address, const Deadline& deadline = {},
                              const ui::desktop::StopFlag* stop = nullptr);

// What a failed fetch tells people, without the log's area names: "the
// release feed could not be reached (Could not resolve host: x)". An error
// that is not fetch's says the feed's answer does not read.
std::string said(const ui::Error& fetch_error);

}  // namespace nuvoterminal::updates
