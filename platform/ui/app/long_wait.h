#pragma once
// Something the user asked for that may keep them waiting with nothing on
// screen: a paste whose text keeps coming in, a new session whose folder does
// not answer, a link whose file does not. Once it has waited kAfter its
// asker's word is said (that it waits, and for what), and the word is taken
// back when the wait ends in any way: what it waited for came or failed, or
// its asker is gone.

#include <chrono>
#include <functional>
#include <memory>

#include "ui/app/async_app.h"
#include "ui/base/task.h"

namespace ui {

class App;

// What an asker says of something that keeps it waiting, and how it takes that
// back; either may be empty.
struct WaitWord {
    std::function<void(App&)> say;
    std::function<void(App&)> unsay;
};

class LongWait {
public:
    // Past the wait of what answers at once, short of when a user wonders why
    // nothing shows.
    static constexpr std::chrono::seconds kAfter{2};

    // No wait: nothing is said.
    LongWait() = default;
    // A wait that begins now: `word.say` once kAfter has passed on `app`'s
    // clock, unless it ended before.
    LongWait(App& app, WaitWord word);

    // The wait ended: its word is not said, or is taken back once the update
    // under way is over; not at all when the App is gone. Dropping it does the same.
    void end() {
        timer_ = {};
        word_.reset();
    }

private:
    // Shared with the timer, which says the word only while this is there.
    struct Word {
        Word(std::weak_ptr<App> app, WaitWord word) : app(std::move(app)), word(std::move(word)) {}
        Word(const Word&) = delete;
        Word& operator=(const Word&) = delete;
        ~Word();
        std::weak_ptr<App> app;
        WaitWord word;
        bool said = false;
    };
    static Task<void> waits(std::weak_ptr<Word> word, AsyncApp cx);

    std::shared_ptr<Word> word_;
    Task<void> timer_;
};

}  // namespace ui
