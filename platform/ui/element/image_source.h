#pragma once
// Where an image element's bitmap comes from: a shared handle that is loading,
// ready with its image, or failed. The loader (a task decoding a file, a fetch)
// settles it once; every element showing the source reads its state each frame
// and the windows showing it redraw when it settles.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/gpu/scene.h"

namespace ui {

class ImageSource {
public:
    enum class Status : uint8_t { Loading, Ready, Failed };

    // A source still loading; settle it with `resolve` or `fail`.
    static ImageSource pending() { return ImageSource(std::make_shared<State>()); }
    static ImageSource ready(std::shared_ptr<const Image> image) {
        ImageSource s = pending();
        s.resolve(std::move(image));
        return s;
    }

    Status status() const { return state_->status; }
    const std::shared_ptr<const Image>& image() const { return state_->image; }
    const std::string& error() const { return state_->error; }

    // Settles the source once; later calls change nothing.
    void resolve(std::shared_ptr<const Image> image) {
        if (state_->status != Status::Loading) return;
        state_->image = std::move(image);
        state_->status = state_->image ? Status::Ready : Status::Failed;
        settled();
    }
    void fail(std::string error) {
        if (state_->status != Status::Loading) return;
        state_->error = std::move(error);
        state_->status = Status::Failed;
        settled();
    }
    // Called once when the source settles (UI thread).
    void on_settled(std::function<void()> f) { state_->observers.push_back(std::move(f)); }

    friend bool operator==(const ImageSource& a, const ImageSource& b) { return a.state_ == b.state_; }

private:
    struct State {
        Status status = Status::Loading;
        std::shared_ptr<const Image> image;
        std::string error;
        std::vector<std::function<void()>> observers;
    };
    explicit ImageSource(std::shared_ptr<State> s) : state_(std::move(s)) {}
    void settled() {
        auto observers = std::move(state_->observers);
        state_->observers.clear();
        for (auto& f : observers) f();
    }
    std::shared_ptr<State> state_;
};

}  // namespace ui
