// Drawing only what changed since the last frame, with either renderer: the
// pixels must come out as a whole draw leaves them, and a small change must
// draw few rows.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ui/gpu/render_fixture.h"

namespace ui {
namespace {

// Draws series of frames through render_changes into one kept target and checks that the pixels
// equal those of a fresh scene drawn whole by render. A gpu::FrameMemory carries what is known of
// the last frame from one call to the next, so frames that belong together must share it, in
// order, and a new one starts with a whole draw. area_of sums the regions that render_changes
// returns, which bounds how much was redrawn. SetUp adds the icon that test::paint_everything asks
// for, once the base has made the assets.
class FrameChanges : public test::RenderTest {
protected:
    void SetUp() override {
        test::RenderTest::SetUp();
        // GTEST_SKIP in the base leaves only the base's SetUp, and it does so before assets is
        // made, so going on would dereference a null pointer.
        if (IsSkipped()) return;
        assets->files["icons/dot.svg"] = test::kDotSvg;
    }
};
NUVO_RENDER_TEST_SUITE(FrameChanges);

uint32_t area_of(const std::vector<gpu::PixelRect>& drawn) {
    uint32_t area = 0;
    for (const auto& r : drawn) area += r.width * r.height;
    return area;
}

TEST_P(FrameChanges, LeaveWhatAWholeDrawLeaves) {
    const FontId id = text->resolve_font(Font{.family = "DejaVu Sans Mono"});
    const auto glyph = text->glyph_for_char(id, U'W');
    ASSERT_TRUE(glyph);
    // A terminal-like frame: the background, rows of text, a cursor, and the
    // window's other furniture over part of it.
    auto terminal = [&](Scene& s, int typed, float cursor_x) {
        s.fill({{0, 0}, {100, 80}}, Rgba::hex(0x202020ff));
        // Rows 0 and 1 hold 8 glyphs and row 2 holds `typed` of them. Cells are 8 wide from x 2,
        // so after 3 glyphs the next cell starts at 2 + 8 × 3 = 26 and after 4 at 34, the cursor_x
        // values the cases pass.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < (row == 2 ? typed : 8); ++col)
                s.paint_glyph({2.0f + 8 * float(col), 14.0f + 16 * float(row)}, id, *glyph, 12, Rgba::white(), false);
        s.fill({{cursor_x, 36}, {8, 16}}, Rgba::hex(0xc0c0c0ff));
    };
    // One small square in each of `n` rows of squares, a row apart; `moved`
    // shifts every one of them right.
    auto spread = [&](Scene& s, int n, bool moved) {
        s.fill({{0, 0}, {100, 80}}, Rgba::hex(0x202020ff));
        // Each square moves from x 10..12 to 12..14, so a row changes 4 × 2 = 8 pixels and sixteen
        // rows 128. The changes don't touch, being 2 high and 5 apart, yet the test takes 8
        // regions at most, so some must be joined.
        for (int i = 0; i < n; ++i) s.fill({{moved ? 12.0f : 10.0f, float(i) * 5}, {2, 2}}, Rgba::white());
    };
    enum class Drawn { Few, Some };  // few pixels: under a quarter of the target's; some: more than none
    struct Case {
        const char* name;
        std::function<void(Scene&)> before, after;
        float scale = 1;
        Drawn drawn = Drawn::Some;
        bool same_objects = true;  // painting it twice makes equal primitives (no new paths or images)
    };
    const Case cases[] = {
        {"a key typed: a glyph more, the cursor moved on", [&](Scene& s) { terminal(s, 3, 26); },
         [&](Scene& s) { terminal(s, 4, 34); }, 1, Drawn::Few},
        {"a key typed at scale 2", [&](Scene& s) { terminal(s, 3, 26); }, [&](Scene& s) { terminal(s, 4, 34); }, 2,
         Drawn::Few},
        {"a glyph deleted", [&](Scene& s) { terminal(s, 4, 34); }, [&](Scene& s) { terminal(s, 3, 26); }, 1,
         Drawn::Few},
        {"a glyph alone changes colour",
         [&](Scene& s) {
             terminal(s, 3, 26);
             s.paint_glyph({60, 70}, id, *glyph, 12, Rgba::white(), false);
         },
         [&](Scene& s) {
             terminal(s, 3, 26);
             s.paint_glyph({60, 70}, id, *glyph, 12, Rgba::hex(0xff4040ff), false);
         },
         1, Drawn::Few},
        {"changes in sixteen rows apart are joined into a few bands", [&](Scene& s) { spread(s, 16, false); },
         [&](Scene& s) { spread(s, 16, true); }, 1, Drawn::Few},
        {"everything, with a shadow and an icon over the text",
         [&](Scene& s) {
             terminal(s, 3, 26);
             test::paint_everything(s, *text);
         },
         [&](Scene& s) {
             terminal(s, 4, 34);
             test::paint_everything(s, *text);
         },
         1, Drawn::Some, false},
        {"two overlapping quads change places",
         [&](Scene& s) {
             terminal(s, 3, 26);
             // Both quads are half transparent and overlap in x 20..30, y 62..70. The blend there
             // depends on which comes last, so the same primitives in another order must count as
             // a change.
             s.fill({{10, 60}, {20, 10}}, Rgba::hex(0xff000080));
             s.fill({{20, 62}, {20, 10}}, Rgba::hex(0x00ff0080));
         },
         [&](Scene& s) {
             terminal(s, 3, 26);
             s.fill({{20, 62}, {20, 10}}, Rgba::hex(0x00ff0080));
             s.fill({{10, 60}, {20, 10}}, Rgba::hex(0xff000080));
         }},
        {"a quad under the text removed",
         [&](Scene& s) {
             s.fill({{0, 0}, {100, 80}}, Rgba::hex(0x202020ff));
             s.fill({{0, 0}, {40, 20}}, Rgba::hex(0x0000ffff));
             terminal(s, 3, 26);
         },
         [&](Scene& s) { terminal(s, 3, 26); }},
        {"a mark added among the text, where nothing was",
         [&](Scene& s) {
             terminal(s, 3, 26);
             s.paint_glyph({60, 70}, id, *glyph, 12, Rgba::white(), false);
         },
         [&](Scene& s) {
             terminal(s, 3, 26);
             // The mark goes in ahead of the last glyph, which shifts that glyph's place in the
             // list but not on the screen; that mustn't make the whole frame count as changed.
             s.fill({{84, 4}, {6, 6}}, Rgba::hex(0xff4040ff));
             s.paint_glyph({60, 70}, id, *glyph, 12, Rgba::white(), false);
         },
         1, Drawn::Few},
        {"a mark moved to where nothing was",
         [&](Scene& s) {
             terminal(s, 3, 26);
             s.fill({{4, 66}, {6, 6}}, Rgba::hex(0xff4040ff));
             s.paint_glyph({60, 70}, id, *glyph, 12, Rgba::white(), false);
         },
         [&](Scene& s) {
             terminal(s, 3, 26);
             // Two 6 × 6 patches change, where the mark was and where it is now. One box round
             // both would be 86 × 68 = 5848 pixels, over the 2000 that Drawn::Few allows here, so
             // they can't be drawn as one.
             s.fill({{84, 4}, {6, 6}}, Rgba::hex(0xff4040ff));
             s.paint_glyph({60, 70}, id, *glyph, 12, Rgba::white(), false);
         },
         1, Drawn::Few},
        {"the background's colour changed", [&](Scene& s) { terminal(s, 3, 26); },
         [&](Scene& s) {
             terminal(s, 3, 26);
             s.fill({{0, 0}, {100, 80}}, Rgba::hex(0x000000ff));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t w = uint32_t(100 * c.scale), h = uint32_t(80 * c.scale);
        // A new memory per case makes the first frame draw whole, whatever the case before left in
        // the kept target.
        gpu::FrameMemory memory;
        Scene before({100, 80}, c.scale);
        c.before(before);
        auto [first, first_drawn] = render_changes(before, Rgba::transparent(), memory);
        EXPECT_EQ(first_drawn, std::vector<gpu::PixelRect>{(gpu::PixelRect{0, 0, w, h})})
            << "the first frame draws all";
        Scene again({100, 80}, c.scale);
        c.before(again);
        auto [same, same_drawn] = render_changes(again, Rgba::transparent(), memory);
        if (c.same_objects) {
            EXPECT_TRUE(same_drawn.empty()) << "an unchanged frame draws nothing";
        }

        Scene after({100, 80}, c.scale);
        c.after(after);
        auto [kept, drawn] = render_changes(after, Rgba::transparent(), memory);
        Scene fresh({100, 80}, c.scale);
        c.after(fresh);
        // render_changes has already copied its pixels out, so this whole draw, which with OpenGL
        // goes through the same context, can't alter `kept`.
        const headless::RgbaImage whole = render(fresh);
        EXPECT_TRUE(kept.pixels == whole.pixels) << "the pixels differ from a whole draw's";
        EXPECT_GT(area_of(drawn), 0u);
        EXPECT_LE(drawn.size(), 8u);
        if (c.drawn == Drawn::Few) {
            EXPECT_LT(area_of(drawn), w * h / 4) << "a small change drew " << area_of(drawn) << " pixels of " << w * h;
        }
    }
}

// A run of frames into one target, as typing makes them: what a primitive
// touched is known from the frame it first came in, so a glyph kept through
// several frames and then taken away must still be wiped where it was.
TEST_P(FrameChanges, AFrameAfterManyKeepsMatchingAWholeDraw) {
    const FontId id = text->resolve_font(Font{.family = "DejaVu Sans Mono"});
    const auto w = text->glyph_for_char(id, U'W');
    const auto dot = text->glyph_for_char(id, U'.');
    ASSERT_TRUE(w && dot);
    // `typed` glyphs on the prompt's row (W, or a dot from `dots` on), the
    // cursor after them, and a label whose text differs per frame.
    auto frame = [&](Scene& s, int typed, int dots, int label) {
        s.fill({{0, 0}, {100, 80}}, Rgba::hex(0x202020ff));
        // With dots at 9 every glyph is a W, as no step types more than 4. Going from {2, 9, 2} to
        // {3, 1, 0} turns W W into W . . and so swaps a glyph in place.
        for (int col = 0; col < typed; ++col)
            s.paint_glyph({2.0f + 8 * float(col), 30}, id, col >= dots ? *dot : *w, 12, Rgba::white(), false);
        s.fill({{2.0f + 8 * float(typed), 18}, {8, 16}}, Rgba::hex(0xc0c0c0ff));
        for (int i = 0; i <= label % 3; ++i)
            s.paint_glyph({60.0f + 8 * float(i), 70}, id, *w, 12, Rgba::hex(0x80c0ffff), false);
    };
    struct Step {
        int typed, dots, label;
    };
    // The W in column 0 is painted in frames 1 to 7 and gone in frame 8: the long-kept glyph that
    // must be wiped. Frames 6 and 7 are the same, and label 0, 1 or 2 paints 1, 2 or 3 glyphs.
    const Step steps[] = {{0, 9, 0}, {1, 9, 0}, {2, 9, 1}, {3, 9, 1}, {3, 9, 2}, {2, 9, 2},
                          {3, 1, 0}, {3, 1, 0}, {0, 9, 1}, {4, 2, 2}, {1, 9, 2}};
    gpu::FrameMemory memory;
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(::testing::Message() << "frame " << i);
        const Step& step = steps[i];
        Scene scene({100, 80}, 1);
        frame(scene, step.typed, step.dots, step.label);
        auto [kept, drawn] = render_changes(scene, Rgba::transparent(), memory);
        Scene fresh({100, 80}, 1);
        frame(fresh, step.typed, step.dots, step.label);
        EXPECT_TRUE(kept.pixels == render(fresh).pixels) << "the pixels differ from a whole draw's";
        // Frame 0 has nothing to compare with and draws all 8000 pixels, so the limit of 2000
        // starts with frame 1.
        if (i > 0) {
            EXPECT_LT(area_of(drawn), 100u * 80u / 4) << "a key's frame drew too much";
        }
    }
}

TEST_P(FrameChanges, AnotherSizeScaleOrClearColourDrawsEverything) {
    auto scene_at = [](float scale) {
        Scene scene({100, 80}, scale);
        scene.fill({{10, 10}, {8, 8}}, Rgba::white());
        return scene;
    };
    gpu::FrameMemory memory;
    const std::vector<gpu::PixelRect> all{{0, 0, 100, 80}};
    Scene first = scene_at(1);
    render_changes(first, Rgba::black(), memory);
    Scene same = scene_at(1);
    EXPECT_TRUE(render_changes(same, Rgba::black(), memory).second.empty());
    // The square covers 64 of the 8000 pixels and the rest shows the clear colour, so a new one
    // changes pixels that no primitive touches.
    Scene recoloured = scene_at(1);
    EXPECT_EQ(render_changes(recoloured, Rgba::white(), memory).second, all);
    Scene scaled = scene_at(2);
    EXPECT_EQ(render_changes(scaled, Rgba::white(), memory).second,
              std::vector<gpu::PixelRect>{(gpu::PixelRect{0, 0, 200, 160})});
    // The next scene matches the last in scale, clear colour and content and would otherwise draw
    // nothing, so the whole draw shows that forget dropped the frame.
    memory.forget();
    Scene forgotten = scene_at(2);
    EXPECT_EQ(render_changes(forgotten, Rgba::white(), memory).second,
              std::vector<gpu::PixelRect>{(gpu::PixelRect{0, 0, 200, 160})});
}

}  // namespace
}  // namespace ui
