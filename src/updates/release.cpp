// Versions and the release feed's record, read from text; the state's debug form.
#include <algorithm>
#include <charconv>
#include <vector>

#include "common/escape.h"
#include "src/json/reader.h"
#include "src/settings/settings.h"
#include "src/updates/updates.h"

namespace nuvoterminal::updates {

namespace {

// One piece of a version: digits with one optional leading "+".
ui::Result<uint64_t> number(std::string_view piece) {
    // One sign goes, so "+1" reads as 1. A second "+" or a "-" stays and fails below, since
    // std::from_chars takes no sign for an unsigned type but "-", which it does not match.
    if (piece.starts_with('+')) piece.remove_prefix(1);
    if (piece.empty()) return ui::fail("cannot parse integer from empty string");
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // An overflowing number still moves `end` past its last digit. So 20 nines pass this test and
    // are told below as too large, while 20 nines and an "x" are an invalid digit.
    if (end != piece.data() + piece.size() || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
        return ui::fail("invalid digit found in string");
    }
    if (ec == std::errc::result_out_of_range) return ui::fail("number too large to fit in target type");
    return value;
}

}  // namespace

// std::visit needs an overload for every state, so a state added to the variant does not compile
// until it has its text here. `Failed` prints its message and leaves out `said`.
std::string debug(const Updates& updates) {
    struct Visit {
        std::string operator()(const Unchecked&) const { return "Unchecked"; }
        std::string operator()(const Checking&) const { return "Checking"; }
        std::string operator()(const Latest&) const { return "Latest"; }
        std::string operator()(const Newer& n) const {
            return fmt::format("Newer {{ version: {}, page: {} }}", common::quoted(n.version), common::quoted(n.page));
        }
        std::string operator()(const Failed& f) const { return fmt::format("Failed({})", common::quoted(f.message)); }
    };
    return std::visit(Visit{}, updates.state);
}

// The length is tested before the text is quoted in an error, which keeps the errors short.
// "v0.1.10" gives {0, 1, 10}, above {0, 1, 9} because numbers are compared and not text.
ui::Result<Version> version(std::string_view text) {
    if (text.size() > kMaxTag) {
        return ui::fail("updates: the release's tag is {} bytes long, over {}", text.size(), kMaxTag);
    }
    std::string_view rest = bare(text);
    std::vector<uint64_t> numbers;
    size_t from = 0;
    for (;;) {
        size_t dot = rest.find('.', from);
        std::string_view piece = rest.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from);
        auto n = number(piece);
        if (!n) return ui::fail(n.error().context(fmt::format("updates: {} is no version", common::quoted(text))));
        numbers.push_back(*n);
        if (dot == std::string_view::npos) break;
        from = dot + 1;
    }
    if (numbers.size() != 3) return ui::fail("updates: {} is no version of three numbers", common::quoted(text));
    return Version{numbers[0], numbers[1], numbers[2]};
}

std::string_view bare(std::string_view tag) {
    while (tag.starts_with('v')) tag.remove_prefix(1);
    return tag;
}

// The order matters for the messages: length first, then the bytes, so an address quoted by the
// later errors is bounded and printable ASCII.
ui::Result<void> page_address(std::string_view address) {
    if (address.size() > kMaxPage) {
        return ui::fail("updates: the release's page is {} bytes long, over {}", address.size(), kMaxPage);
    }
    for (std::size_t i = 0; i < address.size(); ++i) {
        // Plain char may be signed. The cast makes a byte such as 0xE2 compare and print as 226,
        // not as a negative number.
        const auto byte = static_cast<unsigned char>(address[i]);
        if (byte <= 0x20 || byte >= 0x7F) {
            return ui::fail("updates: the release's page holds a byte that no address may, {:#04x} at {}", byte, i);
        }
    }
    constexpr std::string_view scheme = "https://";
    if (!address.starts_with(scheme)) {
        return ui::fail("updates: the release's page {} is no https address", common::quoted(address));
    }
    const std::string_view rest = address.substr(scheme.size());
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    const std::size_t colon = authority.find(':');
    const std::string_view host = authority.substr(0, colon);
    const std::string_view port = colon == std::string_view::npos ? std::string_view() : authority.substr(colon + 1);
    auto host_char = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // An "@" is no host character, so "good@evil" fails here. In "user:pw@evil" the host is
    // "user", and the port "pw@evil" fails the digit test.
    const bool host_ok = !host.empty() && std::ranges::all_of(host, host_char);
    const bool port_ok =
        colon == std::string_view::npos || (!port.empty() && port.size() <= 5 && std::ranges::all_of(port, digit));
    if (!host_ok || !port_ok) {
        return ui::fail("updates: the release's page {} names no plain host", common::quoted(address));
    }
    return {};
}

// The reader's errors go up unchanged. The two strings are taken as they stand: finish() puts them
// through version() and page_address() before it uses them.
ui::Result<Release> release(std::string_view json) {
    auto document = json::parse(json);
    if (!document) return std::unexpected(document.error());
    auto fields = json::Fields::of(*document, "", "struct Release");
    if (!fields) return std::unexpected(fields.error());
    auto tag = fields->text("tag_name");
    if (!tag) return std::unexpected(tag.error());
    auto page = fields->text("html_url");
    if (!page) return std::unexpected(page.error());
    return Release{std::move(*tag), std::move(*page)};
}

}  // namespace nuvoterminal::updates
