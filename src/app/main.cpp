// carwash: command line and modes.
#include "platform/backend/headless/Harness.h"

#include <cstdio>

int main() {
    cw::Harness h;
    h.step(1);
    std::puts("carwash headless engine ready");
    return 0;
}
