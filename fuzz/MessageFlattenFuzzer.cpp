// Unflatten of arbitrary bytes through the forms that know where the bytes
// end (a sized buffer, a stream): both agree, and whatever parses must
// flatten and parse again.

#include <DataIO.h>
#include <Message.h>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BMessage message;
    const status_t status = message.Unflatten(reinterpret_cast<const char*>(data), size);
    BMemoryIO stream(data, size);
    BMessage streamed;
    const status_t streamStatus = streamed.Unflatten(&stream);
    if ((status == B_OK) != (streamStatus == B_OK))
        std::abort();
    if (status != B_OK)
        return 0;
    if (streamed.what != message.what ||
        streamed.CountNames(B_ANY_TYPE) != message.CountNames(B_ANY_TYPE))
        std::abort();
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
