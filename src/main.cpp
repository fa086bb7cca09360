#include "ui/app/log.h"

int main() {
    ui::log::init();
    ui::log::info("nuvoterminal", "app: starting");
    return 0;
}
