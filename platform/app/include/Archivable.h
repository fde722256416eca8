// BArchivable: objects that store themselves in a BMessage and come back
// from one.
//
// Archives are data from outside, so an archive only ever names a class of a
// fixed table of classes compiled into the program: each archivable class
// registers its instantiation function from its own source at start-up
// (BPrivate::register_archivable_class). Nothing is ever loaded to satisfy an
// archive; an unknown class name gives NULL.
#pragma once

#include <Message.h>
#include <image.h>

class BArchivable {
public:
    BArchivable();
    // Restores from an archive made by Archive.
    explicit BArchivable(BMessage* archive);
    virtual ~BArchivable();

    // Adds the string "class" with the class name (Archive of derived
    // classes add theirs after calling their base).
    virtual status_t Archive(BMessage* archive, bool deep = true) const;
    static BArchivable* Instantiate(BMessage* archive);

    virtual status_t Perform(perform_code d, void* arg);
};

typedef BArchivable* (*instantiation_func)(BMessage* archive);

// A new object of the class named by the archive's last "class" value, or NULL
// (errno set to B_BAD_VALUE or B_NAME_NOT_FOUND) when the class is unknown.
BArchivable* instantiate_object(BMessage* archive);
// The same; *id gets B_BAD_IMAGE_ID (classes come from no add-on image).
BArchivable* instantiate_object(BMessage* archive, image_id* id);
// True when the archive names className among its "class" values; sets errno
// to B_MISMATCHED_VALUES otherwise.
bool validate_instantiation(BMessage* archive, const char* className);
// The registered function of className, or NULL.
instantiation_func find_instantiation_func(const char* className);
instantiation_func find_instantiation_func(const char* className, const char* signature);

namespace BPrivate {

// Registers a class for instantiate_object; answers true so that a class can
// register itself with a static initialiser. B_NAME_IN_USE is logged (the
// first registration stays) when the name is taken by another function.
bool register_archivable_class(const char* className, instantiation_func function);

} // namespace BPrivate
