// A loadable object for the tests that exports no process_refs: loading it
// must call nothing. Loading it counts in corvane_no_entry_loads.
extern "C" {
int corvane_no_entry_loads = 0;
}

namespace {

struct CountLoad {
    CountLoad() { corvane_no_entry_loads++; }
} sCountLoad;

} // namespace
