#include "src/git/shared.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/escape.h"
#include "src/git/tops.h"
#include "ui/base/log.h"

namespace nuvoterminal::git {
namespace {

using Outcome = ui::Result<std::optional<Snapshot>>;

using Clock = std::chrono::steady_clock;

// How often a waiting caller looks at its own stop flag.
constexpr auto kPoll = std::chrono::milliseconds(10);
// The longest rest a work tree's read takes after the last one (see shared.h).
constexpr auto kMostRest = std::chrono::seconds(2);
// How long a running read that nobody waits for goes on before it is ended,
// in case its work tree is asked for again: a panel drops its old read and
// asks for its new folder in the same turn of the UI.
constexpr auto kLinger = std::chrono::seconds(1);
// Work trees whose last read is remembered; past them the idle ones are forgotten.
constexpr std::size_t kMostTrees = 64;
// Askings of where a folder lies that run on for nobody; past them the oldest is ended.
constexpr std::size_t kMostDeserted = 4;

struct Flight {
    // Git has been started, or is about to be.
    bool begun = false;
    // What the user had changed when it began (see `changed`).
    uint64_t epoch = 0;
    // The callers still waiting; none stands for a caller that cannot stop.
    std::vector<const ui::desktop::StopFlag*> waiters;
    std::optional<ui::Result<Status>> outcome;
    // What the git folder's HEAD, branch and index were just before git read
    // them: what another program writes after that differs from it.
    Written written;
    // A caller gave up on it: a newer read replaced it, so the folder may have moved on.
    bool replaced = false;
    // Its end is being waited for, in case its work tree is asked for again.
    bool lingering = false;
    // Kills the read's git.
    ui::desktop::StopFlag stop;
    // Whose report the call that made it answers.
    Reporter reporter;
};

// When a work tree's last read ended and how long its git ran.
struct Rest {
    Clock::time_point ended{};
    Clock::duration took{};
    uint64_t epoch = 0;
};

// Asking git where a folder lies, shared by everyone who asks about the
// folder meanwhile (the two panels at a new folder).
struct Finding {
    std::vector<const ui::desktop::StopFlag*> waiters;
    std::optional<ui::Result<std::optional<Top>>> outcome;
    // Kills its git.
    ui::desktop::StopFlag stop;
};

// A work tree's reads: the one running, the one due after it, and the rest after the last.
struct Tree {
    std::shared_ptr<Flight> running;
    std::shared_ptr<Flight> due;
    std::optional<Rest> rest;
};

struct Reads {
    std::mutex mutex;
    // A read has ended.
    std::condition_variable landed;
    std::unordered_map<std::string, Tree> trees;
    // By folder.
    std::unordered_map<std::string, std::shared_ptr<Finding>> findings;
    // Findings whose callers all gave up, oldest first; some may have ended or been joined since.
    std::vector<std::shared_ptr<Finding>> deserted;
    // Calls still finding where their folder lies, which may be a deserted read's work tree.
    std::size_t arriving = 0;
    // Askings of where a folder lies that have ended, counted.
    uint64_t located = 0;
    std::atomic<uint64_t> epoch{0};
};

// Never destroyed: a read's thread may still end after the program's statics have.
Reads& reads() {
    static Reads* r = new Reads;
    return *r;
}

// The work tree at `key`, made when it is not there; under the mutex.
Tree& tree_at(Reads& r, const std::string& key) {
    if (r.trees.size() >= kMostTrees && !r.trees.contains(key)) {
        std::erase_if(r.trees, [](const auto& kv) { return !kv.second.running && !kv.second.due; });
    }
    return r.trees[key];
}

// Whether a call now may take the outcome of `f`; under the mutex. A read
// that has not begun yet sees whatever made the call.
bool joinable(const Flight& f, uint64_t epoch) {
    if (f.outcome || f.stop.stopped()) return false;
    if (!f.begun) return true;
    if (f.epoch != epoch || f.replaced) return false;
    return std::none_of(f.waiters.begin(), f.waiters.end(),
                        [](const ui::desktop::StopFlag* s) { return s && s->stopped(); });
}

void leave(std::vector<const ui::desktop::StopFlag*>& waiters, const ui::desktop::StopFlag* stop) {
    auto it = std::find(waiters.begin(), waiters.end(), stop);
    if (it != waiters.end()) waiters.erase(it);
}

enum class Waited : uint8_t { Landed, Stopped, Late };

// Waits under `lock` until `landed()` holds, the caller's `stop` is stopped or `until` has passed.
template <class F>
Waited await(std::unique_lock<std::mutex>& lock, F landed, const ui::desktop::StopFlag* stop, Deadline until) {
    while (!landed()) {
        if (stop && stop->stopped()) return Waited::Stopped;
        if (Clock::now() >= until) return Waited::Late;
        reads().landed.wait_for(lock, std::min<Clock::duration>(kPoll, until - Clock::now()));
    }
    return Waited::Landed;
}

std::unexpected<ui::Error> read_stopped(const std::filesystem::path& folder) {
    return ui::fail("git: the read of {} was stopped", shown(folder));
}

std::unexpected<ui::Error> read_too_late(const std::filesystem::path& folder) {
    return ui::fail("git: the read of {}: git did not answer within {} s", shown(folder), kReadDeadline.count());
}

// Ends the running read `f` that nobody waits for, unless its work tree's
// next read is waited for within kLinger: that one begins after it, so it
// runs to its end. A call still finding where its folder lies may be on its
// way there: it is waited for too. Under the mutex.
void linger(const std::string& key, const std::shared_ptr<Flight>& f) {
    if (f->lingering) return;
    f->lingering = true;
    try {
        std::thread([key, f] {
            ::pthread_setname_np(::pthread_self(), "git linger");
            Reads& r = reads();
            std::unique_lock lock(r.mutex);
            for (;;) {
                r.landed.wait_for(lock, kLinger, [&] { return f->outcome.has_value(); });
                if (f->outcome || !f->waiters.empty()) break;
                auto it = r.trees.find(key);
                const bool asked = it != r.trees.end() && it->second.running == f && it->second.due &&
                                   !it->second.due->stop.stopped() && !it->second.due->waiters.empty();
                if (asked) break;
                if (r.arriving == 0) {
                    f->stop.stop();
                    break;
                }
            }
            f->lingering = false;
        }).detach();
    } catch (const std::system_error&) {
        f->lingering = false;
        f->stop.stop();
    }
}

// After a caller has left `f`: a read that nobody waits for any more ends.
// Under the mutex.
void deserted(Reads& r, const std::string& key, const std::shared_ptr<Flight>& f) {
    if (!f->waiters.empty() || f->outcome) return;
    if (f->begun) {
        linger(key, f);
        return;
    }
    f->stop.stop();
    // The read it was due after now runs for nobody.
    const Tree& t = tree_at(r, key);
    if (t.running && t.running->waiters.empty()) linger(key, t.running);
}

// A read's thread: waits until the read is due, runs it, and hands its outcome to its callers.
void fly(const std::string& key, const std::filesystem::path& root, const std::filesystem::path& git_dir,
         const std::shared_ptr<Flight>& f) {
    ::pthread_setname_np(::pthread_self(), "git read");
    Reads& r = reads();
    {
        std::unique_lock lock(r.mutex);
        while (!f->stop.stopped()) {
            Tree& t = tree_at(r, key);
            const uint64_t epoch = r.epoch.load(std::memory_order_acquire);
            // After the running read, unless the user changed something since it began.
            if (t.running && t.running != f && t.running->epoch == epoch) {
                r.landed.wait_for(lock, kPoll);
                continue;
            }
            // Back to back with the last read, and nothing of the user's
            // changed since: git rests as long as that read ran first.
            if (t.rest && t.rest->epoch == epoch) {
                const auto from = t.rest->ended + std::min<Clock::duration>(t.rest->took, kMostRest);
                if (Clock::now() < from) {
                    r.landed.wait_for(lock, std::min<Clock::duration>(kPoll, from - Clock::now()));
                    continue;
                }
            }
            f->begun = true;
            f->epoch = epoch;
            if (t.due == f) t.due = nullptr;
            // One begun before a change goes on without being joined.
            t.running = f;
            break;
        }
    }
    if (f->begun) f->written = written_of(git_dir);
    const auto began = Clock::now();
    ui::Result<Status> outcome = f->begun ? read_status(root, &f->stop, began + kReadDeadline, f->reporter)
                                          : ui::fail("git: the read of {} was stopped", shown(root));
    const auto ended = Clock::now();
    std::lock_guard lock(r.mutex);
    Tree& t = tree_at(r, key);
    if (f->begun) t.rest = Rest{ended, ended - began, f->epoch};
    if (t.running == f) t.running = nullptr;
    if (t.due == f) t.due = nullptr;
    f->outcome = std::move(outcome);
    r.landed.notify_all();
}

// After the last caller of `finding` gave up on it; under the mutex. Its git
// runs on, and the answer is kept for the next ask: a program that moves
// between two folders faster than git says where one lies gives up each
// asking before it ends, and killing them would have git asked again at every
// report and never answer. Only a few run for nobody; past them the oldest is
// ended, its git killed and reaped on its thread.
void desert(Reads& r, const std::shared_ptr<Finding>& finding) {
    std::erase_if(r.deserted, [](const auto& f) { return f->outcome || f->stop.stopped() || !f->waiters.empty(); });
    r.deserted.push_back(finding);
    if (r.deserted.size() > kMostDeserted) {
        r.deserted.front()->stop.stop();
        r.deserted.erase(r.deserted.begin());
    }
}

// Where `folder` lies: as git last said, while that still holds, or as git
// says now, asked once for everyone who asks meanwhile.
ui::Result<std::optional<Top>> located(const std::filesystem::path& folder, const ui::desktop::StopFlag* stop,
                                       Deadline until) {
    const std::string key = folder.lexically_normal().native();
    Reads& r = reads();
    std::unique_lock lock(r.mutex);
    // An asking of this folder that ends between the look at what git said
    // last and the lock has kept its answer and left: look again rather than
    // ask git once more, as long as askings keep ending meanwhile.
    for (uint64_t seen = r.located + 1; seen != r.located;) {
        seen = r.located;
        lock.unlock();
        if (auto known = tops().find(folder)) return *known;
        lock.lock();
        if (auto at = r.findings.find(key); at != r.findings.end() && !at->second->stop.stopped()) break;
    }
    std::shared_ptr<Finding>& slot = r.findings[key];
    if (!slot || slot->stop.stopped()) {
        auto finding = std::make_shared<Finding>();
        try {
            std::thread([folder, key, until, finding] {
                ::pthread_setname_np(::pthread_self(), "git locate");
                const Way way = Tops::look(folder);
                auto found = find_top(folder, &finding->stop, until);
                if (found) tops().keep(folder, way, *found);
                Reads& all = reads();
                std::lock_guard done(all.mutex);
                finding->outcome = std::move(found);
                ++all.located;
                auto at = all.findings.find(key);
                if (at != all.findings.end() && at->second == finding) all.findings.erase(at);
                all.landed.notify_all();
            }).detach();
        } catch (const std::system_error& e) {
            return ui::fail("git: the read of {} did not start: {}", shown(folder), e.what());
        }
        slot = finding;
    } else {
        ui::log::debug(kTarget, "git: where {} lies is being asked already", common::escaped(folder.native()));
    }
    const std::shared_ptr<Finding> finding = slot;
    finding->waiters.push_back(stop);
    const Waited waited = await(
        lock, [&] { return finding->outcome.has_value(); }, stop, until);
    leave(finding->waiters, stop);
    if (waited == Waited::Late && finding->waiters.empty()) finding->stop.stop();
    if (waited == Waited::Stopped && finding->waiters.empty()) desert(r, finding);
    if (waited == Waited::Stopped) return read_stopped(folder);
    if (waited == Waited::Late) return read_too_late(folder);
    return *finding->outcome;
}

}  // namespace

void changed() { reads().epoch.fetch_add(1, std::memory_order_acq_rel); }

Outcome shared_read(const std::filesystem::path& folder, const ui::desktop::StopFlag* stop, Deadline until,
                    Reporter reporter) {
    if (stop && stop->stopped()) return read_stopped(folder);
    Reads& r = reads();
    {
        std::lock_guard lock(r.mutex);
        ++r.arriving;
    }
    auto top = located(folder, stop, until);
    std::unique_lock lock(r.mutex);
    --r.arriving;
    if (!top) return std::unexpected(std::move(top.error()));
    if (!*top) return std::optional<Snapshot>();
    const std::string key = (*top)->root.native();

    std::shared_ptr<Flight> flight;
    {
        Tree& t = tree_at(r, key);
        const std::shared_ptr<Flight>& latest = t.due ? t.due : t.running;
        if (latest && joinable(*latest, r.epoch.load(std::memory_order_acquire))) {
            flight = latest;
            ui::log::debug(kTarget, "git: the read of {} joins the one {}", common::escaped(folder.native()),
                           flight->begun ? "in flight" : "due");
        } else {
            flight = std::make_shared<Flight>();
            flight->reporter = reporter;
            try {
                std::thread([key, root = (*top)->root, git_dir = (*top)->git_dir, flight] {
                    fly(key, root, git_dir, flight);
                }).detach();
            } catch (const std::system_error& e) {
                return ui::fail("git: the read of {} did not start: {}", shown(folder), e.what());
            }
            t.due = flight;
        }
        flight->waiters.push_back(stop);
    }

    const Waited waited = await(
        lock, [&] { return flight->outcome.has_value(); }, stop, until);
    leave(flight->waiters, stop);
    if (waited != Waited::Landed) {
        if (waited == Waited::Stopped) flight->replaced = true;
        deserted(r, key, flight);
        return waited == Waited::Stopped ? read_stopped(folder) : read_too_late(folder);
    }
    if (!*flight->outcome) return std::unexpected(flight->outcome->error());
    return std::optional<Snapshot>(
        Snapshot{(*top)->root, (*top)->prefix, (*top)->git_dir, **flight->outcome, flight->written});
}

}  // namespace nuvoterminal::git
