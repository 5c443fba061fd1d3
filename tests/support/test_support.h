// What the unit and end-to-end tests share: a scratch folder for the test's
// files, and Intel HEX records built with their checksums.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// A unit test that works in a temporary folder of its own, made the current
// folder (the stages read and write their files in the current folder), with
// small helpers for the files in it.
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
        for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The folder, as an absolute path.
    const std::filesystem::path& folder() const { return dir_; }

private:
    std::filesystem::path home_, dir_;
};

// One Intel HEX record with its checksum and a CR LF (or the line end
// `end`): data are hex digits, written as they stand; the offset is taken
// modulo 64 KiB. A checksumDelta other than 0 makes the checksum that much
// too large.
inline std::string intelRecord(unsigned type, unsigned offset, const std::string& data, const std::string& end = "\r\n",
                               unsigned checksumDelta = 0) {
    unsigned count = static_cast<unsigned>(data.size() / 2);
    unsigned sum = count + ((offset >> 8) & 0xFF) + (offset & 0xFF) + type;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) sum += std::stoul(data.substr(i, 2), nullptr, 16);
    char head[16], check[8];
    std::snprintf(head, sizeof head, ":%02X%04X%02X", count, offset & 0xFFFF, type);
    std::snprintf(check, sizeof check, "%02X", ((256 - sum % 256) + checksumDelta) % 256);
    return head + data + check + end;
}

// Bytes as upper-case hex digits, two a byte.
inline std::string hexOf(const std::string& bytes) {
    std::string s;
    char d[4];
    for (unsigned char b : bytes) {
        std::snprintf(d, sizeof d, "%02X", b);
        s += d;
    }
    return s;
}

// As intelRecord, with the data given as bytes.
inline std::string byteRecord(unsigned type, unsigned offset, const std::vector<std::uint8_t>& bytes,
                              const std::string& end = "\r\n", unsigned checksumDelta = 0) {
    return intelRecord(type, offset, hexOf(std::string(bytes.begin(), bytes.end())), end, checksumDelta);
}

// The record (or line) without its CR LF.
inline std::string noLineEnd(const std::string& record) { return record.substr(0, record.size() - 2); }

// s ends with tail.
inline bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// ASCII text as UTF-16 with its byte-order mark, little-endian and
// big-endian, as text editors save it.
inline std::string utf16le(const std::string& text) {
    std::string s = "\xFF\xFE";
    for (char c : text) s += std::string(1, c) + '\0';
    return s;
}
inline std::string utf16be(const std::string& text) {
    std::string s = "\xFE\xFF";
    for (char c : text) s += std::string(1, '\0') + c;
    return s;
}

// A case's description as the name of its parameterised test: letters and
// digits, the rest "_".
inline std::string testName(const std::string& what) {
    std::string name;
    for (char c : what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}
