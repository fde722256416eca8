// Path text helpers of the storage kit.

#include "StoragePaths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace BPrivate {

// Works on the text alone: "/a//./b/../c/" becomes "/a/c". Links are not looked at, so ".." after
// a link removes the link's name and does not go to the parent of its target.
std::string clean_path(const std::string& absolutePath) {
    std::vector<std::string_view> parts;
    const std::string_view text(absolutePath);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view part = text.substr(start, end - start);
        if (part.empty() || part == ".") {
            // nothing
        } else if (part == "..") {
            // A ".." at the root has nothing to remove and is dropped, so "/../a" is "/a".
            if (!parts.empty())
                parts.pop_back();
        } else {
            parts.push_back(part);
        }
        start = end + 1;
    }
    if (parts.empty())
        return "/";
    std::string result;
    result.reserve(absolutePath.size());
    for (const std::string_view& part : parts) {
        result += '/';
        result += part;
    }
    return result;
}

// An empty result means that the current folder could not be determined. An empty path gives the
// current folder.
std::string absolute_path(const std::string& path) {
    if (!path.empty() && path[0] == '/')
        return clean_path(path);
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr)
        return std::string();
    std::string joined(cwd);
    free(cwd);
    joined += '/';
    joined += path;
    return clean_path(joined);
}

std::string join_path(const std::string& parent, const std::string& leaf) {
    if (leaf.empty() || leaf == ".")
        return parent;
    std::string path;
    path.reserve(parent.size() + leaf.size() + 1);
    path = parent;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += leaf;
    return path;
}

// "/a/b" splits into "/a" and "b", "/a" into "/" and "a", and a bare "a" into "." and "a". The
// root gives "/" and ".", which join_path puts back together as "/".
void split_path(const std::string& path, std::string* parent, std::string* leaf) {
    // assign(count, char) rather than "=" with a literal: GCC 12 warns falsely
    // (-Wrestrict) on the latter at -O2.
    if (path == "/" || path.empty()) {
        parent->assign(1, '/');
        leaf->assign(1, '.');
        return;
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        parent->assign(1, '.');
        leaf->assign(path);
        return;
    }
    if (slash == 0)
        parent->assign(1, '/');
    else
        parent->assign(path, 0, slash);
    leaf->assign(path, slash + 1, std::string::npos);
}

// realpath fails on names that do not exist, so leaves move from prefix to rest until it succeeds.
// With /link pointing to /data, "/link/new/x" becomes "/data/new/x".
std::string resolve_existing_prefix(const std::string& path) {
    std::string prefix = path;
    std::string rest;
    while (true) {
        char* resolved = realpath(prefix.c_str(), nullptr);
        if (resolved != nullptr) {
            std::string result(resolved);
            free(resolved);
            return rest.empty() ? result : clean_path(join_path(result, rest));
        }
        if (prefix == "/")
            return path;
        std::string parent;
        std::string leaf;
        split_path(prefix, &parent, &leaf);
        rest = rest.empty() ? leaf : leaf + "/" + rest;
        prefix = parent;
    }
}

} // namespace BPrivate
