// The user's list of settings (doc/settings.md) against the program itself:
// its keys and their order are the record's, each default is what the program
// writes for a fresh record, each range is exactly what the file reader and
// the validation let through, each list of words is what the reader takes,
// and the themes are the built-in list. The README names every theme, and its
// keys are the program's.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "common/read_file.h"
#include "components/typography/keys.h"
#include "core/settings/settings_desk.h"
#include "src/settings/file.h"
#include "src/settings/settings.h"
#include "src/settings/window/terminal.h"
#include "src/themes/builtin/themes.h"

namespace nuvoterminal::settings {
namespace {

// One Markdown table: its header's cells and its rows' cells, trimmed.
struct DocTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

std::string_view doc_trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::vector<std::string> doc_cells(std::string_view line) {
    line = doc_trimmed(line);
    line.remove_prefix(1);  // the leading "|"
    if (!line.empty() && line.back() == '|') line.remove_suffix(1);
    std::vector<std::string> out;
    for (;;) {
        const std::size_t bar = line.find('|');
        out.emplace_back(doc_trimmed(line.substr(0, bar)));
        if (bar == std::string_view::npos) break;
        line.remove_prefix(bar + 1);
    }
    return out;
}

// Every table in `text`: a header row, a rule row of dashes, then its rows.
std::vector<DocTable> doc_tables(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    auto is_row = [](std::string_view line) { return doc_trimmed(line).starts_with('|'); };
    std::vector<DocTable> tables;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (!is_row(lines[i]) || !doc_trimmed(lines[i + 1]).starts_with("| -")) continue;
        DocTable table{doc_cells(lines[i]), {}};
        std::size_t j = i + 2;
        for (; j < lines.size() && is_row(lines[j]); ++j) table.rows.push_back(doc_cells(lines[j]));
        tables.push_back(std::move(table));
        i = j;
    }
    return tables;
}

std::string doc_source(std::string_view relative) {
    const auto path = std::filesystem::path(NUVO_SOURCE_DIR) / relative;
    auto text = common::read_file(path, 1 << 20);
    if (!text) ADD_FAILURE() << "cannot read " << path << ": " << text.error().message();
    return text.value_or("");
}

// The table of `relative` whose header begins with `first`; a test fails without one.
DocTable doc_table(std::string_view relative, std::string_view first) {
    for (DocTable& t : doc_tables(doc_source(relative))) {
        if (!t.header.empty() && t.header[0] == first) return std::move(t);
    }
    ADD_FAILURE() << relative << " has no table headed \"" << first << "\"";
    return {};
}

// "`x`" as x; anything else as nothing.
std::optional<std::string> doc_code(std::string_view cell) {
    if (cell.size() < 2 || cell.front() != '`' || cell.back() != '`') return std::nullopt;
    cell = cell.substr(1, cell.size() - 2);
    if (cell.find('`') != std::string_view::npos) return std::nullopt;
    return std::string(cell);
}

// Every "`x`" in a cell, in order.
std::vector<std::string> doc_codes(std::string_view cell) {
    std::vector<std::string> out;
    for (std::size_t open = cell.find('`'); open != std::string_view::npos; open = cell.find('`', open)) {
        const std::size_t close = cell.find('`', open + 1);
        if (close == std::string_view::npos) break;
        out.emplace_back(cell.substr(open + 1, close - open - 1));
        open = close + 1;
    }
    return out;
}

struct SettingRow {
    std::string key;
    std::string default_cell;
    std::string allowed_cell;
};

std::vector<SettingRow> setting_rows() {
    const DocTable table = doc_table("doc/settings.md", "Key");
    std::map<std::string, std::size_t> column;
    for (std::size_t i = 0; i < table.header.size(); ++i) column[table.header[i]] = i;
    const bool has_columns = column.contains("Default") && column.contains("Allowed values");
    EXPECT_TRUE(has_columns) << "the settings table needs the columns Default and Allowed values";
    std::vector<SettingRow> rows;
    if (!has_columns) return rows;
    for (const auto& cells : table.rows) {
        const std::size_t needed = std::max(column["Default"], column["Allowed values"]) + 1;
        if (cells.size() < needed) {
            ADD_FAILURE() << "a settings row has " << cells.size() << " cells: " << (cells.empty() ? "" : cells[0]);
            continue;
        }
        rows.push_back(
            {doc_code(cells[0]).value_or(cells[0]), cells[column["Default"]], cells[column["Allowed values"]]});
    }
    return rows;
}

// What the program writes for `key` in a fresh record: the text after `"key": `.
std::optional<std::string> written_default(std::string_view key) {
    const std::string text = write(Settings{});
    const std::string lead = fmt::format("\n  \"{}\": ", key);
    const std::size_t at = text.find(lead);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t start = at + lead.size();
    std::size_t end = text.find('\n', start);
    std::string value = text.substr(start, end - start);
    if (!value.empty() && value.back() == ',') value.pop_back();
    return value;
}

// Whether a settings file holding only `key` with the JSON `value` is taken:
// it reads and the record passes validation.
bool taken(std::string_view key, std::string_view value) {
    auto record = read(fmt::format("{{\"{}\": {}}}", key, value));
    return record.has_value() && record->validate().has_value();
}

bool is_number(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-')) return false;
    }
    return true;
}

template <class E>
std::vector<std::string> quoted_words() {
    std::vector<std::string> out;
    for (const auto& v : variants<E>()) out.push_back(fmt::format("\"{}\"", v.word));
    return out;
}

TEST(SettingsDoc, ListsEveryKeyOfTheRecordInFileOrder) {
    std::vector<std::string> listed;
    for (const SettingRow& row : setting_rows()) listed.push_back(row.key);
    const std::vector<std::string> record(kKeys.begin(), kKeys.end());
    EXPECT_EQ(listed, record);
}

TEST(SettingsDoc, DefaultsAreWhatTheProgramWritesForAFreshRecord) {
    for (const SettingRow& row : setting_rows()) {
        SCOPED_TRACE(row.key);
        const auto written = written_default(row.key);
        ASSERT_TRUE(written) << "the program writes no " << row.key;
        EXPECT_EQ(doc_code(row.default_cell).value_or("(not one code span) " + row.default_cell), *written);
    }
}

// A number's range is the program's when both ends are taken and the nearest
// numbers outside are not; a row without a range for a number fails.
TEST(SettingsDoc, RangesAreExactlyWhatTheProgramTakes) {
    std::size_t checked = 0;
    for (const SettingRow& row : setting_rows()) {
        SCOPED_TRACE(row.key);
        const auto written = written_default(row.key);
        if (!written || !is_number(*written)) continue;
        const std::vector<std::string> ends = doc_codes(row.allowed_cell);
        const bool range = ends.size() == 2 && is_number(ends[0]) && is_number(ends[1]) &&
                           row.allowed_cell == fmt::format("`{}` to `{}`", ends[0], ends[1]);
        ASSERT_TRUE(range) << "a number's allowed values are written \"`low` to `high`\", not " << row.allowed_cell;
        EXPECT_TRUE(taken(row.key, ends[0])) << ends[0] << " is refused";
        EXPECT_TRUE(taken(row.key, ends[1])) << ends[1] << " is refused";
        const bool whole = written->find('.') == std::string::npos;
        const float low = std::stof(ends[0]);
        const float high = std::stof(ends[1]);
        const std::string below = whole
                                      ? fmt::format("{}", std::stoll(ends[0]) - 1)
                                      : fmt::format("{}", std::nextafter(low, -std::numeric_limits<float>::infinity()));
        const std::string above = whole
                                      ? fmt::format("{}", std::stoll(ends[1]) + 1)
                                      : fmt::format("{}", std::nextafter(high, std::numeric_limits<float>::infinity()));
        EXPECT_FALSE(taken(row.key, below)) << below << " is taken";
        EXPECT_FALSE(taken(row.key, above)) << above << " is taken";
        ++checked;
    }
    EXPECT_GT(checked, 0u);
}

TEST(SettingsDoc, WordsAreTheOnesTheReaderTakes) {
    const std::map<std::string, std::vector<std::string>> program = {
        {"start_in", quoted_words<StartIn>()},
        {"cursor_style", quoted_words<CursorStyle>()},
        {"option_as_alt", quoted_words<OptionAsAlt>()},
        {"panel", quoted_words<PanelTab>()},
    };
    std::size_t checked = 0;
    for (const SettingRow& row : setting_rows()) {
        const auto words = program.find(row.key);
        if (words == program.end()) continue;
        SCOPED_TRACE(row.key);
        EXPECT_EQ(doc_codes(row.allowed_cell), words->second);
        for (const std::string& word : doc_codes(row.allowed_cell)) EXPECT_TRUE(taken(row.key, word)) << word;
        ++checked;
    }
    EXPECT_EQ(checked, program.size());
}

TEST(SettingsDoc, SwitchesAreTrueOrFalse) {
    for (const SettingRow& row : setting_rows()) {
        const auto written = written_default(row.key);
        if (!written || (*written != "true" && *written != "false")) continue;
        SCOPED_TRACE(row.key);
        EXPECT_EQ(doc_codes(row.allowed_cell), (std::vector<std::string>{"true", "false"}));
        EXPECT_TRUE(taken(row.key, "true"));
        EXPECT_TRUE(taken(row.key, "false"));
    }
}

TEST(SettingsDoc, ThemesAreTheBuiltInListInOrder) {
    const DocTable table = doc_table("doc/settings.md", "Id");
    std::vector<std::pair<std::string, std::string>> listed;
    for (const auto& cells : table.rows) {
        ASSERT_GE(cells.size(), 2u);
        listed.emplace_back(doc_code(cells[0]).value_or(cells[0]), cells[1]);
    }
    std::vector<std::pair<std::string, std::string>> built_in;
    for (const themes::Scheme& s : themes::all()) built_in.emplace_back(s.id, s.name);
    EXPECT_EQ(listed, built_in);
    for (const auto& [id, name] : listed) {
        EXPECT_TRUE(taken("theme", fmt::format("\"{}\"", id))) << id;
        EXPECT_TRUE(taken("dark_theme", fmt::format("\"{}\"", id))) << id;
    }
}

// Markdown wraps its lines anywhere, so a name may be split at a blank.
TEST(SettingsDoc, ReadmeNamesEveryTheme) {
    std::string readme;
    for (char c : doc_source("README.md")) {
        const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (!blank) {
            readme += c;
        } else if (!readme.empty() && readme.back() != ' ') {
            readme += ' ';
        }
    }
    for (const themes::Scheme& s : themes::all()) {
        EXPECT_NE(readme.find(s.name), std::string::npos) << "README.md does not name " << s.name;
    }
}

// The README's keys are the shortcuts the settings window lists, from the key
// map start-up binds, spelled as the menus and that list spell them.
TEST(KeysDoc, ReadmeTableIsTheProgramsKeyMap) {
    testing::SettingsDesk d;
    ASSERT_TRUE(d.launched());
    std::vector<std::vector<std::string>> want;
    for (const auto& s : window::terminal::shortcuts(d.app())) {
        want.push_back({fmt::format("`{}`", nuvo_component::typography::keys::spelled(s.keys)), s.label});
    }
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(doc_table("README.md", "Key").rows, want);
}

}  // namespace
}  // namespace nuvoterminal::settings
