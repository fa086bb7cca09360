#include "src/git/shared.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "common/escape.h"
#include "src/git/git.h"
#include "ui/base/log.h"

namespace nuvoterminal::git {
namespace {

using Outcome = ui::Result<std::optional<Snapshot>>;

using Clock = std::chrono::steady_clock;

// How often a waiting caller looks at its own stop flag.
constexpr auto kPoll = std::chrono::milliseconds(10);
// The longest rest a folder's read takes after the last one (see shared.h).
constexpr auto kMostRest = std::chrono::seconds(2);
// Folders whose last read is remembered; past them all are forgotten.
constexpr std::size_t kMostRests = 64;

struct Flight {
    uint64_t epoch = 0;
    // Git starts no sooner: the folder's last read ended a rest before.
    Clock::time_point not_before{};
    // The callers still waiting; none stands for a caller that cannot stop.
    std::vector<const ui::desktop::StopFlag*> waiters;
    std::optional<Outcome> outcome;
    // A caller gave up on it: a newer read replaced it, so the folder may have moved on.
    bool replaced = false;
    // Kills the read's git once nobody waits for it.
    ui::desktop::StopFlag stop;
};

// When a folder's last read ended and how long its git ran.
struct Rest {
    Clock::time_point ended{};
    Clock::duration took{};
    uint64_t epoch = 0;
};

struct Reads {
    std::mutex mutex;
    std::condition_variable landed;
    std::unordered_map<std::string, std::shared_ptr<Flight>> flights;
    std::unordered_map<std::string, Rest> rests;
    std::atomic<uint64_t> epoch{0};
};

// Never destroyed: a read's thread may still end after the program's statics have.
Reads& reads() {
    static Reads* r = new Reads;
    return *r;
}

// Whether a call now may take the outcome of `f`; under the mutex. A read
// that has not begun yet sees whatever made the call.
bool joinable(const Flight& f, uint64_t epoch) {
    if (f.outcome || f.epoch != epoch || f.stop.stopped()) return false;
    if (Clock::now() < f.not_before) return true;
    if (f.replaced) return false;
    return std::none_of(f.waiters.begin(), f.waiters.end(),
                        [](const ui::desktop::StopFlag* s) { return s && s->stopped(); });
}

void leave(Flight& f, const ui::desktop::StopFlag* stop) {
    auto it = std::find(f.waiters.begin(), f.waiters.end(), stop);
    if (it != f.waiters.end()) f.waiters.erase(it);
}

}  // namespace

void changed() { reads().epoch.fetch_add(1, std::memory_order_acq_rel); }

Outcome shared_read(const std::filesystem::path& folder, const ui::desktop::StopFlag* stop) {
    if (stop && stop->stopped()) return ui::fail("git: the read of {} was stopped", shown(folder));
    Reads& r = reads();
    const std::string key = folder.lexically_normal().native();
    std::shared_ptr<Flight> flight;
    {
        std::unique_lock lock(r.mutex);
        const uint64_t epoch = r.epoch.load(std::memory_order_acquire);
        auto it = r.flights.find(key);
        if (it != r.flights.end() && joinable(*it->second, epoch)) {
            flight = it->second;
            ui::log::debug(kTarget, "git: the read of {} joins the one in flight", common::escaped(key));
        } else {
            flight = std::make_shared<Flight>();
            flight->epoch = epoch;
            // Back to back with the folder's last read, and nothing of the
            // user's changed since: git rests as long as that read ran first.
            if (auto last = r.rests.find(key); last != r.rests.end() && last->second.epoch == epoch) {
                flight->not_before = last->second.ended + std::min<Clock::duration>(last->second.took, kMostRest);
            }
            r.flights[key] = flight;
            std::thread([flight, folder, key] {
                while (Clock::now() < flight->not_before && !flight->stop.stopped()) {
                    std::this_thread::sleep_for(std::min<Clock::duration>(kPoll, flight->not_before - Clock::now()));
                }
                const auto began = Clock::now();
                Outcome outcome = flight->stop.stopped() ? ui::fail("git: the read of {} was stopped", shown(folder))
                                                         : snapshot(folder, &flight->stop);
                const auto ended = Clock::now();
                Reads& all = reads();
                std::lock_guard done(all.mutex);
                if (all.rests.size() >= kMostRests && !all.rests.contains(key)) all.rests.clear();
                all.rests.insert_or_assign(key, Rest{ended, ended - began, flight->epoch});
                flight->outcome = std::move(outcome);
                auto at = all.flights.find(key);
                if (at != all.flights.end() && at->second == flight) all.flights.erase(at);
                all.landed.notify_all();
            }).detach();
        }
        flight->waiters.push_back(stop);
    }

    std::unique_lock lock(r.mutex);
    while (!flight->outcome) {
        if (stop && stop->stopped()) {
            leave(*flight, stop);
            flight->replaced = true;
            // The last one out ends the read: its git is killed and reaped on its thread.
            if (flight->waiters.empty()) flight->stop.stop();
            return ui::fail("git: the read of {} was stopped", shown(folder));
        }
        r.landed.wait_for(lock, kPoll);
    }
    leave(*flight, stop);
    return *flight->outcome;
}

}  // namespace nuvoterminal::git
