// A tiny shared object that the add-on tests load.

#include <SupportDefs.h>

extern "C" {

__attribute__((visibility("default"))) int32 test_add_on_value() {
    return 42;
}

__attribute__((visibility("default"))) int32 test_add_on_data = 7;
}
