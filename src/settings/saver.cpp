#include "src/settings/saver.h"

#include <pthread.h>

#include <cerrno>
#include <utility>

#include "ui/base/log.h"

namespace nuvoterminal::settings::store {

namespace {

constexpr std::string_view kSaverTarget = "nuvoterminal::settings::store";

// A failed write as news: why, as the system's code carried by its error
// says, not as its words do.
SaveNews refused(const ui::Error& error) {
    SaveNews news{.failing = true, .refusal = Refusal::Other, .os_code = error.os_code()};
    switch (news.os_code.value_or(0)) {
        case EROFS:
        case EACCES:
        case EPERM: news.refusal = Refusal::ReadOnly; break;
        case ENOSPC: news.refusal = Refusal::DiskFull; break;
        case EISDIR: news.refusal = Refusal::FolderInPlace; break;
        default: break;
    }
    return news;
}

}  // namespace

struct Saver::State {
    State(std::filesystem::path p, Write w, Wake k) : path(std::move(p)), write(std::move(w)), wake(std::move(k)) {}

    const std::filesystem::path path;
    const Write write;
    const Wake wake;
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Settings> waiting;  // the one slot between the threads
    std::optional<Settings> failed;   // written again on retry and flush
    std::optional<ui::Error> failure;
    std::optional<SaveNews> news;  // the one slot back to the UI thread
    bool woken = false;            // a wake is out and its news not yet taken
    bool writing = false;
    bool ending = false;
    bool done = false;
    // A bounded flush began the end: the destructor's wait is bounded too.
    bool bounded = false;
    // A flush found the disk not answering: the end does not wait for it again.
    bool unanswered = false;
};

Saver::Saver(std::filesystem::path path, Write write, Wake wake)
    : state_(std::make_shared<State>(std::move(path), std::move(write), std::move(wake))),
      thread_([state = state_] { run(state); }) {}

Saver::~Saver() {
    std::unique_lock lock(state_->mutex);
    state_->ending = true;
    state_->changed.notify_all();
    const auto done = [this] { return state_->done; };
    bool ended = true;
    if (state_->unanswered) {
        ended = done();
    } else if (state_->bounded) {
        ended = state_->changed.wait_for(lock, kEndWait, done);
    } else {
        state_->changed.wait(lock, done);
    }
    const bool told = state_->unanswered;
    lock.unlock();
    if (ended) {
        thread_.join();
        return;
    }
    // A write stuck in the kernel (a network folder that hangs) keeps the
    // thread; the process's exit takes it, and the state it shares.
    thread_.detach();
    if (!told) {
        ui::log::warn(kSaverTarget, "settings: {} did not answer within {} s; the last change may not be written",
                      state_->path.string(), kEndWait.count());
    }
}

void Saver::save(Settings settings) {
    {
        std::lock_guard lock(state_->mutex);
        state_->waiting = std::move(settings);
        state_->failed.reset();
    }
    state_->changed.notify_all();
}

bool Saver::write_again(State& s) {
    if (!s.failed || s.waiting) return false;
    s.waiting = std::exchange(s.failed, std::nullopt);
    return true;
}

void Saver::retry() {
    {
        std::lock_guard lock(state_->mutex);
        if (!write_again(*state_)) return;
    }
    state_->changed.notify_all();
}

Saver::Flushed Saver::flush(std::optional<std::chrono::steady_clock::duration> bound) {
    const auto began = std::chrono::steady_clock::now();
    std::unique_lock lock(state_->mutex);
    if (write_again(*state_)) state_->changed.notify_all();
    const auto written = [this] { return !state_->waiting && !state_->writing; };
    if (!bound) {
        state_->changed.wait(lock, written);
    } else {
        state_->bounded = true;
        if (!state_->changed.wait_until(lock, began + *bound, written)) {
            state_->unanswered = true;
            return Flushed::Unanswered;
        }
    }
    return state_->failed ? Flushed::Failed : Flushed::Written;
}

std::optional<ui::Error> Saver::failure() const {
    std::lock_guard lock(state_->mutex);
    return state_->failure;
}

std::optional<SaveNews> Saver::news() {
    std::lock_guard lock(state_->mutex);
    state_->woken = false;
    return std::exchange(state_->news, std::nullopt);
}

void Saver::run(const std::shared_ptr<State>& state) {
    ::pthread_setname_np(::pthread_self(), "settings save");
    State& s = *state;
    // Only this thread writes, so only it knows whether the last write failed.
    bool failing = false;
    std::unique_lock lock(s.mutex);
    for (;;) {
        // The last record is written before the thread ends.
        s.changed.wait(lock, [&] { return s.waiting || s.ending; });
        if (!s.waiting) break;
        Settings next = std::move(*s.waiting);
        s.waiting.reset();
        s.writing = true;
        lock.unlock();
        auto written = s.write(s.path, next);
        std::optional<SaveNews> news;
        if (!written) {
            if (!failing) {
                ui::log::error(kSaverTarget, "{}", written.error().alternate());
                news = refused(written.error());
            } else {
                ui::log::debug(kSaverTarget, "settings: writing again failed: {}", written.error().alternate());
            }
            failing = true;
        } else if (failing) {
            ui::log::info(kSaverTarget, "settings: {} is written again, with the changes kept while it could not be",
                          s.path.string());
            news = SaveNews{};
            failing = false;
        }
        lock.lock();
        if (!written) {
            s.failure = written.error();
            // A newer record carries the change too; this one is only kept when none waits.
            if (!s.waiting) s.failed = std::move(next);
        } else {
            s.failure.reset();
        }
        // The news goes out before the write counts as over, so that a flush
        // returns after the UI thread was told.
        bool wake = false;
        if (news) {
            s.news = std::move(news);
            wake = s.wake && !s.woken;
            s.woken = s.woken || wake;
        }
        if (wake) {
            lock.unlock();
            s.wake();
            lock.lock();
        }
        s.writing = false;
        s.changed.notify_all();
    }
    s.done = true;
    s.changed.notify_all();
}

}  // namespace nuvoterminal::settings::store
