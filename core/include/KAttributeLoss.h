// KAttributeLoss: what one file's copy could not carry of its source's
// attributes, and why.
//
// A copy does not stop for an attribute: one that cannot be read from the
// source is passed over, and a target volume that keeps no attributes gets
// the data alone. Either way the copy is reported as a success, so whoever
// writes the copy notes each loss here and the copy's feedback reports the
// file with its reason (K_FEEDBACK_ATTRIBUTES_LOST); a move can then learn
// it before it removes the source. A copy that lost nothing is Empty().
#pragma once

#include <EntryRef.h>
#include <SupportDefs.h>

#include <string>

class KAttributeLoss {
public:
    KAttributeLoss() = default;
    KAttributeLoss(const entry_ref& source, const entry_ref& target);

    // Forgets the losses; the copy now goes from source to target.
    void Reset(const entry_ref& source, const entry_ref& target);

    // The source attribute name could not be read (status), or it claims a
    // size that no attribute value has.
    void Unreadable(const char* name, status_t status);
    // The source's attribute list could not be read.
    void Unlisted(status_t status);
    // The target volume keeps no attributes: the rest of them are lost too.
    void NotSupported();

    bool Empty() const { return !fNotSupported && fCount == 0; }
    const entry_ref& Source() const { return fSource; }
    const entry_ref& Target() const { return fTarget; }
    // For the user, one clause per loss, e.g. `the target volume keeps no
    // attributes; cannot read attribute "META:title": Bad data`; empty when
    // nothing was lost.
    std::string Reason() const;

private:
    void Add(const std::string& clause);

    entry_ref fSource;
    entry_ref fTarget;
    std::string fClauses; // the first losses of single attributes
    int32 fCount = 0;     // losses of single attributes (or of the list)
    bool fNotSupported = false;
};
