/*
 * Provides the program's main resources through one shared object. Get falls back to the
 * application's resources on first use, while k_init_resources searches for a set by signature and
 * assigns it. A lock guards the pointer and the resolved flag together.
 */
#include <KMainResources.h>

#include <AppFileInfo.h>
#include <Application.h>
#include <Entry.h>
#include <File.h>
#include <Resources.h>
#include <StorageDefs.h>
#include <image.h>

#include <cstring>
#include <memory>

// constinit rules out a run-time initialiser, so static initialisers in other files can use it.
constinit KMainResources main_resources;
entry_ref main_resources_file_ref;

namespace {

// A set made by k_init_resources, kept for the run.
BResources* KeepOwned(BResources* resources) {
    static std::unique_ptr<BResources> owned;
    // Frees the set kept before, so pointers to that one end here.
    owned.reset(resources);
    return resources;
}

} // namespace

KMainResources& KMainResources::operator=(BResources* resources) {
    std::lock_guard guard(fLock);
    fResources = resources;
    // Marked even for a null pointer, so Get does not replace an explicit null with the
    // application's set.
    fResolved = true;
    return *this;
}

BResources* KMainResources::Get() {
    std::lock_guard guard(fLock);
    if (!fResolved) {
        fResources = BApplication::AppResources();
        fResolved = true;
    }
    return fResources;
}

status_t k_init_resources(const char* signature) {
    // A set that is already there is kept, and the call reports -1.
    if (main_resources.Get() != nullptr)
        return -1;
    if (signature == nullptr)
        signature = "";
    app_info info;
    if (be_app != nullptr && be_app->GetAppInfo(&info) == B_OK &&
        strcmp(info.signature, signature) == 0) {
        main_resources = BApplication::AppResources();
        main_resources_file_ref = info.ref;
        return 0;
    }
    int32 cookie = 0;
    image_info image;
    // Team 0 is the calling team, so this walks the program, libraries and add-ons loaded in it
    // and takes the first whose signature matches.
    while (get_next_image_info(0, &cookie, &image) == B_OK) {
        BFile file(image.name, B_READ_ONLY);
        if (file.InitCheck() != B_OK)
            continue;
        BAppFileInfo appInfo(&file);
        char found[B_MIME_TYPE_LENGTH + 1] = {};
        if (appInfo.GetSignature(found) != B_OK || strcmp(found, signature) != 0)
            continue;
        auto resources = std::make_unique<BResources>(&file);
        main_resources = KeepOwned(resources.release());
        get_ref_for_path(image.name, &main_resources_file_ref);
        return 0;
    }
    // An empty set makes later Get calls non-null even though the search failed.
    main_resources = KeepOwned(new BResources());
    return -1;
}
