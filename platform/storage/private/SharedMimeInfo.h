// SharedMimeInfo: the desktop's shared-mime-info database, read-only.
//
// Reads the "types", "globs2" and "aliases" files of each mime folder once
// and answers type lists, canonical names and name-based guesses from memory;
// a type's description comes from its <type>.xml on first request and is
// cached. Guessing follows globs2: the highest weight wins, then the longest
// pattern; matching ignores case unless a glob is marked case-sensitive.
// Types are keyed in lower case; the listed names keep their own case.
#pragma once

#include <SupportDefs.h>

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace BPrivate {

class SharedMimeInfo {
public:
    // mimeFolders: folders such as /usr/share/mime; earlier folders win.
    explicit SharedMimeInfo(std::vector<std::string> mimeFolders);

    // The database of $XDG_DATA_HOME/mime and each $XDG_DATA_DIRS/mime,
    // read on first use.
    static const SharedMimeInfo& Default();

    bool HasType(const std::string& type) const;
    bool HasSupertype(const std::string& superType) const;
    // The canonical name of an alias (lower case), else the type itself.
    std::string Canonical(const std::string& type) const;
    // Every type, with its own case.
    const std::vector<std::string>& Types() const { return fTypes; }
    // The type for a file name (canonical, own case), or empty.
    std::string Guess(const char* fileName) const;
    // The simple "*.ext" globs of a type, without "*.".
    std::vector<std::string> Extensions(const std::string& type) const;
    // The untranslated comment of the type's XML file.
    bool Comment(const std::string& type, std::string* comment) const;

private:
    struct Glob {
        std::string type;    // own case
        std::string pattern; // lower case unless caseSensitive
        int32 weight = 50;
        bool caseSensitive = false;
    };

    void LoadFolder(const std::string& folder);
    void AddGlob(Glob glob);
    static bool Better(const Glob& candidate, const Glob* best);

    std::vector<std::string> fFolders;
    std::vector<std::string> fTypes;
    std::unordered_map<std::string, std::string> fTypeCase; // lower -> own case
    std::unordered_set<std::string> fSupertypes;
    std::unordered_map<std::string, std::string> fAliases; // lower -> lower canonical
    // Literal globs by name; "*<suffix>" globs by suffix, split by whether
    // the suffix starts with a dot (looked up at the dots of a name only) and
    // by case rule (case-insensitive ones keyed in lower case); the other
    // globs in a list, each with the literal text it must start and end with.
    struct Suffixes {
        std::unordered_multimap<std::string, Glob> dotted;
        std::unordered_multimap<std::string, Glob> other;
        std::vector<size_t> otherLengths; // distinct
    };
    struct ComplexGlob {
        Glob glob;
        std::string head; // literal text before the first wildcard
        std::string tail; // literal text after the last wildcard
    };
    void MatchSuffixes(const Suffixes& suffixes, const std::string& subject,
                       const Glob** best) const;

    std::unordered_multimap<std::string, Glob> fLiteral;
    Suffixes fFolded;
    Suffixes fExact;
    std::vector<ComplexGlob> fComplex;
    std::unordered_map<std::string, std::vector<std::string>> fExtensions; // lower type

    mutable std::mutex fCommentLock;
    mutable std::map<std::string, std::string> fComments; // guarded by fCommentLock
};

} // namespace BPrivate
