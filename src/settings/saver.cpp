#include "src/settings/saver.h"

#include <pthread.h>

#include <utility>

#include "ui/base/log.h"

namespace nuvoterminal::settings::store {

namespace {
constexpr std::string_view kSaverTarget = "nuvoterminal::settings::store";
}  // namespace

Saver::Saver(std::filesystem::path path, Write write)
    : path_(std::move(path)), write_(std::move(write)), thread_([this] { run(); }) {}

Saver::~Saver() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void Saver::save(Settings settings) {
    {
        std::lock_guard lock(mutex_);
        waiting_ = std::move(settings);
    }
    changed_.notify_all();
}

void Saver::flush() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !waiting_ && !writing_; });
}

void Saver::run() {
    ::pthread_setname_np(::pthread_self(), "settings save");
    std::unique_lock lock(mutex_);
    for (;;) {
        // The last record is written before the thread ends.
        changed_.wait(lock, [this] { return waiting_ || ending_; });
        if (!waiting_) return;
        Settings next = std::move(*waiting_);
        waiting_.reset();
        writing_ = true;
        lock.unlock();
        if (auto written = write_(path_, next); !written) {
            ui::log::error(kSaverTarget, "{}", written.error().alternate());
        }
        lock.lock();
        writing_ = false;
        changed_.notify_all();
    }
}

}  // namespace nuvoterminal::settings::store
