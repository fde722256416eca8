// A MIME type's attribute-info message read from disk: each record it yields
// outlives the message and goes back in unchanged, and every field value of
// any type formats within its buffer.

#include <KConstantNames.h>
#include <Message.h>
#include <extended_attr_info.h>

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto info = std::make_unique<BMessage>();
    if (info->Unflatten(reinterpret_cast<const char*>(data), size) != B_OK)
        return 0;
    char text[64];
    const char* name = nullptr;
    type_code type = 0;
    for (int32 index = 0; info->GetInfo(B_ANY_TYPE, index, &name, &type) == B_OK; index++) {
        if (sprint_data(text, sizeof(text), static_cast<int32>(type), info.get(), name, 0) >= 64)
            std::abort();
    }
    extended_attr_info record;
    BMessage again;
    int32 count = 0;
    while (extract_attr_info(info.get(), count, &record) == 0 && count < 1000) {
        add_attr_info(&again, &record);
        count++;
    }
    info.reset(); // the record keeps its own copies of the strings
    extended_attr_info back;
    if (count > 0 && (extract_attr_info(&again, count - 1, &back) != 0 ||
                      back.name != record.name || back.public_name != record.public_name ||
                      back.type != record.type || back.width != record.width))
        std::abort();
    return 0;
}
