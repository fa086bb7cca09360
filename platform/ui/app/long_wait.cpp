/*
 * Says an asker's word from a timer task that holds the wait only weakly, and takes it back when
 * the wait's state is destroyed.
 */
#include "ui/app/long_wait.h"

#include <utility>

#include "ui/app/app.h"

namespace ui {

LongWait::LongWait(App& app, WaitWord word) : word_(std::make_shared<Word>(app.weak_from_this(), std::move(word))) {
    timer_ = app.spawn([weak = std::weak_ptr<Word>(word_)](AsyncApp cx) { return waits(weak, std::move(cx)); });
}

LongWait::Word::~Word() {
    if (!said || !word.unsay) return;
    if (std::shared_ptr<App> live = app.lock()) live->defer(std::move(word.unsay));
}

Task<void> LongWait::waits(std::weak_ptr<Word> word, AsyncApp cx) {
    co_await cx.timer(kAfter);
    (void)cx.update([&](App& app) {
        // Holding the Word here keeps `say` alive while it runs.
        const std::shared_ptr<Word> waiting = word.lock();
        if (!waiting || waiting->said) return;
        waiting->said = true;
        if (waiting->word.say) waiting->word.say(app);
    });
}

}  // namespace ui
