// A unit test that works in a temporary folder of its own (the stages read
// and write their files in the current folder), with small helpers for the
// files in it.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        std::random_device rd;
        home_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("mcs-unit-" + std::to_string(rd()) + std::to_string(rd()));
        ASSERT_TRUE(fs::create_directory(dir_)) << dir_;
        fs::current_path(dir_);
    }
    void TearDown() override {
        namespace fs = std::filesystem;
        fs::current_path(home_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static void put(const std::string& name, const std::string& bytes) {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out << bytes;
        ASSERT_TRUE(out.good()) << name;
    }
    static std::string get(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        EXPECT_TRUE(in.good()) << name << " does not exist";
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The names in the folder, sorted.
    static std::vector<std::string> files() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator("."))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path home_, dir_;
};
