// CopyFile and its parts: a copy of one local file with its attributes,
// straight through the storage kit (no volume handler, no copy thread).
//
// Local entries use it for CopyTo and CopyFrom. CopyFile writes under a
// temporary name in the target folder and renames over the target only when
// the data and the attributes are complete, so a failed copy never damages
// an existing file of that name. A link is copied as a link. A source
// attribute that cannot be read, or a target volume that keeps no
// attributes, does not fail a copy: the copy tells which were lost.
#pragma once

#include <EntryRef.h>
#include <SupportDefs.h>

#include <cstddef>
#include <sys/types.h>

class KAttributeLoss;
class KFeedBack;
struct fs_info;

// Copies the data, then the attributes. With preflight, B_DEVICE_FULL when
// the target volume cannot take the file. buffer/size: memory to copy
// through, or NULL and 0 to let the call take its own. Indices do not exist
// on this platform, so create_indices changes nothing. A copy that succeeds
// without some of the source's attributes reports them to feedback
// (AttributesLost) and, when lost is given, describes them there (an empty
// loss when none was lost).
status_t CopyFile(const entry_ref& source, const entry_ref& target, KFeedBack* feedback,
                  void* buffer, size_t size, bool create_indices, bool preflight,
                  KAttributeLoss* lost = nullptr);

// Copies the bytes of source into target (created or emptied), reporting each
// block with JobProgress when feedback is given. A buffer given with size 0
// is B_BAD_VALUE.
status_t copy_data(const entry_ref& source, const entry_ref& target, KFeedBack* feedback,
                   void* buffer, size_t size);

// Copies every attribute of source to target, with its type, in pieces of the
// buffer's size; the source node is locked for the walk. A failed write fails
// the copy. With lost, an attribute that cannot be read (or claims a size no
// value has) is passed over and a target volume without attributes ends the
// walk, each noted in lost; without it, either is answered as a failure.
status_t copy_attributes(const entry_ref& source, const entry_ref& target, void* buffer,
                         size_t size, bool create_indices, KAttributeLoss* lost = nullptr);

// The blocks of the target volume (described by targetInfo) that a copy of
// source would take: its data rounded up to whole blocks plus attributes too
// large to live beside the inode (those claiming more than any value has are
// never copied and count nothing). A negative status when source cannot be
// read.
off_t preflight_file_size(const entry_ref& source, const fs_info& targetInfo);
