// Feeding byte sequences and comparing the screen and the cursor.

#include <gtest/gtest.h>

#include "term_fixture.h"

namespace vt::test {
namespace {

// Runs byte sequences through a terminal and compares the resulting text and cursor position with
// expected values. A table row becomes one parameter of the test: its size builds a new terminal,
// its input is fed in, and only the final state is compared. Rows share no terminal, so a row must
// set the modes, margins, tab stops and cursor position it depends on within its own input.
// Character protection across a change of width has a separate test after the table, because a row
// has no step for resizing.
struct ScreenCase {
    const char* name;
    // Built from a string literal, so it ends at the first NUL and a row written this way can't
    // feed one. A hex escape also takes in as many hex digits as follow it, so a literal has to be
    // split before such a character: "\x1b" "7" is ESC and a 7, while "\x1b7" would be one escape
    // too large for a char.
    std::string input;
    // Blanks before text and empty lines above it stay, so position shows in the string. In
    // el_left the cursor goes back from column 6 to 3 and the erase takes columns 0 to 3, its own
    // included, which leaves four blanks and "ef". A screen with nothing left on it compares as an
    // empty string.
    std::string expected;  // screen lines, trailing blanks and empty lines cut
    Point cursor;
    // Columns, then lines. It comes last and has a default so that rows can leave it out, as those
    // below do. Their expected values rely on it: changing it moves the wrap column, the clamped
    // positions and the line where scrolling starts.
    TermSize size = {10, 5};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScreenCase. Without it a failing case would be printed as a dump of the object's bytes instead
// of its name.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

// Has no members because the terminal can only be built in the test body, where the parameter that
// gives its size is at hand.
class ScreenTable : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenTable, ProducesScreenAndCursor) {
    const ScreenCase& c = GetParam();
    TermFixture f(c.size);
    f.feed(c.input);
    // EXPECT, not ASSERT, so that a case with wrong text still reports its cursor too. The cursor
    // is often what tells two cases apart: el_all and ed_all both expect an empty screen, but at
    // (0, 6) and (1, 3).
    EXPECT_EQ(f.screen(), c.expected);
    EXPECT_EQ(f.cursor(), c.cursor);
}

const ScreenCase kCases[] = {
    {"plain_text", "hello", "hello", pt(0, 5)},
    {"crlf", "ab\r\ncd", "ab\ncd", pt(1, 2)},
    {"lf_keeps_column", "ab\ncd", "ab\n  cd", pt(1, 4)},
    {"autowrap", "0123456789abc", "0123456789\nabc", pt(1, 3)},
    {"pending_wrap_at_last_column", "0123456789", "0123456789", pt(0, 9)},
    {"cr_cancels_pending_wrap", "0123456789\rX", "X123456789", pt(0, 1)},
    {"backspace", "abc\bX", "abX", pt(0, 3)},
    {"tab_stops", "a\tb", "a       b", pt(0, 9)},
    {"tab_stops_at_end", "a\t\t\tb", "a        b", pt(0, 9)},
    {"cup", "\x1b[3;4HX", "\n\n   X", pt(2, 4)},
    {"cup_clamped", "\x1b[99;99HX", "\n\n\n\n         X", pt(4, 9)},
    {"cuu_cud_cuf_cub", "\x1b[3;3H\x1b[A\x1b[2C\x1b[B\x1b[3DX", "\n\n X", pt(2, 2)},
    {"cha_and_vpa", "\x1b[5G\x1b[2dX", "\n    X", pt(1, 5)},
    {"el_right", "abcdef\x1b[3D\x1b[K", "abc", pt(0, 3)},
    {"el_left", "abcdef\x1b[3D\x1b[1K", "    ef", pt(0, 3)},
    {"el_all", "abcdef\x1b[2K", "", pt(0, 6)},
    {"ed_below", "aaa\r\nbbb\r\nccc\x1b[2;2H\x1b[J", "aaa\nb", pt(1, 1)},
    {"ed_above", "aaa\r\nbbb\r\nccc\x1b[2;2H\x1b[1J", "\n  b\nccc", pt(1, 1)},
    {"ed_all", "aaa\r\nbbb\x1b[2J", "", pt(1, 3)},
    {"ich", "abcdef\x1b[1;2H\x1b[2@", "a  bcdef", pt(0, 1)},
    {"dch", "abcdef\x1b[1;2H\x1b[2P", "adef", pt(0, 1)},
    {"ech", "abcdef\x1b[1;2H\x1b[2X", "a  def", pt(0, 1)},
    {"il", "a\r\nb\r\nc\x1b[2H\x1b[L", "a\n\nb\nc", pt(1, 0)},
    {"dl", "a\r\nb\r\nc\x1b[1H\x1b[M", "b\nc", pt(0, 0)},
    {"scroll_at_bottom", "1\r\n2\r\n3\r\n4\r\n5\r\n6", "2\n3\n4\n5\n6", pt(4, 1)},
    {"scroll_region", "\x1b[2;4r1\r\n2\r\n3\r\n4\r\n5\r\n6", "1\n4\n5\n6", pt(3, 1)},
    {"reverse_index_at_top", "a\x1b[H\x1bMb", "b\na", pt(0, 1)},
    {"su_sd", "a\r\nb\r\nc\x1b[S", "b\nc", pt(2, 1)},
    {"sd", "a\r\nb\x1b[T", "\na\nb", pt(1, 1)},
    {"origin_mode", "\x1b[2;4r\x1b[?6h\x1b[1;1HX", "\nX", pt(1, 1)},
    {"insert_mode", "abc\x1b[1G\x1b[4hX\x1b[4lY", "XYbc", pt(0, 2)},
    {"save_restore_cursor",
     "ab\x1b"
     "7\x1b[3;3Hcd\x1b"
     "8X",
     "abX\n\n  cd", pt(0, 3)},
    {"nel",
     "ab\x1b"
     "Ecd",
     "ab\ncd", pt(1, 2)},
    {"dec_special_graphics", "\x1b(0qx\x1b(Bq", "─│q", pt(0, 3)},
    {"shift_out_g1", "\x1b)0a\x0eq\x0fq", "a─q", pt(0, 3)},
    {"rep", "a\x1b[3b", "aaaa", pt(0, 4)},
    {"decaln", "\x1b#8", "EEEEEEEEEE\nEEEEEEEEEE\nEEEEEEEEEE\nEEEEEEEEEE\nEEEEEEEEEE", pt(0, 0)},
    {"no_autowrap", "\x1b[?7l0123456789abc", "012345678c", pt(0, 9)},
    {"cht_cbt", "\x1b[2Ia\x1b[Zb", "        ba", pt(0, 9)},
    {"invalid_utf8_becomes_replacement",
     "a\xff"
     "b\xe2\x82"
     "c",
     "a\uFFFDb\uFFFDc", pt(0, 5)},
    {"utf8_split_by_escape", "a\xe2\x82\x1b[Cb", "a\uFFFD b", pt(0, 4)},
    {"overlong_utf8", "\xc0\xaf", "\uFFFD\uFFFD", pt(0, 2)},
    // C1 code points decoded from UTF-8 are not controls, and show nothing.
    {"c1_csi_written_as_utf8_moves_nothing",
     "ab\xc2\x9b"
     "1Dc",
     "ab1Dc", pt(0, 5)},
    {"c1_osc_written_as_utf8_swallows_nothing",
     "a\xc2\x9d"
     "0;x\x07"
     "b",
     "a0;xb", pt(0, 5)},
    {"c1_nel_written_as_utf8_moves_nothing",
     "a\xc2\x85"
     "b",
     "ab", pt(0, 2)},
    // A tab while waiting to wrap keeps waiting.
    {"tab_while_waiting_to_wrap", "0123456789\tX", "0123456789\nX", pt(1, 1)},
    // A combining mark joins only the character right before the cursor.
    {"mark_after_crlf_does_not_reach_back", "ab\r\n\u0301c", "ab\nc", pt(1, 1)},
    {"mark_after_lf_does_not_reach_back", "ab\n\u0301", "ab", pt(1, 2)},
    {"mark_after_cursor_move_does_not_reach_back", "ab\x1b[2;1H\u0301", "ab", pt(1, 0)},
    {"mark_after_erase_does_not_reach_back", "ab\x1b[1K\u0301", "", pt(0, 2)},
    {"mark_after_wrapped_last_column_joins", "012345678\u00e9\u0301", "012345678\u00e9\u0301", pt(0, 9)},
    // DECCOLM: ignored unless mode 40 allows it; then clears, homes, resets the margins.
    {"deccolm_ignored_without_mode_40", "ab\x1b[?3h", "ab", pt(0, 2)},
    {"deccolm_clears_homes_and_resets_margins", "ab\r\ncd\x1b[2;3r\x1b[?40h\x1b[?3lX\x1b[5;1H\nY", "\n\n\n\nY",
     pt(4, 1)},
    // DECSTR resets the margins and leaves the cursor where it is.
    {"decstr_keeps_the_cursor", "ab\x1b[2;4r\x1b[3;2H\x1b[!pX\x1b[5;1H\nY", "\n X\n\n\nY", pt(4, 1)},
    // Without autowrap a wide character with no room is dropped.
    {"no_autowrap_wide_char_at_last_column", "\x1b[?7l012345678\xe6\x97\xa5", "012345678", pt(0, 9)},
    // A colon is defined in SGR alone; elsewhere the sequence is void.
    {"colon_in_cup_voids_it", "\x1b[2:3HX", "X", pt(0, 1)},
    {"colon_in_cub_voids_it", "ab\x1b[1:1DX", "abX", pt(0, 3)},
    {"colon_in_sgr_still_counts", "\x1b[4:3mX\x1b[0m", "X", pt(0, 1)},
    // Backspace and reverse wraparound (mode 45, with autowrap) as in xterm.
    {"backspace_while_waiting_steps_left", "0123456789\bX", "01234567X9", pt(0, 9)},
    {"backspace_while_waiting_with_reverse_wrap_only_ends_the_wait", "\x1b[?45h0123456789\bX", "012345678X", pt(0, 9)},
    {"reverse_wrap_goes_to_the_end_of_the_line_above", "ab\r\ncd\x1b[?45h\r\b\bX", "ab      X\ncd", pt(0, 9)},
    {"backspace_at_the_left_edge_without_reverse_wrap_stays", "ab\r\ncd\r\bX", "ab\nXd", pt(1, 1)},
    {"reverse_wrap_from_the_top_goes_to_the_bottom", "\x1b[?45h\bX", "\n\n\n\n         X", pt(4, 9)},
    {"can_aborts_csi",
     "a\x1b[3\x18"
     "b",
     "ab", pt(0, 2)},
    {"dcs_consumed", "a\x1bPq#0;2;0;0;0~-\x1b\\b", "ab", pt(0, 2)},
    {"apc_pm_sos_consumed", "a\x1b_junk\x1b\\b\x1b^x\x1b\\c\x1bXy\x1b\\d", "abcd", pt(0, 4)},
    {"unknown_csi_dropped", "a\x1b[?999;5zb", "ab", pt(0, 2)},
    {"british_charset", "\x1b(A#\x1b(B#", "£#", pt(0, 2)},
    {"cnl_cpl", "ab\x1b[2Ec\x1b[Fd", "ab\nd\nc", pt(1, 1)},
    {"hpr_vpr", "\x1b[3a\x1b[2ex", "\n\n   x", pt(2, 4)},
    {"sco_save_restore", "ab\x1b[s\x1b[3;1Hcd\x1b[uX", "abX\n\ncd", pt(0, 3)},
    {"vt_and_ff_are_linefeeds",
     "a\x0b"
     "b\x0c"
     "c",
     "a\n b\n  c", pt(2, 3)},
    {"il_outside_region_ignored", "a\r\nb\r\nc\x1b[2;3r\x1b[1;1H\x1b[L", "a\nb\nc", pt(0, 0)},
    {"dl_inside_region", "1\r\n2\r\n3\r\n4\r\n5\x1b[2;4r\x1b[2;1H\x1b[M", "1\n3\n4\n\n5", pt(1, 0)},
    {"cuu_stops_at_region_top", "\x1b[2;4r\x1b[3;1H\x1b[9AX", "\nX", pt(1, 1)},
    {"cud_stops_at_region_bottom", "\x1b[2;4r\x1b[3;1H\x1b[9BX", "\n\n\nX", pt(3, 1)},
    {"origin_mode_clamps_to_region", "\x1b[2;3r\x1b[?6h\x1b[9;1HX", "\n\nX", pt(2, 1)},
    {"tbc_and_hts", "\x1b[3g\x1b[4G\x1bH\r\tX", "   X", pt(0, 4)},
    {"ri_in_region_scrolls_region", "1\r\n2\r\n3\r\n4\x1b[2;3r\x1b[2;1H\x1bM", "1\n\n2\n4", pt(1, 0)},
    // REP repeats only a graphic character right before it.
    {"rep_after_a_cursor_move_repeats_nothing", "a\x1b[5G\x1b[3b", "a", pt(0, 4)},
    {"rep_after_sgr_repeats_nothing", "a\x1b[1m\x1b[3b", "a", pt(0, 1)},
    {"rep_after_a_control_repeats_nothing", "a\a\x1b[3b", "a", pt(0, 1)},
    {"rep_after_an_escape_repeats_nothing", "a\x1b(B\x1b[3b", "a", pt(0, 1)},
    {"rep_after_an_osc_repeats_nothing", "a\x1b]2;x\a\x1b[3b", "a", pt(0, 1)},
    {"rep_after_rep_repeats_nothing", "a\x1b[3b\x1b[2b", "aaaa", pt(0, 4)},
    {"rep_repeats_the_base_of_a_cluster", "e\u0301\x1b[2b", "e\u0301ee", pt(0, 3)},
    // After a cluster, REP repeats the last character of it that took a cell
    // of its own (xterm): a mark's base, a flag's second indicator, a joined
    // emoji; after an invisible joiner or space, nothing.
    {"rep_after_a_variation_selector_repeats_the_base", "e\ufe0f\x1b[1b", "e\ufe0fe", pt(0, 2)},
    {"rep_after_a_flag_repeats_its_second_indicator", "\U0001F1EB\U0001F1F7\x1b[1b", "\U0001F1EB\U0001F1F7\U0001F1F7",
     pt(0, 3)},
    {"rep_after_a_joined_emoji_repeats_it", "\x1b[?2027h\U0001F468\u200d\U0001F469\x1b[1b",
     "\U0001F468\u200d\U0001F469\U0001F469", pt(0, 4)},
    {"rep_after_a_zero_width_joiner_repeats_nothing", "e\u200d\x1b[2b", "e\u200d", pt(0, 1)},
    {"rep_after_a_zero_width_space_repeats_nothing", "e\u200b\x1b[2b", "e\u200b", pt(0, 1)},
    {"rep_after_a_word_joiner_repeats_nothing", "e\u2060\x1b[2b", "e\u2060", pt(0, 1)},
    // Character protection: DECSCA (the DEC form) keeps characters from the
    // selective erasures only, SPA and EPA (the ISO form) from every erasure.
    {"decsel_keeps_decsca_protected", "ab\x1b[1\"qPR\x1b[0\"qcd\x1b[1;1H\x1b[?2K", "  PR", pt(0, 0)},
    {"decsed_keeps_decsca_protected", "ab\x1b[1\"qPR\x1b[0\"qcd\r\nefg\x1b[1;1H\x1b[?J", "  PR", pt(0, 0)},
    {"el_erases_decsca_protected", "ab\x1b[1\"qPR\x1b[0\"qcd\x1b[1;1H\x1b[2K", "", pt(0, 0)},
    {"ech_erases_decsca_protected", "ab\x1b[1\"qPR\x1b[0\"qcd\x1b[1;1H\x1b[6X", "", pt(0, 0)},
    {"el_keeps_spa_protected", "ab\x1bVPR\x1bWcd\x1b[1;1H\x1b[2K", "  PR", pt(0, 0)},
    {"ed_keeps_spa_protected", "ab\x1bVPR\x1bW\r\nxy\x1b[H\x1b[2J", "  PR", pt(0, 0)},
    {"ed_above_keeps_spa_protected", "\x1bVab\x1bWcd\r\nef\x1b[1J", "ab", pt(1, 2)},
    {"ech_keeps_spa_protected", "ab\x1bVPR\x1bWcd\x1b[1;1H\x1b[6X", "  PR", pt(0, 0)},
    {"decsel_keeps_spa_protected", "ab\x1bVPR\x1bWcd\x1b[1;1H\x1b[?2K", "  PR", pt(0, 0)},
    {"decsca_after_spa_is_the_dec_form", "ab\x1bVPR\x1bWcd\x1b[0\"q\x1b[1;1H\x1b[2K", "", pt(0, 0)},
    {"dch_ignores_protection", "ab\x1bVPR\x1bWcd\x1b[1;1H\x1b[2P", "PRcd", pt(0, 0)},
    {"sgr_0_keeps_protection", "\x1b[1\"q\x1b[0mPR\x1b[1;1H\x1b[?2K", "PR", pt(0, 0)},
    {"decstr_lifts_protection", "ab\x1b[1\"qPR\x1b[0\"qcd\x1b[!p\x1b[1;1H\x1b[?2K", "", pt(0, 0)},
    {"decstr_writes_unprotected", "\x1b[1\"q\x1b[!pPR\x1b[1;1H\x1b[?2K", "", pt(0, 0)},
    {"ris_writes_unprotected",
     "\x1b[1\"q\x1b"
     "cPR\x1b[1;1H\x1b[?2K",
     "", pt(0, 0)},
    {"decsel_keeps_a_protected_wide_character", "\x1b[1\"q\u65e5\x1b[0\"qx\x1b[1;1H\x1b[?2K", "\u65e5", pt(0, 0)},
    {"decsel_cuts_a_wide_character_beside_a_protected_one", "\u65e5\x1b[1\"qP\x1b[0\"q\x1b[1;2H\x1b[?K", "  P",
     pt(0, 1)},
};

// The row's name becomes the last part of the test's name, as in
// Sequences/ScreenTable.ProducesScreenAndCursor/plain_text, which can be used in a filter.
// GoogleTest requires these names to be unique and made of letters, digits and underscores, so a
// new row's name must keep to that.
INSTANTIATE_TEST_SUITE_P(Sequences, ScreenTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Protection, StaysWithItsCharactersThroughReflow) {
    TermFixture f;
    // DECSCA 1 turns protection on before "PR" and DECSCA 0 turns it off after, so only columns 2
    // and 3 should carry the flag.
    f.feed("ab\x1b[1\"qPR\x1b[0\"qcd");
    // Three columns cut the text into "abP" and "Rcd", so the protected pair itself is split over
    // two rows. Widening again has to join the rows and bring the flags back along with the
    // characters.
    f.resize({3, 5});
    f.resize({10, 5});
    // Stops the test here if the rows were not joined again, as the loop below reads cells by
    // their column in the joined line.
    ASSERT_EQ(f.screen(), "abPRcd");
    for (uint32_t col = 0; col < 6; ++col)
        EXPECT_EQ(f.term.cell(pt(0, col)).has(flags::Protected), col == 2 || col == 3) << "column " << col;
    // Shows that the flag still has its effect and is not merely stored: the selective erase of
    // the whole line blanks "ab" and "cd" but leaves "PR" in its columns.
    f.feed("\x1b[1;1H\x1b[?2K");
    EXPECT_EQ(f.screen(), "  PR");
}

}  // namespace
}  // namespace vt::test
