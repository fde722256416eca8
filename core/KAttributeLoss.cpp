/*
 * Collects what a file copy failed to carry over and words it as one reason: failures become
 * counted clauses, missing support on the target is a separate flag, and Reason joins the two.
 */
#include <KAttributeLoss.h>

#include <Errors.h>

namespace {

// A file can carry hundreds of attributes; the reason names the first few.
constexpr int32 kToldLosses = 8;

} // namespace

KAttributeLoss::KAttributeLoss(const entry_ref& source, const entry_ref& target)
    : fSource(source), fTarget(target) {}

void KAttributeLoss::Reset(const entry_ref& source, const entry_ref& target) {
    *this = KAttributeLoss(source, target);
}

void KAttributeLoss::Unreadable(const char* name, status_t status) {
    Add(std::string("cannot read attribute \"") + (name != nullptr ? name : "") +
        "\": " + strerror_status(status));
}

void KAttributeLoss::Unlisted(status_t status) {
    Add(std::string("cannot list the attributes: ") + strerror_status(status));
}

void KAttributeLoss::NotSupported() {
    fNotSupported = true;
}

void KAttributeLoss::Add(const std::string& clause) {
    // Counting goes on past the limit so that Reason can give the remainder: 11 losses keep 8
    // clauses and end in "; and 3 more".
    if (++fCount > kToldLosses)
        return;
    if (!fClauses.empty())
        fClauses += "; ";
    fClauses += clause;
}

std::string KAttributeLoss::Reason() const {
    std::string reason = fNotSupported ? "the target volume keeps no attributes" : "";
    if (!fClauses.empty())
        reason += (reason.empty() ? "" : "; ") + fClauses;
    // A count this high means clauses were added above, so the separator always follows some text.
    if (fCount > kToldLosses)
        reason += "; and " + std::to_string(fCount - kToldLosses) + " more";
    return reason;
}
