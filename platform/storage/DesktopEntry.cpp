/*
 * Reads .desktop files and turns them into command lines. Parse fills the fields from text; Load
 * and LoadLauncher both go through it and set path only once it has succeeded, LoadLauncher adding
 * a check on where the file lies and who owns it. BuildCommands takes the parsed fields, lets
 * SplitExec cut the exec line into arguments and fills in the field codes for the given files, so
 * an entry must be parsed before it can be run. The static functions map between ids, signatures
 * and files, searching the folders named by the environment, the user's own before the system's.
 */
#include "DesktopEntry.h"

#include "SmallFile.h"

#include <MimeType.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

namespace {

// Strips spaces and tabs only; a carriage return has to be removed before, as Parse does.
std::string trim(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return std::string();
    const size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// The value escapes of the format: \s \n \t \r \\ (and \; inside lists).
std::string unescape_value(const std::string& value, bool keepSemicolonEscape) {
    // keepSemicolonEscape leaves \; as it is, so that split_list can still tell it from a
    // separator: the list a\;b;c then gives "a;b" and "c", where full unescaping would give three
    // items.
    std::string out;
    for (size_t i = 0; i < value.size(); i++) {
        // A backslash at the very end has nothing to escape and stays as text.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[++i];
        switch (next) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        case ';':
            if (keepSemicolonEscape)
                out += '\\';
            out += ';';
            break;
        default:
            // An unknown escape keeps its backslash, so \q comes out unchanged.
            out += '\\';
            out += next;
            break;
        }
    }
    return out;
}

// Empty items are dropped, so "a;;b;" gives "a" and "b", and a closing semicolon adds nothing.
std::vector<std::string> split_list(const std::string& value) {
    std::vector<std::string> items;
    std::string item;
    for (size_t i = 0; i < value.size(); i++) {
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == ';') {
            item += ';';
            i++;
        } else if (value[i] == ';') {
            if (!item.empty())
                items.push_back(item);
            item.clear();
        } else {
            item += value[i];
        }
    }
    if (!item.empty())
        items.push_back(item);
    return items;
}

// The order is the search order: FindById takes the first match, so an entry in the user's folder
// hides a system one with the same id. Relative paths are skipped, and a relative XDG_DATA_HOME
// falls back to HOME as if it were unset.
std::vector<std::string> data_folders() {
    std::vector<std::string> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
        folders.push_back(dataHome);
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        folders.push_back(std::string(home) + "/.local/share");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::istringstream in(
        dataDirs != nullptr && dataDirs[0] != '\0' ? dataDirs : "/usr/local/share:/usr/share");
    std::string dir;
    while (std::getline(in, dir, ':'))
        if (!dir.empty() && dir[0] == '/')
            folders.push_back(dir);
    return folders;
}

// The absolute path with every link, "." and ".." resolved; empty when it
// does not exist.
std::string resolved(const std::string& path) {
    // With a null buffer realpath allocates the result, which therefore has to be freed here.
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return std::string();
    std::string out = real;
    std::free(real);
    return out;
}

// Whether the resolved path lies inside one of the application folders,
// themselves resolved, so neither a link nor ".." can pose as one.
bool in_application_folder(const std::string& realPath) {
    for (const std::string& folder : DesktopEntry::ApplicationFolders()) {
        // A folder that does not exist resolves to an empty string. It must be skipped, as an
        // empty prefix would match every absolute path.
        const std::string realFolder = resolved(folder);
        // The character after the folder must be a slash: /usr/share/applications-old/x.desktop
        // shares the prefix /usr/share/applications but lies outside it. The size test comes first
        // so that this character exists.
        if (!realFolder.empty() && realPath.size() > realFolder.size() + 1 &&
            realPath.compare(0, realFolder.size(), realFolder) == 0 &&
            realPath[realFolder.size()] == '/')
            return true;
    }
    return false;
}

} // namespace

// Resets the whole object first, path included, so nothing of an earlier entry survives. Null data
// or a length above kMaxFileSize is refused before that and leaves the object as it was. When a
// key is repeated, the last one wins.
status_t DesktopEntry::Parse(const char* data, size_t length) {
    if (data == nullptr || length > kMaxFileSize)
        return B_BAD_VALUE;
    *this = DesktopEntry();
    // The copy takes exactly length bytes, so data needs no terminating zero.
    std::istringstream in(std::string(data, length));
    std::string line;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    while (std::getline(in, line)) {
        // getline removes only the newline; with CRLF line ends the carriage return would stay on
        // the values and keep the group header from matching.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string text = trim(line);
        if (text.empty() || text[0] == '#')
            continue;
        if (text[0] == '[') {
            // Each header switches the state, so a Name or Exec in a later group does not
            // overwrite that of the main one.
            inMainGroup = text == "[Desktop Entry]";
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup)
            continue;
        // Only the first equals sign separates: Exec=env A=1 tool keeps "env A=1 tool" as its
        // value.
        const size_t equals = text.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = trim(text.substr(0, equals));
        // Hidden and Terminal are compared as raw text, so "True" or "1" count as false.
        const std::string value = trim(text.substr(equals + 1));
        // Localised keys ("Name[de]") are left out: the untranslated one counts.
        if (key == "Type")
            type = unescape_value(value, false);
        else if (key == "Name")
            name = unescape_value(value, false);
        else if (key == "Exec")
            exec = unescape_value(value, false);
        else if (key == "Icon")
            icon = unescape_value(value, false);
        else if (key == "TryExec")
            tryExec = unescape_value(value, false);
        else if (key == "URL")
            url = unescape_value(value, false);
        else if (key == "MimeType")
            mimeTypes = split_list(unescape_value(value, true));
        else if (key == "Hidden")
            hidden = value == "true";
        else if (key == "Terminal")
            terminal = value == "true";
    }
    // Missing keys are no error here; LoadLauncher and BuildCommands test the type themselves.
    return sawMainGroup ? B_OK : B_BAD_DATA;
}

// A read failure gives B_BAD_DATA and leaves the old fields in place, since Parse has not run yet.
status_t DesktopEntry::Load(const std::string& filePath) {
    std::string contents;
    if (read_small_file(filePath, kMaxFileSize, &contents) != B_OK)
        return B_BAD_DATA;
    const status_t status = Parse(contents.data(), contents.size());
    if (status == B_OK)
        path = filePath;
    return status;
}

status_t DesktopEntry::LoadLauncher(const std::string& filePath) {
    // The checks below apply to the file a link leads to, not to the link, and path keeps the
    // resolved name.
    const std::string real = resolved(filePath);
    std::string contents;
    struct stat st;
    // The order matters: type belongs to this file only after Parse, and st may be used further
    // down only because a failed read has returned here.
    if (real.empty() || read_small_file(real, kMaxFileSize, &contents, &st) != B_OK ||
        Parse(contents.data(), contents.size()) != B_OK ||
        (type != "Application" && type != "Link"))
        return B_BAD_DATA;
    // The rule of the desktop's own launchers: installed applications, and
    // entries the user made runnable, never one that merely came along.
    const bool ownRunnable = st.st_uid == geteuid() && (st.st_mode & S_IXUSR) != 0;
    // Either condition is enough. The user's own file with mode 0644 outside the application
    // folders is refused, with 0744 it passes. After a refusal the parsed fields stay filled, but
    // path is not set.
    if (!ownRunnable && !in_application_folder(real))
        return B_NOT_ALLOWED;
    path = real;
    return B_OK;
}

// Works on the value Parse has already unescaped, so quoted text goes through two passes: four
// backslashes in the file become two there and one here. Field codes stay in the arguments for
// BuildCommands. On failure args may hold the arguments read so far.
status_t DesktopEntry::SplitExec(const std::string& line, std::vector<std::string>* args) {
    args->clear();
    std::string current;
    // Tells an empty argument from none: "" in the line gives an empty argument, a run of blanks
    // gives nothing.
    bool inArgument = false;
    bool quoted = false;
    // A field code in a quoted argument would put a file's name, unquoted,
    // into text that quoting marks for a shell or the like ("sh -c \"cat
    // %f\""): the format forbids it, so such a line is refused, also when
    // the code stands just outside the quotes of the same argument.
    bool argumentQuoted = false;
    bool argumentHasCode = false;
    auto endArgument = [&] {
        const bool usable = !(argumentQuoted && argumentHasCode);
        if (inArgument && usable)
            args->push_back(current);
        current.clear();
        inArgument = argumentQuoted = argumentHasCode = false;
        return usable;
    };
    for (size_t i = 0; i < line.size(); i++) {
        const char c = line[i];
        if (c == '%' && i + 1 < line.size()) {
            // "%%" is a literal percent sign, anything else a field code.
            inArgument = true;
            // Both characters of "%%" are kept, since BuildCommands must still tell it from a
            // field code. For %f only the percent sign is taken here, and the letter follows as
            // ordinary text.
            current += c;
            if (line[i + 1] == '%') {
                current += line[++i];
                continue;
            }
            if (quoted)
                return B_BAD_DATA;
            argumentHasCode = true;
            continue;
        }
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\') {
                if (i + 1 == line.size())
                    return B_BAD_DATA;
                const char next = line[++i];
                // Inside quotes a backslash may stand only before a quote, backtick, dollar sign
                // or backslash. Outside quotes it is an ordinary character.
                if (std::strchr("\"`$\\", next) == nullptr)
                    return B_BAD_DATA;
                current += next;
            } else {
                current += c;
            }
            continue;
        }
        // A newline can occur within the line because Parse turns \n in the value into one.
        if (c == ' ' || c == '\t' || c == '\n') {
            if (!endArgument())
                return B_BAD_DATA;
            continue;
        }
        // Quotes need not enclose a whole argument: a"b c"d is the single argument "ab cd".
        inArgument = true;
        if (c == '"')
            quoted = argumentQuoted = true;
        else
            current += c;
    }
    // The last argument has no blank after it to end it, so it is closed here.
    if (quoted || !endArgument())
        return B_BAD_DATA;
    // The program's name or path may not hold '='.
    return args->empty() || args->front().find('=') != std::string::npos ? B_BAD_DATA : B_OK;
}

// Each inner vector is the argument list of one run, program first. Without files there is still
// one run, and a line without file codes gives one run that is not passed the files.
status_t DesktopEntry::BuildCommands(const std::vector<std::string>& files,
                                     std::vector<std::vector<std::string>>* commands) const {
    commands->clear();
    if (type != "Application" || exec.empty())
        return B_BAD_DATA;
    std::vector<std::string> args;
    if (SplitExec(exec, &args) != B_OK)
        return B_BAD_DATA;
    // An absolute path starts with a slash, so a file named "-x" cannot be read as an option when
    // it stands as its own argument.
    for (const std::string& file : files)
        if (file.empty() || file[0] != '/')
            return B_BAD_VALUE;

    // One run for all files, or one per file when the line takes a single one.
    bool single = false;
    bool list = false;
    for (const std::string& arg : args) {
        for (size_t i = 0; i + 1 < arg.size(); i++) {
            if (arg[i] != '%')
                continue;
            // Stepping over the code letter keeps "%%f" from being read as %f.
            const char code = arg[++i];
            single = single || code == 'f' || code == 'u';
            list = list || code == 'F' || code == 'U';
        }
    }
    std::vector<std::vector<std::string>> perRun;
    // With /a and /b, "view %f" gives the runs "view /a" and "view /b", while "view %F" gives
    // "view /a /b". If both kinds occur there is one run, and %f gets only the first file.
    if (single && !list && files.size() > 1) {
        for (const std::string& file : files)
            perRun.push_back({file});
    } else {
        perRun.push_back(files);
    }

    for (const std::vector<std::string>& runFiles : perRun) {
        std::vector<std::string> argv;
        for (size_t index = 0; index < args.size(); index++) {
            const std::string& arg = args[index];
            // A list code that is the whole argument grows into one argument per file, or into
            // none.
            if (arg == "%F" || arg == "%U") {
                argv.insert(argv.end(), runFiles.begin(), runFiles.end());
                continue;
            }
            if (arg == "%i") {
                if (!icon.empty()) {
                    argv.push_back("--icon");
                    argv.push_back(icon);
                }
                continue;
            }
            std::string out;
            bool dropped = false;
            for (size_t i = 0; i < arg.size(); i++) {
                if (arg[i] != '%' || i + 1 == arg.size()) {
                    out += arg[i];
                    continue;
                }
                const char code = arg[++i];
                switch (code) {
                case '%':
                    out += '%';
                    break;
                case 'f':
                case 'u':
                    // Without a file, an argument that is just %f is left out, while "--open=%f"
                    // stays as "--open=".
                    if (runFiles.empty())
                        dropped = out.empty() && i + 1 == arg.size();
                    else
                        out += runFiles.front();
                    break;
                case 'F':
                case 'U':
                    // Lists must stand alone; inside other text they give the first.
                    if (!runFiles.empty())
                        out += runFiles.front();
                    break;
                case 'c':
                    out += name;
                    break;
                case 'k':
                    out += path;
                    break;
                case 'i':
                    out += icon;
                    break;
                case 'd':
                case 'D':
                case 'n':
                case 'N':
                case 'v':
                case 'm':
                    // Deprecated codes are removed.
                    break;
                default:
                    // A code the format does not know makes the line invalid.
                    return B_BAD_DATA;
                }
            }
            // An argument whose codes came to nothing, such as a lone %d, is left out rather than
            // passed as an empty string. One written as "" does not start with a percent sign and
            // is kept.
            if (dropped || (out.empty() && !arg.empty() && arg[0] == '%' && arg != "%%"))
                continue;
            argv.push_back(out);
        }
        // The program is a name looked up in PATH or an absolute path.
        if (argv.empty() || argv[0].empty() ||
            (argv[0][0] != '/' && argv[0].find('/') != std::string::npos))
            return B_BAD_DATA;
        commands->push_back(std::move(argv));
    }
    return B_OK;
}

// Gives an empty string when id is empty or the result is no valid MIME type, so callers must test
// for that.
std::string DesktopEntry::SignatureForId(const std::string& id) {
    const std::string signature = DESKTOP_SIGNATURE_PREFIX + id;
    return !id.empty() && BMimeType::IsValid(signature.c_str()) ? signature : std::string();
}

bool DesktopEntry::IdForSignature(const char* signature, std::string* id) {
    if (signature == nullptr)
        return false;
    const size_t prefix = std::strlen(DESKTOP_SIGNATURE_PREFIX);
    // Case is ignored in the prefix, but the id keeps its own. A match means the signature is at
    // least as long as the prefix, so the character after it can be read.
    if (strncasecmp(signature, DESKTOP_SIGNATURE_PREFIX, prefix) != 0 || signature[prefix] == '\0')
        return false;
    *id = signature + prefix;
    return true;
}

// "/usr/share/applications/edit.desktop" gives "edit"; a file called just ".desktop" keeps its
// name, as the id would otherwise be empty.
std::string DesktopEntry::IdForPath(const std::string& filePath) {
    const size_t slash = filePath.rfind('/');
    std::string leaf = slash == std::string::npos ? filePath : filePath.substr(slash + 1);
    const std::string suffix = ".desktop";
    if (leaf.size() > suffix.size() &&
        leaf.compare(leaf.size() - suffix.size(), suffix.size(), suffix) == 0)
        leaf.resize(leaf.size() - suffix.size());
    return leaf;
}

std::vector<std::string> DesktopEntry::ApplicationFolders() {
    std::vector<std::string> folders = data_folders();
    for (std::string& folder : folders)
        folder += "/applications";
    return folders;
}

bool DesktopEntry::FindById(const std::string& id, std::string* filePath) {
    // A slash in the id would let the candidate path lead out of the application folder.
    if (id.empty() || id.find('/') != std::string::npos || id == "." || id == "..")
        return false;
    for (const std::string& folder : ApplicationFolders()) {
        const std::string candidate = folder + "/" + id + ".desktop";
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            *filePath = candidate;
            return true;
        }
    }
    return false;
}

// Appends to ids without clearing it. Ids already there are skipped, so the user's folder,
// searched first, sets the order.
void DesktopEntry::IdsForType(const std::string& lowerType, std::vector<std::string>* ids) {
    for (const std::string& folder : ApplicationFolders()) {
        std::string cache;
        if (read_small_file(folder + "/mimeinfo.cache", 4 * 1024 * 1024, &cache) != B_OK)
            continue;
        std::istringstream in(cache);
        std::string line;
        // A cache line reads "text/plain=a.desktop;b.desktop;". With the equals sign in the
        // prefix, text/plain does not match a line for text/plain-x.
        const std::string prefix = lowerType + "=";
        while (std::getline(in, line)) {
            if (line.size() <= prefix.size() ||
                strncasecmp(line.c_str(), prefix.c_str(), prefix.size()) != 0)
                continue;
            for (const std::string& file : split_list(line.substr(prefix.size()))) {
                const std::string id = IdForPath(file);
                bool known = false;
                for (const std::string& have : *ids)
                    known = known || have == id;
                if (!known)
                    ids->push_back(id);
            }
        }
    }
}

} // namespace BPrivate
