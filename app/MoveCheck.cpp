/*
 * Checks that a copy matches its source, entry by entry: kind, link target, size, bytes and, when
 * asked, attributes. SameTree walks the source recursively, stops at the first difference and
 * leaves a sentence about it in the caller's string. The helpers open what they compare by path
 * and only read, and no state outlives a call.
 */
#include "MoveCheck.h"

#include <Node.h>
#include <TypeConstants.h>
#include <fs_attr.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <vector>

namespace move_check {

namespace {

namespace fs = std::filesystem;

// Returns false in every case, so a check can record its reason and leave in one statement. A null
// why drops the text and leaves the answer the same.
bool Fail(std::string* why, const std::string& text) {
    if (why != nullptr)
        *why = text;
    return false;
}

bool SameBytes(const std::string& a, const std::string& b) {
    std::ifstream left(a, std::ios::binary);
    std::ifstream right(b, std::ios::binary);
    if (!left || !right)
        return false;
    std::vector<char> one(1 << 16);
    std::vector<char> two(1 << 16);
    for (;;) {
        left.read(one.data(), static_cast<std::streamsize>(one.size()));
        right.read(two.data(), static_cast<std::streamsize>(two.size()));
        if (left.gcount() != right.gcount())
            return false;
        if (!std::equal(one.begin(), one.begin() + left.gcount(), two.begin()))
            return false;
        // A short read sets eof. Two files of 70000 bytes give 65536 bytes, then 4464 with eof on
        // both sides, and match. At exactly 65536 bytes the first read fills the buffer without
        // eof, and the next one returns 0 and ends the loop.
        if (left.gcount() == 0 || left.eof() || right.eof())
            return left.eof() == right.eof();
    }
}

// Every attribute of the node: name -> type and value. False when they
// cannot be read.
bool ReadAttributes(const std::string& path, std::map<std::string, std::string>* into) {
    BNode node(path.c_str());
    if (node.InitCheck() != B_OK)
        return false;
    char name[B_ATTR_NAME_LENGTH];
    while (node.GetNextAttrName(name) == B_OK) {
        attr_info info;
        if (node.GetAttrInfo(name, &info) != B_OK)
            return false;
        // The value is read as raw bytes of the size the node reports, and its type number is put
        // in front when stored. Equal bytes under different types therefore count as a difference.
        std::string value(static_cast<size_t>(info.size), '\0');
        if (node.ReadAttr(name, info.type, 0, value.data(), value.size()) !=
            static_cast<ssize_t>(value.size()))
            return false;
        (*into)[name] = std::to_string(info.type) + ":" + value;
    }
    return true;
}

std::vector<std::string> Names(const std::string& folder, std::error_code& error) {
    std::vector<std::string> names;
    for (fs::directory_iterator item(folder, error), end; !error && item != end;
         item.increment(error))
        names.push_back(item->path().filename().string());
    // A directory is iterated in no particular order, so both lists are sorted before SameTree
    // compares them as vectors.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

bool SameTree(const std::string& source, const std::string& copy, bool attributes,
              std::string* why) {
    std::error_code error;
    // symlink_status looks at a link itself. A link and a copy of the file it points to are thus
    // of different kinds.
    const fs::file_status from = fs::symlink_status(source, error);
    if (error)
        return Fail(why, "cannot read \"" + source + "\"");
    const fs::file_status to = fs::symlink_status(copy, error);
    if (error || to.type() != from.type())
        return Fail(why, "the copy of \"" + source + "\" is not of its kind");
    if (fs::is_symlink(from)) {
        const fs::path a = fs::read_symlink(source, error);
        const fs::path b = error ? fs::path() : fs::read_symlink(copy, error);
        if (error || a != b)
            return Fail(why, "the copy of the link \"" + source + "\" points elsewhere");
        return true;
    }
    if (attributes && !fs::is_symlink(from)) {
        std::map<std::string, std::string> a;
        std::map<std::string, std::string> b;
        if (!ReadAttributes(source, &a) || !ReadAttributes(copy, &b) || a != b)
            return Fail(why, "the copy of \"" + source + "\" lacks some attributes");
    }
    if (fs::is_regular_file(from)) {
        const auto size = fs::file_size(source, error);
        if (error || fs::file_size(copy, error) != size || error)
            return Fail(why, "the copy of \"" + source + "\" has another size");
        if (!SameBytes(source, copy))
            return Fail(why, "the copy of \"" + source + "\" differs from it");
        return true;
    }
    if (fs::is_directory(from)) {
        const std::vector<std::string> names = Names(source, error);
        if (error)
            return Fail(why, "cannot list \"" + source + "\"");
        // The listing of the copy runs first and sets error, which the right side of the || then
        // reads. Equal lists also rule out extra entries in the copy, so walking the source's
        // names covers both sides.
        if (Names(copy, error) != names || error)
            return Fail(why, "the copy of \"" + source + "\" holds other entries");
        for (const std::string& name : names)
            if (!SameTree(source + "/" + name, copy + "/" + name, attributes, why))
                return false;
        return true;
    }
    return Fail(why, "\"" + source + "\" is not a file, a folder or a link");
}

} // namespace move_check
