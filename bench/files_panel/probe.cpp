// Reads a rectangle of the screen of an X server (the root window, which under
// Xvfb is exactly what is shown), for bench/files_panel.sh:
//
//   files_panel_probe grab X Y W H FILE       writes the rectangle's pixels to FILE
//   files_panel_probe wait X Y W H FILE SECS  waits until the rectangle shows the
//                                             picture in FILE again
//
// `wait` prints "ready" once it has read the screen a first time, then, when
// the picture matches, the wall-clock time in microseconds since the epoch
// (the clock of the program's log lines); "timeout" and how many pixels still
// differed when SECS pass first. It reads the screen every millisecond.
//
// Built and run by bench/files_panel.sh; not part of the project's build.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Area {
    int x = 0, y = 0, w = 0, h = 0;
};

bool grab(Display* d, const Area& a, std::vector<uint32_t>& out) {
    XImage* image = XGetImage(d, DefaultRootWindow(d), a.x, a.y, unsigned(a.w), unsigned(a.h), AllPlanes, ZPixmap);
    if (!image) return false;
    out.resize(size_t(a.w) * size_t(a.h));
    for (int y = 0; y < a.h; ++y) {
        uint32_t* row = out.data() + size_t(y) * size_t(a.w);
        if (image->bits_per_pixel == 32) {
            std::memcpy(row, image->data + size_t(y) * size_t(image->bytes_per_line), size_t(a.w) * 4);
            for (int x = 0; x < a.w; ++x) row[x] &= 0xffffff;
        } else {
            for (int x = 0; x < a.w; ++x) row[x] = uint32_t(XGetPixel(image, x, y)) & 0xffffff;
        }
    }
    XDestroyImage(image);
    return true;
}

size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return a.size() + b.size();
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

int64_t wall_micros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s grab|wait X Y W H FILE [SECONDS]\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const Area area{std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])};
    const std::string file = argv[6];
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    std::vector<uint32_t> now;
    if (mode == "grab") {
        if (!grab(d, area, now)) return 1;
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(now.data()), std::streamsize(now.size() * sizeof(uint32_t)));
        return 0;
    }
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> wanted(bytes.size() / sizeof(uint32_t));
    std::copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(wanted.size() * sizeof(uint32_t)),
              reinterpret_cast<char*>(wanted.data()));
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(argc > 7 ? std::atof(argv[7]) : 10);
    bool first = true;
    size_t left = wanted.size();
    while (std::chrono::steady_clock::now() < deadline) {
        // The picture read was on screen when the request left, or later.
        const int64_t seen = wall_micros();
        if (!grab(d, area, now)) return 1;
        left = differing(now, wanted);
        if (first) {
            std::printf("ready\n");
            std::fflush(stdout);
            first = false;
        } else if (left == 0) {
            std::printf("%lld\n", static_cast<long long>(seen));
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("timeout %zu\n", left);
    return 0;
}
