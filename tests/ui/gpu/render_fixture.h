#pragma once
// Renders scenes offscreen (EGL surfaceless) and reads the pixels back. Tests
// skip with a message where the machine has no surfaceless EGL.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "ui/app/asset_source.h"
#include "ui/backend/headless/egl_context.h"
#include "ui/gpu/renderer.h"
#include "ui/gpu/scene.h"
#include "ui/text/text_system.h"
#include "ui/text/font_files.h"

namespace ui::test {

class MapAssets : public AssetSource {
public:
    std::map<std::string, std::string> files;
    Result<std::optional<AssetBytes>> load(std::string_view path) const override {
        auto it = files.find(std::string(path));
        if (it == files.end()) return std::optional<AssetBytes>();
        return std::optional<AssetBytes>(AssetBytes::owned(std::string_view(it->second)));
    }
    Result<std::vector<std::string>> list(std::string_view prefix) const override {
        std::vector<std::string> out;
        for (const auto& [k, v] : files)
            if (k.starts_with(prefix)) out.push_back(k);
        return out;
    }
};

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto ctx = headless::EglContext::create();
        if (!ctx) GTEST_SKIP() << "no surfaceless EGL here: " << ctx.error().alternate();
        context = std::move(*ctx);
        text = std::make_shared<TextSystem>();
        if (auto mono = read_font(kDejaVuMono)) {
            std::vector<AssetBytes> blobs{*mono};
            ASSERT_TRUE(text->add_fonts(blobs));
        }
        assets = std::make_shared<MapAssets>();
        auto r = gpu::Renderer::create(text, assets);
        ASSERT_TRUE(r) << r.error().alternate();
        renderer = std::move(*r);
    }

    headless::RgbaImage render(Scene& scene) {
        uint32_t w = uint32_t(scene.viewport().width * scene.scale_factor() + 0.5f);
        uint32_t h = uint32_t(scene.viewport().height * scene.scale_factor() + 0.5f);
        context->make_current();
        context->bind_target(w, h);
        auto r = renderer->draw(scene, w, h);
        EXPECT_TRUE(r);
        return context->read_pixels();
    }

    std::unique_ptr<headless::EglContext> context;
    std::shared_ptr<TextSystem> text;
    std::shared_ptr<MapAssets> assets;
    std::unique_ptr<gpu::Renderer> renderer;
};

using Px = headless::RgbaImage::Pixel;

}  // namespace ui::test
