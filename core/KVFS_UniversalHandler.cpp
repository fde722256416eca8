/*
 * Gives registered handlers their defaults: an about request goes to AboutRequested, other
 * messages go to BHandler, and InitHandler answers B_ERROR until a subclass overrides it.
 */
#include <KVFS_UniversalHandler.h>

#include <AppDefs.h>
#include <Errors.h>
#include <Message.h>

KVFS_UniversalHandler::KVFS_UniversalHandler() : BHandler() {}

KVFS_UniversalHandler::~KVFS_UniversalHandler() = default;

void KVFS_UniversalHandler::MessageReceived(BMessage* message) {
    if (message->what == B_ABOUT_REQUESTED)
        AboutRequested();
    else
        BHandler::MessageReceived(message);
}

status_t KVFS_UniversalHandler::InitHandler() {
    return B_ERROR;
}

const char* KVFS_UniversalHandler::Name() {
    return nullptr;
}

void KVFS_UniversalHandler::AboutRequested() {}
