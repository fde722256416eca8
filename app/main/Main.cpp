// The `corvane` executable: everything lives in libcorvane.
#include "CorvaneMain.h"

int main(int argc, char** argv) {
    return corvane_main(argc, argv);
}
