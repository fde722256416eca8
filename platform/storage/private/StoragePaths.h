// Path text helpers shared by the storage kit: lexical cleaning and joining.
//
// Cleaning is purely textual ("//", "." and ".." resolved, ".." at the root
// stays at the root); only callers that ask for it resolve links.
#pragma once

#include <SupportDefs.h>

#include <string>

namespace BPrivate {

// An absolute, clean path; a relative one is taken from the current folder.
// Empty when the current folder cannot be read.
std::string absolute_path(const std::string& path);
// Cleans an absolute path lexically.
std::string clean_path(const std::string& absolutePath);
// parent + "/" + leaf, without doubling the slash after "/".
std::string join_path(const std::string& parent, const std::string& leaf);
// Splits a clean absolute path into its folder and leaf. "/" gives "/" and ".".
void split_path(const std::string& path, std::string* parent, std::string* leaf);
// Resolves links in the longest existing prefix of a clean absolute path and
// keeps the rest lexically.
std::string resolve_existing_prefix(const std::string& path);

} // namespace BPrivate
