// Atomic operations on plain integers, sequentially consistent; each answers
// the value before the operation.

#include <OS.h>

// Wraps one compiler builtin per function, first for 32-bit and then for 64-bit integers. There is
// no lock or state here, so the caller's integer is all that threads share.
int32 atomic_add(int32* value, int32 addValue) {
    return __atomic_fetch_add(value, addValue, __ATOMIC_SEQ_CST);
}
int32 atomic_and(int32* value, int32 andValue) {
    return __atomic_fetch_and(value, andValue, __ATOMIC_SEQ_CST);
}
int32 atomic_or(int32* value, int32 orValue) {
    return __atomic_fetch_or(value, orValue, __ATOMIC_SEQ_CST);
}
int32 atomic_set(int32* value, int32 newValue) {
    return __atomic_exchange_n(value, newValue, __ATOMIC_SEQ_CST);
}
int32 atomic_test_and_set(int32* value, int32 newValue, int32 testAgainst) {
    // A failed exchange writes the value it found into testAgainst, and a successful one leaves
    // testAgainst equal to the old value, so both return the old value. With 5 stored, testing
    // against 3 returns 5 and stores nothing. The false asks for the strong form, which does not
    // fail without cause.
    __atomic_compare_exchange_n(value, &testAgainst, newValue, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return testAgainst;
}
int32 atomic_get(int32* value) {
    return __atomic_load_n(value, __ATOMIC_SEQ_CST);
}

int64 atomic_add64(int64* value, int64 addValue) {
    return __atomic_fetch_add(value, addValue, __ATOMIC_SEQ_CST);
}
int64 atomic_and64(int64* value, int64 andValue) {
    return __atomic_fetch_and(value, andValue, __ATOMIC_SEQ_CST);
}
int64 atomic_or64(int64* value, int64 orValue) {
    return __atomic_fetch_or(value, orValue, __ATOMIC_SEQ_CST);
}
int64 atomic_set64(int64* value, int64 newValue) {
    return __atomic_exchange_n(value, newValue, __ATOMIC_SEQ_CST);
}
int64 atomic_test_and_set64(int64* value, int64 newValue, int64 testAgainst) {
    // Callers detect success by comparing the result with the testAgainst they passed.
    __atomic_compare_exchange_n(value, &testAgainst, newValue, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return testAgainst;
}
int64 atomic_get64(int64* value) {
    return __atomic_load_n(value, __ATOMIC_SEQ_CST);
}
