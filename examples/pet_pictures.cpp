// Draws the companion in each mood and act with the CPU renderer and writes
// one PNG per picture, at scale 1 and 2, on a dark and a light strip, into a
// folder: `nuvo_pet_pictures /tmp/pet`.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "src/pet/look.h"
#include "src/pet/pet.h"
#include "src/pet/rig.h"
#include "ui/backend/headless/egl_context.h"
#include "ui/gpu/software_renderer.h"

namespace {

using nuvoterminal::pet::look::Mood;
namespace look = nuvoterminal::pet::look;
namespace pet = nuvoterminal::pet;

// The name starts the file name and also labels a drawing error; the pose is computed once and
// reused for each scale and strip.
struct Picture {
    std::string name;
    look::Pose pose;
};

}  // namespace

// Nine poses at two scales on two strips make 36 files. The first drawing or writing error ends
// the run with 1, leaving the files already written; a wrong argument count gives 2.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::filesystem::path folder = argv[1];
    // Makes missing parent folders too and accepts a folder that exists; other failures throw,
    // since no error code is passed.
    std::filesystem::create_directories(folder);
    // Fourth pose argument of every picture but the entrance, which passes 0.2.
    const double open = 100;
    const std::vector<Picture> pictures = {
        {"calm", look::pose(Mood::Calm, false, 5, open, 0)},
        {"calm-glance", look::pose(Mood::Calm, false, 9.6, open, 0)},
        {"cheer", look::pose(Mood::Done, false, 0.3, open, 0)},
        {"work", look::pose(Mood::Working, false, 1.26, open, 0)},
        {"fret", look::pose(Mood::Error, false, 1, open, 0)},
        {"wait", look::pose(Mood::Waiting, false, 1, open, 0)},
        {"doze", look::pose(Mood::Calm, false, 301.5, open, 0)},
        {"wink", look::pose(Mood::Calm, true, 50, open, 0.5)},
        {"entrance", look::pose(Mood::Calm, false, 0.2, 0.2, 0)},
    };
    nuvoterminal::pet::rig::Rig rig;
    ui::gpu::SoftwareRenderer renderer(nullptr, nullptr);
    for (float scale : {1.0f, 2.0f}) {
        for (const Picture& p : pictures) {
            for (bool dark : {true, false}) {
                ui::Scene scene(pet::kSize, scale);
                // The opaque strip covers the whole picture first; the edge line and then the rig
                // are painted over it.
                scene.fill({{0, 0}, pet::kSize}, dark ? ui::Rgba::hex(0x1e1e2eff) : ui::Rgba::hex(0xf4f1eeff));
                // The main window's top edge is her window's bottom edge.
                scene.fill({{0, pet::kSize.height - 1}, {pet::kSize.width, 1}}, ui::Rgba::hex(0x88888880));
                nuvoterminal::pet::rig::SceneSurface surface(scene);
                rig.paint(p.pose, surface, {0, pet::kTopRoom});
                // Adding 0.5 before the cast rounds to the nearest pixel: 90.5 becomes 91, not 90.
                uint32_t w = uint32_t(pet::kSize.width * scale + 0.5f), h = uint32_t(pet::kSize.height * scale + 0.5f);
                std::vector<uint32_t> pixels(size_t(w) * h);
                // The target only points into `pixels`, which has to stay alive and unresized
                // through the draw. The last value is the row length in bytes.
                ui::gpu::PixelBuffer target{reinterpret_cast<uint8_t*>(pixels.data()), w, h, size_t(w) * 4};
                if (auto r = renderer.draw(scene, target); !r) {
                    std::fprintf(stderr, "%s: %s\n", p.name.c_str(), r.error().alternate().c_str());
                    return 1;
                }
                ui::headless::RgbaImage img{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
                // Splits each word, alpha in the top byte, then red, green and blue, into RGBA
                // bytes: 0xff1e1e2e becomes 1e, 1e, 2e, ff.
                for (size_t i = 0; i < size_t(w) * h; ++i) {
                    uint32_t px = pixels[i];
                    img.pixels[i * 4 + 0] = uint8_t(px >> 16);
                    img.pixels[i * 4 + 1] = uint8_t(px >> 8);
                    img.pixels[i * 4 + 2] = uint8_t(px);
                    img.pixels[i * 4 + 3] = uint8_t(px >> 24);
                }
                std::string file = p.name + (dark ? "-dark" : "-light") + "@" + std::to_string(int(scale)) + "x.png";
                if (auto r = img.write_png((folder / file).string()); !r) {
                    std::fprintf(stderr, "%s: %s\n", file.c_str(), r.error().alternate().c_str());
                    return 1;
                }
            }
        }
    }
    return 0;
}
