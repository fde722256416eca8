/*
 * Loads the types, aliases and globs2 lists of a series of MIME folders into lookup tables when
 * constructed, then answers questions about types and file names from them. Folders are read in
 * the order given, and the first entry for a type or alias wins, so earlier folders take
 * precedence. Type names are keyed in lower case, while the spelling from the types list is kept
 * for results. A file name is tried against literal names, suffixes and the remaining patterns,
 * with one ranking across them. Type comments are read from XML on request and cached under a
 * lock.
 */
#include "SharedMimeInfo.h"

#include <algorithm>
#include <cstdlib>
#include <fnmatch.h>
#include <fstream>
#include <sstream>

namespace BPrivate {

namespace {

// The database files are small (globs2 is some 50 KiB); anything far larger
// is not a database file and is not read.
constexpr std::streamsize kMaxDatabaseFile = 16 * 1024 * 1024;
constexpr std::streamsize kMaxXmlFile = 1024 * 1024;

// Folds ASCII letters only, so the result does not depend on the locale and the bytes of UTF-8
// sequences stay as they are.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Sets *contents only on success; a file that cannot be opened or exceeds the limit leaves it
// untouched.
bool read_file(const std::string& path, std::streamsize limit, std::string* contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // In pieces, so reading a small file costs its own size, not the limit:
    // a buffer of the limit's size would stay in the heap for good.
    constexpr std::streamsize kPiece = 64 * 1024;
    std::string data;
    while (in) {
        const size_t at = data.size();
        data.resize(at + static_cast<size_t>(kPiece));
        in.read(data.data() + at, kPiece);
        // Cuts the piece back to what was read. A 70 KiB file gives 65536 bytes, then 6144; that
        // short read also sets the stream's fail state, which ends the loop.
        data.resize(at + static_cast<size_t>(in.gcount()));
        if (static_cast<std::streamsize>(data.size()) > limit)
            return false;
    }
    data.shrink_to_fit();
    *contents = std::move(data);
    return true;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The '\r' is gone by now, so a blank line with a CRLF ending counts as empty too.
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    }
    return lines;
}

bool has_glob_characters(const std::string& text) {
    return text.find_first_of("*?[") != std::string::npos;
}

// Decodes in a single pass, so output is never decoded again: "&amp;lt;" becomes "&lt;", not "<".
// An '&' that starts none of the five entities is copied as it stands.
std::string decode_entities(const std::string& text) {
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& [entity, c] : kEntities) {
                const size_t length = std::char_traits<char>::length(entity);
                if (text.compare(i, length, entity) == 0) {
                    out += c;
                    i += length;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

} // namespace

SharedMimeInfo::SharedMimeInfo(std::vector<std::string> mimeFolders)
    : fFolders(std::move(mimeFolders)) {
    for (const std::string& folder : fFolders)
        LoadFolder(folder);
    // Sorting waits until the folders are merged, so the list has one order that ignores ASCII
    // case.
    std::sort(fTypes.begin(), fTypes.end(),
              [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
}

const SharedMimeInfo& SharedMimeInfo::Default() {
    // The environment is read once, on the first call; later changes to the variables have no
    // effect. Initialisation of a local static is thread-safe.
    static const SharedMimeInfo info([] {
        std::vector<std::string> folders;
        const char* dataHome = std::getenv("XDG_DATA_HOME");
        // A relative XDG_DATA_HOME is ignored in favour of HOME. The user's folder is pushed first
        // so that its entries win over those of the system folders.
        if (dataHome != nullptr && dataHome[0] == '/') {
            folders.push_back(std::string(dataHome) + "/mime");
        } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
            folders.push_back(std::string(home) + "/.local/share/mime");
        }
        const char* dataDirs = std::getenv("XDG_DATA_DIRS");
        std::string dirs =
            dataDirs != nullptr && dataDirs[0] != '\0' ? dataDirs : "/usr/local/share:/usr/share";
        std::istringstream in(dirs);
        std::string dir;
        while (std::getline(in, dir, ':'))
            if (!dir.empty() && dir[0] == '/')
                folders.push_back(dir + "/mime");
        return folders;
    }());
    return info;
}

// Each of the three lists is optional: one that cannot be read is skipped and the others still
// load.
void SharedMimeInfo::LoadFolder(const std::string& folder) {
    std::string text;
    if (read_file(folder + "/types", kMaxDatabaseFile, &text)) {
        for (const std::string& type : lines_of(text)) {
            const size_t slash = type.find('/');
            // Both halves must be present; "/plain" and "text/" are dropped.
            if (slash == std::string::npos || slash == 0 || slash + 1 == type.size())
                continue;
            const std::string key = lower(type);
            // Only the first spelling of a type is kept, so fTypes has one entry for each key in
            // fTypeCase however many folders list it.
            if (fTypeCase.emplace(key, type).second) {
                fTypes.push_back(type);
                fSupertypes.insert(key.substr(0, slash));
            }
        }
    }
    if (read_file(folder + "/aliases", kMaxDatabaseFile, &text)) {
        for (const std::string& line : lines_of(text)) {
            const size_t space = line.find(' ');
            if (space == std::string::npos)
                continue;
            // Both sides are stored folded, which lets Canonical() return lower case for aliases
            // as well.
            fAliases.emplace(lower(line.substr(0, space)), lower(line.substr(space + 1)));
        }
    }
    if (read_file(folder + "/globs2", kMaxDatabaseFile, &text)) {
        // weight:type:glob[:flags]
        for (const std::string& line : lines_of(text)) {
            const size_t first = line.find(':');
            // A missing first colon is passed on as npos, so one test covers both.
            // "50:text/x-c++src:*.C:cs" splits into weight 50, type "text/x-c++src" and the rest
            // "*.C:cs", from which the flag is then cut.
            const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
            if (second == std::string::npos)
                continue;
            Glob glob;
            glob.weight = std::atoi(line.substr(0, first).c_str());
            glob.type = line.substr(first + 1, second - first - 1);
            std::string rest = line.substr(second + 1);
            // A glob may itself hold ':'; only a trailing ":cs" style list of
            // known flags is taken as flags.
            const size_t flagColon = rest.rfind(':');
            if (flagColon != std::string::npos) {
                const std::string flags = rest.substr(flagColon + 1);
                if (flags == "cs" || flags.empty()) {
                    glob.caseSensitive = flags == "cs";
                    rest.resize(flagColon);
                }
            }
            if (rest.empty() || rest == "__NOGLOBS__" || glob.type.empty())
                continue;
            // Patterns without the cs flag are folded here because Guess() compares them with the
            // folded name; case-sensitive ones meet the name as given.
            glob.pattern = glob.caseSensitive ? rest : lower(rest);
            AddGlob(std::move(glob));
        }
    }
}

// Files a glob under the cheapest lookup that can match it: a hash of whole names, a hash of
// suffixes for "*" plus literal text, or a list that has to go through fnmatch.
void SharedMimeInfo::AddGlob(Glob glob) {
    const std::string& pattern = glob.pattern;
    if (!has_glob_characters(pattern)) {
        // The pattern reference points into glob. The pair's key is copied before its second
        // member takes over the glob, and the reference must not be used after that.
        fLiteral.emplace(pattern, std::move(glob));
        return;
    }
    const std::string tail = pattern.substr(1);
    if (pattern[0] == '*' && !tail.empty() && !has_glob_characters(tail)) {
        // Only simple, case-insensitive extensions are listed for a type: "*.txt" adds "txt",
        // while "*.tar.gz" has a second dot and serves for matching alone.
        if (tail.size() > 1 && tail[0] == '.' && !glob.caseSensitive &&
            tail.find('.', 1) == std::string::npos) {
            std::vector<std::string>& extensions = fExtensions[lower(glob.type)];
            if (std::find(extensions.begin(), extensions.end(), tail.substr(1)) == extensions.end())
                extensions.push_back(tail.substr(1));
        }
        Suffixes& suffixes = glob.caseSensitive ? fExact : fFolded;
        // Tails that begin with a dot can be looked up at each dot of a name. Others, such as "~"
        // from "*~", have no such anchor, so their distinct lengths are recorded for
        // MatchSuffixes().
        if (tail[0] == '.') {
            suffixes.dotted.emplace(tail, std::move(glob));
        } else {
            if (std::find(suffixes.otherLengths.begin(), suffixes.otherLengths.end(),
                          tail.size()) == suffixes.otherLengths.end())
                suffixes.otherLengths.push_back(tail.size());
            suffixes.other.emplace(tail, std::move(glob));
        }
        return;
    }
    // Keeps the literal text before the first and after the last wildcard as a quick test:
    // "foo*bar?.txt" has head "foo" and tail ".txt". Both are cut before the glob is moved, since
    // pattern refers into it.
    ComplexGlob complex;
    const size_t first = pattern.find_first_of("*?[");
    const size_t last = pattern.find_last_of("*?]");
    complex.head = pattern.substr(0, first);
    complex.tail = last == std::string::npos ? std::string() : pattern.substr(last + 1);
    complex.glob = std::move(glob);
    fComplex.push_back(std::move(complex));
}

void SharedMimeInfo::MatchSuffixes(const Suffixes& suffixes, const std::string& subject,
                                   const Glob** best) const {
    auto consider = [&](const std::unordered_multimap<std::string, Glob>& map,
                        const std::string& key) {
        auto [begin, end] = map.equal_range(key);
        for (auto it = begin; it != end; ++it)
            if (Better(it->second, *best))
                *best = &it->second;
    };
    if (!suffixes.dotted.empty()) {
        // Goes through the dots from left to right: "a.tar.gz" is looked up as ".tar.gz" and then
        // ".gz". Better() decides between the hits, not the order.
        for (size_t dot = subject.find('.'); dot != std::string::npos;
             dot = subject.find('.', dot + 1))
            consider(suffixes.dotted, subject.substr(dot));
    }
    for (size_t length : suffixes.otherLengths)
        if (length <= subject.size())
            consider(suffixes.other, subject.substr(subject.size() - length));
}

// The higher weight wins, then the longer pattern: at equal weight "*.tar.gz" (8) beats "*.gz"
// (4). On a full tie the glob found first stays.
bool SharedMimeInfo::Better(const Glob& candidate, const Glob* best) {
    if (best == nullptr)
        return true;
    if (candidate.weight != best->weight)
        return candidate.weight > best->weight;
    return candidate.pattern.size() > best->pattern.size();
}

bool SharedMimeInfo::HasType(const std::string& type) const {
    const std::string key = lower(type);
    return fTypeCase.count(key) != 0 || fAliases.count(key) != 0;
}

bool SharedMimeInfo::HasSupertype(const std::string& superType) const {
    return fSupertypes.count(lower(superType)) != 0;
}

// Follows one alias step and returns a lower-case key, also for a type that no list names.
std::string SharedMimeInfo::Canonical(const std::string& type) const {
    const std::string key = lower(type);
    auto alias = fAliases.find(key);
    return alias != fAliases.end() ? alias->second : key;
}

std::string SharedMimeInfo::Guess(const char* fileName) const {
    if (fileName == nullptr || fileName[0] == '\0')
        return std::string();
    const std::string name(fileName);
    const std::string folded = lower(name);
    const Glob* best = nullptr;

    // Literal names: a case-sensitive glob must match the name as it is.
    for (const std::string* subject : {&name, &folded}) {
        auto [begin, end] = fLiteral.equal_range(*subject);
        // The two strings are equal when the name is already lower case, so the address tells the
        // passes apart: the first takes case-sensitive globs only, the second the others.
        for (auto it = begin; it != end; ++it)
            if (it->second.caseSensitive == (subject == &name) && Better(it->second, best))
                best = &it->second;
    }
    MatchSuffixes(fFolded, folded, &best);
    MatchSuffixes(fExact, name, &best);
    for (const ComplexGlob& complex : fComplex) {
        // The size test must come first. It keeps the tail offset from wrapping below zero and
        // stops head and tail from sharing characters: "ab*ba" cannot match "aba".
        const std::string& subject = complex.glob.caseSensitive ? name : folded;
        // The literal ends rule out most names before fnmatch runs.
        if (subject.size() < complex.head.size() + complex.tail.size() ||
            subject.compare(0, complex.head.size(), complex.head) != 0 ||
            subject.compare(subject.size() - complex.tail.size(), complex.tail.size(),
                            complex.tail) != 0)
            continue;
        // With FNM_NOESCAPE a backslash is an ordinary character, as it is in the head and tail
        // comparison above.
        if (fnmatch(complex.glob.pattern.c_str(), subject.c_str(), FNM_NOESCAPE) == 0 &&
            Better(complex.glob, best))
            best = &complex.glob;
    }
    if (best == nullptr)
        return std::string();
    // A glob may name an alias, so the type is resolved first and then given its listed spelling.
    // If the types lists lack it, the glob's own text is returned.
    const std::string canonical = Canonical(best->type);
    auto known = fTypeCase.find(canonical);
    return known != fTypeCase.end() ? known->second : best->type;
}

std::vector<std::string> SharedMimeInfo::Extensions(const std::string& type) const {
    auto it = fExtensions.find(Canonical(type));
    return it != fExtensions.end() ? it->second : std::vector<std::string>();
}

// The lock covers the cache but not the file reading, so a slow disk does not hold up other
// callers. Two threads may then read the same file, and emplace keeps the first result. A failure
// is cached as an empty string and returns false from then on without another read.
bool SharedMimeInfo::Comment(const std::string& type, std::string* comment) const {
    const std::string key = Canonical(type);
    {
        std::lock_guard<std::mutex> lock(fCommentLock);
        auto cached = fComments.find(key);
        if (cached != fComments.end()) {
            *comment = cached->second;
            return !comment->empty();
        }
    }
    std::string found;
    auto known = fTypeCase.find(key);
    if (known != fTypeCase.end()) {
        for (const std::string& folder : fFolders) {
            std::string xml;
            if (!read_file(folder + "/" + known->second + ".xml", kMaxXmlFile, &xml))
                continue;
            // The untranslated comment is the one without attributes.
            const size_t start = xml.find("<comment>");
            // A folder whose file lacks a complete comment element is passed over and the next one
            // is tried. The 9 used below is the length of "<comment>".
            const size_t end = start == std::string::npos ? start : xml.find("</comment>", start);
            if (end != std::string::npos) {
                found = decode_entities(xml.substr(start + 9, end - start - 9));
                break;
            }
        }
    }
    std::lock_guard<std::mutex> lock(fCommentLock);
    fComments.emplace(key, found);
    *comment = found;
    return !found.empty();
}

} // namespace BPrivate
