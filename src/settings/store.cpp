#include "src/settings/store.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "ui/app/app.h"
#include "ui/base/fatal.h"
#include "ui/base/log.h"
#include "ui/base/stop_signals.h"
#include "ui/base/task.h"

namespace nuvoterminal::settings::store {

namespace {
constexpr std::string_view kStoreTarget = "nuvoterminal::settings::store";
// The rest of the end (closing the sessions and windows) needs its second.
static_assert(SettingsStore::kQuitWait + std::chrono::seconds(1) <= ui::stop_signals::kGrace);
}  // namespace

// At most one wake is out at a time (saver.h), so the UI thread's queue
// holds at most one job of the saver's. Neither the App nor its dispatcher is
// kept by it: a thread left with a write that hangs outlives both.
Saver::Wake SettingsStore::wake(ui::App& cx) {
    return
        [dispatcher = std::weak_ptr<ui::Dispatcher>(cx.foreground_executor().dispatcher()), app = cx.weak_from_this()] {
            if (auto d = dispatcher.lock()) {
                d->dispatch_main([app] {
                    if (auto a = app.lock()) a->update([](ui::App& live) { heard(live); });
                });
            }
        };
}

struct SettingsStore::Failing {
    // While the writes keep failing, once the failure was told: it is told
    // once a streak, and the record is written again on this timer's ticks.
    std::optional<ui::Task<void>> retries;
};

SettingsStore::SettingsStore(ui::App& cx, Settings settings, std::filesystem::path path, LoadFont load_font,
                             Saver::Write write)
    : settings_(std::move(settings)),
      path_(std::move(path)),
      load_font_(std::move(load_font)),
      saver_(std::make_shared<Saver>(path_, write ? std::move(write) : Saver::Write(&save), wake(cx))),
      failing_(std::make_shared<Failing>()) {}

ui::Result<void> SettingsStore::init(ui::App& cx, LoadFont load_font) {
    auto config = config_folder();
    if (!config) return ui::fail("settings: the platform names no config folder");
    return init_at(cx, settings_path(*config), std::move(load_font));
}

ui::Result<void> SettingsStore::init_at(ui::App& cx, std::filesystem::path path, LoadFont load_font,
                                        Saver::Write write) {
    // A save killed between creating its temporary file and renaming it leaves
    // the file behind; nothing else would ever remove it.
    sweep(path);
    auto record = load(path);
    if (!record) return ui::fail(record.error());
    if (auto ok = fonts(*record, load_font, FontCheck::Listed); !ok) {
        return ui::fail(ok.error().context(fmt::format("settings: {} holds a bad value", path.string())));
    }
    cx.set_global(SettingsStore(cx, std::move(*record), std::move(path), std::move(load_font), std::move(write)));
    return {};
}

const SettingsStore& SettingsStore::get(const ui::App& cx) {
    if (const auto* store = cx.try_global<SettingsStore>()) return *store;
    ui::fatal("no state of type nuvoterminal::settings::store::SettingsStore exists");
}

ui::Result<void> SettingsStore::update(ui::App& cx, const std::function<void(Settings&)>& change) {
    const SettingsStore& current = get(cx);
    Settings next = current.settings_;
    change(next);
    if (next == current.settings_) return {};
    if (auto ok = next.validate(); !ok) return ok;
    const bool fonts_changed =
        next.font_family != current.settings_.font_family || next.font_fallbacks != current.settings_.font_fallbacks;
    if (fonts_changed) {
        if (auto ok = fonts(next, current.load_font_, FontCheck::Usable); !ok) return ok;
    }
    current.saver_->save(next);
    cx.update_global<SettingsStore>([&next](SettingsStore& store, ui::App&) { store.settings_ = std::move(next); });
    return {};
}

ui::Result<void> SettingsStore::flush(const ui::App& cx, std::optional<std::chrono::steady_clock::duration> bound) {
    const SettingsStore& store = get(cx);
    std::optional<ui::Error> unwritten;
    switch (store.saver_->flush(bound)) {
        case Saver::Flushed::Written: return {};
        case Saver::Flushed::Failed:
            unwritten = store.saver_->failure()
                            .value_or(ui::Error("the write failed"))
                            .context("settings: the last change is not written");
            break;
        case Saver::Flushed::Unanswered:
            // The thread stays with its write; the process's exit takes it.
            unwritten =
                ui::Error(fmt::format("settings: the last change may not be written: {} did not answer within {:.3g} s",
                                      store.path_.string(), std::chrono::duration<double>(*bound).count()));
            break;
    }
    ui::log::warn(kStoreTarget, "{}", unwritten->alternate());
    return ui::fail(std::move(*unwritten));
}

void SettingsStore::heard(ui::App& cx) {
    const auto* store = cx.try_global<SettingsStore>();
    if (!store) return;
    const std::optional<SaveNews> news = store->saver_->news();
    if (!news) return;
    Failing& failing = *store->failing_;
    if (news->failing) {
        if (failing.retries) return;
        failing.retries = cx.spawn([](ui::AsyncApp acx) { return retrying(std::move(acx)); });
    } else {
        if (!failing.retries) return;
        failing.retries.reset();
    }
    const auto* listener = cx.try_global<SaveListener>();
    if (!listener || !listener->heard) return;
    // The listener may replace the global it is held in.
    const auto heard = listener->heard;
    heard(*news, cx);
}

ui::Task<void> SettingsStore::retrying(ui::AsyncApp acx) {
    for (;;) {
        co_await acx.timer(kRetryEvery);
        auto alive = acx.update([](ui::App& app) {
            if (const auto* store = app.try_global<SettingsStore>()) store->saver_->retry();
        });
        if (!alive) co_return;
    }
}

}  // namespace nuvoterminal::settings::store
