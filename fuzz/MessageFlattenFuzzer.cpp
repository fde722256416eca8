// Unflatten of arbitrary bytes; whatever parses must flatten and parse again.

#include <Message.h>

#include <cstdlib>
#include <string>

// Feeds the input to BMessage and aborts when a message that parsed cannot be flattened, or when
// its second parse fails or differs in what code or number of names. Input that does not parse is
// skipped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BMessage message;
    if (message.Unflatten(reinterpret_cast<const char*>(data), size) != B_OK)
        return 0;
    const ssize_t flatSize = message.FlattenedSize();
    std::string flat(size_t(flatSize), '\0');
    if (message.Flatten(flat.data(), flatSize) != B_OK)
        std::abort();
    BMessage again;
    if (again.Unflatten(flat.data(), flat.size()) != B_OK || again.what != message.what ||
        again.CountNames(B_ANY_TYPE) != message.CountNames(B_ANY_TYPE))
        std::abort();
    return 0;
}
