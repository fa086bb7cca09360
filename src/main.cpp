// NUVOTerminal's entry: the logger, the application on the desktop platform
// with the kit's embedded files, and the run callback. A start-up failure ends
// the process with status 1 after one error line.
#include <csignal>
#include <memory>

#include "components/assets/assets.h"
#include "src/main/run.h"
#include "ui/app/app.h"
#include "ui/app/log.h"
#include "ui/backend/sdl/sdl_platform.h"

int main() {
    ui::log::init();
    std::signal(SIGPIPE, SIG_IGN);
    auto platform = ui::sdl::SdlPlatform::create();
    if (!platform) {
        ui::log::error("nuvoterminal", "{}", platform.error().alternate());
        return 1;
    }
    auto app = ui::App::create(*platform, std::make_shared<nuvo_component::Assets>());
    int status = 0;
    app->run([&](ui::App& cx) {
        if (!nuvoterminal::main::launch(cx, **platform)) {
            status = 1;
            cx.quit();
        }
    });
    return status;
}
