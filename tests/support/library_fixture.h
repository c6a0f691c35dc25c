// A test of code that loads from the data library: the memory pool its loads
// take, and a fresh work folder that the test writes its own library into.
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/memory.h"
#include "resources/resources.h"
#include "tests/support/work_folder.h"
#include "tools/writer.h"

class LibraryFixture : public ::testing::Test {
protected:
    explicit LibraryFixture(const std::string& folder) : folder_(folder) {}
    void SetUp() override { CreateMemoryPool(); }
    void TearDown() override {
        CloseDataLibrary();
        DestroyMemoryPool();
    }
    // The library of these resources, under the name the game opens.
    void WriteLibrary(const std::vector<LibraryResource>& resources) {
        Bytes bytes;
        std::string error;
        ASSERT_TRUE(BuildDataLibrary(resources, {}, &bytes, &error)) << error;
        folder_.Write(kDataLibraryName, bytes);
    }
    ScopedWorkFolder folder_;
};
