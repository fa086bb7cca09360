// Answers the engine keeps for the read loop, and the fences that send them the
// owner's way while an answer the owner computes is due.
#include <gtest/gtest.h>

#include <string>

#include "term_fixture.h"

namespace vt::test {
namespace {

struct Keeping : TermFixture {
    Keeping() { term.keep_answers(true); }
    std::string taken() {
        std::size_t dropped = 0;
        std::string out = term.take_answers(dropped);
        EXPECT_EQ(dropped, 0U);
        return out;
    }
};

TEST(KeptAnswers, QueriesThatNeedNothingFromTheOwnerAreKeptInOrder) {
    Keeping k;
    k.feed("ab\x1b[c\x1b[>c\x1b[5n\x1b[6n\x1b[?6n\x1b[?25$p\x1b[4$p\x1b[18t");
    EXPECT_EQ(k.taken(), "\x1b[?62;22c\x1b[>0;100;1c\x1b[0n\x1b[1;3R\x1b[?1;3;1R\x1b[?25;1$y\x1b[4;2$y\x1b[8;5;10t");
    EXPECT_EQ(k.taken(), "");
    EXPECT_TRUE(k.listener->of<events::PtyWrite>().empty());
}

TEST(KeptAnswers, AFenceSendsLaterAnswersTheOwnersWayUntilItIsDropped) {
    Keeping k;
    // What is kept before a request the owner answers goes ahead of it, the owner's way.
    k.feed("\x1b[c\x1b]10;?\x07\x1b[5n\x1b[14t\x1b[6n");
    EXPECT_EQ(k.taken(), "");
    std::vector<std::string> kinds;
    for (const Event& e : k.listener->events) {
        if (std::holds_alternative<events::ColorRequest>(e)) kinds.push_back("colour");
        if (std::holds_alternative<events::AnswerFence>(e)) kinds.push_back("fence");
        if (const auto* w = std::get_if<events::PtyWrite>(&e)) kinds.push_back(w->text.substr(1));
        if (std::holds_alternative<events::TextAreaSizeRequest>(e)) kinds.push_back("size");
    }
    // Each answer sent the owner's way has a fence behind it as well.
    EXPECT_EQ(kinds, (std::vector<std::string>{"[?62;22c", "fence", "colour", "fence", "[0n", "fence", "size", "fence",
                                               "[1;1R", "fence"}));
    k.listener->events.clear();  // the owner answered: the fences go
    k.feed("\x1b[5n");
    EXPECT_EQ(k.taken(), "\x1b[0n");
    EXPECT_TRUE(k.listener->events.empty());
}

TEST(KeptAnswers, AnObserverQueryFencesTooAndTakesWhatIsKeptAhead) {
    class Asking final : public Observer {
    public:
        bool osc(std::string_view data, OscEnd) override { return data == "7501;?"; }
        void title(const std::string&) override {}
        void mouse_modes(ModeSet) override {}
        void reset() override {}
        void parsed() override {}
    };
    Keeping k;
    k.term.set_observer(std::make_shared<Asking>());
    k.feed("\x1b[5n\x1b]7;file:///x\x07\x1b[c");  // an OSC that asks nothing still lets kept answers ahead
    std::vector<std::string> kinds;
    for (const Event& e : k.listener->events) {
        if (std::holds_alternative<events::AnswerFence>(e)) kinds.push_back("fence");
        if (const auto* w = std::get_if<events::PtyWrite>(&e)) kinds.push_back(w->text.substr(1));
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"[0n", "fence", "[?62;22c", "fence"}));
    k.listener->events.clear();
    k.feed("\x1b]7501;?\x07\x1b[5n");
    ASSERT_EQ(k.listener->events.size(), 3U);
    EXPECT_TRUE(std::holds_alternative<events::AnswerFence>(k.listener->events[0]));
    EXPECT_EQ(std::get<events::PtyWrite>(k.listener->events[1]).text, "\x1b[0n");
    EXPECT_TRUE(std::holds_alternative<events::AnswerFence>(k.listener->events[2]));
}

TEST(KeptAnswers, AreBoundedBetweenTakes) {
    Keeping k;
    std::string flood;
    for (int i = 0; i < 10000; ++i) flood += "\x1b[c";
    k.feed(flood);
    std::size_t dropped = 0;
    const std::string kept = k.term.take_answers(dropped);
    EXPECT_LE(kept.size(), Term::kMaxKeptAnswers);
    EXPECT_EQ(kept.size() / 9 + dropped, 10000U);
}

TEST(KeptAnswers, WithoutKeepingEveryAnswerIsAnEvent) {
    TermFixture f;
    f.feed("\x1b[c\x1b[5n");
    EXPECT_EQ(f.listener->written(), "\x1b[?62;22c\x1b[0n");
    std::size_t dropped = 0;
    EXPECT_EQ(f.term.take_answers(dropped), "");
}

}  // namespace
}  // namespace vt::test
