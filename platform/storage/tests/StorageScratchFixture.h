// A fresh scratch folder per test, with small helpers to make files in it.
#pragma once

#include <gtest/gtest.h>

#include <string>

class StorageScratch : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The absolute path of name inside the scratch folder.
    std::string At(const std::string& name) const;
    // Writes a file (folders above it are made) and answers its path.
    std::string MakeFile(const std::string& name, const std::string& content = "data");
    std::string MakeFolder(const std::string& name);
    static std::string ReadFile(const std::string& path);
    static bool Exists(const std::string& path);

    std::string fRoot;
};
