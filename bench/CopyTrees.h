// The trees of the copy benchmarks: one large file and a tree of small
// files with an attribute each, made under a scratch folder.
#pragma once

#include "BenchSupport.h"

#include <Node.h>
#include <SupportDefs.h>
#include <TypeConstants.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace copy_trees {

inline std::string gRoot;
inline int64 gFileBytes = int64(1) << 30;
inline int gTreeFolders = 100;
inline int gFilesPerFolder = 100;

inline void Fail(const char* what) {
    perror(what);
    exit(1);
}

// gRoot/big (gFileBytes) and gRoot/tree (gTreeFolders x gFilesPerFolder).
inline void MakeData() {
    std::string pattern = scratch_pattern("corvane-copybench");
    if (mkdtemp(pattern.data()) == nullptr)
        Fail("mkdtemp");
    gRoot = pattern;

    const std::string file = gRoot + "/big";
    const int fd = open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail("open");
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 131 + 7);
    for (int64 done = 0; done < gFileBytes; done += static_cast<int64>(block.size()))
        if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
            Fail("write");
    close(fd);

    const std::string tree = gRoot + "/tree";
    std::filesystem::create_directory(tree);
    const std::string text(900, 't');
    char name[64];
    for (int folder = 0; folder < gTreeFolders; ++folder) {
        snprintf(name, sizeof(name), "/folder-%03d", folder);
        const std::string sub = tree + name;
        std::filesystem::create_directory(sub);
        for (int i = 0; i < gFilesPerFolder; ++i) {
            snprintf(name, sizeof(name), "/file-%04d.txt", i);
            const std::string path = sub + name;
            const int out = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
            if (out < 0 ||
                write(out, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
                Fail("write");
            close(out);
            BNode node(path.c_str());
            if (node.WriteAttr("META:keywords", B_STRING_TYPE, 0, "bench", 6) != 6)
                Fail("attribute");
        }
    }
}

inline bool QuickRun() {
    const char* quick = getenv("CORVANE_BENCH_QUICK");
    return quick != nullptr && quick[0] != '\0' && quick[0] != '0';
}

// Removes a copy and lets the disk settle, so that no run pays for the
// write-back of the one before.
inline void Remove(const std::string& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
    sync();
}

} // namespace copy_trees
