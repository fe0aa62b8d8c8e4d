// The catalogue app's process entry: the application main loop with AppDelegate as the delegate.
#include "Host/UIApplicationMain.h"

int main(int argc, char** argv) {
    UIApplicationMain(argc, argv, nullptr, "AppDelegate"_ns);
    return 0;
}
