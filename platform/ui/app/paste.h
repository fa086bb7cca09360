#pragma once
// A paste from the clipboard, whose text comes later: the clipboard belongs to
// another program and is read off the UI thread (WindowPlatform::read_clipboard),
// and a text of megabytes is made ready for its asker off the UI thread too.
// Meanwhile what the user gives the asker (keys and typed text for a session or
// a text field) waits behind the paste, in the order it came, so everything
// lands in the order the user gave it. The user can give the paste up; what
// waited behind it then goes on.
//
// One paste waits at a time: a paste asked for while one waits is ignored. It
// would read the same clipboard from the same owner, and it would only add its
// own wait to the first's, keys and all, behind an owner that may be stalling.
//
// Each asker keeps what is its own: what it holds, what pastes the text, what
// gives a paste up and how it tells the user why nothing was pasted.
//
// A paste can keep its asker waiting long (an owner that sends a large text
// slowly but fast enough to go on), with nothing on screen but keys that do not
// show. Once it has waited kLongWait the asker's word is said (that a paste is
// coming in, and what gives it up), and it is taken away when the paste ends in
// any way: it lands or fails, it is given up, or its asker is gone.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/utf8.h"
#include "ui/app/app.h"
#include "ui/app/async_app.h"
#include "ui/app/long_wait.h"
#include "ui/base/channel.h"
#include "ui/base/clipboard.h"
#include "ui/base/executor.h"
#include "ui/base/log.h"
#include "ui/base/task.h"

namespace ui {

// A read of the clipboard's text for a paste (WindowPlatform::read_clipboard).
using ClipboardReader = std::function<ClipboardReading(std::function<void(ClipboardRead)> done)>;

// What a paste's read came to, on the UI thread: the read, its text as the
// asker made it ready, and the characters of that text.
struct PasteAnswer {
    ClipboardRead read;
    std::size_t characters = 0;
};

// Logs what `read` found when it holds no text to paste, for `who` ("terminal
// 12", "text input"): why nothing was pasted as a warning, an empty clipboard
// at debug level; a text logs nothing.
void log_unpasted(std::string_view target, std::string_view who, const ClipboardRead& read);

template <class Held>
class PendingPaste {
public:
    // Makes a clipboard's text ready to paste; it runs off the UI thread, so it
    // touches nothing but what it was given.
    using Prepare = std::function<std::string(std::string)>;
    template <class T>
    using Answered = std::function<void(T&, PasteAnswer, Context<T>&)>;

    // Far more than anyone types while the clipboard answers; past it what
    // comes is dropped rather than held.
    static constexpr std::size_t kMaxHeld = 1 << 20;
    // A text up to this long is made ready at once, on the UI thread.
    static constexpr std::size_t kReadyAtOnce = 64 << 10;
    // How long a paste waits before its asker's word is said.
    static constexpr std::chrono::seconds kLongWait = LongWait::kAfter;

    // Whether a paste waits for the clipboard's text.
    bool waiting() const { return waiting_; }

    // Reads the clipboard through `reader` for `self`, whose member `pending`
    // this is; `answered` gets what came, once it is ready, on the UI thread,
    // unless the paste was given up or `self` is gone. An answer given before
    // `reader` returns, of a short text, is pasted before this returns. `word`
    // is said once the paste has waited kLongWait, and unsaid once it ends in
    // any way or `self` is gone, after the update under way. False, reading
    // nothing, while a paste waits.
    template <class T>
    bool read(T& self, PendingPaste T::*pending, const ClipboardReader& reader, Prepare prepare, Answered<T> answered,
              WaitWord word, Context<T>& cx);

    // Gives up the paste that waits, and its read; false when none waits.
    bool give_up() {
        if (!waiting_) return false;
        waiting_ = false;
        // A late answer of the read given up is told apart by its number.
        ++number_;
        std::exchange(reading_, {}).cancel();
        quiet();
        return true;
    }

    // Holds what came while a paste waits, `weight` bytes of it; false when
    // it was dropped past the bound.
    bool hold(Held item, std::size_t weight) {
        if (weight > kMaxHeld - bytes_) return false;
        bytes_ += weight;
        held_.emplace_back(std::move(item), weight);
        return true;
    }

    // The next thing held, in order, while no paste waits; none otherwise.
    std::optional<Held> next() {
        if (waiting_ || held_.empty()) return std::nullopt;
        auto [item, weight] = std::move(held_.front());
        held_.pop_front();
        bytes_ -= weight;
        return std::move(item);
    }

private:
    // The answer of read `number` is ready: true when it is the read that
    // waits, which then ends; false for one given up.
    bool ends(uint64_t number) {
        if (!waiting_ || number != number_) return false;
        waiting_ = false;
        reading_ = {};
        quiet();
        return true;
    }

    // The paste ended: its word is not said, or is taken away.
    void quiet() { long_wait_.end(); }

    // The answer as it reaches the asker: a reader that ended without one has
    // failed, and a text is made ready.
    static PasteAnswer ready(std::optional<ClipboardRead> got, const Prepare& prepare) {
        PasteAnswer out{
            got ? std::move(*got)
                : ClipboardRead::failed(ClipboardRead::Failure::Unreadable, "the clipboard's reader ended")};
        if (out.read.kind == ClipboardRead::Kind::Text) {
            if (prepare) out.read.text = prepare(std::move(out.read.text));
            out.characters = common::utf8::characters(out.read.text);
        }
        return out;
    }

    // `ready` on a background thread. Not a lambda of the coroutine below:
    // GCC 12 gets the captures of its state wrong there, and destroyed what
    // they took twice.
    static auto ready_later(const BackgroundExecutor& background, std::optional<ClipboardRead> got, Prepare prepare) {
        return background.spawn(
            [got = std::move(got), prepare = std::move(prepare)]() mutable { return ready(std::move(got), prepare); });
    }

    // Waits for the answer (`early` when it came before the wait began) and
    // hands it over once it is ready.
    template <class T>
    static Task<void> await(WeakEntity<T> self, PendingPaste T::*pending, Receiver<ClipboardRead> answer,
                            std::optional<ClipboardRead> early, uint64_t number, Prepare prepare, Answered<T> answered,
                            AsyncApp cx) {
        std::optional<ClipboardRead> got = std::move(early);
        if (!got) got = co_await answer.recv();
        PasteAnswer done;
        if (got && got->kind == ClipboardRead::Kind::Text && got->text.size() > kReadyAtOnce) {
            // Megabytes are made ready on a background thread, while the
            // window draws and holds what the user types.
            auto making = ready_later(cx.background(), std::move(got), std::move(prepare));
            done = co_await std::move(making);
        } else {
            done = ready(std::move(got), prepare);
        }
        (void)self.update(cx, [&](T& t, Context<T>& c) {
            if ((t.*pending).ends(number)) answered(t, std::move(done), c);
        });
    }

    bool waiting_ = false;
    uint64_t number_ = 0;
    ClipboardReading reading_;
    // The paste's wait, whose word is said once it has lasted long.
    LongWait long_wait_;
    std::deque<std::pair<Held, std::size_t>> held_;
    std::size_t bytes_ = 0;
};

template <class Held>
template <class T>
bool PendingPaste<Held>::read(T& self, PendingPaste T::*pending, const ClipboardReader& reader, Prepare prepare,
                              Answered<T> answered, WaitWord word, Context<T>& cx) {
    if (waiting_) return false;
    waiting_ = true;
    reading_ = {};
    const uint64_t number = ++number_;
    auto [tell, answer] = channel<ClipboardRead>();
    // A reader that ends without answering drops the sender, which ends the wait.
    ClipboardReading reading = reader([tell](ClipboardRead got) { (void)tell.send(std::move(got)); });
    std::optional<ClipboardRead> early = answer.try_recv();
    if (early && (early->kind != ClipboardRead::Kind::Text || early->text.size() <= kReadyAtOnce)) {
        if (ends(number)) answered(self, ready(std::move(early), prepare), cx);
        return true;
    }
    reading_ = std::move(reading);
    cx.spawn([pending, answer = std::move(answer), early = std::move(early), number, prepare = std::move(prepare),
              answered = std::move(answered)](WeakEntity<T> weak, AsyncApp acx) mutable {
          return await<T>(std::move(weak), pending, std::move(answer), std::move(early), number, std::move(prepare),
                          std::move(answered), std::move(acx));
      }).detach();
    if (word.say) long_wait_ = LongWait(cx.app(), std::move(word));
    return true;
}

}  // namespace ui
