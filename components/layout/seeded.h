#pragma once
// Element state that starts from a seed and starts over whenever the seed changes.

#include <vector>

#include "ui/app/windows.h"

namespace nuvo_component::layout::seeded {

template <class T>
struct Seeded {
    std::vector<T> seed;
    std::vector<T> current;
};

template <class T>
ui::Entity<Seeded<T>> use_seeded(const ui::ElementId& key, const std::vector<T>& seed, ui::Window& window,
                                 ui::App& app) {
    auto e = ui::use_keyed_state<Seeded<T>>(window, key, app, [&](ui::Context<Seeded<T>>&) {
        return Seeded<T>{seed, seed};
    });
    if (!(e.read(app).seed == seed)) {
        e.update(app, [&](Seeded<T>& s, ui::Context<Seeded<T>>&) {
            s.current = seed;
            s.seed = seed;
        });
    }
    return e;
}

}  // namespace nuvo_component::layout::seeded
