#include "CorvaneMain.h"

#include <private/app/ApplicationPrivate.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CorvanePrefs.h"
#include "KPooler.h"
#include "MyApplication.h"

extern "C" int corvane_main(int argc, char** argv) {
    // The application reads the command line given here, which need not be
    // the process's own when the browser is embedded.
    std::vector<std::string> arguments;
    for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; i++)
        arguments.emplace_back(argv[i]);
    BPrivate::ApplicationAccess::SetArguments(std::move(arguments));

    is_tracker_addon = false;
    // The settings load when first reached.
    (void)main_prefs.Get();
    main_pooler = new KPooler();
    {
        MyApplication application;
        if (application.InitCheck() != B_OK) {
            fprintf(stderr, "corvane: cannot start the application\n");
            delete main_pooler;
            main_pooler = nullptr;
            return 1;
        }
        application.Run();
        delete main_pooler;
        main_pooler = nullptr;
    }
    BPrivate::ApplicationAccess::ClearArguments();
    return 0;
}
